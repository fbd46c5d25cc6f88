// A note past a double sharp or flat keeps its pitch through import and
// export, as a score and as MuseData. A given alter is spelled anew by the
// import; a key past 14 sharps or flats spells notes so on the way out, and
// then the MuseData part holds them respelt, with a log line naming the part
// and measure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/dom.hpp"
#include "export/to_xml.hpp"
#include "import/import_fixture.hpp"
#include "musedata/musedata.hpp"

namespace trelmont {
namespace {

const std::string kOdd = std::string(KESTRIN_TEST_DATA) + "/odd/";

// Half steps above C0 of every pitched note, in document order.
std::vector<int> Pitches(const dom::Document& score) {
  constexpr int kHalfSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
  std::vector<int> out;
  for (const dom::Node& pitch : score.documentElement().selectNodes("//note/pitch")) {
    const dom::Node alter = pitch.selectSingleNode("alter");
    out.push_back(12 * std::stoi(pitch.selectSingleNode("octave").text()) +
                  kHalfSteps[pitch.selectSingleNode("step").text()[0] - 'A'] + (alter ? std::stoi(alter.text()) : 0));
  }
  return out;
}

class RespeltPitches : public test::ImportTest {};

TEST_F(RespeltPitches, MuseDataKeepsThePitchOfATripleAccidental) {
  struct Case {
    const char* fixture;
    std::vector<int> pitches;            // as imported and written back, score and MuseData
    std::vector<std::string> importLog;  // words of one import log line
    std::vector<std::string> museLog;    // words of one log line of the MuseData export
    // A change of the imported document's file form (from, to), or none.
    std::pair<std::string, std::string> edit = {};
  };
  const Case cases[] = {
      // C4, F triple sharp 4 (G sharp), E triple flat 5 (D flat).
      {"chord_of_triple_accidentals.xml", {48, 56, 61}, {"Part 1, measure 1", "alter 3 of F", "past a double"}, {}},
      {"note_triple_flat.xml", {57, 62}, {"Part 1, measure 1", "alter -3 of C", "past a double"}, {}},
      {"note_triple_sharp.xml", {62}, {"Part 1, measure 1", "alter 3 of B", "past a double"}, {}},
      // F sharp 4, C sharp 5, G sharp 4, D sharp 5 under a transposition
      // whose word, as imports before wrote it, holds the augmented second's
      // nearest key (a minor third, 3 fifths; the import now writes it as
      // spelled, -9): written back in 18 sharps, each a triple sharp in the
      // score.
      {"augmented_second_in_six_sharps.xml",
       {54, 61, 56, 63},
       {},
       {"Part 1, measure 1", "past a double sharp or flat are written to MuseData as the same pitch",
        "F alter 3 octave 4 as G#4 (1)"},
       {"Transposition=4087", "Transposition=3971"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    doc = host::newDocument();
    log.clear();
    const Outcome imported = load(fileText(kOdd + c.fixture));
    ASSERT_FALSE(imported.error) << imported.error->description();
    ASSERT_TRUE(imported.answer);
    if (!c.importLog.empty()) {
      EXPECT_TRUE(test::LogNames(log, c.importLog)) << test::LogText(log);
    }
    if (!c.edit.first.empty()) editDocument(c.edit.first, c.edit.second);

    const std::optional<dom::Document> score = exportAgain();
    ASSERT_TRUE(score);
    EXPECT_EQ(Pitches(*score), c.pitches);

    log.clear();
    ASSERT_EQ(exportFirstPartAsMuseData(), "");
    if (!c.museLog.empty()) {
      EXPECT_TRUE(test::LogNames(log, c.museLog)) << test::LogText(log);
    }

    vannoway::MuseData back;
    ASSERT_TRUE(back.Load(scratch.file("part.md")));
    EXPECT_EQ(Pitches(*back.XML()), c.pitches);
  }
}

}  // namespace
}  // namespace trelmont
