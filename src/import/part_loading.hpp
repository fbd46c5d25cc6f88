#pragma once
// Loading the parts: every part measure by measure, each measure's events
// into entries and chord notes with the measure children, the part's own
// keys and times and the measure's actual length (parts_loading.cpp),
// entries with their beams, stems, tuplets and
// details (entries.cpp), notes and pitches (notes.cpp) and clefs
// (clef_changes.cpp). Each procedure runs under the plug-in's error
// convention with the label "FromXml " + name + " error " and its own code;
// what other concerns write is handed over through `Run::Later`.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dom/dom.hpp"

namespace trelmont {
class Entry;
class Gfhold;
class Note;
class Tgf;
class XmlEvent;
class XmlEvents;
class XmlPart;
}  // namespace trelmont

namespace trelmont::importing {

struct Run;

// Codes the loading raises itself.
inline constexpr std::int32_t kCrossStemLogic = static_cast<std::int32_t>(0x80040496);
inline constexpr std::int32_t kLoadPartFailed = static_cast<std::int32_t>(0x800402D9);
inline constexpr std::int32_t kLoadMeasureFailed = static_cast<std::int32_t>(0x800402E8);

// One part (1-based index in the part list), measure by measure.
void LoadPart(Run& run, std::int16_t partIndex);
// One `measure` element of `part` (XmlPart::Measure and MeasureNumber set).
void LoadMeasure(Run& run, const dom::Node& measure, XmlPart* part);

// The entry just inserted at `entryNumber` of `frame`, from the event's note.
void LoadEntry(Run& run, Entry* entry, XmlPart* part, XmlEvent* event, Tgf& frame, std::int16_t entryNumber,
               std::int16_t layers, std::int16_t visibleLayers);
// The records attached to note `noteNumber` (0: a rest without note) of the
// entry at `entryNumber` of the saved and reloaded `frame`.
void LoadEntryDetails(Run& run, Tgf& frame, std::int16_t entryNumber, Gfhold& frameHold, std::int16_t noteNumber,
                      XmlEvent& event, XmlPart& part);
// EDU that a grace note with steal-time-following takes from the note that
// it and the grace notes after it stand before.
std::int16_t CheckAppoggiatura(const dom::Node& element, XmlPart& part);
// The playback start and end of grace note `note` of `entry` (`element`), a
// share of the note after its run of grace notes; the last of the run opens
// the appoggiatura window for that note.
void GraceTiming(Run& run, Entry& entry, Note& note, const dom::Node& element, XmlPart& part);
void LoadPerformanceData(Entry& entry, Note& note, std::int16_t startOffset, std::int16_t endOffset,
                         std::int16_t keyOffset, std::int16_t velocity);
// The tuplet that begins at `entry`, the `entryNumber`th of its frame. Where
// its ratio contradicts the first note's duration (nested tuplets written
// as one ratio with the wrong normal notes), the notes keep the time their
// durations give: the tuplet takes the ratio they imply, with a log line,
// unless its next note agrees with the ratio as read; then the first note
// alone takes the value that lasts its duration under the ratio, or, where
// none does, keeps its time outside the tuplet, which begins at the next
// note of its ratio.
void LoadTuplet(Run& run, Entry& entry, std::int16_t entryNumber, const dom::Node& timeModification, XmlEvent& event,
                const dom::Node& tupletStart, const std::string& stem, bool beamed, const XmlPart& part);
// Ends the tuplet open on the staff and layer (no entry of the frame joins
// it any more): its record learns its last entry, and its note values are
// halved when its entries filled exactly half of what its first note
// promised. No tuplet is open there afterwards.
void EndTuplet(Run& run, std::int16_t staff, std::int16_t layer);
// A tuplet of the entry's own value, no number and no bracket: it times the
// entry as written, so a tuplet cut short before it reaches no further.
void LoadPlainTuplet(Entry& entry, std::int16_t entryNumber);
// The tuplet of a note whose duration is a tuplet's share of its type
// without a time modification (`XmlEvent::TupletShare`): the ratio its
// duration gives, no number and no bracket, with a log line.
void LoadShareTuplet(Run& run, Entry& entry, std::int16_t entryNumber, const XmlEvent& event, const std::string& stem,
                     bool beamed, const XmlPart& part);
// The hidden rest of a `forward`, or of a gap the event assignment closes,
// inside a tuplet open on its layer (the notes of another voice written
// between the tuplet's notes): it joins the tuplet at the value that lasts
// its time under the tuplet's ratio, or ends the tuplet where it runs past
// it. After a tuplet its layer filled before the file's stop, a gap of no
// whole EDU starts a further tuplet of that ratio; any other gap of no
// whole EDU is a tuplet of its own showing nothing, so it keeps its time
// (where no ratio holds it, the log says so). After a tuplet cut short a
// whole one takes a plain tuplet.
void TimeHiddenRest(Run& run, Entry& entry, std::int16_t entryNumber, const XmlEvent& event, const XmlPart& part);
// At the measure's end, for the loaded frame of staff `staff`: the entries
// whose given stem was left to their layer (Run::StemsLeftToLayer) are
// stemmed as the export stems them, entry by entry with the stems of their
// beam groups (`Stemming::EntryStem`); one that another rule reaches first
// (a note shown on the other staff, a whole note, a grace note, the stem of
// the beam group it is in) gets its given stem fixed, so it comes back as
// given and its marks on the side they were placed. `holder` is the staff's
// measure cell, as it now stands.
void KeepGivenStems(Run& run, Tgf& frame, Gfhold& holder, XmlPart& part, std::int16_t staff);
void LoadSecondaryBeamBreakMods(Entry& entry, std::int16_t level);
void LoadCrossStaff(Entry& entry, std::int16_t instrument);

// Pitches (notes.cpp). `element` is a pitch, unpitched, root or bass element
// (null allowed); `instrument` the note's instrument element or null;
// `start` the note's time in the measure (for an open octave shift).
void CreateFinalePitch(Run& run, const dom::Node& element, XmlPart& part, const dom::Node& instrument,
                       std::int16_t staff, std::int32_t start, std::int16_t& tcd, std::int16_t& alteration);
bool LoadNote(Run& run, Note& note, Entry& entry, XmlPart& part, XmlEvent& event);
bool LoadRestNote(Run& run, Note& note, Entry& entry, XmlPart& part, XmlEvent& event);

// Where the notes each staff of a measure shows (notes, grace notes and
// shown rests drawn on it) end, so that a clef at or past the measure's
// length can tell whether a note of its staff follows it
// (clef_changes.cpp). They are noted in one walk over the measure's events,
// made at the first such clef of the measure: most measures have none, and
// the walk asks every note for its children.
class LastNotes {
 public:
  // A new measure, whose events are `events`.
  void Reset(std::int16_t staves, const XmlEvents& events);
  // Whether a note of `staff` follows a clef at `start` that is the
  // measure's event at `order`: a note starts later, or at that time (a
  // clef stands before the notes of its time, of any voice), or a grace
  // note of that time comes after it.
  bool Follow(std::int16_t staff, std::int32_t start, std::size_t order);

 private:
  // The event at `order` among the measure's events, if it is such a note.
  void Add(const XmlEvent& event, std::size_t order);

  struct Last {
    std::int32_t note = -1;  // the latest start of a note that takes time
    std::int32_t grace = -1;  // of a note without time (a grace note), and the last one's order
    std::size_t graceOrder = 0;
  };
  std::int16_t staves_ = 0;
  const XmlEvents* events_ = nullptr;  // not yet walked, where not null
  std::vector<Last> last_;
};

// The clef children of one `attributes` element, the measure's event at
// `order`.
void LoadClefs(Run& run, const dom::NodeList& clefs, XmlEvent& event, XmlPart& part, LastNotes& last,
               std::size_t order);

}  // namespace trelmont::importing
