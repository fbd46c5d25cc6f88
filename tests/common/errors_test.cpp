#include "common/errors.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "common/skipped_marks.hpp"

namespace trelmont {
namespace {

class ErrorConvention : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { lines_.push_back(line); });
  }
  void TearDown() override { ResetErrorsForTesting(); }
  std::vector<std::string> lines_;
};

// Three levels: a record-like innermost procedure meets a runtime error.
void Innermost() {
  Guard("Finale LoadMeasureSpec error ", 0x80040301, [] { rt::raiseRuntime(rt::err::Overflow); });
}
void Middle() { Guard("XmlPart Staves error ", 0x80040900, Innermost); }
void Outer() { Guard("ToXml InitializeParts error ", 0x80040A00, Middle); }

TEST_F(ErrorConvention, ForeignErrorIsLoggedOnceAndItsInnerCodeReachesTheTop) {
  try {
    Outer();
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040301));
    EXPECT_EQ(e.source(), "RarureRodoDi");
    EXPECT_EQ(e.description(), "Quavrel internal error");
  }
  EXPECT_EQ(lines_, std::vector<std::string>{"Finale LoadMeasureSpec error 6: Overflow"});
}

TEST_F(ErrorConvention, SourceThatDiffersOnlyInCaseIsForeign) {
  try {
    Guard("FormatString error ", 0x80040696, [] { rt::raise(1234, "rarurerododi", "other component"); });
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040696));
  }
  EXPECT_EQ(lines_, std::vector<std::string>{"FormatString error 1234: other component"});
}

TEST_F(ErrorConvention, LogLineEdgeCases) {
  auto raiseThrough = [](std::int32_t n, const char* d) {
    try {
      Guard("DefaultTempo error ", 0x80040700, [&] { rt::raise(n, "Other", d); });
    } catch (const rt::Error&) {
    }
  };
  raiseThrough(static_cast<std::int32_t>(0x800C0005), "The system cannot locate the resource specified.");
  raiseThrough(7, "");
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "DefaultTempo error -2146697211: The system cannot locate the resource specified.",
                        "DefaultTempo error 7: "}));
}

TEST_F(ErrorConvention, DetectedFailureAndAnswerCodes) {
  try {
    Guard("Finale FxFontNumToName error ", 0x80040454,
          [] { Fail(0x80040455, "Finale FxFontNumToName function call failed"); });
  } catch (const rt::Error& e) {
    EXPECT_TRUE(IsCode(e, static_cast<std::int32_t>(0x80040455)));
  }
  try {
    Guard("Finale LoadMeasureSpec error ", 0x80040301, [] { Answer(0x80040300); });
  } catch (const rt::Error& e) {
    EXPECT_TRUE(IsCode(e, static_cast<std::int32_t>(0x80040300)));
    EXPECT_EQ(e.description(), "Quavrel internal error");
  }
  EXPECT_EQ(lines_, std::vector<std::string>{"Finale FxFontNumToName function call failed"});
}

TEST_F(ErrorConvention, SavingFormKeepsItsCopyAndMayEndNormally) {
  const std::string dir = GuardSaving(
      "DefaultMusicDirectory error ", 0x800404F3, []() -> std::string { Fail(0x800404F1, "Getting Finale INI file name failed"); },
      [](const rt::Error& e) -> std::optional<std::string> {
        if (IsCode(e, static_cast<std::int32_t>(0x800404F1))) return std::string();
        return std::nullopt;
      });
  EXPECT_EQ(dir, "");
  EXPECT_EQ(Errors().ErrNumber, static_cast<std::int32_t>(0x800404F1));
  EXPECT_EQ(Errors().ErrSource, "RarureRodoDi");
}

TEST_F(ErrorConvention, InDevelopmentEnvironmentSwitchesNoHandlerOff) {
  EXPECT_FALSE(InDevelopmentEnvironment());
  EXPECT_FALSE(InDevelopmentEnvironment());
  Errors().InIDE = true;
  try {
    Guard("X error ", 0x80040001, [] { rt::raiseRuntime(rt::err::Subscript); });
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), 9);  // no handler: the error arrives as it came, unlogged
  }
  EXPECT_TRUE(lines_.empty());
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(ErrorConvention, LogFileStartsOnTheFirstEntryAndRetriesAFailedStart) {
  const auto dir = std::filesystem::temp_directory_path() / ("kestrin-log-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  Errors().LogFilePath = (dir / "KestrinError.log").string();
  LogError("lost: the folder does not exist yet");
  EXPECT_FALSE(Errors().LoggingStarted);
  std::filesystem::create_directories(dir);
  LogError("first");
  EXPECT_TRUE(Errors().LoggingStarted);
  LogError("second");
  const std::string text = slurp(Errors().LogFilePath);
  EXPECT_EQ(text.find("lost"), std::string::npos);
  const auto first = text.find("\tError\tfirst\r\n");
  const auto second = text.find("\tError\tsecond\r\n");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  std::filesystem::remove_all(dir);
}

// A line says what it is: a failure, a mark left out or a remark; the run
// counts the marks, the held values and the lines that reached the file.
// The line naming the run, which a host that runs one command a process
// gives, comes first, once, and is neither counted nor heard.
TEST_F(ErrorConvention, EachLineNamesItsKindAndTheRunCountsThem) {
  const auto dir = std::filesystem::temp_directory_path() / ("kestrin-kinds-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::pair<LogKind, std::string>> heard;
  SetErrorLogKindObserver([&](LogKind kind, const std::string& line) { heard.emplace_back(kind, line); });
  LogLine(LogKind::Notice, "before the path: on standard error only");
  Errors().LogFilePath = (dir / "KestrinError.log").string();
  Errors().RunHeading = "kestrin import score.xml -o score.doc";
  LogError("refused");
  SkipMark({"1", "2", "slur"}, "its number is no number");
  HoldMark({"1", "3", {}}, "the tempo 66.5 is held as 66");
  LogLine(LogKind::Notice, "score.xml: its definitions are read offline");
  const std::string text = slurp(Errors().LogFilePath);
  for (const char* line :
       {"\tError\trefused\r\n", "\tWarning\tSkipped slur in part 1, measure 2: its number is no number\r\n",
        "\tNotice\tPart 1, measure 3: the tempo 66.5 is held as 66\r\n",
        "\tNotice\tscore.xml: its definitions are read offline\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("before the path"), std::string::npos);
  const std::size_t heading = text.find("\tRun\tkestrin import score.xml -o score.doc\r\n");
  EXPECT_LT(heading, text.find("\tError\trefused"));
  EXPECT_EQ(text.find("\tRun\t", heading + 1), std::string::npos);
  EXPECT_EQ(Errors().SkippedMarks, 1);
  EXPECT_EQ(Errors().HeldValues, 1);
  EXPECT_EQ(Errors().LinesLogged, 4);
  EXPECT_EQ(Errors().ErrorLines, 1);
  EXPECT_EQ(Errors().NoticeLines, 2);
  ASSERT_EQ(heard.size(), 5u);
  EXPECT_EQ(heard[1].first, LogKind::Error);
  EXPECT_EQ(heard[2].first, LogKind::Warning);
  EXPECT_EQ(heard[3].first, LogKind::Notice);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trelmont
