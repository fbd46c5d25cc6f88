// The note stream of whole exports: the part writer, the measure writer with
// its layers, voices and clefs, and the entry writer.
#include <fstream>

#include "note_stream_fixture.hpp"
#include "support/golden.hpp"
#include "support/raises.hpp"

namespace trelmont::test {
namespace {

std::string Text(const dom::Node& parent, std::string_view name) {
  for (dom::Node n = parent.firstChild(); n; n = n.nextSibling())
    if (n.nodeType() == dom::NodeType::Element && n.nodeName() == name) return n.text();
  return {};
}
bool Has(const dom::Node& parent, std::string_view name) {
  for (dom::Node n = parent.firstChild(); n; n = n.nextSibling())
    if (n.nodeType() == dom::NodeType::Element && n.nodeName() == name) return true;
  return false;
}

// A measure's stream in short: N (note) or R (rest) with "+" for a chord
// note and "g" for a grace note, then voice and duration; B and F for
// backup and forward (F with its voice when it has one); C and the sign for
// a clef change inside the measure.
std::string Stream(const dom::Document& score, int p, int m) {
  dom::Node measure =
      score.documentElement().selectSingleNode("part[" + std::to_string(p) + "]/measure[" + std::to_string(m) + "]");
  std::string out;
  auto add = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  bool first = true;
  for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
    if (n.nodeType() != dom::NodeType::Element) continue;
    const std::string name = n.nodeName();
    if (name == "note") {
      std::string s = Has(n, "rest") ? "R" : "N";
      if (Has(n, "chord")) s += "+";
      if (Has(n, "grace")) s += "g";
      s += "v" + Text(n, "voice");
      if (Has(n, "duration")) s += "d" + Text(n, "duration");
      add(s);
    } else if (name == "backup") {
      add("B" + Text(n, "duration"));
    } else if (name == "forward") {
      add("F" + Text(n, "duration") + (Has(n, "voice") ? "v" + Text(n, "voice") : ""));
    } else if (name == "attributes" && !first) {
      if (dom::Node clef = n.selectSingleNode("clef")) add("C" + Text(clef, "sign"));
    }
    first = false;
  }
  return out;
}

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(KESTRIN_TEST_DATA) + "/export/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Document lines: flags of entries and notes in decimal.
std::string Flags(std::int64_t ef) { return std::to_string(ef); }

constexpr const char* kPlainLayers =
    "LayerPrefs 0 Flag=12288\nLayerPrefs 1 Flag=12288\nLayerPrefs 2 Flag=12288\nLayerPrefs 3 Flag=12288\n"
    "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
    "StaffSpec 2 0 StaffID=2 TopLines=2 AltFlag=512 MoreFlags=1054\n";

// The golden two-staff piano part: four layers, a voice-2 run, a three-note
// chord with an accidental, a hidden rest, a whole rest in 3/4, a tie over
// the barline, a grace note stealing time, a cue layer (host 2002); and a
// percussion staff as a part of its own.
TEST_F(NoteStreamTest, PianoPartAsGolden) {
  NewDocument(3, 3, 2002);
  Add(fileText(std::string(KESTRIN_TEST_DATA) + "/export/piano.txt"));
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  std::string parts;
  for (dom::Node part : score.documentElement().selectNodes("part")) parts += part.xml() + "\n";
  std::string lines;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    lines += parts[i];
    if (parts[i] == '>' && i + 1 < parts.size() && parts[i + 1] == '<') lines += '\n';
  }
  testing_support::UpdateGolden(std::string(KESTRIN_TEST_DATA) + "/export/piano.xml", lines);
  EXPECT_EQ(lines, Golden("piano.xml"));
}

// A score without frames: every staff of every measure is a measure rest of
// the host's length, whatever the time signature; the checks of Export()
// walk each measure.
TEST_F(NoteStreamTest, ScoreOfEmptyMeasures) {
  host::loadDocument(std::string(KESTRIN_TEST_DATA) + "/export/five_staves.doc", doc);
  const dom::Document score = Export();
  for (dom::Node note : score.documentElement().selectNodes("part/measure/note")) {
    EXPECT_TRUE(Has(note, "rest"));
    EXPECT_FALSE(Has(note, "type"));
  }
  EXPECT_GT(score.documentElement().selectNodes("part/measure/note").length(), 12);
}

// Finale's second voice: a voice-1 quarter launches it, voice 2 runs from
// the quarter's start, and voice 1 resumes where it left off.
TEST_F(NoteStreamTest, SecondVoiceRunsBackAndForth) {
  struct Case {
    const char* name;
    std::string voice2;  // the voice-2 entries after the launching quarter
    const char* expected;
  };
  const std::string eighth = " Dura=512 Ef=" + Flags(kNote | kVoice2) + " NumNotes=1\n    note Tcd=1 NoteID=1\n";
  const Case cases[] = {
      // Two eighths fill the quarter: no correction on return.
      {"two eighths", "  entry 2" + eighth + "  entry 3" + eighth, "Nv1d2 B2 Nv2d1 Nv2d1 Nv1d2 Nv1d4"},
      // One eighth: a forward in the second voice evens out.
      {"one eighth", "  entry 2" + eighth, "Nv1d2 B2 Nv2d1 F1v2 Nv1d2 Nv1d4"},
      // A dotted quarter runs past the quarter by an eighth: back up (the
      // dotted quarter keeps the part at 1024 divisions).
      {"dotted quarter", "  entry 2 Dura=1536 Ef=" + Flags(kNote | kVoice2) + " NumNotes=1\n    note Tcd=1 NoteID=1\n",
       "Nv1d1024 B1024 Nv2d1536 B512 Nv1d1024 Nv1d2048"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(1, 1);
    Add(std::string(kPlainLayers) + "Gfhold 1 1 Frame=[1]\nframe 1\n  entry 1 Dura=1024 Ef=" +
        Flags(kNote | kLaunch) + " NumNotes=1\n    note Tcd=0 NoteID=1\n" + c.voice2 +
        "  entry 8 Dura=1024 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=2 NoteID=1\n" +
        "  entry 9 Dura=2048 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=4 NoteID=1\n");
    boxes->queueAnswer(rt::mb::Yes);
    EXPECT_EQ(Stream(Export(), 1, 1), c.expected);
  }
}

// Voice 2 in two runs, each launched by a voice-1 quarter: voice 1 resuming
// ends the first run's beam, so the second run begins a beam of its own (or
// stands unbeamed when it is a single eighth) instead of continuing one that
// is closed; the beam check of Export() holds.
TEST_F(NoteStreamTest, EachSecondVoiceRunBeamsOnItsOwn) {
  struct Case {
    int secondRun;         // voice-2 eighths after the second quarter
    const char* expected;  // the beams of the voice-2 notes, "-" for none
  };
  const Case cases[] = {{2, "begin end begin end"}, {1, "begin end -"}};
  const std::string quarter = " Dura=1024 Ef=" + Flags(kNote | kLaunch) + " NumNotes=1\n    note Tcd=0 NoteID=1\n";
  const std::string eighth = " Dura=512 Ef=" + Flags(kNote | kVoice2) + " NumNotes=1\n    note Tcd=4 NoteID=1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondRun);
    NewDocument(1, 1);
    std::string frame = "frame 1\n  entry 1" + quarter + "  entry 2" + eighth + "  entry 3" + eighth + "  entry 4" + quarter;
    for (int e = 0; e < c.secondRun; ++e) frame += "  entry " + std::to_string(5 + e) + eighth;
    frame += "  entry 9 Dura=2048 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=0 NoteID=1\n";
    Add(std::string(kPlainLayers) + "Gfhold 1 1 Frame=[1]\n" + frame);
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    std::string beams;
    for (dom::Node note : score.documentElement().selectNodes("part/measure/note[voice='2']")) {
      const dom::Node beam = note.selectSingleNode("beam");
      beams += (beams.empty() ? "" : " ") + (beam ? beam.text() : std::string("-"));
    }
    EXPECT_EQ(beams, c.expected);
  }
}

// Layers and staves start with a backup to the measure start; a layer that
// ends inside a voice-2 run does not move the next layer's stream.
TEST_F(NoteStreamTest, LayersAndStavesStartAtTheMeasureStart) {
  NewDocument(1, 2);
  Add(std::string(kPlainLayers) + "GroupSpec 0 1 StartInst=1 EndInst=2 BracketID=3\n" +
      "Gfhold 1 1 Frame=[1,2]\nGfhold 2 1 Frame=[3]\n"
      // Layer 0 ends in a voice-2 run that runs past its launching note.
      "frame 1\n  entry 1 Dura=2048 Ef=" + Flags(kNote | kLaunch) + " NumNotes=1\n    note Tcd=0 NoteID=1\n" +
      "  entry 3 Dura=3072 Ef=" + Flags(kNote | kVoice2) + " NumNotes=1\n    note Tcd=2 NoteID=1\n" +
      "frame 2\n  entry 4 Dura=4096 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=3 NoteID=1\n" +
      "frame 3\n  entry 5 Dura=4096 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=-7 NoteID=1\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  // Voices renumbered: 1, 2 (layer 1), 3 (layer 0's second), 4 (staff 2).
  // Layer 1 starts at 0 although layer 0 ended inside its voice-2 run.
  EXPECT_EQ(Stream(score, 1, 1), "Nv1d2 B2 Nv3d3 B3 Nv2d4 B4 Nv4d4");
}

// The clef list of a staff's cell: a first clef at 0 goes into the leading
// attributes, later ones before the first entry at or after their place,
// after the last entry with a forward (no voice), and a change to the clef
// in force writes nothing.
TEST_F(NoteStreamTest, ClefChangesInsideTheMeasure) {
  struct Case {
    const char* name;
    std::string clefs;  // ClefElement lines of list 1
    const char* expected;
  };
  const Case cases[] = {
      {"at the start and at half", "ClefElement 1 0 Clef=3\nClefElement 1 1 Clef=0 ClefEdu=2048\n",
       "Nv1d1 Nv1d1 CG Nv1d2"},
      // One clef, inside the measure: written there.
      {"only one, at a quarter", "ClefElement 1 0 Clef=3 ClefEdu=1024\n", "Nv1d1 CF Nv1d1 Nv1d2"},
      // After the entries end (they fill a half): forward to the place the
      // score gave it, one EDU after the place the import holds it at.
      {"after the last entry", "ClefElement 1 0 Clef=0\nClefElement 1 1 Clef=3 ClefEdu=3071\n",
       "Nv1d1 Nv1d1 F1 CF"},
      {"to the clef in force", "ClefElement 1 0 Clef=0\nClefElement 1 1 Clef=0 ClefEdu=1024\n",
       "Nv1d1 Nv1d1 Nv1d2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(1, 1);
    const bool third = std::string(c.name) != "after the last entry";
    Add(std::string(kPlainLayers) + c.clefs + "Gfhold 1 1 Clef=1 Flag=1024 Frame=[1]\nframe 1\n" +
        "  entry 1 Dura=1024 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=0 NoteID=1\n" +
        "  entry 2 Dura=1024 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=0 NoteID=1\n" +
        (third ? "  entry 3 Dura=2048 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=0 NoteID=1\n" : ""));
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    EXPECT_EQ(Stream(score, 1, 1), c.expected);
    if (std::string(c.name) == "at the start and at half") {
      EXPECT_EQ(Text(score.documentElement().selectSingleNode("part/measure/attributes/clef"), "sign"), "F");
    }
  }
}

// A clef change the host holds inside an entry of the layer written first
// (one EDU before the place it was read from, as the import holds it) is
// written at the first entry of any layer of the staff that starts at or
// after its place: back to it and forward again, so the notes of the
// layer written later are read in it.
TEST_F(NoteStreamTest, AClefInsideAnEntryIsWrittenAtItsTime) {
  struct Case {
    const char* name;
    std::string clefs;   // ClefElement lines of list 1
    std::string layer0;  // frame 1's entries (frame 2 holds four quarters)
    const char* expected;
  };
  auto entry = [](int n, int dura, bool note) {
    return "  entry " + std::to_string(n) + " Dura=" + std::to_string(dura) + " Ef=" + Flags(note ? kNote : 0) +
           (note ? " NumNotes=1\n    note Tcd=0 NoteID=1\n" : "\n");
  };
  const std::string quarters = " Nv2d1 Nv2d1 Nv2d1 Nv2d1";
  const Case cases[] = {
      {"inside a half rest", "ClefElement 1 0 Clef=3\nClefElement 1 1 Clef=0 ClefEdu=1023\n",
       entry(1, 2048, false) + entry(2, 2048, true), "Rv1d2 B1 CG F1 Nv1d2 B4"},
      // Two inside the layer's only entry: each at its time.
      {"two inside a whole note",
       "ClefElement 1 0 Clef=0\nClefElement 1 1 Clef=3 ClefEdu=1023\nClefElement 1 2 Clef=0 ClefEdu=2047\n",
       entry(1, 4096, true), "Nv1d4 B3 CF F1 CG B2"},
      // Two due by the layer's second entry: the first back inside the
      // one before, the second at the entry's start.
      {"two before one entry",
       "ClefElement 1 0 Clef=0\nClefElement 1 1 Clef=3 ClefEdu=1023\nClefElement 1 2 Clef=0 ClefEdu=1535\n",
       entry(1, 2048, true) + entry(2, 2048, true), "Nv1d2 B1 CF F1 CG Nv1d2 B4"},
      // At an entry's own start nothing moves.
      {"at an entry of its layer", "ClefElement 1 0 Clef=0\nClefElement 1 1 Clef=3 ClefEdu=2048\n",
       entry(1, 2048, true) + entry(2, 2048, true), "Nv1d2 CF Nv1d2 B4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(1, 1);
    Add(std::string(kPlainLayers) + c.clefs + "Gfhold 1 1 Clef=1 Flag=1024 Frame=[1,2]\nframe 1\n" + c.layer0 +
        "frame 2\n" + entry(10, 1024, true) + entry(11, 1024, true) + entry(12, 1024, true) + entry(13, 1024, true));
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    EXPECT_EQ(Stream(score, 1, 1), std::string(c.expected) + quarters);
  }
}

// A staff without a cell, or a cell without frames, gets one rest over the
// host's measure length in the staff's current voice.
TEST_F(NoteStreamTest, EmptyStavesGetAMeasureRest) {
  NewDocument(2, 2);
  Add(std::string(kPlainLayers) + "GroupSpec 0 1 StartInst=1 EndInst=2 BracketID=3\n" +
      "MeasureSpec 1 0 Beats=3 DivBeat=1024\nMeasureSpec 2 0 Beats=3 DivBeat=1024\n"
      "Gfhold 1 1 Frame=[0,1]\nGfhold 2 2 Frame=[0,0,0,0]\n"
      "frame 1\n  entry 1 Dura=3072 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=0 NoteID=1\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  // Staff 1 wrote layer 1 in measure 1, so its rest in measure 2 is that
  // layer's voice.
  EXPECT_EQ(Stream(score, 1, 1), "Nv1d3 B3 Rv2d3");
  EXPECT_EQ(Stream(score, 1, 2), "Rv1d3 B3 Rv2d3");
  dom::Node rest = score.documentElement().selectSingleNode("part/measure[2]/note");
  EXPECT_EQ(Text(rest, "staff"), "1");
  EXPECT_FALSE(Has(rest, "type"));
}

// A staff that hides its rests (a tablature staff; 2003 on, MoreFlags
// 0x0002 clear) shows no measure rest where it is empty either.
TEST_F(NoteStreamTest, AnEmptyStaffThatHidesItsRestsHidesItsMeasureRest) {
  NewDocument(1, 2);
  Add("LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\n"
      "StaffSpec 2 0 StaffID=2 TopLines=2 AltFlag=512 MoreFlags=1052\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  EXPECT_EQ(Stream(score, 1, 1), "Rv1d4");
  EXPECT_EQ(Stream(score, 2, 1), "Rv1d4");
  EXPECT_FALSE(score.documentElement().selectSingleNode("part[1]/measure/note").hasAttribute("print-object"));
  EXPECT_EQ(score.documentElement().selectSingleNode("part[2]/measure/note").getAttribute("print-object"),
            std::optional<std::string>("no"));
}

// A measure whose staff wrote two layers leaves the staff in its first
// layer: the rest of the empty measure after it is voice 1, not the second
// layer's voice.
TEST_F(NoteStreamTest, AnEmptyMeasureAfterTwoLayersRestsInTheFirst) {
  NewDocument(2, 1);
  Add(std::string(kPlainLayers) + "MeasureSpec 1 0 Beats=3 DivBeat=1024\nMeasureSpec 2 0 Beats=3 DivBeat=1024\n" +
      "Gfhold 1 1 Frame=[1,2]\n"
      "frame 1\n  entry 1 Dura=3072 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=0 NoteID=1\n" +
      "frame 2\n  entry 2 Dura=3072 Ef=" + Flags(kNote) + " NumNotes=1\n    note Tcd=-3 NoteID=1\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  EXPECT_EQ(Stream(score, 1, 1), "Nv1d3 B3 Nv2d3");
  EXPECT_EQ(Stream(score, 1, 2), "Rv1d3");
}

// A whole rest alone in its frame fills a 3/4 measure, shown or hidden: the
// hidden one's forward is as long as the position the writer counts, so
// staff 2 starts at the measure start.
TEST_F(NoteStreamTest, WholeRestsFillTheMeasure) {
  NewDocument(1, 2);
  Add(std::string(kPlainLayers) + "GroupSpec 0 1 StartInst=1 EndInst=2 BracketID=3\n" +
      "MeasureSpec 1 0 Beats=3 DivBeat=1024\nGfhold 1 1 Frame=[1]\nGfhold 2 1 Frame=[2]\n"
      "frame 1\n  entry 1 Dura=4096 Ef=32768\nframe 2\n  entry 2 Dura=4096 Ef=0\n");
  boxes->queueAnswer(rt::mb::Yes);
  EXPECT_EQ(Stream(Export(), 1, 1), "F3v1 B3 Rv2d3");
}

// What an entry's flags and records make of its notes.
TEST_F(NoteStreamTest, EntriesAndNotes) {
  struct Case {
    const char* name;
    int version;
    std::string lines;      // records besides the one frame of staff 1
    std::string entry;      // the entry's line and note lines
    const char* xpath;      // a node of measure 1 of part 1
    const char* expected;   // its xml
  };
  const std::string note = std::to_string(kNote);
  const Case cases[] = {
      {"hidden rest", 2003, "", "  entry 1 Dura=4096 Ef=32768\n", "forward",
       "<forward><duration>4</duration><voice>1</voice><staff>1</staff></forward>"},
      // A rest not printed of a whole layer (the file wrote a rest, no
      // `forward`: it floats) is written back as that rest, still hidden.
      {"hidden rest of a whole layer", 2003, "", "  entry 1 Dura=4096 Ef=" + std::to_string(32768 | (1 << 24)) + "\n",
       "note", "<note print-object=\"no\"><rest measure=\"yes\"/><duration>4</duration><voice>1</voice><type>whole</type><staff>1</staff></note>"},
      // A whole rest alone in its frame is the measure's rest.
      {"rest of the measure", 2003, "", "  entry 1 Dura=4096 Ef=" + std::to_string(1 << 24) + "\n", "note",
       "<note><rest measure=\"yes\"/><duration>4</duration><voice>1</voice><type>whole</type><staff>1</staff></note>"},
      {"hidden rest beside another", 2003, "",
       "  entry 1 Dura=2048 Ef=" + std::to_string(32768 | (1 << 24)) + "\n  entry 2 Dura=2048 Ef=0\n", "forward",
       "<forward><duration>2</duration><voice>1</voice><staff>1</staff></forward>"},
      // A hidden rest under a fermata (Maestro 85 placed below) is a rest
      // not printed that carries it: a forward would lose the mark.
      {"hidden rest under a fermata", 2003,
       "ArticulationDefinition 1 0 EfxsymbolMain=85 SizefontMain=3 Flag=11\nArticulation 1 0 Imrkdef=1\n",
       "  entry 1 Dura=4096 Ef=" + std::to_string(32768 | (1 << 21)) + "\n", "note",
       "<note print-object=\"no\"><rest measure=\"yes\"/><duration>4</duration><voice>1</voice><type>whole</type><staff>1</staff>"
       "<notations><fermata type=\"inverted\"/></notations></note>"},
      {"note entry without notes", 2003, "", "  entry 1 Dura=4096 Ef=" + note + "\n", "forward",
       "<forward><duration>4</duration><voice>1</voice><staff>1</staff></forward>"},
      // Rests not shown on the staff (2003 on: MoreFlags 0x0002 clear).
      {"rests not shown", 2003, "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1052\n",
       "  entry 1 Dura=4096 Ef=0\n", "note", "<note print-object=\"no\"><rest measure=\"yes\"/><duration>4</duration><voice>1</voice><type>whole</type><staff>1</staff></note>"},
      // Hidden note before 2002: not printed and a cue note of full size.
      {"hidden note at 2000", 2000, "", "  entry 1 Dura=4096 Ef=" + std::to_string(kNote | kHidden) +
                                            " NumNotes=1\n    note Tcd=0 NoteID=1\n",
       "note", "<note print-object=\"no\"><cue/><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>1</voice><type size=\"full\">whole</type><staff>1</staff></note>"},
      // Split stem on an entry of one note; the stem shows below a whole.
      {"split stem", 2003, "", "  entry 1 Dura=2048 Ef=" + std::to_string(kNote | 2) + " NumNotes=1\n    note Tcd=0 NoteID=1\n"
                              "  entry 2 Dura=2048 Ef=0\n",
       "note/stem", "<stem>double</stem>"},
      // A crossing to the part's other staff is written there, voice kept.
      {"crossed to staff 2", 2003, "CrossStaff 1 0 NoteID=1 Instrument=2\n",
       "  entry 1 Dura=4096 Ef=" + std::to_string(kNote | 64) + " NumNotes=1\n    note Tcd=0 NoteID=1 Flag=268435456\n",
       "note", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>1</voice><type>whole</type><staff>2</staff></note>"},
      // A crossing to a staff outside the part keeps the note on its own.
      {"crossed outside the part", 2003, "CrossStaff 1 0 NoteID=1 Instrument=3\n",
       "  entry 1 Dura=4096 Ef=" + std::to_string(kNote | 64) + " NumNotes=1\n    note Tcd=0 NoteID=1 Flag=268435456\n",
       "note/staff", "<staff>1</staff>"},
      // A tie end whose start is nowhere: neither tie nor tied.
      {"tie end without start", 2003, "",
       "  entry 1 Dura=4096 Ef=" + note + " NumNotes=1\n    note Tcd=0 NoteID=1 Flag=" + std::to_string(kTieEnd) + "\n",
       "note", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>1</voice><type>whole</type><staff>1</staff></note>"},
      // A staff that hides ties (MoreFlags 0x0004 clear): the tie sounds, its
      // drawing goes, the note stays.
      {"ties hidden", 2003, "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1050\n",
       "  entry 1 Dura=2048 Ef=" + note + " NumNotes=1\n    note Tcd=0 NoteID=1 Flag=" + std::to_string(kTieStart) + "\n" +
           "  entry 2 Dura=2048 Ef=" + note + " NumNotes=1\n    note Tcd=0 NoteID=1 Flag=" + std::to_string(kTieEnd) + "\n",
       "note[2]", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration><tie type=\"stop\"/><voice>1</voice><type>half</type><stem>up</stem><staff>1</staff></note>"},
      // A percussion staff ties its unpitched notes by display position.
      {"tied percussion notes", 2003, "StaffSpec 1 0 StaffID=1 Flag=8192 TopLines=2 AltFlag=512 MoreFlags=1054\n",
       "  entry 1 Dura=2048 Ef=" + note + " NumNotes=1\n    note Tcd=0 NoteID=1 Flag=" + std::to_string(kTieStart) + "\n" +
           "  entry 2 Dura=2048 Ef=" + note + " NumNotes=1\n    note Tcd=0 NoteID=1 Flag=" + std::to_string(kTieEnd) + "\n",
       "note[2]/notations", "<notations><tied type=\"stop\"/></notations>"},
      // A tie start with its orientation.
      {"tie under", 2003, "TieMods 1 0 NoteID=1 Flag=2049\n",
       "  entry 1 Dura=2048 Ef=" + std::to_string(kNote | 0x1000) + " NumNotes=1\n    note Tcd=0 NoteID=1 Flag=" +
           std::to_string(kTieStart) + "\n  entry 2 Dura=2048 Ef=" + note + " NumNotes=1\n    note Tcd=0 NoteID=1 Flag=" +
           std::to_string(kTieEnd) + "\n",
       "note/notations", "<notations><tied type=\"start\" orientation=\"under\"/></notations>"},
      // Note details: the entry at 80 % and the note at 50 % give 40 %.
      {"note details", 2003, "Alter 1 0 Percent=80\nNoteheadMods2002 1 0 NoteID=1 Percent=50\n",
       "  entry 1 Dura=4096 Ef=" + std::to_string(kNote | 0x400000) + " NumNotes=1\n    note Tcd=0 NoteID=1\n",
       "note/type", "<type size=\"cue\">whole</type>"},
      // Alternate notation 1 on layer 1, the other layers shown: layer 0
      // is printed explicitly.
      {"alternate notation", 2003, "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=529 MoreFlags=1054\n",
       "  entry 1 Dura=4096 Ef=" + note + " NumNotes=1\n    note Tcd=0 NoteID=1\n", "note/@print-object",
       "print-object=\"yes\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(1, 2, c.version);
    Add(std::string(kPlainLayers) + "GroupSpec 0 1 StartInst=1 EndInst=2 BracketID=3\n");
    Add(c.lines + "Gfhold 1 1 Frame=[1]\nframe 1\n" + c.entry);
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    dom::Node node = score.documentElement().selectSingleNode(std::string("part/measure/") + c.xpath);
    ASSERT_TRUE(node);
    std::string xml = node.xml();
    if (node.nodeType() == dom::NodeType::Attribute) xml = node.nodeName() + "=\"" + node.text() + "\"";
    EXPECT_EQ(xml, c.expected);
  }
}

// A grace note before its main note takes the main note's playback start
// from it, within 16 EDU either way.
TEST_F(NoteStreamTest, GraceNoteStealsTime) {
  struct Case {
    int graceEnd, mainStart;
    const char* expected;  // steal-time-following, or "" when none
  };
  const Case cases[] = {{120, 128, "12"}, {120, 140, ""}, {120, 136, "13"}};
  const std::string withData = std::to_string(kNote | 0x20000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mainStart);
    NewDocument(1, 1);
    Add(std::string(kPlainLayers) + "PerformanceData 1 0 NoteID=1 Enadd=" + std::to_string(c.graceEnd) +
        "\nPerformanceData 2 0 NoteID=1 Stadd=" + std::to_string(c.mainStart) +
        "\nGfhold 1 1 Frame=[1]\nframe 1\n  entry 1 Dura=256 Ef=" + std::to_string(kNote | kGrace | 0x20000) +
        " NumNotes=1\n    note Tcd=0 NoteID=1\n  entry 2 Dura=1024 Ef=" + withData +
        " NumNotes=1\n    note Tcd=1 NoteID=1\n  entry 3 Dura=3072 Ef=0\n");
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    dom::Node grace = score.documentElement().selectSingleNode("part/measure/note/grace");
    ASSERT_TRUE(grace);
    EXPECT_EQ(grace.getAttribute("steal-time-following").value_or(""), c.expected);
  }
}

// Grace notes before one note each play their share of its time in turn:
// each is written with its own share, from its start to where the next
// timed one (the last one: the note) starts, as long as each start meets
// the end before it within 16 EDU.
TEST_F(NoteStreamTest, GraceNotesStealTimeInTurn) {
  struct Case {
    std::string name;
    std::string first, second;  // "Stadd Enadd" of each grace note, "" for none
    int mainStart;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"each its share", "0 205", "205 410", 410, {"20", "20"}},
      {"the first without timing", "", "0 205", 205, {"", "20"}},
      {"a start far from the end before it", "0 205", "300 410", 410, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(1, 1);
    std::string records;
    auto timed = [&](int entry, const std::string& offsets) {
      if (offsets.empty()) return std::to_string(kNote | kGrace);
      const std::size_t blank = offsets.find(' ');
      records += "PerformanceData " + std::to_string(entry) + " 0 NoteID=1 Stadd=" + offsets.substr(0, blank) +
                 " Enadd=" + offsets.substr(blank + 1) + "\n";
      return std::to_string(kNote | kGrace | 0x20000);
    };
    const std::string first = timed(1, c.first), second = timed(2, c.second);
    Add(std::string(kPlainLayers) + records + "PerformanceData 3 0 NoteID=1 Stadd=" + std::to_string(c.mainStart) +
        "\nGfhold 1 1 Frame=[1]\nframe 1\n  entry 1 Dura=256 Ef=" + first +
        " NumNotes=1\n    note Tcd=0 NoteID=1\n  entry 2 Dura=256 Ef=" + second +
        " NumNotes=1\n    note Tcd=1 NoteID=1\n  entry 3 Dura=1024 Ef=" + std::to_string(kNote | 0x20000) +
        " NumNotes=1\n    note Tcd=2 NoteID=1\n  entry 4 Dura=3072 Ef=0\n");
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    std::vector<std::string> steals;
    for (const dom::Node& grace : score.documentElement().selectNodes("part/measure/note/grace"))
      steals.push_back(grace.getAttribute("steal-time-following").value_or(""));
    EXPECT_EQ(steals, c.expected);
  }
}

// A divisions reduction that would round a duration keeps 1024: a dotted
// quarter next to quarters only stays 1536 / 1024.
TEST_F(NoteStreamTest, DivisionsStayWhereDurationsWouldRound) {
  NewDocument(1, 1);
  Add(std::string(kPlainLayers) + "Gfhold 1 1 Frame=[1]\nframe 1\n  entry 1 Dura=1536 Ef=" + std::to_string(kNote) +
      " NumNotes=1\n    note Tcd=0 NoteID=1\n  entry 2 Dura=2560 Ef=0\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  EXPECT_EQ(score.documentElement().selectSingleNode("part/measure/attributes/divisions").text(), "1024");
  EXPECT_EQ(Stream(score, 1, 1), "Nv1d1536 Rv1d2560");
}

// Values the host has no symbol for: a 512th keeps its time (written without
// a `type`, which would retime it), and an entry without time is left out
// with a log line naming the part and measure rather than written as a note
// of duration 0.
TEST_F(NoteStreamTest, ValuesWithoutASymbolKeepTheirTime) {
  NewDocument(1, 1);
  std::string entries;
  int number = 1;
  for (int dura : {0, 8, 8, 16, 32, 64, 128, 256, 512, 1024, 2048})
    entries += "  entry " + std::to_string(number++) + " Dura=" + std::to_string(dura) + " Ef=" +
               std::to_string(kNote) + " NumNotes=1\n    note Tcd=0 NoteID=1\n";
  Add(std::string(kPlainLayers) + "Gfhold 1 1 Frame=[1]\nframe 1\n" + entries);
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  EXPECT_EQ(Stream(score, 1, 1), "Nv1d1 Nv1d1 Nv1d2 Nv1d4 Nv1d8 Nv1d16 Nv1d32 Nv1d64 Nv1d128 Nv1d256");
  const dom::NodeList notes = score.documentElement().selectNodes("part/measure/note");
  ASSERT_EQ(notes.length(), 10);
  EXPECT_FALSE(notes.item(0).selectSingleNode("type"));
  EXPECT_EQ(notes.item(2).selectSingleNode("type").text(), "256th");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Skipped note in part 1, measure 1: entry 1 of staff 1 has no duration"), std::string::npos)
      << log[0];
}

// A failure inside a part reaches the user naming the part and the measure;
// a stop asked for during a part ends the export quietly.
TEST_F(NoteStreamTest, PartFailuresNameThePartAndMeasure) {
  NewDocument(3, 1);
  Add(std::string(kPlainLayers) + "Gfhold 1 2 Frame=[1]\nframe 1\n  entry 1 Dura=4096 Ef=0\n");
  // The frame holder of measure 2 cannot be read: a foreign error.
  module.raiseOnCall("LoadGfhold", 2, 6, "KestrinHost");
  boxes->queueAnswer(rt::mb::Yes);
  rt::Error e = ExportFailing();
  // The record's handler numbered it; the part writer names where.
  EXPECT_EQ(static_cast<std::uint32_t>(e.number()), 0x80040272u);
  EXPECT_EQ(e.description(), "Error while exporting Quavrel file at part 1, measure 2");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(NoteStreamTest, MissingMeasureIsNamed) {
  NewDocument(2, 1);
  Add(kPlainLayers);
  struct DropLast : CheckedSteps {
    void InitializeMeasures(exporting::Run& run) override {
      Steps::InitializeMeasures(run);
      dom::Node part = run.ScoreRoot.selectSingleNode("part");
      part.removeChild(part.selectSingleNode("measure[2]"));
    }
  };
  boxes->queueAnswer(rt::mb::Yes);
  const std::optional<rt::Error> e = RunWith(std::make_unique<DropLast>());
  ASSERT_TRUE(e);
  EXPECT_EQ(static_cast<std::uint32_t>(e->number()), 0x80040495u);
  EXPECT_EQ(e->description(), "Error while exporting Quavrel file at part 1, measure 2");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Cannot find XML measure 2 in staff 1"), std::string::npos);
}

TEST_F(NoteStreamTest, StopDuringAPartEndsQuietly) {
  NewDocument(4, 1);
  Add(kPlainLayers);
  // The checkpoint after the part list (1), the skeleton's reports for
  // measures 2 to 4 and its end (4): the part's second measure is the 7th.
  services.setProgressListener(std::make_shared<host::ScriptedProgress>(7));
  boxes->queueAnswer(rt::mb::Yes);
  EXPECT_FALSE(RunWith(std::make_unique<CheckedSteps>()));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_TRUE(checked->scaled.empty());  // the part was never finished
}

}  // namespace
}  // namespace trelmont::test
