#include "model/key_non_linear.hpp"

#include <string>

#include "common/errors.hpp"
#include "common/pitches.hpp"
#include "model/answered.hpp"
#include "records/answers.hpp"
#include "records/keys.hpp"

namespace trelmont {
namespace {

void AppendText(dom::Document& score, dom::Node& parent, std::string_view name, const std::string& text) {
  dom::Node child = score.createElement(name);
  child.setText(text);
  parent.appendChild(child);
}

}  // namespace

dom::Node CreateKeyNonLinear(std::int16_t key, dom::Document& score) {
  return Guard("CreateKeyNonLinear error ", static_cast<std::int32_t>(0x8004041A), [&]() -> dom::Node {
    KeyFormat format;
    if (model::Answered({answers::KeyFormatAbsent}, [&] { format.Load(key, 0); })) {
      if (format.Chromatic() != 12 || format.Diatonic() != 7) return {};
    }
    AccidentalAmount amounts;
    amounts.Load(key, 0);
    AccidentalOrder steps;
    steps.Load(key, 0);
    // Every pair up to the last one that alters its step: a pair of 0 among
    // them is the key's own (a step it names unaltered), while the entries
    // after the last alteration are the table's unused rest.
    std::int32_t pairs = 0;
    for (std::int32_t i = 1; i <= 7; ++i)
      if (amounts.Units(i) != 0) pairs = i;
    dom::Node element = score.createElement("key");
    for (std::int32_t i = 1; i <= pairs; ++i) {
      AppendText(score, element, "key-step", StepFinaleToXml(steps.Units(i)));
      AppendText(score, element, "key-alter", std::to_string(amounts.Units(i)));
    }
    return element;
  });
}

}  // namespace trelmont
