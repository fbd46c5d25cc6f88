#pragma once
// Characters of Finale's music fonts (dynamics, fermatas, pedal and metronome
// marks, segno and coda signs, quarter-tone accidentals, noteheads) and Quavrel's element names.
// Characters are taken by their code in the system's ANSI code page; font
// names are compared exactly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dom/dom.hpp"

namespace trelmont {

// A music-font text as a Quavrel element. Answers the parent element name
// ("dynamics", "fermata", "metronome", ...) and sets `count`; `values` is
// replaced by the count's entries when the count is 1 or more and left as it
// was when it is 0:
//   1: values[0] is the child element name;
//   3: beat unit, number of dots, per-minute value ("metronome").
// `unused` is accepted and ignored, so that both parsers take the same
// arguments.
std::string ParseMusicFont(std::string_view text, std::string_view fontName, std::string_view unused,
                           std::int16_t& count, std::vector<std::string>& values);

// A metronome mark in a music-text font ("q = 120", "{h = q}", "(q. = ca. 96)",
// "q = qd", "q" for one without a number). Count 3: beat unit, dots,
// per-minute value (empty for a note alone) or second beat unit; count 4
// adds "paren" for a bracketed mark; count 5, for a second beat unit with
// dots of its own, adds "paren" or "" and then the second unit's dots.
// `hashText` replaces a "#" in the value.
std::string ParseMusicTextFont(std::string_view text, std::string_view fontName, std::string_view hashText,
                               std::int16_t& count, std::vector<std::string>& values);

// Whether `name` is a beat unit a music-text font's metronome mark shows
// ("quarter", "half", "breve", ...).
bool IsMetronomeUnit(std::string_view name);

// A quarter-tone accidental of a percussion font, or empty.
std::string ParseAccidental(std::int16_t code, std::string_view fontName);

// The Quavrel notehead of a notehead character, or empty. A plain black or
// hollow notehead is reported only where the duration does not already show
// it, unless `forced` is non-zero.
std::string ParseNotehead(std::int16_t code, std::string_view fontName, std::int16_t duration, std::int16_t forced,
                          std::string& filled, bool& parentheses);

// The character of a `notehead` element (null: a plain notehead, filled as
// `defaultFilled` says) in a font; 0 when the font has none for it.
std::int16_t GetNotehead(const dom::Node& notehead, std::string_view fontName, bool defaultFilled);

// Whether `value` (a `notehead` element's text) is a kind of notehead the
// host draws, in some font: normal, slash, triangle, diamond, square,
// cross, x, circle-x, none. `GetNotehead` finds no character for any other.
bool IsHostNotehead(std::string_view value);

}  // namespace trelmont
