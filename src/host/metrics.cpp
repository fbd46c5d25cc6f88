/*
 * Derives an entry's head and stem rectangles from its frame data, and keeps metrics under integer
 * handles until they are deleted. The calculation touches no store state; its result reaches the
 * store only when a caller passes it to a fill call. A handle is created empty, filled, read and
 * then deleted, and a read before the fill fails. Single entries, arrays, array entries and
 * measures sit in separate maps but draw their handles from one counter, so a number identifies
 * one live object across all four.
 */
#include "host/metrics.hpp"

#include <algorithm>
#include <limits>

namespace host {
namespace {

// The middle line of a five-line staff for each clef, in diatonic steps from
// middle C; clefs outside 0..14 count as clef 0.
constexpr std::int32_t kMiddleLine[15] = {6, 0, -2, -6, 6, -1, -13, -4, 8, -4, 2, 4, 6, 13, 1};

// Page units: a staff space is 24, a half space (one step) 12; a notehead is
// 24 wide; a stem is 84 long (three and a half spaces).
constexpr std::int32_t kStep = 12, kHeadWidth = 24, kStemLength = 84, kStemWidth = 2;

}  // namespace

// Positive results lie above the middle line. Under clef 0, step 6 gives 0 (on the line) and step
// 0 gives -6.
std::int32_t StaffPosition(std::int32_t steps, std::int16_t clef) {
  const std::int32_t c = (clef < 0 || clef > 14) ? 0 : clef;
  return steps - kMiddleLine[c];
}

EntryMetricsData ComputeEntryMetrics(const EntryData& entry, const DerivedEntry& derived, std::int16_t layer,
                                     int tonic) {
  EntryMetricsData m;
  m.Layer = layer;
  m.Edu = derived.Elldur;
  m.SymDur = entry.Dura;
  m.NumNotes = entry.NumNotes;
  m.EntryFlags = entry.Ef;
  // One page unit per four EDU from the start of the measure.
  m.HeadRectLeft = derived.Elldur / 4 + entry.Orgposi;
  m.HeadRectRight = m.HeadRectLeft + kHeadWidth;
  const bool isNote = (entry.Ef & kEfNote) != 0 && entry.NumNotes > 0;
  // A rest keeps both at 0, so its head rectangle spans 12 to -12 around the middle line.
  std::int32_t high = 0, low = 0;
  if (isNote) {
    high = std::numeric_limits<std::int32_t>::min();
    low = std::numeric_limits<std::int32_t>::max();
    // Only the notes read are capped; m.NumNotes still reports the entry's own count.
    const int n = std::min<int>(entry.NumNotes, kMaxNotes);
    for (int i = 0; i < n; ++i) {
      const std::int32_t p = StaffPosition(tonic + entry.Notes[static_cast<std::size_t>(i)].Tcd, derived.Clef);
      high = std::max(high, p);
      low = std::min(low, p);
    }
  }
  // Vertical values grow upwards, so top exceeds bottom. Notes at positions 2 and -1 give a top of
  // 36 and a bottom of -24.
  m.HeadRectTop = high * kStep + kStep;
  m.HeadRectBottom = low * kStep - kStep;
  // No stem: the stem rectangle is the head's, which gives no direction.
  m.StemRectLeft = m.HeadRectLeft;
  m.StemRectRight = m.HeadRectRight;
  m.StemRectTop = m.HeadRectTop;
  m.StemRectBottom = m.HeadRectBottom;
  if (!isNote || entry.Dura >= 4096) return m;
  bool up;
  if (entry.Ef & kEfStemFixed) {
    up = (entry.Ef & kEfStemUp) != 0;
  } else {
    // Positions 1 and -4 sum to -3, so the stem goes up; 3 and -3 tie at 0 and it goes down.
    up = high + low < 0;  // the farther note lies below the middle line
  }
  // The stem starts level with the centre of the note at its near end. One note at -2 has a head
  // from -12 to -36; its up stem runs from -24 to 72.
  if (up) {
    m.StemRectLeft = m.HeadRectRight - kStemWidth;
    m.StemRectRight = m.HeadRectRight;
    m.StemRectBottom = m.HeadRectBottom + kStep;
    m.StemRectTop = m.HeadRectTop + kStemLength;
  } else {
    m.StemRectLeft = m.HeadRectLeft;
    m.StemRectRight = m.HeadRectLeft + kStemWidth;
    m.StemRectTop = m.HeadRectTop - kStep;
    m.StemRectBottom = m.HeadRectBottom - kStemLength;
  }
  return m;
}

// Checks the limit before incrementing, since signed overflow is undefined. Numbering starts at
// 0x00600001, so 0 stays free to mean failure, and after a wrap the loop skips numbers still
// alive.
std::int32_t MetricsStore::NewHandle() {
  do {
    if (next_ == std::numeric_limits<std::int32_t>::max()) next_ = 0x00600000;
    ++next_;
  } while (entries_.count(next_) || arrays_.count(next_) || arrayEntries_.count(next_) || measures_.count(next_));
  return next_;
}

std::int32_t MetricsStore::NewEntryMetrics() {
  const std::int32_t h = NewHandle();
  entries_[h] = std::nullopt;
  return h;
}

std::int32_t MetricsStore::NewEntryMetricsArray(std::int16_t count) {
  if (count < 0) return 0;
  const std::int32_t h = NewHandle();
  // This reference survives the loop because the inserts below go to another map, and std::map
  // inserts leave existing elements in place.
  std::vector<std::int32_t>& slots = arrays_[h];
  for (std::int16_t i = 0; i < count; ++i) {
    const std::int32_t e = NewHandle();
    arrayEntries_[e] = std::nullopt;
    slots.push_back(e);
  }
  return h;
}

std::int32_t MetricsStore::NewMeasureMetrics() {
  const std::int32_t h = NewHandle();
  measures_[h] = std::nullopt;
  return h;
}

void MetricsStore::DeleteEntryMetrics(std::int32_t handle) { entries_.erase(handle); }

// The entry handles die with their array, and must be erased while its list still exists.
void MetricsStore::DeleteEntryMetricsArray(std::int32_t handle) {
  auto it = arrays_.find(handle);
  if (it == arrays_.end()) return;
  for (std::int32_t e : it->second) arrayEntries_.erase(e);
  arrays_.erase(it);
}

void MetricsStore::DeleteMeasureMetrics(std::int32_t handle) { measures_.erase(handle); }

// With three entries, indexes 1 to 3 map to slots 0 to 2; 0 and 4 answer 0.
std::int32_t MetricsStore::EntryMetricsIndex(std::int32_t array, std::int16_t index) const {
  auto it = arrays_.find(array);
  if (it == arrays_.end() || index < 1 || static_cast<std::size_t>(index) > it->second.size()) return 0;
  return it->second[static_cast<std::size_t>(index) - 1];
}

int MetricsStore::ArraySize(std::int32_t array) const {
  auto it = arrays_.find(array);
  return it == arrays_.end() ? -1 : static_cast<int>(it->second.size());
}

bool MetricsStore::FillEntry(std::int32_t handle, const EntryMetricsData& data) {
  if (auto it = entries_.find(handle); it != entries_.end()) {
    it->second = data;
    return true;
  }
  if (auto it = arrayEntries_.find(handle); it != arrayEntries_.end()) {
    it->second = data;
    return true;
  }
  return false;
}

bool MetricsStore::FillMeasure(std::int32_t handle, const MeasureMetricsData& data) {
  auto it = measures_.find(handle);
  if (it == measures_.end()) return false;
  it->second = data;
  return true;
}

bool MetricsStore::ReadEntry(std::int32_t handle, EntryMetricsData& data) const {
  const std::optional<EntryMetricsData>* slot = nullptr;
  if (auto it = entries_.find(handle); it != entries_.end()) slot = &it->second;
  if (auto it = arrayEntries_.find(handle); it != arrayEntries_.end()) slot = &it->second;
  // A null slot means an unknown handle, an empty optional one not yet filled; either way `data`
  // is left untouched.
  if (!slot || !*slot) return false;
  data = **slot;
  return true;
}

bool MetricsStore::ReadMeasure(std::int32_t handle, MeasureMetricsData& data) const {
  auto it = measures_.find(handle);
  if (it == measures_.end() || !it->second) return false;
  data = *it->second;
  return true;
}

}  // namespace host
