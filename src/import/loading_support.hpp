#pragma once
// Small helpers the part loading shares: flag words as the host holds them,
// step letters, the octave shift of a staff, the log lines said once a part
// or once an import, and the log line for a text the code page cannot hold
// whole.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dom/dom.hpp"
#include "common/errors.hpp"
#include "common/held_text.hpp"
#include "common/skipped_marks.hpp"
#include "import/run.hpp"
#include "model/xml_part.hpp"
#include "model/element_access.hpp"
#include "runtime/codepage.hpp"
#include "runtime/error.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing::loading {

using model::childElement;
using model::childText;
using model::countChildren;
using model::attributeIs;
using model::childElements;
using model::findPath;
using model::firstDescendant;
using model::hasChild;

// A 16-bit flag word from its unsigned form (bit 15 included).
constexpr std::int16_t Bits16(std::uint32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
// A 16-bit flag word's bits as an unsigned word (bit 15 stays bit 15).
constexpr std::uint32_t Unsigned(std::int16_t v) { return static_cast<std::uint16_t>(v); }

// A step letter as the pitch procedures take it: trimmed, upper case.
inline std::string StepLetter(std::string_view text) {
  return rt::upper(rt::trim(text, rt::kWhiteSpace));
}

// Where a mark of `part`'s current measure stands, for `SkipMark`.
inline MarkPlace MarkAt(const XmlPart& part, std::string element) {
  return {std::to_string(part.Number()), part.MeasureNumber(), std::move(element)};
}

// "one figure", "3 figures": a count as a log line gives it.
inline std::string Counted(long count, std::string_view one, std::string_view many) {
  return (count == 1 ? std::string("one") : std::to_string(count)) + " " + std::string(count == 1 ? one : many);
}

// Counts `count` more of a kind a part may carry by the hundred, counted as
// the part is read: the part's one line of the kind (`kind`) stands at its
// earliest place (`place`, in host measure `measure`; a text repeat is read
// before the part's measures, not in their order) and is said with the
// part's other lines (`FoldMarks`), its text made then of the part's count
// by `text`. A line of marks left out (`leftOut`) is a warning and the
// summary counts each mark; else it is a notice.
template <class Text>
void Tally(Run&, std::string_view kind, const MarkPlace& place, std::int32_t measure, long count, bool leftOut,
           Text&& text) {
  FoldMarks(leftOut ? LogKind::Warning : LogKind::Notice, kind, place, measure, count, std::forward<Text>(text));
}
// The same at the current measure of `part`.
template <class Text>
void Tally(Run& run, std::string_view kind, const XmlPart& part, std::string element, long count, bool leftOut,
           Text&& text) {
  Tally(run, kind, MarkAt(part, std::move(element)), part.Measure(), count, leftOut, std::forward<Text>(text));
}

// A text the host holds in its code page, where a character the code page
// lacks becomes "?": the text is kept so. Outside the measures (the header,
// the part list) the log says it once for the text, naming the part where
// there is one and the element.
inline void NoteReplacedCharacters(const MarkPlace& place, std::string_view element, std::string_view text) {
  if (rt::throughAnsi(text) == text) return;
  const bool placed = !place.part.empty() || !place.measure.empty();
  HoldMark({place.part, place.measure, {}}, (placed ? "characters of the " : "Characters of the ") +
                                                std::string(element) + " outside code page " +
                                                std::to_string(rt::systemCodePage()) + " are held as \"?\"");
}
// In a part's measures, where a part may carry many such texts (a song's
// lyrics, a quartet's words in every part): once a part for each element,
// at its first measure, with the count of the part's texts that lost
// characters (`Tally`). `measure` is the host measure of `place`.
inline void NoteReplacedCharacters(Run& run, const MarkPlace& place, std::int32_t measure, std::string_view element,
                                   std::string_view text) {
  if (rt::throughAnsi(text) == text) return;
  const std::string name(element);
  Tally(run, "characters of the " + name, {place.part, place.measure, {}}, measure, 1, false, [name](long count) {
    return "characters outside code page " + std::to_string(rt::systemCodePage()) + " are held as \"?\" in the part's " +
           Counted(count, name + " text", name + " texts");
  });
}
inline void NoteReplacedCharacters(Run& run, const XmlPart& part, std::string_view element, std::string_view text) {
  NoteReplacedCharacters(run, MarkAt(part, {}), part.Measure(), element, text);
}

// A text longer than the host holds is kept cut to what it holds
// (`HostHeldText`): the log says so for the text, naming the part, the
// measure and the element.
inline void NoteCutText(const XmlPart& part, std::string_view element, std::string_view text) {
  if (HostHoldsText(text)) return;
  std::size_t characters = 0;
  for (const char c : HostHeldText(text)) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  HoldMark(MarkAt(part, {}),
           "the " + std::string(element) + " text is longer than the host holds (" + std::to_string(kHostTextBytes) +
               " bytes) and is cut after its first " + std::to_string(characters) + " characters");
}

// A mark held in another form, of a kind a score may carry by the hundred
// (a chord symbol's own text): the log names the kind once an import, at its
// first place, rather than once a mark.
inline void HoldOnce(Run& run, std::string_view kind, const MarkPlace& place, std::string_view text) {
  if (run.NamedOnce.emplace(kind).second) HoldMark(place, text);
}

// Left out, of a kind a part may carry by the hundred (figured bass, a
// note's own loudness): `why` makes the line's text of the part's count,
// which the part's lines count as they meet each (`marks` of them here).
template <class Why>
void SkipCountedInPart(const XmlPart& part, std::string element, Why&& why, long marks = 1) {
  const MarkPlace place = MarkAt(part, std::move(element));
  FoldMarks(LogKind::Warning, "counted " + place.element, place, part.Measure(), marks, std::forward<Why>(why));
}
// The same, held in another form (a direction the score shows only on the
// top staff, held on its own): a notice. `kind` tells the part's lines apart.
template <class Text>
void HoldCountedInPart(std::string_view kind, const XmlPart& part, Text&& text) {
  FoldMarks(LogKind::Notice, "counted " + std::string(kind), MarkAt(part, {}), part.Measure(), 1,
            std::forward<Text>(text));
}

// The attribute's value, "" when absent.
inline std::string Attribute(const dom::Node& element, std::string_view name) {
  return element ? element.getAttribute(name).value_or("") : std::string();
}

// The octave shift of staff `staff` (1-based); a staff outside the part is a
// subscript error.
inline StaffOctaveShift& OctaveShiftOf(Run& run, std::int16_t staff) {
  if (staff < 1 || static_cast<std::size_t>(staff) > run.OctaveShift.size()) rt::raiseRuntime(rt::err::Subscript);
  return run.OctaveShift[static_cast<std::size_t>(staff - 1)];
}
// The octaves added to staff `staff` at `start` in the part's measure by an
// open octave shift.
inline std::int16_t OctaveShiftOf(Run& run, std::int16_t staff, const XmlPart& part, std::int32_t start) {
  return OctaveShiftOf(run, staff).At(part.Measure(), start);
}

inline Run::TupletState& TupletOf(Run& run, std::int16_t staff, std::int16_t layer) {
  if (staff < 1 || static_cast<std::size_t>(staff) > run.Tuplets.size() || layer < 0 || layer > 3)
    rt::raiseRuntime(rt::err::Subscript);
  return run.Tuplets[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(layer)];
}

inline std::vector<Run::GivenStem>& StemsLeftToLayerOf(Run& run, std::int16_t staff, std::int16_t layer) {
  if (staff < 1 || static_cast<std::size_t>(staff) > run.StemsLeftToLayer.size() || layer < 0 || layer > 3)
    rt::raiseRuntime(rt::err::Subscript);
  return run.StemsLeftToLayer[static_cast<std::size_t>(staff - 1)][static_cast<std::size_t>(layer)];
}

}  // namespace trelmont::importing::loading
