#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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
// first measure, the count, every value in the order met and every measure
// in the order of the music (three or more that follow one another as a
// range; a number that comes again named again); two kinds at one measure
// keep the order first met, and the lines stand in the order of their first
// measures, also a line said late about an earlier measure.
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
      {"every measure named, three or more that follow one another as a range, two as two",
       [](PartLines& part) {
         for (int m : {3, 5, 9, 12, 14}) {
           part.At(m);
           StopWithoutStart("1", std::to_string(m));
         }
         for (int m = 20; m < 26; ++m) {
           part.At(m);
           TextDynamics(std::to_string(m), m % 2 ? "dim." : "sf");
         }
         for (int m : {30, 31, 33, 34, 35, 36, 40}) {
           part.At(m);
           SkipMark({"1", std::to_string(m), "notehead"}, "no notehead");
         }
       },
       {"Skipped slur in part 1, measure 3: its stop has no start (5 times in the part); measures 3, 5, 9, 12 and "
        "14",
        "Part 1, measure 20: " + counted(6) + ": \"sf\" 3, \"dim.\" 3; measures 20-25",
        "Skipped notehead in part 1, measure 30: no notehead (7 times in the part); measures 30, 31, 33-36 and 40"}},
      {"a number that comes again in a later measure is named again; a number with letters is no range",
       [](PartLines& part) {
         const char* numbers[] = {"1", "2", "3", "1", "2", "3", "4", "12", "12a", "13"};
         std::int32_t host = 0;
         for (const char* m : numbers) {
           part.At(++host);
           StopWithoutStart("1", m);
         }
       },
       {"Skipped slur in part 1, measure 1: its stop has no start (10 times in the part); measures 1-3, 1-4, 12, "
        "12a and 13"}},
      {"the numbers that follow one another in the file but not in the host are no range",
       [](PartLines& part) {
         for (std::int32_t host : {1, 2, 4}) {
           part.At(host);
           StopWithoutStart("1", std::to_string(host == 4 ? 3 : host));
         }
       },
       {"Skipped slur in part 1, measure 1: its stop has no start (3 times in the part); measures 1, 2 and 3"}},
      {"every value with its count; a value that is no quoted text has its count in brackets",
       [](PartLines& part) {
         part.At(1);
         for (const char* text : {"a", "b", "c", "d", "e", "f", "g", "a"}) TextDynamics("1", text);
         for (const char* size : {"75", "75", "60"})
           SkipMark({"1", "1", "staff-size"}, std::string("the staff's ") + size + " percent is left out",
                    Many([](long n) { return "the part's " + std::to_string(n) + " staff sizes are left out"; },
                         std::string(size) + " percent"));
       },
       {"Part 1, measure 1: " + counted(8) +
            ": \"a\" 2, \"b\" 1, \"c\" 1, \"d\" 1, \"e\" 1, \"f\" 1, \"g\" 1",
        "Skipped staff-size in part 1, measure 1: the part's 3 staff sizes are left out: 75 percent (2), 60 percent "
        "(1)"}},
      {"a line said when a shape ends, of the measure it began in, stands at that measure",
       [](PartLines& part) {
         part.At(7);
         StopWithoutStart("1", "7");
         part.At(28);
         StopWithoutStart("1", "28");
         SkipMark({"1", "3", "wedge", 3}, "its start has no stop");
       },
       {"Skipped wedge in part 1, measure 3: its start has no stop",
        "Skipped slur in part 1, measure 7: its stop has no start (2 times in the part); measures 7 and 28"}},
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

// Where the host shows a place at another number than the score's (a later
// movement that counts from 1 again, in a document that counts on; a
// pickup the host counts), the place names the host's number too: in the
// list of measures and at the line's own first place. A run is a range only
// where the host's numbers follow one another too, and names the host's
// range. Where the two agree, the host leaves the measure uncounted, or no
// number is told (the export), the places read as before. Values that hold
// commas of their own stand apart by semicolons.
TEST_F(PartLinesTest, PlacesNameTheHostsNumberWhereItShowsAnother) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::int32_t>> shown;  // by host measure, from 1
    std::vector<std::pair<std::int32_t, std::string>> marks;  // host measure and the score's number
    std::vector<std::string> said;
  };
  const std::string slur = "Skipped slur in part 1, measure ";
  const Case cases[] = {
      {"three movements, a mark in each second measure",
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       {{2, "2"}, {5, "2"}, {8, "2"}},
       {slur + "2: its stop has no start (3 times in the part); measures 2, 2 (the host's 5) and 2 (the host's 8)"}},
      {"the line's first place in a later movement",
       {1, 2, 3, 4, 5, 6},
       {{4, "1"}, {6, "3"}},
       {slur + "1 (the host's 4): its stop has no start (2 times in the part); measures 1 (the host's 4) and 3 (the "
               "host's 6)"}},
      {"a line of one mark names the host's number at its place", {1, 2, 3, 4}, {{4, "1"}},
       {slur + "1 (the host's 4): its stop has no start"}},
      {"a run in a later movement is a range with the host's range",
       {1, 2, 3, 4, 5, 6, 7},
       {{1, "1"}, {2, "2"}, {3, "3"}, {4, "1"}, {5, "2"}, {6, "3"}, {7, "4"}},
       {slur + "1: its stop has no start (7 times in the part); measures 1-3 and 1-4 (the host's 4-7)"}},
      {"a run whose host numbers jump is two ranges",
       {1, 2, 3, 4, 5, 6, 7, 20, 21, 22},
       {{5, "5"}, {6, "6"}, {7, "7"}, {8, "8"}, {9, "9"}, {10, "10"}},
       {slur + "5: its stop has no start (6 times in the part); measures 5-7 and 8-10 (the host's 20-22)"}},
      {"two places whose host numbers do not follow are no range",
       {1, 2, 3, 4, 9, 10},
       {{3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}},
       {slur + "3: its stop has no start (4 times in the part); measures 3, 4, 5 (the host's 9) and 6 (the host's "
               "10)"}},
      {"a pickup the host leaves uncounted, then numbers as the score",
       {std::nullopt, 1, 2, 3},
       {{1, "0"}, {2, "1"}, {3, "2"}},
       {slur + "0: its stop has no start (3 times in the part); measures 0-2"}},
      {"a pickup the host counts, and every measure after it",
       {1, 2, 3, 4},
       {{1, "0"}, {2, "1"}, {3, "2"}},
       {slur + "0 (the host's 1): its stop has no start (3 times in the part); measures 0-2 (the host's 1-3)"}},
      {"a number with letters, and one past the measures told",
       {1, 2, 3},
       {{2, "1a"}, {3, "2"}, {4, "4"}},
       {slur + "1a (the host's 2): its stop has no start (3 times in the part); measures 1a (the host's 2), 2 (the "
               "host's 3) and 4"}},
      {"no numbers told: the score's own, as before",
       {},
       {{1, "1"}, {2, "2"}, {3, "3"}, {4, "1"}, {5, "2"}},
       {slur + "1: its stop has no start (5 times in the part); measures 1-3, 1 and 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    {
      PartLines pass{PartLines::EveryPart{}};
      for (std::size_t m = 0; m < c.shown.size(); ++m) {
        pass.At(static_cast<std::int32_t>(m + 1));
        pass.Shows(c.shown[m]);
      }
    }
    {
      PartLines part("1");
      for (const auto& [host, number] : c.marks) {
        part.At(host);
        StopWithoutStart("1", number);
      }
    }
    EXPECT_EQ(lines, c.said);
    SayPartLines();
  }
  // The numbers are the run's: once it has ended, the places read as the
  // score gives them.
  lines.clear();
  {
    PartLines part("1");
    part.At(4);
    StopWithoutStart("1", "1");
  }
  EXPECT_EQ(lines, (std::vector<std::string>{slur + "1: its stop has no start"}));

  // Values that hold commas of their own stand apart by semicolons; others
  // keep the comma.
  const auto tuplets = Many([](long n) { return "the part's " + std::to_string(n) + " rests keep their time"; });
  lines.clear();
  {
    PartLines part("1");
    part.At(2);
    for (const char* value : {"rest eighth, duration 1 at 3, held as a tuplet 3:2 of its own",
                              "rest eighth, duration 2 at 3, held as a tuplet 3:4 of its own",
                              "rest eighth, duration 1 at 3, held as a tuplet 3:2 of its own"}) {
      ManyMarks many = tuplets;
      many.Value = value;
      HoldMark({"1", "2", {}}, "the " + many.Value + " keeps its time", many);
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Part 1, measure 2: the part's 3 rests keep their time: rest eighth, duration 1 at 3, held as "
                       "a tuplet 3:2 of its own (2); rest eighth, duration 2 at 3, held as a tuplet 3:4 of its own "
                       "(1)"}));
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
    TextDynamics("2", "sf");
    EXPECT_TRUE(lines.empty());
    throw std::runtime_error("the part's loading fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Skipped slur in part 1, measure 1: its stop has no start (2 times in the part); measures 1 and "
                       "2",
                       "Part 1, measure 1: the part's 2 text dynamics have no sign in the music font and are kept as "
                       "text: \"sf\" 2; measures 1 and 2"}));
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

// The score's measure pass names marks of every part before any part is
// converted: they wait for their part's own lines and fold with them; a
// line outside the measures is said at once. The summary counts each text a
// counted notice names.
TEST_F(PartLinesTest, TheMeasurePassesLinesFoldWithTheirPartsOwn) {
  {
    PartLines pass{PartLines::EveryPart{}};
    pass.At(2);
    StopWithoutStart("1", "2");
    StopWithoutStart("2", "2");
    SkipMark({"1", {}, "score-instrument"}, "the part plays only its first instrument");
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Skipped score-instrument in part 1: the part plays only its first "
                                             "instrument"}));
  lines.clear();
  {
    PartLines part("1");
    part.At(1);
    StopWithoutStart("1", "1");
    part.At(3);
    StopWithoutStart("1", "3");
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Skipped slur in part 1, measure 1: its stop has no start (3 times in "
                                             "the part); measures 1-3"}));
  lines.clear();
  const std::int64_t held = Errors().HeldValues;
  FoldMarks(LogKind::Notice, "characters", {"2", "4", {}}, 4, 3,
            [](long n) { return "the part's " + std::to_string(n) + " texts are held with \"?\""; });
  EXPECT_EQ(Errors().HeldValues, held + 3);
  SayPartLines();
  EXPECT_EQ(lines, (std::vector<std::string>{"Skipped slur in part 2, measure 2: its stop has no start",
                                             "Part 2, measure 4: the part's 3 texts are held with \"?\""}));
}

}  // namespace
}  // namespace trelmont
