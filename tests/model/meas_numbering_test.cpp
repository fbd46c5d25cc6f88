/*
 * Checks how XmlMeasNumbering gives score measures their numbers from the document's numbering
 * regions. Initialize reads the regions and starts the count over; each NextMeasure call then
 * answers for the following measure, so calls must come in measure order. A number must rise from
 * measure to measure, and a measure that gets none from a region is marked implicit with 0 or an X
 * number. Without regions the count is one to one.
 */
#include "model/meas_numbering.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model_fixture.hpp"

namespace trelmont {
namespace {

using test::ExpectOwn;
using test::Raised;

class MeasNumbering : public test::ModelTest {
 protected:
  // The numbers of the first `count` measures, "*" marking implicit ones.
  static std::string Numbers(XmlMeasNumbering& numbering, int count) {
    std::string out;
    for (int m = 1; m <= count; ++m) {
      // Preset to a word that is no number, so a call that leaves it unwritten shows in the
      // compared text.
      std::string number = "unset";
      bool implicit = false;
      numbering.NextMeasure(number, implicit);
      out += (out.empty() ? "" : " ") + number + (implicit ? "*" : "");
    }
    return out;
  }
};

TEST_F(MeasNumbering, RegionsOfTheFixtureDocument) {
  UseFixture("score_defaults.txt");
  XmlMeasNumbering numbering;
  numbering.Initialize();
  EXPECT_FALSE(numbering.OneToOne());
  ASSERT_EQ(numbering.Regions(), 2);
  // EndMeas is exclusive: region 1 ends at 9 and region 2 starts there, so measure 9 belongs to
  // region 2 and gets 20 + 1 = 21.
  EXPECT_EQ(numbering.StartMeas(2), 9);
  EXPECT_EQ(numbering.EndMeas(1), 9);
  EXPECT_EQ(numbering.Offset(2), 20);
  EXPECT_EQ(numbering.Base(1), 10);
  // Regions count from 1, and an index outside them answers 0 without an error.
  for (int index : {0, 3, -1}) {
    EXPECT_EQ(numbering.StartMeas(index), 0);
    EXPECT_EQ(numbering.EndMeas(index), 0);
    EXPECT_EQ(numbering.Offset(index), 0);
    EXPECT_EQ(numbering.Base(index), 0);
  }
  EXPECT_EQ(Numbers(numbering, 12), "1 2 3 4 5 6 7 8 21 22 23 24");

  // The second region restarting at 1: not above 8, so measure 9 is implicit.
  Add("MeasNumberRegion 2 0 StartMeas=9 EndMeas=13 Base=10 Offset=0\n");
  numbering.Initialize();  // starts over
  // Measure 10 does not take the region's 2 either; the count goes on from 8, which gives 9 and
  // 10.
  EXPECT_EQ(Numbers(numbering, 11), "1 2 3 4 5 6 7 8 X1* 9 10");
  EXPECT_TRUE(log.empty());
}

TEST_F(MeasNumbering, NumbersByRegionLayout) {
  struct Case {
    const char* name;
    std::string regions;
    bool oneToOne;
    std::string numbers;  // measures 1 to 8
  };
  // The first measure before a region is 0, the later ones X1, X2 and so on. In the gap case
  // region 1 covers measures 3 and 4, so 5 and 6 continue with X2 and X3, and measure 7 gets 10 +
  // 1 = 11. A single region with a base other than 10 turns the whole document to one to one.
  const std::vector<Case> cases = {
      {"no region", "", true, "1 2 3 4 5 6 7 8"},
      {"one region from measure 1", "MeasNumberRegion 1 0 StartMeas=1 EndMeas=100 Base=10\n", true, "1 2 3 4 5 6 7 8"},
      {"a pickup before the region", "MeasNumberRegion 1 0 StartMeas=2 EndMeas=100 Base=10\n", false,
       "0* 1 2 3 4 5 6 7"},
      {"three measures before the region", "MeasNumberRegion 1 0 StartMeas=4 EndMeas=100 Base=10\n", false,
       "0* X1* X2* 1 2 3 4 5"},
      {"a gap between regions continues the X count",
       "MeasNumberRegion 1 0 StartMeas=3 EndMeas=5 Base=10\nMeasNumberRegion 2 0 StartMeas=7 EndMeas=100 Base=10 "
       "Offset=10\n",
       false, "0* X1* 1 2 X2* X3* 11 12"},
      {"another base numbers one to one",
       "MeasNumberRegion 1 0 StartMeas=3 EndMeas=5 Base=10\nMeasNumberRegion 2 0 StartMeas=5 EndMeas=100 Base=16 "
       "Offset=10\n",
       true, "1 2 3 4 5 6 7 8"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    doc = host::Document();
    if (!k.regions.empty()) Add(k.regions);
    XmlMeasNumbering numbering;
    numbering.Initialize();
    EXPECT_EQ(numbering.OneToOne(), k.oneToOne);
    EXPECT_EQ(Numbers(numbering, 8), k.numbers);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(MeasNumbering, FailuresAreRaisedWithTheMemberCodes) {
  module.raiseOnCall("NextMeasNumberRegion");
  XmlMeasNumbering numbering;
  ExpectOwn(Raised([&] { numbering.Initialize(); }), 0x80040636);  // the record's handler names it first
  module.clearFaults();
  // The same object can be initialized again after a failure.
  numbering.Initialize();
  std::string number;
  bool implicit = false;
  // The document has no regions, so measure 32767 gets its own number, the largest a signed 16-bit
  // count can hold, and the next call overflows.
  for (int m = 1; m <= 32767; ++m) numbering.NextMeasure(number, implicit);
  EXPECT_EQ(number, "32767");
  log.clear();
  ExpectOwn(Raised([&] { numbering.NextMeasure(number, implicit); }), 0x80040689);
  EXPECT_EQ(log, std::vector<std::string>{"XmlMeasNumbering NextMeasure error 6: " + rt::runtimeDescription(6)});
}

}  // namespace
}  // namespace trelmont
