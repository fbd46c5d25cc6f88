#pragma once
// The records of a composite time signature: the beat counts of its upper
// part (TimeUpper, over CompositeTimeUpper; two slots a record) and the beat
// units of its lower part (TimeLower, over CompositeTimeLower; three slots).
// The slots cross the host boundary slot by slot; slot numbers outside the
// arrays are ignored without an error.
#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

class TimeUpper : public records::CreateLoadSave<records::data::CompositeTimeUpper> {
 public:
  // Bit of `Flag(i)`: the beats start a group of their own, else add to the last.
  static constexpr std::int16_t kNewGroup = 0x0001;
  static constexpr records::ClassInfo kInfo{
      .className = "TimeUpper",
      .record = "CompositeTimeUpper",
      .textName = "TimeUpper",
      .sites = {.createFailed = answers::Code(0x8004047E), .loadNewFailed = answers::Code(0x8004047F),
                .absent = answers::TimeUpperAbsent, .saveFailed = answers::Code(0x80040481)},
      .handlers = {.create = answers::Code(0x80040482), .load = answers::Code(0x80040483),
                   .save = answers::Code(0x80040484)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class TimeLower : public records::CreateLoadSave<records::data::CompositeTimeLower> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "TimeLower",
      .record = "CompositeTimeLower",
      .textName = "TimeLower",
      .sites = {.createFailed = answers::Code(0x80040485), .loadNewFailed = answers::Code(0x80040486),
                .absent = answers::TimeLowerAbsent, .saveFailed = answers::Code(0x80040488)},
      .handlers = {.create = answers::Code(0x80040489), .load = answers::Code(0x8004048A),
                   .save = answers::Code(0x8004048B)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
