// Loading the parts: a piano and a transposing part with chords past the
// entry's limit, tuplets, beams, cross-staff beams, an appoggiatura, rests,
// grace notes, clef changes and a pickup, compared with a golden document
// file; then the rules that a small score shows best.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "import/import_fixture.hpp"
#include "import/part_loading.hpp"
#include "import/procedures.hpp"
#include "records/tuplets.hpp"
#include "support/direction_comparer.hpp"
#include "support/golden.hpp"
#include "support/note_comparer.hpp"
#include "support/part_comparer.hpp"
#include "support/repeat_comparer.hpp"
#include "support/time_stream.hpp"

namespace trelmont {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines that differ, with their line numbers, as a reader wants them:
// "-" expected, "+" found (a plain longest-common-subsequence walk).
std::string LineDiff(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = Lines(expected), b = Lines(actual);
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::ostringstream out;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      ++i, ++j;
    } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
      out << "+" << j + 1 << ": " << b[j] << "\n";
      ++j;
    } else {
      out << "-" << i + 1 << ": " << a[i] << "\n";
      ++i;
    }
  }
  return out.str();
}

class PartLoading : public test::ImportTest {
 public:
  void loadOk(const std::string& text) {
    const Outcome o = load(text);
    ASSERT_FALSE(o.error) << o.error->description();
  }
  // Three round trips of `source`, each into a new document: the import
  // logs nothing, every written score keeps the source's notes and a sound
  // time stream, and `check` looks at each written score.
  template <class Check>
  void ThreeCleanRoundTrips(const std::string& source, Check&& check) {
    std::string text = source;
    for (int trip = 1; trip <= 3; ++trip) {
      SCOPED_TRACE("round trip " + std::to_string(trip));
      doc = host::newDocument({4, 6});
      doc.setVersion(2004);
      log.clear();
      loadOk(text);
      EXPECT_EQ(log, std::vector<std::string>{});
      auto [written, differences] = exportAndCompareNotes(source);
      ASSERT_TRUE(written);
      EXPECT_EQ(differences, "");
      EXPECT_EQ(testing_support::timeStreamError(*written), "");
      check(*written);
      text = written->xml();
    }
  }
  // A 2/4 measure of notes at 36 divisions a quarter and the tuplet records
  // it imports into (TupletTimes).
  struct TupletCase {
    std::string name;
    std::string notes;
    std::vector<std::string> expected;
  };
  // Each case imported gives its records, and exported again every note
  // keeps its duration and marks, and the stream its time.
  void expectTupletsAndTrip(const std::vector<TupletCase>& cases);
  // The score imported without a log line gives the tuplet records
  // `expected` (TupletTimes); exported again, its notes keep their
  // durations and marks and its stream its time. Answers the written score.
  std::optional<dom::Document> tripWithTuplets(const std::string& score, const std::vector<std::string>& expected);
  // The imported score exported again: its notes, time stream and note
  // onsets are the source's, in `divisions` a quarter. Answers the written
  // score.
  std::optional<dom::Document> tripExactly(const std::string& score, const std::string& divisions);

  // The frame, entry and note lines of the document file.
  std::string frames() const {
    std::string out;
    for (const std::string& line : Lines(documentFile()))
      if (line.rfind("frame ", 0) == 0 || line.rfind("  ", 0) == 0) out += line + "\n";
    return out;
  }
};

std::string OnePart(const std::string& attributes, const std::string& notes, const std::string& more = "",
                    int divisions = 2) {
  return test::Partwise("", test::ScorePart("P1"),
                        "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>" +
                            std::to_string(divisions) + "</divisions>" + attributes +
                            "</attributes>" + notes + "</measure>" + more + "</part>\n");
}

std::string Note(const std::string& pitch, int duration, const std::string& type, const std::string& more = "") {
  return "<note>" + pitch + "<duration>" + std::to_string(duration) + "</duration><voice>1</voice><type>" + type +
         "</type>" + more + "</note>";
}
std::string Pitch(const std::string& step, int octave, const std::string& alter = "") {
  return "<pitch><step>" + step + "</step>" + (alter.empty() ? "" : "<alter>" + alter + "</alter>") + "<octave>" +
         std::to_string(octave) + "</octave></pitch>";
}

TEST_F(PartLoading, GoldenScoreWithPianoAndTransposingPart) {
  doc = host::newDocument({});
  doc.setVersion(2004);
  auto converter = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
  converter->FileName(test::kImportData + "/loading.xml");
  converter->SystemIdentifier(testing_support::kDtdDir);
  const Outcome outcome = run(*converter);
  ASSERT_FALSE(outcome.error) << outcome.error->description();
  EXPECT_TRUE(outcome.answer);
  // The chord of 30 notes: the log names the notes past the 24th in one
  // line, with their count, and one message is shown for the whole import.
  EXPECT_EQ(log, std::vector<std::string>{"Skipped note in part 1, measure 2: a chord holds at most 24 notes; the "
                                          "part's 6 notes past the 24th of their chords are left out"});
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text,
            "Cannot include more than 24 notes in a chord in instrument 1, measure 2.\r\n"
            "May also occur later in the score.");

  const std::string golden = test::kImportData + "/loading.golden.txt";
  const std::string actual = documentFile();
  testing_support::UpdateGolden(golden, actual);
  const std::string diff = LineDiff(fileText(golden), actual);
  EXPECT_TRUE(diff.empty()) << "the document differs from " << golden << ":\n" << diff;
}

// The fixture without the notes of a chord past the twelfth: the host keeps
// those in a second voice of the same place, which an export writes as such.
dom::Document ChordsOfTwelve(const std::string& path) {
  dom::Document score = dom::Document::create();
  EXPECT_TRUE(score.load(path));
  int members = 0;
  for (const dom::Node& note : score.documentElement().selectNodes("//note")) {
    if (!note.selectSingleNode("chord")) {
      members = 1;
    } else if (++members > 12) {
      note.parentNode().removeChild(note);
    }
  }
  return score;
}

// The imported document exported again keeps every note the import wrote:
// pitch, duration, voice, staff and ties, note by note.
TEST_F(PartLoading, RoundTripKeepsTheNotes) {
  doc = host::newDocument({});
  doc.setVersion(2004);
  // Layers that play and space their notes, as a new document of the host
  // has them (the template's layers are cue layers from 2002 on).
  host::Document layers;
  host::readDocumentText("KestrinHostDocument 1\nversion 2004\nLayerPrefs 0 Flag=12288\nLayerPrefs 1 Flag=12288\n"
                         "LayerPrefs 2 Flag=12288\nLayerPrefs 3 Flag=12288\n",
                         layers);
  for (const auto& [key, record] : layers.records(*host::findKind("LayerPrefs")))
    doc.put(*host::findKind("LayerPrefs"), key, record);
  const dom::Document source = ChordsOfTwelve(test::kImportData + "/loading.xml");
  const std::string sourcePath = write("twelve.xml", source.xml());
  auto converter = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
  converter->FileName(sourcePath);
  converter->SystemIdentifier(testing_support::kDtdDir);
  const Outcome outcome = run(*converter);
  ASSERT_FALSE(outcome.error) << outcome.error->description();

  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  const std::string diff = testing_support::CompareNotes(source.documentElement(), written->documentElement(), 100);
  EXPECT_TRUE(diff.empty()) << diff;
}

// Stems a file leaves to the reader come back as a new document of the host
// sets its layers: where two voices of a staff hold notes (or a rest shown)
// the upper voice's stems up and the lower's down, beamed eighths included;
// a voice alone keeps the stems its notes give. A mark placed by the stem
// stays on its side. Stems the file gives, against the voices' own
// directions too, come back as given.
TEST_F(PartLoading, StemsOfVoicesAsTheLayersSetThem) {
  auto stems = [](const dom::Document& score) {
    std::string out;
    for (const dom::Node& measure : score.documentElement().selectNodes("part/measure")) {
      out += "|";
      for (const dom::Node& note : measure.selectNodes("note[pitch]"))
        out += " " + note.selectSingleNode("voice").text() + note.selectSingleNode("stem").text().substr(0, 1);
    }
    return out;
  };
  const std::string source = fileText(test::kImportData + "/other_programs/voices_without_stems.xml");
  doc = host::newDocument({});
  const Outcome o = load(source);
  ASSERT_FALSE(o.error) << o.error->description();
  std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(stems(*written),
            "| 1u 1u 1u 1u 2d 2d 2d 2d| 1u 1u 1u 1u 1u 2d 2d 2d 2d| 1u 1d 1d| 1u 1u");
  EXPECT_EQ(written->selectNodes("//staccato[@placement='above']").length(), 1);

  const std::string given = std::regex_replace(
      std::regex_replace(source, std::regex("(<voice>1</voice><type>[a-z]+</type>)"), "$1<stem>down</stem>"),
      std::regex("(<voice>2</voice><type>[a-z]+</type>)"), "$1<stem>up</stem>");
  doc = host::newDocument({});
  const Outcome again = load(given);
  ASSERT_FALSE(again.error) << again.error->description();
  written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(stems(*written),
            "| 1d 1d 1d 1d 2u 2u 2u 2u| 1d 1d 1d 1d 1d 2u 2u 2u 2u| 1d 1d 1d| 1d 1d");
}

// A piano's measures (4/4 unless `time` says otherwise, 2 divisions a
// quarter, G and F clefs) and its notes.
std::string Piano(const std::vector<std::string>& measures, const std::string& time = "4/4") {
  std::string parts = "<part id=\"P1\">";
  for (std::size_t m = 0; m < measures.size(); ++m) {
    parts += "<measure number=\"" + std::to_string(m + 1) + "\">";
    if (m == 0)
      parts += "<attributes><divisions>2</divisions><key><fifths>0</fifths></key><time><beats>" +
               time.substr(0, time.find('/')) + "</beats><beat-type>" + time.substr(time.find('/') + 1) +
               "</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
               "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    parts += measures[m] + "</measure>";
  }
  return test::Partwise("", test::ScorePart("P1"), parts + "</part>\n");
}
// A note of the piano: pitch ("C4"), duration, voice, type, staff, then its
// stem, beam and what follows them ("" for none).
std::string PianoNote(const std::string& pitch, int duration, int voice, const std::string& type, int staff,
                      const std::string& stem = "", const std::string& beam = "", const std::string& more = "") {
  return "<note>" + Pitch(pitch.substr(0, 1), std::stoi(pitch.substr(1))) +
         (duration > 0 ? "<duration>" + std::to_string(duration) + "</duration>" : std::string()) + "<voice>" +
         std::to_string(voice) + "</voice><type>" + type + "</type>" +
         (stem.empty() ? std::string() : "<stem>" + stem + "</stem>") + "<staff>" + std::to_string(staff) +
         "</staff>" + (beam.empty() ? std::string() : "<beam number=\"1\">" + beam + "</beam>") + more + "</note>";
}
std::string Backup(int duration) { return "<backup><duration>" + std::to_string(duration) + "</duration></backup>"; }

// A stem the file gives that is its layer's direction is left to the layer
// (the document keeps the layers' own stems), unless the export's stem
// rules would give the entry another: a note shown on the other staff, a
// whole note, a grace note or the note of a beam group whose stem another
// entry sets gets its stem fixed. Every given stem comes back as given, and
// every mark on its side.
TEST_F(PartLoading, GivenStemsComeBackAsGiven) {
  const std::string up = "<notations><fermata type=\"upright\"/><articulations><tenuto placement=\"above\"/>"
                         "</articulations></notations>";
  const std::string down = "<notations><fermata type=\"inverted\"/><articulations><staccato placement=\"below\"/>"
                           "</articulations></notations>";
  const std::string staccatoBelow =
      "<notations><articulations><staccato placement=\"below\"/></articulations></notations>";
  const std::string lower = PianoNote("C3", 8, 5, "whole", 2);
  struct Case {
    const char* what;
    std::string score;
    // Per entry of the piano in document order: "F" fixed stem, "-" none.
    const char* fixed;
  };
  const std::vector<Case> cases = {
      {"eighths of voice 2 shown on the lower staff, stems down",
       Piano({PianoNote("E5", 4, 1, "half", 1, "up") + PianoNote("F5", 4, 1, "half", 1, "up") + Backup(8) +
              PianoNote("C4", 1, 2, "eighth", 2, "down", "begin", staccatoBelow) +
              PianoNote("B3", 1, 2, "eighth", 2, "down", "continue") +
              PianoNote("A3", 1, 2, "eighth", 2, "down", "continue") +
              PianoNote("G3", 1, 2, "eighth", 2, "down", "end") + "<note><rest/><duration>4</duration><voice>2</voice>"
              "<type>half</type><staff>1</staff></note>" + Backup(8) + lower}),
       "--FFFF--"},
      {"the same eighths on their own staff are left to the layer",
       Piano({PianoNote("E5", 4, 1, "half", 1, "up") + PianoNote("F5", 4, 1, "half", 1, "up") + Backup(8) +
              PianoNote("C4", 1, 2, "eighth", 1, "down", "begin") +
              PianoNote("B3", 1, 2, "eighth", 1, "down", "continue") +
              PianoNote("A3", 1, 2, "eighth", 1, "down", "continue") +
              PianoNote("G3", 1, 2, "eighth", 1, "down", "end") +
              "<note><rest/><duration>4</duration><voice>2</voice><type>half</type><staff>1</staff></note>" +
              Backup(8) + lower}),
       "--------"},
      {"whole notes of two voices with fermatas and stems",
       Piano({PianoNote("E5", 8, 1, "whole", 1, "up", "", up) + Backup(8) +
              PianoNote("E4", 8, 2, "whole", 1, "down", "", down) + Backup(8) + lower}),
       "FF-"},
      {"whole notes without stems keep their marks' sides",
       Piano({PianoNote("E5", 8, 1, "whole", 1, "", "", up) + Backup(8) +
              PianoNote("E4", 8, 2, "whole", 1, "", "", down) + Backup(8) + lower}),
       "---"},
      {"breves of two voices", Piano({PianoNote("C5", 16, 1, "breve", 1, "", "", up) + Backup(16) +
                                      PianoNote("C4", 16, 2, "breve", 1, "", "", down) + Backup(16) +
                                      PianoNote("C3", 16, 5, "breve", 2)},
                                     "4/2"),
       "---"},
      // The group's first stem (fixed down) reaches the second note, whose
      // own stem is fixed and reaches the third; the grace note after a
      // lone eighth stemmed down gets its own.
      {"a group that a fixed stem begins, then a grace note",
       Piano({PianoNote("G4", 1, 1, "eighth", 1, "down", "begin") +
              PianoNote("A4", 1, 1, "eighth", 1, "up", "continue") +
              PianoNote("B4", 1, 1, "eighth", 1, "up", "end") + PianoNote("C5", 1, 1, "eighth", 1, "down") +
              "<note><grace/>" + PianoNote("E5", 0, 1, "eighth", 1, "up").substr(6) +
              PianoNote("D5", 4, 1, "half", 1, "up") + Backup(8) + PianoNote("C4", 8, 2, "whole", 1, "down") +
              Backup(8) + lower}),
       "FF-FF-F-"},
      {"a group that a rest begins",
       Piano({PianoNote("E5", 8, 1, "whole", 1) + Backup(8) +
              "<note><rest/><duration>1</duration><voice>2</voice><type>eighth</type><staff>1</staff>"
              "<beam number=\"1\">begin</beam></note>" +
              PianoNote("C4", 1, 2, "eighth", 1, "down", "continue", staccatoBelow) +
              PianoNote("D4", 1, 2, "eighth", 1, "down", "continue") +
              PianoNote("E4", 1, 2, "eighth", 1, "down", "end") +
              PianoNote("F4", 4, 2, "half", 1, "down") + Backup(8) + lower}),
       // The rest gives the group the direction of its notes (up): the first
       // note's stem is fixed, and the rest of the group follows it.
       "--F----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc = host::newDocument({});
    const Outcome o = load(c.score);
    ASSERT_FALSE(o.error) << o.error->description();
    std::string fixed;
    static const std::regex kEntry("^  entry \\d+ Dura=\\d+ Ef=(-?\\d+)");
    for (const std::string& line : Lines(frames())) {
      std::smatch m;
      if (std::regex_search(line, m, kEntry)) fixed += (std::stol(m[1]) & 0x100) ? "F" : "-";
    }
    EXPECT_EQ(fixed, c.fixed);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    dom::Document source = dom::Document::create();
    source.validateOnParse = false;
    ASSERT_TRUE(source.loadXML(c.score.substr(c.score.find("<score-partwise"))));
    EXPECT_EQ(testing_support::CompareStems(source.documentElement(), written->documentElement()), "");
    EXPECT_EQ(testing_support::CompareNotes(source.documentElement(), written->documentElement(), 12, true), "");
  }
}

// A stem of none has no form the host holds: the note keeps the stem its
// rules give, and the log says so once a part, with every measure.
TEST_F(PartLoading, AStemOfNoneIsNamedOnceAPart) {
  doc = host::newDocument({});
  const Outcome o = load(OnePart("<time><beats>2</beats><beat-type>4</beat-type></time>",
                                 Note(Pitch("B", 4), 2, "quarter", "<stem>none</stem>") +
                                     Note(Pitch("B", 4), 2, "quarter", "<stem>none</stem>")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1: the part's 2 notes and chords without a stem (stem "
                                          "none) are held with the stems the host gives them"});
}

// Key of G: positions count from the tonic G4, alterations against F sharp.
TEST_F(PartLoading, PitchesAgainstTheKey) {
  const Outcome o = load(OnePart("<key><fifths>1</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time>",
                                 Note(Pitch("F", 5, "1"), 1, "eighth") + Note(Pitch("F", 5), 1, "eighth") +
                                     Note(Pitch("B", 3, "-1"), 1, "eighth") + Note(Pitch("C", 4, "1.5"), 1, "eighth") +
                                     Note(Pitch("E", 4, "-0.5"), 4, "half")));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::string f = frames();
  for (const char* line : {"    note Tcd=6 NoteID=1 Flag=-2147483648\n",
                           "    note Tcd=6 Alteration=-1 NoteID=1 Flag=-2147483648\n",
                           "    note Tcd=-5 Alteration=-1 NoteID=1 Flag=-2147483648\n",
                           "    note Tcd=-4 Alteration=2 NoteID=1 Flag=-2147483648\n",
                           "    note Tcd=-2 NoteID=1 Flag=-2147483648\n"})
    EXPECT_NE(f.find(line), std::string::npos) << line << "in\n" << f;
  // a file without beams from another program leaves the beaming to the host
  for (const std::string& line : Lines(f))
    if (line.rfind("  entry", 0) == 0) {
      EXPECT_EQ(std::stoi(line.substr(line.find("Ef=") + 3)) & 0x0800, 0) << line;
    }
}

// A grace rest that steals time has no note to time: nothing is written for
// it, and the note after it plays as written.
TEST_F(PartLoading, GraceRestWithStealTimeWritesNoTiming) {
  const Outcome o =
      load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>",
                   "<note><grace steal-time-following=\"50\"/><rest/><voice>1</voice><type>eighth</type></note>" +
                       Note(Pitch("C", 5), 8, "whole")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(records("PerformanceData").empty());
  EXPECT_NE(frames().find("NumNotes=1"), std::string::npos);
}

// Grace notes before one note each play their own share of its time, one
// after another: each starts where the one before it ends, a grace chord's
// notes alike, and the note starts after them all. A grace note without a
// steal of its own takes nothing; one with nothing after it to steal from
// is named in the log.
TEST_F(PartLoading, GraceNotesEachStealTheirShare) {
  const Outcome o = load(fileText(test::kImportData + "/other_programs/grace_notes_each_stealing_time.xml"));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  EXPECT_EQ(records("PerformanceData"), (std::vector<std::string>{
                                            "PerformanceData 2 0 NoteID=1 Enadd=205",  // 20% of B4
                                            "PerformanceData 3 0 NoteID=1 Stadd=205 Enadd=410",
                                            "PerformanceData 4 0 NoteID=1 Stadd=410",  // B4
                                            "PerformanceData 5 0 NoteID=1 Enadd=205",  // 10% of C5
                                            "PerformanceData 7 0 NoteID=1 Stadd=205 Enadd=410",
                                            "PerformanceData 8 0 NoteID=1 Stadd=410",  // C5
                                            "PerformanceData 9 0 NoteID=1 Enadd=256",  // the chord, 25% of E4
                                            "PerformanceData 9 1 NoteID=2 Enadd=256",
                                            "PerformanceData 10 0 NoteID=1 Stadd=256",  // E4
                                        }));

  doc = host::newDocument({4, 6});
  doc.setVersion(2004);
  const Outcome beforeARest =
      load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>",
                   "<note><grace steal-time-following=\"50\"/>" + Pitch("D", 5) +
                       "<voice>1</voice><type>eighth</type></note>" + Note("<rest/>", 8, "whole")));
  ASSERT_FALSE(beforeARest.error) << beforeARest.error->description();
  EXPECT_TRUE(records("PerformanceData").empty());
  EXPECT_EQ(log, std::vector<std::string>{
                     "Skipped steal-time-following in part 1, measure 1: no plain note follows it to take the time from"});
}

// An unpitched note without its display position stands on the middle line
// of its staff; nothing of the note before it carries over.
TEST_F(PartLoading, UnpitchedWithoutDisplayPositionTakesTheMiddleLine) {
  const std::string unpitched =
      "<unpitched><display-step>E</display-step><display-octave>5</display-octave></unpitched>";
  const std::string bare = "<unpitched/>";
  const Outcome first = load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>",
                                     Note(bare, 4, "half") + Note(bare, 4, "half")));
  ASSERT_FALSE(first.error) << first.error->description();
  const std::string alone = frames();
  doc = host::newDocument({4, 6});
  doc.setVersion(2004);
  const Outcome second = load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>",
                                      Note(unpitched, 4, "half") + Note(bare, 4, "half")));
  ASSERT_FALSE(second.error) << second.error->description();
  const std::vector<std::string> a = Lines(alone);
  std::vector<std::string> b;
  for (const std::string& line : Lines(frames()))
    if (line.rfind("    note", 0) == 0) b.push_back(line);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NE(b[0], b[1]);
  // the bare note reads the same after a placed note as alone
  EXPECT_NE(alone.find(b[1]), std::string::npos) << alone;
}

// A clef for a staff the part lacks is left out with a log line; the import
// goes on.
TEST_F(PartLoading, ClefOfAMissingStaffIsSkipped) {
  const Outcome o = load(OnePart(
      "<time><beats>4</beats><beat-type>4</beat-type></time><staves>2</staves>"
      "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"3\"><sign>F</sign><line>4</line></clef>",
      Note(Pitch("C", 5), 8, "whole", "<staff>1</staff>")));
  ASSERT_FALSE(o.error) << o.error->description();
  bool logged = false;
  for (const std::string& line : log)
    logged = logged || line.find("Skipped clef in part 1, measure 1: cannot use staff 3 on 2 staff part in staff "
                                 "slot 1") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(records("Gfhold")[0], "Gfhold 1 1 Frame=[1]");
}

// The clefs of staff `staff` of the written part `part`, in order, each as
// "<measure>@<time> <sign><line>", its time in quarters from the measure's
// start ("7/2" for three and a half), whatever divisions the part counts.
std::vector<std::string> ClefsOfStaff(const dom::Document& written, int part, const std::string& staff) {
  std::vector<std::string> clefs;
  const dom::Node p = written.documentElement().selectNodes("part").item(part - 1);
  long divisions = 1;
  for (const dom::Node& measure : p.selectNodes("measure")) {
    long time = 0;
    for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
      const std::string name = n.nodeName();
      const dom::Node duration = n.selectSingleNode("duration");
      if (name == "note" && duration && !n.selectSingleNode("chord")) time += std::stol(duration.text());
      if (name == "forward") time += std::stol(duration.text());
      if (name == "backup") time -= std::stol(duration.text());
      if (name != "attributes") continue;
      if (const dom::Node d = n.selectSingleNode("divisions")) divisions = std::stol(d.text());
      const long common = std::gcd(time, divisions);
      const std::string quarters = std::to_string(time / common) +
                                   (divisions / common == 1 ? "" : "/" + std::to_string(divisions / common));
      for (const dom::Node& clef : n.selectNodes("clef"))
        if (clef.getAttribute("number").value_or("1") == staff)
          clefs.push_back(measure.getAttribute("number").value_or("") + "@" + quarters + " " +
                          clef.selectSingleNode("sign").text() + clef.selectSingleNode("line").text());
    }
  }
  return clefs;
}

// A staff's clef at a measure's start followed there by a change after the
// barline, as MuseScore writes it (the opening clef of the score, or the
// clef in force at a section's start), keeps both: the change is the first
// of the measure's clef list, at its start, and the notes are read in it.
// So is a change written after the last note of the measure before, which
// the host holds at the next measure's start, followed there by another.
TEST_F(PartLoading, AClefChangeAfterTheBarlineKeepsTheClefBeforeIt) {
  loadOk(fileText(test::kImportData + "/other_programs/clef_changes_after_the_barline.xml"));
  EXPECT_EQ(log, std::vector<std::string>{});
  auto [written, differences] =
      exportAndCompareNotes(fileText(test::kImportData + "/other_programs/clef_changes_after_the_barline.xml"));
  ASSERT_TRUE(written);
  EXPECT_EQ(differences, "");
  EXPECT_EQ(ClefsOfStaff(*written, 2, "2"), (std::vector<std::string>{"1@0 F4", "1@0 G2", "3@0 F4"}));
  EXPECT_EQ(ClefsOfStaff(*written, 2, "1"), (std::vector<std::string>{"1@0 G2"}));

  doc = host::newDocument({4, 6});
  doc.setVersion(2004);
  loadOk(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef>",
                 Note(Pitch("C", 5), 8, "whole") + "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>",
                 "<measure number=\"2\"><attributes><clef after-barline=\"yes\"><sign>C</sign><line>3</line>"
                 "</clef></attributes>" + Note(Pitch("C", 4), 8, "whole") + "</measure>"));
  written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(ClefsOfStaff(*written, 1, "1"), (std::vector<std::string>{"1@0 G2", "2@0 F4", "2@0 C3"}));
}

// The notes of staff `staff` of the written part `part`, measure by measure
// ("|" before each), each as its pitch (or "rest") and the clef it is read
// in: the staff's last clef at or before its time, written before it or
// after it in the measure's stream; but a grace note, which takes no time,
// reads a clef of its time only where the clef is written before it.
std::string NotesInTheirClefs(const dom::Document& written, int part, const std::string& staff) {
  std::string out, clef = "?";
  const dom::Node p = written.documentElement().selectNodes("part").item(part - 1);
  for (const dom::Node& measure : p.selectNodes("measure")) {
    // time, 0 clef or grace note (in the stream's order) / 1 note, whether a
    // clef, text
    std::vector<std::tuple<long, int, bool, std::string>> events;
    long time = 0;
    for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
      const std::string name = n.nodeName();
      const dom::Node duration = n.selectSingleNode("duration");
      if (name == "note" && !n.selectSingleNode("chord")) {
        if (n.selectSingleNode("staff").text() == staff) {
          const dom::Node pitch = n.selectSingleNode("pitch");
          events.emplace_back(time, n.selectSingleNode("grace") ? 0 : 1, false,
                              pitch ? pitch.selectSingleNode("step").text() + pitch.selectSingleNode("octave").text()
                                    : std::string("rest"));
        }
        if (duration) time += std::stol(duration.text());
      }
      if (name == "forward") time += std::stol(duration.text());
      if (name == "backup") time -= std::stol(duration.text());
      if (name == "attributes")
        for (const dom::Node& c : n.selectNodes("clef"))
          if (c.getAttribute("number").value_or("1") == staff)
            events.emplace_back(time, 0, true, c.selectSingleNode("sign").text() + c.selectSingleNode("line").text());
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
      return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    out += "|";
    for (const auto& [at, kind, isClef, text] : events) {
      if (isClef)
        clef = text;
      else
        out += " " + text + ":" + clef;
    }
  }
  return out;
}

// A clef change inside an entry of the voice written first (a half rest, a
// whole note) is written at its own time, where the other voice's note
// stands, so that note and the ones after it are read in the new clef; it
// reads back at that time, through two round trips.
TEST_F(PartLoading, AClefChangeInsideAnEntryIsWrittenAtItsTime) {
  const std::string source =
      fileText(test::kImportData + "/other_programs/clef_changes_inside_an_entry_of_another_voice.xml");
  loadOk(source);
  EXPECT_EQ(log, std::vector<std::string>{});
  auto [written, differences] = exportAndCompareNotes(source);
  ASSERT_TRUE(written);
  EXPECT_EQ(differences, "");
  const std::vector<std::string> clefs{"1@0 F4", "1@1 G2", "2@1 F4", "2@2 G2"};
  const std::string notes =
      "| rest:F4 rest:F4 C4:G2 G4:G2 D4:G2 A4:G2 rest:G2| G4:G2 C4:G2 B3:F4 E4:G2 F4:G2";
  EXPECT_EQ(ClefsOfStaff(*written, 1, "2"), clefs);
  EXPECT_EQ(NotesInTheirClefs(*written, 1, "2"), notes);
  EXPECT_EQ(testing_support::timeStreamError(*written), "");

  doc = host::newDocument();
  loadOk(written->xml());
  EXPECT_EQ(log, std::vector<std::string>{});
  written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(ClefsOfStaff(*written, 1, "2"), clefs);
  EXPECT_EQ(NotesInTheirClefs(*written, 1, "2"), notes);
}

// A clef change stands where the score puts it on every staff: at the
// notes of the other hand's voice crossing onto the staff (before the
// staff's own next note, or with none of its own after them), and where no
// note starts after it in its measure, at its own time. Every note of both
// staves is read in the clef the source shows it in, and the clefs keep
// their places through three round trips.
TEST_F(PartLoading, AClefChangeStandsWhereTheScorePutsItOnEveryStaff) {
  const std::string source =
      fileText(test::kImportData + "/other_programs/clef_changes_where_a_voice_crosses_in.xml");
  dom::Document score = dom::Document::create();
  ASSERT_TRUE(score.loadXML(source));
  const std::map<std::string, std::vector<std::string>> clefs{
      {"1", {"1@0 G2", "4@2 F4", "5@0 G2"}},
      {"2", {"1@0 F4", "1@2 G2", "2@2 F4", "3@7/2 G2", "5@0 F4"}}};
  const std::map<std::string, std::string> notes{
      {"1", "| C5:G2 D5:G2| E5:G2| G5:G2| A5:G2 D3:F4 E3:F4| C5:G2"},
      {"2", "| C3:F4 G4:G2 A4:G2 E4:G2| B3:F4 A3:F4| C3:F4 B2:F4| C4:G2| C3:F4"}};
  for (const auto& [staff, expected] : clefs) {
    EXPECT_EQ(ClefsOfStaff(score, 1, staff), expected) << staff;
    EXPECT_EQ(NotesInTheirClefs(score, 1, staff), notes.at(staff)) << staff;
  }

  ThreeCleanRoundTrips(source, [&](const dom::Document& written) {
    for (const auto& [staff, expected] : clefs) {
      EXPECT_EQ(ClefsOfStaff(written, 1, staff), expected) << staff;
      EXPECT_EQ(NotesInTheirClefs(written, 1, staff), notes.at(staff)) << staff;
    }
  });
}

// A clef at or past the measure's length stays in its measure, before the
// note of its staff that follows it: a piano written in a meter of its own
// whose measures run past the voice's, and a flourish of grace notes at a
// measure's end in the clef written before them. Where no note of its staff
// follows it (after the last note, after the grace notes) it is the next
// measure's. Every note of every staff is read in the clef the source shows
// it in, through three round trips.
TEST_F(PartLoading, AClefAtTheMeasureEndStaysBeforeTheNoteOfItsStaffAfterIt) {
  struct Case {
    std::string file;
    int part;
    std::map<std::string, std::vector<std::string>> clefs;  // as written, by staff
    std::map<std::string, std::string> notes;  // as the source shows them, by staff
  };
  const std::vector<Case> cases{
      {"clef_changes_in_a_staff_of_its_own_meter.xml",
       2,
       {{"1", {"1@0 G2", "2@7/2 F4"}}, {"2", {"1@0 F4", "1@3 G2", "2@3 F4", "3@0 G2"}}},
       {{"1", "| E5:G2 D5:G2 C5:G2| C5:G2 G4:G2 B3:F4 A3:F4| D3:F4 C3:F4 B2:F4"},
        {"2", "| C3:F4 D3:F4 E4:G2 F4:G2 G4:G2| C4:G2 rest:G2 B2:F4| C4:G2 E4:G2 G4:G2"}}},
      {"clef_change_before_grace_notes_at_a_measure_end.xml",
       1,
       {{"1", {"1@0 G2"}}, {"2", {"1@0 F4", "1@3 G2", "3@0 F4"}}},
       {{"1", "| C5:G2| D5:G2| E5:G2"}, {"2", "| C3:F4 D3:F4 E4:G2 F4:G2| G4:G2 A4:G2 B4:G2| C3:F4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string source = fileText(test::kImportData + "/other_programs/" + c.file);
    dom::Document score = dom::Document::create();
    ASSERT_TRUE(score.loadXML(source));
    for (const auto& [staff, expected] : c.notes) EXPECT_EQ(NotesInTheirClefs(score, c.part, staff), expected) << staff;

    ThreeCleanRoundTrips(source, [&](const dom::Document& written) {
      for (const auto& [staff, expected] : c.clefs) {
        EXPECT_EQ(ClefsOfStaff(written, c.part, staff), expected) << staff;
        EXPECT_EQ(NotesInTheirClefs(written, c.part, staff), c.notes.at(staff)) << staff;
      }
    });
  }
}

// Where the host holds a clef written at a 4/4 measure's length: in the
// next measure's cell where no note of its staff follows it, in its own
// measure's list (one EDU before its time) where a grace note does, and in
// its own list too in the document's last measure.
TEST_F(PartLoading, AClefAtTheMeasureLengthGoesToTheNextMeasureOnlyWhereNoNoteFollowsIt) {
  const std::string whole = Note(Pitch("C", 5), 8, "whole");
  const std::string bass = "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>";
  const std::string grace = "<note><grace/>" + Pitch("D", 4) + "<voice>1</voice><type>eighth</type></note>";
  const std::string measure2 = "<measure number=\"2\">" + Note(Pitch("E", 3), 8, "whole") + "</measure>";
  struct Case {
    std::string name, notes, more;
    std::vector<std::string> cells, lists;
  };
  const std::vector<Case> cases{
      {"after the last note", whole + bass, measure2, {"Gfhold 1 1 Frame=[1]", "Gfhold 1 2 Clef=3 Frame=[2]"}, {}},
      {"before grace notes at the measure's end", whole + bass + grace + grace, measure2,
       {"Gfhold 1 1 Clef=1 Flag=1024 Frame=[1]", "Gfhold 1 2 Clef=3 Frame=[2]"},
       {"ClefElement 1 0 Percent=75", "ClefElement 1 1 Clef=3 ClefEdu=4095 Percent=75"}},
      {"after grace notes at the measure's end", whole + grace + bass, measure2,
       {"Gfhold 1 1 Frame=[1]", "Gfhold 1 2 Clef=3 Frame=[2]"}, {}},
      {"after the last note of the last measure", whole + bass, "", {"Gfhold 1 1 Clef=1 Flag=1024 Frame=[1]"},
       {"ClefElement 1 0 Percent=75", "ClefElement 1 1 Clef=3 ClefEdu=4095 Percent=75"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    log.clear();
    loadOk(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef>",
                   c.notes, c.more));
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_EQ(records("Gfhold"), c.cells);
    EXPECT_EQ(records("ClefElement"), c.lists);
  }
}

// The host holds one duration a chord: a chord note of another length takes
// the chord's, which the log names with part and measure; a chord whose
// notes agree logs nothing.
TEST_F(PartLoading, AChordNoteOfAnotherLengthIsNamed) {
  const Outcome o = load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>",
                                 Note(Pitch("C", 4), 4, "half") + "<note><chord/>" + Pitch("E", 4) +
                                     "<duration>2</duration><voice>1</voice><type>quarter</type></note>" +
                                     Note(Pitch("G", 4), 4, "half") + "<note><chord/>" + Pitch("B", 4) +
                                     "<duration>4</duration><voice>1</voice><type>half</type></note>"));
  ASSERT_FALSE(o.error) << o.error->description();
  std::vector<std::string> named;
  for (const std::string& line : log)
    if (line.find("chord note") != std::string::npos) named.push_back(line.substr(line.find("Part ")));
  EXPECT_EQ(named, std::vector<std::string>{"Part 1, measure 1: a chord note of duration 2 takes the chord's 4"});
}

// A cue note without duration takes no time (MuseData writes an invisible
// rest after it for the time): it is held as a grace note, and the notes
// after it keep their places.
TEST_F(PartLoading, ACueNoteWithoutDurationTakesNoTime) {
  const Outcome o = load(OnePart("<time><beats>2</beats><beat-type>4</beat-type></time>",
                                 Note(Pitch("C", 5), 2, "quarter") + "<note><cue/>" + Pitch("E", 5) +
                                     "<voice>1</voice><type>quarter</type></note>"
                                     "<forward><duration>2</duration><voice>1</voice></forward>",
                                 "<measure number=\"2\">" + Note(Pitch("D", 5), 4, "half") + "</measure>"));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::optional<dom::Document> back = exportAgain();
  ASSERT_TRUE(back);
  std::string notes;
  for (const dom::Node& note : back->selectNodes("//measure[1]/note | //measure[1]/forward"))
    notes += (note.nodeName() == "forward"       ? std::string("forward")
              : note.selectSingleNode("grace") ? "grace " + note.selectSingleNode("pitch/step").text()
              : note.selectSingleNode("rest")  ? std::string("rest")
                                               : note.selectSingleNode("pitch/step").text()) +
             " ";
  EXPECT_TRUE(notes == "C grace E rest " || notes == "C grace E forward ") << notes;
  EXPECT_EQ(testing_support::timeStreamError(*back), "");
}

// A note whose staff the part lacks (above its staves, or 0) keeps its pitch
// and time on the part's staves; the number is logged and the import goes on.
TEST_F(PartLoading, NoteOnAMissingStaffIsKept) {
  for (const std::string staff : {"3", "0", "70000"}) {
    SCOPED_TRACE(staff);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    log.clear();
    const Outcome o = load(OnePart("<time><beats>2</beats><beat-type>4</beat-type></time><staves>2</staves>",
                                   Note(Pitch("C", 5), 2, "quarter", "<staff>1</staff>") +
                                       Note(Pitch("D", 5), 2, "quarter", "<staff>" + staff + "</staff>")));
    ASSERT_FALSE(o.error) << o.error->description();
    bool logged = false;
    for (const std::string& line : log)
      logged = logged || line.find("Skipped staff of note in part 1, measure 1: cannot use staff " + staff +
                                   " on 2 staff part: staff ignored") != std::string::npos;
    EXPECT_TRUE(logged);
    int notes = 0;
    for (const std::string& line : Lines(frames())) notes += line.rfind("    note", 0) == 0;
    EXPECT_EQ(notes, 2) << frames();
  }
}

// A later part with more measures than the first fits the run's tables; its
// extra measure is loaded too.
TEST_F(PartLoading, LaterPartWithMoreMeasures) {
  const std::string first = "<measure number=\"1\"><attributes><divisions>2</divisions></attributes>" +
                            Note(Pitch("C", 5), 8, "whole") + "</measure>";
  const std::string score = test::Partwise(
      "", test::ScorePart("P1") + test::ScorePart("P2"),
      "<part id=\"P1\">" + first + "</part>\n<part id=\"P2\">" + first + "<measure number=\"2\">" +
          Note(Pitch("D", 5), 8, "whole") + "</measure></part>\n");
  doc = host::newDocument({2, 2});
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description() << "\n" << (log.empty() ? "" : log.back());
  int notes = 0;
  for (const std::string& line : Lines(frames())) notes += line.rfind("    note", 0) == 0;
  EXPECT_EQ(notes, 3) << frames();
}

// A failure inside a measure names the part and the measure's number.
TEST_F(PartLoading, FailureNamesPartAndMeasureNumber) {
  const std::string score = test::Partwise(
      "", test::ScorePart("P1") + test::ScorePart("P2"),
      "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>2</divisions></attributes>" +
          Note(Pitch("C", 5), 8, "whole") + "</measure></part>\n" +
          "<part id=\"P2\"><measure number=\"1\"><attributes><divisions>2</divisions></attributes>" +
          Note(Pitch("C", 5), 8, "whole") + "</measure><measure number=\"3a\"><attributes><divisions>x</divisions>" +
          "</attributes>" + Note(Pitch("C", 5), 8, "whole") + "</measure></part>\n");
  doc = host::newDocument({2, 2});
  const Outcome o = load(score);
  ASSERT_TRUE(o.error);
  // the event assignment meets the divisions first
  EXPECT_EQ(o.error->number(), static_cast<std::int32_t>(0x800404FC));
  EXPECT_EQ(o.error->description(),
            "Error while importing Quavrel file at part 2 measure 3a:\r\n"
            "Non-numeric divisions value \"x\" in staff slot 2, measure 3a");
  bool logged = false;
  for (const std::string& line : log)
    logged = logged || line.find("Non-numeric divisions value \"x\" in staff slot 2, measure 3a") != std::string::npos;
  EXPECT_TRUE(logged);
}

// What the loading hands over reaches the other concerns; a failure of
// theirs stops the import at the measure, named in the message, and the
// measure's frames are given back unsaved.
TEST_F(PartLoading, FailureInAHandedOverDirection) {
  struct Failing : importing::Handoffs {
    void LoadScoreExpression(importing::Run&, const dom::Node& element, const dom::Node&, std::int16_t,
                             std::int32_t start, const std::string& placement, std::int32_t, XmlPart&) override {
      seen.push_back(element.tagName() + " at " + std::to_string(start) + " " + placement);
      rt::raiseRuntime(rt::err::InvalidCall);
    }
    std::vector<std::string>& seen;
    explicit Failing(std::vector<std::string>& s) : seen(s) {}
  };
  struct Steps : importing::Steps {
    void LoadPart(importing::Run& run, std::int16_t part) override {
      run.Later = std::make_unique<Failing>(seen);
      importing::LoadPart(run, part);
    }
    std::vector<std::string> seen;
  };
  const std::string direction =
      "<direction placement=\"below\"><direction-type><dynamics><p/></dynamics></direction-type></direction>";
  auto failing = std::make_unique<Steps>();
  Steps& s = *failing;
  auto c = std::make_unique<FromXml>(std::move(failing), test::FixedToday);
  c->FileName(write("score.xml", OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>",
                                          Note(Pitch("C", 5), 8, "whole"),
                                          "<measure number=\"2\">" + Note(Pitch("D", 5), 4, "half") + direction +
                                              Note(Pitch("E", 5), 4, "half") + "</measure>")));
  c->SystemIdentifier(testing_support::kDtdDir);
  const Outcome o = run(*c);
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->number(), importing::kLoadMeasureFailed);
  // The message names the element and the reason that the log holds.
  EXPECT_EQ(o.error->description(),
            "Error while importing Quavrel file at part 1 measure 2:\r\n"
            "FromXml LoadMeasure error 5 in instrument 1, measure 2 in direction element: \r\n"
            "Invalid procedure call or argument");
  EXPECT_EQ(s.seen, std::vector<std::string>{"dynamics at 2048 below"});
  bool logged = false;
  for (const std::string& line : log)
    logged = logged || line.find("FromXml LoadMeasure error 5 in instrument 1, measure 2 in direction element:") !=
                           std::string::npos;
  EXPECT_TRUE(logged);
  // measure 1 stays; of measure 2 nothing was saved after its first entry
  const std::string f = frames();
  EXPECT_NE(f.find("Tcd=7"), std::string::npos) << f;
  EXPECT_NE(f.find("Tcd=8"), std::string::npos) << f;
  EXPECT_EQ(f.find("Tcd=9"), std::string::npos) << f;
}

// The user's cancel after a measure ends the import quietly; what was loaded
// stays.
TEST_F(PartLoading, CancelAfterAMeasure) {
  progress = std::make_shared<host::ScriptedProgress>(4);
  services.setProgressListener(progress);
  const Outcome o = load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>",
                                 Note(Pitch("C", 5), 8, "whole"),
                                 "<measure number=\"2\">" + Note(Pitch("D", 5), 8, "whole") + "</measure>"));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(o.answer);
  EXPECT_TRUE(boxes->calls().empty());
  ASSERT_FALSE(progress->ends.empty());
  EXPECT_TRUE(progress->ends.back());
  EXPECT_NE(frames().find("entry"), std::string::npos);
}

// Tuplet records from the document's tuplet defaults: number, bracket shape
// and side as the start element asks; a start that shows neither number nor
// bracket is marked written (0x4000), so that the export writes it back.
TEST_F(PartLoading, TupletShapesFromTheStartElement) {
  struct Case {
    std::string start;  // attributes of the tuplet start ("" for no element)
    std::string stem;
    bool beamed;
    std::string expected;  // the Tuplet record's fields after the values
  };
  const Case cases[] = {
      {"show-number=\"none\" bracket=\"no\"", "up", true, "TupOffY=12 Flag=16400 LeftHookLen=20"},
      {"show-number=\"both\" bracket=\"yes\"", "up", true, "TupOffY=12 Flag=8210 LeftHookLen=20"},
      // without a stem element the default stem counts
      {"placement=\"below\"", "", false, "TupOffY=-162 Flag=-24575 LeftHookLen=-20"},
      {"placement=\"below\"", "up", false, "TupOffY=-162 Flag=-24575 LeftHookLen=-20"},
      {"", "up", true, "TupOffY=12 Flag=16 LeftHookLen=20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    host::Document extra;
    host::readDocumentText("KestrinHostDocument 1\nversion 2004\nSettings56 -2 0 TupOffY=12 LeftHookLen=20\n", extra);
    for (const host::KindSpec& kind : host::recordKinds())
      for (const auto& [key, record] : extra.records(kind)) doc.put(kind, key, record);
    const std::string tm =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    const std::string stem = c.stem.empty() ? "" : "<stem>" + c.stem + "</stem>";
    auto beam = [&](const std::string& b) { return c.beamed ? "<beam number=\"1\">" + b + "</beam>" : std::string(); };
    const std::string start = c.start.empty() ? "" : "<notations><tuplet type=\"start\" " + c.start + "/></notations>";
    std::string notes = Note(Pitch("C", 5), 2, "eighth", tm + stem + beam("begin") + start) +
                        Note(Pitch("D", 5), 2, "eighth", tm + stem + beam("continue")) +
                        Note(Pitch("E", 5), 2, "eighth", tm + stem + beam("end")) +
                        Note(Pitch("C", 5), 18, "half", "<dot/>");
    const Outcome o = load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>", notes, "", 6));
    ASSERT_FALSE(o.error) << o.error->description();
    const std::vector<std::string> tuplets = records("Tuplet");
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(tuplets[0].substr(tuplets[0].find("Tupnum")),
              "Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2 " + c.expected);
  }
}

// Each tuplet record names its last entry (its position in the frame from
// 0), where the export writes the tuplet's stop, however the tuplet ends. A
// tuplet inside a tuplet, whose notes the format writes with the product of
// both ratios, becomes tuplets one after the other, each note under its own
// ratio, so no note changes its time.
TEST_F(PartLoading, TupletsKnowTheirLastEntry) {
  const auto tm = [](int actual, int normal) {
    return "<time-modification><actual-notes>" + std::to_string(actual) + "</actual-notes><normal-notes>" +
           std::to_string(normal) + "</normal-notes></time-modification>";
  };
  struct Case {
    std::string name;
    std::string notes;                  // a 2/4 measure, 36 divisions a quarter
    std::vector<std::string> expected;  // the Tuplet records after the key (EndEnt 0 is not listed)
  };
  const std::string start = "<notations><tuplet type=\"start\"/></notations>";
  const Case cases[] = {
      {"after two plain notes",
       Note(Pitch("C", 5), 18, "eighth", "") + Note(Pitch("D", 5), 18, "eighth", "") +
           Note(Pitch("E", 5), 12, "eighth", tm(3, 2) + start) + Note(Pitch("F", 5), 12, "eighth", tm(3, 2)) +
           Note(Pitch("G", 5), 12, "eighth", tm(3, 2)),
       {"Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=4"}},
      {"ended by a plain note, halved",
       Note(Pitch("C", 5), 24, "quarter", tm(3, 2) + start) + Note(Pitch("D", 5), 12, "eighth", tm(3, 2)) +
           Note(Pitch("E", 5), 36, "quarter", ""),
       {"Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1"}},
      {"open at the end of the measure",
       Note(Pitch("C", 5), 36, "quarter", "") + Note(Pitch("D", 5), 24, "quarter", tm(3, 2) + start) +
           Note(Pitch("E", 5), 12, "eighth", tm(3, 2)),
       {"Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2"}},
      {"nested",
       Note(Pitch("G", 4), 24, "quarter", tm(3, 2) + start) + Note(Pitch("A", 4), 8, "eighth", tm(9, 4) + start) +
           Note(Pitch("B", 4), 8, "eighth", tm(9, 4)) + Note(Pitch("C", 5), 8, "eighth", tm(9, 4)) +
           Note(Pitch("D", 5), 24, "quarter", tm(3, 2)),
       {"Tupnum=3 Tupsymdur=1024 Refnum=2 Refdur=1024", "Tupnum=9 Tupsymdur=512 Refnum=4 Refdur=512 EndEnt=3",
        "Tupnum=3 Tupsymdur=1024 Refnum=2 Refdur=1024 EndEnt=4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({4, 6});
    const Outcome o = load(OnePart("<time><beats>2</beats><beat-type>4</beat-type></time>", c.notes, "", 36));
    ASSERT_FALSE(o.error) << o.error->description();
    std::vector<std::string> tuplets;
    for (const std::string& t : records("Tuplet")) {
      const std::string fields = t.substr(t.find("Tupnum"));
      tuplets.push_back(fields.substr(0, fields.find(" TupOff") == std::string::npos ? fields.find(" Flag")
                                                                                      : fields.find(" TupOff")));
    }
    EXPECT_EQ(tuplets, c.expected);
  }
}

// A tuplet whose time modification contradicts its notes' durations (a
// quintuplet of triplets flattened into 15:4 where the durations give 15:8)
// keeps the durations' time: the tuplet is held at their ratio, the
// measure keeps its length, and the log says so. A triplet rounded to
// whole divisions is no contradiction.
TEST_F(PartLoading, ATupletRatioAgainstItsDurationsKeepsTheirTime) {
  const std::string score = fileText(test::kImportData + "/other_programs/tuplet_ratio_against_its_durations.xml");
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  const std::vector<std::string> tuplets = records("Tuplet");
  ASSERT_EQ(tuplets.size(), 1u);
  EXPECT_NE(tuplets[0].find("Tupnum=15 Tupsymdur=256 Refnum=8 Refdur=256 EndEnt=14"), std::string::npos) << tuplets[0];
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 1: the tuplet 15:4 disagrees with its notes' durations; "
                                           "it is held as 15:8, the time they give"}));
  const auto [written, notes] = exportAndCompareNotes(score);
  ASSERT_TRUE(written);
  EXPECT_EQ(notes, "");

  const auto tm =
      "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
      "</time-modification>";
  doc = host::newDocument({4, 6});
  log.clear();
  ASSERT_FALSE(load(OnePart("<time><beats>1</beats><beat-type>4</beat-type></time>",
                            Note(Pitch("C", 5), 85, "eighth", tm) + Note(Pitch("D", 5), 85, "eighth", tm) +
                                Note(Pitch("E", 5), 86, "eighth", tm),
                            "", 256))
                   .error);
  EXPECT_NE(records("Tuplet")[0].find("Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512"), std::string::npos);
  EXPECT_TRUE(log.empty()) << log.front();
}

// Note values the host has no symbol for keep their time through an import
// and export (they were entries of duration 0, exported as notes without
// time); a maxima, longer than any entry, is held as a long with a log line
// naming the part and measure.
TEST_F(PartLoading, ValuesWithoutASymbolKeepTheirTime) {
  doc = host::newDocument({4, 6});
  doc.setVersion(2004);
  const std::string score =
      OnePart("<time><beats>1</beats><beat-type>4</beat-type></time>",
              Note(Pitch("C", 5), 2, "512th") + Note(Pitch("D", 5), 1, "1024th") + Note(Pitch("E", 5), 1, "1024th") +
                  Note(Pitch("F", 5), 4, "256th") + Note(Pitch("G", 5), 8, "128th") + Note(Pitch("A", 5), 16, "64th") +
                  Note(Pitch("B", 5), 32, "32nd") + Note(Pitch("C", 6), 64, "16th") +
                  Note(Pitch("D", 6), 128, "eighth"),
              "<measure number=\"2\"><attributes><time><beats>32</beats><beat-type>4</beat-type></time></attributes>" +
                  Note(Pitch("C", 5), 8192, "maxima") + "</measure>",
              256);
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Part 1, measure 2: a note of 32768 EDU is longer than an entry holds; it is held as a long");
  const auto [written, notes] = exportAndCompareNotes(score);
  ASSERT_TRUE(written);
  // Measure 1 comes back note for note; the maxima as a long.
  EXPECT_EQ(notes,
            "part 1 measure 2 note 1: expected C5 32 voice 1 staff 1, got C5 16 voice 1 staff 1\n");
  EXPECT_EQ(written->documentElement().selectNodes("//note[duration = '0']").length(), 0);
}

// The notes and forwards of a written score's first measure: a rest as
// "rest", "rest*" when it is the measure's, a note by its pitch, each with
// its written value ("half." for a dotted half); a forward as "forward".
std::string FirstMeasure(const dom::Document& written) {
  std::string out;
  for (const dom::Node& n : written.documentElement().selectNodes("part/measure[1]/note | part/measure[1]/forward")) {
    out += out.empty() ? "" : ", ";
    if (n.nodeName() == "forward") {
      out += "forward";
      continue;
    }
    const dom::Node rest = n.selectSingleNode("rest");
    out += rest ? (rest.getAttribute("measure") == std::optional<std::string>("yes") ? "rest*" : "rest")
                : n.selectSingleNode("pitch/step").text() + n.selectSingleNode("pitch/octave").text();
    const dom::Node type = n.selectSingleNode("type");
    out += " " + (type ? type.text() : std::string("-")) + std::string(n.selectNodes("dot").length(), '.');
  }
  return out;
}

// A rest that lasts its measure alone in its voice is the host's measure
// rest where the file says it is the measure's: marked so
// (`measure="yes"`), typed whole (as Sibelius types a bar rest of 3/4 or
// 2/4) or without a type, beside another voice on its staff too. It comes
// back as the measure's, lasting what it lasted; a rest the file types
// otherwise keeps its value, and so does a whole rest that does not last
// its measure (a voice resting four quarters of 6/4, which then ends). A
// rest marked as the measure's that cannot be the host's keeps its value,
// and the log names it.
TEST_F(PartLoading, RestsOfTheWholeMeasure) {
  const std::string time34 = "<time><beats>3</beats><beat-type>4</beat-type></time>";
  const std::string time24 = "<time><beats>2</beats><beat-type>4</beat-type></time>";
  const std::string time44 = "<time><beats>4</beats><beat-type>4</beat-type></time>";
  const std::string time64 = "<time><beats>6</beats><beat-type>4</beat-type></time>";
  const auto rest = [](int duration, const std::string& type, int voice = 1, const std::string& attributes = "") {
    return "<note><rest" + attributes + "/><duration>" + std::to_string(duration) + "</duration><voice>" +
           std::to_string(voice) + "</voice>" + type + "</note>";
  };
  const std::string measure = " measure=\"yes\"";
  const std::string whole = "<type>whole</type>";
  const std::string dottedHalf = "<type>half</type><dot/>";
  const std::string backup = "<backup><duration>8</duration></backup>";
  const std::string held = "Part 1, measure 1: the rest marked as the measure's is held as a rest of its own value: ";
  struct Case {
    const char* name;
    std::string time, notes;
    const char* written;
    std::vector<std::string> log;
    // What the note comparer says of a rest marked as the measure's that
    // the host cannot hold so.
    std::string differences = {};
  };
  const std::vector<Case> cases = {
      {"typed whole in 3/4", time34, rest(6, whole), "rest* whole", {}},
      {"typed whole and marked in 2/4", time24, rest(4, whole, 1, measure), "rest* whole", {}},
      {"a dotted half in 3/4", time34, rest(6, dottedHalf), "rest half.", {}},
      {"a dotted half marked as the measure's", time34, rest(6, dottedHalf, 1, measure), "rest* whole", {}},
      {"without a type beside another voice", time44,
       Note(Pitch("C", 5), 8, "whole") + backup + rest(8, "", 2, measure), "C5 whole, rest* whole", {}},
      {"typed whole beside another voice in 3/4", time34,
       Note(Pitch("C", 5), 6, "half", "<dot/>") + "<backup><duration>6</duration></backup>" + rest(6, whole, 2),
       "C5 half., rest* whole", {}},
      {"a whole rest in 4/4", time44, rest(8, whole), "rest* whole", {}},
      {"a whole rest in a voice of 6/4 that ends", time64,
       Note(Pitch("C", 5), 12, "whole", "<dot/>") + "<backup><duration>12</duration></backup>" + rest(8, whole, 2),
       "C5 whole., rest whole, forward", {}},
      {"marked, lasting half the measure", time44,
       Note(Pitch("C", 5), 8, "whole") + backup + rest(4, "<type>half</type>", 2, measure), "C5 whole, rest half",
       {held + "it lasts 2048 of the measure's 4096 (1024 a quarter)"},
       "part 1 measure 1 note 2: expected the measure's rest, got a rest typed half\n"},
      {"marked, its voice holding more", time34,
       rest(2, "<type>quarter</type>", 1, measure) + Note(Pitch("D", 5), 4, "half"), "rest quarter, D5 half",
       {held + "its voice holds more than the rest"},
       "part 1 measure 1 note 1: expected the measure's rest, got a rest typed quarter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    log.clear();
    const std::string score = OnePart(c.time, c.notes);
    const Outcome o = load(score);
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_EQ(log, c.log);
    const auto [written, notes] = exportAndCompareNotes(score);
    ASSERT_TRUE(written);
    EXPECT_EQ(notes, c.differences);
    EXPECT_EQ(testing_support::timeStreamError(*written), "");
    EXPECT_EQ(FirstMeasure(*written), c.written);
  }
}

// The written value and dots of each pitched note of a written score, in
// order ("-" for a note without a type).
std::string WrittenTypes(const dom::Document& written) {
  std::string types;
  for (const dom::Node& note : written.documentElement().selectNodes("//note[pitch]")) {
    const dom::Node type = note.selectSingleNode("type");
    types += (types.empty() ? "" : " ") + (type ? type.text() : std::string("-")) +
             std::string(note.selectNodes("dot").length(), '.');
  }
  return types;
}

// A duration that says another time than its note's type is the note's
// time: imported and exported, every note keeps the time of its duration
// and no measure overflows; a note lasting a plain or dotted value comes
// back as that value, one lasting none comes back without a type.
TEST_F(PartLoading, ADurationAgainstItsTypeKeepsItsTime) {
  const std::string score = fileText(std::string(KESTRIN_TEST_DATA) + "/odd/note_duration_against_its_type.xml");
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  const auto [written, notes] = exportAndCompareNotes(score);
  ASSERT_TRUE(written);
  EXPECT_EQ(notes, "");
  EXPECT_EQ(WrittenTypes(*written), "eighth eighth half quarter - eighth. half");
}

// A tuplet that ends before its notes reach its value (the part of an outer
// tuplet around a nested one, a nested one at the end of the outer) does not
// time the plain notes after it: the host would apply its ratio until its
// value was reached, so the next note was shortened. Imported and exported
// again, every note keeps its time.
TEST_F(PartLoading, PlainNotesAfterATupletCutShortKeepTheirTime) {
  const auto tm = [](int actual, int normal, const std::string& tuplet = "") {
    return "<time-modification><actual-notes>" + std::to_string(actual) + "</actual-notes><normal-notes>" +
           std::to_string(normal) + "</normal-notes></time-modification>" +
           (tuplet.empty() ? "" : "<notations>" + tuplet + "</notations>");
  };
  const std::string start1 = "<tuplet type=\"start\" number=\"1\"/>", stop1 = "<tuplet type=\"stop\" number=\"1\"/>",
                    start2 = "<tuplet type=\"start\" number=\"2\"/>", stop2 = "<tuplet type=\"stop\" number=\"2\"/>";
  const std::string inner = Note(Pitch("A", 4), 8, "eighth", tm(9, 4, start2)) + Note(Pitch("B", 4), 8, "eighth", tm(9, 4)) +
                            Note(Pitch("C", 5), 8, "eighth", tm(9, 4, stop2));
  const std::string score = OnePart(
      "<time><beats>3</beats><beat-type>4</beat-type></time>",
      Note(Pitch("G", 4), 24, "quarter", tm(3, 2, start1)) + inner + Note(Pitch("D", 5), 24, "quarter", tm(3, 2, stop1)) +
          Note(Pitch("E", 5), 36, "quarter") + "</measure><measure number=\"2\">" +
          Note(Pitch("G", 4), 24, "quarter", tm(3, 2, start1)) + Note(Pitch("D", 5), 24, "quarter", tm(3, 2)) +
          Note(Pitch("A", 4), 8, "eighth", tm(9, 4, start2)) + Note(Pitch("B", 4), 8, "eighth", tm(9, 4)) +
          Note(Pitch("C", 5), 8, "eighth", tm(9, 4, stop2 + stop1)) + Note(Pitch("E", 5), 36, "quarter"),
      "", 36);
  doc = host::newDocument({4, 6});
  doc.setVersion(2004);
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  const auto [written, notes] = exportAndCompareNotes(score);
  ASSERT_TRUE(written);
  EXPECT_EQ(notes, "");
  // The stops are plain notes: no time modification comes back on them.
  EXPECT_EQ(written->documentElement().selectNodes("//note[not(time-modification)]").length(), 2);
}

// The tuplet records of the document: entry, ratio and last entry (where
// it is not the first), without the shape.
std::vector<std::string> TupletTimes(const std::vector<std::string>& records) {
  std::vector<std::string> out;
  for (const std::string& r : records) {
    const std::string key = r.substr(std::string("Tuplet ").size(), r.find(" 0 ") - std::string("Tuplet ").size());
    const std::string fields = r.substr(r.find("Tupnum"));
    const std::size_t end = std::min(fields.find(" Flag"), fields.find(" TupOff"));
    out.push_back(key + ": " + fields.substr(0, end));
  }
  return out;
}

std::optional<dom::Document> PartLoading::tripWithTuplets(const std::string& score,
                                                          const std::vector<std::string>& expected) {
  const Outcome o = load(score);
  if (o.error) {
    ADD_FAILURE() << o.error->description();
    return std::nullopt;
  }
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ(TupletTimes(records("Tuplet")), expected);
  std::optional<dom::Document> written = exportAgain();
  if (!written) {
    ADD_FAILURE() << "no export";
    return written;
  }
  EXPECT_EQ(testing_support::timeStreamError(*written), "");
  dom::Document source = dom::Document::create();
  EXPECT_TRUE(source.loadXML(score));
  EXPECT_EQ(testing_support::CompareNotes(source.documentElement(), written->documentElement(), 12, true), "");
  return written;
}

void PartLoading::expectTupletsAndTrip(const std::vector<TupletCase>& cases) {
  for (const TupletCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    tripWithTuplets(OnePart("<time><beats>2</beats><beat-type>4</beat-type></time>", c.notes, "", 36), c.expected);
  }
}

// A tuplet of one note, its start and stop on that note, as MuseScore writes
// a dotted quarter in the time of a quarter: two such notes in a row are two
// tuplets, each note timed by its own (the second joined the first, the
// host timed it as written, and it came back half as long again, past the
// measure's end). Exported again, every note keeps its duration and its
// tuplet's start and stop, and every measure its length.
TEST_F(PartLoading, TupletsOfOneNoteEndOnTheirNote) {
  tripWithTuplets(fileText(test::kImportData + "/other_programs/tuplets_of_one_note.xml"),
                  {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512",
                   "2: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1",
                   "3: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=4",
                   "8: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1",
                   "10: Tupnum=2 Tupsymdur=512 Refnum=3 Refdur=512",
                   "11: Tupnum=2 Tupsymdur=512 Refnum=3 Refdur=512 EndEnt=1",
                   "13: Tupnum=2 Tupsymdur=512 Refnum=3 Refdur=512"});
}

// The other ways a tuplet holds its first note alone: a note that fills its
// tuplet's value with no start or stop written, a start and a stop on a
// note that the halving repair completes, and a start and a stop on a note
// short of its tuplet's value, after which a plain note is timed as written
// and a tuplet note starts its own tuplet (and no other record). Each comes
// back with every note's duration, start and stop.
TEST_F(PartLoading, ATupletHoldingItsFirstNoteAloneEndsThere) {
  const auto tm = [](int actual, int normal, const std::string& type, const std::string& tuplets) {
    return "<time-modification><actual-notes>" + std::to_string(actual) + "</actual-notes><normal-notes>" +
           std::to_string(normal) + "</normal-notes>" + (type.empty() ? "" : "<normal-type>" + type + "</normal-type>") +
           "</time-modification>" + (tuplets.empty() ? "" : "<notations>" + tuplets + "</notations>");
  };
  const std::string alone = "<tuplet type=\"start\"/><tuplet type=\"stop\"/>";
  expectTupletsAndTrip({
      {"filling its value, nothing written",
       Note(Pitch("C", 5), 36, "quarter", "<dot/>" + tm(3, 2, "eighth", "")) +
           Note(Pitch("D", 5), 36, "quarter", "<dot/>" + tm(3, 2, "eighth", "")),
       {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512", "2: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1"}},
      {"halved",
       Note(Pitch("C", 5), 36, "half", tm(2, 1, "", alone)) + Note(Pitch("D", 5), 36, "half", tm(2, 1, "", alone)),
       {"1: Tupnum=2 Tupsymdur=1024 Refnum=1 Refdur=1024", "2: Tupnum=2 Tupsymdur=1024 Refnum=1 Refdur=1024 EndEnt=1"}},
      {"short of its value, then a plain note",
       Note(Pitch("C", 5), 24, "quarter", tm(3, 2, "eighth", alone)) + Note(Pitch("D", 5), 36, "quarter") +
           Note(Pitch("E", 5), 12, "eighth", tm(3, 2, "", alone)),
       {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512", "2: Tupnum=1 Tupsymdur=1024 Refnum=1 Refdur=1024 EndEnt=1",
        "3: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2"}},
      {"short of its value, then a triplet",
       Note(Pitch("C", 5), 24, "quarter", tm(3, 2, "eighth", alone)) +
           Note(Pitch("D", 5), 12, "eighth", tm(3, 2, "", "<tuplet type=\"start\"/>")) +
           Note(Pitch("E", 5), 12, "eighth", tm(3, 2, "", "")) +
           Note(Pitch("F", 5), 12, "eighth", tm(3, 2, "", "<tuplet type=\"stop\"/>")) +
           Note(Pitch("G", 5), 12, "eighth", tm(3, 2, "", alone)),
       {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512", "2: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=3",
        "5: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=4"}},
  });
}

// A tuplet whose number other programs hide (its start with bracket="no" and
// show-number="none") comes back with that start and its stop: without them
// its notes' time modification alone made readers draw the number. The
// other shapes come back as written, and a tuplet written without a start
// comes back without one.
TEST_F(PartLoading, ATupletWhoseNumberIsHiddenComesBackHidden) {
  const std::string score = fileText(test::kImportData + "/other_programs/tuplet_numbers_hidden.xml");
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> tuplets;
  for (const dom::Node& t : written->documentElement().selectNodes("//notations/tuplet"))
    tuplets.push_back(t.getAttribute("type").value_or("") + " " + t.getAttribute("bracket").value_or("-") + " " +
                      t.getAttribute("show-number").value_or("-"));
  EXPECT_EQ(tuplets, (std::vector<std::string>{"start no none", "stop - -", "start no -", "stop - -",
                                               "start yes both", "stop - -", "start no none", "stop - -"}));
  dom::Document source = dom::Document::create();
  ASSERT_TRUE(source.loadXML(score));
  EXPECT_EQ(testing_support::CompareNotes(source.documentElement(), written->documentElement(), 12, true), "");

  doc = host::newDocument({4, 6});
  const std::string tm =
      "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
  ASSERT_FALSE(load(OnePart("<time><beats>1</beats><beat-type>4</beat-type></time>",
                            Note(Pitch("C", 5), 2, "eighth", tm) + Note(Pitch("D", 5), 2, "eighth", tm) +
                                Note(Pitch("E", 5), 2, "eighth", tm),
                            "", 6))
                   .error);
  const std::optional<dom::Document> plain = exportAgain();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->documentElement().selectNodes("//time-modification").length(), 3);
  EXPECT_FALSE(plain->documentElement().selectSingleNode("//tuplet"));
}

// A duration that says another time than its type under its tuplet's ratio
// (a triplet eighth lasting a triplet quarter, first or later in its
// tuplet), or without a tuplet by less than one division (a sixteenth
// lasting an eighth at 2 divisions a quarter), is the note's time: the note
// is drawn as the value that lasts it, the measure keeps its length, and
// the log names each.
TEST_F(PartLoading, DurationsAgainstTheirTypesInATupletKeepTheirTime) {
  const std::string score = fileText(test::kImportData + "/other_programs/tuplet_durations_against_their_types.xml");
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  // Under a ratio or not, one kind: each note's type, duration and form.
  EXPECT_EQ(log, std::vector<std::string>{
                     "Part 1, measure 1: the part's 3 notes and rests whose duration says another time than their type "
                     "keep the time of their duration: note eighth, duration 4 at 6, drawn as quarter under its "
                     "tuplet's ratio 3:2 (2); note 16th, duration 1 at 2, drawn as eighth (1); measures 1-3"});
  // Both triplets keep their ratio and end on their second note.
  EXPECT_EQ(TupletTimes(records("Tuplet")),
            (std::vector<std::string>{"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1",
                                      "5: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1"}));
  const auto [written, notes] = exportAndCompareNotes(score);
  ASSERT_TRUE(written);
  EXPECT_EQ(notes, "");
  EXPECT_EQ(testing_support::timeStreamError(*written), "");
  EXPECT_EQ(WrittenTypes(*written), "eighth quarter quarter half quarter eighth quarter half eighth eighth quarter half");
}

// A tuplet stop ends its tuplet, full or not: no note after it takes its
// ratio. The `forward` other programs write for the hidden rest of the tuplet's
// time keeps it (a rest not printed, under the ratio), so the note after it
// keeps its time; a forward past what is left of a tuplet ends the tuplet
// before it and is timed as written (5/6 of a quarter, no whole EDU, by a
// tuplet 6:5 of its own; it was rounded to 853 EDU).
TEST_F(PartLoading, ATupletStopEndsItsTuplet) {
  // The bracket ends on the dotted quarter; the hidden rest lasts two of
  // its eighths.
  const std::optional<dom::Document> written =
      tripWithTuplets(fileText(test::kImportData + "/other_programs/tuplet_stopped_before_it_is_full.xml"),
                      {"2: Tupnum=6 Tupsymdur=512 Refnum=4 Refdur=512 EndEnt=1"});
  ASSERT_TRUE(written);
  // Voice 2's half starts halfway through the measure.
  const dom::Node root = written->documentElement();
  long long before = 0;
  for (const dom::Node& n : root.selectNodes("part/measure[1]/backup/following-sibling::*[following-sibling::note[pitch/alter]]"))
    before += std::stoll(n.selectSingleNode("duration").text());
  EXPECT_EQ(before * 2, std::stoll(root.selectSingleNode("part/measure[1]/backup/duration").text()));

  const auto tm = [](const std::string& tuplet) {
    return std::string("<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                       "</time-modification>") +
           (tuplet.empty() ? "" : "<notations><tuplet type=\"" + tuplet + "\"/></notations>");
  };
  expectTupletsAndTrip({
      {"a forward filling the tuplet",
       Note(Pitch("C", 5), 12, "eighth", tm("start")) + "<forward><duration>24</duration></forward>" +
           Note(Pitch("D", 5), 36, "quarter"),
       {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1"}},
      {"a forward past the tuplet",
       Note(Pitch("C", 5), 12, "eighth", tm("start")) + Note(Pitch("D", 5), 12, "eighth", tm("stop")) +
           "<forward><duration>30</duration></forward>" + Note(Pitch("E", 5), 18, "eighth"),
       {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1",
        "3: Tupnum=6 Tupsymdur=1024 Refnum=5 Refdur=1024 EndEnt=2",
        "4: Tupnum=1 Tupsymdur=512 Refnum=1 Refdur=512 EndEnt=3"}},
      {"a stop before a plain note",
       Note(Pitch("C", 5), 12, "eighth", tm("start")) + Note(Pitch("D", 5), 12, "eighth", tm("stop")) +
           Note(Pitch("E", 5), 36, "quarter"),
       {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1",
        "3: Tupnum=1 Tupsymdur=1024 Refnum=1 Refdur=1024 EndEnt=2"}},
  });
}

// Rests that last a tuplet's share of their type without a time
// modification (an eighth lasting a third of a quarter, a sixteenth a
// sixth) are each held as a tuplet of their own, with a log line: their time
// stays exact and so do their part's divisions (they fell back to 1024, and
// every later note came back a little off its time).
TEST_F(PartLoading, RestsOfATupletsShareAreTupletsOfTheirOwn) {
  const std::string score = fileText(test::kImportData + "/other_programs/rests_of_a_tuplet_share.xml");
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  // The rests are one kind of line, said once with each rest's type and
  // duration and its count.
  EXPECT_EQ(log, std::vector<std::string>{
                     "Part 1, measure 1: the part's 3 notes and rests whose duration says another time than their type "
                     "keep the time of their duration: rest eighth, duration 2 at 6, held as a tuplet 3:2 of its "
                     "own (1); rest 16th, duration 1 at 6, held as a tuplet 3:2 of its own (2)"});
  EXPECT_EQ(TupletTimes(records("Tuplet")),
            (std::vector<std::string>{"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512",
                                      "2: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2",
                                      "4: Tupnum=3 Tupsymdur=256 Refnum=2 Refdur=256 EndEnt=3",
                                      "5: Tupnum=3 Tupsymdur=256 Refnum=2 Refdur=256 EndEnt=4",
                                      "6: Tupnum=6 Tupsymdur=256 Refnum=4 Refdur=256 EndEnt=8",
                                      "10: Tupnum=1 Tupsymdur=2048 Refnum=1 Refdur=2048 EndEnt=9"}));
  const auto [written, notes] = exportAndCompareNotes(score);
  ASSERT_TRUE(written);
  EXPECT_EQ(notes, "");
  const dom::Node root = written->documentElement();
  EXPECT_EQ(root.selectSingleNode("part/measure[1]/attributes/divisions").text(), "24");
  std::vector<std::string> durations;
  for (const dom::Node& n : root.selectNodes("part/measure/note/duration")) durations.push_back(n.text());
  EXPECT_EQ(durations, (std::vector<std::string>{"8", "8", "8", "4", "4", "4", "4", "4", "4", "48", "24", "24", "24",
                                                 "24"}));
}

// Triplet eighths of voices 1, 2 and 1 written in one stream, no backup
// between them: each voice keeps its tuplet and its notes' times. Voice 1's
// gap, the hidden rest under voice 2's note, lasts a triplet eighth of its
// tuplet (it was timed by the tuplet's ratio twice and moved the next note
// early); voice 2's note has a tuplet of its own, and its gap before it (a
// third of a quarter, and four thirds in measure 2: no whole EDU) one too.
TEST_F(PartLoading, InterleavedVoicesKeepTheirTuplets) {
  tripWithTuplets(fileText(test::kImportData + "/other_programs/tuplets_of_interleaved_voices.xml"),
                  {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2",
                   "2: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512",
                   "3: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1",
                   "9: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=3",
                   "10: Tupnum=3 Tupsymdur=2048 Refnum=2 Refdur=2048",
                   "11: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1"});
}


// Each pitched note of a one-part score at its onset, "G5 m1 4/3": its
// measure and its time in quarters from the measure's start, reduced;
// sorted, so that neither the divisions nor the order of the voices count.
std::vector<std::string> NoteOnsets(const dom::Node& root) {
  std::vector<std::string> onsets;
  long long divisions = 1;
  int measureIndex = 0;
  for (const dom::Node& measure : root.selectNodes("part/measure")) {
    ++measureIndex;
    long long at = 0;
    long long last = 0;
    for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
      if (n.nodeType() != dom::NodeType::Element) continue;
      const std::string name = n.nodeName();
      if (const dom::Node d = n.selectSingleNode("divisions"); name == "attributes" && d) divisions = std::stoll(d.text());
      const dom::Node duration = n.selectSingleNode("duration");
      const long long d = duration ? std::stoll(duration.text()) : 0;
      if (name == "backup") at -= d;
      if (name == "forward") at += d;
      if (name != "note") continue;
      const bool chord = bool(n.selectSingleNode("chord"));
      const long long onset = chord ? last : at;
      if (const dom::Node pitch = n.selectSingleNode("pitch")) {
        const long long g = std::gcd(onset, divisions);
        onsets.push_back(pitch.selectSingleNode("step").text() + pitch.selectSingleNode("octave").text() + " m" +
                         std::to_string(measureIndex) + " " + std::to_string(onset / g) + "/" +
                         std::to_string(divisions / g));
      }
      if (!chord) {
        last = at;
        at += d;
      }
    }
  }
  std::sort(onsets.begin(), onsets.end());
  return onsets;
}

std::optional<dom::Document> PartLoading::tripExactly(const std::string& score, const std::string& divisions) {
  auto [written, notes] = exportAndCompareNotes(score);
  if (!written) {
    ADD_FAILURE() << "no export";
    return std::nullopt;
  }
  EXPECT_EQ(notes, "");
  EXPECT_EQ(testing_support::timeStreamError(*written), "");
  const dom::Node root = written->documentElement();
  EXPECT_EQ(root.selectSingleNode("part/measure[1]/attributes/divisions").text(), divisions);
  dom::Document source = dom::Document::create();
  EXPECT_TRUE(source.loadXML(score));
  EXPECT_EQ(NoteOnsets(root), NoteOnsets(source.documentElement()));
  return std::move(written);
}

// The Flag of each tuplet record, by the entry it starts at.
std::map<int, int> TupletFlags(const std::vector<std::string>& records) {
  std::map<int, int> flags;
  for (const std::string& r : records) {
    const std::size_t at = r.find(" Flag=");
    if (at != std::string::npos) flags[std::stoi(r.substr(std::string("Tuplet ").size()))] = std::stoi(r.substr(at + 6));
  }
  return flags;
}

// Triplet eighths of voices 1, 2, 1, 2, 1, 2 in one stream, no backup
// between them: each voice's tuplet, with the gap the other voice leaves
// inside it, reaches its value on its second note, before the file's stop.
// The voice's later gap and note form a further tuplet of that ratio, with
// the file's bracket but not its number (the file shows one number for the
// voice's three notes), and the log names each split; voice 2's gap before
// its first note (a third of a quarter) is a tuplet of its own. Every note
// keeps its time and the part its divisions: the gap after the first
// bracket was rounded to 341 EDU, silently, and the part came back at 3072
// divisions with G5 at 4095/3072.
TEST_F(PartLoading, InterleavedVoicesPastTheirValueKeepTheirTimes) {
  const std::string score =
      fileText(test::kImportData + "/other_programs/tuplets_of_interleaved_voices_past_their_value.xml");
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(log, std::vector<std::string>{
                     "Part 1, measure 1: the part's 2 tuplets that reach their value before their stop (counting the "
                     "time other voices take between their notes) have their later notes held as a further tuplet "
                     "of their ratio without its number, so their brackets are split where the value is reached: "
                     "3:2 of voice 1 (1), 3:2 of voice 2 (1)"});
  EXPECT_EQ(TupletTimes(records("Tuplet")),
            (std::vector<std::string>{"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2",
                                      "2: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512",
                                      "3: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=3",
                                      "8: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=4",
                                      "10: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=5"}));
  // The further tuplets (begun on hidden rests) show the bracket once their
  // notes join, never the number.
  std::map<int, int> flags = TupletFlags(records("Tuplet"));
  EXPECT_NE(flags[1] & Tuplet::kNumberField, 0);
  EXPECT_NE(flags[1] & Tuplet::kBracketField, 0);
  EXPECT_EQ(flags[8], flags[1] & ~Tuplet::kNumberField);
  EXPECT_EQ(flags[10], flags[3] & ~Tuplet::kNumberField);

  const std::optional<dom::Document> written = tripExactly(score, "6");
  ASSERT_TRUE(written);
  const dom::Node root = written->documentElement();
  // The file's one start and stop of each voice come back as two of each,
  // the later start with its bracket and no number.
  EXPECT_EQ(root.selectNodes("part/measure[1]/note/notations/tuplet[@type='start'][@show-number='none']").length(),
            3);
}

// The voice's later entries of a tuplet that reaches its value before its
// stop, whatever takes its time: the notes of one voice under one bracket,
// notes with a time modification and no tuplet written (no bracket to
// split: nothing to log), and another voice's gap longer than the tuplet's
// value (held in a further tuplet of its own). Each note keeps its time.
TEST_F(PartLoading, TupletsPastTheirValueBeforeTheirStop) {
  struct Case {
    std::string name;
    std::string time;
    std::string notes;
    std::vector<std::string> tuplets;
    std::vector<std::string> log;
  };
  const std::string tm = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                         "</time-modification>";
  auto in = [&](const std::string& step, int voice, const std::string& tuplet = "") {
    std::string note = Note(Pitch(step, 5), 12, "eighth",
                            tm + (tuplet.empty() ? "" : "<notations><tuplet type=\"" + tuplet + "\"/></notations>"));
    return note.replace(note.find("<voice>1<"), 9, "<voice>" + std::to_string(voice) + "<");
  };
  const std::string split =
      "Part 1, measure 1: the tuplet 3:2 of voice 1 reaches its value before its stop (counting the time other "
      "voices take between its notes); its later notes are held as a further tuplet of that ratio without its "
      "number, so its bracket is split where the value is reached";
  const std::string twoFour = "<time><beats>2</beats><beat-type>4</beat-type></time>";
  const std::vector<Case> cases = {
      {"six notes of one voice under one bracket", twoFour,
       in("C", 1, "start") + in("D", 1) + in("E", 1) + in("F", 1) + in("G", 1) + in("A", 1, "stop"),
       {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2",
        "4: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=5"},
       {split}},
      {"interleaved voices without tuplets written", twoFour,
       in("C", 1) + in("G", 2) + in("E", 1) + in("A", 2) + in("G", 1) + in("B", 2),
       {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2", "2: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512",
        "3: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=3",
        "8: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=4",
        "10: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=5"},
       {}},
      {"a gap longer than the tuplet's value", "<time><beats>4</beats><beat-type>4</beat-type></time>",
       in("C", 1, "start") + in("D", 1) + in("E", 1) + in("F", 2) + in("G", 2) + in("A", 2) + in("B", 2) +
           in("F", 1) + in("G", 1) + in("A", 1, "stop"),
       {"1: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2",
        "5: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=3",
        "8: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=4",
        "9: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=3",
        "10: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=6"},
       {split}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    log.clear();
    const std::string score = OnePart(c.time, c.notes, "", 36);
    const Outcome o = load(score);
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(TupletTimes(records("Tuplet")), c.tuplets);
    const auto [written, notes] = exportAndCompareNotes(score);
    ASSERT_TRUE(written);
    EXPECT_EQ(notes, "");
    EXPECT_EQ(testing_support::timeStreamError(*written), "");
    dom::Document source = dom::Document::create();
    ASSERT_TRUE(source.loadXML(score));
    EXPECT_EQ(NoteOnsets(written->documentElement()), NoteOnsets(source.documentElement()));
  }
}

// A gap whose time no tuplet of 16 bits gives (one division at 65521 a
// quarter), or that lasts no whole value under the ratio of the tuplet it
// is in (a fifth of a quarter in a triplet), keeps the nearest time the
// host holds, and the log says so.
TEST_F(PartLoading, GapsNoTupletHoldsAreLogged) {
  std::string second = Note(Pitch("A", 4), 65521, "quarter");
  second.replace(second.find("<voice>1<"), 9, "<voice>2<");
  const std::string held = "Part 1, measure 1: a gap of duration 1 at {} divisions a quarter lasts ";
  const std::string moved = ", and the later notes of its voice move by less than 1/1024 of a quarter";
  const std::string tm = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                         "</time-modification>";
  const std::string twoFour = "<time><beats>2</beats><beat-type>4</beat-type></time>";
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {OnePart(twoFour,
               Note(Pitch("C", 5), 131042, "half") +
                   "<backup><duration>131042</duration></backup><forward><duration>1</duration><voice>2</voice>"
                   "</forward>" +
                   second,
               "", 65521),
       "65521",
       "no whole 1024th of a quarter, and no tuplet the host holds gives its time; it is held at the nearest "
       "(0 EDU)"},
      {OnePart(twoFour,
               Note(Pitch("C", 5), 2, "eighth", tm + "<notations><tuplet type=\"start\"/></notations>") +
                   "<forward><duration>1</duration><voice>1</voice></forward>" +
                   Note(Pitch("D", 5), 2, "eighth", tm + "<notations><tuplet type=\"stop\"/></notations>") +
                   Note(Pitch("E", 5), 5, "quarter"),
               "", 5),
       "5", "no whole value under its tuplet's ratio 3:2; it is held at the nearest (307 EDU under the ratio)"},
  };
  for (const auto& [score, divisions, how] : cases) {
    SCOPED_TRACE(divisions);
    log.clear();
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    const Outcome o = load(score);
    ASSERT_FALSE(o.error) << o.error->description();
    std::string line = held + how + moved;
    EXPECT_EQ(log, (std::vector<std::string>{line.replace(line.find("{}"), 2, divisions)}));
  }
}

// A tuplet's note whose duration no value lasts under the tuplet's ratio
// (an eighth of a duplet lasting a plain eighth, or a triplet eighth, at 120
// divisions a quarter) is held outside the tuplet, as a plain note or a
// tuplet of its own, and keeps its exact time: so do the notes after it and
// the part's divisions (it was held at 341 EDU under the ratio, every later
// note came back early and the part fell back to 1024, while the log said
// the note kept its time). The duplet goes on after it as a further tuplet
// with its bracket, or, where its first note is held so, begins at the next.
TEST_F(PartLoading, TupletNotesOfNoWholeValueUnderTheirRatioKeepTheirTime) {
  const std::string score = fileText(test::kImportData + "/other_programs/duplet_notes_of_no_whole_value.xml");
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(log, std::vector<std::string>{
                     "Part 1, measure 1: the part's 5 notes and rests whose duration says another time than their type "
                     "keep the time of their duration: note eighth, duration 60 at 120, drawn as eighth outside its "
                     "tuplet 2:3 (2); note eighth, duration 40 at 120, held outside its tuplet 2:3 as a tuplet 3:2 of "
                     "its own (3); measures 1-3"});
  // Measure 1: the duplet ends before the plain eighth and goes on after
  // it; measure 2: it begins at its second note, with the file's start
  // (number and bracket); measure 3: three triplet eighths of their own
  // between its two parts.
  EXPECT_EQ(TupletTimes(records("Tuplet")),
            (std::vector<std::string>{"1: Tupnum=2 Tupsymdur=512 Refnum=3 Refdur=512 EndEnt=1",
                                      "3: Tupnum=1 Tupsymdur=512 Refnum=1 Refdur=512 EndEnt=2",
                                      "4: Tupnum=2 Tupsymdur=512 Refnum=3 Refdur=512 EndEnt=3",
                                      "5: Tupnum=1 Tupsymdur=1024 Refnum=1 Refdur=1024 EndEnt=4",
                                      "6: Tupnum=1 Tupsymdur=512 Refnum=1 Refdur=512",
                                      "7: Tupnum=2 Tupsymdur=512 Refnum=3 Refdur=512 EndEnt=2",
                                      "10: Tupnum=2 Tupsymdur=512 Refnum=3 Refdur=512",
                                      "11: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=1",
                                      "12: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2",
                                      "13: Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=3",
                                      "14: Tupnum=2 Tupsymdur=256 Refnum=3 Refdur=256 EndEnt=4"}));
  const std::map<int, int> flags = TupletFlags(records("Tuplet"));
  EXPECT_NE(flags.at(7) & Tuplet::kNumberField, 0);
  EXPECT_EQ(flags.at(4), flags.at(1) & ~Tuplet::kNumberField);

  EXPECT_TRUE(tripExactly(score, "24"));
}

// Where no form the host holds lasts such a note (at 32771 divisions a
// quarter no tuplet of 16 bits gives its time), it is held at the nearest
// value under its tuplet's ratio, and the log says by how much it moves;
// a part's notes held so are one line, each note's type, duration, ratio
// and how far it is off its value.
TEST_F(PartLoading, ATupletNoteNoFormHoldsIsLoggedAsMoved) {
  const std::string tm = "<time-modification><actual-notes>2</actual-notes><normal-notes>3</normal-notes>"
                         "</time-modification>";
  const std::string triplet =
      Note(Pitch("C", 5), 24578, "eighth", tm + "<notations><tuplet type=\"start\"/></notations>") +
      Note(Pitch("D", 5), 16385, "eighth", tm) +
      Note(Pitch("E", 5), 24578, "eighth", tm + "<notations><tuplet type=\"stop\"/></notations>");
  const std::string score = OnePart("<time><beats>2</beats><beat-type>4</beat-type></time>", triplet, "", 32771);
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: a note of type eighth has the duration 16385 at 32771 divisions a quarter, "
                     "which is another time under its tuplet's ratio 2:3; no form the host holds lasts that time: "
                     "it is held at the nearest value under the ratio (341 EDU), which lasts 31747/67115008 of a quarter "
                     "less than its duration, and the notes after it in its voice move by as much"}));
  EXPECT_EQ(TupletTimes(records("Tuplet")),
            (std::vector<std::string>{"1: Tupnum=2 Tupsymdur=512 Refnum=3 Refdur=512 EndEnt=2"}));

  doc = host::newDocument({4, 6});
  doc.setVersion(2004);
  log.clear();
  const Outcome twice = load(OnePart("<time><beats>2</beats><beat-type>4</beat-type></time>", triplet,
                                     "<measure number=\"2\">" + triplet + "</measure>", 32771));
  ASSERT_FALSE(twice.error) << twice.error->description();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: the part's 2 notes whose duration says another time than their type under "
                     "their tuplet's ratio, which no form the host holds lasts, are held at the nearest value under "
                     "the ratio, and the notes after each in its voice move by as much as it is off: note eighth, "
                     "duration 16385 at 32771 under 2:3, 31747/67115008 of a quarter less (2); measures 1 and 2"}));
}

// A time modification with no notes on a side writes no tuplet: the entries
// keep their own durations, and the document exports again (a Tuplet record
// of 0 notes made the export divide by zero).
TEST_F(PartLoading, ARatioWithoutNotesIsNoTuplet) {
  for (const auto& [actual, normal] : std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {3, 0}, {-3, 2}}) {
    SCOPED_TRACE(std::to_string(actual) + ":" + std::to_string(normal));
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    const std::string tm = "<time-modification><actual-notes>" + std::to_string(actual) +
                           "</actual-notes><normal-notes>" + std::to_string(normal) +
                           "</normal-notes></time-modification><notations><tuplet type=\"start\"/></notations>";
    const std::string notes = Note(Pitch("C", 5), 2, "eighth", tm) + Note(Pitch("C", 5), 14, "half", "<dot/><dot/>");
    const Outcome o = load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>", notes, "", 4));
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_TRUE(records("Tuplet").empty());
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->documentElement().selectSingleNode("//time-modification"));
  }
}

// A later part longer than the structure part: its last measure, shorter
// than its time, is given the part's time to show beside the length it
// takes, and the document exports again (it was left showing a time of 0
// beats of 0, which the export refused).
TEST_F(PartLoading, AShortMeasurePastTheStructurePartShowsThePartsTime) {
  const std::string attributes = "<attributes><divisions>2</divisions><key><fifths>0</fifths></key>"
                                 "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>";
  const std::string score = test::Partwise(
      "", test::ScorePart("P1") + test::ScorePart("P2"),
      "<part id=\"P1\"><measure number=\"1\">" + attributes + Note(Pitch("C", 5), 8, "whole") +
          "</measure></part>\n<part id=\"P2\"><measure number=\"1\">" + attributes +
          Note(Pitch("C", 5), 8, "whole") + "</measure><measure number=\"2\">" + Note(Pitch("D", 5), 2, "quarter") +
          "</measure></part>\n");
  for (const int measures : {1, 20}) {  // the second measure made bare, or one of the document's kept
    SCOPED_TRACE(measures);
    doc = host::newDocument({measures, 6});
    doc.setVersion(2004);
    const Outcome o = load(score);
    ASSERT_FALSE(o.error) << o.error->description();
    const std::vector<std::string> specs = records("MeasureSpec");
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_NE(specs[1].find("Beats=1 DivBeat=1024 "), std::string::npos) << specs[1];
    EXPECT_NE(specs[1].find(" DispBeats=4 DispDivbeat=1024"), std::string::npos) << specs[1];
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->documentElement().selectNodes("part[2]/measure").length(), 2);
  }
}

// A part longer than the first: a measure no part before it reaches keeps
// the key and time in force, or takes those the part writes there, in a
// measure the pass makes and in one the document already held (of another
// key and time). The part's notes keep their pitches with no key or time
// of its own, the export writes no change the score does not make, and the
// log names the part's measures past the others once.
TEST_F(PartLoading, MeasuresPastTheFirstPartKeepTheKeyAndTimeInForce) {
  const std::string attributes =
      "<attributes><divisions>2</divisions><key><fifths>4</fifths></key>"
      "<time><beats>2</beats><beat-type>4</beat-type></time></attributes>";
  // A part of `measures` measures in E major and 2/4, G#3 in each after the
  // first, whose measure 3 (where it has one) opens with `third`.
  const auto part = [&](const std::string& id, int measures, const std::string& third) {
    std::string body =
        "<part id=\"" + id + "\"><measure number=\"1\">" + attributes + Note(Pitch("E", 4), 4, "half") + "</measure>";
    for (int m = 2; m <= measures; ++m)
      body += "<measure number=\"" + std::to_string(m) + "\">" + (m == 3 ? third : "") +
              Note(Pitch("G", 3, "1"), 2, "quarter") + Note(Pitch("B", 3), 2, "quarter") + "</measure>";
    return body + "</part>\n";
  };
  struct Case {
    std::string name;
    std::string third;     // what the longer parts' measure 3 opens with
    std::string record;    // what the records of measures 3 and 4 hold
    std::string fifths;    // the key the parts write in measure 3 ("" none)
    std::string beatType;  // the time's beat type they write there ("" none)
  };
  const std::vector<Case> cases = {
      {"in force", "", "Key=4 Beats=2 DivBeat=1024 Meflag=16 DispBeats=2 DispDivbeat=1024", "", ""},
      {"their own",
       "<attributes><key><fifths>-1</fifths></key><time><beats>4</beats><beat-type>8</beat-type></time>"
       "</attributes>",
       "Key=255 Beats=4 DivBeat=512 Meflag=16 DispBeats=4 DispDivbeat=512", "-1", "8"},
  };
  const std::string extra =
      " goes on past the end of the shorter parts, which have nothing there: it keeps the key "
      "and time in force, and the part's own changes";
  for (const Case& c : cases) {
    // Three parts of 2, 3 and 4 measures.
    const std::string score = test::Partwise("", test::ScorePart("P1") + test::ScorePart("P2") + test::ScorePart("P3"),
                                             part("P1", 2, "") + part("P2", 3, c.third) + part("P3", 4, c.third));
    for (const int measures : {1, 20}) {  // the measures made, or the document's own (C major, 4/4)
      SCOPED_TRACE(c.name + ", a document of " + std::to_string(measures));
      doc = host::newDocument({measures, 6});
      doc.setVersion(2004);
      log.clear();
      const Outcome o = load(score);
      ASSERT_FALSE(o.error) << o.error->description();
      const std::vector<std::string> specs = records("MeasureSpec");
      ASSERT_EQ(specs.size(), 4u);
      EXPECT_EQ(specs[2], "MeasureSpec 3 0 " + c.record);
      EXPECT_EQ(specs[3], "MeasureSpec 4 0 " + c.record);
      EXPECT_EQ(records("MeasureFloatX"), std::vector<std::string>{});
      EXPECT_EQ(log, (std::vector<std::string>{"Part 2: measure 3" + extra, "Part 3: measure 4" + extra}));

      const std::optional<dom::Document> written = exportAgain();
      ASSERT_TRUE(written);
      const dom::Node root = written->documentElement();
      for (const std::string p : {"1", "2", "3"}) {
        const dom::Node third = root.selectSingleNode("part[" + p + "]/measure[3]");
        ASSERT_TRUE(third) << p;
        const auto text = [&](const std::string& path) {
          const dom::Node n = third.selectSingleNode(path);
          return n ? n.text() : std::string();
        };
        EXPECT_EQ(text("attributes/key/fifths"), c.fifths) << p;
        EXPECT_EQ(text("attributes/time/beat-type"), c.beatType) << p;
        EXPECT_FALSE(root.selectSingleNode("part[" + p + "]/measure[4]/attributes")) << p;
      }
      dom::Document source = dom::Document::create();
      ASSERT_TRUE(source.loadXML(score));
      EXPECT_EQ(testing_support::CompareNotes(source.documentElement(), root),
                "part 1: expected 2 measures, got 4\npart 2: expected 3 measures, got 4\n");
    }
  }
}

// A part whose key and time differ from the measure records gets staves of
// their own key and time and one per-staff record in every such measure; the
// first part with notes settles each measure's length.
TEST_F(PartLoading, OwnKeyAndTimeOfASecondPart) {
  const std::string time44 = "<time><beats>4</beats><beat-type>4</beat-type></time>";
  const std::string score = test::Partwise(
      "", test::ScorePart("P1") + test::ScorePart("P2"),
      "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>2</divisions><key><fifths>0</fifths></key>" +
          time44 + "</attributes>" + Note(Pitch("C", 5), 8, "whole") + "</measure><measure number=\"2\">" +
          Note(Pitch("C", 5), 8, "whole") + "</measure></part>\n" +
          "<part id=\"P2\"><measure number=\"1\"><attributes><divisions>2</divisions><key><fifths>3</fifths></key>"
          "<time><beats>3</beats><beat-type>4</beat-type></time></attributes>" +
          Note(Pitch("A", 4), 6, "half", "<dot/>") + "</measure><measure number=\"2\">" +
          Note(Pitch("A", 4), 6, "half", "<dot/>") + "</measure></part>\n");
  doc = host::newDocument({2, 2});
  doc.setVersion(2004);
  const Outcome o = load(score);
  ASSERT_FALSE(o.error) << o.error->description();
  const std::vector<std::string> expected = {
      "MeasureFloatX 2 1 Key=3 Bts=3 Div=1024 Flag=3072 DispBeats=3 DispDivbeat=1024",
      "MeasureFloatX 2 2 Key=3 Bts=3 Div=1024 Flag=3072 DispBeats=3 DispDivbeat=1024"};
  EXPECT_EQ(records("MeasureFloatX"), expected);
  const std::vector<std::string> specs = records("StaffSpec");
  ASSERT_EQ(specs.size(), 2u);
  EXPECT_EQ(specs[0].find("Instflag"), std::string::npos) << specs[0];
  EXPECT_NE(specs[1].find("Instflag=-16384"), std::string::npos) << specs[1];
  // the first part's whole notes fill its measures: their records stay 4/4
  for (const std::string& m : records("MeasureSpec")) EXPECT_NE(m.find("Beats=4 DivBeat=1024"), std::string::npos) << m;
}

// Secondary beams break where a beam begins again under a continuing first
// beam, from the level of the beam that begins; a begin that the note before
// had no beam for breaks nothing.
TEST_F(PartLoading, SecondaryBeamBreaks) {
  auto beams = [](std::initializer_list<const char*> texts) {
    std::string out;
    int n = 0;
    for (const char* t : texts) out += "<beam number=\"" + std::to_string(++n) + "\">" + t + "</beam>";
    return out;
  };
  // 32nds in 16 divisions a quarter: 2 each
  std::string notes = Note(Pitch("C", 5), 2, "32nd", beams({"begin", "begin", "begin"})) +
                      Note(Pitch("D", 5), 2, "32nd", beams({"continue", "continue", "end"})) +
                      Note(Pitch("E", 5), 2, "32nd", beams({"continue", "continue", "begin"})) +
                      Note(Pitch("F", 5), 2, "32nd", beams({"end", "end", "end"})) +
                      Note(Pitch("G", 5), 8, "eighth", beams({"begin"})) +
                      Note(Pitch("A", 5), 4, "16th", beams({"continue", "begin"})) +
                      Note(Pitch("B", 5), 4, "16th", beams({"end", "end"})) +
                      Note(Pitch("C", 6), 48, "half", "<dot/>");
  const Outcome o = load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>", notes, "", 16));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::vector<std::string> expected = {"SecondaryBeamBreakMods 3 0 Breaks=[0,1,1,1,1,1,1,1,1]"};
  EXPECT_EQ(records("SecondaryBeamBreakMods"), expected);
  // group starts: the first 32nd, the eighth and the dotted half
  int groupStarts = 0;
  for (const std::string& line : Lines(frames()))
    if (line.rfind("  entry", 0) == 0) {
      const std::int32_t ef = std::stoi(line.substr(line.find("Ef=") + 3));
      if (ef & 0x0800) ++groupStarts;
    }
  EXPECT_EQ(groupStarts, 3);
}

// A change of time written after notes of its measure (a quartet's measure
// going on in 12/8 from its middle) shows from the measure's start, which
// the log names; a time restated there, and a change at the start, are no
// such change.
TEST_F(PartLoading, ChangeOfTimeInsideAMeasureIsNamed) {
  const std::string time128 = "<attributes><time><beats>12</beats><beat-type>8</beat-type></time></attributes>";
  const std::string time22 = "<attributes><time><beats>2</beats><beat-type>2</beat-type></time></attributes>";
  const std::string half = Note(Pitch("D", 5), 4, "half");
  const std::string measure2 = "<measure number=\"2\">" + half + time128 + Note(Pitch("E", 5), 6, "half", "<dot/>") +
                               "</measure>";
  const std::string restated = "<measure number=\"3\">" + half + time128 + Note(Pitch("E", 5), 6, "half", "<dot/>") +
                               "</measure><measure number=\"4\">" + time22 + half + half + "</measure>";
  const Outcome o = load(OnePart("<time><beats>2</beats><beat-type>2</beat-type></time>", half + half,
                                 measure2 + restated));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 2: the change of time to 12/8 written after the measure's start shows from its "
                     "start"}))
      << test::LogText(log);
}

// Five voices on one staff: the fifth has no layer, writes nothing, and the
// message about it comes once in an import.
TEST_F(PartLoading, LayerOverflowWarnsOnce) {
  std::string measure;
  for (int v = 1; v <= 5; ++v) {
    if (v > 1) measure += "<backup><duration>8</duration></backup>";
    measure += "<note>" + Pitch("C", 4 + v % 3) + "<duration>8</duration><voice>" + std::to_string(v) +
               "</voice><type>whole</type></note>";
  }
  const Outcome o = load(OnePart("<time><beats>4</beats><beat-type>4</beat-type></time>", measure,
                                 "<measure number=\"2\">" + measure + "</measure>"));
  ASSERT_FALSE(o.error) << o.error->description();
  ASSERT_EQ(boxes->calls().size(), 1u);
  int entries = 0;
  for (const std::string& line : Lines(frames())) entries += line.rfind("  entry", 0) == 0;
  EXPECT_EQ(entries, 8);
  // The box is shown once; the notes left out are named, with their count.
  std::vector<std::string> named;
  for (const std::string& line : log)
    if (line.find("four layers") != std::string::npos) named.push_back(line.substr(line.find("Skipped")));
  EXPECT_EQ(named, (std::vector<std::string>{"Skipped note in part 1, measure 1: a staff holds four layers; this one "
                                             "would need a fifth (2 times in the part); measures 1 and 2"}));
}

// Scores with keys and times where the host holds them differently, each
// imported into a new document and exported again: every note keeps its
// pitch and duration. `trip` answers the note differences ("" none) and
// keeps the written score in `tripped`.
class SignatureTrips : public test::ImportTest {
 public:
  // The words a line naming a key the part cannot hold where the score
  // writes it ends with.
  static inline const std::string kSpelled =
      "; notes spelled in the measure's key, an ornament's upper or lower note that would read otherwise in it held "
      "by an accidental mark";
  // Lines in one order, whatever order the export writes the staves in.
  static std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // `edits` replace every occurrence of a text of the fixture (empty: keep it).
  std::string trip(const std::string& file, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    dom::Document source = dom::Document::create();
    source.validateOnParse = false;
    EXPECT_TRUE(source.load(test::kImportData + "/signatures/" + file)) << file;
    std::string text = source.xml();
    for (const auto& [from, to] : edits) {
      if (to.empty()) continue;
      EXPECT_NE(text.find(from), std::string::npos) << from;
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    }
    if (!edits.empty()) {
      EXPECT_TRUE(source.loadXML(text));
    }
    return tripScore(source);
  }
  // A score as another program writes it (tests/data/import/other_programs).
  static dom::Document OtherProgram(const std::string& file) {
    dom::Document source = dom::Document::create();
    source.validateOnParse = false;
    EXPECT_TRUE(source.load(test::kImportData + "/other_programs/" + file)) << file;
    return source;
  }
  // `source` imported into a new document and exported again: the notes
  // compared.
  // `text`, when given, is what the import reads of it.
  std::string tripScore(const dom::Document& source, const std::string& text = {}) {
    doc = host::newDocument({});
    doc.setVersion(2004);
    const Outcome o = load(text.empty() ? source.xml() : text);
    if (o.error) return "import: " + o.error->description();
    std::optional<dom::Document> written = exportAgain();
    if (!written) return "export failed";
    tripped = *written;
    return testing_support::CompareNotes(source.documentElement(), tripped.documentElement(), 20);
  }
  // The measures of each part of the written score (by position) whose
  // time is not printed: "1: 1 2 | 2: 1 2".
  std::string hiddenTimes() const {
    std::string out;
    int p = 0;
    for (const dom::Node& part : tripped.documentElement().selectNodes("part")) {
      if (p > 0) out += " | ";
      out += std::to_string(++p) + ":";
      int m = 0;
      for (const dom::Node& measure : part.selectNodes("measure")) {
        ++m;
        if (measure.selectSingleNode("attributes/time[@print-object='no']")) out += " " + std::to_string(m);
      }
    }
    return out;
  }
  // The attributes of one measure of the written score ("" none).
  std::string attributes(int part, int measure) const {
    const dom::Node a = tripped.documentElement().selectSingleNode(
        "part[" + std::to_string(part) + "]/measure[" + std::to_string(measure) + "]/attributes");
    return a ? a.xml() : std::string();
  }
  dom::Document tripped = dom::Document::create();
};

// A key that the host cannot place where the score gives it (the second
// staff's own key; a change before a later note of the measure) costs that
// key, never a note's pitch: the measure keeps its first key for the first
// staff (or for every staff), every note is spelled in it with its
// accidental, a change of the whole part during a measure shows from the
// next one, and the log names each key left out by part and measure. A key
// without a number is every staff's, wherever the measure gives it.
TEST_F(SignatureTrips, KeysTheMeasureCannotHoldKeepEveryPitch) {
  EXPECT_EQ(trip("staff_key_after_backup.xml"), "");
  EXPECT_NE(attributes(1, 2).find("<fifths>2</fifths>"), std::string::npos) << attributes(1, 2);
  const std::vector<std::string> staves = {
      "Skipped key of staff 2 in part 1, measure 1: a part holds one key per measure" + kSpelled};
  EXPECT_EQ(log, staves);
  log.clear();
  EXPECT_EQ(trip("staff_key_after_backup.xml", {{"<key number=\"2\">", "<key number=\"70000\">"}}), "");
  EXPECT_EQ(log, (std::vector<std::string>{"Skipped key of staff 70000 in part 1, measure 1: a part holds one key "
                                           "per measure" + kSpelled}));

  // A hidden key of the upper staff alone is that staff's own: the part
  // keeps its key on both staves and shows no change, as for the lower
  // staff's own key. Hidden keys that give every staff one signature are a
  // change of the part the page hides, left out too; a shown key of the
  // upper staff is the part's key, as before, and so is the change of
  // measure 3 where one staff shows it.
  log.clear();
  EXPECT_EQ(trip("staff_hidden_key.xml"), "");
  EXPECT_EQ(attributes(1, 2), "");
  EXPECT_EQ(attributes(1, 3), "");
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped key of staff 1 in part 1, measure 2: a part holds one key per measure" + kSpelled,
                     "Skipped key in part 1, measure 3: the part's one hidden key change is left out: the part keeps "
                     "the key in force; notes spelled in that key, an ornament's upper or lower note that would read "
                     "otherwise in it held by an accidental mark"}));
  log.clear();
  EXPECT_EQ(trip("staff_hidden_key.xml", {{"<key number=\"1\" print-object=\"no\"><fifths>1</fifths>",
                                           "<key number=\"1\"><fifths>1</fifths>"},
                                          {"<key number=\"2\" print-object=\"no\"><fifths>2</fifths>",
                                           "<key number=\"2\"><fifths>2</fifths>"}}),
            "");
  EXPECT_NE(attributes(1, 2).find("<fifths>1</fifths>"), std::string::npos) << attributes(1, 2);
  EXPECT_NE(attributes(1, 3).find("<fifths>2</fifths>"), std::string::npos) << attributes(1, 3);
  EXPECT_EQ(log, std::vector<std::string>{});

  // Measure 2's only key comes after its first note: it shows from measure 3
  // as a change after the measure's key does. A change shown from the next
  // measure is held: the log notes it.
  log.clear();
  Errors().SkippedMarks = Errors().HeldValues = 0;
  EXPECT_EQ(trip("key_change_within_measure.xml"), "");
  EXPECT_NE(attributes(1, 2).find("<fifths>0</fifths>"), std::string::npos) << attributes(1, 2);
  EXPECT_NE(attributes(1, 3).find("<fifths>3</fifths>"), std::string::npos) << attributes(1, 3);
  const std::string change = ": the key change within the measure shows from the next measure" + kSpelled;
  const std::vector<std::string> changes = {"Part 1, measure 1" + change};
  EXPECT_EQ(log, (std::vector<std::string>{changes[0] + " (2 times in the part); measures 1 and 2"}));
  EXPECT_EQ(logKinds.at(log.front()), LogKind::Notice);
  EXPECT_EQ(Errors().HeldValues, 2);
  EXPECT_EQ(Errors().SkippedMarks, 0);

  // Changes no measure shows cost themselves: one that a later change of
  // its measure replaces, one that the next measure's own key replaces, and
  // one in the part's last measure.
  log.clear();
  Errors().SkippedMarks = Errors().HeldValues = 0;
  EXPECT_EQ(trip("key_changes_not_shown.xml"), "");
  EXPECT_NE(attributes(1, 2).find("<fifths>-3</fifths>"), std::string::npos) << attributes(1, 2);
  EXPECT_NE(attributes(1, 3).find("<fifths>-4</fifths>"), std::string::npos) << attributes(1, 3);
  const std::vector<std::string> notShown = {
      "Skipped key in part 1, measure 1: a later change within the measure takes its place" + kSpelled,
      "Part 1, measure 1" + change,
      "Skipped key in part 1, measure 2: the next measure opens with another key" + kSpelled,
      "Skipped key in part 1, measure 3: a change within the part's last measure" + kSpelled};
  EXPECT_EQ(log, notShown);
  for (const std::string& line : notShown)
    EXPECT_EQ(logKinds.at(line), line.starts_with("Skipped") ? LogKind::Warning : LogKind::Notice) << line;
  EXPECT_EQ(Errors().SkippedMarks, 3);
  EXPECT_EQ(Errors().HeldValues, 1);

  // A change after the measure's own key, in a part of two staves: the part
  // and the measure take it from the next measure alike, so the staves keep
  // the measure's keys and the part stays one part.
  log.clear();
  EXPECT_EQ(trip("key_change_after_measure_key.xml"), "");
  EXPECT_EQ(tripped.documentElement().selectNodes("part").length(), 1);
  EXPECT_FALSE(tripped.documentElement().selectSingleNode("part-list/part-group"));
  EXPECT_NE(attributes(1, 3).find("<fifths>2</fifths>"), std::string::npos) << attributes(1, 3);
  EXPECT_EQ(attributes(1, 4), "");
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 2" + change}));

  // Without measure 2's key: the change during measure 1 shows from measure 2.
  log.clear();
  EXPECT_EQ(trip("key_change_within_measure.xml",
                 {{"<attributes>\n        <key><fifths>3</fifths></key>\n      </attributes>", " "}}),
            "");
  EXPECT_NE(attributes(1, 2).find("<fifths>0</fifths>"), std::string::npos) << attributes(1, 2);
  EXPECT_EQ(log, changes);

  // The same with a key of steps as the change (the two keys swapped).
  log.clear();
  const std::string keySteps =
      "<key><key-step>B</key-step><key-alter>-1</key-alter><key-step>E</key-step><key-alter>-1</key-alter></key>";
  EXPECT_EQ(trip("key_change_within_measure.xml",
                 {{"<attributes>\n        <key><fifths>3</fifths></key>\n      </attributes>", " "},
                  {"<key><fifths>0</fifths><mode>dorian</mode></key>", "<key><fifths>1</fifths></key>"},
                  {keySteps, "<key><fifths>0</fifths><mode>dorian</mode></key>"},
                  {"<key><fifths>1</fifths></key>", keySteps}}),
            "");
  EXPECT_NE(attributes(1, 2).find("key-step"), std::string::npos) << attributes(1, 2);
}

// A time given again for the second staff after the backup is the part's
// time, as the first staff's was: the first staff's notes keep their pitch.
// A change of key the page hides (`print-object="no"`) is left out: the
// host would draw it. The part keeps the key in force until a shown change,
// every note keeps its pitch and the accidental the score shows, and the log
// names the part's hidden changes once, at the first, with their count.
// The host holds a key per part where the parts differ (independent keys of
// the part's staves), so a part that shows the changes keeps them.
TEST_F(SignatureTrips, HiddenKeyChangesStayHidden) {
  // Each part's written keys, measure by measure ("4 - - - -"), and the
  // accidentals its notes show ("n" natural, "#" sharp, "-" none).
  auto keys = [&](int part) {
    std::string out;
    for (int m = 1; m <= 5; ++m) {
      const dom::Node fifths = tripped.documentElement().selectSingleNode(
          "part[" + std::to_string(part) + "]/measure[" + std::to_string(m) + "]/attributes/key/fifths");
      out += (m > 1 ? " " : "") + (fifths ? fifths.text() : std::string("-"));
    }
    return out;
  };
  auto accidentals = [&](int part) {
    std::string out;
    for (const dom::Node& note :
         tripped.documentElement().selectNodes("part[" + std::to_string(part) + "]/measure/note")) {
      const dom::Node shown = note.selectSingleNode("accidental");
      const std::string accidental = shown ? shown.text() : std::string();
      out += accidental == "natural" ? "n" : accidental == "sharp" ? "#" : accidental.empty() ? "-" : "?";
    }
    return out;
  };
  const std::string hiddenTwo =
      ": the part's 2 hidden key changes are left out, the first here: the part keeps the key in force; notes "
      "spelled in that key, an ornament's upper or lower note that would read otherwise in it held by an accidental "
      "mark";

  // Both parts hide the change to C and back to E: the measures keep E.
  log.clear();
  Errors().SkippedMarks = Errors().HeldValues = 0;
  EXPECT_EQ(trip("hidden_key_changes.xml"), "");
  for (int part : {1, 2}) {
    SCOPED_TRACE(part);
    EXPECT_EQ(keys(part), "4 - - - -");
    EXPECT_EQ(accidentals(part), "----" "nnn-" "n--n" "###-" "---");
  }
  // The line names the measures of the part's hidden changes.
  const std::string where = "; measures 2 and 4";
  EXPECT_EQ(log, (std::vector<std::string>{"Skipped key in part 1, measure 2" + hiddenTwo + where,
                                           "Skipped key in part 2, measure 2" + hiddenTwo + where}));
  EXPECT_EQ(logKinds.at(log.front()), LogKind::Warning);
  EXPECT_EQ(Errors().SkippedMarks, 4);
  EXPECT_EQ(Errors().HeldValues, 0);
  // The first part as MuseData: each note's pitch and accidental shown.
  ASSERT_EQ(exportFirstPartAsMuseData(), "");
  std::string muse;
  std::istringstream part(fileText(scratch.file("part.md")));
  for (std::string line; std::getline(part, line);)
    if (line.size() > 18 && std::regex_search(line, std::regex("^[A-G][#f]*[0-9] ")))
      muse += (muse.empty() ? "" : " ") + line.substr(0, line.find(' ')) + (line[18] == ' ' ? "" : line.substr(18, 1));
  EXPECT_EQ(muse, "E4 F#4 G#4 C#5 C5n G4n F4n E4 D4n A4 B4 C5n F#4# G#4# D#4# E4 B4 C#5 E4") << muse;

  // One part hides them and the other shows them, either way round: the
  // part that hides keeps E, the one that shows changes to C and back.
  for (int hiding : {1, 2}) {
    SCOPED_TRACE(hiding);
    log.clear();
    dom::Document source = dom::Document::create();
    source.validateOnParse = false;
    ASSERT_TRUE(source.load(test::kImportData + "/signatures/hidden_key_changes.xml"));
    for (dom::Node key :
         source.documentElement().selectNodes("part[" + std::to_string(3 - hiding) + "]/measure/attributes/key"))
      key.removeAttribute("print-object");
    EXPECT_EQ(tripScore(source), "");
    EXPECT_EQ(keys(hiding), "4 - - - -");
    EXPECT_EQ(keys(3 - hiding), "4 0 - 4 -");
    EXPECT_EQ(accidentals(hiding), "----" "nnn-" "n--n" "###-" "---");
    EXPECT_EQ(log, std::vector<std::string>{"Skipped key in part " + std::to_string(hiding) + ", measure 2" +
                                            hiddenTwo + where});
  }

  // A part's first key at its start is its key, hidden or not; the shown
  // change of measure 3 is a change from it.
  log.clear();
  EXPECT_EQ(trip("hidden_key_at_start.xml"), "");
  EXPECT_NE(attributes(1, 1).find("<fifths>-2</fifths>"), std::string::npos) << attributes(1, 1);
  EXPECT_EQ(attributes(1, 2), "");
  EXPECT_NE(attributes(1, 3).find("<fifths>0</fifths>"), std::string::npos) << attributes(1, 3);
  EXPECT_EQ(log, std::vector<std::string>{});
}

namespace {

// Each ornament of a score as a reader plays it, one line a note ("P1 m2 B4
// turn: F4 D4"): its upper and lower notes from the score's key where the
// note stands (a hidden one as well; a staff's own key for its staff), the
// measure's earlier notes of the staff, step and octave since the last key
// the page shows for the staff, and the ornament's own accidental marks
// (the marks right after it: above for the upper note, below for the lower,
// unplaced for its first). The measures are read in the order of their
// elements, which the fixtures keep in time.
std::vector<std::string> OrnamentNotes(const dom::Document& score) {
  static const std::string kSteps = "CDEFGAB";
  auto keyAlter = [](int fifths, char step) {
    const std::string order = fifths >= 0 ? "FCGDAEB" : "BEADGCF";
    const int count = fifths >= 0 ? fifths : -fifths;
    const int place = static_cast<int>(order.find(step));
    return count > place ? (fifths >= 0 ? 1 : -1) : 0;
  };
  auto spelled = [](char step, int octave, double alter) {
    return std::string(1, step) + (alter == 1 ? "#" : alter == -1 ? "b" : alter == 0 ? "" : "?") +
           std::to_string(octave);
  };
  auto text = [](const dom::Node& n, const std::string& path) {
    const dom::Node c = n.selectSingleNode(path);
    return c ? c.text() : std::string();
  };
  std::vector<std::string> out;
  int p = 0;
  for (const dom::Node& part : score.documentElement().selectNodes("part")) {
    ++p;
    // The part's key and each staff's own, in fifths.
    int partFifths = 0, m = 0;
    std::map<std::string, int> staffFifths;
    for (const dom::Node& measure : part.selectNodes("measure")) {
      ++m;
      std::map<std::tuple<std::string, char, int>, double> accidentals;
      for (dom::Node c = measure.firstChild(); c; c = c.nextSibling()) {
        for (const dom::Node& key : c.selectNodes("self::attributes/key[fifths]")) {
          const std::string number = key.getAttribute("number").value_or("");
          const int value = std::stoi(text(key, "fifths"));
          const bool shown = key.getAttribute("print-object").value_or("") != "no";
          if (number.empty()) {
            partFifths = value;
            staffFifths.clear();
          } else {
            staffFifths[number] = value;
          }
          for (auto a = accidentals.begin(); shown && a != accidentals.end();)
            a = number.empty() || std::get<0>(a->first) == number ? accidentals.erase(a) : std::next(a);
        }
        if (!c.isElement("note") || !c.selectSingleNode("pitch")) continue;
        const char step = text(c, "pitch/step")[0];
        const int octave = std::stoi(text(c, "pitch/octave"));
        const std::string staff = text(c, "staff").empty() ? "1" : text(c, "staff");
        const auto own = staffFifths.find(staff);
        const int fifths = own != staffFifths.end() ? own->second : partFifths;
        std::string line;
        for (const dom::Node& ornament : c.selectNodes("notations/ornaments/*")) {
          const std::string tag = ornament.nodeName();
          std::vector<int> sides;
          if (tag == "trill-mark" || tag == "shake" || tag == "inverted-mordent") sides = {1};
          if (tag == "mordent") sides = {-1};
          if (tag == "turn" || tag == "delayed-turn") sides = {1, -1};
          if (sides.empty()) continue;
          line += " " + tag + ":";
          for (const int side : sides) {
            const auto index = static_cast<int>(kSteps.find(step)) + side;
            const char auxiliary = kSteps[static_cast<std::size_t>((index + 7) % 7)];
            const int auxiliaryOctave = octave + (index > 6) - (index < 0);
            double alter = keyAlter(fifths, auxiliary);
            const auto earlier = accidentals.find({staff, auxiliary, auxiliaryOctave});
            if (earlier != accidentals.end()) alter = earlier->second;
            for (dom::Node mark = ornament.nextSibling(); mark && mark.isElement("accidental-mark");
                 mark = mark.nextSibling()) {
              const std::string placed = mark.getAttribute("placement").value_or("");
              if (placed == "above" ? side > 0 : placed == "below" ? side < 0 : side == sides.front())
                alter = mark.text() == "sharp" ? 1 : mark.text() == "flat" ? -1 : 0;
            }
            line += " " + spelled(auxiliary, auxiliaryOctave, alter);
          }
        }
        const std::string alter = text(c, "pitch/alter");
        if (!line.empty())
          out.push_back("P" + std::to_string(p) + " m" + std::to_string(m) + " " +
                        spelled(step, octave, alter.empty() ? 0 : std::stod(alter)) + line);
        accidentals[{staff, step, octave}] = alter.empty() ? 0 : std::stod(alter);
      }
    }
  }
  return out;
}

// The accidental marks of a part's ornaments in document order, each with
// the ornament before it and its placement ("trill-mark/above/natural").
std::string OrnamentMarks(const dom::Document& score, int part) {
  std::string out;
  for (const dom::Node& mark : score.documentElement().selectNodes(
           "part[" + std::to_string(part) + "]/measure/note/notations/ornaments/accidental-mark"))
    out += (out.empty() ? "" : " ") + mark.previousSibling().nodeName() + "/" +
           mark.getAttribute("placement").value_or("") + "/" + mark.text();
  return out;
}

// The notation columns of a MuseData part's notes, one word a note ("tUh":
// a trill, its accidental mark above, a natural).
std::string MuseDataNotations(const std::string& text) {
  std::string notations;
  std::istringstream part(text);
  for (std::string line; std::getline(part, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 31 && std::regex_search(line, std::regex("^[A-G][#f]*[0-9] ")))
      notations += (notations.empty() ? "" : " ") + line.substr(31);
  }
  return notations;
}

}  // namespace

// Leaving a hidden change of key out keeps an ornament's upper and lower
// notes too: where a reader of the key the part keeps would take one at
// another pitch than the score's hidden key gave it, the ornament holds
// that note's accidental as its accidental mark. An ornament whose note is
// alike in both keys, or that the measure's earlier notes settle, or that
// marks it itself, or outside a hidden change, gains nothing. Three round
// trips play every ornament as the score does.
TEST_F(SignatureTrips, OrnamentsInsideAHiddenKeyChangeKeepTheirNotes) {
  dom::Document source = dom::Document::create();
  source.validateOnParse = false;
  ASSERT_TRUE(source.load(test::kImportData + "/signatures/hidden_key_ornaments.xml"));
  const std::vector<std::string> played = OrnamentNotes(source);
  const std::vector<std::string> flute = {
      "m1 B4 trill-mark: C#5",      "m2 Bb4 trill-mark: C5", "m2 G4 mordent: F4",
      "m2 E4 turn: F4 D4",          "m2 D5 inverted-mordent: E5", "m3 B4 trill-mark: C#5",
      "m3 F4 trill-mark: G4",       "m4 B4 trill-mark: C5",  "m4 B4 trill-mark: C#5",
      "m4 B4 trill-mark: C#5",      "m5 E4 mordent: D#4"};
  std::vector<std::string> expected;
  for (const std::string& line : flute) expected.push_back("P1 " + line);
  for (const std::string& line : flute) expected.push_back("P2 " + line);
  expected[expected.size() - 2] = "P2 m4 B4 trill-mark: C5";  // the oboe's change back shows at measure 5
  ASSERT_EQ(played, expected);

  // The flute's held marks: each after its ornament, on its note's side;
  // the oboe shows its change and gains none.
  auto marks = [&](int part) { return OrnamentMarks(tripped, part); };
  dom::Document score = source;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    log.clear();
    EXPECT_EQ(tripScore(score), "");
    EXPECT_EQ(OrnamentNotes(tripped), played);
    EXPECT_EQ(marks(1),
              "trill-mark/above/natural mordent/below/natural turn/above/natural accidental-mark/below/natural "
              "trill-mark/above/natural trill-mark/above/natural trill-mark/above/sharp");
    EXPECT_EQ(marks(2), "trill-mark/above/sharp");
    // The hidden changes are left out once, in the first import.
    EXPECT_EQ(log, round == 1 ? std::vector<std::string>{"Skipped key in part 1, measure 2: the part's 2 hidden key "
                                                         "changes are left out, the first here: the part keeps the "
                                                         "key in force; notes spelled in that key, an ornament's "
                                                         "upper or lower note that would read otherwise in it held "
                                                         "by an accidental mark; measures 2 and 4"}
                              : std::vector<std::string>{});
    score = dom::Document::create();
    score.validateOnParse = false;
    ASSERT_TRUE(score.loadXML(tripped.xml()));
  }

  // The flute as MuseData: each ornament's mark behind it, above ("U") or
  // below ("u"); the notation field holds one a turn, so the turn's second
  // is named.
  log.clear();
  ASSERT_EQ(exportFirstPartAsMuseData(), "");
  EXPECT_EQ(MuseDataNotations(fileText(scratch.file("part.md"))), "t tUh Muh rUh w t tUh~ tUh tUs t M");
  EXPECT_EQ(log, std::vector<std::string>{
                     "Skipped second accidental mark of an ornament in part 1, measure 2: the accidental mark "
                     "\"natural\" is not written: MuseData's notation field holds one accidental mark behind each "
                     "ornament"});

  // A hidden key whose note above a trill is a double sharp: no accidental
  // mark of the host holds it, and the log says so.
  log.clear();
  EXPECT_EQ(trip("hidden_key_ornaments.xml", {{"<key print-object=\"no\"><fifths>0</fifths>",
                                               "<key print-object=\"no\"><fifths>9</fifths>"}}),
            "");
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "Skipped accidental-mark in part 1, measure 2: the trill-mark's upper note, altered by 2 in the "
                       "score's key, reads otherwise in the key the part keeps; the host's accidental marks "
                       "are a flat, a natural and a sharp (2 times in the part); measures 2 and 4"),
            1);
}

// The same wherever else the part writes a note in another key than the
// score reads it in: a staff's own key (the left hand's hidden change), and
// a change within a measure, which the part shows from the next. Before a
// key the page shows, the measure's earlier notes no longer set an
// ornament's note for a reader of the score; the part, showing none, still
// reads them. Three round trips play every ornament as the score does.
TEST_F(SignatureTrips, OrnamentsWhereThePartHoldsAnotherKeyKeepTheirNotes) {
  dom::Document source = dom::Document::create();
  source.validateOnParse = false;
  ASSERT_TRUE(source.load(test::kImportData + "/signatures/respelled_key_ornaments.xml"));
  std::vector<std::string> played = OrnamentNotes(source);
  ASSERT_EQ(played, (std::vector<std::string>{
                        "P1 m1 B4 trill-mark: C#5", "P1 m2 B4 trill-mark: C#5", "P1 m2 B2 trill-mark: C3",
                        "P1 m2 G2 mordent: F2", "P1 m2 E3 turn: F3 D3", "P1 m2 D3 inverted-mordent: E3",
                        "P1 m3 B2 trill-mark: C3", "P1 m4 B2 trill-mark: C3", "P1 m4 A4 inverted-mordent: B4",
                        "P1 m4 B4 trill-mark: C5", "P1 m4 G4 mordent: F4", "P1 m4 E5 turn: F5 D5",
                        "P1 m5 B4 trill-mark: C5", "P1 m5 B2 trill-mark: C3"}));
  // The export writes each measure's staves one after the other.
  played = sorted(played);
  dom::Document score = source;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    log.clear();
    EXPECT_EQ(tripScore(score), "");
    EXPECT_EQ(sorted(OrnamentNotes(tripped)), played);
    // The part keeps E to measure 5; the held marks stand after their
    // ornaments: the left hand's in measures 2 to 4, the right hand's after
    // the change of measure 4.
    EXPECT_NE(attributes(1, 1).find("<fifths>4</fifths>"), std::string::npos) << attributes(1, 1);
    EXPECT_EQ(attributes(1, 2), "");
    EXPECT_NE(attributes(1, 5).find("<fifths>0</fifths>"), std::string::npos) << attributes(1, 5);
    EXPECT_EQ(OrnamentMarks(tripped, 1),
              "trill-mark/above/natural mordent/below/natural turn/above/natural accidental-mark/below/natural "
              "trill-mark/above/natural "
              "trill-mark/above/natural mordent/below/natural turn/above/natural accidental-mark/below/natural "
              "trill-mark/above/natural");
    const std::vector<std::string> lines = {
        "Skipped key of staff 2 in part 1, measure 2: a part holds one key per measure" + kSpelled,
        "Part 1, measure 4: the key change within the measure shows from the next measure" + kSpelled};
    EXPECT_EQ(log, round == 1 ? lines : std::vector<std::string>{});
    score = dom::Document::create();
    score.validateOnParse = false;
    ASSERT_TRUE(score.loadXML(tripped.xml()));
  }

  // As MuseData: each ornament's mark behind it; the turns' second marks
  // are named.
  log.clear();
  ASSERT_EQ(exportFirstPartAsMuseData(), "");
  EXPECT_EQ(MuseDataNotations(fileText(scratch.file("part.md"))), "t t tUh Muh rUh w tUh w tUh Muh rUh tUh t t");
  EXPECT_EQ(log, std::vector<std::string>{
                     "Skipped second accidental mark of an ornament in part 1, measure 2: the part's 2 second "
                     "accidental marks of an ornament are not written: MuseData's notation field holds one accidental "
                     "mark behind each ornament: \"natural\" 2; measures 2 and 4"});
}

// The same under a staff's own key from the part's first measure, shown or
// hidden, written after the first staff's key or before it: the part holds
// the first staff's, and the left hand's ornaments keep their notes from
// the first measure to the key for every staff. An ornament whose note
// reads alike in both keys, or that an earlier note of the measure sets,
// gains no mark, nor do the right hand's. Three round trips play every
// ornament as the score does.
TEST_F(SignatureTrips, OrnamentsUnderAStaffsOwnKeyFromTheFirstMeasureKeepTheirNotes) {
  dom::Document source = dom::Document::create();
  source.validateOnParse = false;
  ASSERT_TRUE(source.load(test::kImportData + "/signatures/staff_key_from_start_ornaments.xml"));
  const std::vector<std::string> piano = {
      "m1 B4 trill-mark: C#5", "m1 B2 trill-mark: C3",       "m1 E3 turn: F3 D3",     "m1 B2 trill-mark: C3",
      "m2 B4 trill-mark: C#5", "m2 B2 trill-mark: C3",       "m2 A2 inverted-mordent: B2",
      "m3 B4 trill-mark: C#5", "m3 B2 trill-mark: C#3"};
  std::vector<std::string> played;
  for (const char* part : {"P1 ", "P2 "})
    for (const std::string& line : piano) played.push_back(part + line);
  ASSERT_EQ(OrnamentNotes(source), played);
  played = sorted(played);
  dom::Document score = source;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    log.clear();
    EXPECT_EQ(tripScore(score), "");
    EXPECT_EQ(sorted(OrnamentNotes(tripped)), played);
    for (int part = 1; part <= 2; ++part) {
      SCOPED_TRACE(part);
      EXPECT_NE(attributes(part, 1).find("<fifths>2</fifths>"), std::string::npos) << attributes(part, 1);
      EXPECT_EQ(attributes(part, 1).find("<fifths>0</fifths>"), std::string::npos) << attributes(part, 1);
      // Measure 1's trill and turn, its later trill set by the C natural
      // before it, measure 2's trill: the left hand's only.
      EXPECT_EQ(OrnamentMarks(tripped, part), "trill-mark/above/natural turn/above/natural trill-mark/above/natural");
    }
    const std::vector<std::string> lines = {
        "Skipped key of staff 2 in part 1, measure 1: a part holds one key per measure" + kSpelled,
        "Skipped key of staff 2 in part 2, measure 1: a part holds one key per measure" + kSpelled};
    EXPECT_EQ(log, round == 1 ? lines : std::vector<std::string>{});
    score = dom::Document::create();
    score.validateOnParse = false;
    ASSERT_TRUE(score.loadXML(tripped.xml()));
  }
}

// A composite time that one part alone writes is held as its sum for that
// part, and the log names it there as it names the measure's own composite
// time, once a measure and time.
TEST_F(SignatureTrips, ACompositeTimeOfOnePartIsNamed) {
  log.clear();
  EXPECT_EQ(trip("one_part_composite_time.xml"), "");
  EXPECT_EQ(log, std::vector<std::string>{"Part 4, measure 1: the time 3+4/8 is held as 7/8"});
  EXPECT_NE(attributes(4, 1).find("<beats>7</beats>"), std::string::npos) << attributes(4, 1);
  // Every part writes it: the measure's, named once.
  log.clear();
  EXPECT_EQ(trip("one_part_composite_time.xml", {{"<beats>7</beats>", "<beats>3+4</beats>"}}), "");
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1: the time 3+4/8 is held as 7/8"});
  // The others in 6/8 (their last quarter an eighth), the cello in 3+4/8
  // beside them: the cello's time is its own, named as before.
  log.clear();
  dom::Document source = dom::Document::create();
  source.validateOnParse = false;
  ASSERT_TRUE(source.load(test::kImportData + "/signatures/one_part_composite_time.xml"));
  for (dom::Node beats : source.documentElement().selectNodes("part[position() < 4]/measure/attributes/time/beats"))
    beats.setText("6");
  for (const dom::Node& note : source.documentElement().selectNodes("part[position() < 4]/measure/note[3]")) {
    note.selectSingleNode("duration").setText("1");
    note.selectSingleNode("type").setText("eighth");
  }
  EXPECT_EQ(tripScore(source), "");
  EXPECT_EQ(log, std::vector<std::string>{"Part 4, measure 1: the time 3+4/8 is held as 7/8"});
}

TEST_F(SignatureTrips, ATimeForTheSecondStaffAfterTheBackup) {
  EXPECT_EQ(trip("staff_time_after_backup.xml"), "");
  EXPECT_NE(attributes(1, 2).find("<beats>3</beats>"), std::string::npos) << attributes(1, 2);
  EXPECT_TRUE(log.empty()) << log.front();
}

// A last part whose time differs from the measures' (its staves get a time
// of their own): the first part's change to 3/4 in measure 3 stays, and
// comes where it came.
TEST_F(SignatureTrips, ATimeOfTheLastPartAloneLeavesTheOthersTheirs) {
  EXPECT_EQ(trip("floating_time_last_part.xml"), "");
  EXPECT_EQ(attributes(1, 2), "");
  EXPECT_NE(attributes(1, 3).find("<beats>3</beats><beat-type>4</beat-type>"), std::string::npos)
      << attributes(1, 3);
  EXPECT_EQ(attributes(2, 3), "");
}

// A pickup that the first part plays and a later part rests in: the later
// part keeps the pickup's length, whether the meter is shown plainly, as a
// compound meter or as a symbol.
TEST_F(SignatureTrips, ALaterPartRestingInThePickupKeepsItsLength) {
  const std::string dottedHalf = "<duration>6</duration><voice>1</voice><type>half</type><dot/>";
  const std::string whole = "<duration>8</duration><voice>1</voice><type>whole</type>";
  struct Case {
    const char* name;
    std::string time;
    std::string measure;  // what fills a measure of it
  };
  for (const Case& c : std::vector<Case>{
           {"3/4", "", dottedHalf},
           {"6/8", "<time><beats>6</beats><beat-type>8</beat-type></time>", dottedHalf},
           {"common", "<time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time>", whole},
           {"4/4", "<time><beats>4</beats><beat-type>4</beat-type></time>", whole}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trip("pickup_later_part_rests.xml",
                   {{"<time><beats>3</beats><beat-type>4</beat-type></time>", c.time}, {dottedHalf, c.measure}}),
              "");
  }
}

// Changes of meter a score hides (Sibelius writes each time of a Kyrie
// with print-object="no", as an edition of early music hides them) stay
// where they are and stay hidden, the first measure's too: every part
// writes them back not printed, and a time restating the meter is no
// change. The host shows or hides a measure's time on all its staves: where
// another part shows its change of the measure, the hidden one shows too,
// and the log names it once for the part.
TEST_F(SignatureTrips, HiddenChangesOfMeterStayHidden) {
  dom::Document source = OtherProgram("hidden_meter_changes.xml");
  EXPECT_EQ(tripScore(source), "");
  EXPECT_EQ(hiddenTimes(), "1: 1 2 4 5 | 2: 1 2 4 5");
  EXPECT_EQ(testing_support::CompareParts(source.documentElement(), tripped.documentElement()), "");
  EXPECT_TRUE(log.empty()) << test::LogText(log);

  // The tenor shows its changes of measures 4 and 5.
  for (const char* measure : {"4", "5"})
    source.documentElement()
        .selectSingleNode("part[2]/measure[@number='" + std::string(measure) + "']/attributes/time")
        .removeAttribute("print-object");
  log.clear();
  EXPECT_EQ(tripScore(source), "");
  EXPECT_EQ(hiddenTimes(), "1: 1 2 | 2: 1 2");
  const std::string shown =
      "Part 1, measure 4: the time signature the part hides shows: another part shows its change of time in the "
      "measure, and the host shows or hides a measure's time signature on all its staves (named once for the part)";
  EXPECT_EQ(log, std::vector<std::string>{shown});
  EXPECT_EQ(logKinds[shown], LogKind::Notice);
  EXPECT_EQ(testing_support::CompareParts(source.documentElement(), tripped.documentElement()),
            "part 1 hides its changes of meter in measures 1 2 4 5 expected, got 1 2\n");

  // A measure past the cantus's last, in which the tenor hides its change
  // to 3/4: the measure takes it, and the cantus, which has nothing there,
  // gets a measure's rest under the hidden 3/4.
  source = OtherProgram("hidden_meter_changes.xml");
  dom::Node tenor = source.documentElement().selectSingleNode("part[2]");
  dom::Node added = tenor.selectSingleNode("measure[5]").cloneNode(true);
  added.setAttribute("number", "6");
  added.selectSingleNode("attributes/time/beats").setText("3");
  added.selectSingleNode("note/duration").setText("768");
  added.selectSingleNode("note/type").setText("half");
  added.selectSingleNode("note").insertBefore(source.createElement("dot"), added.selectSingleNode("note/staff"));
  tenor.appendChild(added);
  log.clear();
  EXPECT_EQ(tripScore(source), "part 1: expected 5 measures, got 6\n");
  EXPECT_EQ(hiddenTimes(), "1: 1 2 4 5 6 | 2: 1 2 4 5 6");
  EXPECT_EQ(log, std::vector<std::string>{"Part 2: measure 6 goes on past the end of the shorter parts, which have "
                                          "nothing there: it keeps the key and time in force, and the part's own "
                                          "changes"});
}

// Two voices hide their change to 3/4 and print the 3/4 a measure later:
// the host has no time shown where the meter stays, so the change shows at
// its own measure, named for each part; the later change the voices hide
// and never print stays hidden.
TEST_F(SignatureTrips, HiddenChangeOfMeterPrintedLaterShowsAtItsMeasure) {
  const dom::Document source = OtherProgram("hidden_meter_printed_again.xml");
  EXPECT_EQ(tripScore(source), "");
  EXPECT_EQ(hiddenTimes(), "1: 4 | 2: 4");
  for (int p = 1; p <= 2; ++p) {
    EXPECT_NE(attributes(p, 2).find("<beats>3</beats>"), std::string::npos) << attributes(p, 2);
    EXPECT_EQ(attributes(p, 3), "");
  }
  const std::string shows =
      ", measure 2: the change of time to 3/4, which the part hides here and prints at measure "
      "3, shows here: the host shows a time signature only where the meter changes";
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1" + shows, "Part 2" + shows}));
}

// A MuseData group whose first part is a measure short, as a damaged file
// leaves it: the second part's last measure, past the first part's end,
// keeps its final barline in both parts, and the log names that measure
// (after the lines of the header).
TEST_F(SignatureTrips, AMuseDataPartPastTheFirstKeepsItsFinalBarline) {
  doc = host::newDocument({});
  doc.setVersion(2004);
  FromXml importer(std::make_unique<importing::Steps>(), test::FixedToday);
  const std::string gap(1, '\0');
  importer.FileName(test::kMuseData + gap + "first_part_a_measure_short1.md" + gap + "first_part_a_measure_short2.md");
  importer.FileType(1);
  importer.XmlFileName(scratch.file("group.xml"));
  importer.SystemIdentifier(testing_support::kDtdDir);
  const Outcome o = run(importer);
  ASSERT_FALSE(o.error) << o.error->description();
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  for (int p = 1; p <= 2; ++p) {
    const dom::Node style = written->documentElement().selectSingleNode(
        "part[" + std::to_string(p) + "]/measure[3]/barline[@location='right']/bar-style");
    ASSERT_TRUE(style) << p;
    EXPECT_EQ(style.text(), "light-heavy") << p;
  }
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Part 2: measure 3 goes on past the end of the shorter parts, which have nothing there: it "
                        "keeps the key and time in force, and the part's own changes");
}

// Parts of three lengths, the measures built from the second (the first
// transposes): the measures past the violin's end keep A major, its last
// change, and take the cello's change of time and key where only the
// cello reaches; no part gets a key or time of its own, every pitch stays,
// and each longer part's measures past the others are named once. Those
// measures keep the longer parts' system break, repeat, endings and final
// barline, which every part writes back.
TEST_F(SignatureTrips, PartsOfDifferentLengthsKeepTheKeyAndTimeInForce) {
  EXPECT_EQ(trip("parts_of_different_lengths.xml"),
            "part 1: expected 3 measures, got 5\npart 2: expected 2 measures, got 5\n");
  dom::Document source = dom::Document::create();
  source.validateOnParse = false;
  ASSERT_TRUE(source.load(test::kImportData + "/signatures/parts_of_different_lengths.xml"));
  EXPECT_EQ(testing_support::CompareRepeats(source.documentElement(), tripped.documentElement()), "");
  for (int p = 1; p <= 3; ++p) {
    const std::string part = "part[" + std::to_string(p) + "]/";
    const dom::Node written = tripped.documentElement();
    EXPECT_TRUE(written.selectSingleNode(part + "measure[3]/print[@new-system='yes']")) << p;
    const dom::Node style = written.selectSingleNode(part + "measure[5]/barline[@location='right']/bar-style");
    ASSERT_TRUE(style) << p;
    EXPECT_EQ(style.text(), "light-heavy") << p;
  }
  EXPECT_EQ(records("MeasureFloatX"), std::vector<std::string>{});
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(attributes(p, 3), "") << p;
  EXPECT_NE(attributes(1, 4).find("<beats>3</beats>"), std::string::npos) << attributes(1, 4);
  EXPECT_NE(attributes(1, 5).find("<fifths>-1</fifths>"), std::string::npos) << attributes(1, 5);
  EXPECT_NE(attributes(2, 5).find("<fifths>2</fifths>"), std::string::npos) << attributes(2, 5);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1: measure 3 goes on past the end of the shorter parts, which have nothing there: it keeps "
                     "the key and time in force, and the part's own changes",
                     "Part 3: measures 4 to 5 go on past the end of the shorter parts, which have nothing there: they "
                     "keep the key and time in force, and the part's own changes"}));
}

// A time of senza-misura shows no meter. The host's measures each have a
// time: each measure without meter (that of the senza-misura and those
// after it until the part's next time) holds the time of its own length,
// hidden, so every note keeps its time, no meter shows that the score does
// not show, and the time after them shows; the log names what holds each
// part's senza-misura. A score with our DOCTYPE, whose definitions allow
// senza-misura, comes back the same. Where the last measure without meter
// is as long as the time after it, that time cannot show, and the log says
// so; a senza-misura that gives beats too is those beats, hidden.
TEST_F(SignatureTrips, MeasuresWithoutMeterKeepTheirLength) {
  const std::string held = ": the time senza-misura is held as ";
  const std::string rest =
      ", the measure's length, which the measure hides; each measure after it until the part's next time holds its "
      "own length so";
  dom::Document cadenza = OtherProgram("cadenza_without_meter.xml");
  const std::string text = cadenza.xml();
  const std::size_t root = text.find("<score-partwise");
  ASSERT_NE(root, std::string::npos);
  for (const bool declared : {false, true}) {
    SCOPED_TRACE(declared ? "with a DOCTYPE" : "without a DOCTYPE");
    log.clear();
    const std::string read = declared ? text.substr(0, root) +
                                            "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 3.0 "
                                            "Partwise//EN\" \"http://www.velorin.example/dtds/partwise.dtd\">\n" +
                                            text.substr(root)
                                      : text;
    EXPECT_EQ(tripScore(cadenza, read), "");
    EXPECT_EQ(hiddenTimes(), "1: 3 4 | 2: 3 4");
    for (int part : {1, 2}) {
      EXPECT_NE(attributes(part, 3).find("<beats>19</beats><beat-type>8</beat-type>"), std::string::npos)
          << attributes(part, 3);
      EXPECT_NE(attributes(part, 4).find("<beats>5</beats><beat-type>4</beat-type>"), std::string::npos)
          << attributes(part, 4);
      EXPECT_NE(attributes(part, 5).find("<time><beats>3</beats>"), std::string::npos) << attributes(part, 5);
    }
    EXPECT_EQ(testing_support::CompareParts(cadenza.documentElement(), tripped.documentElement()), "");
    // A meter shown there would be one the score does not show.
    tripped.documentElement().selectSingleNode("part[1]/measure[4]/attributes/time").removeAttribute("print-object");
    EXPECT_EQ(testing_support::CompareParts(cadenza.documentElement(), tripped.documentElement()),
              "part 1 shows a meter in measure 4, which has none\n");
    const std::vector<std::string> lines = {"Part 1, measure 3" + held + "19/8" + rest,
                                            "Part 2, measure 3" + held + "19/8" + rest};
    EXPECT_EQ(log, lines);
    EXPECT_EQ(logKinds[lines[0]], LogKind::Notice);
  }

  // Before any meter: the part's first time is senza-misura.
  log.clear();
  dom::Document intonation = OtherProgram("intonation_without_meter.xml");
  EXPECT_EQ(tripScore(intonation), "");
  EXPECT_EQ(hiddenTimes(), "1: 1 2 3");
  EXPECT_NE(attributes(1, 4).find("<time><beats>4</beats><beat-type>4</beat-type>"), std::string::npos)
      << attributes(1, 4);
  EXPECT_EQ(testing_support::CompareParts(intonation.documentElement(), tripped.documentElement()), "");
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1" + held + "7/4" + rest});

  // The third free measure as long as the 4/4 after it.
  dom::Node fourQuarters = intonation.documentElement().selectSingleNode("part/measure[3]/note[4]");
  fourQuarters.selectSingleNode("duration").setText("2");
  fourQuarters.selectSingleNode("type").setText("quarter");
  fourQuarters.removeChild(fourQuarters.selectSingleNode("dot"));
  log.clear();
  EXPECT_EQ(tripScore(intonation), "");
  EXPECT_EQ(attributes(1, 4), "");
  ASSERT_EQ(log.size(), 2u) << test::LogText(log);
  EXPECT_EQ(log[1],
            "Part 1, measure 4: the time 4/4 does not show: the measure without meter before it is as long, and the "
            "host shows a time where it changes");

  // Beats beside senza-misura.
  intonation = OtherProgram("intonation_without_meter.xml");
  dom::Node time = intonation.documentElement().selectSingleNode("part/measure[1]/attributes/time");
  time.insertBefore(intonation.createElement("beat-type"), time.firstChild()).setText("4");
  time.insertBefore(intonation.createElement("beats"), time.firstChild()).setText("7");
  log.clear();
  EXPECT_EQ(tripScore(intonation), "");
  EXPECT_EQ(hiddenTimes(), "1: 1");
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1: the time senza-misura that gives beats too is held as "
                                          "7/4, hidden"});
}

// The note comparer that round trips use: equal scores whatever their
// divisions, and each kind of difference named.
class NoteComparer : public ::testing::Test {
 public:
  static dom::Document Parse(const std::string& text) {
    // The comparer reads the elements only; the definitions are not needed.
    std::string body = text;
    const std::size_t doctype = body.find("<!DOCTYPE");
    if (doctype != std::string::npos) body.erase(doctype, body.find('>', doctype) + 1 - doctype);
    dom::Document d = dom::Document::create();
    EXPECT_TRUE(d.loadXML(body));
    return d;
  }
  static std::string Source() { return test::ImportTest::fileText(test::kImportData + "/loading.xml"); }
  static std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  testing_support::LocalDefinitions definitions;
};

TEST_F(NoteComparer, SameNotesWhateverTheDivisions) {
  const dom::Document a = Parse(Source());
  EXPECT_EQ(testing_support::CompareNotes(a.documentElement(), a.documentElement()), "");
  // the clarinet in 4 divisions a quarter instead of 2
  std::string doubled = Replace(Source(), "<divisions>2</divisions>", "<divisions>4</divisions>");
  const std::size_t clarinet = doubled.find("<part id=\"P2\">");
  for (std::size_t at = doubled.find("<duration>", clarinet); at != std::string::npos;
       at = doubled.find("<duration>", at + 1)) {
    const std::size_t end = doubled.find('<', at + 10);
    const int value = std::stoi(doubled.substr(at + 10, end - at - 10));
    doubled.replace(at + 10, end - at - 10, std::to_string(value * 2));
  }
  EXPECT_EQ(testing_support::CompareNotes(a.documentElement(), Parse(doubled).documentElement()), "");
  // the piano's second voice named 5 throughout
  std::string renamed = Source();
  for (std::size_t at = renamed.find("<voice>2</voice>"); at != std::string::npos;
       at = renamed.find("<voice>2</voice>", at))
    renamed.replace(at + 7, 1, "5");
  EXPECT_EQ(testing_support::CompareNotes(a.documentElement(), Parse(renamed).documentElement()), "");
  // the renaming must hold in the whole part
  const std::string split = Replace(Source(), "<voice>2</voice><type>quarter</type><staff>2</staff>",
                                    "<voice>5</voice><type>quarter</type><staff>2</staff>");
  EXPECT_NE(testing_support::CompareNotes(a.documentElement(), Parse(split).documentElement()), "");
  // and one to one: two voices never come back as one
  std::string merged = Source();
  for (std::size_t at = merged.find("<voice>2</voice>"); at != std::string::npos;
       at = merged.find("<voice>2</voice>", at))
    merged.replace(at + 7, 1, "1");
  EXPECT_NE(testing_support::CompareNotes(a.documentElement(), Parse(merged).documentElement())
                .find("voice 2 staff 2, got rest D3 2 voice 1 staff 2, the voice that voice 1 came back as"),
            std::string::npos);
}

TEST_F(NoteComparer, NamesEachDifference) {
  struct Case {
    std::string from, to, expected;
  };
  const Case cases[] = {
      {"<step>E</step><octave>5</octave></pitch><duration>2</duration>",
       "<step>E</step><octave>4</octave></pitch><duration>2</duration>",
       "part 2 measure 1 note 1: expected E5 1 voice 1 staff 1, got E4 1 voice 1 staff 1"},
      {"<step>B</step><octave>4</octave></pitch><duration>8</duration>",
       "<step>B</step><octave>4</octave></pitch><duration>6</duration>",
       "part 2 measure 3 note 1: expected B4 4 voice 1 staff 1, got B4 3 voice 1 staff 1"},
      {"<voice>2</voice><type>half</type><staff>2</staff>", "<voice>3</voice><type>half</type><staff>2</staff>",
       "expected rest D3 2 voice 2 staff 2, got rest D3 2 voice 3 staff 2"},
      {"<voice>2</voice><type>quarter</type><staff>2</staff>", "<voice>2</voice><type>quarter</type><staff>1</staff>",
       "expected rest 1 voice 2 staff 2, got rest 1 voice 2 staff 1"},
      // A tie's start lost: its stop is one no start implies.
      {"<duration>24</duration><tie type=\"start\"/><voice>1</voice><type>half</type><stem>up</stem>"
       "<staff>1</staff><notations><tied type=\"start\"/></notations>",
       "<duration>24</duration><voice>1</voice><type>half</type><stem>up</stem><staff>1</staff>",
       "part 1 measure 5 note 1: expected G4 4 voice 1 staff 1, got G4 4 voice 1 staff 1 tie stop\n"},
      {"<note><pitch><step>E</step><octave>5</octave></pitch><duration>8</duration><voice>1</voice>"
       "<type>whole</type></note>",
       "", "part 2 measure 5: expected 1 notes, got 0; first missing: E5 4 voice 1 staff 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string changed = Replace(Source(), c.from, c.to);
    const std::string diff =
        testing_support::CompareNotes(Parse(Source()).documentElement(), Parse(changed).documentElement());
    EXPECT_NE(diff.find(c.expected), std::string::npos) << diff;
  }
  // A stop lost where its start stays says nothing the start does not: a
  // start alone joins the next note of its pitch in its voice.
  const std::string startAlone = Replace(Source(),
                                         "<tie type=\"stop\"/><voice>1</voice><type>whole</type><staff>1</staff>"
                                         "<notations><tied type=\"stop\"/></notations>",
                                         "<voice>1</voice><type>whole</type><staff>1</staff>");
  EXPECT_EQ(testing_support::CompareNotes(Parse(Source()).documentElement(), Parse(startAlone).documentElement()), "");
}

// A rest not printed is time passing on its staff: it may come back as a
// `forward` of the voice its voice came back as, on the same staff, never on
// another staff.
TEST_F(NoteComparer, ARestNotPrintedKeepsItsStaff) {
  auto score = [](const std::string& unseen) {
    return Parse(
        "<score-partwise><part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
        "<staves>2</staves></attributes>"
        "<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><voice>1</voice>"
        "<staff>1</staff></note><backup><duration>4</duration></backup>" +
        unseen +
        "<note><pitch><step>A</step><octave>4</octave></pitch><duration>2</duration><voice>2</voice>"
        "<staff>1</staff></note></measure></part></score-partwise>");
  };
  const std::string rest =
      "<note print-object=\"no\"><rest/><duration>2</duration><voice>2</voice><staff>1</staff></note>";
  const dom::Document source = score(rest);
  struct Case {
    std::string unseen;
    const char* difference;  // "" when the two agree
  };
  const Case cases[] = {
      {"<forward><duration>2</duration><voice>2</voice><staff>1</staff></forward>", ""},
      {"<forward><duration>2</duration><voice>2</voice><staff>2</staff></forward>",
       "part 1 measure 1: a rest not printed of voice 2 staff 1 is not on staff 1 of voice 2 (as a rest not printed "
       "or a forward)"},
      {Replace(rest, "<staff>1</staff>", "<staff>2</staff>"), "a rest not printed of voice 2 staff 1 is not on staff 1"},
      {"<forward><duration>2</duration><voice>1</voice><staff>1</staff></forward>", "not on staff 1 of voice 2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unseen);
    const std::string diff = testing_support::CompareNotes(source.documentElement(), score(c.unseen).documentElement());
    if (*c.difference)
      EXPECT_NE(diff.find(c.difference), std::string::npos) << diff;
    else
      EXPECT_EQ(diff, "");
  }
}

// Stems and mark sides: each stem the expected score shows comes back as
// written (a whole note shows none; a stem it leaves free is not compared),
// and a mark placed there keeps its side where it comes back, not written
// without one (a chord's marks on any of its notes).
TEST_F(NoteComparer, StemsAndSidesAsWritten) {
  auto score = [](const std::string& first, const std::string& chordNote, const std::string& whole) {
    return Parse("<score-partwise><part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
                 "</attributes><note><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration>"
                 "<voice>1</voice><type>quarter</type>" + first + "</note>"
                 "<note><chord/><pitch><step>G</step><octave>5</octave></pitch><duration>1</duration>"
                 "<voice>1</voice><type>quarter</type>" + chordNote + "</note>"
                 "<note><pitch><step>C</step><octave>4</octave></pitch><duration>3</duration><voice>1</voice>"
                 "<type>whole</type>" + whole + "</note></measure></part></score-partwise>");
  };
  const std::string above = "<notations><articulations><staccato placement=\"above\"/></articulations></notations>";
  const std::string accent = "<notations><articulations><accent placement=\"below\"/></articulations></notations>";
  const dom::Document source = score("<stem>down</stem>" + above, "<stem>down</stem>" + accent, "<stem>up</stem>");
  struct Case {
    const char* what;
    std::string first, chordNote, whole;
    const char* difference;  // "" when the two agree
  };
  const Case cases[] = {
      {"the same", "<stem>down</stem>" + above, "<stem>down</stem>" + accent, "<stem>up</stem>", ""},
      {"a whole note's stem", "<stem>down</stem>" + above, "<stem>down</stem>" + accent, "", ""},
      {"the chord's mark on its first note",
       "<stem>down</stem><notations><articulations><staccato placement=\"above\"/><accent placement=\"below\"/>"
       "</articulations></notations>",
       "<stem>down</stem>", "", ""},
      {"a mark written without its side", "<stem>down</stem><notations><articulations><staccato/></articulations>"
       "</notations>", "<stem>down</stem>" + accent, "",
       "part 1 measure 1 note 1 (E5 1 voice 1 staff 1): staccato:above expected, got staccato:none"},
      {"the other stem", "<stem>up</stem>" + above, "<stem>up</stem>" + accent, "",
       "part 1 measure 1 note 1 (E5 1 voice 1 staff 1): stem down expected, got up"},
      {"no stem", above, accent, "",
       "part 1 measure 1 note 2 (G5 1 voice 1 staff 1 chord): stem down expected, got none"},
      {"the other side", "<stem>down</stem><notations><articulations><staccato placement=\"below\"/></articulations>"
       "</notations>", "<stem>down</stem>" + accent, "",
       "part 1 measure 1 note 1 (E5 1 voice 1 staff 1): staccato:above expected, got staccato:below"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string diff = testing_support::CompareStems(source.documentElement(),
                                                           score(c.first, c.chordNote, c.whole).documentElement());
    if (*c.difference)
      EXPECT_NE(diff.find(c.difference), std::string::npos) << diff;
    else
      EXPECT_EQ(diff, "");
  }
  // A stem the expected score leaves free is not compared.
  EXPECT_EQ(testing_support::CompareStems(score("", "", "").documentElement(), source.documentElement()), "");
}

// A printed rest that the source marks as the measure's or types whole comes
// back as the measure's rest: marked, typed whole or without a type, never
// as a rest of another value; a rest of another value may come back as the
// measure's.
TEST_F(NoteComparer, ARestOfTheMeasureComesBackAsOne) {
  auto score = [](const std::string& rest) {
    return Parse("<score-partwise><part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
                 "</attributes><note>" + rest + "<duration>3</duration><voice>1</voice></note></measure></part>"
                 "</score-partwise>");
  };
  struct Case {
    std::string expected, actual;
    const char* difference;  // "" when the two agree
  };
  const std::string half = "<rest/><type>half</type><dot/>";
  const Case cases[] = {
      {"<rest measure=\"yes\"/>", "<rest measure=\"yes\"/><type>whole</type>", ""},
      {"<rest measure=\"yes\"/><type>whole</type>", "<rest/>", ""},
      {"<rest/><type>whole</type>", "<rest/><type>whole</type>", ""},
      {half, "<rest measure=\"yes\"/><type>whole</type>", ""},
      {"<rest/><type>whole</type>", half,
       "part 1 measure 1 note 1: expected the measure's rest, got a rest typed half."},
      {"<rest measure=\"yes\"/><type>half</type>", "<rest/><type>half</type>", "got a rest typed half\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected + " / " + c.actual);
    const std::string diff =
        testing_support::CompareNotes(score(c.expected).documentElement(), score(c.actual).documentElement());
    if (*c.difference)
      EXPECT_NE(diff.find(c.difference), std::string::npos) << diff;
    else
      EXPECT_EQ(diff, "");
  }
}

// An alteration is compared as the decimal it is: the same value written
// two ways agrees, a quarter tone differs from the whole tones around it
// and from no alteration.
TEST_F(NoteComparer, AlterationsAsDecimals) {
  struct Case {
    const char *expected, *actual;
    std::string difference;  // "" when the two agree
  };
  const Case cases[] = {
      {"1", "1.0", ""},
      {"0.50", "0.5", ""},
      {"-2", "-2.00", ""},
      {"0.5", "", "expected E(+0.5)5 1 voice 1 staff 1, got E5 1"},
      {"-0.5", "-1", "expected E(-0.5)5 1 voice 1 staff 1, got Eb5 1"},
      {"1.5", "2", "expected E(+1.5)5 1 voice 1 staff 1, got E##5 1"},
      {"1", "1.5", "expected E#5 1 voice 1 staff 1, got E(+1.5)5 1"},
  };
  const std::string note = "<step>E</step><octave>5</octave></pitch><duration>2</duration>";
  auto altered = [&](const std::string& alter) {
    return alter.empty() ? Source()
                         : Replace(Source(), note,
                                   "<step>E</step><alter>" + alter + "</alter><octave>5</octave></pitch>"
                                   "<duration>2</duration>");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected) + " / " + c.actual);
    const std::string diff = testing_support::CompareNotes(Parse(altered(c.expected)).documentElement(),
                                                           Parse(altered(c.actual)).documentElement());
    if (c.difference.empty())
      EXPECT_EQ(diff, "");
    else
      EXPECT_NE(diff.find(c.difference), std::string::npos) << diff;
  }
}

// Directions and chord symbols by place and time: a direction before the
// entry it is written before and at that place plus its offset, each
// direction type on its own, a chord symbol on its entry; the order within
// a measure, a spanner's number and its `continue`, and what the format
// says in two ways do not count.
TEST(DirectionComparer, ComparesEachMarkByItsPlaceAndTime) {
  const auto score = [](int divisions, const std::string& body) {
    dom::Document d = dom::Document::create();
    EXPECT_TRUE(d.loadXML("<score-partwise><part id=\"P1\"><measure number=\"1\"><attributes><divisions>" +
                          std::to_string(divisions) + "</divisions></attributes>" + body +
                          "</measure></part></score-partwise>"));
    return d;
  };
  const auto quarter = [](int duration = 1) {
    return "<note><pitch><step>C</step><octave>5</octave></pitch><duration>" + std::to_string(duration) +
           "</duration></note>";
  };
  const auto direction = [](const std::string& types, const std::string& more = "") {
    return "<direction><direction-type>" + types + "</direction-type>" + more + "</direction>";
  };
  const std::string p = direction("<dynamics><p/></dynamics>");
  const std::string wedge = direction("<wedge type=\"crescendo\" number=\"2\"/>");
  const std::string chord = "<harmony><root><root-step>G</root-step></root><kind>major</kind></harmony>";
  struct Case {
    const char* name;
    int expectedDivisions;
    std::string expected;
    int actualDivisions;
    std::string actual;
    std::string difference;  // "" when the two agree
  };
  const Case cases[] = {
      {"at its time, written after the last note with an offset back", 1, quarter() + p + quarter(), 1,
       quarter() + quarter() + direction("<dynamics><p/></dynamics>", "<offset>-1</offset>"),
       "part 1 measure 1 staff 1: dynamics p at 1 before the entry at 1, got before the entry at 2"},
      {"at its time, written before the note before with an offset on", 1, quarter() + p + quarter(), 1,
       direction("<dynamics><p/></dynamics>", "<offset>1</offset>") + quarter() + quarter(),
       "part 1 measure 1 staff 1: dynamics p at 1 before the entry at 1, got before the entry at 0"},
      {"in another order, split, renumbered, in other divisions", 1, p + wedge + quarter() + quarter(), 2,
       direction("<wedge type=\"crescendo\"/>") + direction("<dynamics><p/></dynamics>") + quarter(2) + quarter(2), ""},
      {"a continue, and a dynamic written as another", 1,
       quarter() + direction("<wedge type=\"continue\"/>") +
           direction("<dynamics><other-dynamics>sfz</other-dynamics></dynamics>") + quarter(),
       1, quarter() + direction("<dynamics><sfz/></dynamics>") + quarter(), ""},
      {"a chord symbol's offset", 1, chord + quarter(), 1,
       "<harmony><root><root-step>G</root-step></root><kind>major</kind><offset>1</offset></harmony>" + quarter(), ""},
      {"within half a division of the written part", 4,
       quarter(4) + direction("<dynamics><p/></dynamics>", "<offset>1</offset>") + quarter(4), 1,
       quarter() + p + quarter(), ""},
      {"one note later", 1, quarter() + p + quarter(), 1, quarter() + quarter() + p,
       "part 1 measure 1 staff 1: dynamics p at 1, got at 2"},
      {"on another staff", 1, quarter() + p + quarter(), 1,
       quarter() + direction("<dynamics><p/></dynamics>", "<staff>2</staff>") + quarter(),
       "staff 1: dynamics p at 1 missing"},
      {"a chord symbol on another entry", 1, chord + quarter() + quarter(), 1, quarter() + chord + quarter(),
       "part 1 measure 1 staff 1: harmony G0 major at 0, got at 1"},
      {"a chord symbol lost", 1, chord + quarter(), 1, quarter(), "harmony G0 major at 0 missing"},
      {"a direction gained", 1, quarter(), 1, quarter() + wedge, "wedge crescendo at 1 extra"},
      {"a metronome mark of notes as one of beat units", 1,
       direction("<metronome><metronome-note><metronome-type>quarter</metronome-type><metronome-dot/>"
                 "</metronome-note><metronome-relation>equals</metronome-relation><metronome-note>"
                 "<metronome-type>eighth</metronome-type></metronome-note></metronome>") +
           direction("<metronome><metronome-note><metronome-type>half</metronome-type></metronome-note>"
                     "</metronome>") +
           quarter(),
       1,
       direction("<metronome><beat-unit>quarter</beat-unit><beat-unit-dot/><beat-unit>eighth</beat-unit>"
                 "</metronome>") +
           direction("<metronome><beat-unit>half</beat-unit><per-minute/></metronome>") + quarter(),
       ""},
      {"a metronome mark of a tuplet note lost", 1,
       direction("<metronome><metronome-note><metronome-type>quarter</metronome-type></metronome-note>"
                 "<metronome-relation>equals</metronome-relation><metronome-note><metronome-type>eighth"
                 "</metronome-type><metronome-tuplet type=\"start\"/></metronome-note></metronome>") +
           quarter(),
       1, direction("<metronome><beat-unit>quarter</beat-unit><beat-unit>eighth</beat-unit></metronome>") + quarter(),
       "metronome beat-unit:quarter beat-unit:eighth metronome-tuplet at 0 missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string diff = testing_support::CompareDirections(
        score(c.expectedDivisions, c.expected).documentElement(), score(c.actualDivisions, c.actual).documentElement());
    if (c.difference.empty())
      EXPECT_EQ(diff, "");
    else
      EXPECT_NE(diff.find(c.difference), std::string::npos) << diff;
  }
}

}  // namespace
}  // namespace trelmont
