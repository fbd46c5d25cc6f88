#pragma once
// Which ties of a part a MuseData file can hold, decided before the part is
// written.
//
// A score ends a tie on whichever note ends it, in any voice. A MuseData
// reader joins a tie of the tie column (9) to the next note record of the
// same pitch columns on the same track, and a tied mark of the notation
// field ("-") to the next note, cue or grace record of that pitch on the
// track of the last note record. So a tie whose stop is in another voice
// cannot be written: written, its start joins whatever note of its pitch
// comes next in its own voice. A start that no note ends (as a score
// writes most of its ties, the start alone) is that very join: every score
// reader draws it to the next note of its pitch. The writer gathers the
// part's notes in the one walk before writing (`add`), then `settle` reads
// them as a reader would and decides, note by note, which starts are
// written and which stops no reader makes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "musedata/times.hpp"

namespace vannoway {

// How a note goes out: as a note record, as a cue or grace record (which
// takes no time and has no tie column), or not at all.
enum class NoteRecord { Note, Grace, None };

// The record of each note, in the order the notes are written. A note that
// the part's written divisions round to nothing takes no time there: a rest
// so rounded is left out, a note goes out as a grace note (its chord's
// notes with it), and a chord's note so rounded while its chord lasts keeps
// its chord's duration.
class NoteRecords {
 public:
  // `graceRecord`: a grace note, or a cue note without duration.
  NoteRecord next(bool graceRecord, bool chord, bool rest, bool vanishes);

 private:
  bool chordAsGrace_ = false;
};

class TiePlan {
 public:
  // A note as the writer will write it (a part holds many: it is kept
  // small).
  struct Note {
    std::optional<RecordTime> time;  // where it is timed in its measure
    std::int32_t measure = 0;        // the part's measure it stands in, from 1
    // Its pitch columns ("F#4", "rest"), padded with zeros; all zeros: none.
    using Pitch = std::array<char, 8>;
    Pitch pitch{};
    // Its voice: the number of a numbered one (1 up, see the track table),
    // else 0 and the track column it is written with.
    std::int16_t voice = 0;
    char column = ' ';
    bool graceRecord = false, chord = false, rest = false;
    bool tieStart = false;   // a `tie` that starts
    bool tiedStart = false;  // a `tied` that starts
    bool stop = false;       // a `tie` or `tied` that stops
  };
  // What is written of a note's ties, and what is lost.
  struct Ties {
    bool tieStart = true, tiedStart = true;  // written, where the note has them
    bool startLost = false;  // a start that no reader makes: none is written
    bool graceStart = false;  // lost because a grace record has no tie column
    bool stopLost = false;   // a stop that no reader makes
  };

  void clear();
  // Each measure of the part, before its notes.
  void startMeasure() { ++measure_; }
  void add(Note note) {
    note.measure = measure_;
    notes_.push_back(std::move(note));
  }
  // Reads the notes added as a reader reads the records written of them,
  // timed as `times` writes them, each numbered voice in the track of its
  // entry of `trackCodes` (indexed by voice number).
  void settle(const WrittenTimes& times, const std::vector<std::string>& trackCodes);
  // The next note's, in the order they were added (all written once they
  // run out).
  Ties next();

 private:
  std::vector<Note> notes_;
  std::vector<Ties> ties_;
  std::size_t next_ = 0;
  std::int32_t measure_ = 0;
};

}  // namespace vannoway
