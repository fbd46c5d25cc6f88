// Chord symbols: a `harmony` becomes a chord on the entry that follows it,
// with root and bass as steps and alterations in the key and the quality as
// one of the document's chord suffixes. Suffixes are never created: a kind
// the document does not hold writes no chord, and the log says which. The
// host holds one chord an entry: of several before one note, one stays and
// the log names each of the others.
#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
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

// Where the chord symbol stands after the start of its note, in divisions:
// its `offset` as written, and as a number (0 without a numeric one).
std::string OffsetText(const dom::Node& harmony) {
  return rt::trim(loading::childText(harmony, "offset"), rt::kWhiteSpace);
}
double ChordOffset(const dom::Node& harmony) {
  const std::string offset = OffsetText(harmony);
  return rt::isNumeric(offset) ? rt::toDouble(offset) : 0;
}

// The chord symbol as a reader names it: root with its sharps or flats, and
// kind ("Bb minor-seventh").
std::string ChordText(const dom::Node& harmony) {
  const dom::Node root = harmony.selectSingleNode("root");
  std::string text = rt::trim(loading::childText(root, "root-step"), rt::kWhiteSpace);
  const std::string alter = rt::trim(loading::childText(root, "root-alter"), rt::kWhiteSpace);
  if (rt::isNumeric(alter)) {
    const double a = rt::toDouble(alter);
    for (int i = 0; i < 2 && i < a; ++i) text += "#";
    for (int i = 0; i < 2 && i < -a; ++i) text += "b";
  }
  const std::string kind = rt::trim(loading::childText(harmony, "kind"), rt::kWhiteSpace);
  return "\"" + text + (kind.empty() ? "" : " " + kind) + "\"";
}

}  // namespace

dom::Node ChordOfEntry(const std::vector<dom::Node>& harmonies, const XmlPart& part) {
  if (harmonies.empty()) return {};
  // The first at the note's start, else the earliest placed after it.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < harmonies.size(); ++i) {
    const double offset = ChordOffset(harmonies[i]);
    if (offset == 0) {
      kept = i;
      break;
    }
    if (offset < ChordOffset(harmonies[kept])) kept = i;
  }
  for (std::size_t i = 0; i < harmonies.size(); ++i) {
    if (i == kept) continue;
    const std::string which = ChordText(harmonies[i]) +
                              (ChordOffset(harmonies[i]) != 0 ? " at offset " + OffsetText(harmonies[i]) : std::string()) +
                              " on " + ChordText(harmonies[kept]) + "'s note";
    SkipMark(loading::MarkAt(part, "harmony"),
             "the chord symbol " + ChordText(harmonies[i]) +
                 (ChordOffset(harmonies[i]) != 0 ? " at offset " + OffsetText(harmonies[i]) : std::string()) +
                 " stands on the note of " + ChordText(harmonies[kept]) + "; the host holds one chord symbol a note",
             Many(
                 [](long n) {
                   return "the host holds one chord symbol a note; the part's " + std::to_string(n) +
                          " chord symbols on a note that holds another are left out";
                 },
                 which, "chord symbol on a note that holds another"));
  }
  return harmonies[kept];
}

void SkipChords(const std::vector<dom::Node>& harmonies, const XmlPart& part, bool inVoice) {
  for (const dom::Node& harmony : harmonies)
    SkipMark(loading::MarkAt(part, "harmony"),
             "the chord symbol " + ChordText(harmony) + ": no note follows it in " +
                 (inVoice ? "its voice" : "the measure"),
             Many(
                 [inVoice](long n) {
                   return "the part's " + std::to_string(n) + " chord symbols that no note follows in " +
                          (inVoice ? "their voices" : "their measures") + " are left out";
                 },
                 ChordText(harmony)));
}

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
          SkipMark(loading::MarkAt(part, "harmony"), "the document has no chord suffix for \"" + key + "\"",
                   Many(
                       [](long n) {
                         return "the part's " + std::to_string(n) +
                                " chord symbols of a kind the document has no chord suffix for are left out";
                       },
                       "\"" + key + "\""));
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
        // The host shows the chord suffix it holds for the kind, never a
        // text of the score's own for it ("m7" for minor-seventh).
        const std::string kindText =
            rt::trim(loading::Attribute(loading::childElement(harmony, "kind"), "text"), rt::kWhiteSpace);
        if (!kindText.empty())
          loading::HoldOnce(run, "chord kind text", loading::MarkAt(part, {}),
                            "the chord symbol " + ChordText(harmony) + " shows the document's chord suffix for its "
                                "kind, not its own text \"" + kindText +
                                "\", as do the score's later chord symbols with a text of their own");
        // The chord hangs on the entry: one placed partway through the note
        // shows at the note's start.
        if (ChordOffset(harmony) != 0) {
          const std::string held = "the chord symbol " + ChordText(harmony) + " at offset " + OffsetText(harmony);
          HoldMark(loading::MarkAt(part, {}), held + " is held at the start of its note");
        }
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
