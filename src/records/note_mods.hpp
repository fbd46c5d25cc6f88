#pragma once
// Records that change single notes of an entry, each naming its note by
// NoteID (NoteMods alone changes the whole entry): notehead size and
// character before and from the 2001 host on (NoteheadMods,
// NoteAlterations), the entry's size (NoteMods), an alternate accidental
// (AcciAlterations), a tie's direction (TieAlteration) and playback changes
// (PerformanceData).
#include <cstdint>

#include "records/answers.hpp"
#include "records/usual_info.hpp"

namespace trelmont {

class NoteheadMods : public records::CreateLoadSave<records::data::NoteheadMods> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "NoteheadMods", "NoteheadMods",
      {0x8004037E, 0x8004037F, 0x80040380, 0x80040381, 0x800402B9, 0x800402BA, 0x800402BB});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Calls the 2002 notehead functions whatever the host version: the caller
// chooses between this class and NoteheadMods.
class NoteAlterations : public records::CreateLoadSave<records::data::NoteheadMods2002> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "NoteAlterations", "NoteheadMods2002",
      {0x800405A1, 0x800405A2, 0x800405A3, 0x800405A4, 0x800405A5, 0x800405A6, 0x800405A7});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Of the host's five values only Percent has a property; the other four are
// kept as loaded and handed back unchanged at a save. The Create handler
// writes no log line: a foreign error reaches the caller with the handler
// code and the caught error's text in its description.
class NoteMods : public records::CreateLoadSave<records::data::Alter> {
 public:
  static constexpr records::ClassInfo kInfo = [] {
    records::ClassInfo info = records::UsualInfo(
        "NoteMods", "Alter", {0x800405A8, 0x800405A9, 0x800405AA, 0x800405AB, 0x800405AC, 0x800405AD, 0x800405AE});
    info.createHandlerUnlogged = true;
    return info;
  }();

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class AcciAlterations : public records::CreateLoadSave<records::data::AccidentalMods> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "AcciAlterations", "AccidentalMods",
      {0x8004072B, 0x8004072C, 0x8004072D, 0x8004072E, 0x8004072F, 0x80040730, 0x80040731});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class TieAlteration : public records::CreateLoadSave<records::data::TieMods> {
 public:
  // Bits of `Flag`.
  static constexpr std::int16_t kDirectionSet = 0x0800;
  static constexpr std::int16_t kUnder = 0x0001;  // with kDirectionSet: the tie curves under

  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "TieAlteration", "TieMods",
      {0x8004051A, 0x8004051B, 0x8004051C, 0x8004051D, 0x8004051E, 0x8004051F, 0x80040520});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class PerformanceData : public records::CreateLoadSave<records::data::PerformanceData> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "PerformanceData", "PerformanceData",
      {0x8004058C, 0x8004058D, 0x8004058E, 0x8004058F, 0x80040590, 0x80040591, 0x80040592});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
