// Numbers of a part that the host's 16-bit fields cannot hold: the count of
// staves, a clef's line and octave change, a time's beats and beat type, a
// transposition's steps and the alterations of a chord symbol's root and
// bass. Several procedures read each of them, the first
// already while the staff slots are counted, so the part leaves out each
// mark whose number does not fit before anything reads it. One log line
// names the mark, and the rest of the part is read as if it were not there.
#include <optional>
#include <string>
#include <vector>

#include "common/skipped_marks.hpp"
#include "import/measure_pass.hpp"
#include "import/procedures.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"

namespace trelmont::importing {

namespace {

// Where an element of the part stands: the part, the measure that holds it.
MarkPlace PlaceOf(const XmlPart& part, const dom::Node& element) {
  dom::Node measure = element.parentNode();
  while (measure && !measure.isElement("measure")) measure = measure.parentNode();
  return {std::to_string(part.Number()), measure ? measure.getAttribute("number").value_or("") : std::string(),
          element.nodeName()};
}

// Whether every one of the named children of `mark` that is there reads as
// a 16-bit number; the first that does not is logged.
bool ChildNumbersFit(const dom::Node& mark, std::initializer_list<const char*> names, const MarkPlace& place) {
  for (const char* name : names)
    if (const dom::Node child = model::childElement(mark, name); child && !MarkNumber(child.text(), place, name))
      return false;
  return true;
}

// Whether every `child` of each `within` child of `mark` reads as a 16-bit
// number (the alteration of a chord symbol's `root` or `bass`).
bool GrandchildNumbersFit(const dom::Node& mark, const char* within, const char* name, const MarkPlace& place) {
  for (const dom::Node& holder : model::childElements(mark, within))
    if (!ChildNumbersFit(holder, {name}, place)) return false;
  return true;
}

void LeaveOut(const dom::Node& mark) { mark.parentNode().removeChild(mark); }

}  // namespace

void DropUnreadableNumbers(const Run& run, const XmlPart& part) {
  const dom::Node element = part.Part();
  if (!element) return;
  const std::vector<dom::NodeList> found =
      element.getElementsByTagNames({"staves", "clef", "time", "transpose", "harmony"});

  for (const dom::Node& staves : found[0]) {
    const MarkPlace place = PlaceOf(part, staves);
    const std::string text = staves.text();
    const std::optional<std::int16_t> count = MarkNumber(text, place, "staves");
    // The part keeps the staves its other notes and marks name.
    if (count && *count > XmlPart::kMostStaves)
      SkipMark(place,
               "staves \"" + text + "\" is more than a part holds (" + std::to_string(XmlPart::kMostStaves) + ")");
    if (!count || *count > XmlPart::kMostStaves) LeaveOut(staves);
  }
  // A clef or transposition left out: the staff keeps the one before it.
  for (const dom::Node& clef : found[1])
    if (!ChildNumbersFit(clef, {"line", "clef-octave-change"}, PlaceOf(part, clef))) LeaveOut(clef);
  // A time left out: the measure keeps the time before it, and its notes
  // give its length.
  for (const dom::Node& time : found[2])
    if (!TimeFitsHost(run, time, PlaceOf(part, time))) LeaveOut(time);
  for (const dom::Node& transpose : found[3])
    if (!ChildNumbersFit(transpose, {"diatonic", "chromatic", "octave-change"}, PlaceOf(part, transpose)))
      LeaveOut(transpose);
  for (const dom::Node& harmony : found[4]) {
    const MarkPlace place = PlaceOf(part, harmony);
    if (!GrandchildNumbersFit(harmony, "root", "root-alter", place) ||
        !GrandchildNumbersFit(harmony, "bass", "bass-alter", place))
      LeaveOut(harmony);
  }
}

}  // namespace trelmont::importing
