// Transposition elements. The host stores how concert pitch is written; the
// score says what to add to the written pitch to sound, so the interval's
// sign turns round.
#include <array>
#include <string>

#include "common/errors.hpp"
#include "common/format.hpp"
#include "export/elements.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

// -interval as diatonic steps -6..6 and whole octaves.
void reduce(std::int16_t interval, std::int32_t& steps, std::int32_t& octave) {
  steps = -std::int32_t{interval};
  octave = 0;
  while (steps >= 7) {
    steps -= 7;
    ++octave;
  }
  while (steps < -6) {
    steps += 7;
    --octave;
  }
}

dom::Node transposeElement(Run& run, std::int32_t diatonic, std::int32_t chromatic, std::int32_t octave,
                           bool identity = false) {
  dom::Node element = NewElement(run.Score(), "transpose");
  AppendElement(element, "diatonic", std::to_string(diatonic));
  AppendElement(element, "chromatic", std::to_string(chromatic));
  if (octave != 0 || identity) AppendElement(element, "octave-change", std::to_string(octave));
  return element;
}

// Semitones of a transposition by its key change and reduced diatonic
// steps: each key change fixes the semitones, reached from the interval as
// stored or as the key simplification moved it by a step.
struct Row {
  std::int16_t keySig;
  std::int16_t first, second;
  std::int16_t chromatic;
};
constexpr std::array<Row, 26> kSemitones{{
    {-1, -3, -2, -5}, {-1, 4, 5, 7},     {1, -4, -5, -7},  {1, 2, 3, 5},     {-2, -6, -5, -10}, {-2, 1, 2, 2},
    {2, -1, -2, -2},  {2, 5, 6, 10},     {-3, -2, -1, -3}, {-3, 5, 6, 9},    {3, -5, -6, -9},   {3, 1, 2, 3},
    {-4, -5, -4, -8}, {-4, 2, 3, 4},     {4, -2, -3, -4},  {4, 4, 5, 8},     {-5, -1, 0, -1},   {-5, 6, 6, 11},
    {5, -6, -6, -11}, {5, 0, 1, 1},      {-6, -4, -3, -6}, {-6, 3, 4, 6},    {6, -4, -3, -6},   {6, 3, 4, 6},
    {-7, 1, 1, 1},    {-7, -6, -6, -11},
}};

// False when the pair has no entry; seven accidentals either way move the
// unison by an octave.
bool semitones(std::int32_t keySig, std::int32_t steps, std::int32_t& octave, std::int32_t& chromatic) {
  if (keySig == 0) {
    chromatic = 0;
    return true;
  }
  if (keySig == 7) {
    if (steps == -1 || steps == 6) {
      chromatic = steps == -1 ? -1 : 11;
      return true;
    }
    if (steps != 0) return false;
    if (octave <= 0) {
      chromatic = -1;
    } else {
      chromatic = 11;
      --octave;
    }
    return true;
  }
  if (keySig == -7 && steps == 0) {
    if (octave >= 0) {
      chromatic = 1;
    } else {
      chromatic = -11;
      ++octave;
    }
    return true;
  }
  for (const Row& r : kSemitones) {
    if (r.keySig == keySig && (r.first == steps || r.second == steps)) {
      chromatic = r.chromatic;
      return true;
    }
  }
  // Twelve fifths round give the same semitones: a key change of 8 to 11
  // either way spells an interval a step from the one of the nearer key (a
  // diminished third as -10 with two steps, where a major second is 2).
  if (keySig >= 8 && keySig <= 11) return semitones(keySig - 12, steps, octave, chromatic);
  if (keySig >= -11 && keySig <= -8) return semitones(keySig + 12, steps, octave, chromatic);
  return false;
}

}  // namespace

dom::Node CreateTransposeChromatic(Run& run, std::int16_t interval, std::int16_t alter, bool initial) {
  return Guard("ToXml CreateTransposeChromatic error ", Code(0x8004061B), [&]() -> dom::Node {
    if (interval == 0 && alter == 0) return initial ? dom::Node() : transposeElement(run, 0, 0, 0, true);
    static constexpr std::array<std::int16_t, 13> kMajorScale{-11, -9, -7, -5, -4, -2, 0, 2, 4, 5, 7, 9, 11};
    std::int32_t steps = 0, octave = 0;
    reduce(interval, steps, octave);
    const std::int16_t chromatic =
        rt::checked16(std::int32_t{kMajorScale[static_cast<std::size_t>(steps + 6)]} - alter);
    return transposeElement(run, steps, chromatic, octave);
  });
}

dom::Node CreateTranspose(Run& run, XmlPart& part, bool initial) {
  return Guard("ToXml CreateTranspose error ", Code(0x8004033D), [&]() -> dom::Node {
    if (part.TransposeChromatic())
      return CreateTransposeChromatic(run, part.TransposeChromaticInterval(), part.TransposeChromaticAlter(), initial);
    const std::int16_t interval = part.TransposeKeyOptInterval();
    const std::int16_t keySig = part.TransposeKeySig();
    if (interval == 0 && keySig == 0) return initial ? dom::Node() : transposeElement(run, 0, 0, 0, true);
    std::int32_t steps = 0, octave = 0, chromatic = 0;
    reduce(interval, steps, octave);
    if (!semitones(keySig, steps, octave, chromatic)) {
      rt::msgBox(FormatResString(210, {std::to_string(interval), std::to_string(keySig)}), rt::mb::OKOnly);
      return {};
    }
    return transposeElement(run, steps, chromatic, octave);
  });
}

}  // namespace trelmont::exporting
