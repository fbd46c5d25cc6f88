#pragma once
// The state of one import run: the converter's settings, the score document
// being read, the counts and tables that the run's steps share, and the
// objects the run keeps from start to end. `FromXml` makes a new `Run` for
// every `Invoke` and keeps it until it is released; every procedure of the
// import works on the one run it is given.
//
// Tables the score numbers from 1 (parts, staff groups, measures) are vectors
// whose element 0 is number 1.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/octave_shifts.hpp"
#include "common/skipped_marks.hpp"
#include "dom/dom.hpp"
#include "import/catalogues.hpp"
#include "import/handoffs.hpp"
#include "import/spanner_data.hpp"
#include "model/mass_edit.hpp"
#include "model/stemming.hpp"
#include "model/xml_part.hpp"
#include "records/fonts.hpp"
#include "records/options.hpp"

namespace trelmont::importing {

class ReadKeyOrnaments;

struct Settings {
  std::string FileName;
  std::int32_t FileType = 0;
  std::int32_t hwnd = 0;
  std::string MuseDataType;
  std::string SystemIdentifier;
  std::string XmlFileName;
};

// A calendar date as the header records it.
struct CalendarDate {
  std::int32_t Year = 0;
  std::int32_t Month = 0;
  std::int32_t Day = 0;
  bool operator==(const CalendarDate&) const = default;
};

// One staff group of the part list.
struct GroupEntry {
  std::string Number;
  std::string Name;
  std::string Abbreviation;
  std::int16_t StartSlot = 0;
  std::int16_t EndSlot = 0;  // 0 while the group is open
  std::int16_t Symbol = 0;   // bracket style; 0 without group-symbol
  bool Barline = false;      // the score gives its barlines (group-barline)
};

struct Run {
  explicit Run(Settings s) : settings(std::move(s)) {}

  Settings settings;
  CalendarDate Today;

  // The validated score document and its root `score-partwise`.
  std::optional<dom::Document> Document;
  dom::Node Root;

  std::int32_t FinaleVersion = 0;
  bool EditBlockOpen = false;
  trelmont::MassEdit ProgressJob;
  // The stem rules, from the notes alone (the host's layout is not asked).
  Stemming Stems;

  // The software that wrote the file (all `software` texts, trimmed, joined
  // by one blank).
  std::string Software;
  // The `identification` elements below the root in document order, found
  // by the header in one walk of the score and read again by the beam rule.
  std::vector<dom::Node> Identifications;
  bool UseBeams = false;
  bool NoAccidentals = false;
  bool LayerWarningShown = false;
  bool ShapeWarningShown = false;
  bool ChordWarningShown = false;
  // Kinds of marks held in another form that a score may carry by the
  // hundred, each named in the log once (`loading::HoldOnce`).
  std::set<std::string, std::less<>> NamedOnce;
  // Tremolo starts of the part being loaded still waiting for their stop: a
  // two-note tremolo is one mark.
  std::int32_t TremoloStartsOpen = 0;
  // The beam group being read has been named as feathered.
  bool FeatheredGroup = false;
  // Starts of the part being loaded whose spanner number is beyond the
  // tables, by element and number, still waiting for their stops: a start
  // with its stop is one mark left out (`SkipUnnumberedHalf`).
  std::map<std::string, long, std::less<>> BeyondNumberStarts;

  // The part list.
  std::int16_t Parts = 0;
  std::int16_t Staves = 0;  // staff slots used by all parts
  std::vector<std::unique_ptr<XmlPart>> XmlParts;
  std::vector<GroupEntry> Groups;
  XmlPart& Part(std::int16_t number) { return *XmlParts[static_cast<std::size_t>(number - 1)]; }

  // Measures of the first part that has any, and the most measures any part
  // has: per-measure tables are sized by the latter, so that no part's
  // measure falls outside them.
  std::int16_t Measures = 0;
  std::int16_t MaxMeasures = 0;
  std::int32_t SlotMeasures = 0;
  std::vector<bool> MeasureDone;
  // Per measure: a key / time change was written there (the measure
  // structure pass; the part loading reads them).
  std::vector<bool> KeyChanged;
  std::vector<bool> TimeChanged;
  bool KeyChangedAt(std::int16_t measure) const { return FlagAt(KeyChanged, measure); }
  bool TimeChangedAt(std::int16_t measure) const { return FlagAt(TimeChanged, measure); }
  // Per measure: the measure shows its meter in a form of its own, as the
  // measure pass left it (MeasureSpec::kShowsDisplayTime), before the first
  // part with notes sets the same bit for a measure of irregular length.
  std::vector<bool> ShowsDisplayTime;
  bool ShowsDisplayTimeAt(std::int16_t measure) const { return FlagAt(ShowsDisplayTime, measure); }
  // Per measure: it hides its time because a part has no meter there (a
  // time of senza-misura and the measures after it until the part's next
  // time); the part loading gives it the time of its own length.
  std::vector<bool> Unmetered;
  bool UnmeteredAt(std::int16_t measure) const { return FlagAt(Unmetered, measure); }
  // The first part with a `part` element, and the part whose measures make
  // the measure records.
  std::int16_t FirstPart = 0;
  std::int16_t StructurePart = 0;

  // Document preferences and defaults read once.
  std::array<std::unique_ptr<LayerPrefs>, 4> LayerPreferences;
  std::unique_ptr<DefaultFontPrefs> MusicFontPrefs, TextFontPrefs, ArticulationFontPrefs, NoteheadFontPrefs,
      AccidentalFontPrefs;
  std::unique_ptr<Settings56> TupletSettings;
  std::int16_t WedgeSpread = 0;
  std::int16_t EnclosureLineWidth = 0;
  std::int16_t ClefChangePercent = 0;
  std::int16_t ClefChangeOffset = 0;

  // The document shows common and cut time as symbols (read by the measure
  // structure pass).
  bool AbbreviateCommon = false;
  bool AbbreviateCut = false;
  // Key definitions of the host's own kind made by this import (0x4000 + n),
  // and the first of them for each key as it reads back from its records
  // (the children's names and texts in order), so that a key is matched
  // with the earlier definitions in one lookup.
  std::int16_t NonLinearKeys = 0;
  std::unordered_map<std::string, std::int16_t> NonLinearKeyIndex;

  // Part loading (part_loading.hpp). Per staff of the part being loaded
  // (element 0 is staff 1): octaves added to written pitches while an octave
  // shift is open (by time), and the layers and visible layers of the
  // current measure.
  std::vector<StaffOctaveShift> OctaveShift;
  // The part loading took a key change of the measure before, which the
  // host could not place there, as the part's key from this measure on.
  bool KeyCarried = false;
  // The score's key of the whole part before the current measure of the
  // part being loaded, a hidden one included (`MeasureKeys::Written`); per
  // staff, the staff's own key after it (null: the staff reads the part's);
  // and whether the score reads a staff in another key than the part then
  // holds.
  dom::Node WrittenKey;
  std::vector<dom::Node> StaffWrittenKeys;
  bool ReadKeysDiffer = false;
  // The current measure's ornaments where the score reads notes of it in
  // another key than the part holds (measure_pass.hpp); null elsewhere.
  std::shared_ptr<ReadKeyOrnaments> ReadKeyNotes;
  std::vector<std::int16_t> StaffLayers;
  // Per staff: the measure at whose start its last clef stands (the
  // measure's own, or one after the last note of the measure before); a
  // second clef there is a change after the first.
  std::vector<std::int16_t> ClefOpenings;
  std::vector<std::int16_t> StaffVisibleLayers;
  // The open tuplet of one staff and layer.
  struct TupletState {
    std::int32_t Total = 0;    // notated length it needs; 0 = none open
    std::int32_t Elapsed = 0;  // durations of its entries so far
    std::int32_t Entry = 0;    // entry number of its first entry
    bool Closed = false;       // the current entry completed it
    bool Grace = false;        // it began on a grace note
    std::int32_t Actual = 0;   // its ratio as read (actual and normal notes)
    std::int32_t Normal = 0;
    // The ratio its record holds (the one that times its entries), which
    // differs from the one read where that contradicts the durations.
    std::int32_t HeldActual = 0;
    std::int32_t HeldNormal = 0;
    std::string Number;        // the number of its start ("1" without one)
    std::string Voice;         // the voice of its first note, as written
    std::int16_t Last = 0;     // position in the frame of its last entry so far
    // Its stop is written before its notes reached its value: no note joins
    // it, but hidden rests that fit what is left of its value do.
    bool Stopped = false;
    // It ended before its notes reached its value, cut short by the current
    // entry: the host would time the entries after it by its ratio until
    // they did, so this entry starts a tuplet of its own value (1:1).
    bool CutShort = false;
    // With none open: the entry of the record of the tuplet its entries
    // filled before its stop (the time other voices take between its notes
    // counts), whose ratio and number the fields above still hold; the
    // entries of that ratio that follow, up to the stop, form a further
    // tuplet like it (`FurtherTuplet`). 0: none.
    std::int32_t Filled = 0;
    // The file's tuplet is already held as more than one (and the log says
    // so).
    bool Split = false;
    // The bracket shape of a further tuplet whose entries so far are hidden
    // rests: it is shown once a shown entry joins, in this tuplet or the
    // next further one (0: none waits).
    std::int16_t WaitingBracket = 0;
    // The current entry's duration is no whole value under the ratio of the
    // tuplet it would join (ended before it): its details hold it outside
    // that tuplet (`HoldOwnTime`). The ratio it left; 0: none.
    std::int32_t LeftActual = 0;
    std::int32_t LeftNormal = 0;
    // With none open: the start of a tuplet whose first note was held outside
    // it; the next note of its ratio (`Actual`, `Normal`) without a start of
    // its own begins the tuplet with it.
    dom::Node DeferredStart;
  };
  std::vector<std::array<TupletState, 4>> Tuplets;  // per staff, layers 0 to 3
  // The times (EDU) at which an entry of the measure being loaded starts,
  // any staff and layer, grace notes aside; sorted. A mark an offset places
  // at one of them comes back at that note's exact onset (`PlacedTime`).
  std::vector<std::int32_t> EntryStarts;
  // Beams and stems: the open beam group (its first entry's position, display
  // staff and stem), its cross-staff state, the last entry of the measure
  // shown on another staff, the beams of the previous entry and the
  // secondary break level of the current one.
  std::string BeamStem;
  std::int16_t BeamStartStaff = 0;
  std::int16_t BeamStart = 0;
  bool BeamDirectionSet = false;
  std::string BeamDirection;
  std::int16_t CrossStaffEntry = 0;
  std::int16_t BeamCount = 0;
  std::int16_t BeamBreakLevel = 0;
  // The current entry's stem text, and whether a chord note with the other
  // stem was met (a split stem). `LayerStem`: the direction the layer's
  // preferences give the entry's stem where the file leaves it free.
  std::string StemText;
  bool StemChecked = false;
  std::string LayerStem;
  // The measure's entries whose given stem is their layer's direction, left
  // to the layer rather than fixed (per staff, layers 0 to 3, in entry
  // order): at the measure's end each gets its stem fixed where the export
  // would stem it otherwise (`KeepGivenStems`).
  struct GivenStem {
    std::int16_t Entry = 0;
    std::string Stem;
  };
  std::vector<std::array<std::vector<GivenStem>, 4>> StemsLeftToLayer;
  // The appoggiatura window: EDU a grace note takes from the next note.
  std::int16_t StealTimeFollowing = 0;
  bool StealTimeDone = false;
  // Grace notes before one note each take their share of its time in turn:
  // the EDU the earlier ones of the run took (where the next one's playback
  // starts), and the playback start and end of the grace entry in hand,
  // which its chord notes share (`GraceTimed` false: none).
  std::int16_t StealTimeBefore = 0;
  bool GraceTimed = false;
  std::int16_t GraceStart = 0;
  std::int16_t GraceEnd = 0;
  // The document's definitions by Name, the lyric tables and the open
  // staff-style runs of the part being loaded (element 0 is staff 1).
  Catalogues Definitions;
  LyricTable VerseTexts, ChorusTexts, SectionTexts;
  std::vector<StyleRun> PendingStyles, PendingTransposes;
  // Spanners (spanners.hpp): the open halves of the part being loaded, by
  // spanner number (element 0 is number 1), and the open trill line of
  // each staff.
  PendingTable<EntryShapeData> PendingSlurs;
  PendingTable<NoteheadShapeData> PendingGlissandos, PendingSlides, PendingHammerOns, PendingPullOffs;
  PendingTable<MeasureShapeData> PendingWedges, PendingDashes, PendingBrackets, PendingOctaveShifts;
  std::vector<MeasureShapeData> PendingTrills;
  // Pedals: the open pedal of each number (its text, "1" without one) of
  // the part being loaded, and what the pairing settled for each pedal
  // mark of the measure (by its element), until its direction is loaded.
  std::map<std::string, PedalData> PendingPedals;
  std::unordered_map<const void*, PedalMark> PedalMarks;
  // The octave shifts written while the measure is loaded: their ends in it
  // stand at the file's times until the measure's end settles them to the
  // host's (`SettleShiftEnds`).
  std::vector<std::int16_t> ShiftShapes;
  // The halves of lines read in the measure being loaded, waiting to be
  // taken in time order (`PairLineHalves`).
  std::vector<LineHalf> LineHalves;
  // The staff and voice of the start each pending record took last (by
  // record), where a line open from an earlier measure pairs on.
  std::map<const void*, std::pair<std::int16_t, std::string>> LineOpenedOn;
  // The loaders of the other concerns that the part loading hands over to.
  std::unique_ptr<Handoffs> Later = std::make_unique<Handoffs>();

 private:
  static bool FlagAt(const std::vector<bool>& flags, std::int16_t measure) {
    return measure >= 1 && static_cast<std::size_t>(measure) <= flags.size() &&
           flags[static_cast<std::size_t>(measure - 1)];
  }
};

// One of the run's default font preferences (`Run::MusicFontPrefs`, ...).
// `InitializeFontPrefs` loads all five before any part is loaded, and a
// document that lacks one of them fails the import there, so in a run the
// record is always there. A loader driven before that (on its own) gets an
// unloaded record, kept in the run so that what it settles on the record
// (the accidental font's number) holds for the rest of the run.
inline DefaultFontPrefs& Prefs(std::unique_ptr<DefaultFontPrefs>& prefs) {
  if (!prefs) prefs = std::make_unique<DefaultFontPrefs>();
  return *prefs;
}

}  // namespace trelmont::importing
