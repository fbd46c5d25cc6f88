// What the import accepts, the export writes back. Each score under
// tests/data/odd is an input that is valid but odd (a value at the edge of
// what the host holds, a mark the converters cannot use, a part list that
// does not match the parts). Each either imports and then exports, as a
// score that passes our definitions in full and as a MuseData part of each
// of its parts, or is refused with a message that says why.
//
// The fixture says what it expects, in comments of its own:
//   <!-- expect: refused: TEXT -->   the import fails and the message the
//                                     user sees holds TEXT
//   <!-- expect: log: W1 | W2 ... --> one line of the error log names every
//                                     word (a mark skipped, a value clamped)
//   <!-- expect: warning: ... -->     the same, and that line is a warning (a
//   <!-- expect: notice: ... -->      mark left out) or a notice (a mark or
//                                     value held in its nearest form)
// A fixture without "refused" must import, and logs no error (an error is
// a score refused). A MuseData part (.md) is imported as MuseData and says
// the same on comment lines ("@ expect: log: ...").
//
// The round-trip test leaves this folder out: these inputs lose something
// by design (a clamped value, a skipped mark) and say so in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "export/to_xml.hpp"
#include "import/import_fixture.hpp"

namespace trelmont {
namespace {

namespace fs = std::filesystem;

const std::string kOdd = std::string(KESTRIN_TEST_DATA) + "/odd";

// Words one log line names, and the line's kind where the fixture says it.
struct Logged {
  std::vector<std::string> words;
  std::optional<LogKind> kind;
};

struct OddScore {
  std::string name;                    // the file's name under tests/data/odd
  std::optional<std::string> refused;  // the text the refusal's message holds
  std::vector<Logged> logs;
};

void PrintTo(const OddScore& score, std::ostream* out) { *out << score.name; }

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsMuseData(const fs::path& file) { return file.extension() == ".md"; }

OddScore Read(const fs::path& file) {
  OddScore score{file.filename().string(), std::nullopt, {}};
  const std::string text = test::ImportTest::fileText(file.string());
  const std::regex expect(IsMuseData(file) ? R"((?:^|\n)@\s*expect:\s*(refused|log|warning|notice):(.*))"
                                           : R"(<!--\s*expect:\s*(refused|log|warning|notice):([\s\S]*?)-->)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expect); it != std::sregex_iterator(); ++it) {
    const std::string what = Trim((*it)[2].str());
    if ((*it)[1] == "refused") {
      score.refused = what;
      continue;
    }
    std::vector<std::string> words;
    std::size_t from = 0;
    for (std::size_t bar; (bar = what.find('|', from)) != std::string::npos; from = bar + 1)
      words.push_back(Trim(what.substr(from, bar - from)));
    words.push_back(Trim(what.substr(from)));
    const std::optional<LogKind> kind = (*it)[1] == "warning"  ? std::optional(LogKind::Warning)
                                        : (*it)[1] == "notice" ? std::optional(LogKind::Notice)
                                                               : std::nullopt;
    score.logs.push_back({std::move(words), kind});
  }
  return score;
}

std::vector<OddScore> Fixtures() {
  std::vector<OddScore> scores;
  if (!fs::is_directory(kOdd)) return scores;
  for (const fs::directory_entry& e : fs::directory_iterator(kOdd))
    if (e.is_regular_file() && (e.path().extension() == ".xml" || IsMuseData(e.path())))
      scores.push_back(Read(e.path()));
  std::sort(scores.begin(), scores.end(), [](const OddScore& a, const OddScore& b) { return a.name < b.name; });
  return scores;
}

class OddImport : public test::ImportTest {
 public:
  // Imports the fixture of that name: a score, or a MuseData part.
  Outcome importFixture(const std::string& name) {
    if (!IsMuseData(name)) return load(fileText(kOdd + "/" + name));
    FromXml importer(std::make_unique<importing::Steps>(), test::FixedToday);
    importer.FileName(kOdd + "/" + name);
    importer.FileType(1);
    importer.SystemIdentifier(testing_support::kDtdDir);
    return run(importer);
  }
};

class OddScores : public OddImport, public ::testing::WithParamInterface<OddScore> {
 public:
  // The error's description and every message box the run showed.
  std::string shown(const Outcome& o) const {
    std::string text = o.error ? o.error->description() + "\n" : "";
    for (const rt::MessageBoxCall& call : boxes->calls()) text += call.text + "\n";
    return text;
  }
  // Exports the document as `file` (a score, or MuseData part `part`); the
  // error, or "" when it wrote.
  std::string exportAs(const std::string& file, std::int32_t type, std::int32_t part = 0) {
    ToXml exporter;
    exporter.FileName(scratch.file(file));
    exporter.FileType(type);
    exporter.MuseDataPartNumber(part);
    exporter.SystemIdentifier(testing_support::kDtdDir);
    try {
      exporter.Invoke(0, 0);  // answers false on every way out; a failure raises
    } catch (const rt::Error& e) {
      return e.description();
    }
    return {};
  }
};

TEST_P(OddScores, ImportsAndExportsOrIsRefusedWithItsReason) {
  const OddScore& score = GetParam();
  doc = host::newDocument();
  const Outcome imported = importFixture(score.name);
  if (score.refused) {
    EXPECT_TRUE(imported.error || !imported.answer) << "imported, but expected the refusal: " << *score.refused;
    EXPECT_NE(shown(imported).find(*score.refused), std::string::npos)
        << "the refusal does not say \"" << *score.refused << "\"; shown:\n" << shown(imported);
    return;
  }
  ASSERT_FALSE(imported.error) << imported.error->description();
  ASSERT_TRUE(imported.answer) << shown(imported);
  // An error is a score refused: one that imports logs none, whatever it
  // holds in another form or leaves out.
  for (const auto& [line, kind] : logKinds) EXPECT_NE(kind, LogKind::Error) << line;
  for (const Logged& expected : score.logs) {
    const auto line = std::find_if(log.begin(), log.end(), [&](const std::string& l) {
      return test::LogNames({l}, expected.words);
    });
    if (line == log.end()) {
      ADD_FAILURE() << "no log line names all of the expected words; log:\n" << test::LogText(log);
    } else if (expected.kind) {
      EXPECT_EQ(logKinds.at(*line), *expected.kind) << *line;
    }
  }

  ASSERT_EQ(exportAs("round.xml", mftQuavrel), "");
  dom::Document written = dom::Document::create();
  ASSERT_TRUE(written.load(scratch.file("round.xml"))) << written.parseError().reason;
  EXPECT_EQ(testing_support::importLoadError(written), "");
  EXPECT_EQ(testing_support::fullCheckError(written), "");
  const long parts = written.documentElement().selectNodes("part").length();
  for (long p = 1; p <= parts; ++p)
    EXPECT_EQ(exportAs("round" + std::to_string(p) + ".md", mftMuseData, static_cast<std::int32_t>(p)), "")
        << "MuseData part " << p;
}

// What the host cannot hold costs the mark, never a note: each fixture's
// notes as the written score holds them, in order, a chord's later notes
// marked "+", measures apart by " / " (a rest is no note).
TEST_F(OddImport, EveryNoteComesBackWhereAMarkIsLeftOut) {
  struct Case {
    const char* fixture;
    const char* notes;
  };
  const Case cases[] = {
      {"measure_number_past_16_bits.xml", "C4 / D4"},
      {"note_octave_past_16_bits.xml", "C9 / D4"},
      {"note_octave_not_a_number.xml", "C4 / D4"},
      {"note_alter_past_16_bits.xml", "G#9 / D4"},
      {"note_alter_not_a_number.xml", "C4 / D4"},
      {"clef_line_past_16_bits.xml", "C4 / D4"},
      {"time_beats_empty.xml", "C4 / D4"},
      {"time_composite_past_16_bits.xml", "C4 / D4"},
      {"divisions_of_the_largest_32_bit_value.xml", "C4 / D4"},
      {"staves_past_16_bits.xml", "C4 C3 / D4"},
      {"transpose_chromatic_past_16_bits.xml", "C4 / D4"},
      {"key_alter_past_16_bits.xml", "C4 / F#4"},
      {"chord_root_alter_past_16_bits.xml", "C4 / D4"},
      {"chord_note_first_in_measure.xml", "E4 / C4 +E4 G4"},
      {"chord_note_on_a_rest.xml", "E4 / G4 D4"},
      {"chord_tone_after_measure.md", "C4 / E4 / G4"},
      {"chord_tone_after_rest.md", "E4 / G4"},
      {"note_on_staff_written_02.xml", "C4 / D3 / E3"},
      {"note_of_a_voice_kept_on_another_staff.xml", "A4 E3"},
      {"durations_past_32_bits_once_times_1024.xml", "C5 / C5 D5 E5 F5 G5 A5 B5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    doc = host::newDocument();
    const Outcome imported = importFixture(c.fixture);
    ASSERT_FALSE(imported.error) << imported.error->description();
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    std::string notes;
    int measure = 0;
    for (const testing_support::ScoreNote& note : testing_support::ScoreNotes(written->documentElement())) {
      if (note.pitch.rfind("rest", 0) == 0) continue;
      if (!notes.empty()) notes += note.measure != measure ? " / " : " ";
      measure = note.measure;
      notes += (note.chord ? "+" : "") + note.pitch;
    }
    EXPECT_EQ(notes, c.notes);
  }
}

// A measure that opens with a chord note holds it as a note of its own:
// nothing is left out, so the log's lines are notices and count as values
// held.
TEST_F(OddImport, AChordNoteOpeningAMeasureIsAValueHeld) {
  doc = host::newDocument();
  const Outcome imported = importFixture("chord_note_first_in_measure.xml");
  ASSERT_FALSE(imported.error) << imported.error->description();
  EXPECT_EQ(Errors().HeldValues, 2);
  EXPECT_EQ(Errors().SkippedMarks, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OddScores, ::testing::ValuesIn(Fixtures()),
                         [](const ::testing::TestParamInfo<OddScore>& p) {
                           std::string name = fs::path(p.param.name).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OddScores);

}  // namespace
}  // namespace trelmont
