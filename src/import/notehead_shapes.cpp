// Note-attached spanners: glissandos, slides, hammer-ons and pull-offs, from
// one note to another.
//
// The halves pair by number and time, as slurs do: a stop closes the open
// start of its kind and number at or before its note; a stop that closes
// none waits in its measure for a start at or before it, read later (a
// glissando from the lower staff to the upper one is written stop first). A
// half that never finds its other half is left out, and the log names the
// measure of the half it has.
#include <string>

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
  r.StartNumber.clear();
}

void ClearStop(NoteheadShapeData& r) {
  r.StopInst = r.StopMeas = r.StopNote = 0;
  r.StopEntnum = r.StopElldur = 0;
  r.StopNumber.clear();
}

// The halves of `r`, a `kind` ("glissando", ...), that found no partner,
// left out with a log line naming the measure of each.
void SkipStart(NoteheadShapeData& r, const XmlPart& part, const std::string& kind) {
  if (r.StartEntnum < 1) return;
  SkipMark({std::to_string(part.Number()), r.StartNumber, kind}, "its start has no stop");
  ClearStart(r);
}
void SkipStop(NoteheadShapeData& r, const XmlPart& part, const std::string& kind) {
  if (r.StopEntnum < 1) return;
  SkipMark({std::to_string(part.Number()), r.StopNumber, kind}, "its stop has no start");
  ClearStop(r);
}

// The shape of the start and stop held in `pair`; a hammer-on or pull-off
// for which no line could be made is left out, with a log line.
void WritePair(Run& run, NoteheadShapeData& pair, const XmlPart& part, const std::string& kind) {
  if (pair.ShapeType < 0) {
    SkipMark({std::to_string(part.Number()), pair.StartNumber, kind}, "the document has no line it can be drawn with");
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

}  // namespace

void EndOpenNoteheadShapes(Run& run, XmlPart& part) {
  Guard("FromXml LoadShapeDataNotehead error ", answers::Code(0x80040623), [&] {
    for (const Kind& kind : kKinds)
      for (NoteheadShapeData& r : run.*kind.table) {
        SkipStart(r, part, kind.tag);
        SkipStop(r, part, kind.tag);
      }
  });
}

void LoadShapeDataNotehead(Run& run, Entry& entry, const dom::Node& element, XmlPart& part, std::int16_t staff,
                           std::int16_t note) {
  Guard("FromXml LoadShapeDataNotehead error ", answers::Code(0x80040623), [&] {
    const std::int16_t instrument = FxSlotToInst(static_cast<std::int16_t>(part.StartSlot() + staff - 1), 0);
    const std::string tag = element.tagName();
    const std::string type = Attribute(element, "type");
    // A continuing line goes on: only a start or a stop is a half.
    if (Continues(type)) return;
    const std::optional<std::int16_t> numbered = SpannerNumber(element, part);
    if (!numbered) return;
    const std::int16_t number = *numbered;
    const std::string text = rt::trim(element.text(), rt::kWhiteSpace);
    const std::string lineType = Attribute(element, "line-type");

    PendingTable<NoteheadShapeData>* table = nullptr;
    for (const Kind& kind : kKinds)
      if (tag == kind.tag) table = &(run.*kind.table);
    if (!table) return;

    // Both halves mark their entries, whether or not a shape is written.
    entry.Xef(static_cast<std::int16_t>(entry.Xef() | xef::SmartShapes));
    const bool start = type == "start";
    NoteheadShapeData* record = PendingRecord(*table, number);
    if (!record) {
      SkipUnnumberedHalf(run, part, element, false, !start, number, instrument);
      return;
    }
    NoteheadShapeData& r = *record;
    const std::int16_t measure = part.Measure();
    // A stop waits only in its own measure: every later start is later in
    // time.
    if (r.StopEntnum > 0 && r.StopMeas != measure) SkipStop(r, part, tag);

    if (start) {
      if (r.StartEntnum >= 1) {
        CheckShapeMismatch(run, r, tag, number, measure, false);
        SkipStart(r, part, tag);
      }
      r.ShapeType = tag == "glissando" ? 25 : 26;
      r.StartInst = instrument;
      r.StartMeas = measure;
      r.StartEntnum = entry.Entnum();
      r.StartElldur = entry.Elldur();
      r.StartNote = note;
      r.StartNumber = part.MeasureNumber();
      if (tag == "glissando" || tag == "slide") LineOfGlide(run, r, lineType, tag == "glissando");
      else LineOfTextLine(run, r, text, tag == "hammer-on");
      // A stop read before it (in an earlier voice or staff) at or after its
      // note ends it.
      if (r.StopEntnum > 0 && Closes(r.StartMeas, r.StartElldur, r.StopMeas, r.StopElldur)) {
        WritePair(run, r, part, tag);
        ClearNoteheadShapeData(r);
      }
      return;
    }
    // This stop's half, held in `into`.
    auto holdStop = [&](NoteheadShapeData& into) {
      into.StopInst = instrument;
      into.StopMeas = measure;
      into.StopEntnum = entry.Entnum();
      into.StopElldur = entry.Elldur();
      into.StopNote = note;
      into.StopNumber = part.MeasureNumber();
    };
    if (r.StartEntnum > 0 && Closes(r.StartMeas, r.StartElldur, measure, entry.Elldur())) {
      // A stop still waiting in the record (for a start read later) stays.
      NoteheadShapeData pair = r;
      holdStop(pair);
      WritePair(run, pair, part, tag);
      ClearStart(r);
      return;
    }
    if (r.StopEntnum >= 1) {
      CheckShapeMismatch(run, r, tag, number, measure, true);
      SkipStop(r, part, tag);
    }
    holdStop(r);
  });
}

}  // namespace trelmont::importing
