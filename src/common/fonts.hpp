#pragma once
// Font classes: a music font (its characters are musical symbols), a
// music-text font (symbols inside texts, such as metronome marks) or a text
// font; the percussion font that goes with a music font; and a guess at the
// language of a text from its accented letters.
#include <cstdint>
#include <string>
#include <string_view>

namespace trelmont {

// Exact, case-sensitive name lists.
bool IsMusicFont(std::string_view fontName);
bool IsMusicTextFont(std::string_view fontName);
// The few text fonts that the vocabularies treat specially (not the
// complement of the other two).
bool IsTextFont(std::string_view fontName);

// Classes a font of the open document by its number. A font with an empty
// name, and every font that is neither a music nor a music-text font, is a
// text font here.
void CheckFont(std::int16_t fontNumber, bool& isMusic, bool& isMusicText, bool& isText);

// The percussion font that belongs to a music font.
std::string PercussionFont(std::string_view musicFontName);

// "de", "fr", "es" or empty, by the small accented letters in the text.
std::string LanguageCheckWestern(std::string_view text);

}  // namespace trelmont
