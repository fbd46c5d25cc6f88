// Positions of directions and notations, and the text expressions placed on
// an entry (a dynamic in a note's notations) or on a measure at a horizontal
// position (a direction or sound of the measure). Quavrel places in tenths;
// the host counts 2.4 page units a tenth vertically, and horizontally either
// page units (left of the measure's start) or time at 20 EDU a tenth.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/expression_playback.hpp"
#include "common/finale_com.hpp"
#include "common/skipped_marks.hpp"
#include "import/catalogues.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/expressions.hpp"
#include "records/frames.hpp"
#include "records/measure.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;
constexpr double kUnitsPerTenth = 2.4;

// The attribute as a number when present and numeric.
std::optional<std::string> Numeric(const dom::Node& element, std::string_view name) {
  std::optional<std::string> text = element.getAttribute(name);
  if (text && rt::isNumeric(*text)) return text;
  return std::nullopt;
}

std::int32_t Int32Attribute(const dom::Node& element, std::string_view name) {
  const std::optional<std::string> text = Numeric(element, name);
  return text ? rt::toInt32(*text) : 0;
}

// A whole number of tenths in page units.
std::int16_t Units16(std::int16_t tenths) { return rt::toInt16(tenths * kUnitsPerTenth); }

// A place in page units that `convert` works out; nothing where it passes
// the host's 16 bits.
template <class F>
std::optional<std::int16_t> Held16(F&& convert) {
  try {
    return convert();
  } catch (const rt::Error& e) {
    if (e.source() != rt::kRuntimeSource || e.number() != rt::err::Overflow) throw;
  }
  return std::nullopt;
}

// A mark whose place is past what the host holds is kept where it stands
// without its offset: a value held, which the log names.
void HoldWithoutOffset(const XmlPart& part, const dom::Node& element, std::string_view offset,
                       std::string_view placed) {
  HoldMark(loading::MarkAt(part, {}), "the " + std::string(offset) + " of the " + element.tagName() +
                                          " is past what the host holds; it is placed " + std::string(placed));
}

}  // namespace

std::int32_t XPosition(const dom::Node& element, std::int32_t duration, std::int32_t position, XmlPart& part) {
  return Guard("FromXml XPosition error ", Code(0x8004054B), [&]() -> std::int32_t {
    if (!element) return 0;
    try {
      std::int64_t offset = 0;
      if (duration != 0 && part.Divisions() > 0) offset = GetActualDuration(duration, part.Divisions(), dom::Node());
      const std::int64_t x =
          static_cast<std::int64_t>(Int32Attribute(element, "default-x")) + Int32Attribute(element, "relative-x");
      if (x < 0 && position == 0 && offset == 0) return rt::toInt32(static_cast<double>(x) * kUnitsPerTenth);
      return rt::checked32(x * 20 + offset);
    } catch (const rt::Error& e) {
      if (!IsDurationOverflow(e)) throw;
    }
    HoldWithoutOffset(part, element, "horizontal place", "at its time");
    return 0;
  });
}

std::int32_t PlaceInMeasure(std::int32_t x, std::int32_t position, const dom::Node& element, XmlPart& part) {
  const std::int64_t sum = std::int64_t{x} + position;
  if (sum >= INT32_MIN && sum <= INT32_MAX) return static_cast<std::int32_t>(sum);
  HoldWithoutOffset(part, element, "horizontal place", "at its time");
  return position;
}

std::int16_t YPosition(const dom::Node& element, const std::string& placement, const XmlPart& part) {
  return Guard("FromXml YPosition error ", Code(0x8004054C), [&]() -> std::int16_t {
    if (!element) return placement == "below" ? std::int16_t{-180} : std::int16_t{36};
    const std::optional<std::int16_t> held = Held16([&] {
      std::int16_t y = 0;
      if (element.hasAttribute("default-y")) {
        if (const auto text = Numeric(element, "default-y")) y = Units16(rt::toInt16(*text));
      } else {
        y = DefaultYPosition(element, placement);
      }
      if (const auto relative = Numeric(element, "relative-y"))
        return rt::toInt16(rt::toInt16(*relative) * kUnitsPerTenth + y);
      return y;
    });
    if (held) return *held;
    HoldWithoutOffset(part, element, "vertical offset", "at its default height");
    return DefaultYPosition(element, placement);
  });
}

void LoadStaffExpression(Run& run, Entry& entry, const dom::Node& element, const dom::Node& sound,
                         const XmlPart& part) {
  Guard("FromXml LoadStaffExpression error ", Code(0x80040452), [&] {
    const std::int16_t number = LoadTextExpression(run, element, sound, part);
    if (number == 0) return;
    const std::string placement = element.getAttribute("placement").value_or("");
    std::optional<std::int16_t> y;
    std::int16_t x = 0;
    if (const auto text = Numeric(element, "relative-y")) {
      y = Held16([&] { return Units16(rt::toInt16(*text)); });
      if (!y) HoldWithoutOffset(part, element, "vertical offset", "at its default height");
    }
    if (const auto text = Numeric(element, "relative-x")) {
      const std::optional<std::int16_t> held = Held16([&] { return Units16(rt::toInt16(*text)); });
      if (!held) HoldWithoutOffset(part, element, "horizontal offset", "at its note");
      x = held.value_or(0);
    }
    StaffExpression expression;
    expression.Create(entry.Entnum(), -1);
    expression.Dynumber(number);
    std::int16_t flag = StaffExpression::kText;
    if (placement == "below" && y) flag |= StaffExpression::kPlacedBelow;
    expression.Flag(flag);
    expression.Lineadd(y ? *y : placement == "above" ? std::int16_t{72} : std::int16_t{-100});
    expression.Posadd(x);
    expression.Save();
    entry.Xef(static_cast<std::int16_t>(entry.Xef() | xef::Expressions));
  });
}

void LoadScoreExpression(Run& run, const dom::Node& element, const dom::Node& sound, std::int16_t staff,
                         std::int32_t position, const std::string& placement, std::int32_t offset, XmlPart& part) {
  Guard("FromXml LoadScoreExpression error ", Code(0x80040451), [&] {
    const std::int16_t number = LoadTextExpression(run, element, sound, part);
    if (number == 0) return;
    ScoreExpression expression;
    expression.Create(part.Measure(), -1);
    expression.Dynumber(number);
    const std::int16_t instrument = FxSlotToInst(rt::checked16(part.StartSlot() + staff - 1), 0);
    std::int32_t flag = (instrument & ScoreExpression::kStaffField) | ScoreExpression::kOneStaff;
    if (position >= 48) flag |= ScoreExpression::kAfterMeasureStart;
    expression.Flag(static_cast<std::int16_t>(flag));
    const std::int64_t x = static_cast<std::int64_t>(XPosition(element, offset, position, part)) + position;
    expression.Posadd(rt::clamped16(x));
    expression.Lineadd(YPosition(element, placement, part));
    expression.Save();
    MeasureSpec measure;
    measure.Load(part.Measure(), 0);
    measure.Meflag(static_cast<std::int16_t>(measure.Meflag() | MeasureSpec::kScoreExpressions));
    measure.Save();
  });
}

}  // namespace trelmont::importing
