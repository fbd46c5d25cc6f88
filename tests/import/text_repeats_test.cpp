// Text repeats written for single jumps and targets.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/import_fixture.hpp"
#include "import/measure_fixture.hpp"
#include "support/repeat_comparer.hpp"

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
    std::vector<std::string> log = {};  // the signs the text does not show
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
      {"words then sign, target",
       "<words>Coda</words><coda/>",
       "coda",
       true,
       "Lineadd=30 Font=1 Size=12",
       "Coda",
       {"Skipped coda: the host's text repeat of the coda shows its words, not the sign beside them"}},
      {"sign then words, jump", "<segno/><words>D.S.</words>", "dalsegno", false, "Lineadd=30 Font=1 Size=12 Flag=65",
       "# D.S."},
      {"three children", "<words>D.S.</words><segno/><words> al Fine</words>", "dalsegno", false,
       "Lineadd=30 Font=1 Size=12 Flag=65", "D.S. # al Fine"},
      {"words and two signs, jump",
       "<words>To Coda</words><coda/><coda/>",
       "tocoda",
       false,
       "Lineadd=30 Font=1 Size=12 Flag=65",
       "To Coda #",
       {"Skipped coda: the host's text repeat of the tocoda shows its words and one sign"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({});
    log.clear();
    JumpEntry entry = Entry(Direction(c.types, c.kind + "=\"A\""), c.kind, c.isTarget);
    LoadTextRepeat(run, entry, 0);
    EXPECT_EQ(entry.Repnum, 1);
    EXPECT_EQ(Lines("TextRepeatStyle"), "TextRepeatStyle 1 0 " + c.style + "\n");
    EXPECT_EQ(Lines("TextRepeatStyleText"), "TextRepeatStyleText 1 0 Text=\"" + c.text + "\"\n");
    EXPECT_EQ(Lines("MeasureSpec 3"), "MeasureSpec 3 0 Beats=4 DivBeat=1024 Meflag=17\n");
    EXPECT_EQ(log, c.log);
  }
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

// Jumps and endings as other programs write them, through the whole run:
// the records the document holds, the log, and the repeats the export writes
// back against the source's.
class RepeatScores : public test::ImportTest {
 protected:
  // The fixture's text with each `from` replaced by its `to`.
  static std::string Edited(const std::string& file, const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string text = fileText(test::kImportData + "/repeats/" + file);
    for (const auto& [from, to] : edits) {
      const std::size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
  }
  // The edited fixture imported afresh into a new document (the log, its
  // counts and the host's state new too); its text, or none when the
  // import failed.
  std::optional<std::string> ImportAfresh(const std::string& file,
                                          const std::vector<std::pair<std::string, std::string>>& edits) {
    return ImportTextAfresh(Edited(file, edits));
  }
  std::optional<std::string> ImportTextAfresh(const std::string& text) {
    TearDown();
    SetUp();
    log.clear();
    doc = host::newDocument();
    const Outcome o = load(text);
    if (!o.error) return text;
    ADD_FAILURE() << o.error->description();
    return std::nullopt;
  }
  // The score `text` with its part at `place` (from 0) alone: the other
  // parts and their entries of the part list left out.
  static std::string PartAlone(const std::string& text, int place) {
    dom::Document score = dom::Document::create();
    EXPECT_TRUE(score.loadXML(text));
    const dom::NodeList parts = score.selectNodes("score-partwise/part");
    const dom::NodeList entries = score.selectNodes("score-partwise/part-list/score-part");
    for (long i = 0; i < parts.length(); ++i) {
      if (i == place) continue;
      parts.item(i).parentNode().removeChild(parts.item(i));
      entries.item(i).parentNode().removeChild(entries.item(i));
    }
    return score.xml();
  }
  // How the repeats the export writes back differ from those of `text`
  // (`CompareRepeats`); none when the export failed.
  std::optional<std::string> RepeatsWrittenBack(const std::string& text) {
    const std::optional<dom::Document> written = exportAgain();
    dom::Document source = dom::Document::create();
    if (!written || !source.loadXML(text)) {
      ADD_FAILURE() << "no score to compare";
      return std::nullopt;
    }
    return testing_support::CompareRepeats(source.documentElement(), written->documentElement());
  }
  // The score exported again after the import of `text`, where its first
  // part plays `played` as the host's repeat backs go, over the score's own
  // endings and over the export's; none when the export failed.
  std::optional<dom::Document> PlayedAsWritten(const std::string& text, const std::vector<int>& played) {
    const std::map<int, int> targets = HostTargets();
    dom::Document source = dom::Document::create();
    EXPECT_TRUE(source.loadXML(text));
    EXPECT_EQ(testing_support::PlayedMeasures(source.selectSingleNode("score-partwise/part"), targets), played);
    std::optional<dom::Document> written = exportAgain();
    if (!written) {
      ADD_FAILURE() << "no score written";
      return std::nullopt;
    }
    EXPECT_EQ(testing_support::PlayedMeasures(written->selectSingleNode("score-partwise/part"), targets), played);
    return written;
  }
  // Where each repeat back the host holds goes: its measure to its target.
  std::map<int, int> HostTargets() const {
    std::map<int, int> targets;
    for (const std::string& line : records("BackwardRepeat")) {
      const std::size_t target = line.find(" Target=");
      if (target != std::string::npos)
        targets[std::stoi(line.substr(std::string("BackwardRepeat ").size()))] = std::stoi(line.substr(target + 8));
    }
    return targets;
  }
  // A score's repeats as the host holds and plays them: the file (edited),
  // its repeat backs, the export's endings and the order the first part's
  // measures play from the source and from the export.
  struct PlayedCase {
    const char* name;
    std::string file;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> backs;    // BackwardRepeat lines
    std::vector<std::string> endings;  // the export's, as the comparison reads them
    std::vector<int> played;
    std::string differences = "";  // the repeats written back against the source's
  };
  void ExpectPlayed(const PlayedCase& c) {
    const std::optional<std::string> text = ImportAfresh(c.file, c.edits);
    if (!text) return;
    EXPECT_EQ(records("BackwardRepeat"), c.backs);
    EXPECT_TRUE(log.empty()) << test::LogText(log);
    const std::optional<dom::Document> written = PlayedAsWritten(*text, c.played);
    ASSERT_TRUE(written);
    EXPECT_EQ(EndingsOf(*written), c.endings);
    dom::Document source = dom::Document::create();
    ASSERT_TRUE(source.loadXML(*text));
    EXPECT_EQ(testing_support::CompareRepeats(source.documentElement(), written->documentElement()), c.differences);
  }
  // The written score's endings, as the repeat comparison reads them.
  static std::vector<std::string> EndingsOf(const dom::Document& written) {
    std::vector<std::string> endings;
    for (const std::string& line : testing_support::repeat_detail::RepeatsOf(written.documentElement()))
      if (line.starts_with("ending ")) endings.push_back(line);
    return endings;
  }
};

TEST_F(RepeatScores, JumpsOfAnyPartAndWhatTheHostCannotShow) {
  const std::string segnoDirection =
      "<direction placement=\"above\">\n        <direction-type><segno/></direction-type>\n        <sound "
      "segno=\"segno\"/>\n      </direction>\n      ";
  const std::string dsDirection =
      "<direction placement=\"above\">\n        <direction-type><words>D.S. al Coda</words></direction-type>\n"
      "        <sound dalsegno=\"segno\"/>\n      </direction>";
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> repeats;  // TextRepeat lines
    std::vector<std::string> log;
    // The repeats written back against the source's (not compared: none).
    std::optional<std::string> differences;
  };
  const std::string heldAsQuestionMarks =
      "missing: measure 2: \"\uE048\" | tocoda to measure 4\nmissing: measure 4: \"\uE048\" | coda\n"
      "extra: measure 2: \"?\" | tocoda to measure 4\nextra: measure 4: \"?\" | coda\n";
  const std::vector<std::string> all = {
      "TextRepeat 2 0 Repnum=1 Flag=16384", "TextRepeat 3 0 Actuate=2 Target=2 Repnum=3 Flag=1536",
      "TextRepeat 4 0 Actuate=1 Target=1 Repnum=4 Flag=1536", "TextRepeat 5 0 Repnum=2 Flag=16384"};
  const std::vector<Case> cases = {
      {"a transposing top part", "jumps_transposing_part.xml", {}, all, {}, ""},
      {"the segno written in both parts",
       "jumps_transposing_part.xml",
       {{"<note><pitch><step>D</step><octave>4</octave>",
         segnoDirection + "<note><pitch><step>D</step><octave>4</octave>"}},
       all,
       {},
       ""},
      {"the jumps in the second part",
       "jumps_transposing_part.xml",
       {{"<part id=\"P1\">", "<part id=\"P0\">"},
        {"<part id=\"P2\">", "<part id=\"P1\">"},
        {"<part id=\"P0\">", "<part id=\"P2\">"}},
       all,
       {},
       ""},
      {"words of music-font characters",
       "music_font_jump.xml",
       {},
       {"TextRepeat 1 0 Repnum=1 Flag=16384", "TextRepeat 2 0 Actuate=2 Target=2 Repnum=3 Flag=1536",
        "TextRepeat 3 0 Actuate=1 Target=1 Repnum=4 Flag=1536", "TextRepeat 4 0 Repnum=2 Flag=16384"},
       {"Part 1, measure 2: characters outside code page 1252 are held as \"?\" in the part's 2 words texts; "
        "measures 2 and 4"},
       heldAsQuestionMarks},
      {"a jump that shows nothing",
       "music_font_jump.xml",
       {{dsDirection, "<sound dalsegno=\"segno\"/>"}},
       {"TextRepeat 1 0 Repnum=1 Flag=16384", "TextRepeat 2 0 Actuate=2 Target=2 Repnum=3 Flag=1536",
        "TextRepeat 4 0 Repnum=2 Flag=16384"},
       {"Part 1, measure 2: characters outside code page 1252 are held as \"?\" in the part's 2 words texts; "
        "measures 2 and 4",
        "Skipped sound in part 1, measure 3: the dalsegno shows no text or sign for the host's text repeat to hold"},
       "missing: measure 2: \"\uE048\" | tocoda to measure 4\n"
       "missing: measure 3: (nothing shown) | dalsegno to measure 1\n"
       "missing: measure 4: \"\uE048\" | coda\n"
       "extra: measure 2: \"?\" | tocoda to measure 4\nextra: measure 4: \"?\" | coda\n"},
      {"a jump to a segno without sound",
       "music_font_jump.xml",
       {{"<sound segno=\"segno\"/>", ""}},
       {"TextRepeat 2 0 Actuate=2 Target=1 Repnum=2 Flag=1536", "TextRepeat 3 0 Repnum=3 Flag=1024",
        "TextRepeat 4 0 Repnum=1 Flag=16384"},
       {"Part 1, measure 2: characters outside code page 1252 are held as \"?\" in the part's 2 words texts; "
        "measures 2 and 4",
        "Skipped sound in part 1, measure 3: the dalsegno names no segno \"segno\" of the score, so it has nowhere to "
        "go: its sound is left out, its words kept at the measure's end"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> text = ImportAfresh(c.file, c.edits);
    if (!text) continue;
    EXPECT_EQ(records("TextRepeat"), c.repeats);
    EXPECT_EQ(log, c.log) << test::LogText(log);
    const std::optional<std::string> differences = RepeatsWrittenBack(*text);
    if (c.differences) {
      EXPECT_EQ(differences, c.differences);
    }
  }
}

// The same jump written in two parts is the copy that shows, whichever part
// it stands in; a jump whose named target shows nothing goes to the next
// target of that name that the host holds, and the log notes it. Each line
// of the log is of its kind: a jump or target left out is a warning, a jump
// kept with another target a notice.
TEST_F(RepeatScores, TheCopyThatShowsAndTheTargetTheHostHolds) {
  const std::vector<std::string> shownInSecond = {"TextRepeat 2 0 Repnum=1 Flag=16384",
                                                  "TextRepeat 4 0 Actuate=1 Target=1 Repnum=2 Flag=1536"};
  const std::string copiesShowingNothing =
      "missing: measure 2: (nothing shown) | segno\nmissing: measure 4: (nothing shown) | dalsegno to measure 2\n";
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> repeats;  // TextRepeat lines
    std::vector<std::pair<LogKind, std::string>> log;
    std::int64_t skipped = 0;
    std::int64_t held = 0;
    std::string differences;  // the repeats written back against the source's
  };
  const std::vector<Case> cases = {
      {"shown in the second part", "jumps_shown_in_second_part.xml", {}, shownInSecond, {}, 0, 0,
       copiesShowingNothing},
      {"shown in the first part",
       "jumps_shown_in_second_part.xml",
       {{"<part id=\"P1\">", "<part id=\"P0\">"},
        {"<part id=\"P2\">", "<part id=\"P1\">"},
        {"<part id=\"P0\">", "<part id=\"P2\">"}},
       shownInSecond,
       {},
       0,
       0,
       copiesShowingNothing},
      {"a target left out before the one the host holds",
       "jump_past_target_left_out.xml",
       {},
       {"TextRepeat 4 0 Repnum=1 Flag=16384", "TextRepeat 6 0 Actuate=1 Target=1 Repnum=2 Flag=1536"},
       {{LogKind::Warning,
         "Skipped sound in part 1, measure 2: the segno shows no text or sign for the host's text repeat to hold"},
        {LogKind::Notice,
         "Part 1, measure 6: the dalsegno's segno \"segno\" of measure 2 is left out; the jump goes to the segno "
         "\"segno\" of measure 4"}},
       1,
       1,
       "missing: measure 2: (nothing shown) | segno\nmissing: measure 6: \"D.S.\" | dalsegno to measure 2\n"
       "extra: measure 6: \"D.S.\" | dalsegno to measure 4\n"},
      {"no target the host holds",
       "jump_past_target_left_out.xml",
       {{"<direction-type><segno/></direction-type>", "<direction-type><words></words></direction-type>"}},
       {"TextRepeat 6 0 Repnum=1 Flag=1024"},
       {{LogKind::Warning,
         "Skipped sound in part 1, measure 2: the segno shows no text or sign for the host's text repeat to hold (2 "
         "times in the part); measures 2 and 4"},
        {LogKind::Warning,
         "Skipped sound in part 1, measure 6: the dalsegno's segno \"segno\" is left out, so it has nowhere to go: "
         "its sound is left out, its words kept at the measure's end"}},
       3,
       0,
       "missing: measure 2: (nothing shown) | segno\nmissing: measure 4: (nothing shown) | segno\n"
       "missing: measure 6: \"D.S.\" | dalsegno to measure 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> text = ImportAfresh(c.file, c.edits);
    if (!text) continue;
    EXPECT_EQ(records("TextRepeat"), c.repeats);
    std::vector<std::pair<LogKind, std::string>> logged;
    for (const std::string& line : log) logged.emplace_back(logKinds.at(line), line);
    EXPECT_EQ(logged, c.log) << test::LogText(log);
    EXPECT_EQ(Errors().SkippedMarks, c.skipped);
    EXPECT_EQ(Errors().HeldValues, c.held);
    EXPECT_EQ(RepeatsWrittenBack(*text), c.differences);
  }
}

// A segno or coda sign that carries no jump (alone, or beside a tempo) is
// the music font's sign where it stands, on its own staff; the signs that
// carry a jump are the text repeats. Both come back from the oldest and the
// newest host, the tempo once, with nothing logged.
TEST_F(RepeatScores, SignsWithoutAJumpComeBackWhereTheyStand) {
  const std::string guitarCoda = "<direction-type><coda/></direction-type>\n        <sound tempo=\"132\"/>";
  const std::vector<std::string> jumps = {"TextRepeat 2 0 Actuate=2 Target=1 Repnum=2 Flag=1536",
                                          "TextRepeat 3 0 Actuate=1 Target=1 Repnum=3 Flag=1024",
                                          "TextRepeat 4 0 Repnum=1 Flag=16384"};
  struct Case {
    const char* name;
    int version;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> expressions;  // ScoreExpression lines
    std::string differences;
  };
  const std::vector<Case> cases = {
      {"newest host",
       2005,
       {},
       {"ScoreExpression 1 0 Dynumber=1 Lineadd=60 Flag=4097", "ScoreExpression 1 1 Dynumber=1 Lineadd=60 Flag=4098",
        "ScoreExpression 4 0 Dynumber=2 Lineadd=60 Flag=4098"},
       ""},
      {"oldest host",
       2000,
       {},
       {"ScoreExpression 1 0 Dynumber=1 Lineadd=60 Flag=4097", "ScoreExpression 1 1 Dynumber=1 Lineadd=60 Flag=4098",
        "ScoreExpression 4 0 Dynumber=2 Lineadd=60 Flag=4098"},
       ""},
      // The words carry the tempo; the sign beside them is a plain coda, in
      // a direction of its own.
      {"words beside the sign",
       2005,
       {{guitarCoda, "<direction-type><words>a tempo</words></direction-type>\n" + guitarCoda}},
       {"ScoreExpression 1 0 Dynumber=1 Lineadd=60 Flag=4097", "ScoreExpression 1 1 Dynumber=1 Lineadd=60 Flag=4098",
        "ScoreExpression 4 0 Dynumber=2 Lineadd=36 Flag=4098", "ScoreExpression 4 1 Dynumber=3 Lineadd=60 Flag=4098"},
       "missing: measure 4: \"a tempo\" coda | no sound\nextra: measure 4: coda | no sound\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    log.clear();
    host::TemplateShape shape;
    shape.version = c.version;
    doc = host::newDocument(shape);
    const std::string text = Edited("signs_without_jumps.xml", c.edits);
    const Outcome o = load(text);
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_EQ(records("TextRepeat"), jumps);
    EXPECT_EQ(records("ScoreExpression"), c.expressions);
    EXPECT_EQ(log, std::vector<std::string>{}) << test::LogText(log);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    dom::Document source = dom::Document::create();
    ASSERT_TRUE(source.loadXML(text));
    EXPECT_EQ(testing_support::CompareRepeats(source.documentElement(), written->documentElement()), c.differences);
    const dom::NodeList tempos = written->selectNodes("//sound[@tempo]");
    ASSERT_EQ(tempos.length(), 1);
    EXPECT_EQ(tempos.item(0).getAttribute("tempo"), std::optional<std::string>("132"));
    EXPECT_EQ(tempos.item(0).selectSingleNode("ancestor::measure/@number").text(), "4");
  }
}

// A second ending over three measures that ends open keeps its length as a
// first ending that stops does, through import and export.
TEST_F(RepeatScores, AnEndingEndedOpenKeepsItsLength) {
  const std::string text = Edited("open_ending.xml", {});
  const Outcome o = load(text);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(records("EndingRepeat"),
            (std::vector<std::string>{
                "EndingRepeat 2 0 Nextend=4 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]",
                "EndingRepeat 4 0 Nextend=7 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[2]"}));
  EXPECT_EQ(records("BackwardRepeat"), (std::vector<std::string>{"BackwardRepeat 3 0 Target=1"}));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  dom::Document source = dom::Document::create();
  ASSERT_TRUE(source.loadXML(text));
  EXPECT_EQ(testing_support::CompareRepeats(source.documentElement(), written->documentElement()), "");
}

// Endings that show texts of their own ("1. and 2.", "3.") keep them, and a
// left barline's double bar comes back as the right barline of the measure
// before, the one barline the host draws between them; the log names it.
TEST_F(RepeatScores, EndingTextsAndLeftBarlines) {
  const std::string text = Edited("ending_texts_and_left_barlines.xml", {});
  const Outcome o = load(text);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(records("EndingRepeatText"),
            (std::vector<std::string>{"EndingRepeatText 3 0 Text=\"1. and 2.\"", "EndingRepeatText 4 0 Text=\"3.\""}));
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 5: the left barline's style light-light is held as the "
                                           "right barline of the measure before"}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> barlines;
  for (const dom::Node& barline : written->selectNodes("//barline")) barlines.push_back(barline.xml());
  EXPECT_EQ(barlines,
            (std::vector<std::string>{
                "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/>"
                "</barline>",
                "<barline location=\"left\"><ending type=\"start\" number=\"1, 2\">1. and 2.</ending></barline>",
                "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending type=\"stop\" number=\"1, "
                "2\"/><repeat direction=\"backward\" times=\"3\"/></barline>",
                "<barline location=\"left\"><ending type=\"start\" number=\"3\">3.</ending></barline>",
                "<barline location=\"right\"><bar-style>light-light</bar-style><ending type=\"discontinue\" "
                "number=\"3\"/></barline>",
                "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>"}));
  dom::Document source = dom::Document::create();
  ASSERT_TRUE(source.loadXML(text));
  EXPECT_EQ(testing_support::CompareRepeats(source.documentElement(), written->documentElement()), "");
}

// Parts that write the same repeat differently. Where the later part
// places a repeat or ending otherwise, the first part, which gives the
// measures, decides where the score repeats, and what the later part writes
// otherwise is named in the log, not taken. Where the later part's repeats
// and endings only complete the first part's (endings the cello gives the
// flute's own repeat, a second repeat back over measures the flute leaves
// free, a longer cello's endings past the flute's last measure), they are
// taken for every part, each with one notice. Either way the export writes
// the deciding part's repeats and endings in every part, and each part plays
// its measures in the order that part's own play (where the other part's
// own would play them otherwise), the host's repeat backs going where it
// holds them.
TEST_F(RepeatScores, PartsThatPlaceARepeatOrEndingDifferently) {
  struct Case {
    std::string file;
    std::vector<int> played;  // the deciding part's measures, as they play
    std::vector<std::string> log;
    int deciding = 0;  // the part whose repeats the score plays, from 0
  };
  const std::string held = ", and the host holds one set of repeats and endings for all the parts";
  const std::string taken = " here" + held;
  // A repeat back left out is named once: its light-heavy barline goes
  // with it.
  const std::vector<Case> cases = {
      {"ending_starts_earlier_in_a_later_part.xml",
       {1, 2, 3, 1, 2, 4},
       {"Skipped ending in part 2, measure 2: the ending 1 over measures 2 to 3 belongs to this part's repeats and "
        "endings over measures 1 to 4, which overlap part 1's over measures 1 to 4, whose ending 1 stands over "
        "measure 3" +
        held}},
      {"ending_stops_later_in_a_later_part.xml",
       {1, 2, 1, 3, 4},
       {"Skipped repeat in part 2, measure 3: the repeat back belongs to this part's repeats and endings over "
        "measures 1 to 4, which overlap part 1's over measures 1 to 4" +
            held,
        "Skipped ending in part 2, measure 3: the ending 1 ends here in this part, but part 1 ends none here, and "
        "the host holds one set of endings for all the parts",
        "Skipped ending in part 2, measure 4: the ending 2 starts before part 1's ending over the measure ends, and "
        "the host holds one ending at a time"}},
      {"repeat_back_later_in_a_later_part.xml",
       {1, 2, 1, 2, 3, 4},
       {"Skipped repeat in part 2, measure 3: the repeat back belongs to this part's repeats and endings over "
        "measures 1 to 3, which overlap part 1's over measures 1 to 2" +
            held}},
      // The cello's first ending ends where the flute ends its second: the
      // end is named as where the flute ends none.
      {"first_ending_ends_where_the_second_does.xml",
       {1, 2, 1, 3, 4},
       {"Skipped repeat in part 2, measure 3: the repeat back belongs to this part's repeats and endings over "
        "measures 1 to 3, which overlap part 1's over measures 1 to 3" +
            held,
        "Skipped ending in part 2, measure 3: the ending 1 ends here in this part, but part 1 ends the ending 2 "
        "here, and the host holds one set of endings for all the parts"}},
      {"endings_a_later_part_gives_the_repeat.xml",
       {1, 2, 3, 1, 2, 4, 5},
       {"Part 2, measure 3: the part's 2 endings are taken for every part: part 1 writes none there, and the host "
        "holds one set of repeats and endings for all the parts: ending 1 (1), ending 2 (1); measures 3 and 4"},
       1},
      {"second_repeat_back_in_a_later_part.xml",
       {1, 2, 1, 2, 3, 4, 5, 6, 3, 4, 5, 6},
       {"Part 2, measure 6: the repeat back is taken for every part: part 1 writes no repeat back" + taken},
       1},
      // Endings the cello gives the flute's second repeat, right after its
      // first: nothing held is contradicted.
      {"endings_a_later_part_gives_the_second_repeat.xml",
       {1, 2, 1, 2, 3, 4, 3, 5},
       {"Part 2, measure 4: the part's 2 endings are taken for every part: part 1 writes none there, and the host "
        "holds one set of repeats and endings for all the parts: ending 1 (1), ending 2 (1); measures 4 and 5"},
       1},
      // The piano gives the verse its own endings right after the strain's,
      // which the voice writes: a set of their own, where the voice has none.
      {"verse_endings_a_later_part_gives_after_the_strains.xml",
       {1, 2, 3, 2, 4, 5, 1, 2, 3, 2, 4, 6, 7},
       {"Part 2, measure 5: the part's 2 endings are taken for every part: part 1 writes none there, and the host "
        "holds one set of repeats and endings for all the parts: ending 1 (1), ending 2 (1); measures 5 and 6"},
       1},
      {"endings_past_the_first_parts_last.xml",
       {1, 2, 3, 4, 5, 1, 2, 3, 6},
       {"Part 2: measures 5 to 6 go on past the end of the shorter parts, which have nothing there: they keep the "
        "key and time in force, and the part's own changes",
        "Part 2, measure 4: the ending 1 is taken for every part: part 1 writes no ending" + taken},
       1},
  };
  // A score of one part, to compare a part's repeats and endings alone.
  auto alone = [](const dom::Node& part) {
    dom::Document one = dom::Document::create();
    EXPECT_TRUE(one.loadXML("<score-partwise>" + part.xml() + "</score-partwise>"));
    return one;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The other part's own would play otherwise, as the host plays it
    // alone: that is what is at stake.
    const std::optional<std::string> other = ImportTextAfresh(PartAlone(Edited(c.file, {}), 1 - c.deciding));
    ASSERT_TRUE(other);
    const std::map<int, int> otherTargets = HostTargets();
    dom::Document otherScore = dom::Document::create();
    ASSERT_TRUE(otherScore.loadXML(*other));
    ASSERT_NE(testing_support::PlayedMeasures(otherScore.selectSingleNode("score-partwise/part"), otherTargets),
              c.played);

    const std::optional<std::string> text = ImportAfresh(c.file, {});
    if (!text) continue;
    EXPECT_EQ(log, c.log) << test::LogText(log);
    const std::map<int, int> targets = HostTargets();
    dom::Document source = dom::Document::create();
    ASSERT_TRUE(source.loadXML(*text));
    const dom::NodeList sourceParts = source.selectNodes("score-partwise/part");
    ASSERT_EQ(sourceParts.length(), 2);
    ASSERT_EQ(testing_support::PlayedMeasures(sourceParts.item(c.deciding), targets), c.played);
    const dom::Document deciding = alone(sourceParts.item(c.deciding));
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    const dom::NodeList parts = written->selectNodes("score-partwise/part");
    ASSERT_EQ(parts.length(), 2);
    for (const dom::Node& part : parts) {
      SCOPED_TRACE(part.getAttribute("id").value_or(""));
      EXPECT_EQ(testing_support::PlayedMeasures(part, targets), c.played);
      EXPECT_EQ(testing_support::CompareRepeats(deciding.documentElement(), alone(part).documentElement()), "");
    }
  }
}

// Where the host's repeat back goes, one rule for every score: back to the
// last forward repeat no repeat back has closed (one beside the second
// ending's start counts), from a later ending to its repeat's start, else
// to the measure after the repeat before and its endings, and never back
// past a final barline into the movement before. Each score plays as it is
// written: read from the score, and as the host's repeat backs go.
TEST_F(RepeatScores, WhereARepeatBackGoes) {
  struct Case {
    std::string file;
    std::vector<std::string> backs;  // BackwardRepeat lines
    std::vector<int> played;
  };
  const std::vector<Case> cases = {
      {"repeat_back_past_an_open_first_ending.xml",
       {"BackwardRepeat 5 0 Actuate=2 Target=1 Flag=2048", "BackwardRepeat 6 0 Target=1"},
       {1, 2, 3, 4, 5, 1, 2, 4, 5, 6, 7}},
      {"forward_repeat_in_the_second_ending.xml",
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 3 0 Target=3",
        "BackwardRepeat 4 0 Actuate=2 Target=3 Flag=2048"},
       {1, 2, 1, 3, 4, 3, 4, 5}},
      {"later_endings_and_the_repeat_after_them.xml",
       {"BackwardRepeat 1 0 Target=1", "BackwardRepeat 2 0 Target=1", "BackwardRepeat 3 0 Target=1",
        "BackwardRepeat 5 0 Actuate=2 Target=4 Flag=2048"},
       {1, 2, 3, 4, 5, 4, 5, 6}},
      {"movements_after_a_final_barline.xml",
       {"BackwardRepeat 5 0 Actuate=2 Target=4 Flag=2048", "BackwardRepeat 7 0 Actuate=2 Target=6 Flag=2048"},
       {1, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<std::string> text = ImportAfresh(c.file, {});
    if (!text) continue;
    EXPECT_EQ(records("BackwardRepeat"), c.backs);
    EXPECT_TRUE(log.empty()) << test::LogText(log);
    const std::optional<dom::Document> written = PlayedAsWritten(*text, c.played);
    ASSERT_TRUE(written);
    dom::Document source = dom::Document::create();
    ASSERT_TRUE(source.loadXML(*text));
    EXPECT_EQ(testing_support::CompareRepeats(source.documentElement(), written->documentElement()), "");
  }
}

// Endings that write no end of their own run to what ends them (the repeat
// back that follows, where the host stops them; a final barline), and an
// ending ended open at a repeat back keeps its passes, the repeat back and
// its count, and its open end where it is longer than the measure it starts
// in. A final barline the music returns across starts no movement: one that
// carries a Fine, or at which an ending ends. Each plays as it is written:
// read from the score, and as the host's repeat backs go in the export,
// whose endings span what the host holds.
TEST_F(RepeatScores, EndingsRunToWhatEndsThemAndTheMusicReturnsAcrossAFine) {
  struct Case {
    std::string file;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> backs;    // BackwardRepeat lines
    std::vector<std::string> endings;  // the export's, as the comparison reads them
    std::vector<int> played;
    std::vector<std::string> log = {};
  };
  const std::string fineSound = "<sound fine=\"yes\"/>";
  const std::vector<Case> cases = {
      {"endings_without_a_written_end.xml",
       {},
       {"BackwardRepeat 3 0 Target=1", "BackwardRepeat 6 0 Target=1"},
       {"ending 1: measures 2-3 stop", "ending 2: measures 4-6 stop",
        "ending 3: measures 7-8 discontinue"},
       {1, 2, 3, 1, 4, 5, 6, 1, 7, 8}},
      {"ending_ended_open_at_a_repeat_back.xml",
       {},
       {"BackwardRepeat 2 0 Actuate=3 Target=1 Flag=2048", "BackwardRepeat 3 0 Target=1",
        "BackwardRepeat 6 0 Actuate=3 Target=4 Flag=2048", "BackwardRepeat 7 0 Target=4"},
       {"ending 1, 2: measures 2-2 stop", "ending 1, 2: measures 5-6 discontinue", "ending 3: measures 3-3 stop",
        "ending 3: measures 7-7 stop"},
       {1, 2, 1, 2, 1, 3, 4, 5, 6, 4, 5, 6, 4, 7},
       {"Part 1, measure 2: the open end of the ending 1, 2 shows as a stop: the host stops an ending of one "
        "measure at its repeat back"}},
      {"fine_inside_an_open_repeat.xml",
       {},
       {"BackwardRepeat 5 0 Actuate=2 Target=2 Flag=2048"},
       {},
       {1, 2, 3, 4, 5, 2, 3, 4, 5, 6}},
      // The words alone say where the music ends.
      {"fine_inside_an_open_repeat.xml",
       {{fineSound, ""}},
       {"BackwardRepeat 5 0 Actuate=2 Target=2 Flag=2048"},
       {},
       {1, 2, 3, 4, 5, 2, 3, 4, 5, 6}},
      {"refrain_last_time_ending_and_couplets.xml",
       {},
       {"BackwardRepeat 3 0 Target=1", "BackwardRepeat 5 0 Target=1", "BackwardRepeat 7 0 Target=1"},
       {"ending 1: measures 4-5 stop", "ending 2: measures 6-7 stop", "ending 3 \"Last time\": measures 3-3 stop"},
       {1, 2, 4, 5, 1, 2, 6, 7, 1, 2, 3, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.edits.empty() ? "" : " (edited)"));
    const std::optional<std::string> text = ImportAfresh(c.file, c.edits);
    if (!text) continue;
    EXPECT_EQ(records("BackwardRepeat"), c.backs);
    EXPECT_EQ(log, c.log) << test::LogText(log);
    const std::optional<dom::Document> written = PlayedAsWritten(*text, c.played);
    ASSERT_TRUE(written);
    EXPECT_EQ(EndingsOf(*written), c.endings);
  }
}

// After a final barline the music returns across (a Fine's, or one at
// which an ending ends) the next measure starts a section: a repeat back
// with no forward repeat of its own goes back to it, never across the
// barline into the music before, while a forward repeat open across the
// barline still takes the repeat back that closes it. But endings that
// start right after it follow the music before it: their repeat goes back
// there, as if the barline were not, and into the first ending only to a
// forward repeat that stands there. Each plays as it is
// written: read from the score, and as the host's repeat backs go in the
// export, whose endings span what the host holds.
TEST_F(RepeatScores, AFinesOrAnEndingsFinalBarlineStartsASection) {
  const std::vector<std::string> trioBacks = {"BackwardRepeat 2 0 Actuate=2 Target=1 Flag=2048",
                                              "BackwardRepeat 6 0 Actuate=2 Target=5 Flag=2048",
                                              "BackwardRepeat 8 0 Actuate=2 Target=7 Flag=2048"};
  const std::vector<int> trioPlayed = {1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 8, 7, 8};
  const std::vector<int> endingPlayed = {1, 2, 1, 3, 4, 4, 5};
  const std::vector<std::string> afterFineBacks = {"BackwardRepeat 2 0 Actuate=2 Target=1 Flag=2048",
                                                   "BackwardRepeat 6 0 Target=3", "BackwardRepeat 8 0 Target=3"};
  const std::vector<std::string> afterFineEndings = {"ending 1: measures 5-6 stop", "ending 2: measures 7-8 stop"};
  const std::vector<PlayedCase> cases = {
      {"a Trio after the Minuet's Fine", "trio_after_a_fine.xml", {}, trioBacks, {}, trioPlayed},
      {"the words Fine alone",
       "trio_after_a_fine.xml",
       {{"<sound fine=\"yes\"/>", ""}},
       trioBacks,
       {},
       trioPlayed},
      {"the Trio with its own forward repeat",
       "trio_after_a_fine.xml",
       {{"<measure number=\"5\">",
         "<measure number=\"5\"><barline location=\"left\"><repeat direction=\"forward\"/></barline>"}},
       trioBacks,
       {},
       trioPlayed},
      {"a last ending stopped at a final barline",
       "repeat_back_after_a_last_ending_at_a_final_barline.xml",
       {},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 3 0 Target=1",
        "BackwardRepeat 4 0 Actuate=2 Target=4 Flag=2048"},
       {"ending 1: measures 2-2 stop", "ending 2: measures 3-3 stop"},
       endingPlayed},
      {"a last ending unended up to a final barline",
       "repeat_back_after_a_last_ending_at_a_final_barline.xml",
       {{"<ending number=\"2\" type=\"stop\"/>", ""}},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 4 0 Actuate=2 Target=4 Flag=2048"},
       {"ending 1: measures 2-2 stop", "ending 2: measures 3-3 discontinue"},
       endingPlayed,
       // The ending the score leaves unended is written back ended where it
       // ran to.
       "missing: ending 2: measures 3-open\nextra: ending 2: measures 3-3 discontinue\n"},
      // A forward repeat open across the Fine's barline keeps its repeat back.
      {"a hymn's Fine inside its repeat",
       "hymn_fine_before_the_verses_endings.xml",
       {},
       {"BackwardRepeat 4 0 Actuate=3 Target=2 Flag=2048", "BackwardRepeat 5 0 Target=2"},
       {"ending 1, 2: measures 4-4 stop", "ending 3: measures 5-5 stop"},
       {1, 2, 3, 4, 2, 3, 4, 2, 3, 5}},
      // Endings right after the Fine's barline follow the music before it:
      // their repeat goes back there, never into the first ending.
      {"endings right after a Fine's final barline",
       "endings_after_a_fines_final_barline.xml",
       {},
       afterFineBacks,
       afterFineEndings,
       {1, 2, 1, 2, 3, 4, 5, 6, 3, 4, 7, 8}},
      {"the words Fine alone before the endings",
       "endings_after_a_fines_final_barline.xml",
       {{"<sound fine=\"yes\"/>", ""}},
       afterFineBacks,
       afterFineEndings,
       {1, 2, 1, 2, 3, 4, 5, 6, 3, 4, 7, 8}},
      {"endings after a Fine's final barline with no repeat before",
       "endings_after_a_fines_final_barline.xml",
       {{"<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>",
         ""},
        {"<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>",
         ""}},
       {"BackwardRepeat 6 0 Target=1", "BackwardRepeat 8 0 Target=1"},
       afterFineEndings,
       {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 7, 8}},
      {"a forward repeat where the endings start",
       "endings_after_a_fines_final_barline.xml",
       {{"<barline location=\"left\"><ending number=\"1\" type=\"start\"/></barline>",
         "<barline location=\"left\"><ending number=\"1\" type=\"start\"/><repeat direction=\"forward\"/></barline>"}},
       {"BackwardRepeat 2 0 Actuate=2 Target=1 Flag=2048", "BackwardRepeat 6 0 Target=5",
        "BackwardRepeat 8 0 Target=5"},
       afterFineEndings,
       {1, 2, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const PlayedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPlayed(c);
  }
}

// An ending follows the music it repeats, without exception: no repeat
// back or stop inside an ending goes back to the ending's first measure or
// later but to a forward repeat there. A repeat inside a later ending goes
// back to its own forward repeat, also one in the ending's first measure,
// and the repeat back after it in the ending, or the last ending's stop, to
// the verses' repeat; endings right
// after a final barline with no Fine go back to the music before it, as a
// movement does not begin with an ending. Each plays as it is written: over
// the score's endings and over the export's, as the host's repeat backs go.
TEST_F(RepeatScores, AnEndingFollowsTheMusicItRepeats) {
  const std::string forward =
      "\n      <barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>";
  const std::string repeatBack =
      "\n      <barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>";
  const std::string firstNote = "<step>C</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice>"
                                "<type>half</type></note>";
  const std::string secondNote = "<step>D</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice>"
                                 "<type>half</type></note>";
  const std::vector<std::string> laterEndings = {"ending 1: measures 2-2 stop", "ending 2: measures 3-6 stop",
                                                 "ending 3: measures 7-7 stop"};
  const std::vector<std::string> lastEndingBacks = {"BackwardRepeat 2 0 Target=1",
                                                    "BackwardRepeat 5 0 Actuate=2 Target=4 Flag=2048",
                                                    "BackwardRepeat 6 0 Target=1"};
  const std::vector<std::string> lastEndings = {"ending 1: measures 2-2 stop", "ending 2: measures 3-6 stop"};
  const std::vector<std::string> versesEndings = {"ending 1, 2: measures 2-2 stop", "ending 1: measures 5-5 stop",
                                                  "ending 2: measures 6-6 stop", "ending 3: measures 3-4 stop"};
  const std::vector<std::string> afterBarlineEndings = {"ending 1: measures 4-5 stop",
                                                        "ending 2: measures 6-7 stop"};
  const std::vector<PlayedCase> cases = {
      {"a repeat of two measures inside a later ending",
       "repeat_inside_a_later_ending.xml",
       {},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 5 0 Actuate=2 Target=4 Flag=2048",
        "BackwardRepeat 6 0 Target=1", "BackwardRepeat 7 0 Target=1"},
       laterEndings,
       {1, 2, 1, 3, 4, 5, 4, 5, 6, 1, 7}},
      {"a repeat of one measure inside a later ending",
       "repeat_inside_a_later_ending.xml",
       {{"<measure number=\"4\">" + forward, "<measure number=\"4\">"},
        {"<measure number=\"5\">", "<measure number=\"5\">" + forward}},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 5 0 Actuate=2 Target=5 Flag=2048",
        "BackwardRepeat 6 0 Target=1", "BackwardRepeat 7 0 Target=1"},
       laterEndings,
       {1, 2, 1, 3, 4, 5, 5, 6, 1, 7}},
      {"the last ending's stop after a repeat inside it",
       "last_ending_stop_after_a_repeat_inside_it.xml",
       {},
       lastEndingBacks,
       lastEndings,
       {1, 2, 1, 3, 4, 5, 4, 5, 6}},
      {"the last ending's stop after a repeat inside it, the endings right after a Fine",
       "last_ending_stop_after_a_repeat_inside_it.xml",
       {{"<measure number=\"1\">" + forward, "<measure number=\"1\">"},
        {firstNote, firstNote +
                        "\n      <direction placement=\"above\"><direction-type><words>Fine</words></direction-type>"
                        "<sound fine=\"yes\"/></direction>\n      <barline location=\"right\"><bar-style>light-heavy"
                        "</bar-style></barline>"}},
       lastEndingBacks,
       lastEndings,
       {1, 2, 1, 3, 4, 5, 4, 5, 6}},
      {"a repeat of one measure from a later ending's first measure",
       "repeat_from_a_later_endings_first_measure.xml",
       {},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 3 0 Actuate=2 Target=3 Flag=2048",
        "BackwardRepeat 4 0 Target=1", "BackwardRepeat 5 0 Target=1"},
       {"ending 1: measures 2-2 stop", "ending 2: measures 3-4 stop", "ending 3: measures 5-5 stop"},
       {1, 2, 1, 3, 3, 4, 1, 5}},
      {"a repeat of two measures from a later ending's first measure",
       "two_measure_repeat_from_a_later_endings_first_measure.xml",
       {},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 4 0 Actuate=2 Target=3 Flag=2048",
        "BackwardRepeat 5 0 Target=1", "BackwardRepeat 6 0 Target=1"},
       {"ending 1: measures 2-2 stop", "ending 2: measures 3-5 stop", "ending 3: measures 6-6 stop"},
       {1, 2, 1, 3, 4, 3, 4, 5, 1, 6}},
      {"the last ending's stop after a repeat from its first measure",
       "last_ending_stop_after_a_repeat_from_its_first_measure.xml",
       {},
       {"BackwardRepeat 3 0 Target=1", "BackwardRepeat 5 0 Actuate=2 Target=4 Flag=2048",
        "BackwardRepeat 6 0 Target=1"},
       {"ending 1: measures 3-3 stop", "ending 2: measures 4-6 stop"},
       {1, 2, 3, 1, 2, 4, 5, 4, 5, 6}},
      // A repeat inside a repeat inside an ending: once the inner one
      // closes, the one around it is the last open one again; the ending's
      // repeat and the later endings go where they would without them.
      {"a repeat inside a repeat from a later ending's first measure",
       "repeat_inside_a_repeat_from_a_later_endings_first_measure.xml",
       {},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 4 0 Actuate=2 Target=4 Flag=2048",
        "BackwardRepeat 5 0 Actuate=2 Target=3 Flag=2048", "BackwardRepeat 6 0 Target=1",
        "BackwardRepeat 7 0 Target=1"},
       laterEndings,
       {1, 2, 1, 3, 4, 4, 5, 3, 4, 4, 5, 6, 1, 7}},
      // A repeat with endings inside a repeat still open: its later ending
      // goes back to its start; the repeat around it closes after them.
      {"a repeat with endings inside an exposition's repeat",
       "inner_repeat_with_endings_inside_an_open_repeat.xml",
       {},
       {"BackwardRepeat 4 0 Target=3", "BackwardRepeat 5 0 Target=3", "BackwardRepeat 6 0 Actuate=2 Target=2 Flag=2048"},
       {"ending 1: measures 4-4 stop", "ending 2: measures 5-5 stop"},
       {1, 2, 3, 4, 3, 5, 6, 2, 3, 4, 3, 5, 6, 7}},
      // A repeat back in its last ending, no ending after it, is the back
      // of the repeat around it.
      {"an exposition's repeat back on its strain's last ending",
       "outer_repeat_back_on_a_strains_last_ending.xml",
       {},
       {"BackwardRepeat 4 0 Target=3", "BackwardRepeat 6 0 Target=2"},
       {"ending 1: measures 4-4 stop", "ending 2: measures 5-6 stop"},
       {1, 2, 3, 4, 3, 5, 6, 2, 3, 4, 3, 5, 6, 7}},
      // An ending that names the first pass begins a set of its own: the
      // verse's endings right after its strain's go back to the verse.
      {"a verse's endings right after its last strain's",
       "verse_endings_right_after_its_strains_endings.xml",
       {},
       {"BackwardRepeat 3 0 Target=2", "BackwardRepeat 4 0 Target=2", "BackwardRepeat 5 0 Target=1",
        "BackwardRepeat 6 0 Target=1"},
       {"ending 1: measures 3-3 stop", "ending 1: measures 5-5 stop", "ending 2: measures 4-4 stop",
        "ending 2: measures 6-6 stop"},
       {1, 2, 3, 2, 4, 5, 1, 2, 3, 2, 4, 6, 7}},
      {"the verses' endings after a repeat inside a last-time ending at a final barline",
       "verses_endings_after_a_repeat_inside_a_last_time_ending.xml",
       {},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 3 0 Actuate=2 Target=3 Flag=2048",
        "BackwardRepeat 4 0 Target=1", "BackwardRepeat 5 0 Target=1", "BackwardRepeat 6 0 Target=1"},
       versesEndings,
       {1, 2, 5, 1, 2, 6, 1, 3, 3, 4}},
      // The same song with no repeat inside its last-time ending plays the
      // verses alike.
      {"the verses' endings after a last-time ending at a final barline",
       "verses_endings_after_a_repeat_inside_a_last_time_ending.xml",
       {{"<bar-style>heavy-light</bar-style><ending number=\"3\" type=\"start\"/><repeat direction=\"forward\"/>",
         "<ending number=\"3\" type=\"start\"/>"},
        {"<step>E</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice><type>half</type></note>\n"
         "      <barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/>"
         "</barline>",
         "<step>E</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice><type>half</type></note>"}},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 4 0 Target=1", "BackwardRepeat 5 0 Target=1",
        "BackwardRepeat 6 0 Target=1"},
       versesEndings,
       {1, 2, 5, 1, 2, 6, 1, 3, 4}},
      {"endings right after a final barline",
       "endings_after_a_final_barline.xml",
       {},
       {"BackwardRepeat 5 0 Target=1", "BackwardRepeat 7 0 Target=1"},
       afterBarlineEndings,
       {1, 2, 3, 4, 5, 1, 2, 3, 6, 7}},
      {"endings right after a final barline, after a closed repeat",
       "endings_after_a_final_barline.xml",
       {{"<measure number=\"1\">", "<measure number=\"1\">" + forward}, {secondNote, secondNote + repeatBack}},
       {"BackwardRepeat 2 0 Actuate=2 Target=1 Flag=2048", "BackwardRepeat 5 0 Target=3",
        "BackwardRepeat 7 0 Target=3"},
       afterBarlineEndings,
       {1, 2, 1, 2, 3, 4, 5, 3, 6, 7}},
  };
  for (const PlayedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPlayed(c);
  }
}

// The host holds one ending at a time: an ending that holds endings inside
// it ends where the first of them starts, and the log names, once for the
// part, each such ending with the measures it loses.
TEST_F(RepeatScores, AnEndingThatHoldsEndingsLosesItsMeasuresWithALine) {
  const std::string start1 = "<ending number=\"1\" type=\"start\"/>";
  const std::string stop1 = "</barline><barline location=\"right\"><ending number=\"1\" type=\"stop\"/>";
  const std::optional<std::string> text = ImportAfresh(
      "verse_endings_right_after_its_strains_endings.xml",
      {{"<measure number=\"2\">\n      <barline location=\"left\"><bar-style>heavy-light</bar-style>",
        "<measure number=\"2\">\n      <barline location=\"left\"><bar-style>heavy-light</bar-style>" + start1},
       {"<ending number=\"2\" type=\"stop\"/></barline>\n    </measure>\n    <measure number=\"5\">",
        "<ending number=\"2\" type=\"stop\"/>" + stop1 + "</barline>\n    </measure>\n    <measure number=\"5\">"},
       {"<bar-style>light-heavy</bar-style><ending number=\"1\" type=\"stop\"/><repeat direction=\"backward\"/>"
        "</barline>\n    </measure>\n    <measure number=\"6\">",
        "</barline>\n    </measure>\n    <measure number=\"6\">"},
       {"<ending number=\"2\" type=\"stop\"/></barline>\n    </measure>\n    <measure number=\"7\">",
        "<ending number=\"2\" type=\"stop\"/>" + stop1 + "</barline>\n    </measure>\n    <measure number=\"7\">"}});
  ASSERT_TRUE(text);
  // The endings 1 from measures 2 and 5 end before the endings inside them.
  const std::string fields = " Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=";
  EXPECT_EQ(records("EndingRepeat"),
            (std::vector<std::string>{"EndingRepeat 2 0 Nextend=3" + fields + "[1]", "EndingRepeat 3 0 Nextend=4" +
                                      fields + "[1]", "EndingRepeat 4 0 Nextend=5" + fields + "[2]",
                                      "EndingRepeat 5 0 Nextend=6" + fields + "[1]",
                                      "EndingRepeat 6 0 Nextend=7" + fields + "[2]"}));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped ending in part 1, measure 2: the part's 2 endings that hold endings inside them lose "
                     "their measures from the first of those on, as the host holds one ending at a time: ending 1 "
                     "over measures 2 to 4 loses measures 3 to 4 (1), ending 1 over measures 5 to 6 loses measure 6 "
                     "(1); measures 2 and 5"}));
}

// A repeat back inside the last ending, which ends a measure later: the
// host holds the ending over both measures, and the export writes it over
// them, its end where the score wrote it and the repeat back where it
// stands, so the last pass passes over the whole ending. The score the
// export wrote, imported and exported again, comes back the same.
TEST_F(RepeatScores, ARepeatBackInsideTheLastEndingKeepsTheEndingWhole) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> backs;    // BackwardRepeat lines
    std::vector<std::string> endings;  // the export's, as the comparison reads them
  };
  const std::vector<Case> cases = {
      {"stopped a measure later",
       {},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 3 0 Actuate=2 Target=1 Flag=2048",
        "BackwardRepeat 4 0 Target=1"},
       {"ending 1: measures 2-2 stop", "ending 2: measures 3-4 stop"}},
      {"ended open a measure later",
       {{"<ending number=\"2\" type=\"stop\"/>", "<ending number=\"2\" type=\"discontinue\"/>"}},
       {"BackwardRepeat 2 0 Target=1", "BackwardRepeat 3 0 Actuate=2 Target=1 Flag=2048"},
       {"ending 1: measures 2-2 stop", "ending 2: measures 3-4 discontinue"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> text = ImportAfresh("repeat_back_inside_the_last_ending.xml", c.edits);
    if (!text) continue;
    EXPECT_EQ(records("BackwardRepeat"), c.backs);
    EXPECT_TRUE(log.empty()) << test::LogText(log);
    const std::vector<std::string> held = records("EndingRepeat");
    const std::optional<dom::Document> written = PlayedAsWritten(*text, {1, 2, 1, 3, 1, 5});
    ASSERT_TRUE(written);
    EXPECT_EQ(EndingsOf(*written), c.endings);
    dom::Document source = dom::Document::create();
    ASSERT_TRUE(source.loadXML(*text));
    EXPECT_EQ(testing_support::CompareRepeats(source.documentElement(), written->documentElement()), "");

    // The second round: the host holds the same, and the export writes the
    // same repeats and endings again.
    const std::string first = written->xml();
    TearDown();
    SetUp();
    log.clear();
    doc = host::newDocument();
    const Outcome o = load(first);
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_EQ(records("BackwardRepeat"), c.backs);
    EXPECT_EQ(records("EndingRepeat"), held);
    const std::optional<dom::Document> again = PlayedAsWritten(first, {1, 2, 1, 3, 1, 5});
    ASSERT_TRUE(again);
    EXPECT_EQ(testing_support::CompareRepeats(written->documentElement(), again->documentElement()), "");
  }
}

// A D.S. or To Coda with nowhere to go (no segno or coda of its name)
// leaves out its sound and keeps its words where they stand: at the
// measure's start, or, written after its first note, at its end (where the
// host's text repeats stand), which the log says. "Fine" and "D.S." come
// back as words, without a sound.
TEST_F(RepeatScores, JumpWordsKeptWithoutTheirSound) {
  const std::string fine = "Skipped sound in part 1, measure 2: the tocoda names no coda \"coda\" of the score, so it "
                           "has nowhere to go: its sound is left out, its words kept";
  const std::string ds = "Skipped sound in part 1, measure 4: the dalsegno names no segno \"segno\" of the score, so "
                         "it has nowhere to go: its sound is left out, its words kept";
  const std::string halfD = "<step>D</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice><type>half";
  const std::string quarterD =
      "<step>D</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice><type>quarter";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> repeats;  // TextRepeat lines
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"at the measure's start",
       {},
       {"TextRepeat 2 0 Repnum=1 Flag=16384", "TextRepeat 4 0 Repnum=2 Flag=16384"},
       {fine, ds}},
      {"after the measure's first note",
       {{halfD, quarterD},
        {"<direction placement=\"above\">\n        <direction-type><words>Fine",
         "<note><pitch>" + quarterD + "</type></note><direction placement=\"above\"><direction-type><words>Fine"}},
       {"TextRepeat 2 0 Repnum=1 Flag=1024", "TextRepeat 4 0 Repnum=2 Flag=16384"},
       {fine + " at the measure's end", ds}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> text = ImportAfresh("jump_words_kept_without_their_sound.xml", c.edits);
    ASSERT_TRUE(text);
    EXPECT_EQ(records("TextRepeat"), c.repeats);
    EXPECT_EQ(log, c.log) << test::LogText(log);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    std::vector<std::string> words;
    for (const dom::Node& direction : written->selectNodes("//direction")) {
      EXPECT_FALSE(direction.selectSingleNode("sound")) << direction.xml();
      words.push_back(direction.selectSingleNode("direction-type/words").text());
      words.push_back(direction.selectSingleNode("ancestor::measure/@number").text());
    }
    EXPECT_EQ(words, (std::vector<std::string>{"Fine", "2", "D.S.", "4"}));
  }
}

// Parts that all write their repeats at heavy double bars, as an edition
// writes them: the host draws its own barline at a repeat, which the first
// part's left double bar and its right ones at the repeat backs name once
// each; the second part, which writes the same, is silent, and both play
// as they are written.
TEST_F(RepeatScores, HeavyDoubleBarsEveryPartWrites) {
  const std::optional<std::string> text = ImportAfresh("heavy_double_bars_in_every_part.xml", {});
  ASSERT_TRUE(text);
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 2: the right barline's style heavy-heavy shows as the "
                                           "repeat back's own light-heavy barline, at the part's 2 repeat backs "
                                           "of that style; measures 2 and 4",
                                           "Part 1, measure 3: the left barline's style heavy-heavy shows as the "
                                           "forward repeat's own heavy-light barline"}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  const std::map<int, int> targets = HostTargets();
  for (const dom::Node& part : written->selectNodes("score-partwise/part"))
    EXPECT_EQ(testing_support::PlayedMeasures(part, targets), (std::vector<int>{1, 2, 1, 2, 3, 4, 3, 4}));
}

// The order in which a part's measures play, as the tests above count it,
// each repeat back going where the host holds it: repeats back to their
// targets (the count of passes each names), passes over the endings of
// other passes, a repeat inside an ending that counts no pass of the
// ending's repeat.
TEST(RepeatComparer, PlayedMeasures) {
  auto played = [](const std::string& measures, const std::map<int, int>& targets) {
    dom::Document score = dom::Document::create();
    EXPECT_TRUE(score.loadXML("<part>" + measures + "</part>"));
    return testing_support::PlayedMeasures(score.documentElement(), targets);
  };
  auto measure = [](const std::string& barlines) { return "<measure>" + barlines + "</measure>"; };
  const std::string forward = "<barline location=\"left\"><repeat direction=\"forward\"/></barline>";
  auto back = [](const std::string& times) {
    return "<barline location=\"right\"><repeat direction=\"backward\"" +
           (times.empty() ? std::string() : " times=\"" + times + "\"") + "/></barline>";
  };
  auto start = [](const std::string& number) {
    return "<barline location=\"left\"><ending number=\"" + number + "\" type=\"start\"/></barline>";
  };
  auto end = [](const std::string& number, const std::string& type, const std::string& repeat = "") {
    return "<barline location=\"right\"><ending number=\"" + number + "\" type=\"" + type + "\"/>" + repeat +
           "</barline>";
  };
  const std::string repeatBack = "<repeat direction=\"backward\"/>";
  const std::string fineBarline =
      "<direction><direction-type><words>Fine</words></direction-type></direction><barline "
      "location=\"right\"><bar-style>light-heavy</bar-style></barline>";
  struct Case {
    const char* name;
    std::string measures;
    std::map<int, int> targets;
    std::vector<int> order;
  };
  const std::vector<Case> cases = {
      {"no repeat", measure("") + measure(""), {}, {1, 2}},
      {"back to the start", measure("") + measure(back("")) + measure(""), {{2, 1}}, {1, 2, 1, 2, 3}},
      {"a repeat back with no target does not go back", measure("") + measure(back("")) + measure(""), {}, {1, 2, 3}},
      {"back to a forward repeat, three times", measure("") + measure(forward) + measure(back("3")), {{3, 2}},
       {1, 2, 3, 2, 3, 2, 3}},
      {"two endings",
       measure(forward) + measure(start("1") + end("1", "stop", repeatBack)) +
           measure(start("2") + end("2", "discontinue")) + measure(""),
       {{2, 1}},
       {1, 2, 1, 3, 4}},
      // The next ending's start ends one that names no end.
      {"an ending of two measures and one of two passes",
       measure(start("1, 2")) + measure(end("1, 2", "stop", "<repeat direction=\"backward\" times=\"3\"/>")) +
           measure(start("3")) + measure(end("3", "stop")),
       {{2, 1}},
       {1, 2, 1, 2, 3, 4}},
      {"a second repeat back with no forward repeat of its own",
       measure(forward) + measure(back("")) + measure("") + measure(back("")),
       {{2, 1}, {4, 3}},
       {1, 2, 1, 2, 3, 4, 3, 4}},
      {"a second repeat after the endings",
       measure(start("1") + end("1", "stop", repeatBack)) + measure(start("2") + end("2", "stop")) +
           measure(forward) + measure(back("")),
       {{1, 1}, {2, 1}, {4, 3}},
       {1, 2, 3, 4, 3, 4}},
      // Endings that write no end run to the repeat back, or the part's end.
      {"endings with no end of their own",
       measure(forward) + measure(start("1")) + measure(back("")) + measure(start("2")) + measure(""),
       {{3, 1}},
       {1, 2, 3, 1, 4, 5}},
      {"back across a Fine's final barline", measure(forward) + measure(fineBarline) + measure(back("")), {{3, 1}},
       {1, 2, 3, 1, 2, 3}},
      {"a Trio's reprise after a Fine's final barline",
       measure(forward) + measure(back("")) + measure(fineBarline) + measure("") + measure(back("")),
       {{2, 1}, {5, 4}},
       {1, 2, 1, 2, 3, 4, 5, 4, 5}},
      {"a one-measure repeat after a last ending's final barline",
       measure(forward) + measure(start("1") + end("1", "stop", repeatBack)) +
           measure(start("2") +
                   "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"2\" "
                   "type=\"stop\"/></barline>") +
           measure(back("")) + measure(""),
       {{2, 1}, {3, 1}, {4, 4}},
       {1, 2, 1, 3, 4, 4, 5}},
      {"a repeat back inside the last ending, whose stop is later",
       measure(forward) + measure(start("1") + end("1", "stop", repeatBack)) + measure(start("2") + back("")) +
           measure(end("2", "stop")) + measure(""),
       {{2, 1}, {3, 1}, {4, 1}},
       {1, 2, 1, 3, 1, 5}},
      {"endings right after a Fine's final barline",
       measure("") + measure(fineBarline) + measure(start("1")) + measure(end("1", "stop", repeatBack)) +
           measure(start("2")) + measure(end("2", "stop")),
       {{4, 1}, {6, 1}},
       {1, 2, 3, 4, 1, 2, 5, 6}},
      {"endings of one measure right after a Fine's final barline",
       measure(forward) + measure(back("")) + measure(fineBarline) +
           measure(start("1") + end("1", "stop", repeatBack)) + measure(start("2") + end("2", "stop")),
       {{2, 1}, {4, 3}, {5, 3}},
       {1, 2, 1, 2, 3, 4, 3, 5}},
      {"a Fine's final barline inside a first ending",
       measure("") + measure(start("1")) + measure(fineBarline) + measure(end("1", "stop", repeatBack)) +
           measure(start("2") + end("2", "stop")),
       {{4, 1}, {5, 1}},
       {1, 2, 3, 4, 1, 5}},
      // A repeat inside an ending repeats within it; the repeat back after
      // it goes on to the ending's next pass.
      {"a repeat inside a later ending",
       measure(forward) + measure(start("1") + end("1", "stop", repeatBack)) + measure(start("2")) +
           measure(forward + back("")) + measure(end("2", "stop", repeatBack)) + measure(start("3") + end("3", "stop")),
       {{2, 1}, {4, 4}, {5, 1}, {6, 1}},
       {1, 2, 1, 3, 4, 4, 5, 1, 6}},
      {"a repeat inside a first ending",
       measure(forward) + measure(start("1")) + measure(forward) + measure(back("")) +
           measure(end("1", "stop", repeatBack)) + measure(start("2") + end("2", "stop")),
       {{4, 3}, {5, 1}, {6, 1}},
       {1, 2, 3, 4, 3, 4, 5, 1, 6}},
      {"a repeat from a later ending's first measure",
       measure(forward) + measure(start("1") + end("1", "stop", repeatBack)) +
           measure(start("2") + forward + back("")) + measure(end("2", "stop", repeatBack)) +
           measure(start("3") + end("3", "stop")),
       {{2, 1}, {3, 3}, {4, 1}, {5, 1}},
       {1, 2, 1, 3, 3, 4, 1, 5}},
      {"a repeat of two measures from a later ending's first measure",
       measure(forward) + measure(start("1") + end("1", "stop", repeatBack)) + measure(start("2") + forward) +
           measure(back("")) + measure(end("2", "stop", repeatBack)) + measure(start("3") + end("3", "stop")),
       {{2, 1}, {4, 3}, {5, 1}, {6, 1}},
       {1, 2, 1, 3, 4, 3, 4, 5, 1, 6}},
      // An ending that plays the first pass begins a set of its own, though
      // it follows another ending.
      {"a verse's endings right after its strain's",
       measure(forward) + measure(forward) + measure(start("1") + end("1", "stop", repeatBack)) +
           measure(start("2") + end("2", "stop")) + measure(start("1") + end("1", "stop", repeatBack)) +
           measure(start("2") + end("2", "stop")) + measure(""),
       {{3, 2}, {4, 2}, {5, 1}, {6, 1}},
       {1, 2, 3, 2, 4, 5, 1, 2, 3, 2, 4, 6, 7}},
      // A forward repeat where an ending starts is the ending's repeat's.
      {"a forward repeat where the first ending starts",
       measure("") + measure(start("1") + forward) + measure(end("1", "stop", repeatBack)) +
           measure(start("2") + end("2", "stop")),
       {{3, 2}, {4, 2}},
       {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(played(c.measures, c.targets), c.order);
  }
}

// The comparison the round trip makes of text repeats and endings: what a
// score may write in its own way (names of targets, a jump in one part or in
// every part, the separators of an ending's passes) is no difference; where
// a jump goes, what it shows and where an ending ends are.
TEST(RepeatComparer, ComparesWhereJumpsGoAndEndingsEnd) {
  auto measure = [](int n, const std::string& body) {
    return "<measure number=\"" + std::to_string(n) + "\">" + body + "</measure>";
  };
  auto jump = [](const std::string& types, const std::string& sound) {
    return "<direction><direction-type>" + types + "</direction-type><sound " + sound + "/></direction>";
  };
  auto ending = [](const std::string& side, const std::string& number, const std::string& type,
                   const std::string& text = "") {
    return "<barline location=\"" + side + "\"><ending number=\"" + number + "\" type=\"" + type + "\">" + text +
           "</ending></barline>";
  };
  // The measures of a part with a segno, an ending and a D.S. back to the segno.
  auto part = [&](const std::string& segno, const std::string& ds, const std::string& first, const std::string& last) {
    return measure(1, jump("<segno/>", "segno=\"" + segno + "\"") + first) + measure(2, "") +
           measure(3, jump("<words>D.S.</words>", "dalsegno=\"" + ds + "\"") + last);
  };
  auto score = [&](const std::string& first, const std::string& second) {
    return "<score-partwise><part id=\"P1\">" + first + "</part><part id=\"P2\">" + second + "</part></score-partwise>";
  };
  const std::string start = ending("left", "1, 2", "start");
  const std::string stop = ending("right", "1, 2", "stop");
  auto repeatBack = [](const std::string& times) {
    return "<barline location=\"right\"><ending number=\"1, 2\" type=\"stop\"/><repeat direction=\"backward\" "
           "times=\"" + times + "\"/></barline>";
  };
  const std::string plain = measure(1, "") + measure(2, "") + measure(3, "");
  const std::string source = score(part("segno", "segno", start, stop), plain);
  struct Case {
    const char* name;
    std::string other;
    std::string differences;
  };
  const std::vector<Case> cases = {
      {"names of their own, passes written otherwise, the same in both parts",
       score(part("2", "2", ending("left", "1,2.", "start"), ending("right", "1 2", "stop")),
             part("2", "2", start, stop)),
       ""},
      {"a jump to a target the score lacks", score(part("segno", "other", start, stop), plain),
       "missing: measure 3: \"D.S.\" | dalsegno to measure 1\nextra: measure 3: \"D.S.\" | dalsegno to no target\n"},
      // What an ending shows counts where it says more than its passes.
      {"an ending showing its passes", score(part("segno", "segno", ending("left", "1, 2", "start", "1, 2."), stop), plain),
       ""},
      {"an ending showing a text of its own",
       score(part("segno", "segno", ending("left", "1, 2", "start", " 1. and 2. "), stop), plain),
       "missing: ending 1, 2: measures 1-3 stop\nextra: ending 1, 2 \"1. and 2.\": measures 1-3 stop\n"},
      {"an ending ended open", score(part("segno", "segno", start, ending("right", "1, 2", "discontinue")), plain),
       "missing: ending 1, 2: measures 1-3 stop\nextra: ending 1, 2: measures 1-3 discontinue\n"},
      {"an ending never ended", score(part("segno", "segno", start, ""), plain),
       "missing: ending 1, 2: measures 1-3 stop\nextra: ending 1, 2: measures 1-open\n"},
      // Two passes are what every repeat back plays: the sign is all that
      // differs.
      {"a repeat back played twice", score(part("segno", "segno", start, repeatBack("2")), plain),
       "extra: measure 3: repeat backward\n"},
      {"a repeat back played three times", score(part("segno", "segno", start, repeatBack("3")), plain),
       "extra: measure 3: repeat back 3 times\nextra: measure 3: repeat backward\n"},
      // A repeat sign on the side where no repeat of its direction stands
      // is none.
      {"a repeat forward on a right barline, back on a left one",
       score(part("segno", "segno", start + "<barline location=\"left\"><repeat direction=\"backward\"/></barline>",
                  stop + "<barline><repeat direction=\"forward\"/></barline>"),
             plain),
       ""},
  };
  dom::Document expected = dom::Document::create();
  ASSERT_TRUE(expected.loadXML(source));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dom::Document actual = dom::Document::create();
    ASSERT_TRUE(actual.loadXML(c.other)) << c.other;
    EXPECT_EQ(testing_support::CompareRepeats(expected.documentElement(), actual.documentElement()), c.differences);
  }

  // A forward repeat and the ending that starts with it, written in two left
  // barlines as some programs write them, are those of one left barline; the
  // ending without its repeat is not.
  auto forward = [&](const std::string& barlines) {
    return "<score-partwise><part id=\"P1\">" + measure(1, barlines) + measure(2, stop) + "</part></score-partwise>";
  };
  dom::Document one = dom::Document::create();
  dom::Document two = dom::Document::create();
  dom::Document none = dom::Document::create();
  ASSERT_TRUE(one.loadXML(forward(
      "<barline location=\"left\"><ending number=\"1, 2\" type=\"start\"/><repeat direction=\"forward\"/></barline>")));
  ASSERT_TRUE(two.loadXML(forward("<barline location=\"left\"><repeat direction=\"forward\"/></barline>" + start)));
  ASSERT_TRUE(none.loadXML(forward(start)));
  EXPECT_EQ(testing_support::CompareRepeats(one.documentElement(), two.documentElement()), "");
  EXPECT_EQ(testing_support::CompareRepeats(two.documentElement(), none.documentElement()),
            "missing: measure 1: repeat forward\n");
}

}  // namespace
}  // namespace trelmont
