// A part file whose notes, grace note, directions and figured bass are
// followed by print and sound suggestions: it loads to its golden document
// with the messages for a missing notation column and a missing direction,
// saves back to its golden text, and a round trip keeps every mark.
#include "helpers.hpp"

namespace vannoway::test {
namespace {

// The document's music less the measure numbers that the writer renumbers.
std::string body(const dom::Document& doc) {
  std::string out;
  for (const dom::Node& m : doc.documentElement().selectNodes("part/measure")) canonical(m, 0, out);
  return out;
}

class MarksFixture : public ConverterTest {};
class MarksGolden : public ConverterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MarksGolden, LoadsToItsGoldenDocumentWithItsMessages) {
  const std::string name = GetParam();
  MuseData m;
  ASSERT_TRUE(m.Load(kFixtures + name + ".md"));
  expectGoldenDocument(name + ".xml", *m.XML());
  std::string boxes;
  for (const rt::MessageBoxCall& call : boxes_->calls()) boxes += call.text + "\n--\n";
  expectGolden(name + ".boxes.txt", boxes);
  expectGolden(name + ".out.md", save(*m.XML()));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MarksGolden, ::testing::Values("marks", "song_marks"));

TEST_F(MarksFixture, SongRoundTripKeepsEveryMark) {
  MuseData first;
  ASSERT_TRUE(first.Load(kFixtures + "song_marks.md"));
  const std::string written = save(*first.XML());
  MuseData second;
  ASSERT_TRUE(readBack(second, written, "the part written"));
  EXPECT_EQ(body(*second.XML()), body(*first.XML()));
  EXPECT_EQ(save(*second.XML()), written);
}

TEST_F(MarksFixture, RoundTripKeepsEveryMarkTheFormatCanHold) {
  MuseData first;
  ASSERT_TRUE(first.Load(kFixtures + "marks.md"));
  const std::string written = save(*first.XML());
  MuseData second;
  ASSERT_TRUE(readBack(second, written, "the part written"));
  // Two losses of the record format itself: the positions that a print
  // suggestion gives a direction's text are not written back, and an octave
  // shift without a size is written with size 8.
  std::string expected = body(*first.XML());
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"<words default-x=\"5\" default-y=\"20\">", "<words>"},
                                 {"<octave-shift type=\"stop\">", "<octave-shift type=\"stop\" size=\"8\">"}}) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  }
  EXPECT_EQ(body(*second.XML()), expected);
  EXPECT_EQ(save(*second.XML()), written);
}

// A suggestion in one file never reaches an element of the next one.
TEST_F(MarksFixture, NotationColumnsStartEmptyForEachFile) {
  MuseData m;
  ASSERT_TRUE(m.Load(write("one.md", header() + std::vector<std::string>{"$  Q:4", "C4     4        q     u        (", "/END"})));
  boxes_->clear();
  ASSERT_TRUE(m.Load(write("two.md", header("Violin II") + std::vector<std::string>{"$  Q:4", "P C32:o C17:X1", "/END"})));
  ASSERT_EQ(boxes_->calls().size(), 1u);
  EXPECT_EQ(boxes_->calls()[0].text,
            "No notation found at column 32 for print suggestion at File two.md, measure X1\r\n\"P C32:o C17:X1\"");
  EXPECT_FALSE(m.XML()->documentElement().selectSingleNode("//slur/@orientation"));
}

// A real edition's print suggestion after a direction sets the fonts of the
// direction's own text: no message box, whether or not the note before has
// a mark at the column, and that mark keeps its place; a font the score
// cannot hold is told. Written and read back, the fonts stay.
TEST_F(MarksFixture, SuggestionsAfterDirectionsAddressTheirText) {
  RecordedEvents events;
  const dom::Document doc = loadFixture("suggestions_after_directions.md", events);
  EXPECT_TRUE(boxes_->calls().empty());
  const dom::Node root = doc.documentElement();
  EXPECT_EQ(xmlOf(root, "//words"),
            "<words font-family=\"serif\" font-style=\"italic\">sempre f</words>"
            "<words font-family=\"serif\" font-style=\"italic\">dolce</words>");
  EXPECT_EQ(xmlOf(root, "//slur"),
            "<slur type=\"start\" number=\"1\"/><slur type=\"stop\" number=\"1\"/>"
            "<slur type=\"start\" number=\"1\" orientation=\"under\"/><slur type=\"stop\" number=\"1\"/>");
  const std::string file = " of MuseData file suggestions_after_directions.md";
  EXPECT_EQ(events.skipped,
            (std::vector<std::pair<std::string, std::string>>{
                {"print suggestion \"C32:f14Y-6\" on line 16" + file,
                 "column 32 falls inside the direction's text \"sempre f\", whose font the score holds as a whole"},
                {"print suggestion \"C32:f14\" on line 22" + file, "the direction's text ends before column 32"}}));

  const std::string written = save(doc);
  MuseData again;
  ASSERT_TRUE(readBack(again, written, "the part written"));
  EXPECT_EQ(body(*again.XML()), body(doc));
}

// Real editions set a font inside a direction's text at every place ("più
// p", its "p" in the music font): the log tells each kind once a part, with
// how many the part gives, each item with its count and every line, and
// quotes the text as the score shows it; a suggestion whose font is read
// names only the shift it leaves out. Written and read back, the fonts that
// were read stay.
TEST_F(MarksFixture, FontsInsideDirectionTextsAreToldOnceAPart) {
  const std::string name = "fonts_inside_direction_texts.md";
  RecordedEvents events;
  MuseData m;
  m.setEvents(&events);
  ASSERT_TRUE(m.Load(kFixtures + name));
  ASSERT_TRUE(m.Load(kFixtures + name));  // a second part, told on its own
  EXPECT_TRUE(boxes_->calls().empty());
  const std::string file = " of MuseData file " + name;
  const std::vector<std::pair<std::string, std::string>> part{
      {"print suggestions on lines 15, 19 and 26" + file,
       "the part's 3 print suggestions at a column inside a direction's text are left out (the score holds a "
       "direction's font as a whole): \"C31:f1\" in \"più p\" (2), \"C31:f1\" in \"più f\" (1)"},
      {"print suggestion shift \"y-5\" at column 25 on line 23" + file,
       "only a font (\"f\") is read at a column of a direction's text; the font of the same item is read"}};
  std::vector<std::pair<std::string, std::string>> told = part;
  told.insert(told.end(), part.begin(), part.end());
  EXPECT_EQ(events.skipped, told);
  EXPECT_EQ(events.skippedMarks, (std::vector<long>{3, 1, 3, 1}));
  const std::string italic = "<words font-family=\"serif\" font-style=\"italic\">";
  EXPECT_EQ(xmlOf(m.XML()->documentElement(), "part[1]//words"),
            italic + "più p</words>" + italic + "più p</words>" + italic + "dolce</words>" + italic +
                "più f</words>");

  MuseData first;
  ASSERT_TRUE(first.Load(kFixtures + name));
  const std::string written = save(*first.XML());
  MuseData again;
  ASSERT_TRUE(readBack(again, written, "the part written"));
  EXPECT_EQ(body(*again.XML()), body(*first.XML()));
}

// Every kind of print suggestion left out at a direction's text, each in
// several lines: one line a kind, naming every line of the file (three that
// follow one another as a range), each item with its count (a quoted item
// alone with its count after it, any other in brackets), and how many the
// line names for the summary to count.
TEST_F(MarksFixture, PrintSuggestionsLeftOutNameEveryLine) {
  const std::string name = "print_suggestions_inside_direction_texts.md";
  RecordedEvents events;
  MuseData m;
  m.setEvents(&events);
  ASSERT_TRUE(m.Load(kFixtures + name));
  EXPECT_TRUE(boxes_->calls().empty());
  const std::string file = " of MuseData file " + name;
  EXPECT_EQ(events.skipped,
            (std::vector<std::pair<std::string, std::string>>{
                {"print suggestions on lines 15, 19, 23-25 and 32" + file,
                 "the part's 6 print suggestions at a column inside a direction's text are left out (the score "
                 "holds a direction's font as a whole): \"C31:f1\" in \"più p\" (2), \"C31:f1\" in \"più f\" (3), "
                 "\"C32:f14\" in \"sempre f\" (1)"},
                {"print suggestions on lines 24 and 32" + file,
                 "the part's 2 print suggestions at a column past a direction's text are left out: \"C40:f1\" 2"},
                {"print suggestions on lines 28 and 32" + file,
                 "the part's 2 print suggestions of other codes than a font at a column of a direction's text are "
                 "left out (only a font, \"f\", is read there; a font of the same item is): \"y-5\" at column 25 "
                 "(2)"}}));
  EXPECT_EQ(events.skippedMarks, (std::vector<long>{6, 2, 2}));
  // The fonts at a run's start are read all the same.
  const std::string italic = "<words font-family=\"serif\" font-style=\"italic\">";
  EXPECT_EQ(xmlOf(m.XML()->documentElement(), "//words"),
            italic + "più p</words>" + italic + "più p</words><words>più f</words>" + italic +
                "dolce</words><words>sempre f</words>");
}

// What the direction writer writes with "A" reads back.
TEST_F(MarksFixture, RehearsalAndSegnoReadBack) {
  const dom::Document doc = load(header() + std::vector<std::string>{
                                                "$  Q:4", "*               A       C", "*               A", "/END"});
  EXPECT_EQ(doc.documentElement().selectNodes("//direction/direction-type/rehearsal").length(), 1);
  EXPECT_EQ(doc.documentElement().selectNodes("//direction/direction-type/segno").length(), 1);
  const std::string written = save(doc);
  EXPECT_NE(written.find("*               A       C\r\n*               A\r\n"), std::string::npos) << written;
}

// Tremolo repeaters from "P C27:A" reach the beams of every following note
// from the second beam on, until "P C27:b"; "C26:a" covers every beam of the
// next note only.
TEST_F(MarksFixture, TremoloSuggestionsMarkTheBeams) {
  const dom::Document doc = load(header() + std::vector<std::string>{
                                                "$  Q:4",
                                                "P C27:A",
                                                "C4     1        s     u  [[",
                                                "D4     1        s     u  ==",
                                                "E4     1        s     u  ]]",
                                                "P C27:b",
                                                "F4     1        s     u  [[",
                                                "P C26:a",
                                                "G4     1        s     u  ==",
                                                "A4     1        s     u  ]]",
                                                "/END"});
  std::string repeaters;
  for (const dom::Node& note : doc.documentElement().selectNodes("//note")) {
    for (const dom::Node& beam : note.selectNodes("beam")) repeaters += beam.hasAttribute("repeater") ? "r" : "-";
    repeaters += " ";
  }
  EXPECT_EQ(repeaters, "-r -r -r -- rr -- ");
}

}  // namespace
}  // namespace vannoway::test
