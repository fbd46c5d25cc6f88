#pragma once
// The document's option records. The host holds each under Cmper -2 and
// Inci 0. Fields without a property (kept in the host's table) are filled by
// every load and passed back unchanged by every save.
#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

// Display and key-signature options.
class Settings12 : public records::CreateLoadSave<records::data::Settings12> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings12", 0x8004068D);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Tempo, clef-change and margin options.
class Settings13 : public records::CreateLoadSave<records::data::Settings13> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings13", 0x8004050A);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Ending options.
class Settings72 : public records::CreateLoadSave<records::data::Settings72> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings72", 0x80040512);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// A hook-length option.
class Settings76 : public records::CreateLoadSave<records::data::Settings76> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings76", 0x8004069A);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Beaming options.
class Settings41 : public records::CreateLoadSave<records::data::Settings41> {
 public:
  // Bit of `BeamFlags` the export keeps as its beaming option.
  static constexpr std::int16_t kBeamingOption = 0x0100;
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings41", 0x8004064C);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Grace-note options.
class Settings44 : public records::CreateLoadSave<records::data::Settings44> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings44", 0x80040654);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// A slur option.
class Settings51 : public records::CreateLoadSave<records::data::Settings51> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings51", 0x80040541);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// The tuplet defaults.
class Settings56 : public records::CreateLoadSave<records::data::Settings56> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings56", 0x8004054D);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// The multimeasure-rest defaults. Its texts show the first key only, and its
// codes skip 0x80040710.
class Settings25 : public records::CreateLoadSave<records::data::Settings25> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "Settings25",
      .record = "Settings25",
      .textName = "Settings25",
      .sites = {.createFailed = answers::Code(0x8004070D), .loadNewFailed = answers::Code(0x8004070E),
                .absent = answers::Code(0x8004070F), .saveFailed = answers::Code(0x80040711)},
      .handlers = {.create = answers::Code(0x80040712), .load = answers::Code(0x80040713),
                   .save = answers::Code(0x80040714)},
      .showCreate = 1,
      .showSave = 1,
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// The final-barline option.
class Settings09 : public records::CreateLoadSave<records::data::Settings09> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings09", 0x80040582);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// The time-signature abbreviation options.
class Settings19 : public records::CreateLoadSave<records::data::Settings19> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings19", 0x80040477);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// The enclosure line width.
class Settings27 : public records::CreateLoadSave<records::data::Settings27> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings27", 0x800405D9);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// The metronome speed.
class Settings39 : public records::CreateLoadSave<records::data::Settings39> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings39", 0x800406E2);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// The line styles of custom lines, glissandos and slides.
class Settings92 : public records::CreateLoadSave<records::data::Settings92> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings92", 0x8004061C);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Two staff-list options.
class Settings93 : public records::CreateLoadSave<records::data::Settings93> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("Settings93", 0x800405CB);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

static_assert(Settings13::kInfo.sites.absent == answers::Settings13Absent);
static_assert(Settings39::kInfo.sites.absent == answers::Settings39Absent);

}  // namespace trelmont
