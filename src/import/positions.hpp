#pragma once
// Placing directions and notations: the score's tenths (default-x,
// relative-x, default-y, relative-y) as the host's positions.
#include <cstdint>
#include <string>

#include "dom/dom.hpp"

namespace trelmont {
class XmlPart;
}

namespace trelmont::importing {

// The horizontal position of `element` (null allowed) relative to the
// caller's own `position` (EDU from the measure start): 20 EDU per tenth
// plus `duration` (an offset in the part's divisions) as EDU; an item left
// of the measure's start (negative tenths at position 0 without offset) is
// answered in page units instead. Callers add `position`.
std::int32_t XPosition(const dom::Node& element, std::int32_t duration, std::int32_t position, XmlPart& part);
// The height of `element` in page units: default-y (else the usual height
// of its kind and placement) plus relative-y; for no element -180 below
// the staff and 36 otherwise.
std::int16_t YPosition(const dom::Node& element, const std::string& placement);

}  // namespace trelmont::importing
