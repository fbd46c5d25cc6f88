#pragma once
// The marks the entry writer and the measure writer put on notes: beams,
// tuplets, articulations, chord symbols, lyrics, tablature, and the staff
// details and measure styles of a staff style. Each builder makes its
// elements in the score document and either returns them unattached or
// places them itself where its comment says.
#include <cstdint>
#include <string>

#include "dom/dom.hpp"

namespace trelmont {
class Entry;
class LyricSyllable;
class Tgf;
class Tuplet;
class XmlPart;
}  // namespace trelmont

namespace trelmont::exporting {

struct Run;

// Beams (beams.cpp). Writes the `beam` elements of a note from the levels it
// shares with its left neighbour (`prev`), its own levels (`cur`) and the
// levels it shares with its right neighbour (`next`), before its first
// `notations` or `lyric`. A note, rest or element that cannot take beams,
// or one that has them already, is left alone. A grace note left without
// beams gets a slash when the document always slashes grace notes.
void AddBeams(Run& run, dom::Node note, std::int16_t prev, std::int16_t cur, std::int16_t next);
// Whether the note entry at `index` starts a beam group of two or more
// entries of its voice.
bool IsBeamed(const Tgf& frame, std::int16_t index);

// Tuplets (tuplets.cpp).
dom::Node CreateTimeModification(Run& run, const Tuplet& tuplet, const Entry& entry);
// The `tuplet` start notation of the entry that starts a tuplet, or null;
// sets TupletOpen.
dom::Node LoadTuplet(Run& run, const Entry& entry, const Tgf& frame, std::int16_t staff, std::int16_t index);

// Articulations (articulations.cpp): every articulation of the entry into
// the note's `notations` (already attached to the note, the note the last
// child of its measure) or as a `direction` in front of the note. `stem` is
// the entry's resolved stem, `staffNumber` 0 in a part of one staff.
void LoadArticulation(Run& run, dom::Node notations, std::int32_t entnum, const std::string& stem, XmlPart& part,
                      std::int16_t staffNumber);

// Chord symbols (chords.cpp): the suffix's `kind` and `degree`s appended
// to `harmony`; nothing for a suffix that names no kind.
void LoadChordPlayback(Run& run, dom::Node harmony, std::int16_t suffix);

// Lyrics (lyrics.cpp): one syllable record of `part`'s current measure as a
// `lyric` element; null when the record's lyric number is below 1 (the
// syllable is skipped).
dom::Node CreateLyric(Run& run, const LyricSyllable& record, const XmlPart& part);

// Tablature (tablature.cpp): `string` and `fret` of the note into the
// `technical` of `notations`; true when written.
bool LoadTab(Run& run, dom::Node notations, std::int32_t entnum, std::int16_t noteId, std::int16_t midiKey,
             XmlPart& part);

// Staff details and measure styles (staff_styles.cpp).
dom::Node CreateStaffDetails(Run& run, XmlPart& part, std::int16_t staff);
dom::Node CreateStaffTuning(Run& run, std::int16_t note);
dom::Node CreateMeasureStyleElement(Run& run, XmlPart& part, std::int16_t staff);

}  // namespace trelmont::exporting
