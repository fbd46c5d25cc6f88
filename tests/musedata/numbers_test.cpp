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
      // The divisions come from the note after the record, a quarter of 4.
      {"$  Q:four S:2 I:x", "<attributes><divisions>4</divisions><staves>2</staves></attributes>", "Q:four|I:x|"},
      // No divisions a quarter time nothing: taken from the note as well.
      {"$  Q:0", "<attributes><divisions>4</divisions></attributes>", "Q:0|"},
      {"$  Q:-4", "<attributes><divisions>4</divisions></attributes>", "Q:-4|"},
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

// A note the score holds without a duration is written with blank duration
// columns.
TEST_F(Numbers, NoteWithoutDurationWritesBlankColumns) {
  const dom::Document doc = scoreWith(
      "<measure><note><pitch><step>C</step><octave>4</octave></pitch></note>"
      "<note><pitch><step>D</step><octave>4</octave></pitch><duration>4</duration></note></measure>");
  EXPECT_EQ(bodyLines(save(doc)).at(0), "C4");
}

// A note whose duration columns hold no number (or are blank before any
// duration) keeps its time: a chord tone takes its chord's, any other the
// one its written value gives under the divisions in force; the listener
// hears of each.
TEST_F(Numbers, DurationsFromWrittenValues) {
  RecordedEvents events;
  const dom::Document doc = loadFixture("durations_from_written_values.md", events);
  std::string durations;
  for (const dom::Node& d : doc.documentElement().selectNodes("//note/duration")) durations += d.text() + " ";
  EXPECT_EQ(durations, "6 2 2 2 6 9 9 9 ");
  // In its place, after the pitch.
  EXPECT_EQ(xmlOf(doc.documentElement(), "(//note)[1]/*[2]"), "<duration>6</duration>");
  const std::string file = " of MuseData file durations_from_written_values.md: ";
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Line 14" + file + "no note before it gave a duration; it takes the duration 6 that its written value "
                                   "gives",
                "Line 15" + file + "its duration columns (6 to 8) hold no number; it takes the duration 2 that its "
                                   "written value gives",
                "Line 18" + file + "its duration columns (6 to 8) hold no number; it takes the duration 6 that its "
                                   "written value gives",
                "Line 21" + file + "its duration columns (6 to 8) hold no number; the chord tone takes its chord's "
                                   "duration 9",
            }));
}

// A duration of less than nothing is read as one that is no number: read as
// it stands (C4 -2 h), it moved every later note of the measure back, and
// nothing said so.
TEST_F(Numbers, DurationsOfLessThanNothingAreReadAsNoNumber) {
  RecordedEvents events;
  const dom::Document doc = loadFixture("durations_of_less_than_nothing.md", events);
  std::string durations;
  for (const dom::Node& d : doc.documentElement().selectNodes("//note/duration")) durations += d.text() + " ";
  EXPECT_EQ(durations, "4 2 2 6 ");
  const std::string file = " of MuseData file durations_of_less_than_nothing.md: its duration columns (6 to 8) hold ";
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Line 16" + file + "-2, less than nothing; it takes the duration 4 that its written value gives",
                "Line 18" + file + "-1, less than nothing; the chord tone takes its chord's duration 2",
            }));
}

// Divisions that are no number are taken from the first note after them
// whose written value and duration give them (a rest, whose whole value may
// stand for a whole measure, gives none); the code stays as a comment.
TEST_F(Numbers, DivisionsFromANote) {
  RecordedEvents events;
  const dom::Document doc = loadFixture("divisions_from_a_note.md", events);
  const dom::Node second = doc.documentElement().selectSingleNode("part/measure[2]");
  EXPECT_EQ(xmlOf(second, "attributes"), "<attributes><divisions>8</divisions></attributes>");
  EXPECT_EQ(second.selectSingleNode("comment()").nodeValue(), "Q:eight");
  const std::string file = " of MuseData file divisions_from_a_note.md";
  EXPECT_EQ(events.skipped, (std::vector<std::pair<std::string, std::string>>{
                                {"divisions \"Q:eight\" on line 18" + file,
                                 "its value is no number; the divisions are taken from the first note after it that "
                                 "gives them by its written value; it is kept as a comment"}}));
  EXPECT_EQ(events.notices, (std::vector<std::string>{"Line 18" + file +
                                                      ": the divisions of \"Q:eight\" are taken as 8, which give the "
                                                      "note of line 20 its duration 8 by its written value"}));
}

// Where a record's time cannot be known, neither from its columns nor from
// its written value, the file is refused at that record.
TEST_F(Numbers, TimesThatCannotBeKnownAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> records;
    std::uint32_t number;
    std::string cause;
  };
  const std::string place = "MuseData file in.md, line 14: ";
  const std::string unknown = ": the time of what follows cannot be known";
  const Case cases[] = {
      {"invisible rest without duration", {"C4     4", "irest"}, codes::NoDuration,
       place + "the invisible rest's duration columns (6 to 8) hold no number" + unknown},
      {"backspace whose duration is no number", {"C4     4", "back  x"}, codes::NoDuration,
       place + "the backspace's duration columns (6 to 8) hold no number" + unknown},
      {"a whole rest stands for any measure", {"$  Q:4", "rest   x        w"}, codes::NoDuration,
       place + "its duration columns (6 to 8) hold no number, and its written value gives none" + unknown},
      {"a tuplet the record cannot read", {"$  Q:4", "C4     x        e  7"}, codes::NoDuration,
       place + "its duration columns (6 to 8) hold no number, and its written value gives none" + unknown},
      {"a written value the divisions do not make whole", {"$  Q:1", "C4     x        e"}, codes::NoDuration,
       place + "its duration columns (6 to 8) hold no number, and its written value gives none" + unknown},
      {"a blank duration before any divisions", {"C4              q"}, codes::NoDuration,
       "MuseData file in.md, line 13: no note before it gave a duration, and its written value gives none" + unknown},
      {"divisions that a later code replaces before any note gives them", {"$  Q:x", "C4     4", "$  Q:4"},
       codes::NoDivisions,
       "MuseData file in.md, line 13: the divisions of \"Q:x\" are no number, and no note after them gives them" +
           unknown},
  };
  for (const Case& c : cases) {
    MuseData m;
    const std::string p = write("in.md", header() + c.records + std::vector<std::string>{"/END"});
    const rt::Error e = raised([&] { m.Load(p); });
    EXPECT_EQ(e.number(), code(c.number)) << c.what;
    EXPECT_EQ(e.cause(), c.cause) << c.what;
  }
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
