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
