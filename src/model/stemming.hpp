#pragma once
// The stem rules: which way a stem points when the document does not fix it
// (the direction the host itself gives a beam group or a lone entry), which
// stem kind, direction and beaming the export writes for an entry, whether a
// mark on the notehead or stem side lies above or below, and pitches as
// staff steps from the middle line.
//
// The rules read a handful of values of the part for one staff (`StemPart`);
// the overloads taking an `XmlPart` read them from the part.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/articulations.hpp"
#include "records/metrics.hpp"

namespace trelmont {

class Entry;
class Gfhold;
class Tgf;
class XmlPart;
class XmlPercussions;

// What the stem rules read of a part, for the staff of the frame.
struct StemPart {
  std::string Tonic;  // empty while no key is set: positions count from C
  std::int16_t Octave = 4;
  std::int16_t Clef = 0;    // the part's current clef of the staff
  bool ClefChange = true;   // clefs follow the clef holder's list
  bool PercussionStaff = false;
  const XmlPercussions* Percussion = nullptr;  // looked up by MIDI key + 1
  std::string StaffStepPitch;
  std::int16_t StaffStepOctave = 0;
  bool TransposeChromatic = false;
  std::int16_t TransposeChromaticInterval = 0;
  std::int16_t StartSlot = 0;
};

// The values the rules read of `part` for its staff `staff` (1-based).
StemPart StemPartOf(XmlPart& part, std::int16_t staff);

// The stems the export keeps for the beam group in progress in each of a
// layer's two voices; empty at each layer's start.
struct GroupStems {
  std::string Voice1;
  std::string Voice2;
};

// The converter's stem model; articulation placement asks it which side a
// mark lies on (PlacementSide).
class Stemming : public PlacementSide {
 public:
  Stemming();

  // When set, GetEntryStem asks the host's layout of the entry first.
  bool UseMetrics() const { return useMetrics_; }
  void UseMetrics(bool v) { useMetrics_ = v; }

  // "above", "below" or empty for a placement mode (0 notehead side, 1 stem
  // side, 2 above, 3 below) against the stem direction; flip swaps the answer.
  std::string ConvertPlacement(std::int16_t mode, bool flip, const std::string& stem) override;
  // Staff steps from the middle line of the clef (a clef outside 0..14
  // counts as the G clef), for a displacement from the part's tonic.
  std::int16_t ForFinale(std::int16_t displacement, std::int16_t clef, const StemPart& part) const;
  // The same for a step letter and octave.
  std::int16_t ForXml(std::string_view step, std::int16_t octave, std::int16_t clef) const;

  // The direction of the beam group that begins at entry `entryIndex` of the
  // frame; `counter` answers how many entries of the group were counted
  // (more than 1: the entry is beamed). `laterChordSteps` are notes about to
  // join the entry, in staff steps from its last note.
  std::string DefaultStem(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, const StemPart& part,
                          bool respectFixed, std::int16_t& counter,
                          const std::vector<std::int16_t>& laterChordSteps = {}) const;
  // The stem kind ("up", "down", "double" or empty), direction and beaming
  // that the export writes for an entry; all three stay empty for a rest.
  // `groupDirection` is the direction kept for the beam group in progress,
  // `layerDirection` the one the layer preferences fix (either may be empty).
  void GetEntryStem(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, const StemPart& part,
                    std::string_view groupDirection, std::string_view layerDirection,
                    std::string& stemKind, std::string& direction, bool& beamed);

  // The stem of an entry as the export writes it in its layer, entry after
  // entry: the `stem` text and the direction its marks follow, from the
  // stem its voice's beam group has so far (`groups`, which it keeps for the
  // group's later entries), the layer's direction and `forced`, the
  // direction the staff forces on every `stem` text (empty: none). The
  // import asks it too, to know where an entry's own stem is needed.
  void EntryStem(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, const StemPart& part,
                 std::string_view layerDirection, std::string_view forced, GroupStems& groups,
                 std::string& stemText, std::string& direction);

  // The same for staff `staff` of a part.
  std::string DefaultStem(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, XmlPart& part,
                          std::int16_t staff, bool respectFixed, std::int16_t& counter,
                          const std::vector<std::int16_t>& laterChordSteps = {}) const {
    return DefaultStem(frame, entryIndex, holder, StemPartOf(part, staff), respectFixed, counter, laterChordSteps);
  }
  void GetEntryStem(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, XmlPart& part, std::int16_t staff,
                    std::string_view groupDirection, std::string_view layerDirection, std::string& stemKind,
                    std::string& direction, bool& beamed) {
    GetEntryStem(frame, entryIndex, holder, StemPartOf(part, staff), groupDirection, layerDirection, stemKind,
                 direction, beamed);
  }

 private:
  struct Pitch {
    std::int16_t step;  // 0 = C ... 6 = B
    std::int16_t octave;
  };

  void InitializeArrays();
  // DefaultStem's walk; with `countOnly` it only counts the group's notes,
  // up to the second, and answers no direction.
  std::string Walk(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, const StemPart& part, bool respectFixed,
                   std::int16_t& counter, bool countOnly, const std::vector<std::int16_t>& laterChordSteps = {}) const;
  std::string NoBeamStem(const Tgf& frame, const Entry& entry, std::int16_t entryIndex, const StemPart& part,
                         std::int16_t clef) const;
  // Staff position of note `note` of the entry at `entryIndex`.
  std::int16_t NotePosition(const Tgf& frame, std::int16_t entryIndex, std::int16_t note, std::int16_t tcd,
                            const StemPart& part, std::int16_t clef) const;

  std::array<Pitch, 15> middleLine_{};
  bool useMetrics_ = false;
  EntryMetrics metrics_;
};

}  // namespace trelmont
