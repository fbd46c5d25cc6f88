/*
 * Forwards each step to the free function of the same name. LoadPart also passes this object
 * along, so the part writer can call steps back through it and reach a derived class's overrides.
 */
#include "export/steps.hpp"

#include "export/measure_items.hpp"
#include "export/note_stream.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"

namespace trelmont::exporting {

// Without the namespace qualifier the name would find the member itself and recurse.
void Steps::InitializeParts(Run& run) { exporting::InitializeParts(run); }
void Steps::InitializeMeasures(Run& run) { exporting::InitializeMeasures(run); }
void Steps::InitializeMeasureItems(Run& run) { exporting::InitializeMeasureItems(run); }
void Steps::LoadPart(Run& run, std::int16_t part) { exporting::LoadPart(run, part, *this); }
void Steps::ConvertDurations(Run&, XmlPart& part) { exporting::ConvertDurations(part); }

}  // namespace trelmont::exporting
