// The measure structure pass over whole scores: measure records, running
// values, surplus measures, options, multimeasure rests, cancel and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "host/document_file.hpp"
#include "import/measure_fixture.hpp"
#include "records/measure.hpp"
#include "records/options.hpp"

namespace trelmont {
namespace {

// `count` empty measures numbered from 1, with extra content for some.
std::string Numbered(int count, const std::map<int, std::string>& content = {}) {
  std::string body;
  for (int m = 1; m <= count; ++m) {
    auto it = content.find(m);
    body += "<measure number=\"" + std::to_string(m) + "\">" + (it == content.end() ? "" : it->second) + "</measure>";
  }
  return body;
}

class MeasurePass : public test::MeasureTest {
 protected:
  // The log holds one line, of `kind`, that starts with `logged`; none
  // for an empty `logged`.
  void ExpectOneLine(const std::string& logged, LogKind kind) {
    if (logged.empty()) {
      EXPECT_TRUE(log.empty()) << test::LogText(log);
      return;
    }
    ASSERT_EQ(log.size(), 1u) << test::LogText(log);
    EXPECT_TRUE(log[0].starts_with(logged)) << log[0];
    EXPECT_EQ(logKinds[log[0]], kind);
  }
  // The records of repeats and endings: the measures' `Meflag` (by
  // measure), the EndingRepeat lines from their start ("" for none) and the
  // BackwardRepeat lines.
  void ExpectRepeatRecords(const std::map<int, int>& meflags, const std::string& endings,
                           const std::string& backward) const {
    for (const auto& [measure, meflag] : meflags) {
      MeasureSpec spec;
      spec.Load(static_cast<std::int16_t>(measure), 0);
      EXPECT_EQ(spec.Meflag(), meflag) << "measure " << measure;
    }
    if (endings.empty()) {
      EXPECT_EQ(Lines("EndingRepeat "), "");
    } else {
      EXPECT_TRUE(Lines("EndingRepeat ").starts_with(endings)) << Lines("EndingRepeat ");
    }
    EXPECT_EQ(Lines("BackwardRepeat"), backward);
  }
  // The measures among the first `count` whose record hides its time: "1 5 ".
  std::string HiddenTimes(int count) const {
    std::string hidden;
    for (int m = 1; m <= count; ++m)
      if (Lines("MeasureSpec " + std::to_string(m) + " ").find(" Auxflag=16") != std::string::npos)
        hidden += std::to_string(m) + " ";
    return hidden;
  }
  // The pass alone over parts of four measures each (`content` of each
  // part's measures by number), in a template of 20, the log new.
  void PassOverParts(const std::vector<std::map<int, std::string>>& parts) {
    log.clear();
    UseTemplate(20, 2004);
    std::vector<std::string> bodies;
    for (const auto& content : parts) bodies.push_back(Numbered(4, content));
    Parts(bodies);
    Pass();
  }
  // The pass alone over the measures `content` in a template of 20, the log
  // new.
  void PassOver(const std::string& content) {
    log.clear();
    UseTemplate(20, 2004);
    Measures(content);
    Pass();
  }
  // A score of parts of these measures, each listed in the run and numbered
  // from 1; the first gives the measures, and the run counts the longest.
  void Parts(const std::vector<std::string>& bodies) {
    std::string list, parts;
    for (std::size_t p = 1; p <= bodies.size(); ++p) {
      const std::string id = "\"P" + std::to_string(p) + "\"";
      list += "<score-part id=" + id + "/>";
      parts += "<part id=" + id + ">" + bodies[p - 1] + "</part>";
    }
    Score("<score-partwise><part-list>" + list + "</part-list>" + parts + "</score-partwise>");
    measures = run.Root.selectNodes("part[1]/measure");
    run.Measures = static_cast<std::int16_t>(measures.length());
    run.MaxMeasures = run.Measures;
    run.Parts = static_cast<std::int16_t>(bodies.size());
    run.XmlParts.clear();
    for (std::int16_t p = 1; p <= run.Parts; ++p) {
      auto listed = std::make_unique<XmlPart>();
      listed->Part(run.Root.selectSingleNode("part[" + std::to_string(p) + "]"));
      listed->Number(p);
      run.MaxMeasures =
          std::max(run.MaxMeasures, static_cast<std::int16_t>(listed->Part().selectNodes("measure").length()));
      run.XmlParts.push_back(std::move(listed));
    }
    part->Part(run.Root.selectSingleNode("part[1]"));
    part->Number(1);
  }
};


const std::string kNewSystem = "<print new-system=\"yes\"/>";

// Barlines and their marks.
std::string Left(const std::string& inner) { return "<barline location=\"left\">" + inner + "</barline>"; }
std::string Right(const std::string& inner) { return "<barline location=\"right\">" + inner + "</barline>"; }
std::string Style(const std::string& name) { return "<bar-style>" + name + "</bar-style>"; }
std::string Ending(const std::string& number, const std::string& type) {
  return "<ending number=\"" + number + "\" type=\"" + type + "\"/>";
}
const std::string kForward = "<repeat direction=\"forward\"/>";
const std::string kBackward = "<repeat direction=\"backward\"/>";

// A measure's attributes with a time of `meter` ("3/4"; "" for a time of no
// meter), hidden or printed.
std::string TimeAttributes(const std::string& meter, bool hidden) {
  const std::size_t slash = meter.find('/');
  const std::string metre = slash == std::string::npos ? "<senza-misura/>"
                                                       : "<beats>" + meter.substr(0, slash) + "</beats><beat-type>" +
                                                             meter.substr(slash + 1) + "</beat-type>";
  return "<attributes><time" + std::string(hidden ? " print-object=\"no\"" : "") + ">" + metre + "</time></attributes>";
}

// Measures the host makes carry on the key and time of the measure before
// them; the pass writes neither into them (one without meter hides it).
TEST_F(MeasurePass, PreexistingMeasuresTakeTheRunningKeyAndTimeCreatedOnesDoNot) {
  UseTemplate(3, 2004);
  Measures(Numbered(5, {{2,
                         "<attributes><key><fifths>-2</fifths></key><time><beats>3</beats><beat-type>4</beat-type>"
                         "</time></attributes>"},
                        {5, "<attributes><time><senza-misura/></time></attributes>"}}));
  Pass();
  EXPECT_EQ(Lines("MeasureSpec"),
            "MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=16 DispBeats=4 DispDivbeat=1024\n"
            "MeasureSpec 2 0 Key=254 Beats=3 DivBeat=1024 Meflag=16 DispBeats=3 DispDivbeat=1024\n"
            "MeasureSpec 3 0 Key=254 Beats=3 DivBeat=1024 Meflag=16 DispBeats=3 DispDivbeat=1024\n"
            "MeasureSpec 4 0 Key=254 Beats=3 DivBeat=1024 Meflag=16 DispBeats=3 DispDivbeat=1024\n"
            "MeasureSpec 5 0 Key=254 Beats=3 DivBeat=1024 Auxflag=16 Meflag=16 DispBeats=3 DispDivbeat=1024\n");
  EXPECT_EQ(run.KeyChanged, (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(run.TimeChanged, (std::vector<bool>{false, true, false, false, false}));
  EXPECT_TRUE(log.empty());
}

// A composite time keeps its measure's length as its sum; the log names
// the part and measure, as the beat groups are not kept.
TEST_F(MeasurePass, ACompositeTimeIsHeldAsItsSum) {
  UseTemplate(2, 2004);
  Measures(Numbered(3, {{2, "<attributes><time><beats>3+2</beats><beat-type>8</beat-type></time></attributes>"},
                        {3, "<attributes><time><beats>3</beats><beat-type>4</beat-type><beats>2</beats>"
                            "<beat-type>8</beat-type></time></attributes>"}}));
  part->Number(1);
  Pass();
  EXPECT_NE(Lines("MeasureSpec 2 ").find("Beats=5 DivBeat=512 "), std::string::npos) << Lines("MeasureSpec 2 ");
  EXPECT_NE(Lines("MeasureSpec 3 ").find("Beats=8 DivBeat=512 "), std::string::npos) << Lines("MeasureSpec 3 ");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("Part 1, measure 2: the time 3+2/8 is held as 5/8"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("Part 1, measure 3: the time 3/4+2/8 is held as 8/8"), std::string::npos) << log[1];
}

// A key given for another staff is that staff's, not the measure's: the
// measure takes its first key for the first staff or for every staff.
TEST_F(MeasurePass, AnotherStaffsKeyIsNotTheMeasures) {
  UseTemplate(3, 2004);
  Measures(Numbered(3, {{2, "<attributes><key number=\"2\"><fifths>3</fifths></key>"
                            "<key number=\"1\"><fifths>-2</fifths></key></attributes>"},
                        {3, "<attributes><key number=\"2\"><fifths>1</fifths></key></attributes>"}}));
  Pass();
  EXPECT_NE(Lines("MeasureSpec 2 ").find("Key=254 "), std::string::npos) << Lines("MeasureSpec 2 ");
  EXPECT_NE(Lines("MeasureSpec 3 ").find("Key=254 "), std::string::npos) << Lines("MeasureSpec 3 ");
  EXPECT_EQ(run.KeyChanged, (std::vector<bool>{false, true, false}));
}

// A change of the whole part during a measure, whether the measure has a
// key of its own or not, shows from the next measure, as the part loading
// takes it.
TEST_F(MeasurePass, AChangeDuringAMeasureShowsFromTheNext) {
  UseTemplate(4, 2004);
  const std::string note = "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>";
  Measures(Numbered(4, {{1, "<attributes><key><fifths>-2</fifths></key></attributes>" + note +
                                "<attributes><key><fifths>1</fifths></key></attributes>" + note},
                        {3, note + "<attributes><key><fifths>3</fifths></key></attributes>" + note}}));
  Pass();
  EXPECT_NE(Lines("MeasureSpec 1 ").find("Key=254 "), std::string::npos) << Lines("MeasureSpec 1 ");
  EXPECT_NE(Lines("MeasureSpec 2 ").find("Key=1 "), std::string::npos) << Lines("MeasureSpec 2 ");
  EXPECT_NE(Lines("MeasureSpec 3 ").find("Key=1 "), std::string::npos) << Lines("MeasureSpec 3 ");
  EXPECT_NE(Lines("MeasureSpec 4 ").find("Key=3 "), std::string::npos) << Lines("MeasureSpec 4 ");
  EXPECT_EQ(run.KeyChanged, (std::vector<bool>{true, true, false, true}));
}

// A change of meter the score hides (early music hides them all, the first
// measure's too) is hidden in its measure, and so is a time without metre;
// a time that restates the meter changes nothing shown and hides nothing,
// and a shown change clears what a measure of the document held before.
TEST_F(MeasurePass, HiddenChangesOfMeter) {
  UseTemplate(4, 2004);
  Add("MeasureSpec 3 0 Beats=4 DivBeat=1024 Auxflag=16\n");
  Measures(Numbered(6, {{1, TimeAttributes("4/4", true)},
                        {2, TimeAttributes("4/4", true)},
                        {3, TimeAttributes("3/4", false)},
                        {5, TimeAttributes("2/4", true)},
                        {6, TimeAttributes("", true)}}));
  Pass();
  EXPECT_EQ(HiddenTimes(6), "1 5 6 ") << Lines("MeasureSpec");
  EXPECT_TRUE(log.empty()) << test::LogText(log);
}

// A time of senza-misura shows no meter: its measure and those after it
// until the next time hide their time and are the part loading's to count
// by their length (`Run::Unmetered`), each keeping the time in force
// meanwhile, not what the document held; a shown time ends them. A time
// that gives beats beside senza-misura is those beats, hidden.
TEST_F(MeasurePass, MeasuresWithoutMeter) {
  UseTemplate(6, 2004);
  Add("MeasureSpec 3 0 Beats=7 DivBeat=512\n");
  const std::string senza = "<attributes><time><senza-misura/></time></attributes>";
  const auto time = [](const std::string& beats, const std::string& beatType, const std::string& more = "") {
    return "<attributes><time><beats>" + beats + "</beats><beat-type>" + beatType + "</beat-type>" + more +
           "</time></attributes>";
  };
  Measures(Numbered(7, {{1, time("3", "4")},
                        {3, senza},
                        {5, time("3", "4")},
                        {6, time("3", "8", "<senza-misura/>")},
                        {7, senza}}));
  Pass();
  EXPECT_EQ(HiddenTimes(7), "3 4 6 7 ") << Lines("MeasureSpec");
  EXPECT_EQ(run.Unmetered, (std::vector<bool>{false, false, true, true, false, false, true}));
  EXPECT_NE(Lines("MeasureSpec 3 ").find("Beats=3 DivBeat=1024 "), std::string::npos) << Lines("MeasureSpec 3 ");
  EXPECT_NE(Lines("MeasureSpec 6 ").find("Beats=3 DivBeat=512 "), std::string::npos) << Lines("MeasureSpec 6 ");
  EXPECT_EQ(run.TimeChanged, (std::vector<bool>{true, false, false, false, true, true, false}));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
}

// The host shows a time signature only where the meter changes: a change
// the part hides and prints later, before it changes its meter again,
// shows at its own measure, and the log names both measures. Hidden
// restatements between them count for nothing; a change of meter in
// between leaves the hidden one hidden, and so does a time of no meter,
// itself hidden, after which the printed time is a change of its own.
TEST_F(MeasurePass, HiddenChangeOfMeterPrintedLaterShowsAtItsMeasure) {
  const std::string shows = ", shows here: the host shows a time signature only where the meter changes";
  struct Case {
    std::string name;
    std::map<int, std::string> times;
    std::string hidden;  // measures whose record hides the time
    std::vector<std::string> log;
  };
  const auto shown = [](const std::string& meter) { return TimeAttributes(meter, false); };
  const auto hiding = [](const std::string& meter) { return TimeAttributes(meter, true); };
  const std::vector<Case> cases = {
      {"printed in the next measure",
       {{1, shown("4/4")}, {2, hiding("3/4")}, {3, shown("3/4")}},
       "",
       {"Part 1, measure 2: the change of time to 3/4, which the part hides here and prints at measure 3" + shows}},
      {"hidden restatements before the printed one",
       {{1, shown("4/4")}, {2, hiding("6/8")}, {3, hiding("6/8")}, {5, shown("6/8")}},
       "",
       {"Part 1, measure 2: the change of time to 6/8, which the part hides here and prints at measure 5" + shows}},
      {"another change first", {{1, shown("4/4")}, {2, hiding("3/4")}, {3, shown("2/4")}, {4, shown("3/4")}}, "2 ", {}},
      {"a time of no meter between", {{1, shown("4/4")}, {2, hiding("3/4")}, {3, shown("")}, {4, shown("3/4")}}, "2 3 ", {}},
      {"never printed", {{1, hiding("4/4")}, {2, hiding("3/4")}, {5, hiding("3/4")}}, "1 2 ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseTemplate(6, 2004);
    part->Number(1);
    log.clear();
    Measures(Numbered(6, c.times));
    Pass();
    std::string hidden;
    for (int m = 1; m <= 6; ++m)
      if (Lines("MeasureSpec " + std::to_string(m) + " ").find(" Auxflag=16") != std::string::npos)
        hidden += std::to_string(m) + " ";
    EXPECT_EQ(hidden, c.hidden) << Lines("MeasureSpec");
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(MeasurePass, SurplusMeasuresAreDeleted) {
  UseTemplate(20, 2004);
  Measures(Numbered(12));
  Pass();
  EXPECT_NE(Lines("MeasureSpec").find("MeasureSpec 12 0"), std::string::npos);
  EXPECT_EQ(Lines("MeasureSpec").find("MeasureSpec 13 0"), std::string::npos);
  EXPECT_EQ(module.callCount("CreateMeasureSpec"), 0);
}

TEST_F(MeasurePass, SystemBreaksAndLocksByProgram) {
  struct Case {
    std::string software;
    std::string locks;
    std::vector<int> newSystems;  // measures whose record has 0x8000
  };
  const std::vector<Case> cases = {
      {"Finale 2004",
       "FreezeMeasures 1 0 NextMeas=5\nFreezeMeasures 5 0 NextMeas=11\nFreezeMeasures 20 0 NextMeas=25\n",
       {}},
      // Measure 5 keeps the system it forced in the document.
      {"Other Writer 1.0", "FreezeMeasures 1 0 NextMeas=5\n", {5, 11, 20}},
      {"SharpEye 2.6",
       "FreezeMeasures 1 0 NextMeas=5\nFreezeMeasures 5 0 NextMeas=11\nFreezeMeasures 11 0 NextMeas=20\n"
       "FreezeMeasures 20 0 NextMeas=25\n",
       {}},
      {" abc2XML ",
       "FreezeMeasures 1 0 NextMeas=5\nFreezeMeasures 5 0 NextMeas=11\nFreezeMeasures 11 0 NextMeas=20\n"
       "FreezeMeasures 20 0 NextMeas=25\n",
       {}},
      {"abc2xml 1.2", "FreezeMeasures 1 0 NextMeas=5\n", {5, 11, 20}},
      {"Finale with SharpEye",
       "FreezeMeasures 1 0 NextMeas=5\nFreezeMeasures 5 0 NextMeas=11\nFreezeMeasures 20 0 NextMeas=25\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.software);
    UseTemplate(24, 2004);
    // Measures 1 and 5 force systems in the template; the old lock goes.
    Add("MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=-32768\nMeasureSpec 5 0 Beats=4 DivBeat=1024 Meflag=-32768\n"
        "FreezeMeasures 3 0 NextMeas=4\n");
    Measures(Numbered(24, {{5, kNewSystem}, {11, kNewSystem}, {20, kNewSystem}}), c.software);
    Pass();
    EXPECT_EQ(Lines("FreezeMeasures"), c.locks);
    std::vector<int> newSystems;
    for (int m = 1; m <= 24; ++m) {
      MeasureSpec spec;
      spec.Load(static_cast<std::int16_t>(m), 0);
      if (spec.Meflag() & 0x8000) newSystems.push_back(m);
    }
    EXPECT_EQ(newSystems, c.newSystems);
  }
}

TEST_F(MeasurePass, OldLocksStayUnlessTheScoreLocksASystem) {
  const std::string oldLock = "FreezeMeasures 3 0 NextMeas=4\n";
  for (const std::string& body : {Numbered(24), Numbered(24, {{12, kNewSystem}, {22, "<print new-page=\"yes\"/>"}})}) {
    UseTemplate(24, 2004);
    Add(oldLock);
    Measures(body);
    Pass();
    EXPECT_EQ(Lines("FreezeMeasures"), oldLock);
  }
  // A break in measure 1 starts no system before it: the measure forces one.
  UseTemplate(24, 2004);
  Measures(Numbered(24, {{1, kNewSystem}}));
  Pass();
  EXPECT_EQ(Lines("MeasureSpec 1 "),
            "MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=-32752 DispBeats=4 DispDivbeat=1024\n");
}

TEST_F(MeasurePass, PageBreaksBeforeAndFrom2001) {
  for (int version : {2000, 2001}) {
    SCOPED_TRACE(version);
    UseTemplate(24, version);
    Measures(Numbered(24, {{9, "<print new-page=\"yes\"/>"}, {12, kNewSystem}}));
    Pass();
    // The system 9-11 is locked at the break in 12, so 9 forces no system.
    EXPECT_EQ(Lines("MeasureSpec 9 "), version == 2000
                                           ? "MeasureSpec 9 0 Beats=4 DivBeat=1024 Meflag=16 DispBeats=4 DispDivbeat=1024\n"
                                           : "MeasureSpec 9 0 Beats=4 DivBeat=1024 Meflag=16 DispBeats=4 DispDivbeat=1024 "
                                             "Newflag=2048\n");
  }
}

TEST_F(MeasurePass, Endings) {
  struct Case {
    const char* name;
    std::map<int, std::string> content;  // the ending starts in measure 5
    std::string ending;                  // the EndingRepeat line after its keys
    std::string text;                    // its text, "" for none
    std::string logged = {};             // the one log line, "" for none
  };
  auto start = [](const std::string& number, const std::string& shown = "") {
    return "<barline location=\"left\"><ending number=\"" + number + "\" type=\"start\">" + shown +
           "</ending></barline>";
  };
  auto stop = [](const std::string& number, const std::string& type = "stop") {
    return "<barline location=\"right\"><ending number=\"" + number + "\" type=\"" + type + "\"/></barline>";
  };
  const std::vector<Case> cases = {
      {"two passes closed two measures later",
       {{5, start("1, 2")}, {7, stop("1, 2")}},
       "Nextend=8 Textpos=12 Flag=1032 Textline=-36 NumTotalPasses=2 MultiTotalPasses=[1,2]",
       ""},
      // An ending with no end of its own runs to the part's last measure,
      // and keeps its passes.
      {"two passes never closed",
       {{5, start("1, 2")}},
       "Nextend=21 Textpos=12 Flag=1032 Textline=-36 NumTotalPasses=2 MultiTotalPasses=[1,2]",
       ""},
      {"trailing period closed in its measure",
       {{5, start("1.") + stop("1.")}},
       "Nextend=6 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]",
       "1."},
      {"a stop of another number text",
       {{5, start("1.")}, {6, stop("1")}},
       "Nextend=21 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]",
       "1."},
      {"a range", {{5, start("1-3")}}, "Nextend=21 Textpos=12 Flag=1024 Textline=-36", "1-3"},
      {"blanks around",
       {{5, start(" 2 ")}, {6, stop(" 2 ")}},
       "Nextend=7 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[2]",
       ""},
      {"semicolon and blank",
       {{5, start("1;2 3")}, {5 + 1, stop("1;2 3")}},
       "Nextend=7 Textpos=12 Flag=1032 Textline=-36 NumTotalPasses=3 MultiTotalPasses=[1,2,3]",
       ""},
      {"leading comma",
       {{5, start(",1")}},
       "Nextend=21 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]",
       ""},
      {"the next ending starts first",
       {{5, start("1")}, {7, start("2")}},
       "Nextend=7 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]",
       ""},
      {"discontinued in its measure",
       {{5, start("1") + stop("1", "discontinue")}},
       "Nextend=6 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]",
       ""},
      {"two passes discontinued two measures later",
       {{5, start("1, 2")}, {7, stop("1, 2", "discontinue")}},
       "Nextend=8 Textpos=12 Flag=1032 Textline=-36 NumTotalPasses=2 MultiTotalPasses=[1,2]",
       ""},
      // An ending keeps its length however long it is.
      {"two passes closed nine measures later",
       {{5, start("1, 2")}, {14, stop("1, 2")}},
       "Nextend=15 Textpos=12 Flag=1032 Textline=-36 NumTotalPasses=2 MultiTotalPasses=[1,2]",
       ""},
      {"discontinued in its twelfth measure",
       {{5, start("2")}, {16, stop("2", "discontinue")}},
       "Nextend=17 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[2]",
       ""},
      {"the next ending starts eleven measures later",
       {{5, start("1")}, {16, start("2")}},
       "Nextend=16 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]",
       ""},
      {"a quote in the number",
       {{5, start("1'")}, {6, stop("1'")}},
       "Nextend=7 Textpos=12 Flag=1024 Textline=-36",
       "1'"},
      // The text an ending shows is the host's ending text.
      {"a text of its own",
       {{5, start("1, 2", "1. and 2.")}, {7, stop("1, 2")}},
       "Nextend=8 Textpos=12 Flag=1032 Textline=-36 NumTotalPasses=2 MultiTotalPasses=[1,2]",
       "1. and 2."},
      {"its number with a period, as a text",
       {{5, start("1", " 1. ")}, {6, stop("1")}},
       "Nextend=7 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]",
       "1."},
      // An ending of no passes the host holds keeps its number as its
      // text; a text that says more is named.
      {"a range showing its number", {{5, start("1-3", "1-3")}}, "Nextend=21 Textpos=12 Flag=1024 Textline=-36", "1-3"},
      {"a range with a text of its own",
       {{5, start("1-3", "1.-3.")}},
       "Nextend=21 Textpos=12 Flag=1024 Textline=-36",
       "1-3",
       "Part 1, measure 5: the ending 1-3 shows its number, not its text \"1.-3.\": the host keeps one text for an "
       "ending of no passes it can hold"},
  };
  part->Number(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseTemplate(20, 2004);
    Measures(Numbered(20, c.content));
    Pass();
    EXPECT_EQ(Lines("EndingRepeat 5 "), "EndingRepeat 5 0 " + c.ending + "\n");
    EXPECT_EQ(Lines("EndingRepeatText 5 "), c.text.empty() ? "" : "EndingRepeatText 5 0 Text=\"" + c.text + "\"\n");
    MeasureSpec spec;
    spec.Load(5, 0);
    EXPECT_TRUE(spec.Meflag() & 2);
    EXPECT_EQ(log, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
    log.clear();
  }
}

// An ending record counts its passes in 16 bits: a number that names more is
// refused with a message that says so, before anything of the ending is
// written.
TEST_F(MeasurePass, AnEndingWithMorePassesThanARecordHolds) {
  std::string number;
  for (int i = 0; i < 32768; ++i) number += "1,";
  Measures(
      Numbered(2, {{1, "<barline location=\"left\"><ending number=\"" + number + "\" type=\"start\"/></barline>"}}));
  const rt::Error e = test::Raised([&] { Pass(); });
  EXPECT_EQ(e.number(), test::Code(0x800402E7));
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(e.description(), "The ending in measure 1 names more than 32767 passes");
  EXPECT_EQ(Lines("EndingRepeat"), "");
}

// A document holds 32,767 measures, and a score that fills it is written
// whole. No measure follows the host's last: what would name the measure
// after it names the last (an ending that a repeat back closes there, the
// region of the numbers), or is left out with a line (the last system's
// lock, a multimeasure rest past it); an ending that ends open there ends
// a measure early, with a line.
TEST_F(MeasurePass, AScoreThatFillsTheDocument) {
  const auto start = [](const char* number) {
    return "<barline location=\"left\"><ending number=\"" + std::string(number) + "\" type=\"start\"/></barline>";
  };
  const auto end = [](const char* type, const std::string& more) {
    return "<barline location=\"right\"><ending number=\"2\" type=\"" + std::string(type) + "\"/>" + more +
           "</barline>";
  };
  const std::string rest = "<attributes><measure-style><multiple-rest>3</multiple-rest></measure-style></attributes>";
  struct Case {
    int count;
    std::map<int, std::string> last;  // the content of the last measures, counted back from the last
    std::vector<std::string> records;  // the start of each record that names a later measure
    std::vector<std::string> logged;
  };
  const std::vector<Case> cases = {
      {32766,
       {{0, end("stop", "<repeat direction=\"backward\"/>")}, {2, start("2") + rest}},
       {"FreezeMeasures 32756 0 NextMeas=32763", "FreezeMeasures 32763 0 NextMeas=32767",
        "EndingRepeat 32764 0 Nextend=32767", "MultimeasureRest 32764 0 MeasureWidth=288 StopBefore=32767"},
       {}},
      // A forward repeat on the last right barline has no measure to start.
      {32767,
       {{0, end("discontinue", "<repeat direction=\"forward\"/>")}, {2, start("2") + rest}},
       {"FreezeMeasures 32757 0 NextMeas=32764", "EndingRepeat 32765 0 Nextend=32767"},
       {"Part 1, measure 32765: the ending 2 ends open in measure 32,766 rather than 32,767",
        "Skipped multiple-rest in part 1, measure 32765: it reaches past measure 32,767",
        "Part 1, measure 32767: the last system, from measure 32764, is not locked"}},
  };
  part->Number(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " measures");
    log.clear();
    UseTemplate(1, 2004);
    std::map<int, std::string> content;
    for (const auto& [back, text] : c.last) content[c.count - back] = text;
    content[c.count - 10] += kNewSystem;
    content[c.count - 3] += kNewSystem;
    Measures(Numbered(c.count, content), "Finale 2004");
    Pass();
    // One reading of the document's text: the records that name measures
    // past others, and the last measure.
    std::vector<std::string> records;
    std::string lastMeasure;
    std::istringstream in(host::documentText(doc));
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("MeasureSpec ")) lastMeasure = line.substr(0, line.find(" 0 "));
      for (const char* kind : {"FreezeMeasures ", "EndingRepeat ", "MultimeasureRest ", "MeasNumberRegion "})
        if (line.starts_with(kind)) records.push_back(line);
    }
    EXPECT_EQ(lastMeasure, "MeasureSpec " + std::to_string(c.count));
    std::vector<std::string> expected = c.records;
    expected.push_back("MeasNumberRegion 1 0 StartMeas=1 EndMeas=32767 ");
    ASSERT_EQ(records.size(), expected.size()) << ::testing::PrintToString(records);
    std::sort(records.begin(), records.end());
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(records[i].starts_with(expected[i])) << records[i];
    ASSERT_EQ(log.size(), c.logged.size()) << test::LogText(log);
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_NE(log[i].find(c.logged[i]), std::string::npos) << log[i];
  }
}

TEST_F(MeasurePass, RepeatsAndBarStyles) {
  struct Case {
    const char* name;
    std::map<int, std::string> content;
    std::string backward;  // BackwardRepeat lines
    int measure;           // whose Meflag is checked
    int meflag;
  };
  auto right = [](const std::string& inner) { return "<barline location=\"right\">" + inner + "</barline>"; };
  const std::string forward = "<barline location=\"left\"><repeat direction=\"forward\"/></barline>";
  auto start = [](const std::string& number) {
    return "<barline location=\"left\"><ending number=\"" + number + "\" type=\"start\"/></barline>";
  };
  // The template's measures have the ordinary barline, which repeats and
  // endings leave as it is and a bar style replaces.
  const int plain = 0x0010;
  const std::vector<Case> cases = {
      {"forward then backward",
       {{9, forward}, {12, right("<repeat direction=\"backward\"/>")}},
       "BackwardRepeat 12 0 Actuate=2 Target=9 Flag=2048\n",
       9,
       plain | 0x0008},
      {"three times",
       {{9, forward}, {12, right("<repeat direction=\"backward\" times=\"3\"/>")}},
       "BackwardRepeat 12 0 Actuate=3 Target=9 Flag=2048\n",
       12,
       plain | 0x0004},
      {"once",
       {{9, forward}, {12, right("<repeat direction=\"backward\" times=\"1\"/>")}},
       "BackwardRepeat 12 0 Actuate=2 Target=9 Flag=2048\n",
       12,
       plain | 0x0004},
      {"no forward repeat before",
       {{12, right("<repeat direction=\"backward\"/>")}},
       "BackwardRepeat 12 0 Actuate=2 Target=1 Flag=2048\n",
       12,
       plain | 0x0004},
      {"backward with a double bar",
       {{12, right("<bar-style>light-light</bar-style><repeat direction=\"backward\"/>")}},
       "BackwardRepeat 12 0 Actuate=2 Target=1 Flag=2048\n",
       12,
       plain | 0x0004},
      {"backward with an ending stop",
       {{12, right("<ending number=\"1\" type=\"stop\"/><repeat direction=\"backward\"/>")}},
       "BackwardRepeat 12 0 Target=1\n",
       12,
       plain | 0x0006},
      // Verses 1 to 3 under one ending: the repeat back that closes it keeps
      // its count.
      {"three times closing an ending",
       {{9, forward}, {12, right("<ending number=\"1, 2\" type=\"stop\"/><repeat direction=\"backward\" times=\"3\"/>")}},
       "BackwardRepeat 12 0 Actuate=3 Target=9 Flag=2048\n",
       12,
       plain | 0x0006},
      {"only an ending stop",
       {{12, right("<ending number=\"1\" type=\"stop\"/>")}},
       "BackwardRepeat 12 0 Target=1\n",
       12,
       plain | 0x0002},
      {"backward on the left, forward on the right",
       {{9, "<barline location=\"left\"><repeat direction=\"backward\"/></barline>" +
                right("<repeat direction=\"forward\"/>")},
        {12, right("<repeat direction=\"backward\"/>")}},
       "BackwardRepeat 12 0 Actuate=2 Target=10 Flag=2048\n",
       9,
       plain},
      // A repeat back with no forward repeat of its own goes to the measure
      // after the repeat before it; the repeat backs of one repeat's endings
      // go to its start.
      {"a second repeat back without a forward repeat",
       {{9, forward}, {12, right("<repeat direction=\"backward\"/>")}, {15, right("<repeat direction=\"backward\"/>")}},
       "BackwardRepeat 12 0 Actuate=2 Target=9 Flag=2048\n"
       "BackwardRepeat 15 0 Actuate=2 Target=13 Flag=2048\n",
       15,
       plain | 0x0004},
      {"a repeat back after three endings",
       {{9, forward},
        {11, start("1") + right("<ending number=\"1\" type=\"stop\"/><repeat direction=\"backward\"/>")},
        {12, start("2") + right("<ending number=\"2\" type=\"stop\"/><repeat direction=\"backward\"/>")},
        {13, start("3") + right("<ending number=\"3\" type=\"discontinue\"/>")},
        {16, right("<repeat direction=\"backward\"/>")}},
       "BackwardRepeat 11 0 Target=9\n"
       "BackwardRepeat 12 0 Target=9\n"
       "BackwardRepeat 16 0 Actuate=2 Target=14 Flag=2048\n",
       16,
       plain | 0x0004},
      {"a second ending after a repeat back that marks no first",
       {{12, right("<repeat direction=\"backward\"/>")},
        {13, start("2") + right("<ending number=\"2\" type=\"stop\"/>")},
        {15, right("<repeat direction=\"backward\"/>")}},
       "BackwardRepeat 12 0 Actuate=2 Target=1 Flag=2048\n"
       "BackwardRepeat 13 0 Target=1\n"
       "BackwardRepeat 15 0 Actuate=2 Target=14 Flag=2048\n",
       15,
       plain | 0x0004},
      {"dotted", {{12, right("<bar-style>dotted</bar-style>")}}, "", 12, 0x0030},
      {"double", {{12, right("<bar-style>light-light</bar-style>")}}, "", 12, 0x2020},
      {"heavy", {{12, right("<bar-style>heavy</bar-style>")}}, "", 12, 0x0040},
      {"none", {{12, right("<bar-style>none</bar-style>")}}, "", 12, 0x0000},
      {"unknown", {{12, right("<bar-style>tick</bar-style>")}}, "", 12, 0x0010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseTemplate(20, 2004);
    Measures(Numbered(20, c.content));
    Pass();
    EXPECT_EQ(Lines("BackwardRepeat"), c.backward);
    MeasureSpec spec;
    spec.Load(static_cast<std::int16_t>(c.measure), 0);
    EXPECT_EQ(spec.Meflag(), c.meflag);
  }
}

// The host draws one barline between two measures, the right barline of
// the one before, and at a forward repeat the repeat's heavy-light: a left
// barline's style is held there where that barline is an ordinary one or
// the same, with a notice; else it is left out with a warning.
TEST_F(MeasurePass, LeftBarlineStyles) {
  struct Case {
    const char* name;
    std::map<int, std::string> content;
    int meflag;  // measure 11's
    LogKind kind;
    std::string logged;  // the one line, "" for none
  };
  auto left = [](const std::string& inner) { return "<barline location=\"left\">" + inner + "</barline>"; };
  auto style = [](const std::string& name) { return "<bar-style>" + name + "</bar-style>"; };
  auto right = [](const std::string& inner) { return "<barline location=\"right\">" + inner + "</barline>"; };
  const std::string forward = "<repeat direction=\"forward\"/>";
  const int plain = 0x0010;
  const std::vector<Case> cases = {
      {"a double bar opening a section", {{12, left(style("light-light"))}}, 0x2020, LogKind::Notice,
       "Part 1, measure 12: the left barline's style light-light is held as the right barline of the measure "
       "before"},
      {"a heavy bar", {{12, left(style("heavy"))}}, 0x0040, LogKind::Notice,
       "Part 1, measure 12: the left barline's style heavy is held as the right barline of the measure before"},
      {"an ordinary one", {{12, left(style("regular"))}}, plain, LogKind::Notice, ""},
      {"the same on both sides", {{11, right(style("light-light"))}, {12, left(style("light-light"))}}, 0x2020,
       LogKind::Notice, ""},
      {"a forward repeat's own", {{12, left(style("heavy-light") + forward)}}, plain, LogKind::Notice, ""},
      {"another at a forward repeat", {{12, left(style("light-light") + forward)}}, plain, LogKind::Notice,
       "Part 1, measure 12: the left barline's style light-light shows as the forward repeat's own heavy-light "
       "barline"},
      {"the measure before ends with its own", {{11, right(style("light-heavy"))}, {12, left(style("light-light"))}},
       0x0050, LogKind::Warning,
       "Skipped bar-style in part 1, measure 12: the measure before ends with a barline of its own, and the host "
       "draws one barline between two measures"},
      {"after a repeat back", {{11, right("<repeat direction=\"backward\"/>")}, {12, left(style("heavy"))}},
       plain | 0x0004, LogKind::Warning, "Skipped bar-style in part 1, measure 12: the measure before ends with"},
      {"a style the host has none of", {{12, left(style("dashed"))}}, plain, LogKind::Warning,
       "Skipped bar-style in part 1, measure 12: the host has no barline of style dashed"},
      {"the first measure's", {{1, left(style("light-light"))}}, plain, LogKind::Warning,
       "Skipped bar-style in part 1, measure 1: the host draws the barline between two measures, and no measure "
       "comes before the first"},
  };
  part->Number(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassOver(Numbered(20, c.content));
    MeasureSpec spec;
    spec.Load(11, 0);
    EXPECT_EQ(spec.Meflag(), c.meflag);
    ExpectOneLine(c.logged, c.kind);
  }
}

// A right barline of a style the host has no barline for comes back as
// the ordinary one: each such style is named once for the part that gives
// the measures, at its first measure, with how many of its measures end
// so; the summary counts each. The ordinary style and those the host holds
// say nothing, nor does a later right barline of no style or a heavy-light
// one where a forward repeat draws its own, and a second part that
// restates the style adds nothing. A repeat back draws its own light-heavy
// barline: another style written with it is named once a part as held
// there, as a left barline's style at a forward repeat is.
TEST_F(MeasurePass, RightBarlineStylesTheHostHasNoneOfAreNamedOnceAPart) {
  struct Case {
    const char* name;
    std::vector<std::map<int, std::string>> parts;  // of four measures each
    std::vector<std::string> logged;
    long skipped;
  };
  auto named = [](const std::string& style, int measure, const std::string& count) {
    return "Skipped bar-style in part 1, measure " + std::to_string(measure) + ": the host has no barline of style " +
           style + "; the part's " + count;
  };
  const std::string one = "one right barline of that style comes back as an ordinary one";
  const std::vector<Case> cases = {
      {"dashed", {{{2, Right(Style("dashed"))}}}, {named("dashed", 2, one)}, 1},
      {"tick", {{{2, Right(Style("tick"))}}}, {named("tick", 2, one)}, 1},
      {"short", {{{2, Right(Style("short"))}}}, {named("short", 2, one)}, 1},
      {"heavy-light", {{{2, Right(Style("heavy-light"))}}}, {named("heavy-light", 2, one)}, 1},
      {"heavy-heavy", {{{2, Right(Style("heavy-heavy"))}}}, {named("heavy-heavy", 2, one)}, 1},
      {"the ordinary and the held ones",
       {{{1, Right(Style("regular"))}, {2, Right(Style("dotted")) }, {3, Right(Style("heavy"))},
         {4, "<barline>" + Style("none") + "</barline>"}}},
       {},
       0},
      {"double and final", {{{2, Right(Style("light-light"))}, {4, Right(Style("light-heavy"))}}}, {}, 0},
      {"a style of no text", {{{2, Right(Style(""))}}}, {}, 0},
      {"heavy-light before a forward repeat, which draws its own",
       {{{2, Right(Style("heavy-light"))}, {3, Left(kForward)}, {4, Right(kBackward)}}},
       {},
       0},
      {"three dashed, one of them in a second barline, and no style after one",
       {{{1, Right(Style("dashed"))},
         {2, Right("<fermata/>")},
         {3, Right(Style("dashed"))},
         {4, Right("<fermata/>") + Right(Style("dashed"))}}},
       {named("dashed", 1, "3 right barlines of that style come back as ordinary ones; measures 1, 3 and 4")},
       3},
      {"two styles, each at its first",
       {{{2, Right(Style("tick"))}, {3, Right(Style("dashed"))}, {4, Right(Style("tick"))}}},
       {named("tick", 2, "2 right barlines of that style come back as ordinary ones; measures 2 and 4"), named("dashed", 3, one)},
       3},
      {"a second part that restates it", {{{2, Right(Style("dashed"))}}, {{2, Right(Style("dashed"))}}},
       {named("dashed", 2, one)}, 1},
      // A repeat back draws its own light-heavy barline: another style
      // given with it is held there, named apart from the style elsewhere.
      {"heavy-heavy at two repeat backs and alone",
       {{{1, Right(Style("heavy-heavy") + kBackward)},
         {2, Right(Style("heavy-heavy"))},
         {4, Right(Style("heavy-heavy") + kBackward)}}},
       {"Part 1, measure 1: the right barline's style heavy-heavy shows as the repeat back's own light-heavy "
        "barline, at the part's 2 repeat backs of that style; measures 1 and 4",
        named("heavy-heavy", 2, one)},
       1},
      {"dashed at a repeat back in a barline of its own",
       {{{2, Right(kBackward) + Right(Style("dashed"))}}},
       {"Part 1, measure 2: the right barline's style dashed shows as the repeat back's own light-heavy "
        "barline"},
       0},
      {"a repeat back of its own style, of the ordinary one or of none",
       {{{1, Right(Style("light-heavy") + kBackward)}, {2, Right(Style("regular") + kBackward)}, {3, Right(kBackward)}}},
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Errors().SkippedMarks = 0;
    PassOverParts(c.parts);
    EXPECT_EQ(log, c.logged) << test::LogText(log);
    for (const std::string& line : log)
      EXPECT_EQ(logKinds[line], line.starts_with("Part ") ? LogKind::Notice : LogKind::Warning) << line;
    EXPECT_EQ(Errors().SkippedMarks, c.skipped);
  }
}

// Some programs write the marks of one side of a measure in several
// barlines (a forward repeat in one left barline and the ending that starts
// with it in a second). Every barline of the side is read, as one barline
// would be; what the host cannot hold of them (two styles, two endings
// starting) is named in the log.
TEST_F(MeasurePass, MarksOfSeveralBarlinesOnOneSide) {
  struct Case {
    const char* name;
    std::map<int, std::string> content;
    std::map<int, int> meflags;     // by measure
    std::string endings;            // the EndingRepeat lines, from their start
    std::string backward;           // the BackwardRepeat lines
    std::vector<std::string> logged;  // the start of each line
  };
  const int plain = 0x0010;
  const std::vector<Case> cases = {
      {"a forward repeat, then the ending's start",
       {{12, Left(Style("heavy-light") + kForward) + Left(Ending("1", "start"))},
        {13, Right(Ending("1", "stop") + kBackward)}},
       {{12, plain | 0x000A}, {13, plain | 0x0006}},
       "EndingRepeat 12 0 Nextend=14 ",
       "BackwardRepeat 13 0 Target=12\n",
       {}},
      {"the ending's start, then the forward repeat",
       {{12, Left(Ending("1", "start")) + Left(kForward)}, {13, Right(Ending("1", "stop") + kBackward)}},
       {{12, plain | 0x000A}},
       "EndingRepeat 12 0 Nextend=14 ",
       "BackwardRepeat 13 0 Target=12\n",
       {}},
      {"a double bar, then a forward repeat",
       {{12, Left(Style("light-light")) + Left(Style("heavy-light") + kForward)},
        {14, Right(Style("light-heavy") + kBackward)}},
       {{11, plain}, {12, plain | 0x0008}},
       "",
       "BackwardRepeat 14 0 Actuate=2 Target=12 Flag=2048\n",
       {"Part 1, measure 12: the left barline's style light-light shows as the forward repeat's own heavy-light"}},
      {"two styles on the left",
       {{12, Left(Style("light-light")) + Left(Style("regular")) + Left(Style("heavy"))}},
       {{11, 0x2020}},
       "",
       "",
       {"Part 1, measure 12: the left barline's style light-light is held as the right barline of the measure before",
        "Skipped bar-style in part 1, measure 12: the measure's left barlines have two styles, light-light and heavy, "
        "and the host draws one barline between two measures"}},
      {"two endings starting",
       {{12, Left(Ending("1", "start")) + Left(Ending("2", "start"))}, {13, Right(Ending("1", "stop"))}},
       {{12, plain | 0x0002}},
       "EndingRepeat 12 0 Nextend=14 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]",
       "BackwardRepeat 13 0 Target=1\n",
       {"Skipped ending in part 1, measure 12: the ending 2 starts beside the ending 1, and the host holds one "
        "ending a measure"}},
      {"the ending's stop, then the repeat back",
       {{12, Left(Ending("1", "start"))}, {13, Right(Ending("1", "stop")) + Right(Style("light-heavy") + kBackward)}},
       {{13, plain | 0x0006}},
       "EndingRepeat 12 0 Nextend=14 ",
       "BackwardRepeat 13 0 Target=1\n",
       {}},
      {"two styles on the right",
       {{12, Right(Style("regular")) + Right(Style("light-light")) + "<barline>" + Style("heavy") + "</barline>"}},
       {{12, 0x2020}},
       "",
       "",
       {"Skipped bar-style in part 1, measure 12: the measure's right barlines have two styles, light-light and "
        "heavy"}},
  };
  part->Number(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassOver(Numbered(20, c.content));
    ExpectRepeatRecords(c.meflags, c.endings, c.backward);
    ASSERT_EQ(log.size(), c.logged.size()) << test::LogText(log);
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_TRUE(log[i].starts_with(c.logged[i])) << log[i];
  }
}

// A repeat's count the host cannot hold costs only itself, with one line
// naming part and measure: the repeat stays.
TEST_F(MeasurePass, RepeatCountsTheHostCannotHoldAreLogged) {
  struct Case {
    const char* name;
    std::string barline;   // measure 12's barline
    std::string backward;  // the BackwardRepeat lines
    LogKind kind;
    std::string logged;  // the start of the one line, "" for none
  };
  auto right = [](const std::string& inner) { return "<barline location=\"right\">" + inner + "</barline>"; };
  auto repeat = [](const std::string& direction, const std::string& times) {
    return "<repeat direction=\"" + direction + "\" times=\"" + times + "\"/>";
  };
  const std::string twice = "BackwardRepeat 12 0 Actuate=2 Target=1 Flag=2048\n";
  const std::vector<Case> cases = {
      {"twice", right(repeat("backward", "2")), twice, LogKind::Notice, ""},
      {"once", right(repeat("backward", "1")), twice, LogKind::Notice,
       "Part 1, measure 12: the repeat back of times 1 plays twice, the fewest passes the host's repeat plays"},
      {"no number", right(repeat("backward", "often")), twice, LogKind::Warning,
       "Skipped times in part 1, measure 12: the repeat's times \"often\" is not a number"},
      {"past 16 bits", right(repeat("backward", "40000")), twice, LogKind::Warning,
       "Skipped times in part 1, measure 12: "},
      {"on a forward repeat", right(repeat("forward", "3")), "", LogKind::Warning,
       "Skipped times in part 1, measure 12: the host counts passes only at a repeat back on a right barline"},
      {"on a left barline", "<barline location=\"left\">" + repeat("forward", "3") + "</barline>", "",
       LogKind::Warning, "Skipped times in part 1, measure 12: the host counts passes only"},
      // Where an ending ends open the repeat back and its count are held.
      {"where an ending ends open", right("<ending number=\"2\" type=\"discontinue\"/>" + repeat("backward", "3")),
       "BackwardRepeat 12 0 Actuate=3 Target=1 Flag=2048\n", LogKind::Warning, ""},
  };
  part->Number(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    UseTemplate(20, 2004);
    Measures(Numbered(20, {{12, c.barline}}));
    Pass();
    EXPECT_EQ(Lines("BackwardRepeat"), c.backward);
    ExpectOneLine(c.logged, c.kind);
  }
}

// A part longer than the first: each measure past the first part's last
// takes the barlines, repeats, endings, breaks and jumps of the first part
// that reaches it, as the first part's measures do (the cello's heavy
// barline in measure 3, where the viola reaches first, is not the
// measure's, and the log names it). The ending the violin starts in its
// last measure ends where the viola ends it, the last system's lock reaches
// the score's end, and the cello's final repeat keeps the document's final
// barline. A multimeasure rest there is left out by the rule for scores of
// several parts, named for its part and measure.
TEST_F(MeasurePass, MeasuresPastTheFirstPartTakeTheLongerPartsMarks) {
  auto left = [](const std::string& inner) { return "<barline location=\"left\">" + inner + "</barline>"; };
  auto right = [](const std::string& inner) { return "<barline location=\"right\">" + inner + "</barline>"; };
  auto direction = [](const std::string& types, const std::string& sound) {
    return "<direction><direction-type>" + types + "</direction-type><sound " + sound + "/></direction>";
  };
  const std::string firstEnding = left("<ending number=\"1\" type=\"start\"/>");
  UseTemplate(4, 2004);
  Add("Settings09 -2 0 FinalBarline=1\n");
  Parts({Numbered(2, {{2, firstEnding}}),
         Numbered(4, {{2, firstEnding},
                      {3, right("<ending number=\"1\" type=\"stop\"/><repeat direction=\"backward\" times=\"3\"/>")},
                      {4, kNewSystem + left("<ending number=\"2\" type=\"start\"/>") +
                              right("<ending number=\"2\" type=\"discontinue\"/>")}}),
         Numbered(6, {{2, firstEnding},
                      {3, right("<bar-style>heavy</bar-style>")},
                      {5, kNewSystem + left("<repeat direction=\"forward\"/>") + direction("<segno/>", "segno=\"A\"")},
                      {6, "<attributes><measure-style><multiple-rest>2</multiple-rest></measure-style></attributes>" +
                              direction("<words>D.S.</words>", "dalsegno=\"A\"") +
                              right("<bar-style>light-heavy</bar-style><repeat direction=\"backward\"/>")}})});
  Pass();
  // Repeat records in 2 to 4; a repeat back in 3 and 6, forward in 5; text
  // repeats in 5 and 6; the ordinary barline throughout.
  const std::string time = " Beats=4 DivBeat=1024 ";
  EXPECT_EQ(Lines("MeasureSpec"), "MeasureSpec 1 0" + time + "Meflag=16 DispBeats=4 DispDivbeat=1024\n" +
                                      "MeasureSpec 2 0" + time + "Meflag=18 DispBeats=4 DispDivbeat=1024\n" +
                                      "MeasureSpec 3 0" + time + "Meflag=22 DispBeats=4 DispDivbeat=1024\n" +
                                      "MeasureSpec 4 0" + time + "Meflag=18 DispBeats=4 DispDivbeat=1024\n" +
                                      "MeasureSpec 5 0" + time + "Meflag=25 DispBeats=4 DispDivbeat=1024\n" +
                                      "MeasureSpec 6 0" + time + "Meflag=21 DispBeats=4 DispDivbeat=1024\n");
  EXPECT_EQ(Lines("EndingRepeat"),
            "EndingRepeat 2 0 Nextend=4 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]\n"
            "EndingRepeat 4 0 Nextend=5 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[2]\n");
  EXPECT_EQ(Lines("BackwardRepeat"),
            "BackwardRepeat 3 0 Actuate=3 Target=1 Flag=2048\nBackwardRepeat 6 0 Actuate=2 Target=5 Flag=2048\n");
  // The short systems break at 4 and 5 and are locked, the last to the end.
  EXPECT_EQ(Lines("FreezeMeasures"),
            "FreezeMeasures 1 0 NextMeas=4\nFreezeMeasures 4 0 NextMeas=5\nFreezeMeasures 5 0 NextMeas=7\n");
  EXPECT_EQ(Lines("TextRepeat "),
            "TextRepeat 5 0 Repnum=1 Flag=16384\nTextRepeat 6 0 Actuate=1 Target=1 Repnum=2 Flag=1536\n");
  EXPECT_EQ(Lines("MultimeasureRest"), "");
  Settings09 barline;
  barline.Load(-2, 0);
  EXPECT_EQ(barline.FinalBarline(), 1);
  const std::string past = " go on past the end of the shorter parts, which have nothing there: they keep the key "
                           "and time in force, and the part's own changes";
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 2: measures 3 to 4" + past, "Part 3: measures 5 to 6" + past,
                     "Skipped bar-style in part 3, measure 3: part 2's barline here is not heavy, and the host draws "
                     "one barline across all the parts",
                     "Skipped multiple-rest in part 3, measure 6: a score of several parts shows every measure; the "
                     "rests keep their time"}));
}

// The host holds one set of repeats and endings for all the parts: where the
// first part writes no repeat or ending over some measures and a later part
// does, the first later part that writes them gives them, named in the log
// for that part; an ending pairs with the end its own part writes. A
// barline style only a later part writes is named, not taken.
TEST_F(MeasurePass, RepeatsAndEndingsOfLaterParts) {
  struct Case {
    const char* name;
    std::vector<std::map<int, std::string>> parts;  // each part's measures
    std::map<int, int> meflags;                     // by measure
    std::string endings;                            // the EndingRepeat lines
    std::string backward;                           // the BackwardRepeat lines
    std::vector<std::string> logged;                // each line whole
  };
  const int plain = 0x0010;
  const std::string taken = " here, and the host holds one set of repeats and endings for all the parts";
  const std::string ending1 = "EndingRepeat 2 0 Nextend=3 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 "
                              "MultiTotalPasses=[1]\n";
  const std::vector<Case> cases = {
      {"a repeat only the second part writes",
       {{}, {{1, Left(Style("heavy-light") + kForward)}, {2, Right(Style("light-heavy") + kBackward)}}},
       {{1, plain | 0x0008}, {2, plain | 0x0004}},
       "",
       "BackwardRepeat 2 0 Actuate=2 Target=1 Flag=2048\n",
       {"Part 2, measure 1: the forward repeat is taken for every part: part 1 writes no forward repeat" + taken,
        "Part 2, measure 2: the repeat back is taken for every part: part 1 writes no repeat back" + taken}},
      {"the same repeat in both parts",
       {{{1, Left(kForward)}, {2, Right(kBackward)}}, {{1, Left(kForward)}, {2, Right(kBackward)}}},
       {{1, plain | 0x0008}, {2, plain | 0x0004}},
       "",
       "BackwardRepeat 2 0 Actuate=2 Target=1 Flag=2048\n",
       {}},
      // The first of the later parts that writes it gives it, with its count
      // (named as the other notices name it, without the blanks around it);
      // a part after it that writes another is named.
      {"a repeat back of the third part",
       {{{1, Left(kForward)}},
        {},
        {{2, Right("<repeat direction=\"backward\" times=\" 3 \"/>")}},
        {{2, Right(kBackward)}}},
       {{2, plain | 0x0004}},
       "",
       "BackwardRepeat 2 0 Actuate=3 Target=1 Flag=2048\n",
       {"Part 3, measure 2: the repeat back of times 3 is taken for every part: part 1 writes no repeat back" + taken,
        "Skipped repeat in part 4, measure 2: the repeat back differs from part 3's repeat back of times 3" + taken}},
      {"a later part ends the ending open where the first part stops it",
       {{{2, Left(Ending("1", "start")) + Right(Ending("1", "stop"))}},
        {{2, Left(Ending("1", "start")) + Right(Ending("1", "discontinue"))}}},
       {{2, plain | 0x0002}},
       ending1,
       "BackwardRepeat 2 0 Target=1\n",
       {"Skipped ending in part 2, measure 2: the open end of the ending 1 differs from part 1's end of the ending 1" +
        taken}},
      // The second part's first ending ends where that part ends it, with the
      // repeat back to the first part's forward repeat, and its second ending
      // ends open.
      {"endings of the second part",
       {{{1, Left(kForward)}},
        {{1, Left(kForward)},
         {2, Left(Ending("1", "start")) + Right(Ending("1", "stop") + kBackward)},
         {3, Left(Ending("2", "start")) + Right(Ending("2", "discontinue"))}}},
       {{1, plain | 0x0008}, {2, plain | 0x0006}, {3, plain | 0x0002}},
       ending1 + "EndingRepeat 3 0 Nextend=4 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[2]\n",
       "BackwardRepeat 2 0 Target=1\n",
       {"Part 2, measure 2: the part's 2 endings are taken for every part: part 1 writes none there, and the host "
        "holds one set of repeats and endings for all the parts: ending 1 (1), ending 2 (1); measures 2 and 3",
        "Part 2, measure 2: the repeat back is taken for every part: part 1 writes no repeat back" + taken}},
      // The first part's ending is the measure's: the second part's end of
      // its own, a measure earlier, is no end of it.
      {"a later part's end of another ending",
       {{{2, Left(Ending("1", "start"))}, {3, Right(Ending("1", "stop"))}},
        {{2, Left(Ending("1", "start")) + Right(Ending("1", "stop"))}, {3, Right(Ending("1", "stop"))}}},
       {{2, plain | 0x0002}, {3, plain | 0x0002}},
       "EndingRepeat 2 0 Nextend=4 ",
       "BackwardRepeat 3 0 Target=1\n",
       {"Skipped ending in part 2, measure 2: the ending 1 ends here in this part, but part 1 ends none here, and the "
        "host holds one set of endings for all the parts"}},
      {"a later part's ending inside the first part's",
       {{{2, Left(Ending("1", "start"))}, {3, Right(Ending("1", "stop"))}},
        {{3, Left(Ending("2", "start")) + Right(Ending("2", "stop"))}}},
       {{2, plain | 0x0002}, {3, plain | 0x0002}},
       "EndingRepeat 2 0 Nextend=4 ",
       "BackwardRepeat 3 0 Target=1\n",
       {"Skipped ending in part 2, measure 3: the ending 2 starts before part 1's ending over the measure ends, and "
        "the host holds one ending at a time"}},
      // The host draws the first part's barline: a style only a later part
      // writes is named once, for the first part that writes it, but not
      // where the measure shows it (a repeat's own, or the measure before's).
      {"barline styles only later parts write",
       {{{3, Right(Style("light-light"))}},
        {{2, Right(Style("light-light"))},
         {3, Left(Style("heavy"))},
         {4, Left(Style("light-light")) + Right(Style("light-heavy") + kBackward)}},
        {{2, Right(Style("light-light"))}, {4, Right(Style("heavy"))}}},
       {{2, plain}, {3, 0x2020}, {4, plain | 0x0004}},
       "",
       "BackwardRepeat 4 0 Actuate=2 Target=1 Flag=2048\n",
       {"Skipped bar-style in part 2, measure 2: part 1's barline here is not light-light, and the host draws one "
        "barline across all the parts",
        "Skipped bar-style in part 2, measure 3: part 1's left barline here is not heavy, and the host draws one "
        "barline across all the parts",
        "Part 2, measure 4: the repeat back is taken for every part: part 1 writes no repeat back" + taken,
        "Skipped bar-style in part 3, measure 4: part 1's barline here is not heavy, and the host draws one barline "
        "across all the parts"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassOverParts(c.parts);
    ExpectRepeatRecords(c.meflags, c.endings, c.backward);
    EXPECT_EQ(log, c.logged);
  }
}

// A later part's barline style is named only where the first part writes
// another there: parts that all write the same style at a repeat (as every
// part of an edition writes its heavy double bars with repeat dots) are
// silent; the first part's style, where the host draws the repeat's own
// barline instead, is named once for the part.
TEST_F(MeasurePass, BarStylesEveryPartWritesAtRepeats) {
  struct Case {
    const char* name;
    std::map<int, std::string> first, second;  // the two parts' measures
    std::map<int, int> meflags;                // by measure
    std::vector<std::string> logged;           // each line whole
  };
  const int plain = 0x0010;
  const std::string doubleBack = Right(Style("heavy-heavy") + kBackward);
  const std::string bothWays = Left(Style("heavy-heavy") + kForward);
  // The first part's own style at its repeat back, held in the repeat's
  // barline, is named once for the part.
  const std::string heldBack =
      "Part 1, measure 2: the right barline's style heavy-heavy shows as the repeat back's own light-heavy barline";
  const std::vector<Case> cases = {
      {"both parts repeat back at a heavy double bar",
       {{1, Left(kForward)}, {2, doubleBack}},
       {{1, Left(kForward)}, {2, doubleBack}},
       {{2, plain | 0x0004}},
       {heldBack}},
      // The repeat back of one section and the forward repeat of the next
      // at heavy double bars: the first part's left one is held as the
      // repeat's own barline (a notice), the second part's is not named.
      {"repeats both ways at heavy double bars in both parts",
       {{2, doubleBack}, {3, bothWays}, {4, doubleBack}},
       {{2, doubleBack}, {3, bothWays}, {4, doubleBack}},
       {{2, plain | 0x0004}, {3, plain | 0x0008}, {4, plain | 0x0004}},
       {heldBack + ", at the part's 2 repeat backs of that style; measures 2 and 4",
        "Part 1, measure 3: the left barline's style heavy-heavy shows as the forward repeat's own heavy-light "
        "barline"}},
      {"the later part's style differs",
       {{2, Right(Style("light-heavy") + kBackward)}},
       {{2, doubleBack}},
       {{2, plain | 0x0004}},
       {"Skipped bar-style in part 2, measure 2: part 1's barline here is not heavy-heavy, and the host draws one "
        "barline across all the parts"}},
      // The host draws a repeat back's light-heavy barline: a later part
      // that writes it there loses nothing.
      {"the later part writes the barline the host draws",
       {{2, doubleBack}},
       {{2, Right(Style("light-heavy") + kBackward)}},
       {{2, plain | 0x0004}},
       {heldBack}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    UseTemplate(20, 2004);
    Parts({Numbered(4, c.first), Numbered(4, c.second)});
    Pass();
    for (const auto& [measure, meflag] : c.meflags) {
      MeasureSpec spec;
      spec.Load(static_cast<std::int16_t>(measure), 0);
      EXPECT_EQ(spec.Meflag(), meflag) << "measure " << measure;
    }
    EXPECT_EQ(log, c.logged);
  }
}

// The first part decides where the score repeats: a later part's repeat or
// ending is taken only where no structure the host holds lies over its
// measures (the first part's, or one an earlier part gave), else it is
// named, once a measure and kind, with both structures; one that restates
// the held mark is silent.
TEST_F(MeasurePass, LaterPartsRepeatsOverHeldOnesAreNotTaken) {
  struct Case {
    const char* name;
    std::vector<std::map<int, std::string>> parts;  // each part's measures
    std::map<int, int> meflags;                     // by measure
    std::string backward;                           // the BackwardRepeat lines
    std::vector<std::string> logged;                // each line whole
  };
  const int plain = 0x0010;
  const std::string held = ", and the host holds one set of repeats and endings for all the parts";
  const std::string back = Right(kBackward);
  const std::vector<Case> cases = {
      {"the later part repeats back a measure later",
       {{{1, Left(kForward)}, {2, back}}, {{1, Left(kForward)}, {3, back}}},
       {{1, plain | 0x0008}, {2, plain | 0x0004}, {3, plain}},
       "BackwardRepeat 2 0 Actuate=2 Target=1 Flag=2048\n",
       {"Skipped repeat in part 2, measure 3: the repeat back belongs to this part's repeats and endings over "
        "measures 1 to 3, which overlap part 1's over measures 1 to 2" +
        held}},
      // A repeat of the later part's own past the first part's is taken.
      {"a later part's repeat past the first part's",
       {{{1, Left(kForward)}, {2, back}}, {{1, Left(kForward)}, {2, back}, {3, Left(kForward)}, {4, back}}},
       {{3, plain | 0x0008}, {4, plain | 0x0004}},
       "BackwardRepeat 2 0 Actuate=2 Target=1 Flag=2048\nBackwardRepeat 4 0 Actuate=2 Target=3 Flag=2048\n",
       {"Part 2, measure 3: the forward repeat is taken for every part: part 1 writes no forward repeat here, and "
        "the host holds one set of repeats and endings for all the parts",
        "Part 2, measure 4: the repeat back is taken for every part: part 1 writes no repeat back here, and the "
        "host holds one set of repeats and endings for all the parts"}},
      // The second part gives the repeat; the third part's, over the same
      // measures, is named against it.
      {"two later parts",
       {{}, {{1, Left(kForward)}, {2, back}}, {{1, Left(kForward)}, {3, back}}},
       {{1, plain | 0x0008}, {2, plain | 0x0004}},
       "BackwardRepeat 2 0 Actuate=2 Target=1 Flag=2048\n",
       {"Part 2, measure 1: the forward repeat is taken for every part: part 1 writes no forward repeat here, and "
        "the host holds one set of repeats and endings for all the parts",
        "Part 2, measure 2: the repeat back is taken for every part: part 1 writes no repeat back here, and the "
        "host holds one set of repeats and endings for all the parts",
        "Skipped repeat in part 3, measure 3: the repeat back belongs to this part's repeats and endings over "
        "measures 1 to 3, which overlap part 2's over measures 1 to 2" +
        held}},
      // A repeat back goes to the last forward repeat: one that would go to
      // the first part's, in the middle of its own, is not taken; one that
      // goes to it from there is.
      {"a later repeat back over the first part's forward repeat",
       {{{2, Left(kForward)}}, {{3, back}}},
       {{2, plain | 0x0008}, {3, plain}},
       "",
       {"Skipped repeat in part 2, measure 3: the repeat back belongs to this part's repeats and endings over "
        "measures 1 to 3, which overlap part 1's over measure 2" +
        held}},
      {"a later repeat back to the first part's forward repeat",
       {{{1, Left(kForward)}}, {{3, back}}},
       {{1, plain | 0x0008}, {3, plain | 0x0004}},
       "BackwardRepeat 3 0 Actuate=2 Target=1 Flag=2048\n",
       {"Part 2, measure 3: the repeat back is taken for every part: part 1 writes no repeat back here, and the "
        "host holds one set of repeats and endings for all the parts"}},
      // An ending the later part starts a measure early, or stops a measure
      // late, is its own structure over the first part's.
      {"the later part's first ending starts a measure early",
       {{{1, Left(kForward)}, {3, Left(Ending("1", "start")) + Right(Ending("1", "stop") + kBackward)},
         {4, Left(Ending("2", "start")) + Right(Ending("2", "stop"))}},
        {{1, Left(kForward)}, {2, Left(Ending("1", "start"))}, {3, Right(Ending("1", "stop") + kBackward)},
         {4, Left(Ending("2", "start")) + Right(Ending("2", "stop"))}}},
       {{2, plain}, {3, plain | 0x0006}, {4, plain | 0x0002}},
       "BackwardRepeat 3 0 Target=1\nBackwardRepeat 4 0 Target=1\n",
       {"Skipped ending in part 2, measure 2: the ending 1 over measures 2 to 3 belongs to this part's repeats and "
        "endings over measures 1 to 4, which overlap part 1's over measures 1 to 4, whose ending 1 stands over "
        "measure 3" +
        held}},
      {"the later part's first ending stops a measure late",
       {{{1, Left(kForward)}, {2, Left(Ending("1", "start")) + Right(Ending("1", "stop") + kBackward)},
         {3, Left(Ending("2", "start"))}, {4, Right(Ending("2", "stop"))}},
        {{1, Left(kForward)}, {2, Left(Ending("1", "start"))}, {3, Right(Ending("1", "stop") + kBackward)},
         {4, Left(Ending("2", "start")) + Right(Ending("2", "stop"))}}},
       {{2, plain | 0x0006}, {3, plain | 0x0002}, {4, plain | 0x0002}},
       "BackwardRepeat 2 0 Target=1\nBackwardRepeat 4 0 Target=1\n",
       {"Skipped repeat in part 2, measure 3: the repeat back belongs to this part's repeats and endings over "
        "measures 1 to 4, which overlap part 1's over measures 1 to 4" +
            held,
        "Skipped ending in part 2, measure 3: the ending 1 ends here in this part, but part 1 ends none here, and "
        "the host holds one set of endings for all the parts",
        "Skipped ending in part 2, measure 4: the ending 2 starts before part 1's ending over the measure ends, and "
        "the host holds one ending at a time"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassOverParts(c.parts);
    for (const auto& [measure, meflag] : c.meflags) {
      MeasureSpec spec;
      spec.Load(static_cast<std::int16_t>(measure), 0);
      EXPECT_EQ(spec.Meflag(), meflag) << "measure " << measure;
    }
    EXPECT_EQ(Lines("BackwardRepeat"), c.backward);
    EXPECT_EQ(log, c.logged);
  }

  // A longer part gives the measures past the first part's last: an ending
  // it starts before them and ends there is its own, taken whole.
  log.clear();
  UseTemplate(20, 2004);
  Parts({Numbered(2), Numbered(4, {{2, Left(Ending("1", "start"))},
                                   {3, Right(Ending("1", "stop") + kBackward)},
                                   {4, Left(Ending("2", "start")) + Right(Ending("2", "stop"))}})});
  Pass();
  EXPECT_EQ(Lines("EndingRepeat"),
            "EndingRepeat 2 0 Nextend=4 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[1]\n"
            "EndingRepeat 4 0 Nextend=5 Textpos=12 Flag=1024 Textline=-36 NumTotalPasses=1 MultiTotalPasses=[2]\n");
  EXPECT_EQ(Lines("BackwardRepeat"), "BackwardRepeat 3 0 Target=1\nBackwardRepeat 4 0 Target=1\n");
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 2: measures 3 to 4 go on past the end of the shorter parts, which have nothing there: they "
                     "keep the key and time in force, and the part's own changes",
                     "Part 2, measure 2: the ending 1 is taken for every part: part 1 writes no ending here" + held}));
}

// Where every part writes the repeats and endings, the first part's are the
// score's and the records are those of the first part alone: a later part
// that writes another count or ending is named once a measure and kind, one
// that restates them is not.
TEST_F(MeasurePass, RepeatsAndEndingsOtherPartsWriteOtherwise) {
  dom::Document file = dom::Document::create();
  ASSERT_TRUE(file.load(std::string(KESTRIN_TEST_DATA) + "/import/repeats/repeats_other_parts_differ.xml"));
  std::vector<std::string> bodies;
  for (const dom::Node& read : file.selectNodes("score-partwise/part")) {
    std::string& body = bodies.emplace_back();
    for (dom::Node c = read.firstChild(); c; c = c.nextSibling()) body += c.xml();
  }
  ASSERT_EQ(bodies.size(), 3u);
  auto records = [&] {
    return Lines("MeasureSpec") + Lines("EndingRepeat") + Lines("EndingRepeatText") + Lines("BackwardRepeat");
  };
  UseTemplate(4, 2004);
  Parts({bodies[0]});
  Pass();
  const std::string alone = records();
  ASSERT_NE(alone.find("BackwardRepeat 2 0 "), std::string::npos) << alone;
  log.clear();
  UseTemplate(4, 2004);
  Parts(bodies);
  Pass();
  EXPECT_EQ(records(), alone);
  const std::string held = " here, and the host holds one set of repeats and endings for all the parts";
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped ending in part 3, measure 2: the ending 1, 2 differs from part 1's ending 1" + held,
                     "Skipped repeat in part 3, measure 2: the repeat back of times 3 differs from part 1's repeat "
                     "back" + held,
                     "Skipped ending in part 3, measure 3: the ending 3 differs from part 1's ending 2" + held}));
}

// Past the first part's last measure the regions built from its numbers
// count the measures on; where the longer part numbers one otherwise, or
// leaves it uncounted, the log names it with the number it gets.
TEST_F(MeasurePass, MeasureNumbersPastTheFirstPart) {
  auto m = [](const std::string& number, const std::string& more = "") {
    return "<measure number=\"" + number + "\"" + more + "/>";
  };
  const std::string pickup = m("0", " implicit=\"yes\"");
  UseTemplate(4, 2004);
  Parts({pickup + m("1") + m("2"),
         pickup + m("1") + m("2") + m("3") + m("X", " implicit=\"yes\"") + m("4") + m("6")});
  Pass();
  EXPECT_EQ(Lines("MeasNumberRegion"), "MeasNumberRegion 1 0 StartMeas=2 EndMeas=9 Base=10 Flag=4096\n");
  const std::string on = ": past the end of the shorter parts the host counts the measures on from theirs";
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 2: measures 3 to 6 go on past the end of the shorter parts, which have nothing there: they "
                     "keep the key and time in force, and the part's own changes",
                     "Part 2, measure X (the host's 4): the measure the score leaves uncounted is numbered 4" + on,
                     "Part 2, measure 4 (the host's 5): the measure is numbered 5" + on}));
}

TEST_F(MeasurePass, JumpsGoToTheFirstTargetOfTheirText) {
  auto direction = [](const std::string& types, const std::string& sound) {
    return "<direction><direction-type>" + types + "</direction-type><sound " + sound + "/></direction>";
  };
  // Targets the host cannot hold (they show nothing) in measures 7 and 10.
  Measures(Numbered(20, {{3, direction("<segno/>", "segno=\"A\"")},
                         {5, direction("<words>S</words>", "segno=\"A\"")},
                         {7, direction("", "segno=\"C\"")},
                         {8, direction("<segno/>", "segno=\"C\"")},
                         {10, direction("", "coda=\"D\"")},
                         {16, direction("<words>D.S.</words>", "dalsegno=\"C\"")},
                         {17, direction("<words>To Coda</words>", "tocoda=\"D\"")},
                         {18, direction("<words>D.S.</words>", "dalsegno=\"A\"")},
                         {19, direction("<words>D.S.</words>", "dalsegno=\"B\"")},
                         {20, direction("<words>To Coda</words>", "tocoda=\"A\" dacapo=\"yes\"")}}));
  Pass();
  EXPECT_EQ(Lines("TextRepeat "),
            "TextRepeat 3 0 Repnum=1 Flag=16384\n"
            "TextRepeat 5 0 Repnum=2 Flag=16384\n"
            "TextRepeat 8 0 Repnum=3 Flag=16384\n"
            "TextRepeat 16 0 Actuate=1 Target=3 Repnum=4 Flag=1536\n"
            "TextRepeat 17 0 Repnum=5 Flag=16384\n"
            "TextRepeat 18 0 Actuate=1 Target=1 Repnum=6 Flag=1536\n"
            "TextRepeat 19 0 Repnum=7 Flag=16384\n"
            "TextRepeat 20 0 Actuate=1 Target=1 Repnum=8 Flag=1024\n");
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped sound in part 0, measure 7: the segno shows no text or sign for the host's text repeat "
                     "to hold",
                     "Skipped sound in part 0, measure 10: the coda shows no text or sign for the host's text repeat "
                     "to hold",
                     "Part 0, measure 16: the dalsegno's segno \"C\" of measure 7 is left out; the jump goes to the "
                     "segno \"C\" of measure 8",
                     "Skipped sound in part 0, measure 17: the tocoda's coda \"D\" is left out, so it has nowhere to "
                     "go: its sound is left out, its words kept",
                     "Skipped sound in part 0, measure 19: the dalsegno names no segno \"B\" of the score, so it has "
                     "nowhere to go: its sound is left out, its words kept",
                     // The D.C. of its sound shows its words.
                     "Skipped sound in part 0, measure 20: the tocoda names no coda \"A\" of the score, so it has "
                     "nowhere to go"}));
}

// The host holds one set of jumps for all the parts: a jump or target of a
// kind and name is the measure's own part's where it writes one, else the
// first part's in part order that does; the same one written in another
// part at the same measure is that one, and one another part writes where
// the part it is taken from writes none is left out, named, so no jump is
// played twice.
TEST_F(MeasurePass, JumpsOtherPartsPlaceElsewhereAreNotAdded) {
  auto direction = [](const std::string& types, const std::string& sound) {
    return "<direction><direction-type>" + types + "</direction-type><sound " + sound + "/></direction>";
  };
  const std::string segno = direction("<segno/>", "segno=\"A\"");
  const std::string ds = direction("<words>D.S.</words>", "dalsegno=\"A\"");
  const std::string fine = direction("<words>Fine</words>", "fine=\"yes\"");
  Parts({Numbered(8, {{2, segno}, {6, ds}}),
         // The same segno and D.S., the D.S. a measure later; a Fine that
         // only this part writes.
         Numbered(8, {{2, segno}, {4, fine}, {7, ds}}),
         // The Fine a measure later than the part that gives it.
         Numbered(8, {{5, fine}})});
  Pass();
  EXPECT_EQ(Lines("TextRepeat "), "TextRepeat 2 0 Repnum=1 Flag=16384\n"
                                  "TextRepeat 4 0 Actuate=2 Repnum=2 Flag=3072\n"
                                  "TextRepeat 6 0 Actuate=1 Target=1 Repnum=3 Flag=1536\n");
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped sound in part 2, measure 7: part 1 writes the dalsegno \"A\" (first at its measure 6) "
                     "and none here, and the host holds one set of jumps for all the parts",
                     "Skipped sound in part 3, measure 5: part 2 writes the fine (first at its measure 4) and none "
                     "here, and the host holds one set of jumps for all the parts"}));
}

TEST_F(MeasurePass, RegionCheck) {
  struct Case {
    const char* name;
    std::string measures;
    bool regular;
  };
  auto m = [](const std::string& attributes) { return "<measure " + attributes + "/>"; };
  std::string tenWithSixImplicit;
  for (int i = 1; i <= 10; ++i)
    tenWithSixImplicit += m("number=\"" + std::to_string(i) + "\"" + (i <= 6 ? " implicit=\"yes\"" : ""));
  const std::vector<Case> cases = {
      {"1 to 4", Numbered(4), true},
      {"pickup", m("number=\"0\" implicit=\"yes\"") + m("number=\"1\"") + m("number=\"2\""), true},
      {"restart after an implicit measure",
       m("number=\"1\"") + m("number=\"2\"") + m("number=\"3\"") + m("number=\"X\" implicit=\"yes\"") +
           m("number=\"10\"") + m("number=\"11\""),
       true},
      {"back after an implicit measure",
       m("number=\"1\"") + m("number=\"2\"") + m("number=\"X\" implicit=\"yes\"") + m("number=\"2\""), false},
      {"a gap", m("number=\"1\"") + m("number=\"2\"") + m("number=\"4\""), false},
      {"six of ten implicit", tenWithSixImplicit, false},
      {"no number", m("number=\"1\"") + m(""), false},
      {"not a number", m("number=\"1\"") + m("number=\"2a\""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({});
    Add("MeasNumberRegion 1 0 StartMeas=1 EndMeas=100 Base=10\n");
    Measures(c.measures);
    measures.nextNode();
    EXPECT_EQ(importing::CheckRegions(measures), c.regular);
    EXPECT_EQ(measures.nextNode(), measures.item(0));
  }
  // Two regions, or another base: not checked.
  for (const char* regions : {"MeasNumberRegion 1 0 StartMeas=1 EndMeas=3 Base=10\n"
                              "MeasNumberRegion 2 0 StartMeas=3 EndMeas=100 Base=10\n",
                              "MeasNumberRegion 1 0 StartMeas=1 EndMeas=100 Base=26\n"}) {
    doc = host::newDocument({});
    Add(regions);
    Measures(Numbered(4));
    EXPECT_FALSE(importing::CheckRegions(measures));
  }
}

TEST_F(MeasurePass, RegionsRebuiltAroundImplicitMeasures) {
  auto m = [](const std::string& attributes) { return "<measure " + attributes + "/>"; };
  struct Case {
    const char* name;
    std::string existing;
    std::string measures;
    std::string regions;
  };
  const std::string one = "MeasNumberRegion 1 0 StartMeas=1 EndMeas=4 Base=10 Flag=4096\n";
  const std::vector<Case> cases = {
      {"no region", "", Numbered(6), ""},
      {"numbers 1 to 6", one, Numbered(6), "MeasNumberRegion 1 0 StartMeas=1 EndMeas=8 Base=10 Flag=4096\n"},
      {"pickup", one, m("number=\"0\" implicit=\"yes\"") + Numbered(5),
       "MeasNumberRegion 1 0 StartMeas=2 EndMeas=8 Base=10 Flag=4096\n"},
      {"restart after an implicit measure", one,
       m("number=\"1\"") + m("number=\"2\"") + m("number=\"3\"") + m("number=\"X\" implicit=\"yes\"") +
           m("number=\"10\"") + m("number=\"11\""),
       "MeasNumberRegion 1 0 StartMeas=1 EndMeas=4 Base=10 Flag=4096\n"
       "MeasNumberRegion 2 0 StartMeas=5 EndMeas=8 Base=10 Offset=9\n"},
      {"two regions stay", one + "MeasNumberRegion 2 0 StartMeas=4 EndMeas=9 Base=10\n",
       m("number=\"0\" implicit=\"yes\"") + Numbered(5), one + "MeasNumberRegion 2 0 StartMeas=4 EndMeas=9 Base=10\n"},
      // A new document's own region: a pickup keeps its number 0.
      {"the new document's region", "-", m("number=\"0\" implicit=\"yes\"") + Numbered(5),
       "MeasNumberRegion 1 0 StartMeas=2 EndMeas=21 Base=10 Flag=4096\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseTemplate(20, 2004);
    if (c.existing != "-") {
      doc.erase(*host::findKind("MeasNumberRegion"), host::Key{{1, 0, 0}});
      Add(c.existing);
    }
    Measures(c.measures);
    Pass();
    EXPECT_EQ(Lines("MeasNumberRegion"), c.regions);
  }
}

// Where the host does not number a measure as the score does (the regions
// are not rebuilt from numbers that restart or skip, or the document keeps
// regions of its own, or has none), the log names the first measure the
// score numbers that the host shows otherwise, once for the score, with the
// number the host gives it and what in the score's numbers stands in the
// way; a score whose every number the host shows as given leaves the log
// empty.
TEST_F(MeasurePass, MeasureNumbersTheHostDoesNotKeepAreNamedOnce) {
  auto m = [](const std::string& number, bool implicit = false) {
    return "<measure number=\"" + number + "\"" + (implicit ? " implicit=\"yes\"" : "") + "/>";
  };
  const std::string on = ", and counts on by one from there: ";
  const std::string asItStands = ", which the host's measure-number regions cannot follow";
  const std::string ownRegions =
      "the document's own measure-number regions, which the import keeps, number the measures";
  const std::string twoRegions = "MeasNumberRegion 1 0 StartMeas=1 EndMeas=4 Base=10\n"
                                 "MeasNumberRegion 2 0 StartMeas=4 EndMeas=21 Base=10\n";
  struct Case {
    const char* name;
    std::string regions;  // "-": the new document's own; else these
    std::string measures;
    std::string named;  // none: the log stays empty
  };
  const std::vector<Case> cases = {
      {"numbers 1 to 6", "-", Numbered(6), ""},
      {"a pickup", "-", m("0", true) + Numbered(5), ""},
      {"an uncounted measure between counted ones", "-",
       m("1") + m("2") + m("X1", true) + m("3") + m("4") + m("X2", true) + m("5"), ""},
      {"a second movement numbered anew", "-", Numbered(3) + Numbered(3),
       "Part 0, measure 1 (the host's 4): "
       "the host shows this measure, the score's 4th, as measure 4" + on + "the score's numbers "
       "go from 3 to 1 at its 4th measure" + asItStands},
      // The uncounted measure has no number of its own: the one after it
      // shows where the numbers part.
      {"an uncounted measure, then numbers anew", "-", m("1") + m("2") + m("X1", true) + m("1") + m("2"),
       "Part 0, measure 1 (the host's 4): "
       "the host shows this measure, the score's 4th, as measure 4" + on + "the score's numbers "
       "go from 2 to 1 at its 4th measure" + asItStands},
      {"a skipped number", "-", m("1") + m("2") + m("4") + m("5"),
       "Part 0, measure 4 (the host's 3): "
       "the host shows this measure, the score's 3rd, as measure 3" + on + "the score's numbers "
       "go from 2 to 4 at its 3rd measure" + asItStands},
      {"a number that is none", "-", m("1") + m("2a") + m("3"),
       "Part 0, measure 2a (the host's 2): "
       "the host shows this measure, the score's 2nd, as measure 2" + on + "the score numbers "
       "its 2nd measure \"2a\", which is no number" + asItStands},
      {"fewer than half counted", "-", m("1") + m("X1", true) + m("X2", true) + m("X3", true) + m("2"),
       "Part 0, measure 2 (the host's 5): "
       "the host shows this measure, the score's 5th, as measure 5" + on + "the score counts "
       "fewer than half its measures (2 of 5)" + asItStands},
      {"a number the region shows rounded", "-", m("1") + m("2.4") + m("3"),
       "Part 0, measure 2.4 (the host's 2): "
       "the host shows this measure, the score's 2nd, as measure 2: the host's measure-number "
       "regions count on by one from their first measure"},
      {"no region, numbers 1 to 4", "", Numbered(4), ""},
      {"no region, a pickup", "", m("0", true) + Numbered(3),
       "Part 0, measure 1 (the host's 2): the host shows this measure, the score's 2nd, as measure 2" + on +
           "the document has no measure-number region"},
      {"regions of the document's own", twoRegions, Numbered(6),
       "Part 0, measure 4 (the host's 1): the host shows this measure, the score's 4th, as measure 1: " + ownRegions},
      {"regions of the document's own, as the score numbers", twoRegions, Numbered(3) + Numbered(3), ""},
      {"regions of the document's own, the first measure before them",
       "MeasNumberRegion 1 0 StartMeas=2 EndMeas=4 Base=10\nMeasNumberRegion 2 0 StartMeas=5 EndMeas=21 Base=10\n",
       Numbered(6), "Part 0, measure 1: the host leaves this measure, the score's 1st, uncounted: " + ownRegions},
      // A measure that no measure line numbers, which a reader counts "X1",
      // has no number of the score's own to keep.
      {"one measure a reader counts", "-", m("X1"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    UseTemplate(20, 2004);
    if (c.regions != "-") {
      doc.erase(*host::findKind("MeasNumberRegion"), host::Key{{1, 0, 0}});
      Add(c.regions);
    }
    Measures(c.measures);
    Pass();
    EXPECT_EQ(log, c.named.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.named});
    if (!c.named.empty()) {
      EXPECT_EQ(logKinds[c.named], LogKind::Notice);
    }
  }
}

TEST_F(MeasurePass, DocumentOptionsFrom2003) {
  struct Case {
    const char* name;
    int version;
    std::map<int, std::string> content;
    int finalBarlineBefore, cancelBefore;
    int finalBarline, cancel;
  };
  const std::string lightHeavy = "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>";
  const std::string backward = "<barline location=\"right\"><repeat direction=\"backward\"/></barline>";
  auto key = [](const std::string& inner) { return "<attributes><key>" + inner + "</key></attributes>"; };
  const std::vector<Case> cases = {
      {"2002 changes nothing", 2002, {{9, key("<cancel>1</cancel><fifths>2</fifths>")}}, 1, 0, 1, 0},
      {"ends with light-heavy", 2004, {{12, lightHeavy}}, 1, 0, 1, 0},
      {"ends with a backward repeat", 2004, {{12, backward}}, 1, 0, 1, 0},
      {"ends without barline", 2004, {{11, lightHeavy}}, 1, 0, 0, 0},
      {"a later key without cancel", 2004, {{9, key("<fifths>2</fifths>")}, {12, lightHeavy}}, 1, 1, 1, 0},
      {"a key with cancel", 2004, {{9, key("<cancel>1</cancel><fifths>2</fifths>")}, {12, lightHeavy}}, 1, 0, 1, 1},
      {"a cancel to no key", 2004, {{1, key("<cancel>1</cancel><fifths>0</fifths>")}, {12, lightHeavy}}, 1, 1, 1, 1},
      {"a cancel in a key of steps",
       2004,
       {{1, key("<cancel>1</cancel><key-step>F</key-step><key-alter>1</key-alter>")}, {12, lightHeavy}},
       1,
       0,
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseTemplate(12, c.version);
    Add("Settings09 -2 0 FinalBarline=" + std::to_string(c.finalBarlineBefore) +
        "\nSettings12 -2 0 KeysigCancelOutgoing=" + std::to_string(c.cancelBefore) + "\n");
    Measures(Numbered(12, c.content));
    Pass();
    Settings09 barline;
    barline.Load(-2, 0);
    Settings12 keys;
    keys.Load(-2, 0);
    EXPECT_EQ(barline.FinalBarline(), c.finalBarline);
    EXPECT_EQ(keys.KeysigCancelOutgoing(), c.cancel);
    EXPECT_TRUE(log.empty());
  }
}

TEST_F(MeasurePass, MultimeasureRests) {
  auto rest = [](const std::string& attributes, const std::string& n) {
    return "<attributes><measure-style><multiple-rest" + attributes + ">" + n +
           "</multiple-rest></measure-style></attributes>";
  };
  struct Case {
    const char* name;
    std::int16_t parts;
    std::string content;
    std::string record;
    std::string logged;  // the skip the log names, "" for none
  };
  const std::vector<Case> cases = {
      {"symbols", 1, rest(" use-symbols=\"yes\"", "8"),
       "MultimeasureRest 5 0 MeasureWidth=288 StopBefore=13 StartNumbering=4 SymbolMeasures=9 Flag=1\n", ""},
      {"no symbols, fewer than the numbering start", 1, rest("", "3"),
       "MultimeasureRest 5 0 MeasureWidth=288 StopBefore=8 StartNumbering=3 SymbolMeasures=3\n", ""},
      {"no symbols", 1, rest(" use-symbols=\"no\"", "6"),
       "MultimeasureRest 5 0 MeasureWidth=288 StopBefore=11 StartNumbering=4 SymbolMeasures=6\n", ""},
      {"not a number", 1, rest("", "many"), "", "Skipped multiple-rest in part 1, measure 5: count \"many\""},
      {"two parts", 2, rest(" use-symbols=\"yes\"", "8"), "",
       "Skipped multiple-rest in part 1, measure 5: a score of several parts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseTemplate(20, 2004);
    Add("Settings25 -2 0 MeasureWidth=288 StartNumbering=4\n");
    run.Parts = c.parts;
    part->Number(1);
    log.clear();
    Measures(Numbered(20, {{5, c.content}}));
    Pass();
    EXPECT_EQ(Lines("MultimeasureRest"), c.record);
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    if (c.logged.empty())
      EXPECT_EQ(all, "");
    else
      EXPECT_NE(all.find(c.logged), std::string::npos) << all;
  }
}

TEST_F(MeasurePass, CancelKeepsTheMeasuresWritten) {
  UseTemplate(20, 2004);
  services.setProgressListener(std::make_shared<host::ScriptedProgress>(7));
  Measures(Numbered(12, {{3, "<attributes><key><fifths>1</fifths></key></attributes>"},
                         {9, "<attributes><key><fifths>2</fifths></key></attributes>"}}));
  const rt::Error e = test::Raised([&] { Pass(); });
  EXPECT_EQ(e.number(), test::Code(0x80040343));
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(e.description(), "User cancelled operation");
  EXPECT_TRUE(log.empty());
  EXPECT_NE(Lines("MeasureSpec 7 ").find("Key=1"), std::string::npos);
  // Measure 8 was not reached; nothing was deleted.
  EXPECT_EQ(Lines("MeasureSpec 8 "), "MeasureSpec 8 0 Beats=4 DivBeat=1024 Meflag=16\n");
  EXPECT_NE(Lines("MeasureSpec 20 "), "");
}

TEST_F(MeasurePass, AChangeInAMeasurePastTheCountIsAnErrorOfThePass) {
  Measures(Numbered(6, {{6, "<attributes><key><fifths>1</fifths></key></attributes>"}}));
  run.Measures = 5;
  test::ExpectOwn(test::Raised([&] { Pass(); }), 0x800402E7);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("FromXml InitializeMeasures error 9: ", 0), 0u) << log[0];
}

}  // namespace
}  // namespace trelmont
