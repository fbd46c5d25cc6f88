// The measure skeleton as the export writes it: a golden score of five
// staves, the progress job and a cancel inside the skeleton, and the
// barlines, repeats and endings of single measures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "export_fixture.hpp"
#include "support/spanner_pairs.hpp"
#include "support/time_stream.hpp"

namespace trelmont::test {
namespace {

using testing_support::fullCheckError;
using testing_support::importLoadError;

std::string text(const dom::Node& n) { return n ? n.xml() : std::string(); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The barlines of each measure of the first part, written out.
std::vector<std::string> barlinesByMeasure(const dom::Document& d) {
  std::vector<std::string> out;
  for (const dom::Node& measure : d.documentElement().selectNodes("part[1]/measure")) {
    std::string barlines;
    for (const dom::Node& b : measure.selectNodes("barline")) barlines += b.xml();
    out.push_back(barlines);
  }
  return out;
}

// The first difference of two texts with a few lines around it.
std::string lineDiff(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = lines(expected), b = lines(actual);
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return {};
  std::ostringstream out;
  out << "first difference at line " << i + 1 << " (expected " << a.size() << " lines, written " << b.size()
      << ")\n";
  const std::size_t from = i >= 3 ? i - 3 : 0;
  for (std::size_t k = from; k < i; ++k) out << "  " << a[k] << "\n";
  for (std::size_t k = i; k < std::min(a.size(), i + 6); ++k) out << "- " << a[k] << "\n";
  for (std::size_t k = i; k < std::min(b.size(), i + 6); ++k) out << "+ " << b[k] << "\n";
  return out.str();
}

class SkeletonTest : public ExportTest {
 protected:
  void useFiveStaves() {
    host::loadDocument(std::string(KESTRIN_TEST_DATA) + "/export/five_staves.doc", doc);
    std::ofstream(scratch.file("FinMidi.ini"), std::ios::binary)
        << "[MMEDRVR]\r\n1OutName=Main Synth\r\n1OutBase=1\r\n2OutName=Wind Module\r\n2OutBase=17\r\n";
  }
  // Exports with the converter's own steps up to the measure skeleton (the
  // parts are left unwritten); the error it raised, if any.
  std::optional<rt::Error> exportScore() {
    struct SkeletonOnly : exporting::Steps {
      void LoadPart(exporting::Run&, std::int16_t) override {}
    };
    ToXml x(std::make_unique<SkeletonOnly>());
    x.FileName(out);
    x.SystemIdentifier(testing_support::kDtdDir);
    return run(x);
  }
  // The written score, which must pass both checks.
  dom::Document written() {
    dom::Document d = dom::Document::create();
    EXPECT_TRUE(d.load(out)) << d.parseError().reason;
    EXPECT_EQ(importLoadError(d), "");
    EXPECT_EQ(fullCheckError(d), "");
    EXPECT_EQ(testing_support::timeStreamError(d), "");
    EXPECT_EQ(testing_support::spannerPairsError(d), "");
    return d;
  }
  // The time signatures a part writes in measures 1 to 4: "4/4 - 3/4 - ",
  // each hidden one marked "*".
  static std::string Times(const dom::Document& d, int part) {
    std::string found;
    for (int m = 1; m <= 4; ++m) {
      const dom::Node time = d.documentElement().selectSingleNode("part[" + std::to_string(part) + "]/measure[" +
                                                                 std::to_string(m) + "]/attributes/time");
      found += time ? time.selectSingleNode("beats").text() + "/" + time.selectSingleNode("beat-type").text() +
                          (time.getAttribute("print-object") == std::optional<std::string>("no") ? "* " : " ")
                    : "- ";
    }
    return found;
  }
};

TEST_F(SkeletonTest, GoldenFiveStaves) {
  useFiveStaves();
  ASSERT_FALSE(exportScore());
  written();
  const std::string golden = std::string(KESTRIN_TEST_DATA) + "/export/five_staves.xml";
  // KESTRIN_UPDATE_GOLDEN=1 rewrites the golden file from this run.
  if (std::getenv("KESTRIN_UPDATE_GOLDEN")) std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
  const std::string diff = lineDiff(fileText(golden), fileText(out));
  EXPECT_TRUE(diff.empty()) << diff;
  EXPECT_TRUE(boxes->calls().empty());
}

// One report a measure after the one for the staff slots; a stop at the
// report of measure 5 ends quietly with no file and the document as it was.
TEST_F(SkeletonTest, ProgressAndCancelInsideTheSkeleton) {
  useFiveStaves();
  const std::string before = documentFile();
  ASSERT_FALSE(exportScore());
  ASSERT_EQ(progress->reports.size(), 1u + 12u);
  EXPECT_EQ(progress->reports[0].done, 5);
  EXPECT_EQ(progress->reports.back().done, 5 + 12);
  EXPECT_EQ(progress->starts, std::vector<std::int32_t>{12 + 12 * 5 + 5});

  std::filesystem::remove(out);
  auto stop = std::make_shared<host::ScriptedProgress>(5);
  services.setProgressListener(stop);
  EXPECT_FALSE(exportScore());
  EXPECT_EQ(stop->reports.size(), 5u);
  EXPECT_EQ(stop->ends, std::vector<bool>{true});
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(services.editOpen());
  EXPECT_EQ(documentFile(), before);
  EXPECT_TRUE(log.empty());
}

TEST_F(SkeletonTest, BarlineStylesAndRepeats) {
  struct Case {
    std::int16_t meflag;
    std::string left, right;
  };
  const auto barline = [](const char* location, const std::string& content) {
    return "<barline location=\"" + std::string(location) + "\">" + content + "</barline>";
  };
  const Case cases[] = {
      {0x0018, barline("left", "<bar-style>heavy-light</bar-style><repeat direction=\"forward\"/>"), ""},
      {0x0014, "", barline("right", "<bar-style>light-heavy</bar-style><repeat direction=\"backward\"/>")},
      {0x0058, barline("left", "<repeat direction=\"forward\"/>"), barline("right", "<bar-style>light-heavy</bar-style>")},
      {0x0020, "", barline("right", "<bar-style>light-light</bar-style>")},
      {0x0000, "", barline("right", "<bar-style>none</bar-style>")},
      {0x0010, "", ""},
      {0x0030, "", barline("right", "<bar-style>dotted</bar-style>")},
      {0x0040, "", barline("right", "<bar-style>heavy</bar-style>")},
      {0x0060, "", barline("right", "<bar-style>dotted</bar-style>")},
      {0x0070, "", ""},
      {0x0024, "", barline("right", "<bar-style>light-heavy</bar-style><repeat direction=\"backward\"/>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meflag);
    doc = host::newDocument({2, 1});
    Add("MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=" + std::to_string(c.meflag) +
        "\nMeasureSpec 2 0 Beats=4 DivBeat=1024 Meflag=32");
    ASSERT_FALSE(exportScore());
    const dom::Document d = written();
    const dom::Node measure = d.documentElement().selectSingleNode("part/measure[1]");
    EXPECT_EQ(text(measure.selectSingleNode("barline[@location='left']")), c.left);
    EXPECT_EQ(text(measure.selectSingleNode("barline[@location='right']")), c.right);
    // The last measure keeps its own right barline over the final one.
    EXPECT_EQ(text(d.documentElement().selectSingleNode("part/measure[2]/barline")),
              barline("right", "<bar-style>light-light</bar-style>"));
  }
}

TEST_F(SkeletonTest, EndingsAndRepeatCounts) {
  doc = host::newDocument({7, 1});
  // 1: a stop with no ending open; 2: an ending "1, 2" opened, showing a
  // text of its own; 3: closed by a backward repeat played four times; 4: a
  // repeat count of 2 is not shown; 5: an ending that closes where it opens,
  // showing its number with a period; 6: a count read without the ending
  // records; 7: an ending of no passes, whose text stands for its number.
  Add("MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=18\nBackwardRepeat 1 0\n"
      "MeasureSpec 2 0 Beats=4 DivBeat=1024 Meflag=18\nEndingRepeat 2 0 Nextend=3 NumTotalPasses=2 "
      "MultiTotalPasses=[1,2]\nEndingRepeatText 2 0 Text=\"1. and 2.\"\n"
      "MeasureSpec 3 0 Beats=4 DivBeat=1024 Meflag=22\nBackwardRepeat 3 0 Flag=2048 Actuate=4\n"
      "MeasureSpec 4 0 Beats=4 DivBeat=1024 Meflag=20\nBackwardRepeat 4 0 Flag=2048 Actuate=2\n"
      "MeasureSpec 5 0 Beats=4 DivBeat=1024 Meflag=18\nEndingRepeat 5 0 Nextend=0 NumTotalPasses=1 "
      "MultiTotalPasses=[3]\nEndingRepeatText 5 0 Text=\" 3. \"\n"
      "MeasureSpec 6 0 Beats=4 DivBeat=1024 Meflag=20\nBackwardRepeat 6 0 Flag=2048 Actuate=5\n"
      "MeasureSpec 7 0 Beats=4 DivBeat=1024 Meflag=18\nEndingRepeat 7 0 Nextend=0 NumTotalPasses=0\n"
      "EndingRepeatText 7 0 Text=\"1-3.\"\n");
  ASSERT_FALSE(exportScore());
  const dom::Document d = written();
  const std::vector<std::string> expected = {
      "",
      "<barline location=\"left\"><ending type=\"start\" number=\"1, 2\">1. and 2.</ending></barline>",
      "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending type=\"stop\" number=\"1, 2\"/>"
      "<repeat direction=\"backward\" times=\"4\"/></barline>",
      "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>",
      "<barline location=\"left\"><ending type=\"start\" number=\"3\">3.</ending></barline>"
      "<barline location=\"right\"><ending type=\"discontinue\" number=\"3\"/></barline>",
      "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\" "
      "times=\"5\"/></barline>",
      "<barline location=\"left\"><ending type=\"start\" number=\"1-3\"/></barline>"
      "<barline location=\"right\"><ending type=\"discontinue\" number=\"1-3\"/></barline>",
  };
  EXPECT_EQ(barlinesByMeasure(d), expected);
}

// An ending of several measures that no repeat back closes ends open in the
// last measure its record gives it (the measure before `Nextend`); one that a
// repeat back closes in the measure `Nextend` names stops there, unless an
// ending starts there, whose stop that repeat back is (7 and 8).
TEST_F(SkeletonTest, AnEndingOfSeveralMeasuresKeepsItsLength) {
  doc = host::newDocument({8, 1});
  Add("MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=18\nEndingRepeat 1 0 Nextend=4 NumTotalPasses=1 "
      "MultiTotalPasses=[2]\n"
      "MeasureSpec 4 0 Beats=4 DivBeat=1024 Meflag=18\nEndingRepeat 4 0 Nextend=6 NumTotalPasses=1 "
      "MultiTotalPasses=[3]\n"
      "MeasureSpec 6 0 Beats=4 DivBeat=1024 Meflag=18\nBackwardRepeat 6 0\n"
      "MeasureSpec 7 0 Beats=4 DivBeat=1024 Meflag=18\nEndingRepeat 7 0 Nextend=8 NumTotalPasses=1 "
      "MultiTotalPasses=[1]\n"
      "MeasureSpec 8 0 Beats=4 DivBeat=1024 Meflag=18\nEndingRepeat 8 0 Nextend=9 NumTotalPasses=1 "
      "MultiTotalPasses=[2]\nBackwardRepeat 8 0\n");
  ASSERT_FALSE(exportScore());
  const dom::Document d = written();
  const std::vector<std::string> expected = {
      "<barline location=\"left\"><ending type=\"start\" number=\"2\"/></barline>",
      "",
      "<barline location=\"right\"><ending type=\"discontinue\" number=\"2\"/></barline>",
      "<barline location=\"left\"><ending type=\"start\" number=\"3\"/></barline>",
      "",
      "<barline location=\"right\"><ending type=\"stop\" number=\"3\"/></barline>",
      "<barline location=\"left\"><ending type=\"start\" number=\"1\"/></barline>"
      "<barline location=\"right\"><ending type=\"discontinue\" number=\"1\"/></barline>",
      "<barline location=\"left\"><ending type=\"start\" number=\"2\"/></barline>"
      "<barline location=\"right\"><ending type=\"stop\" number=\"2\"/></barline>",
  };
  EXPECT_EQ(barlinesByMeasure(d), expected);
}

// A repeat back in the measure where an ending starts is no stop of it
// where the ending's record names a later measure than the next as the one
// after it: the ending ends where the host ends it, by a later measure's
// stop or open in the measure before that one. Where another ending starts
// first, where the record names the next measure, or a measure past the
// document's last, the repeat back stops it, as it always did.
TEST_F(SkeletonTest, ARepeatBackInsideAnEndingIsNoStopOfIt) {
  struct Case {
    const char* name;
    std::string nextend;
    std::string fourth;  // the fourth measure's records
    std::vector<std::string> barlines;
  };
  const std::string start = "<barline location=\"left\"><ending type=\"start\" number=\"2\"/></barline>";
  const std::string back = "<bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>";
  const std::string stopped =
      "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending type=\"stop\" number=\"2\"/>"
      "<repeat direction=\"backward\"/></barline>";
  const std::string plain = "MeasureSpec 4 0 Beats=4 DivBeat=1024 Meflag=16\n";
  const std::string last = "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>";
  const std::vector<Case> cases = {
      {"a later stop",
       "5",
       "MeasureSpec 4 0 Beats=4 DivBeat=1024 Meflag=18\nBackwardRepeat 4 0 Target=1\n",
       {"", "", start + "<barline location=\"right\">" + back,
        "<barline location=\"right\"><ending type=\"stop\" number=\"2\"/></barline>", last}},
      {"open a measure later",
       "5",
       plain,
       {"", "", start + "<barline location=\"right\">" + back,
        "<barline location=\"right\"><ending type=\"discontinue\" number=\"2\"/></barline>", last}},
      {"another ending starts first",
       "5",
       "MeasureSpec 4 0 Beats=4 DivBeat=1024 Meflag=18\nEndingRepeat 4 0 Nextend=5 NumTotalPasses=1 "
       "MultiTotalPasses=[3]\n",
       {"", "", start + stopped,
        "<barline location=\"left\"><ending type=\"start\" number=\"3\"/></barline>"
        "<barline location=\"right\"><ending type=\"discontinue\" number=\"3\"/></barline>",
        last}},
      {"its record names the next measure", "4", plain, {"", "", start + stopped, "", last}},
      {"its record names a measure past the last", "9", plain, {"", "", start + stopped, "", last}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({5, 1});
    Add("MeasureSpec 3 0 Beats=4 DivBeat=1024 Meflag=22\nEndingRepeat 3 0 Nextend=" + c.nextend +
        " NumTotalPasses=1 MultiTotalPasses=[2]\nBackwardRepeat 3 0 Target=1 Flag=2048 Actuate=2\n" + c.fourth);
    ASSERT_FALSE(exportScore());
    EXPECT_EQ(barlinesByMeasure(written()), c.barlines);
  }
}

// A part that follows its staff's own key and time signatures, one that
// follows the measures', and one that shows no time signature.
TEST_F(SkeletonTest, OwnKeysAndTimesOfAStaff) {
  doc = host::newDocument({4, 3});
  Add("StaffSpec 1 0 StaffID=1 Instflag=-16384\nStaffSpec 3 0 StaffID=3 Instflag=16\n"
      "MeasureFloatX 1 1 Flag=3072 Key=1 Bts=3 Div=1024\n"
      "MeasureFloatX 1 2 Flag=3072 Key=1 Bts=3 Div=1024\n"
      "MeasureFloatX 1 3 Flag=1024 Key=5 Bts=2 Div=1024\n");
  ASSERT_FALSE(exportScore());
  const dom::Document d = written();
  const auto attributes = [&](int part, int measure) {
    return text(d.documentElement().selectSingleNode("part[" + std::to_string(part) + "]/measure[" +
                                                     std::to_string(measure) + "]/attributes"));
  };
  const std::string clef = "<clef><sign>G</sign><line>2</line></clef>";
  const std::string common = "<time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time>";
  EXPECT_EQ(attributes(1, 1), "<attributes><divisions>1024</divisions><key><fifths>1</fifths><mode>major</mode></key>"
                              "<time><beats>3</beats><beat-type>4</beat-type></time>" + clef + "</attributes>");
  EXPECT_EQ(attributes(1, 2), "");
  // No key of its own in measure 3: the measure's, with the cancel.
  EXPECT_EQ(attributes(1, 3), "<attributes><key><cancel>1</cancel><fifths>0</fifths><mode>major</mode></key>"
                              "<time><beats>2</beats><beat-type>4</beat-type></time></attributes>");
  EXPECT_EQ(attributes(1, 4), "<attributes>" + common + "</attributes>");
  EXPECT_EQ(attributes(2, 1), "<attributes><divisions>1024</divisions><key><fifths>0</fifths><mode>major</mode></key>" +
                                  common + clef + "</attributes>");
  for (int m = 2; m <= 4; ++m) EXPECT_EQ(attributes(2, m), "") << m;
  EXPECT_EQ(attributes(3, 1), "<attributes><divisions>1024</divisions><key><fifths>0</fifths><mode>major</mode></key>" +
                                  clef + "</attributes>");
}

// A later part with a time of its own beside a part that follows the
// measures: the first part's time changes are its own, written where its
// measures change (3/4 in measure 3) and nowhere else, whatever the later
// part shows.
TEST_F(SkeletonTest, TimeChangesOfAPartBesideALaterPartWithItsOwnTime) {
  doc = host::newDocument({4, 2});
  Add("MeasureSpec 3 0 Beats=3 DivBeat=1024 Meflag=16\nMeasureSpec 4 0 Beats=3 DivBeat=1024 Meflag=16\n"
      "StaffSpec 2 0 StaffID=2 Instflag=16384\n"
      "MeasureFloatX 2 1 Flag=1024 Bts=3 Div=1024\nMeasureFloatX 2 2 Flag=1024 Bts=3 Div=1024\n"
      "MeasureFloatX 2 3 Flag=1024 Bts=3 Div=1024\nMeasureFloatX 2 4 Flag=1024 Bts=2 Div=1024\n");
  ASSERT_FALSE(exportScore());
  const dom::Document d = written();
  EXPECT_EQ(Times(d, 1), "4/4 - 3/4 - ");
  EXPECT_EQ(Times(d, 2), "3/4 - - 2/4 ");
}

// A time signature its measure hides is written not printed, so that its
// meter stays, by every part whose time changes there (the first measure's
// too, and a part's time of its own); a measure that changes no part's
// time writes none, hidden or not.
TEST_F(SkeletonTest, HiddenTimesAreWrittenNotPrinted) {
  doc = host::newDocument({4, 2});
  Add("MeasureSpec 1 0 Beats=4 DivBeat=1024 Auxflag=16 Meflag=16\n"
      "MeasureSpec 2 0 Beats=4 DivBeat=1024 Auxflag=16 Meflag=16\n"
      "MeasureSpec 3 0 Beats=3 DivBeat=1024 Auxflag=16 Meflag=16\n"
      "MeasureSpec 4 0 Beats=3 DivBeat=1024 Auxflag=16 Meflag=16\n"
      "StaffSpec 2 0 StaffID=2 Instflag=16384\n"
      "MeasureFloatX 2 1 Flag=1024 Bts=3 Div=1024\nMeasureFloatX 2 2 Flag=1024 Bts=3 Div=1024\n"
      "MeasureFloatX 2 3 Flag=1024 Bts=3 Div=1024\nMeasureFloatX 2 4 Flag=1024 Bts=2 Div=1024\n");
  ASSERT_FALSE(exportScore());
  const dom::Document d = written();
  EXPECT_EQ(Times(d, 1), "4/4* - 3/4* - ");
  EXPECT_EQ(Times(d, 2), "3/4* - - 2/4* ");
}

}  // namespace
}  // namespace trelmont::test
