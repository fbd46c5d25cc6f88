// A note's notations: articulations, ornaments, technical marks, fermatas
// and arpeggios become articulation records on the entry (their definitions
// found or made through the articulation catalogue), a string number a
// tablature record; dynamics go to the staff expressions, slurs and the
// note-to-note lines to the spanner loaders. What none of them reads (another
// program's symbol, a tie left to ring, a kind of direction the host holds
// none of, figured bass) is named in the log.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.hpp"
#include "common/music_font.hpp"
#include "import/catalogues.hpp"
#include "import/loading_support.hpp"
#include "import/measure_pass.hpp"
#include "import/run.hpp"
#include "import/spanners.hpp"
#include "model/articulations.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/articulations.hpp"
#include "records/entry_mods.hpp"
#include "records/frames.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "model/element_access.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

// Runs one step of a notation loader for `element`. A missing key or a
// subscript out of range leaves that one mark out (`SkipMark`) and the
// loader goes on with the next.
template <class F>
void Skipping(const XmlPart& part, const dom::Node& element, F&& step) {
  try {
    step();
  } catch (const rt::Error& e) {
    if (e.source() == kSource || (e.number() != rt::err::InvalidCall && e.number() != rt::err::Subscript)) throw;
    SkipMark(loading::MarkAt(part, element.tagName()), e.description());
  }
}

std::string Placement(const dom::Node& element) { return loading::Attribute(element, "placement"); }

// An `other-notation` as the log names it: the glyph's name, else its text,
// quoted; empty where it gives neither.
std::string OtherNotationName(const dom::Node& mark) {
  std::string name = loading::Attribute(mark, "smufl");
  if (name.empty()) name = rt::trim(mark.text(), rt::kWhiteSpace);
  return name.empty() ? std::string() : "\"" + name + "\"";
}

// Writes one articulation of definition `number` on the entry; `adjust`
// changes the record before it is saved.
template <class Adjust>
void WriteArticulation(Run& run, Entry& entry, const std::string& number, const std::string& placement,
                       const std::string& stem, Adjust&& adjust) {
  if (number.empty() || !run.Definitions.Articulations) return;
  // A rest's marks are placed as on an entry without a stem, whatever
  // stem its display place gives it: the export reads them back so.
  const std::string side = (entry.Ef() & ef::Note) ? stem : std::string();
  std::unique_ptr<Articulation> record =
      run.Definitions.Articulations->CreateForFinale(entry.Entnum(), number, run.Stems, placement, side);
  if (!record) return;
  adjust(*record);
  record->Save();
  entry.Ef(entry.Ef() | ef::Articulations);
}

void WriteArticulation(Run& run, Entry& entry, const std::string& number, const std::string& placement,
                       const std::string& stem) {
  WriteArticulation(run, entry, number, placement, stem, [](Articulation&) {});
}

bool OnEarlierChordNote(const dom::Node& mark, bool anyType = false);
void NameTremolo(Run& run, const XmlPart& part, const dom::Node& tremolo);

// The articulation definition for a mark, found or made by name; a mark
// that no definition stands for is left out with a log line, never quietly.
std::string ArticulationFor(Run& run, const XmlPart& part, const dom::Node& mark, const std::string& name,
                            const std::string& alternative) {
  std::string number = GetArticulation(run, name, alternative);
  if (number.empty() && mark.isElement("tremolo"))
    NameTremolo(run, part, mark);
  else if (number.empty())
    SkipMark(loading::MarkAt(part, mark.tagName()), "no articulation can be made for \"" + name + "\"",
             Many(
                 [](long n) {
                   return "the part's " + std::to_string(n) + " marks no articulation can be made for are left out";
                 },
                 "\"" + name + "\""));
  return number;
}

// No articulation stands for a tremolo, which a string part may give on
// every note: the part's tremolos are named on one line at the first, with
// their count, as the part is read (`loading::Tally`), and the summary counts
// each. A tremolo between two notes (its start on one, its stop on the
// next) is one mark, counted at its start; a stop with no start open counts
// on its own. A chord's copies of one mark never reach here
// (`OnEarlierChordNote`).
void NameTremolo(Run& run, const XmlPart& part, const dom::Node& tremolo) {
  long count = 1;
  const std::string type = tremolo.getAttribute("type").value_or("");
  if (type == "start") {
    ++run.TremoloStartsOpen;
  } else if (type == "stop" && run.TremoloStartsOpen > 0) {
    --run.TremoloStartsOpen;
    count = 0;
  }
  loading::Tally(run, "tremolo", part, "tremolo", count, true, [](long n) {
    return "no articulation can be made for \"tremolo\"; the part's " +
           loading::Counted(n, "tremolo is", "tremolos are") + " left out";
  });
}

// What tells two marks of one element apart beyond their text and type: a
// dynamic's marks in order with their texts, and the side it is drawn on (a
// "p" above and a "p" below are two; one with no placement stands below,
// so it is the "p" placed below); the glyph another program's symbol names.
std::string MarkDetail(const dom::Node& mark) {
  if (mark.isElement("other-notation")) return loading::Attribute(mark, "smufl");
  if (!mark.isElement("dynamics")) return {};
  std::string detail = StaffExpressionAbove(Placement(mark)) ? "above" : "below";
  for (const dom::Node& d : model::elementChildren(mark))
    detail += "|" + d.tagName() + " " + rt::trim(d.text(), rt::kWhiteSpace);
  return detail;
}

// Whether a note of the same chord before the mark's note carries the same
// mark (same element, same text, same type unless `anyType`, same dynamic or
// symbol): the host keeps one of each on the entry, whichever note of the
// chord the file put it on.
bool OnEarlierChordNote(const dom::Node& mark, bool anyType) {
  const dom::Node group = mark.parentNode();
  const bool direct = group.isElement("notations");
  const dom::Node notations = direct ? group : group.parentNode();
  dom::Node note = notations.parentNode();
  auto same = [&](const dom::Node& other) {
    return other.tagName() == mark.tagName() &&
           rt::trim(other.text(), rt::kWhiteSpace) == rt::trim(mark.text(), rt::kWhiteSpace) &&
           (anyType || other.getAttribute("type") == mark.getAttribute("type")) &&
           MarkDetail(other) == MarkDetail(mark);
  };
  while (note && model::hasChild(note, "chord")) {
    do note = note.previousSibling();
    while (note && !note.isElement("note"));
    if (!note) break;
    for (const dom::Node& n : model::childElements(note, "notations")) {
      if (direct) {
        for (const dom::Node& other : model::childElements(n, mark.tagName()))
          if (same(other)) return true;
      } else {
        for (const dom::Node& g : model::childElements(n, group.tagName()))
          for (dom::Node other = g.firstChild(); other; other = other.nextSibling())
            if (other.nodeType() == dom::NodeType::Element && same(other)) return true;
      }
    }
  }
  return false;
}

// The note the entry holds at `index`; a missing one is an error of the
// loader (object not set).
std::int16_t NoteIdAt(Entry& entry, std::int16_t index) {
  const std::shared_ptr<Note> note = entry.Notes(index);
  if (!note) rt::raiseRuntime(91);
  return note->NoteID();
}

// The key of a pair of articulations that the host shows as one mark, the
// two written in either order.
std::string PairKey(const std::string& first, const std::string& second) {
  const std::string pair = CompoundArticulationName(first, second);
  return pair.empty() ? CompoundArticulationName(second, first) : pair;
}

// A mark the host has no form of, held as the nearest one it has (a spiccato
// as a staccato): the part's one line of the kind names every measure.
[[gnu::cold, gnu::noinline]] void HoldAsNearest(const XmlPart& part, std::string_view one, std::string_view many,
                                                std::string_view why) {
  HoldMark(loading::MarkAt(part, {}), std::string(one) + ": " + std::string(why),
           Many([many = std::string(many), why = std::string(why)](long n) {
             return "the part's " + std::to_string(n) + " " + many + ": " + why;
           }));
}

void LoadArticulations(Run& run, Entry& entry, const dom::Node& articulations, const XmlPart& part,
                       const std::string& stem, bool chordNote) {
  Guard("FromXml LoadArticulations error ", Code(0x800403FF), [&] {
    bool paired = false;
    for (const dom::Node& child : model::elementChildren(articulations)) {
      if (paired) {
        paired = false;
        continue;
      }
      Skipping(part, child, [&] {
        if (chordNote && OnEarlierChordNote(child)) return;
        const std::string name = ArticulationName(child);
        std::string key = name;
        std::string placement = Placement(child);
        const dom::Node next = child.nextSibling();
        if (next && next.nodeType() == dom::NodeType::Element) {
          const std::string pair = PairKey(child.tagName(), next.tagName());
          // The host shows a pair as one mark on one side: two marks placed
          // on opposite sides stay two, each on its own side.
          const std::string nextPlacement = Placement(next);
          if (!pair.empty() && (placement.empty() || nextPlacement.empty() || placement == nextPlacement)) {
            key = pair;
            paired = true;
            if (placement.empty()) placement = nextPlacement;
          }
        }
        // The host's articulations have no spiccato: it is held as the
        // nearest, a staccato.
        if (key == "spiccato") {
          key = "staccato";
          HoldAsNearest(part, "a spiccato is held as a staccato", "spiccatos are held as staccatos",
                        "the host's articulations have no spiccato");
        }
        // The host's caesura has one shape: a curved, short, thick or other
        // one is held as the plain one.
        if (key == "caesura") {
          const std::string shape = rt::trim(child.text(), rt::kWhiteSpace);
          if (!shape.empty() && shape != "normal")
            HoldMark(loading::MarkAt(part, {}),
                     "a " + shape + " caesura is held as a plain one: the host's caesura has one shape",
                     Many(
                         [shape](long n) {
                           return "the part's " + std::to_string(n) + " " + shape +
                                  " caesuras are held as plain ones: the host's caesura has one shape";
                         },
                         {}, "caesura " + shape));
        }
        WriteArticulation(run, entry, ArticulationFor(run, part, child, key, name), placement, stem);
      });
    }
  });
}

// The notes an ornament plays beside its own: a step above (1), below
// (-1) or both; none for a mark of another kind.
std::vector<int> AuxiliarySteps(const std::string& tag) {
  if (tag == "trill-mark" || tag == "shake" || tag == "inverted-mordent") return {1};
  if (tag == "mordent") return {-1};
  if (tag == "turn" || tag == "delayed-turn" || tag == "inverted-turn" || tag == "delayed-inverted-turn")
    return {1, -1};
  return {};
}

// Where the part holds another key than the score reads a note in (a
// staff's own key, a change the page hides, a change after the measure's
// start), a reader takes an ornament's upper or lower note from the part's
// key and the measure's accidentals: where that reads otherwise than the
// score's key gave it, the ornament holds the note's accidental as its
// accidental mark (above for the upper note, below for the lower), so the
// note keeps its pitch. A side the ornament marks itself (the accidental
// marks right after it, `own`) keeps its own mark. The marks are made as
// the score would write them, to be loaded as its own.
std::vector<dom::Node> AuxiliaryMarks(Run& run, const XmlPart& part, const dom::Node& ornament,
                                      const std::vector<dom::Node>& own) {
  std::vector<dom::Node> marks;
  if (!run.ReadKeyNotes) return marks;
  const std::string tag = ornament.tagName();
  const std::vector<int> steps = AuxiliarySteps(tag);
  for (const int step : steps) {
    const bool marked = std::any_of(own.begin(), own.end(), [&](const dom::Node& mark) {
      const std::string side = Placement(mark);
      return side == "below" ? step < 0 : side == "above" ? step > 0 : step == steps.front();
    });
    if (marked) continue;
    // The note the ornament stands on (its `ornaments` are in its `notations`).
    const dom::Node note = ornament.parentNode().parentNode().parentNode();
    const std::optional<double> alter = run.ReadKeyNotes->Differing(note, step);
    if (!alter) continue;
    const std::string auxiliary = step > 0 ? "upper" : "lower";
    const char* name = *alter == -1 ? "flat" : *alter == 0 ? "natural" : *alter == 1 ? "sharp" : nullptr;
    if (!name) {
      SkipMark(loading::MarkAt(part, "accidental-mark"),
               "the " + tag + "'s " + auxiliary + " note, altered by " + rt::formatNumber(*alter) +
                   " in the score's key, reads otherwise in the key the part keeps; the host's accidental "
                   "marks are a flat, a natural and a sharp");
      continue;
    }
    dom::Node mark = run.Document->createElement("accidental-mark");
    mark.setText(name);
    mark.setAttribute("placement", step > 0 ? "above" : "below");
    marks.push_back(mark);
  }
  return marks;
}

// The accidental marks right after the ornament at `i`.
std::vector<dom::Node> OwnMarks(const std::vector<dom::Node>& children, std::size_t i) {
  std::vector<dom::Node> own;
  for (std::size_t j = i + 1; j < children.size() && children[j].isElement("accidental-mark"); ++j)
    own.push_back(children[j]);
  return own;
}

void LoadOrnaments(Run& run, Entry& entry, const dom::Node& ornaments, XmlPart& part, std::int16_t staff,
                   const std::string& stem, bool chordNote) {
  Guard("FromXml LoadOrnaments error ", Code(0x80040401), [&] {
    const std::vector<dom::Node> children = model::elementChildren(ornaments);
    for (std::size_t i = 0; i < children.size(); ++i) {
      const dom::Node& child = children[i];
      Skipping(part, child, [&] {
        if (chordNote && OnEarlierChordNote(child)) return;
        const std::string tag = child.tagName();
        std::string name = ArticulationName(child);  // "inverted-mordent long" for a long one
        const std::string placement = Placement(child);
        bool delayed = false;
        if (tag == "wavy-line") {
          run.Later->LoadShapeDataMeasure(run, child, dom::Node(), part, staff, entry.Elldur(), placement, 0);
          return;
        }
        if (tag == "trill-mark") {
          dom::Node look = child.nextSibling();
          dom::Node accidental;
          if (model::isNamed(look, "accidental-mark")) {
            accidental = look;
            look = look.nextSibling();
          }
          if (model::isNamed(look, "wavy-line")) {
            // The host draws a trill and its line as one shape, on one side:
            // its trill mark's, else its wavy line's.
            const std::string lineSide = Placement(look);
            const std::string side = !placement.empty() ? placement : lineSide;
            if ((lineSide == "above" || lineSide == "below") && lineSide != side)
              HoldMark(loading::MarkAt(part, {}),
                       "a trill mark placed " + side + " with its wavy line placed " + lineSide +
                           " comes back with the line " + side +
                           " too: the host draws a trill and its line as one shape, on "
                           "one side",
                       Many([side, lineSide](long n) {
                         return "the part's " + std::to_string(n) + " trill marks placed " + side +
                                " with their wavy lines placed " + lineSide + " come back with the lines " + side +
                                " too: the host draws a trill and its line as one shape, on one side";
                       }));
            // The line and its accidental mark are read with the trill mark.
            i += accidental ? 2 : 1;
            // A trill line's note above is its trill mark's.
            if (!accidental) {
              const std::vector<dom::Node> held = AuxiliaryMarks(run, part, child, {});
              if (!held.empty()) accidental = held.front();
            }
            run.Later->LoadShapeDataMeasure(run, child, accidental, part, staff, entry.Elldur(), side, 0);
            return;
          }
        } else if (tag == "shake") {
          // The host's ornaments have no shake: it is held as the nearest,
          // the short trill of an inverted mordent.
          name = "inverted-mordent";
          HoldAsNearest(part, "a shake is held as an inverted mordent", "shakes are held as inverted mordents",
                        "the host's ornaments have no shake");
        } else if (tag == "delayed-turn") {
          name = "turn";
          delayed = true;
        }
        // A long inverted mordent falls back to the plain one.
        const std::string fallback = tag == "inverted-mordent" && name != tag ? tag : "";
        const std::string number = ArticulationFor(run, part, child, name, fallback);
        WriteArticulation(run, entry, number, placement, stem, [&](Articulation& record) {
          if (!delayed) return;
          // A delayed turn stands after its note, further on the longer the
          // note, and never nearer than where it reads back as delayed (a
          // quarter note's share would not).
          const auto item = run.Definitions.Articulations->Item(number);
          const std::int32_t nearest =
              std::int32_t{kDelayedTurnOffset} - (item && item->Definition() ? item->Definition()->Xoffset() : 0);
          record.Posadd(rt::checked16(std::max<std::int32_t>(rt::toInt16(entry.Actdur() / 20.0), nearest)));
        });
        if (number.empty()) return;
        for (const dom::Node& mark : AuxiliaryMarks(run, part, child, OwnMarks(children, i)))
          WriteArticulation(run, entry, ArticulationFor(run, part, mark, mark.text(), ""), Placement(mark), stem);
      });
    }
  });
}

void LoadTechnical(Run& run, Entry& entry, const dom::Node& technical, XmlPart& part, std::int16_t staff,
                   const std::string& stem, std::int16_t noteNumber) {
  Guard("FromXml LoadTechnical error ", Code(0x80040400), [&] {
    for (const dom::Node& child : model::elementChildren(technical)) {
      Skipping(part, child, [&] {
        const std::string tag = child.tagName();
        if (tag == "fret") return;
        if (tag == "string") {
          const std::string text = child.text();
          if (run.FinaleVersion < 2003) {
            SkipMark(loading::MarkAt(part, "string"),
                     "a host before 2003 holds no string number",
                     Many([](long n) {
                       return "a host before 2003 holds no string number: the part's " + std::to_string(n) +
                              " string numbers are left out";
                     }));
            return;
          }
          const std::optional<std::int16_t> string = MarkNumber(text, loading::MarkAt(part, "string"), "string");
          if (!string) return;
          // The host holds the string a note is played on, not the side its
          // number is drawn on (on a tablature staff it stands on its line).
          const std::string side = Placement(child);
          if (side == "above" || side == "below")
            HoldMark(loading::MarkAt(part, {}),
                     "a string number placed " + side +
                         " comes back without its placement: the host holds the string "
                         "a note is played on, not the side its number is drawn on",
                     Many([side](long n) {
                       return "the part's " + std::to_string(n) + " string numbers placed " + side +
                              " come back without their placement: the host holds the string a note is played on, "
                              "not the side its number is drawn on";
                     }));
          TablatureMods mods;
          mods.Create(entry.Entnum(), -1);
          mods.NoteID(NoteIdAt(entry, noteNumber));
          mods.StringNumber(*string);
          mods.Save();
          entry.Ef(entry.Ef() | ef::NoteDetails);
          return;
        }
        if (tag == "hammer-on" || tag == "pull-off") {
          run.Later->LoadShapeDataNotehead(run, entry, child, part, staff, NoteIdAt(entry, noteNumber));
          return;
        }
        if (tag != "fingering" && noteNumber > 1 && OnEarlierChordNote(child)) return;
        if (tag == "snap-pizzicato") {
          // The host draws it by the stem: one definition for each side.
          const std::string number = ArticulationFor(run, part, child, "snap-pizzicato " + stem, tag);
          WriteArticulation(run, entry, number, Placement(child), stem);
          return;
        }
        const std::string number = ArticulationFor(run, part, child, ArticulationName(child), "");
        WriteArticulation(run, entry, number, Placement(child), stem);
        // The host's harmonic is one sign: whether it is natural or
        // artificial is lost, and said so.
        if (tag == "harmonic" && !number.empty())
          for (const char* kind : {"natural", "artificial"})
            if (model::hasChild(child, kind))
              SkipMark(loading::MarkAt(part, kind), "the host's harmonic does not tell natural from artificial",
                       Many([kind](long n) {
                         return "the host's harmonic does not tell natural from artificial; the part's " +
                                std::to_string(n) + " harmonics marked " + kind + " are held as plain harmonics";
                       }));
      });
    }
  });
}

}  // namespace

void LoadNotations(Run& run, Entry& entry, const dom::Node& notations, XmlPart& part, std::int16_t staff,
                   const std::string& stem, std::int16_t noteNumber) {
  Guard("FromXml LoadNotations error ", Code(0x800403FE), [&] {
    // The child elements as they stand now (`*`), gathered by a walk.
    std::vector<dom::Node> children;
    for (const dom::Node& c : notations.children())
      if (c.nodeType() == dom::NodeType::Element) children.push_back(c);
    for (const dom::Node& child : children) {
      Skipping(part, child, [&] {
        const std::string tag = child.tagName();
        if (tag == "articulations") {
          LoadArticulations(run, entry, child, part, stem, noteNumber > 1);
        } else if (tag == "ornaments") {
          LoadOrnaments(run, entry, child, part, staff, stem, noteNumber > 1);
        } else if (tag == "technical") {
          LoadTechnical(run, entry, child, part, staff, stem, noteNumber);
        } else if ((tag == "fermata" || tag == "arpeggiate") && noteNumber > 1 && OnEarlierChordNote(child)) {
          // one of each on the entry
        } else if (tag == "fermata") {
          const std::string placement = child.getAttribute("type") == "inverted" ? "below" : "above";
          WriteArticulation(run, entry, ArticulationFor(run, part, child, "fermata", ""), placement, stem);
        } else if (tag == "arpeggiate") {
          const std::optional<std::string> direction = child.getAttribute("direction");
          const std::string number = direction
                                         ? ArticulationFor(run, part, child, "arpeggiate " + *direction, "arpeggiate")
                                         : ArticulationFor(run, part, child, "arpeggiate", "");
          WriteArticulation(run, entry, number, "", stem);
        } else if (tag == "non-arpeggiate") {
          // The bracket stands at the chord's bottom and top notes; the
          // host's articulations hold arpeggios but no such bracket, which
          // is named once a chord.
          if (noteNumber == 1 || !OnEarlierChordNote(child, true))
            SkipMark(loading::MarkAt(part, tag), "the host holds no bracket against arpeggiating a chord",
                     Many([](long n) {
                       return "the host holds no bracket against arpeggiating a chord; the part's " +
                              std::to_string(n) + " brackets against arpeggiating are left out";
                     }));
        } else if (tag == "accidental-mark") {
          // An accidental mark of the note itself (no ornament's) is the
          // same sign as an ornament's, held as its articulation.
          if (noteNumber == 1 || !OnEarlierChordNote(child))
            WriteArticulation(run, entry, ArticulationFor(run, part, child, ArticulationName(child), ""),
                              Placement(child), stem);
        } else if (tag == "dynamics") {
          // The chord's: one where several of its notes carry the same one.
          if (noteNumber == 1 || !OnEarlierChordNote(child)) LoadStaffExpression(run, entry, child, dom::Node(), part);
        } else if (tag == "other-notation") {
          // A symbol another program attaches to a note by its glyph's name
          // (a pedal sign, a segno): the host's marks of an entry hold none
          // such; named once a chord.
          if (noteNumber == 1 || !OnEarlierChordNote(child)) {
            // A part's symbols, named or not, are one line with their names.
            const std::string name = OtherNotationName(child);
            SkipMark(loading::MarkAt(part, "other-notation"),
                     "the host holds no symbol of another program's on a note" +
                         (name.empty() ? std::string() : "; " + name + " is left out"),
                     Many(
                         [](long n) {
                           return "the host holds no symbol of another program's on a note; the part's " +
                                  std::to_string(n) + " symbols of other programs are left out";
                         },
                         name.empty() ? std::string("without a name") : name, "other-notation"));
          }
        } else if (tag == "tied" && child.getAttribute("type") == std::optional<std::string>("let-ring")) {
          // A part that lets notes ring does so throughout: named once.
          SkipMark(loading::MarkAt(part, "tied let-ring"),
                   "the host's ties join a note to the next of its pitch and hold no tie left to ring; it is left "
                   "out",
                   Many([](long n) {
                     return "the host's ties join a note to the next of its pitch and hold no tie left to ring; the "
                            "part's " +
                            std::to_string(n) + " ties left to ring are left out";
                   }));
        } else if (tag == "slur") {
          run.Later->LoadSlur(run, entry, child, part, staff, stem);
        } else if (tag == "glissando" || tag == "slide") {
          run.Later->LoadShapeDataNotehead(run, entry, child, part, staff, NoteIdAt(entry, noteNumber));
        }
      });
    }
  });
}

namespace {

// A fermata held as a measure-attached fermata of `staff` at `position`:
// upright above the staff, inverted below it.
void HoldFermata(Run& run, const dom::Node& fermata, XmlPart& part, std::int16_t staff, std::int32_t position) {
  const std::string placement = fermata.getAttribute("type") == "inverted" ? "below" : "above";
  run.Later->LoadScoreExpression(run, fermata, dom::Node(), staff, position, placement, 0, part);
}

}  // namespace

void LoadNotationsWithoutEntry(Run& run, const dom::Node& note, XmlPart& part, std::int16_t staff,
                               std::int32_t position) {
  Guard("FromXml LoadNotations error ", Code(0x800403FE), [&] {
    const std::string why =
        "the whole-measure rest alone on its staff is no entry of the host, which holds no such mark without one";
    for (const dom::Node& notations : model::childElements(note, "notations")) {
      for (const dom::Node& child : model::elementChildren(notations)) {
        const std::string tag = child.tagName();
        if (tag == "fermata") {
          HoldFermata(run, child, part, staff, position);
        } else if (tag == "articulations" || tag == "ornaments" || tag == "technical") {
          for (const dom::Node& mark : model::elementChildren(child)) {
            // The part's tremolos are named together, this one with them.
            if (mark.isElement("tremolo"))
              NameTremolo(run, part, mark);
            else
              SkipMark(loading::MarkAt(part, mark.tagName()), why);
          }
        } else if (tag == "slur") {
          // Its other half, which has an entry, is left out too, naming it.
          LoadSlurWithoutEntry(run, child, part, staff, position, why);
        } else {
          SkipMark(loading::MarkAt(part, tag), why);
        }
      }
    }
  });
}

void NameUnreadDirections(const dom::Node& direction, const XmlPart& part) {
  // The kinds the measure's direction step reads, each to an expression or
  // a shape of the host.
  static constexpr std::string_view kRead[] = {"words", "rehearsal", "dynamics", "metronome", "coda",
                                               "segno", "pedal", "eyeglasses", "other-direction",
                                               "octave-shift", "wedge", "dashes", "bracket"};
  for (const dom::Node& type : model::childElements(direction, "direction-type"))
    for (const dom::Node& mark : model::elementChildren(type))
      if (std::find(std::begin(kRead), std::end(kRead), mark.tagName()) == std::end(kRead))
        SkipMark(loading::MarkAt(part, mark.tagName()), "the host's expressions and shapes hold no such direction");
}

void NameFiguredBass(const dom::Node& figuredBass, const XmlPart& part) {
  const long figures = static_cast<long>(model::childElements(figuredBass, "figure").size());
  if (figures == 0) return;
  loading::SkipCountedInPart(
      part, "figured-bass",
      [](long n) {
        return "the host holds no figured bass: the part's " + loading::Counted(n, "figure is", "figures are") +
               " left out";
      },
      figures);
}

void NameUnheldOfNote(Run&, const dom::Node& note, const XmlPart& part) {
  if (note.hasAttribute("dynamics"))
    loading::SkipCountedInPart(part, "note dynamics", [](long n) {
      return "a note's own loudness is not imported; the part's " +
             loading::Counted(n, "note that gives one plays", "notes that give one play") + " without it";
    });
  // The host draws every grace note at its grace size; one the score asks
  // for at full size keeps its time and pitch, drawn smaller.
  if (loading::Attribute(model::childElement(note, "type"), "size") == "full" && model::childElement(note, "grace") &&
      !model::childElement(note, "cue"))
    loading::HoldCountedInPart("grace full", part, [](long n) {
      return "the host draws a grace note at its grace size; the part's " +
             loading::Counted(n, "grace note of full size is", "grace notes of full size are") + " drawn at it";
    });
  const dom::Node head = model::childElement(note, "notehead");
  if (!head || IsHostNotehead(head.text())) return;
  const std::string kind = "\"" + head.text() + "\"";
  SkipMark(loading::MarkAt(part, "notehead"),
           "no notehead of the host stands for " + kind + "; it is left out on the part's one note that has one",
           Many(
               [](long n) {
                 return "no notehead of the host stands for these kinds; it is left out on the part's " +
                        std::to_string(n) + " notes that have one";
               },
               kind));
}

void NameBarlineInsideMeasure(Run&, const dom::Node& barline, const XmlPart& part) {
  if (!model::attributeIs(barline, "location", "middle") ||
      rt::trim(model::childText(barline, "bar-style"), rt::kWhiteSpace) == "none")
    return;
  loading::SkipCountedInPart(
      part, "barline", [](long n) {
        return "the host draws no barline inside a measure; the part's " +
               loading::Counted(n, "barline there (location \"middle\") is", "barlines there (location \"middle\") are") +
               " left out";
      });
}

void LoadBarlineMarks(Run& run, const dom::Node& barline, XmlPart& part, std::int32_t end) {
  Guard("FromXml LoadNotations error ", Code(0x800403FE), [&] {
    const std::string location = loading::Attribute(barline, "location");
    for (const dom::Node& mark : model::elementChildren(barline)) {
      const std::string tag = mark.tagName();
      if (tag == "fermata") {
        if (location.empty() || location == "right")
          HoldFermata(run, mark, part, 1, end);
        else
          SkipMark(loading::MarkAt(part, "fermata"),
                   "the host holds a fermata at the measure's end, not on its " + location + " barline");
      } else if (tag == "segno" || tag == "coda" || tag == "wavy-line") {
        SkipMark(loading::MarkAt(part, tag), "the host draws no sign or line on a barline");
      }
    }
  });
}

}  // namespace trelmont::importing
