#include "import/steps.hpp"

#include "import/run.hpp"
#include "model/xml_part.hpp"

namespace trelmont::importing {

void Steps::InitializeStaffSpecs(Run&, XmlPart& part) { part.InitializeStaffSpecs(); }
void Steps::InitializeMeasures(Run&, const dom::NodeList&, std::int16_t, XmlPart&) {}
void Steps::InitializeCatalogues(Run&) {}
void Steps::InitializeLyrics(Run&) {}
void Steps::LoadPart(Run&, std::int16_t) {}

}  // namespace trelmont::importing
