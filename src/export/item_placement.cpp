// Measure-item placement: the measure-attached items of a staff slot placed
// among the notes. Not built yet: no item is due anywhere, so the outputs
// stay empty and the slot's list is left as it is.
#include "export/note_stream.hpp"

namespace trelmont::exporting {

void LoadMeasureItems(Run&, std::int16_t, std::int32_t, XmlPart&, std::int16_t, std::int16_t, ItemOutputs& out, bool) {
  out = ItemOutputs{};
}

void RemoveDuplicateWavyLine(Run&, dom::Node) {}

}  // namespace trelmont::exporting
