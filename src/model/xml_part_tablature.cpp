// XmlPart: fret instruments. On import a tablature staff's tuning finds the
// document's fret instrument with the same open strings, or makes one; on
// export the tablature staff's fret instrument gives the part its strings.
// Quavrel counts tuning lines from the bottom line, the host counts strings
// from the top: with n strings, string s is line n - s + 1.
#include <vector>

#include "common/errors.hpp"
#include "common/pitches.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/instruments.hpp"
#include "records/staff_spec.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

std::int16_t XmlPart::FindFretInst(const dom::NodeList& tunings) {
  return Guard("XmlPart FindFretInst error ", answers::Code(0x800406A4), [&]() -> std::int16_t {
    tunings.reset();
    const std::int16_t n = rt::checked16(tunings.length());
    if (n < 1) rt::raiseRuntime(rt::err::Subscript, "no string tunings");
    std::vector<std::int16_t> tuning(static_cast<std::size_t>(n) + 1, 0);  // by line, 1..n
    for (const dom::Node& t : tunings) {
      const auto line = t.getAttribute("line");
      if (!line || !rt::isNumeric(*line)) continue;
      const std::int16_t l = rt::toInt16(*line);
      if (l >= 1 && l <= n) tuning[static_cast<std::size_t>(l)] = MidiNote(t);
    }
    auto matches = [&](const FretInstrument& fret) {
      if (fret.NoOfStrings() != n || fret.DiatonicStepsHi() > 0 || fret.DiatonicStepsLo() > 0) return false;
      for (std::int16_t s = 1; s <= n; ++s)
        if (fret.StringTuning(s) != tuning[static_cast<std::size_t>(n - s + 1)]) return false;
      return true;
    };

    FretInstrument fret;
    for (std::int32_t k = 1; k <= 32767; ++k) {
      try {
        fret.Load(static_cast<std::int16_t>(k), 0);
      } catch (const rt::Error& e) {
        if (IsCode(e, answers::FretInstrumentAbsent)) break;
        throw;
      }
      if (matches(fret)) {
        tunings.reset();
        return static_cast<std::int16_t>(k);
      }
    }

    FretInstrument made;
    made.Create(-1, 0);
    made.NoOfStrings(n);
    made.NoOfFrets(30);
    made.SpeedyClef(5);
    made.Name("Quavrel " + partId_);
    for (std::int16_t s = 1; s <= n; ++s) made.StringTuning(s, tuning[static_cast<std::size_t>(n - s + 1)]);
    made.Save();
    tunings.reset();
    return made.Cmper();
  });
}

void XmlPart::InitializeStringTuning() {
  Guard("XmlPart InitializeStringTuning error ", answers::Code(0x80040698), [&] {
    if (tabStaff_ < 1 || tabStaff_ > staffCount_) return;
    const StaffState* state = staffAt(tabStaff_);
    if (!state || !state->spec) return;
    FretInstrument fret;
    try {
      fret.Load(state->spec->FretInstID(), 0);
    } catch (const rt::Error& e) {
      if (IsCode(e, answers::FretInstrumentAbsent)) return;
      throw;
    }
    strings_ = fret.NoOfStrings();
    if (strings_ < 1) {
      stringTuning_.assign(1, 0);
      return;
    }
    stringTuning_.assign(static_cast<std::size_t>(strings_), 0);
    for (std::int16_t s = 1; s <= strings_; ++s) stringTuning_[static_cast<std::size_t>(s - 1)] = fret.StringTuning(s);
  });
}

}  // namespace trelmont
