// Entry stem directions: the `stem` text and the resolved direction of an
// entry, set before the entry is written, and the stems the measure writer
// remembers for the rest of each voice's beam group.
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/stemming.hpp"

namespace trelmont::exporting {

void SetEntryStem(MeasureState& state, const Entry& entry, std::int16_t entryIndex) {
  Run& run = state.run;
  const std::int32_t flags = entry.Ef();
  const bool voice2 = (flags & ef::Voice2) != 0;
  const bool startsGroup = (flags & ef::BeamStart) != 0;
  const bool short_ = entry.Dura() < 1024;
  std::string& groupStem = voice2 ? run.GroupStemVoice2 : run.GroupStemVoice1;

  const std::string hint = !short_ || startsGroup ? std::string() : groupStem;
  run.Stemming.UseMetrics(run.StemsFromMetrics);
  bool continues = false;
  run.Stemming.GetEntryStem(*state.frame, entryIndex, state.holder, state.part, state.staff, hint, run.LayerStem,
                            run.StemText, run.ResolvedStem, continues);

  if (run.FinaleVersion >= 2003)
    if (const Run::StaffDisplay* display = run.DisplayOf(state.staff))
      if ((display->StemsForcedUp || display->StemsForcedDown) &&
          !(!run.LayerStem.empty() && state.layersWithVisibleEntries >= 2))
        run.StemText = display->StemsForcedUp ? "up" : "down";

  if ((short_ && startsGroup) || continues) {
    if (flags & ef::Note) {
      groupStem = !run.StemText.empty() && run.StemText != "double" ? run.StemText : run.ResolvedStem;
    } else {
      std::int16_t count = 0;
      groupStem = run.Stemming.DefaultStem(*state.frame, entryIndex, state.holder, state.part, state.staff, true, count);
    }
  } else if (!short_) {
    groupStem.clear();
  }
}

}  // namespace trelmont::exporting
