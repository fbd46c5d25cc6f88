// Entry stem directions: the `stem` text and the resolved direction of an
// entry, set before the entry is written. Not built yet: every entry gets
// neither, so no `stem` is written.
#include "export/note_stream.hpp"
#include "export/run.hpp"

namespace trelmont::exporting {

void SetEntryStem(MeasureState& state, const Entry&, std::int16_t) {
  state.run.StemText.clear();
  state.run.ResolvedStem.clear();
}

}  // namespace trelmont::exporting
