// The three roads of the output step: the score file, the 0.6c file and one
// MuseData part.
#include <gtest/gtest.h>
#include <unistd.h>

#include "export_fixture.hpp"
#include "musedata/musedata.hpp"
#include "support/spanner_pairs.hpp"
#include "support/time_stream.hpp"

namespace trelmont::test {
namespace {

using testing_support::fullCheckError;

class Output : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    doc.setVersion(2004);
    saveHeader("Title", "", "");
  }
  // A part the export wrote, read back by the converter: every print and
  // sound suggestion it holds finds its mark, so no message box shows.
  void expectReadsBack(const std::string& file) {
    boxes->clear();
    vannoway::MuseData reader;
    EXPECT_TRUE(reader.Load(file)) << file;
    for (const rt::MessageBoxCall& box : boxes->calls())
      ADD_FAILURE() << file << ": a message box on reading back what was written:\n" << box.text;
  }
};

TEST_F(Output, Version06cThroughOurStylesheet) {
  auto x = converter();
  x->Output06c(true);
  // Something the older version drops, in the last part's measure.
  steps->onPart = [](exporting::Run& run, std::int16_t) {
    dom::Node measure = run.ScoreRoot.selectSingleNode("part[last()]/measure");
    exporting::AppendElement(measure, "print").setAttribute("new-system", "yes");
  };
  ASSERT_FALSE(run(*x));
  const std::string text = fileText(out);
  EXPECT_NE(text.find("<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 0.6c Partwise//EN\" "
                      "\"http://www.velorin.example/dtds/0.6c/partwise.dtd\">"),
            std::string::npos);
  EXPECT_NE(text.find("<movement-title>Title</movement-title>"), std::string::npos);
  EXPECT_EQ(text.find("<print"), std::string::npos);
  EXPECT_NE(text.find("<sound tempo=\"96\"/>"), std::string::npos);
  dom::Document written = dom::Document::create();
  ASSERT_TRUE(written.load(out));
  EXPECT_EQ(written.selectNodes("/score-partwise/part").length(), 2);
  EXPECT_EQ(fullCheckError(written), "");
  EXPECT_EQ(testing_support::timeStreamError(written), "");
  EXPECT_EQ(testing_support::spannerPairsError(written), "");
}

// A missing stylesheet ends the export before anything is written; an empty
// folder never means the current one.
TEST_F(Output, MissingStylesheet) {
  for (const std::string& folder : {scratch.file("nowhere"), std::string()}) {
    SCOPED_TRACE(folder);
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(testing_support::kDtdDir);  // holds a to06c.xsl
    auto x = converter();
    x->Output06c(true);
    x->SystemIdentifier(folder);
    const std::optional<rt::Error> e = run(*x);
    std::filesystem::current_path(here);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), static_cast<std::int32_t>(0x800406DA));
    EXPECT_EQ(e->description(), "Could not find To06c.xsl stylesheet");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(services.editOpen());
  }
}

TEST_F(Output, BrokenStylesheets) {
  struct Case {
    const char* text;
    std::int32_t number;
    std::string lead;
  };
  const Case cases[] = {
      {"<xsl:stylesheet", static_cast<std::int32_t>(0x800406D8), "Problem using XSL stylesheet:\r\n"},
      {"<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       "<xsl:template match=\"/\"><a/><b/></xsl:template></xsl:stylesheet>",
       static_cast<std::int32_t>(0x800406D9), "Error in transformed XML document:\r\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(scratch.file("to06c.xsl"), std::ios::binary) << c.text;
    auto x = converter();
    x->Output06c(true);
    x->SystemIdentifier(scratch.path().string());
    const std::optional<rt::Error> e = run(*x);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), c.number);
    EXPECT_EQ(e->description().substr(0, c.lead.size()), c.lead);
    EXPECT_NE(e->description().find("Line "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// The file cannot be written: the user's message, and an existing file is
// left as it was.
TEST_F(Output, ReadOnlyTarget) {
  std::string target;
  if (::geteuid() != 0) {
    std::filesystem::create_directories(scratch.file("locked"));
    target = scratch.file("locked/score.xml");
    std::ofstream(target) << "old";
    std::filesystem::permissions(scratch.file("locked"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
  } else {
    // Even the superuser cannot make files here.
    target = "/sys/kestrin-export-test.xml";
  }
  auto x = converter();
  x->FileName(target);
  const std::optional<rt::Error> e = run(*x);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->number(), static_cast<std::int32_t>(0x8004058A));
  EXPECT_EQ(e->description(), "XML file access denied - file may be read-only");
  EXPECT_FALSE(services.editOpen());
  if (::geteuid() != 0) {
    EXPECT_EQ(fileText(target), "old");
    std::filesystem::permissions(scratch.file("locked"), std::filesystem::perms::owner_all);
  } else {
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

// One part goes to the MuseData converter: the part number chosen, part 1
// for none; the 0.6c choice does not apply.
TEST_F(Output, MuseDataPart) {
  struct Case {
    std::int32_t number;
    const char* step;  // of the part written
  };
  const Case cases[] = {{2, "D"}, {0, "C"}, {-3, "C"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string md = scratch.file("part" + std::to_string(c.number) + ".md");
    auto x = converter(mftMuseData);
    x->FileName(md);
    x->MuseDataPartNumber(c.number);
    x->Output06c(true);
    x->SystemIdentifier(scratch.file("nowhere"));
    ASSERT_FALSE(run(*x));
    const std::string text = fileText(md);
    EXPECT_NE(text.find(std::string(c.step) + "4 "), std::string::npos) << text;
    EXPECT_EQ(text.find(c.number == 2 ? "C4 " : "D4 "), std::string::npos) << text;
    expectReadsBack(md);
  }
}

// A part whose durations no divisions hold within MuseData's three columns
// (a whole note beside 64ths and tuplets of 3, 5 and 7) is written with its
// long notes whole: the notes those divisions do not hold are rounded, and
// the log names each, by part and measure (one line for the part's notes so
// rounded, with each note's times). None is written as 999, and no message
// box stands in for the log.
TEST_F(Output, MuseDataTimesRoundedAreLogged) {
  const std::string md = scratch.file("tuplets.md");
  auto x = converter(mftMuseData);
  x->FileName(md);
  steps->onPart = [](exporting::Run& run, std::int16_t) {
    dom::Document d = dom::Document::create();
    ASSERT_TRUE(d.load(std::string(KESTRIN_TEST_DATA) + "/export/mixed_tuplets.xml"));
    run.ScoreDocument = d;
    run.TempoWritten = true;  // the placeholders go from the score as built
  };
  ASSERT_FALSE(run(*x));
  const std::string text = fileText(md);
  EXPECT_NE(text.find("Q:210"), std::string::npos) << text;
  EXPECT_EQ(text.find("999"), std::string::npos) << text;
  EXPECT_TRUE(boxes->calls().empty());
  expectReadsBack(md);
  std::vector<std::string> rounded;
  for (const std::string& line : log)
    if (line.find(" rounded to ") != std::string::npos) rounded.push_back(line);
  EXPECT_EQ(rounded,
            (std::vector<std::string>{
                "Part 1, measure 1: the times of the part's 5 notes that its 210 divisions a quarter do not hold are "
                "rounded to the nearest places they hold: no divisions hold them and the part's longest notes within "
                "MuseData's three duration columns: D5 at 5040 lasting 105 of 1680 divisions a quarter, rounded to "
                "630 lasting 13 (1); E5 at 5145 lasting 105 of 1680 divisions a quarter, rounded to 643 lasting 13 "
                "(1); F5 at 5250 lasting 105 of 1680 divisions a quarter, rounded to 656 lasting 13 (1); G5 at 5355 "
                "lasting 105 of 1680 divisions a quarter, rounded to 669 lasting 14 (1); A5 at 5460 lasting 1260 of "
                "1680 divisions a quarter, rounded to 683 lasting 157 (1)"}));
}

// What the MuseData converter holds at its nearest form is a notice of the
// log, what it leaves out a warning, each naming part and measure: a quarter
// tone written as a half step, a rest its divisions round to nothing, a note
// so rounded written as a grace note, a percussion clef and unpitched notes
// written as a treble clef and pitches, a tie into another voice, a mark
// without a MuseData code, cue notes that play. The quarter tones went out
// as naturals, the rest and the note as ones lasting nothing, the drum part
// as pitches, the tie joined to a wrong note, the mark nowhere and the cue
// notes as notes, without a line. Nor was a line written for a part's
// abbreviation, a key's mode, a metronome mark or the tempo it plays,
// none of which a part holds. A kind the part has more than once is one
// line, at its first measure, with the part's count, values and measures; a
// kind it has once keeps the words for one mark. Each part written reads
// back without a message box.
TEST_F(Output, MuseDataHeldAndLeftOutAreLogged) {
  const struct {
    const char* fixture;
    std::string line;
    LogKind kind;
  } cases[] = {
      {"quarter_tones.xml",
       "Part 1, measure 1: the part's 4 notes between two half steps are written to MuseData at the nearest pitch: "
       "the pitch columns hold no pitch between two half steps: C alter -1.5 octave 5 as Cf5 (1), C alter -0.5 "
       "octave 5 as C5 (1), C alter 0.5 octave 5 as C5 (1), C alter 1.5 octave 5 as C#5 (1)",
       LogKind::Notice},
      {"rest_rounded_to_nothing.xml",
       "Skipped rest in part 1, measure 1: at 1022 lasting 2 of 1024 divisions a quarter it is rounded to nothing in "
       "the part's 248 divisions a quarter: no divisions hold it and the part's longest notes within MuseData's "
       "three duration columns",
       LogKind::Warning},
      {"note_rounded_to_nothing.xml",
       "Part 1, measure 1: the note G#5 at 1022 lasting 2 of 1024 divisions a quarter is rounded to nothing in the "
       "part's 248 divisions a quarter (no divisions hold it and the part's longest notes within MuseData's three "
       "duration columns): it is written as a grace note, which takes no time",
       LogKind::Notice},
      {"percussion_part.xml",
       "Part 1, measure 1: the part's 2 percussion clefs are written as treble clefs (\"C:4\"), on which their "
       "notes stand where they are shown: MuseData has no percussion clef; measures 1 and 2",
       LogKind::Notice},
      {"percussion_part.xml",
       "Part 1, measure 1: the part's 4 unpitched notes are written as the pitches where they are shown: a MuseData "
       "note record holds a pitch, not an unpitched instrument: C5 (2), F4 (1), G5 (1); measures 1 and 2",
       LogKind::Notice},
      {"percussion_part.xml",
       "Part 1, measure 1: the unpitched note is written as the pitch B4, the middle line, as it shows no place: a "
       "MuseData note record holds a pitch, not an unpitched instrument",
       LogKind::Notice},
      {"../import/other_programs/ties_into_another_voice.xml",
       "Skipped tie in part 1, measure 1: the ties into the part's 2 notes are not written: no tie of each one's "
       "pitch is open in its voice, and a MuseData tie joins a note to the next note of its pitch in its own voice: "
       "A4 (1), E5 (1); measures 1 and 3",
       LogKind::Warning},
      {"../import/other_programs/ties_into_another_voice.xml",
       "Skipped tie in part 1, measure 1: the tie from the note A4 is not written: the next A4 of its voice does "
       "not end it, and a MuseData tie joins a note to the next note of its pitch in its own voice",
       LogKind::Warning},
      {"../import/other_programs/marks_a_musedata_part_cannot_hold.xml",
       "Skipped staccatissimo mark in part 1, measure 1: the part's 3 staccatissimo marks are not written: "
       "MuseData's notation field has no code for them; measures 1 and 4",
       LogKind::Warning},
      {"../import/other_programs/marks_a_musedata_part_cannot_hold.xml",
       "Skipped caesura mark in part 1, measure 1: the caesura mark is not written: MuseData's notation field has "
       "no code for it",
       LogKind::Warning},
      {"../import/other_programs/marks_a_musedata_part_cannot_hold.xml",
       "Part 1, measure 3: the part's 3 cue notes with a duration are written as notes that play: a MuseData cue "
       "record has no duration and takes no time: B4 (1), C5 (1), D5 (1)",
       LogKind::Notice},
      {"minor_key_tempo_and_abbreviation.xml",
       "Skipped part abbreviation in part 1: the abbreviation \"Fl.\" is not written: a MuseData header holds the "
       "part's name alone",
       LogKind::Warning},
      {"minor_key_tempo_and_abbreviation.xml",
       "Skipped key mode in part 1, measure 1: the modes of the part's 2 keys of a mode other than major are not "
       "written: a MuseData key holds only its sharps and flats: \"minor\" 2; measures 1 and 2",
       LogKind::Warning},
      {"minor_key_tempo_and_abbreviation.xml",
       "Skipped tempo in part 1, measure 1: the tempos that the part's 2 directions play are not written: a "
       "MuseData direction record holds no playback: 60 (1), 80 (1); measures 1 and 2",
       LogKind::Warning},
      {"minor_key_tempo_and_abbreviation.xml",
       "Skipped metronome mark in part 1, measure 1: the part's 2 metronome marks are not written: a MuseData "
       "direction record has no letter for them; measures 1 and 2",
       LogKind::Warning},
  };
  std::map<std::string, LogKind> kinds;
  SetErrorLogKindObserver([&](LogKind kind, const std::string& line) { kinds[line] = kind; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    kinds.clear();
    auto x = converter(mftMuseData);
    x->FileName(scratch.file("held.md"));
    steps->onPart = [&](exporting::Run& run, std::int16_t) {
      dom::Document d = dom::Document::create();
      ASSERT_TRUE(d.load(std::string(KESTRIN_TEST_DATA) + "/musedata/" + c.fixture));
      run.ScoreDocument = d;
      run.TempoWritten = true;
    };
    ASSERT_FALSE(run(*x));
    ASSERT_TRUE(kinds.count(c.line));
    EXPECT_EQ(kinds.at(c.line), c.kind);
    expectReadsBack(scratch.file("held.md"));
  }
}

// A part's marks that MuseData cannot hold are each counted, and said as
// one line a kind at the kind's first measure, naming its count, its values
// and every measure in the order of the music, a number that comes again
// (a second movement's) named again: four turns whose second accidental
// mark the notation field cannot hold, three staccatissimos and two quarter
// tones. A slur of a number past 4 is one mark, its start and stop one
// slur, said in the words for one. Before, each kind had one line at its
// first place, "nor are the part's later ones", and counted one mark.
TEST_F(Output, MuseDataMarksFoldByPart) {
  const std::string md = scratch.file("turns.md");
  auto x = converter(mftMuseData);
  x->FileName(md);
  steps->onPart = [](exporting::Run& run, std::int16_t) {
    dom::Document d = dom::Document::create();
    ASSERT_TRUE(d.load(std::string(KESTRIN_TEST_DATA) + "/musedata/ornaments_a_musedata_part_cannot_hold.xml"));
    run.ScoreDocument = d;
    run.TempoWritten = true;
  };
  const std::int64_t skipped = Errors().SkippedMarks, held = Errors().HeldValues;
  ASSERT_FALSE(run(*x));
  EXPECT_EQ(log,
            (std::vector<std::string>{
                "Skipped second accidental mark of an ornament in part 1, measure 1: the part's 4 second accidental "
                "marks of an ornament are not written: MuseData's notation field holds one accidental mark behind "
                "each ornament: \"flat\" 3, \"natural\" 1; measures 1-3 and 1",
                "Part 1, measure 1: the part's 2 notes between two half steps are written to MuseData at the nearest "
                "pitch: the pitch columns hold no pitch between two half steps: C alter 1.5 octave 5 as C#5 (2); "
                "measures 1 and 3",
                "Skipped staccatissimo mark in part 1, measure 2: the part's 3 staccatissimo marks are not written: "
                "MuseData's notation field has no code for them; measures 2, 4 and 2",
                "Skipped slur in part 1, measure 4: the slur numbered 5 is not written: MuseData's notation field "
                "has codes for slurs 1 to 4",
            }));
  EXPECT_EQ(Errors().SkippedMarks - skipped, 8);
  EXPECT_EQ(Errors().HeldValues - held, 2);
  expectReadsBack(md);
}

TEST_F(Output, MuseDataFailures) {
  {
    auto x = converter(mftMuseData);
    x->FileName(scratch.file("part3.md"));
    x->MuseDataPartNumber(3);  // the score has two parts
    const std::optional<rt::Error> e = run(*x);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), static_cast<std::int32_t>(0x800405B5));
    // A part beyond the score: the message names the parts there are.
    EXPECT_EQ(e->description(), "Error 6066 saving to MuseData\r\nNo part number 3 found: the score has 2 parts");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("Error 6066 saving to MuseData: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("part3.md")));
  }
  {
    // A Save that answers false wrote nothing: a failure, not a success.
    auto x = converter(mftMuseData);
    x->FileName(scratch.file("none.md"));
    steps->onPart = [](exporting::Run& run, std::int16_t) {
      dom::Document d = dom::Document::create();
      ASSERT_TRUE(d.loadXML("<score-timewise/>"));
      run.ScoreDocument = d;
      run.TempoWritten = true;  // the placeholders go from the score as built
    };
    const std::optional<rt::Error> e = run(*x);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), static_cast<std::int32_t>(0x800405B5));
    EXPECT_EQ(e->description(), "Error 6006 saving to MuseData");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("none.md")));
  }
}

}  // namespace
}  // namespace trelmont::test
