#include "common/skipped_marks.hpp"

#include "common/errors.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

void SkipMark(const MarkPlace& place, std::string_view why) noexcept {
  try {
    std::string line = "Skipped " + place.element;
    if (!place.part.empty()) line += " in part " + place.part;
    if (!place.measure.empty()) line += (place.part.empty() ? " in measure " : ", measure ") + place.measure;
    line += ": ";
    line += why;
    ++Errors().SkippedMarks;
    LogLine(LogKind::Warning, line);
  } catch (...) {
    // Out of memory for the line: the mark is skipped all the same.
  }
}

void HoldMark(const MarkPlace& place, std::string_view text) noexcept {
  try {
    std::string line;
    if (!place.part.empty()) line += "Part " + place.part;
    if (!place.measure.empty()) line += (line.empty() ? "Measure " : ", measure ") + place.measure;
    if (!line.empty()) line += ": ";
    line += text;
    ++Errors().HeldValues;
    LogLine(LogKind::Notice, line);
  } catch (...) {
    // Out of memory for the line: the value is held all the same.
  }
}

std::optional<std::int16_t> MarkNumber(std::string_view text, const MarkPlace& place, std::string_view what) {
  const std::string value(text);
  if (rt::isNumeric(value)) {
    try {
      return rt::toInt16(value);
    } catch (const rt::Error&) {
      SkipMark(place, std::string(what) + " \"" + value + "\" is out of range");
      return std::nullopt;
    }
  }
  SkipMark(place, std::string(what) + " \"" + value + "\" is not a number");
  return std::nullopt;
}

}  // namespace trelmont
