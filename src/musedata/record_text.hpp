#pragma once
// Column helpers shared by the record readers and writers of these units.
#include <cstddef>
#include <string>
#include <string_view>

namespace vannoway {

// Columns a to b (1-based, inclusive) of a record; shorter or empty when the
// record ends before them.
inline std::string columns(const std::string& record, std::size_t a, std::size_t b) {
  if (a < 1 || a > record.size() || b < a) return {};
  return record.substr(a - 1, b - a + 1);
}

inline std::string trimBlanks(std::string_view s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

inline std::string trimTrailing(std::string_view s) {
  std::size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

inline std::string trimLeading(std::string_view s) {
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

inline void padTo(std::string& line, std::size_t width) {
  if (line.size() < width) line.append(width - line.size(), ' ');
}

// The value of a text that is a number, negated, as a whole number; the text
// itself when it is none (vertical offsets count the other way in MuseData).
std::string negatedIfNumeric(const std::string& value);

}  // namespace vannoway
