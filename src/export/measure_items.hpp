#pragma once
// The measure-attached items of every staff slot (smart shapes, score
// expressions, text repeats, measure texts), collected in time order before
// the parts are written; `LoadMeasureItems` (note_stream.hpp) places them.
#include <cstdint>

#include "dom/dom.hpp"
#include "export/run.hpp"

namespace trelmont {
class MeasureShape;
class MeasureText;
class ScoreExpression;
class TextRepeat;
}  // namespace trelmont

namespace trelmont::exporting {

// ---- Collection (measure_items.cpp) ----

// Fills run.MeasureItems and run.ItemCursor for every staff slot.
void InitializeMeasureItems(Run& run);
void InitializeMeasureShape(Run& run, const MeasureShape& mark);
void InitializeScoreExpression(Run& run, const ScoreExpression& assignment);
void InitializeTextRepeat(Run& run, const TextRepeat& repeat);
void InitializeMeasureText(Run& run, const MeasureText& text);

}  // namespace trelmont::exporting
