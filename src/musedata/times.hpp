#pragma once
// The times of a part as MuseData's three duration columns write them.
//
// One walk over the part before any record is written chooses how every
// divisions, duration and offset is written (`DurationScale`); the writer
// then writes each as the part's time reaches it (`WrittenTimes`). Where
// some divisions hold every duration within three columns, every time stays
// exact. Where none do (a whole note beside septuplets and 64ths needs 1680
// divisions a quarter, a whole note then 6720), the part is written in
// divisions that hold its longest durations whole and the most of the
// others exactly, and each place in a measure goes to its nearest place in
// them: a time those divisions do not hold moves by less than one of them,
// and the times after it do not move at all.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "dom/dom.hpp"

namespace vannoway {

// The value of a whole number of the score ("12", "-3", " 7 "), or none.
std::optional<std::int64_t> WholeNumber(const std::string& text);

// What a record's duration does to the part's time: a note that is no
// chord's note and an invisible rest move it on, a backspace back; a chord's
// note lasts from where its chord starts, a figured bass from where the time
// is.
enum class TimeKind { Note, Chord, Forward, Backup, Figure };

// Where the part's time is in its measure, in the part's divisions.
class PartTime {
 public:
  void startMeasure() { at_ = chordAt_ = 0; }
  std::int64_t at() const { return at_; }
  // From where to where a record of that kind lasting `duration` lasts;
  // the time moves as the record moves it.
  std::pair<std::int64_t, std::int64_t> step(TimeKind kind, std::int64_t duration);
  // The divisions change within the measure: the places reached, in the
  // new ones.
  void rescale(std::int64_t from, std::int64_t to);

 private:
  std::int64_t at_ = 0, chordAt_ = 0;
};

// How a part's times are written.
struct TimeScale {
  // Every divisions, duration and offset divided by this whole number, each
  // still exact (1: as the part gives them).
  std::int64_t divisor = 1;
  // Above 0: no divisions hold every duration within three columns, and the
  // part is written in this many divisions a quarter, each place at its
  // nearest place in them.
  std::int64_t held = 0;
  // Why the part's times are written as the part gives them, whatever their
  // width (a duration before any divisions, a number that is no whole
  // number); empty where they could be written in other divisions.
  std::string fixed;
};

// Where a record's time lies in its measure: from and to in the divisions in
// force then, which are `inForce` a quarter.
struct RecordTime {
  std::int64_t from = 0, to = 0, inForce = 0;
};

// Chooses the part's `TimeScale` from one walk over it: the fewest
// divisions that hold every divisions, duration and offset exactly; else
// the finest that hold every duration exactly within three columns (offsets
// finer than them move); else the divisions within three columns that hold
// the most notes' two ends exactly.
class DurationScale {
 public:
  // Each measure of the part, and each child element of it, in document
  // order.
  void startMeasure() { time_.startMeasure(); }
  // Any child but a note; the time of a figure it takes, where the
  // divisions are known.
  std::optional<RecordTime> take(const dom::Node& e);
  // A note, whose children the caller has read (one walk over them serves
  // every reader of the scan: a part's tree is far larger than the caches,
  // and each walk waits on memory): its first `duration` (null: none), and
  // whether it is a grace, cue or chord note. Its time where the divisions
  // are known.
  std::optional<RecordTime> takeNote(const dom::Node& duration, bool grace, bool cue, bool chord);
  TimeScale scale() const;

 private:
  std::nullopt_t stop(std::string why);
  // A record that lasts `counted` (an offset when `offset`).
  std::optional<RecordTime> timed(const dom::Node& counted, TimeKind kind, bool offset);
  std::int64_t held() const;

  std::int64_t divisor_ = 0;    // of every divisions, duration and offset
  std::int64_t durations_ = 0;  // of the divisions and durations
  std::int64_t widest_ = 0;     // the widest duration, in its own divisions
  bool wide_ = false;           // some duration or offset is wider than three columns
  bool divisions_ = false;      // divisions have been given
  std::string stopped_;         // why no other divisions can be chosen
  // For divisions that hold every time in none: the divisions in force, the
  // place reached, the most divisions a quarter that keep every duration
  // within three columns, and how many notes and figures each denominator
  // (the least that holds both ends of one as a fraction of a quarter)
  // times.
  std::int64_t inForce_ = 0;
  PartTime time_;
  std::int64_t finest_ = INT64_MAX;
  bool quarters_ = true;  // every divisions in force is one or more
  std::unordered_map<std::int64_t, std::int64_t> denominators_;
};

// The part's time while it is written: where each record's time starts and
// ends, in the divisions the part gives and in the ones it is written in.
class WrittenTimes {
 public:
  explicit WrittenTimes(TimeScale scale = {}) : scale_(std::move(scale)) {}
  const TimeScale& scale() const { return scale_; }
  bool held() const { return scale_.held > 0; }
  // A measure starts its time at 0.
  void startMeasure() { time_.startMeasure(); }
  // The divisions of an `attributes`, as its "Q:" code writes them; from now
  // on the part's times are in `value` divisions a quarter.
  std::int64_t divisions(std::int64_t value);
  std::int64_t divisionsInForce() const { return inForce_; }

  using Kind = TimeKind;
  // A time from `from` to `to` in the part's divisions, and its places as
  // written; `fromMoved`/`toMoved`: the written place is not the same time.
  struct Span {
    std::int64_t from = 0, to = 0, writtenFrom = 0, writtenTo = 0;
    bool fromMoved = false, toMoved = false;
    std::int64_t written() const { return writtenTo - writtenFrom; }
    bool moved() const { return fromMoved || toMoved; }
    // A time that lasts something, written at one place: it lasts nothing.
    bool vanished() const { return written() == 0 && to != from; }
  };
  // The time of a record that lasts `duration` (see `TimeKind`), as its
  // duration columns write it; the part's time moves as the record moves it.
  Span span(Kind kind, std::int64_t duration);
  // The place `offset` after where the part's time is.
  Span offset(std::int64_t offset) const;
  // Whether a record of that time will be written lasting nothing (its
  // span `vanished`), known before the writing reaches it.
  bool vanishes(const RecordTime& t) const;

 private:
  std::int64_t place(std::int64_t at) const { return placeIn(at, inForce_); }
  std::int64_t placeIn(std::int64_t at, std::int64_t inForce) const;
  Span between(std::int64_t from, std::int64_t to) const;

  TimeScale scale_;
  std::int64_t inForce_ = 0;
  PartTime time_;
};

}  // namespace vannoway
