#pragma once
// The run's catalogues of the document's definitions, its lyric tables and
// its open staff-style runs, with the procedures that build and read them:
// articulations, text expressions, chord suffixes, staff styles and custom
// lines (catalogues.cpp), lyric texts, blocks and assignments (lyrics.cpp),
// chord symbols (chords.cpp), measure styles and transposition changes
// (measure_styles.cpp).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dom/dom.hpp"
#include "model/articulations.hpp"
#include "model/custom_lines.hpp"
#include "model/harmonies.hpp"
#include "model/staff_styles.hpp"
#include "model/text_expressions.hpp"
#include "records/options.hpp"

namespace trelmont {
class Entry;
class Note;
class XmlPart;
}  // namespace trelmont

namespace trelmont::importing {

struct Run;

// Names of definitions to their numbers: the first number added under a
// Name answers every lookup of it.
class NameIndex {
 public:
  void Add(const std::string& name, std::int16_t number) { numbers_.try_emplace(name, number); }
  std::optional<std::int16_t> Find(const std::string& name) const {
    const auto it = numbers_.find(name);
    if (it == numbers_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::unordered_map<std::string, std::int16_t> numbers_;
};

struct Catalogues {
  std::unique_ptr<XmlArticulations> Articulations;
  NameIndex ArticulationNames;
  std::unique_ptr<XmlTextExpressions> Expressions;
  NameIndex ExpressionNames;
  // Only when the score has a `harmony`.
  std::unique_ptr<XmlHarmonies> Harmonies;
  std::unique_ptr<NameIndex> HarmonyNames;
  // Only when the score has a `measure-style` or a `transpose`.
  std::unique_ptr<XmlStaffStyles> StaffStyles;
  std::unique_ptr<XmlCustomLines> CustomLines;
  std::unique_ptr<Settings92> LineSettings;
  // The first custom line of each of these Names; 0 = none.
  std::int16_t SolidLine = 0, DashedLine = 0, WavyLine = 0, DottedLine = 0, HammerOnLine = 0, PullOffLine = 0;
  // Line type of the document's glissando and tab-slide styles.
  std::string GlissandoLineName, TabSlideLineName;
};

// One lyric text of one part (or of all parts) and lyric number, its block
// and the syllable positions used so far; the positions its block holds (a
// text cut at the block's limit holds the syllables that begin before the
// cut; the host counts at most 32,767), and whether a syllable past them
// was logged.
struct LyricTableEntry {
  std::string Text;
  std::int16_t Block = 0;
  std::int16_t Syll = 0;
  std::int16_t Held = INT16_MAX;
  bool LeftOutLogged = false;
  // An extend alone on a note after the last syllable was logged.
  bool ExtendAloneLogged = false;
};

// Per part position (1 to Parts) and lyric number (1 to Width()).
class LyricTable {
 public:
  void Reset(std::int16_t parts, std::int16_t width);
  void Widen(std::int16_t width);  // keeps the contents
  std::int16_t Width() const { return width_; }
  LyricTableEntry& At(std::int16_t part, std::int16_t number);

 private:
  std::vector<std::vector<LyricTableEntry>> rows_;
  std::int16_t width_ = 0;
};

// An open staff-style run of one staff.
struct StyleRun {
  std::int16_t Staff = 0;  // host staff; 0 = no run
  std::int16_t StartMeas = 0;
  std::int32_t StartEdu = 0;
  std::int16_t EndMeas = 0;  // 32767 = open to the end of the piece
  std::int32_t EndEdu = 0;
  std::int16_t Style = 0;
  std::int16_t Inci = 0;
};

// ---- Catalogues (catalogues.cpp) ----
void InitializeCatalogues(Run& run);
void InitializeArticulations(Run& run);
void InitializeExpressions(Run& run);
void InitializeHarmonies(Run& run);
void InitializeStaffStyles(Run& run);
void InitializeCustomLines(Run& run);
// The catalogue key of an articulation definition for `name` (created when
// missing), else for `alternative`; empty when none can be had.
std::string GetArticulation(Run& run, const std::string& name, const std::string& alternative);
// The expression number for a direction's type element and sound; created
// at the first use of its Name; 0 when the pair names nothing. A mark the
// expression builder cannot make is skipped with a log line naming `part`'s
// current measure, and never enters the catalogue.
std::int16_t LoadTextExpression(Run& run, const dom::Node& element, const dom::Node& sound, const XmlPart& part);

// ---- Positions and expressions (expressions.cpp) ----
// The time of a measure-attached `element` from its place `position` in the
// note stream (EDU from the measure's start): its offset `duration` (in the
// part's divisions) in EDU, which the caller adds to `position`; counted
// from the place in divisions whose time `position` is, so that the item
// stands where a note written at its place plus the offset stands. Its
// default-x and relative-x are layout, never time. An offset before the
// measure's start holds the item at the start (logged); one past what a
// position holds is held: the item stands where it is written (logged,
// naming the part's current measure and the element), and the answer is 0.
std::int32_t XPosition(const dom::Node& element, std::int32_t duration, std::int32_t position, XmlPart& part);
// The time `XPosition` places a mark at (`position` plus its answer), for
// an offset of `duration` divisions in `divisions` a quarter, without its
// log lines: for reading a measure's marks in time order before they are
// loaded, which says what holds them otherwise.
std::int32_t OffsetTime(std::int32_t position, std::int32_t duration, std::int32_t divisions);
// The time of `element` placed by its offset (`position` plus XPosition).
// The host holds it in whole EDU, so a time between two (a triplet eighth
// into a plain quarter) is held at the one before it. The export writes a
// mark at the exact onset of a note of the measure that starts at its time,
// so where one does, the time comes back exactly; elsewhere the log names
// the mark as held at the nearest 1024th of a quarter before it.
std::int32_t PlacedTime(const Run& run, const dom::Node& element, std::int32_t duration, std::int32_t position,
                        XmlPart& part);
// The vertical place of `element` in page units; one past the host's 16
// bits is skipped (logged, naming `part`'s current measure and the element)
// and the element takes its default height.
std::int16_t YPosition(const dom::Node& element, const std::string& placement, const XmlPart& part);
void LoadStaffExpression(Run& run, Entry& entry, const dom::Node& element, const dom::Node& sound,
                         const XmlPart& part);
// Whether a note's dynamic placed so (its `placement`, "" for none) is drawn
// above its staff: one with no placement stands below, as placed below.
bool StaffExpressionAbove(const std::string& placement);
void LoadScoreExpression(Run& run, const dom::Node& element, const dom::Node& sound, std::int16_t staff,
                         std::int32_t position, const std::string& placement, std::int32_t offset, XmlPart& part);
// The score expression just made in `measure` (a pedal's release) goes
// before the first "Ped." made at its place, which goes where it stood.
void PutReleaseBeforePress(Run& run, std::int16_t measure);

// ---- Notations (notations.cpp) ----
void LoadNotations(Run& run, Entry& entry, const dom::Node& notations, XmlPart& part, std::int16_t staff,
                   const std::string& stem, std::int16_t noteNumber);
// The notations of a note that makes no entry: a whole-measure rest alone on
// its staff (`rest measure="yes"`, no type), which the host shows as an
// empty measure. Its fermatas are held as fermatas of the staff's measure at
// the rest's time `position`; every other mark has no entry to stand on and
// is left out with a log line.
void LoadNotationsWithoutEntry(Run& run, const dom::Node& note, XmlPart& part, std::int16_t staff,
                               std::int32_t position);
// The marks of a measure's barline (each barline of the measure once, however
// many stand on one side): the fermatas of the right barline are held as
// fermatas of the part's measure at its end `end` (EDU), which the export
// writes back on the barline; those of a left or middle barline, and a
// barline's segno, coda and wavy line, are left out with a log line.
void LoadBarlineMarks(Run& run, const dom::Node& barline, XmlPart& part, std::int32_t end);
// Names, where it stands, each mark of a direction's `direction-type` of a
// kind the direction step does not read (harp pedals, a string mute, an
// image): the host holds none such, and the mark is left out.
void NameUnreadDirections(const dom::Node& direction, const XmlPart& part);
// Figured bass, which the host does not hold: its figures are left out, on
// the part's one line of them with their count.
void NameFiguredBass(const dom::Node& figuredBass, const XmlPart& part);
// What a note gives that the host does not hold, named once a part with the
// part's count: its own loudness (`dynamics`), a notehead of a kind the host
// has none of (arrow, cluster, a shape note).
void NameUnheldOfNote(Run& run, const dom::Node& note, const XmlPart& part);
// A barline inside the measure (`location` "middle"), which the host does
// not draw: named once a part with the part's count.
void NameBarlineInsideMeasure(Run& run, const dom::Node& barline, const XmlPart& part);

// ---- Note alterations (alterations.cpp) ----
void LoadTieAlteration(Run& run, Entry& entry, Note& note, const std::string& orientation,
                       const std::string& placement);
// `note` is null for a rest without a place; a small rest is sized as its
// entry.
void LoadNoteAlterations(Run& run, Entry& entry, Note* note, bool small, XmlPart& part, const dom::Node& notehead,
                         const std::string& instrumentId);
// The accidental-font character of a quarter-tone accidental; 0 for none.
std::int16_t GetAccidentalChar(Run& run, const std::string& accidental);
void LoadAcciAlterations(Run& run, Entry& entry, Note& note, const dom::Node& element);

// ---- Lyrics (lyrics.cpp) ----
void InitializeLyrics(Run& run);
// The lyric's kind word and verse number: its `number`, or the number that
// closes a name such as "part1verse2", else 1. False for a number below 1
// or past 32767, which names no verse.
bool GetLyricAttributes(const dom::Node& lyric, std::string& kind, std::int16_t& number);
std::string GetLyricText(const dom::Node& lyric);
void AdjustBaselines(const std::string& kind, std::int16_t count);
void LoadLyric(Run& run, Entry& entry, const dom::Node& lyric, XmlPart& part);
// A syllable whose note the host cannot hold (past a staff's four layers):
// its place in the block is passed without an assignment, so every later
// syllable of its verse stays under its own note.
void PassLyric(Run& run, const dom::Node& lyric, XmlPart& part);
// Before part position `partIndex` (2 on) is loaded: a block shared with the
// previous part goes on counting where that part stopped.
void CarryLyricPositions(Run& run, std::int16_t partIndex);

// ---- Chord symbols (chords.cpp) ----
void LoadChord(Run& run, Entry& entry, const dom::Node& harmony, XmlPart& part, std::int16_t staff);
// Of the chord symbols written before one entry, the one the entry holds
// (the host holds one chord an entry): the first at the entry's start,
// else the earliest of those placed later with an `offset`. Every other
// one is skipped with a log line naming it; none for an empty list.
dom::Node ChordOfEntry(const std::vector<dom::Node>& harmonies, const XmlPart& part);
// Chord symbols that no entry takes are skipped, each with a log line
// naming it: no note follows it in the measure, or in its voice
// (`inVoice`).
void SkipChords(const std::vector<dom::Node>& harmonies, const XmlPart& part, bool inVoice);

// ---- Measure styles and transposition changes (measure_styles.cpp) ----
void BeginStyleRuns(Run& run, XmlPart& part);
void LoadMeasureStyle(Run& run, const dom::Node& style, XmlPart& part, std::int32_t position);
void LoadStyleUsage(StyleRun& run);
void LoadTranspose(Run& run, const dom::Node& transpose, XmlPart& part);

}  // namespace trelmont::importing
