#pragma once
// Staff styles: a named set of staff attributes that overrides a staff's own
// staff record over a stretch (StaffStyle, with masks saying which
// attributes it sets), and the assignment of one style to one staff from one
// position to another (StaffStyleAssign).
#include <cstdint>
#include <string>
#include <string_view>

#include "records/answers.hpp"
#include "records/name_texts.hpp"
#include "records/finale_version.hpp"
#include "records/record.hpp"

namespace trelmont {

class StaffStyle : public records::TwoFormRecord<records::data::StaffStyle, 2003> {
 public:
  // The fields a style applies: `Mask1` for `Transposition`, `Mask2` for
  // `AltFlag` (laid out as a staff's, `StaffSpec::kAltNotationField` ...).
  static constexpr std::int16_t kTranspositionApplied = 0x0100;
  static constexpr std::int16_t kAltFlagApplied = 0x1000;
  using Record::Save;
  static constexpr records::ClassInfo kOlder{
      .className = "StaffStyle",
      .record = "StaffStyle",
      .textName = "StaffStyle",
      .sites = {.createFailed = answers::Code(0x8004071B), .loadNewFailed = answers::Code(0x8004071C),
                .absent = answers::Code(0x8004071D), .saveFailed = answers::Code(0x8004071E),
                .noNext = answers::StaffStyleNoNext},
      .handlers = {.create = answers::Code(0x80040723), .load = answers::Code(0x80040724),
                   .save = answers::Code(0x80040725), .next = answers::Code(0x8004074A)},
      .showCreate = 1,
      .showSave = 1,
  };
  static constexpr records::ClassInfo kNewer{
      .className = "StaffStyle",
      .record = "StaffStyle2003",
      .textName = "StaffStyle2003",
      .sites = {.createFailed = answers::Code(0x8004071F), .loadNewFailed = answers::Code(0x80040720),
                .absent = answers::Code(0x80040721), .saveFailed = answers::Code(0x80040722),
                .noNext = answers::StaffStyle2003NoNext},
      .handlers = kOlder.handlers,
      .showCreate = 1,
      .showSave = 1,
  };

  void Create(std::int16_t cmper, std::int16_t inci);
  void Load(std::int16_t cmper, std::int16_t inci);
  void GetNext(std::int16_t cmper, std::int16_t inci);


  // The names as plain text. A let makes a new text block, even for an
  // empty name (the block then holds only the font prefix), and changes
  // FullName or AbbrvName; it does not save the style.
  std::string FullNameText();
  void FullNameText(std::string_view value);
  std::string AbbrvNameText();
  void AbbrvNameText(std::string_view value);

 protected:
  const records::ClassInfo& info() const override { return newerForm() ? kNewer : kOlder; }

 private:
  records::NameText fullName_;
  records::NameText abbrvName_;
};

// A failed Load is a logged fault here, not an answer.
class StaffStyleAssign : public records::CreateLoadSave<records::data::StaffStyleAssign> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "StaffStyleAssign",
      .record = "StaffStyleAssign",
      .textName = "StaffStyleAssign",
      .sites = {.createFailed = answers::Code(0x80040625), .loadNewFailed = answers::Code(0x80040626),
                .absent = answers::Code(0x80040627), .saveFailed = answers::Code(0x80040628)},
      .handlers = {.create = answers::Code(0x80040629), .load = answers::Code(0x8004062A),
                   .save = answers::Code(0x8004062B)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  std::string absentLogText() const override;
};

}  // namespace trelmont
