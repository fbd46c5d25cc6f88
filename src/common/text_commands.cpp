#include "common/text_commands.hpp"

#include <string>
#include <string_view>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/fonts.hpp"
#include "runtime/codepage.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

std::int16_t& engraverFont() {
  static std::int16_t number = 0;
  return number;
}

// The attributes that the host parser keeps from command to command.
struct ParserState {
  std::int16_t font = 0;
  std::int16_t size = 0;
  std::int16_t efx = 0;
  std::int32_t attr1 = 0;
  std::int32_t attr2 = 0;
  std::int32_t attr3 = 0;
  std::int32_t attr4 = 0;
};

constexpr std::int32_t kCaretNotParsed = static_cast<std::int32_t>(0x800405BA);

// A text read from its front, caret command by caret command.
//
// The host's parser answers the whole text after the command it reads: a
// text of many commands, handed to it whole at each, would be copied once a
// command. It is handed the command alone ("^^", or up to the first ")",
// where every command ends), and the text moves on by what it read; a
// command it cannot parse fails naming the whole rest, as before.
//
// The parser's answers come back through the code page, so the text after
// the first command is taken through it once, there, as those answers give
// it; the text before that command stays as it was.
class CaretReader {
 public:
  explicit CaretReader(std::string_view text) : unread_(text) {}

  std::string_view unread() const { return unread_; }
  void skip(std::size_t n) { unread_.remove_prefix(n); }

  // Reads the caret command at the front through the host parser. A parser
  // that answers success but reads nothing would keep the caller's loop
  // going for ever; that is taken as the parser's failure.
  void readCommand(std::int16_t& literalCaret, std::int32_t tag, std::int16_t& font, std::int16_t& size,
                   std::int16_t& efx, std::int32_t& attr1, std::int32_t& attr2, std::int32_t& attr3,
                   std::int32_t& attr4) {
    const std::string_view whole = unread_;
    if (!throughCodePage_) {
      held_ = rt::throughAnsi(unread_);
      unread_ = held_;
      throughCodePage_ = true;
    }
    const std::string_view command = unread_.substr(0, CaretPieceLength(unread_));
    const std::string after =
        FxParseCaretCommand(command, whole, literalCaret, tag, font, size, efx, attr1, attr2, attr3, attr4);
    if (after.size() >= command.size())
      Fail(kCaretNotParsed, "Caret command not parsed successfully: tag = " + std::to_string(tag) +
                                ", input string = \"" + std::string(whole) + "\"");
    unread_.remove_prefix(command.size() - after.size());
  }
  void readCommand(std::int16_t& literalCaret, std::int32_t tag, ParserState& s) {
    readCommand(literalCaret, tag, s.font, s.size, s.efx, s.attr1, s.attr2, s.attr3, s.attr4);
  }

 private:
  std::string_view unread_;
  std::string held_;
  bool throughCodePage_ = false;
};

// The longest value command, "^doublesharp()": a text whose first ")" comes
// later begins with none.
constexpr std::size_t kLongestValueCommand = 14;

// The name and class of the font a text is in. A text whose font was never
// set is in font 0. In a document without a font 0 (the number cannot be
// had through a font command there, so such a text's font was never set)
// the text is in a text font without a name: the failed lookup of font 0 is
// the one log line of the text, and `noFontZero` keeps later portions of
// the same text from looking it up again.
struct FontClass {
  std::string name;
  bool isMusic = false;
  bool isMusicText = false;
  bool isText = false;
};

FontClass classOfFont(std::int16_t font, bool& noFontZero) {
  FontClass c;
  if (font == 0 && noFontZero) {
    c.isText = true;
    return c;
  }
  try {
    c.name = FxFontNumToName(font);
  } catch (const rt::Error& e) {
    if (font != 0 || !IsCode(e, kFontNotFound)) throw;
    noFontZero = true;
    c.isText = true;
    return c;
  }
  CheckFont(font, c.isMusic, c.isMusicText, c.isText);
  return c;
}

}  // namespace

std::size_t CaretPieceLength(std::string_view text) {
  if (text.starts_with("^^")) return 2;
  const std::size_t close = text.find(')');
  return close == std::string_view::npos ? text.size() : close + 1;
}

std::int16_t EngraverFontNumber() { return engraverFont(); }
void SetEngraverFontNumber(std::int16_t fontNumber) { engraverFont() = fontNumber; }

std::string InsertValue(std::string_view text, std::int16_t& consumed, const TextExpressionValues* expression) {
  return Guard("InsertValue error ", static_cast<std::int32_t>(0x800407BB), [&]() -> std::string {
    consumed = 0;
    if (text.empty() || text.front() != '^') return {};
    const std::size_t close = text.substr(0, kLongestValueCommand).find(')');
    if (close == std::string_view::npos) return {};
    const std::string_view command = text.substr(0, close + 1);
    std::string result;
    if (command == "^flat()") result = "b";
    else if (command == "^sharp()") result = "#";
    else if (command == "^natural()") result = "-natural";
    else if (command == "^doubleflat()") result = "bb";
    else if (command == "^doublesharp()") result = "x";
    else if (command == "^cprsym()") result = "\u00A9";
    else if (command == "^value()") result = expression ? std::to_string(expression->Value()) : std::string();
    else if (command == "^control()") result = expression ? std::to_string(expression->Auxdata1()) : std::string();
    else if (command == "^pass()" || command == "^prftime()" || command == "^totpages()") result.clear();
    else return {};
    // Every value command is short ASCII, so its length fits.
    consumed = static_cast<std::int16_t>(command.size());
    return result;
  });
}

std::string ParseCaretCommands(std::int32_t tag, std::string_view text) {
  return Guard("ParseCaretCommands error ", static_cast<std::int32_t>(0x800406D4), [&]() -> std::string {
    ParserState state;
    std::string out;
    CaretReader reader(text);
    for (;;) {
      const std::string_view rest = reader.unread();
      const std::size_t caret = rest.find('^');
      if (caret == std::string_view::npos) {
        out.append(rest);
        return out;
      }
      out.append(rest.substr(0, caret));
      reader.skip(caret);
      std::int16_t consumed = 0;
      const std::string value = InsertValue(reader.unread(), consumed, nullptr);
      if (consumed > 0) {
        out += value;
        reader.skip(static_cast<std::size_t>(consumed));
        continue;
      }
      std::int16_t literalCaret = 0;
      reader.readCommand(literalCaret, tag, state);
      if (literalCaret != 0) {
        out += '^';
      } else if (state.font == EngraverFontNumber() && reader.unread().starts_with('I')) {
        // The engraver font draws a blank that does not break as "I".
        out += "\u00A0";
        reader.skip(1);
      }
    }
  });
}

std::int16_t ParseTextPortions(std::vector<TextPortion>& portions, std::string_view text, std::int32_t tag,
                               std::int16_t& textPortionCount, std::int16_t& symbolPortionCount,
                               const TextExpressionValues* expression) {
  return Guard("ParseTextPortions error ", static_cast<std::int32_t>(0x800406DF), [&]() -> std::int16_t {
    portions.assign(1, TextPortion{});
    std::size_t current = 0;
    std::string gathered;
    CaretReader reader(text);
    while (!reader.unread().empty()) {
      const std::string_view rest = reader.unread();
      const std::size_t caret = rest.find('^');
      if (caret == std::string_view::npos) {
        gathered.append(rest);
        break;
      }
      gathered.append(rest.substr(0, caret));
      reader.skip(caret);
      std::int16_t consumed = 0;
      const std::string value = InsertValue(reader.unread(), consumed, expression);
      if (consumed > 0) {
        gathered += value;
        reader.skip(static_cast<std::size_t>(consumed));
        continue;
      }
      if (!gathered.empty()) {
        portions[current].Text = gathered;
        TextPortion next;
        const TextPortion& before = portions[current];
        next.Font = before.Font;
        next.Size = before.Size;
        next.Efx = before.Efx;
        next.Attr1 = before.Attr1;
        next.Attr2 = before.Attr2;
        next.Attr3 = before.Attr3;
        next.Attr4 = before.Attr4;
        // The portion number is 16-bit.
        rt::checked16(static_cast<std::int64_t>(portions.size()) + 1);
        portions.push_back(std::move(next));
        current = portions.size() - 1;
      }
      TextPortion& p = portions[current];
      std::int16_t literalCaret = 0;
      reader.readCommand(literalCaret, tag, p.Font, p.Size, p.Efx, p.Attr1, p.Attr2, p.Attr3, p.Attr4);
      gathered = literalCaret != 0 ? "^" : "";
    }
    portions[current].Text = gathered;
    std::int16_t texts = 0;
    std::int16_t symbols = 0;
    bool noFontZero = false;
    for (TextPortion& p : portions) {
      FontClass font = classOfFont(p.Font, noFontZero);
      p.FontName = std::move(font.name);
      p.IsMusic = font.isMusic;
      p.IsMusicText = font.isMusicText;
      p.IsText = font.isText;
      if ((p.Efx & 128) != 0) p.Text.clear();
      if (!p.Text.empty()) {
        if (p.IsText)
          texts = rt::checked16(texts + 1);
        else
          symbols = rt::checked16(symbols + 1);
      }
    }
    textPortionCount = texts;
    symbolPortionCount = symbols;
    return static_cast<std::int16_t>(portions.size());
  });
}

void TextPortionData(const TextPortion& portion, std::string& text, bool& bold, bool& italic, std::string& language,
                     bool& symbol) {
  Guard("TextPortionData error ", static_cast<std::int32_t>(0x800407B0), [&] {
    text.clear();
    bold = false;
    italic = false;
    language.clear();
    symbol = false;
    if (portion.FontName == "JazzText")
      text = JazzTextStrip(portion.Text, symbol);
    else if (portion.FontName == "JazzTextExtended")
      text = JazzTextExtendedStrip(portion.Text);
    else
      text = portion.Text;
    bold = (portion.Efx & 1) != 0;
    italic = (portion.Efx & 2) != 0;
    language = LanguageCheckWestern(text);
  });
}

std::string SmartShapeText(std::string_view text) {
  return Guard("SmartShapeText error ", static_cast<std::int32_t>(0x800405BC), [&]() -> std::string {
    ParserState state;
    CaretReader reader(text);
    while (reader.unread().starts_with('^')) {
      std::int16_t literalCaret = 0;
      reader.readCommand(literalCaret, kShapeTextTag, state);
    }
    const std::string_view rest = reader.unread();
    if (rest.empty()) return {};
    if (rest.find('^') != std::string_view::npos && rt::utf8ToCodePoints(rest).size() != 1) return {};
    bool noFontZero = false;
    return classOfFont(state.font, noFontZero).isText ? std::string(rest) : std::string();
  });
}

std::string JazzTextStrip(std::string_view text, bool& symbol) {
  return Guard("JazzTextStrip error ", static_cast<std::int32_t>(0x80040668), [&]() -> std::string {
    const std::string in = rt::toAnsi(text);
    std::string out;
    for (const char ch : in) {
      const auto c = static_cast<unsigned char>(ch);
      if ((c >= 32 && c <= 90) || (c >= 97 && c <= 122) || c == 169 || c == 174 || (c >= 188 && c <= 190))
        out += ch;
      else if (c >= 191 && c <= 200)
        out += static_cast<char>('0' + (c - 191));
    }
    symbol = false;
    if (out.empty() && in.size() == 1) {
      const auto c = static_cast<unsigned char>(in[0]);
      // The font draws the capital letters as symbols at 216 to 241.
      if (c >= 216 && c <= 241) {
        out = std::string(1, static_cast<char>(c - 151));
        symbol = true;
      }
    }
    return rt::fromAnsi(out);
  });
}

std::string JazzTextExtendedStrip(std::string_view text) {
  return Guard("JazzTextExtendedStrip error ", static_cast<std::int32_t>(0x800406AD), [&]() -> std::string {
    // The font's own places of accented letters, as Unicode code points.
    auto accented = [](unsigned char c) -> char32_t {
      switch (c) {
        case 128: return 0xC4;
        case 129: return 0xC5;
        case 130: return 0xC7;
        case 131: return 0xC9;
        case 132: return 0xD1;
        case 133: return 0xD6;
        case 134: return 0xDC;
        case 135: return 0xE1;
        case 136: return 0xE5;
        case 137: return 0xE2;
        case 138: return 0xE4;
        case 139: return 0xE3;
        case 140: return 0xE5;
        case 141: return 0xE7;
        case 144: return 0xEA;
        case 145: return 0xEB;
        case 150: return 0xF1;
        case 151: return 0xF3;
        case 153: return 0xF4;
        case 154: return 0xF6;
        case 155: return 0xF5;
        case 156: return 0xFA;
        case 158: return 0xFB;
        case 159: return 0xFC;
        case 168: return 0xA9;
        case 169: return 0xA9;
        case 203: return 0xC5;
        case 204: return 0xC3;
        case 205: return 0xD5;
        case 216: return 0xFF;
        case 229: return 0xC2;
        case 230: return 0xCA;
        case 231: return 0xC1;
        case 232: return 0xCB;
        case 234: return 0xCD;
        case 235: return 0xCE;
        case 236: return 0xCF;
        case 238: return 0xD3;
        case 239: return 0xD4;
        case 242: return 0xDA;
        case 243: return 0xDB;
        default: return 0;  // dropped (143 among them)
      }
    };
    const std::string in = rt::toAnsi(text);
    std::string out;
    for (const char ch : in) {
      const auto c = static_cast<unsigned char>(ch);
      if ((c >= 32 && c <= 90) || (c >= 97 && c <= 122))
        out += ch;
      else if (const char32_t letter = accented(c))
        rt::appendUtf8(out, letter);
    }
    return out;
  });
}

}  // namespace trelmont
