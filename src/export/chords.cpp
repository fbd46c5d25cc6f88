// Chord symbols of entries: a `harmony` with its root, kind, bass and
// degrees. Each chord suffix is classified once a run; its degrees are
// cloned at every use.
#include <memory>
#include <string>

#include "common/pitches.hpp"
#include "export/elements.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/chords.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

namespace {

using answers::Code;

// A signed 4-bit value: 8 to 15 are -8 to -1.
std::int16_t Nibble(std::int16_t word) {
  const std::int16_t n = (word & Chord::kAlterationField) >> 8;
  return static_cast<std::int16_t>(n >= 8 ? n - 16 : n);
}

// The step and alteration of a chord word: diatonic steps above the tonic in
// bits 0-4, a chromatic alteration in bits 8-11.
void StepOf(XmlPart& part, std::int16_t word, std::string& step, std::int16_t& alter) {
  std::int16_t octave = 0;
  PitchAndOctave(part.Tonic(), part.Octave(), static_cast<std::int16_t>(word & Chord::kStepField), step, octave);
  alter = rt::checked16(std::int32_t{part.KeySignatureAlter(step)} + Nibble(word));
}

dom::Node StepElement(Run& run, std::string_view name, const std::string& step, std::int16_t alter) {
  const std::string prefix(name);
  dom::Node element = NewElement(run.Score(), name);
  AppendElement(element, prefix + "-step", step);
  if (alter != 0) AppendElement(element, prefix + "-alter", std::to_string(alter));
  return element;
}

}  // namespace

void LoadChordPlayback(Run& run, dom::Node harmony, std::int16_t suffix) {
  Guard("ToXml LoadChordPlayback error ", Code(0x80040361), [&] {
    auto catalogued = run.Harmonies.Item(std::to_string(suffix));
    if (!catalogued) {
      catalogued = std::make_shared<XmlHarmony>();
      catalogued->Create(suffix, run.Score());
      run.Harmonies.Add(catalogued);
    }
    if (catalogued->Kind().empty()) return;
    AppendElement(harmony, "kind", catalogued->Kind());
    for (std::int16_t i = 1; i <= catalogued->DegreeCount(); ++i)
      harmony.appendChild(catalogued->Degrees(i).cloneNode(true));
  });
}

dom::Node LoadChord(Run& run, std::int32_t entnum, XmlPart& part) {
  return Guard("ToXml LoadChord error ", Code(0x80040360), [&]() -> dom::Node {
    Chord chord;
    if (!model::Answered({answers::ChordAbsent}, [&] { chord.Load(entnum, 0); })) return {};
    dom::Node harmony = NewElement(run.Score(), "harmony");
    std::string step;
    std::int16_t alter = 0;
    StepOf(part, chord.Reg(), step, alter);
    harmony.appendChild(StepElement(run, "root", step, alter));
    LoadChordPlayback(run, harmony, chord.Suffix());
    if (!harmony.selectSingleNode("kind")) return {};
    if (chord.Altbass() & Chord::kShown) {
      StepOf(part, chord.Altbass(), step, alter);
      harmony.insertBefore(StepElement(run, "bass", step, alter), harmony.selectSingleNode("degree"));
    }
    return harmony;
  });
}

}  // namespace trelmont::exporting
