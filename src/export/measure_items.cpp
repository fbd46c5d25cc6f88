// The measure-attached items of every staff slot, collected in one walk over
// the measures before any part is written: smart-shape starts and stops,
// score expressions, text repeats and measure texts, each list kept in order
// of measure and position so that the measure writer can consume it from the
// front.
#include "export/measure_items.hpp"
#include "export/spanners.hpp"
#include "export/texts.hpp"

#include "common/finale_com.hpp"
#include "model/answered.hpp"
#include "model/measure_items.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/expressions.hpp"
#include "records/measure.hpp"
#include "records/measure_texts.hpp"
#include "records/placements.hpp"
#include "records/repeats.hpp"
#include "records/shapes.hpp"
#include "records/staff_lists.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

// The item holds only the keys of its record, which LoadMeasureItem uses to load it again when it
// is placed. `inci` depends on the type: for "Sx" it is 0 for the shape's start and 1 for its
// stop, for the others it is the record's own increment.
std::shared_ptr<MeasureItem> NewItem(const char* type, std::int16_t cmper, std::int16_t inci, std::int16_t measure,
                                     std::int32_t edu) {
  auto item = std::make_shared<MeasureItem>();
  item->ItemType(type);
  item->Cmper(cmper);
  item->Inci(inci);
  item->Measure(measure);
  item->Edu(edu);
  return item;
}

// Slots count from 1, so 0 and negative numbers are out of range. The wide parameter takes any
// slot value without narrowing it first.
bool SlotInRange(const Run& run, std::int32_t slot) { return slot >= 1 && slot <= run.SlotCount; }

// Does not check `slot`: the caller must have passed it through SlotInRange, since slot 0 would
// index far outside the vector.
MeasureItems& ListOf(Run& run, std::int16_t slot) { return *run.MeasureItems[static_cast<std::size_t>(slot - 1)]; }

// Files `item` into the slot's list unless the list holds it already (a
// staff list may name a slot twice).
void File(Run& run, std::int16_t slot, const std::shared_ptr<MeasureItem>& item) {
  // An item whose staff has no slot in this run is dropped here without an error, so callers may
  // pass on whatever FxInstToSlot gives them.
  if (!SlotInRange(run, slot)) return;
  MeasureItems& list = ListOf(run, slot);
  if (list.Item(item->ID())) return;
  // The walk meets a measure's items kind by kind, not by time, so each one has to be sorted in: a
  // text repeat at the measure's start is filed after a shape that lies later.
  list.AddSorted(item);
}

}  // namespace

void InitializeMeasureItems(Run& run) {
  Guard("ToXml InitializeMeasureItems error ", Code(0x800404A5), [&] {
    run.MeasureItems.clear();
    // There must be a list for every slot before the walk starts, because File indexes the vector
    // by slot.
    for (std::int16_t slot = 1; slot <= run.SlotCount; ++slot)
      run.MeasureItems.push_back(std::make_unique<trelmont::MeasureItems>());
    MeasureSpec spec;
    MeasureShape shape;
    ScoreExpression expression;
    TextRepeat repeat;
    // The test `m >= 1` ends the loop should the 16-bit counter wrap: after measure 32767 it would
    // turn negative and still be below MeasureCount.
    for (std::int16_t m = 1; m >= 1 && m <= run.MeasureCount; ++m) {
      spec.Load(m, 0);
      // The measure's flags say which kinds of record it has, and a kind whose flag is clear is
      // not looked up at all. Within a kind the records are read from 0 up to the first absent
      // one.
      if (spec.Auxflag() & MeasureSpec::kSmartShapes)
        for (std::int16_t i = 0; shape.TryLoad(m, i); ++i)
          InitializeMeasureShape(run, shape);
      if (spec.Meflag() & MeasureSpec::kScoreExpressions)
        for (std::int16_t i = 0; expression.TryLoad(m, i); ++i)
          InitializeScoreExpression(run, expression);
      if (spec.Meflag() & MeasureSpec::kTextRepeats)
        for (std::int16_t i = 0; model::Answered({answers::TextRepeatAbsent}, [&] { repeat.Load(m, i); }); ++i)
          InitializeTextRepeat(run, repeat);
      if (spec.Meflag() & MeasureSpec::kMeasureTexts)
        for (std::int16_t slot = 1; slot <= run.SlotCount; ++slot) {
          MeasureText text;
          // Measure texts are stored by instrument, so each slot is translated before the lookup.
          const std::int16_t instrument = FxSlotToInst(slot, 0);
          for (std::int16_t i = 0;
               model::Answered({answers::MeasureTextAbsent}, [&] { text.Load(instrument, m, i); }); ++i)
            InitializeMeasureText(run, text);
        }
    }
    // Cursors count from 1, and 0 means that nothing is left, which ends the loop in
    // LoadMeasureItems at once. They can be set only after the walk: lists of 0 and 3 items give
    // cursors 0 and 1.
    run.ItemCursor.assign(static_cast<std::size_t>(run.SlotCount), 0);
    for (std::size_t s = 0; s < run.MeasureItems.size(); ++s)
      run.ItemCursor[s] = run.MeasureItems[s]->Count() > 0 ? 1 : 0;
  });
}

// Files the start, the stop, both or neither, depending on which of the shape's ends lies in the
// mark's measure. For a shape from measure 3 to 5, a mark in 3 files the start, one in 5 the stop,
// and one in 4 nothing.
void InitializeMeasureShape(Run& run, const MeasureShape& mark) {
  const std::int16_t measure = mark.Cmper();
  const std::int16_t number = mark.ShapeNum();
  GuardSaving(
      "ToXml InitializeMeasureShape error ", Code(0x800404A6),
      [&] {
        const std::optional<SmartShape>& read = ReadShape(run, number);
        if (!read) return;
        const SmartShape& shape = *read;
        // Shapes attached to entries get no item in these lists.
        if (shape.Flag() & SmartShape::kEntryAttached) return;
        const std::int16_t startSlot = FxInstToSlot(shape.StartInst(), 0);
        if (shape.StartMeas() == measure)
          File(run, startSlot, NewItem("Sx", shape.Cmper(), 0, measure, shape.StartEntryEdu()));
        // A stop is written on the staff of its start, where its start's
        // number pairs it within the part and a shift or trill line it set
        // ends where it was set.
        if (shape.StopMeas() == measure) {
          // The stop's own staff is used only when the start's staff has no slot in this run.
          const std::int16_t slot = SlotInRange(run, startSlot) ? startSlot : FxInstToSlot(shape.StopInst(), 0);
          File(run, slot, NewItem("Sx", shape.Cmper(), 1, measure, shape.StopEntryEdu()));
        }
      },
      [&](const rt::Error& e) -> bool {
        // Only an error from another source is reworded with the measure and shape number.
        if (e.source() != kSource)
          Fail(Code(0x800404A6), "ToXml InitializeMeasureShape error " + std::to_string(e.number()) + " at measure " +
                                     std::to_string(measure) + ", shape " + std::to_string(number) + ": " +
                                     e.description());
        return false;
      });
}

// Builds one item for every slot first, since the position can differ by instrument, then files
// those that the assignment's staff field selects. The assignment's Cmper is its measure number.
void InitializeScoreExpression(Run& run, const ScoreExpression& a) {
  GuardSaving(
      "ToXml InitializeScoreExpression error ", Code(0x800404A7),
      [&] {
        const std::int16_t flag = a.Flag();
        std::vector<std::shared_ptr<MeasureItem>> items;
        for (std::int16_t slot = 1; slot <= run.SlotCount; ++slot) {
          auto item = NewItem("DY", a.Cmper(), a.Inci(), a.Cmper(), a.Posadd());
          const std::int16_t instrument = FxSlotToInst(slot, 0);
          // From 2004 on the definition adds a default position to the assignment's own offset. If
          // the definition is absent, the offset stands alone. With an offset of 512 and a default
          // of 1024 the item lies at 1536.
          if (run.FinaleVersion >= 2004) {
            if (flag & ScoreExpression::kShape) {
              ShapeExpression definition;
              definition.FinaleVersion(run.FinaleVersion);
              if (model::Answered({answers::ShapeExpressionAbsent, answers::ShapeExpression2004Absent},
                                  [&] { definition.Load(a.Dynumber(), 0); }))
                item->Edu(item->Edu() + definition.GetDefaultMeasX(item->Edu(), instrument, a.Cmper()));
            } else {
              TextExpression definition;
              definition.FinaleVersion(run.FinaleVersion);
              if (model::Answered({answers::TextExpressionAbsent, answers::TextExpression2004Absent},
                                  [&] { definition.Load(a.Dynumber(), 0); }))
                item->Edu(item->Edu() + definition.GetDefaultMeasX(item->Edu(), instrument, a.Cmper()));
            }
          }
          // A separate placement shifts the item further, on its own instrument only: an X1add of
          // -256 moves 1536 to 1280. The first record that matches both the instrument and
          // IndivPos is taken.
          if (flag & ScoreExpression::kSeparatePlacements) {
            SepScoreExpressionPlac placement;
            for (std::int16_t i = 0; model::Answered({answers::SepScoreExpressionPlacAbsent},
                                                     [&] { placement.Load(item->Measure(), i); });
                 ++i)
              if (placement.Instno() == instrument && placement.Measure() == a.IndivPos()) {
                item->Edu(item->Edu() + placement.X1add());
                break;
              }
          }
          items.push_back(item);
        }
        auto itemOf = [&](std::int32_t slot) { return items[static_cast<std::size_t>(slot - 1)]; };
        // The field is read in three ways: 0 means every slot, a value with kOneStaff is an
        // instrument, and any other value is the number of a staff list. Zero is tested first, so
        // it selects every slot even with kOneStaff set.
        const std::int16_t n = static_cast<std::int16_t>(flag & ScoreExpression::kStaffField);
        if (n == 0) {
          for (std::int16_t slot = 1; slot <= run.SlotCount; ++slot) File(run, slot, itemOf(slot));
        } else if (flag & ScoreExpression::kOneStaff) {
          const std::int16_t slot = FxInstToSlot(n, 0);
          if (SlotInRange(run, slot)) File(run, slot, itemOf(slot));
        } else {
          StaffListScore score;
          StaffListParts parts;
          // The casts give both branches the common base type, so one loop reads either kind of
          // list. `absent` has to follow the same choice, or the end of the list would not be
          // recognised.
          StaffList& list = run.ExtractedPart ? static_cast<StaffList&>(parts) : static_cast<StaffList&>(score);
          const std::int32_t absent = run.ExtractedPart ? answers::StaffListPartsAbsent : answers::StaffListScoreAbsent;
          bool ended = false;
          for (std::int16_t i = 0; !ended && model::Answered({absent}, [&] { list.Load(n, i); }); ++i)
            for (std::int16_t k = 1; k <= 6; ++k) {
              const std::int16_t value = list.Staffs(k);
              if (value == 0) {
                // A zero ends the whole list, not just this record of six, and `break` leaves only
                // the inner loop. With records 3 5 7 2 9 4 and 8 0 0 0 0 0, seven values are used
                // and no third record is read.
                ended = true;
                break;
              }
              if (value < -2) continue;
              // -1 stands for the first slot and -2 for the last; lower values were passed over
              // without ending the list.
              const std::int16_t slot =
                  value == -1 ? std::int16_t{1} : value == -2 ? run.SlotCount : FxInstToSlot(value, 0);
              // A slot named twice keeps its one item (File passes over it).
              if (SlotInRange(run, slot)) File(run, slot, itemOf(slot));
            }
        }
      },
      [&](const rt::Error& e) -> bool {
        if (e.source() != kSource)
          Fail(Code(0x800404A7), "Error " + std::to_string(e.number()) + " while initializing score expression " +
                                     std::to_string(a.Inci()) + " in measure " + std::to_string(a.Cmper()) + ": " +
                                     e.description());
        return false;
      });
}

// Each part gets its own item, on its first slot only, so a part of several staves shows the
// repeat text once.
void InitializeTextRepeat(Run& run, const TextRepeat& repeat) {
  Guard("ToXml InitializeTextRepeat error ", Code(0x800404C7), [&] {
    for (std::int16_t p = 1; p <= run.PartCount; ++p) {
      XmlPart& part = run.Part(p);
      // A repeat not at the measure's start is placed at its full duration, 4096 EDU in 4/4 time,
      // measured on the part's first staff.
      const std::int32_t edu =
          (repeat.Flag() & TextRepeat::kAtMeasureStart) ? 0 : FxGetMeasureDuration(FxSlotToInst(part.StartSlot(), 0), repeat.Cmper());
      File(run, part.StartSlot(), NewItem("RU", repeat.Cmper(), repeat.Inci(), repeat.Cmper(), edu));
    }
    // Jump targets are noted during this walk because a jump back names a measure that the writer
    // has passed by the time it reaches the jump.
    const std::string_view jump = JumpSound(repeat);
    if (jump == "dalsegno") run.JumpTargets.emplace(repeat.Target(), "segno");
    if (jump == "tocoda") run.JumpTargets.emplace(repeat.Target(), "coda");
  });
}

// Cmper1 is the instrument and Cmper2 the measure. LoadMeasureItem loads the text again by these
// two and the increment, so the item must keep all three unchanged.
void InitializeMeasureText(Run& run, const MeasureText& text) {
  Guard("ToXml InitializeMeasureText error ", Code(0x800405BB), [&] {
    // A text on a staff without a slot has no list to go into.
    File(run, FxInstToSlot(text.Cmper1(), 0), NewItem("mt", text.Cmper1(), text.Inci(), text.Cmper2(), text.Xdisp()));
  });
}

}  // namespace trelmont::exporting
