// The marks of a note after its `staff`: the `notations` element and the
// entry's lyrics. The ties, the entry's smart shapes, a continued trill line
// and the staff expressions are written here; the other marks (tuplets,
// articulations, technical marks) and the lyrics are not built yet.
#include "export/elements.hpp"
#include "export/measure_items.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"

namespace trelmont::exporting {

namespace {

// The staff expressions of the entry go with its first note (or its rest):
// marks into the notations, directions in front of the note.
void StaffExpressions(NoteContext& c, dom::Node notations) {
  if (c.noteIndex != 1 || !(c.entry.Xef() & 0x0001)) return;
  if (!notations.parentNode()) c.element.appendChild(notations);
  LoadStaffExpression(c.run, c.element.parentNode(), c.element, notations, c.entry.Entnum(), c.part, c.staffNumber);
}

}  // namespace

void LoadNoteNotations(NoteContext& c) {
  if (!c.note) {
    dom::Node notations = NewElement(c.run.Score(), "notations");
    StaffExpressions(c, notations);
    if (notations.parentNode() && !notations.firstChild()) c.element.removeChild(notations);
    return;
  }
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
  if (c.entry.Xef() & 0x0020)
    LoadEntryShape(c.run, notations, c.entry.Entnum(), c.noteIndex, c.note->NoteID(), c.frame.Meas());
  // A trill line open on the staff goes on through every note under it.
  const std::size_t staffIndex = static_cast<std::size_t>(c.staff > 0 ? c.staff - 1 : 0);
  if (staffIndex < c.run.TrillOpen.size() && c.run.TrillOpen[staffIndex]) {
    dom::Node ornaments = notations.selectSingleNode("ornaments");
    if (!ornaments) ornaments = AppendElement(notations, "ornaments");
    AppendElement(ornaments, "wavy-line").setAttribute("type", "continue");
  }
  StaffExpressions(c, notations);
  if (!notations.parentNode()) {
    if (notations.firstChild()) c.element.appendChild(notations);
  } else if (!notations.firstChild()) {
    c.element.removeChild(notations);
  }
}

}  // namespace trelmont::exporting
