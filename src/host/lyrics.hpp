#pragma once
// The syllables of a lyric text as the host stores it: each syllable is
// followed by a space where its word ends or by "-" where the word goes on;
// caret commands stay with the syllable they precede ("^^" is a caret of the
// text); the font, size and effects of a syllable are those in force where
// its first character stands.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Syllable {
  std::string text;  // as stored, caret commands included (ANSI bytes)
  std::int16_t font = 0;
  std::int16_t size = 0;
  std::int16_t efx = 0;
  bool hyphen = false;  // the word goes on after it
};

// `fontNumber` answers the number of a font name, -1 when the document has
// none of that name (the command then changes nothing).
std::vector<Syllable> SplitSyllables(std::string_view text,
                                     const std::function<std::int16_t(const std::string&)>& fontNumber);

}  // namespace host
