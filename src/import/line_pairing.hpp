#pragma once
// How a measure's halves of one kind and number of line are split where
// time order cannot pair them as a whole: staff by staff, and voice by
// voice where a staff's do not pair (a writer may use one number on two
// staves, or in two voices, at once). The import's pairing (spanners.cpp)
// and the round trip's (tests/support/spanner_pairs.hpp) both take it, so
// that the two pair alike.
#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace trelmont::importing::line_pairing {

// `halves` in groups by `key`, in the order the file first names them.
template <class Half, class Key>
std::vector<std::vector<Half>> GroupsBy(const std::vector<Half>& halves, Key key) {
  std::vector<std::vector<Half>> groups;
  std::map<decltype(key(halves.front())), std::size_t> at;
  for (const Half& h : halves) {
    const auto [it, added] = at.emplace(key(h), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(h);
  }
  return groups;
}

template <class Half>
struct Split {
  // Of the staves and voices whose halves pair in time order: what comes
  // before their first start (the stop of the line open before and what
  // continues it), each line that starts and stops among them, and a start
  // open at the end with what follows it.
  std::vector<Half> lead, tail;
  std::vector<std::vector<Half>> lines;
  // The halves of the staves and voices that do not pair in time order.
  std::vector<Half> unpaired;
};

// The split of `halves` (in the file's order). `open`: a line is open from
// before, started on staff `openStaff` in voice `openVoice`; `staff` and
// `voice` tell a half's; `inTimeOrder(group, open)` answers the group in a
// time order that pairs it from a line open before or not (`open`), or
// none; `starts` and `stops` tell a start and a stop (a half that is
// neither continues the line it stands in).
template <class Half, class Staff, class Voice, class StaffOf, class VoiceOf, class InTimeOrder, class Starts,
          class Stops>
Split<Half> SplitApart(const std::vector<Half>& halves, bool open, const Staff& openStaff, const Voice& openVoice,
                       StaffOf staff, VoiceOf voice, InTimeOrder inTimeOrder, Starts starts, Stops stops) {
  Split<Half> split;
  auto add = [&](const std::vector<Half>& sorted) {
    std::vector<Half> line;
    for (const Half& h : sorted) {
      if (starts(h)) {
        line = {h};
      } else if (line.empty()) {
        split.lead.push_back(h);
      } else {
        line.push_back(h);
        if (stops(h)) split.lines.push_back(std::exchange(line, {}));
      }
    }
    split.tail.insert(split.tail.end(), line.begin(), line.end());
  };
  for (const std::vector<Half>& onStaff : GroupsBy(halves, staff)) {
    const bool openHere = open && staff(onStaff.front()) == openStaff;
    if (const std::optional<std::vector<Half>> sorted = inTimeOrder(onStaff, openHere)) {
      add(*sorted);
      continue;
    }
    for (const std::vector<Half>& inVoice : GroupsBy(onStaff, voice)) {
      if (const std::optional<std::vector<Half>> sorted =
              inTimeOrder(inVoice, openHere && voice(inVoice.front()) == openVoice))
        add(*sorted);
      else
        split.unpaired.insert(split.unpaired.end(), inVoice.begin(), inVoice.end());
    }
  }
  return split;
}

// What of `split` is taken before its lines within the measure, batch
// after batch, each in the file's order (`before` tells two halves' order):
// where every staff and voice pairs, the stop of the line open before, then
// a start going on into the next measure (the record holds one line at a
// time); else those and the halves that do not pair, together.
template <class Half, class Before>
std::vector<std::vector<Half>> Batches(const Split<Half>& split, Before before) {
  std::vector<std::vector<Half>> batches;
  if (split.unpaired.empty()) {
    batches = {split.lead, split.tail};
  } else {
    std::vector<Half> rest = split.unpaired;
    rest.insert(rest.end(), split.lead.begin(), split.lead.end());
    rest.insert(rest.end(), split.tail.begin(), split.tail.end());
    batches = {std::move(rest)};
  }
  for (std::vector<Half>& batch : batches) std::sort(batch.begin(), batch.end(), before);
  return batches;
}

}  // namespace trelmont::importing::line_pairing
