// Note-attached spanners: glissandos, slides, hammer-ons and pull-offs, from
// one note to another.
//
// The halves pair by number and time, as slurs do: a measure's halves are
// taken in time order (`PairLineHalves`), so a stop closes the open start
// of its kind and number, which may stand in a later voice or staff than
// the stop (a glissando from the lower staff to the upper one is written
// stop first). A half that never finds its other half is left out, and the
// log names the measure of the half it has.
#include <optional>
#include <string>
#include <utility>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/skipped_marks.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "import/spanners.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/frames.hpp"
#include "records/options.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

using loading::Attribute;

namespace {

// A glissando's or slide's line: the document's line of the kind unless the
// element asks for another line type that the document has a line of.
void LineOfGlide(Run& run, NoteheadShapeData& r, std::string lineType, bool glissando) {
  if (lineType.empty()) lineType = glissando ? "wavy" : "solid";
  const Catalogues& c = run.Definitions;
  const std::int16_t documentLine =
      c.LineSettings ? (glissando ? c.LineSettings->GlissandoStyle() : c.LineSettings->TabSlideStyle()) : 0;
  r.SsLineStyleID = documentLine;
  if (lineType == (glissando ? c.GlissandoLineName : c.TabSlideLineName)) return;
  std::int16_t other = 0;
  if (lineType == "solid") other = c.SolidLine;
  else if (lineType == "dashed") other = c.DashedLine;
  else if (lineType == "wavy") other = c.WavyLine;
  else if (lineType == "dotted") other = c.DottedLine;
  if (other > 0) r.SsLineStyleID = other;
}

// A hammer-on's or pull-off's line carries its text; the first one made
// also serves every later one without text.
void LineOfTextLine(Run& run, NoteheadShapeData& r, const std::string& text, bool hammerOn) {
  std::int16_t& plain = hammerOn ? run.Definitions.HammerOnLine : run.Definitions.PullOffLine;
  const std::string prefix = hammerOn ? "hammer-on-" : "pull-off-";
  if (plain == 0) {
    const std::int16_t number = CustomLineNumber(run, prefix + (text.empty() ? (hammerOn ? "H" : "P") : text));
    if (number > 0) {
      plain = number;
      r.SsLineStyleID = plain;
    } else {
      r.ShapeType = -1;  // the pair is dropped when it completes
    }
  } else if (text.empty()) {
    r.SsLineStyleID = plain;
  } else {
    const std::int16_t number = CustomLineNumber(run, prefix + text);
    r.SsLineStyleID = number > 0 ? number : plain;
  }
}

void ClearStart(NoteheadShapeData& r) {
  r.ShapeType = -1;
  r.StartInst = r.StartMeas = r.StartNote = 0;
  r.StartEntnum = r.StartElldur = 0;
  r.SsLineStyleID = 0;
  r.Placement.clear();
  r.StartNumber.clear();
}

// The start of `r`, a `kind` ("glissando", ...), that found no stop, left
// out with a log line naming its measure.
void SkipStart(NoteheadShapeData& r, const XmlPart& part, const std::string& kind) {
  if (r.StartEntnum < 1) return;
  SkipMark({std::to_string(part.Number()), r.StartNumber, kind, r.StartMeas}, "its start has no stop");
  ClearStart(r);
}

// The shape of the start and stop held in `pair`; a hammer-on or pull-off
// for which no line could be made is left out, with a log line.
void WritePair(Run& run, NoteheadShapeData& pair, const XmlPart& part, const std::string& kind) {
  if (pair.ShapeType < 0) {
    SkipMark({std::to_string(part.Number()), pair.StartNumber, kind, pair.StartMeas}, "the document has no line it can be drawn with");
    return;
  }
  LoadSmartShapeNotehead(run, pair, kind);
}

struct Kind {
  PendingTable<NoteheadShapeData> Run::*table;
  const char* tag;
};
constexpr Kind kKinds[] = {{&Run::PendingGlissandos, "glissando"},
                           {&Run::PendingSlides, "slide"},
                           {&Run::PendingHammerOns, "hammer-on"},
                           {&Run::PendingPullOffs, "pull-off"}};

// One half as read, on note `note` of its entry.
struct NoteheadHalf : EntryHalf {
  std::string tag, lineType, text, placement;
  std::int16_t note = 0;
};

// Takes `h` into the record of its kind and number: a start opens it, a
// stop closes the start open there; a `lone` stop closes none.
void TakeNoteheadHalf(Run& run, XmlPart& part, const NoteheadHalf& h, NoteheadShapeData& r, bool lone) {
  Guard("FromXml LoadShapeDataNotehead error ", answers::Code(0x80040623), [&] {
    if (h.start) {
      if (r.StartEntnum >= 1) {
        CheckShapeMismatch(run, r, h.tag, h.number, h.measure, false);
        SkipStart(r, part, h.tag);
      }
      r.ShapeType = h.tag == "glissando" ? 25 : 26;
      PlaceStart(r, h);
      r.StartNote = h.note;
      r.Placement = h.placement;
      if (h.tag == "glissando" || h.tag == "slide") LineOfGlide(run, r, h.lineType, h.tag == "glissando");
      else LineOfTextLine(run, r, h.text, h.tag == "hammer-on");
      return;
    }
    if (lone || r.StartEntnum < 1) {
      SkipMark({std::to_string(part.Number()), h.measureNumber, h.tag}, "its stop has no start");
      return;
    }
    NoteheadShapeData pair = r;
    PlaceStop(pair, h);
    pair.StopNote = h.note;
    if (pair.Placement.empty()) pair.Placement = h.placement;
    WritePair(run, pair, part, h.tag);
    ClearStart(r);
  });
}

}  // namespace

void EndOpenNoteheadShapes(Run& run, XmlPart& part) {
  Guard("FromXml LoadShapeDataNotehead error ", answers::Code(0x80040623), [&] {
    for (const Kind& kind : kKinds)
      for (NoteheadShapeData& r : run.*kind.table) SkipStart(r, part, kind.tag);
  });
}

void LoadShapeDataNotehead(Run& run, Entry& entry, const dom::Node& element, XmlPart& part, std::int16_t staff,
                           std::int16_t note) {
  Guard("FromXml LoadShapeDataNotehead error ", answers::Code(0x80040623), [&] {
    NoteheadHalf h;
    h.instrument = FxSlotToInst(static_cast<std::int16_t>(part.StartSlot() + staff - 1), 0);
    h.tag = element.tagName();
    const std::string type = Attribute(element, "type");
    // A continuing line goes on: only a start or a stop is a half.
    if (Continues(type)) return;
    const std::optional<std::int16_t> numbered = SpannerNumber(element, part);
    if (!numbered) return;
    h.number = *numbered;
    h.text = rt::trim(element.text(), rt::kWhiteSpace);
    h.lineType = Attribute(element, "line-type");
    // A hammer-on's or pull-off's letter has a side; a glissando or slide
    // joins its notes.
    if (h.tag == "hammer-on" || h.tag == "pull-off") h.placement = Attribute(element, "placement");

    PendingTable<NoteheadShapeData>* table = nullptr;
    for (const Kind& kind : kKinds)
      if (h.tag == kind.tag) table = &(run.*kind.table);
    if (!table) return;

    // Both halves mark their entries, whether or not a shape is written.
    entry.Xef(static_cast<std::int16_t>(entry.Xef() | xef::SmartShapes));
    h.start = type == "start";
    NoteheadShapeData* r = PendingRecord(*table, h.number);
    if (!r) {
      SkipUnnumberedHalf(run, part, element, false, !h.start, h.number, h.instrument);
      return;
    }
    h.measure = part.Measure();
    h.measureNumber = part.MeasureNumber();
    h.voice = SpannerVoice(element);
    h.entnum = entry.Entnum();
    h.elldur = entry.Elldur();
    h.note = note;
    if (entry.Ef() & ef::Grace) h.grace = entry.Entnum();
    HoldEntryHalf(run, *r, h, [r] { return r->StartEntnum >= 1; },
                  [&run, &part, r, h](bool lone) { TakeNoteheadHalf(run, part, h, *r, lone); });
  });
}

}  // namespace trelmont::importing
