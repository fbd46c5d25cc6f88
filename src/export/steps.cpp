#include "export/steps.hpp"

#include "export/procedures.hpp"
#include "export/run.hpp"

namespace trelmont::exporting {

void Steps::CreateCatalogues(Run&) {}
void Steps::InitializeParts(Run& run) { exporting::InitializeParts(run); }
void Steps::InitializeMeasures(Run& run) { exporting::InitializeMeasures(run); }
void Steps::InitializeMeasureItems(Run&) {}
void Steps::LoadPart(Run&, std::int16_t) {}

}  // namespace trelmont::exporting
