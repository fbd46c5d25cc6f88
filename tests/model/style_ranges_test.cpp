// Staff-style ranges and display state on export, and fret instruments:
// found by tuning or made on import, read back into string tunings.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "model/xml_part.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"
#include "records/instruments.hpp"
#include "records/staff_spec.hpp"

namespace trelmont::test {
namespace {

class StyleRangesTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    doc.adopt(host::newDocument({.measures = 10, .staves = 2}));
  }

  // An export part over staves 1..staves, its records as given.
  std::unique_ptr<XmlPart> Part(std::int16_t staves, int version = 2004) {
    auto p = std::make_unique<XmlPart>();
    p->FinaleVersion(version);
    p->StartStaff(1);
    p->Staves(staves);
    p->Measure(1);
    for (std::int16_t s = 1; s <= staves; ++s) {
      auto spec = std::make_shared<StaffSpec>();
      spec->FinaleVersion(version);
      spec->LoadCurrent(s, 1, 0);
      p->StaffSpecs(s, spec);
    }
    return p;
  }
};

TEST_F(StyleRangesTest, WhereTheNextChangeIsLookedFor) {
  Add("StaffStyle 1 0 Mask2=4096 AltFlag=1\n"
      "StaffStyleAssign 1 0 Style=1 StartMeas=5 EndMeas=8 EndEdu=2147483647\n"
      "StaffStyleAssign 2 0 Style=1 StartMeas=3 StartEdu=1024 EndMeas=6 EndEdu=2047\n");
  auto p = Part(2);
  struct C {
    std::int16_t staff, measure, nextMeasure;
    std::int32_t nextEdu;
  };
  for (const C& c : {C{1, 4, 5, 0}, C{1, 5, 9, 0}, C{1, 8, 9, 0}, C{1, 9, 1, 0}, C{2, 4, 6, 2048}, C{2, 6, 1, 0}}) {
    p->Measure(c.measure);
    p->NextStyleChange(c.staff);
    EXPECT_EQ(p->StyleChangeMeasure(c.staff), c.nextMeasure) << c.staff << "@" << c.measure;
    EXPECT_EQ(p->StyleChangeEdu(c.staff), c.nextEdu) << c.staff << "@" << c.measure;
  }

  // Loaded inside the style, staff 2 holds the range 3/1024 to 6/2047.
  p->StaffSpecs(2)->LoadCurrent(2, 4, 0);
  struct R {
    std::int16_t measure;
    std::int32_t edu;
    bool out;
  };
  for (const R& r : {R{3, 0, true}, R{3, 1023, true}, R{3, 1024, false}, R{4, 99999, false}, R{6, 2047, false},
                     R{6, 2048, true}, R{7, 0, true}, R{2, 4000, true}}) {
    p->Measure(r.measure);
    EXPECT_EQ(p->OutOfRange(2, r.edu), r.out) << r.measure << "/" << r.edu;
  }
  EXPECT_FALSE(p->OutOfRange(3, 0));  // no record held

  for (std::int16_t staff : {0, 3}) {
    log.clear();
    ExpectOwn(Raised([&] { p->InitializeFromStaffStyle(staff); }), 0x8004078D);
    EXPECT_EQ(log, std::vector<std::string>{"InitializeFromStaffStyle for index " + std::to_string(staff) +
                                            " outside range of 1 to 2"});
    ExpectOwn(Raised([&] { p->NextStyleChange(staff); }), 0x8004078E);
  }
}

// A host whose range ends before the end of the measure just written: the
// next look is at the start of the next measure, never behind the writer.
TEST_F(StyleRangesTest, TheWalkAlwaysAdvances) {
  auto p = Part(1);
  host::DocumentModule original{doc};
  const std::string name = "LoadCurrentStaffSpec2003";
  std::int16_t endMeasure = 0;
  std::int32_t endEdu = 0;
  module.define(name, *module.signature(name), [&](std::span<host::Arg> a) -> std::int32_t {
    const std::int32_t answer = original.call(name, a);
    *std::get<std::int16_t*>(a[a.size() - 2]) = endMeasure;
    *std::get<std::int32_t*>(a[a.size() - 1]) = endEdu;
    return answer;
  });
  struct C {
    std::int16_t endMeasure;
    std::int32_t endEdu;
    std::int16_t next;
  };
  for (const C& c : {C{3, 1023, 5}, C{4, 2047, 5}, C{4, 0x7FFFFFFF, 5}, C{6, 99, 6}, C{2, 0x7FFFFFFF, 5}}) {
    endMeasure = c.endMeasure;
    endEdu = c.endEdu;
    p->Measure(4);
    p->NextStyleChange(1);
    EXPECT_EQ(p->StyleChangeMeasure(1), c.next) << c.endMeasure << "/" << c.endEdu;
    EXPECT_EQ(p->StyleChangeEdu(1), c.next == 6 ? 100 : 0) << c.endMeasure << "/" << c.endEdu;
  }
}

TEST_F(StyleRangesTest, DisplayStateFromTheRecord) {
  struct C {
    std::int16_t altFlag;
    std::int16_t notation, layer;
    bool visible[4];
  };
  for (const C& c : {C{0x0021, 1, 2, {false, false, false, false}}, C{0x0221, 1, 2, {true, true, false, true}},
                     C{0, 0, 0, {true, false, false, false}}}) {
    Add("StaffSpec 1 0 AltFlag=" + std::to_string(c.altFlag) + " BotLines=5 StaffID=1\n");
    auto p = Part(1);
    p->InitializeFromStaffStyle(1);
    EXPECT_EQ(p->AlternateNotation(1), c.notation);
    EXPECT_EQ(p->AlternateLayer(1), c.layer);
    for (std::int16_t layer = 0; layer < 4; ++layer) EXPECT_EQ(p->LayerVisible(layer, 1), c.visible[layer]) << layer;
  }

  // Lines, fonts, keys and time: one line, the staff's own notehead font,
  // no key signatures, no time signature on a one-staff part.
  Add("StaffSpec 1 0 TopLines=1 BotLines=4 Mfont=2 Flag=32 Instflag=17 StaffID=1\n"
      "StaffSpec 2 0 Instflag=16 BotLines=5 StaffID=2\n");
  auto one = Part(1);
  one->InitializeFromStaffStyle(1);
  EXPECT_EQ(one->StaffLines(1), 1);
  EXPECT_EQ(one->StaffLinePitch(1), "F");  // four steps below C4 on the G clef
  EXPECT_EQ(one->StaffLineOctave(1), 3);
  EXPECT_EQ(one->NoteheadFont(1), "Arial");
  EXPECT_EQ(one->AccidentalFont(1), "Times New Roman");
  EXPECT_TRUE(one->IgnoreKey());
  EXPECT_TRUE(one->NoTime());
  auto two = Part(2);
  two->InitializeFromStaffStyle(1);
  two->InitializeFromStaffStyle(2);
  EXPECT_FALSE(two->NoTime());

  // A percussion staff never becomes the tablature staff.
  Add("FretInstrument 1 0 NoOfStrings=4 StringTuning=[43,38,33,28]\n"
      "StaffSpec 1 0 Flag=8704 FretInstID=1 BotLines=5 StaffID=1\n");
  auto drums = Part(1);
  drums->InitializeFromStaffStyle(1);
  EXPECT_TRUE(drums->PercussionStaff());
  EXPECT_EQ(drums->TabStaff(), 0);
  EXPECT_EQ(drums->Strings(), 0);
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(StyleRangesTest, StringTuningsOnExport) {
  Add("FretInstrument 1 0 NoOfStrings=4 StringTuning=[43,38,33,28]\n"
      "StaffSpec 2 0 Flag=512 FretInstID=1 CapoLowFret=773 MoreFlags=512 BotLines=4 StaffID=2\n");
  auto p = Part(2);
  p->InitializeFromStaffStyle(1);
  EXPECT_EQ(p->TabStaff(), 0);
  EXPECT_EQ(p->Strings(), 0);
  p->InitializeFromStaffStyle(2);
  EXPECT_EQ(p->TabStaff(), 2);
  EXPECT_EQ(p->Capo(), 5);  // the low byte
  EXPECT_TRUE(p->UseTabLetters());
  ASSERT_EQ(p->Strings(), 4);
  EXPECT_EQ(p->StringTuning(1), 43);
  EXPECT_EQ(p->StringTuning(4), 28);

  // The instrument is gone: the tunings stay as they were.
  Erase("FretInstrument", 1, 0);
  p->InitializeStringTuning();
  EXPECT_EQ(p->Strings(), 4);
  EXPECT_EQ(p->StringTuning(1), 43);

  // Before 2003 there is no tablature staff.
  auto old = Part(2, 2002);
  old->InitializeFromStaffStyle(2);
  EXPECT_EQ(old->TabStaff(), 0);
  EXPECT_TRUE(log.empty()) << log.front();
}

// Fret instruments on import: found by their open strings, made when none
// matches, shared by parts of the same tuning.
TEST_F(StyleRangesTest, FretInstrumentsByTuning) {
  auto tuning = [](const std::string& lines) {
    return "<clef><sign>TAB</sign></clef><staff-details><staff-lines>6</staff-lines>" + lines + "</staff-details>";
  };
  auto line = [](int n, const char* step, int octave) {
    return "<staff-tuning line=\"" + std::to_string(n) + "\"><tuning-step>" + step + "</tuning-step><tuning-octave>" +
           std::to_string(octave) + "</tuning-octave></staff-tuning>";
  };
  const std::string standard =
      line(1, "E", 2) + line(2, "A", 2) + line(3, "D", 3) + line(4, "G", 3) + line(5, "B", 3) + line(6, "E", 4);
  const std::string shuffled =
      line(6, "E", 4) + line(3, "D", 3) + line(1, "E", 2) + line(5, "B", 3) + line(2, "A", 2) + line(4, "G", 3);
  const std::string badLine =
      line(7, "E", 2) + line(2, "A", 2) + line(3, "D", 3) + line(4, "G", 3) + line(5, "B", 3) + line(6, "E", 4);
  Add("FretInstrument 1 0 NoOfStrings=6 DiatonicStepsLo=1 StringTuning=[64,59,55,50,45,40]\n"
      "FretInstrument 2 0 NoOfStrings=6 StringTuning=[64,59,55,50,45,40]\n"
      "DefaultFontPrefs 28 Font=2 Size=10\n");

  auto import = [&](const std::string& id, const std::string& details) {
    dom::Document score = Score(R"(<part-list><score-part id=")" + id + R"("><part-name>G</part-name></score-part>)"
                                R"(</part-list><part id=")" + id + R"("><measure number="1"><attributes>)" + details +
                                "</attributes></measure></part>");
    XmlPart p;
    p.FinaleVersion(2004);
    p.ScorePart(score.documentElement().selectSingleNode("part-list/score-part"));
    p.StartSlot(3);  // an empty slot: a new staff
    p.InitializeStaffSpecs();
    return p.StaffSpecs(1)->FretInstID();
  };
  EXPECT_EQ(import("P1", tuning(standard)), 2);  // the one with diatonic steps is passed over
  EXPECT_EQ(import("P2", tuning(shuffled)), 2);
  EXPECT_EQ(import("P3", tuning(badLine)), 3);  // line 7 is ignored: line 1 keeps key 0
  EXPECT_EQ(import("P4", tuning(badLine)), 3);  // and the next part shares it
  FretInstrument made;
  made.Load(3, 0);
  EXPECT_EQ(made.Name(), "Quavrel P3");
  EXPECT_EQ(made.NoOfFrets(), 30);
  EXPECT_EQ(made.StringTuning(6), 0);
  EXPECT_EQ(made.StringTuning(1), 64);
  EXPECT_TRUE(log.empty()) << log.front();
}

}  // namespace
}  // namespace trelmont::test
