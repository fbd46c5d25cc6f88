// Articulation definitions and marks: each failure site, every field in its
// place, the placement mode and the walks that the converters make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_engines.hpp"
#include "records/answers.hpp"
#include "records/articulations.hpp"

namespace trelmont::test {
namespace {

using engines::ClassSites;
using engines::Make;
using engines::Usual;

class ArticulationSites : public engines::RecordEngines {};

TEST_F(ArticulationSites, EverySiteRaisesItsCodeWithItsLogLineOrNone) {
  ClassSites definition = Usual("ArticulationDefinition", Make<ArticulationDefinition>(), "7",
                                {0x80040366, 0x80040367, 0x80040368, 0x80040369, 0x800402A1, 0x800402A2, 0x800402A3});
  // Set apart from the seven usual codes: the codes for the walk to the next definition.
  definition.noNext = 0x800403FC;
  definition.onNext = 0x800403FB;
  CheckAll({
      definition,
      // An entry number beyond 16 bits is written whole.
      Usual("Articulation", Make<Articulation>(), "70000, 3",
            {0x80040362, 0x80040363, 0x80040364, 0x80040365, 0x800402B0, 0x800402B1, 0x800402B2}),
  });
}

class Articulations : public engines::RecordEngines {};

TEST_F(Articulations, EveryFieldCrossesInItsPlaceAndComesBack) {
  RoundTrip<ArticulationDefinition>("ArticulationDefinition", std::int16_t{5}, std::int16_t{0});
  // 70001 does not fit in 16 bits; cut down to them it would come back as 4465.
  RoundTrip<Articulation>("Articulation", std::int32_t{70001}, std::int16_t{0});
}

TEST_F(Articulations, PlacementComesFromTheFlagWord) {
  // The table fits one rule: with bit 3 set and bit 2 clear, the low two bits are the placement,
  // otherwise it is 2. So 0x1B gives 3, while 0x1C (bit 2 set) and 0x10 (bit 3 clear) give 2.
  // Higher bits do not matter: -0x7FF5 is the word 0x800B and gives 3.
  const std::pair<std::int16_t, std::int32_t> cases[] = {
      {0x18, 0}, {0x19, 1}, {0x1A, 2}, {0x1B, 3}, {0x1C, 2}, {0x1D, 2}, {0x1E, 2},
      {0x1F, 2}, {0x10, 2}, {0x03, 2}, {0x1003, 2}, {0x08, 0}, {-0x7FF5, 3},
  };
  ArticulationDefinition d;
  for (const auto& [flag, placement] : cases) {
    d.Flag(flag);
    EXPECT_EQ(d.Placement(), placement) << std::hex << flag;
  }
  // The placement is worked out from the field alone, without asking the host.
  EXPECT_EQ(module.calls().size(), 0u);
}

// The import walks the definitions with GetNext from 0, 0; the export walks
// an entry's marks by incidence; both end on their answers without a log line.
TEST_F(Articulations, WalksEndOnTheirAnswers) {
  for (int n = 0; n < 3; ++n) {
    ArticulationDefinition d;
    // With -1 the host picks the number. The three definitions become 1, 2 and 3, and the marks of
    // the one entry get the incidences 0, 1 and 2.
    d.Create(-1, 0);
    d.Flag(static_cast<std::int16_t>(0x18 + n));
    d.Save();
    Articulation mark;
    mark.Create(70001, -1);
    mark.Imrkdef(d.Cmper());
    mark.Save();
    EXPECT_EQ(mark.Inci(), n);
  }
  std::vector<std::int32_t> placements;
  ArticulationDefinition walk;
  const rt::Error end = Raised([&] {
    // The loop has no end condition: GetNext raises after the third definition, before anything
    // more is pushed. Each step goes on from the number just read, and 0 lies below the first.
    for (std::int16_t cmper = 0;; cmper = walk.Cmper()) {
      walk.GetNext(cmper, 0);
      placements.push_back(walk.Placement());
    }
  });
  ExpectOwn(end, answers::ArticulationDefinitionNoNext);
  EXPECT_EQ(placements, (std::vector<std::int32_t>{0, 1, 2}));

  std::vector<std::int16_t> drawn;
  Articulation mark;
  const rt::Error absent = Raised([&] {
    for (std::int16_t inci = 0;; ++inci) {
      // Incidences 0 to 2 exist, so the load of 3 raises and ends the loop.
      mark.Load(70001, inci);
      drawn.push_back(mark.Imrkdef());
    }
  });
  ExpectOwn(absent, answers::ArticulationAbsent);
  EXPECT_EQ(drawn, (std::vector<std::int16_t>{1, 2, 3}));
  EXPECT_TRUE(log.empty());

  // Comes last, after the check for an empty log, because this refusal does write a line. The line
  // shows the keys as they were passed, with -1 still in place.
  module.failCall("CreateArticulation");
  ExpectOwn(Raised([&] { mark.Create(70001, -1); }), static_cast<std::int32_t>(0x80040362));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale create of Articulation 70001, -1 failed"}));
}

}  // namespace
}  // namespace trelmont::test
