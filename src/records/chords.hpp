#pragma once
// Chord symbols: the symbol on an entry (Chord), the playback keys of a chord
// suffix, six to a record over incidences 0, 1, 2, ... (ChordPlayback), and
// the host's learned chords, which share the chord's fields (LearnedChord).
#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

// The handler of Create reports rather than logs: a foreign error reaches the
// caller under the handler code with the label and the error as description.
class Chord : public records::CreateLoadSave<records::data::Chord> {
 public:
  // Fields and bits of `Reg` (the root) and `Altbass` (the bass): diatonic
  // steps above the tonic and a signed chromatic alteration, and how the
  // symbol shows.
  static constexpr std::int16_t kStepField = 0x001F;
  static constexpr std::int16_t kAlterationField = 0x0F00;
  static constexpr std::int16_t kWritten = 0x0020;     // set in every root and bass the import writes
  static constexpr std::int16_t kShown = 0x0040;       // the root or bass shows; a bass without it is not read
  static constexpr std::int16_t kRootWritten = 0x0080;  // set in every root the import writes
  static constexpr std::int16_t kSymbolShown = 0x2000;  // in the root, with `kShown`
  static constexpr std::int16_t kFramed = 0x4000;       // in the root: a fretboard frame shows

  static constexpr records::ClassInfo kInfo{
      .className = "Chord",
      .record = "Chord",
      .textName = "Chord",
      .sites = {.createFailed = answers::Code(0x80040358), .loadNewFailed = answers::Code(0x80040359),
                .absent = answers::ChordAbsent, .saveFailed = answers::Code(0x8004035B)},
      .handlers = {.create = answers::Code(0x800402B3), .load = answers::Code(0x800402B4),
                   .save = answers::Code(0x800402B5)},
      .createHandlerUnlogged = true,
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Keys(1) .. Keys(6); other subscripts read 0 and are not stored.
class ChordPlayback : public records::CreateLoadSave<records::data::ChordPlayback> {
 public:
  using Record::GetNext;
  static constexpr records::ClassInfo kInfo{
      .className = "ChordPlayback",
      .record = "ChordPlayback",
      .textName = "ChordPlayback",
      .sites = {.createFailed = answers::Code(0x8004035C), .loadNewFailed = answers::Code(0x8004035D),
                .absent = answers::ChordPlaybackAbsent, .saveFailed = answers::Code(0x8004035F),
                .noNext = answers::ChordPlaybackNoNext},
      .handlers = {.create = answers::Code(0x800402A4), .load = answers::Code(0x800402A5),
                   .save = answers::Code(0x800402A6), .next = answers::Code(0x80040645)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class LearnedChord : public records::CreateLoadSave<records::data::LearnedChord> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "LearnedChord",
      .record = "LearnedChord",
      .textName = "LearnedChord",
      .sites = {.createFailed = answers::Code(0x80040376), .loadNewFailed = answers::Code(0x80040377),
                .absent = answers::Code(0x80040378), .saveFailed = answers::Code(0x80040379)},
      .handlers = {.create = answers::Code(0x800402B6), .load = answers::Code(0x800402B7),
                   .save = answers::Code(0x800402B8)},
      .showCreate = 3,
      .showSave = 3,
      .showRemove = 3,
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
