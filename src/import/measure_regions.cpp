// Measure-number regions. When the document has exactly one region of base
// 10 and the score numbers its measures regularly, the pass rebuilds the
// regions so that every run of counted measures starts with the score's own
// number and implicit measures (pickups) fall between regions; the
// document's region gives the new ones their appearance. Where the host
// numbers a measure otherwise than the score (the regions not rebuilt, or a
// number a region cannot show), the log names the first such measure.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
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

// The number a region shows for measure `m` at or after its start: its
// offset is the number of its first measure less one.
std::int32_t RegionShows(std::int32_t offset, std::int32_t start, std::int32_t m) { return offset + 1 + m - start; }

// "1st", "2nd", "3rd", "4th", "11th", "22nd": the place of a measure in
// the score, which names it where the score's own numbers repeat.
std::string Ordinal(std::int64_t n) {
  const std::int64_t tens = n % 100, ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

// The count a reader gives a measure that no measure line numbers ("X1"):
// no number of the score's own.
bool ReadersCount(const std::string& number) {
  return number.size() > 1 && number[0] == 'X' &&
         number.find_first_not_of("0123456789", 1) == std::string::npos;
}

// Names the first measure the score numbers whose number the host does not
// show as the score gives it, once a score: `shown` is the host's number
// for it, none where the host leaves it uncounted. A measure the score
// leaves uncounted or gives no number of its own has none to keep: where
// the host counts it, the next numbered measure shows the difference.
void NameNumbering(MeasurePass& pass, std::optional<std::int32_t> shown) {
  if (pass.NumberingNamed || Implicit(pass.Measure)) return;
  const std::optional<std::string> number = pass.Measure.getAttribute("number");
  if (!number || ReadersCount(*number)) return;
  if (shown && rt::isNumeric(*number) && rt::toDouble(*number) == *shown) return;
  pass.NumberingNamed = true;
  const std::string which = "this measure, the score's " + Ordinal(pass.MeasureNumber);
  HoldMark(PlaceInPass(pass), "the host " +
                                  (shown ? "shows " + which + ", as measure " + std::to_string(*shown) +
                                               (pass.NumberingCountsOn ? ", and counts on by one from there" : "")
                                         : "leaves " + which + ", uncounted") +
                                  ": " + pass.NumberingWhy);
}

// The number the document's regions, as they stand, show for the current
// measure (none where none counts it): the region a measure falls in counts
// on from its first measure, the last one to the end of the score; before
// the first region, or between two, a measure is uncounted. The regions are
// taken in order, once each.
std::optional<std::int32_t> NumberShown(MeasurePass& pass) {
  const XmlMeasNumbering& regions = pass.HostNumbers;
  const std::int32_t m = pass.MeasureNumber;
  if (regions.Regions() == 0) return m;
  while (pass.HostRegion < regions.Regions() && m >= regions.EndMeas(pass.HostRegion)) ++pass.HostRegion;
  if (m < regions.StartMeas(pass.HostRegion)) return std::nullopt;
  return RegionShows(regions.Offset(pass.HostRegion), regions.StartMeas(pass.HostRegion), m);
}

// The regions follow the structure part's numbers, checked before the pass:
// a measure past its last opens and closes none, and the last region counts
// it on from the measures before (as every measure after its start). Where
// the score numbers it otherwise, or leaves it uncounted, the log says so.
std::optional<std::int32_t> NumberPastStructure(const MeasurePass& pass) {
  if (pass.RegionCount == 0) return std::nullopt;
  const MeasNumberRegion& last = pass.RegionCount == 1 ? *pass.FirstRegion : pass.OwnRegion;
  const std::int32_t shown = RegionShows(last.Offset(), last.StartMeas(), pass.MeasureNumber);
  const bool implicit = Implicit(pass.Measure);
  const std::string number = pass.Measure.getAttribute("number").value_or("");
  if (!implicit && rt::isNumeric(number) && rt::toDouble(number) == shown) return shown;
  HoldMark(PlaceInPass(pass), std::string(implicit ? "the measure the score leaves uncounted" : "the measure") +
                                  " is numbered " + std::to_string(shown) +
                                  ": past the end of the shorter parts the host counts the measures on from theirs");
  return shown;
}

}  // namespace

bool CheckRegions(const dom::NodeList& measures, std::string* why) {
  return Guard("FromXml CheckRegions error ", Code(0x8004068B), [&] {
    measures.reset();
    XmlMeasNumbering numbering;
    numbering.Initialize();
    if (numbering.Regions() != 1 || numbering.Base(1) != 10) return false;

    std::string irregular;
    std::int32_t count = 0;
    std::int32_t at = 0;  // the measure's place in the score, from 1
    std::int16_t last = 0;
    bool first = true;
    bool previousImplicit = false;
    while (const dom::Node measure = measures.nextNode()) {
      ++at;
      const std::optional<std::string> number = measure.getAttribute("number");
      if (!number) {
        irregular = "the score's " + Ordinal(at) + " measure has no number";
        break;
      }
      const bool implicit = Implicit(measure);
      if (!implicit) {
        ++count;
        if (!rt::isNumeric(*number)) {
          irregular = "the score numbers its " + Ordinal(at) + " measure \"" + *number + "\", which is no number";
          break;
        }
        // A number is a label: one the host's numbering cannot hold (its
        // region starts at the number less one, in 16 bits) leaves the
        // measures the document's numbers.
        const double value = std::nearbyint(rt::toDouble(*number));  // halves to even, as toInt16 rounds
        if (!(value > INT16_MIN && value <= INT16_MAX)) {
          SkipMark({"", *number, "measure number"},
                   "past what the host's measure numbers hold; the measures keep the document's numbering");
          irregular = "the score numbers its " + Ordinal(at) + " measure " + *number +
                      ", past what the host's measure numbers hold";
          break;
        }
        const std::int16_t n = rt::toInt16(value);
        // After an implicit run the numbering may jump ahead, never back.
        const bool fits = first || (previousImplicit ? n >= last + 1 : n == last + 1);
        if (!fits) {
          irregular = "the score's numbers go from " + std::to_string(last) + " to " + *number + " at its " +
                      Ordinal(at) + " measure";
          break;
        }
        last = n;
        first = false;
      }
      previousImplicit = implicit;
    }
    if (irregular.empty() && count * 2 < measures.length())
      irregular = "the score counts fewer than half its measures (" + std::to_string(count) + " of " +
                  std::to_string(measures.length()) + ")";
    measures.reset();
    if (why) *why = irregular;
    return irregular.empty();
  });
}

void QueryRegions(MeasurePass& pass) {
  MeasNumberRegion first;
  if (!model::Answered({answers::MeasNumberRegionNoNext}, [&] { first.GetNext(0, 0); })) {
    pass.FirstRegion.reset();
    pass.TrackRegions = false;
    pass.HostNumbers.Initialize();
    pass.NumberingWhy = "the document has no measure-number region";
    pass.NumberingCountsOn = true;
    return;
  }
  pass.FirstRegion = first;
  std::string irregular;
  pass.TrackRegions = CheckRegions(pass.measures, &irregular);
  if (pass.TrackRegions) {
    pass.NumberingWhy = "the host's measure-number regions count on by one from their first measure";
    return;
  }
  pass.HostNumbers.Initialize();
  pass.NumberingCountsOn = !irregular.empty();
  pass.NumberingWhy = irregular.empty()
                          ? "the document's own measure-number regions, which the import keeps, number the measures"
                          : irregular + ", which the host's measure-number regions cannot follow";
}

void NumberMeasure(MeasurePass& pass) {
  if (pass.TrackRegions) {
    TrackRegion(pass);
    if (pass.PastStructurePart) return;
    const MeasNumberRegion* open = pass.OpenRegion;
    pass.Shown = open ? std::optional<std::int32_t>(RegionShows(open->Offset(), open->StartMeas(), pass.MeasureNumber))
                      : std::nullopt;
    NameNumbering(pass, pass.Shown);
    return;
  }
  pass.Shown = NumberShown(pass);
  if (!pass.NumberingNamed) NameNumbering(pass, pass.Shown);
}

void TrackRegion(MeasurePass& pass) {
  if (pass.PastStructurePart) {
    pass.Shown = NumberPastStructure(pass);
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
