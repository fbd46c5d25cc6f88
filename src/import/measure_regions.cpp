// Measure-number regions. When the document has exactly one region of base
// 10 and the score numbers its measures regularly, the pass rebuilds the
// regions so that every run of counted measures starts with the score's own
// number and implicit measures (pickups) fall between regions; the
// document's region gives the new ones their appearance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "import/measure_pass_state.hpp"
#include "model/answered.hpp"
#include "model/meas_numbering.hpp"
#include "records/answers.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

bool Implicit(const dom::Node& measure) { return measure.getAttribute("implicit") == "yes"; }

// The regions follow the structure part's numbers, checked before the pass:
// a measure past its last opens and closes none, and the last region counts
// it on from the measures before (as every measure after its start). Where
// the score numbers it otherwise, or leaves it uncounted, the log says so.
void NumberPastStructure(const MeasurePass& pass) {
  if (pass.RegionCount == 0) return;
  const MeasNumberRegion& last = pass.RegionCount == 1 ? *pass.FirstRegion : pass.OwnRegion;
  const std::int32_t shown = std::int32_t{last.Offset()} + 1 + pass.MeasureNumber - last.StartMeas();
  const bool implicit = Implicit(pass.Measure);
  const std::string number = pass.Measure.getAttribute("number").value_or("");
  if (!implicit && rt::isNumeric(number) && rt::toDouble(number) == shown) return;
  HoldMark(PlaceInPass(pass), std::string(implicit ? "the measure the score leaves uncounted" : "the measure") +
                                  " is numbered " + std::to_string(shown) +
                                  ": past the end of the shorter parts the host counts the measures on from theirs");
}

}  // namespace

bool CheckRegions(const dom::NodeList& measures) {
  return Guard("FromXml CheckRegions error ", Code(0x8004068B), [&] {
    measures.reset();
    XmlMeasNumbering numbering;
    numbering.Initialize();
    if (numbering.Regions() != 1 || numbering.Base(1) != 10) return false;

    bool regular = true;
    std::int32_t count = 0;
    std::int16_t last = 0;
    bool first = true;
    bool previousImplicit = false;
    while (const dom::Node measure = measures.nextNode()) {
      const std::optional<std::string> number = measure.getAttribute("number");
      if (!number) {
        regular = false;
        break;
      }
      const bool implicit = Implicit(measure);
      if (!implicit) {
        ++count;
        if (!rt::isNumeric(*number)) {
          regular = false;
          break;
        }
        // A number is a label: one the host's numbering cannot hold (its
        // region starts at the number less one, in 16 bits) leaves the
        // measures the document's numbers.
        const double value = std::nearbyint(rt::toDouble(*number));  // halves to even, as toInt16 rounds
        if (!(value > INT16_MIN && value <= INT16_MAX)) {
          SkipMark({"", *number, "measure number"},
                   "past what the host's measure numbers hold; the measures keep the document's numbering");
          regular = false;
          break;
        }
        const std::int16_t n = rt::toInt16(value);
        // After an implicit run the numbering may jump ahead, never back.
        const bool fits = first || (previousImplicit ? n >= last + 1 : n == last + 1);
        if (!fits) {
          regular = false;
          break;
        }
        last = n;
        first = false;
      }
      previousImplicit = implicit;
    }
    if (regular && count * 2 < measures.length()) regular = false;
    measures.reset();
    return regular;
  });
}

void QueryRegions(MeasurePass& pass) {
  MeasNumberRegion first;
  if (!model::Answered({answers::MeasNumberRegionNoNext}, [&] { first.GetNext(0, 0); })) {
    pass.FirstRegion.reset();
    pass.TrackRegions = false;
    return;
  }
  pass.FirstRegion = first;
  pass.TrackRegions = CheckRegions(pass.measures);
}

void TrackRegion(MeasurePass& pass) {
  if (pass.PastStructurePart) {
    NumberPastStructure(pass);
    return;
  }
  const bool implicit = Implicit(pass.Measure);
  if (pass.OpenRegion && implicit) {
    pass.PreviousRegionEnd = pass.OpenRegion->EndMeas();
    pass.OpenRegion->EndMeas(pass.MeasureNumber);
    pass.OpenRegion->Save();
    pass.OpenRegion = nullptr;
    return;
  }
  if (pass.OpenRegion || implicit) return;

  pass.RegionCount = rt::checked16(std::int32_t{pass.RegionCount} + 1);
  if (pass.RegionCount == 1) {
    pass.OpenRegion = &*pass.FirstRegion;
  } else {
    pass.OwnRegion = MeasNumberRegion();
    pass.OwnRegion.Create(-1, 0);
    pass.FirstRegion->CopyTo(pass.OwnRegion);
    pass.OwnRegion.EndMeas(pass.PreviousRegionEnd);
    pass.OwnRegion.Flag(static_cast<std::int16_t>(pass.OwnRegion.Flag() & ~MeasNumberRegion::kClearedInCopies));
    pass.OpenRegion = &pass.OwnRegion;
  }
  pass.OpenRegion->StartMeas(pass.MeasureNumber);
  pass.OpenRegion->Offset(
      rt::checked16(std::int32_t{rt::toInt16(pass.Measure.getAttribute("number").value_or(""))} - 1));
}

void CloseRegions(MeasurePass& pass, std::int32_t end) {
  if (!pass.TrackRegions || !pass.OpenRegion) return;
  // The open region reaches one measure past the end of the score, or to
  // the host's last measure: the last region numbers every measure after
  // its start either way.
  if (end > pass.OpenRegion->EndMeas())
    pass.OpenRegion->EndMeas(static_cast<std::int16_t>(std::min(end + 1, kLastHostMeasure)));
  pass.OpenRegion->Save();
}

}  // namespace trelmont::importing
