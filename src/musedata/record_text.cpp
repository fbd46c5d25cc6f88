/*
 * Flips the sign of numeric text.
 */
#include "musedata/record_text.hpp"

#include "runtime/numbers.hpp"

namespace vannoway {

std::string negatedIfNumeric(const std::string& value) {
  if (!rt::isNumeric(value)) return value;
  // Widened before negating, since 2147483648 does not fit 32 bits.
  return std::to_string(-static_cast<std::int64_t>(rt::toInt32(value)));
}

}  // namespace vannoway
