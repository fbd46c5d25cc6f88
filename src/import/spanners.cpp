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
#include "import/line_pairing.hpp"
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
  run.LineOpenedOn.clear();
  run.ShiftShapes.clear();
  run.PendingPedals.clear();
  run.PedalMarks.clear();
}

void EndPartSpanners(Run& run) {
  for (EntryShapeData& r : run.PendingSlurs) ClearEntryShapeData(r);
  for (auto* table : {&run.PendingGlissandos, &run.PendingSlides, &run.PendingHammerOns, &run.PendingPullOffs})
    for (NoteheadShapeData& r : *table) ClearNoteheadShapeData(r);
  for (auto* table : {&run.PendingWedges, &run.PendingDashes, &run.PendingBrackets, &run.PendingOctaveShifts})
    for (MeasureShapeData& r : *table) ClearMeasureShapeData(r);
  for (MeasureShapeData& r : run.PendingTrills) ClearMeasureShapeData(r);
  run.LineHalves.clear();
  run.LineOpenedOn.clear();
  run.ShiftShapes.clear();
  run.PendingPedals.clear();
  run.PedalMarks.clear();
}

void HoldLineHalf(Run& run, LineHalf half) { run.LineHalves.push_back(std::move(half)); }

std::string SpannerVoice(const dom::Node& element) {
  for (dom::Node n = element.parentNode(); n; n = n.parentNode()) {
    if (n.nodeType() != dom::NodeType::Element) break;
    if (!n.isElement("note") && !n.isElement("direction")) continue;
    const dom::Node voice = loading::childElement(n, "voice");
    return voice ? rt::trim(voice.text(), rt::kWhiteSpace) : std::string();
  }
  return {};
}

namespace {

using Halves = std::vector<LineHalf*>;

// The halves in time order, when that order pairs them all from a record
// that holds an open start or not (`open`), else none.
std::optional<Halves> InTimeOrder(const Halves& halves, bool open) {
  Halves sorted = halves;
  std::stable_sort(sorted.begin(), sorted.end(), [](const LineHalf* a, const LineHalf* b) {
    return std::tie(a->Time, a->Grace, a->Is) < std::tie(b->Time, b->Grace, b->Is);
  });
  for (const LineHalf* h : sorted) {
    if (h->Is == LineHalf::Continue) continue;
    if ((h->Is == LineHalf::Start) == open) return std::nullopt;
    open = !open;
  }
  return sorted;
}

// One half to take, and whether it is a stop that closes nothing.
struct Step {
  LineHalf* half;
  bool lone;
};

// The halves taken in the file's order, from a record that holds an open
// start or not (`openBefore`).
std::vector<Step> InFileOrder(const Halves& halves, bool openBefore) {
  std::vector<Step> steps;
  // The start open here (none before the first start of the measure, whose
  // open start, if any, came earlier), and a stop that closed none.
  const LineHalf* open = nullptr;
  LineHalf* waiting = nullptr;
  auto closes = [](const LineHalf* start, const LineHalf* stop) { return !start || start->Time <= stop->Time; };
  for (LineHalf* h : halves) {
    if (h->Is == LineHalf::Continue) {
      steps.push_back({h, false});
    } else if (h->Is == LineHalf::Start) {
      steps.push_back({h, false});
      open = h;
      openBefore = false;
      if (waiting && closes(h, waiting)) {
        steps.push_back({waiting, false});
        waiting = nullptr;
        open = nullptr;
      }
    } else if ((open || openBefore) && closes(open, h)) {
      steps.push_back({h, false});
      open = nullptr;
      openBefore = false;
    } else {
      if (waiting) steps.push_back({waiting, true});
      waiting = h;
    }
  }
  if (waiting) steps.push_back({waiting, true});
  return steps;
}

// Takes `h` into its record, noting where a start opens the line.
void Take(Run& run, LineHalf* h, bool lone) {
  if (h->Is == LineHalf::Start) run.LineOpenedOn[h->Line] = {h->Staff, h->Voice};
  h->Take(lone);
}

// `halves` taken as a whole: in time order where that pairs them all from
// `open`, else in the file's order.
void TakeTogether(Run& run, const Halves& halves, bool open) {
  if (const auto sorted = InTimeOrder(halves, open)) {
    for (LineHalf* h : *sorted) Take(run, h, false);
  } else {
    for (const Step& step : InFileOrder(halves, open)) Take(run, step.half, step.lone);
  }
}

// The halves of one kind and number that time order cannot pair as a
// whole (see `PairLineHalves`).
void TakeByStaff(Run& run, const Halves& halves, bool open) {
  std::pair<std::int16_t, std::string> openOn{0, {}};
  if (open)
    if (const auto it = run.LineOpenedOn.find(halves.front()->Line); it != run.LineOpenedOn.end()) openOn = it->second;
  const line_pairing::Split<LineHalf*> split = line_pairing::SplitApart(
      halves, open, openOn.first, openOn.second, [](const LineHalf* h) { return h->Staff; },
      [](const LineHalf* h) { return h->Voice; }, InTimeOrder,
      [](const LineHalf* h) { return h->Is == LineHalf::Start; },
      [](const LineHalf* h) { return h->Is == LineHalf::Stop; });
  // The halves are held in the file's order.
  for (const Halves& batch : line_pairing::Batches(split, std::less<LineHalf*>()))
    TakeTogether(run, batch, halves.front()->Open());
  // The line open now (from before, or one going on into the next measure)
  // waits aside while the lines within the measure are taken.
  LineHalf& first = *halves.front();
  std::function<void()> putBack;
  std::pair<std::int16_t, std::string> keptOn;
  if (first.Open()) {
    putBack = first.SetAside();
    keptOn = run.LineOpenedOn[first.Line];
  }
  for (const Halves& line : split.lines)
    for (LineHalf* h : line) Take(run, h, false);
  if (putBack) {
    putBack();
    run.LineOpenedOn[first.Line] = keptOn;
  }
}

}  // namespace

void PairLineHalves(Run& run) {
  std::vector<LineHalf> held;
  held.swap(run.LineHalves);
  // The halves of each kind and number, in the file's order; the kinds and
  // numbers in the order the file first names them.
  std::vector<LineHalf*> all;
  all.reserve(held.size());
  for (LineHalf& h : held) all.push_back(&h);
  for (const Halves& halves : line_pairing::GroupsBy(all, [](const LineHalf* h) { return h->Line; })) {
    const bool open = halves.front()->Open();
    if (const auto sorted = InTimeOrder(halves, open)) {
      for (LineHalf* h : *sorted) Take(run, h, false);
    } else {
      TakeByStaff(run, halves, open);
    }
  }
}

namespace {

// A pedal mark of the measure with what the pedal's state at its time
// decided of it.
struct DecidedPedal {
  PedalData* record;
  std::string type;
  bool opens = false, closes = false;
  bool changes = false;  // a release of a pedal down before it: a change where a press follows at its time
  bool beforePress = false;  // such a release written after a "Ped." at its time
};

// A pedal mark's half as the pedal's state at its time decides it.
void HoldDecidedPedal(Run& run, const PedalRead& read, const DecidedPedal& decided) {
  PedalData& r = *decided.record;
  const dom::Node& pedal = read.Pedal;
  const std::string& type = decided.type;
  const bool opens = decided.opens, closes = decided.closes, beforePress = decided.beforePress;
  const bool line = pedal.getAttribute("line") == std::optional<std::string>("yes");
  const bool resumes = opens && type == "resume";
  LineHalf half;
  half.Line = &r;
  half.Is = closes ? LineHalf::Stop : opens ? LineHalf::Start : LineHalf::Continue;
  half.Time = read.Time;
  half.Staff = read.Instrument;
  half.Voice = SpannerVoice(pedal);
  half.Open = [&r] { return r.Open; };
  half.SetAside = [&r] { return SetRecordAside(r); };
  half.Take = [&run, &r, mark = static_cast<const void*>(pedal.raw()), type, line, opens, closes, resumes,
               beforePress](bool lone) {
    PedalMark settled;
    if (opens) {
      const bool held = type != "sostenuto";
      // A resume begins a line without the score's "Ped.": the host's
      // stands there, and the pedal plays from it.
      const bool drawnAsLine = held && (line || resumes);
      r = PedalData{};
      r.Open = true;
      r.LeftOut = !held;
      r.Line = drawnAsLine;
      if (resumes) settled.Sign = PedalMark::Down;
      if (drawnAsLine) settled.Line = PedalMark::Counts;
    } else if (closes) {
      // A stop that closes no open pedal is kept as it stands, and so is a
      // discontinue (which shows nothing of its own).
      const bool ends = !lone && r.Open;
      const bool discontinued = type == "discontinue";
      if (ends && r.LeftOut) {
        settled.Sign = PedalMark::LeftOut;
      } else if (ends) {
        // A pedal's end without a lift mark takes the host's release sign:
        // a line's end, or a release where the score shows nothing.
        if (discontinued) settled.Sign = PedalMark::Up;
        if (r.Line)
          settled.Line = PedalMark::Place;
        else if (line)
          settled.Line = PedalMark::Counts;
        else if (discontinued)
          settled.Line = PedalMark::Release;
      } else if (line && !discontinued) {
        settled.Line = PedalMark::Counts;
      }
      if (ends) r = PedalData{};
      settled.BeforePress = beforePress && settled.Sign != PedalMark::LeftOut;
    }
    if (settled.Sign != PedalMark::AsWritten || settled.Line != PedalMark::NotNamed || settled.BeforePress)
      run.PedalMarks[mark] = settled;
  };
  HoldLineHalf(run, std::move(half));
}

}  // namespace

void HoldPedalHalves(Run& run, const std::vector<PedalRead>& marks) {
  if (marks.empty()) return;
  std::vector<DecidedPedal> read;
  read.reserve(marks.size());
  for (const PedalRead& m : marks)
    read.push_back({&run.PendingPedals[m.Pedal.getAttribute("number").value_or("1")],
                    m.Pedal.getAttribute("type").value_or("")});
  // The marks in time order, a release before a press at one time (a change
  // written across the staves): a resume begins a pedal only where the
  // pedal is up then, and a discontinue ends one only where it is down;
  // elsewhere each goes on as a change does. A staff's voices are written
  // one after another, so the file's order is not the music's.
  std::vector<std::size_t> order(marks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto releases = [&](std::size_t i) { return read[i].type == "stop" || read[i].type == "discontinue"; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(marks[a].Time, !releases(a)) < std::pair(marks[b].Time, !releases(b));
  });
  // Each number's pedal as the marks before in time leave it, from where the
  // measures before left it.
  std::map<const PedalData*, bool> down;
  for (const std::size_t i : order) {
    DecidedPedal& m = read[i];
    const bool isDown = down.try_emplace(m.record, m.record->Open).first->second;
    const bool resumes = m.type == "resume" && !isDown;
    const bool discontinues = m.type == "discontinue" && isDown;
    m.opens = m.type == "start" || m.type == "sostenuto" || resumes;
    m.closes = m.type == "stop" || discontinues;
    m.changes = m.closes && isDown;
    if (m.opens || m.closes) down[m.record] = m.opens;
  }
  // A release of a pedal down before it, written after a "Ped." of its
  // number at its time (a change written across the staves), goes before
  // that press. Where the pedal was up, the release closes the press. The
  // marks of one time are a handful.
  for (std::size_t at = 0; at < order.size();) {
    std::size_t end = at;
    while (end < order.size() && marks[order[end]].Time == marks[order[at]].Time) ++end;
    for (std::size_t k = at; k < end; ++k) {
      DecidedPedal& release = read[order[k]];
      for (std::size_t j = at; j < end && release.changes && !release.beforePress; ++j) {
        const DecidedPedal& press = read[order[j]];
        release.beforePress =
            press.opens && press.type != "sostenuto" && press.record == release.record && order[j] < order[k];
      }
    }
    at = end;
  }
  // The halves are held in the file's order, as the pairing expects.
  for (std::size_t i = 0; i < marks.size(); ++i) HoldDecidedPedal(run, marks[i], read[i]);
}

PedalMark PedalMarkOf(Run& run, const dom::Node& pedal) {
  const auto it = run.PedalMarks.find(pedal.raw());
  if (it == run.PedalMarks.end()) return PedalMark{};
  const PedalMark mark = it->second;
  run.PedalMarks.erase(it);
  return mark;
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

namespace {

// What the part's line of many calls the marks of a spanner element.
std::string SpannerNoun(const std::string& tag) {
  if (tag == "dashes") return "dashes lines";
  if (tag == "octave-shift") return "octave shifts";
  if (tag == "wavy-line") return "wavy lines";
  return tag + "s";
}

}  // namespace

void SkipUnnumberedHalf(Run& run, const XmlPart& part, const dom::Node& element, bool slur, bool stop,
                        std::int16_t number, std::int16_t instrument, const std::string& named) {
  // A start and its stop are one mark: the stop of a start skipped so is
  // left out with it, on its line.
  const std::string tag = element.tagName();
  const std::string key = tag + '\n' + std::to_string(number);
  if (stop) {
    if (const auto open = run.BeyondNumberStarts.find(key); open != run.BeyondNumberStarts.end() && open->second > 0) {
      --open->second;
      return;
    }
  } else {
    ++run.BeyondNumberStarts[key];
  }
  const std::string noun = SpannerNoun(tag);
  SkipMark(loading::MarkAt(part, named.empty() ? tag : named),
           "number " + std::to_string(number) + " is beyond the spanner numbers the import holds",
           Many(
               [noun](long n) {
                 return "the part's " + std::to_string(n) + " " + noun +
                        " with a number beyond the spanner numbers the import holds are left out";
               },
               "number " + std::to_string(number), "number beyond the spanner numbers"));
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
