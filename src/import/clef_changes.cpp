// Clefs of an `attributes` element: a clef at a measure's start (or after
// its staff's last note, at or past the measure's length) sets the staff's
// cell; a clef inside the measure, or a second one at its start, goes into
// the cell's clef list, which stays in position order.
#include <algorithm>
#include <optional>
#include <string>

#include "common/clefs.hpp"
#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "import/loading_support.hpp"
#include "import/part_loading.hpp"
#include "import/run.hpp"
#include "model/xml_events.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/clefs.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::importing {

using namespace loading;

namespace {

void Place(ClefElement& entry, std::int16_t clef, std::int32_t edu, std::int16_t percent) {
  entry.Clef(clef);
  entry.ClefEdu(edu);
  entry.Percent(percent);
  entry.Offset(0);
}

// The measure at whose start the staff's last clef stood (0: none yet).
std::int16_t& OpeningClefMeasure(Run& run, std::int16_t staff) {
  auto& measures = run.ClefOpenings;
  if (measures.size() < static_cast<std::size_t>(staff)) measures.resize(static_cast<std::size_t>(staff), 0);
  return measures[static_cast<std::size_t>(staff - 1)];
}

void LoadClef(Run& run, const dom::Node& element, XmlEvent& event, XmlPart& part, LastNotes& last,
              std::size_t order) {
  std::optional<std::int16_t> numbered = std::int16_t{1};
  if (element.hasAttribute("number"))
    numbered = MarkNumber(Attribute(element, "number"), MarkAt(part, "clef"), "staff number");
  if (!numbered) return;
  const std::int16_t staff = *numbered;
  if (staff < 1 || staff > part.Staves()) {
    // A valid score can name a staff the part lacks; that clef is left out.
    SkipMark(MarkAt(part, "clef"), "cannot use staff " + std::to_string(staff) + " on " +
                                       std::to_string(part.Staves()) + " staff part in staff slot " +
                                       std::to_string(event.Slot()));
    return;
  }
  const std::int16_t instrument = FxSlotToInst(rt::checked16(part.StartSlot() + staff - 1), 0);
  const std::int32_t measureLength = FxGetMeasureDuration(instrument, part.Measure());
  const std::int32_t start = event.Start();
  // A clef at or past the measure's length that no note of its staff
  // follows stands before the next measure's first note. One that a note
  // follows (a staff in a meter of its own running past the measure's
  // length, grace notes at its end) is that note's, in this measure.
  const bool next = start >= measureLength && part.Measure() < run.Measures && !last.Follow(staff, start, order);
  const std::int16_t clef = rt::checked16(ClefValue(element, run.FinaleVersion));
  const std::int16_t measure = next ? rt::checked16(part.Measure() + 1) : part.Measure();
  // A second clef at a measure's start follows the first there: the staff's
  // clef (its opening one, or one before the barline) and then a change
  // after the barline. Both are kept, the second as the first change of the
  // cell's list, at the measure's start.
  const bool atStart = start == 0 || next;
  std::int16_t& opening = OpeningClefMeasure(run, staff);
  const bool follows = atStart && opening == measure;
  if (atStart) opening = measure;
  if (clef == part.Clefs(staff) && start <= 0) return;
  const std::int32_t at = next ? 0 : start;  // in the cell's measure
  Gfhold cell;
  try {
    cell.Load(instrument, measure);
  } catch (const rt::Error& e) {
    if (!IsCode(e, answers::GfholdAbsent)) throw;
    cell.Create(instrument, measure);
  }

  if (atStart && !follows) {
    if (cell.Flag() & Gfhold::kClefList) {
      ClefElement entry;
      entry.Create(cell.Clef(), -1);
      Place(entry, clef, start > 1 ? start - 1 : start, run.ClefChangePercent);
      entry.Save();
    } else {
      cell.Clef(clef);
    }
  } else {
    const bool listed = (cell.Flag() & Gfhold::kClefList) != 0;
    std::int16_t list = cell.Clef();
    std::int16_t insertAt = 0;
    ClefElement added;
    if (listed) {
      added.Create(list, -1);
      for (std::int16_t i = static_cast<std::int16_t>(added.Inci() - 1); i >= 0; --i) {
        ClefElement earlier;
        earlier.Load(list, i);
        if (earlier.ClefEdu() <= at) {
          insertAt = static_cast<std::int16_t>(i + 1);
          break;
        }
      }
    } else {
      ClefElement first;
      first.Create(-1, -1);
      list = first.Cmper();
      Place(first, part.Clefs(staff), 0, run.ClefChangePercent);
      first.Save();
      added.Create(list, -1);
    }
    const std::int32_t edu = at > 1 ? at - 1 : at;
    Place(added, clef, edu, run.ClefChangePercent);
    added.Save();
    if (listed && insertAt < added.Inci()) {
      for (std::int16_t i = added.Inci(); i > insertAt; --i) {
        ClefElement from, to;
        from.Load(list, static_cast<std::int16_t>(i - 1));
        to.Load(list, i);
        to.Clef(from.Clef());
        to.ClefEdu(from.ClefEdu());
        to.Offset(from.Offset());
        to.Percent(from.Percent());
        to.Save();
      }
      ClefElement target;
      target.Load(list, insertAt);
      Place(target, clef, edu, run.ClefChangePercent);
      target.Save();
    }
    cell.Clef(list);
    cell.Flag(static_cast<std::int16_t>(cell.Flag() | Gfhold::kClefList));
  }
  cell.Save();
  part.Clefs(staff, clef);
}

}  // namespace

void LastNotes::Reset(std::int16_t staves, const XmlEvents& events) {
  staves_ = std::max<std::int16_t>(staves, 0);
  events_ = &events;
  last_.clear();
}

void LastNotes::Add(const XmlEvent& event, std::size_t order) {
  const dom::Node& element = event.Element();
  if (!element || !element.isElement("note") || event.Layer() < 0 || event.Layer() > 3) return;
  // A rest not printed is read in no clef (and may come back as a gap).
  if (hasChild(element, "rest") && attributeIs(element, "print-object", "no")) return;
  std::int16_t staff = event.DisplayStaff();
  if (staff < 1 || staff > staves_) staff = event.Staff();
  if (staff < 1 || staff > staves_) return;
  Last& last = last_[static_cast<std::size_t>(staff - 1)];
  if (!hasChild(element, "grace") && event.XmlDuration() > 0) {
    last.note = std::max(last.note, event.Start());
  } else if (event.Start() >= last.grace) {
    last.grace = event.Start();
    last.graceOrder = order;
  }
}

bool LastNotes::Follow(std::int16_t staff, std::int32_t start, std::size_t order) {
  if (events_) {
    last_.assign(static_cast<std::size_t>(staves_), {});
    std::size_t at = 0;
    for (const auto& item : *events_) Add(*item, at++);
    events_ = nullptr;
  }
  if (staff < 1 || staff > staves_) return false;
  const Last& last = last_[static_cast<std::size_t>(staff - 1)];
  return last.note >= start || last.grace > start || (last.grace == start && last.graceOrder > order);
}

void LoadClefs(Run& run, const dom::NodeList& clefs, XmlEvent& event, XmlPart& part, LastNotes& last,
               std::size_t order) {
  Guard("FromXml LoadClefs error ", answers::Code(0x800404FF), [&] {
    for (const dom::Node& clef : clefs) LoadClef(run, clef, event, part, last, order);
  });
}

}  // namespace trelmont::importing
