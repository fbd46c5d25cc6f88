/*
 * Computes plain results from 16-bit host values, with no host calls and no state kept between
 * calls. Bits are tested and set in unsigned copies, so bit 15 is handled like the others.
 */
#include "records/logic.hpp"

namespace trelmont::logic {

// The counts matter only when 0x0100 is set, and 0x4000 then picks count2 over count1. Flag 0x0D00
// with count1 = 1 gives an empty text; with count1 = 2 it gives "up", as 0x0400 is set.
std::string DefaultStem(std::int16_t flag, std::int16_t count1, std::int16_t count2) {
  const auto bits = static_cast<std::uint16_t>(flag);
  if ((bits & 0x0800u) == 0) return {};
  if ((bits & 0x0100u) != 0) {
    const std::int16_t count = (bits & 0x4000u) != 0 ? count2 : count1;
    if (count <= 1) return {};
  }
  return (bits & 0x0400u) != 0 ? "up" : "down";
}

std::string CaretCommands(std::string_view fontName, bool isTextFont, std::int16_t size, std::int16_t efx) {
  std::string s = "^font(";
  s += fontName;
  s += isTextFont ? ",8192" : ",8194";
  s += ")^size(";
  s += std::to_string(size);
  s += ")^efx(plain)";
  // The order is the bit order: efx 3 adds bold, then italic, after the plain command. Bits above
  // 6 are ignored.
  static constexpr std::string_view kEffects[] = {"bold",   "italic",    "underline", "outline",
                                                  "shadow", "strikeout", "absolute"};
  const auto bits = static_cast<std::uint16_t>(efx);
  for (unsigned i = 0; i < 7; ++i) {
    if ((bits & (1u << i)) != 0) {
      s += "^efx(";
      s += kEffects[i];
      s += ')';
    }
  }
  return s;
}

FontLocale ComputeLocale(std::int16_t charsetAndOS) {
  const auto bits = static_cast<std::uint16_t>(charsetAndOS);
  FontLocale l;
  // 0x20CC passes: 0x2000 is set and the low 12 bits are 204.
  if ((bits & 0x2000u) != 0 && (bits & 0x0FFFu) == 204) {
    l.Locale = 1049;
    l.Language = "ru";
  }
  return l;
}

PlayBlock PackPlayMap(const PlayEntries& entries) {
  PlayBlock block{};
  for (std::size_t w = 0; w < block.size(); ++w) {
    std::uint16_t word = 0;
    for (unsigned b = 0; b < 16; ++b) {
      // Entry 17 sets bit 1 of word 1.
      if (entries[16 * w + b] != 0) word = static_cast<std::uint16_t>(word | (1u << b));
    }
    block[w] = static_cast<std::int16_t>(word);
  }
  return block;
}

PlayEntries UnpackPlayMap(const PlayBlock& block) {
  PlayEntries entries{};
  for (std::size_t w = 0; w < block.size(); ++w) {
    const auto word = static_cast<std::uint16_t>(block[w]);
    for (unsigned b = 0; b < 16; ++b) {
      // A played entry stored as 5 comes back as -1 after packing and unpacking, so test entries
      // against 0.
      entries[16 * w + b] = (word & (1u << b)) != 0 ? std::int16_t{-1} : std::int16_t{0};
    }
  }
  return entries;
}

}  // namespace trelmont::logic
