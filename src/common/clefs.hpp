#pragma once
// Clefs, key signatures and transpositions between Quavrel elements and
// Finale's numbers.
#include <cstdint>
#include <string_view>

#include "dom/dom.hpp"

namespace trelmont {

// The Finale clef index of a `clef` element for the host version (a year,
// 2000 to 2005): the clef list grew in 2001 and 2003.
std::int32_t ClefValue(const dom::Node& clef, std::int32_t finaleVersion);

// Whether two `key` elements hold the same children, in the same order, with
// the same texts. False when either is null or no `key`.
bool KeyMatch(const dom::Node& first, const dom::Node& second);

// The alteration in semitones that a key of `fifths` (sharps positive)
// gives a step letter ("A" to "G"; 0 for any other text). A step gains one
// sharp (or flat) for every seven fifths from its place in the order on:
// two past 7 + p, three past 14 + p.
inline std::int16_t KeyStepAlter(std::int32_t fifths, std::string_view step) {
  constexpr std::string_view kSharps = "FCGDAEB";
  constexpr std::string_view kFlats = "BEADGCF";
  if (step.size() != 1 || step[0] < 'A' || step[0] > 'G') return 0;
  if (fifths > 0) {
    const auto p = static_cast<std::int32_t>(kSharps.find(step[0])) + 1;
    if (fifths >= p) return static_cast<std::int16_t>((fifths - p) / 7 + 1);
  } else if (fifths < 0) {
    const auto p = static_cast<std::int32_t>(kFlats.find(step[0])) + 1;
    if (-fifths >= p) return static_cast<std::int16_t>(-((-fifths - p) / 7 + 1));
  }
  return 0;
}

// Semitones of a diatonic interval (steps of the major scale, octaves
// included) plus a chromatic alteration.
std::int16_t ChromaticTranspositionSteps(std::int16_t diatonic, std::int16_t alteration);

// The diatonic interval that goes with a chromatic one, seven steps for
// each whole octave past -11 to 11 (-14 gives -8).
std::int16_t TransposeDefaultDiatonic(std::int16_t chromatic);

// Finale's interval (written to sounding negated, octaves folded in) and the
// key-signature change in fifths of a Quavrel transposition, with the second
// spelling of the key change (twelve fifths away) where the interval was
// corrected by a step. Steps and semitones past an octave are read within
// it (-8 and -14 as -1 and -2), the octaves kept in the interval; where the
// semitones are still past -11 to 11 then, only the interval is written.
void TransposeKeySig(std::int16_t chromatic, std::int16_t diatonic, std::int16_t octaveChange,
                     std::int16_t& keyChange, std::int16_t& secondKeyChange, std::int16_t& interval);

// The packed Finale transposition word of a transposition as the score
// spells it (the interval in bits 6-11 and the key change in bits 0-5, each
// as 6-bit two's complement), and the key change and interval it holds. A
// transposition whose interval does not go with its semitones by the
// nearest key (a diminished third: two steps, two semitones) keeps its own
// interval with the key change twelve fifths round (the second key change
// of `TransposeKeySig`), so that written notes keep their letters; the key
// change is left as it was where `TransposeKeySig` writes none.
std::int16_t SpelledTransposition(std::int16_t chromatic, std::int16_t diatonic, std::int16_t octaveChange,
                                  std::int16_t& keyChange, std::int16_t& interval);

// The word of a `transpose` element (`SpelledTransposition` of its values).
std::int16_t TranspositionValue(const dom::Node& transpose);

}  // namespace trelmont
