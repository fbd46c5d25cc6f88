/*
 * Holds the played keys as 128 entries beside the packed words of Play_. PlayMap touches the
 * entries alone, so a let reaches the host only when Save packs them, and a successful load
 * overwrites lets not yet saved.
 */
#include "records/instruments.hpp"

#include "records/logic.hpp"

namespace trelmont {

std::int16_t DrumStaff::PlayMap(std::int32_t index) const {
  // Tested before the cast, which would turn -1 into a huge subscript.
  if (index < 0 || index > 127) return 0;
  return playMap_[static_cast<std::size_t>(index)];
}

void DrumStaff::PlayMap(std::int32_t index, std::int16_t value) {
  if (index < 0 || index > 127) return;
  playMap_[static_cast<std::size_t>(index)] = value;
}

void DrumStaff::PlayMapBoolToInt() {
  Guard("Finale PlayMapBoolToInt error ", answers::Code(0x800406CA), [&] { Play_ = logic::PackPlayMap(playMap_); });
}

void DrumStaff::PlayMapIntoToBool() {
  Guard("Finale PlayMapIntoToBool error ", answers::Code(0x800406CB),
        [&] { playMap_ = logic::UnpackPlayMap(Play_); });
}

}  // namespace trelmont
