// Every failure site of the entry, measure and playback record classes, and
// every field of theirs in its place of the host's argument list.
#include <gtest/gtest.h>

#include <vector>

#include "engines.hpp"
#include "records/entry_mods.hpp"

namespace trelmont::test {
namespace {

using engines::ClassSites;
using engines::Make;
using engines::Site;
using engines::Usual;

std::vector<ClassSites> Table() {
  std::vector<ClassSites> all;
  all.push_back(Usual("SecondaryBeamBreakMods", "SecondaryBeamBreakMods", Make<SecondaryBeamBreakMods>(),
                      "SecondaryBeamBreakMods", "7, 3",
                      {0x80040534, 0x80040535, 0x80040536, 0x80040537, 0x80040538, 0x80040539, 0x8004053A}));
  all.push_back(Usual("TablatureMods", "TablatureMods", Make<TablatureMods>(), "TablatureMods", "7, 3",
                      {0x80040669, 0x8004066A, 0x8004066B, 0x8004066C, 0x8004066D, 0x8004066E, 0x8004066F}));
  return all;
}

class Sites : public engines::FailureSiteTest {};

TEST_F(Sites, EverySiteRaisesItsCodeWithItsLogLineOrNone) { ExpectAll(Table()); }

class Fields : public engines::Engines {};

TEST_F(Fields, EveryFieldCrossesInItsPlaceAndComesBack) {
  const std::int32_t entry = 70001;
  const std::int16_t inci = 0;
  RoundTrip<TablatureMods>("TablatureMods", entry, inci);
}

}  // namespace
}  // namespace trelmont::test
