#include "export/steps.hpp"

#include "export/run.hpp"

namespace trelmont::exporting {

void Steps::CreateCatalogues(Run&) {}
void Steps::InitializeParts(Run&) {}
void Steps::InitializeMeasures(Run&) {}
void Steps::InitializeMeasureItems(Run&) {}
void Steps::LoadPart(Run&, std::int16_t) {}

}  // namespace trelmont::exporting
