#include "import/steps.hpp"

#include "import/run.hpp"

namespace trelmont::importing {

void Steps::InitializeStaffSpecs(Run&, XmlPart&) {}
void Steps::InitializeMeasures(Run&, const dom::NodeList&, std::int16_t, XmlPart&) {}
void Steps::InitializeCatalogues(Run&) {}
void Steps::InitializeLyrics(Run&) {}
void Steps::LoadPart(Run&, std::int16_t) {}

}  // namespace trelmont::importing
