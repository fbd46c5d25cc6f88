#pragma once
// The attributes of one staff (StaffSpec): clef, transposition, staff lines,
// notehead font, names, alternate notation, tablature and percussion, and
// from 2003 on the stem and spacing offsets. Besides the staff's own record
// the host answers the staff record in force at a position, staff styles
// applied, with the stretch over which it holds (LoadCurrent).
#include <cstdint>
#include <string>
#include <string_view>

#include "records/answers.hpp"
#include "records/name_texts.hpp"
#include "records/finale_version.hpp"
#include "records/record.hpp"

namespace trelmont {

class StaffSpec : public records::TwoFormRecord<records::data::StaffSpec, 2003> {
 public:
  using Record::Save;
  static constexpr records::ClassInfo kOlder{
      .className = "StaffSpec",
      .record = "StaffSpec",
      .textName = "StaffSpec",
      .sites = {.createFailed = answers::Code(0x80040302), .loadNewFailed = answers::Code(0x80040303),
                .absent = answers::StaffSpecAbsent, .saveFailed = answers::Code(0x80040305)},
      .handlers = {.create = answers::Code(0x80040262), .load = answers::Code(0x80040263),
                   .save = answers::Code(0x80040264)},
      .showCreate = 1,
      .showSave = 1,
  };
  static constexpr records::ClassInfo kNewer{
      .className = "StaffSpec",
      .record = "StaffSpec2003",
      .textName = "StaffSpec2003",
      .sites = {.createFailed = answers::Code(0x80040671), .loadNewFailed = answers::Code(0x80040672),
                .absent = answers::StaffSpec2003Absent, .saveFailed = answers::Code(0x80040674)},
      .handlers = kOlder.handlers,
      .showCreate = 1,
      .showSave = 1,
  };
  static constexpr std::int32_t kLoadCurrentHandler = answers::Code(0x8004062D);

  void Create(std::int16_t cmper, std::int16_t inci);
  void Load(std::int16_t cmper, std::int16_t inci);
  // The staff record of staff `cmper` in force at measure `meas`, EDU
  // position `edu`, with the staff styles assigned there applied, and the
  // stretch over which it holds (RangeStartMeas .. RangeEndEdu). `Inci`
  // becomes 0.
  void LoadCurrent(std::int16_t cmper, std::int16_t meas, std::int32_t edu);

  // The position given to the last LoadCurrent (0 after Create and Load).
  std::int16_t MeasNum() const { return measNum_; }
  std::int32_t EduPos() const { return eduPos_; }


  // The names as plain text. A let makes a new text block (an empty name
  // stores 0 and makes none) and changes FullName or AbbrvName; it does not
  // save the staff.
  std::string FullNameText();
  void FullNameText(std::string_view value);
  std::string AbbrvNameText();
  void AbbrvNameText(std::string_view value);

 protected:
  const records::ClassInfo& info() const override { return newerForm() ? kNewer : kOlder; }

 private:
  std::int16_t measNum_ = 0;
  std::int32_t eduPos_ = 0;
  records::NameText fullName_;
  records::NameText abbrvName_;
};

}  // namespace trelmont
