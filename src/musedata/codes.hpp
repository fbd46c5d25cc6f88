#pragma once
// The converter's pure code tables: base-36 digits, base-40 intervals, the
// backslash codes of accented letters and comment cleansing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vannoway {

// "0".."9" stay, "A".."Z" give "10".."35"; anything else gives "".
std::string ConvertDigit(std::string_view c);
// "0".."35" (exactly so written) give "0".."9", "A".."Z"; anything else "".
std::string ConvertToDigit(std::string_view number);

// Base-40 value -> diatonic and chromatic steps and octave change. False when
// the residue names no interval (diatonic and chromatic then stay as they were).
// An octave number of -1 is a downward interval within one octave.
bool ConvertBase40(std::int32_t value, std::int32_t& diatonic, std::int32_t& chromatic, std::int32_t& octaveChange);
// The inverse; 0 when the pair names no interval.
std::int32_t ConvertToBase40(std::int32_t chromatic, std::optional<std::int32_t> diatonic, std::int32_t octaveChange);

// Every "--" becomes "-" until none is left. A comment must also not end in
// "-" (the XML comment would not be well-formed), so such a text gets a blank
// at its end.
std::string CleanseComment(std::string_view text);

// Backslash codes: the accented letter (one 8-bit character) of an accent digit
// and a base letter, '\0' for a pair outside the table; and back.
char accented(char digit, char letter);
// For an accented 8-bit character: its digit and letter; nullopt otherwise.
struct AccentCode {
  char digit, letter;
};
std::optional<AccentCode> accentCodeOf(char character);
// The same for the entity names of the accented letters ("eacute").
std::optional<AccentCode> accentCodeOfEntity(std::string_view name);

// A MuseData text with its backslash codes decoded (8-bit): an accent digit
// and a base letter of the table, either first, give the accented letter; a
// doubled backslash gives one; any other backslash stays as it is, and the
// characters after it are plain text. Reserved characters pass unchanged.
std::string decodeTextCodes(std::string_view text);

}  // namespace vannoway
