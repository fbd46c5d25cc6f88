#pragma once
// The state of one measure structure pass, shared by its steps (the pass in
// measure_pass.cpp, breaks and locks in system_locks.cpp, barlines and jumps
// in repeats.cpp, regions in measure_regions.cpp). It lives for one call.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/skipped_marks.hpp"
#include "dom/dom.hpp"
#include "import/measure_pass.hpp"
#include "import/repeat_merge.hpp"
#include "model/meas_numbering.hpp"
#include "records/meas_number_region.hpp"
#include "records/measure.hpp"

namespace trelmont::importing {

struct MeasurePass {
  MeasurePass(Run& r, const dom::NodeList& m, std::int16_t part) : run(r), measures(m), Part(part) {}

  Run& run;
  const dom::NodeList& measures;
  // The place, from 1, of the part whose measure gives the current record,
  // for log lines: the structure part's, or past its last measure a longer
  // part's.
  std::int16_t Part;

  // The host measure written for the current `measure` element.
  std::int16_t MeasureNumber = 1;
  // The current measure's element and record.
  dom::Node Measure;
  MeasureSpec Spec;
  bool Modified = false;
  // Past the structure part's last measure: each record is read from the
  // first longer part's measure (`FirstReaching`).
  bool PastStructurePart = false;

  // Systems and locks.
  std::int16_t SystemStart = 1;
  bool FromFinale = false;
  bool LockAllSystems = false;
  bool LocksMayExist = true;
  bool LockWritten = false;

  // Repeats and endings.
  bool BackwardRepeatHere = false;
  std::int16_t RepeatTimes = 0;
  std::string LastBarStyle;
  std::int16_t EndingTextpos = 0;
  std::int16_t EndingTextline = 0;
  std::vector<JumpEntry> JumpTable;
  // Every part's barline marks and jumps, in the order of `JumpParts`, read
  // once before the first measure (`PlanRepeats`), with the sound of each
  // jump read, and what the host holds of them measure by measure
  // (`MergeRepeats`).
  std::vector<PartMarks> Marks;
  std::vector<dom::Node> Sounds;
  std::optional<RepeatParts> MarkParts;
  RepeatPlan Plan;
  // The measures of every part in part order, for the jumps, repeats and
  // endings that any part may carry (a score often writes them in its top
  // part alone, which need not be the structure part) and for the time
  // signatures each part shows or hides; no measures stand for the
  // structure part, whose current measure is `Measure`.
  struct JumpPart {
    std::int16_t Number = 0;
    std::optional<std::vector<dom::Node>> Measures;
    // What its transposition takes from its keys' fifths (`KeyValue`).
    std::int16_t KeyOffset = 0;
    // Its staves, for a key given for one of them (`KeysOfMeasure`); one
    // for a structure part the run does not list.
    std::int16_t Staves = 1;
  };
  std::vector<JumpPart> JumpParts;
  // The part's measure at the place of the current one (from 0), null past
  // its last.
  dom::Node MeasureOf(const JumpPart& part, std::size_t index) const {
    if (!part.Measures) return PastStructurePart ? dom::Node() : Measure;
    return index < part.Measures->size() ? (*part.Measures)[index] : dom::Node();
  }
  // Past the structure part's last measure, the first part that reaches
  // measure `index` (from 0): its measure there gives the record. Null
  // where no part reaches it.
  const JumpPart* FirstReaching(std::size_t index) const {
    for (const JumpPart& part : JumpParts)
      if (part.Measures && index < part.Measures->size()) return &part;
    return nullptr;
  }

  // Regions.
  bool TrackRegions = false;
  std::optional<MeasNumberRegion> FirstRegion;
  // Points at FirstRegion or at OwnRegion while a region is open.
  MeasNumberRegion* OpenRegion = nullptr;
  MeasNumberRegion OwnRegion;
  std::int16_t RegionCount = 0;
  std::int16_t PreviousRegionEnd = 0;
  // Where the regions are not rebuilt, the host numbers the measures by the
  // document's own regions, or counts them straight through without one:
  // those regions (the one of the current measure, from 1), and why the
  // score's own numbers are not taken.
  XmlMeasNumbering HostNumbers;
  std::int16_t HostRegion = 1;
  std::string NumberingWhy;
  // Whether the host counts on by one from that measure (no region, or the
  // document's one region as it stands).
  bool NumberingCountsOn = false;
  // A measure the host numbers otherwise than the score has been named
  // (once a score: the numbers after it follow from it).
  bool NumberingNamed = false;
  // The number the host shows for the current measure (none: uncounted),
  // which the log names beside the score's where the two differ.
  std::optional<std::int32_t> Shown;
};

// Where a log line of the pass stands: the structure part and the current
// measure, as the score numbers it.
MarkPlace PlaceInPass(const MeasurePass& pass, std::string element = {});
// Where a log line about part `part`'s `measure` at the current place stands.
MarkPlace PlaceInPass(const MeasurePass& pass, std::int16_t part, const dom::Node& measure, std::string element = {});

// Systems and locks (system_locks.cpp). `end`: the host measure after the
// score's last.
void QueryLocks(MeasurePass& pass);
void SystemBreak(MeasurePass& pass);
void LockLastSystem(MeasurePass& pass, std::int32_t end);

// Barlines, repeats, endings and jumps (repeats.cpp). Every part's marks are
// read and merged once, before the first measure, after `JumpParts`; then
// each measure's record takes what the merge holds there.
void PlanRepeats(MeasurePass& pass);
void BarlinesAndJumps(MeasurePass& pass);
void WriteTextRepeats(MeasurePass& pass);

// Measure-number regions (measure_regions.cpp).
void QueryRegions(MeasurePass& pass);
// The current measure's number: where the regions are rebuilt, the measure
// opens or closes a region (`TrackRegion`); else the host numbers it by the
// document's regions. The first measure the host does not number as the
// score does is named in the log, once a score (past the structure part's
// last, where the regions are rebuilt, each such measure: `TrackRegion`).
void NumberMeasure(MeasurePass& pass);
// A measure of the structure part opens or closes a region; one past its
// last does neither, and a number of its own that the last region does not
// give it is named in the log.
void TrackRegion(MeasurePass& pass);
void CloseRegions(MeasurePass& pass, std::int32_t end);

}  // namespace trelmont::importing
