#pragma once
// Separate placements: the adjustments of an item that the score shows on
// several staves, on one staff (Instno). Five kinds of item, one shape; the
// handler labels and log texts name the host record.
#include "records/answers.hpp"
#include "records/usual_info.hpp"

namespace trelmont {

class SepScoreExpressionPlac : public records::CreateLoadSave<records::data::SeparateScoreExpressionPlacement> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "SeparateScoreExpressionPlacement", "SeparateScoreExpressionPlacement",
      {0x800403BC, 0x800403BD, 0x800403BE, 0x800403BF, 0x8004027D, 0x8004027E, 0x8004027F});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class SepBackwardRepeatPlac : public records::CreateLoadSave<records::data::SeparateBackwardRepeatPlacement> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "SeparateBackwardRepeatPlacement", "SeparateBackwardRepeatPlacement",
      {0x800403B0, 0x800403B1, 0x800403B2, 0x800403B3, 0x80040280, 0x80040281, 0x80040282});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class SepEndingRepeatPlac : public records::CreateLoadSave<records::data::SeparateEndingRepeatPlacement> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "SeparateEndingRepeatPlacement", "SeparateEndingRepeatPlacement",
      {0x800403B4, 0x800403B5, 0x800403B6, 0x800403B7, 0x80040283, 0x80040284, 0x80040285});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Its log texts name the record "SeparateEndingRepeatPlacementText", while its host
// functions and handler labels say "SeparateEndingRepeatTextPlacement".
class SepEndingRepeatTextPlac : public records::CreateLoadSave<records::data::SeparateEndingRepeatTextPlacement> {
 public:
  static constexpr records::ClassInfo kInfo = [] {
    records::ClassInfo info = records::UsualInfo(
        "SeparateEndingRepeatTextPlacement", "SeparateEndingRepeatTextPlacement",
        {0x800403B8, 0x800403B9, 0x800403BA, 0x800403BB, 0x80040286, 0x80040287, 0x80040288});
    info.textName = "SeparateEndingRepeatPlacementText";
    return info;
  }();

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class SepTextRepeatPlac : public records::CreateLoadSave<records::data::SeparateTextRepeatPlacement> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "SeparateTextRepeatPlacement", "SeparateTextRepeatPlacement",
      {0x800404C3, 0x800404C4, 0x800404C5, 0x800404C6, 0x800404C0, 0x800404C1, 0x800404C2});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
