/*
 * Checks how text with embedded commands and special music fonts is turned into plain text.
 * InsertValue replaces one command at the start of a text and reports how many characters it used
 * up. The two strip functions map font-specific character codes to ordinary letters, and
 * TextPortionData brings the choice of strip function, the style bits and the language together
 * for one portion. Outputs are preset to something other than the expected result, so each must
 * really be written.
 */
#include "common/text_commands.hpp"

#include <string>
#include <vector>

#include "notation_support.hpp"
#include "runtime/codepage.hpp"

namespace trelmont {
namespace {

// A text made of characters given by their code in the system code page.
std::string chars(std::initializer_list<int> codes) {
  std::string bytes;
  // The cast keeps the byte's bits for codes above 127 too. Until rt::fromAnsi converts them the
  // bytes are not readable as UTF-8 text; code 216, for one, becomes U+00D8.
  for (const int c : codes) bytes += static_cast<char>(c);
  return rt::fromAnsi(bytes);
}

struct Expression : TextExpressionValues {
  Expression(std::int16_t v, std::int16_t a) : value(v), aux(a) {}
  std::int16_t Value() const override { return value; }
  std::int16_t Auxdata1() const override { return aux; }
  std::int16_t value, aux;
};

class TextCommands : public testing::LoggedTest {};

TEST_F(TextCommands, ValueCommands) {
  const Expression tempo(120, 7);
  const Expression negative(-3, -32768);
  struct Case {
    const char* text;
    const TextExpressionValues* expression;
    const char* value;
    std::int16_t consumed;
  };
  // The count takes in the caret and both parentheses: "^flat()" is 7, and the "abc" after it is
  // left alone. The count, not the value, tells a known command from others, since "^pass()" gives
  // an empty value with 7 and "^font(Arial,8192)x" gives one with 0. A command must stand at the
  // very start, in lower case, with nothing between its parentheses.
  const Case cases[] = {
      {"^flat()abc", nullptr, "b", 7},          {"^sharp()", nullptr, "#", 8},
      {"^natural()", nullptr, "-natural", 10},  {"^doubleflat()", nullptr, "bb", 13},
      {"^doublesharp()x", nullptr, "x", 14},    {"^cprsym() 2005", nullptr, "\u00A9", 9},
      {"^value()", nullptr, "", 8},             {"^value()", &tempo, "120", 8},
      {"^value() bpm", &negative, "-3", 8},     {"^control()", &tempo, "7", 10},
      {"^control()", &negative, "-32768", 10},  {"^control()", nullptr, "", 10},
      {"^pass()", &tempo, "", 7},               {"^prftime()", nullptr, "", 10},
      {"^totpages()", nullptr, "", 11},
      // Not value commands: nothing consumed.
      {"^font(Arial,8192)x", nullptr, "", 0},   {"flat()", nullptr, "", 0},
      {"^flat", nullptr, "", 0},                {"^flat(1)", nullptr, "", 0},
      {"^Flat()", nullptr, "", 0},              {"", nullptr, "", 0},
      {"^size(12)^flat()", nullptr, "", 0},     {"^^", nullptr, "", 0},
      {" ^flat()", nullptr, "", 0},
  };
  for (const Case& c : cases) {
    std::int16_t consumed = -1;
    EXPECT_EQ(InsertValue(c.text, consumed, c.expression), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

TEST_F(TextCommands, JazzTextKeepsItsLetters) {
  struct Case {
    std::string text;
    const char* plain;
    bool symbol;
  };
  // Codes 216 to 241 stand for A to Z, but only when the character is the whole text; that is also
  // when symbol is true. Two of them in a row give nothing, and in {65, 216} the "A" comes from
  // the plain 65. Codes 191 to 200 are the digits 0 to 9 anywhere.
  const Case cases[] = {
      {"Cm7(b5)", "Cm7(b5)", false},
      {chars({216}), "A", true},
      {chars({241}), "Z", true},
      {chars({215}), "", false},
      {chars({242}), "", false},
      {chars({191, 192}), "01", false},
      {chars({200}), "9", false},
      {chars({169, 174, 188, 189, 190}), "\u00A9\u00AE\u00BC\u00BD\u00BE", false},
      {"[x]_{y}~", "xy", false},
      {chars({216, 216}), "", false},
      {chars({65, 216}), "A", false},
      {chars({201, 9}), "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    bool symbol = !c.symbol;
    EXPECT_EQ(JazzTextStrip(c.text, symbol), c.plain) << c.text;
    EXPECT_EQ(symbol, c.symbol) << c.text;
  }
}

TEST_F(TextCommands, JazzTextExtendedLettersAndDrops) {
  // This font has a table of its own: 216 is U+00FF here, not the "A" of JazzTextStrip. Different
  // codes may share a letter, as 136 and 140 do, and an empty string marks a code that is dropped.
  const std::pair<int, const char*> letters[] = {
      {128, "\u00C4"}, {129, "\u00C5"}, {130, "\u00C7"}, {131, "\u00C9"}, {132, "\u00D1"}, {133, "\u00D6"},
      {134, "\u00DC"}, {135, "\u00E1"}, {136, "\u00E5"}, {137, "\u00E2"}, {138, "\u00E4"}, {139, "\u00E3"},
      {140, "\u00E5"}, {141, "\u00E7"}, {143, ""},       {144, "\u00EA"}, {145, "\u00EB"}, {150, "\u00F1"},
      {151, "\u00F3"}, {153, "\u00F4"}, {154, "\u00F6"}, {155, "\u00F5"}, {156, "\u00FA"}, {158, "\u00FB"},
      {159, "\u00FC"}, {168, "\u00A9"}, {169, "\u00A9"}, {203, "\u00C5"}, {204, "\u00C3"}, {205, "\u00D5"},
      {216, "\u00FF"}, {229, "\u00C2"}, {230, "\u00CA"}, {231, "\u00C1"}, {232, "\u00CB"}, {234, "\u00CD"},
      {235, "\u00CE"}, {236, "\u00CF"}, {238, "\u00D3"}, {239, "\u00D4"}, {242, "\u00DA"}, {243, "\u00DB"},
      {142, ""},       {146, ""},       {149, ""},       {152, ""},       {157, ""},       {160, ""},
      {233, ""},       {255, ""},       {91, ""},        {126, ""},       {31, ""},
  };
  for (const auto& [code, letter] : letters) EXPECT_EQ(JazzTextExtendedStrip(chars({code})), letter) << code;
  EXPECT_EQ(JazzTextExtendedStrip("G" + chars({138}) + "rten [2]"), "G\u00E4rten 2");
}

TEST_F(TextCommands, PortionDataForTheTextWriters) {
  struct Case {
    const char* fontName;
    std::string text;
    std::int16_t efx;
    const char* plain;
    bool bold, italic;
    const char* language;
    bool symbol;
  };
  // Bit 1 of Efx is bold and bit 2 is italic; 4 and 128 change neither. The font name must match
  // in case, so "jazztext" leaves code 216 as it is. The "de" case holds its U+00E4 only once code
  // 138 has been converted.
  const Case cases[] = {
      {"Arial", "Se\u00F1or", 3, "Se\u00F1or", true, true, "es", false},
      {"Times New Roman", "caf\u00E9", 1, "caf\u00E9", true, false, "fr", false},
      {"Times New Roman", "dolce", 2 | 4, "dolce", false, true, "", false},
      {"JazzText", chars({216}), 0, "A", false, false, "", true},
      {"JazzText", "B" + chars({192}), 1, "B1", true, false, "", false},
      {"JazzTextExtended", "G" + chars({138}) + "rten", 0, "G\u00E4rten", false, false, "de", false},
      {"jazztext", chars({216}), 0, "\u00D8", false, false, "", false},
      {"Maestro", "q", 128 | 2, "q", false, true, "", false},
  };
  for (const Case& c : cases) {
    TextPortion p;
    p.FontName = c.fontName;
    p.Text = c.text;
    p.Efx = c.efx;
    std::string text = "old", language = "xx";
    bool bold = !c.bold, italic = !c.italic, symbol = !c.symbol;
    TextPortionData(p, text, bold, italic, language, symbol);
    EXPECT_EQ(text, c.plain) << c.fontName << " " << c.text;
    EXPECT_EQ(bold, c.bold) << c.text;
    EXPECT_EQ(italic, c.italic) << c.text;
    EXPECT_EQ(language, c.language) << c.text;
    EXPECT_EQ(symbol, c.symbol) << c.text;
  }
}

}  // namespace
}  // namespace trelmont
