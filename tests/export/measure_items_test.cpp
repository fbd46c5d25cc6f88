// Measure items, spanners, expressions, text directions and text repeats in
// whole exports and procedure by procedure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "export/measure_items.hpp"
#include "note_stream_fixture.hpp"
#include "records/measure_texts.hpp"
#include "records/repeats.hpp"
#include "records/shapes.hpp"

namespace trelmont::test {
namespace {

std::string DataFile(const std::string& name) { return std::string(KESTRIN_TEST_DATA) + "/export/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The parts of a score, a line break between adjacent tags.
std::string PartLines(const dom::Document& score) {
  std::string parts;
  for (dom::Node part : score.documentElement().selectNodes("part")) parts += part.xml() + "\n";
  std::string lines;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    lines += parts[i];
    if (parts[i] == '>' && i + 1 < parts.size() && parts[i + 1] == '<') lines += '\n';
  }
  return lines;
}

class MeasureItemsTest : public NoteStreamTest {};

// The golden score: overlapping hairpins, an 8va over a barline, a trill
// over three notes, seven slurs at once, a tempo expression, a segno and
// "D.S. al Coda", a Cyrillic measure text and a custom bracket line.
// KESTRIN_UPDATE_GOLDEN=1 rewrites the golden file from this run.
TEST_F(MeasureItemsTest, ScoreAsGolden) {
  NewDocument(4, 2, 2003);
  Add(ReadFile(DataFile("measure_items.txt")));
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  const std::string lines = PartLines(score);
  if (std::getenv("KESTRIN_UPDATE_GOLDEN")) std::ofstream(DataFile("measure_items.xml"), std::ios::binary) << lines;
  EXPECT_EQ(lines, ReadFile(DataFile("measure_items.xml")));

  // One numbering warning, for the seventh slur.
  int warnings = 0;
  for (const auto& call : boxes->calls())
    if (call.text.find("Numbering") != std::string::npos) {
      ++warnings;
      EXPECT_EQ(call.text, "Numbering not found for slur ID 17.\r\nMay also occur later in the score.");
      EXPECT_EQ(call.buttons, rt::mb::OKOnly);
    }
  EXPECT_EQ(warnings, 1);
  // The tempo placeholder is settled by the expression's tempo.
  EXPECT_FALSE(score.documentElement().selectSingleNode("//sound[@xtempo]"));
  EXPECT_TRUE(score.documentElement().selectSingleNode("part[1]/measure[1]/direction/sound[@tempo='120']"));
  EXPECT_EQ(score.documentElement().selectSingleNode("part[2]/measure[3]/direction/direction-type/words").text(),
            "\u041c\u0438\u0440");
}

}  // namespace
}  // namespace trelmont::test
