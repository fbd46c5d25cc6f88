// Text repeats written for single jumps and targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/measure_fixture.hpp"

namespace trelmont {
namespace {

using importing::JumpEntry;
using importing::LoadTextRepeat;

class TextRepeats : public test::MeasureTest {
 protected:
  void SetUp() override {
    MeasureTest::SetUp();
    LoadFonts();
    run.EnclosureLineWidth = 4;
  }
  // The entry of the first sound of a one-measure score, as the pass makes it.
  JumpEntry Entry(const std::string& measureBody, const std::string& kind, bool isTarget) {
    Measures("<measure number=\"1\">" + measureBody + "</measure>");
    JumpEntry entry;
    entry.Element = run.Document->selectSingleNode("//sound");
    entry.Kind = kind;
    entry.IsTarget = isTarget;
    entry.Measure = 3;
    return entry;
  }
  std::string Direction(const std::string& types, const std::string& sound) {
    return "<direction><direction-type>" + types + "</direction-type><sound " + sound + "/></direction>";
  }
};

TEST_F(TextRepeats, StylesByWhatTheDirectionShows) {
  struct Case {
    const char* name;
    std::string types;
    std::string kind;
    bool isTarget;
    std::string style;  // the style's document line after its keys
    std::string text;
  };
  const std::vector<Case> cases = {
      {"segno sign", "<segno/>", "segno", true, "Lineadd=30 Font=3 Size=24", "%"},
      {"two coda signs", "<coda/><coda/>", "coda", true, "Lineadd=30 Font=3 Size=24", "\u00DE\u00DE"},
      {"words of a jump", "<words>D.S.</words>", "dalsegno", false, "Lineadd=30 Font=1 Size=12 Flag=1", "D.S."},
      {"bold italic words", "<words font-weight=\"bold\" font-style=\"italic\">Fine</words>", "fine", false,
       "Lineadd=30 Font=1 Size=12 Efx=3 Flag=1", "Fine"},
      {"rehearsal", "<rehearsal>A</rehearsal>", "segno", true, "Lineadd=30 Font=1 Size=12 Flag=2048", "A"},
      {"two words", "<words>To </words><words>Coda</words>", "tocoda", false, "Lineadd=30 Font=1 Size=12 Flag=1",
       "To Coda"},
      {"words then sign, jump", "<words>To Coda</words><coda/>", "tocoda", false, "Lineadd=30 Font=1 Size=12 Flag=65",
       "To Coda #"},
      {"words then sign, target", "<words>Coda</words><coda/>", "coda", true, "Lineadd=30 Font=1 Size=12", "Coda"},
      {"sign then words, jump", "<segno/><words>D.S.</words>", "dalsegno", false, "Lineadd=30 Font=1 Size=12 Flag=65",
       "# D.S."},
      {"three children", "<words>D.S.</words><segno/><words> al Fine</words>", "dalsegno", false,
       "Lineadd=30 Font=1 Size=12 Flag=65", "D.S. # al Fine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({});
    JumpEntry entry = Entry(Direction(c.types, c.kind + "=\"A\""), c.kind, c.isTarget);
    LoadTextRepeat(run, entry, 0);
    EXPECT_EQ(entry.Repnum, 1);
    EXPECT_EQ(Lines("TextRepeatStyle"), "TextRepeatStyle 1 0 " + c.style + "\n");
    EXPECT_EQ(Lines("TextRepeatStyleText"), "TextRepeatStyleText 1 0 Text=\"" + c.text + "\"\n");
    EXPECT_EQ(Lines("MeasureSpec 3"), "MeasureSpec 3 0 Beats=4 DivBeat=1024 Meflag=17\n");
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(TextRepeats, AssignmentsByKindAndTheRehearsalEnclosure) {
  struct Case {
    std::string kind;
    std::string repeat;
  };
  const std::vector<Case> cases = {
      {"segno", "TextRepeat 3 0 Repnum=1 Flag=16384\n"},
      {"coda", "TextRepeat 3 0 Repnum=1 Flag=16384\n"},
      {"dalsegno", "TextRepeat 3 0 Actuate=1 Target=7 Repnum=1 Flag=1536\n"},
      {"tocoda", "TextRepeat 3 0 Actuate=2 Target=7 Repnum=1 Flag=1536\n"},
      {"dacapo", "TextRepeat 3 0 Actuate=1 Target=1 Repnum=1 Flag=1024\n"},
      {"fine", "TextRepeat 3 0 Actuate=2 Repnum=1 Flag=3072\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    doc = host::newDocument({});
    JumpEntry entry =
        Entry(Direction("<rehearsal>B</rehearsal>", c.kind + "=\"B\""), c.kind, c.kind == "segno" || c.kind == "coda");
    LoadTextRepeat(run, entry, 7);
    EXPECT_EQ(Lines("TextRepeat "), c.repeat);
    EXPECT_EQ(Lines("RepeatEnclosure"), "RepeatEnclosure 1 0 XMargin=18 YMargin=18 LineWidth=4 Flag=4097\n");
  }
}

TEST_F(TextRepeats, NothingIsWrittenWithoutADirectionOrAText) {
  const std::vector<std::string> bodies = {
      "<sound segno=\"A\"/>",
      Direction("<dynamics><f/></dynamics>", "segno=\"A\""),
      Direction("<words></words>", "fine=\"yes\""),
      Direction("<dynamics><f/></dynamics><segno/><coda/>", "segno=\"A\""),
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    doc = host::newDocument({});
    JumpEntry entry = Entry(body, "segno", true);
    entry.Repnum = 9;
    LoadTextRepeat(run, entry, 0);
    EXPECT_EQ(entry.Repnum, 9);
    EXPECT_EQ(Lines("TextRepeat"), "");
    EXPECT_EQ(Lines("MeasureSpec 3"), "MeasureSpec 3 0 Beats=4 DivBeat=1024 Meflag=16\n");
  }
}

}  // namespace
}  // namespace trelmont
