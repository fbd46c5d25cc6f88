#include "common/durations.hpp"

#include <numeric>
#include <string>

#include "common/errors.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

std::int16_t EdusPerBeatType(std::int16_t value) {
  return Guard("EdusPerBeatType error ", static_cast<std::int32_t>(0x80040492), [&]() -> std::int16_t {
    // Only the powers of two from 1 to 4096 are beat types (and beat lengths).
    if (value >= 1 && value <= 4096 && (value & (value - 1)) == 0) return static_cast<std::int16_t>(4096 / value);
    rt::raise(kUnknownBeatType, std::string(kSource), "Unknown time signature beat type " + std::to_string(value));
  });
}

namespace {

struct NoteType {
  std::string_view name;
  std::int16_t edu;
};
constexpr NoteType kTypes[] = {{"whole", 4096}, {"half", 2048},     {"quarter", 1024}, {"eighth", 512},
                               {"16th", 256},   {"sixteenth", 256}, {"32nd", 128},     {"64th", 64},
                               {"128th", 32},   {"256th", 16},      {"breve", 8192},   {"long", 16384}};

// The most dots a note value is written with (as the export writes them).
constexpr std::int16_t kMostDots = 4;

}  // namespace

std::int16_t GetSymbolicDuration(std::string_view typeName, std::int16_t dots) {
  return Guard("GetSymbolicDuration error ", static_cast<std::int32_t>(0x8004030D), [&]() -> std::int16_t {
    std::int16_t base = 0;
    for (const NoteType& r : kTypes) {
      if (r.name == typeName) {
        base = r.edu;
        break;
      }
    }
    std::int16_t result = base;
    std::int16_t increment = base;
    // Once the increment has reached 0 further dots add nothing.
    for (std::int32_t i = 1; i <= dots && increment != 0; ++i) {
      increment = static_cast<std::int16_t>(increment / 2);
      result = rt::checked16(std::int64_t{result} + increment);
    }
    return result;
  });
}

namespace {

std::int32_t childNumber(const dom::Node& parent, std::string_view xpath) {
  const dom::Node child = parent.selectSingleNode(xpath);
  if (!child) return 0;
  const std::string text = child.text();
  return rt::isNumeric(text) ? rt::toInt32(text) : 0;
}

}  // namespace

std::int32_t GetActualDuration(std::int32_t duration, std::int32_t divisions, const dom::Node& timeModification) {
  return GuardSaving(
      "GetActualDuration error ", static_cast<std::int32_t>(0x8004030E),
      [&]() -> std::int32_t {
        // An answer, not logged: the caller knows the part and measure
        // whose divisions are missing, and its message names them.
        if (divisions == 0) Answer(kNoDivisions);
        std::int32_t actual = 0;
        std::int32_t normal = 0;
        if (timeModification && timeModification.nodeType() == dom::NodeType::Element) {
          actual = childNumber(timeModification, "actual-notes");
          normal = childNumber(timeModification, "normal-notes");
        }
        // In 64 bits throughout: a whole note at 600,000 divisions is 2.4
        // million divisions, past 32 bits once times 1024, though its time
        // is 4096. Only a time the host cannot hold is an overflow; a
        // product past 64 bits would be past 32 bits after the division too.
        // The ratio divides once, with the divisions, so that no part of
        // the time is cut off before it is scaled (5 divisions of a triplet
        // at 3 a quarter are 2560, not 2389).
        std::int64_t scaled = duration;
        std::int64_t divisor = divisions;
        if (actual >= 1 && normal >= 1) {
          scaled *= actual;
          divisor *= normal;
        }
        constexpr std::int64_t kScalable = INT64_MAX / 1024;
        if (scaled > kScalable || scaled < -kScalable) rt::raiseRuntime(rt::err::Overflow);
        // The smallest 32-bit value divided by -1 is an overflow, not a trap.
        return rt::checked32(scaled * 1024 / divisor);
      },
      [&](const rt::Error& e) -> std::optional<std::int32_t> {
        if (e.source() != kSource && e.number() == rt::err::Overflow)
          Fail(kDurationOverflow, "GetActualDuration overflow: duration = " + std::to_string(duration) +
                                      ", divisions = " + std::to_string(divisions));
        return std::nullopt;
      });
}

std::string NoteValueName(std::int32_t edu) {
  for (const NoteType& r : kTypes) {
    std::int32_t total = r.edu;
    std::int32_t addition = r.edu;
    for (std::int16_t dots = 0; dots <= kMostDots; ++dots) {
      if (total == edu) {
        const std::string name(r.name);
        if (dots == 0) return name;
        if (dots == 1) return "dotted " + name;
        if (dots == 2) return "double-dotted " + name;
        return name + " with " + std::to_string(dots) + " dots";
      }
      addition /= 2;
      total += addition;
    }
  }
  return {};
}

std::optional<TimeRatio> ShareOfItsValue(std::int32_t value, std::int32_t duration, std::int32_t divisions) {
  if (value <= 0 || duration <= 0 || divisions <= 0) return std::nullopt;
  // The time is duration x 1024 / divisions: the note plays value x
  // divisions of it for duration x 1024.
  const std::int64_t time = std::int64_t{duration} * 1024;
  if (time % divisions == 0) return std::nullopt;
  const std::int64_t notated = std::int64_t{value} * divisions;
  const std::int64_t whole = std::gcd(notated, time);
  const std::int64_t actual = notated / whole;
  const std::int64_t normal = time / whole;
  if (actual > INT16_MAX || normal > INT16_MAX) return std::nullopt;
  return TimeRatio{static_cast<std::int32_t>(actual), static_cast<std::int32_t>(normal)};
}

namespace {
struct Written {
  bool rest = false;
  bool dots = false;
  std::string type;
};
Written WrittenOf(const dom::Node& note) {
  Written w;
  for (dom::Node c = note.firstChild(); c; c = c.nextSibling()) {
    if (c.isElement("rest")) w.rest = true;
    if (c.isElement("dot")) w.dots = true;
    if (c.isElement("type")) w.type = c.text();
  }
  return w;
}
}  // namespace

std::string DurationAgainstType(const dom::Node& note, std::int32_t duration, std::int32_t divisions) {
  const Written w = WrittenOf(note);
  return std::string(w.rest ? "a rest" : "a note") + " of type " + w.type + (w.dots ? " with dots" : "") +
         " has the duration " + std::to_string(duration) + " at " + std::to_string(divisions) +
         " divisions a quarter, which is another time";
}

std::string TypeAndDuration(const dom::Node& note, std::int32_t duration, std::int32_t divisions) {
  const Written w = WrittenOf(note);
  return std::string(w.rest ? "rest " : "note ") + w.type + (w.dots ? " with dots" : "") + ", duration " +
         std::to_string(duration) + " at " + std::to_string(divisions);
}

ManyMarks OfAnotherTime(const dom::Node& note, std::int32_t duration, std::int32_t divisions,
                        const std::string& held) {
  return Many(
      [](long n) {
        return "the part's " + std::to_string(n) +
               " notes and rests whose duration says another time than their type keep the time of their duration";
      },
      TypeAndDuration(note, duration, divisions) + ", " + held, "duration against type");
}

std::string DrawnAs(std::int32_t edu) {
  const std::string drawn = NoteValueName(edu);
  return drawn.empty() ? std::string("is held as a note without a type, no plain or dotted value being that long")
                       : "is drawn as " + drawn;
}

std::string DrawnForm(std::int32_t edu) {
  const std::string drawn = NoteValueName(edu);
  return drawn.empty() ? std::string("held as a note without a type") : "drawn as " + drawn;
}

bool IsDurationOverflow(const rt::Error& e) {
  return IsCode(e, kDurationOverflow) || (e.source() == rt::kRuntimeSource && e.number() == rt::err::Overflow);
}

std::int32_t LeastCommonMultiple(std::int32_t a, std::int32_t b) {
  return Guard("LeastCommonMultiple error ", static_cast<std::int32_t>(0x80040662), [&]() -> std::int32_t {
    // Euclid with the remainder taking the sign of the dividend, as C++'s % does;
    // 64-bit so that the smallest 32-bit value cannot trap.
    std::int64_t x = a;
    std::int64_t y = b;
    while (y != 0) {
      const std::int64_t r = x % y;
      x = y;
      y = r;
    }
    const std::int32_t product = rt::checked32(std::int64_t{a} * b);
    if (x == 0) return 0;
    return rt::checked32(product / x);
  });
}

}  // namespace trelmont
