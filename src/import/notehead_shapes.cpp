// Note-attached spanners: glissandos, slides, hammer-ons and pull-offs, from
// one note to another.
#include <string>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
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

}  // namespace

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
    if (tag == "glissando") table = &run.PendingGlissandos;
    else if (tag == "slide") table = &run.PendingSlides;
    else if (tag == "hammer-on") table = &run.PendingHammerOns;
    else if (tag == "pull-off") table = &run.PendingPullOffs;
    else return;

    const bool start = type == "start";
    if (NoteheadShapeData* record = PendingRecord(*table, number)) {
      NoteheadShapeData& r = *record;
      if (start) {
        r.ShapeType = tag == "glissando" ? 25 : 26;
        CheckShapeMismatch(run, r, tag, number, part.Measure(), false);
        r.StartInst = instrument;
        r.StartMeas = part.Measure();
        r.StartEntnum = entry.Entnum();
        r.StartElldur = entry.Elldur();
        r.StartNote = note;
        if (tag == "glissando" || tag == "slide") LineOfGlide(run, r, lineType, tag == "glissando");
        else LineOfTextLine(run, r, text, tag == "hammer-on");
        if (r.StopEntnum > 0) r.Ready = true;
      } else {
        CheckShapeMismatch(run, r, tag, number, part.Measure(), true);
        r.StopInst = instrument;
        r.StopMeas = part.Measure();
        r.StopEntnum = entry.Entnum();
        r.StopElldur = entry.Elldur();
        r.StopNote = note;
        if (r.StartEntnum > 0) r.Ready = true;
      }
      if (r.Ready) {
        LoadSmartShapeNotehead(run, r, tag);
        ClearNoteheadShapeData(r);
      }
    } else {
      SkipUnnumberedHalf(run, part, element, false, !start, number, instrument);
    }
    entry.Xef(static_cast<std::int16_t>(entry.Xef() | xef::SmartShapes));
  });
}

}  // namespace trelmont::importing
