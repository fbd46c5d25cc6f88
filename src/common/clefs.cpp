#include "common/clefs.hpp"

#include <optional>
#include <string>

#include "common/dom_utilities.hpp"
#include "common/errors.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont {
namespace {

std::optional<std::int16_t> numericChild(const dom::Node& parent, std::string_view xpath) {
  const dom::Node child = parent.selectSingleNode(xpath);
  if (!child) return std::nullopt;
  const std::string text = child.text();
  if (!rt::isNumeric(text)) return std::nullopt;
  return rt::toInt16(text);
}

}  // namespace

std::int32_t ClefValue(const dom::Node& clef, std::int32_t finaleVersion) {
  return Guard("ClefValue error ", static_cast<std::int32_t>(0x800402DC), [&]() -> std::int32_t {
    const std::string sign = rt::lower(RequiredText(clef, "sign"));
    const std::int16_t line = numericChild(clef, "line").value_or(0);
    // An absent or non-numeric octave change compares as 0.
    const std::int16_t octave = numericChild(clef, "clef-octave-change").value_or(0);
    const std::int32_t v = finaleVersion;
    if (sign == "g") {
      if (line == 1 && v >= 2001) return 8;
      if (octave == -1) return 5;
      if (octave == 1 && v >= 2001) return 13;
      return 0;
    }
    if (sign == "f") {
      if (line == 3) return 7;
      if (octave == -1) return 6;
      if (octave == 1 && v >= 2001) return 14;
      return 3;
    }
    if (sign == "c") {
      if (v < 2001) return line == 4 ? 2 : 1;
      switch (line) {
        case 1: return 11;
        case 2: return 10;
        case 3: return 1;
        case 4: return 2;
        case 5: return 9;
        default: return 1;
      }
    }
    if (sign == "percussion") return v < 2001 ? 4 : 12;
    if (sign == "tab") return v < 2003 ? 5 : 16;
    if (sign == "none") return v >= 2003 ? 15 : 0;
    return 0;
  });
}

bool KeyMatch(const dom::Node& first, const dom::Node& second) {
  return Guard("KeyMatch error ", static_cast<std::int32_t>(0x8004057C), [&]() -> bool {
    if (!first || !second) return false;
    if (first.tagName() != "key" || second.tagName() != "key") return false;
    const dom::NodeList a = first.selectNodes("*");
    const dom::NodeList b = second.selectNodes("*");
    if (a.length() != b.length()) return false;
    for (long i = 0; i < a.length(); ++i) {
      const dom::Node x = a.item(i);
      const dom::Node y = b.item(i);
      if (x.tagName() != y.tagName() || x.text() != y.text()) return false;
    }
    return true;
  });
}

std::int16_t ChromaticTranspositionSteps(std::int16_t diatonic, std::int16_t alteration) {
  return Guard("ChromaticTranspositionSteps error ", static_cast<std::int32_t>(0x800407CC), [&]() -> std::int16_t {
    static constexpr std::int16_t kSteps[13] = {-11, -9, -7, -5, -4, -2, 0, 2, 4, 5, 7, 9, 11};
    std::int32_t o = 0;
    std::int32_t d = diatonic;
    while (d >= 7) {
      d -= 7;
      o = rt::checked16(o + 1);
    }
    while (d < -6) {
      d += 7;
      o = rt::checked16(o - 1);
    }
    const std::int16_t sum = rt::checked16(std::int32_t{kSteps[d + 6]} + alteration);
    return rt::checked16(std::int32_t{sum} + std::int32_t{rt::checked16(12 * o)});
  });
}

std::int16_t TransposeDefaultDiatonic(std::int16_t chromatic) {
  return Guard("TransposeDefaultDiatonic error ", static_cast<std::int32_t>(0x80040752), [&]() -> std::int16_t {
    static constexpr std::int16_t kDiatonic[23] = {-6, -6, -5, -5, -4, -4, -3, -2, -2, -1, -1, 0,
                                                   1,  1,  2,  2,  3,  3,  4,  4,  5,  6,  6};
    // Whole octaves past the table's go with seven steps each: a chromatic
    // -14 is a ninth down, not no transposition at all.
    std::int32_t c = chromatic;
    std::int32_t octaves = 0;
    while (c > 11) {
      c -= 12;
      ++octaves;
    }
    while (c < -11) {
      c += 12;
      --octaves;
    }
    return rt::checked16(std::int32_t{kDiatonic[c + 11]} + 7 * octaves);
  });
}

void TransposeKeySig(std::int16_t chromatic, std::int16_t diatonic, std::int16_t octaveChange,
                     std::int16_t& keyChange, std::int16_t& secondKeyChange, std::int16_t& interval) {
  Guard("TransposeKeySig error ", static_cast<std::int32_t>(0x80040753), [&] {
    std::int16_t iv = rt::checked16(-std::int32_t{diatonic});
    if (octaveChange != 0) iv = rt::checked16(std::int32_t{iv} - std::int32_t{rt::checked16(7 * std::int32_t{octaveChange})});
    // The host's transposition word keeps the interval in six bits: one
    // past them would wrap round to another interval and move every note.
    if (iv < -32 || iv > 31)
      Fail(static_cast<std::int32_t>(0x80040753),
           "A transposition of " + std::to_string(-iv) + " diatonic steps is past the host's -31 to 32");
    interval = iv;
    // A transposition written as one interval past an octave (a ninth as
    // -8 steps and -14 semitones) is that interval within the octave plus
    // whole octaves, which the interval above already holds: the key
    // change follows the interval within the octave, and the tests of the
    // steps below read the steps within it. Steps and semitones move
    // together; what is still past an octave of semitones then (a doubly
    // augmented seventh) names no key change.
    std::int32_t c = chromatic;
    std::int32_t d = diatonic;
    while (d > 6) {
      d -= 7;
      c -= 12;
    }
    while (d < -6) {
      d += 7;
      c += 12;
    }
    if (c < -11 || c > 11) return;
    // c and c - 12 name the same pitch class and behave alike.
    const int n = c < 0 ? c + 12 : c;
    std::int16_t key = 0;
    std::int16_t second = 0;
    // Rows where the interval is corrected by a step: the key then moves by
    // twelve fifths for the second spelling. The interval within the octave
    // tells the spelling, whatever octaves the transposition adds.
    auto corrected = [&](std::int16_t k, int i1, int i2, int delta, std::int16_t k2) {
      key = k;
      if (-d == i1 || -d == i2) {
        interval = static_cast<std::int16_t>(interval + delta);
        second = k2;
      } else {
        second = k;
      }
    };
    switch (n) {
      case 0: key = 0; second = 0; break;
      case 1: key = d != 0 ? 5 : -7; second = key; break;
      case 2: corrected(-2, 5, -2, +1, 10); break;
      case 3: corrected(3, 6, -1, -1, -9); break;
      case 4: corrected(-4, 4, -3, +1, 8); break;
      case 5: corrected(1, 5, -2, -1, -11); break;
      case 6: key = (d == -3 || d == 4) ? 6 : -6; second = key; break;
      case 7: corrected(-1, -5, 2, +1, 11); break;
      case 8: corrected(4, 3, -4, -1, -8); break;
      case 9: corrected(-3, -6, 1, +1, 9); break;
      case 10: corrected(2, -5, 2, -1, -10); break;
      case 11: key = d != 0 ? -5 : 7; second = key; break;
      default: break;
    }
    // A corrected interval may be a step past the word's: it goes with the
    // first key change only, and the word keeps the score's own interval,
    // held above, with the second.
    keyChange = key;
    secondKeyChange = second;
  });
}

std::int16_t SpelledTransposition(std::int16_t chromatic, std::int16_t diatonic, std::int16_t octaveChange,
                                  std::int16_t& keyChange, std::int16_t& interval) {
  std::int16_t second = keyChange;
  TransposeKeySig(chromatic, diatonic, octaveChange, keyChange, second, interval);
  // A corrected row: the score's own interval goes with the second key
  // change (both within the word's six bits; the interval was checked above).
  if (second != keyChange) {
    keyChange = second;
    interval = rt::checked16(-std::int32_t{diatonic} - 7 * std::int32_t{octaveChange});
  }
  const std::int16_t shifted = rt::checked16(std::int32_t{interval} * 64);
  return static_cast<std::int16_t>((shifted & 0xFC0) | (keyChange & 63));
}

std::int16_t TranspositionValue(const dom::Node& transpose) {
  return Guard("TranspositionValue error ", static_cast<std::int32_t>(0x80040754), [&]() -> std::int16_t {
    const std::int16_t chromatic = rt::toInt16(RequiredText(transpose, "chromatic"));
    const dom::Node d = transpose.selectSingleNode("diatonic");
    const std::int16_t diatonic = d ? rt::toInt16(d.text()) : TransposeDefaultDiatonic(chromatic);
    const dom::Node o = transpose.selectSingleNode("octave-change");
    const std::int16_t octave = o ? rt::toInt16(o.text()) : std::int16_t{0};
    std::int16_t key = 0;
    std::int16_t interval = 0;
    return SpelledTransposition(chromatic, diatonic, octave, key, interval);
  });
}

}  // namespace trelmont
