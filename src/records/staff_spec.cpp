/*
 * Keeps a staff record together with the position last asked for and the texts of its two names.
 * Create, Load and LoadCurrent fill the record first and then reset both name texts, so that a
 * later get answers for the record now held. The name methods pass the block number field along,
 * and a let changes it.
 */
#include "records/staff_spec.hpp"

namespace trelmont {

void StaffSpec::Create(std::int16_t cmper, std::int16_t inci) {
  measNum_ = 0;
  eduPos_ = 0;
  Record::Create(cmper, inci);
  fullName_.Reset(false);
  abbrvName_.Reset(false);
}

// A name whose block number is 0 is known to be empty without asking.
void StaffSpec::Load(std::int16_t cmper, std::int16_t inci) {
  measNum_ = 0;
  eduPos_ = 0;
  Record::Load(cmper, inci);
  // Tests the block number just loaded, so it has to follow the load.
  fullName_.Reset(FullName_ == 0);
  abbrvName_.Reset(AbbrvName_ == 0);
}

void StaffSpec::LoadCurrent(std::int16_t cmper, std::int16_t meas, std::int32_t edu) {
  Guard(records::Label("LoadCurrent", "StaffSpec"), kLoadCurrentHandler, [&] {
    Cmper_ = cmper;
    Inci_ = 0;
    // Stored before the host is asked, so the position stays readable even when no record is
    // found.
    measNum_ = meas;
    eduPos_ = edu;
    const bool newer = newerForm();
    records::HostCall call(newer ? "LoadCurrentStaffSpec2003" : "LoadCurrentStaffSpec", records::Pass::Ref);
    call.value(cmper);
    call.value(meas);
    call.value(edu);
    records::data::StaffSpec& fields = *this;
    passFields(fields, call, records::Fill::Fields, newer);
    const bool ok = call.run();
    // The fields of the 2003 form are cleared before the failure answer, so this happens whether
    // or not the call succeeded.
    if (!newer) passFields(fields, call, records::Fill::ClearNewForm, newer);
    if (!ok) Answer(newer ? answers::StaffSpec2003CurrentAbsent : answers::StaffSpecCurrentAbsent);
    fullName_.Reset(false);
    abbrvName_.Reset(false);
  });
}

std::string StaffSpec::FullNameText() {
  return fullName_.Get("Finale StaffSpecGetFullNameText error ", answers::Code(0x80040326), FinaleVersion(),
                       FullName_);
}

void StaffSpec::FullNameText(std::string_view value) {
  fullName_.Let("Finale StaffSpecLetFullNameText error ", answers::Code(0x80040327), FinaleVersion(), FullName_,
                value, true);
}

std::string StaffSpec::AbbrvNameText() {
  return abbrvName_.Get("Finale StaffSpecGetAbbrvNameText error ", answers::Code(0x80040328), FinaleVersion(),
                        AbbrvName_);
}

void StaffSpec::AbbrvNameText(std::string_view value) {
  abbrvName_.Let("Finale StaffSpecLetAbbrvNameText error ", answers::Code(0x80040329), FinaleVersion(), AbbrvName_,
                 value, true);
}

}  // namespace trelmont
