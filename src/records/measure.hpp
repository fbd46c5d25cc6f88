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
  static constexpr std::int16_t kDisplayCompositeUpper = 0x0100;
  static constexpr std::int16_t kDisplayCompositeLower = 0x0200;
  static constexpr std::int16_t kNewPage = 0x0800;  // 2001 on; before, `kNewSystem` stands for it

  // Bits of `Meflag`.
  static constexpr std::int16_t kTextRepeats = 0x0001;  // text repeats assigned
  static constexpr std::int16_t kRepeatRecords = 0x0002;  // ending and repeat records present
  static constexpr std::int16_t kBackwardRepeat = 0x0004;
  static constexpr std::int16_t kForwardRepeat = 0x0008;
  static constexpr std::int16_t kBarlineStyle = 0x00F0;  // a field: the right barline's style
  static constexpr std::int16_t kBarNone = 0x00;          // values of `kBarlineStyle`
  static constexpr std::int16_t kBarNormal = 0x10;
  static constexpr std::int16_t kBarLightLight = 0x20;
  static constexpr std::int16_t kBarDotted = 0x30;
  static constexpr std::int16_t kBarHeavy = 0x40;
  static constexpr std::int16_t kBarLightHeavy = 0x50;
  static constexpr std::int16_t kBarAlsoDotted = 0x60;  // read as dotted too, never written
  static constexpr std::int16_t kMeasureTexts = 0x0100;  // measure-attached text blocks
  static constexpr std::int16_t kDoubleBarline = 0x2000;  // written with the "light-light" style
  static constexpr std::int16_t kScoreExpressions = 0x4000;  // score expressions assigned
  static constexpr std::int16_t kNewSystem = static_cast<std::int16_t>(0x8000);

  // Bits of `Auxflag`.
  static constexpr std::int16_t kTimeHidden = 0x0010;
  static constexpr std::int16_t kCompositeLower = 0x0040;
  static constexpr std::int16_t kCompositeUpper = 0x0080;
  static constexpr std::int16_t kSmartShapes = 0x2000;  // smart shapes assigned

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
  // Bits of `Flag`. As in the measure's `Newflag`, one bit (0x0200) serves
  // both a time shown in a form of its own and a counted time that differs
  // from the time shown; here 0x0004 is the abbreviation.
  static constexpr std::int16_t kDisplayCompositeUpper = 0x0001;
  static constexpr std::int16_t kDisplayCompositeLower = 0x0002;
  static constexpr std::int16_t kAbbreviatedTime = 0x0004;
  static constexpr std::int16_t kCompositeLower = 0x0040;
  static constexpr std::int16_t kCompositeUpper = 0x0080;
  static constexpr std::int16_t kShowsDisplayTime = 0x0200;
  static constexpr std::int16_t kIrregularLength = 0x0200;
  static constexpr std::int16_t kOwnTime = 0x0400;  // the staff has a time of its own
  static constexpr std::int16_t kOwnKey = 0x0800;   // the staff has a key of its own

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
