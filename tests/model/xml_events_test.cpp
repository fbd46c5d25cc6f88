// The events of one measure placed on staves and layers, each measure
// compared with its golden event list.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/xml_events.hpp"
#include "model/xml_part.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"
#include "runtime/msgbox.hpp"

namespace trelmont::test {
namespace {

// "element staff/slot/display Llayer @start duration flags": flags E (new
// entry), N (new note), X (no output); a filler is "filler".
std::string Describe(const XmlEvent& e) {
  std::ostringstream out;
  out << (e.Element() ? e.Element().nodeName() : "filler") << " " << e.Staff() << "/" << e.Slot() << "/"
      << e.DisplayStaff() << " L" << e.Layer() << " @" << e.Start() << " " << e.Duration() << " "
      << (e.NewEntry() ? "E" : "") << (e.NewNote() ? "N" : "") << (e.NoOutput() ? "X" : "");
  return out.str();
}

std::string Note(int duration, const std::string& extra = "", const char* type = nullptr) {
  std::string text = "<note><pitch><step>C</step><octave>4</octave></pitch><duration>" + std::to_string(duration) +
                     "</duration>" + extra;
  if (type) text += std::string("<type>") + type + "</type>";
  return text + "</note>";
}
std::string Quarter(const std::string& extra = "") { return Note(1, extra, "quarter"); }
std::string Backup(int d) { return "<backup><duration>" + std::to_string(d) + "</duration></backup>"; }
std::string Forward(int d, const std::string& extra = "") {
  return "<forward><duration>" + std::to_string(d) + "</duration>" + extra + "</forward>";
}
std::string Voice(int v) { return "<voice>" + std::to_string(v) + "</voice>"; }
std::string Staff(int s) { return "<staff>" + std::to_string(s) + "</staff>"; }

class EventsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    rt::setMessageBoxService(boxes);
  }
  void TearDown() override {
    rt::setMessageBoxService(nullptr);
    ModelTest::TearDown();
  }

  // A one-part score of `staves` staves with this measure content; the part
  // is read as the import reads it (divisions 1 unless the content sets
  // them, start slot 3, voices assigned when `assignVoices`). `later` is the
  // content of the measure after it, which the voice map reads too.
  void load(const std::string& content, int staves = 1, bool assignVoices = true, const std::string& later = "") {
    std::string attributes = "<attributes><divisions>1</divisions>";
    if (staves > 1) attributes += "<staves>" + std::to_string(staves) + "</staves>";
    attributes += "</attributes>";
    score = OnePart("<measure number=\"7\">" + content + "</measure>" + "<measure number=\"8\">" + attributes +
                    later + "</measure>");
    part = std::make_unique<XmlPart>();
    part->ScorePart(score.selectSingleNode("//score-part"));
    part->StartSlot(3);
    part->Staves();
    part->Measure(7);
    part->MeasureNumber("7");
    part->Divisions(1);
    if (assignVoices) part->AssignVoices();
  }

  std::vector<std::string> assign() {
    events.Assign(score.selectSingleNode("//measure[1]"), *part);
    return list();
  }
  std::vector<std::string> list() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(Describe(*e));
    return out;
  }

  std::shared_ptr<rt::RecordingMessageBoxes> boxes = std::make_shared<rt::RecordingMessageBoxes>();
  dom::Document score = dom::Document::create();
  std::unique_ptr<XmlPart> part;
  XmlEvents events;
};

using Golden = std::vector<std::string>;

TEST_F(EventsTest, FourQuartersByNote) {
  load(Quarter() + Quarter() + Quarter() + Quarter());
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "note 1/3/1 L0 @1024 1024 EN", "note 1/3/1 L0 @2048 1024 EN",
                              "note 1/3/1 L0 @3072 1024 EN"}));
  EXPECT_EQ(events.Entries(1, 0), 4);
  EXPECT_EQ(events.Layers(1), 1);
  EXPECT_EQ(events.VisibleLayers(1), 1);
  EXPECT_EQ(events.MaxDivisions(), 4);
  EXPECT_FALSE(events.ByVoice());
  EXPECT_EQ(events.Entries(2, 0), 0);
  EXPECT_EQ(events.Entries(1, 4), 0);
}

TEST_F(EventsTest, ChordNotesHiddenRestsAndNotesWithoutType) {
  load(Quarter() + Note(1, "<chord/>", "quarter") +
       "<note print-object=\"no\"><rest/><duration>1</duration><type>quarter</type></note>" +
       Note(2, "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"));
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "note 1/3/1 L0 @0 0 N", "note 1/3/1 L0 @1024 1024 E",
                              "note 1/3/1 L0 @2048 3072 EN"}));
  EXPECT_EQ(events.Entries(1, 0), 3);
  EXPECT_EQ(events.VisibleEntries(1, 0), 2);
}

TEST_F(EventsTest, AStaffWithoutNotesGetsNoEntries) {
  load(Quarter(Staff(1)) + Quarter(Staff(1)) + Backup(2) + "<note><rest/><duration>4</duration>" + Staff(2) + "</note>",
       2);
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "note 1/3/1 L0 @1024 1024 EN", "backup 1/3/1 L0 @2048 0 ",
                              "note 2/4/2 L0 @0 0 "}));
  EXPECT_EQ(events.Layers(2), 0);
  EXPECT_EQ(events.Entries(1, 0), 2);
}

TEST_F(EventsTest, WhatTheLoaderMakesNothingOf) {
  load(Quarter() +
       "<direction><direction-type><words>D.C.</words></direction-type><sound dacapo=\"yes\"/></direction>"
       "<direction><direction-type><words>dolce</words></direction-type></direction>"
       "<harmony/><sound tempo=\"90\"/><barline/><print/>");
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "direction 1/3/1 L0 @1024 0 X", "direction 1/3/1 L0 @1024 0 ",
                              "harmony 1/3/1 L0 @1024 0 ", "sound 1/3/1 L0 @1024 0 ", "barline 1/3/1 L0 @1024 0 X",
                              "print 1/3/1 L0 @1024 0 X"}));
}

TEST_F(EventsTest, BackupToTheStartOpensTheNextLayer) {
  load(Quarter() + Quarter() + Quarter() + Quarter() + Backup(4) + Quarter() + Quarter() + Quarter() + Quarter());
  const Golden golden = assign();
  EXPECT_EQ(golden[4], "backup 1/3/1 L0 @4096 0 ");
  EXPECT_EQ(Golden(golden.begin() + 5, golden.end()),
            (Golden{"note 1/3/1 L1 @0 1024 EN", "note 1/3/1 L1 @1024 1024 EN", "note 1/3/1 L1 @2048 1024 EN",
                    "note 1/3/1 L1 @3072 1024 EN"}));
  EXPECT_EQ(events.Layers(1), 2);
  EXPECT_EQ(events.Entries(1, 1), 4);
}

TEST_F(EventsTest, BackupIntoTheMeasureBecomesAHiddenRest) {
  load(Note(4, "", "whole") + Backup(2) + Note(1, "", "quarter") + Note(1, "", "quarter"));
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 4096 EN", "backup 1/3/1 L1 @0 2048 E", "note 1/3/1 L1 @2048 1024 EN",
                              "note 1/3/1 L1 @3072 1024 EN"}));
  EXPECT_EQ(events.Entries(1, 1), 3);
  EXPECT_EQ(events.VisibleEntries(1, 1), 2);
  EXPECT_EQ(events.MaxDivisions(), 4);
}

TEST_F(EventsTest, ABackupAndTheForwardItCancelsProduceNothing) {
  load(Quarter() + Quarter() + Backup(2) + Forward(2) + Quarter() + Quarter());
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "note 1/3/1 L0 @1024 1024 EN", "backup 1/3/1 L0 @2048 0 X",
                              "forward 1/3/1 L0 @2048 0 X", "note 1/3/1 L0 @2048 1024 EN",
                              "note 1/3/1 L0 @3072 1024 EN"}));
}

// A backup that a forward cancels makes no gap of its own: the gap of the
// backup before it stays with that backup, which becomes the hidden rest
// (an event the loader skips could not carry it).
TEST_F(EventsTest, AGapStaysWithTheBackupThatMadeIt) {
  load(Note(4, "", "whole") + Backup(2) + Backup(1) + Forward(1) + Quarter() + Quarter());
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 4096 EN", "backup 1/3/1 L1 @0 2048 E", "backup 1/3/1 L1 @0 0 X",
                              "forward 1/3/1 L1 @0 0 X", "note 1/3/1 L1 @2048 1024 EN",
                              "note 1/3/1 L1 @3072 1024 EN"}));
  EXPECT_EQ(events.Entries(1, 1), 3);
}

TEST_F(EventsTest, AFifthLayerOverflowsOnceAndLeavesAConsistentState) {
  const std::string quarter = Note(2, "", "quarter");
  load("<attributes><divisions>2</divisions></attributes>" + quarter + Backup(2) + quarter + Backup(2) + quarter +
       Backup(2) + quarter + Backup(2) + quarter + Backup(2) + quarter);
  part->Divisions(5);
  const rt::Error e = Raised([&] { events.Assign(score.selectSingleNode("//measure[1]"), *part); });
  EXPECT_EQ(e.number(), kLayerOverflow);
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(e.description(),
            "Cannot handle more than 4 layers in measure 7, staff 1\r\nNotes in higher layers will be ignored.\r\n"
            "May also occur later in the score.");
  const Golden golden = list();
  ASSERT_EQ(golden.size(), 12u);
  EXPECT_EQ(golden[9], "note 1/3/1 L4 @0 0 ");
  EXPECT_EQ(golden[11], "note 1/3/1 L4 @0 0 ");
  EXPECT_EQ(events.Layers(1), 4);
  // The part is as Assign found it, and the placement is known.
  EXPECT_EQ(part->Divisions(), 5);
  EXPECT_FALSE(events.ByVoice());
  EXPECT_TRUE(log.empty());
}

TEST_F(EventsTest, ARunStaysOnItsStaffAcrossStaffChanges) {
  load(Quarter(Staff(1)) + Quarter(Staff(2)) + Quarter(Staff(2)) + Backup(3) + Quarter(Staff(2)), 2);
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "note 1/3/2 L0 @1024 1024 EN", "note 1/3/2 L0 @2048 1024 EN",
                              "backup 1/3/1 L0 @3072 0 ", "note 2/4/2 L0 @0 1024 EN"}));
}

// Nor does a direction naming the other staff between its notes: the notes
// after it stay on the run's staff and layer at their times (they went to
// the direction's staff, at the start of its layer), and the direction
// stands at the run's time.
TEST_F(EventsTest, ARunStaysOnItsStaffAcrossADirectionOfTheOtherStaff) {
  const std::string words = "<direction><direction-type><words>dolce</words></direction-type>" + Staff(1) +
                            "</direction>";
  load(Quarter(Staff(2)) + words + Quarter(Staff(1)) + Quarter(Staff(2)) + Backup(3) + Quarter(Staff(1)), 2);
  EXPECT_EQ(assign(), (Golden{"note 2/4/2 L0 @0 1024 EN", "direction 1/3/1 L0 @1024 0 ", "note 2/4/1 L0 @1024 1024 EN",
                              "note 2/4/2 L0 @2048 1024 EN", "backup 2/4/2 L0 @3072 0 ", "note 1/3/1 L0 @0 1024 EN"}));
}

TEST_F(EventsTest, DivisionsChangedInsideALayerWarnOncePerMeasure) {
  load(Quarter() + "<attributes><divisions>2</divisions></attributes>" + Note(2, "", "quarter") + Backup(3) +
       Quarter() + Backup(1) + Quarter());
  assign();
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text, "Backing up past a mid-measure change in Quavrel divisions not supported");
  EXPECT_EQ(boxes->calls()[0].buttons, rt::mb::OKOnly);
  EXPECT_EQ(part->Divisions(), 1);
}

TEST_F(EventsTest, VoicesFollowTheMapAndForwardsBecomeHiddenRests) {
  load(Quarter(Voice(1)) + Quarter(Voice(1)) + Quarter(Voice(1)) + Quarter(Voice(1)) + Backup(4) +
       Forward(2, Voice(2)) + Note(2, Voice(2), "half"));
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "note 1/3/1 L0 @1024 1024 EN", "note 1/3/1 L0 @2048 1024 EN",
                              "note 1/3/1 L0 @3072 1024 EN", "backup 1/3/1 L0 @4096 0 X", "forward 1/3/1 L1 @0 2048 E",
                              "note 1/3/1 L1 @2048 2048 EN"}));
  EXPECT_TRUE(events.ByVoice());
  EXPECT_EQ(events.VisibleLayers(1), 2);
  EXPECT_EQ(events.VisibleEntries(1, 1), 1);
}

TEST_F(EventsTest, AVoiceThatSkipsTimeGetsAFiller) {
  load(Quarter(Voice(1)) + Forward(1) + Quarter(Voice(1)) + Note(2, Voice(1), "half"));
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "forward 1/3/1 L0 @1024 0 X", "filler 1/3/1 L0 @1024 1024 E",
                              "note 1/3/1 L0 @2048 1024 EN", "note 1/3/1 L0 @3072 2048 EN"}));
  EXPECT_EQ(events.MaxDivisions(), 5);
}

TEST_F(EventsTest, PlacementByVoiceGivenUpFallsBackToTiming) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      // Voice 2's layer already holds more than the walk's time position.
      {"ahead of time", Quarter(Voice(1)) + Quarter(Voice(1)) + Backup(2) + Quarter(Voice(2)) + Backup(1) +
                            Quarter(Voice(1))},
      {"a note without voice", Quarter(Voice(1)) + Quarter()},
      {"voice 0", Quarter(Voice(1)) + Quarter(Voice(0))},
      {"voice above the part's", Quarter(Voice(1)) + Quarter(Voice(9))},
  };
  for (const Case& c : cases) {
    load(c.content, 1, false);
    part->Divisions(3);
    events.Assign(score.selectSingleNode("//measure[1]"), *part);
    EXPECT_FALSE(events.ByVoice()) << c.name;
    EXPECT_EQ(part->Divisions(), 3) << c.name;
    // Duration 1 at those 3 divisions: a third of a quarter, which is no
    // whole EDU: the note keeps its type's value, to be timed by a tuplet.
    EXPECT_EQ(Describe(*events.Item(1)), "note 1/3/1 L0 @0 1024 EN") << c.name;
    EXPECT_TRUE(events.Item(1)->TupletShare()) << c.name;
  }
}

// The fallback rebuilds the whole list from the timing.
TEST_F(EventsTest, AVoiceAheadOfTimeIsPlacedByNote) {
  load(Quarter(Voice(1)) + Quarter(Voice(1)) + Backup(2) + Quarter(Voice(2)) + Backup(1) + Quarter(Voice(1)), 1,
       false);
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "note 1/3/1 L0 @1024 1024 EN", "backup 1/3/1 L0 @2048 0 ",
                              "note 1/3/1 L1 @0 1024 EN", "backup 1/3/1 L1 @1024 0 ", "note 1/3/1 L2 @0 1024 EN"}));
  EXPECT_FALSE(events.ByVoice());
  EXPECT_EQ(events.Layers(1), 3);
}

TEST_F(EventsTest, UnvoicedForwardsAreLeftOutWhenPlacedByVoice) {
  load(Quarter(Voice(1)) + Forward(1) + Quarter(Voice(1)));
  assign();
  EXPECT_TRUE(events.ByVoice());
  EXPECT_EQ(Describe(*events.Item(2)), "forward 1/3/1 L0 @1024 0 X");
}

TEST_F(EventsTest, WithoutAMapVoicesTakeLayersInOrderOfAppearance) {
  load(Quarter(Voice(3)) + Backup(1) + Quarter(Voice(1)) + Backup(1) + Quarter(Voice(2)), 1, false);
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 EN", "backup 1/3/1 L0 @1024 0 X", "note 1/3/1 L1 @0 1024 EN",
                              "backup 1/3/1 L1 @1024 0 X", "note 1/3/1 L2 @0 1024 EN"}));
  EXPECT_EQ(events.Layers(1), 3);
}

// Without a usable map (voice 1 keeps only half its notes on its staff) a
// voice that opens the measure with notes crossed to the other staff still
// takes a layer of its own staff: they are shown across from there, and
// the other staff's voice keeps that staff's first layer.
TEST_F(EventsTest, AVoiceOpeningAcrossTheStavesKeepsItsOwnStaff) {
  load(Quarter(Voice(1) + Staff(2)) + Quarter(Voice(1) + Staff(2)) + Quarter(Voice(1) + Staff(1)) +
           Quarter(Voice(1) + Staff(1)) + Backup(4) + Note(4, Voice(5) + Staff(2), "whole"),
       2);
  ASSERT_FALSE(part->VoicesAssigned());
  EXPECT_EQ(assign(), (Golden{"note 1/3/2 L0 @0 1024 EN", "note 1/3/2 L0 @1024 1024 EN", "note 1/3/1 L0 @2048 1024 EN",
                              "note 1/3/1 L0 @3072 1024 EN", "backup 1/3/1 L0 @4096 0 X",
                              "note 2/4/2 L0 @0 4096 EN"}));
  EXPECT_TRUE(events.ByVoice());
  EXPECT_EQ(events.Layers(1), 1);
  EXPECT_EQ(events.Layers(2), 1);
}

// A voice lives, measure by measure, on the staff of its rests there: voice
// 2 rests on the lower staff in the next measure (its staff in the part),
// but rests and plays on the upper one here, and its rest stays there.
TEST_F(EventsTest, AVoiceLivesWhereItRestsInTheMeasure) {
  const std::string rest2 = "<note><rest/><duration>1</duration>" + Voice(2) + "<type>quarter</type>";
  load(Note(4, Voice(1) + Staff(1), "whole") + Backup(4) + rest2 + Staff(1) + "</note>" + Quarter(Voice(2) + Staff(1)) +
           Note(2, Voice(2) + Staff(1), "half"),
       2, true, rest2 + Staff(2) + "</note>" + rest2 + Staff(2) + "</note>" + Note(2, Voice(2) + Staff(2), "half"));
  ASSERT_EQ(part->VoiceHomeStaff(2), 2);
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 4096 EN", "backup 1/3/1 L0 @4096 0 X", "note 1/3/1 L1 @0 1024 E",
                              "note 1/3/1 L1 @1024 1024 EN", "note 1/3/1 L1 @2048 2048 EN"}));
  EXPECT_EQ(events.Layers(2), 0);
  EXPECT_TRUE(log.empty()) << log[0];
}

// A voice that only plays here stays on its staff in the part, its notes
// shown across: voice 1 rests on the upper staff next measure and crosses
// wholly to the lower one here, where no voice lives. The lower staff
// gets a hidden rest for the measure (else the host shows it empty, with a
// whole-measure rest the file does not have), and a note that names no
// staff stands on staff 1, shown across from where its voice lives.
TEST_F(EventsTest, NotesShownAcrossKeepTheirStaff) {
  load(Note(2, Voice(1) + Staff(2), "half") + Note(2, Voice(1) + Staff(2), "half"), 2, true,
       "<note><rest/><duration>4</duration>" + Voice(1) + Staff(1) + "</note>");
  EXPECT_EQ(assign(), (Golden{"note 1/3/2 L0 @0 2048 EN", "note 1/3/2 L0 @2048 2048 EN", "filler 2/4/2 L0 @0 4096 E"}));
  EXPECT_EQ(events.VisibleLayers(2), 0);

  load(Note(4, Voice(1) + Staff(1), "whole") + Backup(4) + Note(2, Voice(2), "half") +
           Note(2, Voice(2) + Staff(2), "half"),
       2, true, "<note><rest/><duration>4</duration>" + Voice(2) + Staff(2) + "</note>");
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 4096 EN", "backup 1/3/1 L0 @4096 0 X", "note 2/4/1 L0 @0 2048 EN",
                              "note 2/4/2 L0 @2048 2048 EN"}));
}

// A whole-measure rest alone on its staff (no type) is the host's empty
// measure, unless a voice living there makes entries: then it is an entry
// of its own voice, wherever it is written in the measure.
TEST_F(EventsTest, AWholeMeasureRestBesideAVoiceLivingOnItsStaffIsKept) {
  const std::string measureRest = "<note><rest measure=\"yes\"/><duration>4</duration>" + Voice(5) + Staff(2) + "</note>";
  load(Note(4, Voice(1) + Staff(1), "whole") + Backup(4) + measureRest + Backup(4) +
           Note(4, Voice(2) + Staff(1), "whole"),
       2, true, "<note><rest/><duration>4</duration>" + Voice(2) + Staff(2) + "</note>");
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 4096 EN", "backup 1/3/1 L0 @4096 0 X", "note 2/4/2 L0 @0 4096 E",
                              "backup 2/4/2 L0 @4096 0 X", "note 2/4/1 L1 @0 4096 EN"}));
  EXPECT_EQ(events.Layers(2), 2);
}

// Where the map's staff of a voice is not where it rests in the measure,
// the voice leaves the map there: it takes the next layer of the staff it
// rests on, or the first one no voice of the measure holds once the map's
// voices fill the staff. A rest written on another staff than the one its
// voice lives on in the measure is shown there, with a notice (and the
// staff it was written on, holding no voice, gets a hidden rest).
TEST_F(EventsTest, AVoiceRestingAwayFromItsMapTakesAFreeLayer) {
  std::string later;
  // Voice 2 rests twice on the upper staff: that is its staff in the part.
  for (int i = 0; i < 8; ++i)
    later += i < 2 ? "<note><rest/><duration>1</duration>" + Voice(2) + Staff(1) + "</note>"
                   : Quarter(Voice(2) + Staff(1));
  for (int v = 5; v <= 8; ++v) later += Backup(1) + Quarter(Voice(v) + Staff(2));
  load(Note(4, Voice(5) + Staff(2), "whole") + Backup(4) + "<note><rest/><duration>4</duration>" + Voice(2) +
           "<type>whole</type>" + Staff(2) + "</note>",
       2, true, later);
  ASSERT_TRUE(part->VoicesAssigned());
  ASSERT_EQ(part->VoiceStaff(2), 1);
  EXPECT_EQ(assign(), (Golden{"note 2/4/2 L0 @0 4096 EN", "backup 2/4/2 L0 @4096 0 X", "note 2/4/2 L1 @0 4096 E"}));

  log.clear();
  const std::string rest1 = "<note><rest/><duration>1</duration>" + Voice(1) + "<type>quarter</type>";
  load(rest1 + Staff(1) + "</note>" + rest1 + Staff(2) + "</note>" + rest1 + Staff(1) + "</note>" + Quarter(Voice(1) + Staff(1)),
       2);
  EXPECT_EQ(assign(), (Golden{"note 1/3/1 L0 @0 1024 E", "note 1/3/2 L0 @1024 1024 E", "note 1/3/1 L0 @2048 1024 E",
                              "note 1/3/1 L0 @3072 1024 EN", "filler 2/4/2 L0 @0 4096 E"}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Part 0, measure 7: a rest written on staff 2 is shown on staff 1"), std::string::npos)
      << log[0];
}

TEST_F(EventsTest, FiveVoicesOnOneStaffOverflowPlacedByVoice) {
  std::string content;
  for (int v = 1; v <= 5; ++v) content += (v > 1 ? Backup(1) : "") + Quarter(Voice(v));
  load("<attributes><divisions>2</divisions></attributes>" + content, 1, false);
  const rt::Error e = Raised([&] { assign(); });
  EXPECT_EQ(e.number(), kLayerOverflow);
  EXPECT_TRUE(events.ByVoice());
  EXPECT_EQ(part->Divisions(), 1);
  EXPECT_EQ(list().back(), "note 1/3/1 L4 @0 0 X");
}

TEST_F(EventsTest, BadStaffAndDurationValues) {
  struct Case {
    std::string content;
    int staves;
    std::uint32_t code;
    const char* logged;
  };
  const Case cases[] = {
      {Quarter(Staff(3)), 2, 0x800403C0, "Cannot use staff 3 on 2 staff part in staff slot 0, measure 7"},
      {Quarter(Staff(0)), 2, 0x800403C0, "Cannot use staff 0 on 2 staff part in staff slot 0, measure 7"},
      {Quarter("<staff>x</staff>"), 2, 0x80040469, "Non-numeric staff value \"x\" in staff slot 0, measure 7"},
      {"<note><pitch/><duration>q</duration><type>quarter</type></note>", 1, 0x800404F9,
       "Non-numeric duration value \"q\" in instrument 3, measure 7"},
      {Quarter() + "<attributes><divisions>?</divisions></attributes>", 1, 0x800404FC,
       "Non-numeric divisions value \"?\" in staff slot 3, measure 7"},
      {Quarter() + Backup(1) + "<forward><duration>z</duration></forward>", 1, 0x800404FB,
       "Non-numeric duration value \"z\" during forward element in staff slot 3, measure 7"},
      // Below 0 a backup would move forward, a note or forward back; by
      // note and by voice alike.
      {Quarter() + Quarter() + Backup(-1) + Quarter(), 1, 0x800404F9,
       "Part 0, measure 7, backup: the duration -1 is below 0; the time of the measure cannot be known (staff slot 3)"},
      {Quarter(Voice(1)) + Backup(-1) + Quarter(Voice(2)), 1, 0x800404F9,
       "Part 0, measure 7, backup: the duration -1 is below 0"},
      {Quarter(Voice(1)) + Forward(-2, Voice(1)), 1, 0x800404F9, "measure 7, forward: the duration -2 is below 0"},
      {Note(-1, "", "quarter"), 1, 0x800404F9, "measure 7, note: the duration -1 is below 0"},
  };
  for (const Case& c : cases) {
    log.clear();
    load(c.content, c.staves);
    ExpectOwn(Raised([&] { assign(); }), c.code);
    ASSERT_FALSE(log.empty()) << c.logged;
    EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
  }
}

// A duration that says another time than the note's type by a division or
// more is the note's time, told in the log; less is a writer's rounding,
// and a whole rest is a whole measure's of any length.
TEST_F(EventsTest, ADurationAgainstItsTypeIsTheNotesTime) {
  struct Case {
    const char* what;
    std::string content;
    Golden notes;
    const char* logged;  // empty: no line
  };
  const std::string divisions = "<attributes><divisions>4</divisions></attributes>";
  const Case cases[] = {
      {"a quarter lasting an eighth", divisions + Note(2, "", "quarter") + Note(2, "", "eighth"),
       {"note 1/3/1 L0 @0 512 EN", "note 1/3/1 L0 @512 512 EN"},
       "Part 0, measure 7: a note of type quarter has the duration 2 at 4 divisions a quarter, which is another time; "
       "it keeps the time of its duration (512 EDU) and is drawn as eighth"},
      {"a quarter lasting five sixteenths", divisions + Note(5, "", "quarter") + Note(3, "<dot/>", "eighth"),
       {"note 1/3/1 L0 @0 1280 EN", "note 1/3/1 L0 @1280 768 EN"},
       "it keeps the time of its duration (1280 EDU) and is held as a note without a type"},
      {"a dotted eighth lasting a half", divisions + Note(8, "<dot/>", "eighth") + Note(4, "", "quarter"),
       {"note 1/3/1 L0 @0 2048 EN", "note 1/3/1 L0 @2048 1024 EN"},
       "a note of type eighth with dots has the duration 8 at 4 divisions a quarter"},
      {"a sixteenth rounded to a division",
       "<attributes><divisions>3</divisions></attributes>" + Note(1, "", "16th") + Note(3, "", "quarter"),
       {"note 1/3/1 L0 @0 256 EN", "note 1/3/1 L0 @341 1024 EN"}, ""},
      {"a whole rest filling three quarters",
       "<note><rest measure=\"yes\"/><duration>3</duration><type>whole</type></note>" + Quarter(),
       {"note 1/3/1 L0 @0 3072 E", "note 1/3/1 L0 @3072 1024 EN"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    load(c.content);
    Golden notes;
    for (const std::string& e : assign())
      if (e.rfind("note", 0) == 0) notes.push_back(e);
    EXPECT_EQ(notes, c.notes);
    if (*c.logged == 0) {
      EXPECT_TRUE(log.empty()) << log.front();
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
    }
  }

  // A placement by voice given up places every note again; the line is
  // written once.
  log.clear();
  load(divisions + Note(2, Voice(1), "quarter") + Note(4, Voice(1), "quarter") + Backup(4) +
           Note(4, Voice(2), "quarter") + Backup(2) + Note(4, Voice(1), "quarter"),
       1, false);
  assign();
  EXPECT_FALSE(events.ByVoice());
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventsTest, DurationsWithoutDivisionsNameTheSlot) {
  load(Note(1));
  part->Divisions(0);
  ExpectOwn(Raised([&] { assign(); }), 0x80040313);
  // The message alone: no internal line of the conversion stands before it.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log.back().find("measure 7, note: the score gives no divisions before this duration; the time of the "
                            "measure cannot be known (staff slot 3, note assignment)"),
            std::string::npos)
      << log.back();
}

}  // namespace
}  // namespace trelmont::test
