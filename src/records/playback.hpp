#pragma once
// MIDI playback records: an instrument's name (OrchestraText) and channel
// slot (Orchestra), the program and bank of three channel slots (MidiPatch),
// the instruments that play a staff (PatchList) and one MIDI message
// (MidiEvent, over the host record MidiExpression).
#include <string>
#include <string_view>

#include "records/answers.hpp"
#include "records/usual_info.hpp"

namespace trelmont {

class MidiEvent : public records::CreateLoadSave<records::data::MidiExpression> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "MidiEvent", "MidiExpression",
      {0x8004060E, 0x8004060F, 0x80040610, 0x80040611, 0x80040612, 0x80040613, 0x80040614});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Its texts show the first key alone.
class OrchestraText : public records::CreateLoadSave<records::data::OrchestraText> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "OrchestraText", "OrchestraText",
      {0x800405F6, 0x800405F7, 0x800405F8, 0x800405F9, 0x800405FA, 0x800405FB, 0x800405FC}, 1);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Slots 1 to 3 of both arrays; any other subscript is logged and raised.
class MidiPatch : public records::CreateLoadSave<records::data::MidiPatch> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "MidiPatch", "MidiPatch", {0x800405E8, 0x800405E9, 0x800405EA, 0x800405EB, 0x800405EC, 0x800405ED, 0x800405EE});
  static constexpr records::LoggedSubscript kPatch{"PatchAndPatchType Get subscript must be between 1 and 3, not ",
                                                   "PatchAndPatchType Let subscript must be between 1 and 3, not ",
                                                   answers::Code(0x80040615)};
  static constexpr records::LoggedSubscript kBank{"BankData Get subscript must be between 1 and 3, not ",
                                                  "BankData Let subscript must be between 1 and 3, not ",
                                                  answers::Code(0x80040615)};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  bool Subscript(std::string_view property, std::int32_t i, int lo, int n, bool let) const override {
    return (property == "BankData" ? kBank : kPatch).Check(i, lo, n, let);
  }
};

class Orchestra : public records::CreateLoadSave<records::data::Orchestra> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "Orchestra", "Orchestra", {0x800405EF, 0x800405F0, 0x800405F1, 0x800405F2, 0x800405F3, 0x800405F4, 0x800405F5});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Layers 1 to 4; any other subscript is logged and raised.
class PatchList : public records::CreateLoadSave<records::data::PatchList> {
 public:
  // The `Flag` of every list the import writes.
  static constexpr std::int16_t kImported = 0x5055;
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "PatchList", "PatchList", {0x800405FD, 0x80040608, 0x80040609, 0x8004060A, 0x8004060B, 0x8004060C, 0x8004060D});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  bool Subscript(std::string_view property, std::int32_t i, int lo, int n, bool let) const override {
    return records::LoggedSubscriptCheck("PatchList", answers::Code(0x80040616), property, i, lo, n, let);
  }
};

}  // namespace trelmont
