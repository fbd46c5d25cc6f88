#include "records/entry_mods.hpp"

namespace trelmont {

std::int16_t SecondaryBeamBreakMods::Breaks(std::int32_t index) const {
  if (index < 1 || index > 9) return 0;
  return breaks_[static_cast<std::size_t>(index - 1)];
}

void SecondaryBeamBreakMods::Breaks(std::int32_t index, std::int16_t value) {
  if (index < 1 || index > 9) return;
  breaks_[static_cast<std::size_t>(index - 1)] = value;
}

// The block is the host's buffer: read once after a successful load, then
// cleared, so that every call hands the host a fresh one.
void SecondaryBeamBreakMods::afterLoad() {
  for (std::size_t i = 0; i < breaks_.size(); ++i) {
    breaks_[i] = Breaks_[i] != 0 ? std::int16_t{-1} : std::int16_t{0};
    Breaks_[i] = 0;
  }
}

void SecondaryBeamBreakMods::beforeSave() {
  for (std::size_t i = 0; i < breaks_.size(); ++i) Breaks_[i] = breaks_[i] != 0 ? 1 : 0;
}

}  // namespace trelmont
