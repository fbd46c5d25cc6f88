// Staff records filled from a part's first measure on import: reused and new
// staves, staff lines, tablature recognition and its flags, names, the
// group of a multi-staff part, parts without time signatures, the line
// count read back on export, and later transpositions.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "model/xml_part.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"
#include "records/groups.hpp"
#include "records/staff_spec.hpp"

namespace trelmont::test {
namespace {

// Imports small one-part scores into a fresh one-staff document and checks the staff and group
// records that result. Import builds the score text, sets up an XmlPart and runs
// InitializeStaffSpecs; the tests then read the records back through Staff or the part. Most tests
// are tables of cases, and these call Fresh for every row so that no staff carries over. The last
// two tests instead call CountLines and SetTransposeStaffStyle directly. The tunings below
// describe six strings, E2 to E4, and count as tablature only together with six staff lines.
constexpr const char* kSixTunings =
    R"(<staff-tuning line="1"><tuning-step>E</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>)"
    R"(<staff-tuning line="2"><tuning-step>A</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>)"
    R"(<staff-tuning line="3"><tuning-step>D</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>)"
    R"(<staff-tuning line="4"><tuning-step>G</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>)"
    R"(<staff-tuning line="5"><tuning-step>B</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>)"
    R"(<staff-tuning line="6"><tuning-step>E</tuning-step><tuning-octave>4</tuning-octave></staff-tuning>)";

class StaffEditingTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    Fresh();
  }
  // A new document whose one staff has five lines.
  void Fresh() {
    // The old part goes first, so that none built on the previous document outlives it.
    part.reset();
    doc.adopt(host::newDocument({.measures = 2, .staves = 1}));
    Add("StaffSpec 1 0 BotLines=5 StaffID=1\nDefaultFontPrefs 28 Font=2 Size=10\n");
  }

  // Imports the first part of the score with its attributes of measure 1
  // and the rest of the measure.
  XmlPart& Import(const std::string& attributes, const std::string& notes = "", int version = 2004,
                  const std::string& scorePart = R"(<score-part id="P1"><part-name>Solo</part-name></score-part>)") {
    score = Score("<part-list>" + scorePart + R"(</part-list><part id="P1"><measure number="1"><attributes>)" +
                  attributes + "</attributes>" + notes + "</measure></part>");
    part = std::make_unique<XmlPart>();
    // Version, score-part and slot must all be set before InitializeStaffSpecs, which depends on
    // them: the version decides on tablature, the score-part supplies names and notes, and the
    // slot selects the staff to reuse.
    part->FinaleVersion(version);
    part->ScorePart(score.documentElement().selectSingleNode("part-list/score-part"));
    part->StartSlot(1);
    part->InitializeStaffSpecs();
    return *part;
  }
  // Here s counts the part's own staves from 1 and is not the record number: in
  // ReusedAndNewStaves, Staff(1) is the record of staff 2. The part must have been imported and
  // must have that staff, as the pointer is not checked.
  StaffSpec& Staff(std::int16_t s) { return *part->StaffSpecs(s); }

  // Declared before the part, so the document is destroyed after the part that reads its nodes.
  dom::Document score = dom::Document::create();
  std::unique_ptr<XmlPart> part;
};

// Rows that check Instflag need a time signature, because a part without one gets 0x0010 there.
constexpr const char* kTime = "<time><beats>3</beats><beat-type>4</beat-type></time>";

TEST_F(StaffEditingTest, StaffLines) {
  struct C {
    const char* what;
    std::string details;
    // With top 1, bottom is a mask holding one bit per line: 4 is 0100, one line; 10 is 1010, two;
    // 14 is 1110, three. With top 0, bottom is the plain number of lines.
    std::int16_t top, bottom, offset;
    const char* linePitch;
    std::int16_t lineOctave;
  };
  const std::string lines = "<staff-details><staff-lines>";
  const std::vector<C> cases = {
      {"one line", lines + "1</staff-lines></staff-details>", 1, 4, -4, "F", 3},
      {"two lines", lines + "2</staff-lines></staff-details>", 1, 10, -6, "D", 3},
      {"three lines", lines + "3</staff-lines></staff-details>", 1, 14, -4, "F", 3},
      {"four lines", lines + "4</staff-lines></staff-details>", 0, 4, -2, "A", 3},
      {"five lines change nothing", lines + "5</staff-lines></staff-details>", 0, 5, 0, "C", 4},
      {"six lines", lines + "6</staff-lines></staff-details>", 0, 6, 2, "E", 4},
      {"not a number", lines + "six</staff-lines></staff-details>", 0, 5, 0, "C", 4},
      {"two staff-details: none read", lines + "6</staff-lines></staff-details>" + lines + "6</staff-lines></staff-details>",
       0, 5, 0, "C", 4},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Import(std::string(kTime) + "<clef><sign>G</sign><line>2</line></clef>" + c.details);
    EXPECT_EQ(Staff(1).TopLines(), c.top);
    EXPECT_EQ(Staff(1).BotLines(), c.bottom);
    // The pitch moves in diatonic steps from the C4 of five lines: one and three lines lie four
    // steps lower at F3, two lines six lower at D3, four lines two lower at A3, and six lines two
    // higher at E4.
    EXPECT_EQ(part->StaffLinePitch(1), c.linePitch);
    EXPECT_EQ(part->StaffLineOctave(1), c.lineOctave);
    // Only the one-line staff, mask 4, gets its own barline offset and rest value; the other rows
    // leave both at 0.
    EXPECT_EQ(Staff(1).TopBarlineOffset(), c.top == 1 && c.bottom == 4 ? 48 : 0);
    EXPECT_EQ(Staff(1).Dw_wRest(), c.top == 1 && c.bottom == 4 ? -1285 : 0);
    EXPECT_EQ(Staff(1).AltFlag(), 0x0700);
    EXPECT_EQ(Staff(1).Clefs(), 0);
  }
}

TEST_F(StaffEditingTest, TablatureRecognition) {
  const std::string tab = "<clef><sign>TAB</sign></clef>";
  const std::string treble = "<clef><sign>G</sign><line>2</line></clef>";
  // The staff-details element stays open so that a row can add a capo before closing it.
  const std::string six = std::string("<staff-details><staff-lines>6</staff-lines>") + kSixTunings;
  struct C {
    const char* what;
    std::string attributes;
    int version;
    std::int16_t tabStaff, flag, top, bottom, instflag, font, capo;
  };
  // Tablature needs a recent enough version, a TAB clef and as many tunings as lines. A refused
  // staff keeps its five lines even where the details ask for six, whereas six lines without
  // tunings, as in StaffLines, are applied.
  const std::vector<C> cases = {
      {"six tunings, TAB clef", tab + six + "<capo>3</capo></staff-details>", 2004, 1, 0x0200, 0, 6, 0x0030, 2, 3},
      {"before 2003", tab + six + "<capo>3</capo></staff-details>", 2002, 0, 0, 0, 5, 0, 3, 0},
      {"under a treble clef", treble + six + "</staff-details>", 2004, 0, 0, 0, 5, 0, 3, 0},
      {"tunings that do not match the lines", tab + "<staff-details><staff-lines>5</staff-lines>" + kSixTunings +
                                                   "</staff-details>", 2004, 0, 0, 0, 5, 0, 3, 0},
      // Nothing in it: neither tablature nor a failed fret-instrument search.
      {"empty staff-details", tab + "<staff-details/>", 2004, 0, 0, 0, 5, 0, 3, 0},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Import(kTime + c.attributes, "", c.version);
    EXPECT_EQ(part->TabStaff(), c.tabStaff);
    EXPECT_EQ(Staff(1).Flag() & 0x0200, c.flag);
    EXPECT_EQ(Staff(1).TopLines(), c.top);
    EXPECT_EQ(Staff(1).BotLines(), c.bottom);
    EXPECT_EQ(Staff(1).Instflag() & 0x0030, c.instflag);
    // Font 2 is the one Fresh puts into DefaultFontPrefs 28; a staff that is not tablature gets
    // font 3.
    EXPECT_EQ(Staff(1).Mfont(), c.font);
    EXPECT_EQ(Staff(1).CapoLowFret(), c.capo);
    EXPECT_EQ(Staff(1).FretInstID() != 0, c.tabStaff != 0);
  }
  // Refusing tablature is no error, so none of the rows may log anything. The message is evaluated
  // only on failure, which keeps front() off an empty log.
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(StaffEditingTest, TablatureFlagsFollowThePartsNotes) {
  // The percent sign holds the place of the show-frets value and must stay the only one in the
  // text, since the lambda replaces the first it finds, in a copy.
  const std::string details = std::string("<clef><sign>TAB</sign></clef><staff-details show-frets=\"") + "%" +
                              "\"><staff-lines>6</staff-lines>" + kSixTunings + "</staff-details>";
  auto attributes = [&](const char* frets) {
    std::string a = details;
    a.replace(a.find('%'), 1, frets);
    return kTime + a;
  };
  // The note is left open; each row adds its stem, beam, tie or notations and then closes it.
  const std::string eighth = "<note><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration>";
  struct C {
    const char* what;
    const char* frets;
    std::string notes;
    std::int16_t more;
  };
  // 0x1181 is common to all rows and letters add 0x0200. Both rows with stems add 0x0018; the one
  // with a single down stem and no beam adds 0x0400 and 0x0020 as well. A note without any stem
  // sets none of these, so missing beams alone do not count.
  const std::vector<C> cases = {
      {"no stems", "numbers", eighth + "</note>", 0x1181},
      {"letters", "letters", eighth + "</note>", 0x1381},
      {"only down stems, no beams", "numbers", eighth + "<stem>down</stem></note>", 0x1181 | 0x0418 | 0x0020},
      {"both directions, beamed", "numbers", eighth + "<stem>down</stem><beam>begin</beam></note>" + eighth +
                                                 "<stem>up</stem></note>", 0x1181 | 0x0018},
      {"ties without tied", "numbers", eighth + "<tie type=\"start\"/></note>", 0x1181},
      {"ties shown", "numbers", eighth + "<tie type=\"start\"/><notations><tied type=\"start\"/></notations></note>",
       0x1181 | 0x0004},
      {"a tuplet with its number", "numbers", eighth + "<notations><tuplet type=\"start\"/></notations></note>",
       0x1181 | 0x2000},
      {"a tuplet without bracket", "numbers",
       eighth + "<notations><tuplet type=\"start\" bracket=\"no\"/></notations></note>", 0x1181},
      {"a printed rest", "numbers", "<note><rest/><duration>1</duration></note>", 0x1181 | 0x0002},
      {"only unprinted rests", "numbers", "<note print-object=\"no\"><rest/><duration>1</duration></note>", 0x1181},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Import(attributes(c.frets), c.notes);
    EXPECT_EQ(Staff(1).MoreFlags(), c.more) << std::hex << Staff(1).MoreFlags();
  }
}

TEST_F(StaffEditingTest, ReusedAndNewStaves) {
  // The slot's staff keeps nothing of its old clef, font, transposition and
  // notation bits.
  Add("StaffSpec 1 0 AltFlag=15 Mfont=7 Flag=8864 Clefs=3 Transposition=5 Instflag=-16328 BotLines=5 StaffID=1\n");
  Import(kTime);
  EXPECT_EQ(part->StartStaff(), 1);
  EXPECT_EQ(Staff(1).Cmper(), 1);
  // The old Flag 8864 is 0x22A0 and the old Instflag -16328 is 0xC038 in 16 bits; both must come
  // back as 0, which includes the tablature bits 0x0200 and 0x0030.
  EXPECT_EQ(Staff(1).Flag(), 0);
  EXPECT_EQ(Staff(1).Clefs(), 0);
  EXPECT_EQ(Staff(1).Transposition(), 0);
  EXPECT_EQ(Staff(1).Instflag(), 0);
  // The four low bits of the old value 15 are gone and 0x0700 is set, as on the staves of the
  // StaffLines test.
  EXPECT_EQ(Staff(1).AltFlag(), 0x0700);
  EXPECT_EQ(Staff(1).Mfont(), 3);  // the notehead preference's font
  EXPECT_EQ(Staff(1).FullNameText(), "Solo");
  EXPECT_FALSE(part->NoTime());

  // A slot without a staff gets a new one; a part without `beats` shows no
  // time and counts in 4/4. The name the export writes for a part without
  // one, not printed, is no name and hides nothing: the abbreviation shows.
  part.reset();
  // Without this record slot 1 has no staff, but staff record 1 still exists, so the new staff
  // takes number 2.
  Erase("InstrumentUsed", 0, 0);
  Import("", "", 2004,
         R"(<score-part id="P1"><part-name print-object="no">Quavrel Part</part-name>)"
         R"(<part-abbreviation>Q.</part-abbreviation></score-part>)");
  EXPECT_EQ(part->StartStaff(), 2);
  EXPECT_TRUE(part->NoTime());
  EXPECT_EQ(part->XmlBeats(), 4);
  EXPECT_EQ(part->XmlBeatType(), 4);
  EXPECT_EQ(part->FinaleBeats(), 4);
  EXPECT_EQ(part->FinaleDivbeat(), 1024);
  EXPECT_EQ(Staff(1).Instflag(), 0x0010);
  EXPECT_EQ(Staff(1).FullName(), 0);  // the default part name is no name
  EXPECT_EQ(Staff(1).AbbrvNameText(), "Q.");
}

TEST_F(StaffEditingTest, APartOfSeveralStaves) {
  const std::string attributes =
      std::string(kTime) + "<staves>3</staves>" +
      R"(<clef number="1"><sign>TAB</sign></clef><clef number="2"><sign>TAB</sign></clef>)"
      R"(<clef number="3"><sign>F</sign><line>4</line></clef>)"
      R"(<staff-details number="1"><staff-lines>6</staff-lines>)" + kSixTunings + "</staff-details>" +
      R"(<staff-details number="2"><staff-lines>6</staff-lines>)" + kSixTunings + "</staff-details>" +
      R"(<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose>)";
  // The default part name is printed here, unlike in ReusedAndNewStaves, and still counts as no
  // name.
  Import(attributes, "", 2004,
         R"(<score-part id="P1"><part-name>Quavrel Part</part-name><part-abbreviation>Gtr.</part-abbreviation></score-part>)");
  ASSERT_EQ(part->Staves(), 3);
  EXPECT_EQ(part->TabStaff(), 1);  // the second staff's tablature is not taken
  EXPECT_EQ(Staff(2).Flag() & 0x0200, 0);
  EXPECT_EQ(Staff(3).Clefs(), 3);
  // The first staff keeps both 0x0600 bits clear; the staves after it carry them.
  EXPECT_EQ(Staff(1).Instflag() & 0x0600, 0);
  EXPECT_EQ(Staff(2).Instflag() & 0x0600, 0x0600);
  EXPECT_EQ(Staff(3).Instflag() & 0x0600, 0x0600);
  for (std::int16_t s = 1; s <= 3; ++s) {
    EXPECT_EQ(Staff(s).FullName(), 0);
    // Checked against 0 first, since equal transpositions would also pass if none had been
    // applied. The transpose element names no staff and so reaches all three.
    EXPECT_NE(Staff(s).Transposition(), 0);
    EXPECT_EQ(Staff(s).Transposition(), Staff(1).Transposition());
  }

  GroupSpec group;
  group.GetNext(0, 0);
  // The group is bounded by staff record numbers, not by positions within the part. It also
  // carries the abbreviation, while the staves have no full names of their own.
  EXPECT_EQ(group.StartInst(), part->StartStaff());
  EXPECT_EQ(group.EndInst(), Staff(3).Cmper());
  EXPECT_EQ(group.BracketID(), 3);
  EXPECT_EQ(group.FullNameID(), 0);  // "Quavrel Part" names nothing
  EXPECT_EQ(group.AbrvNameText(), "Gtr.");
  EXPECT_EQ(group.AbrvNameXadj(), -48);
  EXPECT_EQ(group.Auxflag(), 0x0800);
}

TEST_F(StaffEditingTest, LinesReadBack) {
  struct C {
    std::int16_t top, bottom, position, count;
  };
  // With top 0 the position is 2 minus the count, so 6 lines give -4. Top 2 with bottom 0 reads as
  // the usual five lines, and an empty mask gives 0 lines. In the last row one line comes from the
  // high bit of top and one from bottom.
  for (const C& c : {C{0, 5, -3, 5}, C{1, 4, -1, 1}, C{1, 10, -1, 2}, C{1, 14, -2, 3}, C{0, 4, -2, 4}, C{0, 6, -4, 6},
                     C{2, 0, -3, 5}, C{1, 0, 0, 0}, C{static_cast<std::int16_t>(0x8001), 1, 1, 2}}) {
    // 99 is no expected result, so the row expecting 0 and 0 proves that CountLines writes both
    // outputs.
    std::int16_t position = 99, count = 99;
    XmlPart::CountLines(c.top, c.bottom, position, count);
    EXPECT_EQ(position, c.position) << c.top << "/" << c.bottom;
    EXPECT_EQ(count, c.count) << c.top << "/" << c.bottom;
  }
}

TEST_F(StaffEditingTest, ALaterTranspositionAsAStaffStyle) {
  Import(kTime);
  const dom::Document t = Score("<transpose><diatonic>2</diatonic><chromatic>3</chromatic>"
                                "<octave-change>-1</octave-change></transpose>");
  const std::int16_t word = part->SetTransposeStaffStyle(t.documentElement().selectSingleNode("transpose"));
  EXPECT_NE(word, 0);
  // Two steps up and an octave of seven down make 2 - 7 = -5; the stored interval has the opposite
  // sign, hence 5.
  EXPECT_EQ(part->TransposeKeyOptInterval(), 5);
}

}  // namespace
}  // namespace trelmont::test
