// Measure-item placement: the items of a staff slot's list that are due at
// the measure writer's position, taken from the front of the list and
// turned into the elements that stand there. Items come out in list order;
// one that is not due yet holds back those behind it, but for the stops of
// spanners that a layer's end takes for the layer holding their start. A
// direction built for another layer (a spanner's stop, for its start's; a
// mark on a later layer's note, for that one) waits there in time order.
#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// A trill line's stop is placed before an entry that starts at most this
// many EDU before it, and that does not end by then.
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
// `span`: the entry it falls in or on. An item at or before the entry's
// start always is (no entry before took it); one inside the entry is too,
// unless it lies within the dead zone before the entry's end, where it
// stands on the next entry. A direction then goes before the note that
// sounds at its time, with a positive offset where it is not at that
// note's start, never after it with a negative one: a reader that places a
// direction at the next note shows it on its own note, not one note late.
bool Due(std::int32_t edu, std::int32_t position, std::int32_t span) {
  return edu <= position || edu < std::int64_t{position} + span - kDeadZone;
}

// A trill line ends just before the note it stops at (the import ends it
// nine tenths of the way there): its stop is due at that note, or at an
// entry that starts a little before it and still sounds there.
bool TrillStopDue(std::int32_t edu, std::int32_t position, std::int32_t span) {
  return position >= edu || (position >= edu - kLookahead && std::int64_t{position} + span > edu);
}

// The first layer written after the current one where a note starts at
// `edu`, -1 for none: a mark there stands on that note (the host holds a
// place in whole EDU, a tuplet note's start rounded down alike), and is
// written before it rather than before a note of this layer with an
// offset, which a reader that places a direction at its next note shows
// on this layer's note.
std::int16_t LaterLayerWithNoteAt(const ItemLayers& layers, std::int32_t edu) {
  if (!layers.onsets || layers.current < 0) return -1;
  for (auto l = static_cast<std::size_t>(layers.current) + 1; l < layers.later.size(); ++l)
    if (layers.later[l] && std::binary_search((*layers.onsets)[l].begin(), (*layers.onsets)[l].end(), edu))
      return static_cast<std::int16_t>(l);
  return -1;
}

// Whether a trill line's end due at a grace note that stands before its
// note waits for that note: the host draws an end at that time over the
// note unless the shape places it over the grace notes before it, this
// one or an earlier one. `another`: a trill line's end before it waits,
// and those behind it keep their order.
bool TrillEndWaitsForNote(Run& run, const MeasureItem& item, const ItemLayers& layers, bool another) {
  if (layers.gracesToNote <= 0 || item.ItemType() != "Sx") return false;
  const std::optional<SmartShape>& shape = ReadShape(run, item.Cmper());
  if (!shape || !IsTrillLine(*shape)) return false;
  if (another) return true;
  const std::int16_t x = item.Inci() > 0 ? shape->StopEndPtX() : shape->StartEndPtX();
  return SmartShape::GracesBefore(x) < layers.gracesToNote;
}

bool IsTrillStop(Run& run, const MeasureItem& item) {
  if (item.ItemType() != "Sx" || item.Inci() == 0) return false;
  const std::optional<SmartShape>& shape = ReadShape(run, item.Cmper());
  return shape && IsTrillLine(*shape);
}

// Puts a built `direction` or `sound` into the outputs, a direction with
// the offset of its item at `edu` from where it stands.
void PlaceDirection(Run& run, ItemOutputs& out, dom::Node element, std::int32_t edu, std::int32_t position,
                    bool flagged) {
  out.directions.push_back({element, flagged});
  if (element.nodeName() != "direction" || edu <= 0) return;
  const std::int32_t offset = flagged ? edu : edu - position;
  if (offset <= -kDeadZone || offset >= kDeadZone) InsertOffset(run, element, offset);
}

}  // namespace

void LoadMeasureItems(Run& run, std::int16_t measure, std::int32_t position, std::int32_t span, XmlPart& part,
                      std::int16_t slot, std::int16_t staff, ItemOutputs& out, bool flush, const ItemLayers& layers) {
  out = ItemOutputs{};
  Guard("ToXml LoadMeasureItems error ", Code(0x800404AA), [&] {
    EndStaffStates(run, measure, staff);
    if (slot < 1 || static_cast<std::size_t>(slot) > run.ItemCursor.size()) return;
    const auto s = static_cast<std::size_t>(slot - 1);
    if (run.ItemsTakenAhead.size() < run.ItemCursor.size()) {
      run.ItemsTakenAhead.resize(run.ItemCursor.size());
      run.HeldStops.resize(run.ItemCursor.size());
      run.MarksForNote.resize(run.ItemCursor.size());
    }
    std::set<std::int32_t>& ahead = run.ItemsTakenAhead[s];
    std::array<std::deque<Run::HeldStop>, 4>& held = run.HeldStops[s];
    // The directions held for this layer come where they are due, the rest
    // at its end (every one at the flush); each layer's in time order.
    for (std::size_t l = 0; l < held.size(); ++l) {
      std::deque<Run::HeldStop>& waiting = held[l];
      const bool current = static_cast<std::int16_t>(l) == layers.current;
      while (!waiting.empty() &&
             (flush || (current && (layers.layerEnd || Due(waiting.front().edu, position, span))))) {
        PlaceDirection(run, out, waiting.front().element, waiting.front().edu, position, false);
        waiting.pop_front();
      }
    }
    // The marks of a note held while its grace notes are written come at it.
    dom::Node& forNote = run.MarksForNote[s];
    if (forNote && (flush || (layers.gracesToNote == 0 && !layers.layerEnd))) {
      out.notations = forNote;
      forNote = dom::Node();
    }
    // A trill line's end left for the note after the grace notes holds back
    // the trill ends behind it.
    bool trillWaits = false;
    std::int32_t& cursor = run.ItemCursor[s];
    const MeasureItems& list = *run.MeasureItems[s];
    for (std::int32_t i = cursor; i > 0 && i <= list.Count(); ++i) {
      const std::shared_ptr<MeasureItem> item = list.Item(i);
      if (!item || item->Measure() != measure) break;
      if (ahead.count(i)) continue;
      const bool shape = item->ItemType() == "Sx";
      const auto started =
          shape && item->Inci() > 0 ? run.ShapeStartLayers.find(item->Cmper()) : run.ShapeStartLayers.end();
      const std::int16_t startLayer = started != run.ShapeStartLayers.end() ? started->second : std::int16_t{-1};
      if (layers.layerEnd) {
        // At a layer's end: the stops of the spanners it started, whatever
        // their time in the measure.
        if (startLayer < 0 || startLayer != layers.current) continue;
      } else if (!flush && !Due(item->Edu(), position, span)) {
        break;
      } else if (!flush && !TrillStopDue(item->Edu(), position, span) && IsTrillStop(run, *item)) {
        break;
      }
      if (!flush && !layers.layerEnd && TrillEndWaitsForNote(run, *item, layers, trillWaits)) {
        trillWaits = true;
        continue;
      }
      ahead.insert(i);
      bool flagged = false;
      dom::Node element = LoadMeasureItem(run, *item, part, slot, flagged, staff);
      if (!element) continue;
      const std::string name = element.nodeName();
      if (name == "sound" || name == "direction") {
        // A mark (a spanner's stop goes with its start) that this entry
        // does not start with, where a later layer starts a note, waits for
        // that note.
        const std::int16_t onNote = !flush && !flagged && item->Edu() != position && !(shape && item->Inci() > 0)
                                        ? LaterLayerWithNoteAt(layers, item->Edu())
                                        : std::int16_t{-1};
        if (onNote >= 0) {
          if (shape && name == "direction") run.ShapeStartLayers[item->Cmper()] = onNote;
          held[static_cast<std::size_t>(onNote)].push_back({item->Edu(), element});
          continue;
        }
        if (shape && name == "direction") {
          if (item->Inci() == 0 && layers.current >= 0) run.ShapeStartLayers[item->Cmper()] = layers.current;
          // A stop due in another layer waits for the one that holds its
          // start, where a reader of that voice closes the spanner.
          if (!flush && startLayer >= 0 && startLayer <= 3 && startLayer != layers.current &&
              layers.later[static_cast<std::size_t>(startLayer)]) {
            held[static_cast<std::size_t>(startLayer)].push_back({item->Edu(), element});
            continue;
          }
        }
        PlaceDirection(run, out, element, item->Edu(), position, flagged);
      } else if (name == "barline") {
        for (dom::Node child = element.firstChild(); child; child = child.nextSibling())
          run.BarlineFermatas.push_back(child);
      } else if (name == "notations") {
        // A trill line ends just before the note it stops at, so its stop
        // marks the entry due here even when it came due inside the entry
        // before.
        const bool lineStop = shape && item->Inci() > 0;
        const bool earlier = !flush && !lineStop && item->Edu() < position - kLookahead;
        // A mark of the measure at a grace note's time (a fermata) stands on
        // the note the grace notes come before, as the host draws it.
        const bool forTheNote = !flush && !earlier && !shape && layers.gracesToNote > 0;
        dom::Node& target = earlier ? out.earlierNotations : forTheNote ? forNote : out.notations;
        if (!target)
          target = element;
        else
          MergeNotations(target, element);
      }
    }
    // The cursor passes the items taken.
    while (cursor > 0 && ahead.erase(cursor) > 0)
      if (++cursor > list.Count()) cursor = 0;
  });
}

}  // namespace trelmont::exporting
