// The marks of a note after its `staff`: the `notations` element and, on
// the first note of an entry, the entry's lyrics. The notations gather, in
// this order: ties, the tuplet's start and stop, the entry's smart shapes,
// a trill's continuation, articulations and expressions (or the chord's
// copied arpeggio), and the tablature string and fret. A `notations` that
// ends up empty is not written.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "export/elements.hpp"
#include "export/spanners.hpp"
#include "export/expressions.hpp"
#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "common/pitches.hpp"
#include "model/answered.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/frames.hpp"
#include "records/host_call.hpp"
#include "records/lyrics.hpp"
#include "model/element_access.hpp"

namespace trelmont::exporting {

namespace {

bool HasElementChild(const dom::Node& parent) {
  for (dom::Node n = parent.firstChild(); n; n = n.nextSibling())
    if (n.nodeType() == dom::NodeType::Element) return true;
  return false;
}

void Ties(NoteContext& c, dom::Node notations) {
  // A staff that hides its ties hides the tie's drawing; the note itself
  // stays as shown.
  const Run::StaffDisplay* display = c.run.DisplayOf(c.staff);
  if (display && !display->TiesShown) return;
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

void Tuplets(NoteContext& c, dom::Node notations) {
  if (c.entry.Ef() & ef::TupletStart)
    if (dom::Node tuplet = LoadTuplet(c.run, c.entry, c.frame, c.staff, c.entryIndex)) notations.appendChild(tuplet);
  if (c.run.TupletOpen && c.entryIndex == c.run.TupletEndEntry)
    AppendElement(notations, "tuplet").setAttribute("type", "stop");
}

void TrillContinues(NoteContext& c, dom::Node notations) {
  const auto s = static_cast<std::size_t>(c.staff - 1);
  if (c.staff < 1 || s >= c.run.TrillOpen.size() || c.run.TrillOpen[s].empty()) return;
  dom::Node ornaments = model::childElement(notations, "ornaments");
  if (!ornaments) ornaments = AppendElement(notations, "ornaments");
  dom::Node line = AppendElement(ornaments, "wavy-line");
  line.setAttribute("type", "continue");
  line.setAttribute("placement", c.run.TrillOpen[s]);
}

// Articulations and staff expressions of the entry: the notations are
// attached first, so that the note is where the directions these writers
// place in front of it expect it.
void EntryMarks(NoteContext& c, dom::Node notations, bool rest) {
  const std::int32_t flags = c.entry.Ef();
  c.element.appendChild(notations);
  if (flags & ef::Articulations) {
    LoadArticulation(c.run, notations, c.entry.Entnum(), rest ? std::string() : c.run.ResolvedStem, c.part,
                     c.staffNumber);
    if (!rest) c.run.EntryArpeggiate = model::childElement(notations, "arpeggiate");
  }
  if (c.entry.Xef() & xef::Expressions)
    LoadStaffExpression(c.run, c.element.parentNode(), c.element, notations, c.entry.Entnum(), c.part, c.staffNumber);
}

// The syllable records of one kind, from one walk over the host's records of
// that kind with its next function. An entry's syllables are read
// up to the first number that has none; the walk tells which it has, so no
// entry asks for one it lacks, and hands over each record's fields, so only
// the syllable itself is asked for. The walk meets its end once a run.
template <class Record, class Data>
const Run::SyllablesByEntry<Data>& Syllables(Run& run) {
  static_assert(Data::kNewForm == 0, "syllable records have one form");
  std::optional<Run::SyllablesByEntry<Data>>& held = std::get<std::optional<Run::SyllablesByEntry<Data>>>(run.Syllables);
  if (held) return *held;
  Run::SyllablesByEntry<Data> found;
  std::int32_t entnum = std::numeric_limits<std::int32_t>::min();
  std::int16_t inci = std::numeric_limits<std::int16_t>::min();
  for (;;) {
    Data fields;
    records::HostCall next("Next", Record::kInfo.record, records::Pass::Ref);
    next.key(entnum, records::Pass::Ref);
    next.key(inci, records::Pass::Ref);
    passFields(fields, next, records::Fill::Fields, false);
    if (!next.run()) break;
    found.push_back({entnum, inci, fields});
  }
  // The walk goes in order of entry, then number; kept so whatever the host.
  auto byKeys = [](const auto& a, const auto& b) { return std::tie(a.entnum, a.inci) < std::tie(b.entnum, b.inci); };
  if (!std::is_sorted(found.begin(), found.end(), byKeys)) std::stable_sort(found.begin(), found.end(), byKeys);
  held = std::move(found);
  return *held;
}

template <class Record, class Data>
void LyricsOfKind(NoteContext& c, std::string_view kind, std::int32_t noSyllable, dom::Node& anchor) {
  if (!c.run.OnlyLyricType.empty() && c.run.OnlyLyricType != kind) return;
  const Run::SyllablesByEntry<Data>& syllables = Syllables<Record, Data>(c.run);
  const std::int32_t entnum = c.entry.Entnum();
  // The entry's syllables from number 0 (numbers below 0 are never asked
  // for), up to the first number it does not have.
  auto at = std::lower_bound(syllables.begin(), syllables.end(), std::pair<std::int32_t, std::int16_t>{entnum, 0},
                             [](const auto& s, const std::pair<std::int32_t, std::int16_t>& key) {
                               return std::tie(s.entnum, s.inci) < std::tie(key.first, key.second);
                             });
  dom::Node lineOne;  // the kind's last lyric numbered 1 on the note
  for (std::int16_t i = 0; at != syllables.end() && at->entnum == entnum && at->inci == i; ++i, ++at) {
    Record record;
    if (record.TryLoadSyllable(entnum, i, at->fields) == noSyllable) continue;
    dom::Node lyric = CreateLyric(c.run, record, c.part);
    if (!lyric || !HasElementChild(lyric)) continue;
    // Line 1 of a kind goes before the note's first lyric, a second
    // syllable of it (two of one verse on a note) right after the first, so
    // they stay in the order the entry holds them.
    if (lyric.getAttribute("number").value_or("") == "1") {
      c.element.insertBefore(lyric, lineOne ? lineOne.nextSibling() : anchor);
      lineOne = lyric;
    } else {
      c.element.appendChild(lyric);
    }
    if (!anchor) anchor = lyric;
  }
}

void Lyrics(NoteContext& c) {
  dom::Node anchor;
  namespace data = records::data;
  LyricsOfKind<VerseLyric, data::VerseLyric>(c, "verse", answers::VerseLyricNoSyllable, anchor);
  LyricsOfKind<SectionLyric, data::SectionLyric>(c, "section", answers::SectionLyricNoSyllable, anchor);
  LyricsOfKind<ChorusLyric, data::ChorusLyric>(c, "chorus", answers::ChorusLyricNoSyllable, anchor);
}

void Settle(NoteContext& c, dom::Node notations) {
  const bool attached = static_cast<bool>(notations.parentNode());
  if (attached && !notations.hasChildNodes())
    c.element.removeChild(notations);
  else if (!attached && notations.hasChildNodes())
    c.element.appendChild(notations);
}

}  // namespace

void MergeNotations(dom::Node into, dom::Node from) {
  while (dom::Node child = from.firstChild()) {
    from.removeChild(child);
    const bool group = model::isNamed(child, "ornaments") || model::isNamed(child, "technical") ||
                       model::isNamed(child, "articulations");
    dom::Node held = group ? model::childElement(into, child.nodeName()) : dom::Node();
    if (!held) {
      into.appendChild(child);
      continue;
    }
    while (dom::Node mark = child.firstChild()) held.appendChild(child.removeChild(mark));
  }
}

void LoadNoteNotations(NoteContext& c) {
  const std::int32_t flags = c.entry.Ef();
  const std::int16_t xef = c.entry.Xef();
  const bool first = c.noteIndex == 1;
  const bool entryMarks = (flags & ef::Articulations) || (xef & xef::Expressions);
  dom::Node notations = NewElement(c.run.Score(), "notations");
  if (first) c.run.EntryArpeggiate = dom::Node();

  if (!c.note) {
    Tuplets(c, notations);
    // A slur may start or end on a rest.
    if (xef & xef::SmartShapes)
      LoadEntryShape(c.run, notations, c.entry.Entnum(), 1, 0, c.frame.Meas(), c.entry.Elldur());
    if (entryMarks) EntryMarks(c, notations, true);
    Settle(c, notations);
    if (flags & ef::Lyric) Lyrics(c);
    return;
  }

  Ties(c, notations);
  if (first) Tuplets(c, notations);
  if (xef & xef::SmartShapes)
    LoadEntryShape(c.run, notations, c.entry.Entnum(), c.noteIndex, c.note->NoteID(), c.frame.Meas(),
                   c.entry.Elldur());
  TrillContinues(c, notations);
  if (first && entryMarks) {
    EntryMarks(c, notations, false);
  } else if (c.run.EntryArpeggiate) {
    notations.appendChild(c.run.EntryArpeggiate.cloneNode(true));
  }
  if (c.run.FinaleVersion >= 2003 && !c.part.PercussionStaff() && (flags & ef::NoteDetails))
    if (dom::Node pitch = model::childElement(c.element, "pitch"))
      LoadTab(c.run, notations, c.entry.Entnum(), c.note->NoteID(), static_cast<std::int16_t>(MidiNote(pitch)),
              c.part);
  Settle(c, notations);
  if (first && (flags & ef::Lyric)) Lyrics(c);
}

}  // namespace trelmont::exporting
