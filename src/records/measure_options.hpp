#pragma once
// Measure-level options of the document: frozen systems (FreezeMusic, over
// the host record FreezeMeasures), numbered option fields (FieldInfo) and
// multimeasure rests (MultimeasureRest).
#include "records/answers.hpp"
#include "records/usual_info.hpp"

namespace trelmont {

// The one class here that removes records: the import clears the document's
// frozen systems before it writes its own.
class FreezeMusic : public records::CreateLoadSave<records::data::FreezeMeasures> {
 public:
  using Record::Delete;
  using Record::GetNext;
  static constexpr records::ClassInfo kInfo = [] {
    records::ClassInfo info = records::UsualInfo(
        "FreezeMusic", "FreezeMeasures",
        {0x80040598, 0x80040599, 0x8004059A, 0x8004059B, 0x80040595, 0x80040596, 0x80040597});
    info.sites.noNext = answers::FreezeMusicNoNext;
    info.handlers.next = answers::Code(0x8004059D);
    info.sites.deleteFailed = answers::Code(0x80040666);
    info.handlers.remove = answers::Code(0x80040667);
    info.showRemove = 1;
    return info;
  }();

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class FieldInfo : public records::CreateLoadSave<records::data::FieldInfo> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "FieldInfo", "FieldInfo", {0x800405C6, 0x800405C7, 0x800405C8, 0x800405C9, 0x800405C3, 0x800405C4, 0x800405C5});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// Its texts show the first measure alone.
class MultimeasureRest : public records::CreateLoadSave<records::data::MultimeasureRest> {
 public:
  // Bit of `Flag`: a short rest is drawn with symbols.
  static constexpr std::int16_t kUsesSymbols = 0x0001;
  using Record::GetNext;
  static constexpr records::ClassInfo kInfo = [] {
    records::ClassInfo info = records::UsualInfo(
        "MultimeasureRest", "MultimeasureRest",
        {0x80040704, 0x80040705, 0x80040706, 0x80040707, 0x80040709, 0x8004070A, 0x8004070B}, 1);
    info.sites.noNext = answers::MultimeasureRestNoNext;
    info.handlers.next = answers::Code(0x8004070C);
    return info;
  }();

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
