// A mark, value or definition the import cannot use costs that mark, not the
// score: each odd input below is imported inside an otherwise plain score,
// and the import must answer, keep every note of both measures, and leave a
// log line naming the part, the measure and the element it skipped (or,
// for a mark kept in its nearest faithful form, the line that says so).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "dom/dom.hpp"
#include "host/new_document.hpp"
#include "import/import_fixture.hpp"

namespace trelmont {
namespace {

class SkippedMarks : public test::ImportTest {
 public:
  bool logged(const std::vector<std::string>& words) const { return test::LogNames(log, words); }
  std::string logText() const { return test::LogText(log); }
  // The kind of the first log line that names every word.
  std::optional<LogKind> kindOf(const std::vector<std::string>& words) const {
    for (const std::string& line : log)
      if (test::LogNames({line}, words)) return logKinds.at(line);
    return std::nullopt;
  }
};

std::string Attributes(const std::string& key = "<key><fifths>0</fifths></key>") {
  return "<attributes><divisions>1</divisions>" + key +
         "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef>"
         "</attributes>";
}
std::string Quarter(const std::string& step, const std::string& more = "") {
  return "<note><pitch><step>" + step + "</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
         "<type>quarter</type>" + more + "</note>";
}
std::string Direction(const std::string& type) {
  return "<direction><direction-type>" + type + "</direction-type></direction>";
}
// Two parts of two measures: part 1's first measure holds `odd` (after the
// attributes, before the notes, unless `inNotes` puts it in the first
// note), every measure four quarters C D E F; `scorePart1` adds to part
// 1's score-part.
std::string Score(const std::string& attributes, const std::string& odd, const std::string& firstNote,
                  const std::string& more = "", const std::string& scorePart1 = "") {
  std::string body;
  for (int p = 1; p <= 2; ++p) {
    body += "<part id=\"P" + std::to_string(p) + "\">";
    for (int m = 1; m <= 2; ++m) {
      const bool here = p == 1 && m == 1;
      body += "<measure number=\"" + std::to_string(m) + "\">";
      if (m == 1) body += p == 1 ? attributes : Attributes();
      if (here) body += odd;
      body += Quarter("C", here ? firstNote : "") + Quarter("D") + (here ? more : "") + Quarter("E") + Quarter("F");
      body += "</measure>";
    }
    body += "</part>\n";
  }
  return test::Partwise("", test::ScorePart("P1", scorePart1) + test::ScorePart("P2"), body);
}

// `score` with `text` at the end of its first measure.
std::string AtMeasureEnd(std::string score, const std::string& text) {
  return score.insert(score.find("</measure>"), text);
}

struct Case {
  const char* name;
  std::string score;
  std::vector<std::string> logWords;  // all on one log line
  // That line's kind: a mark left out, or a mark or value held in its
  // nearest faithful form (a notice).
  LogKind kind = LogKind::Warning;
};

TEST_F(SkippedMarks, EachOddInputCostsOnlyItsMark) {
  const std::string plain = Attributes();
  const Case cases[] = {
      {"pedal change and continue",
       Score(plain, Direction("<pedal type=\"start\"/>") + Direction("<pedal type=\"change\"/>") +
                        Direction("<pedal type=\"continue\"/>"),
             ""),
       {"part 1", "measure 1", "pedal", "the part's 2 marks no expression can be made for are left out",
        "\"pedal-change\" 1, \"pedal-continue\" 1"}},
      {"two other-dynamics the music font has no sign for",
       Score(plain,
             Direction("<dynamics><other-dynamics>sfzp</other-dynamics></dynamics>") +
                 Direction("<dynamics><other-dynamics>rfzz</other-dynamics></dynamics>"),
             ""),
       {"Part 1, measure 1", "the part's 2 text dynamics", "kept as text: \"sfzp\" 1, \"rfzz\" 1"},
       LogKind::Notice},
      {"lyric numbered 0",
       Score(plain, "", "<lyric number=\"0\"><syllabic>single</syllabic><text>la</text></lyric>"),
       {"part 1", "measure 1", "lyric"}},
      {"lyric numbered past what the host counts",
       Score(plain, "", "<lyric number=\"40000\"><syllabic>single</syllabic><text>la</text></lyric>"),
       {"part 1", "measure 1", "lyric", "number 40000"}},
      {"fifths that is not a number", Score(Attributes("<key><fifths>-2(-1)</fifths></key>"), "", ""),
       {"part 1", "measure 1", "fifths", "-2(-1)"}},
      {"wedge spread that is not a number",
       Score(plain, Direction("<wedge type=\"crescendo\"/>"), "",
             Direction("<wedge type=\"stop\" spread=\"O\"/>")),
       {"part 1", "measure 1", "wedge", "\"O\""}},
      {"clef of a staff the part lacks",
       Score(plain, "<attributes><clef number=\"3\"><sign>F</sign><line>4</line></clef></attributes>", ""),
       {"part 1", "measure 1", "clef", "staff 3"}},
      {"staff number the part lacks", Score(plain, "", "<staff>2</staff>"),
       {"part 1", "measure 1", "staff of note", "staff 2"}},
      {"spanner number past the tables: a start with its stop is one wedge",
       Score(plain, Direction("<wedge type=\"crescendo\" number=\"9\"/>"), "",
             Direction("<wedge type=\"stop\" number=\"9\"/>")),
       {"Skipped wedge in part 1, measure 1: number 9 is beyond the spanner numbers the import holds"}},
      {"two wedges and a stop alone numbered past the tables",
       Score(plain,
             Direction("<wedge type=\"crescendo\" number=\"9\"/>") +
                 Direction("<wedge type=\"diminuendo\" number=\"10\"/>"),
             "",
             Direction("<wedge type=\"stop\" number=\"9\"/>") + Direction("<wedge type=\"stop\" number=\"10\"/>") +
                 Direction("<wedge type=\"stop\" number=\"9\"/>")),
       {"Skipped wedge in part 1, measure 1: the part's 3 wedges with a number beyond the spanner numbers the import "
        "holds are left out: number 9 (2), number 10 (1)"}},
      {"spanner number that is not a number",
       Score(plain, Direction("<wedge type=\"crescendo\" number=\"two\"/>"), "",
             Direction("<wedge type=\"stop\" number=\"two\"/>")),
       {"part 1", "measure 1", "wedge", "number \"two\" is not a number"}},
      {"octave shift size that is not a number",
       Score(plain, Direction("<octave-shift type=\"down\" size=\"8va\"/>"), "",
             Direction("<octave-shift type=\"stop\"/>")),
       {"part 1", "measure 1", "octave-shift", "size \"8va\""}},
      {"slur number past the tables", Score(plain, "", "<notations><slur type=\"start\" number=\"9\"/></notations>"),
       {"part 1", "measure 1", "slur", "number 9"}},
      {"bend, which no articulation stands for",
       Score(plain, "", "<notations><technical><bend><bend-alter>2</bend-alter></bend></technical></notations>"),
       {"Skipped bend in part 1, measure 1"}},
      {"chord symbol of a kind no chord suffix stands for",
       Score(plain, "<harmony><root><root-step>C</root-step></root><kind text=\"N.C.\">none</kind></harmony>", ""),
       {"Skipped harmony in part 1, measure 1", "none"}},
      {"fret diagram of a chord symbol",
       Score(plain,
             "<harmony><root><root-step>C</root-step></root><kind>major</kind><frame><frame-strings>6</frame-strings>"
             "<frame-frets>4</frame-frets><frame-note><string>5</string><fret>3</fret></frame-note></frame>"
             "</harmony>",
             ""),
       {"Skipped frame in part 1, measure 1"}},
      {"fingering and tremolo no articulation can be made for",
       Score(plain, "",
             "<notations><technical><fingering>1-2</fingering></technical><ornaments><tremolo>3</tremolo>"
             "</ornaments></notations>"),
       {"Skipped fingering in part 1, measure 1", "\"fingering-1-2\""}},
      {"marks no articulation can stand for",
       Score(plain, "",
             "<notations><ornaments><tremolo type=\"single\">3</tremolo></ornaments>"
             "<technical><thumb-position/></technical></notations>"),
       {"Skipped tremolo in part 1, measure 1", "no articulation"}},
      {"words placed past the host's heights",
       Score(plain, Direction("<words relative-y=\"30000\">dolce</words>"), ""),
       {"Part 1, measure 1", "the vertical offset of the words", "placed at its default height"},
       LogKind::Notice},
      {"note's dynamics placed past the host's widths",
       Score(plain, "", "<notations><dynamics relative-x=\"30000\"><p/></dynamics></notations>"),
       {"Part 1, measure 1", "the horizontal offset of the dynamics", "placed at its note"},
       LogKind::Notice},
      {"key change before a later note of the measure",
       Score(plain, "", "", "<attributes><key><fifths>3</fifths></key></attributes>"),
       {"Part 1, measure 1", "the key change within the measure shows from the next measure"},
       LogKind::Notice},
      {"key change before a later note of the measure, then another",
       AtMeasureEnd(Score(plain, "", "", "<attributes><key><fifths>3</fifths></key></attributes>"),
                    "<attributes><key><fifths>-2</fifths></key></attributes>"),
       {"Skipped key in part 1, measure 1", "a later change within the measure takes its place"}},
      // Another program may write a measure's left marks in two barlines:
      // each barline's marks are read.
      {"segno on a second left barline",
       Score(plain,
             "<barline location=\"left\"><repeat direction=\"forward\"/></barline>"
             "<barline location=\"left\"><segno/></barline>",
             ""),
       {"Skipped segno in part 1, measure 1", "no sign or line on a barline"}},
      {"fermata on a second left barline",
       Score(plain,
             "<barline location=\"left\"><bar-style>heavy-light</bar-style></barline>"
             "<barline location=\"left\"><fermata/></barline>",
             ""),
       {"Skipped fermata in part 1, measure 1", "not on its left barline"}},
      {"wavy line on a right barline",
       AtMeasureEnd(Score(plain, "", ""), "<barline><wavy-line type=\"continue\"/><coda/></barline>"),
       {"Skipped wavy-line in part 1, measure 1", "no sign or line on a barline"}},
      {"second instrument of a part",
       Score(plain, "", "", "",
             "<score-instrument id=\"P1-I1\"><instrument-name>Flute 1</instrument-name></score-instrument>"
             "<score-instrument id=\"P1-I2\"><instrument-name>Flute 2</instrument-name></score-instrument>"
             "<midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel><midi-program>74</midi-program>"
             "</midi-instrument><midi-instrument id=\"P1-I2\"><midi-channel>1</midi-channel>"
             "<midi-program>74</midi-program></midi-instrument>"),
       {"Skipped score-instrument in part 1:", "\"Flute 2\""}},
      {"transposition doubled an octave below",
       Score(plain,
             "<attributes><transpose><diatonic>0</diatonic><chromatic>0</chromatic><double/></transpose>"
             "</attributes>",
             ""),
       {"Skipped double in part 1, measure 1"}},
      {"parentheses round a notehead the fonts have no such character for",
       Score(plain, "", "<notehead parentheses=\"yes\">x</notehead>"),
       {"Skipped notehead in part 1, measure 1", "parentheses", "\"x\""}},
      {"chord symbol placed partway through its note",
       Score(plain, "<harmony><root><root-step>C</root-step></root><kind>major</kind><offset>1</offset></harmony>",
             ""),
       {"Part 1, measure 1: the chord symbol \"C major\" at offset 1 is held at the start of its note"},
       LogKind::Notice},
      {"chord symbol after the measure's last note",
       AtMeasureEnd(Score(plain, "", ""),
                    "<harmony><root><root-step>G</root-step></root><kind>dominant</kind></harmony>"),
       {"Skipped harmony in part 1, measure 1", "\"G dominant\"", "no note follows it in the measure"}},
      {"chord symbol before a backup",
       AtMeasureEnd(Score(plain, "", ""),
                    "<harmony><root><root-step>G</root-step></root><kind>dominant</kind></harmony>"
                    "<backup><duration>4</duration></backup><forward><duration>4</duration><voice>2</voice>"
                    "</forward>"),
       {"Skipped harmony in part 1, measure 1", "\"G dominant\"", "no note follows it in its voice"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    log.clear();
    const Outcome o = load(c.score);
    ASSERT_FALSE(o.error) << o.error->description() << "\n" << logText();
    EXPECT_TRUE(o.answer);
    EXPECT_EQ(kindOf(c.logWords), c.kind) << logText();
    const std::optional<dom::Document> back = exportAgain();
    ASSERT_TRUE(back);
    for (const char* id : {"P1", "P2"}) {
      SCOPED_TRACE(id);
      const dom::NodeList measures = back->selectNodes(std::string("//part[@id='") + id + "']/measure");
      ASSERT_EQ(measures.length(), 2);
      for (long m = 0; m < measures.length(); ++m) {
        std::string pitches;
        for (const dom::Node& note : measures.item(m).selectNodes("note[pitch]"))
          pitches += note.selectSingleNode("pitch/step").text();
        EXPECT_EQ(pitches, "CDEF") << "measure " << m + 1;
      }
    }
  }
}

// A chord's fermata, articulations and arpeggio belong to its entry: a
// file may put them on any note of the chord, once or on every note, and
// the entry keeps each of them once.
TEST_F(SkippedMarks, AChordKeepsEachMarkOfAnyOfItsNotesOnce) {
  auto chordNote = [](const std::string& step, const std::string& notations) {
    return "<note><chord/><pitch><step>" + step +
           "</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type>"
           "<notations>" + notations + "</notations></note>";
  };
  const std::string staccato = "<articulations><staccato/></articulations>";
  const std::string chordMarks = chordNote("E", staccato + "<arpeggiate/>") +
                                 chordNote("G", staccato + "<fermata type=\"upright\"/><arpeggiate/>");
  // D, E and G: the first note bare, both later ones with the staccato and
  // the arpeggio, the top one with the fermata.
  const Outcome o = load(Score(Attributes(), "", "", chordMarks));
  ASSERT_FALSE(o.error) << o.error->description() << "\n" << logText();
  const std::optional<dom::Document> back = exportAgain();
  ASSERT_TRUE(back);
  const std::string measure = "//part[@id='P1']/measure[1]/note";
  EXPECT_EQ(back->selectNodes(measure + "/notations/fermata").length(), 1);
  EXPECT_EQ(back->selectNodes(measure + "/notations/articulations/staccato").length(), 1);
  EXPECT_EQ(back->selectNodes(measure + "[not(chord)]/notations/arpeggiate").length(), 1);
}

// A parenthesised normal head is a character of the notehead font: it
// comes back with its parentheses and costs nothing.
TEST_F(SkippedMarks, AParenthesisedNormalHeadComesBack) {
  const Outcome o = load(Score(Attributes(), "", "<notehead filled=\"yes\" parentheses=\"yes\">normal</notehead>"));
  ASSERT_FALSE(o.error) << o.error->description() << "\n" << logText();
  EXPECT_FALSE(logged({"Skipped notehead"})) << logText();
  const std::optional<dom::Document> back = exportAgain();
  ASSERT_TRUE(back);
  const dom::NodeList heads = back->selectNodes("//part[@id='P1']/measure[1]/note/notehead");
  ASSERT_EQ(heads.length(), 1);
  EXPECT_EQ(heads.item(0).text(), "normal");
  EXPECT_EQ(heads.item(0).getAttribute("parentheses").value_or(""), "yes");
}

// A part's lines stand in the order of their first measures, whichever
// pass names them: the measure pass names the right barlines the host has
// no style for once it has seen every measure, and that line stands at its
// first measure, before the part's own line of a later measure. Where the
// score numbers its measures from 1 again (three movements) the host counts
// on, and each place it shows at another number names the host's number
// too, as the document and its export number that measure. The summary
// counts each mark.
TEST_F(SkippedMarks, APartsLinesStandByTheirFirstMeasuresAndNameTheHostsNumbers) {
  const std::string odd = std::string(KESTRIN_TEST_DATA) + "/odd/";
  struct Fixture {
    const char* fixture;
    std::vector<std::pair<std::string, LogKind>> said;
    long skipped, held;
  };
  const Fixture cases[] = {
      {"a_dashed_barline_before_a_later_line.xml",
       {{"Skipped bar-style in part 1, measure 2: the host has no barline of style dashed; the part's 2 right "
         "barlines of that style come back as ordinary ones; measures 2 and 5",
         LogKind::Warning},
        {"Part 1, measure 3: the part's 2 text dynamics have no sign in the music font and are kept as text: "
         "\"poco f\" 2; measures 3 and 4",
         LogKind::Notice}},
       2,
       2},
      {"three_movements_whose_numbers_start_again.xml",
       {{"Part 1, measure 2: the part's 3 text dynamics have no sign in the music font and are kept as text: \"poco f\" "
         "3; measures 2, 2 (the host's 5) and 2 (the host's 8)",
         LogKind::Notice},
        {"Part 1, measure 1 (the host's 4): the host shows this measure, the score's 4th, as measure 4, and counts "
         "on by one from there: the score's numbers go from 3 to 1 at its 4th measure, which the host's "
         "measure-number regions cannot follow",
         LogKind::Notice},
        {"Part 1, measure 1 (the host's 4): the part's 4 tempos with a fraction are held as the nearest whole "
         "numbers: \"52.5\" held as 52 (4); measures 1-3 (the host's 4-6) and 3 (the host's 9)",
         LogKind::Notice}},
       0,
       3 + 1 + 4},
  };
  for (const Fixture& c : cases) {
    SCOPED_TRACE(c.fixture);
    log.clear();
    logKinds.clear();
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    Errors().SkippedMarks = Errors().HeldValues = 0;
    const Outcome o = load(fileText(odd + c.fixture));
    ASSERT_FALSE(o.error) << o.error->description();
    std::vector<std::string> lines;
    for (const auto& [line, kind] : c.said) lines.push_back(line);
    EXPECT_EQ(log, lines) << logText();
    for (const auto& [line, kind] : c.said) EXPECT_EQ(logKinds[line], kind) << line;
    EXPECT_EQ(Errors().SkippedMarks, c.skipped);
    EXPECT_EQ(Errors().HeldValues, c.held);
  }
  // The export numbers the measures of the dynamics as the host shows them.
  const std::optional<dom::Document> back = exportAgain();
  ASSERT_TRUE(back);
  std::vector<std::string> numbers;
  for (const dom::Node& measure : back->selectNodes("//part[@id='P1']/measure[.//words = 'poco f']"))
    numbers.push_back(measure.getAttribute("number").value_or(""));
  EXPECT_EQ(numbers, (std::vector<std::string>{"2", "5", "8"}));
}

}  // namespace
}  // namespace trelmont
