// Slurs: the two halves paired by number and time, the direction from the
// elements or the stems, and for hosts before 2002 the curve set by hand.
//
// A measure's slur halves are taken in time order (`PairLineHalves`): a stop
// closes the open slur of its number, which a writer may have started in a
// later voice or staff than the stop (a slur from the lower staff to the
// upper one), and a stop and a start on one note end one slur and begin the
// next. A slur that never finds its other half is left out, and the log
// names the measure of the half it has.
#include <optional>
#include <string>
#include <utility>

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

void WriteSlur(Run& run, const EntryShapeData& r) {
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

// One half as read: what the pairing needs of its note and element.
struct SlurHalf : EntryHalf {
  std::string stem;
  std::string placement, orientation;
  bool dashed = false;
};

void ClearStart(EntryShapeData& r) {
  r.StartInst = r.StartMeas = 0;
  r.StartEntnum = r.StartElldur = 0;
  r.StartNumber.clear();
  r.Placement.clear();
  r.Orientation.clear();
  r.Dashed = false;
  r.StartWithoutEntry = false;
}

// The start of `r`, which found no stop, left out with a log line naming
// its measure.
void SkipStart(EntryShapeData& r, const XmlPart& part, const std::string& why = "its start has no stop") {
  if (r.StartEntnum >= 1) SkipMark({std::to_string(part.Number()), r.StartNumber, "slur", r.StartMeas}, why);
  ClearStart(r);
}

const std::string kWithoutEntry = "stands on a whole-measure rest alone on its staff, which is no entry of the host";

// A start is open in `r`.
bool Open(const EntryShapeData& r) { return r.StartEntnum >= 1 || r.StartWithoutEntry; }

// Takes `h` into the record of its number: a start opens it, a stop closes
// the start open there; a `lone` stop closes none.
void TakeSlurHalf(Run& run, XmlPart& part, const SlurHalf& h, bool lone) {
  Guard("FromXml LoadSlur error ", answers::Code(0x80040457), [&] {
    EntryShapeData& r = *PendingRecord(run.PendingSlurs, h.number);
    if (h.start) {
      if (r.StartEntnum >= 1) ShowShapeWarning(run, 190, h.number, r.StartMeas, r.StartInst, h.measure);
      SkipStart(r, part);
      PlaceStart(r, h);
      r.StartStem = h.stem;
      r.Placement = h.placement;
      r.Orientation = h.orientation;
      r.Dashed = h.dashed;
      r.StartWithoutEntry = h.entnum < 1;
      return;
    }
    // A half on no entry was left out as it was read.
    const MarkPlace stop{std::to_string(part.Number()), h.measureNumber, "slur"};
    if (lone || !Open(r)) {
      if (h.entnum >= 1) SkipMark(stop, "its stop has no start");
      return;
    }
    if (r.StartWithoutEntry) {
      if (h.entnum >= 1) SkipMark(stop, "its start " + kWithoutEntry);
      ClearStart(r);
      return;
    }
    if (h.entnum < 1) {
      SkipStart(r, part, "its stop " + kWithoutEntry);
      return;
    }
    // The start's placement, orientation and line win; the stop's stand in
    // where the start has none.
    EntryShapeData pair = r;
    PlaceStop(pair, h);
    pair.StopStem = h.stem;
    if (pair.Placement.empty()) pair.Placement = h.placement;
    if (pair.Orientation.empty()) pair.Orientation = h.orientation;
    pair.Dashed = pair.Dashed || h.dashed;
    WriteSlur(run, pair);
    r.StopStem = h.stem;
    ClearStart(r);
  });
}

// The half of `element` (a `slur`), or none for a continue, for a number
// that is no number or one beyond the tables (each skipped with its log
// line).
std::optional<SlurHalf> ReadHalf(Run& run, const dom::Node& element, XmlPart& part, std::int16_t staff) {
  const std::string type = Attribute(element, "type");
  // A continuing slur goes on: only a start or a stop is a half.
  if (Continues(type)) return std::nullopt;
  const std::optional<std::int16_t> number = SpannerNumber(element, part);
  if (!number) return std::nullopt;
  SlurHalf h;
  h.start = type == "start";
  h.number = *number;
  h.instrument = static_cast<std::int16_t>(part.StartStaff() + staff - 1);
  if (!PendingRecord(run.PendingSlurs, h.number)) {
    SkipUnnumberedHalf(run, part, element, true, !h.start, h.number, h.instrument);
    return std::nullopt;
  }
  h.measure = part.Measure();
  h.measureNumber = part.MeasureNumber();
  h.voice = SpannerVoice(element);
  h.placement = Attribute(element, "placement");
  h.orientation = Attribute(element, "orientation");
  const std::string lineType = Attribute(element, "line-type");
  h.dashed = lineType == "dashed" || lineType == "dotted";
  return h;
}

void HoldSlurHalf(Run& run, XmlPart& part, SlurHalf h) {
  EntryShapeData& r = *PendingRecord(run.PendingSlurs, h.number);
  HoldEntryHalf(run, r, h, [&r] { return Open(r); },
                [&run, &part, h](bool lone) { TakeSlurHalf(run, part, h, lone); });
}

}  // namespace

void EndOpenSlurs(Run& run, XmlPart& part) {
  Guard("FromXml LoadSlur error ", answers::Code(0x80040457), [&] {
    for (EntryShapeData& r : run.PendingSlurs) SkipStart(r, part);
  });
}

void LoadSlur(Run& run, Entry& entry, const dom::Node& element, XmlPart& part, std::int16_t staff,
              const std::string& stem) {
  Guard("FromXml LoadSlur error ", answers::Code(0x80040457), [&] {
    std::optional<SlurHalf> h = ReadHalf(run, element, part, staff);
    if (!h) return;
    // Both halves mark their entries: the half read first is no longer the
    // current entry when the slur is written.
    MarkEntry(entry);
    h->entnum = entry.Entnum();
    h->elldur = entry.Elldur();
    h->stem = KeptStem(entry, stem);
    if (entry.Ef() & ef::Grace) h->grace = entry.Entnum();
    HoldSlurHalf(run, part, std::move(*h));
  });
}

void LoadSlurWithoutEntry(Run& run, const dom::Node& element, XmlPart& part, std::int16_t staff,
                          std::int32_t position, const std::string& why) {
  Guard("FromXml LoadSlur error ", answers::Code(0x80040457), [&] {
    std::optional<SlurHalf> h = ReadHalf(run, element, part, staff);
    if (!h) return;
    SkipMark(loading::MarkAt(part, "slur"), why);
    h->elldur = position;
    HoldSlurHalf(run, part, std::move(*h));
  });
}

}  // namespace trelmont::importing
