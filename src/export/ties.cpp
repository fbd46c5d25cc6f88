// Ties and grace-note timing: where a tie that ends on a note started (the
// score already written, this measure and the one before), which way a tie
// bends, and how much of the following note a grace note takes in playback.
#include <cmath>
#include <string>

#include "common/pitches.hpp"
#include "export/note_stream.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "records/answers.hpp"
#include "records/note_mods.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

using model::childElement;

enum class Found { Start, Stopped, Nothing };

// What a tie joins: the MIDI key of a pitched note, the display position of
// an unpitched one (a percussion note has no key in the score); "" for
// neither.
std::string TieKey(const dom::Node& note) {
  if (dom::Node pitch = childElement(note, "pitch")) return "p" + std::to_string(MidiNote(pitch));
  if (dom::Node unpitched = childElement(note, "unpitched"))
    return "u" + model::childText(unpitched, "display-step") + model::childText(unpitched, "display-octave");
  return {};
}

// The ties of a written note, its `tie` and its notations' `tied`. A cue
// note has no `tie` (it does not play), only `tied`.
struct Ties {
  bool start = false, end = false;
};
Ties TiesOf(const dom::Node& note) {
  Ties ties;
  auto take = [&](const dom::Node& tie) {
    const std::string type = tie.getAttribute("type").value_or("");
    ties.start = ties.start || type == "start";
    ties.end = ties.end || type == "stop";
  };
  for (dom::Node t = note.firstChild(); t; t = t.nextSibling())
    if (model::isNamed(t, "tie")) take(t);
  for (const dom::Node& notations : model::childElements(note, "notations"))
    for (const dom::Node& tied : model::childElements(notations, "tied")) take(tied);
  return ties;
}

// Walks the notes of `measure` backwards from `before` (from its end when
// `before` is null) for a tied note of `key` on `staff` (0: any staff).
Found Search(const dom::Node& measure, const dom::Node& before, const std::string& key, std::int16_t staff,
             dom::Node& start) {
  const std::string staffText = std::to_string(staff);
  for (dom::Node n = before ? before.previousSibling() : measure.lastChild(); n; n = n.previousSibling()) {
    if (!model::isNamed(n, "note")) continue;
    if (staff > 0) {
      dom::Node s = childElement(n, "staff");
      if (!s || s.text() != staffText) continue;
    }
    const Ties ties = TiesOf(n);
    if ((!ties.start && !ties.end) || TieKey(n) != key) continue;
    if (ties.start) {
      start = n;
      return Found::Start;
    }
    return Found::Stopped;
  }
  return Found::Nothing;
}

}  // namespace

dom::Node StartOfTie(const dom::Node& note, std::int16_t staff) {
  return Guard("ToXml StartOfTie error ", Code(0x8004034F), [&]() -> dom::Node {
    const std::string key = TieKey(note);
    if (key.empty()) return {};
    dom::Node measure = note.parentNode();
    dom::Node start;
    Found found = Search(measure, note, key, staff, start);
    if (found == Found::Nothing) {
      dom::Node previous = measure.previousSibling();
      while (previous && !model::isNamed(previous, "measure")) previous = previous.previousSibling();
      if (previous) found = Search(previous, dom::Node(), key, staff, start);
    }
    return found == Found::Start ? start : dom::Node();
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
