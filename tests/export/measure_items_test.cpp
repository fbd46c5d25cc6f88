// Measure items, spanners, expressions, text directions and text repeats in
// whole exports and procedure by procedure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "export/measure_items.hpp"
#include "note_stream_fixture.hpp"
#include "export/procedures.hpp"
#include "model/measure_items.hpp"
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

// The items of a slot as "type,cmper,inci,measure@edu" words.
std::string ItemsOf(const exporting::Run& run, int slot) {
  std::string text;
  const MeasureItems& list = *run.MeasureItems[static_cast<std::size_t>(slot - 1)];
  for (std::int32_t i = 1; i <= list.Count(); ++i) {
    const auto item = list.Item(i);
    text += (text.empty() ? "" : " ") + item->ID() + "@" + std::to_string(item->Edu());
  }
  return text;
}

class DirectTest : public MeasureItemsTest {
 public:
  std::unique_ptr<exporting::Run> Direct(int measures, int slots) {
    auto r = directRun();
    r->MeasureCount = static_cast<std::int16_t>(measures);
    r->SlotCount = static_cast<std::int16_t>(slots);
    exporting::InitializeLocales(*r);
    return r;
  }
};

// Shapes, score expressions and measure texts go into the lists of the slots
// they belong to, in measure and position order. An entry-attached shape
// gives nothing; a shape starting on a staff without a slot gives only its
// stop; an octave sign that stops on another staff stops on its own; a
// staff list naming slots twice, and a text on a staff without a slot, are
// passed over.
TEST_F(DirectTest, CollectionFilesEachItemOnce) {
  NewDocument(5, 3, 2003);
  Add("MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=16384\n"
      "MeasureSpec 2 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
      "MeasureSpec 3 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
      "MeasureSpec 4 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
      "SmartShapeMeasMark 2 0 ShapeNum=4\n"
      "SmartShapeMeasMark 3 0 ShapeNum=1\nSmartShapeMeasMark 3 1 ShapeNum=2\nSmartShapeMeasMark 3 2 ShapeNum=3\n"
      "SmartShapeMeasMark 4 0 ShapeNum=1\n"
      "SmartShape 1 0 ShapeType=3 StartInst=2 StartMeas=3 StartEntryEdu=1024 StopInst=2 StopMeas=4 StopEntryEdu=2048\n"
      "SmartShape 2 0 ShapeType=0 Flag=1073741824 StartInst=1 StartMeas=3 StopInst=1 StopMeas=3\n"
      "SmartShape 3 0 ShapeType=2 StartInst=9 StartMeas=3 StopInst=1 StopMeas=3 StopEntryEdu=2048\n"
      "SmartShape 4 0 ShapeType=5 StartInst=1 StartMeas=2 StopInst=3 StopMeas=2 StopEntryEdu=3072\n"
      "ScoreExpression 1 0 Dynumber=1 Posadd=100\n"
      "ScoreExpression 1 1 Dynumber=1 Posadd=-20 Flag=1\n"
      "StaffListScore 1 0 Staffs=[-1,1,2,2,-2,3]\nStaffListScore 1 1 Staffs=[2,0,3]\n"
      "TextExpression 1 0 Sizefont=3073 Text=\"dolce\"\n");
  auto run = Direct(5, 3);
  exporting::InitializeMeasureItems(*run);
  EXPECT_EQ(ItemsOf(*run, 1), "DY,1,1,1@-20 DY,1,0,1@100 Sx,4,0,2@0 Sx,4,1,2@3072 Sx,3,1,3@2048");
  EXPECT_EQ(ItemsOf(*run, 2), "DY,1,1,1@-20 DY,1,0,1@100 Sx,1,0,3@1024 Sx,1,1,4@2048");
  EXPECT_EQ(ItemsOf(*run, 3), "DY,1,1,1@-20 DY,1,0,1@100");
  EXPECT_EQ(run->ItemCursor, (std::vector<std::int32_t>{1, 1, 1}));

  Add("MeasureText 9 1 0 Block=1\n");  // staff 9 has no slot
  trelmont::MeasureText text;
  text.Load(9, 1, 0);
  EXPECT_NO_THROW(exporting::InitializeMeasureText(*run, text));
  EXPECT_EQ(ItemsOf(*run, 3), "DY,1,1,1@-20 DY,1,0,1@100");
}

TEST_F(DirectTest, EmptyDocumentHasNoItems) {
  NewDocument(3, 2, 2003);
  auto run = Direct(3, 2);
  exporting::InitializeMeasureItems(*run);
  EXPECT_EQ(run->ItemCursor, (std::vector<std::int32_t>{0, 0}));
}

// Spanner numbers: the lowest free slot, 1 written only when forced, freed
// once the stop is placed, 0 when all six are held.
TEST_F(DirectTest, SpannerNumbers) {
  auto run = Direct(1, 1);
  dom::Document& score = run->Score();
  auto number = [&](exporting::Run::SpannerKind kind, int shape, bool force, std::string& attribute) {
    dom::Node e = score.createElement("wedge");
    const std::int16_t n = exporting::LoadShapeNumber(*run, e, kind, static_cast<std::int16_t>(shape), force);
    attribute = e.getAttribute("number").value_or("-");
    exporting::ClearOutputShapeIds(*run, kind);
    return n;
  };
  std::string a;
  EXPECT_EQ(number(exporting::Run::Wedge, 10, false, a), 1);
  EXPECT_EQ(a, "-");
  EXPECT_EQ(number(exporting::Run::Wedge, 11, false, a), 2);
  EXPECT_EQ(a, "2");
  EXPECT_EQ(number(exporting::Run::Wedge, 10, false, a), 1);  // its stop frees number 1
  EXPECT_EQ(number(exporting::Run::Wedge, 12, false, a), 1);
  EXPECT_EQ(number(exporting::Run::Wedge, 11, false, a), 2);
  EXPECT_EQ(a, "2");
  EXPECT_EQ(number(exporting::Run::Bracket, 20, true, a), 1);
  EXPECT_EQ(a, "1");
  for (int shape = 31; shape <= 36; ++shape) number(exporting::Run::Slur, shape, true, a);
  EXPECT_EQ(number(exporting::Run::Slur, 37, true, a), 0);
  EXPECT_EQ(a, "-");
}

// Text repeats: what is drawn and the sound of the jump.
TEST_F(DirectTest, TextRepeats) {
  NewDocument(12, 2, 2003);
  Add("TextRepeatStyle 1 0 Font=3\nTextRepeatStyleText 1 0 Text=\"%\"\n"
      "TextRepeatStyle 2 0 Font=3\nTextRepeatStyleText 2 0 Text=\"\u00de\u00de\"\n"
      "TextRepeatStyle 3 0 Font=1 Efx=1\nTextRepeatStyleText 3 0 Text=\"D.S. al Coda\"\n"
      "TextRepeatStyle 4 0 Font=1 Flag=64\nTextRepeatStyleText 4 0 Text=\"To Coda #\"\n"
      "TextRepeatStyle 5 0 Font=1 Flag=96\nTextRepeatStyleText 5 0 Text=\"To Coda #\"\n"
      "TextRepeatStyle 6 0 Font=1 Flag=128\nTextRepeatStyleText 6 0 Text=\"bar #\"\n"
      "TextRepeatStyle 7 0 Font=1 Flag=2048\nTextRepeatStyleText 7 0 Text=\"Fine\"\nRepeatEnclosure 7 0 LineWidth=1\n"
      "TextRepeatStyle 8 0 Font=3\nTextRepeatStyleText 8 0 Text=\"\u00de\"\n");
  auto run = Direct(12, 2);
  struct Case {
    const char* record;
    int staff;
    const char* expected;
  };
  const Case cases[] = {
      {"Repnum=1 Flag=16384", 0,
       "<direction><direction-type><segno/></direction-type><sound segno=\"1\" divisions=\"1024\"/></direction>"},
      {"Repnum=1", 2, "<direction><direction-type><segno/></direction-type><staff>2</staff></direction>"},
      {"Repnum=2", 0, "<direction><direction-type><coda/><coda/></direction-type></direction>"},
      {"Repnum=3 Flag=512 Target=2", 1,
       "<direction placement=\"above\"><direction-type><words font-weight=\"bold\">D.S. al Coda</words>"
       "</direction-type><staff>1</staff><sound dalsegno=\"2\"/></direction>"},
      {"Repnum=3 Flag=1536 Target=4 Actuate=2", 0,
       "<direction placement=\"above\"><direction-type><words font-weight=\"bold\">D.S. al Coda</words>"
       "</direction-type><sound tocoda=\"4\"/></direction>"},
      {"Repnum=3 Flag=1544 Target=4 Actuate=2", 0,
       "<direction placement=\"above\"><direction-type><words font-weight=\"bold\">D.S. al Coda</words>"
       "</direction-type></direction>"},
      {"Repnum=7 Flag=3072 Actuate=1", 0,
       "<direction placement=\"above\"><direction-type><rehearsal>Fine</rehearsal></direction-type></direction>"},
      {"Repnum=7 Flag=3072 Actuate=2", 0,
       "<direction placement=\"above\"><direction-type><rehearsal>Fine</rehearsal></direction-type>"
       "<sound fine=\"yes\"/></direction>"},
      {"Repnum=3 Target=1", 0,
       "<direction placement=\"above\"><direction-type><words font-weight=\"bold\">D.S. al Coda</words>"
       "</direction-type><sound dacapo=\"yes\"/></direction>"},
      {"Repnum=3 Target=5", 0,
       "<direction placement=\"above\"><direction-type><words font-weight=\"bold\">D.S. al Coda</words>"
       "</direction-type></direction>"},
      {"Repnum=4 Flag=512 Target=8 Actuate=3", 0,
       "<direction placement=\"above\"><direction-type><words>To Coda </words></direction-type>"
       "<direction-type><coda/></direction-type><sound dalsegno=\"8\"/></direction>"},
      {"Repnum=5 Flag=512 Target=8 Actuate=3", 0,
       "<direction placement=\"above\"><direction-type><words>To Coda \u00de</words></direction-type>"
       "<sound dalsegno=\"8\"/></direction>"},
      {"Repnum=6", 0, "<direction placement=\"above\"><direction-type><words>bar 12</words></direction-type></direction>"},
      {"Repnum=9", 0, ""},
  };
  for (const Case& c : cases) {
    Add(std::string("TextRepeat 12 0 ") + c.record + "\n");
    TextRepeat repeat;
    repeat.Load(12, 0);
    dom::Node d = exporting::LoadTextRepeat(*run, repeat, static_cast<std::int16_t>(c.staff));
    EXPECT_EQ(d ? d.xml() : "", c.expected) << c.record;
  }
}

}  // namespace
}  // namespace trelmont::test
