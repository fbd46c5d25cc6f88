#include "import/spanners.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/format.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "model/xml_part.hpp"
#include "model/custom_lines.hpp"
#include "records/answers.hpp"
#include "runtime/error.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::importing {

void ClearEntryShapeData(EntryShapeData& record) { record = EntryShapeData{}; }

void ClearNoteheadShapeData(NoteheadShapeData& record) { record = NoteheadShapeData{}; }

void ClearMeasureShapeData(MeasureShapeData& record) {
  MeasureShapeData cleared;
  cleared.StartEndPtY = record.StartEndPtY;
  cleared.StopEndPtY = record.StopEndPtY;
  record = cleared;
}

MeasureShapeData& TrillRecord(Run& run, std::int16_t staff) {
  if (staff < 1 || static_cast<std::size_t>(staff) > run.PendingTrills.size()) rt::raiseRuntime(rt::err::Subscript);
  return run.PendingTrills[static_cast<std::size_t>(staff - 1)];
}

void BeginPartSpanners(Run& run, std::int16_t staves) {
  // Every staff's trill record starts free, whatever the number of staves:
  // a stop that never had a start then writes nothing.
  run.PendingTrills.assign(static_cast<std::size_t>(staves < 0 ? 0 : staves), MeasureShapeData{});
  for (auto* table : {&run.PendingWedges, &run.PendingDashes, &run.PendingBrackets, &run.PendingOctaveShifts})
    for (MeasureShapeData& r : *table) ClearMeasureShapeData(r);
  run.LineHalves.clear();
}

void EndPartSpanners(Run& run) {
  for (EntryShapeData& r : run.PendingSlurs) ClearEntryShapeData(r);
  for (auto* table : {&run.PendingGlissandos, &run.PendingSlides, &run.PendingHammerOns, &run.PendingPullOffs})
    for (NoteheadShapeData& r : *table) ClearNoteheadShapeData(r);
  for (auto* table : {&run.PendingWedges, &run.PendingDashes, &run.PendingBrackets, &run.PendingOctaveShifts})
    for (MeasureShapeData& r : *table) ClearMeasureShapeData(r);
  for (MeasureShapeData& r : run.PendingTrills) ClearMeasureShapeData(r);
  run.LineHalves.clear();
}

void HoldLineHalf(Run& run, LineHalf half) { run.LineHalves.push_back(std::move(half)); }

namespace {

// The halves of one kind and number in time order, when that order pairs
// them all (see `PairLineHalves`), else none.
std::optional<std::vector<LineHalf*>> InTimeOrder(const std::vector<LineHalf*>& halves) {
  std::vector<LineHalf*> sorted = halves;
  std::stable_sort(sorted.begin(), sorted.end(), [](const LineHalf* a, const LineHalf* b) {
    return std::tie(a->Time, a->Grace, a->Is) < std::tie(b->Time, b->Grace, b->Is);
  });
  bool open = halves.front()->Open();
  for (const LineHalf* h : sorted) {
    if (h->Is == LineHalf::Continue) continue;
    if ((h->Is == LineHalf::Start) == open) return std::nullopt;
    open = !open;
  }
  return sorted;
}

// The halves of one kind and number taken in the file's order.
void TakeInFileOrder(const std::vector<LineHalf*>& halves) {
  // The start open here (none before the first start of the measure, whose
  // open start, if any, came earlier), and a stop that closed none.
  const LineHalf* open = nullptr;
  bool openBefore = halves.front()->Open();
  LineHalf* waiting = nullptr;
  auto closes = [](const LineHalf* start, const LineHalf* stop) { return !start || start->Time <= stop->Time; };
  for (LineHalf* h : halves) {
    if (h->Is == LineHalf::Continue) {
      h->Take(false);
    } else if (h->Is == LineHalf::Start) {
      h->Take(false);
      open = h;
      openBefore = false;
      if (waiting && closes(h, waiting)) {
        waiting->Take(false);
        waiting = nullptr;
        open = nullptr;
      }
    } else if ((open || openBefore) && closes(open, h)) {
      h->Take(false);
      open = nullptr;
      openBefore = false;
    } else {
      if (waiting) waiting->Take(true);
      waiting = h;
    }
  }
  if (waiting) waiting->Take(true);
}

}  // namespace

void PairLineHalves(Run& run) {
  std::vector<LineHalf> held;
  held.swap(run.LineHalves);
  // The halves of each kind and number, in the file's order; the kinds and
  // numbers in the order the file first names them.
  std::vector<std::vector<LineHalf*>> lines;
  std::map<const void*, std::size_t> lineOf;
  for (LineHalf& h : held) {
    const auto [at, added] = lineOf.emplace(h.Line, lines.size());
    if (added) lines.emplace_back();
    lines[at->second].push_back(&h);
  }
  for (const std::vector<LineHalf*>& halves : lines) {
    if (const auto sorted = InTimeOrder(halves)) {
      for (LineHalf* h : *sorted) h->Take(false);
    } else {
      TakeInFileOrder(halves);
    }
  }
}

bool TrillLineOpen(Run& run, std::int16_t staff) { return TrillRecord(run, staff).ShapeType != 0; }

void EndOpenTrillLines(Run& run, XmlPart& part) {
  const std::int16_t measure = part.Measure();
  if (measure < 1) return;
  for (std::size_t i = 0; i < run.PendingTrills.size(); ++i) {
    // Free records are -1 or 0; a started line has its shape type.
    if (run.PendingTrills[i].ShapeType <= 0) continue;
    const auto staff = static_cast<std::int16_t>(i + 1);
    const std::int16_t instrument = FxSlotToInst(rt::checked16(part.StartSlot() + staff - 1), 0);
    LoadShapeDataMeasure(run, dom::Node(), dom::Node(), part, staff, FxGetMeasureDuration(instrument, measure), "",
                         0);
  }
}

namespace {

// The second message and the third text of a warning case.
struct WarningTexts {
  std::int32_t second;
  std::int32_t third;
};

WarningTexts TextsOf(std::int32_t first) {
  return first == 190 || first == 193 ? WarningTexts{191, 192} : WarningTexts{197, 198};
}

}  // namespace

void ShowShapeWarning(Run& run, std::int32_t first, std::int16_t number, std::int16_t earlierMeasure,
                      std::int16_t earlierInst, std::int16_t currentMeasure) {
  if (run.ShapeWarningShown) return;
  const WarningTexts texts = TextsOf(first);
  std::string args[] = {std::to_string(number), std::to_string(earlierMeasure), std::to_string(earlierInst)};
  std::string message = FormatResString(first, args);
  args[1] = std::to_string(currentMeasure);
  message += "\r\n" + FormatResString(texts.second, args) + "\r\n" + LoadResString(texts.third) + "\r\n" +
             LoadResString(188);
  rt::msgBox(message, rt::mb::OKOnly);
  run.ShapeWarningShown = true;
}

void CheckShapeMismatch(Run& run, NoteheadShapeData& record, const std::string&, std::int16_t number,
                        std::int16_t measure, bool isStop) {
  Guard("FromXml CheckShapeMismatch error ", answers::Code(0x8004075B), [&] {
    if (run.ShapeWarningShown) return;
    if (!isStop && record.StartEntnum >= 1)
      ShowShapeWarning(run, 196, number, record.StartMeas, record.StartInst, measure);
    else if (isStop && record.StopEntnum >= 1)
      ShowShapeWarning(run, 199, number, record.StopMeas, record.StopInst, measure);
  });
}

void SkipUnnumberedHalf(Run& run, const XmlPart& part, const dom::Node& element, bool slur, bool stop,
                        std::int16_t number, std::int16_t instrument, const std::string& named) {
  SkipMark(loading::MarkAt(part, named.empty() ? element.tagName() : named),
           "number " + std::to_string(number) + " is beyond the spanner numbers the import holds");
  if (run.ShapeWarningShown) return;
  const std::int16_t measure = part.Measure();
  const std::int32_t first = slur ? (stop ? 193 : 190) : (stop ? 199 : 196);
  rt::msgBox(FormatResString(first, {std::to_string(number), std::to_string(measure), std::to_string(instrument)}) +
                 "\r\n" + LoadResString(188),
             rt::mb::OKOnly);
  run.ShapeWarningShown = true;
}

std::int16_t CustomLineNumber(Run& run, const std::string& name) {
  auto& catalogue = run.Definitions.CustomLines;
  if (!catalogue) catalogue = std::make_unique<XmlCustomLines>();
  if (auto line = catalogue->Item(name)) return line->Number();
  auto line = std::make_shared<XmlCustomLine>();
  line->FromXml(name, run.MusicFontPrefs.get(), run.TextFontPrefs.get());
  if (line->Number() > 0) catalogue->Add(line);
  return line->Number();
}

std::optional<std::int16_t> SpannerNumber(const dom::Node& element, const XmlPart& part, const std::string& named) {
  const auto text = element.getAttribute("number");
  if (!text) return std::int16_t{1};
  return MarkNumber(*text, loading::MarkAt(part, named.empty() ? element.tagName() : named), "number");
}

}  // namespace trelmont::importing
