#pragma once
// Finale's time unit (EDU, 1024 to a quarter note) against Quavrel's note
// types, dots and divisions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/skipped_marks.hpp"
#include "dom/dom.hpp"
#include "runtime/error.hpp"

namespace trelmont {

// Raised (without a log line) for a beat type or beat length outside the
// table; the part model takes it as an answer.
inline constexpr std::int32_t kUnknownBeatType = static_cast<std::int32_t>(0x800402E1);
// Raised when a note's duration comes without divisions: an answer, without
// a log line; the caller names the part and measure.
inline constexpr std::int32_t kNoDivisions = static_cast<std::int32_t>(0x80040313);
inline constexpr std::int32_t kDurationOverflow = static_cast<std::int32_t>(0x80040314);

// The EDU of a whole note: a whole note and longer show no stem, and a
// whole rest alone in its layer is the measure's rest.
inline constexpr std::int16_t kWholeEdu = 4096;

// True for an error that says a duration or position went past 32 bits:
// kDurationOverflow, or the runtime's overflow of a checked sum or
// conversion.
bool IsDurationOverflow(const rt::Error& e);

// 4096 divided by a power of two from 1 to 4096: a beat type gives the EDU of
// one beat, and the EDU of a beat gives its beat type.
std::int16_t EdusPerBeatType(std::int16_t value);

// The EDU of a note type name ("quarter", "16th", "breve", ...) with dots;
// 0 for a name that is no note type (names are case-sensitive).
std::int16_t GetSymbolicDuration(std::string_view typeName, std::int16_t dots);

// The name of a plain or dotted note value of `edu` ("eighth", "dotted
// half", "double-dotted quarter", "whole with 3 dots"), up to four dots;
// empty where no note value is that long.
std::string NoteValueName(std::int32_t edu);

// A duration in `divisions` per quarter note as EDU, undoing the tuplet ratio
// of `timeModification` (a `time-modification` element, or a null node).
// Divisions 0 raise kNoDivisions without a log line.
std::int32_t GetActualDuration(std::int32_t duration, std::int32_t divisions, const dom::Node& timeModification);

// A ratio of actual notes in the time of normal notes.
struct TimeRatio {
  std::int32_t actual = 0;
  std::int32_t normal = 0;
};

// The ratio under which a note of `value` EDU lasts `duration` at
// `divisions` a quarter, where that time is no whole number of EDU: a note
// lasting a tuplet's share of its type without a time modification (an
// eighth lasting a third of a quarter is 3:2). None where the time is whole
// (the host holds it as it is), a value is not positive, or the ratio
// passes 16 bits.
std::optional<TimeRatio> ShareOfItsValue(std::int32_t value, std::int32_t duration, std::int32_t divisions);

// The log's words for a `note` element whose duration says another time
// than its type: "a note of type quarter has the duration 2 at 4 divisions
// a quarter, which is another time".
std::string DurationAgainstType(const dom::Node& note, std::int32_t duration, std::int32_t divisions);
// The same, short, as one of a part's values: "rest quarter, duration 5 at 4".
std::string TypeAndDuration(const dom::Node& note, std::int32_t duration, std::int32_t divisions);
// How a part's line of many names such notes, kept in whatever form (`held`:
// "drawn as half", "held as a tuplet 3:2 of its own"): one kind, each note
// with its type, duration and form as its value.
ManyMarks OfAnotherTime(const dom::Node& note, std::int32_t duration, std::int32_t divisions,
                        const std::string& held);

// How a note that keeps a time of `edu` is drawn: "is drawn as eighth", or
// the words for a time that no plain or dotted value is.
std::string DrawnAs(std::int32_t edu);
// The same as a value of a part's line of many: "drawn as eighth", or "held
// as a note without a type".
std::string DrawnForm(std::int32_t edu);

// (a * b) / gcd(a, b); 0 when both are 0. A product beyond 32 bits is an
// overflow.
std::int32_t LeastCommonMultiple(std::int32_t a, std::int32_t b);

}  // namespace trelmont
