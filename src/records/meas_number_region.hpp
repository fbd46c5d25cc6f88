#pragma once
// One measure number region: a range of measures and how the host shows
// their numbers. Its texts show the first key alone.
#include "records/answers.hpp"
#include "records/usual_info.hpp"

namespace trelmont {

class MeasNumberRegion : public records::CreateLoadSave<records::data::MeasNumberRegion> {
 public:
  // Bit of `Flag` the import clears in a region it copies from the first.
  static constexpr std::int16_t kClearedInCopies = 0x1000;
  using Record::GetNext;
  static constexpr records::ClassInfo kInfo = [] {
    records::ClassInfo info = records::UsualInfo(
        "MeasNumberRegion", "MeasNumberRegion",
        {0x8004062E, 0x8004062F, 0x80040630, 0x80040631, 0x80040632, 0x80040633, 0x80040634}, 1);
    info.sites.noNext = answers::MeasNumberRegionNoNext;
    info.handlers.next = answers::Code(0x80040636);
    return info;
  }();

  // Sets every setting of `other` to this region's through its lets: all
  // fields but Region; other's keys and Region stay. Nothing reaches the
  // host until the caller saves `other`.
  void CopyTo(MeasNumberRegion& other) const;

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
