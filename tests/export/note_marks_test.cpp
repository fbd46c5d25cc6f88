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

// Frets are counted from the sounding pitch: a staff written an octave up
// (as guitar music is) gives the frets of the untransposed staff. Where no
// fret can be counted (a string the tuning lacks, a string number on a
// staff without tablature, a note below its open string) the string stays
// and the fret is skipped with a log line naming the part and the measure.
TEST_F(NoteMarksTest, TablatureFretsFromTheSoundingPitch) {
  const std::string tab = fileText(DataFile("tablature.txt"));
  const std::string spec = "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054 Flag=512 FretInstID=1";
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = tab;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string document;
    std::string marks;   // string/fret of each note, "-" for no fret
    std::string octave;  // the first note's written octave
    std::string logged;  // a log line holds this
  };
  const Case cases[] = {
      {"as stored", tab, "1/7 2/3 3/12 6/11 1/-", "5",
       "Skipped fret in part 1, measure 1: note 1 of entry 4 lies below open string 1"},
      {"written an octave up", edited(spec, spec + " Transposition=448"), "1/7 2/3 3/12 6/11 1/-", "6",
       "lies below open string 1"},
      {"a string the tuning lacks",
       edited("TablatureMods 1 0 NoteID=1 StringNumber=1", "TablatureMods 1 0 NoteID=1 StringNumber=7"),
       "7/- 2/3 3/12 6/11 1/-", "5",
       "Skipped fret in part 1, measure 1: note 1 of entry 1 names string 7, outside the part's 6 strings"},
      {"a staff without tablature", edited(spec, "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054"),
       "1/- 2/- 3/- 6/- 1/-", "5",
       "Skipped fret in part 1, measure 1: note 1 of entry 1 names string 1, on a staff without tablature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    NewDocument(1, 1, 2003);
    Add(c.document);
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    std::string marks;
    for (const dom::Node& note : score.documentElement().selectNodes("part/measure/note[notations/technical]")) {
      const dom::Node fret = note.selectSingleNode("notations/technical/fret");
      marks += (marks.empty() ? "" : " ") + note.selectSingleNode("notations/technical/string").text() + "/" +
               (fret ? fret.text() : std::string("-"));
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(score.documentElement().selectSingleNode("part/measure/note/pitch/octave").text(), c.octave);
    bool logged = false;
    for (const std::string& line : log) logged = logged || line.find(c.logged) != std::string::npos;
    EXPECT_TRUE(logged) << (log.empty() ? std::string("no log line") : log.front());
  }
}

constexpr const char* kOneStaff =
    "LayerPrefs 0 Flag=12288\nLayerPrefs 1 Flag=12288\nLayerPrefs 2 Flag=12288\nLayerPrefs 3 Flag=12288\n"
    "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\nGfhold 1 1 Frame=[1]\n";

// A tuplet of a zero value: its notes keep their plain durations and no
// tuplet notation, a log line says so, and the export goes on.
TEST_F(NoteMarksTest, ZeroTupletDurationIsLeftOut) {
  NewDocument(1, 1);
  const std::string note = std::to_string(kNote | 0x80000);
  Add(std::string(kOneStaff) + "Tuplet 1 0 Tupnum=3 Tupsymdur=0 Refnum=2 Refdur=512 EndEnt=1 Flag=2\n" +
      "frame 1\n  entry 1 Dura=2048 Ef=" + note + " NumNotes=1\n    note Tcd=0 NoteID=1\n" +
      "  entry 2 Dura=2048 Ef=" + std::to_string(kNote) + " Xef=8 NumNotes=1\n    note Tcd=0 NoteID=1\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  EXPECT_FALSE(score.documentElement().selectSingleNode("part/measure/note/time-modification"));
  EXPECT_FALSE(score.documentElement().selectSingleNode("part/measure/note/notations"));
  bool logged = false;
  for (const std::string& line : log)
    logged = logged || line.find("Skipped tuplet in part 1, measure 1: the tuplet of entry 1 has a zero duration") !=
                           std::string::npos;
  EXPECT_TRUE(logged);
}

// A tuplet that starts or ends with a hidden rest: the rest is written as a
// rest not printed, which carries the ratio and the bracket's end, so the
// notes after it take their own tuplet's ratio (they copied the triplet
// before) and every bracket is stopped.
TEST_F(NoteMarksTest, TupletsStartingOrEndingWithAHiddenRest) {
  NewDocument(1, 1);
  std::string entries;
  int number = 0;
  auto entry = [&](int dura, int ef, int xef, int tcd) {
    entries += "  entry " + std::to_string(++number) + " Dura=" + std::to_string(dura) + " Ef=" + std::to_string(ef) +
               (xef ? " Xef=8" : "") + (ef & kNote ? " NumNotes=1\n    note Tcd=" + std::to_string(tcd) + " NoteID=1\n"
                                                  : std::string("\n"));
  };
  const int start = 0x80000, hidden = 0x8000;
  for (int i = 0; i < 3; ++i) entry(512, kNote | (i == 0 ? start : 0), i, i);        // 3:2 eighths
  entry(256, hidden | start, 0, 0);                                                  // 5:4 16ths from a hidden rest
  for (int i = 0; i < 4; ++i) entry(256, kNote, 1, i);
  for (int i = 0; i < 2; ++i) entry(512, kNote | (i == 0 ? start : 0), i, i);        // 3:2 to a hidden rest
  entry(512, hidden, 1, 0);
  entry(1024, kNote, 0, 0);
  Add(std::string(kOneStaff) + "Tuplet 1 0 Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2 Flag=4098\n" +
      "Tuplet 4 0 Tupnum=5 Tupsymdur=256 Refnum=4 Refdur=256 EndEnt=7 Flag=4098\n" +
      "Tuplet 9 0 Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=10 Flag=4098\nframe 1\n" + entries);
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  std::string written;
  for (const dom::Node& n : score.documentElement().selectNodes("part/measure/note | part/measure/forward")) {
    written += n.selectSingleNode("rest") ? (n.getAttribute("print-object") == "no" ? "h" : "r") : "n";
    if (dom::Node tm = n.selectSingleNode("time-modification"))
      written += tm.selectSingleNode("actual-notes").text() + ":" + tm.selectSingleNode("normal-notes").text();
    for (const dom::Node& t : n.selectNodes("notations/tuplet")) written += " " + *t.getAttribute("type");
    written += "|";
  }
  EXPECT_EQ(written, "n3:2 start|n3:2|n3:2 stop|h5:4 start|n5:4|n5:4|n5:4|n5:4 stop|n3:2 start|n3:2|h3:2 stop|n|");
}

// A hidden rest under a syllable is a rest not printed that keeps the
// syllable; one without stays time passing.
TEST_F(NoteMarksTest, HiddenRestKeepsItsSyllable) {
  NewDocument(1, 1);
  const int hidden = 0x8000, lyric = 0x100000;
  Add(std::string(kOneStaff) + "lyric verse 1 \"spo- ken\"\nVerseLyric 1 0 RawTextNum=1 Syll=1\n" +
      "VerseLyric 2 0 RawTextNum=1 Syll=2\nframe 1\n  entry 1 Dura=1024 Ef=" + std::to_string(hidden | lyric) +
      "\n  entry 2 Dura=1024 Ef=" + std::to_string(kNote | lyric) + " NumNotes=1\n    note Tcd=0 NoteID=1\n" +
      "  entry 3 Dura=2048 Ef=" + std::to_string(hidden) + "\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  std::string written;
  for (const dom::Node& n : score.documentElement().selectNodes("part/measure/note | part/measure/forward")) {
    written += n.nodeName() == "forward" ? "f" : n.selectSingleNode("rest") ? (n.getAttribute("print-object") == "no" ? "h" : "r") : "n";
    if (dom::Node text = n.selectSingleNode("lyric/text")) written += ":" + text.text();
    written += "|";
  }
  EXPECT_EQ(written, "h:spo|n:ken|f|");
}

// The root of a chord symbol in C major from Reg: steps above the tonic and
// a signed nibble of alteration added to the key's.
TEST_F(NoteMarksTest, ChordRootsAndBass) {
  struct Case {
    int reg, altbass;
    const char* expected;  // root, then bass
  };
  const Case cases[] = {
      {4, 0, "<root><root-step>G</root-step></root>"},
      {6 | 0xF00, 0, "<root><root-step>B</root-step><root-alter>-1</root-alter></root>"},
      {3 | 0x800, 0, "<root><root-step>F</root-step><root-alter>-8</root-alter></root>"},
      {0 | 0x100, 0x3F, "<root><root-step>C</root-step><root-alter>1</root-alter></root>"},
      {0, 0x40 | 2 | 0x100, "<root><root-step>C</root-step></root><bass><bass-step>E</bass-step><bass-alter>1</bass-alter></bass>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    NewDocument(1, 1);
    Add(std::string(kOneStaff) + "Chord 1 0 Reg=" + std::to_string(c.reg) + " Altbass=" + std::to_string(c.altbass) +
        " Suffix=0\nframe 1\n  entry 1 Dura=4096 Ef=" + std::to_string(kNote | 0x4000000) +
        " NumNotes=1\n    note Tcd=0 NoteID=1\n");
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    std::string xml;
    for (const char* name : {"root", "bass"})
      if (dom::Node n = score.documentElement().selectSingleNode(std::string("part/measure/harmony/") + name))
        xml += n.xml();
    EXPECT_EQ(xml, c.expected);
  }
}

// Articulations of one entry -> its notations (and the second note's, for a
// chord).
TEST_F(NoteMarksTest, ArticulationCases) {
  struct Case {
    const char* name;
    std::string records;
    const char* expected;
  };
  // Maestro: turn 84 (above), arpeggio 103, accidental marks 35 and 98,
  // fermata 85 (above), staccato 46 (below).
  const std::string defs =
      "ArticulationDefinition 1 0 EfxsymbolMain=84 SizefontMain=3\n"
      "ArticulationDefinition 2 0 EfxsymbolMain=103 SizefontMain=3\n"
      "ArticulationDefinition 3 0 EfxsymbolMain=35 SizefontMain=3\n"
      "ArticulationDefinition 4 0 EfxsymbolMain=98 SizefontMain=3\n"
      "ArticulationDefinition 5 0 EfxsymbolMain=85 SizefontMain=3\n"
      "ArticulationDefinition 6 0 EfxsymbolMain=46 SizefontMain=3 Flag=11\n"
      "ArticulationDefinition 7 0 EfxsymbolMain=46 SizefontMain=3 Flag=10\n";
  const Case cases[] = {
      {"turn at 74", "Articulation 1 0 Imrkdef=1 Posadd=74\n",
       "<notations><ornaments><turn placement=\"above\"/></ornaments></notations>|"},
      {"delayed turn at 75", "Articulation 1 0 Imrkdef=1 Posadd=75\n",
       "<notations><ornaments><delayed-turn placement=\"above\"/></ornaments></notations>|"},
      {"arpeggio on every note", "Articulation 1 0 Imrkdef=2\n",
       "<notations><arpeggiate/></notations>|<notations><arpeggiate/></notations>"},
      // Accidental marks no ornament takes are the note's own; those held
      // for an ornament all go with it.
      {"two marks of an entry without ornament", "Articulation 1 0 Imrkdef=3\nArticulation 1 1 Imrkdef=4\n",
       "<notations><accidental-mark placement=\"above\">sharp</accidental-mark><accidental-mark "
       "placement=\"above\">flat</accidental-mark></notations>|"},
      {"two marks, then a turn: both stay", "Articulation 1 0 Imrkdef=3\nArticulation 1 1 Imrkdef=4\nArticulation 1 2 Imrkdef=1\n",
       "<notations><ornaments><turn placement=\"above\"/><accidental-mark placement=\"above\">sharp</accidental-mark>"
       "<accidental-mark placement=\"above\">flat</accidental-mark></ornaments></notations>|"},
      // An accidental mark keeps its side, held for the ornament or after it.
      {"a flat flipped below, then a turn", "Articulation 1 0 Imrkdef=4 Noteadd=-110\nArticulation 1 1 Imrkdef=1\n",
       "<notations><ornaments><turn placement=\"above\"/><accidental-mark placement=\"below\">flat</accidental-mark>"
       "</ornaments></notations>|"},
      {"a turn, then a sharp flipped below", "Articulation 1 0 Imrkdef=1\nArticulation 1 1 Imrkdef=3 Noteadd=-110\n",
       "<notations><ornaments><turn placement=\"above\"/><accidental-mark placement=\"below\">sharp</accidental-mark>"
       "</ornaments></notations>|"},
      {"fermata above", "Articulation 1 0 Imrkdef=5\n", "<notations><fermata type=\"upright\"/></notations>|"},
      {"below, pushed up", "Articulation 1 0 Imrkdef=6 Noteadd=5\n",
       "<notations><articulations><staccato placement=\"above\"/></articulations></notations>|"},
      {"above, pushed down", "Articulation 1 0 Imrkdef=7 Noteadd=-5\n",
       "<notations><articulations><staccato placement=\"below\"/></articulations></notations>|"},
      {"below, not moved", "Articulation 1 0 Imrkdef=6\n",
       "<notations><articulations><staccato placement=\"below\"/></articulations></notations>|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(1, 1);
    Add(std::string(kOneStaff) + defs + c.records + "frame 1\n  entry 1 Dura=4096 Ef=" +
        std::to_string(kNote | 0x200000) + " NumNotes=2\n    note Tcd=0 NoteID=1\n    note Tcd=4 NoteID=2\n");
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    auto notations = [&](int note) {
      const dom::Node n =
          score.documentElement().selectSingleNode("part/measure/note[" + std::to_string(note) + "]/notations");
      return n ? n.xml() : std::string();
    };
    EXPECT_EQ(notations(1) + "|" + notations(2), c.expected);
  }
}

// A rest has no stem to give a mark of the notehead side its side: the
// fermata stands above the rest, or below where it was flipped (an inverted
// one, as the import writes it).
TEST_F(NoteMarksTest, AFermataOnARestKeepsItsSide) {
  const std::pair<const char*, const char*> cases[] = {{"23", "upright"}, {"-123", "inverted"}};
  for (const auto& [noteadd, type] : cases) {
    SCOPED_TRACE(noteadd);
    NewDocument(1, 1);
    Add(std::string(kOneStaff) +
        "ArticulationDefinition 1 0 EfxsymbolMain=85 SizefontMain=3 Flag=24 EfxsymbolFlipped=117\n"
        "Articulation 1 0 Imrkdef=1 Noteadd=" + noteadd + "\nframe 1\n  entry 1 Dura=4096 Ef=" +
        std::to_string(0x200000) + "\n");
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    const dom::Node fermata = score.documentElement().selectSingleNode("part/measure/note[rest]/notations/fermata");
    ASSERT_TRUE(fermata);
    EXPECT_EQ(fermata.getAttribute("type"), std::optional<std::string>(type));
  }
}

// Two layers that fix their stems (up, down) with notes of both: a mark of
// the notehead side stands by the stem the entry gets. A half note takes its
// layer's; a whole note shows no stem and takes the one its notes give
// (E5 down, E4 up), whatever its layer.
TEST_F(NoteMarksTest, MarksOfTwoLayersByTheStemTheirEntryGets) {
  struct Case {
    std::int16_t dura;
    const char* fermatas;  // of the upper and the lower layer's first note
    const char* stems;
  };
  const Case cases[] = {{4096, "upright inverted", ""}, {2048, "inverted upright", "up up down down"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dura);
    NewDocument(1, 1);
    const std::string marked = std::to_string(kNote | 0x200000), plain = std::to_string(kNote);
    const std::string dura = std::to_string(c.dura);
    const bool two = c.dura < 4096;
    auto layer = [&](int frame, int first, const char* tcd) {
      std::string text = "frame " + std::to_string(frame) + "\n  entry " + std::to_string(first) + " Dura=" + dura +
                         " Ef=" + marked + " NumNotes=1\n    note Tcd=" + tcd + " NoteID=1\n";
      if (two)
        text += "  entry " + std::to_string(first + 1) + " Dura=" + dura + " Ef=" + plain +
                " NumNotes=1\n    note Tcd=" + tcd + " NoteID=1\n";
      return text;
    };
    const int lower = two ? 3 : 2;
    Add("LayerPrefs 0 Flag=32000\nLayerPrefs 1 Flag=30976\nLayerPrefs 2 Flag=32000\nLayerPrefs 3 Flag=30976\n"
        "StaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 MoreFlags=1054\nGfhold 1 1 Frame=[1,2]\n"
        "ArticulationDefinition 1 0 EfxsymbolMain=85 SizefontMain=3 Flag=24 EfxsymbolFlipped=117\n"
        "Articulation 1 0 Imrkdef=1 Noteadd=23\nArticulation " + std::to_string(lower) + " 0 Imrkdef=1 Noteadd=23\n" +
        layer(1, 1, "9") + layer(2, lower, "2"));
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    std::string fermatas, stems;
    for (const dom::Node& f : score.documentElement().selectNodes("part/measure/note/notations/fermata"))
      fermatas += (fermatas.empty() ? "" : " ") + f.getAttribute("type").value_or("");
    for (const dom::Node& n : score.documentElement().selectNodes("part/measure/note/stem"))
      stems += (stems.empty() ? "" : " ") + n.text();
    EXPECT_EQ(fermatas, c.fermatas);
    EXPECT_EQ(stems, c.stems);
  }
}

// Lyrics of one entry: numbered 2, 2, then 1 are written 1, 2, 2; a score
// with choruses only loads no verses.
TEST_F(NoteMarksTest, LyricOrderAndOnlyType) {
  NewDocument(1, 1);
  Add(std::string(kOneStaff) + "lyric verse 2 \"a b\"\nlyric verse 1 \"c\"\n" +
      "VerseLyric 1 0 RawTextNum=2 Syll=1\nVerseLyric 1 1 RawTextNum=2 Syll=2\nVerseLyric 1 2 RawTextNum=1 Syll=1\n" +
      "frame 1\n  entry 1 Dura=4096 Ef=" + std::to_string(kNote | 0x100000) + " NumNotes=1\n    note Tcd=0 NoteID=1\n");
  boxes->queueAnswer(rt::mb::Yes);
  dom::Document score = Export();
  std::string order;
  for (dom::Node l : score.documentElement().selectNodes("part/measure/note/lyric"))
    order += l.getAttribute("number").value_or("") + l.selectSingleNode("text").text() + " ";
  EXPECT_EQ(order, "1c 2a 2b ");
  EXPECT_FALSE(score.documentElement().selectSingleNode("part/measure/note/lyric/@name"));

  // Only choruses exist: the verse records of the entry are never read.
  NewDocument(1, 1);
  Add(std::string(kOneStaff) + "lyric chorus 1 \"x\"\nChorusLyric 1 0 RawTextNum=1 Syll=1\n" +
      "VerseLyric 1 0 RawTextNum=1 Syll=1\nframe 1\n  entry 1 Dura=4096 Ef=" + std::to_string(kNote | 0x100000) +
      " NumNotes=1\n    note Tcd=0 NoteID=1\n");
  boxes->queueAnswer(rt::mb::Yes);
  score = Export();
  EXPECT_EQ(score.documentElement().selectNodes("part/measure/note/lyric").length(), 1);
  EXPECT_EQ(score.documentElement().selectSingleNode("part/measure/note/lyric").xml(),
            "<lyric number=\"1\"><syllabic>single</syllabic><text>x</text></lyric>");
}

// A control character in a host text (a syllable, a staff name, the
// title) is left out of the score instead of ending the export.
TEST_F(NoteMarksTest, ControlCharactersOfHostTextsAreLeftOut) {
  NewDocument(1, 1);
  Add(std::string(kOneStaff) + "lyric verse 1 \"l\x01" "a\"\nVerseLyric 1 0 RawTextNum=1 Syll=1\n" +
      "frame 1\n  entry 1 Dura=4096 Ef=" + std::to_string(kNote | 0x100000) + " NumNotes=1\n    note Tcd=0 NoteID=1\n");
  nameStaff(1, "Vio\x07lin");
  saveHeader("Sere\x1Bnade", "", "", 2004, 1, 2);
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  const dom::Node root = score.documentElement();
  ASSERT_TRUE(root);
  EXPECT_EQ(root.selectSingleNode("part/measure/note/lyric/text").text(), "la");
  EXPECT_EQ(root.selectSingleNode("part-list/score-part/part-name").text(), "Violin");
  EXPECT_EQ(root.selectSingleNode("movement-title | work/work-title").text(), "Serenade");
}

// Slash notation straight into a one-bar repeat: the stop of the slash
// comes before the start of the repeat.
TEST_F(NoteMarksTest, StyleSwitchStopsBeforeItStarts) {
  NewDocument(3, 1);
  Add(std::string(kOneStaff) +
      "StaffStyle 1 0 Mask2=4096 AltFlag=513\nStaffStyle 2 0 Mask2=4096 AltFlag=515\n"
      "StaffStyleAssign 1 0 Style=1 StartMeas=2 StartEdu=0 EndMeas=2 EndEdu=2147483647\n"
      "StaffStyleAssign 1 1 Style=2 StartMeas=3 StartEdu=0 EndMeas=3 EndEdu=2147483647\n");
  boxes->queueAnswer(rt::mb::Yes);
  const dom::Document score = Export();
  auto styles = [&](int m) {
    std::string xml;
    for (dom::Node n : score.documentElement().selectNodes("part/measure[" + std::to_string(m) + "]/attributes/measure-style"))
      xml += n.xml();
    return xml;
  };
  EXPECT_EQ(styles(1), "");
  EXPECT_EQ(styles(2), "<measure-style><slash use-stems=\"no\" type=\"start\"/></measure-style>");
  EXPECT_EQ(styles(3),
            "<measure-style><slash type=\"stop\"/></measure-style>"
            "<measure-style><measure-repeat type=\"start\">1</measure-repeat></measure-style>");
}

// The staff's display options: forced stems, hidden beams, hidden tuplets.
TEST_F(NoteMarksTest, StaffDisplayOptions) {
  struct Case {
    const char* name;
    const char* staff;  // the staff record's fields
    const char* stems;
    int beams;
    const char* tuplet;
  };
  const Case cases[] = {
      {"as shown", "MoreFlags=1054", "down down down down", 3,
       "<tuplet type=\"start\" placement=\"above\" show-number=\"both\"/>"},
      {"stems forced up", "MoreFlags=1118", "up up up up", 3,
       "<tuplet type=\"start\" placement=\"above\" show-number=\"both\"/>"},
      {"beams hidden", "MoreFlags=30", "down down down down", 0,
       "<tuplet type=\"start\" placement=\"above\" show-number=\"both\"/>"},
      {"tuplets hidden", "Flag=512 MoreFlags=1054", "down down down down", 3,
       "<tuplet type=\"start\" bracket=\"no\" show-number=\"none\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDocument(1, 1);
    const std::string first = std::to_string(kNote | 0x80000), note = std::to_string(kNote);
    Add(std::string("LayerPrefs 0 Flag=12288\nStaffSpec 1 0 StaffID=1 TopLines=2 AltFlag=512 ") + c.staff +
        "\nGfhold 1 1 Frame=[1]\nTuplet 1 0 Tupnum=3 Tupsymdur=512 Refnum=2 Refdur=512 EndEnt=2 Flag=4098\n"
        "frame 1\n  entry 1 Dura=512 Ef=" + first + " NumNotes=1\n    note Tcd=8 NoteID=1\n"
        "  entry 2 Dura=512 Ef=" + note + " Xef=8 NumNotes=1\n    note Tcd=9 NoteID=1\n"
        "  entry 3 Dura=512 Ef=" + note + " Xef=8 NumNotes=1\n    note Tcd=8 NoteID=1\n"
        "  entry 4 Dura=3072 Ef=" + note + " NumNotes=1\n    note Tcd=9 NoteID=1\n");
    boxes->queueAnswer(rt::mb::Yes);
    const dom::Document score = Export();
    std::string stems;
    for (dom::Node n : score.documentElement().selectNodes("part/measure/note/stem"))
      stems += (stems.empty() ? "" : " ") + n.text();
    EXPECT_EQ(stems, c.stems);
    EXPECT_EQ(score.documentElement().selectNodes("part/measure/note/beam").length(), c.beams);
    const dom::Node tuplet = score.documentElement().selectSingleNode("part/measure/note/notations/tuplet");
    EXPECT_EQ(tuplet ? tuplet.xml() : std::string(), c.tuplet);
  }
}

// The spanner check follows trill lines per staff: a continue or stop needs
// a start on its own staff.
TEST(NoteMarksChecks, TrillLinesNeedTheirStart) {
  auto n = [](const std::string& staff, const std::string& type) {
    return "<note><staff>" + staff + "</staff><notations><ornaments><wavy-line type=\"" + type +
           "\"/></ornaments></notations></note>";
  };
  struct Case {
    std::string notes;
    bool ok;
  };
  const Case cases[] = {
      {n("1", "start") + n("1", "continue") + n("1", "stop"), true},
      {n("1", "continue") + n("1", "stop"), false},
      {n("1", "start") + n("2", "stop"), false},
      {n("1", "start") + n("1", "stop") + n("1", "stop"), false},
  };
  for (const Case& c : cases) {
    dom::Document d = dom::Document::create();
    ASSERT_TRUE(d.loadXML("<score-partwise><part id=\"P1\"><measure number=\"1\">" + c.notes +
                          "</measure></part></score-partwise>"));
    EXPECT_EQ(testing_support::spannerPairsError(d).empty(), c.ok) << c.notes;
  }
}

// The checks catch what they are there for.
TEST(NoteMarksChecks, CatchUnbalancedBeamsAndBrokenWords) {
  auto score = [](const std::string& notes) {
    dom::Document d = dom::Document::create();
    EXPECT_TRUE(d.loadXML("<score-partwise><part id=\"P1\"><measure number=\"1\">" + notes +
                          "</measure></part></score-partwise>"));
    return d;
  };
  auto n = [](const std::string& voice, const std::string& inner) {
    return "<note><voice>" + voice + "</voice>" + inner + "</note>";
  };
  const std::string b = "<beam number=\"1\">", e = "</beam>";
  struct Case {
    std::string notes;
    bool beamsOk;
  };
  const Case beams[] = {
      {n("1", b + "begin" + e) + n("2", b + "begin" + e) + n("1", b + "end" + e) + n("2", b + "end" + e), true},
      {n("1", b + "begin" + e) + n("1", "<grace/>" + b + "begin" + e) + n("1", "<grace/>" + b + "end" + e) +
           n("1", b + "end" + e),
       true},
      {n("1", b + "begin" + e) + n("1", b + "begin" + e), false},
      {n("1", b + "continue" + e), false},
      {n("1", b + "begin" + e) + n("2", b + "end" + e), false},
      {n("1", "<beam number=\"2\">backward hook</beam>"), true},
  };
  for (const Case& c : beams)
    EXPECT_EQ(testing_support::beamsBalancedError(score(c.notes)).empty(), c.beamsOk) << c.notes;

  auto l = [](const std::string& name, const std::string& number, const std::string& syllabic) {
    return "<note><lyric number=\"" + number + "\"" + (name.empty() ? "" : " name=\"" + name + "\"") + "><syllabic>" +
           syllabic + "</syllabic><text>x</text></lyric></note>";
  };
  const Case words[] = {
      {l("", "1", "begin") + l("", "2", "single") + l("", "1", "end"), true},
      {l("verse", "1", "begin") + l("chorus", "1", "single") + l("verse", "1", "middle") + l("verse", "1", "end"), true},
      {l("", "1", "middle"), false},
      {l("", "1", "begin") + l("", "1", "single"), false},
      {l("", "1", "begin"), false},
      {l("verse", "1", "begin") + l("chorus", "1", "end"), false},
  };
  for (const Case& c : words) EXPECT_EQ(testing_support::syllabicError(score(c.notes)).empty(), c.beamsOk) << c.notes;
}

}  // namespace
}  // namespace trelmont::test
