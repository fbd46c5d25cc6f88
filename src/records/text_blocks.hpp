#pragma once
// A block of formatted text: the names of staves, staff styles and groups,
// and from 2004 on the texts of expressions. The 2004 host form also carries
// the block's text tag (two letters, see `tags`).
#include <cstdint>

#include "records/answers.hpp"
#include "records/finale_version.hpp"
#include "records/record.hpp"

namespace trelmont {

// Text tags: two ASCII letters in one 16-bit number, the first in the high
// byte.
namespace tags {
inline constexpr std::int32_t Names = 0x626C;          // "bl": staff, style and group names
inline constexpr std::int32_t Expression = 0x7870;     // "xp": expression texts (2004 on)
inline constexpr std::int32_t SmartShape = 0x7373;     // "ss": smart-shape texts (raw texts)
inline constexpr std::int32_t Verse = 0x7665;          // "ve"
inline constexpr std::int32_t Chorus = 0x6368;         // "ch"
inline constexpr std::int32_t Section = 0x7365;        // "se"
}  // namespace tags

class TextBlock
    : public records::TwoFormRecord<records::data::TextBlock, 2004, records::CreateLoadSave<records::data::TextBlock>> {
 public:
  static constexpr records::ClassInfo kOlder{
      .className = "TextBlock",
      .record = "TextBlock",
      .textName = "TextBlock",
      .sites = {.createFailed = answers::Code(0x80040306), .loadNewFailed = answers::Code(0x80040307),
                .absent = answers::TextBlockAbsent, .saveFailed = answers::Code(0x80040309)},
      .handlers = {.create = answers::Code(0x800402CC), .load = answers::Code(0x800402CD),
                   .save = answers::Code(0x800402CE)},
      .showCreate = 1,
      .showSave = 1,
  };
  static constexpr records::ClassInfo kNewer{
      .className = "TextBlock",
      .record = "TextBlock2004",
      .textName = "TextBlock2004",
      .sites = {.createFailed = answers::Code(0x8004079D), .loadNewFailed = answers::Code(0x8004079E),
                .absent = answers::TextBlock2004Absent, .saveFailed = answers::Code(0x800407A0)},
      .handlers = kOlder.handlers,
      .showCreate = 1,
      .showSave = 1,
  };

  TextBlock() { TextID_ = -1; }

  // The tag as an unsigned 16-bit value (0 to 65535). A let keeps the value
  // whole; a save sends its low 16 bits, and a load in the 2004 form reads
  // the host's 16 bits back as unsigned.
  std::int32_t TextTag() const { return textTag_; }
  void TextTag(std::int32_t v) { textTag_ = v; }


 protected:
  const records::ClassInfo& info() const override { return newerForm() ? kNewer : kOlder; }
  void beforeLoadCall() override;
  void afterLoadCall() override;
  void newLoadFailed() override { Text_.clear(); }
  void beforeSave() override;

 private:
  std::int32_t textTag_ = 0;
};

}  // namespace trelmont
