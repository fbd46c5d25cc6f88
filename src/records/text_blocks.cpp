#include "records/text_blocks.hpp"

namespace trelmont {

// The host's tag lands in a 16-bit value that starts at 0 for every load, so
// a load that fails before the host writes it reads as tag 0.
void TextBlock::beforeLoadCall() { TextTag_ = 0; }

// Only the 2004 form carries the tag; the older form leaves the object's own.
void TextBlock::afterLoadCall() {
  if (newerForm()) textTag_ = static_cast<std::uint16_t>(TextTag_);
}

void TextBlock::beforeSave() { TextTag_ = static_cast<std::int16_t>(static_cast<std::uint16_t>(textTag_ & 0xFFFF)); }

}  // namespace trelmont
