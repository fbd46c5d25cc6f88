#pragma once
// Small decisions about Quavrel elements: the `sound` element of a text
// expression's playback, the default vertical offset of a direction, and
// which staves of a measure hold notes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dom/dom.hpp"

namespace trelmont {

// The `sound` element (not attached anywhere) for a Finale expression's
// playback word and its two values, or a null node when the playback is off
// or of a kind Quavrel has no sound for. `key` classifies the playback
// ("tempo-120", "dynamics-71", "channel-1", "bank-2-patch-5", "-patch-6"),
// empty when nothing is built.
dom::Node CreateExpressionPlayback(std::int16_t playback, std::int16_t value1, std::int16_t value2,
                                   dom::Document& score, std::string& key);

// The default offset in tenths of a direction by the tag of its
// direction-type child (a null node for none) and its placement.
std::int16_t DefaultYPosition(const dom::Node& directionType, std::string_view placement);

// present[s - 1] tells whether staff s of the measure holds notes; `present`
// must have room for `staves` entries (else a subscript error). Nothing is
// written for zero staves.
void CheckForNotes(const dom::Node& measure, std::int16_t staves, std::vector<bool>& present);

}  // namespace trelmont
