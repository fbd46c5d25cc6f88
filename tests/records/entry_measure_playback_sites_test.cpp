// Every failure site of the entry, measure and playback record classes, and
// every field of theirs in its place of the host's argument list.
#include <gtest/gtest.h>

#include <vector>

#include "engines.hpp"
#include "records/entry_mods.hpp"
#include "records/tuplets.hpp"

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
  all.push_back(Usual("Tuplet", "Tuplet", Make<Tuplet>(), "Tuplet", "7, 3",
                      {0x80040382, 0x80040383, 0x80040384, 0x80040385, 0x800402AD, 0x800402AE, 0x800402AF}));
  all.push_back(Usual("CrossStaff", "CrossStaff", Make<CrossStaff>(), "CrossStaff", "7, 3",
                      {0x8004036E, 0x8004036F, 0x80040370, 0x80040371, 0x800402A7, 0x800402A8, 0x800402A9}));
  return all;
}

class Sites : public engines::FailureSiteTest {};

TEST_F(Sites, EverySiteRaisesItsCodeWithItsLogLineOrNone) { ExpectAll(Table()); }

class Fields : public engines::Engines {};

TEST_F(Fields, EveryFieldCrossesInItsPlaceAndComesBack) {
  const std::int32_t entry = 70001;
  const std::int16_t inci = 0;
  RoundTrip<TablatureMods>("TablatureMods", entry, inci);
  RoundTrip<Tuplet>("Tuplet", entry, inci);
  RoundTrip<CrossStaff>("CrossStaff", entry, inci);
}

}  // namespace
}  // namespace trelmont::test
