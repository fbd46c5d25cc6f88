#pragma once
// Host texts as score elements: texts as direction types and trill
// notations, measure texts and the text of a lyric (text_directions.cpp),
// and text repeats (text_repeats.cpp).
#include <cstdint>
#include <string>
#include <string_view>

#include "dom/dom.hpp"
#include "export/run.hpp"

namespace trelmont {
class MeasureText;
class TextExpression;
class TextRepeat;
}  // namespace trelmont

namespace trelmont::exporting {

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
