// Writing a complete spanner as a smart shape with its marks.
#include <string>

#include "common/errors.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "import/spanners.hpp"
#include "records/answers.hpp"
#include "records/measure.hpp"
#include "records/shapes.hpp"

namespace trelmont::importing {


// Looks only at the measures strictly between the two ends and answers true as soon as one has a
// number leaving remainder 0 or 1 on division by 3. From 3 to 5 the one inner measure is 4
// (remainder 1), so true; from 4 to 6 it is 5 (remainder 2), so false. Neighbouring measures have
// nothing between them and give false, while two or more inner measures always give true.
bool CenterShapeNeeded(std::int16_t start, std::int16_t stop) {
  return Guard("FromXml CenterShapeNeeded error ", answers::Code(0x80040737), [&] {
    for (std::int32_t m = start + 1; m <= stop - 1; ++m)
      if (m % 3 == 0 || m % 3 == 1) return true;
    return false;
  });
}

// Marks every measure from `start` through `stop` with shape number `n`. The need for centre
// pieces is decided once for the whole span, so from 1 to 4 both 2 and 3 get one, though only 3
// passes the test. A `start` beyond `stop` writes nothing.
void WriteMeasureMarks(Run&, std::int16_t n, std::int16_t start, std::int16_t stop,
                       const std::function<void(CenterShape&)>& center) {
  const bool centers = CenterShapeNeeded(start, stop);
  // The counter is wider than the measure number, so a `stop` of 32767 still ends the loop instead
  // of wrapping round.
  for (std::int32_t m32 = start; m32 <= stop; ++m32) {
    const auto m = static_cast<std::int16_t>(m32);
    MeasureShape mark;
    mark.Create(m, -1);
    mark.ShapeNum(n);
    if (centers && start < m && m < stop) {
      CenterShape piece;
      piece.Create(n, -1);
      mark.CenterShapeNum(piece.Cmper2());
      // No save of the piece follows, so a callback that changes it has to save it itself, as the
      // slur's does.
      if (center) center(piece);
    }
    mark.Save();
    MeasureSpec spec;
    spec.Load(m, 0);
    // The bit is added to the flags just loaded, which keeps the measure's other flags.
    spec.Auxflag(static_cast<std::int16_t>(spec.Auxflag() | MeasureSpec::kSmartShapes));
    spec.Save();
  }
}

// Answers the number of the new shape, or 0 with nothing written when the shape type is negative.
std::int16_t LoadSmartShapeMeasure(Run& run, MeasureShapeData& r) {
  return Guard("FromXml LoadSmartShapeMeasure error ", answers::Code(0x800404AC), [&]() -> std::int16_t {
    if (r.ShapeType < 0) return 0;
    SmartShape shape;
    shape.FinaleVersion(run.FinaleVersion);
    shape.Create(-1, 0);
    shape.ShapeType(r.ShapeType);
    // Without the entry-attached flag, the position fields below take the record's `StartEntryEdu`
    // and `StopEntryEdu`, not entry numbers.
    shape.Flag(SmartShape::kWritten | SmartShape::kNotNotehead);
    shape.StartMeas(r.StartMeas);
    shape.StartInst(r.StartInst);
    shape.StartEntryEdu(r.StartEntryEdu);
    shape.StartEndPtX(r.StartEndPtX);
    shape.StartEndPtY(r.StartEndPtY);
    shape.StopMeas(r.StopMeas);
    shape.StopInst(r.StopInst);
    shape.StopEntryEdu(r.StopEntryEdu);
    shape.StopEndPtX(r.StopEndPtX);
    shape.StopEndPtY(r.StopEndPtY);
    if (r.Spread != 0) {
      shape.FullCtrlY(1, r.Spread);
      shape.FullCtrlFlag(SmartShape::kWedgeSpreadGiven);
    }
    shape.SsLineStyleID(r.SsLineStyleID);
    shape.Save();
    WriteMeasureMarks(run, shape.Cmper(), r.StartMeas, r.StopMeas);
    return shape.Cmper();
  });
}

void LoadSmartShapeNotehead(Run& run, NoteheadShapeData& r, const std::string& kind) {
  // Declared outside the guarded body so that the error handler can name the shape; it is still 0
  // if the failure comes before the shape is saved.
  std::int16_t n = 0;
  GuardSaving(
      "FromXml LoadSmartShapeNotehead error ", answers::Code(0x80040759),
      [&] {
        if (r.ShapeType < 0) return;
        SmartShape shape;
        shape.FinaleVersion(run.FinaleVersion);
        shape.Create(-1, 0);
        shape.ShapeType(r.ShapeType);
        constexpr std::int32_t kNotehead = SmartShape::kEntryAttached | SmartShape::kWritten;
        shape.Flag(kind == "hammer-on" || kind == "pull-off" ? kNotehead | SmartShape::kTabSlide : kNotehead);
        shape.StartInst(r.StartInst);
        shape.StartMeas(r.StartMeas);
        // A note-attached shape's position fields carry entry numbers.
        shape.StartEntryEdu(r.StartEntnum);
        shape.StartNote(r.StartNote);
        shape.StopMeas(r.StopMeas);
        shape.StopInst(r.StopInst);
        shape.StopEntryEdu(r.StopEntnum);
        shape.StopNote(r.StopNote);
        // A hammer-on's or pull-off's letter placed below its notes is drawn
        // there, its ends below them (`SmartShape::PlacedBelow`).
        if (r.Placement == "below") {
          shape.StartEndPtY(SmartShape::kBelowNotes);
          shape.StopEndPtY(SmartShape::kBelowNotes);
        }
        shape.SsLineStyleID(r.SsLineStyleID);
        shape.Save();
        n = shape.Cmper();
        for (const std::int32_t entnum : {r.StartEntnum, r.StopEntnum}) {
          EntryShape mark;
          mark.Create(entnum, -1);
          mark.ShapeNum(n);
          mark.Save();
        }
        WriteMeasureMarks(run, n, r.StartMeas, r.StopMeas);
      },
      [&](const rt::Error& e) -> bool {
        // Tested before the source check below, so that a missing measure spec is reported with
        // the kind and shape number whatever its source.
        if (IsCode(e, answers::MeasureSpecAbsent))
          throw rt::Error(kNoteheadShapeMeasureSpec, std::string(kSource),
                          e.description() + " when loading " + kind + " " + std::to_string(n));
        if (e.source() == kSource) return false;
        Fail(answers::Code(0x80040759), "FromXml LoadSmartShapeNotehead error " + std::to_string(e.number()) +
                                            " when loading " + kind + ": " + e.description());
      });
}

}  // namespace trelmont::importing
