#include "common/text_commands.hpp"

#include <string>

#include "common/errors.hpp"
#include "common/fonts.hpp"
#include "runtime/codepage.hpp"

namespace trelmont {
namespace {

std::int16_t& engraverFont() {
  static std::int16_t number = 0;
  return number;
}

}  // namespace

std::int16_t EngraverFontNumber() { return engraverFont(); }
void SetEngraverFontNumber(std::int16_t fontNumber) { engraverFont() = fontNumber; }

std::string InsertValue(std::string_view text, std::int16_t& consumed, const TextExpressionValues* expression) {
  return Guard("InsertValue error ", static_cast<std::int32_t>(0x800407BB), [&]() -> std::string {
    consumed = 0;
    if (text.empty() || text.front() != '^') return {};
    const std::size_t close = text.find(')');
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
