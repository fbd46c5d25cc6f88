// The octaves by which one staff's notes are written away from their pitch,
// by time. The voices of a staff follow one another with backups, so a
// voice can go back in time before an octave shift's start or stop met in
// the voice before it: its notes take the shift of their own time, not the
// shift last met.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace trelmont {

class StaffOctaveShift {
 public:
  // From `time` in measure `measure` on, the staff is shifted by `octaves`.
  // A change at the time of one met before follows it.
  void Set(std::int16_t measure, std::int32_t time, std::int16_t octaves) {
    if (measure != measure_) {
      measure_ = measure;
      entering_ = latest_;
      changes_.clear();
    }
    changes_.insert(Later(time), {time, octaves});
    latest_ = changes_.back().second;
  }
  // The shift at `time` in measure `measure`.
  std::int16_t At(std::int16_t measure, std::int32_t time) const {
    if (measure != measure_) return latest_;
    const auto later = Later(time);
    return later == changes_.begin() ? entering_ : std::prev(later)->second;
  }
  // The shift at the latest time met.
  std::int16_t Latest() const { return latest_; }

 private:
  std::vector<std::pair<std::int32_t, std::int16_t>>::const_iterator Later(std::int32_t time) const {
    return std::upper_bound(changes_.begin(), changes_.end(), time,
                            [](std::int32_t t, const auto& change) { return t < change.first; });
  }

  std::int16_t measure_ = 0;
  std::int16_t entering_ = 0;  // the shift at the start of measure_
  std::int16_t latest_ = 0;
  std::vector<std::pair<std::int32_t, std::int16_t>> changes_;  // in measure_, in time order
};

}  // namespace trelmont
