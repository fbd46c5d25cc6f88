// Ties and grace-note timing: which tie ends the written notes keep (a
// stop needs a start of its pitch before it, in this measure or the one
// before, on its own staff or, where that has none, on another), which
// way a tie bends, and how much of the following note a grace note takes in
// playback.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/pitches.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "records/answers.hpp"
#include "records/note_mods.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

using model::childElement;

// What a tie joins: the MIDI key of a pitched note, the display position of
// an unpitched one (a percussion note has no key in the score); "" for
// neither.
std::string TieKey(const dom::Node& note) {
  if (dom::Node pitch = childElement(note, "pitch")) return "p" + std::to_string(MidiNote(pitch));
  if (dom::Node unpitched = childElement(note, "unpitched"))
    return "u" + model::childText(unpitched, "display-step") + model::childText(unpitched, "display-octave");
  return {};
}

// Takes back a tie's stop from a written note: its `tie` and its notations'
// `tied`, and the `notations` that leaves empty.
void TakeBackStop(dom::Node note) {
  auto isStop = [](const dom::Node& n) { return model::attributeIs(n, "type", "stop"); };
  for (const dom::Node& tie : model::childElements(note, "tie"))
    if (isStop(tie)) note.removeChild(tie);
  for (dom::Node notations : model::childElements(note, "notations")) {
    for (const dom::Node& tied : model::childElements(notations, "tied"))
      if (isStop(tied)) notations.removeChild(tied);
    if (!notations.firstChild()) note.removeChild(notations);
  }
}

}  // namespace

void NoteTie(Run& run, const dom::Node& note, std::int16_t staff, std::int32_t time, bool grace, bool start,
             bool stop) {
  Guard("ToXml NoteTie error ", Code(0x8004034F), [&] {
    const std::string key = TieKey(note);
    if (key.empty()) {
      // Nothing to join: a stop has no start to find.
      if (stop) TakeBackStop(note);
      return;
    }
    std::vector<Run::TieMark>& marks = run.Ties[key].marks;
    // A note that ends one tie and starts the next: its stop comes first.
    if (stop) marks.push_back({time, false, grace, staff, note});
    if (start) marks.push_back({time, true, grace, staff, note});
  });
}

void SettleTies(Run& run) {
  Guard("ToXml SettleTies error ", Code(0x8004034F), [&] {
    for (auto it = run.Ties.begin(); it != run.Ties.end();) {
      Run::TieThread& thread = it->second;
      std::vector<Run::TieMark>& marks = thread.marks;
      // In time order; at one time a stop comes before the starts of notes
      // there (no tie joins two notes that start together), but after those
      // of grace notes, which lead into the note at their time. Written
      // order decides the rest.
      std::stable_sort(marks.begin(), marks.end(), [](const Run::TieMark& a, const Run::TieMark& b) {
        return std::tuple(a.time, a.start && !a.grace) < std::tuple(b.time, b.start && !b.grace);
      });
      // A stop takes a start of its own staff where one is open before it
      // (unisons of both hands so keep their own ties), else one of another
      // staff of the part (a tie from one staff into the other, or to a note
      // shown on the other staff). Of a staff's starts it takes one the
      // measure before left open first: such a start ends with this measure,
      // while this measure's own starts may still end in the next one.
      struct Open {
        std::int32_t carried = 0, own = 0;
      };
      std::map<std::int16_t, Open> staves;
      for (const auto& [staff, carried] : thread.carried) staves[staff].carried = carried;
      auto take = [&](std::int16_t staff, bool same) {
        for (auto& [other, open] : staves) {
          if ((other == staff) != same) continue;
          if (open.carried > 0) {
            --open.carried;
            return true;
          }
          if (open.own > 0) {
            --open.own;
            return true;
          }
        }
        return false;
      };
      for (const Run::TieMark& mark : marks) {
        if (mark.start)
          ++staves[mark.staff].own;
        else if (!take(mark.staff, true) && !take(mark.staff, false))
          TakeBackStop(mark.note);
      }
      marks.clear();
      thread.carried.clear();
      for (const auto& [staff, open] : staves)
        if (open.own > 0) thread.carried[staff] = open.own;
      it = thread.carried.empty() ? run.Ties.erase(it) : std::next(it);
    }
  });
}

std::string LoadTieAlteration(const Entry& entry, const Note& note) {
  return Guard("ToXml LoadTieAlteration error ", Code(0x80040522), [&]() -> std::string {
    TieAlteration record;
    for (std::int16_t inci = 0;; ++inci) {
      if (!model::Answered({answers::TieAlterationAbsent}, [&] { record.Load(entry.Entnum(), inci); })) return {};
      if (record.NoteID() == note.NoteID()) break;
    }
    if (!(record.Flag() & TieAlteration::kDirectionSet)) return {};
    return (record.Flag() & TieAlteration::kUnder) ? "under" : "over";
  });
}

// A run of grace notes before a note: each plays its share of the note's
// time after the shares of those before it (the import times them so), from
// its playback start to where the next timed one's (the last one's: the
// note's) starts. The first of them starts with the note; each start and end
// meets its neighbour's within 16 EDU.
std::int16_t CheckAppoggiatura(const Tgf* frame, std::int16_t index) {
  return Guard("ToXml CheckAppoggiatura error ", Code(0x800405B6), [&]() -> std::int16_t {
    if (!frame || index < 1 || index >= frame->NumEntries()) return 0;
    constexpr std::int32_t kNeeded = ef::PerformanceData | ef::Note;
    auto timed = [&](const Entry& entry) { return (entry.Ef() & kNeeded) == kNeeded && entry.NumNotes() >= 1; };
    auto isGrace = [](const Entry& entry) { return (entry.Ef() & ef::Grace) != 0; };
    auto performance = [](const Entry& entry, PerformanceData& record) {
      const auto first = entry.Notes(1);
      if (!first) return false;
      for (std::int16_t inci = 0;; ++inci) {
        if (!model::Answered({answers::PerformanceDataAbsent}, [&] { record.Load(entry.Entnum(), inci); }))
          return false;
        if (record.NoteID() == first->NoteID()) return true;
      }
    };
    const auto grace = frame->Entries(index);
    if (!grace || !isGrace(*grace) || !timed(*grace)) return 0;
    PerformanceData g;
    if (!performance(*grace, g)) return 0;
    // Where its playback should start: where the timed grace note before it
    // in the run ends, or with the note.
    std::int32_t start = 0;
    for (std::int16_t i = static_cast<std::int16_t>(index - 1); i >= 1; --i) {
      const auto before = frame->Entries(i);
      if (!before || !isGrace(*before)) break;
      PerformanceData b;
      if (timed(*before) && performance(*before, b)) {
        start = b.Enadd();
        break;
      }
    }
    // Where it should end: where the next timed grace note starts, else the
    // note after the run.
    std::optional<std::int32_t> end;
    std::shared_ptr<Entry> main;
    for (std::int16_t i = static_cast<std::int16_t>(index + 1); i <= frame->NumEntries(); ++i) {
      const auto next = frame->Entries(i);
      if (!next) return 0;
      PerformanceData n;
      if (!isGrace(*next)) {
        main = next;
        if (!timed(*next) || !performance(*next, n) || n.Enadd() > 16) return 0;
        if (!end) end = n.Stadd();
        break;
      }
      if (!end && timed(*next) && performance(*next, n)) end = n.Stadd();
    }
    if (!main || !end || main->Actdur() == 0) return 0;
    if (g.Stadd() < start || g.Stadd() > start + 16) return 0;
    if (std::abs(std::int32_t{g.Enadd()} - *end) > 16) return 0;
    return rt::toInt16((*end - start) * 100.0 / main->Actdur());
  });
}

}  // namespace trelmont::exporting
