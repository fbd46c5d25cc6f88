#pragma once
// One run of the plug-in inside kestrin: kestrin plays the notation program.
// It opens a document, creates the plug-in object, calls it as the program
// does, answers the dialogs and message boxes from the command line, and
// saves the document after an import.
#include <string>
#include <vector>

namespace kestrin {

// Exit codes.
inline constexpr int kSuccess = 0, kFailure = 1, kUsage = 2, kCancelled = 3;

struct ImportOptions {
  std::vector<std::string> files;
  std::string output;
  bool force = false;  // replace an existing output
  std::string into;
  std::string type;  // "quavrel", "musedata" or empty (from the extensions)
  std::string group = "score";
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
  bool verbose = false;  // the time of each phase on standard error
};

int runImport(const ImportOptions& options, const RunSettings& settings);
int runExport(const ExportOptions& options, const RunSettings& settings);
int runMenu(const std::string& document, const RunSettings& settings);
int runAbout(bool openSite, const RunSettings& settings);

}  // namespace kestrin
