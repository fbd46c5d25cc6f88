// The pitch and the look of one note: `pitch`, `unpitched`, `accidental`
// and `notehead`, and the `print-object` value an entry's layer gives.
// Each builder returns its element unattached.
#include <string>

#include "common/finale_com.hpp"
#include "common/music_font.hpp"
#include "common/pitches.hpp"
#include "export/elements.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/xml_part.hpp"
#include "model/xml_percussion.hpp"
#include "records/answers.hpp"
#include "records/note_mods.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

// Loads incidence 0, 1, 2 ... of an entry's records of kind R until one
// belongs to the note; false when they run out first.
template <class R>
bool FindForNote(R& record, std::int32_t absent, std::int32_t entnum, std::int16_t noteId) {
  // Records of the entry's other notes are passed over, so with records for notes 3 and 1 a search
  // for note 1 loads incidence 0, then 1, and stops with `record` holding the second. After false,
  // `record` holds no match, which is why callers read it only on true.
  for (std::int16_t inci = 0;; ++inci) {
    if (!model::Answered({absent}, [&] { record.Load(entnum, inci); })) return false;
    if (record.NoteID() == noteId) return true;
  }
}

// An alter outside -2 to 2 has no name here and gives an empty string, which `CreateAccidental`
// turns into a null node.
std::string StandardAccidental(std::int16_t alter) {
  switch (alter) {
    case -2: return "flat-flat";
    case -1: return "flat";
    case 0: return "natural";
    case 1: return "sharp";
    case 2: return "double-sharp";
    default: return {};
  }
}

}  // namespace

dom::Node CreatePitch(Run& run, std::int16_t displacement, std::int16_t alteration, XmlPart& part) {
  return Guard("ToXml CreatePitch error ", Code(0x80040351), [&] {
    std::string step;
    std::int16_t octave = 0;
    PitchAndOctave(part.Tonic(), part.Octave(), displacement, step, octave);
    // The key's alter for the step and the note's own alteration add up: a key that gives 1 and an
    // alteration of -1 make 0, and then no `alter` is written.
    const std::int16_t alter = rt::checked16(std::int32_t{part.KeySignatureAlter(step)} + alteration);
    dom::Node pitch = NewElement(run.Score(), "pitch");
    // MusicXML fixes the order step, alter, octave, so the optional `alter` has to be appended
    // between the other two.
    AppendElement(pitch, "step", step);
    if (alter != 0) AppendElement(pitch, "alter", std::to_string(alter));
    AppendElement(pitch, "octave", std::to_string(octave));
    return pitch;
  });
}

dom::Node CreateUnpitched(Run& run, std::int16_t percussionKey, std::int16_t displacement, std::int16_t staff,
                          XmlPart& part) {
  return Guard("ToXml CreateUnpitched error ", Code(0x800406F0), [&] {
    // The note's displacement is only the fallback; an active percussion instrument found under
    // the key, written as decimal text, puts its own staff step in its place.
    std::int16_t staffStep = displacement;
    const auto instrument = part.Percussion(std::to_string(percussionKey));
    if (instrument && instrument->Active()) staffStep = instrument->StaffStep();
    std::string step;
    std::int16_t octave = 0;
    // The step counts from the staff's line pitch, not from the key's tonic as in `CreatePitch`,
    // and no alter is worked out.
    PitchAndOctave(part.StaffLinePitch(staff), part.StaffLineOctave(staff), staffStep, step, octave);
    dom::Node unpitched = NewElement(run.Score(), "unpitched");
    AppendElement(unpitched, "display-step", step);
    AppendElement(unpitched, "display-octave", std::to_string(octave));
    return unpitched;
  });
}

dom::Node CreateAccidental(Run& run, std::int16_t alter, std::int32_t entnum, std::int16_t noteId,
                           const std::string& fontName, bool& quarterTone) {
  return Guard("ToXml CreateAccidental error ", Code(0x8004041E), [&]() -> dom::Node {
    const std::string standard = StandardAccidental(alter);
    // This return comes before `quarterTone` is set, so on a null node the caller's variable keeps
    // the value it had.
    if (standard.empty()) return {};
    std::string substitute;
    if (run.FinaleVersion >= 2001 && entnum >= 1) {
      AcciAlterations record;
      if (FindForNote(record, answers::AcciAlterationsAbsent, entnum, noteId) && record.Altacc() != 0) {
        // Bit 0 of the flag picks the record's own font over the caller's; the same character can
        // mean another sign in another font.
        const std::string font = (record.Flag() & 1) ? FxFontNumToName(record.Font()) : fontName;
        substitute = ParseAccidental(static_cast<std::int16_t>(record.Altacc() & 0xFF), font);
      }
    }
    // The search also matches "double-sharp" and "flat-flat"; a natural is neither, so it takes a
    // quarter-tone sign of either direction.
    const bool sharp = standard.find("sharp") != std::string::npos;
    const bool flat = standard.find("flat") != std::string::npos;
    std::string text = standard;
    quarterTone = false;
    // A quarter-tone sign replaces the text only when it does not run against the standard
    // accidental, but `quarterTone` is set either way: alter 1 with "quarter-flat" stays "sharp"
    // and still reports true. Any other substitute leaves the standard text.
    if (substitute == "quarter-flat" || substitute == "three-quarters-flat") {
      quarterTone = true;
      if (!sharp) text = substitute;
    } else if (substitute == "quarter-sharp" || substitute == "three-quarters-sharp") {
      quarterTone = true;
      if (!flat) text = substitute;
    }
    return NewElement(run.Score(), "accidental", text);
  });
}

dom::Node CreateNotehead(Run& run, std::int16_t character, const std::string& fontName, std::int16_t duration,
                         bool forceNormal) {
  return Guard("ToXml CreateNotehead error ", Code(0x80040717), [&]() -> dom::Node {
    std::string filled;
    bool parentheses = false;
    const std::string value =
        ParseNotehead(character, fontName, duration, forceNormal ? std::int16_t{-1} : std::int16_t{0}, filled,
                      parentheses);
    // With no notehead value the fill and parentheses are dropped too, since they are attributes
    // of the element that is not made.
    if (value.empty()) return {};
    dom::Node notehead = NewElement(run.Score(), "notehead", value);
    if (!filled.empty()) notehead.setAttribute("filled", filled);
    if (parentheses) notehead.setAttribute("parentheses", "yes");
    return notehead;
  });
}

dom::Node LoadNoteheadDetails(Run& run, std::int32_t entnum, std::int16_t noteId, const std::string& fontName,
                              std::int16_t duration, bool forceNormal, std::int16_t& sizePercent) {
  return GuardLogging(
      "ToXml LoadNoteheadDetails error ", Code(0x80040353),
      [&](const rt::Error& e) {
        // The entry number goes into the log text because the error alone does not tell which
        // entry failed.
        return "ToXml LoadNoteheadDetails error " + std::to_string(e.number()) + " in entry " +
               std::to_string(entnum) + ": " + e.description();
      },
      [&]() -> dom::Node {
        double scale = 1.0;
        bool changed = false;
        NoteMods mods;
        // The entry's own size comes from incidence 0 alone; a percent below 1 counts as no
        // change.
        if (model::Answered({answers::NoteModsAbsent}, [&] { mods.Load(entnum, 0); }) && mods.Percent() >= 1) {
          scale = mods.Percent() / 100.0;
          changed = true;
        }
        dom::Node notehead;
        if (run.FinaleVersion >= 2001) {
          NoteAlterations record;
          if (FindForNote(record, answers::NoteAlterationsAbsent, entnum, noteId)) {
            if (record.Percent() != 100) {
              // The note's percent multiplies the entry's: 80 for the entry and 50 for the note
              // make 0.8 * 0.5, a size of 40.
              scale *= record.Percent() / 100.0;
              changed = true;
            }
            if (record.Altnhead() != 0) {
              const std::string font = (record.Flag() & 1) ? FxFontNumToName(record.Font()) : fontName;
              notehead = CreateNotehead(run, static_cast<std::int16_t>(record.Altnhead() & 0xFF), font, duration,
                                        forceNormal);
            }
          }
        } else {
          // Before 2001 the note's data comes from another record kind, and a changed notehead is
          // always read in the caller's font.
          NoteheadMods record;
          if (FindForNote(record, answers::NoteheadModsAbsent, entnum, noteId)) {
            if (record.Percent() > 0) {
              scale *= record.Percent() / 100.0;
              changed = true;
            }
            if (record.Altnhead() != 0)
              notehead = CreateNotehead(run, static_cast<std::int16_t>(record.Altnhead() & 0xFF), fontName, duration,
                                        forceNormal);
          }
        }
        // `sizePercent` is set on every normal return, also when the notehead is null, so a note
        // can change size and keep its shape.
        sizePercent = changed ? rt::toInt16(scale * 100.0) : std::int16_t{100};
        return notehead;
      });
}

std::string FindPrintObject(std::int16_t layer, std::int16_t staff, XmlPart& part) {
  return Guard("ToXml FindPrintObject error ", Code(0x8004072A), [&]() -> std::string {
    const std::int16_t alternate = part.AlternateNotation(staff);
    const bool visible = part.LayerVisible(layer, staff);
    // The alternate notation decides which case needs a value: with 0 or 6 a hidden layer gives
    // "no" and a visible one nothing, while with any other, such as 3, a visible layer gives "yes"
    // and a hidden one nothing.
    if (alternate != 0 && alternate != 6) return visible ? "yes" : "";
    return visible ? "" : "no";
  });
}

}  // namespace trelmont::exporting
