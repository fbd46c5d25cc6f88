// The record reader (header zone, continuation lines, comments, end records),
// the header lines in both directions and group ordering.
#include <cctype>

#include "helpers.hpp"
#include "runtime/strings.hpp"

namespace vannoway::test {
namespace {

// A part's records, and the notices the listener hears of them.
struct NoticeCase {
  const char* what;
  std::vector<std::string> records;
  std::vector<std::string> notices;
};
const std::string kInFile = " of MuseData file in.md: ";
const std::string kJoined = ": it is read as one measure, and if a measure line that parted it was left out, ";

class Reader : public ConverterTest {
 protected:
  // The notices of a part of these records, read after a header.
  std::vector<std::string> noticesOf(const std::vector<std::string>& records) {
    RecordedEvents events;
    MuseData m;
    m.setEvents(&events);
    EXPECT_TRUE(m.Load(write("in.md", header() + records + std::vector<std::string>{"/END"})));
    return events.notices;
  }
};

std::string root(const dom::Document& d) { return d.documentElement().xml(); }

TEST_F(Reader, HeaderZoneGrowsWithGroupsAndCommentLines) {
  // Two groups: lines 12 and 13 are group lines, line 14 the first record.
  dom::Document d = load(header("P", "sound score", {"sound: part 1 of 2", "score: part 1 of 3"}) +
                         std::vector<std::string>{"$ Q:4", "/END"});
  EXPECT_EQ(xmlOf(d.documentElement(), "part-list/score-part/group"), "<group>sound</group><group>score</group>");
  EXPECT_EQ(xmlOf(d.documentElement(), "part/measure/attributes"), "<attributes><divisions>4</divisions></attributes>");

  // An "@" line at physical line 4 makes physical line 5 header line 4.
  std::vector<std::string> h = header();
  h.insert(h.begin() + 3, "@ inserted");
  d = load(h + std::vector<std::string>{"$ Q:4", "/END"});
  EXPECT_EQ(xmlOf(d.documentElement(), "//encoding-date"), "<encoding-date>1996-03-15</encoding-date>");
  EXPECT_EQ(xmlOf(d.documentElement(), "comment()"), "<!-- inserted-->");

  // A three-line block at the top adds three lines; its comment goes to the root.
  d = load(std::vector<std::string>{"&", "block text", "&"} + header() + std::vector<std::string>{"$ Q:4", "/END"});
  EXPECT_EQ(d.documentElement().selectSingleNode("comment()").text(), "\r\nblock text\r\n");
  EXPECT_EQ(xmlOf(d.documentElement(), "part/measure/attributes/divisions"), "<divisions>4</divisions>");
}

TEST_F(Reader, ContinuationLinesJoinTheirRecord) {
  RecordedEvents events;
  MuseData m;
  m.setEvents(&events);
  const std::string record = "C4     4        q";
  ASSERT_TRUE(m.Load(write("c.md", header() + std::vector<std::string>{record + std::string(26, ' ') + "A", "a-", "ab", "/END"})));
  EXPECT_EQ(xmlOf(m.XML()->documentElement(), "//lyric/text"), "<text>A-b</text>");
  // One record: its merged length (43 + 3) plus the line end.
  EXPECT_EQ(events.loading[12].first - events.loading[11].first, 46 + 2);

  // An "a" line after the line that opens a block joins that line and is lost;
  // inside the block it is comment text.
  const dom::Document d = load(header() + std::vector<std::string>{"&", "alost", "text", "aKept", "&", "/END"});
  EXPECT_EQ(xmlOf(d.documentElement(), "part//comment()"), "<!--\r\ntext\r\naKept\r\n-->");
  EXPECT_EQ(root(d).find("lost"), std::string::npos);
}

TEST_F(Reader, EndRecords) {
  // The measure line before "/END" leaves an empty measure that goes; one with notes stays.
  dom::Document d = load(header() + std::vector<std::string>{"C4     1", "measure 2", "/END"});
  EXPECT_EQ(d.documentElement().selectNodes("part/measure").length(), 1);
  d = load(header() + std::vector<std::string>{"C4     1", "measure 2", "C4     1", "/END extra"});
  EXPECT_EQ(d.documentElement().selectNodes("part/measure").length(), 2);

  // A trailer after "/FINE" is one comment at the end of the root.
  d = load(header() + std::vector<std::string>{"C4     1", "/FINE", "x", "y", "/END", "C4     1"});
  EXPECT_EQ(d.documentElement().lastChild().nodeType(), dom::NodeType::Comment);
  EXPECT_EQ(d.documentElement().lastChild().text(), "x\r\ny\r\n");
  EXPECT_EQ(d.documentElement().selectNodes("//note").length(), 1);

  // A second fine record ends the trailer; what follows is read as records.
  d = load(header() + std::vector<std::string>{"/FINE", "/FINE", "C4     1", "/END"});
  EXPECT_EQ(d.documentElement().selectNodes("//note").length(), 1);
}

// A record the reader cannot use costs that record: it is read over, and the
// listener hears of it with the file and the line, so the rest of the part
// is read.
TEST_F(Reader, RecordsThatCannotBeUsedAreReadOverAndTold) {
  RecordedEvents events;
  const dom::Document d = loadFixture("unusable_records.md", events);
  std::string steps;
  for (const dom::Node& step : d.documentElement().selectNodes("part/measure/note/pitch/step")) steps += step.text();
  EXPECT_EQ(steps, "CDEFGA");
  EXPECT_EQ(d.documentElement().selectNodes("//direction").length(), 0);
  const std::string file = " of MuseData file unusable_records.md";
  EXPECT_EQ(events.skipped, (std::vector<std::pair<std::string, std::string>>{
                                {"line 15" + file, "its type columns (17 and 18) name no direction"},
                                {"line 18" + file, "the line is empty"},
                                {"line 21" + file, "no record begins with its first character"},
                            }));
}

// A code the reader cannot take names its line as the file counts it, the
// continuation line before it included.
TEST_F(Reader, SkippedCodesNameTheirLineAsTheFileCountsIt) {
  RecordedEvents events;
  const dom::Document d = loadFixture("time_without_slash.md", events);
  EXPECT_EQ(xmlOf(d.documentElement(), "//note/pitch/step"), "<step>C</step><step>D</step>");
  EXPECT_EQ(events.skipped, (std::vector<std::pair<std::string, std::string>>{
                                {"time \"T:34\" on line 16 of MuseData file time_without_slash.md",
                                 "its value is no number of beats over a beat type; it is kept as a comment"}}));
}

// Each measure of a part: its number ("?" after an implicit one) and the
// names of its elements, "|" between measures.
std::string shape(const dom::Node& part) {
  std::string text;
  for (const dom::Node& measure : childElements(part, "measure")) {
    if (!text.empty()) text += " | ";
    text += measure.getAttribute("number").value_or("") + (measure.getAttribute("implicit") == "yes" ? "?" : "") + ":";
    for (const dom::Node& e : childElements(measure)) text += " " + e.nodeName();
  }
  return text;
}

// A measure line before the music, after the part's attributes, directions
// and comments (real editions open a part so, with a forward repeat),
// opens the first measure: no empty measure stands before the music, and
// what was read before the line stays in the measure it opens, after the
// line's left barline. Its number numbers that measure, and the next line
// without a number is "X1". An opening measure that holds music stays a
// pickup, and so does a pickup after such a line without a number.
TEST_F(Reader, AMeasureLineBeforeTheMusicOpensTheFirstMeasure) {
  struct Fixture {
    const char* name;
    const char* shape;
  };
  const Fixture fixtures[] = {
      {"repeat_opening_a_part.md",
       "1: barline attributes direction note note note | 2: note note barline | 3: note barline"},
      {"repeat_opening_a_pickup.md", "X1?: barline attributes note | 1: note note | 2: note barline"},
  };
  for (const Fixture& f : fixtures) {
    RecordedEvents events;
    const dom::Document d = loadFixture(f.name, events);
    const dom::Node part = d.documentElement().selectSingleNode("part");
    EXPECT_EQ(shape(part), f.shape) << f.name;
    EXPECT_EQ(xmlOf(part, "measure[1]/barline"),
              "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>")
        << f.name;
    EXPECT_TRUE(events.notices.empty()) << f.name;
    EXPECT_TRUE(events.skipped.empty()) << f.name;
  }

  struct Case {
    const char* what;
    std::vector<std::string> records;
    const char* shape;
  };
  const std::string q = "$  Q:1 T:1/4", c4 = "C4     1        q", d4 = "D4     1        q";
  const Case cases[] = {
      {"a numbered line, then one without a number", {q, "mheavy3 1       |:", c4, "measure", d4},
       "1: barline attributes note | X1?: note"},
      {"a line without a number", {q, "mheavy3         |:", c4, "measure 2", d4, "measure", d4},
       "X1?: barline attributes note | 2: note | X2?: note"},
      {"a plain line after a direction", {q, "*               D       Largo", "measure 1", c4},
       "1: attributes direction note"},
      {"a note before the line", {q, c4, "mheavy3 1       |:", d4}, "0?: attributes note barline | 1: barline note"},
      {"an invisible rest before the line", {q, "irest  1", "measure 1", d4}, "0?: attributes forward | 1: note"},
  };
  for (const Case& c : cases) {
    MuseData m;
    ASSERT_TRUE(m.Load(write("in.md", header() + c.records + std::vector<std::string>{"/END"}))) << c.what;
    EXPECT_EQ(shape(m.XML()->documentElement().selectSingleNode("part")), c.shape) << c.what;
  }
}

// The numbers on the measure lines show no line left out: real editions
// slip in them (14 written for 4, a number that jumps or goes back) where
// every measure is whole, and nothing is read into anything. A line truly
// left out, where the numbers jump too, is named by the length of the
// measure it joined; every note stays.
TEST_F(Reader, JumpsInMeasureNumbersAreNoLinesLeftOut) {
  struct Fixture {
    const char* name;
    const char* numbers;
    const char* steps;
    std::vector<std::string> notices;
  };
  const Fixture fixtures[] = {
      {"measure_number_mistyped.md", "1 2 3 14 5", "CDEFG", {}},
      {"measure_line_missing_between_numbers.md", "1 2 4", "CDEF",
       {"Line 18 of MuseData file measure_line_missing_between_numbers.md: the measure from line 15 to line 18 "
        "(measure 2) lasts 4 quarters, as long as 2 measures of its 2/4 time" + kJoined +
        "every later measure of the part comes one place earlier"}},
  };
  for (const Fixture& f : fixtures) {
    RecordedEvents events;
    const dom::Document d = loadFixture(f.name, events);
    std::string numbers, steps;
    for (const dom::Node& m : d.documentElement().selectNodes("part/measure"))
      numbers += (numbers.empty() ? "" : " ") + m.getAttribute("number").value_or("");
    for (const dom::Node& step : d.documentElement().selectNodes("part/measure/note/pitch/step")) steps += step.text();
    EXPECT_EQ(numbers, f.numbers) << f.name;
    EXPECT_EQ(steps, f.steps) << f.name;
    EXPECT_EQ(events.notices, f.notices) << f.name;
    EXPECT_TRUE(events.skipped.empty()) << f.name;
  }

  // Whole measures whatever their numbers say.
  const std::vector<std::string> sequences[] = {{"2", "4"}, {"2", "6"}, {"2", "2", "1", "12a", "14"}, {"77", "88", "79"}};
  for (const std::vector<std::string>& numbers : sequences) {
    std::vector<std::string> records = {"$  Q:1 T:1/4", "C4     1        q"};
    for (const std::string& number : numbers)
      records = records + std::vector<std::string>{"measure " + number, "D4     1        q"};
    EXPECT_EQ(noticesOf(records), std::vector<std::string>{}) << numbers.back();
  }
}

// A measure line left out joins the two measures it parted into one read
// longer than its time, whatever the numbers on the lines show: before the
// first line (a first line of measure 3, or of measure 2 after a pickup),
// before a line without a number (a double bar, a measure not counted, the
// part's final bar) and in a part of two tracks. The listener hears of each
// at the line that closes the joined measure, with how long it lasts, and
// every note stays.
TEST_F(Reader, MeasureLinesLeftOutBeforeTheFirstOrAnUnnumberedLineAreTold) {
  struct Case {
    const char* fixture;
    const char* steps;
    std::string notice;
  };
  const std::string joined = ": it is read as one measure, and if a measure line that parted it was left out, ";
  const std::string later = joined + "every later measure of the part comes one place earlier";
  const Case cases[] = {
      {"first_measure_line_missing.md", "CDEFGEC",
       "Line 18 of MuseData file first_measure_line_missing.md: the measure from the part's start to line 18 "
       "(measure 2) lasts 4 quarters, as long as 2 measures of its 2/4 time" + later},
      {"pickup_measure_line_missing.md", "GCEGFDC",
       "Line 18 of MuseData file pickup_measure_line_missing.md: the measure from the part's start to line 18 "
       "(measure 1) lasts 4 quarters, longer than a measure of its 3/4 time (3 quarters)" + later},
      {"measure_line_missing_before_a_double_bar.md", "FGABAGFEFCBAGC",
       "Line 25 of MuseData file measure_line_missing_before_a_double_bar.md: the measure from line 20 to line 25 "
       "(measure 3) lasts 5 quarters, longer than a measure of its 3/4 time (3 quarters)" + later},
      {"measure_line_missing_before_an_unnumbered_double_bar.md", "CDEFEDCBCDEFG",
       "Line 25 of MuseData file measure_line_missing_before_an_unnumbered_double_bar.md: the measure from line 20 "
       "to line 25 (measure 3) lasts 6 quarters, as long as 2 measures of its 3/4 time" + later},
      {"measure_line_missing_before_an_unnumbered_measure_line.md", "CECDFGEBCCCDG",
       "Line 26 of MuseData file measure_line_missing_before_an_unnumbered_measure_line.md: the measure from line 18 "
       "to line 26 (measure 2) lasts 4 quarters, as long as 2 measures of its 2/4 time" + later},
      {"last_measure_line_missing.md", "GABCBAG",
       "Line 23 of MuseData file last_measure_line_missing.md: the measure from line 18 to line 23 (measure 3) lasts "
       "4 quarters, as long as 2 measures of its 2/4 time" + joined + "the part ends one measure short"},
  };
  for (const Case& c : cases) {
    RecordedEvents events;
    const dom::Document d = loadFixture(c.fixture, events);
    std::string steps;
    for (const dom::Node& step : d.documentElement().selectNodes("part/measure/note/pitch/step")) steps += step.text();
    EXPECT_EQ(steps, c.steps) << c.fixture;
    EXPECT_EQ(events.notices, std::vector<std::string>{c.notice}) << c.fixture;
    EXPECT_TRUE(events.skipped.empty()) << c.fixture;
  }
}

// A measure read longer than its time is told at the line that closes it,
// or at the part's end, once, whether the numbers jump there or not. What
// real parts write is no gap: a first line numbered 1 or 2 (a pickup, or a
// full first measure), a first line past them whose opening measure fits
// its time (a part that begins later), a measure as long as its time (after
// a change of time too, one that changes its time inside, each stretch
// weighed under its own time, and one whose notes fill a measure of the
// time it opened in, a change of time before an upbeat), a double bar
// inside a measure. Nor
// is a length the reader cannot know: no time read, or one that is no
// number (the default 4/4 would stand), divisions still to be learnt. A
// chord's notes, a backspace (a second track), a grace note and figures
// lengthen no measure.
TEST_F(Reader, MeasureLinesLeftOutAreToldWhereLengthsShowThem) {
  const std::string q = "     1        q", h = "     2        h";
  using Case = NoticeCase;
  const std::string &file = kInFile, &joined = kJoined;
  const Case cases[] = {
      {"a first line of measure 2 after a full measure", {"$  Q:1 T:2/4", "C4" + q, "D4" + q, "measure 2", "G4" + h}, {}},
      {"a first line of measure 2 after two measures",
       {"$  Q:1 T:2/4", "C4" + q, "D4" + q, "E4" + q, "F4" + q, "measure 2", "G4" + h},
       {"Line 18" + file + "the measure from the part's start to line 18 (measure 1) lasts 4 quarters, as long as 2 "
                           "measures of its 2/4 time" + joined + "every later measure of the part comes one place "
                           "earlier"}},
      {"a pickup", {"$  Q:1 T:2/4", "C4" + q, "measure 1", "D4" + q, "E4" + q, "measure 2", "F4" + h}, {}},
      {"a rest for a pickup", {"$  Q:1 T:3/4", "rest   1        q", "measure 1", "D4" + q, "E4" + h, "mheavy2"}, {}},
      {"a part that begins with measure 5", {"$  Q:1 T:2/4", "C4" + q, "D4" + q, "measure 6", "E4" + h}, {}},
      {"no time", {"$  Q:1", "C4" + q, "D4" + q, "E4" + q, "F4" + q, "G4" + q, "measure 3", "A4" + h}, {}},
      {"a time that is no number",
       {"$  Q:1 T:2/4", "C4" + h, "measure 2", "$  T:x", "D4" + h, "E4" + h, "F4" + h, "measure 3", "G4" + h}, {}},
      {"a measure after a change of time",
       {"$  Q:1 T:2/4", "C4" + h, "measure 2", "$  T:3/4", "D4     3        h.", "measure 3", "E4     3        h.",
        "mheavy2"},
       {}},
      {"a change of time inside a measure",
       {"$  Q:2 T:2/4", "C4     4        h", "measure 2", "D4     2        q", "$  T:3/4", "E4     3        q.",
        "measure 3", "F4     6        h."},
       {}},
      {"a measure too long across a change of time inside it",
       {"$  Q:1 T:2/4", "C4" + h, "measure 2", "D4" + h, "$  T:3/4", "E4     3        h.", "measure",
        "F4     3        h.", "mheavy2"},
       {"Line 19" + file + "the measure from line 15 to line 19 (measure 2) lasts 5 quarters (2 quarters in its 2/4 "
                           "time, then 3 quarters in 3/4), as long as 2 measures of those times" + joined +
        "every later measure of the part comes one place earlier"}},
      {"a measure too long after a change of time inside it",
       {"$  Q:1 T:2/4", "C4" + h, "measure 2", "D4     1        q", "$  T:3/4", "E4     3        h.", "measure 3",
        "F4     3        h."},
       {"Line 19" + file + "the measure from line 15 to line 19 (measure 2) lasts 4 quarters (1 quarter in its 2/4 "
                           "time, then 3 quarters in 3/4), longer than a measure of those times" + joined +
        "every later measure of the part comes one place earlier"}},
      {"divisions to be learnt",
       {"$  Q:1 T:2/4", "C4" + h, "measure 2", "$  Q:x", "rest   4        h", "measure 3", "D4     4        h"},
       {"Line 16" + file + "the divisions of \"Q:x\" are taken as 2, which give the note of line 19 its duration 4 by "
                           "its written value"}},
      {"a chord, a backspace and a grace note",
       {"$  Q:1 T:2/4", "C4" + h, " E4    2        h", "back   2", "C3" + h, "gD4    6", "measure 4", "D4" + h},
       {}},
      {"figures", {"$  Q:1 T:2/4", "f1     1        6", "f1     1        5", "C3" + h, "measure 2", "D3" + h}, {}},
      {"three measures before a first line of measure 4",
       {"$  Q:2 T:3/8", "C4     1        e", "D4     1        e", "E4     1        e", "F4     3        q.",
        "G4     3        q.", "measure 4", "A4     3        q."},
       {"Line 19" + file + "the measure from the part's start to line 19 (measure 3) lasts 4.5 quarters, as long as "
                           "3 measures of its 3/8 time" + joined + "every later measure of the part comes 2 places "
                           "earlier"}},
      {"a double bar inside a measure", {"$  Q:1 T:2/4", "C4" + h, "measure 2", "D4" + q, "mdouble", "E4" + q,
                                         "measure 3", "F4" + h}, {}},
      {"a measure without a number", {"$  Q:1 T:2/4", "C4" + h, "measure 2", "D4" + h, "mdouble", "E4" + h,
                                      "measure 4", "F4" + h}, {}},
      {"a measure too long between two lines without a number",
       {"$  Q:1 T:2/4", "C4" + h, "measure 2", "D4" + h, "measure", "E4" + q, "F4" + q, "G4" + q, "mdouble", "A4" + q,
        "measure 5", "B4" + h},
       {"Line 21" + file + "the measure from line 17 to line 21 lasts 3 quarters, longer than a measure of its 2/4 "
                           "time (2 quarters)" + joined + "every later measure of the part comes one place earlier"}},
      {"a change of time before an upbeat",
       {"$  Q:1 T:3/2", "C4     6        w.", "measure 2", "D4     4        w", "E4" + q, "$  T:2/2", "F4" + q,
        "measure 3", "G4     4        w"},
       {}},
      {"a change of time before an upbeat, too long",
       {"$  Q:1 T:3/2", "C4     6        w.", "measure 2", "D4     4        w", "E4" + q, "$  T:2/2", "F4" + h,
        "measure 3", "G4     4        w"},
       {"Line 20" + file + "the measure from line 15 to line 20 (measure 2) lasts 7 quarters (5 quarters in its 3/2 "
                           "time, then 2 quarters in 2/2), longer than a measure of those times" + joined +
        "every later measure of the part comes one place earlier"}},
      {"a measure too long where the numbers jump",
       {"$  Q:1 T:2/4", "C4" + h, "measure 2", "D4" + h, "E4" + h, "measure 4", "F4" + h},
       {"Line 18" + file + "the measure from line 15 to line 18 (measure 2) lasts 4 quarters, as long as 2 measures "
                           "of its 2/4 time" + joined + "every later measure of the part comes one place earlier"}},
      {"the part's last measure, too long",
       {"$  Q:1 T:2/4", "C4" + h, "measure 2", "D4" + h, "E4" + h},
       {"Line 18" + file + "the measure from line 15 to the part's end (measure 2) lasts 4 quarters, as long as 2 "
                           "measures of its 2/4 time" + joined + "the part ends one measure short"}},
      {"a part without a measure line", {"$  Q:1 T:2/4", "C4" + h, "D4" + h, "E4" + h},
       {"Line 17" + file + "the measure from the part's start to the part's end lasts 6 quarters, as long as 3 "
                           "measures of its 2/4 time" + joined + "the part ends 2 measures short"}},
  };
  for (const Case& c : cases) EXPECT_EQ(noticesOf(c.records), c.notices) << c.what;
}

// A part written in another meter than its time (a continuo in 3/4 written
// with 9/8's durations, as real editions write it on purpose) is no run of
// lines left out: its measures, each as long as the one before, are told
// once, as a range with their length, with the shorter ones that its repeat
// lines part off (a violin part in common time written with 12/8's
// durations, its upbeats inside measures). A measure that changes its time
// inside (two quarters of 2/2, then three of 12/8, in both tracks) is as
// long as its stretches under their times allow, and one whose notes fill a
// measure of the time it opened in (five quarters of 3/2, then 2/2 and a
// quarter's upbeat) is no longer: neither says anything.
TEST_F(Reader, MeasuresInAnotherMeterOrChangingTheirTimeAreNoLinesLeftOut) {
  struct Case {
    const char* fixture;
    std::size_t measures;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"part_in_another_meter.md", 5,
       {"Line 33 of MuseData file part_in_another_meter.md: the 5 measures from the part's start to line 33 "
        "(measures 1 to 5) each last 4.5 quarters, longer than a measure of their 3/4 time (3 quarters): each is "
        "read as one measure, as written"}},
      {"part_in_another_meter_with_repeats.md", 8,
       {"Line 48 of MuseData file part_in_another_meter_with_repeats.md: the 7 measures from line 16 to line 48 "
        "(measures 1 to 6) each last 6 quarters, longer than a measure of their 4/4 time (4 quarters), but for 3 shorter "
        "ones that repeats, endings, double bars or the part's end part off: each is read as one measure, as "
        "written"}},
      {"time_change_inside_a_measure.md", 3, {}},
      {"time_change_before_an_upbeat.md", 4, {}},
  };
  for (const Case& c : cases) {
    RecordedEvents events;
    const dom::Document d = loadFixture(c.fixture, events);
    EXPECT_EQ(d.documentElement().selectNodes("part/measure").length(), c.measures) << c.fixture;
    EXPECT_EQ(events.notices, c.notices) << c.fixture;
    EXPECT_TRUE(events.skipped.empty()) << c.fixture;
  }
  RecordedEvents events;
  const dom::Document d = loadFixture("time_change_inside_a_measure.md", events);
  EXPECT_EQ(xmlOf(d.documentElement(), "part/measure[2]/attributes"),
            "<attributes><time><beats>12</beats><beat-type>8</beat-type></time></attributes>");
}

// Where measures of one length past their time meet anything else, the run
// ends: a run of one is told as a measure a line may have been left out of,
// at the line that closes it, once the next measure shows it alone; a measure
// of a whole number of measures of its time still guesses the line left
// out, in its place; measures of another length start a run of their own. A
// jump in the numbers is none of these, and shorter measures that a repeat
// parts off go with the run; until a second measure of the run's length
// comes, such a measure past its time is told alone too.
TEST_F(Reader, RunsOfMeasuresPastTheirTimeAreToldOnce) {
  using Lines = std::vector<std::string>;
  const std::string dq = "     3        q.";  // a dotted quarter at Q:2
  const Lines nine = {"C3" + dq, "D3" + dq, "E3" + dq};  // 9/8's measure
  using Case = NoticeCase;
  const std::string &file = kInFile, &joined = kJoined;
  const std::string later = joined + "every later measure of the part comes one place earlier";
  const std::string each = " each last 4.5 quarters, longer than a measure of their 3/4 time (3 quarters): each is "
                           "read as one measure, as written";
  const std::string alone = " lasts 4.5 quarters, longer than a measure of its 3/4 time (3 quarters)";
  const Case cases[] = {
      {"a run to the part's end",
       Lines{"$  Q:2 T:3/4"} + nine + Lines{"measure 2"} + nine + Lines{"measure 3"} + nine,
       {"Line 25" + file + "the 3 measures from the part's start to the part's end (measures 1 to 3)" + each}},
      {"a run, a measure that fits, a measure alone",
       Lines{"$  Q:2 T:3/4"} + nine + Lines{"measure 2"} + nine + Lines{"measure 3", "F3     6        h."} +
           Lines{"measure 4"} + nine + Lines{"measure 5", "G3     6        h."},
       {"Line 21" + file + "the 2 measures from the part's start to line 21 (measures 1 to 2)" + each,
        "Line 27" + file + "the measure from line 23 to line 27 (measure 4)" + alone + later}},
      {"a run broken by a measure twice its time",
       Lines{"$  Q:2 T:3/4"} + nine + Lines{"measure 2"} + nine + Lines{"measure 3"} + nine + nine +
           Lines{"measure 4"} + nine + Lines{"measure 5"} + nine + Lines{"mheavy2"},
       {"Line 21" + file + "the 2 measures from the part's start to line 21 (measures 1 to 2)" + each,
        "Line 28" + file + "the measure from line 21 to line 28 (measure 3) lasts 9 quarters, as long as 3 measures "
                           "of its 3/4 time" + joined + "every later measure of the part comes 2 places earlier",
        "Line 36" + file + "the 2 measures from line 28 to line 36 (measures 4 to 5)" + each}},
      {"a run across a jump in the numbers",
       Lines{"$  Q:2 T:3/4"} + nine + Lines{"measure 2"} + nine + Lines{"measure 3"} + nine + Lines{"measure 5"} +
           nine,
       {"Line 29" + file + "the 4 measures from the part's start to the part's end (measures 1 to 5)" + each}},
      {"a run with the shorter measures a repeat parts off",
       Lines{"$  Q:2 T:3/4"} + nine + Lines{"measure 2"} + nine +
           Lines{"measure 3", "C3" + dq, "D3" + dq, "E3     2        q", "mheavy2         :|", "F3     1        e",
                 "measure 4"} +
           nine + Lines{"mheavy2"},
       {"Line 31" + file + "the 5 measures from the part's start to line 31 (measures 1 to 4) each last 4.5 quarters, "
                           "longer than a measure of their 3/4 time (3 quarters), but for 2 shorter ones that repeats, "
                           "endings, double bars or the part's end part off: each is read as one measure, as "
                           "written"}},
      {"a measure alone with the shorter one a repeat parts off",
       Lines{"$  Q:2 T:3/4"} + nine +
           Lines{"measure 2", "C3" + dq, "D3" + dq, "E3     2        q", "mheavy2         :|", "F3     1        e",
                 "measure 3", "G3     6        h.", "measure 4", "G3     6        h.", "mheavy2"},
       {"Line 17" + file + "the measure from the part's start to line 17 (measure 1)" + alone + later,
        "Line 21" + file + "the measure from line 17 to line 21 (measure 2) lasts 4 quarters, longer than a measure "
                           "of its 3/4 time (3 quarters)" + later}},
      {"measures of two lengths",
       Lines{"$  Q:2 T:3/4"} + nine + Lines{"measure 2", "C3     8        h", "measure 3", "G3     6        h."},
       {"Line 17" + file + "the measure from the part's start to line 17 (measure 1)" + alone + later,
        "Line 19" + file + "the measure from line 17 to line 19 (measure 2) lasts 4 quarters, longer than a measure "
                           "of its 3/4 time (3 quarters)" + later}},
  };
  for (const Case& c : cases) EXPECT_EQ(noticesOf(c.records), c.notices) << c.what;
}

// A measure line given twice with nothing between is one line: no empty
// measure is read, so the part's later measures stand with the other
// part's, and the log names the second line. Comments between are nothing;
// a record between (a rest), lines without a number and lines of two
// numbers part measures as written, empty ones too.
TEST_F(Reader, AMeasureLineGivenTwiceIsOneLine) {
  MuseData m;
  RecordedEvents events;
  m.setEvents(&events);
  ASSERT_TRUE(m.Load(kFixtures + "measure_line_given_twice1.md"));
  ASSERT_TRUE(m.Load(kFixtures + "measure_line_given_twice2.md"));
  auto numbers = [](const dom::Node& part) {
    std::string text;
    for (const dom::Node& measure : childElements(part, "measure"))
      text += measure.getAttribute("number").value_or("") + ":" +
              std::to_string(measure.selectNodes("note").length()) + " ";
    return text;
  };
  const dom::NodeList parts = m.XML()->documentElement().selectNodes("part");
  ASSERT_EQ(parts.length(), 2);
  EXPECT_EQ(numbers(parts.item(0)), "1:3 2:2 3:1 ");
  EXPECT_EQ(numbers(parts.item(1)), "1:1 2:1 3:1 ");
  const std::string twice = "it gives the measure line of line 17 (measure 2) again, with nothing between: the two are "
                            "read as one line, so that no empty measure is added";
  EXPECT_EQ(events.skipped, (std::vector<std::pair<std::string, std::string>>{
                                {"line 18 of MuseData file measure_line_given_twice1.md", twice}}));
  EXPECT_TRUE(events.notices.empty());

  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    Lines records;  // before "D4"
    const char* measures;
    std::string why;  // of line 17 read over
  };
  auto again = [](const char* number) {
    return "it gives the measure line of line 15 (measure " + std::string(number) +
           ") again, with nothing between: the two are read as one line, so that no empty measure is added";
  };
  const std::string q = "$  Q:1 T:1/4", c4 = "C4     1        q";
  const Case cases[] = {
      {"a comment between", {q, c4, "measure 2", "@ again", "measure 2"}, "1:1 2:1 ", again("2")},
      {"another bar style", {q, c4, "measure 2", "@ again", "mdouble 2   :|"}, "1:1 2:1 ",
       again("2") + ", and the bar style, marks and flags that only this line gives are left out"},
      {"before any music", {"@ the first measure", "@ opens with its line", "measure 1", "@ again", "measure 1", q},
       "1:1 ", again("1")},
      {"a rest between", {q, c4, "measure 2", "rest   1", "measure 2"}, "1:1 2:1 2:1 ", ""},
      {"lines without a number", {q, c4, "measure", "measure"}, "X1:1 X2:0 X3:1 ", ""},
      {"lines of two numbers", {q, c4, "measure 2", "measure 3"}, "1:1 2:0 3:1 ", ""},
  };
  for (const Case& c : cases) {
    RecordedEvents caseEvents;
    MuseData one;
    one.setEvents(&caseEvents);
    const Lines records = c.records + Lines{"D4     1        q", "/END"};
    ASSERT_TRUE(one.Load(write("in.md", header() + records))) << c.what;
    EXPECT_EQ(numbers(one.XML()->documentElement().selectSingleNode("part")), c.measures) << c.what;
    std::vector<std::pair<std::string, std::string>> skipped;
    if (!c.why.empty()) skipped.emplace_back("line 17 of MuseData file in.md", c.why);
    EXPECT_EQ(caseEvents.skipped, skipped) << c.what;
  }
}

// A code whose number is past 32 bits costs that code, as one that is no
// number: the clef is left out (its digits were read as a clef of no sign),
// and the divisions are learnt from the first note, as "Q:x" are.
TEST_F(Reader, CodesPast32BitsCostOnlyThemselves) {
  RecordedEvents events;
  const dom::Document d = loadFixture("codes_past_32_bits.md", events);
  EXPECT_EQ(xmlOf(d.documentElement(), "part/measure/attributes"),
            "<attributes><divisions>2</divisions><key><fifths>0</fifths></key><time><beats>2</beats>"
            "<beat-type>4</beat-type></time></attributes>");
  const std::string line = " on line 13 of MuseData file codes_past_32_bits.md";
  EXPECT_EQ(events.skipped, (std::vector<std::pair<std::string, std::string>>{
                                {"divisions \"Q:99999999999\"" + line,
                                 "its value is past 32 bits; the divisions are taken from the first note after it that "
                                 "gives them by its written value; it is kept as a comment"},
                                {"clef \"C:99999999999\"" + line, "its clef digits are past 32 bits; it is kept as a comment"},
                            }));
  EXPECT_EQ(events.notices, (std::vector<std::string>{
                                "Line 13 of MuseData file codes_past_32_bits.md: the divisions of \"Q:99999999999\" are "
                                "taken as 2, which give the note of line 14 its duration 2 by its written value"}));
}

// A rest without a written value fills its measure, as long as the time in
// force says. Where the part's time signature is no number, that would be
// the default 4/4, not the six quarters the rest's columns give: the rest is
// given the value they give, with a notice. Once a time is read, a rest
// without a value stands as it is.
TEST_F(Reader, ARestWithoutValueKeepsItsTimeWhereTheTimeIsUnread) {
  RecordedEvents events;
  const dom::Document d = loadFixture("time_unread_before_a_measure_rest.md", events);
  EXPECT_EQ(xmlOf(d.documentElement(), "part/measure/note[rest]"),
            "<note><rest/><duration>12</duration><type>whole</type><dot/></note>"
            "<note><rest/><duration>6</duration></note>");
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Line 16 of MuseData file time_unread_before_a_measure_rest.md: the rest has no written value, and the "
                "time signature before it could not be read: it is given the value its duration gives (dotted "
                "whole), so that it keeps its time instead of filling a measure of the default time"}));
}

// Where the duration of such a rest is no single written value, it still
// keeps its time: five quarters are held as a whole and a quarter rest (a
// print suggestion that hides the rest hides both), five thirds of a
// quarter, which no sum of values gives, as a quarter at 3:5. Left without
// a value, each filled a measure of the default 4/4, and nothing said so.
TEST_F(Reader, ARestOfNoSingleValueKeepsItsTimeWhereTheTimeIsUnread) {
  RecordedEvents events;
  const dom::Document d = loadFixture("time_unread_before_rests_of_no_single_value.md", events);
  const dom::Node part = d.documentElement().selectSingleNode("part");
  EXPECT_EQ(xmlOf(part, "measure[1]/note"), "<note><rest/><duration>8</duration><type>whole</type></note>"
                                            "<note><rest/><duration>2</duration><type>quarter</type></note>");
  EXPECT_EQ(xmlOf(part, "measure[3]/note"),
            "<note print-object=\"no\" print-dot=\"no\"><rest/><duration>8</duration><type>whole</type></note>"
            "<note print-object=\"no\" print-dot=\"no\"><rest/><duration>2</duration><type>quarter</type></note>");
  EXPECT_EQ(xmlOf(part, "measure[4]/note"),
            "<note><rest/><duration>10</duration><type>quarter</type><time-modification><actual-notes>3</actual-notes>"
            "<normal-notes>5</normal-notes></time-modification></note>");
  const std::string line = " of MuseData file time_unread_before_rests_of_no_single_value.md: the rest has no written "
                           "value, and the time signature before it could not be read: its duration 10 is no ";
  const std::string kept = " instead of filling a measure of the default time";
  const std::string split = "single written value; it is held as rests of the values whole and quarter, which keep its "
                            "time" + kept;
  EXPECT_EQ(events.notices, (std::vector<std::string>{
                                "Line 17" + line + split,
                                "Line 23" + line + split,
                                "Line 29" + line + "sum of written values; it is held as a rest of the value quarter at "
                                                   "the ratio 3:5, which keeps its time" + kept,
                            }));
}

// The rests such a duration is held as: longest first, each the longest
// value that fits what is left, dotted ones included, down to 256ths.
TEST_F(Reader, ARestOfNoSingleValueIsHeldLongestFirst) {
  struct Case {
    const char* divisions;
    const char* rest;
    const char* held;  // the value and duration of each rest
  };
  const Case cases[] = {
      {"Q:4", "rest  18", "whole 16, eighth 2, "},
      {"Q:4", "rest  44", "breve 32, dotted half 12, "},
      {"Q:1", "rest  13", "dotted breve 12, quarter 1, "},
      {"Q:1", "rest  30", "double-dotted long 28, half 2, "},
      {"Q:64", "rest   5", "64th 4, 256th 1, "},
  };
  for (const Case& c : cases) {
    const dom::Document d =
        load(header() + std::vector<std::string>{std::string("$  ") + c.divisions + " T:x", c.rest, "/END"});
    std::string held;
    for (const dom::Node& note : d.documentElement().selectNodes("part/measure/note")) {
      const std::size_t dots = note.selectNodes("dot").length();
      held += std::string(dots == 0 ? "" : dots == 1 ? "dotted " : "double-dotted ") +
              note.selectSingleNode("type").text() + " " + note.selectSingleNode("duration").text() + ", ";
    }
    EXPECT_EQ(held, c.held) << c.divisions << " " << c.rest;
  }
}

// Lines that end in CR alone are lines, as a score's are: the part reads as
// the same text with CR LF does, and messages count its lines.
TEST_F(Reader, LinesEndingInCrAloneAreLines) {
  RecordedEvents events;
  const dom::Document d = loadFixture("lines_ending_in_cr.md", events);
  std::string crLf = read(kFixtures + "lines_ending_in_cr.md");
  ASSERT_EQ(crLf.find('\n'), std::string::npos);
  for (std::size_t at = crLf.find('\r'); at != std::string::npos; at = crLf.find('\r', at + 2)) crLf.insert(at + 1, "\n");
  MuseData m;
  ASSERT_TRUE(m.Load(write("lines_ending_in_cr.md", crLf)));
  EXPECT_EQ(canonical(d), canonical(*m.XML()));
  EXPECT_EQ(d.documentElement().selectNodes("part/measure/note").length(), 5);
  EXPECT_EQ(events.notices, (std::vector<std::string>{"Line 20 of MuseData file lines_ending_in_cr.md: its word "
                                                      "\"bakc\" is neither \"back\" nor \"irest\"; it is read as "
                                                      "the backspace its first column names"}));
}

// A backspace or invisible rest moves the time of what follows: one whose
// word is damaged is read as the record its first column names, and the
// listener hears of it.
TEST_F(Reader, MisspeltBackspacesKeepTheirTime) {
  RecordedEvents events;
  const dom::Document d = loadFixture("misspelt_backspaces.md", events);
  EXPECT_EQ(xmlOf(d.documentElement(), "//backup | //forward"),
            "<backup><duration>8</duration></backup><forward><duration>2</duration><voice>2</voice></forward>");
  EXPECT_TRUE(events.skipped.empty());
  const std::string file = " of MuseData file misspelt_backspaces.md: its word ";
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Line 16" + file + "\"bakc\" is neither \"back\" nor \"irest\"; it is read as the backspace its first "
                                   "column names",
                "Line 18" + file + "\"ivst\" is neither \"back\" nor \"irest\"; it is read as the invisible rest its "
                                   "first column names",
            }));
}

TEST_F(Reader, CommentsWrittenAsLinesOrBlocks) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string t78(78, 'a'), t79(79, 'b'), t100(100, 'c'), t10(10, 'd');
  const Case cases[] = {
      {t78, {"@" + t78}},
      {t79, {"&", t79, "&"}},
      {t100 + "\n" + t10, {"&", std::string(80, 'c'), std::string(20, 'c') + t10, "&"}},
      // What is cut off joins the next line, which may be cut again.
      {std::string(160, 'c') + "\nx", {"&", std::string(80, 'c'), std::string(80, 'c'), "x", "&"}},
      {std::string(250, 'c'), {"&", std::string(80, 'c'), std::string(80, 'c'), std::string(80, 'c'), std::string(10, 'c'), "&"}},
      {"a\n\nb" + t79, {"&", "a", "", "b" + t79, "&"}},
      // A block read from the file: its first line break gives no empty line,
      // and the carriage returns do not make lines of their own.
      {"\r\nfirst\r\nsecond\r\n", {"&", "first", "second", "&"}},
  };
  for (const Case& c : cases) {
    dom::Document d = scoreWith("<measure><note><rest/><duration>1</duration></note></measure>");
    dom::Node m = d.documentElement().selectSingleNode("part/measure");
    m.insertBefore(d.createComment(c.text), m.firstChild());
    std::vector<std::string> body = bodyLines(save(d));
    body.resize(c.lines.size());
    EXPECT_EQ(body, c.lines) << c.text;
  }
}

TEST_F(Reader, HyphenCommentsStayWellFormedAndStable) {
  const dom::Document d = load(header() + std::vector<std::string>{"@-----", "@a--b", "C4     1", "/END"});
  dom::Document reparsed = dom::Document::create();
  ASSERT_TRUE(reparsed.loadXML(d.xml())) << reparsed.parseError().reason;
  const std::string once = save(d);
  MuseData again;
  ASSERT_TRUE(again.Load(write("again.md", once)));
  EXPECT_EQ(save(*again.XML()), once);
  EXPECT_NE(once.find("@- \r\n@a-b\r\n"), std::string::npos);
}

TEST_F(Reader, HeaderLinesRead) {
  struct Case {
    std::size_t line;  // 0-based in header()
    std::string text;
    const char* xpath;
    const char* xml;
  };
  const Case cases[] = {
      {3, "12/24/99", "//encoding", "<encoding><encoding-date>1999-12-24</encoding-date></encoding>"},
      {3, "Someone Else", "//encoding", "<encoding><encoder>Someone Else</encoder></encoding>"},
      {3, "notadate Someone", "//encoding", "<encoding><encoder>notadate Someone</encoder></encoding>"},
      {4, "WK#:12", "work/work-number|movement-number", "<work-number>12</work-number>"},
      {4, "", "work/work-number|movement-number", ""},
      {9, "a  b", "//miscellaneous",
       "<miscellaneous><miscellaneous-field name=\"1\">a</miscellaneous-field><miscellaneous-field name=\"2\"/>"
       "<miscellaneous-field name=\"3\">b</miscellaneous-field></miscellaneous>"},
      {8, "Fl\\7ute & Oboe  ", "//part-name", "<part-name>Flúte &amp; Oboe</part-name>"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> h = header();
    h[c.line] = c.text;
    const dom::Document d = load(h + std::vector<std::string>{"C4     1", "/END"});
    EXPECT_EQ(xmlOf(d.documentElement(), c.xpath), c.xml) << c.text;
  }
}

TEST_F(Reader, PartsInReadingOrderWithoutGroup) {
  MuseData m;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(m.Load(write("f" + std::to_string(i) + ".md", header("Part " + std::to_string(i)) +
                                                                 std::vector<std::string>{"C4     1", "/END"})));
  }
  const dom::Node r = m.XML()->documentElement();
  EXPECT_EQ(xmlOf(r, "part-list/score-part/@id"), "id=\"P1\"id=\"P2\"id=\"P3\"");
  EXPECT_EQ(xmlOf(r, "part/@id"), "id=\"P1\"id=\"P2\"id=\"P3\"");
  EXPECT_EQ(r.selectNodes("work").length(), 1);
}

TEST_F(Reader, GroupNumbersOrderThePartsWhateverTheReadingOrder) {
  const std::string data = std::string(KESTRIN_TEST_DATA) + "/musedata/";
  MuseData m;
  m.setGroupType("  Sound ");
  for (int n : {3, 1, 2}) ASSERT_TRUE(m.Load(data + "group" + std::to_string(n) + ".md"));
  const dom::Node r = m.XML()->documentElement();
  std::string order;
  for (const dom::Node& sp : r.selectNodes("part-list/score-part"))
    order += *sp.getAttribute("id") + "=" + sp.selectSingleNode("part-name").text() + ";";
  EXPECT_EQ(order, "P1=Part 1;P2=Part 2;P3=Part 3;");
  std::string parts;
  for (const dom::Node& p : r.selectNodes("part")) parts += *p.getAttribute("id") + ";";
  EXPECT_EQ(parts, "P1;P2;P3;");
}

TEST_F(Reader, FilesOutsideTheGroupAreSkipped) {
  RecordedEvents events;
  MuseData m;
  m.setEvents(&events);
  m.setGroupType("parts");
  std::vector<std::string> l = header("P", "score sound", {"score: part 1 of 1", "sound:  part 1 of 1"});
  const std::string p = write("s.md", l + std::vector<std::string>{"C4     1", "/END"});
  EXPECT_TRUE(m.Load(p));
  const dom::Node r = m.XML()->documentElement();
  EXPECT_EQ(r.selectNodes("part").length(), 0);
  EXPECT_EQ(r.selectNodes("part-list/score-part").length(), 0);
  EXPECT_EQ(xmlOf(r, "work/work-number|work/work-title|movement-title"),
            "<work-number>12</work-number><work-title>Work Title</work-title><movement-title>Movement Title</movement-title>");
  const auto size = static_cast<int>(rt::fs::ReadAllBytes(p).size());
  EXPECT_EQ(events.loading.back(), std::make_pair(size, size));

  // With the group named, the line with two blanks after the colon is accepted.
  MuseData sound;
  sound.setGroupType("sound");
  EXPECT_TRUE(sound.Load(p));
  EXPECT_EQ(xmlOf(sound.XML()->documentElement(), "part/@id"), "id=\"P1\"");
}

// A file the group lines do not place in the group adds nothing, and the
// listener hears why.
TEST_F(Reader, FilesTheGroupLeavesOutAreTold) {
  RecordedEvents events;
  MuseData m;
  m.setEvents(&events);
  m.setGroupType("score");
  for (const char* name : {"group1.md", "group_misspelt.md", "group_blank.md", "group_unplaced.md"})
    ASSERT_TRUE(m.Load(kFixtures + name)) << name;
  EXPECT_EQ(xmlOf(m.XML()->documentElement(), "part/@id"), "id=\"P1\"");
  EXPECT_EQ(events.skipped,
            (std::vector<std::pair<std::string, std::string>>{
                {"MuseData file group_misspelt.md",
                 "its group memberships (line 11) are \"scroe\", which do not include \"score\""},
                {"MuseData file group_blank.md",
                 "its group memberships (line 11) name no group, so it is not of the group \"score\""},
                {"MuseData file group_unplaced.md",
                 "its group memberships name \"score\", but none of its group lines gives its part in that group"},
            }));
}

// How often a message names a line ("line 5", "Line 5"; not the word in a
// procedure's name, "ParseInitialLine error").
std::size_t linesNamed(const std::string& message) {
  std::size_t n = 0;
  const std::string lower = rt::lower(message);
  for (std::size_t at = lower.find("line "); at != std::string::npos; at = lower.find("line ", at + 1))
    if (at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]))) ++n;
  return n;
}

// Where a file cannot be read on, or the time of what follows a record
// cannot be known, the error says why with the file's name and the line as
// the file counts it (comment lines and continuation lines included), as
// its cause; the line is named once.
TEST_F(Reader, RefusalsNameTheFileAndItsLineOnce) {
  struct Case {
    const char* file;
    std::uint32_t number;
    std::string cause;
  };
  const Case cases[] = {
      {"comment_block_open.md", codes::OpenCommentBlock,
       "MuseData file comment_block_open.md: the comment block that line 15 opens is never closed"},
      {"group_number_after_comment.md", codes::ParseInitialLine,
       "MuseData file group_number_after_comment.md, line 15: MuseData ParseInitialLine error 13: Type mismatch"},
      {"back_without_duration.md", codes::NoDuration,
       "MuseData file back_without_duration.md, line 16: the backspace's duration columns (6 to 8) hold no number: "
       "the time of what follows cannot be known"},
      {"note_without_duration.md", codes::NoDuration,
       "MuseData file note_without_duration.md, line 15: its duration columns (6 to 8) hold no number, and its "
       "written value gives none: the time of what follows cannot be known"},
      {"divisions_unknown.md", codes::NoDivisions,
       "MuseData file divisions_unknown.md, line 16: the divisions of \"Q:x\" are no number, and no note after them "
       "gives them: the time of what follows cannot be known"},
      {"divisions_past_32_bits.md", codes::NoDivisions,
       "MuseData file divisions_past_32_bits.md, line 13: the divisions of \"Q:99999999999\" are past 32 bits, and "
       "no note after them gives them: the time of what follows cannot be known"},
      // Read as it stands, it would move forward.
      {"backspace_of_less_than_nothing.md", codes::NoDuration,
       "MuseData file backspace_of_less_than_nothing.md, line 16: the backspace's duration columns (6 to 8) hold -4, "
       "less than nothing: the time of what follows cannot be known"},
      {"note_of_less_than_nothing.md", codes::NoDuration,
       "MuseData file note_of_less_than_nothing.md, line 15: its duration columns (6 to 8) hold -4, less than "
       "nothing, and its written value gives none: the time of what follows cannot be known"},
  };
  for (const Case& c : cases) {
    MuseData m;
    const rt::Error e = raised([&] { m.Load(kFixtures + "refused/" + c.file); });
    EXPECT_EQ(e.number(), code(c.number)) << c.file;
    EXPECT_EQ(e.cause(), c.cause) << c.file;
    EXPECT_EQ(linesNamed(e.cause()), 1u) << c.file;
  }
}

// The header's refusals keep their own wording in the description, which
// names the line; the cause names the file and that line once.
TEST_F(Reader, HeaderRefusalsNameTheLineOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string cause;
  };
  std::vector<std::string> xml = header();
  xml[0] = "<?xml version=\"1.0\"?>";
  xml[4] = "<score-partwise>";
  std::vector<std::string> commentFirst = {"@ a comment"};
  commentFirst = commentFirst + header();
  commentFirst[5] = "no numbers";
  const Case cases[] = {
      {"line 5 of a score file", xml, "MuseData file in.md, line 5 not understood; file may be in XML format"},
      {"line 5 after a comment", commentFirst, "MuseData file in.md, line 6 not understood: WK#: or MV#: not found"},
      {"a group line of four words", header("P", "score", {"score: part 1 of"}),
       "MuseData file in.md, line 12 not understood: 4 group tokens found instead of 5"},
      {"a group number that is no number", header("P", "score", {"score: part x of 2"}),
       "MuseData file in.md, line 12: MuseData ParseInitialLine error 13: Type mismatch"},
      {"a pitch without octave", header() + std::vector<std::string>{"$  Q:4", "Cx     4"},
       "MuseData file in.md, line 14: the pitch \"Cx\" has no octave"},
  };
  for (const Case& c : cases) {
    MuseData m;
    const rt::Error e = raised([&] { m.Load(write("in.md", c.lines + std::vector<std::string>{"/END"})); });
    EXPECT_EQ(e.cause(), c.cause) << c.what;
    EXPECT_EQ(linesNamed(e.cause()), 1u) << c.what;
  }
}

TEST_F(Reader, HeaderWritten) {
  dom::Document d = scoreWith("<measure><note><rest/><duration>1</duration></note></measure>");
  dom::Node sp = d.documentElement().selectSingleNode("part-list/score-part");
  dom::Node id = sp.appendChild(d.createElement("identification"));
  id.appendChild(d.createElement("source"))
      .setText(std::string(39, 's') + "." + std::string(50, 't'));
  auto file = save(d);
  auto lines = bodyLines(file, 0);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12),
            (std::vector<std::string>{"", "", "", "", "", std::string(39, 's') + ".", "", "", "X", "",
                                      "Group memberships: score", "score: part 1 of 1"}));

  // Rights: the first line only, cut to 75 characters, with "(c)".
  dom::Node rights = id.insertBefore(d.createElement("rights"), id.firstChild());
  rights.setText("\xC2\xA9 " + std::string(80, 'r') + "\r\nsecond line");
  lines = bodyLines(save(d), 0);
  EXPECT_EQ(lines[0], "(c) " + std::string(73, 'r'));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[3], "");

  // An id with quotation marks finds its score-part like any other.
  dom::Document quoted = scoreWith("<measure/>");
  quoted.documentElement().selectSingleNode("part").setAttribute("id", "P'1\"");
  quoted.documentElement().selectSingleNode("part-list/score-part").setAttribute("id", "P'1\"");
  EXPECT_EQ(bodyLines(save(quoted), 8)[0], "X");
}

// A record is one line. Texts of two lines (a part name, a title, words, a
// syllable) are written with a blank for each line break, and a header text
// that begins with "&" after a blank, so that the file reads back with its
// part and the same texts but for those blanks; the listener hears of each
// text changed. Written as they stood, the part name's second line shifted
// the header and reading back skipped the part, and the words' second line
// was read as a record of its own.
TEST_F(Reader, TextsOfTwoLinesAreWrittenOnOne) {
  RecordedEvents events;
  const std::string file = saveFixture("line_breaks_in_texts.xml", events);
  const std::vector<std::string> lines = bodyLines(file, 0);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 9),
            (std::vector<std::string>{" & Juliet", "Aria da capo", "Flauto traverso"}));
  EXPECT_EQ(lines.at(13), "*               D +     dolce e cantabile");
  EXPECT_EQ(lines.at(14).substr(43), "Ca ro-");
  const std::string oneLine = "\" is written with a blank for each line break: a MuseData record holds one line";
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Part 1: the work title \"& Juliet\" is written after a blank: a MuseData line that begins with "
                "\"&\" is a comment",
                "Part 1: the movement title \"Aria da capo" + oneLine,
                "Part 1: the part name \"Flauto traverso" + oneLine,
                "Part 1, measure 1: the words \"dolce e cantabile" + oneLine,
                "Part 1, measure 1: the syllable \"Ca ro" + oneLine}));

  RecordedEvents heard;
  MuseData reader;
  reader.setEvents(&heard);
  ASSERT_TRUE(reader.Load(path("out.md")));
  const dom::Node root = reader.XML()->documentElement();
  EXPECT_EQ(xmlOf(root, "//part-name | //work-title | //movement-title | //words"),
            "<work-title> &amp; Juliet</work-title><movement-title>Aria da capo</movement-title>"
            "<part-name>Flauto traverso</part-name><words>dolce e cantabile</words>");
  EXPECT_EQ(root.selectNodes("part/measure/note").length(), 2);
  EXPECT_TRUE(heard.skipped.empty());
}

// MuseData texts hold the characters XML reserves as they are, and the
// reader makes each an entity reference: every text written and read back
// keeps them, the apostrophe too ("copyist's" came back "copyists", the
// reference read as nothing).
TEST_F(Reader, TextsKeepTheCharactersXmlReserves) {
  RecordedEvents events;
  const std::vector<std::string> lines = bodyLines(saveFixture("texts_with_reserved_characters.xml", events), 0);
  ASSERT_GE(lines.size(), 16u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 9),
            (std::vector<std::string>{"03/02/26 the copyist's hand", "", "St. Mary's, \"Leipzig\"",
                                      "The Copyist's \"Book\" <II>", "Rock 'n' Roll & Reel", "Singer's Part"}));
  EXPECT_TRUE(events.notices.empty());

  MuseData reader;
  ASSERT_TRUE(reader.Load(path("out.md")));
  const dom::Node root = reader.XML()->documentElement();
  const struct {
    const char *path, *text;
  } texts[] = {
      {"work/work-title", "The Copyist's \"Book\" <II>"},
      {"movement-title", "Rock 'n' Roll & Reel"},
      {"//identification/comment()", "Rock 'n' Roll Publishers, 2026"},
      {"//encoder", "the copyist's hand"},
      {"//source", "St. Mary's, \"Leipzig\""},
      {"//part-name", "Singer's Part"},
      {"//words", "'tis sung \"sotto voce\" & slow"},
      {"//note[1]/lyric[1]/text", "O'er"},
      {"//note[1]/lyric[2]/text", "'Tis"},
      {"//note[2]/lyric[1]/text", "e'en"},
      {"//note[2]/lyric[2]/text", "<&>"},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.path);
    const dom::Node n = root.selectSingleNode(t.path);
    ASSERT_TRUE(n);
    EXPECT_EQ(n.text(), t.text);
  }
}

// Every header line goes one way: the rights, the encoder and a group line
// that would begin with "&" (a comment block to the reader: the file ended
// before its music) or "@" (a comment: every later header line shifted)
// are written after a blank, and the listener hears of each; the part reads
// back whole, with its name and its encoder.
TEST_F(Reader, HeaderLinesThatWouldBeginAComment) {
  const std::string blank = "\" is written after a blank: a MuseData line that begins with \"";
  for (const char* first : {"&", "@"}) {
    SCOPED_TRACE(first);
    dom::Document score = dom::Document::create();
    ASSERT_TRUE(score.load(kFixtures + "rights_beginning_a_comment.xml"));
    const dom::Node root = score.documentElement();
    const std::string rights = std::string(first) + " Sons Music Publishers, 2026";
    root.selectSingleNode("identification/rights").setText(rights);
    root.selectSingleNode("part-list/score-part").appendChild(score.createElement("group")).setText("@winds");
    RecordedEvents events;
    MuseData writer;
    writer.setEvents(&events);
    writer.setXML(score);
    ASSERT_TRUE(writer.Save(path("out.md")));
    const std::vector<std::string> lines = bodyLines(read(path("out.md")), 0);
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], " " + rights);
    EXPECT_EQ(lines[3], " @ the copyists at Leipzig");
    EXPECT_EQ(lines[10], "Group memberships: @winds");
    EXPECT_EQ(lines[11], " @winds: part 1 of 1");
    EXPECT_EQ(events.notices,
              (std::vector<std::string>{"Part 1: the rights \"" + rights + blank + first + "\" is a comment",
                                        "Part 1: the encoder \"@ the copyists at Leipzig" + blank + "@\" is a comment",
                                        "Part 1: the group \"@winds" + blank + "@\" is a comment"}));

    MuseData reader;
    reader.setGroupType("@winds");
    ASSERT_TRUE(reader.Load(path("out.md")));
    const dom::Node back = reader.XML()->documentElement();
    EXPECT_EQ(back.selectSingleNode("//encoder").text(), "@ the copyists at Leipzig");
    EXPECT_EQ(back.selectSingleNode("//part-name").text(), "Oboe");
    EXPECT_EQ(back.selectNodes("part/measure/note").length(), 1);
  }
}

// Texts past their columns are cut to what the columns hold, never
// silently: the rights to their first line of 75 characters, the source
// after its first full stop, a note's syllables to the 37 columns its
// record has for them; the notices quote the texts as the score shows them.
TEST_F(Reader, TextsPastTheirColumnsAreCutAndNamed) {
  RecordedEvents events;
  const std::string file = saveFixture("texts_past_their_columns.xml", events);
  const std::vector<std::string> lines = bodyLines(file, 0);
  EXPECT_EQ(lines.at(0), "Copyright 2026 the Free Choir of the Upper Valley, all rights reserved worl");
  EXPECT_EQ(lines.at(5), "Nach der Erstausgabe \\3ubertragen.");
  const std::string syllables = "Glorification|Magnificently|Everlasti";
  EXPECT_EQ(lines.at(13).substr(43), syllables);
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Part 1: the rights \"Copyright 2026 the Free Choir of the Upper Valley, all rights reserved "
                "worldwide Reproduced with permission\" are written as their first line, at most 75 characters: a "
                "MuseData header holds one line for them",
                "Part 1: the source \"Nach der Erstausgabe übertragen. Geprüft am Autograph der Stadtbibliothek zu "
                "Görlitz.\" is written as \"Nach der Erstausgabe übertragen.\": the header's source line is kept to "
                "75 characters, and a longer source is cut after its first full stop, else at the 75th character",
                "Part 1, measure 1: the syllables \"Glorification|Magnificently|Everlastingly\" are cut to \"" +
                    syllables + "\": a MuseData note record holds 37 characters of them"}));
}

TEST_F(Reader, LoadingEventsAndCancel) {
  RecordedEvents events;
  events.cancelLoadingAt = 13;  // after the first body record
  MuseData m;
  m.setEvents(&events);
  const std::vector<std::string> l = header() + std::vector<std::string>{"C4     1", "D4     1", "/END"};
  EXPECT_FALSE(m.Load(write("x.md", l)));
  EXPECT_EQ(m.XML()->documentElement().selectNodes("//note").length(), 1);

  // Cancelled before the part name is read: the first file leaves only `work`.
  RecordedEvents early;
  early.cancelLoadingAt = 3;
  MuseData e;
  e.setEvents(&early);
  EXPECT_FALSE(e.Load(write("e.md", l)));
  EXPECT_EQ(e.XML()->documentElement().xml(), "<score-partwise><work/></score-partwise>");

  // A file of zero bytes: one event, then the clear refusal of a file
  // without music (a score without a part would be no score).
  RecordedEvents empty;
  MuseData z;
  z.setEvents(&empty);
  const rt::Error error = raised([&] { z.Load(write("z.md", std::string())); });
  EXPECT_EQ(error.number(), code(codes::NoMusic));
  EXPECT_EQ(error.description(), "MuseData file z.md ends before its music");
  EXPECT_EQ(empty.loading, (std::vector<std::pair<int, int>>{{2, 0}}));
}

}  // namespace
}  // namespace vannoway::test
