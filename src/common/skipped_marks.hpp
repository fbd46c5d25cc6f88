#pragma once
// The one rule for a mark, value or definition that a conversion cannot use:
// it costs that mark, not the score. The reader or writer that meets it
// calls `SkipMark` (or reads the value through `MarkNumber`), which writes
// one log line naming the part, the measure and the element, and then
// leaves the mark out and goes on. Whole files are refused only where the
// file itself is not a score the converters take.
//
// A part may carry the same mark by the hundred: while a part is converted
// (`PartLines`), its lines placed in a measure are gathered, and each kind
// of line is said once for the part, at its first measure, with its count,
// its values and its measures.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.hpp"

namespace trelmont {

// Where a skipped mark stood: the part (its place in the score, from 1;
// empty for a definition of the whole score), the measure (as the file or
// the host numbers it; empty outside the measures) and the element or
// definition. `order` is the host measure of `measure` where the caller
// names a measure other than the one the conversion has reached (a line said
// when a shape ends, of the measure it began in); 0 for that one.
struct MarkPlace {
  std::string part;
  std::string measure;
  std::string element;
  std::int32_t order = 0;
};

// How a line reads when the part has many marks of its kind. `Words` gives
// the line's words (after its place) for `count` marks ("the part's 20 text
// dynamics have no sign in the music font and are kept as text"); without
// it, the words for one stand with "(N times in the part)". `Value` is the
// mark's own value as the words for one write it ("\"sf\""): the kind is the
// words without it, and a line of many lists the part's values with their
// counts (a quoted text with its count, `"sf" 3`; any other value with its
// count in brackets, `75 percent (7)`). `Kind` names the kind where the
// words hold more than the one value that sets marks apart (it replaces the
// words as the key). `Again`: the call names a further place of a mark
// already counted (a pedal line's release sign, in a later measure than its
// "Ped."): the line names its measure, and the count and the summary stay.
struct ManyMarks {
  std::function<std::string(long)> Words;
  std::string Value;
  std::string Kind;
  bool Again = false;
};
inline ManyMarks Many(std::function<std::string(long)> words, std::string value = {}, std::string kind = {}) {
  return {std::move(words), std::move(value), std::move(kind)};
}

// Logs "Skipped <element> in part <part>, measure <measure>: <why>" (the
// empty parts of the place left out). Never raises; the caller leaves the
// mark out. A line placed in a measure of the part being converted is said
// with the part's others of its kind (`PartLines`).
void SkipMark(const MarkPlace& place, std::string_view why, const ManyMarks& many = {}) noexcept;

// One line said at once for `count` marks left out together (every part's
// pan, a MuseData part's print suggestions of a kind): the summary counts
// each mark, as it would count each mark named on its own.
inline void SkipMarks(const MarkPlace& place, std::string_view why, long count) noexcept {
  SkipMark(place, why);
  if (count > 1) Errors().SkippedMarks += count - 1;
}

// Items as the log lists them: "a", "a and b", "a, b and c".
std::string ListWithAnd(const std::vector<std::string>& items);

// A value the host cannot hold, written in its nearest faithful form: logs
// "Part <part>, measure <measure>: <text>" (the empty parts of the place left
// out) as a notice. Never raises. Folded as `SkipMark`.
void HoldMark(const MarkPlace& place, std::string_view text, const ManyMarks& many = {}) noexcept;

// `marks` marks of a kind a part's conversion counts as it meets them (a
// part's tremolos), said once for the part with the others of the kind
// (`kind`), at the earliest place: `order` is the host measure of `place`
// (a text repeat is read before its part's measures, not in their order).
// `words` makes the line's words of the part's count. A warning (`Warning`:
// the marks are left out, and the summary counts each) or a notice. Gathered
// whether or not the part is open: said when the part's `PartLines` ends, or
// by `SayPartLines`.
void FoldMarks(LogKind kind, std::string_view name, const MarkPlace& place, std::int32_t order, long marks,
               std::function<std::string(long)> words) noexcept;

// The conversion of one part: from here until it ends (normally, or by an
// error or a cancel), the part's warnings and notices placed in a measure
// are gathered, and its end says them: one line for each kind, at its first
// measure, in the order of those measures and, at one measure, in the order
// first met; a line of many names every measure its kind stands in, in the
// order of the music (a number that comes again is named again), three or
// more consecutive ones as a range ("measures 3, 5, 9-12 and 14"), and every
// value with its count. A line outside the part's measures is said at once.
class PartLines {
 public:
  explicit PartLines(std::string part) noexcept;
  // The score's pass over its measures, before any part is converted: the
  // lines placed in any part's measures are gathered, and said with that
  // part's own when its conversion ends (or by `SayPartLines`).
  struct EveryPart {};
  explicit PartLines(EveryPart) noexcept;
  ~PartLines();
  PartLines(const PartLines&) = delete;
  PartLines& operator=(const PartLines&) = delete;
  // The host measure the part's conversion has reached: the order of the
  // lines met from now.
  void At(std::int32_t measure) noexcept;
  // The number the host shows for the measure of the last `At` (none where
  // it leaves the measure uncounted), told by the measure pass for every
  // host measure: a place whose number the host shows otherwise (a later
  // movement that counts from 1 again) is named with the host's number too,
  // "2 (the host's 5)", so a user finds it in the document. Kept until the
  // run's end (`SayPartLines`).
  void Shows(std::optional<std::int32_t> number) noexcept;
};

// Says what is gathered and not yet said (a conversion that ends early, or
// the run's end), and forgets the numbers the host shows.
void SayPartLines() noexcept;
// Forgets what is gathered, unsaid (`ResetErrorsForTesting`).
void ForgetPartLines() noexcept;

// The text of a number-valued element or attribute as a 16-bit number; for
// a text that is no number or does not fit, the mark is skipped (with `what`
// naming the value in the log line) and the answer is empty.
std::optional<std::int16_t> MarkNumber(std::string_view text, const MarkPlace& place, std::string_view what);

}  // namespace trelmont
