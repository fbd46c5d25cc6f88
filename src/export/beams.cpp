// Beams: the `beam` elements of one note, and whether an entry starts a
// beamed group.
#include <array>
#include <string>

#include "export/elements.hpp"
#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "records/answers.hpp"
#include "records/frames.hpp"
#include "model/element_access.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

constexpr std::int16_t kLevels = 6;

dom::Node FirstChild(const dom::Node& parent, std::string_view a, std::string_view b = {}) {
  for (dom::Node n = parent.firstChild(); n; n = n.nextSibling())
    if (model::isNamed(n, a) || (!b.empty() && model::isNamed(n, b))) return n;
  return {};
}

// A level within prev joins the left neighbour and one within next joins the right; a level that
// joins neither becomes a hook, pointing right only when next is greater than prev. With prev 0,
// cur 2, next 1, level 1 gives "begin" and level 2 "forward hook".
const char* BeamType(std::int16_t level, std::int16_t prev, std::int16_t cur, std::int16_t next) {
  if (level > cur) return nullptr;
  const bool left = level <= prev;
  const bool right = level <= next;
  if (left) return right ? "continue" : "end";
  if (right) return "begin";
  return next > prev ? "forward hook" : "backward hook";
}

}  // namespace

void AddBeams(Run& run, dom::Node note, std::int16_t prev, std::int16_t cur, std::int16_t next) {
  Guard("ToXml AddBeams error ", Code(0x8004034E), [&] {
    // A pending note can come here again after BeamVoiceResume has closed its group, now with cur
    // 0; the check for an existing beam keeps a beamed grace note from being slashed as a single
    // one.
    if (!model::isNamed(note, "note") || FirstChild(note, "rest") || FirstChild(note, "beam")) return;
    bool single = cur == 0 || (prev == 0 && next == 0);
    if (!single) {
      // Beams must precede notations and lyrics in a note, so each goes before whichever comes
      // first, which also keeps the levels ascending.
      const dom::Node ref = FirstChild(note, "notations", "lyric");
      bool written = false;
      for (std::int16_t level = 1; level <= kLevels; ++level) {
        const char* type = BeamType(level, prev, cur, next);
        if (!type) continue;
        dom::Node beam = NewElement(run.Score(), "beam", type);
        beam.setAttribute("number", std::to_string(level));
        note.insertBefore(beam, ref);
        written = true;
      }
      if (!written) single = true;
    }
    if (single && run.GraceAlwaysSlash)
      if (dom::Node grace = FirstChild(note, "grace")) {
        dom::Node slashed = grace.cloneNode(true);
        slashed.setAttribute("slash", "yes");
        note.replaceChild(slashed, grace);
      }
  });
}

// Counts same-voice entries from the index until one lasts a quarter (1024) or longer or starts a
// new beam; two eighths of 512 give 2, hence true.
bool IsBeamed(const Tgf& frame, std::int16_t index) {
  return Guard("ToXml IsBeamed error ", Code(0x800405B0), [&] {
    const std::shared_ptr<Entry> start = frame.Entries(index);
    if (!start || !(start->Ef() & ef::Note)) return false;
    const std::int32_t voice = start->Ef() & ef::Voice2;
    std::int16_t count = 0;
    for (std::int16_t i = index; i <= frame.NumEntries(); ++i) {
      const std::shared_ptr<Entry> entry = frame.Entries(i);
      if (!entry) break;
      // Entries of the other voice are passed over without ending the group.
      if ((entry->Ef() & ef::Voice2) != voice) continue;
      if (entry->Dura() >= 1024) break;
      // The first entry's own BeamStart must not end the count.
      if (i > index && (entry->Ef() & ef::BeamStart)) break;
      ++count;
    }
    return count >= 2;
  });
}

}  // namespace trelmont::exporting
