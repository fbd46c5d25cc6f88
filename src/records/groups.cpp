/*
 * Each record operation resets both name holders before it calls the base, so the names stay reset
 * even when the base call raises. The text getters and lets hand their holder the current
 * FullNameID_ or AbrvNameID_ with finaleVersion_, so the record and the version must be in place
 * before a name is used.
 */
#include "records/groups.hpp"

namespace trelmont {

void GroupSpec::Create(std::int16_t cmper1, std::int16_t cmper2) {
  fullName_.Reset(false);
  abrvName_.Reset(false);
  Record::Create(cmper1, cmper2);
}

void GroupSpec::Load(std::int16_t cmper1, std::int16_t cmper2) {
  fullName_.Reset(false);
  abrvName_.Reset(false);
  Record::Load(cmper1, cmper2);
}

void GroupSpec::GetNext(std::int16_t cmper1, std::int16_t cmper2) {
  fullName_.Reset(false);
  abrvName_.Reset(false);
  Record::GetNext(cmper1, cmper2);
}

std::string GroupSpec::FullNameText() {
  return fullName_.Get("Finale GroupSpecGetFullNameText error ", answers::Code(0x8004032A), finaleVersion_,
                       FullNameID_);
}

// FullNameID_ may differ after this call; without a later Save the host's group still holds the
// former id.
void GroupSpec::FullNameText(std::string_view value) {
  fullName_.Let("Finale GroupSpecLetFullNameText error ", answers::Code(0x8004032B), finaleVersion_, FullNameID_,
                value, false);
}

std::string GroupSpec::AbrvNameText() {
  return abrvName_.Get("Finale GroupSpecGetAbrvNameText error ", answers::Code(0x8004032C), finaleVersion_,
                       AbrvNameID_);
}

void GroupSpec::AbrvNameText(std::string_view value) {
  abrvName_.Let("Finale GroupSpecLetAbrvNameText error ", answers::Code(0x8004032D), finaleVersion_, AbrvNameID_,
                value, false);
}

}  // namespace trelmont
