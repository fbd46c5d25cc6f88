#include "host/lyrics.hpp"

#include <gtest/gtest.h>

#include "host/document_file.hpp"
#include "host/services.hpp"
#include "host_test_util.hpp"

namespace host {
namespace {

std::int16_t fonts(const std::string& name) { return name == "Times New Roman" ? 1 : name == "Arial" ? 2 : 0; }

TEST(Lyrics, SyllablesWordsAndFormatting) {
  // As the import writes a block: the kind's font commands, then each
  // syllable followed by "-" or a space; U+00AD and U+00A0 (bytes AD, A0)
  // stand inside a syllable.
  const std::string text =
      "^font(Times New Roman,8192)^size(12)^efx(plain)Hal-le-lu-jah ^efx(bold)la ^efx(plain)sun\xA0" "day "
      "e\xADmail ^^x ^font(Arial,8192)end ^baseline(-96)z";
  const auto s = SplitSyllables(text, fonts);
  struct Want {
    std::string text;
    std::int16_t font, size, efx;
    bool hyphen;
  } want[] = {
      {"^font(Times New Roman,8192)^size(12)^efx(plain)Hal", 1, 12, 0, true},
      {"le", 1, 12, 0, true},
      {"lu", 1, 12, 0, true},
      {"jah", 1, 12, 0, false},
      {"^efx(bold)la", 1, 12, 1, false},
      {"^efx(plain)sun\xA0" "day", 1, 12, 0, false},
      {"e\xADmail", 1, 12, 0, false},
      {"^^x", 1, 12, 0, false},
      {"^font(Arial,8192)end", 2, 12, 0, false},
      {"^baseline(-96)z", 2, 12, 0, false},  // the "-" inside a command does not split
  };
  ASSERT_EQ(s.size(), std::size(want));
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].text, want[i].text) << i;
    EXPECT_EQ(s[i].font, want[i].font) << i;
    EXPECT_EQ(s[i].size, want[i].size) << i;
    EXPECT_EQ(s[i].efx, want[i].efx) << i;
    EXPECT_EQ(s[i].hyphen, want[i].hyphen) << i;
  }
  // Commands with no text after them make no syllable; nor do empty texts.
  EXPECT_TRUE(SplitSyllables("^efx(plain)", fonts).empty());
  EXPECT_TRUE(SplitSyllables("", fonts).empty());
  EXPECT_EQ(SplitSyllables("a ^efx(plain)", fonts).size(), 1u);
  // A font the document lacks is kept in the text and changes nothing.
  const auto u = SplitSyllables("^font(Nowhere,8192)q", fonts);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0].text, "^font(Nowhere,8192)q");
  EXPECT_EQ(u[0].font, 0);
  // A caret that starts no command is a character of its syllable; the
  // words after it still split, even with a ")" further on.
  struct Case {
    const char* text;
    std::vector<std::string> syllables;
  } carets[] = {
      {"a^ b-c (d)", {"a^", "b", "c", "(d)"}},
      {"^1 two-three)", {"^1", "two", "three)"}},
      {"x^y z)", {"x^y", "z)"}},
      {"end^", {"end^"}},
      {"^size(12 no close", {"^size(12", "no", "close"}},
  };
  for (const Case& c : carets) {
    std::vector<std::string> got;
    for (const Syllable& syl : SplitSyllables(c.text, fonts)) got.push_back(syl.text);
    EXPECT_EQ(got, c.syllables) << c.text;
  }
  // Long texts of many carets read as short ones do: commands, literal
  // carets, and carets that start no command with no ")" after them.
  auto repeated = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  const std::pair<std::string, std::vector<std::string>> longTexts[] = {
      {repeated("^size(14)", 20000) + "a b", {repeated("^size(14)", 20000) + "a", "b"}},
      {repeated("^^", 20000) + " x", {repeated("^^", 20000), "x"}},
      {repeated("^ab(", 20000) + " x", {repeated("^ab(", 20000), "x"}},
      {repeated("^font(Nowhere,1)", 20000) + "q", {repeated("^font(Nowhere,1)", 20000) + "q"}},
  };
  for (const auto& [longText, syllables] : longTexts) {
    std::vector<std::string> got;
    for (const Syllable& syl : SplitSyllables(longText, fonts)) got.push_back(syl.text);
    EXPECT_EQ(got, syllables) << longText.substr(0, 20);
  }
  EXPECT_EQ(SplitSyllables(repeated("^size(14)", 20000) + "a", fonts)[0].size, 14);
}

TEST(Lyrics, SyllableInformationThroughTheModule) {
  Document doc;
  DocumentModule module(doc);
  // The record functions of the lyric kinds leave the syllables to the
  // services: one definition, with the nine arguments callers pass.
  for (const char* fn : {"VerseLyricSyllableInfo", "ChorusLyricSyllableInfo", "SectionLyricSyllableInfo"})
    EXPECT_EQ(module.signature(fn), nullptr) << fn;
  Services services(module);
  ASSERT_NE(module.signature("SectionLyricSyllableInfo"), nullptr);
  EXPECT_EQ(module.signature("SectionLyricSyllableInfo")->size(), 9u);
  std::string times = "Times New Roman";
  test::call(module, "FxFontNameToNum", {text(times)});
  std::string block = "^font(Times New Roman,8192)^size(12)^efx(plain)Glo-ri-a ";
  std::int16_t n = -1;
  ASSERT_EQ(test::call(module, "CreateChorusLyricText", {ref16(n), text(block)}), 1);
  std::string t = "old";
  std::int16_t u1 = 7, font = 0, size = 0, efx = 0, hyphen = 0, u2 = 7;
  auto info = [&](const char* fn, std::int16_t raw, std::int16_t syll) {
    return test::call(module, fn, {val16(raw), val16(syll), textRef(t), ref16(u1), ref16(font), ref16(size),
                                   ref16(efx), ref16(hyphen), ref16(u2)});
  };
  ASSERT_EQ(info("ChorusLyricSyllableInfo", n, 2), 1);
  EXPECT_EQ(t, "ri");
  EXPECT_EQ(font, 1);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(hyphen, 1);
  ASSERT_EQ(info("ChorusLyricSyllableInfo", n, 3), 1);
  EXPECT_EQ(t, "a");
  EXPECT_EQ(hyphen, 0);
  EXPECT_EQ(info("ChorusLyricSyllableInfo", n, 4), 0);
  EXPECT_EQ(info("ChorusLyricSyllableInfo", n, 0), 0);
  EXPECT_EQ(info("VerseLyricSyllableInfo", n, 1), 0);  // each kind has its own texts
  EXPECT_EQ(info("ChorusLyricSyllableInfo", static_cast<std::int16_t>(n + 1), 1), 0);
}

TEST(Lyrics, SyllablesFollowTheTextWhateverChangedIt) {
  Document doc;
  DocumentModule module(doc);
  Services services(module);
  std::string t, first = "a-b", second = "x-y";
  std::int16_t u = 0;
  auto syllable = [&](std::int16_t syll) {
    t.clear();
    test::call(module, "VerseLyricSyllableInfo",
               {val16(1), val16(syll), textRef(t), ref16(u), ref16(u), ref16(u), ref16(u), ref16(u), ref16(u)});
    return t;
  };
  std::string name = "edit";
  std::int16_t n = -1;
  test::call(module, "FxStartFinaleEdit", {text(name)});
  test::call(module, "CreateVerseLyricText", {ref16(n), text(first)});
  EXPECT_EQ(syllable(2), "b");
  test::call(module, "FxCancelFinaleEdit", {});
  EXPECT_EQ(syllable(1), "");  // the text is gone with its block
  n = -1;
  test::call(module, "CreateVerseLyricText", {ref16(n), text(second)});
  EXPECT_EQ(syllable(2), "y");
  // A document read from a file replaces the texts under the same numbers.
  readDocumentText("KestrinHostDocument 1\nlyric verse 1 \"p-q\"\n", doc);
  EXPECT_EQ(syllable(2), "q");
}

}  // namespace
}  // namespace host
