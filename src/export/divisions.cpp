// Divisions: a written part counts 1024 divisions a quarter; at its end it
// is reduced to the fewest divisions that still express its shortest note
// and its tuplets exactly, and every duration, `sound` divisions and
// direction offset is rescaled. A part whose durations would not all stay
// whole numbers keeps 1024: rounding them would change what the measures
// add up to.
#include <cstdint>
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

// The first `name` child of any `middle` child, in document order.
dom::Node Grandchild(const dom::Node& parent, std::string_view middle, std::string_view name) {
  for (dom::Node m = parent.firstChild(); m; m = m.nextSibling())
    if (m.isElement(middle))
      if (dom::Node found = childElement(m, name)) return found;
  return {};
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
void Replace(dom::Node element, std::int64_t value) { element.setText(std::to_string(value)); }

// The elements of the part that the conversion reads and rewrites, gathered
// in one walk each over the part, in document order.
struct PartDurations {
  std::vector<dom::Node> plainNotes;   // measure/note without time-modification
  std::vector<dom::Node> tupletNotes;  // measure/note with time-modification
  std::vector<dom::Node> durations;    // any duration inside a measure
  std::vector<dom::Node> divisions;    // measure/attributes/divisions
  std::vector<dom::Node> sounds;       // any sound with divisions
  std::vector<dom::Node> offsets;      // the offset children of any direction

  explicit PartDurations(const dom::Node& part) {
    for (dom::Node measure = part.firstChild(); measure; measure = measure.nextSibling()) {
      if (!measure.isElement("measure")) continue;
      for (dom::Node child = measure.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement("note"))
          (childElement(child, "time-modification") ? tupletNotes : plainNotes).push_back(child);
        else if (child.isElement("attributes"))
          for (dom::Node d = child.firstChild(); d; d = d.nextSibling())
            if (d.isElement("divisions")) divisions.push_back(d);
      }
    }
    const std::vector<dom::NodeList> found = part.getElementsByTagNames({"duration", "sound", "offset"});
    for (const dom::Node& d : found[0])
      if (insideMeasure(part, d)) durations.push_back(d);
    for (const dom::Node& sound : found[1])
      if (sound.getAttribute("divisions")) sounds.push_back(sound);
    for (const dom::Node& offset : found[2])
      if (offset.parentNode().isElement("direction")) offsets.push_back(offset);
  }

  // Whether `node` stands, at any depth, in a measure of the part.
  static bool insideMeasure(const dom::Node& part, dom::Node node) {
    for (dom::Node up = node.parentNode(); up; node = up, up = up.parentNode())
      if (up == part) return node.isElement("measure");
    return false;
  }
};

}  // namespace

void ConvertDurations(XmlPart& part) {
  Guard("ToXml ConvertDurations error ", Code(0x80040458), [&] {
    const PartDurations found(part.Part());
    std::int32_t shortest = 1024;
    std::int32_t multiple = 1;

    for (const dom::Node& note : found.plainNotes)
      if (dom::Node duration = childElement(note, "duration"))
        if (const std::int32_t value = Number(duration); value < shortest) shortest = value;
    for (const dom::Node& note : found.tupletNotes) {
      if (childElement(note, "type")) {
        const std::int32_t value = Written(note);
        if (value < shortest) shortest = value;
      } else if (dom::Node duration = childElement(note, "duration")) {
        if (const std::int32_t value = Number(duration); value < shortest) shortest = value;
      }
      const std::int32_t actual = Number(Grandchild(note, "time-modification", "actual-notes"));
      if (actual != 0) multiple = LeastCommonMultiple(multiple, actual);
      std::int32_t normal = Number(Grandchild(note, "time-modification", "normal-notes"));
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
    for (const dom::Node& duration : found.durations) {
      const dom::Node parent = duration.parentNode();
      const dom::Node modification = childElement(parent, "time-modification");
      if (!modification || !childElement(parent, "type")) {
        durations.push_back({duration, std::int64_t{Number(duration)} * multiple, shortest});
        continue;
      }
      const std::int64_t written = std::int64_t{Written(parent)} * multiple;
      const std::int32_t normal = Number(childElement(modification, "normal-notes"));
      const std::int32_t actual = Number(childElement(modification, "actual-notes"));
      if (actual == 0) rt::raiseRuntime(rt::err::DivisionByZero);
      if (written % shortest != 0) return;
      const std::int32_t w = rt::checked32(written / shortest);
      durations.push_back({duration, std::int64_t{rt::checked32(std::int64_t{w} * normal)}, actual});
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
