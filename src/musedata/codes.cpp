/*
 * Translates the compact codes of MuseData records into plain values and back. The two interval
 * functions search one shared table from opposite sides, and the accent lookups do the same with
 * theirs, so both directions agree on every row. Text decoding scans for backslashes and asks the
 * accent table about the two characters that follow. The functions keep no state between calls, so
 * they can be called in any order; input without a match gives an empty, zero, false or null
 * result.
 */
#include "musedata/codes.hpp"

#include <array>

#include "musedata/columns.hpp"
#include "musedata/errors.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

// The letter's distance from 'A' plus 10 gives the value, so "B" becomes "11". Lower-case letters,
// and texts that are not exactly one character long, give the empty text.
std::string ConvertDigit(std::string_view c) {
  return Guard("MuseData ConvertDigit error ", codes::ConvertDigit, [&]() -> std::string {
    if (c.size() != 1) return {};
    if (c[0] >= '0' && c[0] <= '9') return std::string(c);
    if (c[0] >= 'A' && c[0] <= 'Z') return std::to_string(c[0] - 'A' + 10);
    return {};
  });
}

// Candidates are compared as text, so "07" or " 7" finds no match; "11" matches v = 11 and gives
// 'A' + 1, which is "B".
std::string ConvertToDigit(std::string_view number) {
  return Guard("MuseData ConvertToDigit error ", codes::ConvertToDigit, [&]() -> std::string {
    for (int v = 0; v < 36; ++v)
      if (number == std::to_string(v)) return std::string(1, static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10));
    return {};
  });
}

namespace {

struct Interval {
  int residue, diatonic, chromatic;
};

// ConvertToBase40 takes the first row that fits, so the row order decides which spelling a bare
// semitone count gets. Residues without a row, such as 2 or 3, name no interval.
constexpr std::array<Interval, 25> kIntervals{{
    {0, 0, 0},   {1, 0, 1},   {4, 1, 0},   {5, 1, 1},   {6, 1, 2},   {7, 1, 3},   {10, 2, 2},
    {11, 2, 3},  {12, 2, 4},  {13, 2, 5},  {16, 3, 4},  {17, 3, 5},  {18, 3, 6},  {22, 4, 6},
    {23, 4, 7},  {24, 4, 8},  {27, 5, 7},  {28, 5, 8},  {29, 5, 9},  {30, 5, 10}, {33, 6, 9},
    {34, 6, 10}, {35, 6, 11}, {36, 6, 12}, {39, 7, 11},
}};

}  // namespace

bool ConvertBase40(std::int32_t value, std::int32_t& diatonic, std::int32_t& chromatic, std::int32_t& octaveChange) {
  return Guard("MuseData ConvertBase40 error ", codes::ConvertBase40, [&] {
    const std::int64_t v = value;
    // Division truncates toward zero, so a negative value with a remainder needs one octave less
    // to keep the residue within 0 to 39: -6 gives octave -1 and residue 34.
    std::int64_t o = v / 40;
    if (v % 40 != 0 && v < 0) --o;  // toward minus infinity
    const int r = static_cast<int>(v - 40 * o);
    // Set before the search, so it changes even when the residue has no row and the result is
    // false.
    octaveChange = rt::checked32(o);
    for (const Interval& i : kIntervals) {
      if (i.residue != r) continue;
      diatonic = i.diatonic;
      chromatic = i.chromatic;
      // Only octave -1 is folded into negative steps: -6 finds the row with 6 and 10 and becomes
      // -1 and -2. Lower octaves keep the upward steps beside a negative octave, so -46 gives 6,
      // 10 and octave -2.
      if (o == -1) {
        diatonic -= 7;
        chromatic -= 12;
        octaveChange = 0;
      }
      return true;
    }
    return false;
  });
}

std::int32_t ConvertToBase40(std::int32_t chromatic, std::optional<std::int32_t> diatonic, std::int32_t octaveChange) {
  return Guard("MuseData ConvertToBase40 error ", codes::ConvertToBase40, [&]() -> std::int32_t {
    std::int64_t c = chromatic;
    std::optional<std::int64_t> d;
    if (diatonic) d = *diatonic;
    bool downward = false;
    // A diminished second down has no chromatic step but a negative diatonic
    // one: it is downward too, or it would come out as a unison.
    if (c < 0 || (d && *d < 0)) {
      // Shifts a downward interval up an octave so that the upward rows can match it; 40 is taken
      // off again below. Chromatic -2 with diatonic -1 becomes 10 with 6, finds residue 34 and
      // ends as -6.
      c += 12;
      if (d) *d += 7;
      downward = true;
    }
    if (c < 0 || c > 12) return 0;
    int residue = -1;
    for (const Interval& i : kIntervals) {
      // Without a diatonic count the first row with these semitones wins: 6 gives residue 18, not
      // 22.
      if (i.chromatic != c) continue;
      if (d && *d != i.diatonic) continue;
      residue = i.residue;  // the table runs by ascending diatonic count
      break;
    }
    if (residue < 0) return 0;
    if (downward) residue -= 40;
    // The sum is formed in 64 bits so that it cannot overflow before checked32 sees it.
    return rt::checked32(static_cast<std::int64_t>(octaveChange) * 40 + residue);
  });
}

std::string CleanseComment(std::string_view text) {
  return Guard("CleanseComment error ", codes::CleanseComment, [&] {
    // Replacing "--" by "-" until none is left makes every run of hyphens
    // one hyphen: done so in one pass.
    std::string t;
    t.reserve(text.size());
    // A hyphen is dropped when the last character kept is also one: "a--b---" becomes "a-b-", and
    // the step after the loop adds the blank.
    for (char c : text)
      if (!(c == '-' && !t.empty() && t.back() == '-')) t += c;
    if (!t.empty() && t.back() == '-') t += ' ';
    return t;
  });
}

namespace {

// Accent digit, base letter, the accented letter in the system code page and
// its character entity name.
struct Accent {
  char digit, letter;
  unsigned char character;
  const char* entity;
};

constexpr Accent kAccents[] = {
    {'1', 'n', 0xF1, "ntilde"}, {'1', 'N', 0xD1, "Ntilde"}, {'1', 'o', 0xF5, "otilde"}, {'1', 'O', 0xD5, "Otilde"},
    {'1', 'a', 0xE3, "atilde"}, {'1', 'A', 0xC3, "Atilde"}, {'2', 'c', 0xE7, "ccedil"}, {'2', 'C', 0xC7, "Ccedil"},
    {'2', 'o', 0xF8, "oslash"}, {'2', 'O', 0xD8, "Oslash"}, {'2', 's', 0xDF, "szlig"},  {'3', 'a', 0xE4, "auml"},
    {'3', 'A', 0xC4, "Auml"},   {'3', 'e', 0xEB, "euml"},   {'3', 'E', 0xCB, "Euml"},   {'3', 'i', 0xEF, "iuml"},
    {'3', 'I', 0xCF, "Iuml"},   {'3', 'o', 0xF6, "ouml"},   {'3', 'O', 0xD6, "Ouml"},   {'3', 'u', 0xFC, "uuml"},
    {'3', 'U', 0xDC, "Uuml"},   {'4', 'a', 0xE5, "aring"},  {'4', 'A', 0xC5, "Aring"},  {'5', 's', 0x9A, "scaron"},
    {'5', 'S', 0x8A, "Scaron"}, {'7', 'a', 0xE1, "aacute"}, {'7', 'A', 0xC1, "Aacute"}, {'7', 'e', 0xE9, "eacute"},
    {'7', 'E', 0xC9, "Eacute"}, {'7', 'i', 0xED, "iacute"}, {'7', 'I', 0xCD, "Iacute"}, {'7', 'o', 0xF3, "oacute"},
    {'7', 'O', 0xD3, "Oacute"}, {'7', 'u', 0xFA, "uacute"}, {'7', 'U', 0xDA, "Uacute"}, {'8', 'a', 0xE0, "agrave"},
    {'8', 'A', 0xC0, "Agrave"}, {'8', 'e', 0xE8, "egrave"}, {'8', 'E', 0xC8, "Egrave"}, {'8', 'i', 0xEC, "igrave"},
    {'8', 'I', 0xCC, "Igrave"}, {'8', 'o', 0xF2, "ograve"}, {'8', 'O', 0xD2, "Ograve"}, {'8', 'u', 0xF9, "ugrave"},
    {'8', 'U', 0xD9, "Ugrave"}, {'9', 'a', 0xE2, "acirc"},  {'9', 'A', 0xC2, "Acirc"},  {'9', 'e', 0xEA, "ecirc"},
    {'9', 'E', 0xCA, "Ecirc"},  {'9', 'i', 0xEE, "icirc"},  {'9', 'I', 0xCE, "Icirc"},  {'9', 'o', 0xF4, "ocirc"},
    {'9', 'O', 0xD4, "Ocirc"},  {'9', 'u', 0xFB, "ucirc"},  {'9', 'U', 0xDB, "Ucirc"},
};

}  // namespace

char accented(char digit, char letter) {
  for (const Accent& a : kAccents)
    if (a.digit == digit && a.letter == letter) return static_cast<char>(a.character);
  return '\0';
}

std::optional<AccentCode> accentCodeOf(char character) {
  // The table byte is cast to char because, where char is signed, 0xE9 would otherwise compare as
  // 233 against a negative number.
  for (const Accent& a : kAccents)
    if (static_cast<char>(a.character) == character) return AccentCode{a.digit, a.letter};
  return std::nullopt;
}

std::optional<AccentCode> accentCodeOfEntity(std::string_view name) {
  for (const Accent& a : kAccents)
    if (name == a.entity) return AccentCode{a.digit, a.letter};
  return std::nullopt;
}

std::string decodeTextCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      // Tested before the accent pairs, so the second backslash of a pair cannot open a code: two
      // backslashes and "7e" give one backslash and a plain "7e".
      if (i + 1 < text.size() && text[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
      if (i + 2 < text.size()) {
        const char a = text[i + 1], b = text[i + 2];
        char letter = 0, digit = 0;
        // Exactly one of the two must be a digit; otherwise digit stays 0 and the lookup is
        // skipped.
        if (isDigit(a) && !isDigit(b)) digit = a, letter = b;
        else if (!isDigit(a) && isDigit(b)) digit = b, letter = a;
        if (digit) {
          if (const char accentedLetter = accented(digit, letter)) {
            out += accentedLetter;
            // Together with the loop's own step this passes the backslash and both characters of
            // the code.
            i += 2;
            continue;
          }
        }
      }
    }
    out += c;
  }
  return out;
}

}  // namespace vannoway
