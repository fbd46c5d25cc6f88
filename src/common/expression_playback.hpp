#pragma once
// Small decisions about Quavrel elements: the `sound` element of a text
// expression's playback, the default vertical offset of a direction, and
// which staves of a measure hold notes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dom/dom.hpp"

namespace trelmont {

// The playback bits of an expression definition's flag word (text and shape
// expressions alike). They live here rather than beside the record classes
// because the records layer sits above this one; the other bits of the word
// are named beside `TextExpression`.
namespace playback {
inline constexpr std::int16_t kKindField = 0x00FF;
inline constexpr std::int16_t kTempo = 1;
inline constexpr std::int16_t kDynamics = 2;
inline constexpr std::int16_t kChannel = 5;
inline constexpr std::int16_t kProgram = 192;  // a patch, with a bank when `kSecondValue` is set
// Tempo: the second value is the beat's length in EDU; program: it is the bank.
inline constexpr std::int16_t kSecondValue = 0x1000;
inline constexpr std::int16_t kOff = 0x2000;
// In the program's value: a bank is given in the second value.
inline constexpr std::int16_t kProgramWithBank = 0x0100;
}  // namespace playback

// The `sound` element (not attached anywhere) for a Finale expression's
// playback word and its two values, or a null node when the playback is off
// or of a kind Quavrel has no sound for. `key` classifies the playback
// ("tempo-120", "dynamics-71", "channel-1", "bank-2-patch-5", "-patch-6"),
// empty when nothing is built.
dom::Node CreateExpressionPlayback(std::int16_t playback, std::int16_t value1, std::int16_t value2,
                                   dom::Document& score, std::string& key);

// The default offset in tenths of a direction by the tag of its
// direction-type child (a null node for none) and its placement.
std::int16_t DefaultYPosition(const dom::Node& directionType, std::string_view placement);

// Whether a `lyric` element carries a syllable: a `text` child that is not
// blank (an extend alone carries none).
bool HasSyllable(const dom::Node& lyric);

// Whether a note or forward makes the staff it stands on hold notes by
// itself: a forward, a note with a pitch, an unpitched display or a type, a
// rest not printed that lasts, a rest carrying a syllable (a verse's label
// on a bar rest) or a display position (a voice's rest drawn above the
// staff), which needs an entry to stand on (a lone printed rest without a
// type, a place or a syllable is no more than an empty staff).
bool HoldsNotesAlone(const dom::Node& noteOrForward);

// present[s - 1] tells whether staff s of the measure holds notes; `present`
// must have room for `staves` entries (else a subscript error). Nothing is
// written for zero staves.
void CheckForNotes(const dom::Node& measure, std::int16_t staves, std::vector<bool>& present);

}  // namespace trelmont
