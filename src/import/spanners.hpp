#pragma once
// Spanners: the halves of slurs, note-attached shapes (glissandos, slides,
// hammer-ons, pull-offs) and measure-attached shapes (wedges, dashes,
// brackets, octave shifts, trill lines) wait in the run's pending tables
// (spanner_data.hpp) until their partners come; a complete pair becomes one
// smart shape with its marks. spanners.cpp holds the tables and the
// unmatched-half warning, slurs.cpp the slurs, measure_shapes.cpp and
// notehead_shapes.cpp the two shape families, smart_shapes.cpp the writing.
// Each procedure runs under the plug-in's error convention with the label
// "FromXml " + name + " error " and its own code.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dom/dom.hpp"
#include "import/spanner_data.hpp"

namespace trelmont {
class CenterShape;
class Entry;
class XmlPart;
}  // namespace trelmont

namespace trelmont::importing {

struct Run;

// Codes raised on purpose.
inline constexpr std::int32_t kNoShapeStaff = static_cast<std::int32_t>(0x8004053B);
inline constexpr std::int32_t kSlurMeasureSpec = static_cast<std::int32_t>(0x8004054A);
inline constexpr std::int32_t kNoteheadShapeMeasureSpec = static_cast<std::int32_t>(0x80040624);

// ---- The tables (spanners.cpp) ---------------------------------------------

void ClearEntryShapeData(EntryShapeData& record);
void ClearNoteheadShapeData(NoteheadShapeData& record);
// Keeps StartEndPtY and StopEndPtY: every start writes both again.
void ClearMeasureShapeData(MeasureShapeData& record);

// The record of spanner `number` in `table`, or null for a number the table
// has no record for.
template <class T>
T* PendingRecord(PendingTable<T>& table, std::int16_t number) {
  if (number < 1 || number > kPendingNumbers) return nullptr;
  return &table[static_cast<std::size_t>(number - 1)];
}
// The open trill line of staff `staff` (1-based); a staff outside the part
// is a subscript error.
MeasureShapeData& TrillRecord(Run& run, std::int16_t staff);

// Start and end of a part: every table free, one trill record per staff,
// no half held; at the end every half still open is dropped (each was
// ended or logged by `EndOpenMeasureShapes`, `EndOpenSlurs`,
// `EndOpenNoteheadShapes` and `EndOpenTrillLines` before).
void BeginPartSpanners(Run& run, std::int16_t staves);
void EndPartSpanners(Run& run);
// A half of a line of the measure being loaded, held until
// `PairLineHalves`.
void HoldLineHalf(Run& run, LineHalf half);
// The halves held since the last call, taken into their pending records,
// one kind and number at a time. In time order (a stop before a start at
// one place) whenever that order pairs them all: each stop closes a start
// open at its time, and no start comes while one is open. A writer may put
// a stop after the note it ends on, in that note's voice, and the next
// start of its number on a hidden rest of a later voice, earlier in time;
// or write two lines of one number that follow one another both stops
// first. Otherwise staff by staff: a writer may use one number on two
// staves at once, so the halves of each staff pair in time order among
// themselves, or, where the staff's do not, those of each of its voices
// (the line open from before on its own staff and voice). A line that
// starts and stops within its staff or voice is taken on its own, the line
// still open set aside meanwhile; the stop of the line open from before is
// taken first, and a start still open at the measure's end after it (the
// record holds one line at a time). Where a staff's or voice's halves do
// not pair, they and those two are taken in time order where that pairs
// them, else in the file's order, where a stop closes the start open at or
// before its time, or waits in its measure for a start at or before it
// written later:
// a writer that numbers a line by its first end written and frees the
// number at its second may have two lines of one number open at once on
// two staves (a slur from the lower staff to the upper one beside one on
// the upper staff), which only the file's order tells apart.
void PairLineHalves(Run& run);
// A pedal mark of the measure being loaded: its element, its direction's
// time (EDU) and instrument.
struct PedalRead {
  dom::Node Pedal;
  std::int16_t Instrument = 0;
  std::int32_t Time = 0;
};
// The pedal marks of the measure being loaded, in the file's order, held
// before the measure's notes are read and paired by `PairLineHalves` as a
// line of its number is (its `number`, "1" without one): a start or a
// sostenuto opens, a stop closes, a resume opens where the pedal is up and
// a discontinue closes where it is down, any other type goes on. Up or down
// is the pedal's state at the mark's time in its part, as the marks before
// it in time leave it (a release before a press at one time). The marks
// themselves are loaded with their directions, in the file's order, each as
// `PedalMarkOf` tells: the stop of a pedal whose start has no expression (a
// sostenuto pedal) is left out with it; a resume that begins a pedal shows
// the host's "Ped.", a discontinue that ends one its release sign; a pedal
// drawn as a line (`line="yes"` on either end, or begun by a resume) is
// named once, counted at its first mark so drawn and placed at each (a
// stop drawn so that closes no pedal is a line of its own); a discontinue
// that ends a pedal no line draws is named as the host's release sign.
void HoldPedalHalves(Run& run, const std::vector<PedalRead>& marks);
// What the pairing settled for `pedal`; the mark as written, named as no
// line, for a mark it never took.
PedalMark PedalMarkOf(Run& run, const dom::Node& pedal);
// A half of a line on an entry (a slur's, a note-attached shape's) as read.
struct EntryHalf {
  bool start = false;
  std::int16_t number = 0;
  std::int16_t instrument = 0;
  std::int16_t measure = 0;
  std::int32_t entnum = 0;  // 0: on no entry
  std::int32_t elldur = 0;
  std::int32_t grace = LineHalf::kNotGrace;  // its entry's number on a grace note
  std::string measureNumber;
  std::string voice;  // the voice its note names, "" none
};
// The start or stop fields of `r`, a slur's or note-attached shape's
// record, from `h`.
template <class Record>
void PlaceStart(Record& r, const EntryHalf& h) {
  r.StartInst = h.instrument;
  r.StartMeas = h.measure;
  r.StartEntnum = h.entnum;
  r.StartElldur = h.elldur;
  r.StartNumber = h.measureNumber;
}
template <class Record>
void PlaceStop(Record& r, const EntryHalf& h) {
  r.StopInst = h.instrument;
  r.StopMeas = h.measure;
  r.StopEntnum = h.entnum;
  r.StopElldur = h.elldur;
  r.StopNumber = h.measureNumber;
}
// Holds `h` for record `r`: `open` tells whether `r` holds an open start,
// `take` takes the half into it (see `LineHalf`).
template <class Record>
void HoldEntryHalf(Run& run, Record& r, const EntryHalf& h, std::function<bool()> open,
                   std::function<void(bool lone)> take) {
  LineHalf half;
  half.Line = &r;
  half.Is = h.start ? LineHalf::Start : LineHalf::Stop;
  half.Time = h.elldur;
  half.Grace = h.grace;
  half.Staff = h.instrument;
  half.Voice = h.voice;
  half.Open = std::move(open);
  half.Take = std::move(take);
  half.SetAside = [&r] { return SetRecordAside(r); };
  HoldLineHalf(run, std::move(half));
}

// At the end of a part, before `EndPartSpanners`: a wedge, dashes line or
// bracket still open ends at its last `continue`, or without one is
// skipped; an octave shift still open ends with the part's last measure (its
// notes were read shifted). Each is logged.
void EndOpenMeasureShapes(Run& run, XmlPart& part);
// At the end of a part, before `EndPartSpanners`: a slur whose stop never
// came is skipped, and the log names the measure of its start.
void EndOpenSlurs(Run& run, XmlPart& part);
// At the end of a part, before `EndPartSpanners`: a glissando, slide,
// hammer-on or pull-off whose stop never came is skipped, and the log names
// the measure of its start.
void EndOpenNoteheadShapes(Run& run, XmlPart& part);
// At the end of a part, before `EndPartSpanners`: a trill line still open
// ends where a note without a wavy line after its last start or continue
// put its end (`PassTrillLine`), or, with no such note, towards the end of
// the part's last measure, as such a note there would, instead of being
// dropped.
void EndOpenTrillLines(Run& run, XmlPart& part);
// A staff's trill record holds something a note without its own wavy line
// passes under (free records count: such a note changes nothing there).
bool TrillLineOpen(Run& run, std::int16_t staff);
// `note`, at `position` of the measure, carries no wavy line of its own
// under the open trill line of `staff` (measure_shapes.cpp). A note of the
// line's voice takes the line over it; the first after the line's last
// start or continue marks where the line ends should nothing more of it
// come (nine tenths of the way to it, or towards the end of the measure of
// that start or continue when it stands in a later measure). A stop still
// to come ends the line at its own note, so a line written with only its
// start and stop keeps its length; a new start, or the part's end, ends it
// at that mark.
void PassTrillLine(Run& run, const dom::Node& note, XmlPart& part, std::int16_t staff, std::int32_t position);

// The warning about a half whose earlier partner never came, shown once per
// import for all kinds together: `first` names the case (190 slur start,
// 193 slur stop, 196 note-attached start, 199 note-attached stop), the
// earlier half's measure and staff come first, then the current measure.
void ShowShapeWarning(Run& run, std::int32_t first, std::int16_t number, std::int16_t earlierMeasure,
                      std::int16_t earlierInst, std::int16_t currentMeasure);
// The warning of a note-attached half whose earlier half of the same kind
// and number still waits (`isStop`: an earlier stop).
void CheckShapeMismatch(Run& run, NoteheadShapeData& record, const std::string& kind, std::int16_t number,
                        std::int16_t measure, bool isStop);
// A half whose number has no pending record is skipped (`SkipMark`); the
// user hears of it once per import, under the same flag as the warning above.
// A stop of a start skipped so goes with it, one mark of the part's line.
// `named`: what the log line names, when more than the element (a line with
// its words).
void SkipUnnumberedHalf(Run& run, const XmlPart& part, const dom::Node& element, bool slur, bool stop,
                        std::int16_t number, std::int16_t instrument, const std::string& named = {});

// The custom line of `name` from the catalogue, made at its first use and
// catalogued then, so that every later line of the name shares the
// definition; its number, 0 when the name has no form a line is made for.
std::int16_t CustomLineNumber(Run& run, const std::string& name);

// The number of a spanner element: its `number` attribute, 1 when absent;
// empty, with the half skipped (`MarkNumber`, naming `named` or else the
// element), when the text is no number.
std::optional<std::int16_t> SpannerNumber(const dom::Node& element, const XmlPart& part,
                                          const std::string& named = {});

// The voice that the note or direction holding spanner `element` names,
// "" when it names none.
std::string SpannerVoice(const dom::Node& element);

// A `continue` of any spanner kind leaves the spanner open: it is neither a
// start nor a stop, and the real stop still ends it.
inline bool Continues(const std::string& type) { return type == "continue"; }

// ---- Loaders -----------------------------------------------------------------

// One `slur` of a note (slurs.cpp); `stem` is the note's stem text or the
// entry's default stem direction.
void LoadSlur(Run& run, Entry& entry, const dom::Node& element, XmlPart& part, std::int16_t staff,
              const std::string& stem);
// One `slur` of a whole-measure rest alone on its staff, at `position`: the
// host holds no slur without an entry, so the half is left out, and its
// other half is left out naming it.
void LoadSlurWithoutEntry(Run& run, const dom::Node& element, XmlPart& part, std::int16_t staff,
                          std::int32_t position, const std::string& why);
// One half of a wedge, dashes, bracket, octave shift, trill mark with line
// or wavy line (measure_shapes.cpp); `element` null ends the staff's trill
// line at the part's end. `detail`: the words before a dashes or bracket, the accidental mark
// after a trill mark.
void LoadShapeDataMeasure(Run& run, const dom::Node& element, const dom::Node& detail, XmlPart& part,
                          std::int16_t staff, std::int32_t position, const std::string& placement,
                          std::int32_t offset);
// Where the host holds the entries of one staff of the measure being
// loaded, against where the file places them: the file's time of each (its
// event's start) and the host's (its Elldur). The host rounds the time
// within each tuplet down to whole EDU, so after a tuplet whose time is no
// whole EDU (a rest lasting a triplet's share of its type, held as a tuplet
// of its own; a tuplet cut short), or where the file rounds its tuplet
// notes' durations the other way, an entry stands an EDU or two away from
// the file's time.
class HeldTimes {
 public:
  void Add(std::int32_t written, std::int32_t held) { entries_.push_back({written, held}); }
  // Once every entry is added, before `At`.
  void Sort();
  // The host's time that parts the entries the file places before
  // `written` from those it places at or after it: `written` itself where
  // that does, else the nearest time that does. Where none does (two voices
  // held in another order than written), `parted` is false and the answer
  // is the time of the first of the later entries.
  std::int32_t At(std::int32_t written, bool& parted) const;

 private:
  struct Times {
    std::int32_t written, held;
  };
  std::vector<Times> entries_;  // by written time
  // The latest host's time of the entries up to each, and the earliest of
  // those from each on.
  std::vector<std::int32_t> latestTo_, earliestFrom_;
};
// At the end of a measure whose directions start or stop octave shifts,
// once its entries are in their frames: the ends of shifts in it stand at
// the host's times of the entries on their staff (`staves`, staff 1 first)
// that they part, as the file's times parted them when the notes' octaves
// were read (`HeldTimes::At`). A shift that starts before a note the host
// holds an EDU early would otherwise begin after it, and the note sound an
// octave off; one that stops before such a note would go on over it. The
// pending shifts begun in the measure and the shapes written in it
// (`Run::ShiftShapes`) are settled; a shift no time parts so is named in the
// log.
void SettleShiftEnds(Run& run, XmlPart& part, const std::vector<HeldTimes>& staves);
// One half of a glissando, slide, hammer-on or pull-off on note `note` (the
// NoteID) of `entry` (notehead_shapes.cpp).
void LoadShapeDataNotehead(Run& run, Entry& entry, const dom::Node& element, XmlPart& part, std::int16_t staff,
                           std::int16_t note);

// ---- Writing (smart_shapes.cpp) -------------------------------------------

// Whether a shape from measure `start` to `stop` gets centre pieces in its
// middle measures.
bool CenterShapeNeeded(std::int16_t start, std::int16_t stop);
// The marks of shape `n` in measures `start` to `stop`: a MeasureShape in
// each, a CenterShape for each middle measure when needed (handed to
// `center` before the mark is saved), and bit 0x2000 of each measure's
// Auxflag.
void WriteMeasureMarks(Run& run, std::int16_t n, std::int16_t start, std::int16_t stop,
                       const std::function<void(CenterShape&)>& center = {});
// Writes the shape `record` holds; answers its number, 0 when nothing is
// written (a free record, or a shape left out).
std::int16_t LoadSmartShapeMeasure(Run& run, MeasureShapeData& record);
void LoadSmartShapeNotehead(Run& run, NoteheadShapeData& record, const std::string& kind);

}  // namespace trelmont::importing
