// A two-part song imported into a document that already holds definitions
// of articulations, expressions, chord suffixes and staff styles: verses,
// a chorus, elisions, bold syllables and extensions; articulations in
// pairs, an inverted fermata, a downward arpeggio, a delayed turn,
// fingering and a string; dynamics in notations and in directions, words
// with a tempo, a metronome mark and a rehearsal mark; quarter-tone
// accidentals; chord symbols with a bass and with degrees; slashes over
// measures 5 to 8 and a transposition change at measure 10. Compared with a
// golden document file, checked for duplicate definitions, and exported
// again note by note.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "import/catalogues.hpp"
#include "import/import_fixture.hpp"
#include "support/direction_comparer.hpp"
#include "support/golden.hpp"
#include "support/note_comparer.hpp"

namespace trelmont {
namespace {

const std::set<std::string> kDefinitionKinds = {"ArticulationDefinition", "TextExpression", "TextExpEnclosure",
                                                "TextBlock", "rawtext", "StaffStyle"};

// Chord suffixes of the document: a dominant seventh twice (the first
// answers) and a major chord with an added ninth.
const char* const kSuffixes =
    "ChordPlayback 1 0 Keys=[-5,-2,4]\n"
    "ChordPlayback 2 0 Keys=[-8,-5,2]\n"
    "ChordPlayback 3 0 Keys=[-5,-2,4]\n";

class Song : public test::ImportTest {
 public:
  Outcome importFile(const std::string& path) {
    auto c = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
    c->FileName(path);
    c->SystemIdentifier(testing_support::kDtdDir);
    Outcome o = run(*c);
    last = std::move(c);
    return o;
  }
  // A new document holding the definitions that importing
  // song_definitions.xml made, and the chord suffixes above in place of its
  // own.
  void templateWithDefinitions() {
    doc = host::newDocument({});
    doc.setVersion(2004);
    const Outcome first = importFile(test::kImportData + "/song_definitions.xml");
    ASSERT_FALSE(first.error) << first.error->description();
    std::string kept;
    std::istringstream in(documentFile());
    for (std::string line; std::getline(in, line);)
      if (kDefinitionKinds.count(line.substr(0, line.find(' ')))) kept += line + "\n";
    // The suffixes above stand in for the new document's library.
    host::Document fresh = host::newDocument({});
    fresh.setVersion(2004);
    std::string freshText;
    std::istringstream lines(host::documentText(fresh));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("ChordPlayback ", 0) != 0) freshText += line + "\n";
    host::readDocumentText(freshText + kept + kSuffixes, doc);
    log.clear();
  }
  std::set<std::string> unique;
};

TEST_F(Song, GoldenDocumentWithoutDuplicateDefinitions) {
  templateWithDefinitions();
  const std::size_t articulationsBefore = records("ArticulationDefinition").size();
  const std::size_t expressionsBefore = records("TextExpression").size();
  const std::size_t stylesBefore = records("StaffStyle").size();
  ASSERT_GT(articulationsBefore, 0u);
  ASSERT_GT(expressionsBefore, 0u);
  ASSERT_GT(stylesBefore, 0u);

  const Outcome outcome = importFile(test::kImportData + "/song.xml");
  ASSERT_FALSE(outcome.error) << outcome.error->description();
  EXPECT_TRUE(log.empty()) << log.front();

  // Every catalogue holds each Name once: what the document had is reused.
  const importing::Run& run = *last->LastRun();
  const auto namesOnce = [](const auto& catalogue, const char* what) {
    std::set<std::string> names;
    for (const auto& item : catalogue) EXPECT_TRUE(names.insert(item->Name()).second) << what << " " << item->Name();
  };
  namesOnce(*run.Definitions.Articulations, "articulation");
  namesOnce(*run.Definitions.Expressions, "expression");
  namesOnce(*run.Definitions.StaffStyles, "staff style");
  EXPECT_EQ(run.Definitions.ArticulationNames.Find("accent staccato"),
            std::optional<std::int16_t>(1));  // the template's own
  // One new staff style: the transposition at measure 10.
  EXPECT_EQ(records("StaffStyle").size(), stylesBefore + 1);
  // The second dominant seventh of the document is never used.
  for (const std::string& line : records("Chord")) EXPECT_EQ(line.find("Suffix=3"), std::string::npos) << line;

  const std::string golden = test::kImportData + "/song.golden.txt";
  const std::string actual = documentFile();
  testing_support::UpdateGolden(golden, actual);
  EXPECT_EQ(fileText(golden), actual) << "the document differs from " << golden;
}

// Exported again, every note keeps its pitch, duration and ties, its
// lyrics and its articulations, and every chord symbol and direction its
// time; but the A that
// shows a quarter-sharp without an alter, which comes back as the quarter
// tone its sign shows (the host holds a quarter tone as the sign alone).
TEST_F(Song, RoundTripKeepsLyricsArticulationsAndChordSymbols) {
  templateWithDefinitions();
  const std::string source = test::kImportData + "/song.xml";
  const Outcome outcome = importFile(source);
  ASSERT_FALSE(outcome.error) << outcome.error->description();

  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  dom::Document expected = dom::Document::create();
  ASSERT_TRUE(expected.load(source));
  const std::string diff =
      testing_support::CompareNotes(expected.documentElement(), written->documentElement(), 100, true);
  EXPECT_EQ(diff,
            "part 1 measure 2 note 2: expected A4 1 voice 1 staff 1 | lyric 1 single:a arpeggiate-down, got A(+0.5)4 1 "
            "voice 1 staff 1 | lyric 1 single:a arpeggiate-down\n");
  EXPECT_EQ(testing_support::CompareDirections(expected.documentElement(), written->documentElement(), 100), "");
}

}  // namespace
}  // namespace trelmont
