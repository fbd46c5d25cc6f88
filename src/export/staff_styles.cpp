// Staff-style switching: a staff brought up to the staff style in force at a
// position of the current measure.
//
// Until the writing of staff details and measure styles is built, the switch
// only reloads the staff's record in place and refreshes the part's state of
// the staff from it (clef, transposition, notation), so the notes that
// follow are written as the style says.
#include "export/note_stream.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/staff_spec.hpp"

namespace trelmont::exporting {

void SwitchStaffStyle(Run&, dom::Node, XmlPart& part, std::int16_t staff, std::int32_t edu, bool) {
  Guard("ToXml SwitchStaffStyle error ", answers::Code(0x800406FB), [&] {
    const auto spec = part.StaffSpecs(staff);
    if (!spec) return;
    spec->LoadCurrent(spec->Cmper(), part.Measure(), edu);
    part.InitializeFromStaffStyle(staff);
  });
}

}  // namespace trelmont::exporting
