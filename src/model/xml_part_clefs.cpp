// XmlPart: the clef of each staff and the pitches that stand at fixed places
// of the staff (the clef's reference position and the staff's reference line).
#include <array>

#include "common/errors.hpp"
#include "records/answers.hpp"
#include "common/pitches.hpp"
#include "model/xml_part.hpp"
#include "records/staff_spec.hpp"
#include "runtime/error.hpp"

namespace trelmont {

namespace {

struct ReferencePitch {
  const char* step;
  std::int16_t octave;
};

// The pitch two diatonic steps below the bottom line of a five-line staff
// (the first ledger line below it), by Finale clef index. Clefs without a
// pitch (percussion, none, tablature) and unknown indexes use C4.
constexpr std::array<ReferencePitch, 18> kReference{{
    {"C", 4},  // 0 G clef, line 2
    {"D", 3},  // 1 C clef, line 3
    {"B", 2},  // 2 C clef, line 4
    {"E", 2},  // 3 F clef, line 4
    {"C", 4},  // 4 percussion
    {"C", 3},  // 5 G clef, line 2, octave down
    {"E", 1},  // 6 F clef, line 4, octave down
    {"G", 2},  // 7 F clef, line 3
    {"E", 4},  // 8 G clef, line 1
    {"G", 2},  // 9 C clef, line 5
    {"F", 3},  // 10 C clef, line 2
    {"A", 3},  // 11 C clef, line 1
    {"C", 4},  // 12 percussion
    {"C", 5},  // 13 G clef, line 2, octave up
    {"E", 3},  // 14 F clef, line 4, octave up
    {"C", 4},  // 15 no clef
    {"C", 4},  // 16 tablature
    {"C", 4},  // 17 tablature
}};
}  // namespace

void XmlPart::SetClef(std::int16_t staff, bool useOwnClef) {
  Guard("XmlPart SetClef error ", answers::Code(0x80040700), [&] {
    StaffState* s = staffAt(staff);
    if (!s) rt::raiseRuntime(rt::err::Subscript);
    if (!s->spec) rt::raiseRuntime(rt::err::ObjectNotSet);
    const StaffSpec& spec = *s->spec;
    if ((spec.Transposition() & StaffSpec::kOwnClef) != 0) {
      // The transposition brings its own clef, in the high byte.
      Clefs(staff, static_cast<std::int16_t>(spec.Clefs() >> 8));
      clefChange_ = false;
      return;
    }
    if (useOwnClef) Clefs(staff, static_cast<std::int16_t>(spec.Clefs() & 0xFF));
    clefChange_ = true;
  });
}

void XmlPart::SetStaffStep(std::int16_t staff) {
  Guard("XmlPart SetStaffStep error ", answers::Code(0x800406F2), [&] {
    StaffState* s = staffAt(staff);
    if (!s) return;
    ReferencePitch ref{"C", 4};
    if (s->clefs >= 0 && static_cast<std::size_t>(s->clefs) < kReference.size())
      ref = kReference[static_cast<std::size_t>(s->clefs)];
    s->stepPitch = ref.step;
    s->stepOctave = ref.octave;
    PitchAndOctave(s->stepPitch, s->stepOctave, s->lineOffset, s->linePitch, s->lineOctave);
  });
}

}  // namespace trelmont
