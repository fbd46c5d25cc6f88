// Tablature notes: the string a note is played on and its fret, as
// `technical` marks of the note.
#include <string>

#include "common/errors.hpp"
#include "export/elements.hpp"
#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/entry_mods.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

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
        const std::int16_t fret = rt::checked16(std::int32_t{midiKey} - part.StringTuning(string) - part.Capo());
        // A note below its open string (tuning and note disagree) has no
        // fret to show: its string alone is not written either.
        if (fret < 0) {
          LogError("ToXml LoadTab: note " + std::to_string(noteId) + " of entry " + std::to_string(entnum) +
                   " lies below string " + std::to_string(string) + " and gets no fret");
          return false;
        }
        dom::Node technical;
        for (dom::Node n = notations.firstChild(); n && !technical; n = n.nextSibling())
          if (n.nodeType() == dom::NodeType::Element && n.nodeName() == "technical") technical = n;
        if (!technical) technical = AppendElement(notations, "technical");
        AppendElement(technical, "string", std::to_string(string));
        AppendElement(technical, "fret", std::to_string(fret));
        return true;
      });
}

}  // namespace trelmont::exporting
