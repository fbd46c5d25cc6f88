/*
 * Creates and loads staff styles, steps to the next one and gives their names as text; it also
 * words the log line for a style assignment that cannot be loaded. Create, Load and GetNext reset
 * both name texts after the record has changed, so that a get does not answer with the former
 * style's name.
 */
#include "records/staff_styles.hpp"

namespace trelmont {

// A name whose block number is 0 is known to be empty without asking; after
// Load and GetNext the first get asks the host whatever the number.
void StaffStyle::Create(std::int16_t cmper, std::int16_t inci) {
  Record::Create(cmper, inci);
  fullName_.Reset(FullName_ == 0);
  abbrvName_.Reset(AbbrvName_ == 0);
}

void StaffStyle::Load(std::int16_t cmper, std::int16_t inci) {
  Record::Load(cmper, inci);
  fullName_.Reset(false);
  abbrvName_.Reset(false);
}

void StaffStyle::GetNext(std::int16_t cmper, std::int16_t inci) {
  Record::GetNext(cmper, inci);
  fullName_.Reset(false);
  abbrvName_.Reset(false);
}

std::string StaffStyle::FullNameText() {
  return fullName_.Get("Finale StaffStyleGetFullNameText error ", answers::Code(0x80040726), FinaleVersion(),
                       FullName_);
}

void StaffStyle::FullNameText(std::string_view value) {
  // With false, an empty name still gets a block, so FullName_ then holds that block's number,
  // where a StaffSpec would store 0.
  fullName_.Let("Finale StaffStyleLetFullNameText error ", answers::Code(0x80040727), FinaleVersion(), FullName_,
                value, false);
}

std::string StaffStyle::AbbrvNameText() {
  return abbrvName_.Get("Finale StaffStyleGetAbbrvNameText error ", answers::Code(0x80040728), FinaleVersion(),
                        AbbrvName_);
}

void StaffStyle::AbbrvNameText(std::string_view value) {
  abbrvName_.Let("Finale StaffStyleLetAbbrvNameText error ", answers::Code(0x80040729), FinaleVersion(), AbbrvName_,
                 value, false);
}

std::string StaffStyleAssign::absentLogText() const {
  // With Cmper_ 3 and Inci_ 0 the text ends in "cmper = 3, inci = 0".
  return "Could not load staff style assign cmper = " + std::to_string(Cmper_) + ", inci = " + std::to_string(Inci_);
}

}  // namespace trelmont
