#pragma once
// Where the part loading hands an element over to the loaders of other
// concerns: notations and note overrides, expressions, measure styles and
// transpositions, chord symbols, lyrics and spanners. Each member is called
// at the point the loading needs it, with what that loader is given. The
// defaults call the concerns' loaders (handoffs.cpp). Tests give a run a
// derived object.
#include <cstdint>
#include <string>
#include <vector>

#include "dom/dom.hpp"

namespace trelmont {
class Entry;
class Note;
class XmlPart;
}  // namespace trelmont

namespace trelmont::importing {

struct Run;
class HeldTimes;

class Handoffs {
 public:
  virtual ~Handoffs() = default;

  // Part start and end: the pending spanner and measure-style tables of the
  // part, the lyric syllable positions carried over from the previous part
  // (`part` is the part index); at the end the runs still open are closed
  // and the pending halves dropped.
  virtual void BeginPart(Run& run, XmlPart& part, std::int16_t partIndex);
  virtual void EndPart(Run& run, XmlPart& part);

  // Measure children.
  virtual void LoadTranspose(Run& run, const dom::Node& transpose, XmlPart& part);
  virtual void LoadMeasureStyle(Run& run, const dom::Node& style, XmlPart& part, std::int32_t start);
  virtual void LoadScoreExpression(Run& run, const dom::Node& element, const dom::Node& sound, std::int16_t staff,
                                   std::int32_t start, const std::string& placement, std::int32_t offset,
                                   XmlPart& part);
  // A measure-attached spanner half (`element` null with `second` null ends
  // an open trill line of the staff).
  virtual void LoadShapeDataMeasure(Run& run, const dom::Node& element, const dom::Node& second, XmlPart& part,
                                    std::int16_t staff, std::int32_t start, const std::string& placement,
                                    std::int32_t offset);
  // A trill line is open on the staff (a note without its own wavy line
  // passes under it: `PassTrillLine`).
  virtual bool TrillLineOpen(Run& run, std::int16_t staff);
  // `note`, at `start`, carries no wavy line of its own under the staff's
  // open trill line: where the line ends should no stop come.
  virtual void PassTrillLine(Run& run, const dom::Node& note, XmlPart& part, std::int16_t staff,
                             std::int32_t start);
  // The halves of lines read since the last call (the measure's octave
  // shifts before its notes, the rest after them) paired in time order.
  virtual void PairLineHalves(Run& run);
  // At the end of a measure that starts or stops octave shifts: their ends
  // at the host's times of the staves' entries (`staves`, staff 1 first).
  virtual void SettleShiftEnds(Run& run, XmlPart& part, const std::vector<HeldTimes>& staves);
  virtual void LoadChord(Run& run, Entry& entry, const dom::Node& harmony, XmlPart& part, std::int16_t staff);

  // Entry and note details. `note` is null for a rest without a note.
  virtual void LoadAcciAlterations(Run& run, Entry& entry, Note* note, const dom::Node& element);
  virtual void LoadTieAlteration(Run& run, Entry& entry, Note* note, const std::string& orientation,
                                 const std::string& placement);
  virtual void LoadNoteAlterations(Run& run, Entry& entry, Note* note, bool small, XmlPart& part,
                                   const dom::Node& notehead, const std::string& instrumentId);
  virtual void LoadNotations(Run& run, Entry& entry, const dom::Node& notations, XmlPart& part, std::int16_t staff,
                             const std::string& stem, std::int16_t noteNumber);
  virtual void LoadLyric(Run& run, Entry& entry, const dom::Node& lyric, XmlPart& part);

  // Spanners that a note's notations start or end: a slur, and a line from
  // note to note (glissando, slide, hammer-on, pull-off) on note `noteId`.
  virtual void LoadSlur(Run& run, Entry& entry, const dom::Node& slur, XmlPart& part, std::int16_t staff,
                        const std::string& stem);
  virtual void LoadShapeDataNotehead(Run& run, Entry& entry, const dom::Node& element, XmlPart& part,
                                     std::int16_t staff, std::int16_t noteId);
};

}  // namespace trelmont::importing
