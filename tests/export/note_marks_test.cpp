// The marks of notes in whole exports: beams, stems, tuplets, articulations,
// chord symbols, lyrics, tablature and staff styles. Each golden document
// (tests/data/export/<name>.txt) is exported with the converter's own steps
// and its parts compared with <name>.xml; KESTRIN_UPDATE_GOLDEN=1 rewrites
// the golden file from the run.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "note_stream_fixture.hpp"
#include "support/note_marks_checks.hpp"

namespace trelmont::test {
namespace {

std::string DataFile(const std::string& name) { return std::string(KESTRIN_TEST_DATA) + "/export/" + name; }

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

class NoteMarksTest : public NoteStreamTest {
 public:
  // Exports the document of `name`.txt (measures and staves of a new
  // document at host 2003 first) and compares its parts with `name`.xml.
  dom::Document Golden(const std::string& name, int measures, int staves) {
    NewDocument(measures, staves, 2003);
    Add(fileText(DataFile(name + ".txt")));
    boxes->queueAnswer(rt::mb::Yes);
    dom::Document score = Export();
    const std::string lines = PartLines(score);
    const std::string golden = DataFile(name + ".xml");
    if (std::getenv("KESTRIN_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << lines;
    EXPECT_EQ(lines, fileText(golden));
    return score;
  }
};

TEST_F(NoteMarksTest, BeamGroupsAndTupletsAsGolden) { Golden("beams", 5, 1); }
TEST_F(NoteMarksTest, ArticulationsAsGolden) { Golden("articulations", 1, 2); }
TEST_F(NoteMarksTest, ChordSymbolAsGolden) { Golden("chord", 1, 1); }
TEST_F(NoteMarksTest, LyricsAsGolden) { Golden("lyrics", 2, 1); }
TEST_F(NoteMarksTest, TablatureAsGolden) { Golden("tablature", 1, 1); }
TEST_F(NoteMarksTest, SlashNotationAsGolden) { Golden("slash", 9, 2); }

}  // namespace
}  // namespace trelmont::test
