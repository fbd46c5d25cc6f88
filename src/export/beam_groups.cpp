// Beam groups: the notes of each of a layer's four groups kept pending until
// their right neighbour is known, then given their `beam` elements. Not
// built yet: no group is kept, so no note is pending and no beam written.
#include "export/note_stream.hpp"

namespace trelmont::exporting {

void BeamEntry(MeasureState&, const Entry&, dom::Node) {}
void BeamVoiceResume(MeasureState&) {}
void BeamLayerEnd(MeasureState&) {}

}  // namespace trelmont::exporting
