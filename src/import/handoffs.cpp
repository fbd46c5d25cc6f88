/*
 * Forwards the part loading's calls to the free loader functions of this namespace, so that a
 * derived object can replace single steps of a run. The class has no fields: what must last
 * between calls travels in the `Run`, the part or the entry passed in. `BeginPart` prepares the
 * tables that the calls for one part work on, and `EndPart` closes them, so the other members
 * belong between the two. Apart from two null checks on the note, arguments go through untested.
 */
#include "import/handoffs.hpp"

#include "import/catalogues.hpp"
#include "import/run.hpp"
#include "import/spanners.hpp"
#include "model/xml_part.hpp"

namespace trelmont::importing {

void Handoffs::BeginPart(Run& run, XmlPart& part, std::int16_t partIndex) {
  BeginPartSpanners(run, part.Staves());
  BeginStyleRuns(run, part);
  CarryLyricPositions(run, partIndex);
}
void Handoffs::EndPart(Run& run, XmlPart& part) {
  // The closing calls come before `EndPartSpanners`, which drops the pending halves: a line still
  // open has to be ended while its half is there to be found.
  EndOpenTrillLines(run, part);
  EndOpenMeasureShapes(run, part);
  EndOpenSlurs(run, part);
  EndOpenNoteheadShapes(run, part);
  EndPartSpanners(run);
  // A null style at the largest 32-bit start closes the style runs still open, since no later
  // measure can start past it. The qualified name goes straight to the free function, so an
  // override of the member `LoadMeasureStyle` does not see this call.
  importing::LoadMeasureStyle(run, dom::Node(), part, 0x7FFFFFFF);
}
void Handoffs::LoadTranspose(Run& run, const dom::Node& transpose, XmlPart& part) {
  // The `importing::` is needed here and in the members below: inside the class the bare name
  // finds the member itself, which would call itself without end.
  importing::LoadTranspose(run, transpose, part);
}
void Handoffs::LoadMeasureStyle(Run& run, const dom::Node& style, XmlPart& part, std::int32_t start) {
  importing::LoadMeasureStyle(run, style, part, start);
}
void Handoffs::LoadScoreExpression(Run& run, const dom::Node& element, const dom::Node& sound, std::int16_t staff,
                                   std::int32_t start, const std::string& placement, std::int32_t offset,
                                   XmlPart& part) {
  importing::LoadScoreExpression(run, element, sound, staff, start, placement, offset, part);
}
void Handoffs::LoadShapeDataMeasure(Run& run, const dom::Node& element, const dom::Node& second, XmlPart& part,
                                    std::int16_t staff, std::int32_t start, const std::string& placement,
                                    std::int32_t offset) {
  // Null nodes are passed on as they are, because a null `element` with a null `second` is itself
  // a request: it ends the staff's open trill line.
  importing::LoadShapeDataMeasure(run, element, second, part, staff, start, placement, offset);
}
bool Handoffs::TrillLineOpen(Run& run, std::int16_t staff) { return importing::TrillLineOpen(run, staff); }
void Handoffs::PassTrillLine(Run& run, const dom::Node& note, XmlPart& part, std::int16_t staff,
                             std::int32_t start) {
  importing::PassTrillLine(run, note, part, staff, start);
}
void Handoffs::PairLineHalves(Run& run) { importing::PairLineHalves(run); }
void Handoffs::SettleShiftEnds(Run& run, XmlPart& part, const std::vector<HeldTimes>& staves) {
  importing::SettleShiftEnds(run, part, staves);
}
void Handoffs::LoadChord(Run& run, Entry& entry, const dom::Node& harmony, XmlPart& part, std::int16_t staff) {
  importing::LoadChord(run, entry, harmony, part, staff);
}
void Handoffs::LoadAcciAlterations(Run& run, Entry& entry, Note* note, const dom::Node& element) {
  // The loader takes a `Note&`, so a rest without a note must stop here; dereferencing its null
  // pointer would be undefined.
  if (note) importing::LoadAcciAlterations(run, entry, *note, element);
}
void Handoffs::LoadTieAlteration(Run& run, Entry& entry, Note* note, const std::string& orientation,
                                 const std::string& placement) {
  if (note) importing::LoadTieAlteration(run, entry, *note, orientation, placement);
}
void Handoffs::LoadNoteAlterations(Run& run, Entry& entry, Note* note, bool small, XmlPart& part,
                                   const dom::Node& notehead, const std::string& instrumentId) {
  // Unlike the two members above, this one hands on the pointer itself, so the loader is also
  // called for a rest and has to handle a null `note`.
  importing::LoadNoteAlterations(run, entry, note, small, part, notehead, instrumentId);
}
void Handoffs::LoadNotations(Run& run, Entry& entry, const dom::Node& notations, XmlPart& part, std::int16_t staff,
                             const std::string& stem, std::int16_t noteNumber) {
  importing::LoadNotations(run, entry, notations, part, staff, stem, noteNumber);
}
void Handoffs::LoadLyric(Run& run, Entry& entry, const dom::Node& lyric, XmlPart& part) {
  importing::LoadLyric(run, entry, lyric, part);
}

void Handoffs::LoadSlur(Run& run, Entry& entry, const dom::Node& slur, XmlPart& part, std::int16_t staff,
                        const std::string& stem) {
  importing::LoadSlur(run, entry, slur, part, staff, stem);
}
void Handoffs::LoadShapeDataNotehead(Run& run, Entry& entry, const dom::Node& element, XmlPart& part,
                                     std::int16_t staff, std::int16_t noteId) {
  importing::LoadShapeDataNotehead(run, entry, element, part, staff, noteId);
}

}  // namespace trelmont::importing
