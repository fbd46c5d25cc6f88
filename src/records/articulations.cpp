/*
 * Derives a placement code from the bits of Flag_.
 */
#include "records/articulations.hpp"

namespace trelmont {

std::int32_t ArticulationDefinition::Placement() const {
  return Guard("ArticulationDefinition GetPlacement error ", answers::Code(0x8004052A), [&]() -> std::int32_t {
    // Without bit 0x8 the low three bits are ignored: 0x1 gives 2, 0x9 gives 1.
    if ((Flag_ & 0x8) == 0) return 2;
    switch (Flag_ & 0x7) {
      case 0: return 0;
      case 1: return 1;
      case 3: return 3;
      default: return 2;
    }
  });
}

}  // namespace trelmont
