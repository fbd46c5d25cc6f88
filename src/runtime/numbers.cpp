#include "runtime/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "runtime/error.hpp"
#include "runtime/strings.hpp"

namespace rt {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

double roundHalfEven(double v) { return std::nearbyint(v); }  // default rounding mode: to nearest, ties to even

// The value rounded (halves to even) when it is within T's range.
template <class T>
std::optional<T> roundedIfInRange(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double r = roundHalfEven(value);
  // Tested after rounding: for 16 bits, 32767.4 becomes 32767 and fits, while 32767.5 becomes
  // 32768 and does not.
  if (r < static_cast<double>(std::numeric_limits<T>::min()) || r > static_cast<double>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(r);
}

template <class T>
T roundedInRange(double value) {
  const std::optional<T> r = roundedIfInRange<T>(value);
  if (!r) raiseRuntime(err::Overflow);
  return *r;
}

// The value of a text, or the runtime error that reading it raises.
struct Reading {
  double value = 0;
  std::int32_t error = 0;
};

Reading read(std::string_view text) {
  // isNumeric comes first because from_chars would accept words such as inf and nan. from_chars
  // also refuses a leading plus sign, hence its removal below.
  if (!isNumeric(text)) return {0, err::TypeMismatch};
  const std::string trimmed = trim(text, kBlanksAndTabs);
  std::string_view s = trimmed;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The text is well formed but its value does not fit a double, as with 1e999.
  if (ec == std::errc::result_out_of_range) return {0, err::Overflow};
  if (ec != std::errc() || ptr != s.data() + s.size()) return {0, err::TypeMismatch};
  return {v, 0};
}

}  // namespace

bool isNumeric(std::string_view text) {
  const std::string s = trim(text, kBlanksAndTabs);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so 5. and .5 pass and a lone point does not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

double toDouble(std::string_view text) {
  const Reading r = read(text);
  if (r.error != 0) raiseRuntime(r.error);
  return r.value;
}

std::int16_t toInt16(double value) { return roundedInRange<std::int16_t>(value); }
std::int32_t toInt32(double value) { return roundedInRange<std::int32_t>(value); }
std::int16_t toInt16(std::string_view text) { return toInt16(toDouble(text)); }
std::int32_t toInt32(std::string_view text) { return toInt32(toDouble(text)); }

std::optional<std::int32_t> int32Of(std::string_view text) {
  const Reading r = read(text);
  if (r.error != 0) return std::nullopt;
  return roundedIfInRange<std::int32_t>(r.value);
}

std::int16_t checked16(std::int64_t value) {
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
    raiseRuntime(err::Overflow);
  return static_cast<std::int16_t>(value);
}

std::int32_t checked32(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    raiseRuntime(err::Overflow);
  return static_cast<std::int32_t>(value);
}

// One operand is widened first, so the arithmetic runs in 64 bits. Even the largest product of two
// 32-bit values, 2 to the power 62, fits there, and checked32 sees the true result.
std::int32_t checkedAdd32(std::int32_t a, std::int32_t b) { return checked32(std::int64_t{a} + b); }
std::int32_t checkedSubtract32(std::int32_t a, std::int32_t b) { return checked32(std::int64_t{a} - b); }
std::int32_t checkedMultiply32(std::int32_t a, std::int32_t b) { return checked32(std::int64_t{a} * b); }

std::int16_t clamped16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

std::int32_t clamped32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::int16_t clampedInt16(double value, bool& clamped) {
  const double rounded = roundHalfEven(value);
  clamped = std::isnan(rounded) || rounded > std::numeric_limits<std::int16_t>::max() ||
            rounded < std::numeric_limits<std::int16_t>::min();
  // Not a number fails the comparison and so takes the lower limit; 40000 gives 32767.
  if (clamped) return rounded > 0 ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(rounded);
}

std::string formatNumber(double value) {
  // The size test keeps the cast within long long; larger whole numbers go through the loop, so
  // 1e15 prints as 1e+15.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char buf[32];
  // Adds digits until the text reads back as the same value: 0.1 stops at one digit. 17 digits are
  // enough for any finite double; not a number never compares equal and runs the loop to its end.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  return buf;
}

}  // namespace rt
