// The plug-in deliverable: its code lives in the layer libraries it takes whole.
#include "common/version.hpp"

namespace trelmont {
std::int32_t PlugInVersion() { return kPlugInVersion; }
}  // namespace trelmont
