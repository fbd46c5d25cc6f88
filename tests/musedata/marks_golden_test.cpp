// A part file whose notes, grace note, directions and figured bass are
// followed by print and sound suggestions: it loads to its golden document
// with the messages for a missing notation column and a missing direction,
// saves back to its golden text, and a round trip keeps every mark.
#include "helpers.hpp"

namespace vannoway::test {
namespace {

const std::string kData = std::string(KESTRIN_TEST_DATA) + "/musedata/";

// A missing golden file is written from the result and the test fails, so a
// new fixture's golden files are made once and then reviewed by hand.
void expectGolden(const std::string& name, const std::string& actual) {
  const std::string p = kData + name;
  if (!rt::fs::FileExists(p)) {
    rt::fs::WriteAllBytes(p, actual);
    FAIL() << "golden file written: " << p;
  }
  EXPECT_EQ(rt::fs::ReadAllBytes(p), actual) << name;
}

// The document in a form of our own, one element per line, so that the
// golden file does not depend on how the DOM service lays out its text.
void canonical(const dom::Node& n, int depth, std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  if (n.nodeType() == dom::NodeType::Comment) {
    out += indent + "<!--" + n.nodeValue() + "-->\n";
    return;
  }
  if (n.nodeType() != dom::NodeType::Element) return;
  out += indent + "<" + n.nodeName();
  for (const auto& [k, v] : n.attributes()) out += " " + k + "=\"" + v + "\"";
  out += ">";
  bool elements = false;
  for (dom::Node c = n.firstChild(); c; c = c.nextSibling())
    elements = elements || c.nodeType() == dom::NodeType::Element || c.nodeType() == dom::NodeType::Comment;
  if (!elements) {
    out += n.text() + "\n";
    return;
  }
  out += "\n";
  for (dom::Node c = n.firstChild(); c; c = c.nextSibling()) canonical(c, depth + 1, out);
}

std::string canonical(const dom::Document& doc) {
  std::string out;
  canonical(doc.documentElement(), 0, out);
  return out;
}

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
  ASSERT_TRUE(m.Load(kData + name + ".md"));
  expectGolden(name + ".xml", canonical(*m.XML()));
  std::string boxes;
  for (const rt::MessageBoxCall& call : boxes_->calls()) boxes += call.text + "\n--\n";
  expectGolden(name + ".boxes.txt", boxes);
  expectGolden(name + ".out.md", save(*m.XML()));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MarksGolden, ::testing::Values("marks", "song_marks"));

TEST_F(MarksFixture, SongRoundTripKeepsEveryMark) {
  MuseData first;
  ASSERT_TRUE(first.Load(kData + "song_marks.md"));
  const std::string written = save(*first.XML());
  MuseData second;
  ASSERT_TRUE(second.Load(write("again.md", written)));
  EXPECT_EQ(body(*second.XML()), body(*first.XML()));
  EXPECT_EQ(save(*second.XML()), written);
}

TEST_F(MarksFixture, RoundTripKeepsEveryMarkTheFormatCanHold) {
  MuseData first;
  ASSERT_TRUE(first.Load(kData + "marks.md"));
  const std::string written = save(*first.XML());
  MuseData second;
  ASSERT_TRUE(second.Load(write("again.md", written)));
  // Three losses of the record format itself: the positions that a print
  // suggestion gives a direction's text are not written back, a fermata's
  // placement has no code, and an octave shift without a size is written
  // with size 8.
  std::string expected = body(*first.XML());
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"<words default-x=\"5\" default-y=\"20\">", "<words>"},
                                 {"<fermata placement=\"above\" ", "<fermata "},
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
