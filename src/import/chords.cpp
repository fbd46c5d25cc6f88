// Chord symbols: a `harmony` becomes a chord on the entry that follows it,
// with root and bass as steps and alterations in the key and the quality as
// one of the document's chord suffixes. Suffixes are never created: a kind
// the document does not hold writes no chord, and the log says which.
#include <cstdint>
#include <string>

#include "common/errors.hpp"
#include "import/catalogues.hpp"
#include "import/loading_support.hpp"
#include "import/part_loading.hpp"
#include "import/run.hpp"
#include "model/harmonies.hpp"
#include "records/chords.hpp"
#include "records/frames.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

constexpr std::int32_t kLoadChord = static_cast<std::int32_t>(0x80040641);

std::int16_t StepAndAlteration(std::int16_t step, std::int16_t alteration) {
  return static_cast<std::int16_t>((step & Chord::kStepField) | ((alteration * 256) & Chord::kAlterationField));
}

}  // namespace

void LoadChord(Run& run, Entry& entry, const dom::Node& harmony, XmlPart& part, std::int16_t staff) {
  static const std::string kLabel = "FromXml LoadChord error ";
  GuardSaving(
      kLabel, kLoadChord,
      [&] {
        if (!harmony) return;
        const dom::Node root = harmony.selectSingleNode("root");
        if (!root) return;
        const std::string key = HarmonyName(harmony);
        const NameIndex* names = run.Definitions.HarmonyNames.get();
        if (key.empty() || !names) return;
        const std::optional<std::int16_t> suffix = names->Find(key);
        if (!suffix) {
          SkipMark(loading::MarkAt(part, "harmony"), "the document has no chord suffix for \"" + key + "\"");
          return;
        }

        std::int16_t rootStep = 0, rootAlteration = 0, bassStep = 0, bassAlteration = 0;
        CreateFinalePitch(run, root, part, dom::Node(), staff, 0, rootStep, rootAlteration);
        const dom::Node bass = harmony.selectSingleNode("bass");
        if (bass) CreateFinalePitch(run, bass, part, dom::Node(), staff, 0, bassStep, bassAlteration);
        const bool shown = harmony.getAttribute("print-object") != "no";
        const bool frame = harmony.getAttribute("print-frame") != "no";

        Chord chord;
        chord.Create(entry.Entnum(), -1);
        std::int16_t reg = StepAndAlteration(rootStep, rootAlteration);
        std::int16_t altbass = bass ? StepAndAlteration(bassStep, bassAlteration) : chord.Altbass();
        if (shown) {
          reg = static_cast<std::int16_t>(reg | Chord::kSymbolShown | Chord::kRootWritten | Chord::kShown |
                                          Chord::kWritten | (frame ? Chord::kFramed : 0));
          if (bass) altbass = static_cast<std::int16_t>(altbass | Chord::kShown | Chord::kWritten);
        } else {
          reg = static_cast<std::int16_t>(reg | Chord::kRootWritten | Chord::kWritten);
          if (bass) altbass = static_cast<std::int16_t>(altbass | Chord::kWritten);
        }
        chord.Reg(reg);
        chord.Altbass(altbass);
        chord.Suffix(*suffix);
        chord.Save();
        entry.Ef(entry.Ef() | ef::ChordSymbol);
        // The chord hangs on the entry: one placed partway through the note
        // shows at the note's start.
        const std::string offset = rt::trim(loading::childText(harmony, "offset"), rt::kWhiteSpace);
        if (rt::isNumeric(offset) && rt::toDouble(offset) != 0)
          HoldMark({std::to_string(part.Number()), part.MeasureNumber(), {}},
                   "the chord symbol at offset " + offset + " is held at the start of its note");
        // The host draws the fretboard its chord suffix holds; the strings
        // and frets the file gives for the diagram have no place.
        if (harmony.selectSingleNode("frame"))
          SkipMark(loading::MarkAt(part, "frame"), "the chord symbol keeps the document's own fretboard");
      },
      [&](const rt::Error& e) -> bool {
        if (e.source() == kSource) return false;
        // A missing key, a subscript out of range or a key already held
        // costs this chord symbol only.
        if (e.number() == rt::err::InvalidCall || e.number() == rt::err::Subscript ||
            e.number() == rt::err::DuplicateKey) {
          SkipMark(loading::MarkAt(part, "harmony"), e.description());
          return true;
        }
        Fail(kLoadChord, kLabel + std::to_string(e.number()) + " for entry " + std::to_string(entry.Entnum()) +
                             ": " + e.description());
      });
}

}  // namespace trelmont::importing
