// Ties and grace-note timing: which tie ends the written notes keep (a
// stop needs a start of its pitch before it, in this measure or the one
// before, on its own staff or, where that has none, on another), which
// way a tie bends, and how much of the following note a grace note takes in
// playback.
#include <algorithm>
#include <cmath>
#include <map>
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

std::int16_t CheckAppoggiatura(const Tgf* frame, std::int16_t index) {
  return Guard("ToXml CheckAppoggiatura error ", Code(0x800405B6), [&]() -> std::int16_t {
    if (!frame || index < 1 || index >= frame->NumEntries()) return 0;
    const auto grace = frame->Entries(index);
    const auto main = frame->Entries(static_cast<std::int16_t>(index + 1));
    if (!grace || !main) return 0;
    constexpr std::int32_t kNeeded = ef::PerformanceData | ef::Note;
    if (!(grace->Ef() & ef::Grace) || (main->Ef() & ef::Grace)) return 0;
    if ((grace->Ef() & kNeeded) != kNeeded || (main->Ef() & kNeeded) != kNeeded) return 0;
    if (grace->NumNotes() < 1 || main->NumNotes() < 1) return 0;

    auto performance = [](const Entry& entry, PerformanceData& record) {
      const auto first = entry.Notes(1);
      if (!first) return false;
      for (std::int16_t inci = 0;; ++inci) {
        if (!model::Answered({answers::PerformanceDataAbsent}, [&] { record.Load(entry.Entnum(), inci); }))
          return false;
        if (record.NoteID() == first->NoteID()) return true;
      }
    };
    PerformanceData g, m;
    if (!performance(*grace, g) || !performance(*main, m)) return 0;
    if (g.Stadd() < 0 || g.Stadd() > 16 || m.Enadd() > 16 || main->Actdur() == 0) return 0;
    if (std::abs(std::int32_t{g.Enadd()} - m.Stadd()) > 16) return 0;
    return rt::toInt16(m.Stadd() * 100.0 / main->Actdur());
  });
}

}  // namespace trelmont::exporting
