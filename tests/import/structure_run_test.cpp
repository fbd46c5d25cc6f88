// A whole import run that carries a score through the measure structure
// pass: the measure records and everything the pass writes beside them,
// compared with a golden document file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "import/import_fixture.hpp"
#include "support/golden.hpp"

namespace trelmont {
namespace {

// The record kinds that the measure structure pass writes or removes.
const std::set<std::string> kStructureKinds = {"MeasureSpec",         "KeyFormat",        "KeyMap",
                                               "AccidentalOrder",     "AccidentalAmount", "Settings12",
                                               "Settings09",          "BackwardRepeat",   "EndingRepeat",
                                               "EndingRepeatText",    "TextRepeat",       "TextRepeatStyle",
                                               "TextRepeatStyleText", "RepeatEnclosure",  "FreezeMeasures",
                                               "MultimeasureRest",    "MeasNumberRegion"};

std::string StructureLines(const std::string& documentText) {
  std::istringstream in(documentText);
  std::string line, out;
  while (std::getline(in, line))
    if (kStructureKinds.count(line.substr(0, line.find(' ')))) out += line + "\n";
  return out;
}

class StructureRun : public test::ImportTest {};

// The score: a pickup, breaks in measures 5, 11 and 20, keys and
// times, repeats, endings, jumps and a multimeasure rest, imported into a
// 30-measure document that holds one region and an old lock.
TEST_F(StructureRun, GoldenScoreOfTwentyFourMeasures) {
  doc = host::newDocument({.measures = 30, .staves = 1});
  doc.setVersion(2004);
  host::Document extra;
  host::readDocumentText(
      "KestrinHostDocument 1\nversion 2004\n"
      "MeasNumberRegion 1 0 StartMeas=1 EndMeas=20 Base=10 Flag=4096\nFreezeMeasures 2 0 NextMeas=6\n",
      extra);
  for (const host::KindSpec& kind : host::recordKinds())
    for (const auto& [key, record] : extra.records(kind)) doc.put(kind, key, record);

  auto converter = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
  converter->FileName(test::kImportData + "/structure_24.xml");
  converter->SystemIdentifier(testing_support::kDtdDir);
  const Outcome outcome = run(*converter);
  ASSERT_FALSE(outcome.error) << outcome.error->description();
  EXPECT_TRUE(outcome.answer);
  EXPECT_TRUE(log.empty());

  const std::string golden = test::kImportData + "/structure_24.golden.txt";
  const std::string actual = StructureLines(documentFile());
  testing_support::UpdateGolden(golden, actual);
  EXPECT_EQ(actual, fileText(golden));
}

// A score's measure numbers through a whole import and export: a measure
// left uncounted between counted ones keeps every number, silently; two
// movements numbered each from 1 come back counted straight through, and
// the log names the first measure the host numbers otherwise, once for the
// score.
TEST_F(StructureRun, MeasureNumbersKeptOrNamed) {
  struct Case {
    const char* file;
    std::string numbers;  // the written measures of each part, "*" after an implicit one
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"measure_left_uncounted.xml", "1 2 X1* 3 4", {}},
      {"movements_numbered_anew.xml", "1 2 3 4 5 6",
       {"Part 1, measure 1 (the host's 4): "
        "the host shows this measure, the score's 4th, as measure 4, and counts on by one from "
        "there: the score's numbers go from 3 to 1 at its 4th measure, which the host's measure-number regions "
        "cannot follow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    doc = host::newDocument({.measures = 4, .staves = 2});
    doc.setVersion(2004);
    log.clear();
    auto converter = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
    converter->FileName(test::kImportData + "/numbers/" + c.file);
    converter->SystemIdentifier(testing_support::kDtdDir);
    const Outcome outcome = run(*converter);
    ASSERT_FALSE(outcome.error) << outcome.error->description();
    EXPECT_EQ(log, c.log);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    for (const dom::Node& part : written->selectNodes("//part")) {
      std::string numbers;
      for (const dom::Node& measure : part.selectNodes("measure"))
        numbers += (numbers.empty() ? "" : " ") + measure.getAttribute("number").value_or("") +
                   (measure.getAttribute("implicit") == "yes" ? "*" : "");
      EXPECT_EQ(numbers, c.numbers);
    }
  }
}

}  // namespace
}  // namespace trelmont
