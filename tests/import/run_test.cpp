// The import's run as a whole: a score into the new-document template, the
// edit block, the progress job and its cancel, and what the document holds
// after a failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "import/procedures.hpp"
#include "import_fixture.hpp"
#include "support/golden.hpp"
#include "records/groups.hpp"

namespace trelmont::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::int32_t kSendCommand = 273;

std::vector<std::int32_t> SentCommands() {
  std::vector<std::int32_t> out;
  for (const auto& m : rt::win32::desktop().sentMessages) {
    EXPECT_EQ(m.msg, kSendCommand);
    EXPECT_EQ(m.hwnd, 77);
    out.push_back(m.wParam);
  }
  return out;
}

std::string GoldenText() { return ImportTest::fileText(kImportData + "/trio.golden.txt"); }

// Both forms of one score give the same document: header, old groups gone,
// the nested groups of the part list, surplus slots removed, orchestra and
// patch lists.
TEST_F(ImportTest, PartwiseAndTimewiseGiveTheGoldenDocument) {
  for (const std::string name : {"trio.xml", "trio-timewise.xml"}) {
    SCOPED_TRACE(name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    {
      GroupSpec old;  // a group of the template that the import removes
      old.Create(0, 5);
      old.Save();
    }
    module.clearCalls();
    progress->ends.clear();
    module.startRecording();
    auto c = converter(kImportData + "/" + name);
    const Outcome o = run(*c);
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_TRUE(o.answer);
    EXPECT_TRUE(boxes->calls().empty());
    testing_support::UpdateGolden(kImportData + "/trio.golden.txt", documentFile());
    EXPECT_EQ(documentFile(), GoldenText());

    const auto names = callNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "FtxFinaleVersion");
    EXPECT_EQ(module.calls()[std::find(names.begin(), names.end(), "FxStartFinaleEdit") - names.begin()].in[0],
              "\"Quavrel Import\"");
    // The reading is a job of its own before the run's. The run's job size:
    // 2 measures + 4 slots x 2 measures + 4 slots.
    const auto start = std::find(names.rbegin(), names.rend(), "FxStartMassEdit");
    ASSERT_NE(start, names.rend());
    EXPECT_EQ(module.calls()[names.rend() - start - 1].in[1], "14");
    EXPECT_EQ(names.back(), "FxEndFinaleEdit");
    EXPECT_EQ(count("FxStartMassEdit"), 2);
    EXPECT_EQ(count("FxEndMassEdit"), 2);
    EXPECT_THAT(progress->ends, ElementsAre(false, false));
    EXPECT_THAT(SentCommands(), ElementsAre(33000, 33017, 10515, 16028, 33000, 33017));
    EXPECT_EQ(steps->measureCount, 2);
    EXPECT_EQ(steps->structureNumber, 1);
    EXPECT_THAT(steps->loadedParts, ElementsAre(1, 2, 3));
    rt::win32::desktop().sentMessages.clear();
    module.stopRecording();
    module.resetCounts();
  }
}

TEST_F(ImportTest, NoteSpacingCommandsAndEditBlockFollowTheHostVersion) {
  struct Case {
    int version;
    bool block;
    std::vector<std::int32_t> commands;
  };
  const std::vector<Case> cases = {
      {2000, false, {33000, 33018, 10515, 16027, 33052, 33018}},
      {2001, false, {33000, 33016, 10515, 16527, 33062, 33016}},
      {2002, false, {33000, 33017, 10515, 16028, 33000, 33017}},
      {2003, true, {33000, 33017, 10515, 16028, 33000, 33017}},
      {2005, true, {33000, 33017, 10515, 16028, 33000, 33017}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    doc = host::newDocument({4, 6});
    doc.setVersion(k.version);
    module.resetCounts();
    rt::win32::desktop().sentMessages.clear();
    const Outcome o = importText(Partwise("", ScorePart("P1"), PartOf("P1")));
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_EQ(count("FxStartFinaleEdit"), k.block ? 1 : 0);
    EXPECT_EQ(count("FxEndFinaleEdit"), k.block ? 1 : 0);
    EXPECT_EQ(SentCommands(), k.commands);
  }
}

// Cancel while the third part's staves are made: the job ends cancelled, the
// block ends, nothing is shown, the answer is True, and the steps after the
// staves never run.
TEST_F(ImportTest, CancelDuringTheStavesEndsQuietlyWithTrue) {
  progress = std::make_shared<host::ScriptedProgress>(3);
  services.setProgressListener(progress);
  const Outcome o =
      importText(Partwise("",
                          "<part-group type=\"start\" number=\"1\"/>" + ScorePart("P1") + ScorePart("P2") +
                              ScorePart("P3") + "<part-group type=\"stop\" number=\"1\"/>",
                          PartOf("P1") + PartOf("P2") + PartOf("P3")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(o.answer);
  EXPECT_TRUE(boxes->calls().empty());
  EXPECT_THAT(progress->ends, ElementsAre(false, true));  // the reading's job, then the run's
  EXPECT_EQ(count("FxEndFinaleEdit"), 1);
  EXPECT_EQ(count("GroupSpecCreate") + count("CreateGroupSpec"), 0);
  EXPECT_EQ(count("DeleteInstrumentUsed"), 0);
  EXPECT_EQ(steps->measureCount, -1);
  EXPECT_TRUE(rt::win32::desktop().sentMessages.empty());
}

TEST_F(ImportTest, CancelWhileLoadingAPartEndsQuietlyWithTrue) {
  auto c = converter(kImportData + "/trio.xml");
  steps->onPart = [](importing::Run&, std::int16_t part) {
    if (part == 2) importing::RaiseOwn(importing::kUserCancel, "cancelled");
  };
  const Outcome o = run(*c);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(o.answer);
  EXPECT_TRUE(boxes->calls().empty());
  EXPECT_THAT(progress->ends, ElementsAre(false, true));
  EXPECT_EQ(count("FxEndFinaleEdit"), 1);
  EXPECT_THAT(steps->loadedParts, ElementsAre(1, 2));
}

// A failure after the part list: the job ends (not cancelled), the block is
// ended, what was written stays, and the user reads the run's message, with
// the cause that was logged for the failure on a line of its own.
TEST_F(ImportTest, FailuresReachTheUserWithTheRunsMessage) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::int32_t number;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"runtime error", [] { rt::raiseRuntime(rt::err::Overflow); }, importing::kImportFailed,
       "Error while importing Quavrel file:\r\nOverflow"},
      {"internal error", [] { throw rt::Error(Code(0x80040123), "RarureRodoDi", "Quavrel internal error"); },
       Code(0x80040123), "Error while importing Quavrel file"},
      {"internal error logged", [] { Fail(Code(0x80040125), "No fifths in the key element"); }, Code(0x80040125),
       "Error while importing Quavrel file:\r\nNo fifths in the key element"},
      {"own message", [] { throw rt::Error(Code(0x80040124), "RarureRodoDi", "Error at part 1 measure 2"); },
       Code(0x80040124), "Error at part 1 measure 2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    module.resetCounts();
    progress->ends.clear();
    auto c = converter(kImportData + "/trio.xml");
    steps->onPart = [&](importing::Run&, std::int16_t) { k.fault(); };
    const Outcome o = run(*c);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->number(), k.number);
    EXPECT_EQ(o.error->source(), "RarureRodoDi");
    EXPECT_EQ(o.error->description(), k.description);
    EXPECT_THAT(progress->ends, ElementsAre(false, false));
    EXPECT_EQ(count("FxEndFinaleEdit"), 1);
    EXPECT_THAT(documentFile(), HasSubstr("OrchestraText"));  // the instruments stay
    EXPECT_EQ(Errors().ErrNumber, o.error->number() == importing::kImportFailed ? 6 : k.number);
  }
}

// The host failing to end the block at the end of a whole import is a
// failure of the import, reported as one, and the block is not ended twice.
TEST_F(ImportTest, AHostThatCannotEndTheBlockFailsTheImport) {
  module.raiseOnCall("FxEndFinaleEdit", 1);
  auto c = converter(kImportData + "/trio.xml");
  const Outcome o = run(*c);
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->number(), Code(0x800407C2));
  EXPECT_EQ(o.error->description(), "Error while importing Quavrel file:\r\nFxEndlFinaleEdit error 453: Host call failed");
  EXPECT_EQ(count("FxEndFinaleEdit"), 1);
  EXPECT_THAT(progress->ends, ElementsAre(false, false));
}

TEST_F(ImportTest, NoPartMatchingTheListFailsAfterTheHeaderWithTheBlockEnded) {
  const Outcome o = importText(Partwise("<movement-title>Lost</movement-title>", ScorePart("P1"), PartOf("Q1")));
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->number(), importing::kNoMatchingPart);
  EXPECT_EQ(o.error->description(), "Could not find a Quavrel part that matched a score-part");
  EXPECT_EQ(count("FxEndFinaleEdit"), 1);
  EXPECT_EQ(count("FxStartMassEdit"), 1);  // the reading's job alone: the run's never started
  EXPECT_EQ(count("FxEndMassEdit"), 1);
  EXPECT_THAT(documentFile(), HasSubstr("Title=\"Lost\""));
}

// The first score-part without a part: the measures are the second part's,
// the structure part is sought from there, arrays hold the longest part.
TEST_F(ImportTest, MeasuresComeFromTheFirstPartThatHasAny) {
  const Outcome o =
      importText(Partwise("", ScorePart("P0") + ScorePart("P1") + ScorePart("P2"), PartOf("P1", 3) + PartOf("P2", 5)));
  ASSERT_FALSE(o.error) << o.error->description();
  const importing::Run& r = *last->LastRun();
  EXPECT_EQ(r.FirstPart, 2);
  EXPECT_EQ(r.Measures, 3);
  EXPECT_EQ(r.MaxMeasures, 5);
  EXPECT_EQ(r.MeasureDone.size(), 5u);
  EXPECT_EQ(steps->structureNumber, 2);
  EXPECT_EQ(steps->measureCount, 3);
}

TEST_F(ImportTest, TheStructurePartIsTheFirstNonTransposingOne) {
  const std::string transposed =
      "<part id=\"P1\"><measure number=\"1\"><attributes><transpose><diatonic>-1</diatonic>"
      "<chromatic>-2</chromatic></transpose></attributes></measure></part>\n";
  Outcome o = importText(Partwise("", ScorePart("P1") + ScorePart("P2"), transposed + PartOf("P2", 2)));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(steps->structureNumber, 2);
  EXPECT_EQ(steps->measureCount, 2);

  o = importText(Partwise("", ScorePart("P1"), transposed));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(steps->structureNumber, 1);
}

// Staves x measures past 16 bits imports: 40 staves, 900 measures.
TEST_F(ImportTest, LargeScoresCountTheirJobInThirtyTwoBits) {
  const Outcome o = importText(Partwise("", ScorePart("P1"), PartOf("P1", 900, 40)));
  ASSERT_FALSE(o.error) << o.error->description();
  const importing::Run& r = *last->LastRun();
  EXPECT_EQ(r.Staves, 40);
  EXPECT_EQ(r.SlotMeasures, 36000);
  EXPECT_EQ(progress->starts.back(), 900 + 36000 + 40);
}

TEST_F(ImportTest, BeamingSourceAndAccidentals) {
  struct Case {
    std::string header;
    std::string music;
    bool useBeams;
    bool noAccidentals;
  };
  const auto software = [](const std::string& name, const std::string& more = {}) {
    return "<identification><encoding><software>" + name + "</software>" + more + "</encoding></identification>";
  };
  const std::string beam =
      "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>"
      "<type>eighth</type><beam number=\"1\">begin</beam></note>";
  const std::string accidental =
      "<note><pitch><step>C</step><alter>1</alter><octave>4</octave></pitch>"
      "<duration>1</duration><accidental>sharp</accidental></note>";
  const std::vector<Case> cases = {
      {software("Finale 2004 for Windows"), "", true, false},
      {software("Other"), "", false, false},
      {software("Other"), beam, true, false},
      {software("Finale 2004", "<supports type=\"no\" element=\"beam\"/>"), beam, false, false},
      {software("Other", "<supports type=\"yes\" element=\"beam\"/>"), "", true, false},
      {software("Sibelius 3 Kestrin"), "", false, true},
      {software("sibelius 3 Kestrin"), "", false, false},
      {software("Sibelius 3 Kestrin"), accidental, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.header + k.music);
    const Outcome o = importText(
        Partwise(k.header, ScorePart("P1"), "<part id=\"P1\"><measure number=\"1\">" + k.music + "</measure></part>"));
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_EQ(last->LastRun()->UseBeams, k.useBeams);
    EXPECT_EQ(last->LastRun()->NoAccidentals, k.noAccidentals);
  }
}

TEST_F(ImportTest, DocumentPreferencesAreReadOnceAtTheStart) {
  const Outcome o = importText(Partwise("", ScorePart("P1"), PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  const importing::Run& r = *last->LastRun();
  for (const auto& layer : r.LayerPreferences) EXPECT_TRUE(layer);
  ASSERT_TRUE(r.TupletSettings);
  EXPECT_EQ(r.WedgeSpread, 18);
  EXPECT_EQ(r.EnclosureLineWidth, 4);
  EXPECT_EQ(r.ClefChangePercent, 75);
  // The template's articulation font is a text font: the music font serves.
  EXPECT_EQ(r.ArticulationFontPrefs->FontName(), "Maestro");
  // Noteheads are in the music font, whose percussion font is not in the
  // document.
  EXPECT_EQ(r.NoteheadFontPrefs->FontName(), "Maestro Percussion");
  EXPECT_EQ(r.NoteheadFontPrefs->Font(), -1);
  EXPECT_EQ(r.MusicFontPrefs->Font(), 3);
  EXPECT_EQ(r.TextFontPrefs->FontName(), "Times New Roman");
}

}  // namespace
}  // namespace trelmont::test
