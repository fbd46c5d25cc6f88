#pragma once
// The state of one measure structure pass, shared by its steps (the pass in
// measure_pass.cpp, breaks and locks in system_locks.cpp, barlines and jumps
// in repeats.cpp, regions in measure_regions.cpp). It lives for one call.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/skipped_marks.hpp"
#include "dom/dom.hpp"
#include "import/measure_pass.hpp"
#include "model/meas_numbering.hpp"
#include "records/meas_number_region.hpp"
#include "records/measure.hpp"

namespace trelmont::importing {

// The host numbers its measures in 16 bits: a document holds 32,767, and
// no measure follows the last of them, so what reaches past it (a locked
// system, an ending, a region, a multimeasure rest) is held to it.
inline constexpr std::int32_t kLastHostMeasure = 32767;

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
  std::int16_t RepeatStart = 1;
  bool BackwardRepeatHere = false;
  std::int16_t RepeatTimes = 0;
  std::string LastBarStyle;
  std::int16_t EndingTextpos = 0;
  std::int16_t EndingTextline = 0;
  // The last ending written: the part whose measure gives it and the
  // measure after it (where its end pairs with it, and before which no
  // later part's ending starts).
  std::int16_t EndingPart = 0;
  std::int32_t EndingUntil = 0;
  std::vector<JumpEntry> JumpTable;
  // The part each jump or target of a kind and name is taken from (the
  // measure's own part where it writes one, else the first part in part
  // order that does), with the number of its first measure that writes it:
  // the host holds one set of jumps for all the parts, so another part's
  // copy where that part writes none is left out, not added.
  struct JumpOwner {
    std::int16_t Part = 0;
    std::string MeasureText;
  };
  std::map<std::pair<std::string, std::string>, JumpOwner> JumpOwners;
  // The measures one of a part's repeat structures lies over (a repeat
  // back with the measures it repeats, an ending with the endings beside
  // it, a lone mark), by host measure, and whether the host takes it from
  // that part: only where no structure the host holds lies over any of its
  // measures. One it does not take names the structure it overlaps.
  struct StructureSpan {
    std::int32_t First = 0, Last = 0;
    std::string FirstText, LastText;  // the part's numbers of those measures
    // The first measure that writes one of its marks (a repeat back's span
    // starts where it goes back to).
    std::int32_t FirstMark = 0;
    // A forward repeat that no repeat back of its part closes: it repeats
    // nothing, so it lies over no other part's structure.
    bool Lone = false;
    bool Taken = false;
    std::int16_t OverPart = 0;
    std::string OverFirst, OverLast;
  };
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
    // Its repeat structures in measure order (`StructureSpans`), and the
    // first that may still hold the current measure.
    std::vector<StructureSpan> Spans;
    std::size_t NextSpan = 0;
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

// Barlines, repeats, endings and jumps (repeats.cpp): each part's measure
// at the current place read once for its jumps and its barlines' marks.
void BarlinesAndJumps(MeasurePass& pass);
// Where each part other than the one giving the records writes its repeat
// structures, and which of them the host takes: built once, before the
// first measure, after `JumpParts`.
void StructureSpans(MeasurePass& pass);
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
