#pragma once
// The state of one export run: the converter's settings, the score document
// being built, what the run reads once from the document (counts, layer and
// document options, tables) and the objects it keeps for the whole run. The
// converter makes a new `Run` for every `Invoke`; every procedure of the
// export works on the one run it is given.
//
// Tables that the host numbers from 1 (staff slots, measures) are vectors
// whose element 0 is number 1; the font tables are indexed by font number
// from 0.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/octave_shifts.hpp"
#include "dom/dom.hpp"
#include "model/articulations.hpp"
#include "model/finale_channels.hpp"
#include "model/harmonies.hpp"
#include "model/mass_edit.hpp"
#include "model/measure_items.hpp"
#include "model/stemming.hpp"
#include "model/text_expressions.hpp"
#include "model/xml_part.hpp"
#include "records/fonts.hpp"
#include "records/record_data.hpp"
#include "records/shapes.hpp"

namespace trelmont::exporting {

struct Settings {
  std::string FileName;
  std::int32_t FileType = 0;
  std::int32_t MuseDataPartNumber = 0;
  bool Output06c = false;
  std::string SystemIdentifier;
};

struct Run {
  explicit Run(Settings s) : settings(std::move(s)) {}

  Settings settings;

  // The score document and its root `score-partwise`.
  std::optional<dom::Document> ScoreDocument;
  dom::Node ScoreRoot;
  dom::Document& Score() { return *ScoreDocument; }

  // Kept for the whole run.
  trelmont::MassEdit MassEdit;
  trelmont::FinaleChannels FinaleChannels;
  bool EditBlockOpen = false;
  // The catalogues of the run: each articulation definition and chord
  // suffix (and text expression) is classified once, on its first use. The
  // stem rules.
  trelmont::XmlArticulations Articulations;
  trelmont::XmlHarmonies Harmonies;
  trelmont::XmlTextExpressions TextExpressions;
  trelmont::Stemming Stemming;

  std::int32_t FinaleVersion = 0;
  std::int16_t SlotCount = 0;
  std::int16_t MeasureCount = 0;
  // Per staff slot: its measure-attached items in order, and the index of
  // the next one to place.
  std::vector<std::unique_ptr<trelmont::MeasureItems>> MeasureItems;
  std::vector<std::int32_t> ItemCursor;
  // Per staff slot, beside its cursor: the items of the measure taken ahead
  // of it, and the directions built when due but held for a later layer:
  // the stops of spanners, for the layer that holds their start, and the
  // marks that stand on a later layer's note, for that layer; by layer, in
  // the order of their times (sized by `LoadMeasureItems`). By shape: the
  // layer its start was written in.
  struct HeldStop {
    std::int32_t edu = 0;
    dom::Node element;
  };
  std::vector<std::set<std::int32_t>> ItemsTakenAhead;
  std::vector<std::array<std::deque<HeldStop>, 4>> HeldStops;
  // Per staff slot: item notations due at a grace note's time, held for
  // the note the grace notes stand before.
  std::vector<dom::Node> MarksForNote;
  std::map<std::int16_t, std::int16_t> ShapeStartLayers;
  // The text repeat styles that a jump names as its target, with the kind
  // of target the jump's sound names ("segno" for a dal segno, "coda" for a
  // to coda): a target drawn as text shows no sign that says its kind.
  std::unordered_map<std::int16_t, std::string> JumpTargets;
  // Per staff slot: item notations that no note of the staff's measure
  // could take (it held only hidden rests), for its next note.
  std::map<std::int16_t, dom::Node> CarriedNotations;
  // The parts whose hidden texts the log has named (once a part).
  std::set<std::int16_t> HiddenTextsNamed;
  // The ties of the part, by what they join (ties.cpp): per staff written
  // (0 in a part of one staff), the starts of the measure before that no
  // stop has taken; and the starts and stops written in the current measure.
  struct TieMark {
    std::int32_t time = 0;   // EDU from the measure's start
    bool start = false;      // else a stop
    bool grace = false;
    std::int16_t staff = 0;  // the staff the note is written on
    dom::Node note;
  };
  struct TieThread {
    std::map<std::int16_t, std::int32_t> carried;
    std::vector<TieMark> marks;
  };
  std::map<std::string, TieThread> Ties;
  // The fermatas of the measure being written that stand at its end: they
  // go on its right barline.
  std::vector<dom::Node> BarlineFermatas;
  // Per measure: the frozen system layout starts a system there.
  std::vector<bool> FrozenMeasures;
  bool Frozen(std::int16_t measure) const {
    return measure >= 1 && measure <= MeasureCount && FrozenMeasures[static_cast<std::size_t>(measure - 1)];
  }

  // Layers 0 to 3.
  std::array<LayerPrefs, 4> LayerPreferences;
  std::array<bool, 4> CueLayers{};
  std::array<bool, 4> NoSpacingLayers{};

  std::int16_t DefaultWedgeSpread = 0;  // tenths
  std::int16_t DefaultTempo = 0;
  std::string OnlyLyricType;  // "verse", "chorus", "section" or empty
  bool ExtractedPart = false;
  bool WarningShown = false;
  // Stem directions come from the host's entry metrics.
  bool StemsFromMetrics = false;

  // Document options.
  bool KeysigCancelOutgoing = false;
  bool KeysigModeChange = false;
  bool DisplayTransposed = false;
  bool GraceAlwaysSlash = false;
  bool BeamingOption = false;

  // Per document font number from 0: the Windows locale of its texts (1049
  // or 0) and the language ("ru" or empty).
  std::vector<std::int32_t> Locales;
  std::vector<std::string> Languages;

  // Filled by the part list: the conversion state of each part, part 1 at
  // element 0.
  std::int16_t PartCount = 0;
  std::vector<std::unique_ptr<XmlPart>> Parts;
  XmlPart& Part(std::int16_t p) { return *Parts.at(static_cast<std::size_t>(p - 1)); }
  bool AbbreviateCommonTime = false;
  bool AbbreviateCutTime = false;
  // A tempo from an expression has been written.
  bool TempoWritten = false;

  // ---- The part being written (sized and cleared by the part writer) ----
  // Per staff of the part, staff 1 at element 0.
  struct StaffDisplay {
    bool StemsShown = true, BeamsShown = true, TupletsShown = true, DotsShown = true, RestsShown = true,
         TiesShown = true, StemsForcedUp = false, StemsForcedDown = false;
  };
  std::vector<StaffDisplay> Display;
  // The octaves the staff's notes are written away from their pitch, by time.
  std::vector<StaffOctaveShift> OctaveShift;
  // The side ("above", "below") of the trill line open on the staff, empty
  // while none is: every end of the line is written on it.
  std::vector<std::string> TrillOpen;
  // Per staff, the measure in which the octave shift and the trill line in
  // force stop; after it their state ends even when their stop was never
  // placed.
  struct StateEnd {
    std::int16_t OctaveShift = 0, Trill = 0;
  };
  std::vector<StateEnd> StateEnds;
  std::vector<std::string> OpenMeasureStyle;
  // Per lyric number, the last syllable of that kind left a word open.
  std::vector<bool> VerseWordOpen, ChorusWordOpen, SectionWordOpen;
  // One slot of spanner numbering: the shape, whether its stop was written,
  // the element of its first end and (for a slur) the measure and place of
  // its entry.
  struct OutputShapeData {
    std::int16_t ShapeId = 0;
    bool Stopped = false;
    dom::Node Element;
    std::int16_t Measure = 0;
    std::int32_t Edu = 0;
  };
  enum SpannerKind { Slur, Glissando, Slide, HammerOn, PullOff, Wedge, Bracket, Dashes, OctaveShiftKind, SpannerKinds };
  // Slots 1 to 6 of each kind, slot 1 at element 0.
  std::array<std::array<OutputShapeData, 6>, SpannerKinds> SpannerSlots;

  // Staff `staff` (1-based) of the per-staff state; null outside.
  StaffDisplay* DisplayOf(std::int16_t staff) {
    return staff >= 1 && static_cast<std::size_t>(staff) <= Display.size() ? &Display[static_cast<std::size_t>(staff - 1)]
                                                                            : nullptr;
  }
  // The octave shift of `staff` at `position` in `measure`.
  std::int16_t ShiftOf(std::int16_t staff, std::int16_t measure, std::int32_t position) const {
    return staff >= 1 && static_cast<std::size_t>(staff) <= OctaveShift.size()
               ? OctaveShift[static_cast<std::size_t>(staff - 1)].At(measure, position)
               : std::int16_t{0};
  }

  // ---- The entry being written ----
  // The `stem` text and the resolved direction of the entry, set before it
  // is written; the layer's preferred stem and the stems of the current beam
  // group of each voice.
  std::string StemText, ResolvedStem, LayerStem;
  GroupStems BeamGroupStems;
  // The open tuplet: the entry that ends it, whether its start was written
  // as a notation, the `time-modification` its later notes copy.
  std::int16_t TupletEndEntry = 0;
  bool TupletOpen = false;
  dom::Node TimeModificationTemplate;
  // The `arpeggiate` of the entry's first note, copied to its other notes.
  dom::Node EntryArpeggiate;
  // The smart shapes linked to the entry being written, read at its first
  // note and looked at again by its other notes (null: the link names no
  // shape the host has).
  struct LinkedShape {
    std::int16_t shapeNum = 0;
    std::optional<SmartShape> shape;
  };
  std::int32_t LinkedShapesEntry = 0;
  std::vector<LinkedShape> LinkedShapes;
  // Every smart shape read so far, by number (null: the host has none of
  // that number). A shape is reached from the measure marks and again from
  // the entries at its ends; the export writes no record, so one read serves
  // them all. Filled by `ReadShape`.
  std::unordered_map<std::int16_t, std::optional<SmartShape>> Shapes;
  // The syllable records of each lyric kind (verse, section, chorus) in
  // order of entry and number: what one walk with the host's next function
  // read, once a run at the first entry that has lyrics of that kind.
  template <class Data>
  struct WalkedSyllable {
    std::int32_t entnum;
    std::int16_t inci;
    Data fields;
  };
  template <class Data>
  using SyllablesByEntry = std::vector<WalkedSyllable<Data>>;
  std::tuple<std::optional<SyllablesByEntry<records::data::VerseLyric>>,
             std::optional<SyllablesByEntry<records::data::SectionLyric>>,
             std::optional<SyllablesByEntry<records::data::ChorusLyric>>>
      Syllables;
};

}  // namespace trelmont::exporting
