// Caret texts and font classes against the host stand-in: its font table
// and its caret-command parser.
#include <string>
#include <vector>

#include "common/fonts.hpp"
#include "common/text_commands.hpp"
#include "host/current.hpp"
#include "host/document.hpp"
#include "host/document_module.hpp"
#include "host/new_document.hpp"
#include "host/record_table.hpp"
#include "host/services.hpp"
#include "notation_support.hpp"
#include "runtime/codepage.hpp"

namespace trelmont {
namespace {

using testing::raisedBy;

std::string chars(std::initializer_list<int> codes) {
  std::string bytes;
  for (const int c : codes) bytes += static_cast<char>(c);
  return rt::fromAnsi(bytes);
}

struct Expression : TextExpressionValues {
  Expression(std::int16_t v, std::int16_t a) : value(v), aux(a) {}
  std::int16_t Value() const override { return value; }
  std::int16_t Auxdata1() const override { return aux; }
  std::int16_t value, aux;
};

class CaretTexts : public testing::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    host::SetCurrentModule(&module);
    SetEngraverFontNumber(-1);
  }
  void TearDown() override {
    host::SetCurrentModule(nullptr);
    SetEngraverFontNumber(-1);
    LoggedTest::TearDown();
  }
  std::int16_t font(const std::string& name) { return services.FontNameToNum(rt::toAnsi(name)); }
  // Font 0, which a document may lack.
  void fontZero(const std::string& name) {
    const host::KindSpec& kind = *host::findKind("FontInfo");
    ASSERT_TRUE(doc.create(kind, host::Key{{0, 0, 0}}));
    host::Record r = *doc.find(kind, host::Key{{0, 0, 0}});
    r.texts[static_cast<std::size_t>(kind.field("Text")->slot)] = name;
    doc.put(kind, host::Key{{0, 0, 0}}, r);
  }
  // A parser that answers success and gives the whole text back.
  void stuckParser() {
    using K = host::ArgKind;
    module.define("FxParseCaretCommand",
                  {K::Text, K::TextRef, K::I16Ref, K::I32, K::I16Ref, K::I16Ref, K::I16Ref, K::I32Ref, K::I32Ref,
                   K::I32Ref, K::I32Ref},
                  [](std::span<host::Arg> a) -> std::int32_t {
                    *std::get<std::string*>(a[1]) = std::string(std::get<std::string_view>(a[0]));
                    return 1;
                  });
  }

  host::Document doc;
  host::DocumentModule module{doc};
  host::Services services{module};
};

TEST_F(CaretTexts, CheckFontByTheDocumentsFontTable) {
  struct Case {
    std::string name;
    bool music, musicText, text;
  };
  const Case cases[] = {{"Courier New", false, false, true},   {"Arial", false, false, true},
                        {"EngraverTextT", false, true, false}, {"Maestro", true, false, false},
                        {"Jazz", true, false, false},          {"JazzText", false, false, true}};
  for (const Case& c : cases) {
    bool music = !c.music, musicText = !c.musicText, text = !c.text;
    CheckFont(font(c.name), music, musicText, text);
    EXPECT_EQ(music, c.music) << c.name;
    EXPECT_EQ(musicText, c.musicText) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  fontZero("");
  bool music = true, musicText = true, text = false;
  CheckFont(0, music, musicText, text);
  EXPECT_FALSE(music);
  EXPECT_FALSE(musicText);
  EXPECT_TRUE(text);
  EXPECT_TRUE(log.empty());

  // A number the document does not know: the wrapper's error passes unchanged.
  EXPECT_OWN_ERROR(raisedBy([&] { CheckFont(99, music, musicText, text); }), 0x80040455);
  EXPECT_EQ(log, std::vector<std::string>{"Finale FxFontNumToName function call failed"});
}

TEST_F(CaretTexts, PlainTextOfCaretTexts) {
  const std::int16_t engraver = font("EngraverFontSet");
  struct Case {
    std::string text;
    std::string plain;
    int parserCalls;
  };
  const Case cases[] = {
      {"Allegro con brio", "Allegro con brio", 0},
      {"B^flat() major", "Bb major", 0},
      {"^^", "^", 1},
      {"a^^b^sharp()", "a^b#", 1},
      {"^font(Times New Roman,8192)^size(12)^efx(plain)Allegro", "Allegro", 3},
      {"^value() bpm ^control()", " bpm ", 0},
      {"^cprsym() 2005 ^pass()x", "\u00A9 2005 x", 0},
      {"^font(EngraverFontSet,8192)I^font(Arial,8192)I", "\u00A0I", 2},
      {"^font(EngraverFontSet,8192)^size(12)In", "\u00A0n", 2},
      {"^font(Arial,8192)^^I", "^I", 2},
      {"caf\u00E9 ^size(9)cr\u00E8me", "caf\u00E9 cr\u00E8me", 1},
      // The parser's answers come through the code page: what follows the
      // first command is as the code page holds it, what comes before it
      // as it was.
      {"\u65E5^size(9)\u65E5^^\u00E9", "\u65E5?^\u00E9", 2},
      {"\u65E5^flat()\u65E5", "\u65E5b\u65E5", 0},
  };
  SetEngraverFontNumber(engraver);
  for (const Case& c : cases) {
    module.resetCounts();
    EXPECT_EQ(ParseCaretCommands(29555, c.text), c.plain) << c.text;
    EXPECT_EQ(module.callCount("FxParseCaretCommand"), c.parserCalls) << c.text;
  }
  // Without the engraver font in the document, "I" stays a letter.
  SetEngraverFontNumber(-1);
  EXPECT_EQ(ParseCaretCommands(29555, "^font(EngraverFontSet,8192)I"), "I");
  EXPECT_TRUE(log.empty());
}

TEST_F(CaretTexts, ParserFailuresReachTheCaller) {
  EXPECT_OWN_ERROR(raisedBy([] { ParseCaretCommands(29555, "rit.^bogus"); }), 0x800405BA);
  EXPECT_EQ(log, std::vector<std::string>{"Caret command not parsed successfully: tag = 29555, input string = \"^bogus\""});
  // The line names the whole text from the command on, though the parser
  // was handed the command alone; so does the shape text's.
  for (const auto& run : std::vector<std::function<void()>>{
           [] { ParseCaretCommands(29555, "a^size(12)rit.^size(x) poco^size(9)a tempo"); },
           [] { SmartShapeText("^size(12)^size(x) poco^size(9)a tempo"); }}) {
    log.clear();
    EXPECT_OWN_ERROR(raisedBy(run), 0x800405BA);
    EXPECT_EQ(log, std::vector<std::string>{"Caret command not parsed successfully: tag = 29555, input string = "
                                            "\"^size(x) poco^size(9)a tempo\""});
  }

  // A parser that answers success without reading anything is a failure too:
  // every text loop ends.
  stuckParser();
  for (const auto& run : std::vector<std::function<void()>>{
           [] { ParseCaretCommands(29555, "a^size(12)b"); },
           [] {
             std::vector<TextPortion> p;
             std::int16_t t = 0, s = 0;
             ParseTextPortions(p, "a^size(12)b", 25972, t, s, nullptr);
           },
           [] { SmartShapeText("^size(12)b"); }}) {
    log.clear();
    EXPECT_OWN_ERROR(raisedBy(run), 0x800405BA);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Caret command not parsed successfully: tag = ")) << log[0];
    EXPECT_TRUE(log[0].ends_with("input string = \"^size(12)b\"")) << log[0];
  }
}

// The parser answers the whole text after the command it reads: it is
// handed each command alone, so that a text of many commands is not copied
// once a command, and what it makes of them is as before.
TEST_F(CaretTexts, TheParserIsHandedEachCommandAlone) {
  fontZero("Arial");
  const std::string text = "a^^b^size(12)c^font(Arial,8192)^flat()d^efx(bold)^^";
  auto handed = [&](const std::function<void()>& run) {
    module.clearCalls();
    module.startRecording();
    run();
    module.stopRecording();
    std::vector<std::string> texts;
    for (const host::RecordedCall& call : module.calls())
      if (call.name == "FxParseCaretCommand") texts.push_back(call.in[0]);
    return texts;
  };
  const std::vector<std::string> commands = {"\"^^\"", "\"^size(12)\"", "\"^font(Arial,8192)\"",
                                             "\"^efx(bold)\"", "\"^^\""};
  EXPECT_EQ(handed([&] { EXPECT_EQ(ParseCaretCommands(25972, text), "a^bcbd^"); }), commands);
  std::vector<TextPortion> portions;
  std::int16_t texts = 0, symbols = 0;
  EXPECT_EQ(handed([&] { ParseTextPortions(portions, text, 25972, texts, symbols, nullptr); }), commands);
  std::vector<std::string> got;
  for (const TextPortion& p : portions) got.push_back(p.Text);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "^b", "c", "bd", "^"}));
  EXPECT_EQ(portions.back().Efx, 1);
  EXPECT_EQ(handed([&] { EXPECT_EQ(SmartShapeText("^size(12)^font(Arial,8192)rit."), "rit."); }),
            (std::vector<std::string>{"\"^size(12)\"", "\"^font(Arial,8192)\""}));

  // A long text of literal carets: each one a command of its own.
  const std::string carets(2 * 20000, '^');
  module.resetCounts();
  EXPECT_EQ(ParseCaretCommands(25972, carets), std::string(20000, '^'));
  EXPECT_EQ(module.callCount("FxParseCaretCommand"), 20000);
  EXPECT_TRUE(log.empty());
}

TEST_F(CaretTexts, MixedTextInPortions) {
  const std::int16_t times = font("Times New Roman");
  const std::int16_t maestro = font("Maestro");
  const std::int16_t arial = font("Arial");
  const std::int16_t jazz = font("JazzText");
  const Expression tempo(120, 3);
  const std::string text =
      "^font(Times New Roman,8192)^size(12)^efx(plain)Tempo ^efx(bold)^value()^efx(plain) "
      "^font(Maestro,8194)^size(24)q^font(Arial,8192)^size(10)^efx(italic,hidden)secret^efx(plain)^size(14)"
      "B^flat()^font(JazzText,8192)" + chars({216});
  std::vector<TextPortion> portions(3);
  std::int16_t texts = -1, symbols = -1;
  ASSERT_EQ(ParseTextPortions(portions, text, 25972, texts, symbols, &tempo), 7);
  ASSERT_EQ(portions.size(), 7u);
  EXPECT_EQ(texts, 5);
  EXPECT_EQ(symbols, 1);
  struct Expected {
    std::int16_t font;
    const char* name;
    std::int16_t size, efx;
    const char* text;
    bool isText, isMusic;
  };
  const Expected expected[] = {
      {times, "Times New Roman", 12, 0, "Tempo ", true, false}, {times, "Times New Roman", 12, 1, "120", true, false},
      {times, "Times New Roman", 12, 0, " ", true, false},      {maestro, "Maestro", 24, 0, "q", false, true},
      {arial, "Arial", 10, 130, "", true, false},               {arial, "Arial", 14, 0, "Bb", true, false},
      {jazz, "JazzText", 14, 0, "\u00D8", true, false},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    const TextPortion& p = portions[i];
    const Expected& e = expected[i];
    EXPECT_EQ(p.Font, e.font) << i + 1;
    EXPECT_EQ(p.FontName, e.name) << i + 1;
    EXPECT_EQ(p.Size, e.size) << i + 1;
    EXPECT_EQ(p.Efx, e.efx) << i + 1;
    EXPECT_EQ(p.Text, e.text) << i + 1;
    EXPECT_EQ(p.IsText, e.isText) << i + 1;
    EXPECT_EQ(p.IsMusic, e.isMusic) << i + 1;
    EXPECT_FALSE(p.IsMusicText) << i + 1;
  }
  // The second number of "^font" is carried from portion to portion.
  EXPECT_EQ(portions[2].Attr1, 8192);
  EXPECT_EQ(portions[3].Attr1, 8194);
  EXPECT_EQ(portions[4].Attr1, 8192);

  // What the text writers make of them.
  struct Data {
    std::size_t portion;
    const char* text;
    bool bold, italic, symbol;
  };
  const Data data[] = {{2, "120", true, false, false}, {5, "", false, true, false}, {7, "A", false, false, true}};
  for (const Data& d : data) {
    std::string plain, language;
    bool bold = false, italic = false, symbol = false;
    TextPortionData(portions[d.portion - 1], plain, bold, italic, language, symbol);
    EXPECT_EQ(plain, d.text) << d.portion;
    EXPECT_EQ(bold, d.bold) << d.portion;
    EXPECT_EQ(italic, d.italic) << d.portion;
    EXPECT_EQ(symbol, d.symbol) << d.portion;
    EXPECT_EQ(language, "");
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(CaretTexts, PortionEdgeCases) {
  fontZero("Arial");
  font("Maestro");
  struct Case {
    std::string text;
    std::vector<std::string> texts;
    std::int16_t textCount, symbolCount;
  };
  const Case cases[] = {
      {"Hello^size(14)World", {"Hello", "World"}, 2, 0},
      {"^font(Maestro,8194)^size(24)q", {"q"}, 0, 1},
      {"A^flat()^size(14)B", {"Ab", "B"}, 2, 0},
      {"^flat()", {"b"}, 1, 0},
      {"", {""}, 0, 0},
      {"Hello^size(14)", {"Hello", ""}, 1, 0},
      {"^size(10)^efx(bold)x", {"x"}, 1, 0},
      // A literal caret begins a portion of the same format.
      {"1^^2^size(8)^^", {"1", "^2", "^"}, 3, 0},
      {"^value()", {""}, 0, 0},
      {"a^efx(hidden)b^efx(plain)c", {"a", "", "c"}, 2, 0},
  };
  for (const Case& c : cases) {
    std::vector<TextPortion> portions;
    std::int16_t texts = -1, symbols = -1;
    const std::int16_t n = ParseTextPortions(portions, c.text, 25972, texts, symbols, nullptr);
    std::vector<std::string> got;
    for (const TextPortion& p : portions) got.push_back(p.Text);
    EXPECT_EQ(n, static_cast<std::int16_t>(c.texts.size())) << c.text;
    EXPECT_EQ(got, c.texts) << c.text;
    EXPECT_EQ(texts, c.textCount) << c.text;
    EXPECT_EQ(symbols, c.symbolCount) << c.text;
  }
  // The second portion takes the size that the command between them set.
  std::vector<TextPortion> portions;
  std::int16_t texts = 0, symbols = 0;
  ParseTextPortions(portions, "^size(9)Hello^size(14)World", 25972, texts, symbols, nullptr);
  ASSERT_EQ(portions.size(), 2u);
  EXPECT_EQ(portions[0].Size, 9);
  EXPECT_EQ(portions[1].Size, 14);
}

TEST_F(CaretTexts, ManyPortionsGrowTheList) {
  fontZero("Arial");
  std::string text;
  for (int i = 0; i < 25; ++i) text += std::to_string(i) + "^size(" + std::to_string(10 + i) + ")";
  std::vector<TextPortion> portions;
  std::int16_t texts = 0, symbols = 0;
  EXPECT_EQ(ParseTextPortions(portions, text, 25972, texts, symbols, nullptr), 26);
  EXPECT_EQ(texts, 25);
  EXPECT_EQ(portions[24].Text, "24");
  EXPECT_EQ(portions[25].Size, 34);
}

TEST_F(CaretTexts, ShapeTexts) {
  font("Arial");
  font("Maestro");
  struct Case {
    const char* text;
    const char* plain;
  };
  const Case cases[] = {
      {"^font(Arial,8192)^size(10)rit.", "rit."},
      {"^font(Maestro,8194)^size(24)p", ""},
      {"^size(10)a^size(12)b", ""},
      {"^font(Arial,8192)x^", ""},
      {"^font(Arial,8192)^^", ""},
      {"^font(Arial,8192)", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SmartShapeText(c.text), c.plain) << c.text;
  EXPECT_TRUE(log.empty());
}

// A text whose font was never set is in font 0; without a font 0 both
// procedures class it as a text font, with one log line per text.
TEST_F(CaretTexts, TextWhoseFontWasNeverSet) {
  struct Case {
    const char* fontZero;  // font 0 of the new document; null: it has none
    const char* text;
    std::vector<std::int16_t> fonts;  // of the portions
    const char* fontName;             // of the first portion
    bool isText;                      // of the first portion
    std::int16_t textCount, symbolCount;
    const char* shape;  // what SmartShapeText makes of the text
    std::size_t logLines;
  };
  const Case cases[] = {
      {"Times New Roman", "cresc.", {0}, "Times New Roman", true, 1, 0, "cresc.", 0},
      {nullptr, "cresc.", {0}, "", true, 1, 0, "cresc.", 2},
      {"Maestro", "^size(24)p", {0}, "Maestro", false, 0, 1, "", 0},
      {nullptr, "^size(24)p", {0}, "", true, 1, 0, "p", 2},
      // Two portions, one lookup; the shape text keeps a caret and is not
      // classed at all.
      {nullptr, "a^size(12)b", {0, 0}, "", true, 2, 0, "", 1},
      // A font command in a text-font document: font 0 is found by name.
      {"Times New Roman", "^font(Times New Roman,8192)x", {0}, "Times New Roman", true, 1, 0, "x", 0},
      // A font that was set is never font 0, with or without it.
      {nullptr, "^font(Maestro,8194)q^font(Arial,8192)rit.", {3, 2}, "Maestro", false, 1, 1, "", 0},
  };
  const host::KindSpec& fonts = *host::findKind("FontInfo");
  for (const Case& c : cases) {
    doc.adopt(host::newDocument({.fontZero = c.fontZero != nullptr}));
    if (c.fontZero) {
      host::Record r = *doc.find(fonts, host::Key{{0, 0, 0}});
      r.texts[static_cast<std::size_t>(fonts.field("Text")->slot)] = c.fontZero;
      doc.put(fonts, host::Key{{0, 0, 0}}, r);
    }
    log.clear();
    std::vector<TextPortion> portions;
    std::int16_t texts = -1, symbols = -1;
    ParseTextPortions(portions, c.text, 25972, texts, symbols, nullptr);
    std::vector<std::int16_t> got;
    for (const TextPortion& p : portions) got.push_back(p.Font);
    EXPECT_EQ(got, c.fonts) << c.text;
    ASSERT_FALSE(portions.empty());
    EXPECT_EQ(portions[0].FontName, c.fontName) << c.text;
    EXPECT_EQ(portions[0].IsText, c.isText) << c.text;
    EXPECT_EQ(portions[0].IsMusic, !c.isText) << c.text;
    EXPECT_EQ(texts, c.textCount) << c.text;
    EXPECT_EQ(symbols, c.symbolCount) << c.text;
    EXPECT_EQ(SmartShapeText(c.text), c.shape) << c.text;
    EXPECT_EQ(log, std::vector<std::string>(c.logLines, "Finale FxFontNumToName function call failed")) << c.text;
  }
}

}  // namespace
}  // namespace trelmont
