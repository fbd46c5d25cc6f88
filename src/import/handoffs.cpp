#include "import/handoffs.hpp"

#include "import/run.hpp"
#include "import/spanners.hpp"
#include "model/xml_part.hpp"

namespace trelmont::importing {

void Handoffs::BeginPart(Run& run, XmlPart& part, std::int16_t) { BeginPartSpanners(run, part.Staves()); }
void Handoffs::EndPart(Run& run, XmlPart&) { EndPartSpanners(run); }
void Handoffs::LoadTranspose(Run&, const dom::Node&, XmlPart&) {}
void Handoffs::LoadMeasureStyle(Run&, const dom::Node&, XmlPart&, std::int32_t) {}
void Handoffs::LoadScoreExpression(Run&, const dom::Node&, const dom::Node&, std::int16_t, std::int32_t,
                                   const std::string&, std::int32_t, XmlPart&) {}
void Handoffs::LoadShapeDataMeasure(Run& run, const dom::Node& element, const dom::Node& second, XmlPart& part,
                                    std::int16_t staff, std::int32_t start, const std::string& placement,
                                    std::int32_t offset) {
  importing::LoadShapeDataMeasure(run, element, second, part, staff, start, placement, offset);
}
bool Handoffs::TrillLineOpen(Run& run, std::int16_t staff) { return importing::TrillLineOpen(run, staff); }
void Handoffs::LoadChord(Run&, Entry&, const dom::Node&, XmlPart&, std::int16_t) {}
void Handoffs::LoadAcciAlterations(Run&, Entry&, Note*, const dom::Node&) {}
void Handoffs::LoadTieAlteration(Run&, Entry&, Note*, const std::string&, const std::string&) {}
void Handoffs::LoadNoteAlterations(Run&, Entry&, Note*, bool, XmlPart&, const dom::Node&, const std::string&) {}
void Handoffs::LoadNotations(Run&, Entry&, const dom::Node&, XmlPart&, std::int16_t, const std::string&,
                             std::int16_t) {}
void Handoffs::LoadLyric(Run&, Entry&, const dom::Node&, XmlPart&) {}
void Handoffs::LoadSlur(Run& run, Entry& entry, const dom::Node& slur, XmlPart& part, std::int16_t staff,
                        const std::string& stem) {
  importing::LoadSlur(run, entry, slur, part, staff, stem);
}
void Handoffs::LoadShapeDataNotehead(Run& run, Entry& entry, const dom::Node& element, XmlPart& part,
                                     std::int16_t staff, std::int16_t noteId) {
  importing::LoadShapeDataNotehead(run, entry, element, part, staff, noteId);
}

}  // namespace trelmont::importing
