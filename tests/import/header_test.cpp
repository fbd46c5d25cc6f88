// The document header: the software texts, the refusal of the other
// program's beta converter, and the header record the host expects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "import/procedures.hpp"
#include "import_fixture.hpp"

namespace trelmont::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string Identification(const std::string& inside) { return "<identification>" + inside + "</identification>"; }
std::string Encoding(const std::string& inside) { return Identification("<encoding>" + inside + "</encoding>"); }

TEST(EncodingDate, TakesOnlyTheFullFormAndCarriesOver) {
  struct Case {
    std::string text;
    std::optional<importing::CalendarDate> date;
  };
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
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(last->LastRun()->Software, "Finale 2004 for Windows Kestrin Release 2.0");
}

TEST_F(ImportTest, FilesOfTheOtherProgramsBetaConverterAreRefused) {
  struct Case {
    std::string software;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"Sibelius 3.1.3", true},
      {"Sibelius 3.1.3 KESTRIN", true},
      {"sibelius 3.1.3", false},
      {"Sibelius 3.1.3 Kestrin 1.0", false},
  };
  const std::string before = documentFile();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.software);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    const std::string start = documentFile();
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
    ASSERT_EQ(header.size(), 1u);
    EXPECT_THAT(header[0], HasSubstr("HeaderType=\"ENIGMA BINARY FILE\""));
    for (const std::string& part : k.holds) EXPECT_THAT(header[0], HasSubstr(part));
  }
}

TEST_F(ImportTest, NoHeaderWithoutTitleComposerRightsOrBefore2001) {
  Outcome o = importText(Partwise(Encoding("<software>Kestrin</software>"), ScorePart("P1"), PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("Header"), IsEmpty());

  doc.setVersion(2000);
  o = importText(Partwise("<movement-title>T</movement-title>", ScorePart("P1"), PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("Header"), IsEmpty());
}

}  // namespace
}  // namespace trelmont::test
