#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"

namespace trelmont {
namespace {

class PartLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { lines.push_back(line); });
  }
  void TearDown() override { ResetErrorsForTesting(); }
  std::vector<std::string> lines;
};

ManyMarks Dynamics() {
  return Many(
      [](long n) {
        return "the part's " + std::to_string(n) + " text dynamics have no sign in the music font and are kept as text";
      },
      {});
}
void TextDynamics(const std::string& measure, const std::string& text) {
  ManyMarks many = Dynamics();
  many.Value = "\"" + text + "\"";
  HoldMark({"1", measure, {}}, "the dynamics " + many.Value + " have no sign in the music font and are kept as text",
           many);
}
void StopWithoutStart(const std::string& part, const std::string& measure) {
  SkipMark({part, measure, "slur"}, "its stop has no start");
}

// A part's lines fold by kind: one mark says today's line; many say, at the
// first measure, the count, the values in the order met and the measures
// (up to five; past five the first four and how many more); two kinds at
// one measure keep the order first met, and the lines stand in the order
// of their first measures.
TEST_F(PartLinesTest, EachKindIsSaidOnceAPartWithItsCountValuesAndMeasures) {
  const std::string dynamics = "the part's {} text dynamics have no sign in the music font and are kept as text";
  auto counted = [&](int n) {
    std::string words = dynamics;
    return words.replace(words.find("{}"), 2, std::to_string(n));
  };
  struct Case {
    const char* name;
    std::function<void(PartLines&)> marks;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"a group of one says the line for one",
       [](PartLines& part) {
         part.At(3);
         TextDynamics("3", "sf");
       },
       {"Part 1, measure 3: the dynamics \"sf\" have no sign in the music font and are kept as text"}},
      {"values with their counts, in the order met; one measure names no list",
       [](PartLines& part) {
         part.At(2);
         TextDynamics("2", "poco f");
         TextDynamics("2", "sf");
         TextDynamics("2", "poco f");
       },
       {"Part 1, measure 2: " + counted(3) + ": \"poco f\" 2, \"sf\" 1"}},
      {"five measures listed whole, more than five as four and the rest",
       [](PartLines& part) {
         for (int m : {3, 5, 9, 12, 14}) {
           part.At(m);
           StopWithoutStart("1", std::to_string(m));
         }
         for (int m = 20; m < 26; ++m) {
           part.At(m);
           TextDynamics(std::to_string(m), m % 2 ? "dim." : "sf");
         }
       },
       {"Skipped slur in part 1, measure 3: its stop has no start (5 times in the part); measures 3, 5, 9, 12 and "
        "14",
        "Part 1, measure 20: " + counted(6) + ": \"sf\" 3, \"dim.\" 3; measures 20, 21, 22, 23 and 2 more"}},
      {"more than five values: the first five and how many others",
       [](PartLines& part) {
         part.At(1);
         for (const char* text : {"a", "b", "c", "d", "e", "f", "g"}) TextDynamics("1", text);
       },
       {"Part 1, measure 1: " + counted(7) + ": \"a\" 1, \"b\" 1, \"c\" 1, \"d\" 1, \"e\" 1 and 2 others"}},
      {"six values: all six, never \"and one other\"",
       [](PartLines& part) {
         part.At(1);
         for (const char* text : {"a", "b", "c", "d", "e", "f"}) TextDynamics("1", text);
       },
       {"Part 1, measure 1: " + counted(6) + ": \"a\" 1, \"b\" 1, \"c\" 1, \"d\" 1, \"e\" 1, \"f\" 1"}},
      {"two kinds at one measure in the order first met, by first measure; another part's line at once",
       [](PartLines& part) {
         part.At(4);
         StopWithoutStart("1", "4");
         FoldMarks(LogKind::Warning, "tremolo", {"1", "2", "tremolo"}, 2, 1,
                   [](long n) { return n == 1 ? std::string("the part's one tremolo is left out") : "tremolos"; });
         TextDynamics("4", "sf");
         StopWithoutStart("2", "4");
         part.At(5);
         StopWithoutStart("1", "5");
       },
       {"Skipped slur in part 2, measure 4: its stop has no start",
        "Skipped tremolo in part 1, measure 2: the part's one tremolo is left out",
        "Skipped slur in part 1, measure 4: its stop has no start (2 times in the part); measures 4 and 5",
        "Part 1, measure 4: the dynamics \"sf\" have no sign in the music font and are kept as text"}},
      {"a line outside the measures is said at once",
       [](PartLines&) { SkipMark({"1", {}, "score-instrument"}, "the part plays only its first instrument"); },
       {"Skipped score-instrument in part 1: the part plays only its first instrument"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    {
      PartLines part("1");
      c.marks(part);
    }
    EXPECT_EQ(lines, c.said);
  }
}

// The summary counts every mark, the lines written only those said; an
// error that ends the part says what was gathered so far.
TEST_F(PartLinesTest, TheSummaryCountsEveryMarkAndAnErrorEndingThePartSaysItsLines) {
  try {
    PartLines part("1");
    part.At(1);
    StopWithoutStart("1", "1");
    TextDynamics("1", "sf");
    part.At(2);
    StopWithoutStart("1", "2");
    TextDynamics("1", "sf");
    EXPECT_TRUE(lines.empty());
    throw std::runtime_error("the part's loading fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Skipped slur in part 1, measure 1: its stop has no start (2 times in the part); measures 1 and "
                       "2",
                       "Part 1, measure 1: the part's 2 text dynamics have no sign in the music font and are kept as "
                       "text: \"sf\" 2"}));
  EXPECT_EQ(Errors().SkippedMarks, 2);
  EXPECT_EQ(Errors().HeldValues, 2);
  // What is gathered for a part not open (a text repeat read before the
  // part's measures) waits for it, or for the run's end.
  lines.clear();
  FoldMarks(LogKind::Notice, "characters", {"2", "7", {}}, 7, 1, [](long) { return std::string("held"); });
  EXPECT_TRUE(lines.empty());
  SayPartLines();
  EXPECT_EQ(lines, (std::vector<std::string>{"Part 2, measure 7: held"}));
}

}  // namespace
}  // namespace trelmont
