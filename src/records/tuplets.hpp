#pragma once
// Records attached to one entry of a frame: a tuplet that begins there
// (Tuplet) and a note of the entry drawn on another staff (CrossStaff).
#include "records/answers.hpp"
#include "records/usual_info.hpp"

namespace trelmont {

class Tuplet : public records::CreateLoadSave<records::data::Tuplet> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "Tuplet", "Tuplet",
      {0x80040382, 0x80040383, 0x80040384, 0x80040385, 0x800402AD, 0x800402AE, 0x800402AF});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class CrossStaff : public records::CreateLoadSave<records::data::CrossStaff> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "CrossStaff", "CrossStaff",
      {0x8004036E, 0x8004036F, 0x80040370, 0x80040371, 0x800402A7, 0x800402A8, 0x800402A9});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
