// The marks of a note after its `staff`: the `notations` element and the
// entry's lyrics. The ties are written here; the later marks (tuplets,
// shapes, ornaments, articulations, technical marks) and the lyrics are
// not built yet.
#include "export/elements.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"

namespace trelmont::exporting {

void LoadNoteNotations(NoteContext& c) {
  if (!c.note) return;
  dom::Node notations = NewElement(c.run.Score(), "notations");
  // A staff that hides its ties hides the tie's drawing; the note itself
  // stays as shown.
  const Run::StaffDisplay* display = c.run.DisplayOf(c.staff);
  if (!display || display->TiesShown) {
    if (c.tieEnd) AppendElement(notations, "tied").setAttribute("type", "stop");
    if (c.tieStart) {
      dom::Node tied = AppendElement(notations, "tied");
      tied.setAttribute("type", "start");
      if (c.entry.Ef() & ef::TieAlterations) {
        const std::string orientation = LoadTieAlteration(c.entry, *c.note);
        if (!orientation.empty()) tied.setAttribute("orientation", orientation);
      }
    }
  }
  if (notations.firstChild()) c.element.appendChild(notations);
}

}  // namespace trelmont::exporting
