// Measure items, spanners, expressions, text directions and text repeats in
// whole exports and procedure by procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/measure_items.hpp"
#include "export/spanners.hpp"
#include "export/expressions.hpp"
#include "export/texts.hpp"
#include "note_stream_fixture.hpp"
#include "export/procedures.hpp"
#include "model/measure_items.hpp"
#include "records/expressions.hpp"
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
// stop; a shape that stops on another staff (an octave sign, a wedge) stops
// on its own; a staff list naming slots twice, and a text on a staff
// without a slot, are passed over.
TEST_F(DirectTest, CollectionFilesEachItemOnce) {
  NewDocument(5, 3, 2003);
  Add("MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=16384\n"
      "MeasureSpec 2 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
      "MeasureSpec 3 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
      "MeasureSpec 4 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
      "SmartShapeMeasMark 2 0 ShapeNum=4\n"
      "SmartShapeMeasMark 3 0 ShapeNum=1\nSmartShapeMeasMark 3 1 ShapeNum=2\nSmartShapeMeasMark 3 2 ShapeNum=3\n"
      "SmartShapeMeasMark 4 0 ShapeNum=1\n"
      "SmartShape 1 0 ShapeType=3 StartInst=2 StartMeas=3 StartEntryEdu=1024 StopInst=3 StopMeas=4 StopEntryEdu=2048\n"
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

// A staff expression whose definition is missing is passed over, with a
// log line naming the place; the entry's later expressions are still
// written, each in front of the note.
TEST_F(MeasureItemsTest, MissingExpressionDefinitionSkipsOnlyThatExpression) {
  NewDocument(1, 1, 2003);
  Add("LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
      "TextExpression 1 0 Sizefont=3073 Text=\"dolce\"\n"
      "TextExpression 2 0 Sizefont=3073 Efx=2 Text=\"espr.\"\n"
      "StaffExpression 1 0 Dynumber=1 Lineadd=10 Flag=-32768\n"
      "StaffExpression 1 1 Dynumber=9 Flag=-32768\n"
      "StaffExpression 1 2 Dynumber=2 Posadd=-24 Lineadd=-10 Flag=-32768\n"
      "StaffExpression 1 3 Dynumber=8\n"
      "Gfhold 1 1 Frame=[1]\n"
      "frame 1\n  entry 1 Dura=4096 Ef=1073741824 Xef=1 NumNotes=1\n    note Tcd=0 NoteID=1\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  const dom::NodeList directions = score.documentElement().selectNodes("part/measure/direction");
  ASSERT_EQ(directions.length(), 2);
  EXPECT_EQ(directions.item(0).xml(),
            "<direction placement=\"above\"><direction-type><words>dolce</words></direction-type></direction>");
  EXPECT_EQ(directions.item(1).xml(),
            "<direction placement=\"below\"><direction-type><words font-style=\"italic\" relative-x=\"-10\">"
            "espr.</words></direction-type></direction>");
  EXPECT_EQ(directions.item(1).nextSibling().nodeName(), "note");
  EXPECT_FALSE(score.documentElement().selectSingleNode("//notations"));
  const auto skipped = [&](const std::string& line) { return std::count(log.begin(), log.end(), line) == 1; };
  EXPECT_TRUE(skipped("Skipped direction in part 1, measure 1: the document lacks expression definition 9"));
  EXPECT_TRUE(skipped("Skipped direction in part 1, measure 1: the document lacks expression definition 8"));
}

// The music font's segno and coda as expressions without a jump (as other
// users and our import keep a sign that names no target): a score
// expression and a staff expression each write the sign in a direction,
// with the definition's playback and nothing logged.
TEST_F(MeasureItemsTest, SignExpressionsWithoutAJump) {
  NewDocument(1, 1, 2003);
  Add("LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
      "MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=16384\n"
      "TextExpression 1 0 Sizefont=6147 Text=\"%\"\n"
      "TextExpression 2 0 Sizefont=6147 Value=132 Auxdata1=1024 Flag=4097 Text=\"\u00de\"\n"
      "ScoreExpression 1 0 Dynumber=1 Lineadd=60 Flag=4097\n"
      "StaffExpression 1 0 Dynumber=2 Lineadd=10 Flag=-32768\n"
      "Gfhold 1 1 Frame=[1]\n"
      "frame 1\n  entry 1 Dura=4096 Ef=1073741824 Xef=1 NumNotes=1\n    note Tcd=0 NoteID=1\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  const dom::NodeList directions = score.documentElement().selectNodes("part/measure/direction");
  ASSERT_EQ(directions.length(), 2);
  std::vector<std::string> written;
  for (const dom::Node& d : directions) written.push_back(d.xml());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{
                         "<direction placement=\"above\"><direction-type><coda/></direction-type>"
                         "<sound tempo=\"132\"/></direction>",
                         "<direction placement=\"above\"><direction-type><segno/></direction-type></direction>"}));
  EXPECT_TRUE(log.empty()) << log.front();
}

// Items are placed before the entry they fall in or on, in list order: from
// its start to 48 EDU before its end (an item closer to the next entry's
// start stands on that one); offsets under 48 EDU and items at 0 get no
// `offset`, an item inside its entry a positive one; the flush places the
// rest of the measure and the cursor then runs out.
TEST_F(DirectTest, PlacementByPosition) {
  NewDocument(2, 1, 2003);
  Add("MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=16384\n"
      "TextExpression 1 0 Sizefont=3073 Text=\"dolce\"\n"
      "ScoreExpression 1 0 Dynumber=1 Lineadd=36\nScoreExpression 1 1 Dynumber=1 Posadd=960 Lineadd=36\n"
      "ScoreExpression 1 2 Dynumber=1 Posadd=1040 Lineadd=36\nScoreExpression 1 3 Dynumber=1 Posadd=1049 Lineadd=36\n"
      "ScoreExpression 1 4 Dynumber=1 Posadd=1500 Lineadd=36\n"
      "ScoreExpression 1 5 Dynumber=1 Posadd=3000 Lineadd=36\n");
  auto run = Direct(2, 1);
  exporting::InitializeMeasureItems(*run);
  XmlPart part;
  exporting::ItemOutputs placed;
  auto offsets = [&] {
    std::string text;
    for (const exporting::PlacedDirection& d : placed.directions) {
      dom::Node offset = d.element.selectSingleNode("offset");
      text += (text.empty() ? "" : " ") + (offset ? offset.text() : std::string("-"));
    }
    return text;
  };
  exporting::LoadMeasureItems(*run, 1, 0, 1000, part, 1, 0, placed, false);
  EXPECT_EQ(offsets(), "-");
  exporting::LoadMeasureItems(*run, 2, 1000, 1024, part, 1, 0, placed, true);  // another measure: nothing
  EXPECT_EQ(offsets(), "");
  // The first entry, of 1000, leaves the item at 960 to the next: it stands
  // on that one's start. A 128th at 1000 ends at 1032: the item at 1040 is
  // the next entry's.
  exporting::LoadMeasureItems(*run, 1, 1000, 32, part, 1, 0, placed, false);
  EXPECT_EQ(offsets(), "-");
  EXPECT_EQ(run->ItemCursor[0], 3);
  // The quarter at 1032 takes those at 1040 and 1049 and the one at 1500
  // that falls in it, 468 EDU after its start.
  exporting::LoadMeasureItems(*run, 1, 1032, 1024, part, 1, 0, placed, false);
  EXPECT_EQ(offsets(), "- - 468");
  EXPECT_EQ(run->ItemCursor[0], 6);
  exporting::LoadMeasureItems(*run, 1, 4096, 0, part, 1, 0, placed, true);
  EXPECT_EQ(offsets(), "-1096");
  EXPECT_EQ(run->ItemCursor[0], 0);
  exporting::LoadMeasureItems(*run, 1, 4096, 0, part, 1, 0, placed, true);
  EXPECT_TRUE(placed.directions.empty());
}

// The measure's stream as the note writer left it: each note as "N" and its
// voice, a backup as "|", a direction as its first direction type (with its
// type) and its offset in brackets.
std::vector<std::string> Streams(const dom::Document& score) {
  std::vector<std::string> streams;
  for (dom::Node measure : score.documentElement().selectNodes("part/measure")) {
    std::string stream;
    for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
      std::string item;
      if (n.nodeName() == "note") item = "N" + n.selectSingleNode("voice").text();
      if (n.nodeName() == "backup") item = "|";
      if (n.nodeName() == "direction") {
        const dom::Node type = n.selectSingleNode("direction-type/*");
        item = type.nodeName() + (type.getAttribute("type") ? ":" + *type.getAttribute("type") : "");
        if (const dom::Node offset = n.selectSingleNode("offset")) item += "(" + offset.text() + ")";
      }
      if (!item.empty()) stream += (stream.empty() ? "" : " ") + item;
    }
    streams.push_back(stream);
  }
  return streams;
}

// A direction stands before the note it falls in, with a positive offset,
// not after it with a negative one: a reader that places a direction at the
// next note (as most do for dynamics) shows it on its own note. One a few
// EDU before a note's start stands on that note.
TEST_F(MeasureItemsTest, DirectionsStandBeforeTheNoteTheyFallIn) {
  NewDocument(1, 1, 2003);
  Add("LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
      "MeasureSpec 1 0 Beats=4 DivBeat=1024 Meflag=16384\n"
      "TextExpression 1 0 Sizefont=3073 Text=\"dolce\"\n"
      // A tenth or so after the second quarter's start, and just before the
      // third's.
      "ScoreExpression 1 0 Dynumber=1 Posadd=1164 Lineadd=36 Flag=4097\n"
      "ScoreExpression 1 1 Dynumber=1 Posadd=2010 Lineadd=36 Flag=4097\n"
      "Gfhold 1 1 Frame=[1]\nframe 1\n"
      "  entry 1 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n"
      "  entry 2 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=1 NoteID=1\n"
      "  entry 3 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=2 NoteID=1\n"
      "  entry 4 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=3 NoteID=1\n");
  const dom::Document score = Export();
  // 140 EDU: exact only at 1024 divisions a quarter (or 256), not at the 8
  // the quarters and an offset would give.
  EXPECT_EQ(Streams(score), (std::vector<std::string>{"N1 words(140) N1 words N1 N1"}));
}

// A direction that falls inside a note of one voice where a later voice
// starts a note stands on that note, and is written before it: "dolce" at
// the second quarter of voice 2, inside voice 1's first half note. One
// where no note starts keeps its place in voice 1 with its offset, and so
// does the stop of dashes that voice 1 started, which goes with its start.
TEST_F(MeasureItemsTest, DirectionsOnALaterVoicesNoteStandBeforeIt) {
  NewDocument(1, 1, 2003);
  Add("LayerPrefs 0 Flag=12288\nLayerPrefs 1 Flag=12288\n"
      "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
      "MeasureSpec 1 0 Beats=4 DivBeat=1024 Auxflag=8192 Meflag=16384\n"
      "TextExpression 1 0 Sizefont=3073 Text=\"dolce\"\n"
      "ScoreExpression 1 0 Dynumber=1 Posadd=1024 Lineadd=36 Flag=4097\n"
      "ScoreExpression 1 1 Dynumber=1 Posadd=1536 Lineadd=36 Flag=4097\n"
      "SmartShapeMeasMark 1 0 ShapeNum=1\n"
      "SmartShape 1 0 ShapeType=10 StartInst=1 StartMeas=1 StopInst=1 StopMeas=1 StopEntryEdu=1024\n"
      "Gfhold 1 1 Frame=[1,2]\nframe 1\n"
      "  entry 1 Dura=2048 Ef=1073741824 NumNotes=1\n    note Tcd=4 NoteID=1\n"
      "  entry 2 Dura=2048 Ef=1073741824 NumNotes=1\n    note Tcd=4 NoteID=1\n"
      "frame 2\n"
      "  entry 3 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=-3 NoteID=1\n"
      "  entry 4 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=-3 NoteID=1\n"
      "  entry 5 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=-3 NoteID=1\n"
      "  entry 6 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=-3 NoteID=1\n");
  const dom::Document score = Export();
  // (Offsets in eighths of a quarter.)
  EXPECT_EQ(Streams(score),
            (std::vector<std::string>{"dashes:start dashes:stop(8) words(12) N1 N1 | N2 words N2 N2 N2"}));
}

// A spanner's stop is written in the voice that holds its start, where a
// reader of that voice closes it: in measure 1 voice 1 starts dashes and
// stops them after its last note, where voice 2 ends too; in measure 2
// voice 2 starts a bracket where voice 1 has ended, and in measure 3 stops
// it at a time voice 1 reaches first.
TEST_F(MeasureItemsTest, SpannerStopsStayInTheVoiceOfTheirStart) {
  NewDocument(3, 1, 2003);
  std::string text =
      "LayerPrefs 0 Flag=12288\nLayerPrefs 1 Flag=12288\n"
      "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
      "MeasureSpec 1 0 Beats=4 DivBeat=1024 Auxflag=8192\nMeasureSpec 2 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
      "MeasureSpec 3 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
      "SmartShapeMeasMark 1 0 ShapeNum=1\nSmartShapeMeasMark 2 0 ShapeNum=2\nSmartShapeMeasMark 3 0 ShapeNum=2\n"
      "SmartShape 1 0 ShapeType=10 StartInst=1 StartMeas=1 StopInst=1 StopMeas=1 StopEntryEdu=4096\n"
      "SmartShape 2 0 ShapeType=11 StartInst=1 StartMeas=2 StartEntryEdu=2560 StartEndPtY=-96 StopInst=1 "
      "StopMeas=3 StopEntryEdu=1024\n"
      "Gfhold 1 1 Frame=[1,2]\nGfhold 1 2 Frame=[3,4]\nGfhold 1 3 Frame=[5,6]\n";
  int entry = 0;
  auto frame = [&](int number, const std::vector<int>& durations) {
    text += "frame " + std::to_string(number) + "\n";
    for (int d : durations)
      text += "  entry " + std::to_string(++entry) + " Dura=" + std::to_string(d) +
              " Ef=1073741824 NumNotes=1\n    note Tcd=" + std::to_string(number % 2 ? 4 : -3) + " NoteID=1\n";
  };
  frame(1, {2048, 2048});
  frame(2, {1024, 1024, 1024, 1024});
  frame(3, {2048});
  frame(4, {1024, 1024, 1024, 1024});
  frame(5, {2048, 2048});
  frame(6, {1024, 1024, 1024, 1024});
  Add(text);
  const dom::Document score = Export();
  EXPECT_EQ(Streams(score), (std::vector<std::string>{
                                "dashes:start N1 N1 dashes:stop | N2 N2 N2 N2",
                                "N1 | N2 N2 bracket:start(4) N2 N2",
                                "N1 N1 | N2 bracket:stop N2 N2 N2",
                            }));
}

// A playback sound names the staff's expression instrument; where the part
// has none the sound keeps no instrument without an id.
TEST_F(DirectTest, ExpressionSoundsNeverNameAnEmptyInstrument) {
  NewDocument(1, 1, 2003);
  Add("TextExpression 3 0 Sizefont=3073 Value=2 Flag=5 Text=\"pizz.\"\n"
      "ShapeExpression 4 0 Value=2 Flag=5\n"
      "ScoreExpression 1 0 Dynumber=3 Lineadd=10\nScoreExpression 1 1 Dynumber=4 Flag=8192\n");
  auto run = Direct(1, 1);
  XmlPart part;
  ScoreExpression words, shape;
  words.Load(1, 0);
  shape.Load(1, 1);
  bool flagged = false;
  dom::Node d = exporting::LoadScoreExpression(*run, words, part, 1, flagged, 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d.xml(), "<direction placement=\"above\"><direction-type><words relative-y=\"-11\">pizz.</words></direction-type>"
            "</direction>");
  EXPECT_FALSE(flagged);
  EXPECT_FALSE(exporting::LoadScoreExpression(*run, shape, part, 1, flagged, 0));

  part.Staves(1);
  part.ExpressionInstruments(1, "P1-I1");
  d = exporting::LoadScoreExpression(*run, words, part, 1, flagged, 0);
  EXPECT_EQ(d.selectSingleNode("sound").xml(),
            "<sound><midi-instrument id=\"P1-I1\"><midi-channel>3</midi-channel></midi-instrument></sound>");
  EXPECT_TRUE(flagged);
  d = exporting::LoadScoreExpression(*run, shape, part, 1, flagged, 0);
  EXPECT_EQ(d.nodeName(), "sound");
}

// Texts as direction types: text runs share one direction-type, a
// music-font run stands in one of its own; markup characters become entity
// references up to the stop character.
TEST_F(DirectTest, TextDirectionTypesAndAddText) {
  auto run = Direct(1, 1);
  struct Case {
    const char* text;
    int count;
    const char* expected;
  };
  const Case cases[] = {
      {"^font(Times New Roman,8192)^efx(bold)Allegro", 1,
       "<direction><direction-type><words font-weight=\"bold\">Allegro</words></direction-type></direction>"},
      {"^font(Arial,8192)molto ^efx(italic)cresc.", 1,
       "<direction><direction-type><words>molto </words><words font-style=\"italic\">cresc.</words>"
       "</direction-type></direction>"},
      {"^font(Arial,8192)s\u00fc\u00df", 1,
       "<direction><direction-type><words xml:lang=\"de\">s\u00fc\u00df</words></direction-type></direction>"},
      {"^font(Arial,8192)^efx(hidden)secret", 0, "<direction/>"},
      {"", 0, "<direction/>"},
  };
  for (const Case& c : cases) {
    dom::Node direction = run->Score().createElement("direction");
    EXPECT_EQ(exporting::LoadTextDirectionTypes(*run, direction, c.text, 0, dom::Node(), nullptr), c.count) << c.text;
    EXPECT_EQ(direction.xml(), c.expected) << c.text;
  }

  dom::Node e = run->Score().createElement("text");
  EXPECT_EQ(exporting::AddText(*run, e, "a&b", "\u00a0", 0), "");
  EXPECT_EQ(e.xml(), "<text>a&amp;b</text>");
  e = run->Score().createElement("text");
  EXPECT_EQ(exporting::AddText(*run, e, "x<y\u00a0z", "\u00a0", 0), "z");
  EXPECT_EQ(e.xml(), "<text>x&lt;y</text>");
  EXPECT_EQ(e.childNodes().length(), 3);
  e = run->Score().createElement("text");
  EXPECT_EQ(exporting::AddText(*run, e, "plain", "\u00a0", 0), "");
  EXPECT_EQ(e.childNodes().length(), 1);
}

// Measure shapes one by one: hairpin openings, octave-sign sizes that
// follow the shift in force, bracket ends, a trill's ends on the side its
// shape is drawn on and its stop (nothing when no trill is open), a slur
// that gives nothing here.
TEST_F(DirectTest, MeasureShapes) {
  NewDocument(1, 1, 2003);
  Add("SmartShape 1 0 ShapeType=3\nSmartShape 2 0 ShapeType=2 FullCtrlFlag=16384 FullCtrlY=[24]\n"
      "SmartShape 3 0 ShapeType=20\nSmartShape 4 0 ShapeType=4\nSmartShape 5 0 ShapeType=12\n"
      "SmartShape 6 0 ShapeType=17\nSmartShape 7 0 ShapeType=0\nSmartShape 8 0 ShapeType=10 StartEndPtY=-200\n"
      "SmartShape 9 0 ShapeType=14 StartEndPtY=-180\n");
  auto run = Direct(1, 1);
  run->OctaveShift.assign(1, {});
  run->TrillOpen.assign(1, std::string());
  run->DefaultWedgeSpread = 9;
  auto shape = [&](int number, bool stop) {
    SmartShape s;
    s.FinaleVersion(2003);
    s.Load(static_cast<std::int16_t>(number), 0);
    dom::Node d = exporting::LoadMeasureShape(*run, s, stop, 0, 1, 0);
    if (!d) return std::string("-");
    dom::Node e = d.selectSingleNode("direction-type/*|ornaments");
    return e ? e.xml() : d.xml();
  };
  EXPECT_EQ(shape(1, false), "<wedge type=\"crescendo\" spread=\"0\" relative-y=\"-15\"/>");
  EXPECT_EQ(shape(1, true), "<wedge type=\"stop\" spread=\"9\"/>");
  EXPECT_EQ(shape(2, false), "<wedge type=\"diminuendo\" spread=\"10\" relative-y=\"-15\"/>");
  EXPECT_EQ(shape(2, true), "<wedge type=\"stop\" spread=\"0\"/>");
  EXPECT_EQ(shape(3, false), "<octave-shift type=\"up\" size=\"15\" relative-y=\"75\"/>");
  EXPECT_EQ(run->OctaveShift[0].Latest(), -2);
  EXPECT_EQ(shape(4, true), "<octave-shift type=\"stop\" number=\"2\" size=\"15\"/>");  // ends the 15ma in force
  EXPECT_EQ(run->OctaveShift[0].Latest(), 0);
  EXPECT_EQ(shape(5, false), "<bracket type=\"start\" number=\"1\" line-type=\"solid\" line-end=\"none\" relative-y=\"-15\"/>");
  EXPECT_EQ(shape(5, true), "<bracket type=\"stop\" number=\"1\" line-end=\"down\"/>");
  EXPECT_EQ(shape(6, false), "<ornaments><wavy-line type=\"start\" placement=\"above\"/></ornaments>");
  EXPECT_EQ(run->TrillOpen[0], "above");
  EXPECT_EQ(shape(6, true), "<ornaments><wavy-line type=\"stop\" placement=\"above\"/></ornaments>");
  EXPECT_EQ(run->TrillOpen[0], "");
  EXPECT_EQ(shape(6, true), "-");  // no trill open any more
  EXPECT_EQ(shape(9, false),
            "<ornaments><trill-mark placement=\"below\"/><wavy-line type=\"start\" placement=\"below\"/></ornaments>");
  EXPECT_EQ(shape(9, true), "<ornaments><wavy-line type=\"stop\" placement=\"below\"/></ornaments>");
  EXPECT_EQ(shape(7, false), "-");
  EXPECT_EQ(shape(8, false), "<dashes type=\"start\" relative-y=\"-8\"/>");

  // A note that got a "continue" and then a trill start keeps the start.
  dom::Document notes = dom::Document::create();
  ASSERT_TRUE(notes.loadXML("<note><notations><ornaments><wavy-line type=\"continue\"/></ornaments></notations>"
                          "<notations><ornaments><wavy-line type=\"start\"/></ornaments></notations></note>"));
  dom::Node note = notes.documentElement();
  exporting::RemoveDuplicateWavyLine(*run, note);
  EXPECT_EQ(note.xml(), "<note><notations><ornaments><wavy-line type=\"start\"/></ornaments></notations></note>");
}

// An octave sign whose stop is never placed (its stop measure has no mark
// of it) shifts no note after its stop measure.
TEST_F(MeasureItemsTest, OctaveShiftEndsAfterItsStopMeasure) {
  NewDocument(3, 1, 2003);
  Add("LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
      "MeasureSpec 1 0 Beats=4 DivBeat=1024 Auxflag=8192\nSmartShapeMeasMark 1 0 ShapeNum=1\n"
      "SmartShape 1 0 ShapeType=5 StartInst=1 StartMeas=1 StopInst=1 StopMeas=2 StopEntryEdu=2048\n"
      "Gfhold 1 1 Frame=[1]\nGfhold 1 2 Frame=[2]\nGfhold 1 3 Frame=[3]\n"
      "frame 1\n  entry 1 Dura=4096 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n"
      "frame 2\n  entry 2 Dura=4096 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n"
      "frame 3\n  entry 3 Dura=4096 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  std::string octaves;
  for (dom::Node octave : score.documentElement().selectNodes("part/measure/note/pitch/octave")) octaves += octave.text();
  EXPECT_EQ(octaves, "554");
}

// Entry shapes: a slur on the first note only, glissandos and slides by
// their lines on the notes the shape names, hammer-ons and pull-offs from
// an invisible line's centre letter, on the side their ends are drawn on; a
// repeated link counts once.
TEST_F(DirectTest, EntryShapes) {
  NewDocument(1, 1, 2003);
  Add("SmartShape 1 0 ShapeType=9 Flag=1073741824 StartMeas=1 StartEntryEdu=5 StopMeas=1 StopEntryEdu=6\n"
      "SmartShape 2 0 ShapeType=25 Flag=1073741824 StartMeas=1 StartEntryEdu=5 StartNote=2 StopMeas=1 "
      "StopEntryEdu=6 StopNote=1 SsLineStyleID=1\n"
      "SmartShape 3 0 ShapeType=26 Flag=1073741824 StartMeas=1 StartEntryEdu=5 StartNote=2 StopMeas=1 "
      "StopEntryEdu=6 StopNote=1 SsLineStyleID=2\n"
      "SmartShape 4 0 ShapeType=26 Flag=1073741824 StartMeas=1 StartEntryEdu=5 StartNote=1 StopMeas=1 "
      "StopEntryEdu=6 StopNote=1 SsLineStyleID=3 StartEndPtY=-48 StopEndPtY=-48\n"
      "SmartShape 5 0 ShapeType=2 Flag=1073741824 StartMeas=1 StartEntryEdu=5 StopMeas=1 StopEntryEdu=6\n"
      "CustomLineDefinition 1 0 LineType=0\nCustomLineDefinition 2 0 LineType=2 Linetypeinfo=126\n"
      "CustomLineDefinition 3 0 LineType=2 Linetypeinfo=32 CenterFullTextID=1\n"
      "SmartShapeEntMark 5 0 ShapeNum=1\nSmartShapeEntMark 5 1 ShapeNum=1\nSmartShapeEntMark 5 2 ShapeNum=2\n"
      "SmartShapeEntMark 5 3 ShapeNum=3\nSmartShapeEntMark 5 4 ShapeNum=4\nSmartShapeEntMark 5 5 ShapeNum=5\n"
      "SmartShapeEntMark 5 6 ShapeNum=9\n"
      "SmartShapeEntMark 6 0 ShapeNum=1\nSmartShapeEntMark 6 1 ShapeNum=2\nSmartShapeEntMark 6 2 ShapeNum=3\n"
      "SmartShapeEntMark 6 3 ShapeNum=4\n"
      "rawtext 29555 1 \"^font(Arial,8192)p\"\n");
  auto run = Direct(1, 1);
  auto marks = [&](int entry, int index, int noteId) {
    dom::Node notations = run->Score().createElement("notations");
    exporting::LoadEntryShape(*run, notations, entry, static_cast<std::int16_t>(index),
                              static_cast<std::int16_t>(noteId), 1, (entry - 5) * 1024);
    return notations.xml();
  };
  EXPECT_EQ(marks(5, 1, 1),
            "<notations><slur type=\"start\" placement=\"above\" line-type=\"dashed\" number=\"1\"/>"
            "<technical><pull-off type=\"start\" placement=\"below\" number=\"1\">p</pull-off></technical></notations>");
  EXPECT_EQ(marks(5, 2, 2),
            "<notations><glissando line-type=\"solid\" type=\"start\" number=\"1\"/>"
            "<slide line-type=\"wavy\" type=\"start\" number=\"1\"/></notations>");
  EXPECT_EQ(marks(6, 1, 1),
            "<notations><slur type=\"stop\" number=\"1\"/><glissando line-type=\"solid\" type=\"stop\" "
            "number=\"1\"/><slide line-type=\"wavy\" type=\"stop\" number=\"1\"/>"
            "<technical><pull-off type=\"stop\" placement=\"below\" number=\"1\"/></technical></notations>");
  for (const auto& kind : run->SpannerSlots)
    for (const auto& slot : kind) EXPECT_EQ(slot.ShapeId, 0);
}

// A trill line's text: the trill mark with the accidental before it above
// and the one after it below; accidentals alone give nothing.
TEST_F(DirectTest, TextNotations) {
  auto run = Direct(1, 1);
  dom::Node notations = run->Score().createElement("notations");
  EXPECT_EQ(exporting::LoadTextNotations(*run, notations,
                                         "^font(Maestro,8192)^size(24)b^size(25)\u00d9^size(24)#", 29555),
            3);
  EXPECT_EQ(notations.xml(),
            "<notations><ornaments><trill-mark/><accidental-mark placement=\"above\">flat</accidental-mark>"
            "<accidental-mark placement=\"below\">sharp</accidental-mark></ornaments></notations>");
  notations = run->Score().createElement("notations");
  EXPECT_EQ(exporting::LoadTextNotations(*run, notations, "^font(Maestro,8192)#", 29555), 0);
  EXPECT_EQ(notations.xml(), "<notations/>");
}

// Trill lines mark the notes they span: the start goes to the note at the
// start's position (not the one before it), a start that falls inside a
// note marks that note, and the stop marks the note where the line ends: a
// line that ends inside a note (nine tenths of the way to the next, as the
// import ends one) stops at the next note; at the measure's end, its last.
TEST_F(MeasureItemsTest, TrillLinesMarkTheirOwnNotes) {
  NewDocument(2, 1, 2003);
  Add("LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
      "MeasureSpec 1 0 Beats=4 DivBeat=1024 Auxflag=8192\nMeasureSpec 2 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
      "SmartShapeMeasMark 1 0 ShapeNum=1\nSmartShapeMeasMark 2 0 ShapeNum=2\n"
      "SmartShape 1 0 ShapeType=14 StartInst=1 StartMeas=1 StartEntryEdu=1024 StopInst=1 StopMeas=1 "
      "StopEntryEdu=2970\n"
      "SmartShape 2 0 ShapeType=17 StartInst=1 StartMeas=2 StartEntryEdu=1100 StopInst=1 StopMeas=2 "
      "StopEntryEdu=4096\n"
      "Gfhold 1 1 Frame=[1]\nGfhold 1 2 Frame=[2]\n"
      "frame 1\n"
      "  entry 1 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n"
      "  entry 2 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=1 NoteID=1\n"
      "  entry 3 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=2 NoteID=1\n"
      "  entry 4 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=3 NoteID=1\n"
      "frame 2\n"
      "  entry 5 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n"
      "  entry 6 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=1 NoteID=1\n"
      "  entry 7 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=2 NoteID=1\n"
      "  entry 8 Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=3 NoteID=1\n");
  const dom::Document score = Export();
  std::vector<std::string> marks;
  for (dom::Node note : score.documentElement().selectNodes("part/measure/note")) {
    std::string mark;
    for (dom::Node n : note.selectNodes("notations/ornaments/*"))
      mark += (mark.empty() ? "" : " ") + n.nodeName() + (n.getAttribute("type") ? ":" + *n.getAttribute("type") : "");
    marks.push_back(mark);
  }
  const std::vector<std::string> expected = {
      "",  "trill-mark wavy-line:start", "wavy-line:continue", "wavy-line:stop",
      "",  "wavy-line:start",            "wavy-line:continue", "wavy-line:stop"};
  EXPECT_EQ(marks, expected);
}

// A trill line (with its mark) whose place holds no note keeps its time: a
// hidden rest it starts at or inside is written as a rest not printed that
// carries it (a `forward` would hand it to another note), at the layer's
// end and among hidden rests only too; on a staff without a frame, or whose
// frame is empty, the measure rest takes it. Its continues and stop in
// measure 2 then follow a start (the spanner check of Export() holds).
TEST_F(MeasureItemsTest, TrillStartsWithoutANoteOfTheirOwnArePlaced) {
  struct Case {
    const char* name;
    const char* frame1;  // measure 1: "" no frame; N a note, H a hidden rest
    int start;           // the trill's start in measure 1
    const char* expected;
  };
  const Case cases[] = {
      {"at a hidden rest", "NHNN", 1024, "N R:trill,start N:continue N:continue"},
      {"inside a hidden rest", "NHNN", 1100, "N R:trill,start N:continue N:continue"},
      {"hidden rest at the layer's end", "NNNH", 3072, "N N N R:trill,start"},
      {"hidden rests only", "HHHH", 1024, "F R:trill,start F F"},
      {"no frame", "", 1024, "R:trill,start"},
      {"empty frame", "-", 1024, "R:trill,start"},
  };
  const std::string note = " Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(2, 1, 2003);
    const std::string frame1 = c.frame1;
    std::string text =
        "LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
        "MeasureSpec 1 0 Beats=4 DivBeat=1024 Auxflag=8192\nMeasureSpec 2 0 Beats=4 DivBeat=1024 Auxflag=8192\n"
        "SmartShapeMeasMark 1 0 ShapeNum=1\nSmartShapeMeasMark 2 0 ShapeNum=1\n"
        "SmartShape 1 0 ShapeType=14 StartInst=1 StartMeas=1 StartEntryEdu=" + std::to_string(c.start) +
        " StopInst=1 StopMeas=2 StopEntryEdu=2048\n" + (frame1.empty() ? "" : "Gfhold 1 1 Frame=[1]\n") +
        "Gfhold 1 2 Frame=[2]\nframe 1\n";
    int e = 1;
    for (char kind : frame1)
      if (kind != '-') text += "  entry " + std::to_string(e++) + (kind == 'H' ? std::string(" Dura=1024 Ef=32768\n") : note);
    text += "frame 2\n";
    for (e = 5; e <= 8; ++e) text += "  entry " + std::to_string(e) + note;
    Add(text);
    const dom::Document score = Export();
    std::string stream;
    for (dom::Node n = score.documentElement().selectSingleNode("part/measure").firstChild(); n; n = n.nextSibling()) {
      std::string item = n.nodeName() == "forward" ? "F" : n.nodeName() != "note" ? "" : n.selectSingleNode("rest") ? "R" : "N";
      if (item.empty()) continue;
      std::string marks;
      for (dom::Node m : n.selectNodes("notations/ornaments/*"))
        marks += (marks.empty() ? ":" : ",") + (m.nodeName() == "trill-mark" ? "trill" : m.getAttribute("type").value_or(""));
      stream += (stream.empty() ? "" : " ") + item + marks;
    }
    EXPECT_EQ(stream, c.expected);
  }
}

// Where grace notes stand before their note, the marks of the measure at
// that time are the note's, as the host draws them: a trill line's start
// and stop, and a fermata expression. A trill line's end drawn left of the
// note over the grace notes (by a grace note's space each) is that grace
// note's, the first one's when drawn further left.
TEST_F(MeasureItemsTest, MarksAtGraceNotesStandOnTheirNote) {
  struct Case {
    const char* name;
    const char* marks;  // document lines of the marks at time 0
    const char* expected;
  };
  const std::string trill = "SmartShapeMeasMark 1 0 ShapeNum=1\nSmartShape 1 0 ShapeType=14 StartInst=1 StartMeas=1 ";
  const std::string start0 = trill + "StopInst=1 StopMeas=1 ";
  const Case cases[] = {
      {"on the note", "", "G G N:trill,start,stop N N"},
      {"over the last grace note", "StartEndPtX=-24 StopEndPtX=-24", "G G:trill,start,stop N N N"},
      {"over the first grace note", "StartEndPtX=-48 StopEndPtX=-48", "G:trill,start,stop G N N N"},
      {"further left", "StartEndPtX=-300 StopEndPtX=-300", "G:trill,start,stop G N N N"},
      {"a nudge", "StartEndPtX=-8 StopEndPtX=-8", "G G N:trill,start,stop N N"},
      {"from a grace note to the note", "StartEndPtX=-48", "G:trill,start G:continue N:stop N N"},
      {"from the note to the next", "StopEntryEdu=922", "G G N:trill,start N:stop N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(1, 1, 2003);
    const std::string grace = " Dura=512 Ef=1082130432 NumNotes=1\n    note Tcd=1 NoteID=1\n";
    const std::string note = " Dura=1024 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n";
    Add("LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
        "MeasureSpec 1 0 Beats=4 DivBeat=1024 Auxflag=8192\n" + start0 + c.marks + "\n" +
        "Gfhold 1 1 Frame=[1]\nframe 1\n  entry 1" + grace + "  entry 2" + grace + "  entry 3" + note +
        "  entry 4" + note + "  entry 5 Dura=2048 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n");
    const dom::Document score = Export();
    std::string stream;
    for (dom::Node n : score.documentElement().selectNodes("part/measure/note")) {
      std::string marks;
      for (dom::Node m : n.selectNodes("notations/ornaments/* | notations/fermata"))
        marks += (marks.empty() ? ":" : ",") +
                 (m.nodeName() == "wavy-line" ? m.getAttribute("type").value_or("") : m.nodeName() == "trill-mark" ? std::string("trill") : m.nodeName());
      stream += (stream.empty() ? "" : " ") + std::string(n.selectSingleNode("grace") ? "G" : "N") + marks;
    }
    EXPECT_EQ(stream, c.expected);
  }
  // A fermata of the measure at the grace notes' time.
  NewDocument(1, 1, 2003);
  Add("LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
      "MeasureSpec 1 0 Beats=4 DivBeat=1024 Auxflag=8192 Meflag=16384\n"
      "TextExpression 1 0 Sizefont=6147 Text=\"U\"\n"
      "ScoreExpression 1 0 Dynumber=1 Lineadd=36 Flag=4097\n"
      "Gfhold 1 1 Frame=[1]\nframe 1\n"
      "  entry 1 Dura=512 Ef=1082130432 NumNotes=1\n    note Tcd=1 NoteID=1\n"
      "  entry 2 Dura=4096 Ef=1073741824 NumNotes=1\n    note Tcd=0 NoteID=1\n");
  const dom::Document score = Export();
  EXPECT_FALSE(score.documentElement().selectSingleNode("part/measure/note[grace]/notations"));
  EXPECT_TRUE(score.documentElement().selectSingleNode("part/measure/note[not(grace)]/notations/fermata"));
}

// A slur opens at its end that stands earlier in time, whichever the writer
// reaches first: a slur from a later layer's note to a later note of layer
// 0 is written stop first (layers are written in turn) and pairs by time; a
// slur whose stop lies on an earlier note than its start comes out forward,
// and the next slur never takes a number still open.
TEST_F(MeasureItemsTest, SlursOpenAtTheirEarlierEnd) {
  const std::string layer0 =
      "  entry 1 Dura=1024 Ef=1073741824 Xef=32 NumNotes=1\n    note Tcd=0 NoteID=1\n"
      "  entry 2 Dura=1024 Ef=1073741824 Xef=32 NumNotes=1\n    note Tcd=1 NoteID=1\n"
      "  entry 3 Dura=1024 Ef=1073741824 Xef=32 NumNotes=1\n    note Tcd=2 NoteID=1\n"
      "  entry 4 Dura=1024 Ef=1073741824 Xef=32 NumNotes=1\n    note Tcd=3 NoteID=1\n";
  auto slur = [](int n, int start, int stop) {
    return "SmartShape " + std::to_string(n) + " 0 ShapeType=1 Flag=1073741824 StartInst=1 StartMeas=1 StartEntryEdu=" +
           std::to_string(start) + " StopInst=1 StopMeas=1 StopEntryEdu=" + std::to_string(stop) + "\n";
  };
  struct Case {
    const char* name;
    std::string records;
    std::vector<std::string> expected;  // the slurs of each note in document order
  };
  const Case cases[] = {
      {"started in layer 1, stopped later in layer 0",
       slur(1, 5, 3) +
           "SmartShapeEntMark 3 0 ShapeNum=1\nSmartShapeEntMark 5 0 ShapeNum=1\n"
           "Gfhold 1 1 Frame=[1,2]\nframe 1\n" + layer0 +
           "frame 2\n  entry 5 Dura=2048 Ef=1073741824 Xef=32 NumNotes=1\n    note Tcd=-3 NoteID=1\n"
           "  entry 6 Dura=2048 Ef=1073741824 NumNotes=1\n    note Tcd=-4 NoteID=1\n",
       {"", "", "stop1", "", "start1above", ""}},
      {"stopped on an earlier note than its start",
       slur(1, 2, 1) + slur(2, 2, 4) + slur(3, 3, 4) +
           "SmartShapeEntMark 1 0 ShapeNum=1\nSmartShapeEntMark 2 0 ShapeNum=1\nSmartShapeEntMark 2 1 ShapeNum=2\n"
           "SmartShapeEntMark 3 0 ShapeNum=3\nSmartShapeEntMark 4 0 ShapeNum=2\nSmartShapeEntMark 4 1 ShapeNum=3\n"
           "Gfhold 1 1 Frame=[1]\nframe 1\n" + layer0,
       {"start1above", "stop1 start1above", "start2above", "stop1 stop2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(1, 1, 2003);
    Add("LayerPrefs 0 Flag=12288\nLayerPrefs 1 Flag=12288\n"
        "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
        "MeasureSpec 1 0 Beats=4 DivBeat=1024 Auxflag=8192\n" + c.records);
    const dom::Document score = Export();  // checks that starts and stops pair up
    std::vector<std::string> slurs;
    for (dom::Node note : score.documentElement().selectNodes("part/measure/note")) {
      std::string mark;
      for (dom::Node n : note.selectNodes("notations/slur"))
        mark += (mark.empty() ? "" : " ") + *n.getAttribute("type") + n.getAttribute("number").value_or("1") +
                n.getAttribute("placement").value_or("");
      slurs.push_back(mark);
    }
    EXPECT_EQ(slurs, c.expected);
  }
}

}  // namespace
}  // namespace trelmont::test
