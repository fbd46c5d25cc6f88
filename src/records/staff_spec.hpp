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
  // Fields and bits of `AltFlag` (a staff style's `AltFlag` is laid out
  // alike): the alternate notation, the layer it applies to, and the dots
  // of slash notation.
  static constexpr std::int16_t kAltNotationField = 0x000F;  // 1 slashes, 2 with stems, 3-4 repeats
  static constexpr std::int16_t kAltLayerField = 0x00F0;
  static constexpr std::int16_t kOtherLayersShown = 0x0200;
  static constexpr std::int16_t kSlashDots = 0x1000;
  // What the import writes besides the notation: a new staff's word, and the
  // bits of the staff styles it makes (slash styles set only `kStyleWritten`,
  // measure-repeat and transposition styles both).
  static constexpr std::int16_t kAltSetUp = 0x0700;
  static constexpr std::int16_t kAltSlash = 0x0100;  // a slash style, not a beat repeat
  static constexpr std::int16_t kStyleWritten = 0x2000;
  static constexpr std::int16_t kStyleNotSlash = 0x4000;

  // Bits of `Flag`.
  static constexpr std::int16_t kOwnNoteheadFont = 0x0020;  // `Mfont` is the noteheads' font
  static constexpr std::int16_t kTablature = 0x0200;
  static constexpr std::int16_t kPercussion = 0x2000;
  // Cleared with the three above when a staff is set up afresh.
  static constexpr std::int16_t kFlagClearedOnSetUp = 0x0080;

  // Bits of `MoreFlags` (2003 on): what the staff shows. On a tablature
  // staff `kLetters` writes frets as letters and `kTabTuplets` shows tuplets;
  // the tablature set-up sets `kTablatureMore` besides.
  static constexpr std::int16_t kTablatureMore = 0x1181;
  static constexpr std::int16_t kRestsShown = 0x0002;
  static constexpr std::int16_t kTiesShown = 0x0004;
  static constexpr std::int16_t kDotsShown = 0x0008;
  static constexpr std::int16_t kStemsShown = 0x0010;
  static constexpr std::int16_t kStemsDown = 0x0020;
  static constexpr std::int16_t kStemsUp = 0x0040;
  static constexpr std::int16_t kLetters = 0x0200;
  static constexpr std::int16_t kBeamsShown = 0x0400;
  static constexpr std::int16_t kTabTuplets = 0x2000;

  // Bits of `Instflag`.
  static constexpr std::int16_t kIgnoresKey = 0x0001;
  static constexpr std::int16_t kInstClearedOnSetUp = 0x0008;  // cleared when a staff is set up afresh
  static constexpr std::int16_t kNoTime = 0x0010;  // a one-staff part's time signature is not shown
  static constexpr std::int16_t kTablatureInst = 0x0020;  // set with `kNoTime` by the tablature set-up
  static constexpr std::int16_t kNotFirstStaff = 0x0600;  // set on every staff of a part but its first
  // The staff's names are hidden: the export writes them not printed, and
  // they do not count when staves are grouped into parts.
  static constexpr std::int16_t kNamesHidden = 0x0100;
  static constexpr std::int16_t kFloatingTime = 0x4000;  // the staff has times of its own
  static constexpr std::int16_t kFloatingKeys = static_cast<std::int16_t>(0x8000);  // and keys of its own

  // Fields and bits of `Transposition`: a diatonic interval and a change of
  // key signature (signed six-bit fields), or with `kChromatic` a chromatic
  // interval and alteration (signed eight- and four-bit fields).
  static constexpr std::int16_t kKeySigField = 0x003F;
  static constexpr std::int16_t kIntervalField = 0x0FC0;
  static constexpr std::int16_t kChromaticIntervalField = 0x00FF;
  static constexpr std::int16_t kChromaticAlterField = 0x0F00;
  static constexpr std::int16_t kChromatic = 0x2000;
  static constexpr std::int16_t kKeyOption = 0x4000;
  static constexpr std::int16_t kOwnClef = static_cast<std::int16_t>(0x8000);  // the clef in `Clefs`' high byte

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
