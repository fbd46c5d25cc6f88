#include "runtime/codepage.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, EveryByteOfWindows1252SurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = rt::fromAnsi(all, 1252);
  EXPECT_EQ(rt::toAnsi(utf8, 1252), all);
}

TEST(CodePage, Windows1252Characters) {
  struct Case {
    const char* utf8;
    const char* ansi;
  } cases[] = {
      {"Caf\xC3\xA9", "Caf\xE9"},          // é
      {"\xE2\x82\xAC", "\x80"},            // euro sign
      {"\xC3\x9E\xC3\x9E", "\xDE\xDE"},    // Þ, the coda sign in the music font
      {"\xC2\xAD", "\xAD"},                // soft hyphen
      {"\xC2\xA0", "\xA0"},                // no-break space
      {"\xC2\xA9", "\xA9"},                // copyright sign
      {"\xE2\x80\x93", "\x96"},            // en dash
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::toAnsi(c.utf8, 1252), c.ansi) << c.utf8;
    EXPECT_EQ(rt::fromAnsi(c.ansi, 1252), c.utf8) << c.utf8;
  }
}

TEST(CodePage, CharactersTheCodePageLacksBecomeQuestionMarks) {
  EXPECT_EQ(rt::toAnsi("\xD0\x96" "ar", 1252), "?ar");                       // Cyrillic Zhe
  EXPECT_EQ(rt::toAnsi("a\xF0\x9D\x84\x9E" "b", 1252), "a?b");              // musical symbol G clef
  EXPECT_EQ(rt::toAnsi("\xE6\x97\xA5\xE6\x9C\xAC", 1252), "??");           // two CJK characters
  EXPECT_EQ(rt::toAnsi("x\xC3y", 1252), "x?y");                           // malformed UTF-8
  EXPECT_EQ(rt::throughAnsi("\xD0\x96", 1252), "?");
}

TEST(CodePage, OtherCodePagesThroughTheSameDoor) {
  // Cyrillic in code page 1251.
  const std::string zhe = "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C";  // Жизнь
  EXPECT_EQ(rt::toAnsi(zhe, 1251), "\xC6\xE8\xE7\xED\xFC");
  EXPECT_EQ(rt::throughAnsi(zhe, 1251), zhe);
  // Japanese in code page 932, a double-byte code page.
  const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
  EXPECT_EQ(rt::toAnsi(nihon, 932).size(), 4u);
  EXPECT_EQ(rt::throughAnsi(nihon + "a", 932), nihon + "a");
  EXPECT_EQ(rt::toAnsi("\xC3\xA9", 932), "?");
  EXPECT_FALSE(rt::codePageSupported(12345));
}

// Text of ASCII only is passed through unconverted where the code page
// keeps ASCII where it is; one that does not (EBCDIC) still converts it.
TEST(CodePage, AsciiTextPassesOnlyWhereTheCodePageKeepsAscii) {
  const std::string ascii = "A 1\t~\r\n";
  for (int cp : {1252, 1251, 932, 65001}) {
    EXPECT_EQ(rt::toAnsi(ascii, cp), ascii) << cp;
    EXPECT_EQ(rt::fromAnsi(ascii, cp), ascii) << cp;
  }
  ASSERT_TRUE(rt::codePageSupported(500));
  EXPECT_EQ(rt::toAnsi("A1", 500), "\xC1\xF1");
  EXPECT_EQ(rt::fromAnsi("\xC1\xF1", 500), "A1");
  EXPECT_EQ(rt::fromAnsi("A", 500), "\xC2\xA0");  // byte 0x41 is a no-break space in EBCDIC
}

}  // namespace
