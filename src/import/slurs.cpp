// Slurs: the two halves paired by number and time, the direction from the
// elements or the stems, and for hosts before 2002 the curve set by hand.
//
// A stop closes the open slur of its number that starts at or before its
// note; a stop that closes none waits for a start at or before it. A writer
// may put the stop in an earlier voice or staff than the start (a slur from
// the lower staff to the upper one), or on an earlier note than a start of
// the same number read before it. A slur that never finds its other half is
// left out, and the log names the measure of the half it has.
#include <string>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "import/spanners.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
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

void WriteSlur(Run& run, Entry& entry, const EntryShapeData& r) {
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
}

// The slur of the start held in `r` and the stop held in `r`: the start's
// placement, orientation and line win; the stop's stand in where the start
// has none.
EntryShapeData Paired(const EntryShapeData& r) {
  EntryShapeData pair = r;
  if (pair.Placement.empty()) pair.Placement = r.StopPlacement;
  if (pair.Orientation.empty()) pair.Orientation = r.StopOrientation;
  pair.Dashed = r.Dashed || r.StopDashed;
  return pair;
}

void ClearStart(EntryShapeData& r) {
  r.StartInst = r.StartMeas = 0;
  r.StartEntnum = r.StartElldur = 0;
  r.StartNumber.clear();
  r.Placement.clear();
  r.Orientation.clear();
  r.Dashed = false;
}

void ClearStop(EntryShapeData& r) {
  r.StopInst = r.StopMeas = 0;
  r.StopEntnum = r.StopElldur = 0;
  r.StopNumber.clear();
  r.StopPlacement.clear();
  r.StopOrientation.clear();
  r.StopDashed = false;
}

// The halves of `r` that found no partner, left out with a log line naming
// the measure of each.
void SkipStart(EntryShapeData& r, const XmlPart& part) {
  if (r.StartEntnum < 1) return;
  SkipMark({std::to_string(part.Number()), r.StartNumber, "slur"}, "its start has no stop");
  ClearStart(r);
}
void SkipStop(EntryShapeData& r, const XmlPart& part) {
  if (r.StopEntnum < 1) return;
  SkipMark({std::to_string(part.Number()), r.StopNumber, "slur"}, "its stop has no start");
  ClearStop(r);
}

}  // namespace

void EndOpenSlurs(Run& run, XmlPart& part) {
  Guard("FromXml LoadSlur error ", answers::Code(0x80040457), [&] {
    for (EntryShapeData& r : run.PendingSlurs) {
      SkipStart(r, part);
      SkipStop(r, part);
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
    const std::int16_t measure = part.Measure();
    // Both halves mark their entries: the half read first is no longer the
    // current entry when the slur is written.
    MarkEntry(entry);
    // A stop waits only in its own measure: every later start is later in
    // time.
    if (r.StopEntnum > 0 && r.StopMeas != measure) SkipStop(r, part);

    if (start) {
      if (r.StartEntnum >= 1) {
        ShowShapeWarning(run, 190, number, r.StartMeas, r.StartInst, measure);
        SkipStart(r, part);
      }
      r.StartInst = instrument;
      r.StartMeas = measure;
      r.StartEntnum = entry.Entnum();
      r.StartElldur = entry.Elldur();
      r.StartStem = kept;
      r.StartNumber = part.MeasureNumber();
      r.Placement = placement;
      r.Orientation = orientation;
      r.Dashed = dashed;
      // A stop read before it (in an earlier voice or staff) at or after its
      // note ends it.
      if (r.StopEntnum > 0 && Closes(r.StartMeas, r.StartElldur, r.StopMeas, r.StopElldur)) {
        WriteSlur(run, entry, Paired(r));
        ClearStart(r);
        ClearStop(r);
      }
      return;
    }
    // This stop's half, held in `into`.
    auto holdStop = [&](EntryShapeData& into) {
      into.StopInst = instrument;
      into.StopMeas = measure;
      into.StopEntnum = entry.Entnum();
      into.StopElldur = entry.Elldur();
      into.StopStem = kept;
      into.StopNumber = part.MeasureNumber();
      into.StopPlacement = placement;
      into.StopOrientation = orientation;
      into.StopDashed = dashed;
    };
    if (r.StartEntnum > 0 && Closes(r.StartMeas, r.StartElldur, measure, entry.Elldur())) {
      // A stop still waiting in the record (for a start read later) stays.
      EntryShapeData pair = r;
      holdStop(pair);
      WriteSlur(run, entry, Paired(pair));
      r.StartStem = pair.StartStem;
      r.StopStem = kept;
      ClearStart(r);
      return;
    }
    if (r.StopEntnum >= 1) {
      ShowShapeWarning(run, 193, number, r.StopMeas, r.StopInst, measure);
      SkipStop(r, part);
    }
    holdStop(r);
  });
}

}  // namespace trelmont::importing
