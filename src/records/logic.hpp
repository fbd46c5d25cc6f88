#pragma once
// The few computations of the record layer that are not host calls: the
// stem rule of a layer's preferences, the caret-command prefix of a default
// font, the locale of a font's character set and the packing of a drum
// staff's play map. They are kept apart from the classes so that each rule
// can be read (and tested) on its own.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trelmont::logic {

// The stem direction that a layer's preference flags impose: "up", "down" or
// empty (no imposed direction).
std::string DefaultStem(std::int16_t flag, std::int16_t count1, std::int16_t count2);

// "^font(name,8192|8194)^size(n)^efx(plain)" followed by one command per
// effect bit (bold, italic, underline, outline, shadow, strikeout, absolute).
std::string CaretCommands(std::string_view fontName, bool isTextFont, std::int16_t size, std::int16_t efx);

// The locale and language of a font's character set: only a Windows font of
// the Russian set has one (1049, "ru").
struct FontLocale {
  std::int32_t Locale = 0;
  std::string Language;
};
FontLocale ComputeLocale(std::int16_t charsetAndOS);

// The play map of a drum staff: entry 16 * w + b is bit b of word w. Any
// entry other than 0 packs as a set bit (bit 15 included); unpacking gives
// -1 for a set bit and 0 for a clear one.
using PlayBlock = std::array<std::int16_t, 8>;
using PlayEntries = std::array<std::int16_t, 128>;
PlayBlock PackPlayMap(const PlayEntries& entries);
PlayEntries UnpackPlayMap(const PlayBlock& block);

}  // namespace trelmont::logic
