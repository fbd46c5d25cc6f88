// Positions of directions and notations, and the text expressions placed on
// an entry (a dynamic in a note's notations) or on a measure at a time (a
// direction or sound of the measure). Quavrel places in tenths; the host
// counts 2.4 page units a tenth. A measure-attached item stands at its place
// in the note stream plus its `offset`: its horizontal nudge (default-x,
// relative-x) is layout, never time, and the host holds it only for an
// expression at the measure's start, as page units left of it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/expression_playback.hpp"
#include "common/finale_com.hpp"
#include "common/skipped_marks.hpp"
#include "import/catalogues.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "model/text_expressions.hpp"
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

// The horizontal nudge (default-x plus relative-x, tenths) of an expression
// at the measure's start, held as the page units it stands left of the
// start; 0 for a nudge to the right or one past what a number holds, which
// stay layout the host has no place for.
std::int16_t LeftOfMeasure(const dom::Node& element) {
  if (!element) return 0;
  return Held16([&] {
           const std::int64_t x =
               std::int64_t{Int32Attribute(element, "default-x")} + Int32Attribute(element, "relative-x");
           bool held = false;
           return x < 0 ? rt::clampedInt16(static_cast<double>(x) * kUnitsPerTenth, held) : std::int16_t{0};
         })
      .value_or(0);
}

// A mark whose place is past what the host holds is kept where it stands
// without its offset: a value held, which the log names.
void HoldWithoutOffset(const XmlPart& part, const dom::Node& element, std::string_view offset,
                       std::string_view placed) {
  HoldMark(loading::MarkAt(part, {}), "the " + std::string(offset) + " of the " + element.tagName() +
                                          " is past what the host holds; it is placed " + std::string(placed));
}

// The place in the part's divisions whose time an offset counts from: the
// first whose time is `position`, as the measure's events are timed.
std::int64_t PlaceInDivisions(std::int32_t position, std::int32_t divisions) {
  return position > 0 ? (std::int64_t{position} * divisions + 1023) / 1024 : std::int64_t{0};
}

}  // namespace

std::int32_t XPosition(const dom::Node& element, std::int32_t duration, std::int32_t position, XmlPart& part) {
  return Guard("FromXml XPosition error ", Code(0x8004054B), [&]() -> std::int32_t {
    const std::int32_t divisions = part.Divisions();
    if (!element || duration == 0 || divisions <= 0) return 0;
    // The item stands where a note written at its place plus the offset
    // stands: the offset counts from the place in divisions (the first whose
    // time is `position`, as the measure's events are timed), not from the
    // EDU its place was cut to, so that a stop placed back onto a note of a
    // triplet meets the start written before that note at one time.
    const std::int64_t at = PlaceInDivisions(position, divisions) + duration;
    // An offset whose EDU pass 32 bits on the way is held: the item stands
    // where it is written.
    if (at * 1024 < std::numeric_limits<std::int32_t>::min() || at * 1024 > std::numeric_limits<std::int32_t>::max()) {
      HoldWithoutOffset(part, element, "offset", "where it is written");
      return 0;
    }
    if (at < 0) {
      HoldMark(loading::MarkAt(part, {}),
               "the " + element.tagName() + " whose offset places it before the measure's start stands at the start");
      return -position;
    }
    return OffsetTime(position, duration, divisions) - position;
  });
}

std::int32_t OffsetTime(std::int32_t position, std::int32_t duration, std::int32_t divisions) {
  if (duration == 0 || divisions <= 0) return position;
  const std::int64_t at = PlaceInDivisions(position, divisions) + duration;
  if (at * 1024 < std::numeric_limits<std::int32_t>::min() || at * 1024 > std::numeric_limits<std::int32_t>::max())
    return position;
  if (at < 0) return 0;
  return GetActualDuration(static_cast<std::int32_t>(at), divisions, dom::Node());
}

std::int32_t PlacedTime(const Run& run, const dom::Node& element, std::int32_t duration, std::int32_t position,
                        XmlPart& part) {
  // Raises only through XPosition, under its handler.
  const std::int32_t time = position + XPosition(element, duration, position, part);
  const std::int32_t divisions = part.Divisions();
  if (!element || duration == 0 || divisions <= 0) return time;
  // The time the offset names, in divisions; where it is whole in EDU, or an
  // entry starts there, the mark keeps it. Before the measure's start or
  // past 32 bits XPosition has placed it and named it.
  const std::int64_t at = PlaceInDivisions(position, divisions) + duration;
  if (at <= 0 || at * 1024 > std::numeric_limits<std::int32_t>::max() || at * 1024 % divisions == 0) return time;
  if (std::binary_search(run.EntryStarts.begin(), run.EntryStarts.end(), time)) return time;
  const std::int64_t common = std::gcd(at, std::int64_t{divisions});
  const std::string offset = std::to_string(at / common) + "/" + std::to_string(divisions / common);
  const std::string held = std::to_string(time) + "/1024";
  // A part's marks of any element held so are one line, each with its
  // offset and the time it is held at.
  HoldMark(loading::MarkAt(part, {}),
           "the " + element.tagName() + " placed by its offset " + offset +
               " of a quarter into the measure, where no note starts, is held at " + held +
               " of a quarter, the host's step before it",
           Many(
               [](long n) {
                 return "the part's " + std::to_string(n) +
                        " marks placed by their offsets where no note starts are each held at the host's step "
                        "before its offset (the element, its offset and the time it is held at, in quarters into "
                        "the measure)";
               },
               element.tagName() + " " + offset + " held at " + held, "offset held at the host's step"));
  return time;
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

bool StaffExpressionAbove(const std::string& placement) { return placement == "above"; }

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
    expression.Lineadd(y ? *y : StaffExpressionAbove(placement) ? std::int16_t{72} : std::int16_t{-100});
    expression.Posadd(x);
    expression.Save();
    entry.Xef(static_cast<std::int16_t>(entry.Xef() | xef::Expressions));
  });
}

void LoadScoreExpression(Run& run, const dom::Node& given, const dom::Node& sound, std::int16_t staff,
                         std::int32_t position, const std::string& placement, std::int32_t offset, XmlPart& part) {
  Guard("FromXml LoadScoreExpression error ", Code(0x80040451), [&] {
    const std::int16_t number = LoadTextExpression(run, given, sound, part);
    if (number == 0) return;
    // The marks of a direction held as one text stand where its first does.
    const std::vector<dom::Node> marks =
        given && given.tagName() == "direction" ? MarksOfOneText(given) : std::vector<dom::Node>{given};
    const dom::Node element = marks.empty() ? dom::Node() : marks.front();
    ScoreExpression expression;
    expression.Create(part.Measure(), -1);
    expression.Dynumber(number);
    const std::int16_t instrument = FxSlotToInst(rt::checked16(part.StartSlot() + staff - 1), 0);
    std::int32_t flag = (instrument & ScoreExpression::kStaffField) | ScoreExpression::kOneStaff;
    if (position >= 48) flag |= ScoreExpression::kAfterMeasureStart;
    expression.Flag(static_cast<std::int16_t>(flag));
    const std::int32_t time = PlacedTime(run, element, offset, position, part);
    const std::int16_t place = time == 0 ? LeftOfMeasure(element) : rt::clamped16(time);
    // A measure longer than the record's 16 bits of EDU (a cadenza written as
    // one long measure) leaves no place for an expression past them.
    if (time > std::numeric_limits<std::int16_t>::max())
      HoldMark(loading::MarkAt(part, element ? element.tagName() : "sound"),
               "a direction past the 32,767 EDU at which a measure-attached mark can stand is held there");
    expression.Posadd(place);
    expression.Lineadd(YPosition(element, placement, part));
    expression.Save();
    MeasureSpec measure;
    measure.Load(part.Measure(), 0);
    measure.Meflag(static_cast<std::int16_t>(measure.Meflag() | MeasureSpec::kScoreExpressions));
    measure.Save();
  });
}

void PutReleaseBeforePress(Run& run, std::int16_t measure) {
  const std::optional<std::int16_t> press = run.Definitions.ExpressionNames.Find("pedal-start");
  const std::optional<std::int16_t> lift = run.Definitions.ExpressionNames.Find("pedal-stop");
  if (!press || !lift) return;
  ScoreExpression release;
  std::int16_t count = 0;
  while (release.TryLoad(measure, count)) ++count;
  if (count < 2) return;
  release.Load(measure, static_cast<std::int16_t>(count - 1));
  if (release.Dynumber() != *lift || (release.Flag() & ScoreExpression::kShape)) return;
  ScoreExpression shown;
  for (std::int16_t i = 0; i < count - 1; ++i) {
    shown.Load(measure, i);
    if (shown.Dynumber() != *press || shown.Posadd() != release.Posadd() || (shown.Flag() & ScoreExpression::kShape))
      continue;
    // The two trade places: each takes the other's fields.
    auto trade = [](ScoreExpression& to, const ScoreExpression& from) {
      to.Dynumber(from.Dynumber());
      to.Posadd(from.Posadd());
      to.Lineadd(from.Lineadd());
      to.IndivPos(from.IndivPos());
      to.Current(from.Current());
      to.Flag(from.Flag());
    };
    const ScoreExpression pressed = shown;
    trade(shown, release);
    trade(release, pressed);
    shown.Save();
    release.Save();
    return;
  }
}

}  // namespace trelmont::importing
