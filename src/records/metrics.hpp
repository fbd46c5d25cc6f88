#pragma once
// Where the host has placed things on the page: an entry's noteheads and
// stem, a measure, a note. The host computes each report into a metrics
// handle that the class allocates, reads and deletes again within one call,
// so every field has a get only and nothing is ever saved.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trelmont {

class NoteMetrics {
 public:
  std::int32_t Hval() const { return Hval_; }
  std::int32_t NoteStart() const { return NoteStart_; }
  std::int16_t NoteWidth() const { return NoteWidth_; }
  std::int16_t NoteID() const { return NoteID_; }
  // Both values go to the host unchanged.
  void Load(std::int32_t first, std::int32_t second);

 private:
  std::int32_t Hval_ = 0;
  std::int32_t NoteStart_ = 0;
  std::int16_t NoteWidth_ = 0;
  std::int16_t NoteID_ = 0;
};

class EntryMetrics {
 public:
  std::int16_t Layer() const { return Layer_; }
  std::int32_t Edu() const { return Edu_; }
  std::int16_t SymDur() const { return SymDur_; }
  std::int16_t NumNotes() const { return NumNotes_; }
  std::int32_t EntryFlags() const { return EntryFlags_; }
  std::int32_t HeadRectLeft() const { return HeadRectLeft_; }
  std::int32_t HeadRectTop() const { return HeadRectTop_; }
  std::int32_t HeadRectRight() const { return HeadRectRight_; }
  std::int32_t HeadRectBottom() const { return HeadRectBottom_; }
  std::int32_t StemRectLeft() const { return StemRectLeft_; }
  std::int32_t StemRectTop() const { return StemRectTop_; }
  std::int32_t StemRectRight() const { return StemRectRight_; }
  std::int32_t StemRectBottom() const { return StemRectBottom_; }
  std::int16_t SecondsDivider() const { return SecondsDivider_; }
  std::int32_t LastDot() const { return LastDot_; }
  std::int32_t FirstAcci() const { return FirstAcci_; }
  // The reports of the entry's notes, 1 to 12; nothing fills them, so every
  // one is null, and so is any index outside.
  std::shared_ptr<NoteMetrics> NoteReports(std::int16_t index) const;

  // The metrics of entry `array` holds at `index`; the handle stays the array's.
  void GetFromArray(std::int32_t array, std::int16_t index);
  // The metrics of one entry. An entry that the host cannot report on leaves
  // the object not loaded (fields as they were) without an error.
  void Load(std::int16_t inst, std::int16_t meas, std::int32_t entnum, bool flag);
  // "up" or "down" as the stem lies against the noteheads; empty when not
  // loaded or when the rectangles do not tell.
  std::string StemDirection() const;

 private:
  bool ReadFields();

  std::int16_t Layer_ = 0;
  std::int32_t Edu_ = 0;
  std::int16_t SymDur_ = 0;
  std::int16_t NumNotes_ = 0;
  std::int32_t EntryFlags_ = 0;
  std::int32_t HeadRectLeft_ = 0, HeadRectTop_ = 0, HeadRectRight_ = 0, HeadRectBottom_ = 0;
  std::int32_t StemRectLeft_ = 0, StemRectTop_ = 0, StemRectRight_ = 0, StemRectBottom_ = 0;
  std::int16_t SecondsDivider_ = 0;
  std::int32_t LastDot_ = 0;
  std::int32_t FirstAcci_ = 0;
  std::int32_t handle_ = 0;  // the metrics handle last used
  bool notLoaded_ = true;
  std::array<std::shared_ptr<NoteMetrics>, 12> noteReports_{};
};

class MeasureMetrics {
 public:
  std::int16_t Ssys() const { return Ssys_; }
  std::int16_t Iu() const { return Iu_; }
  std::int16_t Slot() const { return Slot_; }
  std::int32_t HorzPercent() const { return HorzPercent_; }
  std::int16_t Mewidth() const { return Mewidth_; }
  std::int16_t Scalewidth() const { return Scalewidth_; }
  std::int32_t Percent() const { return Percent_; }
  std::int32_t Lperc() const { return Lperc_; }
  std::int32_t SsysTop() const { return SsysTop_; }
  std::int32_t FipTop() const { return FipTop_; }
  std::int32_t FipBottom() const { return FipBottom_; }
  std::int32_t FipTopStaffLine() const { return FipTopStaffLine_; }
  std::int32_t Meposadj() const { return Meposadj_; }
  std::int16_t FrontRepWidth() const { return FrontRepWidth_; }
  std::int16_t BackRepWidth() const { return BackRepWidth_; }
  std::int16_t BarWidth() const { return BarWidth_; }
  std::int32_t Top() const { return Top_; }
  std::int32_t Left() const { return Left_; }
  std::int32_t Bottom() const { return Bottom_; }
  std::int32_t Right() const { return Right_; }
  std::int32_t TopStaffLine() const { return TopStaffLine_; }
  void Load(std::int32_t handle);

 private:
  std::int16_t Ssys_ = 0, Iu_ = 0, Slot_ = 0;
  std::int32_t HorzPercent_ = 0;
  std::int16_t Mewidth_ = 0, Scalewidth_ = 0;
  std::int32_t Percent_ = 0, Lperc_ = 0, SsysTop_ = 0, FipTop_ = 0, FipBottom_ = 0, FipTopStaffLine_ = 0,
               Meposadj_ = 0;
  std::int16_t FrontRepWidth_ = 0, BackRepWidth_ = 0, BarWidth_ = 0;
  std::int32_t Top_ = 0, Left_ = 0, Bottom_ = 0, Right_ = 0, TopStaffLine_ = 0;
};

// The metrics of every entry of a loaded frame, and optionally of its
// measure, filled by one host call.
class TgfEntryMetrics {
 public:
  TgfEntryMetrics();
  // It owns its report objects; a copy would share them.
  TgfEntryMetrics(const TgfEntryMetrics&) = delete;
  TgfEntryMetrics& operator=(const TgfEntryMetrics&) = delete;

  std::int32_t Tgf() const { return tgf_; }
  void Tgf(std::int32_t handle) { tgf_ = handle; }
  std::int16_t NumEntries() const { return numEntries_; }
  // Makes an object for each new place up to `n`; the objects are never
  // dropped, so a smaller count keeps them for later.
  void NumEntries(std::int16_t n);
  // The object at 1 to NumEntries; null outside.
  std::shared_ptr<trelmont::EntryMetrics> EntryMetrics(std::int16_t index) const;
  std::shared_ptr<trelmont::MeasureMetrics> MeasureMetrics() const { return measure_; }

  // NumEntries must have been set first.
  void Load(bool withMeasure, bool flag);

 private:
  std::int32_t tgf_ = 0;
  std::int16_t numEntries_ = 0;
  std::vector<std::shared_ptr<trelmont::EntryMetrics>> entries_;  // element 0 is entry 1
  std::shared_ptr<trelmont::MeasureMetrics> measure_;
};

}  // namespace trelmont
