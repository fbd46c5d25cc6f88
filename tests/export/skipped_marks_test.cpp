// A mark or definition the export cannot use costs that mark, not the
// score: each odd input below sits in a plain two-measure document, and the
// export must succeed, write every note of both measures, and (where the
// mark is skipped) leave a log line naming the part, the measure and the
// element.
#include <string>
#include <vector>

#include "note_stream_fixture.hpp"
#include "support/host_test.hpp"

namespace trelmont::test {
namespace {

constexpr const char* kTwoMeasures =
    "LayerPrefs 0 Flag=12288\nLayerPrefs 1 Flag=12288\nLayerPrefs 2 Flag=12288\nLayerPrefs 3 Flag=12288\n"
    "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\nGfhold 1 1 Frame=[1]\nGfhold 1 2 Frame=[2]\n";

// Four quarters C D E F in frame `frame`, entries numbered from `first`;
// the first entry's flags add `ef` and its extra flags are `xef`.
std::string Quarters(int frame, int first, std::int64_t ef = 0, int xef = 0) {
  std::string text = "frame " + std::to_string(frame) + "\n";
  for (int i = 0; i < 4; ++i)
    text += "  entry " + std::to_string(first + i) + " Dura=1024 Ef=" + std::to_string(kNote | (i == 0 ? ef : 0)) +
            (i == 0 && xef ? " Xef=" + std::to_string(xef) : std::string()) + " NumNotes=1\n    note Tcd=" +
            std::to_string(i) + " NoteID=1\n";
  return text;
}

class SkippedExportMarks : public NoteStreamTest {
 public:
  bool logged(const std::vector<std::string>& words) const { return LogNames(log, words); }
  std::string logText() const { return LogText(log); }
};

TEST_F(SkippedExportMarks, EachOddInputCostsOnlyItsMark) {
  struct Case {
    const char* name;
    std::string records;
    std::int64_t firstEf;              // flags of measure 1's first entry
    std::string moreEntries;           // after measure 1's four quarters
    std::vector<std::string> logWords;  // all on one log line; none: nothing is skipped
  };
  const Case cases[] = {
      // Measure 2 shows a composite signature whose lower list holds a beat
      // of 1000 EDU, which no beat type writes.
      {"composite beat outside the beat table",
       "MeasureSpec 2 0 Beats=4 DivBeat=1024 Meflag=16 Newflag=516 DispBeats=1 DispDivbeat=3\n"
       "CompositeTimeLower 3 0 Main=[1000]\n",
       0, "", {"Skipped time in part 1, measure 2", "composite beat"}},
      // Font 9 is not in the font table: the definition counts as a text
      // font, where character 49 is the fingering 1.
      {"articulation in a font the table lacks",
       "ArticulationDefinition 1 0 EfxsymbolMain=49 SizefontMain=9\nArticulation 1 0 Imrkdef=1\n", 0x200000, "", {}},
      // A fifth note of no time at the end of measure 1: the format has no
      // note of duration 0 outside grace notes.
      {"note without time", "", 0,
       "  entry 9 Dura=0 Ef=" + std::to_string(kNote) + " NumNotes=1\n    note Tcd=4 NoteID=1\n",
       {"Skipped note in part 1, measure 1", "entry 5 of staff 1 has no duration"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(2, 1);
    log.clear();
    Add(std::string(kTwoMeasures) + c.records + Quarters(1, 1, c.firstEf) + c.moreEntries + Quarters(2, 5));
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    if (!c.logWords.empty()) {
      EXPECT_TRUE(logged(c.logWords)) << logText();
    }
    const dom::NodeList measures = score.documentElement().selectNodes("part/measure");
    ASSERT_EQ(measures.length(), 2);
    for (long m = 0; m < measures.length(); ++m) {
      std::string pitches;
      for (const dom::Node& note : measures.item(m).selectNodes("note/pitch/step")) pitches += note.text();
      EXPECT_EQ(pitches, "CDEF") << "measure " << m + 1;
    }
  }
}

// The articulation above comes back as what a text font's character 49 is.
TEST_F(SkippedExportMarks, ArticulationInAMissingFontIsATextFont) {
  NewDocument(2, 1);
  Add(std::string(kTwoMeasures) +
      "ArticulationDefinition 1 0 EfxsymbolMain=49 SizefontMain=9\nArticulation 1 0 Imrkdef=1\n" +
      Quarters(1, 1, 0x200000) + Quarters(2, 5));
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  const dom::Node fingering = score.documentElement().selectSingleNode("part/measure/note/notations/technical/fingering");
  ASSERT_TRUE(fingering);
  EXPECT_EQ(fingering.text(), "1");
}

// A slur whose stop is never written loses its start, and the `notations`
// that held only that start goes with it.
TEST_F(SkippedExportMarks, UnmatchedSlurStartLeavesNoEmptyNotations) {
  NewDocument(2, 1);
  Add(std::string(kTwoMeasures) +
      "SmartShape 1 0 ShapeType=0 Flag=1073741824 StartMeas=1 StartEntryEdu=1 StopMeas=1 StopEntryEdu=99\n"
      "SmartShapeEntMark 1 0 ShapeNum=1\n" + Quarters(1, 1, 0, 0x20) + Quarters(2, 5));
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  EXPECT_FALSE(score.documentElement().selectSingleNode("//slur"));
  EXPECT_FALSE(score.documentElement().selectSingleNode("//notations"));
  EXPECT_EQ(score.documentElement().selectNodes("part/measure/note").length(), 8);
}

}  // namespace
}  // namespace trelmont::test
