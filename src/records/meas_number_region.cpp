/*
 * Copies one measure number region's settings into another by passing the result of each getter to
 * the setter of the same name on the target.
 */
#include "records/meas_number_region.hpp"

namespace trelmont {

void MeasNumberRegion::CopyTo(MeasNumberRegion& other) const {
  Guard("Finale CopyToMeasNumberRegion error ", answers::Code(0x8004068C), [&] {
    // Fields are copied one by one with no rollback: if a setter raises, those before it have
    // already changed `other`.
    other.Font(Font());
    other.Size(Size());
    other.Efx(Efx());
    other.StartMeas(StartMeas());
    other.EndMeas(EndMeas());
    other.Incidence(Incidence());
    other.Startchar(Startchar());
    other.Base(Base());
    other.Offset(Offset());
    other.Xdisp(Xdisp());
    other.Ydisp(Ydisp());
    other.Prefix(Prefix());
    other.Suffix(Suffix());
    other.DefEnclosureXAdd(DefEnclosureXAdd());
    other.DefEnclosureYAdd(DefEnclosureYAdd());
    other.DefEnclosureXMargin(DefEnclosureXMargin());
    other.DefEnclosureYMargin(DefEnclosureYMargin());
    other.DefEnclosureLineWidth(DefEnclosureLineWidth());
    other.DefEnclosureFlag(DefEnclosureFlag());
    other.Flag(Flag());
    other.StartWith(StartWith());
  });
}

}  // namespace trelmont
