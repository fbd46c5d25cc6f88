/*
 * Turns an element's position attributes, written in tenths, into host units, across and up
 * separately. Both functions settle the null element first, then add up the default and relative
 * attributes inside a Guard with its own label and code. They share no state, so either may be
 * called alone.
 */
#include "import/positions.hpp"

#include <optional>
#include <string_view>

#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/expression_playback.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::importing {

namespace {

// The attribute's value when present and numeric.
std::optional<std::string> NumericAttribute(const dom::Node& element, std::string_view name) {
  auto text = element.getAttribute(name);
  if (text && rt::isNumeric(*text)) return text;
  return std::nullopt;
}

}  // namespace

std::int32_t XPosition(const dom::Node& element, std::int32_t duration, std::int32_t position, XmlPart& part) {
  return Guard("FromXml XPosition error ", answers::Code(0x8004054B), [&]() -> std::int32_t {
    if (!element) return 0;
    std::int32_t offset = 0;
    if (duration != 0 && part.Divisions() > 0) offset = GetActualDuration(duration, part.Divisions(), dom::Node());
    // Summed in 64 bits so that `x * 20` cannot wrap before checked32 sees it.
    std::int64_t x = 0;
    for (const char* name : {"default-x", "relative-x"})
      if (auto text = NumericAttribute(element, name)) x += rt::toInt32(*text);
    // With -10 tenths this gives -24, not the -200 of the EDU branch below.
    if (x < 0 && position == 0 && offset == 0) return rt::toInt32(static_cast<double>(x) * 2.4);
    return rt::checked32(x * 20 + offset);
  });
}

std::int16_t YPosition(const dom::Node& element, const std::string& placement) {
  return Guard("FromXml YPosition error ", answers::Code(0x8004054C), [&]() -> std::int16_t {
    if (!element) return placement == "below" ? -180 : 36;
    std::int16_t y = 0;
    if (auto text = element.getAttribute("default-y")) {
      // A default-y that is present but not numeric leaves 0; the usual height is for a missing
      // one.
      if (rt::isNumeric(*text)) y = rt::toInt16(rt::toInt16(*text) * 2.4);
    } else {
      y = DefaultYPosition(element, placement);
    }
    // Added before narrowing: default-y 10 and relative-y 5 give 24 + 12 = 36.
    if (auto relative = NumericAttribute(element, "relative-y")) return rt::toInt16(rt::toInt16(*relative) * 2.4 + y);
    return y;
  });
}

}  // namespace trelmont::importing
