#pragma once
// The one rule for a mark, value or definition that a conversion cannot use:
// it costs that mark, not the score. The reader or writer that meets it
// calls `SkipMark` (or reads the value through `MarkNumber`), which writes
// one log line naming the part, the measure and the element, and then
// leaves the mark out and goes on. Whole files are refused only where the
// file itself is not a score the converters take.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trelmont {

// Where a skipped mark stood: the part (its place in the score, from 1;
// empty for a definition of the whole score), the measure (as the file or
// the host numbers it; empty outside the measures) and the element or
// definition.
struct MarkPlace {
  std::string part;
  std::string measure;
  std::string element;
};

// Logs "Skipped <element> in part <part>, measure <measure>: <why>" (the
// empty parts of the place left out). Never raises; the caller leaves the
// mark out.
void SkipMark(const MarkPlace& place, std::string_view why) noexcept;

// A value the host cannot hold, written in its nearest faithful form: logs
// "Part <part>, measure <measure>: <text>" (the empty parts of the place left
// out) as a notice. Never raises.
void HoldMark(const MarkPlace& place, std::string_view text) noexcept;

// The text of a number-valued element or attribute as a 16-bit number; for
// a text that is no number or does not fit, the mark is skipped (with `what`
// naming the value in the log line) and the answer is empty.
std::optional<std::int16_t> MarkNumber(std::string_view text, const MarkPlace& place, std::string_view what);

}  // namespace trelmont
