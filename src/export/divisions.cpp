// Divisions: a written part counts 1024 divisions a quarter; at its end it
// is reduced to the fewest divisions that still express its shortest note
// and its tuplets exactly, and every duration, `sound` divisions and
// direction offset is rescaled. A part whose durations would not all stay
// whole numbers keeps 1024: rounding them would change what the measures
// add up to.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/durations.hpp"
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

// One duration to rescale: its element, and the value it gets as a ratio
// numerator / denominator (whole when the denominator divides it).
struct Scaled {
  dom::Node element;
  std::int64_t numerator;
  std::int64_t denominator;
};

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

// The elements of the part that the conversion reads and rewrites, gathered
// in one walk over the part (the DOM's descendants walk, one handle for the
// whole walk), each list in document order. The walk passes each node once
// (the part is large and mostly out of the caches by the time it is
// converted), and notes what the conversion asks of a duration's parent (its
// first `time-modification`, whether it has a `type`) while it passes the
// parent's children.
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

  std::vector<Plain> plainNotes;       // measure/note without time-modification
  std::vector<dom::Node> tupletNotes;  // measure/note with time-modification
  std::vector<Duration> durations;     // any duration inside a measure
  std::vector<Parent> parents;         // the parents of `durations`
  std::vector<dom::Node> divisions;    // measure/attributes/divisions
  std::vector<dom::Node> sounds;       // any sound with divisions
  std::vector<dom::Node> offsets;      // the offset children of any direction

  explicit PartDurations(const dom::Node& part) {
    // One frame for each element on the way down to the node the walk is
    // at: frames[d] is the parent of the nodes at depth d + 1.
    std::vector<Frame> frames;
    frames.emplace_back(Level::Part, false, part.isElement("direction"));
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
      } else if (parent.level == Level::MeasureAttributes && name == "divisions") {
        divisions.push_back(child);
      }
      Level level = Level::Other;
      if (parent.level == Level::Part && name == "measure")
        level = Level::Measure;
      else if (parent.level == Level::Measure && name == "attributes")
        level = Level::MeasureAttributes;
      Frame& own = frames.emplace_back(level, parent.inMeasure || level == Level::Measure, name == "direction");
      if (frames[frames.size() - 2].level == Level::Measure && name == "note") own.note = child;
    }
    while (frames.size() > 1) close(frames);
  }

 private:
  enum class Level { Part, Measure, MeasureAttributes, Other };

  // An element on the way down, and what the walk saw of its children so
  // far.
  struct Frame {
    Frame(Level l, bool measure, bool isDirection) : level(l), inMeasure(measure), direction(isDirection) {}
    Level level;
    bool inMeasure;  // it stands in a measure of the part (or is one)
    bool direction;  // it is a direction
    dom::Node note;  // it is a note of a measure: the note
    std::size_t slot = kNone;  // its entry in `parents`, made at its first duration
    bool typed = false;
    bool durationSeen = false;
    std::size_t duration = kNone;  // its first duration child, into `durations`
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
    frames.pop_back();
  }
};

}  // namespace

void ConvertDurations(XmlPart& part) {
  Guard("ToXml ConvertDurations error ", Code(0x80040458), [&] {
    PartDurations found(part.Part());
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
      if (actual != 0) multiple = LeastCommonMultiple(multiple, actual);
      std::int32_t normal = Number(model::findPath(note, {"time-modification", "normal-notes"}));
      if (normal != 0) {
        while (normal % 2 == 0) normal /= 2;
        multiple = LeastCommonMultiple(multiple, normal);
      }
    }

    if (shortest % 2 != 0 || shortest % 5 == 0 || multiple >= shortest) return;
    if (shortest > 128 && multiple < 8 && !found.offsets.empty()) shortest = 128;
    if (1024LL * multiple % shortest != 0) return;
    const auto divisions = static_cast<std::int32_t>(1024LL * multiple / shortest);

    // Every duration first: the part is rescaled only when all come out whole.
    std::vector<Scaled> durations;
    for (const PartDurations::Duration& duration : found.durations) {
      const PartDurations::Parent& parent = found.parents[duration.parent];
      const dom::Node& modification = parent.modification;
      if (!modification || !parent.typed) {
        const std::int32_t value = duration.value ? *duration.value : Number(duration.element);
        durations.push_back({duration.element, std::int64_t{value} * multiple, shortest});
        continue;
      }
      const std::int64_t written = std::int64_t{Written(parent.element)} * multiple;
      const std::int32_t normal = Number(childElement(modification, "normal-notes"));
      const std::int32_t actual = Number(childElement(modification, "actual-notes"));
      if (actual == 0) rt::raiseRuntime(rt::err::DivisionByZero);
      if (written % shortest != 0) return;
      const std::int32_t w = rt::checked32(written / shortest);
      durations.push_back({duration.element, std::int64_t{rt::checked32(std::int64_t{w} * normal)}, actual});
    }
    for (const Scaled& d : durations)
      if (d.numerator % d.denominator != 0) return;

    for (const dom::Node& element : found.divisions) Replace(element, divisions);
    for (const dom::Node& sound : found.sounds) {
      dom::Node copy = sound.cloneNode(true);
      copy.setAttribute("divisions", std::to_string(divisions));
      sound.parentNode().replaceChild(copy, sound);
    }
    for (const Scaled& d : durations) Replace(d.element, d.numerator / d.denominator);
    // Offsets only place a direction: they are rounded, and one that comes
    // out 0 goes.
    for (const dom::Node& offset : found.offsets) {
      if (!rt::isNumeric(offset.text())) continue;
      const std::int32_t value = rt::toInt32(static_cast<double>(Number(offset)) / shortest * multiple);
      if (value != 0)
        Replace(offset, value);
      else
        offset.parentNode().removeChild(offset);
    }
  });
}

}  // namespace trelmont::exporting
