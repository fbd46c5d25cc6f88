// Spanner numbers: the six numbering slots of each spanner kind pair a
// start with its stop within a part. A shape claims the lowest free slot at
// its first occurrence and marks it stopped at its second; the slot is free
// again once the writer has placed the stop.
#include "export/spanners.hpp"

#include <string>

#include "records/answers.hpp"

namespace trelmont::exporting {

using answers::Code;

std::int16_t LoadShapeNumber(Run& run, dom::Node element, Run::SpannerKind kind, std::int16_t shapeId, bool force) {
  return Guard("ToXml LoadShapeNumber error ", Code(0x800406DC), [&]() -> std::int16_t {
    auto& slots = run.SpannerSlots[static_cast<std::size_t>(kind)];
    std::int16_t number = 0;
    for (std::size_t i = 0; i < slots.size() && number == 0; ++i)
      if (slots[i].ShapeId == shapeId) {
        slots[i].Stopped = true;
        number = static_cast<std::int16_t>(i + 1);
      }
    for (std::size_t i = 0; i < slots.size() && number == 0; ++i)
      if (slots[i].ShapeId == 0) {
        slots[i].ShapeId = shapeId;
        slots[i].Stopped = false;
        number = static_cast<std::int16_t>(i + 1);
      }
    if (number > 1 || (number == 1 && force)) element.setAttribute("number", std::to_string(number));
    return number;
  });
}

void ClearOutputShapeIds(Run& run, Run::SpannerKind kind) {
  Guard("ToXml ClearOutputShapeIds error ", Code(0x800406DD), [&] {
    for (Run::OutputShapeData& slot : run.SpannerSlots[static_cast<std::size_t>(kind)]) ClearOutputShapeData(slot, false);
  });
}

void ClearOutputShapeData(Run::OutputShapeData& slot, bool force) {
  if (slot.Stopped || force) slot = Run::OutputShapeData{};
}

}  // namespace trelmont::exporting
