// Entry stem directions: the `stem` text and the resolved direction of an
// entry, set before the entry is written; the stem rules keep the stems of
// each voice's beam group for the rest of the group.
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/stemming.hpp"

namespace trelmont::exporting {

void SetEntryStem(MeasureState& state, std::int16_t entryIndex) {
  Run& run = state.run;
  // A staff that forces its stems one way forces every `stem` text, except
  // where its layer fixes its own and several layers hold notes shown.
  std::string forced;
  if (run.FinaleVersion >= 2003)
    if (const Run::StaffDisplay* display = run.DisplayOf(state.staff))
      if ((display->StemsForcedUp || display->StemsForcedDown) &&
          !(!run.LayerStem.empty() && state.layersWithVisibleEntries >= 2))
        forced = display->StemsForcedUp ? "up" : "down";
  run.Stemming.UseMetrics(run.StemsFromMetrics);
  run.Stemming.EntryStem(*state.frame, entryIndex, state.holder, StemPartOf(state.part, state.staff), run.LayerStem,
                         forced, run.BeamGroupStems, run.StemText, run.ResolvedStem);
}

}  // namespace trelmont::exporting
