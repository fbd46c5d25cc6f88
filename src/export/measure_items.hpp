#pragma once
// What the measures carry besides their notes: the measure-attached items of
// every staff slot (smart shapes, score expressions, text repeats, measure
// texts) collected before the parts are written, the elements each item
// becomes, the smart shapes and expressions attached to entries, and the
// numbers that pair the starts and stops of spanners within a part.
#include <cstdint>
#include <memory>
#include <string>

#include "dom/dom.hpp"
#include "export/run.hpp"

namespace trelmont {
class MeasureShape;
class MeasureText;
class ScoreExpression;
class SmartShape;
class TextExpression;
class TextRepeat;
class XmlPart;
class XmlTextExpression;
}  // namespace trelmont

namespace trelmont::exporting {

// ---- Collection (measure_items.cpp) ----

// Fills run.MeasureItems and run.ItemCursor for every staff slot.
void InitializeMeasureItems(Run& run);
void InitializeMeasureShape(Run& run, const MeasureShape& mark);
void InitializeScoreExpression(Run& run, const ScoreExpression& assignment);
void InitializeTextRepeat(Run& run, const TextRepeat& repeat);
void InitializeMeasureText(Run& run, const MeasureText& text);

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
// pull-offs that the entry's shapes give note `noteIndex` (1-based).
void LoadEntryShape(Run& run, dom::Node notations, std::int32_t entnum, std::int16_t noteIndex, std::int16_t noteId,
                    std::int16_t measure);
dom::Node FindGlissSlideShape(Run& run, const SmartShape& shape);
// Smart shape `number` in the run's form, read from the host the first time
// only (run.Shapes); null when the host has none of that number.
const std::optional<SmartShape>& ReadShape(Run& run, std::int16_t number);
// Ends the octave shift and trill line of `staff` whose stop measure lies
// before `measure` (their stop was never placed).
void EndStaffStates(Run& run, std::int16_t measure, std::int16_t staff);

// ---- Expressions (expressions.cpp) ----

// The element of a score expression assignment: a `direction`, a
// `notations` or a bare `sound`, or null. `beforeFirstNote` tells the caller
// to put it before the staff's first note of the measure.
dom::Node LoadScoreExpression(Run& run, ScoreExpression& assignment, XmlPart& part, std::int16_t slot,
                              bool& beforeFirstNote, std::int16_t staff);
// Places the staff expressions of an entry: marks into `notations`, the
// others as directions in front of `note`, the last child of `measure`.
void LoadStaffExpression(Run& run, dom::Node measure, dom::Node note, dom::Node notations, std::int32_t entnum,
                         XmlPart& part, std::int16_t staff);
// The catalogue entry of text expression `number`, classified on first use.
std::shared_ptr<XmlTextExpression> TextExpressionEntry(Run& run, std::int16_t number);

// ---- Texts (text_directions.cpp) ----

// Adds the direction types of a Finale text to `direction`, before `before`
// (appended when null); answers how many were added.
std::int16_t LoadTextDirectionTypes(Run& run, dom::Node direction, const std::string& text, std::int32_t tag,
                                    dom::Node before, const TextExpression* expression);
// Adds a trill mark and its accidental marks of a Finale text to the
// `ornaments` of `notations`; answers how many elements were added.
std::int16_t LoadTextNotations(Run&, dom::Node notations, const std::string& text, std::int32_t tag);
dom::Node LoadMeasureText(Run& run, const MeasureText& text, std::int16_t staff);
// Appends `text` up to the first `stop` character to `element`, the five
// markup characters as entity references; answers what follows the stop.
std::string AddText(Run& run, dom::Node element, const std::string& text, const std::string& stop,
                    std::int32_t locale);

// ---- Text repeats (text_repeats.cpp) ----

dom::Node LoadTextRepeat(Run& run, const TextRepeat& repeat, std::int16_t staff);
// The sound attribute of a jump ("dalsegno", "tocoda", "dacapo" or "fine"),
// or "" for a target or a jump that gives no sound.
std::string_view JumpSound(const TextRepeat& repeat);

}  // namespace trelmont::exporting
