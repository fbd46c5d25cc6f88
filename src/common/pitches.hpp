#pragma once
// Pitches between Quavrel (step letters, octaves, alterations) and Finale
// (step numbers from C, diatonic displacements from middle C), MIDI keys and
// MIDI program and bank numbers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dom/dom.hpp"

namespace trelmont {

// The chromatic places of the steps C D E F G A B above C.
inline constexpr std::array<std::int16_t, 7> kStepSemitones{0, 2, 4, 5, 7, 9, 11};

// "C"/"c" 0 ... "B"/"b" 6; -1 for any other text.
std::int16_t StepXmlToFinale(std::string_view step);
// 0 "C" ... 6 "B"; empty for any other number.
std::string StepFinaleToXml(std::int16_t step);

// A written alter as the host holds it. The host holds a note's pitch in
// half steps and, from 2001 on, a quarter tone either side of the natural
// or of a sharp or flat (alters of 0.5 and 1.5 up or down, kept by the
// note's accidental record). An alter between those is held at the nearest
// of them (halves to even, counted in quarter tones: a tie goes to the half
// step), and one past what they reach (a double sharp, or three quarters
// of a tone for a quarter tone) is spelled from the nearest step instead,
// which keeps its pitch.
struct HeldAlter {
  std::int16_t step = 0;       // 0 C ... 6 B, the step spelled
  std::int32_t octaves = 0;    // octaves the spelling moved the note by
  std::int32_t halfSteps = 0;  // the alter in whole half steps, as the note's alteration holds it
  std::int32_t quarters = 0;   // the alter held, in quarter tones (odd: a quarter tone)
  std::int64_t given = 0;      // the alter held before any respelling, in quarter tones
  bool nearest = false;        // the alter written lies between two the host holds
  bool respelt = false;        // the note is spelled from another step
};
// `step` 0 to 6; `quarterTones`: the host version holds quarter tones.
HeldAlter HoldAlter(std::int16_t step, double alter, bool quarterTones);
// An alter of `quarters` quarter tones as a decimal text ("2", "-0.5").
std::string QuarterToneText(std::int64_t quarters);

// Moves a pitch by `displacement` diatonic steps. A step letter that is no
// step leaves both outputs as they were.
void PitchAndOctave(std::string_view step, std::int16_t octave, std::int16_t displacement, std::string& outStep,
                    std::int16_t& outOctave);

// Diatonic steps from the first pitch to the second (0 when a letter is no step).
std::int16_t WholeSteps(std::string_view step1, std::int16_t octave1, std::string_view step2, std::int16_t octave2);

// The MIDI key of a `pitch`, `staff-tuning` or `unpitched` element; 12 for any
// other element; 0 when the key falls outside 0 to 255.
std::uint8_t MidiNote(const dom::Node& pitch);

// A MIDI key as a displacement from middle C and an alteration (0, or 1 for a
// black key, spelled with sharps). A negative key is a subscript error.
void FromMidi(std::int16_t key, std::int16_t& displacement, std::int16_t& alteration);

// Finale's patch and bank words as Quavrel's program (1 to 256) and bank
// (0 when the patch chooses no bank).
void ConvertMidiPatchBank(std::int16_t patch, std::int16_t bank, std::int16_t& program, std::int16_t& outBank);

}  // namespace trelmont
