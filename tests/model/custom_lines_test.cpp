// The custom-line vocabulary: keys taken apart, definitions made for keys and
// classified back.
#include "model/custom_lines.hpp"

#include <string>
#include <vector>

#include "records/custom_lines.hpp"
#include "vocabulary_fixture.hpp"

namespace trelmont::test {
namespace {

class CustomLines : public VocabularyTest {
 protected:
  std::string roundTrip(const std::string& key) {
    XmlCustomLine made;
    made.FromXml(key, nullptr, nullptr);
    if (made.Number() == 0) return "(nothing made)";
    XmlCustomLine back;
    back.FromFinale(made.Number());
    EXPECT_EQ(back.Number(), made.Number());
    return back.Name();
  }
};

TEST_F(CustomLines, KeysRoundTripThroughTheirDefinitions) {
  const std::vector<std::string> keys = {
      "bracket-solid-start-none-stop-none",
      "bracket-solid-start-both-stop-none",
      "bracket-solid-start-none-stop-both",
      "bracket-dashed-start-up-stop-down",
      "bracket-dashed-start-down-stop-up",
      "bracket-wavy-start-arrow-stop-both",
      "bracket-dotted-start-none-stop-none",
      "hammer-on-H",
      "hammer-on-h",
      "pull-off-P",
      "pull-off-p",
      "trill",
      "trill-above-flat",
      "trill-below-sharp",
      "trill-above-natural-below-flat",
      "wordsb-cresc.-endwords-bracket-dotted-start-none-stop-none",
      "wordsi-cresc.-endwords-dashes",
      "words-rit.-endwords-bracket-solid-start-none-stop-up",
      "wordsbi-Ped.-endwords-bracket-solid-start-down-stop-up",
      // End words, and words at both ends.
      "bracket-solid-start-none-stop-none-words-a tempo-endwords",
      "dashes-wordsi-poco-endwords",
      "words-poco-endwords-bracket-solid-start-none-stop-arrow-wordsi-a poco-endwords",
      // A words text that holds the key's own separators.
      "words-a-endwords-b-endwords-dashes",
      "words-x-words-y-endwords-bracket-solid-start-none-stop-none-words-z-endwords",
      // Several tokens at one end.
      "words-molto-endwords-wordsb-cresc.-endwords-dashes",
  };
  for (const int version : {2003, 2004}) {
    doc.setVersion(version);
    for (const std::string& key : keys) EXPECT_EQ(roundTrip(key), key) << version;
  }
  EXPECT_TRUE(log.empty());
}

// What the key grammar cannot carry through a definition.
TEST_F(CustomLines, KeysThatDoNotComeBack) {
  struct Case {
    std::string key, back;
  };
  const Case cases[] = {
      // A dashed line with plain ends and no words has its own name; without
      // words nothing is made for it.
      {"dashes", "(nothing made)"},
      {"bracket-dashed-start-none-stop-none", "dashes"},
      // An invisible bracket is drawn solid.
      {"bracket-none-start-none-stop-none", "bracket-solid-start-none-stop-none"},
      // Words before a hook share the start text with it.
      {"words-f-endwords-bracket-solid-start-both-stop-none",
       "words-f  -endwords-words-|-endwords-bracket-solid-start-none-stop-none"},
      {"bracket-solid-start-none", "(nothing made)"},
      {"hammer-on-H-words-x-endwords", "(nothing made)"},
      {"trill-wordsb-x-endwords", "(nothing made)"},
      {"glissando", "(nothing made)"},
  };
  for (const Case& c : cases) EXPECT_EQ(roundTrip(c.key), c.back) << c.key;
}

TEST_F(CustomLines, KeysTakenApart) {
  const lines::ParsedKey p = lines::ParseKey("wordsb-a-endwords-words-b-endwords-dashes-wordsi-c-words-endwords");
  ASSERT_EQ(p.start.size(), 2u);
  EXPECT_EQ(p.start[0].text, "a");
  EXPECT_TRUE(p.start[0].bold);
  EXPECT_EQ(p.start[1].text, "b");
  EXPECT_EQ(p.core, "dashes");
  ASSERT_EQ(p.end.size(), 1u);
  EXPECT_EQ(p.end[0].text, "c-words");
  EXPECT_TRUE(p.end[0].italic);

  // A text made of separators is read in one pass over its positions.
  std::string many = "dashes";
  for (int i = 0; i < 200; ++i) many += "-words-x-endwords";
  many += "-endwords-y";
  const lines::ParsedKey odd = lines::ParseKey(many);
  EXPECT_EQ(odd.core, many);
  EXPECT_TRUE(odd.end.empty());

  // However many tokens a file's words make, they are read without the
  // depth of a call per token.
  std::string longKey = "dashes";
  for (int i = 0; i < 50000; ++i) longKey += "-words-x-endwords";
  const lines::ParsedKey deep = lines::ParseKey(longKey);
  EXPECT_EQ(deep.core, "dashes");
  EXPECT_EQ(deep.end.size(), 50000u);

  EXPECT_EQ(lines::BracketKey("dashed", "none", "none"), "dashes");
  EXPECT_EQ(lines::BracketKey("", "up", ""), "bracket-start-up");
  EXPECT_EQ(lines::TrillKey("", "flat"), "trill-below-flat");
  EXPECT_EQ(lines::WithWords(lines::WordsToken("cresc.", false, true), "dashes", ""), "wordsi-cresc.-endwords-dashes");
}

TEST_F(CustomLines, DefinitionsMadeFromKeys) {
  XmlCustomLine hook;
  hook.FromXml("bracket-solid-start-both-stop-none", nullptr, nullptr);
  CustomLineDefinition d;
  d.Load(hook.Number(), 0);
  EXPECT_EQ(d.LeftStartText(), "^font(Arial,8192)^size(8)^efx(plain)|");
  EXPECT_EQ(d.LeftStartTextVert(), -8);

  DefaultFontPrefs text;
  text.FontName("Arial");
  text.Size(10);
  XmlCustomLine words;
  words.FromXml("wordsb-a^b-endwords-dashes", nullptr, &text);
  d.Load(words.Number(), 0);
  EXPECT_EQ(d.LeftStartText(), "^font(Arial,8192)^size(10)^efx(plain)^efx(bold)a^^b");
  EXPECT_EQ(d.Flag() & 3, 3);

  XmlCustomLine hammer;
  hammer.FromXml("hammer-on", nullptr, nullptr);
  d.Load(hammer.Number(), 0);
  EXPECT_EQ(d.CenterFullText(), "^font(Arial,8192)^size(8)^efx(plain)H");

  // A key of no buildable form leaves the number as it was.
  XmlCustomLine none;
  none.Number(5);
  none.FromXml("dashes", nullptr, nullptr);
  EXPECT_EQ(none.Number(), 5);
  EXPECT_EQ(none.Name(), "dashes");
}

TEST_F(CustomLines, DefinitionsThatClassifyAsNothing) {
  auto line = [&](auto&& set) {
    CustomLineDefinition d;
    d.Create(-1, 0);
    set(d);
    d.Save();
    XmlCustomLine l;
    l.FromFinale(d.Cmper());
    return l.Name();
  };
  EXPECT_EQ(line([](CustomLineDefinition& d) { d.EndpointstyleStart(2); }), "");
  EXPECT_EQ(line([&](CustomLineDefinition& d) {
              d.RightEndTextID(-1);
              d.RightEndText("^font(Maestro,8194)^size(24)^efx(plain)" + Chars({217}));
            }),
            "");
  EXPECT_EQ(line([](CustomLineDefinition& d) {
              d.LineType(2);
              d.Linetypeinfo(' ');
              d.CenterFullTextID(-1);
              d.CenterFullText("^font(Arial,8192)^size(8)^efx(plain)X");
            }),
            "");
  XmlCustomLine missing;
  missing.FromFinale(99);
  EXPECT_EQ(missing.Name(), "");
  EXPECT_TRUE(log.empty());
}

TEST_F(CustomLines, TheCatalogueKeepsTheFirstLineOfOneName) {
  XmlCustomLines catalogue;
  auto a = std::make_shared<XmlCustomLine>();
  a->Name("dashes");
  a->Number(1);
  auto b = std::make_shared<XmlCustomLine>();
  b->Name("dashes");
  b->Number(2);
  catalogue.Add(a);
  catalogue.Add(b);
  EXPECT_EQ(catalogue.Count(), 1);
  EXPECT_EQ(catalogue.Item("dashes")->Number(), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(catalogue.Item("trill"));
}

}  // namespace
}  // namespace trelmont::test
