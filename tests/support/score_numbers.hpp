#pragma once
// The number check every score document the system makes must pass: our
// definitions declare most number-valued elements as text and most
// number-valued attributes as CDATA, so a score can be valid and still carry
// a number that is not one, on which the import then stops. `numbersError`
// walks a score and answers "" when every element and attribute below that
// it holds is a number (by the system's one number rule), else the first
// complaint, naming where it stands. Tests that use it link kestrin_runtime.
#include <string>
#include <string_view>

#include "dom/dom.hpp"
#include "runtime/numbers.hpp"

namespace testing_support {

namespace numbers_detail {

// Elements whose text is a number. A time's `beats` may also be a sum
// ("3 + 2").
inline constexpr std::string_view kNumberElements[] = {
    "divisions", "fifths", "cancel", "beats", "beat-type", "staves", "instruments", "line",
    "clef-octave-change", "staff-lines", "tuning-alter", "tuning-octave", "capo", "diatonic", "chromatic",
    "octave-change", "multiple-rest", "alter", "octave", "display-octave", "duration", "voice", "actual-notes",
    "normal-notes", "staff", "tuplet-number", "string", "fret", "midi-channel", "midi-bank", "midi-program",
    "midi-unpitched", "root-alter", "bass-alter", "degree-value", "degree-alter", "offset"};

// Attributes that are numbers: on any element ("*"), or on the elements named.
struct NumberAttribute {
  std::string_view name;
  std::string_view elements;  // "*" or names each followed by a blank
};
inline constexpr NumberAttribute kNumberAttributes[] = {
    {"default-x", "*"},
    {"default-y", "*"},
    {"relative-x", "*"},
    {"relative-y", "*"},
    {"spread", "*"},
    {"size", "octave-shift "},
    {"number",
     "key clef staff-details measure-style part-group beam tied slur tuplet glissando slide wavy-line hammer-on "
     "pull-off arpeggiate wedge dashes bracket octave-shift directive "},
    {"tempo", "sound "},
    {"dynamics", "sound "},
    {"divisions", "sound "},
    {"staff-spacing", "print "},
    {"times", "repeat "},
    {"line", "staff-tuning "},
    {"slashes", "measure-repeat beat-repeat "},
    {"port", "midi-device device-name "},
    {"steal-time-previous", "grace "},
    {"steal-time-following", "grace "},
    {"make-time", "grace "},
    {"beats", "trill-mark turn delayed-turn shake wavy-line mordent inverted-mordent "},
    {"second-beat", "trill-mark turn delayed-turn shake wavy-line mordent inverted-mordent "},
    {"last-beat", "trill-mark turn delayed-turn shake wavy-line mordent inverted-mordent "},
};

inline bool listed(std::string_view elements, const std::string& name) {
  if (elements == "*") return true;
  const std::string word = name + " ";
  for (std::size_t at = elements.find(word); at != std::string_view::npos; at = elements.find(word, at + 1))
    if (at == 0 || elements[at - 1] == ' ') return true;
  return false;
}

inline bool isNumberText(const std::string& name, const std::string& text) {
  if (name != "beats" || text.find('+') == std::string::npos) return rt::isNumeric(text);
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    if (!rt::isNumeric(std::string_view(text).substr(start, plus == std::string::npos ? plus : plus - start)))
      return false;
    if (plus == std::string::npos) return true;
    start = plus + 1;
  }
}

// "part P1, measure 3, direction/direction-type/wedge".
inline std::string where(const dom::Node& element) {
  std::string path = element.nodeName();
  for (dom::Node n = element.parentNode(); n && n.nodeType() == dom::NodeType::Element; n = n.parentNode()) {
    const std::string name = n.nodeName();
    if (name == "measure") return "measure " + n.getAttribute("number").value_or("?") + ", " + path;
    if (name == "part" || name == "score-part") return name + " " + n.getAttribute("id").value_or("?") + ", " + path;
    path = name + "/" + path;
  }
  return path;
}

inline std::string check(const dom::Node& element) {
  const std::string name = element.nodeName();
  bool elements = false;
  for (dom::Node c = element.firstChild(); c; c = c.nextSibling())
    elements = elements || c.nodeType() == dom::NodeType::Element;
  if (!elements) {
    for (std::string_view n : kNumberElements)
      if (n == name && !isNumberText(name, element.text()))
        return where(element) + ": \"" + element.text() + "\" is not a number";
  }
  for (const auto& [attribute, value] : element.attributes())
    for (const NumberAttribute& a : kNumberAttributes)
      if (a.name == attribute && listed(a.elements, name) && !rt::isNumeric(value))
        return where(element) + " @" + attribute + ": \"" + value + "\" is not a number";
  for (dom::Node c = element.firstChild(); c; c = c.nextSibling()) {
    if (c.nodeType() != dom::NodeType::Element) continue;
    std::string complaint = check(c);
    if (!complaint.empty()) return complaint;
  }
  return "";
}

}  // namespace numbers_detail

inline std::string numbersError(const dom::Document& score) {
  const dom::Node root = score.documentElement();
  return root ? numbers_detail::check(root) : std::string();
}

}  // namespace testing_support
