#include "runtime/strings.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TextRules, TrimTakesOnlyTheBlanksItIsGiven) {
  struct Case {
    const char* text;
    std::string_view blanks;
    const char* both;
    const char* left;
    const char* right;
  };
  const Case cases[] = {
      {"  a b  ", rt::kSpaces, "a b", "a b  ", "  a b"},
      {"\ta\t", rt::kSpaces, "\ta\t", "\ta\t", "\ta\t"},
      {" \t7\t ", rt::kBlanksAndTabs, "7", "7\t ", " \t7"},
      {"\r\n x \n", rt::kBlanksAndTabs, "\r\n x \n", "\r\n x \n", "\r\n x \n"},
      {"\r\n x \n", rt::kWhiteSpace, "x", "x \n", "\r\n x"},
      {"   ", rt::kSpaces, "", "", ""},
      {"", rt::kWhiteSpace, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rt::trim(c.text, c.blanks), c.both);
    EXPECT_EQ(rt::trimLeft(c.text, c.blanks), c.left);
    EXPECT_EQ(rt::trimRight(c.text, c.blanks), c.right);
  }
  EXPECT_EQ(rt::trim(" \tx "), "\tx");  // spaces by default
}

TEST(TextRules, CaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(rt::lower("Minor PERCUSSION 2"), "minor percussion 2");
  EXPECT_EQ(rt::upper("abc2xml-z"), "ABC2XML-Z");
  EXPECT_EQ(rt::lower("\xC3\x84Z"), "\xC3\x84z");  // UTF-8 bytes stay as they are
  EXPECT_EQ(rt::upper("\xC3\xA4z"), "\xC3\xA4Z");
  EXPECT_TRUE(rt::sameIgnoringCase("Arial", "aRIAL"));
  EXPECT_FALSE(rt::sameIgnoringCase("Arial", "Arial "));
  EXPECT_FALSE(rt::sameIgnoringCase("\xC3\x84", "\xC3\xA4"));
}

TEST(TextRules, PrintableTextEscapesWhatATerminalWouldObey) {
  struct Case {
    std::string text, printable;
  };
  const Case cases[] = {
      {"Line 1, position 3: <a>\tx\n", "Line 1, position 3: <a>\tx\n"},
      {"\x1B[2J\x07\r\x7F", "\\x1B[2J\\x07\\x0D\\x7F"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"caf\xC3\xA9 \xE2\x99\xAF \xF0\x9D\x84\x9E", "caf\xC3\xA9 \xE2\x99\xAF \xF0\x9D\x84\x9E"},
      // C1 controls (CSI among them) and bytes that are no UTF-8.
      {"\xC2\x9Bm \xC2\xA0", "\\u009Bm \xC2\xA0"},
      {"PK\x03\x04\x89\xC3(\xE2\x82", "PK\\x03\\x04\\x89\\xC3(\\xE2\\x82"},
      {"\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::printableText(c.text), c.printable);
}

// A text that must stay one line (an entry of the error log) escapes its
// line breaks and tabs as well, and everything a terminal would obey.
TEST(TextRules, OneLineTextEscapesLineBreaksAndTabsToo) {
  EXPECT_EQ(rt::oneLineText("a\nb.md\r\nc\td"), "a\\x0Ab.md\\x0D\\x0Ac\\x09d");
  EXPECT_EQ(rt::oneLineText("\x1B[2J \xC2\x85 caf\xC3\xA9 \xFF"), "\\x1B[2J \\u0085 caf\xC3\xA9 \\xFF");
}

}  // namespace
