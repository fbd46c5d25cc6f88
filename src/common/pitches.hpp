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
