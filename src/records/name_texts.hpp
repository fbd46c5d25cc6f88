#pragma once
// The full and abbreviated names of staves, staff styles and staff groups.
// The record holds only the number of a text block; the block holds the name
// behind a fixed font prefix, and the object offers the plain text. Each
// name keeps the plain text it last read or set, so that reading it again or
// setting the same text costs no host call.
#include <cstdint>
#include <string>
#include <string_view>

namespace trelmont::records {

// The font of every name text the system makes.
inline constexpr std::string_view kNameFontPrefix = "^font(Times New Roman,8192)^size(12)^efx(plain)";

class NameText {
 public:
  // The plain text of block `number`, read with the text block's host form
  // for `version`. A block that does not exist reads as an empty name, and
  // is asked for again at the next get.
  std::string Get(std::string_view label, std::int32_t code, std::int32_t version, std::int16_t number);

  // Makes a new block holding the prefix and `value` (its carets doubled,
  // so that it reads back as the same plain text) and stores its number
  // in `number`, unless the name already holds exactly `value`. With
  // `emptyIsNone`, an empty value stores 0 and makes no block. The block that
  // held the earlier name is left in the document.
  void Let(std::string_view label, std::int32_t code, std::int32_t version, std::int16_t& number,
           std::string_view value, bool emptyIsNone);

  // After the record object takes another record: nothing cached; `loaded`
  // says whether the name counts as read already (an empty name).
  void Reset(bool loaded) {
    cache_.clear();
    loaded_ = loaded;
  }

 private:
  std::string cache_;
  bool loaded_ = false;
};

}  // namespace trelmont::records
