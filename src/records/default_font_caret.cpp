// The caret-command prefix of a default font needs the font classes of the
// shared font procedures; it is built with them.
#include "common/fonts.hpp"
#include "records/fonts.hpp"
#include "records/logic.hpp"

namespace trelmont {

std::string DefaultFontPrefs::CaretCommands() const {
  return Guard("Finale DefaultFontPrefs CaretCommands error ", answers::Code(0x8004078F), [&] {
    bool isMusic = false, isMusicText = false, isText = false;
    CheckFont(Font_, isMusic, isMusicText, isText);
    return logic::CaretCommands(fontName_, isText, Size_, Efx_);
  });
}

}  // namespace trelmont
