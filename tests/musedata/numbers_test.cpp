// Every number a score carries is a number: attribute codes whose value is
// none (the fixtures of such files are among the golden ones), and the
// number check itself on small scores.
#include "helpers.hpp"
#include "support/score_numbers.hpp"

namespace vannoway::test {
namespace {

class Numbers : public ConverterTest {};

// Codes of an attribute record that hold no number give no element; the
// record's other codes are read as ever.
TEST_F(Numbers, AttributeCodesWithoutANumberGiveNoElement) {
  struct Case {
    const char* record;
    const char* attributes;
    const char* comments;
  };
  const Case cases[] = {
      {"$  K:-2(-1) Q:4", "<attributes><divisions>4</divisions><key><fifths>-2</fifths></key></attributes>", "K:-2(-1)|"},
      {"$  K:+3", "<attributes><key><fifths>+3</fifths></key></attributes>", ""},
      {"$  K:x Q:4", "<attributes><divisions>4</divisions></attributes>", "K:x|"},
      {"$  Q:four S:2 I:x", "<attributes><staves>2</staves></attributes>", "Q:four|I:x|"},
      {"$  T:3/x Q:4", "<attributes><divisions>4</divisions></attributes>", "T:3/x|"},
      {"$  T:3+/8", "<attributes/>", "T:3+/8|"},
      {"$  T:3+2/8", "<attributes><time><beats>3+2</beats><beat-type>8</beat-type></time></attributes>", ""},
  };
  for (const Case& c : cases) {
    const dom::Document doc = load(header() + std::vector<std::string>{c.record, "C4     4        q", "/END"});
    const dom::Node measure = doc.documentElement().selectSingleNode("part/measure");
    EXPECT_EQ(xmlOf(measure, "attributes"), c.attributes) << c.record;
    std::string comments;
    for (const dom::Node& n : measure.selectNodes("comment()")) comments += n.nodeValue() + "|";
    EXPECT_EQ(comments, c.comments) << c.record;
  }
}

// Columns that the score holds as numbers give an element only for a number.
TEST_F(Numbers, RecordColumnsWithoutANumberGiveNoElement) {
  struct Case {
    const char* what;
    std::vector<std::string> records;
    const char* xpath;
    const char* xml;
  };
  const Case cases[] = {
      {"track and staff of a note", {"C4     4      x q     ux"}, "//note/voice | //note/staff", ""},
      {"the same with numbers", {"C4     4      2 q     u2"}, "//note/voice | //note/staff",
       "<voice>2</voice><staff>2</staff>"},
      {"duration before any other", {"C4   x  -", "D4     4", "E4   y"}, "//note/duration",
       "<duration>4</duration><duration>4</duration>"},
      {"backup without duration", {"C4     4", "back x", "D4     4"}, "//backup", ""},
      {"invisible rest's track and staff", {"irest  4      x        x"}, "//forward",
       "<forward><duration>4</duration></forward>"},
      {"direction's offset, track and staff", {"C4     4", "*    x        x G      xp", "D4     4"},
       "//direction/*[not(self::direction-type)] | //dynamics", "<dynamics><p/></dynamics>"},
  };
  for (const Case& c : cases) {
    const dom::Document doc = load(header() + c.records + std::vector<std::string>{"/END"});
    EXPECT_EQ(xmlOf(doc.documentElement(), c.xpath), c.xml) << c.what;
  }
}

// A note read before any record gave a duration keeps its duration columns
// blank when written, and reads back as it was.
TEST_F(Numbers, NoteWithoutDurationWritesBlankColumns) {
  const dom::Document doc = load(header() + std::vector<std::string>{"C4", "D4     4        q", "/END"});
  const std::string written = save(doc);
  EXPECT_EQ(bodyLines(written).at(0), "C4");
  const dom::Document again = load(header() + bodyLines(written));
  EXPECT_EQ(xmlOf(again.documentElement(), "part"), xmlOf(doc.documentElement(), "part"));
}

// The check finds what the import stops on and passes what it reads.
TEST(NumbersCheck, FindsTextThatIsNoNumberWhereANumberBelongs) {
  struct Case {
    const char* measure;
    const char* complaint;
  };
  const Case cases[] = {
      {"<attributes><key><fifths>-2(-1)</fifths></key></attributes>",
       "measure 7, attributes/key/fifths: \"-2(-1)\" is not a number"},
      {"<direction><direction-type><wedge type=\"crescendo\" spread=\"O\"/></direction-type></direction>",
       "measure 7, direction/direction-type/wedge @spread: \"O\" is not a number"},
      {"<direction><direction-type><wedge type=\"stop\" relative-x=\"\"/></direction-type></direction>",
       "measure 7, direction/direction-type/wedge @relative-x: \"\" is not a number"},
      {"<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>x</voice></note>",
       "measure 7, note/voice: \"x\" is not a number"},
      // What is text in the score passes, and so do numbers in their forms.
      {"<attributes><time><beats>3 + 2</beats><beat-type>8</beat-type></time></attributes>"
       "<note><pitch><step>C</step><alter>-1</alter><octave>4</octave></pitch><duration> 4 </duration>"
       "<type size=\"cue\">quarter</type><lyric number=\"verse\"/></note>"
       "<barline><ending number=\"1, 2\" type=\"start\"/></barline>",
       ""},
      {"<attributes><time><beats>3+</beats><beat-type>8</beat-type></time></attributes>",
       "measure 7, attributes/time/beats: \"3+\" is not a number"},
  };
  for (const Case& c : cases) {
    dom::Document d = dom::Document::create();
    ASSERT_TRUE(d.loadXML(std::string("<score-partwise><part id=\"P1\"><measure number=\"7\">") + c.measure +
                          "</measure></part></score-partwise>"));
    EXPECT_EQ(testing_support::numbersError(d), c.complaint) << c.measure;
  }
}

}  // namespace
}  // namespace vannoway::test
