// The part writer: one part measure by measure, with the per-part state of
// the writers set up afresh, progress and cancel after every measure, and
// the divisions, voices and instruments settled at the end. A failure names
// the part and the measure.
#include <string>

#include "common/format.hpp"
#include "common/skipped_marks.hpp"
#include "export/note_stream.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "export/steps.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/staff_spec.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

constexpr std::int32_t kUserCancel = Code(0x80040343);
constexpr std::int32_t kForeignFailure = Code(0x80040344);
constexpr std::int32_t kPartMessage = 157;

bool Has(std::int32_t field, std::int32_t bit) { return (field & bit) != 0; }

void ResetPartState(Run& run, XmlPart& part, std::int16_t staves) {
  const auto n = static_cast<std::size_t>(staves < 0 ? 0 : staves);
  run.VerseWordOpen.assign(1, false);
  run.ChorusWordOpen.assign(1, false);
  run.SectionWordOpen.assign(1, false);
  run.OctaveShift.assign(n, {});
  run.TrillOpen.assign(n, std::string());
  run.OpenMeasureStyle.assign(n, std::string());
  run.Display.assign(n, Run::StaffDisplay{});
  for (auto& kind : run.SpannerSlots) kind.fill(Run::OutputShapeData{});
  run.Ties.clear();
  if (run.FinaleVersion < 2003) return;
  for (std::int16_t s = 1; s <= staves; ++s) {
    const auto spec = part.StaffSpecs(s);
    if (!spec) continue;
    const std::int16_t more = spec->MoreFlags();
    Run::StaffDisplay& d = run.Display[static_cast<std::size_t>(s - 1)];
    d.StemsShown = Has(more, StaffSpec::kStemsShown);
    d.BeamsShown = Has(more, StaffSpec::kStemsShown) && Has(more, StaffSpec::kBeamsShown);
    d.DotsShown = Has(more, StaffSpec::kDotsShown);
    d.RestsShown = Has(more, StaffSpec::kRestsShown);
    d.TiesShown = Has(more, StaffSpec::kTiesShown);
    d.TupletsShown = Has(spec->Flag(), StaffSpec::kTablature) ? Has(more, StaffSpec::kTabTuplets) : true;
    d.StemsForcedUp = Has(more, StaffSpec::kStemsUp);
    d.StemsForcedDown = Has(more, StaffSpec::kStemsDown);
  }
}

// The next `measure` child after `previous` (the first with a null one).
dom::Node NextMeasure(const dom::Node& part, const dom::Node& previous) {
  for (dom::Node n = previous ? previous.nextSibling() : part.firstChild(); n; n = n.nextSibling())
    if (n.nodeType() == dom::NodeType::Element && n.nodeName() == "measure") return n;
  return {};
}

}  // namespace

void LoadPart(Run& run, std::int16_t p, Steps& steps) {
  XmlPart& part = run.Part(p);
  std::int32_t counter = 1;
  bool cancelled = false;
  // The part's lines, said when its writing ends, each kind once.
  PartLines lines(std::to_string(part.Number()));
  GuardSaving(
      "ToXml LoadPart error ", kForeignFailure,
      [&] {
        const std::int16_t staves = part.Staves();
        part.Measure(1);
        part.MeasureNumber("1");
        ResetPartState(run, part, staves);
        dom::Node measure;
        for (std::int32_t m = 1; m <= run.MeasureCount; ++m) {
          counter = m;
          part.Measure(static_cast<std::int16_t>(m));
          part.MeasureNumber(std::to_string(m));
          lines.At(m);
          measure = NextMeasure(part.Part(), measure);
          LoadMeasure(run, part, measure);
          if (!run.MassEdit.Progress(staves, part.StartStaff(), part.Measure(), -1)) {
            cancelled = true;
            return;
          }
        }
        counter = std::int32_t{run.MeasureCount} + 1;
        steps.ConvertDurations(run, part);
        part.OptimizeVoices();
        PruneInstruments(part);
      },
      [&](const rt::Error& e) -> bool {
        const std::string message = FormatResString(kPartMessage, {std::to_string(p), std::to_string(counter)});
        if (e.source() != kSource) throw rt::Error(kForeignFailure, std::string(kSource), message);
        if (e.description() == kInternalError) throw rt::Error(e.number(), std::string(kSource), message);
        throw e;
      });
  // The user's stop passes no handler: the run ends it quietly.
  if (cancelled) throw rt::Error(kUserCancel, std::string(kSource), "User cancelled");
}

}  // namespace trelmont::exporting
