/*
 * Runs a table of texts through HostHeldText and HostHoldsText with a limit of 5 bytes, switching
 * the runtime's system code page for each row. The two must agree: a text counts as held exactly
 * when cutting leaves it unchanged.
 */
#include "common/held_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "runtime/codepage.hpp"

namespace trelmont {
namespace {

// The cut counts bytes of the code page and falls between characters.
TEST(HostHeldText, CutsBetweenCharactersAtTheCodePageLimit) {
  struct Case {
    const char* name;
    int codePage;
    std::string text;
    std::string held;  // with a limit of 5 bytes
  };
  // In code page 932 "abcd" takes 4 bytes and the character after it 2, so the sum of 6 passes the
  // limit and 4 bytes remain, not 5 with half a character.
  const Case cases[] = {
      {"fits", 1252, "abcde", "abcde"},
      {"one byte over", 1252, "abcdef", "abcde"},
      {"accented letters: one byte each, two in UTF-8", 1252, "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9",
       "\u00E9\u00E9\u00E9\u00E9\u00E9"},
      {"a character the code page lacks is one byte", 1252, "ab\U0001D11Ecdef", "ab\U0001D11Ecd"},
      {"two-byte characters of a double-byte code page", 932, "\u3042\u3044\u3046\u3048", "\u3042\u3044"},
      {"a two-byte character past the limit is left out whole", 932, "abcd\u3042", "abcd"},
      {"one-byte characters of a double-byte code page", 932, "\uFF71\uFF72\uFF73\uFF74\uFF75\uFF76",
       "\uFF71\uFF72\uFF73\uFF74\uFF75"},
  };
  const int before = rt::systemCodePage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!rt::codePageSupported(c.codePage)) GTEST_SKIP() << "code page " << c.codePage << " is not available";
    rt::setSystemCodePage(c.codePage);
    EXPECT_EQ(HostHeldText(c.text, 5), c.held);
    EXPECT_EQ(HostHoldsText(c.text, 5), c.held == c.text);
  }
  rt::setSystemCodePage(before);
}

}  // namespace
}  // namespace trelmont
