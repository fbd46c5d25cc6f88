// Expressions: score expressions (assigned to a measure position) and staff
// expressions (assigned to an entry) as directions, notations or bare
// sounds, from the catalogue's classification of each text expression
// definition and the playback of shape expressions.
#include <string>
#include <utility>

#include "common/expression_playback.hpp"
#include "common/finale_com.hpp"
#include "common/skipped_marks.hpp"
#include "export/elements.hpp"
#include "export/expressions.hpp"
#include "export/texts.hpp"
#include "export/note_stream.hpp"
#include "model/answered.hpp"
#include "model/text_expressions.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/expressions.hpp"
#include "records/placements.hpp"
#include "records/text_blocks.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

// A definition that the document lacks: the expression is passed over.
const std::initializer_list<std::int32_t> kDefinitionAbsent = {
    answers::TextExpressionAbsent, answers::TextExpression2004Absent, answers::ShapeExpressionAbsent,
    answers::ShapeExpression2004Absent, answers::TextBlockAbsent, answers::TextBlock2004Absent};

// Loads an expression's definition through `load`; a definition the document
// lacks costs that expression only, with a log line naming the place.
template <typename F>
bool DefinitionFound(const XmlPart& part, std::int16_t number, F&& load) {
  // Answered gives false when the load ends in one of the listed codes. Callers then give up this
  // one expression, so whatever the loader was to fill must not be used after a false result.
  if (model::Answered(kDefinitionAbsent, std::forward<F>(load))) return true;
  SkipMark({std::to_string(part.Number()), std::to_string(part.Measure()), "direction"},
           "the document lacks expression definition " + std::to_string(number));
  return false;
}

// Converts Finale units to tenths of a staff space by dividing by 2.4, so 24 units become 10
// tenths and -12 become -5.
std::int16_t Tenths(double units) { return rt::toInt16(units / 2.4); }

// Shapes are not drawn: only the definition's playback is read, so a shape expression can yield a
// sound but no direction. The version is set before Load, and a failed load is left to the
// caller's DefinitionFound.
dom::Node ShapePlayback(Run& run, std::int16_t number) {
  ShapeExpression definition;
  definition.FinaleVersion(run.FinaleVersion);
  definition.Load(number, 0);
  std::string key;
  return CreateExpressionPlayback(definition.Flag(), definition.Value(), definition.Auxdata1(), run.Score(), key);
}

dom::Node TextPlayback(Run& run, const TextExpression& definition) {
  std::string key;
  return CreateExpressionPlayback(definition.Flag(), definition.Value(), definition.Auxdata1(), run.Score(), key);
}

// Notes a written tempo and gives the sound's MIDI instrument the staff's
// expression instrument; a sound whose instrument the part does not know
// loses that instrument (and is dropped when nothing else is left).
dom::Node KeepSound(Run& run, dom::Node sound, XmlPart& part, std::int16_t staff) {
  // Null means the definition has no playback, and passes straight through so that callers need
  // not test first.
  if (!sound) return sound;
  if (sound.hasAttribute("tempo")) run.TempoWritten = true;
  if (dom::Node instrument = sound.selectSingleNode("midi-instrument")) {
    // Staff 0 means that no staff is given, and the instrument is then taken from the part's first
    // staff.
    const std::string id = part.ExpressionInstruments(staff > 0 ? staff : std::int16_t{1});
    if (!id.empty()) {
      instrument.setAttribute("id", id);
    } else {
      sound.removeChild(instrument);
      // Without its instrument a sound may be an empty element, which would say nothing. Null
      // makes the callers leave it out, while one that still has an attribute such as tempo is
      // kept.
      if (!sound.firstChild() && sound.attributes().empty()) return {};
    }
  }
  return sound;
}

// Catalogue entries are shared by every assignment of the same definition. Appending an entry's
// own node would move it out of the catalogue, and KeepSound may alter the sound, so each use
// works on a deep copy.
dom::Node CloneOf(const dom::Node& n) { return n ? n.cloneNode(true) : dom::Node(); }

// A text the document hides wholly shows nothing (its caller has found no
// element to write), so no direction is written for it (its playback still
// is): the log names the first of a part's such
// texts, so that their words are not lost unseen.
void NameHiddenText(Run& run, const XmlPart& part, const XmlTextExpression& entry) {
  const std::shared_ptr<TextExpression>& definition = entry.Expression();
  if (!definition || (definition->Flag() & TextExpression::kTextHidden) == 0 || entry.MusicFont()) return;
  if (entry.Text().empty()) return;
  // The insert succeeds once per part number. It comes after the tests above so that a text with
  // nothing to report does not use up the part's single log line.
  if (!run.HiddenTextsNamed.insert(part.Number()).second) return;
  std::string text = entry.Text();
  // 2002 and 2003 hide the part in angle brackets: here the whole text.
  if (text.size() >= 2 && text.front() == '<' && text.back() == '>') text = text.substr(1, text.size() - 2);
  SkipMark({std::to_string(part.Number()), std::to_string(part.Measure()), "words"},
           "the document hides the text \"" + text +
               "\", and the score's words always show; the part's hidden texts are not written");
}

// The words of an expression the catalogue could not classify, as a
// direction, or null.
dom::Node UnclassifiedDirection(Run& run, TextExpression& definition) {
  TextBlock block;
  block.FinaleVersion(run.FinaleVersion);
  // A missing text block gives null instead of an error, so the caller can still write the
  // expression's playback.
  if (!model::Answered({answers::TextBlockAbsent, answers::TextBlock2004Absent},
                       [&] { block.Load(definition.TextIDKey(), 0); }))
    return {};
  dom::Node direction = NewElement(run.Score(), "direction");
  // A result of 0 means that no direction type was written, and the empty direction is thrown away
  // here instead of reaching the score.
  if (LoadTextDirectionTypes(run, direction, block.Text(), block.TextTag(), dom::Node(), &definition) == 0) return {};
  return direction;
}

}  // namespace

// Looks in the run's catalogue first and reads the definition only when it is not there. The entry
// is added after FromFinale succeeds, so a failed load leaves nothing behind and the next use
// tries again. The pointer is shared: clone its nodes before putting them in the score.
std::shared_ptr<XmlTextExpression> TextExpressionEntry(Run& run, std::int16_t number) {
  if (auto entry = run.TextExpressions.Item(std::to_string(number))) return entry;
  auto entry = std::make_shared<XmlTextExpression>();
  entry->FromFinale(number, run.Score(), run.FinaleVersion);
  run.TextExpressions.Add(entry);
  return entry;
}

dom::Node LoadScoreExpression(Run& run, ScoreExpression& a, XmlPart& part, std::int16_t slot, bool& beforeFirstNote,
                              std::int16_t staff) {
  // Reset before any work, so the early returns and errors below leave the caller with false.
  beforeFirstNote = false;
  return Guard("ToXml LoadScoreExpression error ", Code(0x800403CE), [&]() -> dom::Node {
    const std::int16_t flag = a.Flag();
    dom::Node direction;
    dom::Node sound;
    if (flag & ScoreExpression::kShape) {
      if (!DefinitionFound(part, a.Dynumber(), [&] { sound = ShapePlayback(run, a.Dynumber()); })) return {};
    } else {
      std::shared_ptr<XmlTextExpression> entry;
      if (!DefinitionFound(part, a.Dynumber(), [&] { entry = TextExpressionEntry(run, a.Dynumber()); })) return {};
      std::int32_t v = a.Lineadd();
      // Only a negative offset moves the mark sideways. A positive one counts as a time in the
      // measure, as the fermata test below shows, and gives no shift: 1024 becomes 0, while -36
      // stays and later gives -15 tenths.
      std::int32_t h = a.Posadd() > 0 ? 0 : a.Posadd();
      if (run.FinaleVersion >= 2004 && entry->Expression()) v += entry->Expression()->GetDefaultMeasY();
      if (flag & ScoreExpression::kSeparatePlacements) {
        SepScoreExpressionPlac placement;
        // Separate placements are numbered from 0 and read until one is absent. The first that
        // matches both the staff's instrument and the measure adds its offsets, and the rest are
        // ignored.
        const std::int16_t instrument = FxSlotToInst(slot, 0);
        for (std::int16_t i = 0;
             model::Answered({answers::SepScoreExpressionPlacAbsent}, [&] { placement.Load(a.Cmper(), i); }); ++i)
          if (placement.Instno() == instrument && placement.Measure() == a.IndivPos()) {
            v += placement.Y1add();
            // The sideways offset counts only when both values point left: -12 and -24 give -36,
            // but with h at 0 it stays 0.
            if (placement.X1add() < 0 && h < 0) h += placement.X1add();
            break;
          }
      }
      const std::string placement = v >= 0 ? "above" : "below";
      const dom::Node element = entry->Element();
      // The height is written relative to the default for this element and side. With v at 60 and
      // a default of 36, the difference of 24 gives 10 tenths.
      const std::int16_t dy = Tenths(static_cast<double>(v) - DefaultYPosition(element, placement));
      const std::int16_t dx = Tenths(h);
      // From 2004 on, an empty name marks a definition the catalogue could not classify. Its words
      // and playback are then built afresh from the definition, so no clone is needed.
      if (entry->Name().empty() && run.FinaleVersion >= 2004) {
        if (!entry->Expression()) return {};
        direction = UnclassifiedDirection(run, *entry->Expression());
        if (direction) {
          direction.setAttribute("placement", placement);
          if (staff > 0) AppendElement(direction, "staff", std::to_string(staff));
        }
        sound = TextPlayback(run, *entry->Expression());
      } else if (!element) {
        NameHiddenText(run, part, *entry);
        sound = CloneOf(entry->Sound());
      } else {
        const std::string tag = element.nodeName();
        if (tag == "fermata") {
          // A fermata of the measure stands on the note at its time, or on
          // the right barline where it stands at the measure's end.
          const bool atEnd = a.Posadd() > 0 && a.Posadd() >= FxGetMeasureDuration(FxSlotToInst(slot, 0), a.Cmper());
          // In a measure lasting 4096, an offset of 4096 gives a barline and 3072 gives notations.
          // Returning here skips the playback steps below, so beforeFirstNote stays false.
          dom::Node holder = NewElement(run.Score(), atEnd ? "barline" : "notations");
          holder.appendChild(element.cloneNode(true));
          return holder;
        }
        if (tag == "ornaments" || tag == "articulations") {
          dom::Node notations = NewElement(run.Score(), "notations");
          notations.appendChild(element.cloneNode(true));
          return notations;
        }
        direction = NewElement(run.Score(), "direction");
        dom::Node clone = AppendElement(direction, "direction-type").appendChild(element.cloneNode(true));
        // Shifts under 5 tenths are dropped as too small to matter. Horizontally only the left is
        // tested, because h is never above 0.
        if (dy >= 5 || dy <= -5) clone.setAttribute("relative-y", std::to_string(dy));
        if (dx <= -5) clone.setAttribute("relative-x", std::to_string(dx));
        direction.setAttribute("placement", placement);
        // MusicXML fixes the order of a direction's children: direction-type, then staff, then
        // sound. That is why the sound is appended only at the end.
        if (staff > 0) AppendElement(direction, "staff", std::to_string(staff));
        sound = CloneOf(entry->Sound());
      }
    }
    sound = KeepSound(run, sound, part, staff);
    // Set only when a sound survives KeepSound, so a silent direction leaves it false.
    if (sound) beforeFirstNote = (flag & ScoreExpression::kAfterMeasureStart) == 0;
    if (direction) {
      if (sound) direction.appendChild(sound);
      return direction;
    }
    return sound;
  });
}

void LoadStaffExpression(Run& run, dom::Node measure, dom::Node note, dom::Node notations, std::int32_t entnum,
                         XmlPart& part, std::int16_t staff) {
  GuardSaving(
      "ToXml LoadStaffExpression error ", Code(0x8004044A),
      [&] {
        StaffExpression assignment;
        // Assignments are numbered from 0 for each entry, and the first absent one ends the loop.
        for (std::int16_t i = 0;
             model::Answered({answers::StaffExpressionAbsent}, [&] { assignment.Load(entnum, i); }); ++i) {
          std::int32_t h = assignment.Posadd();
          std::int32_t v = assignment.Lineadd();
          dom::Node direction;
          dom::Node sound;
          if (!(assignment.Flag() & StaffExpression::kText)) {
            // A definition the document lacks passes this expression over;
            // the entry's later expressions are still written.
            if (!DefinitionFound(part, assignment.Dynumber(), [&] { sound = ShapePlayback(run, assignment.Dynumber()); }))
              continue;
          } else {
            std::shared_ptr<XmlTextExpression> entry;
            if (!DefinitionFound(part, assignment.Dynumber(),
                                 [&] { entry = TextExpressionEntry(run, assignment.Dynumber()); }))
              continue;
            if (run.FinaleVersion >= 2004) {
              // The unclassified branch below dereferences the definition without another test, so
              // it relies on this check.
              if (!entry->Expression())
                throw rt::Error(91, "KestrinRuntime", "Object variable or With block variable not set");
              h += entry->Expression()->GetDefaultNoteX();
              v += entry->Expression()->GetDefaultNoteY();
            }
            const dom::Node element = entry->Element();
            if (entry->Name().empty() && run.FinaleVersion >= 2004) {
              direction = UnclassifiedDirection(run, *entry->Expression());
              sound = TextPlayback(run, *entry->Expression());
            } else if (!element) {
              NameHiddenText(run, part, *entry);
              sound = CloneOf(entry->Sound());
            } else {
              const std::string tag = element.nodeName();
              dom::Node clone = element.cloneNode(true);
              dom::Node target = clone;
              if (tag == "dynamics" || tag == "fermata" || tag == "ornaments" || tag == "articulations") {
                // Marks that belong to the note go into its notations. Direction and sound stay
                // null on this path, so nothing is inserted in front of the note.
                notations.appendChild(clone);
                if (tag == "dynamics") clone.setAttribute("placement", v >= 0 ? "above" : "below");
                // These two are only containers without a position of their own, so the shift goes
                // on the first mark inside. The target is null if there is none.
                if (tag == "ornaments" || tag == "articulations") target = clone.selectSingleNode("*");
              } else {
                direction = NewElement(run.Score(), "direction");
                AppendElement(direction, "direction-type").appendChild(clone);
                // In a two-staff part the pedal is written on staff 2, whichever staff carries the
                // entry.
                if (staff > 0)
                  AppendElement(direction, "staff",
                                tag == "pedal" && part.Staves() == 2 ? std::string("2") : std::to_string(staff));
                sound = CloneOf(entry->Sound());
                direction.setAttribute("placement", v >= 0 ? "above" : "below");
              }
              const std::int16_t dx = Tenths(h);
              // Unlike score expressions, any shift that is not 0 after conversion is written, to
              // the right as well as to the left.
              if (tag != "fermata" && dx != 0 && target) target.setAttribute("relative-x", std::to_string(dx));
            }
          }
          sound = KeepSound(run, sound, part, staff);
          if (direction) {
            if (sound) direction.appendChild(sound);
            // Each item goes directly before the note, so several expressions on one entry keep
            // the order of their records.
            measure.insertBefore(direction, note);
          } else if (sound) {
            measure.insertBefore(sound, note);
          }
        }
      },
      [&](const rt::Error& e) -> bool {
        // An error from another source is raised again with the entry number, keeping the old
        // number and description in its text.
        if (e.source() != kSource)
          Fail(Code(0x8004044A), "ToXml LoadStaffExpression error " + std::to_string(e.number()) + " during entry " +
                                     std::to_string(entnum) + ": " + e.description());
        return false;
      });
}

}  // namespace trelmont::exporting
