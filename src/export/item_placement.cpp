// Measure-item placement: the items of a staff slot's list that are due at
// the measure writer's position, taken from the front of the list and
// turned into the elements that stand there. Items come out in list order;
// one that is not due yet holds back those behind it.
#include <string>

#include "export/elements.hpp"
#include "export/spanners.hpp"
#include "export/expressions.hpp"
#include "export/texts.hpp"
#include "export/note_stream.hpp"
#include "model/measure_items.hpp"
#include "records/answers.hpp"
#include "records/expressions.hpp"
#include "records/measure_texts.hpp"
#include "records/repeats.hpp"
#include "records/shapes.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

// An item is placed before an entry that starts at most this many EDU
// before it, and that does not end by then.
constexpr std::int32_t kLookahead = 48;
// Offsets shorter than this are placement noise.
constexpr std::int32_t kDeadZone = 48;

dom::Node LoadMeasureItem(Run& run, const MeasureItem& item, XmlPart& part, std::int16_t slot, bool& beforeFirstNote,
                          std::int16_t staff) {
  return Guard("ToXml LoadMeasureItem error ", Code(0x800404A8), [&]() -> dom::Node {
    beforeFirstNote = false;
    const std::string& type = item.ItemType();
    if (type == "Sx") {
      SmartShape shape;
      shape.FinaleVersion(run.FinaleVersion);
      shape.Load(item.Cmper(), 0);
      return LoadMeasureShape(run, shape, item.Inci() > 0, staff, item.Measure(), item.Edu());
    }
    if (type == "DY") {
      ScoreExpression assignment;
      assignment.Load(item.Cmper(), item.Inci());
      return LoadScoreExpression(run, assignment, part, slot, beforeFirstNote, staff);
    }
    if (type == "RU") {
      TextRepeat repeat;
      repeat.Load(item.Cmper(), item.Inci());
      return LoadTextRepeat(run, repeat, staff);
    }
    if (type == "mt") {
      MeasureText text;
      text.Load(item.Cmper(), item.Measure(), item.Inci());
      return LoadMeasureText(run, text, staff);
    }
    return {};
  });
}

// Puts `offset` into the direction in front of its first footnote, level,
// voice, staff or sound.
void InsertOffset(Run& run, dom::Node direction, std::int32_t offset) {
  dom::Node element = NewElement(run.Score(), "offset", std::to_string(offset));
  for (dom::Node n = direction.firstChild(); n; n = n.nextSibling()) {
    if (n.nodeType() != dom::NodeType::Element) continue;
    const std::string name = n.nodeName();
    if (name == "footnote" || name == "level" || name == "voice" || name == "staff" || name == "sound") {
      direction.insertBefore(element, n);
      return;
    }
  }
  direction.appendChild(element);
}

// Whether an item at `edu` is due before the entry at `position` lasting
// `span`. An item at or before the entry's start always is; one a little
// later is due only while the entry still sounds there: an entry that ends
// at or before the item's time is not the item's (an octave shift starting
// or stopping after a 128th would take that note with it).
bool Due(std::int32_t edu, std::int32_t position, std::int32_t span) {
  return position >= edu || (position >= edu - kLookahead && position + span > edu);
}

}  // namespace

void LoadMeasureItems(Run& run, std::int16_t measure, std::int32_t position, std::int32_t span, XmlPart& part,
                      std::int16_t slot, std::int16_t staff, ItemOutputs& out, bool flush) {
  out = ItemOutputs{};
  Guard("ToXml LoadMeasureItems error ", Code(0x800404AA), [&] {
    EndStaffStates(run, measure, staff);
    if (slot < 1 || static_cast<std::size_t>(slot) > run.ItemCursor.size()) return;
    std::int32_t& cursor = run.ItemCursor[static_cast<std::size_t>(slot - 1)];
    const MeasureItems& list = *run.MeasureItems[static_cast<std::size_t>(slot - 1)];
    while (cursor > 0) {
      const std::shared_ptr<MeasureItem> item = list.Item(cursor);
      if (!item || item->Measure() != measure) return;
      if (!flush && !Due(item->Edu(), position, span)) return;
      bool flagged = false;
      dom::Node element = LoadMeasureItem(run, *item, part, slot, flagged, staff);
      if (element) {
        const std::string name = element.nodeName();
        if (name == "sound" || name == "direction") {
          (flagged ? out.flaggedDirections : out.directions).push_back(element);
          if (name == "direction" && item->Edu() > 0) {
            const std::int32_t offset = flagged ? item->Edu() : item->Edu() - position;
            if (offset <= -kDeadZone || offset >= kDeadZone) InsertOffset(run, element, offset);
          }
        } else if (name == "notations") {
          // A trill line ends just before the note it stops at (the import
          // ends it nine tenths of the way there), so its stop marks the
          // entry due here even when it came due inside the entry before.
          const bool lineStop = item->ItemType() == "Sx" && item->Inci() > 0;
          const bool earlier = !flush && !lineStop && item->Edu() < position - kLookahead;
          dom::Node& target = earlier ? out.earlierNotations : out.notations;
          if (!target) {
            target = element;
          } else {
            while (dom::Node child = element.firstChild()) target.appendChild(element.removeChild(child));
          }
        }
      }
      if (++cursor > list.Count()) cursor = 0;
    }
  });
}

}  // namespace trelmont::exporting
