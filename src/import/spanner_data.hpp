#pragma once
// The open halves of spanners while the import waits for their partners:
// one record per slur, per note-attached shape (glissando, slide, hammer-on,
// pull-off) and per measure-attached shape (wedge, dashes, bracket, octave
// shift, trill line). The procedures that fill and write them are in
// spanners.hpp.
#include <array>
#include <cstdint>
#include <string>

namespace trelmont::importing {

// How many spanners of one kind and number can be open at once: numbers 1 to
// this many have a record.
inline constexpr std::int16_t kPendingNumbers = 6;

// An open slur. The entry fields name the anchoring entries; an entry
// number of 0 means that half has not come yet.
struct EntryShapeData {
  std::int16_t StartInst = 0;
  std::int16_t StartMeas = 0;
  std::int32_t StartEntnum = 0;
  std::int32_t StartElldur = 0;
  std::string StartStem;
  std::int16_t StopInst = 0;
  std::int16_t StopMeas = 0;
  std::int32_t StopEntnum = 0;
  std::int32_t StopElldur = 0;
  std::string StopStem;
  std::string Placement;
  std::string Orientation;
  bool Dashed = false;
  bool Ready = false;
  // The measures of the halves as the file numbers them, for the log line of
  // a half that finds no partner.
  std::string StartNumber;
  std::string StopNumber;
  // What a stop that waits for its start carries: Placement, Orientation and
  // Dashed are the start's, these the stop's (the start's win).
  std::string StopPlacement;
  std::string StopOrientation;
  bool StopDashed = false;
};

// An open glissando, slide, hammer-on or pull-off; ShapeType -1 = free. The
// entry fields name the anchoring entries; an entry number of 0 means that
// half has not come yet.
struct NoteheadShapeData {
  std::int16_t ShapeType = -1;
  std::int16_t StartInst = 0;
  std::int16_t StartMeas = 0;
  std::int32_t StartEntnum = 0;
  std::int16_t StartNote = 0;
  std::int32_t StartElldur = 0;
  std::int16_t StopInst = 0;
  std::int16_t StopMeas = 0;
  std::int32_t StopEntnum = 0;
  std::int16_t StopNote = 0;
  std::int32_t StopElldur = 0;
  std::int16_t SsLineStyleID = 0;
  // The measures of the halves as the file numbers them, for the log line of
  // a half that finds no partner.
  std::string StartNumber;
  std::string StopNumber;
};

// An open wedge, dashes line, bracket, octave shift or trill line, in the
// terms of the smart shape it becomes; ShapeType -1 = free.
struct MeasureShapeData {
  std::int16_t ShapeType = -1;
  std::int16_t StartInst = 0;
  std::int16_t StartMeas = 0;
  std::int32_t StartEntryEdu = 0;
  std::int16_t StartEndPtY = 0;
  std::int16_t StopInst = 0;
  std::int16_t StopMeas = 0;
  std::int32_t StopEntryEdu = 0;
  std::int16_t StopEndPtY = 0;
  std::int16_t Spread = 0;  // a wedge's opening; 0 = the document's
  std::int16_t SsLineStyleID = 0;
  std::string LineName;  // the custom line being built, or empty
  // The measure of the start as the file numbers it, and the last
  // `continue` of an open wedge, dashes line or bracket (ContinueMeas 0:
  // none yet), where it ends when no stop comes.
  std::string StartNumber;
  std::int16_t ContinueMeas = 0;
  std::int16_t ContinueInst = 0;
  std::int32_t ContinueEntryEdu = 0;
  std::string ContinueNumber;
  // The words the line carries (before a dashes line or bracket), named in
  // the log line of a line left out.
  std::string Words;
  // A stop met before any start that its time closes: a writer may put it
  // in an earlier voice than the start, later in time. It waits in its
  // measure (Meas 0: none) for a start of its number at or before its time.
  struct WaitingStop {
    std::int16_t Meas = 0;
    std::int16_t Inst = 0;
    std::int32_t EntryEdu = 0;
    std::int16_t EndPtY = 0;
    std::int16_t Spread = 0;  // a crescendo's opening from the stop; 0 = the document's
    std::string LineEnd;      // a bracket's hook at the stop
    std::string Number;       // the measure as the file numbers it
  } Waiting;
};

template <class T>
using PendingTable = std::array<T, kPendingNumbers>;

}  // namespace trelmont::importing
