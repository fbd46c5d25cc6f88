// Clef elements: a host clef index as a `clef`, and a clef placed into the
// attributes at the start of a measure.
#include <array>
#include <string>

#include "common/errors.hpp"
#include "export/elements.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "model/element_access.hpp"
#include "records/answers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

struct ClefRow {
  const char* sign;
  const char* line;
  const char* octaveChange;
};

// By host clef index; any other index is the treble clef.
constexpr std::array<ClefRow, 18> kClefs{{
    {"G", "2", ""},           {"C", "3", ""},  {"C", "4", ""},  {"F", "4", ""},  {"percussion", "", ""},
    {"G", "2", "-1"},         {"F", "4", "-1"}, {"F", "3", ""},  {"G", "1", ""},  {"C", "5", ""},
    {"C", "2", ""},           {"C", "1", ""},  {"percussion", "", ""}, {"G", "2", "+1"}, {"F", "4", "+1"},
    {"none", "", ""},         {"TAB", "5", ""}, {"TAB", "5", ""},
}};

// Nothing but a `print` or a left barline may stand before the measure's
// leading attributes.
bool opensMeasure(const dom::Node& attributes) {
  for (dom::Node n = attributes.previousSibling(); n; n = n.previousSibling()) {
    if (n.nodeType() != dom::NodeType::Element) continue;
    if (n.nodeName() == "print") continue;
    if (n.nodeName() == "barline" && n.getAttribute("location").value_or("") == "left") continue;
    return false;
  }
  return true;
}

}  // namespace

dom::Node CreateClef(Run& run, std::int32_t clef) {
  return Guard("ToXml CreateClef error ", Code(0x8004033A), [&] {
    const ClefRow& row = clef >= 0 && static_cast<std::size_t>(clef) < kClefs.size()
                             ? kClefs[static_cast<std::size_t>(clef)]
                             : kClefs[0];
    dom::Node element = NewElement(run.Score(), "clef");
    for (auto [name, text] : {std::pair{"sign", row.sign}, {"line", row.line}, {"clef-octave-change", row.octaveChange}})
      if (*text) AppendElement(element, name, text);
    return element;
  });
}

void AddClef(Run& run, dom::Node measure, dom::Node clef, std::int16_t staff) {
  Guard("ToXml AddClef error ", Code(0x80040701), [&] {
    dom::Node attributes;
    for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
      if (!model::isNamed(n, "attributes")) continue;
      if (opensMeasure(n)) attributes = n;
      break;
    }
    if (!attributes) {
      attributes = NewElement(run.Score(), "attributes");
      dom::Node leftBarline;
      for (dom::Node n = measure.firstChild(); n && !leftBarline; n = n.nextSibling())
        if (model::isNamed(n, "barline") && n.getAttribute("location").value_or("") == "left") leftBarline = n;
      if (leftBarline)
        measure.insertBefore(attributes, leftBarline.nextSibling());
      else
        measure.insertBefore(attributes, measure.firstChild());
      attributes.appendChild(clef);
      return;
    }
    // The clef of the same staff is replaced; otherwise the new one goes
    // before the first child that follows the clefs.
    const std::string number = std::to_string(staff);
    dom::Node follower;
    for (dom::Node n = attributes.firstChild(); n; n = n.nextSibling()) {
      if (n.nodeType() != dom::NodeType::Element) continue;
      if (n.nodeName() == "clef" && (staff <= 0 || n.getAttribute("number").value_or("") == number)) {
        attributes.replaceChild(clef, n);
        return;
      }
      const std::string name = n.nodeName();
      if (!follower && (name == "staff-details" || name == "transpose" || name == "directive" || name == "measure-style"))
        follower = n;
    }
    attributes.insertBefore(clef, follower);
  });
}

}  // namespace trelmont::exporting
