// Tablature notes: the string a note is played on and its fret, as
// `technical` marks of the note.
#include <optional>
#include <string>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "export/elements.hpp"
#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/entry_mods.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

namespace {

// Semitones from the written to the sounding pitch under the part's
// transposition in force: a string's open pitch sounds, a written note must
// sound before its fret is counted (guitar music is written an octave up).
std::int32_t SoundingShift(const XmlPart& part) {
  const dom::Node transpose = part.Transpose();
  if (!transpose) return 0;
  const std::int32_t chromatic = model::numericChild(transpose, "chromatic").value_or(0);
  const std::int32_t octaves = model::numericChild(transpose, "octave-change").value_or(0);
  return chromatic + 12 * octaves;
}

}  // namespace

bool LoadTab(Run& run, dom::Node notations, std::int32_t entnum, std::int16_t noteId, std::int16_t midiKey,
             XmlPart& part) {
  return GuardLogging(
      "ToXml LoadTab error ", answers::Code(0x80040670),
      [&](const rt::Error& e) {
        return "ToXml LoadTab error " + std::to_string(e.number()) + " during entry " + std::to_string(entnum) + ": " +
               e.description();
      },
      [&] {
        if (run.FinaleVersion < 2003) return false;
        TablatureMods record;
        for (std::int16_t i = 0;; ++i) {
          if (!model::Answered({answers::TablatureModsAbsent}, [&] { record.Load(entnum, i); })) return false;
          if (record.NoteID() == noteId) break;
        }
        const std::int16_t string = record.StringNumber();
        const std::string note = "note " + std::to_string(noteId) + " of entry " + std::to_string(entnum);
        auto place = [&](const char* element) {
          return MarkPlace{std::to_string(part.Number()), std::to_string(part.Measure()), element};
        };
        // Without an open string to count from there is no fret: a string
        // the part's tuning lacks, or a string number on a staff without
        // tablature (a bowed instrument's string). The string stays.
        const bool tuned = string >= 1 && string <= part.Strings();
        std::optional<std::int16_t> fret;
        if (!tuned) {
          const std::string why = part.Strings() < 1
                                      ? "on a staff without tablature"
                                      : "outside the part's " + std::to_string(part.Strings()) + " strings";
          SkipMark(place("fret"), note + " names string " + std::to_string(string) + ", " + why);
        } else {
          fret = rt::checked16(std::int32_t{midiKey} + SoundingShift(part) - part.StringTuning(string) -
                               part.Capo());
          // A note below its open string (tuning and note disagree) has no
          // fret to show; the string it names stays.
          if (*fret < 0) {
            SkipMark(place("fret"), note + " lies below open string " + std::to_string(string));
            fret.reset();
          }
        }
        dom::Node technical;
        for (dom::Node n = notations.firstChild(); n && !technical; n = n.nextSibling())
          if (n.nodeType() == dom::NodeType::Element && n.nodeName() == "technical") technical = n;
        if (!technical) technical = AppendElement(notations, "technical");
        AppendElement(technical, "string", std::to_string(string));
        if (fret) AppendElement(technical, "fret", std::to_string(*fret));
        return true;
      });
}

}  // namespace trelmont::exporting
