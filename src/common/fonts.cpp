/*
 * Sorts font names into music, music-text and text fonts by exact lists, pairs a music font with
 * its percussion font and guesses a text's language from its letters. CheckFont starts from a font
 * number, looks up the name and builds its answer on the first two list checks. Each exported
 * function runs inside Guard with its own error label and number, and no state is kept between
 * calls.
 */
#include "common/fonts.hpp"

#include <algorithm>
#include <initializer_list>

#include "common/errors.hpp"
#include "common/finale_com.hpp"

namespace trelmont {
namespace {

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> letters) {
  return std::any_of(letters.begin(), letters.end(),
                     [&](std::string_view l) { return text.find(l) != std::string_view::npos; });
}

}  // namespace

bool IsMusicFont(std::string_view fontName) {
  return Guard("IsMusicFont error ", static_cast<std::int32_t>(0x800405C0), [&] {
    return oneOf(fontName, {"Maestro", "Maestro Wide", "Jazz", "Petrucci", "EngraverFontSet", "GoldenAgeMusic"});
  });
}

bool IsMusicTextFont(std::string_view fontName) {
  return Guard("IsMusicTextFont error ", static_cast<std::int32_t>(0x800405C1),
               [&] { return oneOf(fontName, {"EngraverTextT", "EngraverTextH", "EngraverTextNCS"}); });
}

bool IsTextFont(std::string_view fontName) {
  return Guard("IsTextFont error ", static_cast<std::int32_t>(0x80040664),
               [&] { return oneOf(fontName, {"Times New Roman", "Arial", "JazzText", "JazzTextExtended"}); });
}

void CheckFont(std::int16_t fontNumber, bool& isMusic, bool& isMusicText, bool& isText) {
  Guard("CheckFont error ", static_cast<std::int32_t>(0x800404C9), [&] {
    const std::string name = FxFontNumToName(fontNumber);
    if (name.empty()) {
      isMusic = false;
      isMusicText = false;
      isText = true;
      return;
    }
    isMusic = IsMusicFont(name);
    isMusicText = IsMusicTextFont(name);
    // IsTextFont is not asked here: its short list would leave a font outside all three lists
    // without a class. The two music lists share no name, so exactly one flag ends up true.
    isText = !isMusic && !isMusicText;
  });
}

std::string PercussionFont(std::string_view musicFontName) {
  return Guard("PercussionFont error ", static_cast<std::int32_t>(0x80040735), [&]() -> std::string {
    if (musicFontName == "Maestro" || musicFontName == "Maestro Wide") return "Maestro Percussion";
    if (musicFontName == "Jazz") return "JazzPerc";
    if (musicFontName == "Petrucci") return "Tamburo";
    // Also the answer for an empty or unlisted name, so the result is never empty.
    return "EngraverFontExtras";
  });
}

std::string LanguageCheckWestern(std::string_view text) {
  return Guard("LanguageCheckWestern error ", static_cast<std::int32_t>(0x800405C2), [&]() -> std::string {
    // Texts are UTF-8, so a letter is found by its UTF-8 sequence.
    if (containsAny(text, {"\u00F6", "\u00E4", "\u00FC", "\u00DF"})) return "de";
    // Order matters: the German letters are tested first, so a text with both ü and é has already
    // answered "de".
    if (containsAny(text, {"\u00E8", "\u00E9", "\u00E7"})) return "fr";
    if (containsAny(text, {"\u00F1"})) return "es";
    return {};
  });
}

}  // namespace trelmont
