#include "records/fonts.hpp"

#include "common/finale_com.hpp"
#include "records/logic.hpp"

namespace trelmont {

void FontName::ComputeLocale() {
  Guard("Finale FontName ComputeLocale error ", answers::Code(0x800407BF), [&] {
    logic::FontLocale l = logic::ComputeLocale(CharsetAndOS_);
    locale_ = l.Locale;
    language_ = std::move(l.Language);
  });
}

std::string LayerPrefs::DefaultStem(std::int16_t count1, std::int16_t count2) const {
  return Guard("Finale LayerPrefs DefaultStem error ", answers::Code(0x8004049C),
               [&] { return logic::DefaultStem(Flag_, count1, count2); });
}

// The name is fetched only after a successful load, so a failed load leaves
// it as it was.
void DefaultFontPrefs::afterLoad() { fontName_ = FxFontNumToName(Font_); }

}  // namespace trelmont
