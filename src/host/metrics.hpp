#pragma once
// Layout metrics. There is no engraver behind this host: the metrics of an
// entry are worked out from its frame by a simple, fixed rule (see
// docs/ARCHITECTURE.md, Host), and a test can set the metrics of any entry,
// measure or note instead. Every handle is counted while it lives, so that a
// caller that forgets to delete one shows up.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "host/frames.hpp"

namespace host {

// In the order GetEntryMetrics fills them.
struct EntryMetricsData {
  std::int16_t Layer = 0;
  std::int32_t Edu = 0;
  std::int16_t SymDur = 0;
  std::int16_t NumNotes = 0;
  std::int32_t EntryFlags = 0;
  std::int32_t HeadRectLeft = 0, HeadRectTop = 0, HeadRectRight = 0, HeadRectBottom = 0;
  std::int32_t StemRectLeft = 0, StemRectTop = 0, StemRectRight = 0, StemRectBottom = 0;
  std::int16_t SecondsDivider = 0;
  std::int32_t LastDot = 0;
  std::int32_t FirstAcci = 0;
  bool operator==(const EntryMetricsData&) const = default;
};

// In the order GetMeasureMetrics fills them.
struct MeasureMetricsData {
  std::int16_t Ssys = 0, Iu = 0, Slot = 0;
  std::int32_t HorzPercent = 0;
  std::int16_t Mewidth = 0, Scalewidth = 0;
  std::int32_t Percent = 0, Lperc = 0, SsysTop = 0, FipTop = 0, FipBottom = 0, FipTopStaffLine = 0, Meposadj = 0;
  std::int16_t FrontRepWidth = 0, BackRepWidth = 0, BarWidth = 0;
  std::int32_t Top = 0, Left = 0, Bottom = 0, Right = 0, TopStaffLine = 0;
  bool operator==(const MeasureMetricsData&) const = default;
};

struct NoteMetricsData {
  std::int32_t Hval = 0;
  std::int32_t NoteStart = 0;
  std::int16_t NoteWidth = 0;
  std::int16_t NoteID = 0;
};

// The metrics the rule gives an entry of a frame: noteheads placed from the
// entry's EDU position and its notes' staff positions under the clef in
// force; a stem (none for rests and for durations of a whole note or more)
// fixed by the entry's flags or else pointing away from the note farthest
// from the middle line (down when the notes sit on it or above). `tonic` is
// the key's tonic in diatonic steps from middle C (0 to 6), which the notes'
// Tcd count from.
EntryMetricsData ComputeEntryMetrics(const EntryData& entry, const DerivedEntry& derived, std::int16_t layer,
                                     int tonic = 0);
// A note's staff position in diatonic steps from the middle line of the
// clef, for a note `steps` diatonic steps from middle C.
std::int32_t StaffPosition(std::int32_t steps, std::int16_t clef);

class MetricsStore {
 public:
  std::int32_t NewEntryMetrics();
  std::int32_t NewEntryMetricsArray(std::int16_t count);
  std::int32_t NewMeasureMetrics();
  // Deleting an unknown handle does nothing.
  void DeleteEntryMetrics(std::int32_t handle);
  void DeleteEntryMetricsArray(std::int32_t handle);
  void DeleteMeasureMetrics(std::int32_t handle);
  // The handle of an entry's metrics inside an array (1-based); 0 outside.
  std::int32_t EntryMetricsIndex(std::int32_t array, std::int16_t index) const;

  // Fill and read. Answers false for an unknown handle or an unfilled one.
  bool FillEntry(std::int32_t handle, const EntryMetricsData& data);
  bool FillMeasure(std::int32_t handle, const MeasureMetricsData& data);
  bool ReadEntry(std::int32_t handle, EntryMetricsData& data) const;
  bool ReadMeasure(std::int32_t handle, MeasureMetricsData& data) const;
  // The number of entries an array holds, or -1 for an unknown handle.
  int ArraySize(std::int32_t array) const;

  // Fixtures: the metrics of (inst, meas, entnum), or "none" (nullopt).
  std::map<std::tuple<std::int16_t, std::int16_t, std::int32_t>, std::optional<EntryMetricsData>> entryFixtures;
  std::map<std::pair<std::int32_t, std::int32_t>, NoteMetricsData> noteFixtures;
  std::optional<MeasureMetricsData> measureFixture;

  // Handles alive: entry metrics (alone), arrays, measure metrics.
  std::size_t LiveHandles() const { return entries_.size() + arrays_.size() + measures_.size(); }

 private:
  std::int32_t NewHandle();
  std::map<std::int32_t, std::optional<EntryMetricsData>> entries_;
  std::map<std::int32_t, std::vector<std::int32_t>> arrays_;  // array -> its entry handles
  std::map<std::int32_t, std::optional<EntryMetricsData>> arrayEntries_;
  std::map<std::int32_t, std::optional<MeasureMetricsData>> measures_;
  std::int32_t next_ = 0x00600000;
};

}  // namespace host
