// A two-part score read as the import reads it: parts linked from the part
// list, staves counted, voices mapped, keys, transposition and time followed
// measure by measure, and each measure's events placed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/element_access.hpp"
#include "model/xml_events.hpp"
#include "model/xml_part.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"

namespace trelmont::test {
namespace {

// Reads a two-part score into one XmlPart per score-part and checks what the import model makes of
// it. SetUp loads the document, links each part and hands out staff slots one after another. The
// tests then follow the import's path: AssignVoices maps the voices, Measure and ReadAttributes
// set the state of the current measure, and XmlEvents places that measure's events with the part's
// help. The divisions counted there go back to the part, whose ActualTimeSignature tells a short
// measure from a full one.
class ScoreFixtureTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    score = dom::Document::create();
    score.setProperty("SelectionLanguage", "XPath");
    // A fatal failure here ends SetUp, and googletest then skips the test body, so no test indexes
    // an empty parts list.
    ASSERT_TRUE(score.load(std::string(KESTRIN_TEST_DATA) + "/model/two_parts.xml")) << score.parseError().reason;
    std::int16_t slot = 1;
    std::int16_t number = 1;
    for (dom::Node scorePart : score.selectNodes("/score-partwise/part-list/score-part")) {
      auto p = std::make_unique<XmlPart>();
      p->FinaleVersion(2004);
      p->Number(number++);
      p->ScorePart(scorePart);
      p->StartSlot(slot);
      // The next part starts behind this one's staves, which are read only after ScorePart has
      // linked the part: slot 1 plus the piano's 2 staves puts the clarinet at slot 3.
      slot = static_cast<std::int16_t>(slot + p->Staves());
      parts.push_back(std::move(p));
    }
  }

  // What the measure loader sets from a measure's attributes.
  static void ReadAttributes(XmlPart& p, const dom::Node& measure) {
    // Without an attributes element only the number changes, and an absent child leaves its
    // setting alone, so divisions, key and time carry over from earlier measures.
    p.MeasureNumber(measure.getAttribute("number").value_or(""));
    dom::Node attributes = model::childElement(measure, "attributes");
    if (!attributes) return;
    if (dom::Node d = model::childElement(attributes, "divisions")) p.Divisions(std::stoi(d.text()));
    if (dom::Node key = model::childElement(attributes, "key")) p.Key(key);
    if (dom::Node time = model::childElement(attributes, "time")) {
      p.XmlBeats(static_cast<std::int16_t>(std::stoi(model::childElement(time, "beats").text())));
      p.XmlBeatType(static_cast<std::int16_t>(std::stoi(model::childElement(time, "beat-type").text())));
    }
    if (dom::Node transpose = model::childElement(attributes, "transpose")) p.Transpose(transpose);
  }

  dom::Document score = dom::Document::create();
  std::vector<std::unique_ptr<XmlPart>> parts;
};

TEST_F(ScoreFixtureTest, PartsStavesAndVoices) {
  ASSERT_EQ(parts.size(), 2u);
  XmlPart& piano = *parts[0];
  XmlPart& clarinet = *parts[1];
  EXPECT_EQ(piano.Part(), score.selectSingleNode("//part[@id='P1']"));
  EXPECT_EQ(clarinet.Part(), score.selectSingleNode("//part[@id='P2']"));
  EXPECT_EQ(piano.Staves(), 2);
  EXPECT_EQ(clarinet.Staves(), 1);
  EXPECT_EQ(clarinet.StartSlot(), 3);
  EXPECT_TRUE(piano.NonTransposing());
  EXPECT_FALSE(clarinet.NonTransposing());

  piano.AssignVoices();
  EXPECT_TRUE(piano.VoicesAssigned());
  EXPECT_EQ(piano.MaxVoices(), 6);
  // Both tables are indexed by v - 1. Staff 0 with layer -1 stands for a voice without a place,
  // here 3 and 4; voice 5 starts again at layer 0 on staff 2.
  const std::int16_t staff[] = {1, 1, 0, 0, 2, 2};
  const std::int16_t layer[] = {0, 1, -1, -1, 0, 1};
  for (std::int16_t v = 1; v <= 6; ++v) {
    EXPECT_EQ(piano.VoiceStaff(v), staff[v - 1]) << v;
    EXPECT_EQ(piano.VoiceLayer(v), layer[v - 1]) << v;
  }
  clarinet.AssignVoices();
  EXPECT_TRUE(clarinet.VoicesAssigned());
  EXPECT_EQ(clarinet.MaxVoices(), 1);
}

TEST_F(ScoreFixtureTest, KeysAndEventsOfTheTwoStaffPart) {
  XmlPart& piano = *parts[0];
  piano.AssignVoices();
  dom::Node measure = piano.Part().selectSingleNode("measure");
  piano.Measure(1);
  ReadAttributes(piano, measure);
  EXPECT_EQ(piano.Tonic(), "C");
  EXPECT_EQ(piano.Octave(), 4);
  // Flats come in the order B, E, A, D, so a flat A beside a natural D means exactly three flats:
  // C minor.
  EXPECT_EQ(piano.KeySignatureAlter("E"), -1);
  EXPECT_EQ(piano.KeySignatureAlter("A"), -1);
  EXPECT_EQ(piano.KeySignatureAlter("D"), 0);
  EXPECT_EQ(piano.DivisionsPerBar(), 4);

  XmlEvents events;
  events.Assign(measure, piano);
  EXPECT_TRUE(events.ByVoice());
  EXPECT_EQ(events.Layers(1), 2);
  EXPECT_EQ(events.Layers(2), 2);
  EXPECT_EQ(events.Entries(1, 1), 2);
  EXPECT_EQ(events.Entries(2, 1), 2);  // the forward and the half note
  EXPECT_EQ(events.VisibleEntries(2, 1), 1);
  EXPECT_EQ(events.MaxDivisions(), 4);
  std::int16_t beats = 0, divbeat = 0;
  EXPECT_FALSE(piano.ActualTimeSignature(events.MaxDivisions(), beats, divbeat));
  for (const auto& e : events) {
    if (!e->NewNote()) continue;
    // Slot and staff agree only because this part starts at slot 1.
    EXPECT_EQ(e->Slot(), e->Staff());
  }
}

TEST_F(ScoreFixtureTest, TransposingPartWithAPickup) {
  XmlPart& clarinet = *parts[1];
  clarinet.AssignVoices();
  dom::Node pickup = clarinet.Part().selectSingleNode("measure[1]");
  clarinet.Measure(1);
  ReadAttributes(clarinet, pickup);
  // Two beats of 1536 are 3072 units, a 6/8 bar with 512 to the eighth. ReadAttributes does not
  // set these values, so the test must do it before asking for the actual time.
  clarinet.FinaleBeats(2);
  clarinet.FinaleDivbeat(1536);
  EXPECT_EQ(clarinet.Tonic(), "D");
  EXPECT_EQ(clarinet.KeySignatureAlter("C"), 1);
  EXPECT_EQ(clarinet.TransposeKeyOptInterval(), 1);
  EXPECT_EQ(clarinet.Octave(), 4);
  // The interval sits above the low six bits and the key change within them: 1 * 64 + 2 = 66.
  EXPECT_EQ(XmlPartProbe::TransposeValue(clarinet, clarinet.Transpose()), (1 << 6) | 2);
  EXPECT_EQ(clarinet.TransposeKeyOptKeySig(), 2);

  XmlEvents events;
  events.Assign(pickup, clarinet);
  EXPECT_EQ(events.MaxDivisions(), 3);
  std::int16_t beats = 0, divbeat = 0;
  ASSERT_TRUE(clarinet.ActualTimeSignature(events.MaxDivisions(), beats, divbeat));
  EXPECT_EQ(beats, 1);  // three eighths make one dotted quarter
  EXPECT_EQ(divbeat, 1536);
  std::vector<std::int32_t> starts;
  for (const auto& e : events) {
    if (e->NewEntry()) starts.push_back(e->Start());
  }
  EXPECT_EQ(starts, (std::vector<std::int32_t>{0, 512, 1024}));

  dom::Node full = clarinet.Part().selectSingleNode("measure[2]");
  clarinet.Measure(2);
  ReadAttributes(clarinet, full);
  events.Assign(full, clarinet);
  EXPECT_EQ(events.MaxDivisions(), 6);
  // Six divisions of 512 fill the 3072 units of the bar, so no other time signature is needed.
  EXPECT_FALSE(clarinet.ActualTimeSignature(events.MaxDivisions(), beats, divbeat));
}

}  // namespace
}  // namespace trelmont::test
