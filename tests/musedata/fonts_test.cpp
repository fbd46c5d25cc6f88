// MuseData font numbers to font attributes and back, and font escapes in
// direction text.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "marks_fake_host.hpp"
#include "musedata/fonts.hpp"

namespace vannoway::testing {
namespace {

// Checks three functions against tables of cases: AddFontNumber sets font attributes on an element
// from a number, ConvertFontNumber goes back from attributes to a number, and DivideFonts splits a
// text at its escapes into runs and their fonts. Elements are built in a FakeHost's document and
// compared through shape, which prints attributes in their stored order. Numbers match as exact
// strings, so "031" and " 31" set nothing, just like an unlisted number.
TEST(FontNumbers, ReadTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"1", "<words font-family=\"music\"/>"},
      {"21", "<words font-family=\"sans-serif\"/>"},
      {"31", "<words font-family=\"serif\"/>"},
      {"76", "<words font-family=\"serif\"/>"},
      {"23", "<words font-family=\"serif\" font-weight=\"bold\"/>"},
      {"77", "<words font-family=\"serif\" font-weight=\"bold\"/>"},
      {"69", "<words font-family=\"serif\" font-style=\"italic\"/>"},
      {"2", "<words/>"},
      {"30", "<words/>"},
      {"031", "<words/>"},
      {" 31", "<words/>"},
      {"", "<words/>"},
  };
  for (const auto& [number, expected] : cases) {
    FakeHost host;
    dom::Node words = host.document().createElement("words");
    AddFontNumber(words, number);
    EXPECT_EQ(shape(words), expected) << "'" << number << "'";
  }
  // A row leaves the attributes it does not name as they were.
  FakeHost host;
  dom::Node words = host.document().createElement("words");
  words.setAttribute("font-weight", "bold");
  // Row 69 names family and style but no weight, so the bold set beforehand stays and is still
  // printed first.
  AddFontNumber(words, "69");
  EXPECT_EQ(shape(words), "<words font-weight=\"bold\" font-family=\"serif\" font-style=\"italic\"/>");
}

// Writing is not the inverse of reading: 23 and 77 both read as bold serif, which is written as
// 32. For the music and sans-serif families the cases expect weight or style to be ignored, while
// an unknown or missing family gives an empty string.
TEST(FontNumbers, WriteTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"<words font-family=\"music\" font-weight=\"bold\"/>", "1"},
      {"<words font-family=\"sans-serif\" font-style=\"italic\"/>", "21"},
      {"<words font-family=\"serif\" font-weight=\"bold\" font-style=\"italic\"/>", "33"},
      {"<words font-family=\"serif\" font-weight=\"bold\"/>", "32"},
      {"<words font-family=\"serif\" font-weight=\"normal\"/>", "31"},
      {"<words font-family=\"Times New Roman\"/>", ""},
      {"<words/>", ""},
  };
  for (const auto& [xml, expected] : cases) {
    FakeHost host;
    EXPECT_EQ(ConvertFontNumber(fragment(host, xml)), expected) << xml;
  }
}

// Each run pairs with the font at the same index, "" meaning no escape came before it. An escape
// at the very start adds no empty run ahead of it, but one between two escapes or after the last
// is kept. All digits after the mark belong to the number, so "!312nd" gives font 312 and text
// "nd".
TEST(FontNumbers, DivideFontsAtEscapes) {
  struct Case {
    std::string text;
    std::vector<std::string> runs;
    std::vector<std::string> fonts;
  };
  const Case cases[] = {
      {"Allegro !32molto", {"Allegro ", "molto"}, {"", "32"}},
      {"!31dolce", {"dolce"}, {"31"}},
      {"!31!32abc", {"", "abc"}, {"31", "32"}},
      {"Ah! no!31x", {"Ah! no", "x"}, {"", "31"}},
      {"Ha! ha! ha", {"Ha! ha! ha"}, {""}},
      {"abc!31", {"abc", ""}, {"", "31"}},
      {"plain", {"plain"}, {""}},
      {"end!", {"end!"}, {""}},
      {"!312nd", {"nd"}, {"312"}},
  };
  // Long texts of many escapes, and of many marks that begin none.
  Case escapes{"", {}, {""}};
  for (int i = 0; i < 20000; ++i) {
    escapes.text += "x!3" + std::to_string(i % 10);
    escapes.runs.push_back("x");
    escapes.fonts.push_back("3" + std::to_string(i % 10));
  }
  // The text ends in an escape, so an empty last run brings the runs to 20001, level with the
  // fonts, which began with one "".
  escapes.runs.push_back("");
  const std::string marks(20000, '!');
  // Of the 20001 marks in a row only the last, with digits after it, begins an escape; the others
  // stay text.
  const std::vector<Case> longCases = {escapes, {marks + "!31a" + marks, {marks, "a" + marks}, {"", "31"}}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), longCases.begin(), longCases.end());
  for (const Case& c : all) {
    std::vector<std::string> runs;
    std::vector<std::string> fonts;
    // The message shows 40 characters at most, since the escapes text is 80000 long.
    EXPECT_EQ(DivideFonts(c.text, runs, fonts), static_cast<int>(c.runs.size())) << c.text.substr(0, 40);
    EXPECT_EQ(runs, c.runs) << c.text.substr(0, 40);
    EXPECT_EQ(fonts, c.fonts) << c.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace vannoway::testing
