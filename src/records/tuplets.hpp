#pragma once
// Records attached to one entry of a frame: a tuplet that begins there
// (Tuplet) and a note of the entry drawn on another staff (CrossStaff).
#include <cstdint>

#include "records/answers.hpp"
#include "records/usual_info.hpp"

namespace trelmont {

class Tuplet : public records::CreateLoadSave<records::data::Tuplet> {
 public:
  // Fields and bits of `Flag`.
  static constexpr std::int16_t kNumberField = 0x000F;     // 0 no number, 1 the number, 2 both numbers
  static constexpr std::int16_t kPlacementField = 0x0070;  // where the number and bracket go
  static constexpr std::int16_t kOnBeamedStemSide = 0x0010;  // a placement: on the stem side of a beam
  static constexpr std::int16_t kBracketField = 0x3000;     // the bracket's shape, 0 none
  static constexpr std::int16_t kBracket = 0x2000;          // a shape: the bracket
  static constexpr std::int16_t kOtherBracket = 0x1000;     // a shape the defaults may give
  // With `kBracket`, the bracket where the file gives none: the export does
  // not write it as a bracket the file asked for.
  static constexpr std::int16_t kBracketByDefault = static_cast<std::int16_t>(0x8000);
  // With no number and no bracket, the file wrote the tuplet's start (a
  // tuplet whose number is hidden): the export writes its start and stop,
  // showing nothing, where without them a reader would draw the number.
  // Without it such a tuplet was read from notes with a time modification
  // alone, and goes out so.
  static constexpr std::int16_t kStartShowsNothing = 0x4000;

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
