#include "import/handoffs.hpp"

namespace trelmont::importing {

void Handoffs::BeginPart(Run&, XmlPart&, std::int16_t) {}
void Handoffs::EndPart(Run&, XmlPart&) {}
void Handoffs::LoadTranspose(Run&, const dom::Node&, XmlPart&) {}
void Handoffs::LoadMeasureStyle(Run&, const dom::Node&, XmlPart&, std::int32_t) {}
void Handoffs::LoadScoreExpression(Run&, const dom::Node&, const dom::Node&, std::int16_t, std::int32_t,
                                   const std::string&, std::int32_t, XmlPart&) {}
void Handoffs::LoadShapeDataMeasure(Run&, const dom::Node&, const dom::Node&, XmlPart&, std::int16_t, std::int32_t,
                                    const std::string&, std::int32_t) {}
bool Handoffs::TrillLineOpen(Run&, std::int16_t) { return false; }
void Handoffs::LoadChord(Run&, Entry&, const dom::Node&, XmlPart&, std::int16_t) {}
void Handoffs::LoadAcciAlterations(Run&, Entry&, Note*, const dom::Node&) {}
void Handoffs::LoadTieAlteration(Run&, Entry&, Note*, const std::string&, const std::string&) {}
void Handoffs::LoadNoteAlterations(Run&, Entry&, Note*, bool, XmlPart&, const dom::Node&, const std::string&) {}
void Handoffs::LoadNotations(Run&, Entry&, const dom::Node&, XmlPart&, std::int16_t, const std::string&,
                             std::int16_t) {}
void Handoffs::LoadLyric(Run&, Entry&, const dom::Node&, XmlPart&) {}

}  // namespace trelmont::importing
