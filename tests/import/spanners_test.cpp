// Spanners: slurs, measure-attached and note-attached shapes paired across
// notes and measures and written as smart shapes. A score with one of each
// kind goes through the whole run and is compared with a golden document
// file; the rules that a small case shows best are tested on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/finale_com.hpp"
#include "host/document_file.hpp"
#include "import/catalogues.hpp"
#include "import/import_fixture.hpp"
#include "import/measure_fixture.hpp"
#include "import/spanners.hpp"
#include "records/frames.hpp"
#include "records/shapes.hpp"
#include "support/golden.hpp"
#include "support/line_comparer.hpp"
#include "support/note_comparer.hpp"
#include "support/spanner_pairs.hpp"

namespace trelmont {
namespace {

using importing::Run;

class SpannerSteps : public importing::Steps {
 public:
  void InitializeCatalogues(Run& run) override {
    importing::Steps::InitializeCatalogues(run);
    if (onCatalogues) onCatalogues(run);
  }
  std::function<void(Run&)> onCatalogues;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Spanners : public test::ImportTest {
 public:
  Outcome load(const std::string& path, int version = 2004) {
    doc = host::newDocument({});
    doc.setVersion(version);
    if (playingLayers) {
      // Layers that play and space their notes, as a new document of the
      // host has them (the template's are cue layers).
      host::Document layers;
      host::readDocumentText("KestrinHostDocument 1\nversion " + std::to_string(version) +
                                 "\nLayerPrefs 0 Flag=12288\nLayerPrefs 1 Flag=12288\n"
                                 "LayerPrefs 2 Flag=12288\nLayerPrefs 3 Flag=12288\n",
                             layers);
      for (const auto& [key, record] : layers.records(*host::findKind("LayerPrefs")))
        doc.put(*host::findKind("LayerPrefs"), key, record);
    }
    auto spannerSteps = std::make_unique<SpannerSteps>();
    spannerSteps->onCatalogues = onCatalogues;
    auto c = std::make_unique<FromXml>(std::move(spannerSteps), test::FixedToday);
    c->FileName(path);
    c->SystemIdentifier(testing_support::kDtdDir);
    Outcome o = run(*c);
    last = std::move(c);
    return o;
  }
  Outcome loadText(const std::string& text, int version = 2004) { return load(write("score.xml", text), version); }
  // Imports `score` and exports it again: every note comes back with its
  // pitch and time, and every spanner with its start and its stop.
  void expectTheTripKeepsIt(const std::string& score) {
    const Outcome o = loadText(score);
    ASSERT_FALSE(o.error) << o.error->description();
    const auto [written, notes] = exportAndCompareNotes(score);
    ASSERT_TRUE(written);
    EXPECT_EQ(notes, "");
    EXPECT_EQ(testing_support::spannerPairsError(*written), "");
  }
  // The score at `path`, imported before, exported again: every note comes
  // back (checked), the written spanners pair, and the answer is the
  // written score with how its lines differ from the source's ("" none).
  std::pair<std::optional<dom::Document>, std::string> lineTrip(const std::string& path) {
    const std::string source = fileText(path);
    auto [written, notes] = exportAndCompareNotes(source);
    EXPECT_EQ(notes, "");
    if (!written) return {std::nullopt, "no score written"};
    EXPECT_EQ(testing_support::spannerPairsError(*written), "");
    dom::Document expected = dom::Document::create();
    expected.validateOnParse = false;
    if (!expected.loadXML(source)) return {std::nullopt, "the source does not load"};
    std::string lines = testing_support::CompareLines(expected.documentElement(), written->documentElement());
    return {std::move(written), std::move(lines)};
  }
  // The smart shapes written, each as its type and its two ends (`Span`).
  std::vector<std::string> spans() const;
  // The smart shapes of the file at `path`, imported with layers that play
  // (checked: no error, no log line).
  std::vector<std::string> quietSpans(const std::string& path) {
    playingLayers = true;
    const Outcome o = load(path);
    EXPECT_FALSE(o.error) << o.error->description();
    EXPECT_TRUE(log.empty()) << test::LogText(log);
    return spans();
  }
  // The host's time of each entry of the first staff's `layer` in
  // `measure`.
  std::vector<std::int32_t> heldTimes(std::int16_t measure, std::int16_t layer) const {
    Tgf frame;
    frame.Load(0, 1, measure, layer, false);
    std::vector<std::int32_t> times;
    for (std::int16_t e = 1; e <= frame.NumEntries(); ++e) times.push_back(frame.Entries(e)->Elldur());
    frame.Free();
    return times;
  }
  std::function<void(importing::Run&)> onCatalogues;
  bool playingLayers = false;
  // The document file's lines of the smart shapes and their marks.
  std::string shapes() const {
    std::string out;
    for (const std::string& line : Lines(documentFile()))
      for (const char* kind : {"SmartShape", "SmartShapeMeasMark ", "SmartShapeEntMark ", "CenterShape ",
                               "CustomLineDefinition "})
        if (line.rfind(kind, 0) == 0) out += line + "\n";
    return out;
  }
};

std::string OnePart(const std::string& measures) {
  return test::Partwise("", test::ScorePart("P1"), "<part id=\"P1\">" + measures + "</part>\n");
}
std::string Measure(int number, const std::string& body, bool first = false) {
  return "<measure number=\"" + std::to_string(number) + "\">" +
         (first ? "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                  "</attributes>"
                : "") +
         body + "</measure>";
}
std::string Note(const std::string& notations = "", const std::string& step = "C") {
  return "<note><pitch><step>" + step + "</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
         "<type>quarter</type>" + (notations.empty() ? "" : "<notations>" + notations + "</notations>") + "</note>";
}
std::string Direction(const std::string& type) {
  return "<direction><direction-type>" + type + "</direction-type></direction>";
}
// A hidden rest of voice 2, as a second voice's filler.
std::string HiddenRest(int duration) {
  return "<note print-object=\"no\"><rest/><duration>" + std::to_string(duration) +
         "</duration><voice>2</voice></note>";
}
std::string Voice2(const std::string& notations = "") {
  return "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><voice>2</voice>"
         "<type>quarter</type>" + (notations.empty() ? "" : "<notations>" + notations + "</notations>") + "</note>";
}
const std::string kBackup = "<backup><duration>4</duration></backup>";

// Where a smart shape runs: "<type> <staff>/<measure>/<place>-<staff>/<measure>/<place>", the place an EDU
// position for a measure-attached shape, an entry number for a slur.
std::string Span(const std::string& shape) {
  auto field = [&](const std::string& name) -> std::string {
    const std::size_t at = shape.find(" " + name + "=");
    if (at == std::string::npos) return "0";
    const std::size_t from = at + name.size() + 2;
    return shape.substr(from, shape.find(' ', from) - from);
  };
  return field("ShapeType") + " " + field("StartInst") + "/" + field("StartMeas") + "/" + field("StartEntryEdu") +
         "-" + field("StopInst") + "/" + field("StopMeas") + "/" + field("StopEntryEdu");
}

std::vector<std::string> Spanners::spans() const {
  std::vector<std::string> out;
  for (const std::string& shape : records("SmartShape")) out.push_back(Span(shape));
  return out;
}

TEST_F(Spanners, GoldenScoreWithEveryKind) {
  const Outcome o = load(test::kImportData + "/spanners.xml");
  ASSERT_FALSE(o.error) << o.error->description();
  // The two starts of slur 3: one warning for the whole import, and the log
  // names the older slur, which is left out.
  EXPECT_EQ(log, std::vector<std::string>{"Skipped slur in part 1, measure 3: its start has no stop"});
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text,
            "No matching end found for start of slur number 3 in measure 3, instrument 1\r\n"
            "before new slur number 3 found in measure 3.\r\n"
            "Older slur will be ignored.\r\n"
            "May also occur later in the score.");

  const std::string golden = test::kImportData + "/spanners.golden.txt";
  const std::string actual = documentFile();
  testing_support::UpdateGolden(golden, actual);
  EXPECT_EQ(fileText(golden), actual);
}

// The imported score exported again keeps every spanner, and its numbered
// starts and stops pair up: the slur whose stop comes first in the file
// comes back opened by the note written first.
TEST_F(Spanners, RoundTripKeepsEverySpanner) {
  playingLayers = true;
  auto roundTrip = [&](const std::string& text) {
    const Outcome o = loadText(text);
    EXPECT_FALSE(o.error) << o.error->description();
    const std::optional<dom::Document> written = exportAgain();
    return written ? *written : dom::Document::create();
  };
  const std::string source = fileText(test::kImportData + "/spanners.xml");
  const dom::Document written = roundTrip(source);
  // Every kind comes back: the three slurs, the wedge, the two dashed
  // brackets, the dashes with their words, the octave shift, the trill line,
  // the glissando and the slide.
  const struct {
    const char* path;
    long count;
  } kinds[] = {{"//slur[@type='start']", 3},
               {"//slur[@type='stop']", 3},
               {"//wedge[@type='crescendo']", 1},
               {"//bracket[@type='start'][@line-type='dashed']", 2},
               {"//direction[direction-type/words = 'cresc.']/direction-type/dashes[@type='start']", 1},
               {"//octave-shift[@type='down'][@size='8']", 1},
               {"//ornaments[trill-mark]/wavy-line[@type='start']", 1},
               {"//ornaments/wavy-line[@type='stop']", 1},
               {"//glissando[@type='start']", 1},
               {"//slide[@type='start']", 1}};
  for (const auto& k : kinds) EXPECT_EQ(written.selectNodes(k.path).length(), k.count) << k.path;
  EXPECT_EQ(testing_support::spannerPairsError(written), "");
}

// Before 2002 the slur's curve is set here: the centre pieces of the slur
// over measures 1 to 4 carry its control points, those of the octave shift
// none.
TEST_F(Spanners, OlderHostsGetTheSlurCurveInItsCentrePieces) {
  const Outcome o = load(test::kImportData + "/spanners.xml", 2001);
  ASSERT_FALSE(o.error) << o.error->description();
  const std::string s = shapes();
  EXPECT_NE(s.find("CenterShape 6 1 CtlPtAdjX=[341,-341] CtlPtAdjY=[72,72] CtlPtAdjFlag=16896\n"), std::string::npos)
      << s;
  EXPECT_NE(s.find("CenterShape 6 2 CtlPtAdjX=[341,-341] CtlPtAdjY=[72,72] CtlPtAdjFlag=16896\n"), std::string::npos)
      << s;
  EXPECT_NE(s.find("CenterShape 8 1\n"), std::string::npos) << s;
  // Slur 2 joins a whole note and a note whose stem is its layer's own
  // (voice 1 up where two voices hold notes): the host sets its side, and
  // its curve is the plain one.
  EXPECT_NE(s.find("SmartShape 3 0 ShapeType=15 "), std::string::npos) << s;
  EXPECT_NE(s.find("StartControlY=[16,16]"), std::string::npos) << s;
}

// A slur's direction: orientation first, then placement, then the stems
// kept for its notes; before 2002 also its curve, low between neighbours.
TEST_F(Spanners, SlurDirectionAndCurve) {
  auto stemmed = [](const std::string& slur, const std::string& stem) {
    return "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
           "<type>quarter</type><stem>" + stem + "</stem><notations>" + slur + "</notations></note>";
  };
  struct Case {
    std::string notes, expected;
  } cases[] = {
      // both stems up: under the notes (type 0, not written), curving down
      {stemmed("<slur type=\"start\"/>", "up") + stemmed("<slur type=\"stop\"/>", "up") + Note() + Note(),
       "SmartShape 1 0 Flag=1610646017 StartInst=1 StartMeas=1 StartEntryEdu=1 StartControlX=[341,-341] "
       "StartControlY=[16,16] StartControlFlag=16896"},
      // the orientation of the start wins over the placement of the stop
      {Note("<slur type=\"start\" orientation=\"over\"/>") + Note("<slur type=\"stop\" placement=\"below\"/>") +
           Note() + Note(),
       "ShapeType=1 "},
      // the stop's orientation when the start has none; two beats apart
      {Note("<slur type=\"start\"/>") + Note() + Note("<slur type=\"stop\" orientation=\"under\"/>") + Note(),
       "SmartShape 1 0 Flag=1610646017 StartInst=1 StartMeas=1 StartEntryEdu=1 StartControlX=[341,-341] "
       "StartControlY=[-60,-60] StartControlFlag=16640"},
      // no stems to go by: automatic, dotted
      {Note("<slur type=\"start\" line-type=\"dotted\"/>") + Note("<slur type=\"stop\"/>") + Note() + Note(),
       "ShapeType=16 "},
  };
  for (const Case& c : cases) {
    const Outcome o = loadText(OnePart(Measure(1, c.notes, true)), 2001);
    ASSERT_FALSE(o.error) << o.error->description();
    const std::vector<std::string> shapes = records("SmartShape");
    ASSERT_EQ(shapes.size(), 1u) << c.notes;
    EXPECT_NE(shapes[0].find(c.expected), std::string::npos) << c.notes << "\n" << shapes[0];
  }
}

// A number beyond the pending tables skips that half; the user is told once
// for the whole import, and the import goes on.
TEST_F(Spanners, NumbersBeyondTheTablesAreSkippedWithOneWarning) {
  const Outcome o = loadText(OnePart(Measure(
      1,
      Direction("<wedge type=\"crescendo\" number=\"7\"/>") + Note("<slur type=\"start\" number=\"7\"/>") +
          Note("<slur type=\"start\"/>") + Direction("<wedge type=\"stop\" number=\"7\"/>") +
          Note("<slur type=\"stop\" number=\"7\"/>") + Note("<slur type=\"stop\"/>"),
      true)));
  ASSERT_FALSE(o.error) << o.error->description();
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text,
            "No matching end found for start of glissando number 7 in measure 1, instrument 1\r\n"
            "May also occur later in the score.");
  // Only slur 1 is written.
  EXPECT_EQ(records("SmartShape").size(), 1u);
}

// A slur "continue" keeps the slur open; halves still open at the end of a
// part are dropped, so nothing pairs across parts.
TEST_F(Spanners, ContinueKeepsASlurOpenAndPartsDoNotPair) {
  const std::string part1 = Measure(1,
                                    Note("<slur type=\"start\"/>") + Note("<slur type=\"continue\"/>") +
                                        Note("<slur type=\"stop\"/>") + Note("<slur type=\"start\" number=\"2\"/>") +
                                        Direction("<wedge type=\"diminuendo\"/>"),
                                    true);
  const std::string part2 = Measure(1, Direction("<wedge type=\"stop\"/>") + Note("<slur type=\"stop\" number=\"2\"/>") +
                                           Note() + Note() + Note(),
                                    true);
  const Outcome o = loadText(test::Partwise("", test::ScorePart("P1") + test::ScorePart("P2"),
                                            "<part id=\"P1\">" + part1 + "</part><part id=\"P2\">" + part2 + "</part>"));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::vector<std::string> shapes = records("SmartShape");
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_NE(shapes[0].find("StartEntryEdu=1 StopInst=1 StopMeas=1 StopEntryEdu=3"), std::string::npos) << shapes[0];
  EXPECT_TRUE(boxes->calls().empty());
}

// A "continue" of a wedge, dashes, bracket or octave shift keeps it open as
// for a slur: the shape runs from its start to its real stop.
TEST_F(Spanners, ContinueKeepsEveryMeasureShapeOpen) {
  const struct {
    const char *start, *stop;
  } cases[] = {
      {"<wedge type=\"crescendo\"/>", "<wedge type=\"stop\"/>"},
      {"<dashes type=\"start\"/>", "<dashes type=\"stop\"/>"},
      {"<bracket type=\"start\" line-end=\"down\"/>", "<bracket type=\"stop\" line-end=\"down\"/>"},
      {"<octave-shift type=\"down\"/>", "<octave-shift type=\"stop\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    std::string tag = c.start + 1;
    tag.resize(tag.find(' '));
    const std::string continues = "<" + tag + " type=\"continue\"/>";
    const Outcome o = loadText(OnePart(Measure(
        1, Direction(c.start) + Note() + Direction(continues) + Note() + Note() + Direction(c.stop) + Note(), true)));
    ASSERT_FALSE(o.error) << o.error->description();
    const std::vector<std::string> shapes = records("SmartShape");
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].find("StartEntryEdu="), std::string::npos) << shapes[0];
    EXPECT_NE(shapes[0].find("StopInst=1 StopMeas=1 StopEntryEdu=3072"), std::string::npos) << shapes[0];
  }
}

// Lines a program continues and never stops: a wedge or dashes line ends at
// its last `continue` (the dashes also where a new start of its number
// comes); one with neither stop nor continue is skipped, but the words it
// carries are not lost with it: they stand where they are written, on a
// line of no length. The log names each, the words too.
TEST_F(Spanners, LinesWithoutAStopEndAtTheirLastContinue) {
  const Outcome o = load(test::kImportData + "/other_programs/lines_continued_without_stop.xml");
  ASSERT_FALSE(o.error) << o.error->description();
  const std::vector<std::string> shapes = records("SmartShape");
  ASSERT_EQ(shapes.size(), 3u);
  std::string ends;
  for (const std::string& shape : shapes) ends += shape.substr(shape.find("StartInst")) + "\n";
  // The dashes end when their number starts again, the wedge with the part;
  // "cresc." where it starts.
  EXPECT_EQ(ends,
            "StartInst=1 StartMeas=1 StartEndPtY=36 StopInst=1 StopMeas=2 StopEntryEdu=2048 StopEndPtY=36 "
            "SsLineStyleID=5\n"
            "StartInst=1 StartMeas=1 StartEndPtY=-180 StopInst=1 StopMeas=2 StopEntryEdu=2048 StopEndPtY=-180\n"
            "StartInst=1 StartMeas=3 StartEndPtY=36 StopInst=1 StopMeas=3 StopEndPtY=36 SsLineStyleID=5\n");
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 2: the dashes line begun in measure 1 has no stop: it ends at its last continue",
                     "Part 1, measure 2: the wedge begun in measure 1 has no stop: it ends at its last continue",
                     "Part 1, measure 3: the dashes line begun in measure 3 has no stop: its words \"cresc.\" stand "
                     "alone, on a line of no length",
                     "Skipped bracket in part 1, measure 3: its start has no stop"}));
}

// A slur that starts and never stops (continued over a system break, or
// started on a voice's last note) is left out, as a reader of the format
// leaves it out: it does not run on to the end of the part. The log names
// the measures where they start, in one line with their count.
TEST_F(Spanners, ASlurWithoutAStopIsLeftOut) {
  const Outcome o = load(test::kImportData + "/other_programs/slur_without_stop.xml");
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(records("SmartShape").empty());
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped slur in part 1, measure 1: its start has no stop (2 times in the part); measures 1 and 3"}));
  EXPECT_EQ(logKinds.at(log.front()), LogKind::Warning);
}

// Lines as MuseScore writes them: each stop after the note it ends on, in
// that note's voice, the next line's start on a hidden rest of a later
// voice, earlier in time; a slur from the lower staff to the upper one, so
// its stop comes first. Each stop pairs with the start its time closes:
// nothing is left out, the octave shift reaches exactly the two quarters
// under it (read before its start), the slur comes back starting on the
// lower staff, and the two pedals drawn as lines are two pedal lines, named
// as the host's signs.
TEST_F(Spanners, LinesWhoseStopIsWrittenBeforeTheirStart) {
  playingLayers = true;
  const std::string path = test::kImportData + "/other_programs/lines_stopped_before_their_start.xml";
  const Outcome o = load(path);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1: the part's 2 pedal lines are drawn as the host's pedal "
                                          "signs (its \"Ped.\" where a line begins, its release sign where one ends)"});
  EXPECT_EQ(spans(), (std::vector<std::string>{"5 1/1/2048-1/1/4096",    // the octave shift, before the notes
                                               "3 1/1/0-1/1/2048",       // the crescendo
                                               "2 1/1/2048-1/1/4096",    // the diminuendo
                                               "1 1/1/1-1/1/2",          // the half to the first quarter
                                               "0 2/1/6-1/1/3",          // from the lower staff's C
                                               "29 1/1/2048-1/1/4096"}));  // "rit." and its dashes
  EXPECT_EQ(lineTrip(path).second, "");
}

// Lines of one number that follow one another, numbered by time: a stop
// of voice 1 written after its last note does not close the line still open
// from the measure before, which voice 2 stops on beat 3 where the next
// starts; two stops before two starts, and a note that starts a slur before
// it ends the last, pair the same. Every line comes back whole, without a
// log line, and the trip keeps them.
TEST_F(Spanners, LinesOfOneNumberFollowOneAnotherInTimeOrder) {
  playingLayers = true;
  const std::string path = test::kImportData + "/other_programs/lines_of_one_number_in_time_order.xml";
  const Outcome o = load(path);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  EXPECT_TRUE(boxes->calls().empty());
  EXPECT_EQ(spans(), (std::vector<std::string>{"5 1/1/0-1/2/2048",     // the 8va, to beat 3
                                               "4 1/2/2048-1/2/4096",  // the 8vb, from there
                                               "3 1/1/2048-1/2/2048",  // the crescendo, to beat 3
                                               "2 1/2/2048-1/2/4096",  // the diminuendo, from there
                                               "3 1/3/0-1/3/1024",     // measure 3's crescendo
                                               "2 1/3/2048-1/3/4096",  // and diminuendo
                                               "0 2/3/21-2/3/23",      // the slurs of the lower staff
                                               "0 2/3/23-2/3/24"}));
  EXPECT_EQ(lineTrip(path).second, "");
}

// One line number on both staves at once, and in two voices of a staff,
// as MuseScore writes it: the lines of each staff (and of each voice, where
// the staff's lines overlap) pair by time, so a line of the other staff
// neither closes nor replaces a line still open (a wedge's or a slur's) nor
// sends the measure to the file's order. Every line keeps both ends, none comes back without length, and
// the trip keeps them.
TEST_F(Spanners, LinesOfOneNumberOnTwoStavesPairByStaff) {
  const std::string path = test::kImportData + "/other_programs/lines_of_one_number_on_two_staves.xml";
  const std::vector<std::string> expected = {
      "3 1/1/2048-1/2/2048",  // the upper crescendo, to beat 3
      "2 1/2/2048-1/2/4096",  // the diminuendo, from there
      "3 2/2/0-2/2/1024",     // the lower staff's first
      "3 2/2/2048-2/3/2048",  // and its second, into measure 3
      "2 1/3/0-1/3/2048",     // the upper diminuendo of voice 1
      "0 2/3/21-2/3/22",      // the lower staff's slur beside
      "3 1/3/1024-1/4/1024",  // voice 2's crescendo, to its stop
      "2 1/4/0-1/4/2048",     // voice 1's diminuendo beside it
      "1 1/3/17-1/4/23"};     // the upper staff's slur, into measure 4
  EXPECT_EQ(quietSpans(path), expected);
  EXPECT_EQ(lineTrip(path).second, "");
}

// A wedge stop written after a triplet's third eighth with an offset back
// onto it meets the next wedge's start, written before that eighth, at one
// time: the offset counts from the place in divisions as the notes are
// timed, so the stop does not land an EDU past the start and both wedges
// keep their ends.
TEST_F(Spanners, AWedgeStopPlacedBackOntoATripletMeetsTheNextStart) {
  const std::string path = test::kImportData + "/other_programs/wedge_stop_placed_back_onto_a_triplet.xml";
  EXPECT_EQ(quietSpans(path), (std::vector<std::string>{"3 1/1/0-1/1/682", "2 1/1/682-1/1/1024"}));
  EXPECT_EQ(lineTrip(path).second, "");
}

// Slurs that start or end on rests, as MuseScore writes them: the host
// anchors a slur on a rest's entry, and the export writes the slur on the
// rest again, a hidden rest as a rest not printed. A whole-measure rest
// alone on its staff is no entry: its slur is left out, and the log names
// both ends with the reason.
TEST_F(Spanners, SlursOnRestsComeBackOnTheirRests) {
  playingLayers = true;
  const std::string path = test::kImportData + "/other_programs/slurs_on_rests.xml";
  const Outcome o = load(path);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped slur in part 1, measure 4: the whole-measure rest alone on its staff is no entry of "
                     "the host, which holds no such mark without one",
                     "Skipped slur in part 1, measure 5: its start stands on a whole-measure rest alone on its "
                     "staff, which is no entry of the host"}));
  EXPECT_EQ(spans(), (std::vector<std::string>{"1 1/1/1-1/1/3",     // from the opening rest
                                               "1 1/1/4-1/2/6",     // to the hidden rest
                                               "1 1/3/10-1/3/9"})); // from voice 2's hidden rest
  const auto [written, lines] = lineTrip(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->selectNodes("//note[rest]/notations/slur").length(), 3);
  EXPECT_EQ(written->selectNodes("//note[@print-object='no'][rest]/notations/slur").length(), 2);
  EXPECT_EQ(lines, "part 1: slur from measure 4 at 0 staff 1 to measure 5 at 0 staff 1 missing\n");
}

// Brackets with words, as MuseScore writes them: each comes back with its
// words and its line type (the host holds each as a custom line), a dashed
// one without hooks as the host's dashes line. A bracket whose file gives
// no hook keeps its line, without one, and its words.
TEST_F(Spanners, BracketLinesComeBackWithTheirLineTypeAndWords) {
  playingLayers = true;
  const std::string path = test::kImportData + "/other_programs/bracket_lines_with_words.xml";
  const Outcome o = load(path);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  const auto [written, lines] = lineTrip(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(lines, "");
  const struct {
    const char* path;
    long count;
  } kept[] = {
      {"//part[@id='P1']//direction[direction-type/words='animez un peu']/direction-type/"
       "bracket[@type='start'][@line-type='dotted']", 1},
      {"//part[@id='P2']//direction[direction-type/words='animez un peu']/direction-type/"
       "bracket[@type='start'][@line-type='wavy']", 1},
      {"//part[@id='P2']//bracket[@type='stop'][@line-end='down']", 2},
      {"//part[@id='P1']//direction[direction-type/words='rall.']/direction-type/dashes[@type='start']", 1},
      {"//part[@id='P2']//direction[direction-type/words='rall.']/direction-type/"
       "bracket[@type='start'][@line-type='dashed']", 1},
      {"//wavy-line", 0},
  };
  for (const auto& k : kept) EXPECT_EQ(written->selectNodes(k.path).length(), k.count) << k.path;

  const Outcome unhooked = loadText(OnePart(
      Measure(1,
              "<direction><direction-type><words>stretto</words></direction-type><direction-type>"
              "<bracket type=\"start\" line-type=\"dotted\"/></direction-type></direction>" +
                  Note() + Note() + Direction("<bracket type=\"stop\"/>") + Note() + Note(),
              true)));
  ASSERT_FALSE(unhooked.error) << unhooked.error->description();
  EXPECT_EQ(records("SmartShape").size(), 1u);
  const std::optional<dom::Document> again = exportAgain();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->selectNodes("//direction[direction-type/words='stretto']/direction-type/"
                               "bracket[@line-type='dotted'][@line-end='none']").length(),
            1);

  // A wavy one without hooks or words is the host's plain wavy line, which
  // the host also draws a trill's extension with: the log says how it comes
  // back.
  log.clear();
  const Outcome plain = loadText(OnePart(Measure(
      1,
      Direction("<bracket type=\"start\" line-type=\"wavy\" line-end=\"none\"/>") + Note() + Note() +
          Direction("<bracket type=\"stop\" line-end=\"none\"/>") + Note() + Note(),
      true)));
  ASSERT_FALSE(plain.error) << plain.error->description();
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1: the wavy bracket without hooks or words is the host's "
                                          "plain wavy line: it comes back as a wavy line over the notes"});
  const std::optional<dom::Document> wavy = exportAgain();
  ASSERT_TRUE(wavy);
  EXPECT_EQ(wavy->selectNodes("//ornaments/wavy-line[@type='start']").length(), 1);
}

// A stop of a wedge, dashes line, bracket or octave shift closes the start
// of its number open at its time, read before or after it: one in an
// earlier voice closes a start in a later one, and a line open from the
// measure before is closed by the stop at its time, not by the next line's
// stop written first; one earlier than every start, or in a measure before
// it, closes nothing and is left out.
TEST_F(Spanners, MeasureShapeStopsCloseTheStartTheirTimeCloses) {
  const struct {
    const char *kind, *start, *stop, *type;
  } kinds[] = {
      {"wedge", "<wedge type=\"diminuendo\"/>", "<wedge type=\"stop\"/>", "2"},
      {"dashes", "<dashes type=\"start\"/>", "<dashes type=\"stop\"/>", "10"},
      {"bracket", "<bracket type=\"start\" line-end=\"down\"/>", "<bracket type=\"stop\" line-end=\"down\"/>", "18"},
      {"octave-shift", "<octave-shift type=\"down\"/>", "<octave-shift type=\"stop\"/>", "5"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    const std::string start = Direction(k.start), stop = Direction(k.stop);
    const std::string t = k.type;
    const std::string skipped = std::string("Skipped ") + k.kind + " in part 1, measure 1: its stop has no start";
    const struct {
      const char* name;
      std::string measures;
      std::vector<std::string> spans, log;
    } cases[] = {
        {"stopped after voice 1, started by voice 2 half-way",
         Measure(1, Note() + Note() + Note() + Note() + stop + kBackup + HiddenRest(2) + start + HiddenRest(2), true),
         {t + " 1/1/2048-1/1/4096"},
         {}},
        {"a stop earlier than the start in the measure, the real one in the next",
         Measure(1, Note() + stop + Note() + Note() + Note() + kBackup + HiddenRest(2) + start + HiddenRest(2), true) +
             Measure(2, Note() + Note() + stop + Note() + Note()),
         {t + " 1/1/2048-1/2/2048"},
         {skipped}},
        {"a stop at a measure's end, the start in the next measure",
         Measure(1, Note() + Note() + Note() + Note() + stop, true) +
             Measure(2, start + Note() + Note() + Note() + Note() + stop),
         {t + " 1/2/0-1/2/4096"},
         {skipped}},
        {"a line open from the measure before, the next stopped first in voice 1",
         Measure(1, Note() + Note() + start + Note() + Note(), true) +
             Measure(2, Note() + Note() + Note() + Note() + stop + kBackup + HiddenRest(2) + stop + start +
                            HiddenRest(2)),
         {t + " 1/1/2048-1/2/2048", t + " 1/2/2048-1/2/4096"},
         {}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      log.clear();
      const Outcome o = loadText(OnePart(c.measures));
      ASSERT_FALSE(o.error) << o.error->description();
      EXPECT_EQ(spans(), c.spans);
      EXPECT_EQ(log, c.log);
    }
  }
}

// A slur's stop closes the open start of its number at its note, whichever
// voice is read first, and the next slur of its number may follow it,
// written before it. A stop earlier than every start of its number closes
// nothing: both halves are left out, each with a log line.
TEST_F(Spanners, SlurStopsCloseTheStartTheirNoteCloses) {
  const std::string start = "<slur type=\"start\"/>", stop = "<slur type=\"stop\"/>";
  const struct {
    const char* name;
    std::string notes;
    std::vector<std::string> spans, log;
  } cases[] = {
      // entries 1 to 4 are voice 1's, 5 to 8 voice 2's
      {"stopped in voice 1, started earlier in voice 2",
       Note() + Note() + Note() + Note(stop) + kBackup + Voice2(start) + Voice2() + Voice2() + Voice2(),
       {"15 1/1/5-1/1/4"},
       {}},
      {"the next slur of its number written before the first's start",
       Note() + Note(stop) + Note(start) + Note(stop) + kBackup + Voice2(start) + Voice2() + Voice2() + Voice2(),
       {"15 1/1/5-1/1/2", "15 1/1/3-1/1/4"},
       {}},
      {"a stop earlier than the start",
       Note() + Note(stop) + Note() + Note() + kBackup + Voice2() + Voice2() + Voice2(start) + Voice2(),
       {},
       {"Skipped slur in part 1, measure 1: its stop has no start",
        "Skipped slur in part 1, measure 1: its start has no stop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    const Outcome o = loadText(OnePart(Measure(1, c.notes, true)));
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_EQ(spans(), c.spans);
    EXPECT_EQ(log, c.log);
  }
}

// A glissando's, slide's, hammer-on's or pull-off's stop closes the open
// start of its kind and number at its note, whichever is read first. A half
// that never finds its other half is left out with a log line naming the
// measure of the half it has.
TEST_F(Spanners, NoteAttachedStopsCloseTheStartTheirNoteCloses) {
  const struct {
    const char *kind, *type;
    bool technical;
  } kinds[] = {{"glissando", "25", false}, {"slide", "26", false}, {"hammer-on", "26", true}, {"pull-off", "26", true}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    const std::string kind = k.kind, t = k.type;
    auto half = [&](const std::string& type) {
      const std::string element = "<" + kind + " type=\"" + type + "\"/>";
      return k.technical ? "<technical>" + element + "</technical>" : element;
    };
    const std::string start = half("start"), stop = half("stop");
    const std::string skipped = "Skipped " + kind + " in part 1, measure ";
    const struct {
      const char* name;
      std::string measures;
      std::vector<std::string> spans, log;
    } cases[] = {
        // entries 1 to 4 are voice 1's, 5 to 8 voice 2's
        {"stopped in voice 1, started earlier in voice 2",
         Measure(1, Note() + Note() + Note() + Note(stop) + kBackup + Voice2(start) + Voice2() + Voice2() + Voice2(),
                 true),
         {t + " 1/1/5-1/1/4"},
         {}},
        {"the next one of its number written before the first's start",
         Measure(1,
                 Note() + Note(stop) + Note(start) + Note(stop) + kBackup + Voice2(start) + Voice2() + Voice2() +
                     Voice2(),
                 true),
         {t + " 1/1/5-1/1/2", t + " 1/1/3-1/1/4"},
         {}},
        {"a stop earlier than the start",
         Measure(1, Note() + Note(stop) + Note() + Note() + kBackup + Voice2() + Voice2() + Voice2(start) + Voice2(),
                 true),
         {},
         {skipped + "1: its stop has no start", skipped + "1: its start has no stop"}},
        {"a stop waiting in a measure before its start, and a start that never stops",
         Measure(1, Note() + Note() + Note() + Note(stop), true) + Measure(2, Note(start) + Note() + Note() + Note()),
         {},
         {skipped + "1: its stop has no start", skipped + "2: its start has no stop"}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      log.clear();
      const Outcome o = loadText(OnePart(c.measures));
      ASSERT_FALSE(o.error) << o.error->description();
      EXPECT_EQ(spans(), c.spans);
      EXPECT_EQ(log, c.log);
    }
  }
}

// Glissandos and slides as MuseScore writes them, a stop read before its
// start: each pairs with the start its note closes, and the trip keeps them.
TEST_F(Spanners, NoteAttachedLinesWhoseStopIsWrittenBeforeTheirStart) {
  const std::string path = test::kImportData + "/other_programs/glissandos_stopped_before_their_start.xml";
  const Outcome o = load(path);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  EXPECT_EQ(spans(), (std::vector<std::string>{"26 1/1/1-1/1/2",     // the slide
                                               "25 2/1/5-1/1/3",     // from the lower staff's G2
                                               "25 1/2/11-1/2/8",    // from voice 2's F4
                                               "25 1/2/9-1/2/10"})); // voice 1's own
  EXPECT_EQ(lineTrip(path).second, "");
}

// An octave shift without a stop shifts the notes after it to the end of
// the part: its shape ends there (or where a new shift of its number
// starts), so the notes it shifted keep their pitch on the way out.
TEST_F(Spanners, AnOctaveShiftWithoutAStopKeepsEveryPitch) {
  const std::string score =
      OnePart(Measure(1, Note() + Direction("<octave-shift type=\"down\"/>") + Note("", "D") + Note() + Note(), true) +
              Measure(2, Note() + Direction("<octave-shift type=\"up\"/>") + Note("", "E") + Note() + Note()) +
              Measure(3, Note() + Note() + Note() + Note()));
  expectTheTripKeepsIt(score);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 2: the octave shift begun in measure 1 has no stop: it ends where the next one "
                     "of its number starts",
                     "Part 1, measure 3: the octave shift begun in measure 2 has no stop: it ends with the part"}));
}

// A trill line without a stop of its own ends at the next note of its staff
// that has no wavy line: nine tenths of the way there, or, when that note
// is in a later measure or there is none, nine tenths of the way to the end
// of the measure of the line's last note, so that its stop stays on that
// note.
TEST_F(Spanners, TrillLinesEndBeforeTheNextPlainNote) {
  const std::string trill = "<ornaments><trill-mark/><wavy-line type=\"start\"/></ornaments>";
  const Outcome o = loadText(OnePart(Measure(1, Note() + Note(trill) + Note() + Note(), true) +
                                     Measure(2, Note() + Note() + Note() + Note(trill)) +
                                     Measure(3, Note() + Note() + Note() + Note(trill))));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::vector<std::string> shapes = records("SmartShape");
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_NE(shapes[2].find("ShapeType=14 Flag=33281 StartInst=1 StartMeas=3 StartEntryEdu=3072 StartEndPtY=36 "
                           "StopInst=1 StopMeas=3 StopEntryEdu=3994 StopEndPtY=36"),
            std::string::npos)
      << shapes[2];
  EXPECT_NE(shapes[0].find("ShapeType=14 Flag=33281 StartInst=1 StartMeas=1 StartEntryEdu=1024 StartEndPtY=36 "
                           "StopInst=1 StopMeas=1 StopEntryEdu=1946 StopEndPtY=36"),
            std::string::npos)
      << shapes[0];
  EXPECT_NE(shapes[1].find("StartMeas=2 StartEntryEdu=3072 StartEndPtY=36 StopInst=1 StopMeas=2 StopEntryEdu=3994 "
                           "StopEndPtY=36"),
            std::string::npos)
      << shapes[1];
}

// A trill line written with only its start and its stop keeps its length
// over the notes without a wavy line between, across barlines: it ends
// nine tenths of the way from the last of them to its stopping note, or at
// the stopping note's measure's start when that note opens it (on a grace
// note there, drawn over it). A chord's later notes, a second voice's notes
// and a line of the same number on the other staff change nothing.
TEST_F(Spanners, TrillLinesWithOnlyAStartAndAStopKeepTheirLength) {
  const std::string path = test::kImportData + "/other_programs/trill_lines_with_only_start_and_stop.xml";
  EXPECT_EQ(quietSpans(path), (std::vector<std::string>{"14 1/1/0-1/2/922",   // C5 to A5
                                                        "14 2/1/0-2/2/0",     // C3 to G3, the lower staff
                                                        "14 1/3/0-1/5/0",     // over measure 4 to G5
                                                        "14 1/6/2048-1/7/0",  // to the grace note F4
                                                        "14 1/8/2048-1/9/0",  // from the chord A4-C5
                                                        "17 1/10/0-1/11/922"}));  // over voice 2's quarters
  EXPECT_NE(shapes().find("StopMeas=7 StopEndPtX=-24"), std::string::npos) << shapes();
  EXPECT_EQ(lineTrip(path).second, "");
}

// Nothing of a trill line is lost unsaid: a new start while a line is open
// ends that line as a note without a wavy line there would, a continue after
// such notes takes the line on over them, and a stop that closes nothing is
// left out with a log line.
TEST_F(Spanners, TrillLineMarksBetweenStartAndStop) {
  const std::string trill = "<ornaments><trill-mark/><wavy-line type=\"start\"/></ornaments>";
  const std::string goesOn = "<ornaments><wavy-line type=\"continue\"/></ornaments>";
  const std::string stop = "<ornaments><wavy-line type=\"stop\"/></ornaments>";
  struct Case {
    std::string name, notes;
    std::vector<std::string> spans, log;
  };
  const Case cases[] = {
      {"a new start", Note(trill) + Note(trill) + Note() + Note(), {"14 1/1/0-1/1/922", "14 1/1/1024-1/1/1946"}, {}},
      {"a continue after notes without a wavy line", Note(trill) + Note() + Note(goesOn) + Note(),
       {"14 1/1/0-1/1/2970"}, {}},
      {"a stop without a start", Note() + Note(stop) + Note() + Note(), {},
       {"Skipped wavy-line in part 1, measure 1: its stop has no start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = loadText(OnePart(Measure(1, c.notes, true)));
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_EQ(spans(), c.spans);
    EXPECT_EQ(log, c.log);
  }
}

// A trill line written on a grace note after the last note of its voice
// (no note follows for it to stand before) is drawn at the time, over the
// first of those grace notes: on the second one it is said in the log, on
// the first it is not.
TEST_F(Spanners, ATrillLineOnALaterGraceNoteAfterTheLastNoteIsNamed) {
  auto grace = [](const std::string& notations) {
    return "<note><grace/><pitch><step>D</step><octave>5</octave></pitch><voice>1</voice><type>16th</type>" +
           (notations.empty() ? std::string() : "<notations>" + notations + "</notations>") + "</note>";
  };
  const std::string trill =
      "<ornaments><trill-mark/><wavy-line type=\"start\"/><wavy-line type=\"stop\"/></ornaments>";
  const Outcome o = loadText(OnePart(Measure(1, Note() + Note() + Note() + Note() + grace(trill) + grace(""), true) +
                                     Measure(2, Note() + Note() + Note() + Note() + grace("") + grace(trill))));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::string why = " on a grace note that no note of its voice follows stands on the first of those grace notes";
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 2: the trill line's start" + why,
                                           "Part 1, measure 2: the trill line's stop" + why}));
}

// A trill line that starts and stops on one note comes back so: its stop
// beside its start in the note's one `ornaments`, where readers that take a
// note's first `ornaments` find it (with the stop in an `ornaments` of its
// own they neither draw nor play the trill). The note's other marks and its
// tie share the one `notations`.
TEST_F(Spanners, ATrillLineOnOneNoteStopsInItsOneOrnaments) {
  const Outcome o = loadText(fileText(std::string(KESTRIN_TEST_DATA) + "/export/trill_lines_on_one_note.xml"));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> trilled;
  for (const dom::Node& note : written->selectNodes("//note[notations/ornaments/wavy-line]")) {
    std::string shown = note.selectSingleNode("pitch/step").text() + ":";
    for (const dom::Node& notations : note.selectNodes("notations")) {
      shown += " [";
      for (const dom::Node& n : notations.selectNodes("*")) {
        shown += " " + n.nodeName();
        if (n.nodeName() != "ornaments") continue;
        for (const dom::Node& mark : n.selectNodes("*"))
          shown += " " + mark.nodeName() + mark.getAttribute("type").value_or("");
      }
      shown += " ]";
    }
    trilled.push_back(shown);
  }
  EXPECT_EQ(trilled, (std::vector<std::string>{
                         "G: [ articulations ornaments trill-mark wavy-linestart wavy-linestop ]",
                         "B: [ ornaments wavy-linestart wavy-linestop ]",
                         "D: [ tied ornaments trill-mark wavy-linestart wavy-linestop ]",
                     }));
}

// Wedges, brackets and octave shifts: the shape type and opening each
// case writes.
TEST_F(Spanners, MeasureShapeKinds) {
  struct Case {
    std::string start, stop, expected;
  } cases[] = {
      // a diminuendo's opening comes from its start, a crescendo's from its stop
      {"<wedge type=\"diminuendo\" spread=\"15\"/>", "<wedge type=\"stop\" spread=\"30\"/>",
       "ShapeType=2 Flag=33281 StartInst=1 StartMeas=1 StartEndPtY=-180 StopInst=1 StopMeas=1 StopEntryEdu=2048 "
       "StopEndPtY=-180 FullCtrlY=[36]"},
      {"<wedge type=\"crescendo\" spread=\"30\"/>", "<wedge type=\"stop\" spread=\"8\"/>", "ShapeType=3 "},
      {"<bracket type=\"start\" line-end=\"none\"/>", "<bracket type=\"stop\" line-end=\"down\"/>",
       "ShapeType=12 "},
      {"<bracket type=\"start\" line-type=\"dashed\" line-end=\"up\"/>",
       "<bracket type=\"stop\" line-end=\"up\"/>", "ShapeType=23 "},
      {"<octave-shift type=\"up\" size=\"15\"/>", "<octave-shift type=\"stop\" size=\"15\"/>", "ShapeType=20 "},
      {"<octave-shift type=\"down\"/>", "<octave-shift type=\"stop\"/>", "ShapeType=5 "},
      {"<dashes type=\"start\"/>", "<dashes type=\"stop\"/>", "ShapeType=10 "},
  };
  for (const Case& c : cases) {
    const Outcome o =
        loadText(OnePart(Measure(1, Direction(c.start) + Note() + Note() + Direction(c.stop) + Note() + Note(), true)));
    ASSERT_FALSE(o.error) << c.start << ": " << o.error->description();
    const std::vector<std::string> shapes = records("SmartShape");
    ASSERT_EQ(shapes.size(), 1u) << c.start;
    EXPECT_NE(shapes[0].find(c.expected), std::string::npos) << c.start << "\n" << shapes[0];
    if (c.start.find("crescendo") != std::string::npos) {
      // 8 x 2.4 = 19 is too close to the document's opening (18) to be kept.
      EXPECT_EQ(shapes[0].find("FullCtrl"), std::string::npos) << shapes[0];
    }
  }
}

// Each end of a wedge, dashes line or bracket stands at its place in the
// note stream plus its offset; default-x and relative-x are a nudge, layout,
// that the shape has no place for (a nudge left at the measure's start no
// more puts the shape before it).
TEST_F(Spanners, MeasureShapeEndsStandAtTheirPlacePlusOffset) {
  auto direction = [](const std::string& type, const std::string& offset = "") {
    return "<direction><direction-type>" + type + "</direction-type>" +
           (offset.empty() ? "" : "<offset>" + offset + "</offset>") + "</direction>";
  };
  struct Case {
    std::string measure;
    const char* ends;
  } cases[] = {
      {direction("<wedge type=\"crescendo\" default-x=\"-36\"/>") + Note() + Note() +
           direction("<wedge type=\"stop\" default-x=\"-36\"/>") + Note() + Note(),
       "StartMeas=1 StartEndPtY=-180 StopInst=1 StopMeas=1 StopEntryEdu=2048 "},
      {Note() + direction("<dashes type=\"start\" relative-x=\"30\"/>") + Note() +
           direction("<dashes type=\"stop\"/>", "1") + Note() + Note(),
       "StartMeas=1 StartEntryEdu=1024 StartEndPtY=-180 StopInst=1 StopMeas=1 StopEntryEdu=3072 "},
      {direction("<bracket type=\"start\" line-end=\"none\" default-x=\"-10\"/>", "1") + Note() + Note() +
           Note() + direction("<bracket type=\"stop\" line-end=\"down\" default-x=\"60\"/>") + Note(),
       "StartMeas=1 StartEntryEdu=1024 StartEndPtY=-180 StopInst=1 StopMeas=1 StopEntryEdu=3072 "},
  };
  for (const Case& c : cases) {
    log.clear();
    const Outcome o = loadText(OnePart(Measure(1, c.measure, true)));
    ASSERT_FALSE(o.error) << o.error->description();
    const std::vector<std::string> shapes = records("SmartShape");
    ASSERT_EQ(shapes.size(), 1u) << c.measure;
    EXPECT_NE(shapes[0].find(c.ends), std::string::npos) << c.measure << "\n" << shapes[0];
    EXPECT_TRUE(log.empty()) << test::LogText(log);
  }
}

// An octave shift of a size the host has no shape for writes nothing and
// leaves the pitches alone.
TEST_F(Spanners, OctaveShiftOfAnotherSizeWritesNothing) {
  const Outcome o = loadText(OnePart(
      Measure(1, Direction("<octave-shift type=\"down\" size=\"22\"/>") + Note() +
                     Direction("<octave-shift type=\"stop\" size=\"22\"/>") + Note() + Note() + Note(),
              true)));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(records("SmartShape").empty());
  EXPECT_NE(documentFile().find("note Tcd=7 "), std::string::npos);
}

// Octave shifts as other programs write them: a start or stop nudged
// (default-x), a stop with an offset into the next note, a stop after the
// last shifted note of a measure, a `continue` in the measure between start
// and stop, and a second staff that a shift on the first leaves alone.
// Imported and exported again, every note keeps its pitch (a nudge used to
// move the stop past the next note, and `continue` moved the start on, so
// notes came back an octave off); the offset is set aside with a log line
// (an end moved inside a note would change that note's octave on the way
// back).
TEST_F(Spanners, OctaveShiftsKeepEveryPitch) {
  playingLayers = true;
  auto note = [](const std::string& step, int octave, int staff, const std::string& type = "eighth") {
    return "<note><pitch><step>" + step + "</step><octave>" + std::to_string(octave) + "</octave></pitch><duration>" +
           (type == "eighth" ? "1" : "4") + "</duration><voice>" + (staff == 1 ? "1" : "5") + "</voice><type>" +
           type + "</type><staff>" + std::to_string(staff) + "</staff></note>";
  };
  auto shift = [](const std::string& attributes, const std::string& offset = "") {
    return "<direction placement=\"above\"><direction-type><octave-shift " + attributes + "/></direction-type>" +
           (offset.empty() ? "" : "<offset>" + offset + "</offset>") + "<staff>1</staff></direction>";
  };
  const std::string bass = "<backup><duration>4</duration></backup>" + note("C", 3, 2, "half");
  const std::string score = OnePart(
      "<measure number=\"1\"><attributes><divisions>2</divisions><time><beats>2</beats><beat-type>4</beat-type>"
      "</time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
      "<sign>F</sign><line>4</line></clef></attributes>" +
      shift("type=\"down\" size=\"8\" default-x=\"25\"") + note("C", 6, 1) + note("D", 6, 1) +
      shift("type=\"stop\" size=\"8\" default-x=\"20\"", "1") + note("E", 5, 1) + note("F", 5, 1) + bass +
      "</measure><measure number=\"2\">" + shift("type=\"up\" size=\"15\"") + note("G", 2, 1) + note("A", 2, 1) +
      note("B", 2, 1) + note("C", 3, 1) + bass + "</measure><measure number=\"3\">" +
      shift("type=\"continue\" size=\"15\"") + note("D", 3, 1) + note("E", 3, 1) + note("F", 3, 1) +
      note("G", 3, 1) + shift("type=\"stop\" size=\"15\"") + bass + "</measure><measure number=\"4\">" +
      note("A", 4, 1) + note("B", 4, 1) + note("C", 5, 1) + note("D", 5, 1) + bass + "</measure>");
  const Outcome o = loadText(score);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1: the offset of an octave shift is set aside: it stands "
                                          "where it is written, over the notes it shifts"});
  const auto [written, notes] = exportAndCompareNotes(score);
  ASSERT_TRUE(written);
  EXPECT_EQ(notes, "");
  EXPECT_EQ(written->selectNodes("//octave-shift[@type='stop']").length(), 2);
  EXPECT_EQ(testing_support::spannerPairsError(*written), "");
}

// A stop given on the other staff of the part closes the shift on the staff
// it began on: the notes of both staves keep their pitches.
TEST_F(Spanners, OctaveShiftStoppedOnAnotherStaffKeepsEveryPitch) {
  playingLayers = true;
  auto note = [](const std::string& step, int octave, int staff) {
    return "<note><pitch><step>" + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>2</duration><voice>" + (staff == 1 ? "1" : "5") +
           "</voice><type>half</type><staff>" + std::to_string(staff) + "</staff></note>";
  };
  auto shift = [](const std::string& type, int staff) {
    return "<direction><direction-type><octave-shift type=\"" + type + "\" size=\"8\"/></direction-type><staff>" +
           std::to_string(staff) + "</staff></direction>";
  };
  const std::string backup = "<backup><duration>4</duration></backup>";
  const std::string score = OnePart(
      "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
      "</time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
      "<sign>F</sign><line>4</line></clef></attributes>" +
      note("C", 5, 1) + note("D", 5, 1) + backup + note("C", 3, 2) + note("D", 3, 2) +
      "</measure><measure number=\"2\">" + shift("up", 1) + note("E", 6, 1) + note("F", 6, 1) + backup +
      note("E", 3, 2) + note("F", 3, 2) + shift("stop", 2) + "</measure><measure number=\"3\">" +
      note("G", 5, 1) + note("A", 5, 1) + backup + note("G", 3, 2) + note("A", 3, 2) + "</measure>");
  const Outcome o = loadText(score);
  ASSERT_FALSE(o.error) << o.error->description();
  const auto [written, notes] = exportAndCompareNotes(score);
  ASSERT_TRUE(written);
  EXPECT_EQ(notes, "");
}

// A second voice on a shifted staff, read after the backup, goes back in
// time before a stop or start read in the first voice: its notes take the
// shift of their own time (they came back an octave off, as the stop or
// start read before them had left the staff).
TEST_F(Spanners, OctaveShiftsReachTheVoicesReadAfterTheBackup) {
  playingLayers = true;
  auto note = [](const std::string& step, int octave, int voice) {
    return "<note><pitch><step>" + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>1</duration><voice>" + std::to_string(voice) +
           "</voice><type>quarter</type><staff>1</staff></note>";
  };
  auto shift = [](const std::string& type) {
    return "<direction placement=\"above\"><direction-type><octave-shift type=\"" + type +
           "\" size=\"8\"/></direction-type><staff>1</staff></direction>";
  };
  const std::string backup = "<backup><duration>4</duration></backup>";
  const std::string lower = backup + note("F", 5, 2) + note("E", 5, 2) + note("D", 5, 2) + note("C", 5, 2);
  const struct {
    const char* name;
    std::string measures;
  } cases[] = {
      {"a stop at the end of the first voice",
       "<measure number=\"2\">" + shift("down") + note("A", 6, 1) + note("G", 6, 1) + note("A", 6, 1) +
           note("G", 6, 1) + "</measure><measure number=\"3\">" + note("A", 5, 1) + note("G", 5, 1) +
           note("A", 5, 1) + note("G", 5, 1) + shift("stop") + lower + "</measure>"},
      {"a stop inside the measure",
       "<measure number=\"2\">" + shift("down") + note("A", 6, 1) + note("G", 6, 1) + note("A", 6, 1) +
           note("G", 6, 1) + "</measure><measure number=\"3\">" + note("A", 5, 1) + note("G", 5, 1) +
           shift("stop") + note("A", 4, 1) + note("G", 4, 1) + lower + "</measure>"},
      {"a start inside the measure",
       "<measure number=\"2\">" + note("A", 4, 1) + note("G", 4, 1) + shift("down") + note("A", 5, 1) +
           note("G", 5, 1) + lower + "</measure><measure number=\"3\">" + note("A", 5, 1) + note("G", 5, 1) +
           shift("stop") + note("A", 4, 1) + note("G", 4, 1) + "</measure>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string score = OnePart(
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
        "</time><clef><sign>G</sign><line>2</line></clef></attributes>" +
        note("C", 5, 1) + note("D", 5, 1) + note("E", 5, 1) + note("F", 5, 1) + "</measure>" + c.measures);
    expectTheTripKeepsIt(score);
  }
}

// An octave shift that starts or stops between two notes shorter than the
// export's placement window (128ths, and sixty-fourths seven in the time of
// four) stays between those two notes.
TEST_F(Spanners, OctaveShiftsBetweenVeryShortNotes) {
  playingLayers = true;
  // 224 divisions a quarter: a 128th is 7, a sixty-fourth of a 7:4 group 8.
  auto note = [](const std::string& step, int octave, int duration, const std::string& type,
                 const std::string& more = "") {
    return "<note><pitch><step>" + step + "</step><octave>" + std::to_string(octave) + "</octave></pitch><duration>" +
           std::to_string(duration) + "</duration><voice>1</voice><type>" + type + "</type>" + more + "</note>";
  };
  auto septuplet = [&](const std::string& step, int octave, const std::string& tuplet = "") {
    return note(step, octave, 8, "64th",
                "<time-modification><actual-notes>7</actual-notes><normal-notes>4</normal-notes></time-modification>" +
                    (tuplet.empty() ? "" : "<notations><tuplet type=\"" + tuplet + "\"/></notations>"));
  };
  auto shift = [](const std::string& type) {
    return "<direction placement=\"above\"><direction-type><octave-shift type=\"" + type +
           "\" size=\"8\"/></direction-type></direction>";
  };
  const std::string score = OnePart(
      "<measure number=\"1\"><attributes><divisions>224</divisions><time><beats>1</beats><beat-type>8</beat-type>"
      "</time><clef><sign>G</sign><line>2</line></clef></attributes>" +
      note("E", 5, 7, "128th") + shift("down") + note("C", 6, 7, "128th") + note("D", 6, 7, "128th") + shift("stop") +
      note("F", 5, 7, "128th") + note("G", 5, 28, "32nd") + note("A", 5, 56, "16th") +
      "</measure><measure number=\"2\">" + septuplet("C", 5, "start") + septuplet("D", 5) + shift("down") +
      septuplet("E", 6) + septuplet("F", 6) + septuplet("G", 6) + shift("stop") + septuplet("A", 5) +
      septuplet("B", 5, "stop") + note("C", 6, 56, "16th") + "</measure>");
  expectTheTripKeepsIt(score);
}

// An octave shift stands at the host's time of the note it starts or stops
// before, which tuplets can put an EDU or two away from the time the file
// gives it: rests of a triplet's share held as tuplets of their own round
// down to 341 and 170, so the B6 after them stands at 511, not 512; a
// quarter triplet written 171/170/171 of 256 divisions has its second note
// at 684 in the file and 682 in the host. The shift takes in that note and
// stops before the one after it, as the file places them, and the trip
// keeps every pitch (the first note under a shift came back an octave off,
// the first after one too).
TEST_F(Spanners, OctaveShiftsStandAtTheHostsTimesOfTheirNotes) {
  const std::string rests = test::kImportData + "/other_programs/octave_shift_after_rests_of_a_tuplet_share.xml";
  const Outcome o = load(rests);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(log.size(), 1u) << test::LogText(log);  // the two rests held as tuplets, one line
  EXPECT_EQ(heldTimes(1, 0), (std::vector<std::int32_t>{0, 341, 511, 681, 1023, 2559, 4095, 5631}));
  EXPECT_EQ(spans(), std::vector<std::string>{"5 1/1/511-1/1/2559"});  // B6 to E5
  EXPECT_EQ(lineTrip(rests).second, "");

  // Tuplets whose durations the file rounds either way; the 15ma runs over
  // the barline and voice 2's notes lie under it and under the 8vb. The
  // 15ma's stop, written at 680 before F5 held at 682, parts the notes
  // as written and stays.
  log.clear();
  EXPECT_EQ(quietSpans(test::kImportData + "/other_programs/octave_shifts_over_rounded_tuplet_durations.xml"),
            (std::vector<std::string>{"5 1/1/682-1/1/2662",      // D7, the triplet's second, to B5
                                      "21 1/1/3072-1/2/680",     // C7 to F5, the eighth triplet's third
                                      "4 1/2/1706-1/2/4096"}));  // G3, the triplet's second, to the end
  EXPECT_EQ(heldTimes(1, 0), (std::vector<std::int32_t>{0, 682, 1365, 2048, 2252, 2457, 2662, 2867, 3072}));
  EXPECT_EQ(heldTimes(2, 0), (std::vector<std::int32_t>{0, 341, 682, 1024, 1706, 2389, 3072}));
}

// Hammer-ons and pull-offs draw with custom lines that carry their text: the
// first one made serves those without text, and a text met again reuses
// its line.
TEST_F(Spanners, HammerOnLinesAreMadeOnceAndShared) {
  auto hammer = [](const std::string& type, const std::string& text) {
    return "<technical><hammer-on type=\"" + type + "\">" + text + "</hammer-on></technical>";
  };
  // The lines made here come after the new document's own.
  const std::size_t own = records("CustomLineDefinition").size();
  const Outcome o = loadText(OnePart(
      Measure(1, Note(hammer("start", "h")) + Note(hammer("stop", "")) + Note(hammer("start", "")) +
                     Note(hammer("stop", "")), true) +
      Measure(2, Note(hammer("start", "H")) + Note(hammer("stop", "")) + Note(hammer("start", "H")) +
                     Note(hammer("stop", "")))));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::vector<std::string> shapes = records("SmartShape");
  ASSERT_EQ(shapes.size(), 4u);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_NE(shapes[i].find("ShapeType=26 Flag=1073776128 "), std::string::npos) << shapes[i];
    EXPECT_NE(shapes[i].find("SsLineStyleID=" + std::to_string(own + (i < 2 ? 1 : 2))), std::string::npos)
        << shapes[i];
  }
  EXPECT_EQ(records("CustomLineDefinition").size(), own + 2);
}

// A slide from the second note of a chord: the shape is anchored to the
// chord's entry and to that note.
TEST_F(Spanners, SlideFromAChordNote) {
  const std::string chordNote =
      "<note><chord/><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
      "<type>quarter</type><notations><slide type=\"start\"/></notations></note>";
  const Outcome o =
      loadText(OnePart(Measure(1, Note() + chordNote + Note("<slide type=\"stop\"/>", "G") + Note() + Note(), true)));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::vector<std::string> shapes = records("SmartShape");
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_NE(shapes[0].find("ShapeType=26 Flag=1073775104 StartInst=1 StartMeas=1 StartEntryEdu=1 StopInst=1 "
                           "StopMeas=1 StopEntryEdu=2 StartNote=2 StopNote=1"),
            std::string::npos)
      << shapes[0];
}

// A glissando or slide draws with the document's line of its kind unless
// it asks for another line type that the document has a line of.
TEST_F(Spanners, GlideLinesFollowTheDocumentLines) {
  onCatalogues = [](importing::Run& run) {
    importing::Catalogues& c = run.Definitions;
    c.LineSettings = std::make_unique<Settings92>();
    c.LineSettings->GlissandoStyle(7);
    c.LineSettings->TabSlideStyle(9);
    c.GlissandoLineName = "wavy";
    c.TabSlideLineName = "solid";
    c.DashedLine = 4;
    c.DottedLine = 0;  // no dotted line: a dotted glissando keeps the document's line
  };
  auto pair = [](const std::string& kind, const std::string& lineType) {
    return Note("<" + kind + " type=\"start\"" + (lineType.empty() ? "" : " line-type=\"" + lineType + "\"") +
                "/>") +
           Note("<" + kind + " type=\"stop\"/>");
  };
  const Outcome o = loadText(OnePart(Measure(1, pair("glissando", "") + pair("glissando", "dotted"), true) +
                                     Measure(2, pair("glissando", "dashed") + pair("slide", ""))));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::vector<std::string> shapes = records("SmartShape");
  ASSERT_EQ(shapes.size(), 4u);
  const char* expected[] = {"ShapeType=25 ", "SsLineStyleID=7", "ShapeType=25 ", "SsLineStyleID=7",
                            "ShapeType=25 ", "SsLineStyleID=4", "ShapeType=26 ", "SsLineStyleID=9"};
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_NE(shapes[i].find(expected[2 * i]), std::string::npos) << shapes[i];
    EXPECT_NE(shapes[i].find(expected[2 * i + 1]), std::string::npos) << shapes[i];
  }
}

// ---- The procedures on their own -------------------------------------------

class ShapeWriting : public test::MeasureTest {};

TEST_F(ShapeWriting, CentrePiecesGoWhereTheMiddleMeasuresNeedThem) {
  struct {
    std::int16_t start, stop;
    bool needed;
  } cases[] = {{1, 1, false}, {1, 2, false}, {1, 3, false}, {4, 6, false}, {3, 5, true}, {1, 5, true}, {2, 4, true}};
  for (const auto& c : cases)
    EXPECT_EQ(importing::CenterShapeNeeded(c.start, c.stop), c.needed) << c.start << "-" << c.stop;
}

TEST_F(ShapeWriting, MeasureShapeMarksEveryMeasureItSpans) {
  run.FinaleVersion = 2004;
  importing::MeasureShapeData free;
  importing::LoadSmartShapeMeasure(run, free);
  EXPECT_EQ(Lines("SmartShape"), "");

  importing::MeasureShapeData r;
  r.ShapeType = 3;
  r.StartMeas = 1;
  r.StopMeas = 5;
  r.StartInst = r.StopInst = 1;
  importing::LoadSmartShapeMeasure(run, r);
  EXPECT_EQ(Lines("SmartShape"), "SmartShape 1 0 ShapeType=3 Flag=33281 StartInst=1 StartMeas=1 StopInst=1 StopMeas=5\n");
  EXPECT_EQ(Lines("SmartShapeMeasMark"),
            "SmartShapeMeasMark 1 0 ShapeNum=1\n"
            "SmartShapeMeasMark 2 0 ShapeNum=1 CenterShapeNum=1\n"
            "SmartShapeMeasMark 3 0 ShapeNum=1 CenterShapeNum=2\n"
            "SmartShapeMeasMark 4 0 ShapeNum=1 CenterShapeNum=3\n"
            "SmartShapeMeasMark 5 0 ShapeNum=1\n");
  EXPECT_EQ(Lines("CenterShape"), "CenterShape 1 1\nCenterShape 1 2\nCenterShape 1 3\n");
  for (int m = 1; m <= 6; ++m)
    EXPECT_EQ(Lines("MeasureSpec " + std::to_string(m) + " ").find("Auxflag=8192") != std::string::npos, m <= 5) << m;
}

// A note-attached shape reaching a measure the document lacks: the error
// names the shape; what was written before stays.
// Where the host holds a staff's entries against the file's times: a time
// that parts the entries before it from those at or after it in both stays;
// one that does not moves to the nearest that does; where the voices are
// held in another order than written, none does.
TEST_F(ShapeWriting, HeldTimesPartTheEntriesAsTheFileDoes) {
  using Entries = std::vector<std::pair<std::int32_t, std::int32_t>>;  // written, held
  const struct {
    const char* name;
    Entries entries;
    std::int32_t written, held;
    bool parted;
  } cases[] = {
      {"held as written", {{0, 0}, {512, 512}, {1024, 1024}}, 512, 512, true},
      {"held an EDU early", {{0, 0}, {341, 341}, {512, 511}, {1536, 1535}}, 512, 511, true},
      {"the next one held early too", {{0, 0}, {341, 341}, {512, 511}, {1536, 1535}}, 1536, 1535, true},
      {"held two EDU late: the written time parts them", {{0, 0}, {684, 682}, {1364, 1365}}, 1364, 1364, true},
      {"held two EDU early", {{0, 0}, {684, 682}, {1364, 1365}}, 684, 682, true},
      {"voices in the file's order", {{0, 0}, {1024, 1023}, {0, 0}, {1024, 1024}}, 1024, 1023, true},
      {"inside a note", {{0, 0}, {1024, 1023}}, 600, 600, true},
      {"past every entry", {{0, 0}, {1024, 1023}}, 4096, 4096, true},
      {"at the first entry", {{0, 0}, {1024, 1023}}, 0, 0, true},
      {"no entry", {}, 100, 100, true},
      {"voices held in another order", {{500, 505}, {512, 503}, {1024, 1024}}, 512, 503, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    importing::HeldTimes times;
    for (const auto& [written, held] : c.entries) times.Add(written, held);
    times.Sort();
    bool parted = !c.parted;
    EXPECT_EQ(times.At(c.written, parted), c.held);
    EXPECT_EQ(parted, c.parted);
  }
}

// At a measure's end the octave shifts' ends in it move to the host's times
// of their notes: those of the shapes written in the measure and the start
// of one still open, not the ends in other measures; an end no time parts
// so is named.
TEST_F(ShapeWriting, OctaveShiftEndsSettleAtTheHostsTimes) {
  run.FinaleVersion = 2004;
  part->StartSlot(1);
  part->Number(1);
  part->Measure(2);
  part->MeasureNumber("2");
  const std::int16_t staff = FxSlotToInst(1, 0);
  auto shape = [&](std::int16_t type, std::int16_t startMeas, std::int32_t start, std::int16_t stopMeas,
                   std::int32_t stop) {
    importing::MeasureShapeData r;
    r.ShapeType = type;
    r.StartMeas = startMeas;
    r.StopMeas = stopMeas;
    r.StartInst = r.StopInst = staff;
    r.StartEntryEdu = start;
    r.StopEntryEdu = stop;
    const std::int16_t n = importing::LoadSmartShapeMeasure(run, r);
    run.ShiftShapes.push_back(n);
  };
  shape(5, 1, 512, 2, 512);   // from measure 1 to the note written at 512
  shape(4, 2, 1024, 2, 2048);
  importing::MeasureShapeData& open = run.PendingOctaveShifts[0];
  open.ShapeType = 21;
  open.StartMeas = 2;
  open.StartInst = staff;
  open.StartEntryEdu = 3072;
  std::vector<importing::HeldTimes> staves(1);
  for (const auto& [written, held] :
       std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {512, 511}, {1024, 1023}, {2048, 2047}, {3072, 3071}})
    staves[0].Add(written, held);
  staves[0].Sort();
  importing::SettleShiftEnds(run, *part, staves);
  EXPECT_EQ(Lines("SmartShape "),
            "SmartShape 1 0 ShapeType=5 Flag=33281 StartInst=1 StartMeas=1 StartEntryEdu=512 StopInst=1 StopMeas=2 "
            "StopEntryEdu=511\n"
            "SmartShape 2 0 ShapeType=4 Flag=33281 StartInst=1 StartMeas=2 StartEntryEdu=1023 StopInst=1 StopMeas=2 "
            "StopEntryEdu=2047\n");
  EXPECT_EQ(open.StartEntryEdu, 3071);
  EXPECT_TRUE(run.ShiftShapes.empty());
  EXPECT_TRUE(log.empty()) << test::LogText(log);

  // Voice 2's note written at 1024 is held before voice 1's written at 1000.
  shape(5, 2, 1024, 2, 4096);
  std::vector<importing::HeldTimes> crossed(1);
  for (const auto& [written, held] : std::vector<std::pair<std::int32_t, std::int32_t>>{{1000, 1003}, {1024, 1001}})
    crossed[0].Add(written, held);
  crossed[0].Sort();
  importing::SettleShiftEnds(run, *part, crossed);
  EXPECT_NE(Lines("SmartShape 3 ").find(" StartEntryEdu=1001 "), std::string::npos) << Lines("SmartShape 3 ");
  EXPECT_EQ(log, std::vector<std::string>{
                     "Part 1, measure 2: the octave shift's start stands before notes of staff 1 that the host holds "
                     "before a note of another voice written earlier: that note sounds on the other side of the "
                     "start, an octave away from its pitch"});
}

TEST_F(ShapeWriting, NoteheadShapeIntoAMissingMeasure) {
  run.FinaleVersion = 2004;
  importing::NoteheadShapeData r;
  r.ShapeType = 25;
  r.StartMeas = 19;
  r.StopMeas = 21;
  r.StartEntnum = 3;
  r.StopEntnum = 4;
  try {
    importing::LoadSmartShapeNotehead(run, r, "glissando");
    FAIL() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040624));
    EXPECT_NE(e.description().find(" when loading glissando 1"), std::string::npos) << e.description();
  }
  EXPECT_NE(Lines("SmartShape"), "");
  EXPECT_NE(Lines("SmartShapeEntMark").find("SmartShapeEntMark 4 0 ShapeNum=1"), std::string::npos);
}

TEST_F(ShapeWriting, Positions) {
  Measures(
      "<measure number=\"1\"><direction><direction-type>"
      "<words default-x=\"-10\"/><words default-x=\"-10\" relative-x=\"4\"/><words default-x=\"15\"/>"
      "<words default-y=\"10\"/><words default-y=\"-35\" relative-y=\"5\"/><words default-y=\"12.5\"/>"
      "<words relative-y=\"2147483648\"/><words default-y=\"20000\"/>"
      "</direction-type></direction></measure>");
  const dom::NodeList w = run.Root.selectNodes("//words");
  part->Divisions(4);
  // A horizontal nudge is layout, never time: only the offset (a quarter
  // here) moves the item from its place.
  EXPECT_EQ(importing::XPosition(w.item(0), 0, 0, *part), 0);
  EXPECT_EQ(importing::XPosition(w.item(1), 0, 512, *part), 0);
  EXPECT_EQ(importing::XPosition(w.item(2), 0, 0, *part), 0);
  EXPECT_EQ(importing::XPosition(w.item(2), 4, 0, *part), 1024);
  EXPECT_EQ(importing::XPosition(w.item(0), -2, 1024, *part), -512);
  EXPECT_EQ(importing::XPosition(dom::Node(), 4, 0, *part), 0);
  // At 12 divisions a triplet's third eighth stands at 682 (8 divisions);
  // an offset back onto it from the beat lands there, not at 1024 - 341.
  part->Divisions(12);
  EXPECT_EQ(importing::XPosition(w.item(0), -4, 1024, *part), 682 - 1024);
  EXPECT_EQ(importing::XPosition(w.item(0), 4, 341, *part), 682 - 341);
  part->Divisions(4);
  part->Divisions(0);
  EXPECT_EQ(importing::XPosition(w.item(2), 4, 0, *part), 0);
  EXPECT_EQ(importing::YPosition(w.item(3), "", *part), 24);
  EXPECT_EQ(importing::YPosition(w.item(4), "", *part), -72);
  EXPECT_EQ(importing::YPosition(w.item(5), "", *part), 29);
  EXPECT_EQ(importing::YPosition(dom::Node(), "below", *part), -180);
  EXPECT_EQ(importing::YPosition(dom::Node(), "above", *part), 36);
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  // A vertical place past the host's 16 bits costs that offset: the words
  // stand at the height of words without one.
  const std::int16_t unplaced = importing::YPosition(w.item(0), "", *part);
  part->Number(1);
  part->MeasureNumber("1");
  for (int i : {6, 7}) EXPECT_EQ(importing::YPosition(w.item(i), "", *part), unplaced) << i;
  ASSERT_EQ(log.size(), 2u) << test::LogText(log);
  EXPECT_EQ(log[0],
            "Part 1, measure 1: the vertical offset of the words is past what the host holds; it is placed at its "
            "default height");
  EXPECT_EQ(logKinds.at(log[0]), LogKind::Notice);
  // An offset before the measure's start holds the item at the start; one
  // past 32 bits is set aside and the item stands where it is written.
  log.clear();
  part->Divisions(1);
  EXPECT_EQ(importing::XPosition(w.item(0), -2, 1024, *part), -1024);
  EXPECT_EQ(importing::XPosition(w.item(0), 2000000000, 1024, *part), 0);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(),
            "Part 1, measure 1: the words whose offset places it before the measure's start stands at the start");
  EXPECT_EQ(log.back(),
            "Part 1, measure 1: the offset of the words is past what the host holds; it is placed where it is written");
  EXPECT_EQ(logKinds.at(log.back()), LogKind::Notice);
}

}  // namespace
}  // namespace trelmont
