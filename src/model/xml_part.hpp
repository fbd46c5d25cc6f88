#pragma once
// The conversion state of one part, in either direction: its `part` and
// `score-part` elements, its staves with their staff records, clefs and
// reference pitches, its voices and layers, divisions, key, time and
// transposition.
//
// The class is implemented by concern, one source file each:
//   xml_part.cpp        construction, accessors, linking the part elements,
//                       the staff count, FindStaff
//   xml_part_keys.cpp   keys, time signatures and transposition words
//   xml_part_clefs.cpp  clef reference pitches
//   voices.cpp          voice assignment (import) and renumbering (export)
//   xml_part_staves.cpp      the staves of a part on import and the editing
//                            of their staff records
//   xml_part_percussion.cpp  the percussion map, both ways
//   xml_part_tablature.cpp   fret instruments and string tunings
//   xml_part_styles.cpp      staff-style ranges on export
//
// Conventions of the accessors: indexed properties (staff 1..Staves(), layer
// 0..3, voice 1..MaxVoices(), string 1..Strings()) read as 0, false, "" or
// null outside their range and ignore writes outside it. Flags are `bool`.
// A write that runs a procedure (Part, ScorePart, Staves, StaffSpecs, Clefs,
// Divisions, XmlBeats, XmlBeatType, FinaleKey, Key, Transpose) passes that
// procedure's error on unchanged.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dom/dom.hpp"

namespace trelmont {

class StaffSpec;
class XmlPercussion;
class XmlPercussions;

// The `score-part` elements of a score's part lists and its `part` elements
// by id, the first of each id, gathered once so that linking every part of a
// score looks each one up instead of walking the others. A converter that
// writes the elements adds each as it is written, after those before it.
class PartIds {
 public:
  PartIds() = default;
  // The ones below `score`: its part lists' `score-part` children and its
  // `part` children.
  explicit PartIds(const dom::Node& score);
  void Add(const dom::Node& element);
  // The score the table is of (null for an empty table).
  const dom::Node& Score() const { return score_; }
  dom::Node ScorePart(const std::string& id) const;
  dom::Node Part(const std::string& id) const;

 private:
  dom::Node score_;
  std::unordered_map<std::string, dom::Node> scoreParts_, parts_;
};

// How the host holds a part's names where the score hides one
// (`print-object` "no"): it hides a staff's two names, or a part group's,
// only together. Where the part name does not show, both are held hidden
// (`Hidden`), and `AbbreviationHiddenToo` says that the score shows the
// abbreviation hidden with it. Where the part name shows, a hidden
// abbreviation is not written at all (`AbbreviationLeftOut`). A hidden
// part name that holds nothing (empty, or the export's name for a part
// without one) is no name and hides nothing.
struct PartNameDisplay {
  bool Hidden = false;
  bool AbbreviationHiddenToo = false;
  bool AbbreviationLeftOut = false;
};
PartNameDisplay PartNamesShown(const dom::Node& scorePart);

// The part name as the host holds it: the one the export writes for a part
// without a name stands for none.
std::string HeldPartName(const dom::Node& scorePart);

class XmlPart {
 public:
  XmlPart();
  ~XmlPart();
  XmlPart(const XmlPart&) = delete;
  XmlPart& operator=(const XmlPart&) = delete;

  // ---- Identity and elements ----
  std::int32_t FinaleVersion() const { return finaleVersion_; }
  void FinaleVersion(std::int32_t v) { finaleVersion_ = v; }
  std::int16_t Number() const { return number_; }
  void Number(std::int16_t v) { number_ = v; }
  // Setting `Part` links its `score-part` by id, setting `ScorePart` links its
  // `part`; a null element leaves the partner as it was. The partner is
  // looked up in `ids` when that is the table of the element's score, else
  // in one gathered for the call.
  dom::Node Part() const { return part_; }
  void Part(const dom::Node& part, const PartIds& ids = PartIds());
  dom::Node ScorePart() const { return scorePart_; }
  void ScorePart(const dom::Node& scorePart, const PartIds& ids = PartIds());
  std::int16_t StartSlot() const { return startSlot_; }
  void StartSlot(std::int16_t v) { startSlot_ = v; }
  std::int16_t StartStaff() const { return startStaff_; }
  void StartStaff(std::int16_t v) { startStaff_ = v; }
  std::int16_t Instruments() const { return instruments_; }
  void Instruments(std::int16_t v) { instruments_ = v; }
  std::int16_t Measure() const { return measure_; }
  void Measure(std::int16_t v) { measure_ = v; }
  const std::string& MeasureNumber() const { return measureNumber_; }
  void MeasureNumber(std::string_view v) { measureNumber_ = v; }

  // ---- Staves ----
  // Reading the count first computes it from the part's `staves` elements
  // (once); setting it re-dimensions every per-staff and per-voice array.
  // A part has eight voices a staff, counted in 16 bits.
  static constexpr std::int16_t kVoicesPerStaff = 8;
  static constexpr std::int16_t kMostStaves = INT16_MAX / kVoicesPerStaff;
  std::int16_t Staves();
  void Staves(std::int16_t count);
  std::shared_ptr<StaffSpec> StaffSpecs(std::int16_t staff);
  // Stores the record, sets the staff's layer to 0 and takes the staff's clef
  // from it; staff 1's record also says whether the part's staves carry their
  // own key and time signatures.
  void StaffSpecs(std::int16_t staff, std::shared_ptr<StaffSpec> spec);
  // The Finale staff (instrument) number of a staff of the part: its staff
  // record's number once one is held, else StartStaff + staff - 1. Staves of
  // one part need not have consecutive numbers. 0 outside the range.
  std::int16_t StaffInstrument(std::int16_t staff) const;
  // The staff of the part that the Finale staff `instrument` is; 0 for a part
  // of one staff; a staff the part does not hold is logged and raised.
  std::int16_t FindStaff(std::int16_t instrument);

  std::int16_t Layers(std::int16_t staff) const;
  void Layers(std::int16_t staff, std::int16_t v);
  std::int16_t Clefs(std::int16_t staff) const;
  void Clefs(std::int16_t staff, std::int16_t clef);  // recomputes the reference pitches
  bool ClefChange() const { return clefChange_; }
  void ClefChange(bool v) { clefChange_ = v; }
  std::string StaffStepPitch(std::int16_t staff) const;
  std::int16_t StaffStepOctave(std::int16_t staff) const;
  std::string StaffLinePitch(std::int16_t staff) const;
  std::int16_t StaffLineOctave(std::int16_t staff) const;
  std::int16_t AlternateNotation(std::int16_t staff) const;
  std::int16_t AlternateLayer(std::int16_t staff) const;
  std::string NoteheadFont(std::int16_t staff) const;
  std::string AccidentalFont(std::int16_t staff) const;
  std::int16_t StaffLines(std::int16_t staff) const;
  std::string ExpressionInstruments(std::int16_t staff) const;
  void ExpressionInstruments(std::int16_t staff, std::string_view v);
  std::int16_t StyleChangeMeasure(std::int16_t staff) const;
  void StyleChangeMeasure(std::int16_t staff, std::int16_t v);
  std::int32_t StyleChangeEdu(std::int16_t staff) const;
  void StyleChangeEdu(std::int16_t staff, std::int32_t v);
  // Layer first, then staff.
  bool LayerVisible(std::int16_t layer, std::int16_t staff) const;
  std::string LayerInstruments(std::int16_t layer, std::int16_t staff) const;
  void LayerInstruments(std::int16_t layer, std::int16_t staff, std::string_view v);

  // ---- Voices ----
  std::int16_t MaxVoices() const { return maxVoices_; }
  std::int16_t Voices() const { return voices_; }
  void Voices(std::int16_t v) { voices_ = v; }
  bool VoicesAssigned() const { return voicesAssigned_; }
  bool VoicesUsed(std::int16_t voice) const;
  void VoicesUsed(std::int16_t voice, bool v);
  // Export: marks a written voice used, counting it in `Voices` the first
  // time.
  void UseVoice(std::int16_t voice);
  std::int16_t VoiceStaff(std::int16_t voice) const;
  void VoiceStaff(std::int16_t voice, std::int16_t v);
  std::int16_t VoiceLayer(std::int16_t voice) const;
  void VoiceLayer(std::int16_t voice, std::int16_t v);
  // Import: the staff a voice belongs to, the one that holds most of its
  // rests and forwards in the part, else most of its notes (0 when none
  // names a staff). Kept also when the part-wide map fails: a measure in
  // which the voice does not rest places it there, and its crossing notes
  // are shown across from there.
  std::int16_t VoiceHomeStaff(std::int16_t voice) const;
  // Import: gives every voice of the part one staff and one layer.
  void AssignVoices();
  // Export: renumbers the used voices 1, 2, 3 ... in the part's `voice`
  // elements.
  void OptimizeVoices();

  // ---- Time ----
  std::int32_t Divisions() const { return divisions_; }
  void Divisions(std::int32_t v);
  std::int64_t DivisionsPerBar() const { return divisionsPerBar_; }
  std::int16_t XmlBeats() const { return xmlBeats_; }
  void XmlBeats(std::int16_t v);
  std::int16_t XmlBeatType() const { return xmlBeatType_; }
  void XmlBeatType(std::int16_t v);
  std::int16_t FinaleBeats() const { return finaleBeats_; }
  void FinaleBeats(std::int16_t v) { finaleBeats_ = v; }
  std::int16_t FinaleDivbeat() const { return finaleDivbeat_; }
  void FinaleDivbeat(std::int16_t v) { finaleDivbeat_ = v; }
  bool UseDisplayTimeSig() const { return useDisplayTimeSig_; }
  void UseDisplayTimeSig(bool v) { useDisplayTimeSig_ = v; }
  bool AbbreviateTime() const { return abbreviateTime_; }
  void AbbreviateTime(bool v) { abbreviateTime_ = v; }
  bool FloatKeys() const { return floatKeys_; }
  void FloatKeys(bool v) { floatKeys_ = v; }
  bool FloatTime() const { return floatTime_; }
  void FloatTime(bool v) { floatTime_ = v; }
  bool NoTime() const { return noTime_; }
  // False when `length` (divisions) is a full measure of the current time;
  // else true with the Finale beats and beat (EDU) that make up the length.
  bool ActualTimeSignature(std::int32_t length, std::int16_t& beats, std::int16_t& divbeat);

  // ---- Keys ----
  dom::Node Key() const { return key_; }
  void Key(const dom::Node& key);
  std::int16_t Fifths() const { return fifths_; }
  void Fifths(std::int16_t v) { fifths_ = v; }
  bool NonLinear() const { return nonLinear_; }
  void NonLinear(bool v) { nonLinear_ = v; }
  const std::string& Tonic() const { return tonic_; }
  std::int16_t Octave() const { return octave_; }
  void Octave(std::int16_t v) { octave_ = v; }
  std::int16_t FinaleKey() const { return finaleKey_; }
  void FinaleKey(std::int16_t v);
  bool IgnoreKey() const { return ignoreKey_; }
  // The alteration in semitones that the current key gives a step letter.
  std::int16_t KeySignatureAlter(std::string_view step);
  // True when the part has no `transpose` and no percussion clef.
  bool NonTransposing();

  // ---- Transposition ----
  dom::Node Transpose() const { return transpose_; }
  void Transpose(const dom::Node& transpose);
  bool TransposeChromatic() const { return transposeChromatic_; }
  std::int16_t TransposeInterval() const { return transposeInterval_; }
  std::int16_t TransposeKeySig() const { return transposeKeySig_; }
  std::int16_t TransposeChromaticInterval() const { return transposeChromaticInterval_; }
  std::int16_t TransposeChromaticAlter() const { return transposeChromaticAlter_; }
  std::int16_t TransposeChromaticSteps() const { return transposeChromaticSteps_; }
  bool TransposeKeyOpt() const { return transposeKeyOpt_; }
  std::int16_t TransposeKeyOptInterval() const { return transposeKeyOptInterval_; }
  std::int16_t TransposeKeyOptKeySig() const { return transposeKeyOptKeySig_; }

  // ---- Percussion and tablature state ----
  bool PercussionStaff() const { return percussionStaff_; }
  void PercussionStaff(bool v) { percussionStaff_ = v; }
  std::int16_t TabStaff() const { return tabStaff_; }
  void TabStaff(std::int16_t v) { tabStaff_ = v; }
  std::int16_t Strings() const { return strings_; }
  void Strings(std::int16_t v) { strings_ = v; }
  std::int16_t StringTuning(std::int16_t string) const;
  std::int16_t Capo() const { return capo_; }
  void Capo(std::int16_t v) { capo_ = v; }
  bool UseTabLetters() const { return useTabLetters_; }
  void UseTabLetters(bool v) { useTabLetters_ = v; }

  // The part's percussion instruments; `Percussion` answers the one under
  // the key, or null (whatever the lookup meets).
  XmlPercussions& PercussionMap() { return *percussionMap_; }
  std::shared_ptr<XmlPercussion> Percussion(std::string_view key) const;
  // Export: one entry per MIDI key of staff 1's percussion map, the played
  // ones with ids `partId` "-X" n, the others `partId` "-M" key + 1.
  void InitializePercussion(std::string_view partId);

  // ---- Staves on import ----
  // Gives every staff of the part its staff record (the one in its slot,
  // cleared, or a new one), fills it from measure 1, and makes the part's
  // percussion map and, for several staves, its braced group.
  void InitializeStaffSpecs();
  // The transposition word of a later `transpose` element (or null).
  std::int16_t SetTransposeStaffStyle(const dom::Node& transpose);
  // Reads the line fields of a staff record: the number of lines and the
  // position from which the staff-line offset is derived.
  static void CountLines(std::int16_t topLines, std::int16_t botLines, std::int16_t& topPosition,
                         std::int16_t& count);

  // ---- Tablature ----
  // Export: the strings of the tablature staff's fret instrument.
  void InitializeStringTuning();

  // ---- Staff-style ranges on export ----
  // The staff's display state from the record that StaffSpecs(staff) holds.
  void InitializeFromStaffStyle(std::int16_t staff);
  // Loads the record in force at the end of the current measure and sets
  // where the staff's next style change is to be looked for (always after
  // the current measure; 1 = none pending).
  void NextStyleChange(std::int16_t staff);
  // Whether `edu` of the current measure lies outside the range of the
  // staff's record; false without one.
  bool OutOfRange(std::int16_t staff, std::int32_t edu);

 private:
  // Tests reach the private procedures through this.
  friend struct XmlPartProbe;

  struct StaffState {
    std::shared_ptr<StaffSpec> spec;
    std::int16_t layers = 0;
    std::int16_t clefs = 0;
    std::string stepPitch;
    std::int16_t stepOctave = 0;
    std::string linePitch;
    std::int16_t lineOctave = 0;
    std::int16_t lineOffset = 0;  // staff steps from the clef's reference position to the reference line
    std::int16_t alternateNotation = 0;
    std::int16_t alternateLayer = 0;
    std::string noteheadFont;
    std::string accidentalFont;
    std::int16_t staffLines = 0;
    std::string expressionInstruments;
    std::int16_t styleChangeMeasure = 1;
    std::int32_t styleChangeEdu = 0;
    std::array<bool, 4> layerVisible{};
    std::array<std::string, 4> layerInstruments;
  };
  struct VoiceState {
    bool used = false;
    std::int16_t staff = 0;
    std::int16_t layer = 0;
    std::int16_t home = 0;
  };

  // The staff's state when `staff` lies in 1..Staves (without computing the
  // count), else null.
  StaffState* staffAt(std::int16_t staff);
  const StaffState* staffAt(std::int16_t staff) const;
  VoiceState* voiceAt(std::int16_t voice);
  const VoiceState* voiceAt(std::int16_t voice) const;

  // Linking and staff count.
  void SetScorePart(const PartIds& ids);
  void SetPart(const PartIds& ids);
  void ComputeStaves();
  void Redimension(std::int16_t count);
  void ClearVoice(std::int16_t voice);

  // Keys, time and transposition.
  void SetDivisionsPerBar();
  void SetKey();
  std::string GetTonic(std::int16_t fifths, bool minor);
  std::string NonLinearTonic(std::int16_t measure);
  void SetKeySimplification();
  void SetOctave();
  void InitializeTransposition(std::int16_t word);
  void SetTranspose();
  std::int16_t TransposeValue(const dom::Node& transpose);

  // Clefs.
  void SetClef(std::int16_t staff, bool useOwnClef);
  void SetStaffStep(std::int16_t staff);

  // Staves on import.
  void ClearStaffSpec(StaffSpec& spec);
  void TransposeStaffSpec(std::int16_t staff, const dom::Node& transpose);
  void InitializeGroupSpec();
  void EditStaffSpec(std::int16_t staff);
  void CreatePercussionMap();
  std::int16_t FindFretInst(const dom::NodeList& tunings);

  static std::string DefaultFontName(std::int16_t preference);

  std::int32_t finaleVersion_ = 0;
  std::int16_t number_ = 0;
  dom::Node part_;
  dom::Node scorePart_;
  std::string partId_;
  std::int16_t startSlot_ = 0;
  std::int16_t startStaff_ = 0;
  std::int16_t instruments_ = 1;
  std::int16_t measure_ = 0;
  std::string measureNumber_;

  std::int16_t staffCount_ = 0;
  bool stavesComputed_ = false;
  // Index 0 is staff 1. Holds one element before the count is known (the
  // style-change values of staff 1), else exactly staffCount_.
  std::vector<StaffState> staves_;
  bool clefChange_ = true;

  std::int16_t maxVoices_ = 0;
  std::int16_t voices_ = 0;
  bool voicesAssigned_ = false;
  std::vector<VoiceState> voiceMap_;  // index 0 is voice 1

  std::int32_t divisions_ = 0;
  std::int64_t divisionsPerBar_ = 0;
  std::int16_t xmlBeats_ = 0;
  std::int16_t xmlBeatType_ = 0;
  std::int16_t finaleBeats_ = 0;
  std::int16_t finaleDivbeat_ = 0;
  bool useDisplayTimeSig_ = false;
  bool abbreviateTime_ = false;
  bool floatKeys_ = false;
  bool floatTime_ = false;
  bool noTime_ = false;

  dom::Node key_;
  std::int16_t fifths_ = 0;
  bool nonLinear_ = false;
  std::string tonic_;
  std::int16_t octave_ = 4;
  std::int16_t finaleKey_ = 0;
  bool ignoreKey_ = false;

  dom::Node transpose_;
  bool transposeChromatic_ = false;
  std::int16_t transposeInterval_ = 0;
  std::int16_t transposeKeySig_ = 0;
  std::int16_t transposeChromaticInterval_ = 0;
  std::int16_t transposeChromaticAlter_ = 0;
  std::int16_t transposeChromaticSteps_ = 0;
  bool transposeKeyOpt_ = false;
  std::int16_t transposeKeyOptInterval_ = 0;
  std::int16_t transposeKeyOptKeySig_ = 0;

  bool percussionStaff_ = false;
  std::int16_t tabStaff_ = 0;
  std::int16_t strings_ = 0;
  std::vector<std::int16_t> stringTuning_;  // index 0 is string 1
  std::int16_t capo_ = 0;
  bool useTabLetters_ = false;
  std::unique_ptr<XmlPercussions> percussionMap_;

  std::string defaultNoteheadFont_;
  std::string defaultAccidentalFont_;
};

}  // namespace trelmont
