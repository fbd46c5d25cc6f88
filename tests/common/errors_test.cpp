#include "common/errors.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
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

// Lines of a log file, each without its CR LF; the stamp and the kind of
// each split off (a line without both is kept whole as its text).
struct Entry {
  std::string stamp, kind, text;
};
std::vector<Entry> entries(const std::string& text) {
  std::vector<Entry> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::size_t tab = line.find('\t'), second = tab == std::string::npos ? tab : line.find('\t', tab + 1);
    if (second == std::string::npos) lines.push_back({"", "", line});
    else lines.push_back({line.substr(0, tab), line.substr(tab + 1, second - tab - 1), line.substr(second + 1)});
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

// Every entry is one line: a file name holding a line break (or a tab, or
// a control character a terminal obeys) is escaped in the entry as in the
// line naming the run; a line another writer left unfinished does not take
// the next entry in.
TEST_F(ErrorConvention, EveryEntryIsOneLine) {
  const auto dir = std::filesystem::temp_directory_path() / ("kestrin-one-line-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Errors().LogFilePath = (dir / "KestrinError.log").string();
  {
    std::ofstream(Errors().LogFilePath, std::ios::binary) << "2026-01-01 00:00:00\tNotice\tcut short";
  }
  Errors().RunHeading = "kestrin import 'a\nb.md' -o x.doc";
  LogLine(LogKind::Notice, "Line 3 of MuseData file a\nb.md: read\r\nover\tit \x1B[2J");
  LogError("Error while importing:\r\nthe cause");
  const std::vector<Entry> lines = entries(slurp(Errors().LogFilePath));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "cut short");
  EXPECT_EQ(lines[1].kind, "Run");
  EXPECT_EQ(lines[1].text, "kestrin import 'a\\x0Ab.md' -o x.doc");
  EXPECT_EQ(lines[2].kind, "Notice");
  EXPECT_EQ(lines[2].text, "Line 3 of MuseData file a\\x0Ab.md: read\\x0D\\x0Aover\\x09it \\x1B[2J");
  EXPECT_EQ(lines[3].text, "Error while importing:\\x0D\\x0Athe cause");
  for (const Entry& e : std::vector<Entry>(lines.begin() + 1, lines.end())) EXPECT_EQ(e.stamp.size(), 19u) << e.text;
  // The observers hear the text as it was given.
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0], "Line 3 of MuseData file a\nb.md: read\r\nover\tit \x1B[2J");
  std::filesystem::remove_all(dir);
}

// A line another run wrote between two of this run's lines (it appended
// to the log meanwhile) is followed by this run's heading again, so that
// each line tells its run; none is counted.
TEST_F(ErrorConvention, TheRunIsNamedAgainAfterAnotherRunsLines) {
  const auto dir = std::filesystem::temp_directory_path() / ("kestrin-again-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Errors().LogFilePath = (dir / "KestrinError.log").string();
  Errors().RunHeading = "kestrin import a.xml -o a.doc";
  LogError("first");
  LogError("second");
  {
    std::ofstream(Errors().LogFilePath, std::ios::binary | std::ios::app)
        << "2026-01-01 00:00:00\tRun\tkestrin import b.xml -o b.doc\r\n2026-01-01 00:00:00\tError\tof b\r\n";
  }
  LogError("third");
  std::vector<std::string> seen;
  for (const Entry& e : entries(slurp(Errors().LogFilePath))) seen.push_back(e.kind + ": " + e.text);
  EXPECT_EQ(seen, (std::vector<std::string>{"Run: kestrin import a.xml -o a.doc", "Error: first", "Error: second",
                                            "Run: kestrin import b.xml -o b.doc", "Error: of b",
                                            "Run: kestrin import a.xml -o a.doc", "Error: third"}));
  EXPECT_EQ(Errors().LinesLogged, 3);
  std::filesystem::remove_all(dir);
}

// Runs that write to one log at once (processes of their own, started
// together): every line follows the line naming its own run, and no line
// is lost or broken.
TEST_F(ErrorConvention, RunsWritingAtOnceEachFollowTheirHeading) {
  const auto dir = std::filesystem::temp_directory_path() / ("kestrin-at-once-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Errors().LogFilePath = (dir / "KestrinError.log").string();
  constexpr int kRuns = 4, kLines = 200;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int run = 0; run < kRuns; ++run) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char go;
      if (::read(start[0], &go, 1) < 0) ::_exit(2);
      Errors().RunHeading = "run " + std::to_string(run);
      for (int line = 0; line < kLines; ++line)
        LogLine(LogKind::Notice, "run " + std::to_string(run) + " line " + std::to_string(line));
      ::_exit(Errors().LinesLogged == kLines ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);  // all of them at once
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string run;
  std::vector<int> next(kRuns, 0);
  for (const Entry& e : entries(slurp(Errors().LogFilePath))) {
    ASSERT_EQ(e.stamp.size(), 19u) << e.text;
    if (e.kind == "Run") {
      run = e.text;
      continue;
    }
    const std::size_t at = e.text.find(" line ");
    ASSERT_NE(at, std::string::npos) << e.text;
    EXPECT_EQ(e.text.substr(0, at), run) << "a line after another run's heading";
    const int n = std::stoi(e.text.substr(4, at - 4));
    EXPECT_EQ(std::stoi(e.text.substr(at + 6)), next[n]++);
  }
  EXPECT_EQ(next, std::vector<int>(kRuns, kLines));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trelmont
