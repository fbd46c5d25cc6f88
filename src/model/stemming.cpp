#include "model/stemming.hpp"

#include <algorithm>
#include <vector>

#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/pitches.hpp"
#include "model/xml_part.hpp"
#include "model/xml_percussion.hpp"
#include "records/answers.hpp"
#include "records/clefs.hpp"
#include "records/frames.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

using answers::Code;

constexpr std::int16_t kQuarter = 1024;

bool Has(std::int32_t ef, std::int32_t bit) { return (ef & bit) != 0; }

const char* UpOrDown(std::int32_t ef) { return Has(ef, ef::StemUp) ? "up" : "down"; }

// A fixed direction as the flags turn it: a fixed up-stem turned down by
// bit 4, a fixed down-stem turned up by bit 3.
const char* FixedDirection(std::int32_t ef) {
  if (Has(ef, ef::StemUp)) return Has(ef, ef::UpStemTurned) ? "down" : "up";
  return Has(ef, ef::DownStemTurned) ? "up" : "down";
}

// The notes farthest from the middle line decide: up when the lowest lies
// farther below than the highest lies above; a tie, a chord symmetric about
// the line and no notes at all give down.
class ExtremeNotes {
 public:
  void Take(std::int16_t position) {
    if (position > 0) high_ = std::max<std::int32_t>(high_, position);
    if (position < 0) low_ = std::min<std::int32_t>(low_, position);
  }
  std::string Direction() const { return -low_ > high_ ? "up" : "down"; }

 private:
  std::int32_t high_ = 0;
  std::int32_t low_ = 0;
};

// The clef holder's clefs from `from` down to `to` (1-based): the first that
// starts at or before `edu`, 0 for none.
std::int16_t ClefAt(Gfhold& holder, std::int16_t from, std::int16_t to, std::int32_t edu) {
  for (std::int16_t i = from; i >= to && i >= 1; --i)
    if (holder.ClefEdus(i) <= edu) return i;
  return 0;
}

// The pitch a note's displacement counts from. A key without a tonic (a key
// of the host's own definition that has none, or no key at all) counts from
// C, as a key in C does: the stems then follow the notes' places against the
// middle line of the staff's clef.
std::string_view Reference(const StemPart& part) {
  return part.Tonic.empty() ? std::string_view("C") : std::string_view(part.Tonic);
}

}  // namespace

StemPart StemPartOf(XmlPart& part, std::int16_t staff) {
  StemPart view;
  view.Tonic = part.Tonic();
  view.Octave = part.Octave();
  view.Clef = part.Clefs(staff);
  view.ClefChange = part.ClefChange();
  view.PercussionStaff = part.PercussionStaff();
  view.Percussion = &part.PercussionMap();
  view.StaffStepPitch = part.StaffStepPitch(staff);
  view.StaffStepOctave = part.StaffStepOctave(staff);
  view.TransposeChromatic = part.TransposeChromatic();
  view.TransposeChromaticInterval = part.TransposeChromaticInterval();
  view.StartSlot = part.StartSlot();
  return view;
}

Stemming::Stemming() { InitializeArrays(); }

void Stemming::InitializeArrays() {
  Guard("Stemming InitializeArrays error ", Code(0x80040523), [&] {
    // The middle line of a five-line staff under each clef (step from C, octave).
    middleLine_ = {{{6, 4}, {0, 4}, {5, 3}, {1, 3}, {6, 4}, {6, 3}, {1, 2}, {3, 3},
                    {1, 5}, {3, 3}, {2, 4}, {4, 4}, {6, 4}, {6, 5}, {1, 4}}};
  });
}

std::string Stemming::ConvertPlacement(std::int16_t mode, bool flip, const std::string& stem) {
  return Guard("Stemming ConvertPlacement error ", Code(0x80040459), [&]() -> std::string {
    std::string above = flip ? "below" : "above";
    std::string below = flip ? "above" : "below";
    switch (mode) {
      case 0:  // the notehead side
        if (stem == "up") return below;
        if (stem == "down") return above;
        return {};
      case 1:  // the stem side
        if (stem == "up") return above;
        if (stem == "down") return below;
        return {};
      case 2:
        return above;
      case 3:
        return below;
      default:
        return {};
    }
  });
}

std::int16_t Stemming::ForXml(std::string_view step, std::int16_t octave, std::int16_t clef) const {
  return Guard("Stemming ForXml error ", Code(0x800403CD), [&] {
    const Pitch middle = middleLine_[clef >= 0 && clef <= 14 ? clef : 0];
    return rt::checked16((std::int64_t{octave} - middle.octave) * 7 + StepXmlToFinale(step) - middle.step);
  });
}

std::int16_t Stemming::ForFinale(std::int16_t displacement, std::int16_t clef, const StemPart& part) const {
  return Guard("Stemming ForFinale error ", Code(0x800404AD), [&] {
    std::string step;
    std::int16_t octave = 0;
    PitchAndOctave(Reference(part), part.Octave, displacement, step, octave);
    return ForXml(step, octave, clef);
  });
}

std::int16_t Stemming::NotePosition(const Tgf& frame, std::int16_t entryIndex, std::int16_t note, std::int16_t tcd,
                                    const StemPart& part, std::int16_t clef) const {
  std::string step;
  std::int16_t octave = 0;
  if (part.PercussionStaff) {
    const std::int32_t key = std::int32_t{TgfNoteToMidi(frame.Handle(), entryIndex, note, 0)} + 1;
    std::shared_ptr<XmlPercussion> p;
    if (part.Percussion) p = part.Percussion->Item(std::to_string(key));
    if (!p || !p->Active())
      PitchAndOctave("C", 4, tcd, step, octave);
    else
      PitchAndOctave(part.StaffStepPitch, part.StaffStepOctave, p->StaffStep(), step, octave);
  } else if (part.TransposeChromatic) {
    PitchAndOctave(Reference(part), part.Octave,
                   rt::checked16(std::int32_t{tcd} + part.TransposeChromaticInterval), step, octave);
  } else {
    PitchAndOctave(Reference(part), part.Octave, tcd, step, octave);
  }
  return ForXml(step, octave, clef);
}

std::string Stemming::NoBeamStem(const Tgf& frame, const Entry& entry, std::int16_t entryIndex, const StemPart& part,
                                 std::int16_t clef) const {
  return Guard("Stemming NoBeamStem error ", Code(0x800404E5), [&] {
    ExtremeNotes extremes;
    for (std::int16_t n = 1; n <= entry.NumNotes(); ++n) {
      const auto note = entry.Notes(n);
      if (!note) break;
      extremes.Take(NotePosition(frame, entryIndex, n, note->Tcd(), part, clef));
    }
    return extremes.Direction();
  });
}

std::string Stemming::DefaultStem(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, const StemPart& part,
                                  bool respectFixed, std::int16_t& counter,
                                  const std::vector<std::int16_t>& laterChordSteps) const {
  return Walk(frame, entryIndex, holder, part, respectFixed, counter, false, laterChordSteps);
}

std::string Stemming::Walk(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, const StemPart& part,
                           bool respectFixed, std::int16_t& counter, bool countOnly,
                           const std::vector<std::int16_t>& laterChordSteps) const {
  return Guard("Stemming DefaultStem error ", Code(0x800404E7), [&]() -> std::string {
    counter = 0;
    std::string result;
    const auto first = frame.Entries(entryIndex);
    if (!first) return ExtremeNotes{}.Direction();
    const std::int32_t voiceBits = first->Ef() & (ef::Voice2 | ef::Grace);

    // The clef in force at the first entry, and its place in the holder's list.
    std::int16_t clef = part.Clef;
    std::int16_t clefNumber = 0;
    std::int16_t clefMax = 0;
    if (part.ClefChange) {
      clefMax = holder.ClefMax();
      clefNumber = clefMax == 1 ? std::int16_t{1} : ClefAt(holder, clefMax, 1, first->Elldur());
      if (clefNumber == 0)
        Fail(Code(0x80040525), "Could not find clef while computing beam stems for inst " +
                                   std::to_string(frame.Inst()) + ", measure " + std::to_string(frame.Meas()));
      clef = holder.Clefs(clefNumber);
    }

    ExtremeNotes extremes;
    for (std::int16_t index = entryIndex;;) {
      const auto entry = frame.Entries(index);
      const std::int32_t ef = entry->Ef();
      // Entries of the other voice of the layer, and grace notes among
      // ordinary ones (or the reverse), belong to no group of this one.
      if ((ef & (ef::Voice2 | ef::Grace)) == voiceBits) {
        if (index != entryIndex && (entry->Dura() >= kQuarter || Has(ef, ef::BeamStart))) break;
        if (Has(ef, ef::Note) && !Has(ef, ef::Grace)) {
          if (countOnly) {
            // Whether the entry is beamed is known at the second note.
            if (++counter > 1) break;
          } else if (respectFixed && Has(ef, ef::StemFixed)) {
            if (result.empty()) result = UpOrDown(ef);
          } else {
            std::int16_t last = 0;
            for (std::int16_t n = 1; n <= entry->NumNotes(); ++n) {
              const auto note = entry->Notes(n);
              if (!note) break;
              last = NotePosition(frame, index, n, note->Tcd(), part, clef);
              extremes.Take(last);
            }
            if (index == entryIndex)
              for (const std::int16_t step : laterChordSteps) extremes.Take(rt::checked16(std::int32_t{last} + step));
          }
          if (!countOnly) ++counter;
        }
      }
      if (index >= frame.NumEntries()) break;
      ++index;
      const auto next = frame.Entries(index);
      if (!next) break;
      if (part.ClefChange && clefNumber < clefMax) {
        const std::int16_t found = ClefAt(holder, clefMax, static_cast<std::int16_t>(clefNumber + 1), next->Elldur());
        if (found != 0) {
          clefNumber = found;
          clef = holder.Clefs(found);
        }
      }
    }
    return result.empty() ? extremes.Direction() : result;
  });
}

void Stemming::GetEntryStem(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, const StemPart& part,
                            std::string_view groupDirection, std::string_view layerDirection, std::string& stemKind,
                            std::string& direction, bool& beamed) {
  Guard("Stemming GetEntryStem error ", Code(0x800404E6), [&] {
    stemKind.clear();
    direction.clear();
    beamed = false;
    const auto entry = frame.Entries(entryIndex);
    if (!entry || !Has(entry->Ef(), ef::Note)) return;
    const std::int32_t ef = entry->Ef();
    const std::int16_t dura = entry->Dura();
    const std::int16_t clef = part.Clef;

    if (dura >= kWholeEdu) {
      direction = Has(ef, ef::StemFixed) ? UpOrDown(ef) : NoBeamStem(frame, *entry, entryIndex, part, clef);
    } else {
      // A short entry takes the direction of its beam group from it on, and
      // is beamed when that group counts a second note. Walking the group
      // costs its length, and every entry of a group asks; so the count
      // stops at the second note, and the group's direction is worked out
      // only where no rule below replaces it.
      bool groupsDirection = dura < kQuarter;
      if (groupsDirection) {
        std::int16_t counter = 0;
        Walk(frame, entryIndex, holder, part, true, counter, true);
        beamed = counter > 1;
      }
      if (Has(ef, ef::DoubleStem)) {
        stemKind = "double";
        direction = UpOrDown(ef);
        beamed = false;
        groupsDirection = false;
      } else if (Has(ef, ef::SplitStem)) {
        direction = UpOrDown(ef);
        beamed = false;
        groupsDirection = false;
      } else {
        if (useMetrics_) {
          metrics_.Load(frame.Inst(), frame.Meas(), entry->Entnum(), false);
          stemKind = metrics_.StemDirection();
          if (!stemKind.empty()) {
            direction = stemKind;
            groupsDirection = false;
          }
        }
        const bool crossStaff = Has(ef, ef::CrossStaff);
        if (Has(ef, ef::StemFixed)) {
          direction = FixedDirection(ef);
          groupsDirection = false;
        } else if (!groupDirection.empty() && !crossStaff) {
          if (groupDirection == "down")
            direction = Has(ef, ef::DownStemTurned) ? "up" : "down";
          else if (groupDirection == "up")
            direction = Has(ef, ef::UpStemTurned) ? "down" : "up";
          else
            direction = groupDirection;
          beamed = false;
          groupsDirection = false;
        } else if (Has(ef, ef::Grace | ef::LaunchesVoice2 | ef::Voice2)) {
          direction = FixedDirection(ef);
          if (Has(ef, ef::Grace)) beamed = false;
          groupsDirection = false;
        } else if (Has(ef, ef::BeamStart) && dura < kQuarter) {
          beamed = true;
          // A layer that fixes its stems fixes its beam groups' too, as the
          // host draws them: the rest of the group follows this entry.
          if (!layerDirection.empty() && !crossStaff) {
            direction = layerDirection;
            groupsDirection = false;
          }
        } else if (!layerDirection.empty() && !crossStaff) {
          direction = layerDirection;
          beamed = false;
          groupsDirection = false;
        } else if (!layerDirection.empty() || dura >= kQuarter) {
          direction = NoBeamStem(frame, *entry, entryIndex, part, clef);
          beamed = false;
          groupsDirection = false;
        }
        if (groupsDirection) {
          std::int16_t counter = 0;
          direction = DefaultStem(frame, entryIndex, holder, part, true, counter);
        }
        if (!direction.empty() && stemKind.empty()) stemKind = direction;
      }
    }
    if (direction.empty()) direction = stemKind;
  });
}

void Stemming::EntryStem(const Tgf& frame, std::int16_t entryIndex, Gfhold& holder, const StemPart& part,
                         std::string_view layerDirection, std::string_view forced, GroupStems& groups,
                         std::string& stemText, std::string& direction) {
  const auto entry = frame.Entries(entryIndex);
  if (!entry) return;
  const std::int32_t flags = entry->Ef();
  const bool startsGroup = Has(flags, ef::BeamStart);
  const bool short_ = entry->Dura() < kQuarter;
  std::string& groupStem = Has(flags, ef::Voice2) ? groups.Voice2 : groups.Voice1;

  const std::string hint = !short_ || startsGroup ? std::string() : groupStem;
  bool continues = false;
  GetEntryStem(frame, entryIndex, holder, part, hint, layerDirection, stemText, direction, continues);
  if (!forced.empty()) stemText = forced;

  if ((short_ && startsGroup) || continues) {
    if (Has(flags, ef::Note)) {
      groupStem = !stemText.empty() && stemText != "double" ? stemText : direction;
    } else {
      std::int16_t count = 0;
      groupStem = DefaultStem(frame, entryIndex, holder, part, true, count);
    }
  } else if (!short_) {
    groupStem.clear();
  }
}

}  // namespace trelmont
