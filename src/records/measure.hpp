#pragma once
// The measure as a whole (MeasureSpec) and a staff's own key and time in one
// measure (MeasureFloat, over the host record MeasureFloatX).
#include <cstdint>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

class MeasureSpec : public records::Record<records::data::MeasureSpec> {
 public:
  // Bits of `Newflag`. The host keeps one bit (0x0004) for two things that
  // the converters must keep apart: the measure shows its meter in a form of
  // its own (a symbol the document would not use for it, or none where the
  // document would), and the time that counts (`Beats`/`DivBeat`) differs
  // from the time shown (`DispBeats`/`DispDivbeat`), as in a pickup. Once a
  // part has settled a measure's length the bit may carry either, so the
  // first is read from what the measure pass wrote, never from the bit.
  static constexpr std::int16_t kAbbreviatedTime = 0x0002;
  static constexpr std::int16_t kShowsDisplayTime = 0x0004;
  static constexpr std::int16_t kIrregularLength = 0x0004;

  using Record::Create;
  using Record::Delete;
  using Record::Load;
  using Record::Save;
  static constexpr records::ClassInfo kInfo{
      .className = "MeasureSpec",
      .record = "MeasureSpec",
      .textName = "MeasureSpec",
      .sites = {.createFailed = answers::Code(0x800402FE), .loadNewFailed = answers::Code(0x800402FF),
                .absent = answers::MeasureSpecAbsent, .saveFailed = answers::Code(0x80040301),
                .deleteFailed = answers::Code(0x800403C1)},
      .handlers = {.create = answers::Code(0x8004025F), .load = answers::Code(0x80040260),
                   .save = answers::Code(0x80040261), .remove = answers::Code(0x800403C2)},
      .showCreate = 1,
      .showSave = 1,
      .showRemove = 1,
      .createLead = "Finale creation of new ",
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class MeasureFloat : public records::Record<records::data::MeasureFloatX> {
 public:
  using Record::Create;
  using Record::Load;
  using Record::Save;
  static constexpr records::ClassInfo kInfo{
      .className = "MeasureFloat",
      .record = "MeasureFloatX",
      .textName = "MeasureFloat",
      .sites = {.createFailed = answers::Code(0x8004037A), .loadNewFailed = answers::Code(0x8004037B),
                .absent = answers::MeasureFloatAbsent, .saveFailed = answers::Code(0x8004037D)},
      .handlers = {.create = answers::Code(0x8004026B), .load = answers::Code(0x8004026C),
                   .save = answers::Code(0x8004026D)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
