// The document header: the software texts, the refusal of the other
// program's beta converter, and the header record the host expects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "import/procedures.hpp"
#include "import_fixture.hpp"

namespace trelmont::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Imports scores with varied header texts and checks the error, the log lines and the Header
// record in the document's file form. Most tests wrap a header in a one-measure score and import
// it with scripted steps, so no notes are read; two load whole files through the real steps. The
// document's version has to be set before the import, because it decides whether a header is
// written and what it holds. Tests that run a table of cases take a new document for each case, so
// nothing carries over from the one before.
std::string Identification(const std::string& inside) { return "<identification>" + inside + "</identification>"; }
// Brings its own identification element, so a case that needs creators or rights beside the
// encoding writes the encoding tags itself.
std::string Encoding(const std::string& inside) { return Identification("<encoding>" + inside + "</encoding>"); }

TEST(EncodingDate, TakesOnlyTheFullFormAndCarriesOver) {
  struct Case {
    std::string text;
    std::optional<importing::CalendarDate> date;
  };
  // Month 13 of 2004 becomes January 2005, and February 30 in a leap year becomes March 1. Month 0
  // of 2000 is December 1999, and its day 0 is the last day of November. A text without the four,
  // two and two digits gives no date.
  const std::vector<Case> cases = {
      {"2004-08-23", importing::CalendarDate{2004, 8, 23}},
      {"2004-13-01", importing::CalendarDate{2005, 1, 1}},
      {"2004-02-30", importing::CalendarDate{2004, 3, 1}},
      {"2000-00-00", importing::CalendarDate{1999, 11, 30}},
      {"2004-8-23", std::nullopt},
      {"23.08.2004", std::nullopt},
      {"2004-08-2x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(importing::EncodingDate(k.text), k.date) << k.text;
}

TEST_F(ImportTest, SoftwareTextsAreTrimmedAndJoined) {
  const Outcome o = importText(
      Partwise(Encoding("<software>Finale 2004 for Windows</software><software>  Kestrin Release 2.0 </software>"),
               ScorePart("P1"), PartOf("P1")));
  // The message after << is built only when the assertion fails, so the optional is read only when
  // it holds an error.
  ASSERT_FALSE(o.error) << o.error->description();
  // The outer spaces of the second text are gone and one space joins the two. The fixture keeps
  // the converter in last, so the run can still be read here.
  EXPECT_EQ(last->LastRun()->Software, "Finale 2004 for Windows Kestrin Release 2.0");
}

TEST_F(ImportTest, FilesOfTheOtherProgramsBetaConverterAreRefused) {
  // The beta ran inside the other program before its version 7; from then
  // on that program writes scores itself and names only itself.
  struct Case {
    // Goes between one pair of software tags, so a case that closes and reopens the tag makes two
    // elements.
    std::string software;
    bool refused;
  };
  // Upper and lower case matter: "KESTRIN" does not count as naming Kestrin, and "sibelius" is not
  // taken for the program. A missing version is refused like one below 7. The version must be read
  // as a whole number, since the first digit alone would make 18 or 25 look like an old one.
  const std::vector<Case> cases = {
      {"Sibelius 3.1.3", true},
      {"Sibelius 3.1.3 KESTRIN", true},
      {"Sibelius", true},
      {"Sibelius 5.1", true},
      {"Sibelius 6.2.0</software><software>Dolly 1.0", true},
      {"sibelius 3.1.3", false},
      {"Sibelius 3.1.3 Kestrin 1.0", false},
      {"Sibelius 7.1.3</software><software>Direct export, not from a converter", false},
      {"Sibelius 8.4.1", false},
      {"Sibelius 2019.12", false},
      {"Sibelius 25.10.0", false},
      {"Sibelius Ultimate 2023.5", false},
      {"Sibelius 18.1.0", false},
      {"Sibelius 5</software><software>Kestrin", false},
  };
  const std::string before = documentFile();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.software);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    // Taken after the version is set, so that any difference later comes from the import itself.
    const std::string start = documentFile();
    // The title gives the import a header to write, so a write made before the refusal would show
    // in the comparison below.
    const Outcome o =
        importText(Partwise("<movement-title>T</movement-title>" + Encoding("<software>" + k.software + "</software>"),
                            ScorePart("P1"), PartOf("P1")));
    if (!k.refused) {
      EXPECT_FALSE(o.error);
      continue;
    }
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->number(), Code(0x800407CD));
    EXPECT_EQ(o.error->description(), "Cannot import Quavrel file created by beta version of Kestrin for Sibelius.");
    EXPECT_EQ(documentFile(), start);
  }
}

TEST_F(ImportTest, HeaderRecordOfTheHostVersion) {
  struct Case {
    std::string name;
    int version;
    std::string header;
    std::vector<std::string> holds;  // the header line holds each
  };
  // A composer wins over a lyricist wherever it stands, and a blank movement title gives way to
  // the work title. Without a usable encoding date the creation date is the fixture's fixed today,
  // 2005-6-1; with one, only the creation date follows it and the modified date stays today.
  const std::vector<Case> cases = {
      {"composer before lyricist, work title",
       2004,
       "<work><work-title>Work</work-title></work><movement-title> </movement-title>" +
           Identification("<creator type=\"lyricist\">L</creator><creator type=\"composer\">C</creator>"),
       {"Title=\"Work\"", "Composer=\"C\"", "Status=[6]",
        "Copyright=\"Finale(R) 2004 Copyright (c) 1987-2003 "
        "MakeMusic! Inc.\"",
        "CreatedYear=2005 CreatedMonth=6 CreatedDay=1"}},
      {"only a lyricist",
       2005,
       Identification("<creator type=\"lyricist\">L</creator>"),
       {"Composer=\"L\"", "CreatedEnigmaVersion=167772426", "CreatedAppVersion=167773185"}},
      {"rights and a good date, 2001",
       2001,
       Identification("<rights>R</rights><encoding><encoding-date>2004-08-23</encoding-date></encoding>"),
       {"UserCopyright=\"R\"", "Status=[2]", "Coda Music Technology", "CreatedYear=2004 CreatedMonth=8 CreatedDay=23",
        "ModifiedYear=2005 ModifiedMonth=6 ModifiedDay=1", "CreatedApplication=\"FIN\" CreatedPlatform=\"WIN\""}},
      {"a date of nine characters",
       2003,
       "<movement-title>M</movement-title>" + Encoding("<encoding-date>2004-8-23</encoding-date>"),
       {"CreatedYear=2005 CreatedMonth=6 CreatedDay=1", "Coda Music Technology"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(k.version);
    const Outcome o = importText(Partwise(k.header, ScorePart("P1"), PartOf("P1")));
    ASSERT_FALSE(o.error) << o.error->description();
    const auto header = records("Header");
    // Exactly one record: the import must neither leave the header out nor add a second.
    ASSERT_EQ(header.size(), 1u);
    EXPECT_THAT(header[0], HasSubstr("HeaderType=\"ENIGMA BINARY FILE\""));
    for (const std::string& part : k.holds) EXPECT_THAT(header[0], HasSubstr(part));
  }
}

TEST_F(ImportTest, NoHeaderWithoutTitleComposerRightsOrBefore2001) {
  Outcome o = importText(Partwise(Encoding("<software>Kestrin</software>"), ScorePart("P1"), PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  // A software text alone does not bring a header into being.
  EXPECT_THAT(records("Header"), IsEmpty());

  // The same document goes on and has no header yet, so with a title now present only the version
  // 2000 can keep the header away.
  doc.setVersion(2000);
  o = importText(Partwise("<movement-title>T</movement-title>", ScorePart("P1"), PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("Header"), IsEmpty());
}

// A score the other program exports on its own, as its version 7 writes it,
// is read whole: the header, and the triplet it writes as 85, 85, 86 of 256.
TEST_F(ImportTest, ScoresTheOtherProgramExportsItselfAreRead) {
  doc = host::newDocument();
  const Outcome o = load(fileText(kImportData + "/other_programs/direct_export_of_a_later_version.xml"));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(last->LastRun()->Software, "Sibelius 7.1.3 Direct export, not from a converter");
  const auto header = records("Header");
  ASSERT_EQ(header.size(), 1u);
  EXPECT_THAT(header[0], HasSubstr("Title=\"Ardo si\""));
  const std::string file = documentFile();
  // The uneven 85, 85 and 86 must all come out as the same written length, 512. The space after
  // each number keeps 512 from matching a longer number such as 5120.
  for (const char* entry : {"entry 2 Dura=512 ", "entry 3 Dura=512 ", "entry 4 Dura=512 ", "entry 6 Dura=4096 "})
    EXPECT_THAT(file, HasSubstr(entry));
  EXPECT_THAT(log, IsEmpty()) << LogText(log);
}

// What the document's header cannot hold is named once for each kind: a
// score's header as MuseScore 4 writes it.
TEST_F(ImportTest, WhatTheHeaderCannotHoldIsNamedOnceForEachKind) {
  doc = host::newDocument();
  const Outcome o = load(fileText(kImportData + "/other_programs/header_beyond_title_composer_rights.xml"));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::string holds = "(the document's header holds the title, the composer and the rights)";
  // The movement title wins over the work title, and the losing one is named together with the
  // winner. Several creators or page texts share one line for their kind.
  const std::vector<std::string> expected = {
      "The work title \"Lieder ohne Namen\" is not held: the title is the movement title \"Abendlied\"",
      "The work number \"Op. 12\" is not held " + holds,
      "The movement number \"3\" is not held " + holds,
      "Creators not held " + holds + ": lyricist \"Jan Novák\", arranger \"Marta Weiss\"",
      "Rights after the first not held: \"Arrangement for trumpet and piano\"",
      // The title's and the composer's page texts show what the header holds;
      // a page text of several lines is quoted on one.
      "Page texts (credit) not held " + holds + ": \"aus den Liedern ohne Namen\", \"Text: Jan Novák\"",
      "Characters of the composer outside code page 1252 are held as \"?\"",
      "Part 1: characters of the part name outside code page 1252 are held as \"?\"",
      "Part 1: characters of the part abbreviation outside code page 1252 are held as \"?\"",
      "Part 1: characters of the instrument name outside code page 1252 are held as \"?\"",
  };
  for (const std::string& line : expected) {
    // Counts each line by itself, so neither the order nor further log lines matter here, but a
    // repeated notice fails.
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line << "\nlog:\n" << LogText(log);
    // The kind is checked only for a line that has one on record, as at() would throw for a
    // missing key.
    if (logKinds.count(line)) {
      EXPECT_EQ(logKinds.at(line), LogKind::Notice) << line;
    }
  }
  const auto header = records("Header");
  ASSERT_EQ(header.size(), 1u);
  EXPECT_THAT(header[0], HasSubstr("Title=\"Abendlied\""));
  EXPECT_THAT(header[0], HasSubstr("UserCopyright=\"© 2024 Marta Weiss\""));
  // Only the letter outside code page 1252 becomes "?"; í and á are in it and stay.
  EXPECT_THAT(header[0], HasSubstr("Composer=\"Antonín Dvo?ák\""));
}

TEST_F(ImportTest, AHeaderTheDocumentHoldsWholeLogsNothing) {
  struct Case {
    std::string name;
    int version;
    std::string header;
    std::vector<std::string> lines;  // the notices, in order
  };
  // A text the header already shows brings no notice, even with spaces around it, as the credit "
  // T " does. In Finale 2000 there is no header to show it, so the credit "T" is named as well as
  // the title.
  const std::vector<Case> cases = {
      {"title, composer and rights", 2004,
       "<movement-title>T</movement-title>" +
           Identification("<creator type=\"composer\">C</creator><rights>R</rights>"),
       {}},
      {"a work title alone is the title", 2004, "<work><work-title>W</work-title></work>", {}},
      {"the same work and movement title", 2004,
       "<work><work-title>T</work-title></work><movement-title>T</movement-title>", {}},
      {"a page text the title shows", 2004,
       "<movement-title>T</movement-title><credit><credit-words> T </credit-words></credit>", {}},
      {"only a lyricist", 2004, Identification("<creator type=\"lyricist\">L</creator>"),
       {"The lyricist \"L\" is held as the composer"}},
      {"an untyped creator after the composer", 2004,
       Identification("<creator type=\"composer\">C</creator><creator>X</creator>"),
       {"Creators not held (the document's header holds the title, the composer and the rights): creator \"X\""}},
      {"Finale 2000 holds no header", 2000,
       "<movement-title>T</movement-title>" +
           Identification("<creator type=\"composer\">C</creator><creator type=\"poet\">P</creator>") +
           "<credit><credit-words>T</credit-words></credit>",
       {"A document of Finale 2000 holds no header; not held: the title \"T\", the composer \"C\"",
        "Creators not held (the document's header holds the title, the composer and the rights): poet \"P\"",
        "Page texts (credit) not held (the document's header holds the title, the composer and the rights): "
        "\"T\""}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(k.version);
    // The cases share one log, so lines of an earlier case would otherwise count against this one.
    log.clear();
    const Outcome o = importText(Partwise(k.header, ScorePart("P1"), PartOf("P1")));
    ASSERT_FALSE(o.error) << o.error->description();
    // Compares the whole log, so an extra line or a changed order fails too.
    EXPECT_EQ(log, k.lines);
  }
}

}  // namespace
}  // namespace trelmont::test
