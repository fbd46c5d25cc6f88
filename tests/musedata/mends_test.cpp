// Part files from real use and from damaged input: each loads to a score
// that passes the full check of our definitions, or fails with a clear
// error of the converter; a part that a load made saves and reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helpers.hpp"
#include "support/score_validity.hpp"

namespace vannoway::test {
namespace {

using testing_support::fullCheckError;

class Mends : public ConverterTest {
 protected:
  testing_support::LocalDefinitions definitions_;
};

// Each fixture: its golden document, which validates in full; its golden
// MuseData; and the same document again from what was written.
class MendFixtures : public Mends, public ::testing::WithParamInterface<const char*> {};

TEST_P(MendFixtures, LoadSaveAndLoadAgain) {
  const std::string name = GetParam();
  MuseData first;
  ASSERT_TRUE(first.Load(kFixtures + name + ".md"));
  const dom::Document doc = *first.XML();
  EXPECT_EQ(fullCheckError(doc), "");
  expectGoldenDocument(name + ".xml", doc);
  const std::string written = save(doc);
  expectGolden(name + ".out.md", written);
  MuseData second;
  ASSERT_TRUE(readBack(second, written, name));
  std::string before, after;
  canonical(doc.documentElement().selectSingleNode("part"), 0, before);
  canonical(second.XML()->documentElement().selectSingleNode("part"), 0, after);
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Files, MendFixtures,
                         ::testing::Values("continuo", "wedges_ties", "misplaced_suggestions", "control_characters"));

// Damaged files fail with the converter's own error, which says what is
// wrong and where; none leaves a broken score behind as a success.
TEST_F(Mends, DamagedFilesAreClearErrors) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::uint32_t number;
    std::string description;
  };
  std::vector<std::string> shortHeader = header();
  shortHeader.resize(6);
  const Case cases[] = {
      {"empty", {}, codes::NoMusic, "MuseData file in.md ends before its music"},
      {"ends inside the header", shortHeader, codes::NoMusic, "MuseData file in.md ends before its music"},
      {"end right after the header", header() + std::vector<std::string>{"/END"}, codes::NoMeasure,
       "MuseData file in.md holds no measure"},
      {"only a comment block left open", header() + std::vector<std::string>{"&", "C4     4"}, codes::NoMeasure,
       "MuseData file in.md holds no measure"},
      {"group line without part numbers", header("Violin I", "score", {"score: "}) + std::vector<std::string>{"/END"},
       codes::GroupLine, "MuseData line 12 not understood: 1 group tokens found instead of 5"},
      {"pitch without octave", header() + std::vector<std::string>{"$  Q:4", "C4     4", "Cx     4"}, codes::NoOctave,
       "MuseData line 15: the pitch \"Cx\" has no octave"},
      {"chord tone without octave", header() + std::vector<std::string>{"C4     4", " E#    4"}, codes::NoOctave,
       "MuseData line 14: the pitch \"E#\" has no octave"},
      {"note whose octave is no digit", header() + std::vector<std::string>{"C#xy   4"}, codes::NoOctave,
       "MuseData line 13: the pitch \"C#xy\" has no octave"},
      {"cue note whose octave is no digit", header() + std::vector<std::string>{"C4     4", "cF#x   6"}, codes::NoOctave,
       "MuseData line 14: the pitch \"F#x\" has no octave"},
      {"invisible rest of less than nothing", header() + std::vector<std::string>{"$  Q:4", "irest -2"},
       codes::NoDuration,
       "MuseData line 14: the invisible rest's duration columns (6 to 8) hold -2, less than nothing: the time of what "
       "follows cannot be known"},
      {"figured bass with blank figures", header() + std::vector<std::string>{"f1     4          "}, 0x178D,
       "No figures in figured bass record"},
  };
  for (const Case& c : cases) {
    MuseData m;
    const std::string p = write("in.md", c.lines);
    const rt::Error e = raised([&] { m.Load(p); });
    EXPECT_EQ(e.number(), code(c.number)) << c.what;
    EXPECT_EQ(e.source(), kSource) << c.what;
    EXPECT_EQ(e.description(), c.description) << c.what;
  }
}

// Small bodies that once changed on the way back: each part reads back as it
// was read.
TEST_F(Mends, PartsReadBackAsTheyWereRead) {
  const std::vector<std::string> bodies[] = {
      // reserved characters and a backslash in a directive and in a dynamics text
      {"$  Q:4 D:Allegro & \"vivo\" <x> \\7e", "*               G       s&f\"z", "C4     4        q"},
      // a backspace whose word is damaged
      {"C4     4        q", "bakc   4", "D4     4        q"},
      // dynamics letters of the notation field that name no mark
      {"C4     4        q     u        m", "D4     4        q     u        pZm"},
      // a voice the track table cannot number, and a letter
      {"C4     4      0 q", "D4     4      x q"},
  };
  // An encoder that begins like a comment line (read from a line with a
  // blank in front) must not be written as one.
  std::vector<std::string> commentLikeEncoder = header();
  commentLikeEncoder[3] = " @home";
  for (const auto& body : bodies) {
    MuseData first;
    ASSERT_TRUE(first.Load(write("in.md", commentLikeEncoder + body + std::vector<std::string>{"/END"}))) << body[0];
    EXPECT_EQ(fullCheckError(*first.XML()), "") << body[0];
    MuseData second;
    ASSERT_TRUE(readBack(second, save(*first.XML()), body[0])) << body[0];
    // As XML text, which shows entity references (the plain text leaves
    // them out).
    EXPECT_EQ(xmlOf(second.XML()->documentElement(), "part | part-list//encoder"),
              xmlOf(first.XML()->documentElement(), "part | part-list//encoder"))
        << body[0];
  }
}

// Every print suggestion the writer writes for a note's marks, the reader
// takes back onto the mark it was written for, without a message box: each
// side and position stays. An ornament's accidental mark placed above went
// out as "P C32:a C33:a", a column the reader filed nothing under, and read
// back with a message box and without its side; so did a substitution
// fingering (its group at the finger's column, the mark filed at the
// colon's). A mark left out wrote its side for the mark before it.
TEST_F(Mends, EveryPlacementWrittenReadsBack) {
  const struct {
    const char* written;   // the note's notations
    const char* readBack;  // as they read back, where that differs
  } cases[] = {
      {"<fermata placement=\"below\"/>", nullptr},
      {"<fermata type=\"inverted\" placement=\"above\"/>", nullptr},
      {"<slur type=\"start\" number=\"1\" placement=\"below\"/>",
       "<slur type=\"start\" number=\"1\" orientation=\"under\"/>"},
      {"<slur type=\"start\" number=\"2\" orientation=\"over\"/>", nullptr},
      {"<tuplet type=\"start\" default-y=\"10\"/>", nullptr},
      {"<arpeggiate default-x=\"-5\"/>", nullptr},
      {"<technical><up-bow placement=\"above\"/><fingering placement=\"below\">3</fingering></technical>", nullptr},
      {"<technical><fingering substitution=\"yes\" placement=\"above\">4</fingering><harmonic "
       "placement=\"below\"/></technical>",
       nullptr},
      {"<articulations><accent placement=\"below\"/><staccato placement=\"above\" relative-x=\"2\"/>"
       "<breath-mark placement=\"above\"/></articulations>",
       nullptr},
      {"<dynamics placement=\"below\"><pp/></dynamics>", nullptr},
      {"<ornaments><trill-mark placement=\"above\"/><accidental-mark placement=\"above\">sharp</accidental-mark>"
       "</ornaments>",
       nullptr},
      {"<ornaments><turn placement=\"below\"/><accidental-mark placement=\"below\">flat-flat</accidental-mark>"
       "</ornaments>",
       nullptr},
      {"<ornaments><mordent/><accidental-mark placement=\"above\" default-y=\"12\">natural</accidental-mark>"
       "<inverted-mordent placement=\"below\"/></ornaments>",
       nullptr},
      // A trill line without a stop comes back stopping on its last mark,
      // here its start's note.
      {"<ornaments><trill-mark start-note=\"upper\"/><accidental-mark placement=\"above\">sharp</accidental-mark>"
       "<wavy-line type=\"start\" placement=\"above\"/></ornaments>",
       "<ornaments><trill-mark start-note=\"upper\"/><accidental-mark placement=\"above\">sharp</accidental-mark>"
       "<wavy-line type=\"start\" placement=\"above\"/><wavy-line type=\"stop\"/></ornaments>"},
      // Marks left out write no groups.
      {"<ornaments><trill-mark/><tremolo placement=\"below\">3</tremolo></ornaments>",
       "<ornaments><trill-mark/></ornaments>"},
      {"<articulations><accent placement=\"below\"/></articulations>"
       "<ornaments><accidental-mark placement=\"above\">sharp</accidental-mark></ornaments>",
       "<articulations><accent placement=\"below\"/></articulations>"},
      {"<ornaments><trill-mark/><accidental-mark>sharp</accidental-mark>"
       "<accidental-mark placement=\"above\">sharp</accidental-mark></ornaments>",
       "<ornaments><trill-mark/><accidental-mark>sharp</accidental-mark></ornaments>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const dom::Document doc = scoreWith(
        "<measure number=\"1\"><attributes><divisions>1</divisions></attributes><note><pitch><step>C</step>"
        "<octave>5</octave></pitch><duration>1</duration><type>quarter</type><stem>down</stem><notations>" +
        std::string(c.written) + "</notations></note></measure>");
    MuseData m;
    ASSERT_TRUE(readBack(m, save(doc), c.written));
    EXPECT_EQ(xmlOf(m.XML()->documentElement(), "part/measure/note/notations"),
              "<notations>" + std::string(c.readBack ? c.readBack : c.written) + "</notations>");
  }
}

// Our fixture of ornaments whose accidental marks are placed above and
// below, by their "u" and by print suggestions at their first or last
// column: each mark keeps its side, without a message box.
TEST_F(Mends, OrnamentAccidentalMarksKeepTheirSides) {
  MuseData m;
  ASSERT_TRUE(m.Load(kFixtures + "ornament_accidentals_placed.md"));
  EXPECT_TRUE(boxes_->calls().empty());
  std::vector<std::string> ornaments;
  for (const dom::Node& o : m.XML()->documentElement().selectNodes("part/measure/note/notations/ornaments"))
    ornaments.push_back(o.xml());
  EXPECT_EQ(ornaments,
            (std::vector<std::string>{
                "<ornaments><trill-mark placement=\"above\"/><accidental-mark placement=\"above\">sharp"
                "</accidental-mark></ornaments>",
                "<ornaments><turn placement=\"below\"/><accidental-mark placement=\"below\">flat"
                "</accidental-mark></ornaments>",
                "<ornaments><mordent/><accidental-mark placement=\"below\">natural</accidental-mark></ornaments>",
                "<ornaments><inverted-mordent placement=\"above\"/><accidental-mark placement=\"below\">natural"
                "</accidental-mark></ornaments>",
                "<ornaments><trill-mark/><accidental-mark placement=\"below\">flat</accidental-mark></ornaments>",
                "<ornaments><mordent/><accidental-mark>sharp</accidental-mark></ornaments>"}));
}

// Editions write an accidental above a trill with "U" in front ("tUh"):
// it is read as the trill's accidental mark placed above, beside one
// written without a place ("th") and one below ("tuh"); "U" before no
// accidental is read over, as "u" is. Written back, each reads back the
// same.
TEST_F(Mends, AnAccidentalAboveATrillIsTheTrillsMarkAbove) {
  MuseData first;
  ASSERT_TRUE(first.Load(kFixtures + "trill_accidentals_above.md"));
  const dom::Node read = first.XML()->documentElement();
  const std::string mark = "<ornaments><trill-mark/><accidental-mark";
  EXPECT_EQ(xmlOf(read, "part/measure/note/notations/ornaments"),
            mark + " placement=\"above\">natural</accidental-mark></ornaments>" + mark +
                ">natural</accidental-mark></ornaments>" + mark +
                " placement=\"below\">natural</accidental-mark></ornaments>" + mark +
                " placement=\"above\">sharp</accidental-mark></ornaments>" + mark +
                " placement=\"above\">flat</accidental-mark></ornaments><ornaments><trill-mark/></ornaments>");
  const std::string written = save(*first.XML());
  std::vector<std::string> fields;
  for (const std::string& line : bodyLines(written))
    if (line.size() > 31 && line[0] >= 'A' && line[0] <= 'G') fields.push_back(line.substr(31));
  EXPECT_EQ(fields, (std::vector<std::string>{"tUh", "th", "tuh", "tUs", "tUb", "t."}));
  MuseData second;
  ASSERT_TRUE(readBack(second, written, "the part"));
  EXPECT_EQ(xmlOf(second.XML()->documentElement(), "part/measure/note/notations"),
            xmlOf(read, "part/measure/note/notations"));
}

// The trill lines of a part: for each measure, each note's wavy lines
// ("start", "continue", "stop", with their placement; "-": none), then "|~"
// where the measure's right barline holds one, else "|".
std::string TrillMarks(const dom::Node& root) {
  std::string out;
  for (const dom::Node& measure : root.selectNodes("part/measure")) {
    for (const dom::Node& note : measure.selectNodes("note")) {
      std::string marks;
      for (const dom::Node& line : note.selectNodes("notations/ornaments/wavy-line")) {
        marks += (marks.empty() ? "" : "+") + line.getAttribute("type").value_or("");
        if (const std::optional<std::string> placement = line.getAttribute("placement")) marks += ":" + *placement;
      }
      out += (marks.empty() ? "-" : marks) + " ";
    }
    out += measure.selectSingleNode("barline[@location='right']/wavy-line") ? "|~ " : "| ";
  }
  return out;
}

// The measure lines of a written part.
std::vector<std::string> MeasureLines(const std::string& written) {
  std::vector<std::string> out;
  for (const std::string& line : bodyLines(written))
    if (line.starts_with("m")) out.push_back(line);
  return out;
}

// Real editions write a trill line as "~" on its first note, "c" on every
// later note it covers and "~" on each measure line it crosses. A line
// stops on its last "c", or on its "~" where no "c" follows (a line of
// one note). A measure line's "~" that the notes' line crosses, or that
// stands right after a line's last note (the line runs on to it), is that
// line, not a mark of the barline (which the host draws none on, and the
// import named as left out); one that no line reaches (a note stands
// between it and the last "c") stays on its barline. Written back, each
// comes back as it was read.
TEST_F(Mends, TrillLinesOverMeasureLinesAreTheNotesLines) {
  MuseData first;
  ASSERT_TRUE(first.Load(kFixtures + "trill_lines_over_barlines.md"));
  EXPECT_TRUE(boxes_->calls().empty());
  const std::string read =
      "- start:below continue continue | stop - - | start | continue | stop - |~ start+stop | - | ";
  EXPECT_EQ(TrillMarks(first.XML()->documentElement()), read);
  const std::string written = save(*first.XML());
  EXPECT_EQ(MeasureLines(written),
            (std::vector<std::string>{"measure 2        ~", "measure 3", "measure 4        ~", "measure 5        ~",
                                      "measure 6        ~", "measure 7", "mheavy2"}));
  MuseData second;
  ASSERT_TRUE(readBack(second, written, "the part"));
  EXPECT_EQ(TrillMarks(second.XML()->documentElement()), read);
}

// A score marks a trill line by a start and a stop on the notes where it
// begins and ends, both covered, and may leave the notes between
// unmarked: the part marks every later note of the line's voice through
// its stop with "c" (not a rest, a grace note or another voice's note), a
// line of one note with its "~" alone, and each measure line a line
// crosses with "~", without a word. Read back, each line covers the same
// notes: over a tied note across a barline, over two barlines to a
// measure's first note, on the next note, on one note before a grace
// note, after a rest and over another.
TEST_F(Mends, TrillLinesOfAScoreComeBackOverTheSameNotes) {
  RecordedEvents events;
  const std::string written = saveFixture("trill_lines_of_a_score.xml", events);
  EXPECT_EQ(MeasureLines(written), (std::vector<std::string>{"measure 2        ~", "measure 3", "measure 4        ~",
                                                              "measure 5        ~", "measure 6", "measure 7",
                                                              "mheavy2"}));
  EXPECT_TRUE(events.skipped.empty()) << events.skipped.front().first;
  MuseData back;
  ASSERT_TRUE(readBack(back, written, "the part"));
  EXPECT_EQ(TrillMarks(back.XML()->documentElement()),
            "- - start | stop - - | start | continue - | stop start stop | start+stop - - | - start - stop | ");
}

// A file whose line 11 names the selected group but whose group lines do
// not place it in that group adds nothing, as a file of another group; the
// next file of the group makes a valid score on its own.
TEST_F(Mends, FileThatNoGroupLinePlacesAddsNothing) {
  MuseData m;
  m.setGroupType("sound");
  ASSERT_TRUE(m.Load(write("a.md", header("Violin", "sound", {"score: part 1 of 2"}) +
                                       std::vector<std::string>{"C4     4", "/END"})));
  EXPECT_EQ(m.XML()->documentElement().selectNodes("part | part-list").length(), 0);
  ASSERT_TRUE(m.Load(write("b.md", header("Viola", "sound", {"sound: part 2 of 2"}) +
                                       std::vector<std::string>{"D4     4", "/END"})));
  EXPECT_EQ(xmlOf(m.XML()->documentElement(), "part-list/score-part/@id | part/@id"), "id=\"P2\"id=\"P2\"");
  EXPECT_EQ(fullCheckError(*m.XML()), "");
}

// A later file brings the work and movement numbers and the movement title
// that the first lacked: they take their places in the header, not the end.
TEST_F(Mends, LaterHeaderElementsKeepTheScoreOrder) {
  std::vector<std::string> bare = header("Violin");
  bare[4] = "";
  bare[7] = "";
  MuseData m;
  ASSERT_TRUE(m.Load(write("a.md", bare + std::vector<std::string>{"C4     4", "/END"})));
  ASSERT_TRUE(m.Load(write("b.md", header("Viola") + std::vector<std::string>{"D4     4", "/END"})));
  std::string names;
  for (dom::Node c = m.XML()->documentElement().firstChild(); c; c = c.nextSibling())
    if (c.nodeType() == dom::NodeType::Element) names += c.nodeName() + " ";
  EXPECT_EQ(names, "work movement-number movement-title part-list part part ");
  EXPECT_EQ(xmlOf(m.XML()->documentElement(), "work"),
            "<work><work-number>12</work-number><work-title>Work Title</work-title></work>");
  EXPECT_EQ(fullCheckError(*m.XML()), "");
}

}  // namespace
}  // namespace vannoway::test

namespace vannoway::test {
namespace {

// What the record format cannot carry back, as it shows in a part read
// again: the text a part shows after the round trip and what it showed
// before.
struct PinnedLoss {
  const char* file;
  const char* why;
  const char* after;
  const char* before;
};
const PinnedLoss kPinnedLosses[] = {
    {"song.md", "a comment of the header zone is written into the body", "    <!-- Header comment: encoded for testing-->\n",
     ""},
    {"marks.md", "positions that a print suggestion gives a direction's text are not written", "<words>Adagio ",
     "<words default-x=\"5\" default-y=\"20\">Adagio "},
    {"marks.md", "an octave shift without size is written with size 8", "<octave-shift type=\"stop\" size=\"8\">",
     "<octave-shift type=\"stop\">"},
    {"direction_offset_past_the_host.md", "positions that a print suggestion gives a direction's text are not written",
     "<words>dolce", "<words relative-y=\"2147483648\">dolce"},
    {"wedge_position_without_number.md", "positions that a print suggestion gives a wedge are not written",
     "<wedge type=\"diminuendo\" spread=\"12\">", "<wedge type=\"diminuendo\" spread=\"12\" default-y=\"-5\">"},
};

// Every part file among our fixtures: loaded, each part saved, loaded again,
// gives the same part, less the losses that the record format pins.
TEST_F(Mends, EveryFixtureRoundTrips) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".md" && name.find(".out.") == std::string::npos) names.push_back(name);
  }
  ASSERT_GE(names.size(), 11u);
  for (const std::string& name : names) {
    MuseData first;
    ASSERT_TRUE(first.Load(kFixtures + name)) << name;
    const dom::Document doc = *first.XML();
    ASSERT_EQ(fullCheckError(doc), "") << name;
    ASSERT_EQ(testing_support::importLoadError(doc), "") << name;
    const int parts = static_cast<int>(doc.documentElement().selectNodes("part").length());
    for (int n = 1; n <= parts; ++n) {
      MuseData second;
      ASSERT_TRUE(readBack(second, save(doc, n), name)) << name;
      std::string before, after;
      canonical(doc.documentElement().selectSingleNode("part[" + std::to_string(n) + "]"), 0, before);
      canonical(second.XML()->documentElement().selectSingleNode("part"), 0, after);
      for (const PinnedLoss& loss : kPinnedLosses) {
        if (name != loss.file) continue;
        const std::size_t at = after.find(loss.after);
        ASSERT_NE(at, std::string::npos) << name << ": " << loss.why;
        after.replace(at, std::string_view(loss.after).size(), loss.before);
      }
      EXPECT_EQ(after, before) << name;
    }
  }
}

}  // namespace
}  // namespace vannoway::test
