// The converter's pure pieces: columns and strict padding, blank splitting,
// dates, base-36 digits, base-40 intervals, comment cleansing.
#include <gtest/gtest.h>

#include "musedata/codes.hpp"
#include "musedata/columns.hpp"
#include "runtime/error.hpp"

namespace vannoway {
namespace {

// Pins down the small text and number rules that the converter's records rest on. Text helpers
// cut, trim, split and pad fixed columns, while others recognise dates, translate base-36 digits
// and clean comment text. The interval functions turn a base-40 value into steps, semitones and
// octaves and back, and a round trip ties the two directions together. The functions share no
// state, so the tests can run in any order.
TEST(Columns, FieldsBeyondTheRecordAreShortOrEmpty) {
  // Columns count from 1 and both ends are included. The 4 stands in column 8, so 6 to 8 gives two
  // blanks and the 4.
  EXPECT_EQ(cols("C4     4-", 6, 8), "  4");
  EXPECT_EQ(cols("C4     4", 6, 9), "  4");
  EXPECT_EQ(cols("C4", 6, 8), "");
  EXPECT_EQ(col("C4", 2), "4");
  EXPECT_EQ(col("C4", 3), "");
  EXPECT_EQ(from("abc", 2), "bc");
  EXPECT_EQ(from("abc", 4), "");
}

TEST(Columns, TrimRemovesBlanksOnlyAndSplitKeepsEmptyPieces) {
  EXPECT_EQ(trim("  a b  "), "a b");
  EXPECT_EQ(trim("\ta\t"), "\ta\t");
  EXPECT_EQ(splitBlanks("a  b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(splitBlanks(""), (std::vector<std::string>{""}));
}

TEST(Columns, PaddingFailsWhenTheTextIsAlreadyLonger) {
  std::string s = "abc";
  padTo(s, 5);
  EXPECT_EQ(s, "abc  ");
  // The text already has five characters, so padding to 5 again is accepted and changes nothing.
  // Only a longer text fails.
  padTo(s, 5);
  EXPECT_EQ(s, "abc  ");
  try {
    padTo(s, 4);
    FAIL() << "padding a longer text must fail";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), rt::err::InvalidCall);
  }
  EXPECT_EQ(alignRight("4", 3), "  4");
  EXPECT_THROW(alignRight("1000", 3), rt::Error);
}

TEST(Dates, RecognisedFormsAndTheirTwoRenderings) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: not a date
  };
  // The month is read first where that works; 15 cannot be a month, so 15/03/96 is taken as day
  // first. The calendar is checked too: 2000 has a 29 February, no year a 30th.
  const Case cases[] = {
      {"03/15/96", "1996-03-15"}, {"3/5/2004", "2004-03-05"}, {"1996-03-15", "1996-03-15"},
      {"15/03/96", "1996-03-15"},  {"02/29/00", "2000-02-29"}, {"02/30/96", nullptr},
      {"Smith", nullptr},          {"12/24", nullptr},         {"1/2/3/4", nullptr},
  };
  for (const Case& c : cases) {
    const auto d = recogniseDate(c.text);
    if (!c.iso) {
      EXPECT_FALSE(d) << c.text;
      continue;
    }
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(isoDate(*d), c.iso) << c.text;
  }
  EXPECT_EQ(museDataDate(*recogniseDate("2004-03-05")), "03/05/04");
}

TEST(Base36, DigitsBothWays) {
  EXPECT_EQ(ConvertDigit("0"), "0");
  EXPECT_EQ(ConvertDigit("9"), "9");
  EXPECT_EQ(ConvertDigit("A"), "10");
  EXPECT_EQ(ConvertDigit("Z"), "35");
  for (const char* bad : {"a", " ", "", "10", "#"}) EXPECT_EQ(ConvertDigit(bad), "") << bad;
  for (int v = 0; v < 36; ++v) {
    const std::string digit = ConvertToDigit(std::to_string(v));
    ASSERT_EQ(digit.size(), 1u);
    EXPECT_EQ(ConvertDigit(digit), std::to_string(v));
  }
  // Only the plain decimal form is taken, so a leading zero or blank gives an empty result even
  // though the value would fit.
  for (const char* bad : {"36", "01", " 1", "", "-1", "A"}) EXPECT_EQ(ConvertToDigit(bad), "") << bad;
}

TEST(Base40, DecodingExamples) {
  struct Case {
    std::int32_t v;
    bool ok;
    std::int32_t d, c, o;
  };
  // Forty units make an octave: 46 is one octave and 6 units, a step of two semitones. Down to -40
  // the octave stays 0 and the other parts turn negative. Below that, -46 is two octaves down and
  // 34 up, hence 6 steps, 10 semitones and octave -2.
  const Case cases[] = {
      {0, true, 0, 0, 0},    {23, true, 4, 7, 0},   {-6, true, -1, -2, 0}, {-40, true, -7, -12, 0},
      {-46, true, 6, 10, -2}, {46, true, 1, 2, 1},   {39, true, 7, 11, 0},  {-1, true, 0, -1, 0},
      {40, true, 0, 0, 1},   {80, true, 0, 0, 2},
  };
  for (const Case& c : cases) {
    std::int32_t d = 99, ch = 99, o = 99;
    EXPECT_EQ(ConvertBase40(c.v, d, ch, o), c.ok) << c.v;
    EXPECT_EQ(d, c.d) << c.v;
    EXPECT_EQ(ch, c.c) << c.v;
    EXPECT_EQ(o, c.o) << c.v;
  }
  // 2 is no interval. The steps and semitones keep their old values, but the octave is set to 0
  // even on failure.
  std::int32_t d = 5, ch = 6, o = 7;
  EXPECT_FALSE(ConvertBase40(2, d, ch, o));
  EXPECT_EQ(d, 5);
  EXPECT_EQ(ch, 6);
  EXPECT_EQ(o, 0);
}

TEST(Base40, EncodingExamplesAndImpossiblePairs) {
  // The semitones come first here and the steps second, the reverse of the decoder's outputs.
  // Impossible pairs give 0, which is also the value of a unison, so the result alone does not
  // tell them apart.
  EXPECT_EQ(ConvertToBase40(-2, -1, 0), -6);
  EXPECT_EQ(ConvertToBase40(10, 6, -2), -46);
  EXPECT_EQ(ConvertToBase40(7, 4, 0), 23);
  EXPECT_EQ(ConvertToBase40(2, std::nullopt, 0), 6);
  EXPECT_EQ(ConvertToBase40(12, 7, 0), 0);
  EXPECT_EQ(ConvertToBase40(13, std::nullopt, 0), 0);
  EXPECT_EQ(ConvertToBase40(-13, std::nullopt, 0), 0);
  EXPECT_EQ(ConvertToBase40(2, 3, 0), 0);
  // A diminished second down.
  EXPECT_EQ(ConvertToBase40(0, -1, 0), -4);
}

TEST(Base40, EveryValidValueRoundTrips) {
  int checked = 0;
  for (std::int32_t v = -4000; v <= 4000; ++v) {
    std::int32_t d = 0, c = 0, o = 0;
    if (!ConvertBase40(v, d, c, o)) continue;
    ASSERT_EQ(ConvertToBase40(c, d, o), v) << v;
    ++checked;
  }
  // Guards against a decoder that refuses everything, which would let the loop pass without a
  // single comparison.
  EXPECT_GT(checked, 0);
}

TEST(CleanseComment, HyphenRunsAndTheEnd) {
  EXPECT_EQ(CleanseComment("a--b"), "a-b");
  EXPECT_EQ(CleanseComment("a----b"), "a-b");
  EXPECT_EQ(CleanseComment("a---b"), "a-b");
  EXPECT_EQ(CleanseComment("- x"), "- x");
  // A comment may not end in a hyphen: the text gets a blank after it.
  EXPECT_EQ(CleanseComment("a-"), "a- ");
  // The run shrinks to one hyphen first, and that hyphen then stands at the end and gets its
  // blank.
  EXPECT_EQ(CleanseComment("-----"), "- ");
}

}  // namespace
}  // namespace vannoway
