#pragma once
// The one set of number rules of the system: what counts as a number in a
// text, and how texts and doubles become 16-bit and 32-bit integers
// (fractions rounded to the nearest integer, halves to even; a result outside
// the range is runtime error 6, a text that is no number runtime error 13).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// True when the text, less leading and trailing blanks and tabs, is a decimal
// number: an optional sign, digits with at most one decimal point (at least
// one digit), and an optional exponent.
bool isNumeric(std::string_view text);

// The value of a numeric text; runtime error 13 when it is not numeric.
double toDouble(std::string_view text);

// Rounds halves to even, then range-checks (runtime error 6).
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);
std::int16_t toInt16(std::string_view text);
std::int32_t toInt32(std::string_view text);
// What toInt32 makes of a text, or nothing where it would raise (a text that
// is no number, or one past 32 bits): for a reader that leaves such a value
// out rather than refuse what holds it.
std::optional<std::int32_t> int32Of(std::string_view text);

// Integer narrowing with the range check of the conversions above.
std::int16_t checked16(std::int64_t value);
std::int32_t checked32(std::int64_t value);

// Sums, differences and products of 32-bit values with the same range check:
// a result past 32 bits is runtime error 6, never a wrapped value.
std::int32_t checkedAdd32(std::int32_t a, std::int32_t b);
std::int32_t checkedSubtract32(std::int32_t a, std::int32_t b);
std::int32_t checkedMultiply32(std::int32_t a, std::int32_t b);

// Integer narrowing that holds a value beyond the range at the nearer limit,
// for a value the caller may keep approximately rather than refuse.
std::int16_t clamped16(std::int64_t value);
std::int32_t clamped32(std::int64_t value);

// A double rounded as toInt16 rounds it (halves to even) and held in 16 bits:
// beyond them the nearer limit, not a number the lower limit. `clamped` says
// whether the value was held at a limit, for the caller's log line.
std::int16_t clampedInt16(double value, bool& clamped);

// The shortest decimal text of a double, as the runtime prints numbers
// ("2", "0.5", "-1.5").
std::string formatNumber(double value);

}  // namespace rt
