// XmlPart: staff-style ranges on export. The host answers, for a staff and
// a position, the staff record in force there with the range over which it
// holds; the part derives each staff's display state from that record and
// remembers where the next change is to be looked for.
#include <string>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/pitches.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/staff_spec.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

constexpr std::int32_t kEndOfMeasure = 0x7FFFFFFF;
constexpr std::int16_t kEndOfPiece = 32767;

bool Has(std::int16_t field, std::int32_t bit) { return (field & bit) != 0; }

}  // namespace

void XmlPart::InitializeFromStaffStyle(std::int16_t staff) {
  if (staff < 1 || staff > staffCount_)
    Fail(answers::Code(0x8004078D), "InitializeFromStaffStyle for index " + std::to_string(staff) +
                                        " outside range of 1 to " + std::to_string(staffCount_));
  Guard("XmlPart InitializeFromStaffStyle error ", answers::Code(0x800406FA), [&] {
    StaffState& state = *staffAt(staff);
    if (!state.spec) rt::raiseRuntime(rt::err::ObjectNotSet);
    SetClef(staff, false);
    const StaffSpec& spec = *state.spec;

    ignoreKey_ = Has(spec.Instflag(), StaffSpec::kIgnoresKey);
    if (Has(spec.Flag(), StaffSpec::kPercussion)) {
      percussionStaff_ = true;
    } else {
      percussionStaff_ = false;
      if (finaleVersion_ >= 2003 && Has(spec.Flag(), StaffSpec::kTablature) && spec.FretInstID() > 0) {
        tabStaff_ = staff;
        capo_ = static_cast<std::int16_t>(spec.CapoLowFret() & 0xFF);
        useTabLetters_ = Has(spec.MoreFlags(), StaffSpec::kLetters);
      }
    }

    state.alternateNotation = static_cast<std::int16_t>(spec.AltFlag() & StaffSpec::kAltNotationField);
    state.alternateLayer = static_cast<std::int16_t>((spec.AltFlag() & StaffSpec::kAltLayerField) / 16);
    for (std::int16_t layer = 0; layer < 4; ++layer)
      state.layerVisible[static_cast<std::size_t>(layer)] =
          layer == state.alternateLayer ? state.alternateNotation == 0 : Has(spec.AltFlag(), StaffSpec::kOtherLayersShown);

    state.noteheadFont = Has(spec.Flag(), StaffSpec::kOwnNoteheadFont) ? FxFontNumToName(spec.Mfont()) : defaultNoteheadFont_;
    state.accidentalFont = defaultAccidentalFont_;

    std::int16_t position = 0;
    std::int16_t count = 0;
    CountLines(spec.TopLines(), spec.BotLines(), position, count);
    state.staffLines = count;
    state.lineOffset = rt::checked16(-2 * (std::int32_t{position} + 3));
    PitchAndOctave(state.stepPitch, state.stepOctave, state.lineOffset, state.linePitch, state.lineOctave);

    noTime_ = staffCount_ == 1 && Has(spec.Instflag(), StaffSpec::kNoTime);
    InitializeTransposition(spec.Transposition());
    if (finaleVersion_ >= 2003) InitializeStringTuning();
  });
}

void XmlPart::NextStyleChange(std::int16_t staff) {
  if (staff < 1 || staff > staffCount_)
    Fail(answers::Code(0x8004078E), "NextStyleChange for index " + std::to_string(staff) + " outside range of 1 to " +
                                        std::to_string(staffCount_));
  Guard("XmlPart NextStyleChange error ", answers::Code(0x800406FC), [&] {
    StaffState& state = *staffAt(staff);
    if (!state.spec) rt::raiseRuntime(rt::err::ObjectNotSet);
    StaffSpec& spec = *state.spec;
    spec.LoadCurrent(spec.Cmper(), measure_, kEndOfMeasure);
    std::int32_t nextMeasure = spec.RangeEndMeas();
    std::int32_t nextEdu = 0;
    if (spec.RangeEndEdu() != kEndOfMeasure) {
      nextEdu = std::int32_t{spec.RangeEndEdu()} + 1;
    } else {
      nextMeasure = nextMeasure >= kEndOfPiece ? 1 : nextMeasure + 1;
    }
    // The walk goes forward: a range the host ends within or before the
    // measure just written would be looked for where the writer never comes
    // back, so look again at the start of the next measure.
    if (nextMeasure != 1 && nextMeasure <= measure_) {
      nextMeasure = measure_ >= kEndOfPiece ? 1 : measure_ + 1;
      nextEdu = 0;
    }
    state.styleChangeMeasure = static_cast<std::int16_t>(nextMeasure);
    state.styleChangeEdu = nextEdu;
  });
}

bool XmlPart::OutOfRange(std::int16_t staff, std::int32_t edu) {
  return Guard("XmlPart OutOfRange error ", answers::Code(0x800406FD), [&] {
    const StaffState* state = staffAt(staff);
    if (!state || !state->spec) return false;
    const StaffSpec& spec = *state->spec;
    if (measure_ < spec.RangeStartMeas() || measure_ > spec.RangeEndMeas()) return true;
    return (measure_ == spec.RangeEndMeas() && edu > spec.RangeEndEdu()) ||
           (measure_ == spec.RangeStartMeas() && edu < spec.RangeStartEdu());
  });
}

}  // namespace trelmont
