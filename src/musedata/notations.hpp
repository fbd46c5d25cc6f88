#pragma once
// The notation field (columns 32 to 43) of note, cue and grace records:
// ties, slurs, tuplets, ornaments, technical marks, articulations, dynamics,
// fermatas, arpeggios, cautionary and editorial accidentals and levels.
#include <string>
#include <vector>

#include "dom/dom.hpp"
#include "musedata/marks_host.hpp"
#include "musedata/trill_lines.hpp"

namespace vannoway {

// What the note reader hands the notation reader about the note being read.
struct NoteFieldState {
  dom::Node note;
  // The note's `accidental`, null when it has none; a cautionary or
  // editorial natural made here becomes it.
  dom::Node& accidental;
  // The element before which a new `accidental` goes (null: none).
  dom::Node placeholder;
  // The pending tied marks of the note's track, by the pitch columns of the
  // notes that started them.
  PendingTies& tiedStart;
  // The pitch columns of this record.
  std::string pitchText;
};

// Reads the notation field of the current record into `notations` elements
// of the note and files each element under its column for the suggestions.
bool ParseNotations(MarkHost& host, NoteFieldState& state);

// The twelve characters of the field for a note's `notations` elements; adds
// the position and playback groups of the marks to the pending suggestion
// lines. `tiedStart` false: a tied mark that starts is not written (its
// reader would join it to a note that does not end it). `trill`: the "c" of
// a trill line that reaches the note, and whether its stop needs no code.
std::string SaveNotations(MarkHost& host, const std::vector<dom::Node>& notations, bool cautionary, bool editorial,
                          bool tiedStart = true, const TrillPlan::Marks& trill = {});

}  // namespace vannoway
