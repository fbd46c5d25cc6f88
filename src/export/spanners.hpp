#pragma once
// Spanners: the numbers that pair the starts and stops of spanners within a
// part (spanners.cpp), and the smart shapes as the elements of their starts
// and stops, attached to measures or to entries (smart_shapes.cpp).
#include <cstdint>
#include <optional>

#include "dom/dom.hpp"
#include "export/run.hpp"

namespace trelmont {
class SmartShape;
}  // namespace trelmont

namespace trelmont::exporting {

// ---- Spanner numbers (spanners.cpp) ----

// The number (1 to 6) of shape `shapeId` among the open spanners of `kind`,
// claiming a free one at the shape's first occurrence and marking it stopped
// at its second; 0 when all six are held by other shapes. Writes `number` on
// `element` for numbers above 1, and for 1 too when `force`.
std::int16_t LoadShapeNumber(Run& run, dom::Node element, Run::SpannerKind kind, std::int16_t shapeId, bool force);
// Frees every slot of `kind` whose stop was written.
void ClearOutputShapeIds(Run& run, Run::SpannerKind kind);
// Frees one slot when its stop was written, or always with `force`.
void ClearOutputShapeData(Run::OutputShapeData& slot, bool force);

// ---- Smart shapes (smart_shapes.cpp) ----

// The `direction` or `notations` of a measure-attached shape's start or
// stop, or null. `staff` is the staff within the part, 0 for a part of one
// staff; `measure` and `edu` the time of the start or stop.
dom::Node LoadMeasureShape(Run& run, SmartShape& shape, bool isStop, std::int16_t staff, std::int16_t measure,
                           std::int32_t edu);
// Appends to `notations` the slurs, glissandos, slides, hammer-ons and
// pull-offs that the entry's shapes give note `noteIndex` (1-based); `edu`
// is the entry's place in the measure.
void LoadEntryShape(Run& run, dom::Node notations, std::int32_t entnum, std::int16_t noteIndex, std::int16_t noteId,
                    std::int16_t measure, std::int32_t edu);
dom::Node FindGlissSlideShape(Run& run, const SmartShape& shape);
// Smart shape `number` in the run's form, read from the host the first time
// only (run.Shapes); null when the host has none of that number.
const std::optional<SmartShape>& ReadShape(Run& run, std::int16_t number);
// A trill line: a trill mark with its line, a wavy line, or a custom line
// drawn as one.
bool IsTrillLine(const SmartShape& shape);
// Ends the octave shift and trill line of `staff` whose stop measure lies
// before `measure` (their stop was never placed).
void EndStaffStates(Run& run, std::int16_t measure, std::int16_t staff);

}  // namespace trelmont::exporting
