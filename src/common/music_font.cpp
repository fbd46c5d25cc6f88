/*
 * Translates between character codes of music fonts and notation element names, in both directions
 * for noteheads and from code to name for the rest. The two text parsers first turn UTF-8 into
 * code-page bytes, then match those bytes against fixed tables or walk through them as a metronome
 * mark. The font name picks between tables and between single entries, because one code can mean
 * different signs in different fonts. An empty name, or 0 for a character, means that there is no
 * match. GetNotehead is the counterpart of ParseNotehead, so a change to the codes of one usually
 * needs a matching change in the other.
 */
#include "common/music_font.hpp"

#include <algorithm>
#include <initializer_list>

#include "common/errors.hpp"
#include "runtime/codepage.hpp"

namespace trelmont {
namespace {

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Jazz is left out on purpose of this group: ParseNotehead gives it a table of its own, and
// GetNotehead tests it beside the group.
bool isMusicGroup(std::string_view f) {
  return oneOf(f, {"Maestro", "Maestro Wide", "Petrucci", "EngraverFontSet", "GoldenAgeMusic"});
}
bool isPercussionGroup(std::string_view f) {
  return oneOf(f, {"Maestro Percussion", "Tamburo", "JazzPerc", "EngraverFontExtras"});
}
// Fonts in which "k" is a metronome dot.
bool isKDotFont(std::string_view f) { return oneOf(f, {"Maestro", "Maestro Wide", "Petrucci", "GoldenAgeMusic"}); }

// Plain char may be signed; without the cast, codes above 127 could turn negative and miss their
// case labels.
unsigned char at(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Both views point at string literals, so a Found can be copied and returned freely.
struct Found {
  std::string_view child;
  std::string_view parent;
};

// One character of a music font; empty child when it stands for nothing here.
Found singleCharacter(unsigned char c, std::string_view font) {
  switch (c) {
    case 35: case 73: return {"sharp", "accidental-mark"};
    case 37: return {"segno", "segno"};
    case 42: return {"pedal-stop", "pedal"};
    case 44: return {"breath-mark", "articulations"};
    case 70: return {"mf", "dynamics"};
    case 80: return {"mp", "dynamics"};
    case 83: return {"sf", "dynamics"};
    // Some codes count only in certain fonts; elsewhere they give an empty Found, which the caller
    // treats as no match.
    case 84: return font != "Jazz" ? Found{"delayed-turn", "ornaments"} : Found{};
    case 85: return {"fermata-upright", "fermata"};
    case 90: return {"fz", "dynamics"};
    case 98: case 105: return {"flat", "accidental-mark"};
    case 102: return {"f", "dynamics"};
    case 110: case 233: return {"natural", "accidental-mark"};
    case 112: return {"p", "dynamics"};
    case 117: return {"fermata-inverted", "fermata"};
    case 130: return {"sfp", "dynamics"};
    case 141: return font != "GoldenAgeMusic" ? Found{"sffz", "dynamics"} : Found{};
    case 161: return {"pedal-start", "pedal"};
    case 167: return {"sfz", "dynamics"};
    case 174: return font == "Jazz" ? Found{"eyeglasses", "eyeglasses"} : Found{};
    case 175: return {"pppp", "dynamics"};
    case 182: return {"sfpp", "dynamics"};
    case 184: return {"ppp", "dynamics"};
    case 185: return {"pp", "dynamics"};
    case 196: return {"ff", "dynamics"};
    case 217: return {"trill-mark", "ornaments"};
    case 218: return font == "GoldenAgeMusic" ? Found{"eyeglasses", "eyeglasses"} : Found{};
    case 222: return {"coda", "coda"};
    case 234: return {"fp", "dynamics"};
    case 235: return {"ffff", "dynamics"};
    case 236: return {"fff", "dynamics"};
    default: return {};
  }
}

// Every pair is a dynamic, so only the child name is returned and the caller supplies the parent.
// The order of the bytes counts: 83 then 112 is "sfp", while 112 then 83 is nothing.
std::string_view pairOfCharacters(unsigned char a, unsigned char b) {
  struct Row {
    unsigned char first, second;
    std::string_view child;
  };
  static constexpr Row kPairs[] = {{83, 112, "sfp"},     {83, 185, "sfpp"},    {184, 184, "pppppp"},
                                   {184, 185, "ppppp"},  {236, 196, "fffff"},  {236, 236, "ffffff"},
                                   {142, 90, "rfz"},     {142, 102, "rf"}};
  for (const Row& r : kPairs)
    if (r.first == a && r.second == b) return r.child;
  return {};
}

// The digits of the music fonts' metronome numbers.
char musicDigit(unsigned char c) {
  switch (c) {
    case 193: return '1';
    case 170: return '2';
    case 163: return '3';
    case 162: return '4';
    case 176: return '5';
    case 164: return '6';
    case 166: return '7';
    case 165: return '8';
    case 187: return '9';
    case 188: return '0';
    // The null character means "not a digit" and differs from '0', which code 188 gives.
    default: return 0;
  }
}

std::string_view textBeatUnit(char c) {
  switch (c) {
    case 'q': return "quarter";
    case 'e': return "eighth";
    case 'h': return "half";
    case 'x': return "16th";
    case 'w': return "whole";
    // The import writes these two as well.
    case 'u': return "breve";
    case 'v': return "long";
    default: return {};
  }
}

}  // namespace

// Tries each letter that textBeatUnit knows, so a unit added there must have its letter added to
// this string too.
bool IsMetronomeUnit(std::string_view name) {
  for (const char letter : std::string_view("qehxwuv"))
    if (textBeatUnit(letter) == name) return true;
  return false;
}

// The number of code-page bytes decides the reading: one byte is a single sign, two are a pair of
// dynamics, and three or more can only be a metronome mark.
std::string ParseMusicFont(std::string_view text, std::string_view fontName, std::string_view /*unused*/,
                           std::int16_t& count, std::vector<std::string>& values) {
  return Guard("ParseMusicFont error ", static_cast<std::int32_t>(0x800405BE), [&]() -> std::string {
    // Cleared before anything else, so each early return reports no match while values keeps its
    // old content.
    count = 0;
    const std::string s = rt::toAnsi(text);
    if (s.size() == 1) {
      const Found f = singleCharacter(at(s, 0), fontName);
      if (f.child.empty()) return {};
      count = 1;
      values = {std::string(f.child)};
      return std::string(f.parent);
    }
    if (s.size() == 2) {
      const std::string_view child = pairOfCharacters(at(s, 0), at(s, 1));
      if (child.empty()) return {};
      count = 1;
      values = {std::string(child)};
      return "dynamics";
    }
    if (s.empty()) return {};
    std::string_view unit;
    switch (at(s, 0)) {
      case 113: case 169: unit = "quarter"; break;
      case 101: unit = "eighth"; break;
      case 104: unit = "half"; break;
      case 120: unit = "16th"; break;
      default: return {};
    }
    std::size_t p = 1;
    int dots = 0;
    // The letter k counts as a dot only in the fonts that draw it so; in others it ends the dots
    // and the check for code 200 then fails.
    while (p < s.size() && (s[p] == '.' || (s[p] == 'k' && isKDotFont(fontName)))) {
      ++dots;
      ++p;
    }
    // Code 200 must stand between the note and the number. In Maestro the bytes 113, 107, 200,
    // 193, 170, 188 give "quarter", one dot and "120".
    if (p >= s.size() || at(s, p) != 200) return {};
    std::string perMinute;
    for (++p; p < s.size(); ++p) {
      const char d = musicDigit(at(s, p));
      // A single byte that is no digit discards the whole number, so a mark with trailing text is
      // rejected rather than cut short.
      if (d == 0) {
        perMinute.clear();
        break;
      }
      perMinute += d;
    }
    if (perMinute.empty()) return {};
    count = 3;
    values = {std::string(unit), std::to_string(dots), perMinute};
    return "metronome";
  });
}

// Reads an optional opening bracket, a beat unit, its dots, an equals sign and then either a
// second beat unit or a value. The position p moves forward only, and count and values are set
// together once the mark is known to be good.
std::string ParseMusicTextFont(std::string_view text, std::string_view /*fontName*/, std::string_view hashText,
                               std::int16_t& count, std::vector<std::string>& values) {
  return Guard("ParseMusicTextFont error ", static_cast<std::int32_t>(0x800405BF), [&]() -> std::string {
    count = 0;
    const std::string s = rt::toAnsi(text);
    const std::size_t n = s.size();
    if (n == 0) return {};
    // Positions are 0-based here.
    std::size_t p = 0;
    bool bracketed = false;
    if (s[0] == '{' || s[0] == '(') {
      p = 1;
      bracketed = true;
    }
    // A lone opening bracket has no note after it.
    if (p >= n) return {};
    const std::string_view unit = textBeatUnit(s[p]);
    if (unit.empty()) return {};
    int dots = 0;
    for (++p; p < n && (s[p] == '.' || s[p] == 'd'); ++p) ++dots;
    const std::string_view rest = std::string_view(s).substr(std::min(p, n));
    // A note alone is a metronome mark without a number: its per-minute is
    // empty.
    if (rest.empty() || (bracketed && (rest == "}" || rest == ")"))) {
      values = {std::string(unit), std::to_string(dots), std::string()};
      count = 3;
      if (!rest.empty()) {
        values.emplace_back("paren");
        count = 4;
      }
      return "metronome";
    }
    if (n < 3) return {};
    if (!(rest.starts_with(" =") || rest.starts_with("="))) return {};
    // Steps over the equals sign and at most one space on each side. In "q = 120" the dots end at
    // p = 1, so start is 4, the place of the 1; in "q=120" start is 2.
    std::size_t start = p + 1;
    if (rest.starts_with(" = "))
      start = p + 3;
    else if (rest.starts_with("= ") || rest.starts_with(" ="))
      start = p + 2;

    std::string value;
    char ender = 0;
    // The form note = note: a second beat unit with dots of its own, the
    // last of the text or of its brackets.
    std::string_view second = start < n ? textBeatUnit(s[start]) : std::string_view();
    int secondDots = 0;
    if (!second.empty()) {
      std::size_t q = start + 1;
      // q stops behind the second unit's dots. Only the end of the text, or a final closing
      // bracket in a bracketed mark, may follow. "(q = h.)" leaves q at 7, the last position, with
      // one dot counted.
      for (; q < n && (s[q] == '.' || s[q] == 'd'); ++q) ++secondDots;
      if (q == n - 1 && bracketed && (s[q] == '}' || s[q] == ')')) {
        ender = s[q];
      } else if (q != n) {
        // Something else follows the letter, so it is no second unit; the dots must be dropped
        // too, or they would be added to the result below.
        second = {};
        secondDots = 0;
      }
    }
    if (!second.empty()) {
      value = second;
    } else {
      for (std::size_t i = start; i < n; ++i) {
        const auto c = at(s, i);
        if (c >= '0' && c <= '9') {
          value += static_cast<char>(c);
        } else if (c == ' ') {
          // Leading spaces are dropped and later ones kept: code 130, a space and 96 give "ca.
          // 96".
          if (!value.empty()) value += ' ';
        } else if (c == '-') {
          // Kept so that a range such as "100-120" stays whole.
          value += '-';
        } else if (c == 130) {
          value += "ca.";
        } else if (value.empty() && (c == 'c' || c == ',')) {
          // The other two approximations the import writes ahead of the
          // number: "c." as "c" and "ca" as ",".
          value += c == 'c' ? "c." : "ca";
        } else if (c == '#') {
          value += hashText.empty() ? std::string("#") : std::string(hashText);
        } else {
          // The first character that is not part of a value ends it. It is remembered because a
          // closing bracket here decides on "paren"; what follows it is ignored.
          ender = static_cast<char>(c);
          break;
        }
      }
    }
    if (value.empty()) return {};
    values = {std::string(unit), std::to_string(dots), value};
    count = 3;
    // Both halves are needed: "(q = 120" and "q = 120)" each give a plain mark with a count of 3.
    const bool paren = bracketed && (ender == '}' || ender == ')');
    // The dots of the second unit must sit at values[4], so an unbracketed mark gets an empty
    // string as a placeholder at values[3].
    if (paren || secondDots > 0) {
      values.emplace_back(paren ? "paren" : "");
      count = 4;
    }
    if (secondDots > 0) {
      values.push_back(std::to_string(secondDots));
      count = 5;
    }
    return "metronome";
  });
}

// Answers only for percussion fonts. The same sign can have another code in another font:
// "three-quarters-sharp" is 229 in EngraverFontExtras and 247 in the other three.
std::string ParseAccidental(std::int16_t code, std::string_view fontName) {
  return Guard("ParseAccidental error ", static_cast<std::int32_t>(0x80040732), [&]() -> std::string {
    if (!isPercussionGroup(fontName)) return {};
    switch (code) {
      case 66: return "quarter-flat";
      case 73: return "three-quarters-flat";
      case 181: return "quarter-sharp";
      case 229: return fontName == "EngraverFontExtras" ? "three-quarters-sharp" : "";
      case 247: return fontName != "EngraverFontExtras" ? "three-quarters-sharp" : "";
      default: return {};
    }
  });
}

std::string ParseNotehead(std::int16_t code, std::string_view fontName, std::int16_t duration, std::int16_t forced,
                          std::string& filled, bool& parentheses) {
  return Guard("ParseNotehead error ", static_cast<std::int32_t>(0x80040716), [&]() -> std::string {
    // Both outputs are reset first, so a code without a match never leaves a value from an earlier
    // call in them.
    filled.clear();
    parentheses = false;
    // Sets the two outputs and hands back the name in one step. An empty fill means that the head
    // has no filled or hollow form to report.
    auto head = [&](std::string_view value, std::string_view fill, bool paren = false) {
      filled = fill;
      parentheses = paren;
      return std::string(value);
    };
    // These two codes are settled before the font is looked at, so they hold in unlisted fonts
    // too. With forced at 0, code 207 and duration 1024 give an empty answer, while duration 2048
    // gives "normal" and "yes".
    if (code == 207) return (duration >= 2048 || forced != 0) ? head("normal", "yes") : std::string();
    if (code == 250) return (duration < 2048 || forced != 0) ? head("normal", "no") : std::string();
    const std::string_view f = fontName;
    if (isMusicGroup(f)) {
      switch (code) {
        case 32: return head("none", "");
        case 33: case 213: case 243: return head("slash", "");
        case 43: case 246: return head("cross", "");
        case 79: return f != "GoldenAgeMusic" ? head("diamond", "no") : std::string();
        case 88: return f == "EngraverFontSet" ? head("circle-x", "") : std::string();
        case 108: return f == "EngraverFontSet" ? head("normal", "yes", true) : std::string();
        // In EngraverFontSet this code is a black head in parentheses; in the rest of the group it
        // is a hollow triangle.
        case 121: return f == "EngraverFontSet" ? head("normal", "yes", true) : head("triangle", "no");
        case 124: case 225: return head("diamond", "no");
        case 173: return oneOf(f, {"Maestro", "Maestro Wide", "GoldenAgeMusic"}) ? head("square", "no") : std::string();
        case 177: return head("triangle", "no");
        case 180: return f != "EngraverFontSet" ? head("diamond", "no") : std::string();
        case 192: return head("x", "");
        case 202: return f != "GoldenAgeMusic" ? head("none", "") : std::string();
        case 203: return oneOf(f, {"Maestro", "Maestro Wide"}) ? head("slash", "") : std::string();
        case 208: return head("square", "yes");
        case 209: return head("triangle", "yes");
        case 226: return head("diamond", "yes");
        case 227: return f == "GoldenAgeMusic" ? head("circle-x", "") : head("square", "yes");
        default: return {};
      }
    }
    // Codes 208, 209 and 226 are slashes here but a filled square, triangle and diamond in the
    // group above, so the two tables cannot be merged.
    if (f == "Jazz") {
      switch (code) {
        case 32: case 202: return head("none", "");
        case 33: case 208: case 209: case 213: case 226: case 243: return head("slash", "");
        case 43: return head("cross", "");
        case 79: case 124: case 225: case 253: return head("diamond", "no");
        case 121: case 177: return head("triangle", "no");
        case 192: return head("x", "");
        case 205: return head("circle-x", "");
        case 227: return head("square", "yes");
        default: return {};
      }
    }
    if (isPercussionGroup(f)) {
      // The codes 89, 90, 121 and 122 are noteheads in the other percussion fonts but not in
      // EngraverFontExtras.
      const bool extras = f == "EngraverFontExtras";
      switch (code) {
        case 33: return head("triangle", "no");
        case 35: case 84: case 117: return head("diamond", "no");
        case 37: return head("normal", "no");
        case 41: return head("square", "no");
        case 43: return head("cross", "");
        case 47: case 63: case 83: return head("slash", "");
        case 48: return head("square", "yes");
        case 49: return head("triangle", "yes");
        case 51: case 116: return head("diamond", "yes");
        case 53: return head("normal", "yes");
        case 69: return head("normal", "no", true);
        case 88: return head("circle-x", "");
        case 89: case 90: return !extras ? head("circle-x", "") : std::string();
        case 101: return head("normal", "yes", true);
        case 120: return head("x", "");
        case 121: case 122: return !extras ? head("x", "") : std::string();
        default: return {};
      }
    }
    return {};
  });
}

// Lists the values that GetNotehead compares against; a value added to one must be added to the
// other.
bool IsHostNotehead(std::string_view value) {
  return oneOf(value, {"normal", "slash", "triangle", "diamond", "square", "cross", "x", "circle-x", "none"});
}

// Reads the element's text and its two attributes, then picks the code by font group. The answer 0
// covers an unknown value, an unknown font and a form that the font lacks.
std::int16_t GetNotehead(const dom::Node& notehead, std::string_view fontName, bool defaultFilled) {
  return Guard("GetNotehead error ", static_cast<std::int32_t>(0x80040767), [&]() -> std::int16_t {
    // Without an element the plain head is returned whatever the font is, even for one that is in
    // no group.
    if (!notehead) return defaultFilled ? 207 : 250;
    const std::string value = notehead.text();
    const std::optional<std::string> fillAttr = notehead.getAttribute("filled");
    // The default counts only when the attribute is missing; a value other than "yes" means
    // hollow.
    const bool filled = fillAttr ? *fillAttr == "yes" : defaultFilled;
    const std::optional<std::string> parenAttr = notehead.getAttribute("parentheses");
    const bool paren = parenAttr && *parenAttr == "yes";
    const std::string_view f = fontName;
    const bool jazz = f == "Jazz";
    if (isMusicGroup(f) || jazz) {
      if (value == "normal") {
        if (!paren) return filled ? 207 : 250;
        // In this branch a head in parentheses exists only as the filled one of EngraverFontSet.
        // The others answer 0 rather than losing the parentheses silently.
        return (f == "EngraverFontSet" && filled) ? 108 : 0;
      }
      // ParseNotehead reads several codes as a slash; 243 is the one written back because it is a
      // slash in this group and in Jazz alike.
      if (value == "slash") return 243;
      // Jazz has the hollow triangle and diamond but no filled ones.
      if (value == "triangle") return filled ? (jazz ? 0 : 209) : 177;
      if (value == "diamond") return filled ? (jazz ? 0 : 226) : 225;
      if (value == "square") {
        if (oneOf(f, {"Maestro", "Maestro Wide", "GoldenAgeMusic"})) return filled ? 208 : 173;
        // What is left here is Petrucci, EngraverFontSet and Jazz, none of which has a hollow
        // square.
        return filled ? (jazz ? 227 : 208) : 0;
      }
      if (value == "cross") return 43;
      if (value == "x") return 192;
      if (value == "circle-x") {
        if (jazz) return 205;
        if (f == "EngraverFontSet") return 88;
        if (f == "GoldenAgeMusic") return 227;
        return 0;
      }
      if (value == "none") return 32;
      return 0;
    }
    if (isPercussionGroup(f)) {
      if (value == "normal") {
        if (!paren) return filled ? 207 : 250;
        // Unlike most music fonts, the percussion fonts have both heads in parentheses, matching
        // codes 101 and 69 in ParseNotehead.
        return filled ? 101 : 69;
      }
      if (value == "slash") return 47;
      if (value == "triangle") return filled ? 49 : 33;
      if (value == "diamond") return filled ? 51 : 35;
      if (value == "square") return filled ? 48 : 41;
      if (value == "cross") return 43;
      if (value == "x") return 120;
      if (value == "circle-x") return 88;
      if (value == "none") return 32;
      return 0;
    }
    return 0;
  });
}

}  // namespace trelmont
