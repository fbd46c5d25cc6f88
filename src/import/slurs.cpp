// Slurs: the two halves paired by number, the direction from the elements or
// the stems, and for hosts before 2002 the curve set by hand. A slur whose
// stop never came ends with the part, at the last note of its voice.
#include <functional>
#include <string>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/skipped_marks.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "import/spanners.hpp"
#include "model/answered.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/clefs.hpp"
#include "records/frames.hpp"
#include "records/shapes.hpp"

namespace trelmont::importing {

using loading::Attribute;

namespace {

void MarkEntry(Entry& entry) { entry.Xef(static_cast<std::int16_t>(entry.Xef() | xef::SmartShapes)); }

// The stem text a slur keeps for its note: only where it was given or a
// whole note makes it matter; otherwise the host decides.
std::string KeptStem(const Entry& entry, const std::string& stem) {
  return entry.Dura() < 4096 && !(entry.Ef() & ef::StemFixed) ? std::string() : stem;
}

// The direction: the first rule that applies. Before 2002 the rule's flag
// goes into the control points too.
void SetDirection(Run& run, SmartShape& shape, const EntryShapeData& r) {
  auto set = [&](std::int16_t type, std::int16_t flag) {
    shape.ShapeType(type);
    if (run.FinaleVersion < 2002) {
      shape.SlurFlag(flag);
      shape.FullCtrlFlag(shape.SlurFlag());
    }
  };
  constexpr std::int16_t kOver = SmartShape::kSlurDirectionGiven | SmartShape::kSlurOver;
  constexpr std::int16_t kUnder = SmartShape::kSlurDirectionGiven | SmartShape::kSlurUnder;
  if (!r.Orientation.empty()) {
    if (r.Orientation == "over") set(1, kOver);
    else if (r.Orientation == "under") set(0, kUnder);
  } else if (!r.Placement.empty()) {
    if (r.Placement == "above") set(1, kOver);
    else if (r.Placement == "below") set(0, kUnder);
  } else if (r.StartStem.empty() || r.StopStem.empty()) {
    set(15, kOver);
  } else if (r.StartStem == "up" && r.StopStem == "up") {
    set(0, kOver);
  } else {
    set(1, kUnder);
  }
  if (r.Dashed) {
    switch (shape.ShapeType()) {
      case 15: shape.ShapeType(16); break;
      case 0: shape.ShapeType(8); break;
      case 1: shape.ShapeType(9); break;
      default: break;
    }
  }
}

// The curve's height: low for a slur between neighbouring notes of one
// staff and measure, higher over longer spans.
std::int16_t SlurHeight(const EntryShapeData& r) {
  const bool sameMeasure = r.StartInst == r.StopInst && r.StartMeas == r.StopMeas;
  if (sameMeasure && (r.StopElldur <= r.StartElldur + 512 ||
                      (r.StopElldur <= r.StartElldur + 1024 && r.StopEntnum == r.StartEntnum + 1)))
    return 16;
  return r.StopMeas <= r.StartMeas + 2 ? 60 : 72;
}

void WriteSlur(Run& run, Entry& entry, EntryShapeData& r) {
  SmartShape shape;
  shape.FinaleVersion(run.FinaleVersion);
  shape.Create(-1, 0);
  SetDirection(run, shape, r);
  shape.Flag(SmartShape::kEntryAttached | SmartShape::kSlur | SmartShape::kWritten | SmartShape::kNotNotehead);
  // A slur's position fields carry entry numbers.
  shape.StartInst(r.StartInst);
  shape.StartMeas(r.StartMeas);
  shape.StartEntryEdu(r.StartEntnum);
  shape.StopInst(r.StopInst);
  shape.StopMeas(r.StopMeas);
  shape.StopEntryEdu(r.StopEntnum);
  const bool byHand = run.FinaleVersion < 2002;
  if (byHand) {
    shape.SlurX(341);
    const std::int16_t h = SlurHeight(r);
    shape.SlurY(h);
    shape.FullCtrlY(1, h);
    if (!(shape.SlurFlag() & SmartShape::kSlurOver)) {
      shape.SlurY(static_cast<std::int16_t>(-shape.SlurY()));
      shape.FullCtrlY(1, static_cast<std::int16_t>(-shape.FullCtrlY(1)));
    }
  }
  shape.Save();
  const std::int16_t n = shape.Cmper();
  for (const std::int32_t entnum : {r.StartEntnum, r.StopEntnum}) {
    EntryShape mark;
    mark.Create(entnum, -1);
    mark.ShapeNum(n);
    mark.Save();
  }
  MarkEntry(entry);
  try {
    WriteMeasureMarks(run, n, r.StartMeas, r.StopMeas, [&](CenterShape& piece) {
      if (!byHand) return;
      piece.CtlPtAdjX(1, shape.SlurX());
      piece.CtlPtAdjY(1, shape.SlurY());
      piece.CtlPtAdjX(2, static_cast<std::int16_t>(-shape.SlurX()));
      piece.CtlPtAdjY(2, shape.SlurY());
      piece.CtlPtAdjFlag(shape.SlurFlag());
      piece.Save();
    });
  } catch (const rt::Error& e) {
    if (!IsCode(e, answers::MeasureSpecAbsent)) throw;
    Fail(kSlurMeasureSpec, "Error loading measure spec when loading slur " + std::to_string(n));
  }
  // Each half writes its own stem text, so those stay.
  const std::string startStem = r.StartStem, stopStem = r.StopStem;
  r = EntryShapeData{};
  r.StartStem = startStem;
  r.StopStem = stopStem;
}

// Runs `work` on the frame of `layer` of staff `instrument` in measure
// `measure` and frees it, also when `work` fails; false when the staff has
// no such frame there.
bool WithFrame(std::int16_t instrument, std::int16_t measure, std::int16_t layer,
               const std::function<void(Tgf&, Gfhold&)>& work) {
  Gfhold hold;
  if (!model::Answered({answers::GfholdAbsent}, [&] { hold.Load(instrument, measure); })) return false;
  if (hold.Frame(layer) <= 0) return false;
  Tgf frame;
  frame.Load(0, FxInstToSlot(instrument, 0), measure, layer, false);
  try {
    work(frame, hold);
  } catch (...) {
    if (frame.Handle() != 0) frame.Free();
    throw;
  }
  frame.Free();
  return true;
}

// Where the open slur `r` starts: the layer of its entry, whether the entry
// is in that layer's second voice, and its place in the frame.
struct SlurVoice {
  std::int16_t layer = -1;
  std::int32_t voice2 = 0;
  std::int16_t index = 0;
};

SlurVoice VoiceOfStart(const EntryShapeData& r) {
  SlurVoice found;
  for (std::int16_t layer = 0; layer <= 3 && found.layer < 0; ++layer)
    WithFrame(r.StartInst, r.StartMeas, layer, [&](Tgf& frame, Gfhold&) {
      for (std::int16_t e = 1; e <= frame.NumEntries(); ++e) {
        const auto entry = frame.Entries(e);
        if (entry && entry->Entnum() == r.StartEntnum) {
          found = {layer, entry->Ef() & ef::Voice2, e};
          return;
        }
      }
    });
  return found;
}

// Ends the open slur `r` at the last note of its voice in the part (staff
// `staff`), from the part's last measure back to the start; false when no
// note follows the start there.
bool EndAtLastNote(Run& run, XmlPart& part, std::int16_t staff, EntryShapeData& r) {
  const SlurVoice voice = VoiceOfStart(r);
  if (voice.layer < 0) return false;
  for (std::int16_t m = part.Measure(); m >= r.StartMeas; --m) {
    bool ended = false;
    WithFrame(r.StartInst, m, voice.layer, [&](Tgf& frame, Gfhold& hold) {
      const std::int16_t first = m == r.StartMeas ? static_cast<std::int16_t>(voice.index + 1) : std::int16_t{1};
      for (std::int16_t e = frame.NumEntries(); e >= first; --e) {
        const auto entry = frame.Entries(e);
        if (!entry || !(entry->Ef() & ef::Note) || entry->NumNotes() < 1 || (entry->Ef() & ef::Voice2) != voice.voice2)
          continue;
        std::int16_t counter = 0;
        r.StopInst = r.StartInst;
        r.StopMeas = m;
        r.StopEntnum = entry->Entnum();
        r.StopElldur = entry->Elldur();
        r.StopStem = KeptStem(*entry, run.Stems.DefaultStem(frame, e, hold, part, staff, true, counter));
        WriteSlur(run, *entry, r);
        frame.Save();
        ended = true;
        return;
      }
    });
    if (ended) return true;
  }
  return false;
}

}  // namespace

void EndOpenSlurs(Run& run, XmlPart& part) {
  Guard("FromXml LoadSlur error ", answers::Code(0x80040457), [&] {
    if (part.Measure() < 1) return;
    for (EntryShapeData& r : run.PendingSlurs) {
      if (r.StartEntnum < 1 || r.StopEntnum > 0) continue;
      std::int16_t staff = 1;
      for (std::int16_t s = 1; s <= part.Staves(); ++s)
        if (FxSlotToInst(static_cast<std::int16_t>(part.StartSlot() + s - 1), 0) == r.StartInst) staff = s;
      const std::string number = std::to_string(part.Number());
      const std::string begun = r.StartNumber;
      if (EndAtLastNote(run, part, staff, r))
        HoldMark({number, part.MeasureNumber(), {}},
                 "the slur begun in measure " + begun + " has no stop: it ends with the part, at the last note of its "
                 "voice");
      else
        SkipMark({number, begun, "slur"}, "its start has no stop and no note of its voice follows it");
      ClearEntryShapeData(r);
    }
  });
}

void LoadSlur(Run& run, Entry& entry, const dom::Node& element, XmlPart& part, std::int16_t staff,
              const std::string& stem) {
  Guard("FromXml LoadSlur error ", answers::Code(0x80040457), [&] {
    const std::string type = Attribute(element, "type");
    const std::string placement = Attribute(element, "placement");
    const std::string orientation = Attribute(element, "orientation");
    const std::string lineType = Attribute(element, "line-type");
    const bool dashed = lineType == "dashed" || lineType == "dotted";
    const auto instrument = static_cast<std::int16_t>(part.StartStaff() + staff - 1);
    // A continuing slur goes on: only a start or a stop is a half.
    if (Continues(type)) return;
    const std::optional<std::int16_t> numbered = SpannerNumber(element, part);
    if (!numbered) return;
    const std::int16_t number = *numbered;
    const bool start = type == "start";

    EntryShapeData* record = PendingRecord(run.PendingSlurs, number);
    if (!record) {
      SkipUnnumberedHalf(run, part, element, true, !start, number, instrument);
      return;
    }
    EntryShapeData& r = *record;
    const std::string kept = KeptStem(entry, stem);

    if (start) {
      if (r.StartEntnum >= 1) ShowShapeWarning(run, 190, number, r.StartMeas, r.StartInst, part.Measure());
      r.StartInst = instrument;
      r.StartMeas = part.Measure();
      r.StartEntnum = entry.Entnum();
      r.StartElldur = entry.Elldur();
      r.StartStem = kept;
      r.StartNumber = part.MeasureNumber();
      if (!placement.empty()) r.Placement = placement;
      if (!orientation.empty()) r.Orientation = orientation;
      MarkEntry(entry);
      if (dashed) r.Dashed = true;
      if (r.StopEntnum > 0) r.Ready = true;
    } else {
      if (r.StopEntnum >= 1) ShowShapeWarning(run, 193, number, r.StopMeas, r.StopInst, part.Measure());
      r.StopInst = instrument;
      r.StopMeas = part.Measure();
      r.StopEntnum = entry.Entnum();
      r.StopElldur = entry.Elldur();
      r.StopStem = kept;
      if (r.Placement.empty() && !placement.empty()) r.Placement = placement;
      if (r.Orientation.empty() && !orientation.empty()) r.Orientation = orientation;
      // The stop's entry is marked as well: a stop that comes before its
      // start in the file is no longer the current entry when the slur is
      // written.
      MarkEntry(entry);
      if (dashed) r.Dashed = true;
      if (r.StartEntnum > 0) r.Ready = true;
    }
    if (r.Ready) WriteSlur(run, entry, r);
  });
}

}  // namespace trelmont::importing
