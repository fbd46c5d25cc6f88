#pragma once
// The open halves of spanners while the import waits for their partners:
// one record per slur, per note-attached shape (glissando, slide, hammer-on,
// pull-off) and per measure-attached shape (wedge, dashes, bracket, octave
// shift, trill line). The procedures that fill and write them are in
// spanners.hpp.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace trelmont::importing {

// How many spanners of one kind and number can be open at once: numbers 1 to
// this many have a record.
inline constexpr std::int16_t kPendingNumbers = 6;

// An open slur. The entry fields name the anchoring entries; an entry
// number of 0 means that half has not come yet.
struct EntryShapeData {
  std::int16_t StartInst = 0;
  std::int16_t StartMeas = 0;
  std::int32_t StartEntnum = 0;
  std::int32_t StartElldur = 0;
  std::string StartStem;
  std::int16_t StopInst = 0;
  std::int16_t StopMeas = 0;
  std::int32_t StopEntnum = 0;
  std::int32_t StopElldur = 0;
  std::string StopStem;
  std::string Placement;
  std::string Orientation;
  bool Dashed = false;
  bool Ready = false;
  // The measures of the halves as the file numbers them, for the log line of
  // a half that finds no partner.
  std::string StartNumber;
  std::string StopNumber;
  // The open start stands on a whole-measure rest alone on its staff, which
  // is no entry of the host: it was left out with a log line, and the stop
  // that closes it is left out naming it.
  bool StartWithoutEntry = false;
};

// An open glissando, slide, hammer-on or pull-off; ShapeType -1 = free. The
// entry fields name the anchoring entries; an entry number of 0 means that
// half has not come yet.
struct NoteheadShapeData {
  std::int16_t ShapeType = -1;
  std::int16_t StartInst = 0;
  std::int16_t StartMeas = 0;
  std::int32_t StartEntnum = 0;
  std::int16_t StartNote = 0;
  std::int32_t StartElldur = 0;
  std::int16_t StopInst = 0;
  std::int16_t StopMeas = 0;
  std::int32_t StopEntnum = 0;
  std::int16_t StopNote = 0;
  std::int32_t StopElldur = 0;
  std::int16_t SsLineStyleID = 0;
  // A hammer-on's or pull-off's side: its start's placement, else its
  // stop's ("" where neither gives one).
  std::string Placement;
  // The measures of the halves as the file numbers them, for the log line of
  // a half that finds no partner.
  std::string StartNumber;
  std::string StopNumber;
};

// An open pedal of one number. The host holds a pedal's marks as
// expressions ("Ped." and the release sign), not as a line: the record only
// pairs a stop with its start, so that the stop of a pedal the host has no
// mark for (a sostenuto pedal) goes with it, a pedal line a resume begins or
// a discontinue ends shows the host's sign there, and a pedal drawn as a
// line is named once, its start and stop together.
struct PedalData {
  bool Open = false;
  bool LeftOut = false;  // its start has no expression (a sostenuto pedal)
  bool Line = false;     // a held pedal drawn as a line (`line="yes"`, or begun by a resume), named there
};

// What the direction step does with a pedal mark, as the measure's pairing
// settled it. `Sign`: the host's sign it shows: the mark's own; none (the
// stop of a pedal left out); "Ped." (a resume that begins a pedal); the
// release sign (a discontinue that ends one). `Line`: whether it names a
// pedal line drawn as the host's signs: the line's first mark so named
// counts it, a later one adds its measure; or (`Release`) a discontinue
// that ends a pedal the score draws no line for, where the host's release
// sign stands and the score shows none.
struct PedalMark {
  enum Shown { AsWritten, LeftOut, Down, Up };
  enum Naming { NotNamed, Counts, Place, Release };
  Shown Sign = AsWritten;
  Naming Line = NotNamed;
  // A release written after a press at its time (a change written across
  // the staves): its expression goes before the press's, so that the pedal
  // lifts and goes down again.
  bool BeforePress = false;
};

// An open wedge, dashes line, bracket, octave shift or trill line, in the
// terms of the smart shape it becomes; ShapeType -1 = free.
struct MeasureShapeData {
  std::int16_t ShapeType = -1;
  std::int16_t StartInst = 0;
  std::int16_t StartMeas = 0;
  std::int32_t StartEntryEdu = 0;
  std::int16_t StartEndPtY = 0;
  std::int16_t StopInst = 0;
  std::int16_t StopMeas = 0;
  std::int32_t StopEntryEdu = 0;
  std::int16_t StopEndPtY = 0;
  // A trill line's ends over grace notes (`SmartShape::EndOverGraces`).
  std::int16_t StartEndPtX = 0;
  std::int16_t StopEndPtX = 0;
  std::int16_t Spread = 0;  // a wedge's opening; 0 = the document's
  std::int16_t SsLineStyleID = 0;
  std::string LineName;  // the custom line being built, or empty
  // The measure of the start as the file numbers it, and the last
  // `continue` of an open wedge, dashes line or bracket (ContinueMeas 0:
  // none yet), where it ends when no stop comes.
  std::string StartNumber;
  std::int16_t ContinueMeas = 0;
  std::int16_t ContinueInst = 0;
  std::int32_t ContinueEntryEdu = 0;
  std::string ContinueNumber;
  // The words the line carries (before a dashes line or bracket), named in
  // the log line of a line left out.
  std::string Words;
  // A trill line's course (trill records only): the voice it is written in,
  // the latest note of that voice it has passed over (`Reached`, and the one
  // before it, `Passed`; measure 0: none), and where it ends should nothing
  // more of it come: nine tenths of the way to the first note of its voice
  // after its last start or continue that carries no wavy line
  // (`Unmarked`, none yet where unknown).
  std::string Voice;
  struct Place {
    std::int16_t Meas = 0;  // 0: none
    std::int32_t Edu = 0;
    bool known() const { return Meas > 0; }
    auto operator<=>(const Place&) const = default;
  };
  Place Reached, Passed, Unmarked;
};

// A start, stop or continue of a line (a slur, a note-attached or a
// measure-attached shape other than a trill line) read in the measure being
// loaded, held until the measure is read (an octave shift's until the pass
// before the notes has read them); `PairLineHalves` then pairs the halves
// of each kind and number (see there).
struct LineHalf {
  static constexpr std::int32_t kNotGrace = std::numeric_limits<std::int32_t>::max();
  enum Type { Stop = 0, Start = 1, Continue = 2 };

  // The pending record it goes to: its kind and number.
  const void* Line = nullptr;
  Type Is = Stop;
  // Its place in the measure, EDU.
  std::int32_t Time = 0;
  // At one place the halves on grace notes come first, in entry order: a
  // slur from a grace note to its main note starts before it stops.
  std::int32_t Grace = kNotGrace;
  // The staff (instrument) it stands on and the voice its note or direction
  // names ("" none): where the halves of one kind and number do not pair in
  // time order as a whole, those of each staff, or of each voice of a staff,
  // pair among themselves.
  std::int16_t Staff = 0;
  std::string Voice;
  // The record holds an open start (from an earlier measure, when asked).
  std::function<bool()> Open;
  // Takes the half into the record: a start opens it (a start open there is
  // replaced), a stop closes the start open there, a continue marks it; a
  // `lone` stop closes nothing and is left out with a log line.
  std::function<void(bool lone)> Take;
  // Sets the line open in the record aside, the record free, while lines of
  // its number that start and stop in the measure on another staff or voice
  // are taken; answers what puts it back.
  std::function<std::function<void()>()> SetAside;
};

// `SetAside` of a pending record `r`.
template <class Record>
std::function<void()> SetRecordAside(Record& r) {
  Record kept = r;
  r = Record{};
  return [&r, kept] { r = kept; };
}

template <class T>
using PendingTable = std::array<T, kPendingNumbers>;

}  // namespace trelmont::importing
