// XmlEvents: the list of one measure's events, its counts, and Assign, which
// chooses the placement and leaves the part's divisions as it found them.
#include "model/xml_events.hpp"

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "records/answers.hpp"
#include "model/xml_part.hpp"
#include "runtime/error.hpp"

namespace trelmont {

void XmlEvents::Assign(const dom::Node& measure, XmlPart& part) {
  Guard("XmlEvents Assign error ", answers::Code(0x800404F5), [&] {
    if (!measure) rt::raiseRuntime(rt::err::ObjectNotSet);
    const std::int32_t divisions = part.Divisions();
    divisionsMessageShown_ = false;
    List().clear();
    byVoice_ = false;
    held_.clear();
    std::string overflow;
    if (part.MaxVoices() < 1) {
      overflow = AssignByNote(measure, part);
    } else {
      byVoice_ = AssignByVoice(measure, part, overflow);
      if (!byVoice_) {
        List().clear();
        held_.clear();
        part.Divisions(divisions);
        overflow = AssignByNote(measure, part);
      }
    }
    for (const auto& [text, many] : held_)
      HoldMark({std::to_string(part.Number()), part.MeasureNumber(), {}}, text, many);
    held_.clear();
    // A divisions change inside the measure only served this placement; the
    // loader sets it again as it walks the events. Also before the overflow
    // warning, so that a loader that catches it goes on from a true state.
    part.Divisions(divisions);
    if (!overflow.empty()) rt::raise(kLayerOverflow, std::string(kSource), overflow);
  });
}

void XmlEvents::Reset(std::int16_t staves) {
  staves_ = staves;
  maxDivisions_ = 0;
  counts_.assign(static_cast<std::size_t>(staves < 0 ? 0 : staves), Counts{});
}

void XmlEvents::AddEntryCount(std::int16_t staff, std::int16_t layer, bool visible) {
  Guard("XmlEvents AddEntryCount error ", answers::Code(0x80040528), [&] {
    if (staff < 1 || staff > staves_ || layer < 0 || layer > 3) rt::raiseRuntime(rt::err::Subscript);
    Counts& c = counts_[static_cast<std::size_t>(staff - 1)];
    const auto l = static_cast<std::size_t>(layer);
    if (c.entries[l] == 0) ++c.layers;
    ++c.entries[l];
    if (visible) {
      if (c.visibleEntries[l] == 0) ++c.visibleLayers;
      ++c.visibleEntries[l];
    }
  });
}

std::int16_t XmlEvents::Entries(std::int16_t staff, std::int16_t layer) const {
  if (staff < 1 || staff > staves_ || layer < 0 || layer > 3) return 0;
  return counts_[static_cast<std::size_t>(staff - 1)].entries[static_cast<std::size_t>(layer)];
}
std::int16_t XmlEvents::VisibleEntries(std::int16_t staff, std::int16_t layer) const {
  if (staff < 1 || staff > staves_ || layer < 0 || layer > 3) return 0;
  return counts_[static_cast<std::size_t>(staff - 1)].visibleEntries[static_cast<std::size_t>(layer)];
}
std::int16_t XmlEvents::Layers(std::int16_t staff) const {
  if (staff < 1 || staff > staves_) return 0;
  return counts_[static_cast<std::size_t>(staff - 1)].layers;
}
std::int16_t XmlEvents::VisibleLayers(std::int16_t staff) const {
  if (staff < 1 || staff > staves_) return 0;
  return counts_[static_cast<std::size_t>(staff - 1)].visibleLayers;
}

}  // namespace trelmont
