/*
 * Checks conversions from text, doubles and wider integers to 16 and 32 bits, and arithmetic that
 * must stay in range. The same limits are met in three ways: the to and checked functions raise an
 * error, the clamped ones hold the value at the limit, and int32Of returns nothing. Where a
 * fraction is rounded, halves go to the even neighbour and the range is tested after rounding, so
 * many cases sit half a unit from a limit.
 */
#include "runtime/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "runtime/error.hpp"

namespace {

struct Case {
  const char* text;
  int expected;   // when error == 0
  int error;      // runtime error number expected, 0 for none
};

TEST(NumberRules, TextToInt16RoundsHalvesToEvenAndChecksRange) {
  // 32767.5 rounds to the even 32768 and overflows (6), while -32768.5 rounds to -32768 and still
  // fits. Text that is not wholly a number gives 13, even if it starts with one, as "12abc" does.
  const Case cases[] = {
      {"0", 0, 0},        {"2.5", 2, 0},        {"3.5", 4, 0},        {"-2.5", -2, 0},   {"-3.5", -4, 0},
      {"2.4999", 2, 0},   {"2.5001", 3, 0},     {" 12 ", 12, 0},      {"+7", 7, 0},      {"1e2", 100, 0},
      {"32767", 32767, 0}, {"32767.5", 0, 6},   {"-32768.5", -32768, 0}, {"-32769", 0, 6}, {"40000", 0, 6},
      {"", 0, 13},        {"abc", 0, 13},       {"1.2.3", 0, 13},     {"1e", 0, 13},     {".", 0, 13},
      {"12abc", 0, 13},   {"0.5", 0, 0},        {"1.5", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.error == 0) {
      EXPECT_EQ(rt::toInt16(std::string_view(c.text)), c.expected);
    } else {
      try {
        rt::toInt16(std::string_view(c.text));
        ADD_FAILURE() << "no error";
      } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), c.error);
        EXPECT_NE(e.source(), "RarureRodoDi");
      }
    }
  }
}

TEST(NumberRules, Int32AndNarrowing) {
  EXPECT_EQ(rt::toInt32(2147483647.4), 2147483647);
  // The minimum is written as a subtraction because 2147483648 does not fit an int before the
  // minus applies.
  EXPECT_EQ(rt::toInt32(-2147483648.5), -2147483647 - 1);
  EXPECT_EQ(rt::toInt32(std::string_view("70000.5")), 70000);
  EXPECT_THROW(rt::toInt32(2147483647.5), rt::Error);
  EXPECT_EQ(rt::checked16(-32768), -32768);
  // The low 16 bits of 1 << 40 are all zero, so a check made after narrowing would see a valid 0.
  for (std::int64_t bad : {std::int64_t{32768}, std::int64_t{-32769}, std::int64_t{1} << 40}) {
    try {
      rt::checked16(bad);
      ADD_FAILURE() << bad;
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), rt::err::Overflow);
      EXPECT_EQ(e.description(), "Overflow");
    }
  }
}

TEST(NumberRules, CheckedArithmeticRefusesWhatWouldWrap) {
  constexpr std::int32_t kMax = 2147483647, kMin = -2147483647 - 1;
  EXPECT_EQ(rt::checkedAdd32(kMax - 1, 1), kMax);
  EXPECT_EQ(rt::checkedAdd32(kMin, kMax), -1);
  EXPECT_EQ(rt::checkedSubtract32(-1, kMax), kMin);
  // The product is exactly -2^31, the lowest value that fits; the same factors without the minus
  // overflow in the table below.
  EXPECT_EQ(rt::checkedMultiply32(-65536, 32768), kMin);
  struct Wrapping {
    const char* what;
    std::int32_t (*op)(std::int32_t, std::int32_t);
    std::int32_t a, b;
  };
  const Wrapping cases[] = {
      {"max + 1", rt::checkedAdd32, kMax, 1},           {"min + -1", rt::checkedAdd32, kMin, -1},
      {"4 - min", rt::checkedSubtract32, 4, kMin},      {"min - 1", rt::checkedSubtract32, kMin, 1},
      {"min * -1", rt::checkedMultiply32, kMin, -1},    {"65536 * 32768", rt::checkedMultiply32, 65536, 32768},
  };
  for (const Wrapping& c : cases) {
    try {
      c.op(c.a, c.b);
      ADD_FAILURE() << c.what;
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), rt::err::Overflow) << c.what;
    }
  }
}

TEST(NumberRules, ClampingHoldsAValueAtTheNearerLimit) {
  EXPECT_EQ(rt::clamped16(40000), 32767);
  EXPECT_EQ(rt::clamped16(-40000), -32768);
  EXPECT_EQ(rt::clamped16(-32768), -32768);
  EXPECT_EQ(rt::clamped32(std::int64_t{1} << 40), 2147483647);
  EXPECT_EQ(rt::clamped32(-(std::int64_t{1} << 40)), -2147483647 - 1);
  EXPECT_EQ(rt::clamped32(-5), -5);

  struct Held {
    double value;
    int expected;
    bool clamped;
  };
  // The flag reports a value held at a limit, not a rounded one: 32767.4 becomes 32767 with the
  // flag false, 32767.5 rounds to 32768 and is held with it true. NaN goes to the lower limit and
  // sets the flag.
  const Held cases[] = {
      {2.5, 2, false},          {-3.5, -4, false},    {32767.4, 32767, false}, {32767.5, 32767, true},
      {-32768.5, -32768, false}, {-32769, -32768, true}, {1e300, 32767, true},  {-1e300, -32768, true},
      {std::nan(""), -32768, true},
  };
  for (const Held& c : cases) {
    SCOPED_TRACE(c.value);
    // Starts as the opposite of what is expected, so a call that never writes the flag fails.
    bool clamped = !c.clamped;
    EXPECT_EQ(rt::clampedInt16(c.value, clamped), c.expected);
    EXPECT_EQ(clamped, c.clamped);
  }
}

TEST(NumberRules, NumericTest) {
  // Blanks and tabs around the number are allowed, and digits may be missing on one side of the
  // point.
  for (const char* yes : {"1", "-1", " 1.5", "1.", ".5", "1E+3", "\t42\t"}) EXPECT_TRUE(rt::isNumeric(yes)) << yes;
  for (const char* no : {"", " ", "-", "1-", "0x10", "1,5", "e3", "1 2"}) EXPECT_FALSE(rt::isNumeric(no)) << no;
}

// The non-raising reading gives what toInt32 gives, and nothing where
// toInt32 raises.
TEST(NumberRules, Int32OfReadsWhatToInt32Reads) {
  for (const char* text : {"0", "-7", " +12 ", "2.5", "3.5", "1E3", "2147483647", "-2147483648"})
    EXPECT_EQ(rt::int32Of(text), rt::toInt32(std::string_view(text))) << text;
  // 1e99 is a valid double beyond 32 bits, while 1e999 is beyond double as well; both must give
  // nothing.
  for (const char* text : {"", "x", "4x", "2147483648", "-2147483649", "1e99", "1e999"})
    EXPECT_EQ(rt::int32Of(text), std::nullopt) << text;
}

TEST(NumberRules, FormatNumber) {
  EXPECT_EQ(rt::formatNumber(2), "2");
  EXPECT_EQ(rt::formatNumber(-0.5), "-0.5");
  EXPECT_EQ(rt::formatNumber(1.25), "1.25");
  // 0.1 has no exact binary form, so printing every stored digit would not give this short text.
  EXPECT_EQ(rt::formatNumber(0.1), "0.1");
}

}  // namespace
