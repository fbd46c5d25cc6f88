#include "host/caret.hpp"

#include <gtest/gtest.h>

#include <map>

namespace host {
namespace {

struct Fonts {
  std::map<std::string, std::int16_t> table{{"Times New Roman", 1}, {"Maestro", 2}};
  std::int16_t operator()(const std::string& name) {
    auto it = table.find(name);
    if (it != table.end()) return it->second;
    const auto n = static_cast<std::int16_t>(table.size() + 1);
    table[name] = n;
    return n;
  }
};

TEST(CaretParser, CommandsChangeOnlyTheirOwnAttributes) {
  Fonts fonts;
  auto lookup = [&](const std::string& n) { return fonts(n); };
  CaretState s;
  s.attr3 = 77;
  s.attr4 = -5;
  std::string rest;
  ASSERT_TRUE(ParseCaretCommand("^font(Times New Roman,8192)^size(12)x", rest, s, lookup));
  EXPECT_EQ(rest, "^size(12)x");
  EXPECT_EQ(s.font, 1);
  EXPECT_EQ(s.attr1, 8192);
  EXPECT_EQ(s.size, 0);
  ASSERT_TRUE(ParseCaretCommand(rest, rest, s, lookup));
  EXPECT_EQ(rest, "x");
  EXPECT_EQ(s.size, 12);
  EXPECT_EQ(s.font, 1);
  // A name the document lacks is added.
  ASSERT_TRUE(ParseCaretCommand("^font(Arial,8194)", rest, s, lookup));
  EXPECT_EQ(s.font, 3);
  EXPECT_EQ(s.attr1, 8194);
  EXPECT_EQ(rest, "");
  // Effects: plain clears, words add their bits, a number sets them all.
  struct {
    const char* text;
    std::int16_t want;
  } efx[] = {{"^efx(plain)", 0}, {"^efx(bold)", 1}, {"^efx(italic)", 3}, {"^efx(hidden)", 131},
             {"^efx(plain)", 0}, {"^efx(2)", 2},    {"^efx(bold,underline)", 7}};
  for (const auto& c : efx) {
    ASSERT_TRUE(ParseCaretCommand(c.text, rest, s, lookup)) << c.text;
    EXPECT_EQ(s.effects, c.want) << c.text;
  }
  ASSERT_TRUE(ParseCaretCommand("^baseline(-96)q", rest, s, lookup));
  EXPECT_EQ(s.attr2, -96);
  EXPECT_EQ(rest, "q");
  EXPECT_EQ(s.attr3, 77);
  EXPECT_EQ(s.attr4, -5);
  EXPECT_EQ(s.literalCaret, 0);
}

TEST(CaretParser, LiteralCaretFlagIsSetOnlyForDoubleCaret) {
  Fonts fonts;
  auto lookup = [&](const std::string& n) { return fonts(n); };
  CaretState s;
  std::string rest;
  ASSERT_TRUE(ParseCaretCommand("^^abc", rest, s, lookup));
  EXPECT_EQ(s.literalCaret, 1);
  EXPECT_EQ(rest, "abc");
  ASSERT_TRUE(ParseCaretCommand("^size(10)", rest, s, lookup));
  EXPECT_EQ(s.literalCaret, 0);
}

TEST(CaretParser, ValueAndUnknownCommandsAreReadOver) {
  Fonts fonts;
  auto lookup = [&](const std::string& n) { return fonts(n); };
  CaretState s{0, 4, 10, 1, 1, 2, 3, 4};
  const CaretState before = s;
  std::string rest;
  for (const char* t : {"^flat()x", "^value()x", "^totpages()x", "^whatever(1,2)x"}) {
    ASSERT_TRUE(ParseCaretCommand(t, rest, s, lookup)) << t;
    EXPECT_EQ(rest, "x") << t;
    EXPECT_EQ(s.font, before.font);
    EXPECT_EQ(s.size, before.size);
    EXPECT_EQ(s.effects, before.effects);
    EXPECT_EQ(s.attr1, before.attr1);
  }
}

TEST(CaretParser, MalformedCommandsAreRefusedWithoutChange) {
  Fonts fonts;
  auto lookup = [&](const std::string& n) { return fonts(n); };
  for (const char* t : {"", "abc", "^", "^size", "^size(12", "^(12)", "^1(2)", "^size(big)", "^size(40000)",
                        "^efx(loud)", "^font(,8192)", "^font(Arial,x)", "^efx()"}) {
    CaretState s{0, 4, 10, 1, 1, 2, 3, 4};
    std::string rest = "unchanged";
    EXPECT_FALSE(ParseCaretCommand(t, rest, s, lookup)) << t;
    EXPECT_EQ(rest, "unchanged") << t;
    EXPECT_EQ(s.size, 10) << t;
    EXPECT_EQ(s.effects, 1) << t;
  }
}

TEST(CaretParser, EverySuccessConsumesSoALoopEnds) {
  Fonts fonts;
  auto lookup = [&](const std::string& n) { return fonts(n); };
  // Whatever the text, repeated calls on the rest end within its length.
  for (std::string text : {"^font(Maestro,8194)^size(24)^efx(plain)q", "^^^^^^", "^a()^b()^c()", "^size(1)^"}) {
    CaretState s;
    std::size_t calls = 0;
    std::string rest;
    while (!text.empty() && text[0] == '^' && ParseCaretCommand(text, rest, s, lookup)) {
      ASSERT_LT(rest.size(), text.size());
      text = rest;
      ++calls;
    }
    EXPECT_GT(calls, 0u);
  }
}

}  // namespace
}  // namespace host
