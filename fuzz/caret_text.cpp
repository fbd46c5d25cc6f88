// The caret-text readers on arbitrary text: the host's command parser, the
// plain text and the portions of a text with its value commands, and the
// font-specific strippers, against a new document's font table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/text_commands.hpp"
#include "fuzz_support.hpp"
#include "host/caret.hpp"
#include "host/current.hpp"
#include "host/document.hpp"
#include "host/document_module.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "runtime/error.hpp"

namespace {

struct Expression : trelmont::TextExpressionValues {
  std::int16_t Value() const override { return 12; }
  std::int16_t Auxdata1() const override { return -3; }
};

// The tags under which texts are read: text blocks, shapes, lyrics, none.
constexpr std::int32_t kTags[] = {0, trelmont::kShapeTextTag, 0x7665, 0x6368, 0x7365, 25196};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  kestrin_fuzz::silenceMessageBoxes();
  trelmont::Errors().LogFilePath = "/dev/null";
  const std::uint8_t choice = data[0];
  const std::string_view text = kestrin_fuzz::asText(data + 1, size - 1);

  // One module for the run (defining its functions is costly); the document
  // starts from the template for every input, so fonts that one input adds
  // never reach the next.
  static const host::Document blank = host::newDocument();
  static host::Document doc = blank;
  static host::DocumentModule module(doc);
  static host::Services services(module);
  doc = blank;
  host::SetCurrentModule(&module);
  trelmont::SetEngraverFontNumber(choice & 0x80 ? services.FontNameToNum("EngraverFontSet") : -1);
  const std::int32_t tag = kTags[(choice & 0x7F) % std::size(kTags)];
  const Expression expression;
  const trelmont::TextExpressionValues* values = choice & 0x40 ? &expression : nullptr;

  // The host's parser alone: every success consumes text.
  {
    host::CaretState state;
    std::string rest;
    std::string_view at = text;
    std::string keep;
    while (!at.empty() && host::ParseCaretCommand(at, rest, state, [&](const std::string& name) {
      return services.FontNameToNum(name);
    })) {
      if (rest.size() >= at.size()) __builtin_trap();
      keep = rest;
      at = keep;
    }
  }
  try {
    trelmont::ParseCaretCommands(tag, text);
  } catch (const rt::Error&) {
  }
  try {
    std::vector<trelmont::TextPortion> portions;
    std::int16_t texts = 0, symbols = 0;
    const std::int16_t n = trelmont::ParseTextPortions(portions, text, tag, texts, symbols, values);
    if (n != static_cast<std::int16_t>(portions.size())) __builtin_trap();
    for (const trelmont::TextPortion& p : portions) {
      std::string portionText, language;
      bool bold = false, italic = false, symbol = false;
      trelmont::TextPortionData(p, portionText, bold, italic, language, symbol);
    }
  } catch (const rt::Error&) {
  }
  try {
    std::int16_t consumed = 0;
    trelmont::InsertValue(text, consumed, values);
    if (consumed < 0 || static_cast<std::size_t>(consumed) > text.size()) __builtin_trap();
  } catch (const rt::Error&) {
  }
  try {
    bool symbol = false;
    trelmont::SmartShapeText(text);
    trelmont::JazzTextStrip(text, symbol);
    trelmont::JazzTextExtendedStrip(text);
  } catch (const rt::Error&) {
  }
  host::SetCurrentModule(nullptr);
  return 0;
}
