#pragma once
// The note stream of a part: the part writer walks the measures, the
// measure writer the staves and layers of one measure, the entry writer the
// notes of one entry. Every measure is one content stream for all staves and
// layers, kept in time order with `backup` and `forward`.
//
// The writers hand off to the later stages of the stream through the call
// points declared at the end of this header (stems, beam groups, measure
// items, staff styles, time modifications, notations and lyrics, chord
// symbols). Each is defined in the file of its concern; until that concern
// is built its body does the least that keeps the stream sound (see each).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/errors.hpp"
#include "dom/dom.hpp"
#include "records/clefs.hpp"
#include "records/frames.hpp"

namespace trelmont {
class XmlPart;
}

namespace trelmont::exporting {

struct Run;

// One beam group of a layer: the note whose beams wait for its right
// neighbour, the levels it shares with its predecessor, its own levels, and
// whether a short rest has been passed since.
struct BeamGroup {
  dom::Node pending;
  std::int16_t leftLink = 0;
  std::int16_t ownLevels = 0;
  bool restSeen = false;
};
enum BeamGroupIndex { Voice1Notes, Voice1Grace, Voice2Notes, Voice2Grace };

// A `direction` or `sound` of the measure items, in the items' order;
// `atMeasureStart`: it carries a playback that starts with the measure, so
// it belongs before the staff's first note where one is written already.
struct PlacedDirection {
  dom::Node element;
  bool atMeasureStart = false;
};

// What the measure items due at a position give: `direction` and `sound`
// elements, in the items' order (marks of one time keep the order they are
// read in: a metronome mark that plays its tempo before the words after
// it), and one `notations` for a note.
struct ItemOutputs {
  std::vector<PlacedDirection> directions;
  // Notations of items due at the position (they belong to the entry that
  // starts there) and of items that came due inside the entry before it.
  dom::Node notations;
  dom::Node earlierNotations;
};

// The layers of the staff as the measure writer walks them: the one being
// written (-1 outside the layer loop), the layers it writes after it in
// this measure, and whether the call comes at the end of the current
// layer. A spanner's stop is written in the layer that holds its start.
// `onsets`: where each layer's notes start (EDU, sorted), for the marks that
// stand on a note of a later layer. `gracesToNote`: the entry about to be
// written is a grace note that stands this many grace notes (itself
// counted) before its note; 0 for any other entry.
struct ItemLayers {
  std::int16_t current = -1;
  std::array<bool, 4> later{};
  bool layerEnd = false;
  const std::array<std::vector<std::int32_t>, 4>* onsets = nullptr;
  std::int16_t gracesToNote = 0;
};

// The working state of the measure writer for one measure of one part.
struct MeasureState {
  MeasureState(Run& r, XmlPart& p) : run(r), part(p) {}
  Run& run;
  XmlPart& part;
  std::int16_t m = 0;
  dom::Node measure;
  std::int16_t staff = 0;
  std::int16_t slot = 0;
  std::int16_t instrument = 0;
  std::int16_t staffNumber = 0;  // the staff when the part has several, else 0
  // Time cursor of the measure's stream (EDU from the measure start), the
  // time reached by voice 1 of the layer and by the current voice-2 run,
  // the duration of the voice-1 entry that launched voice 2.
  std::int32_t position = 0;
  std::int32_t voice1Time = 0;
  std::int32_t voice2Time = 0;
  std::int32_t launchSpan = 0;
  bool voice2Mode = false;
  // Clef changes of the staff's cell still to be written.
  std::int16_t previousClef = 0;
  std::int16_t clefIndex = 0;
  std::int16_t nextClef = 0;
  std::int32_t nextClefPosition = 0;
  bool moreClefs = false;
  std::int16_t layer = -1;  // the layer being written, -1 outside the layer loop
  std::int16_t layersWithFrames = 0;
  std::int16_t layersWithVisibleEntries = 0;
  dom::Node firstNote;
  dom::Node lastNote;
  // Item notations whose place holds none (a hidden rest is a `forward`)
  // wait here for the next note of the layer; the last `note` element the
  // layer and the staff wrote take what is left at their ends.
  dom::Node carried;
  dom::Node layerNote;
  dom::Node staffNote;
  bool wroteEntry = false;  // a layer of the staff wrote an entry
  // Where the notes of each layer of the staff start in the measure (EDU,
  // sorted): the places of the marks that stand on them.
  std::array<std::vector<std::int32_t>, 4> onsets;
  // Where the entries drawn on the staff start (EDU, sorted): those of
  // every layer of the staff and, where it changes clef inside the measure,
  // those of another staff's layers with a note crossed onto it. A clef
  // change is written at the first at or after its place.
  std::vector<std::int32_t> entryStarts;
  ItemOutputs items;
  Gfhold holder;
  std::unique_ptr<Tgf> frame;
  std::array<BeamGroup, 4> beams;
};

// What the stages after `staff` see of one note or rest being written.
struct NoteContext {
  Run& run;
  XmlPart& part;
  Tgf& frame;
  Entry& entry;
  Note* note;  // null for a rest
  dom::Node element;
  std::int16_t staff;
  std::int16_t staffNumber;
  std::int16_t entryIndex;
  std::int16_t noteIndex;
  bool tieStart;
  bool tieEnd;  // the host marks a tie's end (taken back at the measure's end where no start comes before it)
};

// ---- The writers (part_writer.cpp, measure_writer.cpp, entry_writer.cpp) ----

// A whole rest alone in its frame fills the measure, whatever its length
// (hidden or not); every other entry takes its own time.
bool FillsMeasure(const Entry& entry, const Tgf& frame);
// The time the entry takes in the written stream, in EDU.
std::int32_t WrittenDuration(const Entry& entry, const Tgf& frame, const XmlPart& part);
// The written voice of a layer's voice 1 or 2: 1-4 and 5-8 on the first
// staff of the part, eight more for each staff below it.
std::int16_t VoiceNumber(std::int16_t layer, bool secondVoice, std::int16_t staff);

class Steps;
// `steps` settles the divisions of the written part.
void LoadPart(Run& run, std::int16_t p, Steps& steps);
// `measure` is the part's measure element of the part's current Measure, or
// null when the skeleton has none.
void LoadMeasure(Run& run, XmlPart& part, dom::Node measure);
dom::Node LoadEmptyMeasure(Run& run, dom::Node measure, XmlPart& part, std::int16_t staff, std::int32_t& duration);
// `position`: the entry's time in the measure; `marked`: notations of the
// measure's items are due at its start, so a hidden rest must carry them.
dom::Node LoadEntry(Run& run, Entry& entry, Tgf& frame, dom::Node measure, XmlPart& part, std::int16_t staff,
                    std::int16_t entryIndex, std::int32_t position, bool marked);

// Pitches, noteheads, accidentals (note_elements.cpp).
dom::Node CreatePitch(Run& run, std::int16_t displacement, std::int16_t alteration, XmlPart& part);
dom::Node CreateUnpitched(Run& run, std::int16_t percussionKey, std::int16_t displacement, std::int16_t staff,
                          XmlPart& part);
dom::Node CreateAccidental(Run& run, std::int16_t alter, std::int32_t entnum, std::int16_t noteId,
                           const std::string& fontName, bool& quarterTone);
dom::Node CreateNotehead(Run& run, std::int16_t character, const std::string& fontName, std::int16_t duration,
                         bool forceNormal);
dom::Node LoadNoteheadDetails(Run& run, std::int32_t entnum, std::int16_t noteId, const std::string& fontName,
                              std::int16_t duration, bool forceNormal, std::int16_t& sizePercent);
std::string FindPrintObject(std::int16_t layer, std::int16_t staff, XmlPart& part);

// Ties and grace-note timing (ties.cpp). The host marks on a note that a
// tie ends there, not where it starts: the entry writer writes every stop
// the host marks and notes each tied note written (`staff` the staff it is
// written on, 0 in a part of one staff; `time` its place in the measure).
// At the measure's end a stop stays only where a start of the same pitch
// comes before it in time, in this measure or the one before, which no other
// stop has taken (whatever voices hold them): one on its own staff, else
// one that the other staves' own stops left (a tie from one staff into the
// other); the others are taken back.
void NoteTie(Run& run, const dom::Node& note, std::int16_t staff, std::int32_t time, bool grace, bool start,
             bool stop);
void SettleTies(Run& run);
std::string LoadTieAlteration(const Entry& entry, const Note& note);
std::int16_t CheckAppoggiatura(const Tgf* frame, std::int16_t index);

// Divisions (divisions.cpp): reduces the written part from 1024 divisions a
// quarter.
void ConvertDurations(XmlPart& part);

// The note type and dots of a duration in EDU; false (outputs unchanged)
// for a value that is no note type with up to four dots.
bool ParseDuration(std::int32_t value, std::string& typeName, std::int16_t& dots);

// ---- Call points of the later stages ----

// Brings the staff up to the staff style in force at `edu` and writes what
// changed into the measure (staff_styles.cpp).
void SwitchStaffStyle(Run& run, dom::Node measure, XmlPart& part, std::int16_t staff, std::int32_t edu, bool first);
// Takes the measure items of the slot due at `position`, where an entry
// lasting `span` is about to be written (every remaining one of the measure
// when `flush`): an item is due at the entry it falls in or on. A spanner's
// stop due while another layer than its start's is written waits for that
// layer; at a layer's end (`layers.layerEnd`) the stops of its spanners
// still in the measure come (item_placement.cpp).
void LoadMeasureItems(Run& run, std::int16_t measure, std::int32_t position, std::int32_t span, XmlPart& part,
                      std::int16_t slot, std::int16_t staff, ItemOutputs& out, bool flush,
                      const ItemLayers& layers = {});
void RemoveDuplicateWavyLine(Run& run, dom::Node note);
// Moves the marks of `from` into the `notations` element `into`; those of an
// `ornaments`, `technical` or `articulations` join the one `into` already
// holds, since readers take a note's first such group only (notations.cpp).
void MergeNotations(dom::Node into, dom::Node from);
// Sets StemText, ResolvedStem and the group stems for the entry at
// `entryIndex` of the frame (stems.cpp).
void SetEntryStem(MeasureState& state, std::int16_t entryIndex);
// Beam groups (beam_groups.cpp): after each entry is written, when voice 1
// resumes after a voice-2 run (before the time correction), at a layer's end.
void BeamEntry(MeasureState& state, const Entry& entry, dom::Node element);
void BeamVoiceResume(MeasureState& state);
void BeamLayerEnd(MeasureState& state);
// The note's `time-modification` (tuplets.cpp); `part` places a tuplet
// that is skipped.
void LoadTimeModification(Run& run, dom::Node note, const Entry& entry, bool tupletStart, bool flag0008,
                          std::int16_t entryIndex, const XmlPart& part);
// Whether the tuplet that starts at the entry changes its entries' time:
// not so for none, nor for one of its notes' own value (the import's stop
// to a tuplet cut short), which is written without a time modification.
bool TupletChangesTime(const Entry& entry);
// The marks of the note after `staff` (notations.cpp): `notations` and, for
// the first note of the entry, its lyrics. The ties are written here.
void LoadNoteNotations(NoteContext& note);
// The `harmony` of an entry's chord symbol, or null (chords.cpp).
dom::Node LoadChord(Run& run, std::int32_t entnum, XmlPart& part);

// ---- Handlers ----

// The class convention with a log line of its own: a foreign error is logged
// as `logText(e)` and raised as `code` with "Quavrel internal error".
template <class T, class F>
auto GuardLogging(std::string_view label, std::int32_t code, T&& logText, F&& body) -> decltype(body()) {
  using R = decltype(body());
  return GuardSaving(label, code, std::forward<F>(body), [&](const rt::Error& e) {
    if (e.source() != kSource) Fail(code, logText(e));
    if constexpr (std::is_void_v<R>)
      return false;
    else
      return std::optional<R>{};
  });
}

}  // namespace trelmont::exporting
