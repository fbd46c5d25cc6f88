/*
 * Checks the document-wide defaults and the font lookups against a fixture file, a new document
 * with records erased, and host calls made to raise. Each test sets up the records or faults
 * first, then calls the free functions and compares their answers. Most also compare the log,
 * because an absent record that has an answer is quiet while a clamped value is logged.
 */
#include "model/document_defaults.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/model_fixture.hpp"

namespace trelmont {
namespace {

using test::ExpectOwn;
using test::Raised;

class DocumentDefaults : public test::ModelTest {};

TEST_F(DocumentDefaults, AnswersOfTheFixtureDocument) {
  UseFixture("score_defaults.txt");
  EXPECT_EQ(CountGroups(), 3);
  std::int16_t a = 0, b = 0;
  DefaultClefChange(a, b);
  EXPECT_EQ(std::vector<int>({a, b}), std::vector<int>({75, -12}));
  DefaultEndingTextOffsets(a, b);
  EXPECT_EQ(std::vector<int>({a, b}), std::vector<int>({24, -36}));
  EXPECT_EQ(DefaultEnclosureLineWidth(), 4);
  EXPECT_EQ(DefaultTempo(), 92);
  EXPECT_EQ(DefaultWedgeSpread(), 18);
  EXPECT_FALSE(EmptyFile());
  // Both flags start as the opposite of the expected answer, so a call that wrote neither would
  // fail.
  bool common = false, cut = true;
  TimeSignatureAbbreviations(common, cut);
  EXPECT_TRUE(common);
  EXPECT_FALSE(cut);  // 2 is not "shown as a symbol"

  // Font 0 is never looked at, and the walk goes past gaps in the numbers.
  struct Case {
    const char* name;
    std::int16_t number;
  };
  // The number -1 means no match. "Arial" is font 2 but "arial" gives -1, so names are compared by
  // case.
  for (const Case& k :
       {Case{"Arial", 2}, Case{"Petrucci", 9}, Case{"Jazz", 5}, Case{"arial", -1}, Case{"Maestro", -1}, Case{"", -1}}) {
    EXPECT_EQ(FindFont(k.name), k.number) << k.name;
  }
  EXPECT_EQ(FirstMusicFont(), 5);
  EXPECT_EQ(FirstTextFont(), 2);
  EXPECT_TRUE(log.empty());
}

TEST_F(DocumentDefaults, TempoRoundsHalvesToEvenAndClampsBeyondSixteenBits) {
  struct Case {
    int beat, speed, tempo;
  };
  // The tempo is beat * speed / 1024. 1536 x 61 gives 91.5 and rounds up to 92, while 512 x 85
  // gives 42.5 and rounds down to 42: a half goes to the even neighbour.
  for (const Case& k : std::vector<Case>{{1024, 0, 0},
                                         {1536, 60, 90},
                                         {2048, 60, 120},
                                         {1536, 61, 92},
                                         {512, 85, 42},
                                         {1024, 32767, 32767},
                                         {-1024, 32767, -32767}}) {
    Add("Settings13 -2 0 MetronomeBeat=" + std::to_string(k.beat) +
        "\nSettings39 -2 0 MetronomeSpeed=" + std::to_string(k.speed) + "\n");
    EXPECT_EQ(DefaultTempo(), k.tempo) << k.beat << " x " << k.speed;
  }
  EXPECT_TRUE(log.empty());
  // 4096 x 9000 / 1024 is 36000, so the answer is clamped and logged. An exact 32767, as in the
  // table, is not logged.
  Add("Settings13 -2 0 MetronomeBeat=4096\nSettings39 -2 0 MetronomeSpeed=9000\n");
  EXPECT_EQ(DefaultTempo(), 32767);
  EXPECT_EQ(log, std::vector<std::string>{"DefaultTempo 36000 is out of range; 32767 is used"});
}

TEST_F(DocumentDefaults, AbsentRecordsGiveTheDocumentedAnswers) {
  doc = host::newDocument({});
  Erase("Settings39", -2, 0);
  Erase("FieldInfo", 11, 0);
  EXPECT_EQ(CountGroups(), 0);
  EXPECT_EQ(DefaultTempo(), 0);
  EXPECT_EQ(DefaultWedgeSpread(), 0);
  EXPECT_TRUE(EmptyFile());
  EXPECT_EQ(Errors().ErrNumber, test::Code(0x8004045C));  // the handled answer is the saved error
  EXPECT_EQ(FindFont("Times New Roman"), 1);
  EXPECT_EQ(FindFont("Helvetica"), -1);
  EXPECT_EQ(FirstMusicFont(), 3);
  EXPECT_TRUE(log.empty());

  // With both factors of the tempo gone the answer is still 0, as it was with Settings39 alone
  // missing.
  Erase("Settings13", -2, 0);
  EXPECT_EQ(DefaultTempo(), 0);
  // Where the absence is not an answer it reaches the caller as the record's
  // own unlogged error.
  std::int16_t a = 0, b = 0;
  const rt::Error e = Raised([&] { DefaultClefChange(a, b); });
  EXPECT_EQ(e.number(), test::Code(0x8004050C));
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_TRUE(log.empty());

  // Only text fonts: no music font.
  Erase("FontInfo", 3, 0);
  Erase("FontInfo", 4, 0);
  // No music font is answered with 0, whereas FindFont answers -1 for a name it does not find.
  EXPECT_EQ(FirstMusicFont(), 0);
  EXPECT_EQ(FirstTextFont(), 1);
}

TEST_F(DocumentDefaults, HostFailuresAreLoggedUnderTheProcedure) {
  doc = host::newDocument({});
  module.raiseOnCall("NextGroupSpec");
  ExpectOwn(Raised([] { CountGroups(); }), 0x80040782);  // the record's own handler first
  module.clearFaults();
  module.raiseOnCall("NextFontInfo");
  // These two turn a failing font walk into 0, the same answer as for no font; FindFont raises its
  // own error instead.
  EXPECT_EQ(FirstMusicFont(), 0);
  EXPECT_EQ(FirstTextFont(), 0);
  ExpectOwn(Raised([] { FindFont("Arial"); }), 0x800406AC);
  module.clearFaults();
  Add("Settings13 -2 0 MetronomeBeat=1024\n");
  // A Settings39 that is absent gives tempo 0, but one whose load fails must raise.
  module.raiseOnCall("LoadSettings39");
  ExpectOwn(Raised([] { DefaultTempo(); }), 0x800406E7);
}

}  // namespace
}  // namespace trelmont
