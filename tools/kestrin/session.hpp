#pragma once
// One run of the plug-in inside kestrin: kestrin plays the notation program.
// It opens a document, creates the plug-in object, calls it as the program
// does, answers the dialogs and message boxes from the command line, and
// saves the document after an import.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/errors.hpp"

namespace kestrin {

// Exit codes.
inline constexpr int kSuccess = 0, kFailure = 1, kUsage = 2, kCancelled = 3;

struct ImportOptions {
  std::vector<std::string> files;
  std::string output;
  bool force = false;  // replace an existing output
  std::string into;
  std::string type;  // "quavrel", "musedata" or empty (from the extensions)
  std::optional<std::string> group;  // the MuseData group type; unset: the dialog's own ("score")
  std::string keep;
  int hostVersion = 0;  // the new document's host version; 0: the newest
};

struct ExportOptions {
  std::string document;
  std::string output;
  std::string type;
  std::string part;
  bool v06c = false;
  bool force = false;
};

struct RunSettings {
  bool quiet = false;
  bool verbose = false;  // the time of each phase and the log lines on standard error
};

// What a command's run wrote to the error log, told when the command ends:
// one line on standard error with the marks skipped, the values held at
// their nearest form, the other notices, whether the run was refused (an
// error), how many lines the log took, where the log is, and what the
// command read (`input`: the files named, when it read any); nothing when
// the run logged nothing. Under --verbose the lines themselves first.
class LogReport {
 public:
  LogReport(const RunSettings& settings, std::string input);
  ~LogReport();
  LogReport(const LogReport&) = delete;
  LogReport& operator=(const LogReport&) = delete;
  // `refused`: the command failed (exit 1).
  void print(std::ostream& out, bool refused) const;

 private:
  struct Line {
    trelmont::LogKind kind;
    std::string text;
  };
  std::vector<Line> lines_;
  std::string input_;
};

// Whether the import reads MuseData: --type musedata, a folder of parts, or
// without --type files that all end in .msd.
bool importsMuseData(const ImportOptions& options);

int runImport(const ImportOptions& options, const RunSettings& settings);
int runExport(const ExportOptions& options, const RunSettings& settings);
int runMenu(const std::string& document, const RunSettings& settings);
int runAbout(bool openSite, const RunSettings& settings);

}  // namespace kestrin
