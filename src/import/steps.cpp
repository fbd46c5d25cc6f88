/*
 * Forwards each default import step straight to the part's own method or to a free function of the
 * same name, keeping no state between calls.
 */
#include "import/steps.hpp"

#include "import/catalogues.hpp"
#include "import/measure_pass.hpp"
#include "import/part_loading.hpp"
#include "import/run.hpp"
#include "model/xml_part.hpp"

namespace trelmont::importing {

void Steps::InitializeStaffSpecs(Run&, XmlPart& part) { part.InitializeStaffSpecs(); }
void Steps::InitializeMeasures(Run& run, const dom::NodeList& measures, std::int16_t currentMeasures,
                               XmlPart& structurePart) {
  // The `importing::` here and below is needed: unqualified, the name would find the member itself
  // and the call would recurse without end.
  importing::InitializeMeasures(run, measures, currentMeasures, structurePart);
}
void Steps::InitializeCatalogues(Run& run) { importing::InitializeCatalogues(run); }
void Steps::InitializeLyrics(Run& run) { importing::InitializeLyrics(run); }
void Steps::LoadPart(Run& run, std::int16_t part) { importing::LoadPart(run, part); }

}  // namespace trelmont::importing
