// Articulations: every articulation record of an entry as notations of the
// note (articulations, ornaments, technical marks, dynamics, fermatas,
// arpeggios, accidental marks) or as a `direction` in front of it. Each
// definition is classified once a run; every use clones its templates.
#include <memory>
#include <string>
#include <vector>

#include "export/elements.hpp"
#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/articulations.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

namespace {

using answers::Code;

// The cache key is the definition number in decimal. A new articulation is added only after Create
// returns, so one that throws leaves nothing behind and the next use of the number tries again.
std::shared_ptr<XmlArticulation> Classified(Run& run, std::int16_t number) {
  if (auto known = run.Articulations.Item(std::to_string(number))) return known;
  auto made = std::make_shared<XmlArticulation>();
  made->Create(number, run.Score());
  run.Articulations.Add(made);
  return made;
}

// An empty placement leaves the attribute out instead of writing it blank.
void Place(dom::Node element, const std::string& placement) {
  if (!placement.empty()) element.setAttribute("placement", placement);
}

// Serves one entry: Write takes its records in order, then Finish runs once. State carries over
// between records, because an accidental mark may come before the ornament it belongs with.
class ArticulationWriter {
 public:
  ArticulationWriter(Run& run, dom::Node notations, const std::string& stem, XmlPart& part, std::int16_t staff)
      : run_(run), notations_(notations), stem_(stem), part_(part), staff_(staff) {}

  void Write(const Articulation& record) {
    const auto catalogued = Classified(run_, record.Imrkdef());
    // A definition classified without an element has nothing to show, so its record is skipped.
    if (!catalogued->Element()) return;
    dom::Node element = catalogued->Element().cloneNode(true);
    const std::string tag = element.nodeName();
    const auto& definition = *catalogued->Definition();
    const auto mode = static_cast<std::int16_t>(definition.Placement());
    // The offsets of record and definition are added in 32 bits, so 32767 + 1 reaches checked16 as
    // 32768 and not as a wrapped negative number.
    const std::int16_t x = rt::checked16(std::int32_t{record.Posadd()} + definition.Xoffset());
    const std::int16_t y = rt::checked16(std::int32_t{record.Noteadd()} + definition.Yoffset());
    const bool flip = ArticulationFlipped(mode, y);
    // The fresh element replaces the clone, while tag keeps saying "turn" and the parent stays
    // that of the catalogued definition.
    if (tag == "turn" && x >= kDelayedTurnOffset) element = NewElement(run_.Score(), "delayed-turn");
    std::string placement = tag == "arpeggiate" ? std::string() : run_.Stemming.ConvertPlacement(mode, flip, stem_);
    // A rest has no stem to give the side of a mark of the notehead or stem
    // side: it stands above the rest unless flipped below (an inverted
    // fermata).
    if (tag != "arpeggiate" && stem_.empty() && (mode == 0 || mode == 1)) placement = flip ? "below" : "above";
    dom::Node second = catalogued->Element2() ? catalogued->Element2().cloneNode(true) : dom::Node();

    const std::string& parent = catalogued->Parent();
    if (parent == "notations") {
      for (dom::Node e : {element, second}) {
        if (!e) continue;
        // A fermata tells its side by its type, not by a placement attribute; with any other
        // placement it gets neither.
        if (e.nodeName() == "fermata") {
          if (placement == "below") e.setAttribute("type", "inverted");
          if (placement == "above") e.setAttribute("type", "upright");
        } else {
          Place(e, placement);
        }
        notations_.appendChild(e);
      }
    } else if (parent == "direction-type") {
      Direction(element, second, tag, placement);
    } else if (parent == "accidental-mark") {
      Place(element, placement);
      // Before this writer has placed an ornament, the mark has no wrapper to go into and waits in
      // heldMarks_.
      if (ornaments_)
        ornaments_.appendChild(element);
      else
        heldMarks_.push_back(element);
    } else if (parent == "dynamics") {
      // Each mark gets a dynamics element of its own, unlike the wrappers below, which later
      // records share.
      dom::Node dynamics = NewElement(run_.Score(), "dynamics");
      Place(dynamics, placement);
      dynamics.appendChild(element);
      notations_.appendChild(dynamics);
    } else {
      dom::Node wrapper = model::childElement(notations_, parent);
      const bool made = !wrapper;
      if (made) wrapper = NewElement(run_.Score(), parent);
      Place(element, placement);
      wrapper.appendChild(element);
      if (second) {
        Place(second, placement);
        wrapper.appendChild(second);
      }
      // Held marks follow the ornament that opens the wrapper: the records mark, trill, mark end
      // up as trill, mark, mark.
      if (made && parent == "ornaments") {
        for (dom::Node& held : heldMarks_) wrapper.appendChild(held);
        heldMarks_.clear();
      }
      // An existing wrapper moves to the end.
      notations_.appendChild(wrapper);
      if (parent == "ornaments") ornaments_ = wrapper;
    }
  }

  // An accidental mark that no ornament of the entry takes is the note's
  // own (an editorial accidental above or below it).
  void Finish() {
    // Must run after the last Write, since a later ornament could still take the held marks.
    for (dom::Node& held : heldMarks_) notations_.appendChild(held);
    heldMarks_.clear();
  }

 private:
  // Needs notations already attached to its note, and the note to its measure, because both are
  // reached through parentNode.
  void Direction(dom::Node element, dom::Node second, const std::string& tag, const std::string& placement) {
    dom::Node note = notations_.parentNode();
    dom::Node measure = note.parentNode();
    dom::Node direction = NewElement(run_.Score(), "direction");
    Place(direction, placement);
    AppendElement(direction, "direction-type").appendChild(element);
    if (second) AppendElement(direction, "direction-type").appendChild(second);
    if (staff_ > 0) {
      // A pedal mark without a second element goes to staff 2 of a two-staff part, whichever staff
      // the entry is on. A staff number of 0 writes no staff element at all.
      const bool lowerPedal = tag == "pedal" && !second && part_.Staves() == 2;
      AppendElement(direction, "staff", lowerPedal ? "2" : std::to_string(staff_));
    }
    // This lands in front of the note only while the note is the measure's last child. Several
    // directions of one entry keep the order of their records.
    measure.insertBefore(direction, measure.lastChild());
  }

  Run& run_;
  dom::Node notations_;
  // Held by reference, so the caller's string must outlive the writer.
  const std::string& stem_;
  XmlPart& part_;
  std::int16_t staff_;
  dom::Node ornaments_;
  std::vector<dom::Node> heldMarks_;
};

}  // namespace

void LoadArticulation(Run& run, dom::Node notations, std::int32_t entnum, const std::string& stem, XmlPart& part,
                      std::int16_t staffNumber) {
  GuardLogging(
      "ToXml LoadArticulation error ", Code(0x800403CA),
      [&](const rt::Error& e) {
        return "ToXml LoadArticulation error " + std::to_string(e.number()) + " during entry " + std::to_string(entnum) +
               ": " + e.description();
      },
      [&] {
        ArticulationWriter writer(run, notations, stem, part, staffNumber);
        // Records are numbered from 0 without gaps: the first number answered as absent ends the
        // loop, and an entry with none writes nothing.
        for (std::int16_t i = 0;; ++i) {
          Articulation record;
          if (!model::Answered({answers::ArticulationAbsent}, [&] { record.Load(entnum, i); })) break;
          writer.Write(record);
        }
        writer.Finish();
      });
}

}  // namespace trelmont::exporting
