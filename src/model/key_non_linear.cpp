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
    dom::Node element = score.createElement("key");
    bool any = false;
    for (std::int32_t i = 1; i <= 7; ++i) {
      const std::int16_t amount = amounts.Units(i);
      if (amount == 0) break;
      AppendText(score, element, "key-step", StepFinaleToXml(steps.Units(i)));
      AppendText(score, element, "key-alter", std::to_string(amount));
      any = true;
    }
    return any ? element : dom::Node{};
  });
}

}  // namespace trelmont
