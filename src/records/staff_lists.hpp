#pragma once
// Staff lists: the staves to which a score item applies, six entries a
// record, a longer list continuing at the next incidence. The host keeps
// one set for the score (StaffListScore) and one for extracted parts
// (StaffListParts), with the same layout, and a text record (StaffListText).
#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

// What a caller that reads either list kind relies on: it holds an object of
// one kind or the other through this interface and calls `Load` and
// `Staffs` by these names. `Load` raises the kind's record-absent code
// (0x800404B4 or 0x8004052F) unchanged at the end of a list.
class StaffList {
 public:
  virtual ~StaffList() = default;
  virtual void Load(std::int16_t cmper, std::int16_t inci) = 0;
  // Entry 1 to 6; any other index answers 0.
  virtual std::int16_t Staffs(std::int16_t index) const = 0;

 protected:
  StaffList() = default;
  StaffList(const StaffList&) = default;
  StaffList& operator=(const StaffList&) = default;
};

template <class Data>
class StaffListOf : public records::CreateLoadSave<Data>, public StaffList {
 public:
  using records::CreateLoadSave<Data>::Staffs;  // the let
  void Load(std::int16_t cmper, std::int16_t inci) override { records::Record<Data>::Load(cmper, inci); }
  std::int16_t Staffs(std::int16_t index) const override { return records::Record<Data>::Staffs(index); }
};

class StaffListScore : public StaffListOf<records::data::StaffListScore> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "StaffListScore",
      .record = "StaffListScore",
      .textName = "StaffListScore",
      .sites = {.createFailed = answers::Code(0x800404B2), .loadNewFailed = answers::Code(0x800404B3),
                .absent = answers::StaffListScoreAbsent, .saveFailed = answers::Code(0x800404B5)},
      .handlers = {.create = answers::Code(0x800404B6), .load = answers::Code(0x800404B7),
                   .save = answers::Code(0x800404B8)},
      .showCreate = 1,
      .showSave = 1,
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class StaffListParts : public StaffListOf<records::data::StaffListParts> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "StaffListParts",
      .record = "StaffListParts",
      .textName = "StaffListParts",
      .sites = {.createFailed = answers::Code(0x8004052D), .loadNewFailed = answers::Code(0x8004052E),
                .absent = answers::StaffListPartsAbsent, .saveFailed = answers::Code(0x80040530)},
      .handlers = {.create = answers::Code(0x80040531), .load = answers::Code(0x80040532),
                   .save = answers::Code(0x80040533)},
      .showCreate = 1,
      .showSave = 1,
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class StaffListText : public records::CreateLoadSave<records::data::StaffListText> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "StaffListText",
      .record = "StaffListText",
      .textName = "StaffListText",
      .sites = {.createFailed = answers::Code(0x800404B9), .loadNewFailed = answers::Code(0x800404BA),
                .absent = answers::Code(0x800404BB), .saveFailed = answers::Code(0x800404BC)},
      .handlers = {.create = answers::Code(0x800404BD), .load = answers::Code(0x800404BE),
                   .save = answers::Code(0x800404BF)},
      .showCreate = 1,
      .showSave = 1,
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
