/*
 * Gives staff styles a name that stands for their effect, so that a style in the document and a
 * score element can be compared by text. Create derives the name from an existing style,
 * StaffStyleName from an element, and FromXml saves a new style for an element and keeps its name
 * and number. The names built on the two sides have to stay identical, so a change to one needs
 * the same change to the other.
 */
#include "model/staff_styles.hpp"

#include "common/clefs.hpp"
#include "common/errors.hpp"
#include "common/format.hpp"
#include "model/element_access.hpp"
#include "records/answers.hpp"
#include "records/staff_spec.hpp"
#include "records/staff_styles.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

using answers::Code;

// The number of measures a `measure-repeat` repeats: 1 or 2 (more counts as
// 2 when even, else 1); a text that is not a number counts as 1.
std::int16_t repeatCount(const dom::Node& element) {
  const std::string text = element.text();
  std::int16_t n = rt::isNumeric(text) ? rt::toInt16(text) : std::int16_t{1};
  // So 3 counts as 1 and 4 as 2.
  if (n > 2) n = n % 2 == 0 ? 2 : 1;
  return n;
}

// A six-bit two's-complement field of a transposition word, in decimal.
std::string sixBits(int value) {
  // The mask leaves 0 to 63, and the upper half stands for negative values: 31 stays 31, 32
  // becomes -32 and 63 becomes -1.
  const int v = value & 63;
  return std::to_string(v > 31 ? v - 64 : v);
}

std::string slashName(const dom::Node& element) {
  // Stems win over dots when both are set; FromXml follows the same order, so the name fits the
  // saved flags.
  if (model::attributeIs(element, "use-stems", "yes")) return "measure-style-slash-stems";
  return model::attributeIs(element, "use-dots", "yes") ? "measure-style-slash-dots" : "measure-style-slash-nodots";
}

}  // namespace

std::string StaffStyleName(const dom::Node& element, std::int16_t word) {
  const std::string tag = element ? element.tagName() : std::string();
  if (tag == "measure-repeat") return "measure-style-measure-repeat-" + std::to_string(repeatCount(element));
  if (tag == "slash" || tag == "beat-repeat") return slashName(element);
  // A nonzero word from the caller takes the place of the element's own value.
  if (tag == "transpose") return "transpose-" + std::to_string(word != 0 ? word : TranspositionValue(element));
  return {};
}

void XmlStaffStyle::Create(StaffStyle& style) {
  Guard("XmlStaffStyle Create error ", Code(0x8004074D), [&] {
    name_.clear();
    number_ = 0;
    // The masks are compared whole, not bit by bit: a style that applies anything besides the
    // alternate notation, or besides the transposition below, stays unnamed with number 0.
    if (style.Mask2() == StaffStyle::kAltFlagApplied && style.Mask1() == 0 && style.Mask3() == 0) {
      switch (style.AltFlag() & StaffSpec::kAltNotationField) {
        case 1:
          name_ = (style.AltFlag() & StaffSpec::kSlashDots) != 0 ? "measure-style-slash-dots" : "measure-style-slash-nodots";
          break;
        case 2:
          name_ = "measure-style-slash-stems";
          break;
        case 3:
          name_ = "measure-style-measure-repeat-1";
          break;
        case 4:
          name_ = "measure-style-measure-repeat-2";
          break;
        default:
          // Leaves before number_ is set, so an unnamed style also has number 0.
          return;
      }
      number_ = style.Cmper();
    } else if (style.Mask1() == StaffStyle::kTranspositionApplied && style.Mask2() == 0 && style.Mask3() == 0) {
      name_ = "transpose-" + std::to_string(style.Transposition());
      number_ = style.Cmper();
    }
  });
}

void XmlStaffStyle::FromXml(const dom::Node& element, std::int16_t word) {
  Guard("XmlStaffStyle FromXml error ", Code(0x80040750), [&] {
    StaffStyle style;
    style.FinaleVersion(finaleVersion_);
    const std::string tag = element ? element.tagName() : std::string();
    // Any other tag, or no element, ends here with name_ and number_ as they were.
    if (tag != "measure-repeat" && tag != "slash" && tag != "beat-repeat" && tag != "transpose") return;
    // Worked out before anything is created, so that a bad element leaves
    // the document as it was.
    const std::int16_t w = tag == "transpose" && word == 0 ? TranspositionValue(element) : word;
    const std::string name = StaffStyleName(element, w);

    style.Create(-1, 0);
    std::string styleName;
    if (tag == "measure-repeat") {
      const bool two = repeatCount(element) == 2;
      style.Mask2(StaffStyle::kAltFlagApplied);
      // The values 3 and 4 are the ones that Create reads back as one-measure and two-measure
      // repeats.
      style.AltFlag(static_cast<std::int16_t>((two ? 4 : 3) | StaffSpec::kStyleNotSlash | StaffSpec::kStyleWritten));
      styleName = LoadResString(two ? 217 : 216);
      style.Sfflag(7);
    } else if (tag == "transpose") {
      style.Mask1(StaffStyle::kTranspositionApplied);
      style.Transposition(w);
      style.AltFlag(StaffSpec::kStyleNotSlash | StaffSpec::kStyleWritten | StaffSpec::kAltSetUp);
      // The word holds two six-bit fields, the upper one passed first: 190 is 2 * 64 + 62, which
      // gives "2" and "-2".
      styleName = FormatResString(220, {sixBits(w >> 6), sixBits(w)});
      style.Sfflag(5);
    } else {
      const bool stems = model::attributeIs(element, "use-stems", "yes");
      const bool dots = !stems && model::attributeIs(element, "use-dots", "yes");
      style.Mask2(StaffStyle::kAltFlagApplied);
      std::int16_t alt = stems ? 2 : (dots ? StaffSpec::kSlashDots | 1 : 1);
      // This flag is all that separates a slash from a beat-repeat in the record; both tags share
      // the same names.
      if (tag == "slash") alt = static_cast<std::int16_t>(alt | StaffSpec::kAltSlash);
      style.AltFlag(static_cast<std::int16_t>(alt | StaffSpec::kStyleWritten));
      styleName = LoadResString(dots ? 219 : 218);
      style.Sfflag(7);
    }
    style.BotLines(5);
    style.Dw_wRest(-772);
    style.H_otherRest(-772);
    style.StemReversal(-4);
    style.StyleName(styleName);
    style.Save();
    // Taken over only once Save has returned, so a failure before this leaves the object's earlier
    // number and name in place.
    number_ = style.Cmper();
    name_ = name;
  });
}

}  // namespace trelmont
