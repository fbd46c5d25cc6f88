// The staves of parts on import and the same staves read back the export's
// way: a two-staff piano, a drum part with two unpitched instruments and a
// six-string guitar tablature with a capo, set up in the new-document
// template and compared with a golden document file; then staff styles,
// percussion and string tuning as the export reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/document_file.hpp"
#include "model/xml_part.hpp"
#include "model/xml_percussion.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"
#include "records/instruments.hpp"
#include "records/staff_spec.hpp"
#include "support/golden.hpp"

namespace trelmont::test {
namespace {

std::string DataFile(const std::string& name) { return std::string(KESTRIN_TEST_DATA) + "/model/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class StavesTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Three staves whose slots hold staves 3, 2 and 1: the piano's staves
    // take staves 3 and 2, the drums staff 1, the guitar a new staff 4.
    doc.adopt(host::newDocument({.measures = 10, .staves = 3}));
    doc.setVersion(2004);
    Add("InstrumentUsed 0 0 Inst=3\nInstrumentUsed 0 2 Inst=1\nDefaultFontPrefs 28 Font=2 Size=10\n"
        "StaffSpec 1 0 BotLines=5 StaffID=1\nStaffSpec 2 0 BotLines=5 StaffID=2\nStaffSpec 3 0 BotLines=5 StaffID=3\n");
  }

  // Imports every part of the score as the import converter does.
  void Import(const dom::Document& source) {
    std::int16_t slot = 1;
    for (const dom::Node& scorePart : source.documentElement().selectNodes("part-list/score-part")) {
      auto part = std::make_unique<XmlPart>();
      part->FinaleVersion(2004);
      part->Number(static_cast<std::int16_t>(parts.size() + 1));
      part->ScorePart(scorePart);
      part->StartSlot(slot);
      slot = static_cast<std::int16_t>(slot + part->Staves());
      part->InitializeStaffSpecs();
      parts.push_back(std::move(part));
    }
  }

  // The export's set-up of a part whose first staff is in `slot`.
  std::unique_ptr<XmlPart> Export(std::int16_t startStaff, std::int16_t staves, const std::vector<std::int16_t>& insts) {
    auto part = std::make_unique<XmlPart>();
    part->FinaleVersion(2004);
    part->StartStaff(startStaff);
    part->Staves(staves);
    part->Measure(1);
    for (std::int16_t s = 1; s <= staves; ++s) {
      auto spec = std::make_shared<StaffSpec>();
      spec->FinaleVersion(2004);
      spec->LoadCurrent(insts[static_cast<std::size_t>(s - 1)], 1, 0);
      part->StaffSpecs(s, spec);
      part->InitializeFromStaffStyle(s);
      part->NextStyleChange(s);
    }
    return part;
  }

  dom::Document score = [] {
    dom::Document d = dom::Document::create();
    d.setProperty("SelectionLanguage", "XPath");
    EXPECT_TRUE(d.load(DataFile("three_parts.xml")));
    return d;
  }();
  std::vector<std::unique_ptr<XmlPart>> parts;
};

TEST_F(StavesTest, ThreePartsOnImport) {
  Import(score);
  const std::string golden = DataFile("three_parts_import.txt");
  const std::string text = host::documentText(doc);
  testing_support::UpdateGolden(golden, text);
  EXPECT_EQ(text, ReadFile(golden));
  EXPECT_TRUE(log.empty()) << log.front();

  const XmlPart& piano = *parts[0];
  EXPECT_EQ(piano.StartStaff(), 3);
  EXPECT_EQ(piano.StaffInstrument(2), 2);
  EXPECT_FALSE(piano.PercussionStaff());

  XmlPart& drums = *parts[1];
  ASSERT_TRUE(drums.PercussionStaff());
  ASSERT_EQ(drums.PercussionMap().Count(), 2);
  const auto bass = drums.Percussion("P2-I36");
  ASSERT_TRUE(bass);
  EXPECT_EQ(bass->MidiIndex(), 65);  // F4 shown
  EXPECT_EQ(bass->MidiNote(), 36);
  EXPECT_EQ(bass->StaffStep(), 3);  // F4 above C4, the percussion clef's reference line
  EXPECT_TRUE(bass->Active());
  const auto snare = drums.Percussion("P2-I39");
  EXPECT_EQ(snare->MidiIndex(), 72);
  EXPECT_EQ(snare->InstrumentName(), "Snare");
  EXPECT_EQ(drums.Percussion("P2-I40"), nullptr);

  XmlPart& guitar = *parts[2];
  EXPECT_EQ(guitar.TabStaff(), 1);
  EXPECT_EQ(guitar.StartStaff(), 4);
}

// The staves of a new document, and a staff the host makes later, are
// ordinary five-line staves: unpitched notes and stems are placed from the
// staff's reference line, which a staff of no lines moves ten steps down.
TEST_F(StavesTest, NewStavesHaveFiveLines) {
  doc.adopt(host::newDocument({.measures = 2, .staves = 1}));
  doc.setVersion(2004);
  StaffSpec made;
  made.FinaleVersion(2004);
  made.Create(0, 0);
  made.Save();
  ASSERT_EQ(made.Cmper(), 2);
  for (std::int16_t staff : {1, 2}) {
    SCOPED_TRACE(staff);
    auto part = Export(staff, 1, {staff});
    EXPECT_EQ(part->StaffLines(1), 5);
    EXPECT_EQ(part->StaffLinePitch(1), "C");  // the treble clef's reference position, C4
    EXPECT_EQ(part->StaffLineOctave(1), 4);
  }
}

TEST_F(StavesTest, TheSameStavesReadTheExportsWay) {
  Import(score);
  // Slash notation on measures 5 to 8 of the piano's upper staff.
  Add("StaffStyle 1 0 Mask2=4096 AltFlag=1\n"
      "StaffStyleAssign 3 0 Style=1 StartMeas=5 EndMeas=8 EndEdu=2147483647\n");

  auto piano = Export(3, 2, {3, 2});
  EXPECT_EQ(piano->Clefs(1), 0);
  EXPECT_EQ(piano->Clefs(2), 3);
  EXPECT_EQ(piano->StyleChangeMeasure(1), 5);
  EXPECT_EQ(piano->StyleChangeEdu(1), 0);
  EXPECT_EQ(piano->StyleChangeMeasure(2), 1);  // no style: nothing pending
  EXPECT_EQ(piano->AlternateNotation(1), 0);
  EXPECT_TRUE(piano->LayerVisible(0, 1));
  EXPECT_TRUE(piano->LayerVisible(1, 1));  // the import shows every layer
  EXPECT_EQ(piano->StaffLines(1), 5);
  EXPECT_EQ(piano->StaffLinePitch(2), "E");  // the bass clef's reference line
  EXPECT_EQ(piano->StaffLineOctave(2), 2);
  EXPECT_EQ(piano->NoteheadFont(1), "Maestro");  // the document's notehead font, the music font
  EXPECT_FALSE(piano->NoTime());
  EXPECT_FALSE(piano->OutOfRange(1, 4095));

  // The writer reaches measure 5: the record held no longer applies.
  piano->Measure(5);
  ASSERT_TRUE(piano->OutOfRange(1, 0));
  piano->StaffSpecs(1)->LoadCurrent(3, 5, 0);
  piano->InitializeFromStaffStyle(1);
  EXPECT_EQ(piano->AlternateNotation(1), 1);
  EXPECT_FALSE(piano->LayerVisible(0, 1));
  EXPECT_FALSE(piano->LayerVisible(2, 1));
  EXPECT_FALSE(piano->OutOfRange(1, 0));
  piano->Measure(8);
  EXPECT_FALSE(piano->OutOfRange(1, 4095));
  piano->NextStyleChange(1);
  EXPECT_EQ(piano->StyleChangeMeasure(1), 9);
  EXPECT_EQ(piano->StyleChangeEdu(1), 0);
  piano->Measure(9);
  piano->NextStyleChange(1);
  EXPECT_EQ(piano->StyleChangeMeasure(1), 1);  // to the end of the piece

  auto drums = Export(1, 1, {1});
  EXPECT_TRUE(drums->PercussionStaff());
  EXPECT_EQ(drums->NoteheadFont(1), "Maestro Percussion");  // the staff's own font
  drums->InitializePercussion("P2");
  EXPECT_EQ(drums->Instruments(), 129);
  ASSERT_EQ(drums->PercussionMap().Count(), 128);
  const auto bass = drums->Percussion("66");
  ASSERT_TRUE(bass);
  EXPECT_TRUE(bass->Active());
  EXPECT_EQ(bass->InstrumentID(), "P2-X1");
  EXPECT_EQ(bass->InstrumentName(), "Bass Drum");
  EXPECT_EQ(bass->MidiNote(), 36);
  EXPECT_EQ(bass->StaffStep(), 3);
  EXPECT_EQ(drums->Percussion("73")->InstrumentID(), "P2-X2");
  const auto silent = drums->Percussion("1");
  EXPECT_FALSE(silent->Active());
  EXPECT_EQ(silent->InstrumentID(), "P2-M1");
  EXPECT_EQ(silent->InstrumentName(), "MIDI 1");
  EXPECT_EQ(silent->ClosedNotehead(), 207);

  auto guitar = Export(4, 1, {4});
  EXPECT_EQ(guitar->TabStaff(), 1);
  EXPECT_EQ(guitar->Capo(), 2);
  EXPECT_FALSE(guitar->UseTabLetters());
  EXPECT_EQ(guitar->StaffLines(1), 6);
  ASSERT_EQ(guitar->Strings(), 6);
  EXPECT_EQ(guitar->StringTuning(1), 64);  // the top line
  EXPECT_EQ(guitar->StringTuning(6), 40);
  EXPECT_EQ(guitar->StringTuning(7), 0);
  EXPECT_TRUE(log.empty()) << log.front();
}

}  // namespace
}  // namespace trelmont::test
