#pragma once
// The measure structure pass and the procedures it calls: one host measure
// per `measure` element of the structure part, with its key and time, page
// and system breaks, locked systems, barlines, repeats, endings, text
// repeats, measure-number regions and multimeasure rests. Each procedure
// runs under the plug-in's error convention with the label
// "FromXml " + name + " error " and its own code.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/skipped_marks.hpp"
#include "dom/dom.hpp"
#include "import/procedures.hpp"

namespace trelmont {
class XmlPart;
}

namespace trelmont::importing {

struct Run;

// kUserCancel (procedures.hpp) is raised, unlogged, when the user stops the
// progress job.

// The pass (measure_pass.cpp). `measures` are the `measure` elements of the
// structure part in document order; `hostMeasureCount` is the number of
// measures the document held before; of `structurePart` only the key offset
// of its transposition is read. Sets the run's KeyChanged, TimeChanged,
// AbbreviateCommon and AbbreviateCut, writes every measure and deletes the
// host measures past the score's last.
void InitializeMeasures(Run& run, const dom::NodeList& measures, std::int16_t hostMeasureCount,
                        const XmlPart& structurePart);

// Keys and times (key_time.cpp).
// The host key value of a `key` element: fifths (less `keyOffset`) in the low
// byte, 0x0100 for minor; a key of steps and alterations is 0x4000 + n.
std::int16_t KeyValue(Run& run, const dom::Node& key, std::int16_t keyOffset);
// The host definition of a key given by `key-step` / `key-alter` pairs: an
// earlier one of this import that matches, else a new one.
std::int16_t LoadNonLinearKey(Run& run, const dom::Node& key);

// The keys of one measure of a part as the host holds them: one key a
// measure and staff, shown from the measure's start. The measure pass and the
// part loading both take a measure's keys from here, so that the measure
// record and the parts' own keys agree.
struct MeasureKeys {
  // The measure's key: its first key for the first staff or every staff,
  // when that stands at the measure's start (before any note's time); null
  // when there is none there, and the key in force goes on.
  dom::Node Start;
  // A later key of the whole part that differs from the one in force at its
  // place, the last of them: the host shows it from the next measure.
  dom::Node Change;
  // The keys the host cannot place in this measure: every such change, and
  // a staff's own key that differs from the measure's (another staff's, or
  // the first staff's hidden one that the measure gives no other staff).
  std::vector<dom::Node> Changes;
  std::vector<dom::Node> StaffKeys;
  // The changes of the whole part the page hides (`print-object="no"` for
  // every staff), left out: the key in force goes on. One key a change
  // from the score's key before it; a hidden key that restates it is none.
  std::vector<dom::Node> Hidden;
  // The score's key of the whole part after the measure, a hidden one
  // included: what a hidden key is a change from.
  dom::Node Written;
  // Every key of the measure in the score, in order, with the staff a reader
  // reads it on (0: every staff, as the part's keys above are; else a
  // staff's own) and whether the page shows it.
  struct ScoreKey {
    dom::Node key;
    std::int16_t staff = 0;
    bool shown = true;
  };
  std::vector<ScoreKey> ScoreKeys;
};
// The keys of `measure` of a part of `staves` staves, `inForce` being the
// key the part holds before it (null: no key yet, which reads as C major)
// and `written` the score's key before it (`MeasureKeys::Written` of the
// measure before). In the part's first measure (`partStart`) a hidden key
// at the start is the part's key, as a shown one is.
MeasureKeys KeysOfMeasure(const dom::Node& measure, const dom::Node& inForce, std::int16_t staves,
                          const dom::Node& written, bool partStart);
// Whether two keys show the same signature: the same fifths and minor or
// not (the other modes are major to the host), else the same steps and
// alterations. No key at all is C major.
bool SameSignature(const dom::Node& a, const dom::Node& b);
// Whether `measure` shows `key` from its start (a change during the measure
// before it): it opens with no key of another signature.
bool KeepsKey(const dom::Node& measure, const dom::Node& key, std::int16_t staves);

// The ornaments of one measure where a reader of the score reads notes in
// another key than the part holds: a staff's own key, a change the page
// hides, a change after the measure's start (shown from the next measure or
// not at all). A reader takes an ornament's upper or lower note from the key
// and the measure's accidentals, so it can read otherwise in the part's key.
// Made for such a measure only; the measure is read at the first question.
class ReadKeyOrnaments {
 public:
  // `held`: the part's key in the measure; `before`: the score's key of the
  // whole part before it (`MeasureKeys::Written` of the measure before) and
  // `staffBefore` each staff's own key then (null: the staff reads
  // `before`); `keys`: the measure's `ScoreKeys`.
  ReadKeyOrnaments(const dom::Node& measure, const dom::Node& held, const dom::Node& before,
                   std::vector<dom::Node> staffBefore, std::vector<MeasureKeys::ScoreKey> keys);
  // The alteration (semitones) a reader of the score gives the note a step
  // above (`direction` 1) or below (-1) `note` of the measure, where a
  // reader of the part's key gives it another. None where they agree: the
  // score's key at the note (the staff's) and the part's alter the step
  // alike, or an earlier note of the staff on that step and octave in the
  // measure sets it for both; none for a note without a pitch.
  std::optional<double> Differing(const dom::Node& note, int direction);

 private:
  struct Placed {
    double start = 0;
    std::size_t order = 0;  // place among the measure's children
    bool operator<(const Placed& o) const { return start < o.start || (start == o.start && order < o.order); }
  };
  struct KeyAt {
    Placed at;
    dom::Node key;
    std::int16_t staff = 0;
    bool shown = true;
  };
  struct Pitched {
    Placed at;
    double alter = 0;
  };
  void Read();

  dom::Node measure_;
  dom::Node held_;
  dom::Node before_;
  std::vector<dom::Node> staffBefore_;
  std::vector<MeasureKeys::ScoreKey> keys_;
  bool read_ = false;
  std::vector<KeyAt> placedKeys_;
  std::unordered_map<const void*, Placed> notes_;
  // The notes of each staff, step (0 = C) and octave, by time, with their
  // alterations.
  std::map<std::tuple<int, int, int>, std::vector<Pitched>> pitches_;
};

struct TimeValues {
  std::int16_t XmlBeats = 0;
  std::int16_t XmlBeatType = 0;
  std::int16_t FinaleBeats = 0;
  std::int16_t FinaleDivbeat = 0;  // EDU per beat
  bool AbbreviateTime = false;     // shown as a symbol
  bool UseDisplayTimeSig = false;  // shown otherwise than the document's default
};
// Whether a `time` gives no meter: `senza-misura` without beats. One that
// gives beats beside it is read as those beats, shown as no meter (hidden).
bool WithoutMeter(const dom::Node& time);
// The host's beats and flags of a `time` element; false (and `values`
// untouched) for a time without metre.
bool TimeValue(Run& run, const dom::Node& time, TimeValues& values);
// The meter a `time` writes, as one text of its beats and beat types in
// order ("3/4 ", "3/8 2/8 "): two times of one text show the same meter.
// Empty for a time without metre.
std::string MeterText(const dom::Node& time);
// A composite time (3+2/8, 3/4+2/8) is held as its sum (`TimeValue`), the
// beat groups lost: named at `place`, in host measure `measure`, once for
// the measure and the time as written, so that parts writing the measure's
// composite say it once and a part's own composite is named too.
void NameCompositeTime(Run& run, const dom::Node& time, const TimeValues& values, const MarkPlace& place,
                       std::int16_t measure);
// Whether the numbers of a `time` fit the host's 16-bit fields, each part of
// a composite and their sums; where one does not, the time is a mark skipped
// at `place` (logged here) and the answer is false.
bool TimeFitsHost(const Run& run, const dom::Node& time, const MarkPlace& place);

// Regions (measure_regions.cpp): whether the score's measure numbers are
// regular enough to rebuild the document's one region of base 10 from them.
// Resets `measures` before and after its scan. Where they are not, `why`
// (when given) says what in the score's numbers stands in the way.
bool CheckRegions(const dom::NodeList& measures, std::string* why = nullptr);

// A sound jump or jump target met by the pass, written after the last
// measure as a text repeat.
struct JumpEntry {
  dom::Node Element;  // the `sound` element
  bool IsTarget = false;
  std::string Kind;  // "segno", "coda", "dalsegno", "tocoda", "dacapo" or "fine"
  std::int16_t Measure = 0;
  std::string Text;
  std::int16_t Repnum = 0;  // the text repeat written for it
  // The part that carries it and its measure's number, for the log.
  std::string PartNumber;
  std::string MeasureText;
};

// Writes the text repeat of one entry in its measure (text_repeats.cpp);
// `target` is the text repeat a jump goes to (0 for none). Sets the entry's
// Repnum; writes nothing, and logs the jump left out, when the sound's
// direction shows no text.
void LoadTextRepeat(Run& run, JumpEntry& entry, std::int16_t target);
// The words of a jump whose sound is left out (it has nowhere to go): a
// text repeat in its measure that shows them alone and acts on no pass.
void LoadJumpWords(Run& run, JumpEntry& entry);
// Whether the entry's direction shows a text or sign, which its text repeat
// needs (the test `LoadTextRepeat` makes before writing).
bool ShowsText(const JumpEntry& entry);
// Whether the entry's direction stands at its measure's start, where its
// words alone stay; elsewhere they stand at the measure's end.
bool StandsAtMeasureStart(const JumpEntry& entry);

}  // namespace trelmont::importing
