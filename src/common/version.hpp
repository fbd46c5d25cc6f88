#pragma once
#include <cstdint>
#include <string>

namespace trelmont {

// The plug-in's version as the host reads it: major, minor and revision in
// the top, second and last byte.
inline constexpr std::int32_t kPlugInVersion = 0x05000005;

inline std::string VersionText(std::int32_t v = kPlugInVersion) {
  return std::to_string((v >> 24) & 0xFF) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string(v & 0xFFFF);
}

}  // namespace trelmont

namespace trelmont {

// The converter's own version, as its build's version resource states it;
// the score's `encoding` names it.
struct ComponentVersion {
  int Major, Minor, Revision;
};
inline constexpr ComponentVersion kComponentVersion{1, 5, 0};

}  // namespace trelmont
