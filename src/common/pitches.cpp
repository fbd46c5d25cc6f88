/*
 * Converts pitches between step letters, step numbers from 0 (C) to 6 (B), octaves, alterations
 * and MIDI keys. Step arithmetic works modulo 7 with a carry into the octave, and semitone
 * arithmetic modulo 12. Results are narrowed through checked conversions, so a value out of range
 * raises an error instead of wrapping. HoldAlter respells alterations too large for one
 * accidental, and ConvertMidiPatchBank splits a packed patch and bank.
 */
#include "common/pitches.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "common/dom_utilities.hpp"
#include "common/errors.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

// Accepts both cases. The answer -1 marks anything but a single letter from A to G, and callers
// test for it before they calculate.
std::int16_t StepXmlToFinale(std::string_view step) {
  return Guard("StepXmlToFinale error ", static_cast<std::int32_t>(0x8004041C), [&]() -> std::int16_t {
    if (step.size() != 1) return -1;
    switch (step[0]) {
      case 'C': case 'c': return 0;
      case 'D': case 'd': return 1;
      case 'E': case 'e': return 2;
      case 'F': case 'f': return 3;
      case 'G': case 'g': return 4;
      case 'A': case 'a': return 5;
      case 'B': case 'b': return 6;
      default: return -1;
    }
  });
}

std::string StepFinaleToXml(std::int16_t step) {
  return Guard("StepFinaleToXml error ", static_cast<std::int32_t>(0x8004041B), [&]() -> std::string {
    static constexpr const char* kLetters[] = {"C", "D", "E", "F", "G", "A", "B"};
    if (step < 0 || step > 6) return {};
    return kLetters[step];
  });
}

// Counts in quarter tones, so a half step is 2 and an octave 24. The step must be 0 to 6, since it
// indexes the semitone table. C raised by 3 half steps is 6 quarters, past the reach of 4; moving
// up to D takes off 4 and leaves 2, so the note is held as D sharp.
HeldAlter HoldAlter(std::int16_t step, double alter, bool quarterTones) {
  HeldAlter held;
  held.step = step;
  // Far past the octaves a note is held in either way.
  constexpr double kFar = 1e9;
  // NaN counts as no alteration, and the clamp keeps the later conversion to an integer within
  // range.
  const double bounded = std::isnan(alter) ? 0.0 : std::clamp(alter, -kFar, kFar);
  // Halves to even: between two quarter tones the even one (a half step)
  // is taken; before 2001 the nearest half step.
  const auto quarters = static_cast<std::int64_t>(quarterTones ? std::nearbyint(bounded * 2)
                                                               : 2 * std::nearbyint(bounded));
  held.given = quarters;
  // True when rounding changed the alteration: 0.3 becomes one quarter tone, although twice 0.3 is
  // 0.6.
  held.nearest = static_cast<double>(quarters) != bounded * 2;
  const bool quarterTone = quarters % 2 != 0;
  // The loops below take off even amounts only, so an odd count stays odd and this limit stays
  // right throughout.
  const std::int64_t reach = quarterTone ? 3 : 4;  // three quarters of a tone, or a double accidental
  std::int64_t rest = quarters;
  std::int64_t octaves = 0;
  if (std::llabs(rest) > reach) {
    held.respelt = true;
    // Whole octaves come off first, which keeps the loops to a few turns even for a huge
    // alteration. Division and remainder both round towards zero, so a negative rest stays
    // negative and only one of the two loops runs.
    octaves = rest / 24;
    rest %= 24;
    std::size_t index = static_cast<std::size_t>(step);
    // Up a step: from B to C is a half step into the next octave.
    while (rest > reach) {
      const std::size_t next = (index + 1) % 7;
      rest -= 2 * (next == 0 ? 12 - kStepSemitones[index] : kStepSemitones[next] - kStepSemitones[index]);
      if (next == 0) ++octaves;
      index = next;
    }
    while (rest < -reach) {
      const std::size_t previous = (index + 6) % 7;
      rest += 2 * (index == 0 ? 12 - kStepSemitones[previous] : kStepSemitones[index] - kStepSemitones[previous]);
      if (index == 0) --octaves;
      index = previous;
    }
    held.step = static_cast<std::int16_t>(index);
  }
  held.octaves = static_cast<std::int32_t>(octaves);
  held.quarters = static_cast<std::int32_t>(rest);
  // A quarter tone's half steps as the host rounds them (0.5 to 0, 1.5 to
  // 2): its accidental record says which quarter tone it is.
  held.halfSteps = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(rest) / 2));
  return held;
}

std::string QuarterToneText(std::int64_t quarters) {
  std::string text = std::to_string(quarters / 2);
  if (quarters % 2 == 0) return text;
  // Division drops the sign of -1, so it is put back by hand: -1 gives "-0.5", while -3 already
  // gives "-1.5".
  if (quarters < 0 && quarters / 2 == 0) text = "-0";
  return text + ".5";
}

void PitchAndOctave(std::string_view step, std::int16_t octave, std::int16_t displacement, std::string& outStep,
                    std::int16_t& outOctave) {
  Guard("PitchAndOctave error ", static_cast<std::int32_t>(0x80040352), [&] {
    std::int16_t s = StepXmlToFinale(step);
    // An unknown step leaves both outputs as they were.
    if (s < 0) return;
    std::int16_t o = octave;
    std::int16_t d = displacement;
    while (d > 6) {
      o = rt::checked16(o + 1);
      d = static_cast<std::int16_t>(d - 7);
    }
    while (d < -6) {
      o = rt::checked16(o - 1);
      d = static_cast<std::int16_t>(d + 7);
    }
    // The displacement is now between -6 and 6, so the sum is at most one octave out. B in octave
    // 4 moved by 2 gives 8, which becomes step 1, a D in octave 5.
    s = static_cast<std::int16_t>(s + d);
    while (s > 6) {
      o = rt::checked16(o + 1);
      s = static_cast<std::int16_t>(s - 7);
    }
    while (s < 0) {
      o = rt::checked16(o - 1);
      s = static_cast<std::int16_t>(s + 7);
    }
    outOctave = o;
    outStep = StepFinaleToXml(s);
  });
}

// The signed distance in steps from the first pitch to the second: from B3 to C4 it is -6 + 7 = 1.
// An unknown step gives 0, the same as two equal pitches.
std::int16_t WholeSteps(std::string_view step1, std::int16_t octave1, std::string_view step2, std::int16_t octave2) {
  return Guard("WholeSteps error ", static_cast<std::int32_t>(0x800402EA), [&]() -> std::int16_t {
    const std::int16_t s1 = StepXmlToFinale(step1);
    if (s1 < 0) return 0;
    const std::int16_t s2 = StepXmlToFinale(step2);
    if (s2 < 0) return 0;
    const std::int16_t octaves = rt::checked16(std::int32_t{octave2} - octave1);
    return rt::checked16(std::int32_t{s2 - s1} + std::int32_t{rt::checked16(std::int32_t{octaves} * 7)});
  });
}

namespace {

// Raises the overflow error that the handler of MidiNote looks for.
std::uint8_t toByte(std::int64_t value) {
  if (value < 0 || value > 255) rt::raiseRuntime(rt::err::Overflow);
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::uint8_t MidiNote(const dom::Node& pitch) {
  return GuardSaving(
      "MidiNote error ", static_cast<std::int32_t>(0x80040350),
      [&]() -> std::uint8_t {
        const std::string tag = pitch.tagName();
        std::uint8_t octave = 0;
        std::string step;
        std::int16_t alter = 0;
        auto read = [&](std::string_view octavePath, std::string_view stepPath, std::string_view alterPath) {
          // A negative octave already raises the overflow here, before a key is worked out.
          octave = toByte(rt::toInt32(RequiredText(pitch, octavePath)));
          step = RequiredText(pitch, stepPath);
          if (!alterPath.empty()) {
            // The alteration is optional and stays 0 when its element is missing, whereas octave
            // and step are read as required texts.
            const dom::Node a = pitch.selectSingleNode(alterPath);
            if (a) alter = rt::toInt16(a.text());
          }
        };
        if (tag == "pitch") {
          read("octave", "step", "alter");
        } else if (tag == "staff-tuning") {
          read("tuning-octave", "tuning-step", "tuning-alter");
        } else if (tag == "unpitched") {
          read("display-octave", "display-step", {});
        }
        // Octave 4 gives 60, the key of middle C.
        const std::uint8_t base = toByte((std::int64_t{octave} + 1) * 12);
        std::int32_t semitone = 0;
        if (step == "a" || step == "A") semitone = 9;
        else if (step == "b" || step == "B") semitone = 11;
        else if (step == "c" || step == "C") semitone = 0;
        else if (step == "d" || step == "D") semitone = 2;
        else if (step == "e" || step == "E") semitone = 4;
        else if (step == "f" || step == "F") semitone = 5;
        else if (step == "g" || step == "G") semitone = 7;
        // The natural key is checked by itself, so one above 255 fails even if the alteration
        // would bring it back into range.
        const std::uint8_t natural = toByte(std::int64_t{base} + semitone);
        return toByte(std::int64_t{natural} + alter);
      },
      [&](const rt::Error& e) -> std::optional<std::uint8_t> {
        // A key outside the byte range is no key: the answer is 0, unlogged.
        if (e.source() != kSource && e.number() == rt::err::Overflow) return std::uint8_t{0};
        return std::nullopt;
      });
}

void FromMidi(std::int16_t key, std::int16_t& displacement, std::int16_t& alteration) {
  Guard("FromMidi error ", static_cast<std::int32_t>(0x80040768), [&] {
    static constexpr std::int16_t kStep[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr std::int16_t kAlter[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    // Displacement counts steps from middle C, and black keys come out as sharps. Key 60 gives 0
    // and 0; key 70 has pitch class 10, so it gives 5 and 1, an A sharp; key 59 gives -7 + 6 = -1.
    const std::int32_t o = key / 12 - 1;
    const std::int32_t pc = key % 12;
    // A negative key has a negative pitch class: outside the table.
    if (pc < 0) rt::raiseRuntime(rt::err::Subscript);
    displacement = rt::checked16(std::int64_t{rt::checked16((o - 4) * 7)} + kStep[pc]);
    alteration = kAlter[pc];
  });
}

void ConvertMidiPatchBank(std::int16_t patch, std::int16_t bank, std::int16_t& program, std::int16_t& outBank) {
  Guard("ConvertMidiPatchBank error ", static_cast<std::int32_t>(0x80040718), [&] {
    // The low byte counts from 0 and the program from 1.
    program = rt::checked16((patch & 255) + 1);
    // The high byte of the patch says whether a bank applies; 0 stands for none. The two bytes of
    // the bank join as 7-bit halves, counted from 1: patch 261 with bank 258 gives program 6 and
    // bank 128 + 2 + 1 = 131.
    if (patch / 256 != 0)
      outBank = rt::checked16(std::int32_t{rt::checked16((bank / 256) * 128)} + (bank & 255) + 1);
    else
      outBank = 0;
  });
}

}  // namespace trelmont
