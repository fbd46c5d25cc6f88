// XmlPart's state: linking the part elements, the staff count and the
// re-dimensioning of the per-staff and per-voice state, the accessor rules,
// staff records and the staff lookup.
#include <gtest/gtest.h>

#include "host/new_document.hpp"
#include "model/xml_part.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"
#include "records/staff_spec.hpp"

namespace trelmont::test {
namespace {

// Checks the state an XmlPart holds and when that state is settled. A part is given its score-part
// or part element and finds the partner by id; the staff count then comes from the linked part or
// an explicit write, and it dimensions the per-staff and per-voice values. Staff records supply
// clefs, floating flags and instrument numbers, which FindStaff uses to turn an instrument into a
// staff of the part. Order matters throughout, since a count that was read too early stays fixed
// and a new count resets some values.
class XmlPartTest : public ModelTest {};

TEST_F(XmlPartTest, ConstructionDefaults) {
  XmlPart p;
  EXPECT_EQ(p.Octave(), 4);
  EXPECT_EQ(p.Instruments(), 1);
  EXPECT_TRUE(p.ClefChange());
  EXPECT_EQ(p.StyleChangeMeasure(1), 1);
  EXPECT_EQ(p.StyleChangeEdu(1), 0);
  // A new part has room for one staff. Staff 2 is out of range and reads 0, not the starting
  // measure 1.
  EXPECT_EQ(p.StyleChangeMeasure(2), 0);
  EXPECT_EQ(p.Tonic(), "");
  EXPECT_FALSE(p.Part());
  EXPECT_TRUE(log.empty());
}

TEST_F(XmlPartTest, LinksPartAndScorePartByIdInEitherDirection) {
  dom::Document score = Score(R"(<part-list>
      <score-part id="P1"/><score-part id="P2"/></part-list>
      <part id="P1"><measure number="1"/></part><part id="P2"><measure number="1"/></part>)");
  XmlPart fromList;
  fromList.ScorePart(score.selectSingleNode("//score-part[2]"));
  EXPECT_EQ(fromList.Part(), score.selectSingleNode("//part[2]"));

  XmlPart fromPart;
  fromPart.Part(score.selectSingleNode("//part[1]"));
  EXPECT_EQ(fromPart.ScorePart(), score.selectSingleNode("//score-part[1]"));

  // A null element leaves the partner as it was.
  fromPart.Part(dom::Node());
  EXPECT_EQ(fromPart.ScorePart(), score.selectSingleNode("//score-part[1]"));
}

// Ids are compared as texts: an apostrophe, or an id that reads as an XPath
// expression, links only the part with exactly that id.
TEST_F(XmlPartTest, IdsFromTheFileAreComparedNeverEvaluated) {
  // Inside a quoted XPath predicate the apostrophe of the first id would end the text early, and
  // the second id would make the condition true for all parts, picking "other" instead of the
  // second part.
  dom::Document score = Score(R"(<part-list>
      <score-part id="Alto's"/><score-part id="x' or '1'='1"/><score-part id="lonely"/></part-list>
      <part id="other"/><part id="x' or '1'='1"/><part id="Alto's"/>)");
  XmlPart alto;
  alto.ScorePart(score.selectSingleNode("//score-part[1]"));
  EXPECT_EQ(alto.Part(), score.selectSingleNode("//part[3]"));

  XmlPart crafted;
  crafted.ScorePart(score.selectSingleNode("//score-part[2]"));
  EXPECT_EQ(crafted.Part(), score.selectSingleNode("//part[2]"));

  XmlPart lonely;
  lonely.ScorePart(score.selectSingleNode("//score-part[3]"));
  // A score-part without a matching part is no error: the link stays empty and nothing is logged.
  EXPECT_FALSE(lonely.Part());
  EXPECT_TRUE(log.empty());
}

// A table of the score's ids links each element as the walk of its
// neighbours does, the first of an id among several; a table of another
// score is passed over for the element's own.
TEST_F(XmlPartTest, ATableOfTheScoresIdsLinksAsTheWalkDoes) {
  // P2 stands twice among the score-parts and twice among the parts, P3 has no part, and the last
  // part has no id, so the table meets duplicates and gaps as well as plain pairs.
  dom::Document score = Score(R"(<part-list><score-part id="P1"/><score-part id="P2"/></part-list>
      <part id="P2"/><part-list><score-part id="P2"/><score-part id="P3"/></part-list><part id="P1"/>
      <part id="P2"/><part/>)");
  dom::Document other = Score(R"(<part-list><score-part id="P1"/><score-part id="P2"/></part-list>
      <part id="P1"/><part id="P2"/>)");
  const PartIds ids(score.documentElement());
  const PartIds elsewhere(other.documentElement());
  for (const char* path : {"//score-part", "//part[@id]"}) {
    for (dom::Node element : score.selectNodes(path)) {
      // The partner the element links through a table.
      auto partner = [&](const PartIds& table) {
        // A fresh part for each lookup keeps a partner found earlier from passing for the result
        // of this one.
        XmlPart p;
        if (element.isElement("score-part")) {
          p.ScorePart(element, table);
          return p.Part();
        }
        p.Part(element, table);
        return p.ScorePart();
      };
      // An empty table leaves only the walk, which gives the reference answer for both tables.
      const dom::Node walked = partner(PartIds());
      EXPECT_EQ(partner(ids), walked) << element.xml();
      // The other score has P1 and P2 as well. Taking its table at its word would return nodes of
      // the wrong document, and the comparison would fail.
      EXPECT_EQ(partner(elsewhere), walked) << element.xml();
    }
  }
  // The score-part is the second P2, yet it links to the first part P2. The reverse lookup below
  // starts from the second part P2 and likewise ends at the first score-part.
  XmlPart second;
  second.ScorePart(score.selectSingleNode("//part-list[2]/score-part[1]"), ids);
  EXPECT_EQ(second.Part(), score.selectSingleNode("/score-partwise/part[1]"));
  XmlPart first;
  first.Part(score.selectSingleNode("/score-partwise/part[3]"), ids);
  EXPECT_EQ(first.ScorePart(), score.selectSingleNode("//part-list[1]/score-part[2]"));
  XmlPart lonely;
  lonely.ScorePart(score.selectSingleNode("//score-part[@id='P3']"), ids);
  EXPECT_FALSE(lonely.Part());
}

TEST_F(XmlPartTest, ScorePartWithoutIdFails) {
  dom::Document score = Score(R"(<part-list><score-part/></part-list><part id="P1"/>)");
  XmlPart p;
  // The error comes from the linking call itself, not from a later read, and leaves exactly one
  // log entry.
  ExpectOwn(Raised([&] { p.ScorePart(score.selectSingleNode("//score-part")); }), 0x800402D5);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("XmlPart SetPart error 5"), std::string::npos) << log[0];
}

TEST_F(XmlPartTest, StaffCountIsTheLargestStavesOfThePart) {
  struct Case {
    const char* measures;
    std::int16_t staves;
  };
  // The larger count stands in the second measure, so stopping at the first staves element would
  // give 2. A part without that element has one staff.
  const Case cases[] = {
      {"<measure><attributes><staves>2</staves></attributes></measure>"
       "<measure><attributes><staves>3</staves></attributes></measure>",
       3},
      {"<measure><attributes><divisions>1</divisions></attributes></measure>", 1},
  };
  for (const Case& c : cases) {
    dom::Document score = OnePart(c.measures);
    XmlPart p;
    p.ScorePart(score.selectSingleNode("//score-part"));
    EXPECT_EQ(p.Staves(), c.staves) << c.measures;
    // Eight voices belong to each staff, so three staves give 24.
    EXPECT_EQ(p.MaxVoices(), 8 * c.staves);
  }

  dom::Document bad = OnePart("<measure><attributes><staves>two</staves></attributes></measure>");
  XmlPart p;
  // Linking does not parse the count. The unreadable text only raises when Staves is first read.
  p.ScorePart(bad.selectSingleNode("//score-part"));
  ExpectOwn(Raised([&] { p.Staves(); }), 0x800402D7);
}

TEST_F(XmlPartTest, CountReadBeforeThePartStaysFixed) {
  dom::Document score = OnePart("<measure><attributes><staves>2</staves></attributes></measure>");
  XmlPart p;
  // The first read settles the count, here at 1 because no part is linked. Linking a part with two
  // staves afterwards does not change it, so the link has to come before the first read.
  EXPECT_EQ(p.Staves(), 1);
  p.ScorePart(score.selectSingleNode("//score-part"));
  EXPECT_EQ(p.Staves(), 1);
  EXPECT_EQ(p.MaxVoices(), 8);
}

TEST_F(XmlPartTest, RedimensioningKeepsSurvivingValuesAndResetsStyleChanges) {
  XmlPart p;
  p.Staves(1);
  p.ExpressionInstruments(1, "P1-I1");
  p.StyleChangeMeasure(1, 7);
  p.StyleChangeEdu(1, 512);
  p.LayerInstruments(2, 1, "P1-I2");
  p.VoicesUsed(3, true);
  // Growing from one staff to two must carry the stored values over. Style changes are the
  // exception: staff 1 had measure 7 and position 512 and returns to 1 and 0 like the new staff.
  p.Staves(2);
  EXPECT_EQ(p.ExpressionInstruments(1), "P1-I1");
  EXPECT_EQ(p.LayerInstruments(2, 1), "P1-I2");
  EXPECT_TRUE(p.VoicesUsed(3));
  EXPECT_EQ(p.MaxVoices(), 16);
  for (std::int16_t s = 1; s <= 2; ++s) {
    EXPECT_EQ(p.StyleChangeMeasure(s), 1);
    EXPECT_EQ(p.StyleChangeEdu(s), 0);
  }
  // A part needs at least one staff, so a count of 0 is refused with an error.
  ExpectOwn(Raised([&] { p.Staves(0); }), 0x80040355);
}

TEST_F(XmlPartTest, IndexedAccessorsOutsideTheirRangesReadEmptyAndIgnoreWrites) {
  XmlPart p;
  p.Staves(2);
  p.Clefs(5, 3);
  p.Layers(0, 2);
  // Two staves of eight voices make 16, so 17 is the first voice out of range.
  p.VoicesUsed(17, true);
  p.LayerInstruments(4, 1, "x");
  EXPECT_EQ(p.Clefs(0), 0);
  EXPECT_EQ(p.Clefs(5), 0);
  EXPECT_EQ(p.Layers(0), 0);
  EXPECT_FALSE(p.LayerVisible(4, 1));
  EXPECT_EQ(p.LayerInstruments(0, 3), "");
  EXPECT_EQ(p.LayerInstruments(4, 1), "");
  EXPECT_FALSE(p.VoicesUsed(17));
  EXPECT_EQ(p.VoiceStaff(0), 0);
  EXPECT_EQ(p.StringTuning(1), 0);
  EXPECT_EQ(p.StaffSpecs(3), nullptr);
  EXPECT_EQ(p.StaffInstrument(3), 0);
}

TEST_F(XmlPartTest, StaffOneRecordSaysWhetherStavesFloat) {
  XmlPart p;
  p.Staves(2);
  p.Layers(2, 3);
  // Both floating bits are set, but on staff 2, so the part's flags stay false. Storing the record
  // also clears that staff's layer count from 3 to 0.
  p.StaffSpecs(2, Spec(0, 0, static_cast<std::int16_t>(0xC000)));
  EXPECT_FALSE(p.FloatKeys());
  EXPECT_FALSE(p.FloatTime());
  EXPECT_EQ(p.Layers(2), 0);
  p.StaffSpecs(1, Spec(3, 0, static_cast<std::int16_t>(0xC000)));
  EXPECT_TRUE(p.FloatKeys());
  EXPECT_TRUE(p.FloatTime());
  EXPECT_EQ(p.Clefs(1), 3);
  EXPECT_EQ(p.StaffStepPitch(1), "E");
  // 0x8000 floats the keys and 0x4000 the time. A new record for staff 1 replaces both flags, so
  // the missing bit turns FloatKeys off again.
  p.StaffSpecs(1, Spec(0, 0, 0x4000));
  EXPECT_FALSE(p.FloatKeys());
  EXPECT_TRUE(p.FloatTime());
  ExpectOwn(Raised([&] { p.StaffSpecs(1, nullptr); }), 0x80040700);
}

TEST_F(XmlPartTest, FindStaffMapsInstrumentsOfConsecutiveStaves) {
  XmlPart one;
  one.Staves(1);
  one.StartStaff(5);
  // With a single staff the answer is 0 for any instrument, even 99, which the part does not have.
  // Callers must not take 0 for a staff number.
  EXPECT_EQ(one.FindStaff(5), 0);
  EXPECT_EQ(one.FindStaff(99), 0);

  XmlPart three;
  three.Staves(3);
  three.StartStaff(5);
  // Without staff records the staff is the instrument less the start plus one: 7 - 5 + 1 = 3.
  // Instrument 8 would be staff 4 and raises.
  EXPECT_EQ(three.FindStaff(5), 1);
  EXPECT_EQ(three.FindStaff(6), 2);
  EXPECT_EQ(three.FindStaff(7), 3);
  ExpectOwn(Raised([&] { three.FindStaff(8); }), 0x800403E3);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Finale instrument 8 not found in XML part"), std::string::npos) << log[0];
}

// Staves that did not get consecutive numbers keep their own: the staff
// records say which instrument each staff is.
TEST_F(XmlPartTest, FindStaffFollowsEachStaffsOwnRecord) {
  doc = host::newDocument({.measures = 2, .staves = 4});
  XmlPart p;
  p.Staves(2);
  p.StartStaff(2);
  for (std::int16_t s = 1; s <= 2; ++s) {
    auto spec = std::make_shared<StaffSpec>();
    // The two staves are loaded as instruments 2 and 4. Counting on from the start would put 4 at
    // staff 3, outside the part, and would take 3 for staff 2. The records decide instead, so 4 is
    // staff 2 and 3 raises.
    spec->Load(static_cast<std::int16_t>(2 * s), 0);
    p.StaffSpecs(s, spec);
  }
  EXPECT_EQ(p.StaffInstrument(1), 2);
  EXPECT_EQ(p.StaffInstrument(2), 4);
  EXPECT_EQ(p.FindStaff(2), 1);
  EXPECT_EQ(p.FindStaff(4), 2);
  ExpectOwn(Raised([&] { p.FindStaff(3); }), 0x800403E3);
}

}  // namespace
}  // namespace trelmont::test
