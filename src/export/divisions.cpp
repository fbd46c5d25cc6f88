// Divisions: a written part counts 1024 divisions a quarter, the host's
// unit, in which a tuplet note's time is rounded (a triplet eighth is 341
// or 342). At the part's end every duration, `sound` divisions and
// direction offset is rescaled to divisions that express the part exactly:
// a tuplet note as its written value under its time modification, and a
// `backup`, `forward` or offset as the exact distance between the times it
// joins. The divisions are the reduction to the shortest note and the
// tuplets wherever that is exact, else 1024 where every time is whole there,
// else the fewest that express the part; a part that no 32-bit divisions
// express stays at 1024, rounded as the host holds it, and the log says so.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/durations.hpp"
#include "common/skipped_marks.hpp"
#include "export/note_stream.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

using model::childElement;

constexpr std::int64_t kEdusPerQuarter = 1024;
constexpr std::int64_t kMaxDivisions = std::numeric_limits<std::int32_t>::max();

// A number of the part; a missing element is an error, as a text that is no
// number is.
std::int32_t Number(const dom::Node& n) {
  if (!n) rt::raiseRuntime(rt::err::ObjectNotSet);
  return rt::toInt32(n.text());
}

// The written value of a note with a `type`, from its type and dots.
std::int32_t Written(const dom::Node& note) {
  return GetSymbolicDuration(childElement(note, "type").text(), rt::checked16(model::countChildren(note, "dot")));
}

// The element's text becomes the value (in place: a copy put in its stead
// would write the same and leave the old element for the document to hold).
// An element of one text node (as the writers make them) keeps that node
// with the new value; the element ends as setText leaves it either way.
void Replace(dom::Node element, std::int64_t value) {
  const std::string text = std::to_string(value);
  dom::Node only = element.firstChild();
  if (only && only.nodeType() == dom::NodeType::Text && !only.nextSibling())
    only.setText(text);
  else
    element.setText(text);
}

// A time in EDU as an exact fraction, reduced, the denominator positive: a
// tuplet note lasts a fraction of the host's unit.
struct Exact {
  std::int64_t num = 0;
  std::int64_t den = 1;
};

// Sums and differences of exact times. A result past 64 bits sets
// `overflow` (the part then has no divisions that express it) and answers 0.
struct ExactMath {
  bool overflow = false;

  Exact Make(std::int64_t num, std::int64_t den) {
    if (den == 0) return Fail();
    if (den < 0) {
      if (__builtin_mul_overflow(num, -1, &num) || __builtin_mul_overflow(den, -1, &den)) return Fail();
    }
    const std::int64_t g = std::gcd(num, den);
    return {num / g, den / g};
  }
  Exact Add(const Exact& a, const Exact& b) {
    const std::int64_t g = std::gcd(a.den, b.den);
    std::int64_t den = 0, left = 0, right = 0, num = 0;
    if (__builtin_mul_overflow(a.den / g, b.den, &den) || __builtin_mul_overflow(a.num, b.den / g, &left) ||
        __builtin_mul_overflow(b.num, a.den / g, &right) || __builtin_add_overflow(left, right, &num))
      return Fail();
    return Make(num, den);
  }
  Exact Subtract(const Exact& a, const Exact& b) { return Add(a, {-b.num, b.den}); }
  // Whether `a` lies less than one EDU from the whole time `edu`.
  bool Near(const Exact& a, std::int64_t edu) {
    const Exact d = Subtract(a, {edu, 1});
    return std::abs(d.num) < d.den;
  }

 private:
  Exact Fail() {
    overflow = true;
    return {};
  }
};

// What divisions a quarter an exact time needs to come out whole: the
// divisions must be a multiple of it. It is at least the denominator (the
// fraction is reduced), so a denominator past 32 bits needs more than any
// 32-bit divisions: that answers one past them.
std::int64_t Needed(const Exact& e) {
  if (e.den > kMaxDivisions) return kMaxDivisions + 1;
  const std::int64_t quarter = e.den * kEdusPerQuarter;
  return quarter / std::gcd(e.num, quarter);
}

// The elements of the part that the conversion reads and rewrites, gathered
// in one walk over the part (the DOM's descendants walk, one handle for the
// whole walk), each list in document order, and the part's time stream (its
// notes, backups, forwards and placed directions, measure by measure). The
// walk passes each node once (the part is large and mostly out of the
// caches by the time it is converted), and notes what the conversion asks
// of a duration's parent (its first `time-modification`, whether it has a
// `type`) while it passes the parent's children.
struct PartDurations {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Plain {
    dom::Node note;
    std::size_t duration;  // its first duration child, into `durations` (kNone: none)
  };
  // What a parent of durations holds: its first `time-modification` child,
  // whether it has a `type` child.
  struct Parent {
    dom::Node element;
    dom::Node modification;
    bool typed = false;
  };
  struct Duration {
    dom::Node element;
    std::size_t parent;  // into `parents`
    // Its number, once read (a note's duration is read for the shortest
    // note and again to be rescaled).
    std::optional<std::int32_t> value;
  };
  // One step of a measure's time stream, in document order: a measure
  // begins; a note (a chord's later note starts with the note before it),
  // `backup` or `forward` with its first duration; a direction's offset.
  enum class Step { Measure, Note, ChordNote, Backup, Forward, Offset };
  struct Event {
    Step step;
    std::size_t index;  // into `durations`, or into `offsets` for an offset
  };

  std::vector<Plain> plainNotes;       // measure/note without time-modification
  std::vector<dom::Node> tupletNotes;  // measure/note with time-modification
  std::vector<Duration> durations;     // any duration inside a measure
  std::vector<Parent> parents;         // the parents of `durations`
  std::vector<dom::Node> divisions;    // measure/attributes/divisions
  std::vector<dom::Node> sounds;       // any sound with divisions
  std::vector<dom::Node> offsets;      // the offset children of any direction
  std::vector<Event> stream;           // the measures' time streams

  explicit PartDurations(const dom::Node& part) {
    // One frame for each element on the way down to the node the walk is
    // at: frames[d] is the parent of the nodes at depth d + 1.
    std::vector<Frame> frames;
    frames.emplace_back(Level::Part, Kind::Other, false, part.isElement("direction"));
    auto walk = part.descendants();
    for (auto at = walk.begin(); at != walk.end(); ++at) {
      const auto depth = static_cast<std::size_t>(at.depth());
      while (frames.size() > depth) close(frames);
      const dom::Node& child = *at;
      // The name is read once and compared here: most elements of a part
      // are none of those sought.
      const std::string name = child.tagName();
      if (name.empty()) continue;  // not an element
      Frame& parent = frames.back();
      if (name == "duration") {
        if (parent.inMeasure) {
          if (parent.slot == kNone) {
            parent.slot = parents.size();
            parents.push_back({child.parentNode(), {}, false});
          }
          if (!parent.durationSeen) parent.duration = durations.size();
          durations.push_back({child, parent.slot, std::nullopt});
        }
        parent.durationSeen = true;
      } else if (name == "sound") {
        if (child.hasAttribute("divisions")) sounds.push_back(child);
      } else if (name == "offset") {
        if (parent.direction) offsets.push_back(child);
      } else if (name == "time-modification") {
        if (!parent.modification) parent.modification = child;
      } else if (name == "type") {
        parent.typed = true;
      } else if (name == "chord") {
        parent.chord = true;
      } else if (parent.level == Level::MeasureAttributes && name == "divisions") {
        divisions.push_back(child);
      }
      Level level = Level::Other;
      Kind kind = Kind::Other;
      if (parent.level == Level::Part && name == "measure") {
        level = Level::Measure;
        stream.push_back({Step::Measure, kNone});
      } else if (parent.level == Level::Measure) {
        if (name == "attributes") level = Level::MeasureAttributes;
        kind = name == "note"      ? Kind::Note
               : name == "backup"  ? Kind::Backup
               : name == "forward" ? Kind::Forward
               : name == "direction" ? Kind::Direction
                                     : Kind::Other;
      }
      Frame& own = frames.emplace_back(level, kind, parent.inMeasure || level == Level::Measure, name == "direction");
      if (kind == Kind::Note) own.note = child;
      own.offsetsFrom = offsets.size();
    }
    while (frames.size() > 1) close(frames);
  }

 private:
  enum class Level { Part, Measure, MeasureAttributes, Other };
  // What a child of a measure is to the time stream.
  enum class Kind { Note, Backup, Forward, Direction, Other };

  // An element on the way down, and what the walk saw of its children so
  // far.
  struct Frame {
    Frame(Level l, Kind k, bool measure, bool isDirection)
        : level(l), kind(k), inMeasure(measure), direction(isDirection) {}
    Level level;
    Kind kind;
    bool inMeasure;  // it stands in a measure of the part (or is one)
    bool direction;  // it is a direction
    dom::Node note;  // it is a note of a measure: the note
    std::size_t slot = kNone;  // its entry in `parents`, made at its first duration
    bool typed = false;
    bool chord = false;
    bool durationSeen = false;
    std::size_t duration = kNone;  // its first duration child, into `durations`
    std::size_t offsetsFrom = 0;   // the first of its offsets, into `offsets`
    dom::Node modification;        // its first time-modification child
  };

  // The walk has passed the last child of the innermost frame.
  void close(std::vector<Frame>& frames) {
    Frame& done = frames.back();
    if (done.slot != kNone) {
      parents[done.slot].modification = done.modification;
      parents[done.slot].typed = done.typed;
    }
    if (done.note) {
      if (done.modification)
        tupletNotes.push_back(done.note);
      else
        plainNotes.push_back({done.note, done.duration});
    }
    switch (done.kind) {
      case Kind::Note:
        if (done.duration != kNone) stream.push_back({done.chord ? Step::ChordNote : Step::Note, done.duration});
        break;
      case Kind::Backup:
      case Kind::Forward:
        if (done.duration != kNone)
          stream.push_back({done.kind == Kind::Backup ? Step::Backup : Step::Forward, done.duration});
        break;
      case Kind::Direction:
        for (std::size_t i = done.offsetsFrom; i < offsets.size(); ++i) stream.push_back({Step::Offset, i});
        break;
      case Kind::Other:
        break;
    }
    frames.pop_back();
  }
};

// The least common multiple of the tuplet numbers, held at the largest
// 32-bit number: past any shortest note, where the reduction does not apply.
std::int32_t Lcm(std::int32_t multiple, std::int32_t number) {
  return static_cast<std::int32_t>(std::min(std::lcm(std::int64_t{multiple}, std::int64_t{number}), kMaxDivisions));
}

// The divisions the reduction to the shortest note and the tuplets gives,
// or 1024 where its conditions keep the part as written.
std::int32_t ReducedDivisions(PartDurations& found) {
  std::int32_t shortest = 1024;
  std::int32_t multiple = 1;
  for (const PartDurations::Plain& note : found.plainNotes) {
    if (note.duration == PartDurations::kNone) continue;
    PartDurations::Duration& duration = found.durations[note.duration];
    duration.value = Number(duration.element);
    if (*duration.value < shortest) shortest = *duration.value;
  }
  for (const dom::Node& note : found.tupletNotes) {
    if (childElement(note, "type")) {
      const std::int32_t value = Written(note);
      if (value < shortest) shortest = value;
    } else if (dom::Node duration = childElement(note, "duration")) {
      if (const std::int32_t value = Number(duration); value < shortest) shortest = value;
    }
    const std::int32_t actual = Number(model::findPath(note, {"time-modification", "actual-notes"}));
    if (actual != 0) multiple = Lcm(multiple, actual);
    std::int32_t normal = Number(model::findPath(note, {"time-modification", "normal-notes"}));
    if (normal != 0) {
      while (normal % 2 == 0) normal /= 2;
      multiple = Lcm(multiple, normal);
    }
  }
  if (shortest % 2 != 0 || shortest % 5 == 0 || multiple >= shortest) return 1024;
  if (shortest > 128 && multiple < 8 && !found.offsets.empty()) shortest = 128;
  if (std::int64_t{1024} * multiple % shortest != 0) return 1024;
  return static_cast<std::int32_t>(std::int64_t{1024} * multiple / shortest);
}

// The exact time of every duration and offset of the part, in EDU.
struct ExactTimes {
  std::vector<Exact> durations;              // by `PartDurations::durations`
  std::vector<std::optional<Exact>> offsets;  // by `PartDurations::offsets`; none: not a number
  bool overflow = false;     // a time past 64 bits: no divisions express the part
  bool zeroActual = false;   // a tuplet note's time modification has 0 actual notes
};

// A duration as its element says, and for a note of a tuplet with a type
// its written value under the time modification, where that is the time
// the host gives it (within its unit of the written duration).
Exact DurationTime(PartDurations& found, PartDurations::Duration& duration, ExactMath& math, bool& zeroActual) {
  if (!duration.value) duration.value = Number(duration.element);
  const std::int32_t value = *duration.value;
  const PartDurations::Parent& parent = found.parents[duration.parent];
  if (!parent.modification || !parent.typed) return {value, 1};
  const std::int32_t normal = Number(childElement(parent.modification, "normal-notes"));
  const std::int32_t actual = Number(childElement(parent.modification, "actual-notes"));
  if (actual == 0) {
    zeroActual = true;
    return {value, 1};
  }
  const Exact tuplet = math.Make(std::int64_t{Written(parent.element)} * normal, actual);
  return math.Near(tuplet, value) ? tuplet : Exact{value, 1};
}

// Walks each measure's stream as a reader does: a note moves the time on by
// its exact duration; a `backup` or `forward` goes to the time it reaches
// as written (in EDU), and where the stream has been at that time before
// (the measure's start, a voice's start or end), to that exact time: its
// exact value is the distance. A direction's offset is likewise the exact
// distance from where the direction stands to the time it names; where a
// note of the measure, in any voice and written before or after the
// direction, starts at that written time, the time is that note's onset.
// The host holds a mark's place in whole EDU, so a mark under the second
// note of a triplet is held at 341, the note's onset rounded down: written
// as 341 EDU it would stand before the note.
ExactTimes ExactTimesOf(PartDurations& found) {
  ExactTimes out;
  ExactMath math;
  out.durations.reserve(found.durations.size());
  for (PartDurations::Duration& duration : found.durations)
    out.durations.push_back(DurationTime(found, duration, math, out.zeroActual));
  out.offsets.resize(found.offsets.size());
  for (std::size_t i = 0; i < found.offsets.size(); ++i) {
    const std::string text = found.offsets[i].text();
    if (rt::isNumeric(text)) out.offsets[i] = Exact{Number(found.offsets[i]), 1};
  }

  std::int64_t position = 0;  // as written, EDU
  Exact time;                 // exactly
  // The exact time at each written time the measure's stream has passed,
  // the latest kept.
  std::unordered_map<std::int64_t, Exact> passed;
  auto at = [&](std::int64_t edu) {
    const auto it = passed.find(edu);
    return it != passed.end() && math.Near(it->second, edu) ? it->second : Exact{edu, 1};
  };
  // The exact onset of the measure's notes at each written time (a whole
  // one where notes of two voices differ there), and the offsets that name
  // a written time, each with the exact time its direction stands at: they
  // are settled at the measure's end, when every onset is known.
  std::unordered_map<std::int64_t, Exact> onsets;
  struct Named {
    std::size_t offset;
    std::int64_t edu;
    Exact from;
  };
  std::vector<Named> named;
  auto settle = [&] {
    for (const Named& n : named) {
      const auto it = onsets.find(n.edu);
      if (it != onsets.end()) out.offsets[n.offset] = math.Subtract(it->second, n.from);
    }
    named.clear();
    onsets = std::unordered_map<std::int64_t, Exact>();
  };
  for (const PartDurations::Event& event : found.stream) {
    switch (event.step) {
      case PartDurations::Step::Measure:
        settle();
        position = 0;
        time = {};
        // A new table rather than a cleared one: clearing walks every
        // bucket the largest measure made.
        passed = std::unordered_map<std::int64_t, Exact>();
        passed[0] = time;
        break;
      case PartDurations::Step::Note:
        passed[position] = time;
        if (math.Near(time, position)) {
          const auto [onset, fresh] = onsets.try_emplace(position, time);
          if (!fresh && time.den == 1) onset->second = time;
        }
        position += *found.durations[event.index].value;
        time = math.Add(time, out.durations[event.index]);
        passed[position] = time;
        break;
      case PartDurations::Step::ChordNote:
        break;
      case PartDurations::Step::Backup:
      case PartDurations::Step::Forward: {
        const bool back = event.step == PartDurations::Step::Backup;
        const std::int64_t value = *found.durations[event.index].value;
        const std::int64_t reached = back ? position - value : position + value;
        Exact target = at(reached);
        Exact distance = back ? math.Subtract(time, target) : math.Subtract(target, time);
        if (distance.num <= 0 && value > 0) {
          distance = {value, 1};
          target = back ? math.Subtract(time, distance) : math.Add(time, distance);
        }
        out.durations[event.index] = distance;
        position = reached;
        time = target;
        passed[position] = time;
        break;
      }
      case PartDurations::Step::Offset:
        if (std::optional<Exact>& offset = out.offsets[event.index]) {
          const std::int64_t edu = position + offset->num;
          named.push_back({event.index, edu, time});
          offset = math.Subtract(at(edu), time);
        }
        break;
    }
  }
  settle();
  out.overflow = math.overflow;
  return out;
}

// Whether every time comes out whole at `divisions`.
bool WholeAt(const ExactTimes& times, std::int64_t divisions) {
  for (const Exact& e : times.durations)
    if (divisions % Needed(e) != 0) return false;
  for (const std::optional<Exact>& e : times.offsets)
    if (e && divisions % Needed(*e) != 0) return false;
  return true;
}

// The fewest divisions at which every time comes out whole; none past 32
// bits.
std::optional<std::int64_t> FewestDivisions(const ExactTimes& times) {
  std::int64_t divisions = 1;
  auto take = [&](const Exact& e) {
    divisions = std::lcm(divisions, Needed(e));
    return divisions <= kMaxDivisions;
  };
  for (const Exact& e : times.durations)
    if (!take(e)) return std::nullopt;
  for (const std::optional<Exact>& e : times.offsets)
    if (e && !take(*e)) return std::nullopt;
  return divisions;
}

// An exact time at `divisions` (a multiple of what it needs); none past 32
// bits.
std::optional<std::int64_t> Scaled(const Exact& e, std::int64_t divisions) {
  const std::int64_t needed = Needed(e);
  const std::int64_t quarter = e.den * kEdusPerQuarter;
  std::int64_t value = 0;
  if (__builtin_mul_overflow(e.num / (quarter / needed), divisions / needed, &value) || value > kMaxDivisions ||
      value < -kMaxDivisions)
    return std::nullopt;
  return value;
}

}  // namespace

void ConvertDurations(XmlPart& part) {
  Guard("ToXml ConvertDurations error ", Code(0x80040458), [&] {
    PartDurations found(part.Part());
    const std::int32_t reduced = ReducedDivisions(found);
    const ExactTimes times = ExactTimesOf(found);

    // The reduction where it is exact, else 1024 where that is (as a part
    // without tuplets is), else the fewest divisions that are.
    std::optional<std::int64_t> divisions;
    if (!times.overflow) {
      if (WholeAt(times, reduced))
        divisions = reduced;
      else if (WholeAt(times, 1024))
        divisions = 1024;
      else
        divisions = FewestDivisions(times);
    }
    std::vector<std::int64_t> durations, offsets;
    if (divisions) {
      durations.reserve(times.durations.size());
      for (const Exact& e : times.durations) {
        const std::optional<std::int64_t> v = Scaled(e, *divisions);
        if (!v) {
          divisions.reset();
          break;
        }
        durations.push_back(*v);
      }
    }
    if (divisions) {
      offsets.reserve(times.offsets.size());
      for (const std::optional<Exact>& e : times.offsets) {
        const std::optional<std::int64_t> v = e ? Scaled(*e, *divisions) : std::optional<std::int64_t>(0);
        if (!v) {
          divisions.reset();
          break;
        }
        offsets.push_back(*v);
      }
    }
    if (!divisions) {
      HoldMark({std::to_string(part.Number()), {}, {}},
               "no divisions of 32 bits express every duration exactly: the part keeps 1024 divisions a quarter, "
               "its tuplet notes rounded to them");
      return;
    }
    // At 1024 every time is the whole number written.
    if (*divisions == 1024) return;
    if (times.zeroActual) rt::raiseRuntime(rt::err::DivisionByZero);

    for (const dom::Node& element : found.divisions) Replace(element, *divisions);
    for (const dom::Node& sound : found.sounds) {
      dom::Node copy = sound.cloneNode(true);
      copy.setAttribute("divisions", std::to_string(*divisions));
      sound.parentNode().replaceChild(copy, sound);
    }
    for (std::size_t i = 0; i < durations.size(); ++i) Replace(found.durations[i].element, durations[i]);
    // An offset that comes out 0 goes; one that is no number stays.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      if (!times.offsets[i]) continue;
      const dom::Node& offset = found.offsets[i];
      if (offsets[i] != 0)
        Replace(offset, offsets[i]);
      else
        offset.parentNode().removeChild(offset);
    }
  });
}

}  // namespace trelmont::exporting
