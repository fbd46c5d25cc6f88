#pragma once
// Text blocks placed in the score: on one staff in one measure (MeasureText,
// keyed by instrument, measure and incidence) or on a range of pages
// (PageText). The text itself lives in the text block that Block names.
#include "records/answers.hpp"
#include "records/usual_info.hpp"

namespace trelmont {

class MeasureText : public records::CreateLoadSave<records::data::MeasureText> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "MeasureText", "MeasureText",
      {0x800404D2, 0x800404D3, 0x800404D4, 0x800404D5, 0x800404D6, 0x800404D7, 0x800404D8}, 3);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class PageText : public records::CreateLoadSave<records::data::PageText> {
 public:
  static constexpr records::ClassInfo kInfo = records::UsualInfo(
      "PageText", "PageText", {0x800404CB, 0x800404CC, 0x800404CD, 0x800404CE, 0x800404CF, 0x800404D0, 0x800404D1});

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
