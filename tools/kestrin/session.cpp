#include "session.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <utility>

#include "common/errors.hpp"
#include "common/format.hpp"
#include "host/current.hpp"
#include "host/document_file.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "plugin/converters.hpp"
#include "plugin/dialogs.hpp"
#include "plugin/finale_quavrel.hpp"
#include "runtime/codepage.hpp"
#include "runtime/fs.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/registry.hpp"
#include "runtime/strings.hpp"
#include "runtime/win32.hpp"

#include "memory.hpp"

namespace kestrin {

namespace {

namespace fsys = std::filesystem;
using trelmont::kMuseDataFile;
using trelmont::kQuavrelFile;

constexpr std::int16_t kImportItem = 0, kExportItem = 1;

std::string absolutePath(const std::string& p) {
  return p.empty() ? p : fsys::absolute(fsys::path(p)).lexically_normal().string();
}

// Where kestrin keeps what the notation program would keep in its own
// folders: the music folder the dialogs start in and the error log.
std::string stateFolder() {
  fsys::path base;
  if (const char* s = std::getenv("XDG_STATE_HOME"); s && *s) {
    base = fsys::path(s) / "kestrin";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = fsys::path(h) / ".local" / "state" / "kestrin";
  } else {
    base = fsys::temp_directory_path() / "kestrin";
  }
  std::error_code ec;
  fsys::create_directories(base, ec);
  return base.string();
}

std::string typeFromExtension(const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    if (fsys::path(f).extension() != ".msd") return "quavrel";
  }
  return "musedata";
}

// Message boxes go to standard error; a question takes its answer from the
// options (Yes only when they say so), never from a prompt. Under --quiet a
// question the options answered Yes is not printed (a refusal is, and every
// other box).
class Boxes : public rt::MessageBoxService {
 public:
  Boxes(bool yes, bool quiet) : yes_(yes), quiet_(quiet) {}
  int show(const rt::MessageBoxCall& call) override {
    const std::vector<int> offered = rt::answersOf(call.buttons);
    int answer = rt::defaultAnswer(call.buttons);
    bool answered = false;
    if (offered.size() > 1) {
      const int wanted = yes_ ? rt::mb::Yes : rt::mb::No;
      for (int o : offered)
        if (o == wanted) answer = o;
      answered = answer == rt::mb::Yes || answer == rt::mb::OK;
      if (!answered) refused = true;
    }
    if ((call.buttons & 0x70) == rt::mb::Critical) ++errors;
    ++shown;
    if (!(quiet_ && answered)) rt::TerminalMessageBoxes(std::cerr, {answer}).show(call);
    return answer;
  }
  int errors = 0;
  int shown = 0;
  bool refused = false;

 private:
  bool yes_, quiet_;
};

// The common file dialog: answers that kestrin queued from its options;
// nothing queued is Cancel.
class QueuedFileDialogs : public trelmont::FileDialogService {
 public:
  bool show(trelmont::FileDialogRequest& request) override {
    if (choices_.empty()) return false;
    request.FileName = choices_.front().first;
    if (choices_.front().second) request.FilterIndex = choices_.front().second;
    choices_.pop_front();
    return true;
  }
  void choose(std::string name, std::int32_t filterIndex = 0) { choices_.emplace_back(std::move(name), filterIndex); }

 private:
  std::deque<std::pair<std::string, std::int32_t>> choices_;
};

enum class Outcome { NotShown, Accepted, Refused, Cancelled };

// Works the dialogs as the options say.
class OptionsUser : public trelmont::DialogUser {
 public:
  OptionsUser(std::shared_ptr<QueuedFileDialogs> files, std::shared_ptr<Boxes> boxes)
      : files_(std::move(files)), boxes_(std::move(boxes)) {}
  const ImportOptions* import = nullptr;
  const ExportOptions* exporting = nullptr;
  std::int32_t type = kQuavrelFile;
  bool openSite = false;
  Outcome outcome = Outcome::NotShown;

  void useImport(trelmont::ImportDialog& d) override {
    d.clickFileType(type);
    if (type == kMuseDataFile) {
      if (import->group) d.typeMuseDataType(*import->group);
      d.clickSaveQuavrel(!import->keep.empty());
    }
    if (import->files.size() == 1) {
      d.typeFileName(absolutePath(import->files[0]));
    } else {
      // Several parts come from one folder, as the Open dialog gives them.
      std::string answer = absolutePath(fsys::path(import->files[0]).parent_path().string());
      for (const std::string& f : import->files) answer += std::string(1, '\0') + fsys::path(f).filename().string();
      files_->choose(answer);
      d.clickBrowse();
    }
    // The Save As dialog for the kept score opens on OK, after the Open one.
    if (type == kMuseDataFile && !import->keep.empty()) files_->choose(absolutePath(import->keep));
    d.clickOK();
    finish(d.Visible(), [&] { d.clickCancel(); });
  }
  void useExport(trelmont::ExportDialog& d) override {
    d.clickFileType(type);
    if (!exporting->part.empty()) d.typeMuseDataPart(exporting->part);
    const std::string out = absolutePath(exporting->output);
    if (exporting->v06c) {
      // The older version is the second filter of the Save As dialog.
      files_->choose(out, 2);
      d.clickBrowse();
    }
    d.typeFileName(out);
    d.clickOK();
    finish(d.Visible(), [&] { d.clickCancel(); });
  }
  void useAbout(trelmont::AboutBox& a) override {
    std::cout << a.Caption << "\n"
              << a.lblTitle.caption << "\n"
              << a.lblVersion.caption << "\n"
              << a.lblCopyright.caption << "\n";
    std::string text = a.lblText.caption;
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
    std::cout << text << "\n";
    if (openSite) a.clickURL();
    a.clickOK();
  }

 private:
  template <class F>
  void finish(bool stillShown, F&& cancel) {
    if (!stillShown) {
      outcome = Outcome::Accepted;
      return;
    }
    // OK did not close the dialog: a question answered No is the person
    // cancelling; anything else (a folder that does not exist) is a failure.
    outcome = boxes_->refused ? Outcome::Cancelled : Outcome::Refused;
    cancel();
  }
  std::shared_ptr<QueuedFileDialogs> files_;
  std::shared_ptr<Boxes> boxes_;
};

// The notation program around one document.
class Host {
 public:
  // The remembered settings are written once, when the command ends: a
  // failure there costs what would have been remembered, never the command.
  // Before the plug-in's first use the settings hold what its installer
  // leaves there, so that a first run logs no missing setting.
  Host() {
    host::SetCurrentModule(&module_);
    rt::win32::registry().hold();
    trelmont::InstallDialogDefaults(rt::win32::desktop().mainWindow());
  }
  ~Host() {
    if (const std::string failed = rt::win32::registry().commit(); !failed.empty()) {
      trelmont::LogLine(trelmont::LogKind::Notice, "Could not write the remembered settings to " + failed);
    }
    host::SetCurrentModule(nullptr);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  host::Document& document() { return doc_; }

  // Folders, the main window's title, progress and the opener, as the
  // program would have them for the document at `path` (empty: new).
  void prepare(const std::string& path, const RunSettings& settings) {
    const std::string state = stateFolder();
    services_.settings.DocumentPath = path;
    services_.settings.FinalePaths[3] = state;
    const std::string ini = rt::fs::BuildPath(state, "Finale.ini");
    try {
      rt::fs::WriteAllBytes(ini, rt::toAnsi("[Directories]\r\nMusicDir=" + state + "\r\n"));
      services_.settings.IniFileName = ini;
    } catch (...) {
      // Without it an older version has no music folder; nothing else changes.
    }
    trelmont::Errors().LogFilePath = rt::fs::BuildPath(state, "KestrinError.log");
    const std::string name = path.empty() ? "Untitled 1" : fsys::path(path).filename().string();
    auto& desk = rt::win32::desktop();
    desk.setTitle(desk.mainWindow(), "Finale " + std::to_string(doc_.version()) + " - [" + name + "]");
    desk.opener = rt::win32::OpenWithDesktop;
    if (!settings.quiet && ::isatty(STDERR_FILENO)) {
      services_.setProgressListener(std::make_shared<host::TerminalProgress>(std::cerr));
    }
  }

 private:
  host::Document doc_ = host::newDocument();
  host::DocumentModule module_{doc_};
  host::Services services_{module_};
};

// Under --verbose, how long a phase took, on standard error when it ends
// (whether it succeeded or not).
class Phase {
 public:
  Phase(const RunSettings& settings, const char* name)
      : on_(settings.verbose), name_(name), start_(std::chrono::steady_clock::now()) {}
  ~Phase() {
    if (!on_) return;
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
    std::cerr << "kestrin: " << name_ << ": " << us / 1000 << "." << (us % 1000) / 100 << " ms\n";
  }
  Phase(const Phase&) = delete;
  Phase& operator=(const Phase&) = delete;

 private:
  bool on_;
  const char* name_;
  std::chrono::steady_clock::time_point start_;
};

// What keeps an input file from being read, in words (empty when nothing
// does): missing, refused by the system (and why), or empty. Said before any
// work and before any question about the output: the plug-in would come to
// it only after the question, and head it as an error in the file's XML or
// MuseData.
std::string unreadable(const std::string& path) {
  if (!rt::fs::FileExists(path)) return "no such file";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::string("the file cannot be read: ") + std::strerror(errno);
  const bool empty = std::fgetc(f) == EOF;
  std::fclose(f);
  return empty ? "the file is empty" : "";
}

bool loadInto(host::Document& document, const std::string& path, const RunSettings& settings) {
  Phase phase(settings, "open document");
  // A document that cannot be read is named as a score that cannot be.
  if (const std::string why = unreadable(path); !why.empty()) {
    std::cerr << "kestrin: " << path << ": " << why << "\n";
    return false;
  }
  try {
    host::loadDocument(path, document);
    return true;
  } catch (const rt::Error& e) {
    std::cerr << "kestrin: cannot open " << path << ": " << rt::printableText(e.description()) << "\n";
    return false;
  }
}

// One menu command of the plug-in, called as the program calls it.
struct Command {
  std::shared_ptr<Boxes> boxes;
  std::shared_ptr<QueuedFileDialogs> files = std::make_shared<QueuedFileDialogs>();
  std::shared_ptr<OptionsUser> user;

  Command(bool yes, const RunSettings& settings)
      : boxes(std::make_shared<Boxes>(yes, settings.quiet)), user(std::make_shared<OptionsUser>(files, boxes)) {
    rt::setMessageBoxService(boxes);
  }
  ~Command() { rt::setMessageBoxService(nullptr); }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Enumerate, Init, Invoke and Terminate; answers what Invoke answered, or
  // nothing when Init failed.
  std::optional<bool> run(std::int16_t item) {
    trelmont::FinaleQuavrel plugin(trelmont::BuiltInConverters(), trelmont::ShellServices{files, user});
    const std::int32_t hwnd = rt::win32::desktop().mainWindow();
    std::string menu, prompt, title;
    std::int16_t o1 = 0, o2 = 0, o3 = 0, o4 = 0, o5 = 0;
    for (std::int16_t i : {kImportItem, kExportItem}) plugin.Enumerate(hwnd, i, menu, prompt, title, o1, o2, o3, o4, o5);
    if (!plugin.Init(hwnd, 0)) return std::nullopt;
    const bool answer = plugin.Invoke(hwnd, item, 0, 0);
    plugin.Terminate(0);
    return answer;
  }

  // The exit code after a run whose converter answered `answer`.
  int exitCode(const std::optional<bool>& answer) const {
    if (!answer) return kFailure;
    if (user->outcome == Outcome::NotShown || user->outcome == Outcome::Refused) return kFailure;
    if (user->outcome == Outcome::Cancelled) return kCancelled;
    return boxes->errors ? kFailure : kSuccess;
  }
};

// Two names of one file: the same file when both exist, else the same path.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fsys::equivalent(a, b, ec)) return true;
  return absolutePath(a) == absolutePath(b);
}

// An output that is one of the inputs would be lost before it is read, and
// two outputs of one name would be one file: wrong usage. `others` says what
// the other files are.
bool outputIsInput(const std::string& output, const char* option, const std::vector<std::string>& others,
                   const char* what = "an input of the command") {
  if (output.empty()) return false;
  for (const std::string& other : others) {
    if (!other.empty() && sameFile(output, other)) {
      std::cerr << "kestrin: " << option << " " << output << " is also " << what << "; choose another file\n";
      return true;
    }
  }
  return false;
}

// An output goes into a folder that exists, as the Save As dialog would
// have made sure; said before any work, with the dialogs' message.
bool folderExists(const std::string& path, const char* option) {
  const fsys::path folder = fsys::path(absolutePath(path)).parent_path();
  std::error_code ec;
  if (path.empty() || fsys::is_directory(folder, ec)) return true;
  std::cerr << "kestrin: " << option << " " << path << ": "
            << trelmont::FormatResString(171, {folder.string()}) << "\n";
  return false;
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fsys::is_directory(path, ec);
}

// A folder named as a document to read; said in plain words before any work
// (opening it would fail with "Path/File access error").
bool documentIsFolder(const std::string& path, const std::string& option = {}) {
  if (!isFolder(path)) return false;
  std::cerr << "kestrin: " << (option.empty() ? "" : option + " ") << path << " is a folder, not a document\n";
  return true;
}

// An output goes where it may be written; said before any work, naming what
// stands in the way (the plug-in's own messages would blame the file or name
// nothing): a folder of the output's name, a folder that may not be written,
// or an existing file that may not be written. Such a file is not replaced,
// although a rename over it would succeed in a folder that may be written:
// the writer refuses it as the system refuses to write it, and that refusal
// is told here, before the question whether to replace it. A folder that
// does not exist is the dialogs' to say.
bool outputWritable(const std::string& path, const char* option) {
  if (path.empty()) return true;
  if (isFolder(path)) {
    std::cerr << "kestrin: " << option << " " << path << " is a folder; name the file to write\n";
    return false;
  }
  const std::string file = absolutePath(path);
  const std::string folder = fsys::path(file).parent_path().string();
  if (!isFolder(folder)) return true;
  const bool folderRefused = ::access(folder.c_str(), W_OK) != 0;
  if (!folderRefused && (!rt::fs::FileExists(file) || ::access(file.c_str(), W_OK) == 0)) return true;
  const int why = errno;
  std::cerr << "kestrin: " << option << " " << path << ": "
            << (folderRefused ? "the folder " + folder + " cannot be written" : "the file " + file + " cannot be replaced")
            << ": " << std::strerror(why) << "\n";
  return false;
}

// An existing output is replaced only when the question, the one the export
// asks, is answered Yes (--force). The box is titled for what is saved.
bool mayReplace(const std::string& path, bool force, const std::string& title, const RunSettings& settings) {
  if (path.empty() || !fsys::exists(fsys::path(path))) return true;
  Boxes boxes(force, settings.quiet);
  const int answer =
      boxes.show({trelmont::FormatResString(172, {absolutePath(path)}) + "\r\n" + trelmont::LoadResString(173),
                  rt::mb::YesNo | rt::mb::Exclamation, title});
  return answer == rt::mb::Yes;
}

// A folder given to import stands for the MuseData parts in it (its files
// ending in .msd), in name order, as if each had been named. Empty when it
// holds none.
std::vector<std::string> partsInFolder(const std::string& folder) {
  std::vector<std::string> parts;
  std::error_code ec;
  for (const fsys::directory_entry& entry : fsys::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && rt::lower(entry.path().extension().string()) == ".msd")
      parts.push_back(entry.path().string());
  }
  std::sort(parts.begin(), parts.end(), [](const std::string& a, const std::string& b) {
    return fsys::path(a).filename() < fsys::path(b).filename();
  });
  return parts;
}

// A compressed score (a zip archive, as .mxl files are) is not read: said
// plainly, not as the XML reader's complaint about its bytes.
bool compressed(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  if (!in.read(head, sizeof head)) return false;
  return std::string_view(head, 2) == "PK" && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

// Whether a file the XML reader refused reads as text that is no XML (no
// markup where it begins), as a MuseData part does: worth a hint when the
// type was only guessed from the file's name.
bool textButNoMarkup(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (head.starts_with("\xEF\xBB\xBF")) head.erase(0, 3);
  const bool control = std::any_of(head.begin(), head.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\t' && c != '\n' && c != '\r' && u != 0x1A;
  });
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  return !control && first != std::string::npos && head[first] != '<';
}

host::SaveDate today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool checkType(std::string& type, const char* option) {
  if (type.empty() || type == "quavrel" || type == "musedata") return true;
  std::cerr << "kestrin: " << option << " takes quavrel or musedata\n";
  return false;
}

}  // namespace

bool importsMuseData(const ImportOptions& options) {
  if (!options.type.empty()) return options.type == "musedata";
  return std::any_of(options.files.begin(), options.files.end(), isFolder) ||
         typeFromExtension(options.files) == "musedata";
}

int runImport(const ImportOptions& given, const RunSettings& settings) {
  ImportOptions options = given;
  if (!checkType(options.type, "--type")) return kUsage;
  if (const auto named = std::find_if(options.files.begin(), options.files.end(), isFolder);
      named != options.files.end()) {
    const std::string folder = *named;
    if (options.files.size() > 1) {
      std::cerr << "kestrin: " << folder << " is a folder: give the folder of the MuseData parts alone, or its parts\n";
      return kUsage;
    }
    if (options.type == "quavrel") {
      std::cerr << "kestrin: " << folder << " is a folder: only MuseData parts are read from a folder\n";
      return kUsage;
    }
    options.files = partsInFolder(folder);
    if (options.files.empty()) {
      std::cerr << "kestrin: " << folder << ": the folder holds no MuseData parts (files ending in .msd)\n";
      return kFailure;
    }
    options.type = "musedata";
  }
  if (options.type.empty()) options.type = typeFromExtension(options.files);
  const bool museData = options.type == "musedata";
  if (!museData && options.files.size() > 1) {
    std::cerr << "kestrin: several files can only be MuseData parts\n";
    return kUsage;
  }
  // An option of MuseData would be passed over without a word.
  if (const char* option = !options.keep.empty() ? "--keep" : options.group ? "--group" : nullptr;
      option && !museData) {
    std::cerr << "kestrin: " << option << " applies to MuseData imports\n";
    return kUsage;
  }
  for (const std::string& f : options.files) {
    if (fsys::path(f).parent_path() != fsys::path(options.files[0]).parent_path()) {
      std::cerr << "kestrin: the MuseData parts must lie in one folder\n";
      return kUsage;
    }
  }
  std::vector<std::string> inputs = options.files;
  inputs.push_back(options.into);
  if (outputIsInput(options.output, "-o", inputs) || outputIsInput(options.keep, "--keep", inputs) ||
      outputIsInput(options.keep, "--keep", {options.output}, "the document written (-o)")) {
    return kUsage;
  }
  for (const std::string& f : options.files) {
    if (const std::string why = unreadable(f); !why.empty()) {
      std::cerr << "kestrin: " << f << ": " << why << "\n";
      return kFailure;
    }
    if (compressed(f)) {
      std::cerr << "kestrin: " << f << " is a compressed score (a zip archive, as .mxl files are), which is not read:"
                << " unpack it first and import the score file it holds\n";
      return kFailure;
    }
  }
  if (!options.into.empty() && options.hostVersion != 0) {
    std::cerr << "kestrin: --host-version applies to a new document, not to --into\n";
    return kUsage;
  }
  if (documentIsFolder(options.into, "--into")) return kFailure;
  if (!folderExists(options.output, "-o") || !folderExists(options.keep, "--keep")) return kFailure;
  if (!outputWritable(options.output, "-o") || !outputWritable(options.keep, "--keep")) return kFailure;
  // The document imported into is an input too: read before the questions.
  std::optional<host::Document> into;
  if (!options.into.empty() && !loadInto(into.emplace(), options.into, settings)) return kFailure;
  if (!mayReplace(options.output, options.force, "Save Document As", settings) ||
      !mayReplace(options.keep, options.force, trelmont::LoadResString(136), settings)) {
    return kCancelled;
  }
  Host h;
  if (into) h.document() = std::move(*into);
  if (options.hostVersion != 0) h.document().setVersion(options.hostVersion);
  h.prepare(absolutePath(options.into), settings);
  Command c(false, settings);
  c.user->import = &options;
  c.user->type = museData ? kMuseDataFile : kQuavrelFile;
  std::optional<bool> answer;
  {
    Phase phase(settings, "import");
    answer = c.run(kImportItem);
  }
  int code = c.exitCode(answer);
  if (code == kSuccess && !*answer) code = kFailure;
  if (code == kFailure && !museData && given.type.empty() && textButNoMarkup(options.files[0])) {
    std::cerr << "kestrin: " << options.files[0]
              << " is text but no XML score: a MuseData part is imported with --type musedata (or named .msd)\n";
  }
  if (code != kSuccess) return code;
  // What memory ran out under may lack anything, though the run went on.
  if (MemoryRanOut()) return kFailure;
  try {
    Phase phase(settings, "save document");
    host::markSaved(h.document(), today());
    host::saveDocument(h.document(), options.output);
  } catch (const rt::Error& e) {
    std::cerr << "kestrin: cannot write " << options.output << ": " << rt::printableText(e.description()) << "\n";
    return kFailure;
  }
  return kSuccess;
}

int runExport(const ExportOptions& given, const RunSettings& settings) {
  ExportOptions options = given;
  if (!checkType(options.type, "--type")) return kUsage;
  if (options.type.empty()) options.type = typeFromExtension({options.output});
  // An option of the other type would be passed over without a word.
  if (options.type != "musedata" && !options.part.empty()) {
    std::cerr << "kestrin: --part applies to a MuseData output (--type musedata, or an output ending in .msd)\n";
    return kUsage;
  }
  if (options.type == "musedata" && options.v06c) {
    std::cerr << "kestrin: --v06c applies to a Quavrel output, not to MuseData\n";
    return kUsage;
  }
  if (outputIsInput(options.output, "-o", {options.document})) return kUsage;
  // A missing folder in the words of the import's.
  if (documentIsFolder(options.document) || !folderExists(options.output, "-o") ||
      !outputWritable(options.output, "-o")) {
    return kFailure;
  }
  Host h;
  if (!loadInto(h.document(), options.document, settings)) return kFailure;
  h.prepare(absolutePath(options.document), settings);
  Command c(options.force, settings);
  c.user->exporting = &options;
  c.user->type = options.type == "musedata" ? kMuseDataFile : kQuavrelFile;
  std::optional<bool> answer;
  {
    Phase phase(settings, "export");
    answer = c.run(kExportItem);
  }
  const int code = c.exitCode(answer);
  // The export ends quietly when a question of its own is answered No.
  if (code == kSuccess && !rt::fs::FileExists(options.output)) return c.boxes->refused ? kCancelled : kFailure;
  return code;
}

int runMenu(const std::string& document, const RunSettings& settings) {
  if (documentIsFolder(document)) return kFailure;
  Host h;
  if (!loadInto(h.document(), document, settings)) return kFailure;
  h.prepare(absolutePath(document), settings);
  Command c(false, settings);
  trelmont::FinaleQuavrel plugin(trelmont::BuiltInConverters(), trelmont::ShellServices{c.files, c.user});
  const std::int32_t hwnd = rt::win32::desktop().mainWindow();
  for (std::int16_t i : {kImportItem, kExportItem}) {
    std::string menu, prompt, title;
    std::int16_t o1 = 0, o2 = 0, o3 = 0, o4 = 0, o5 = 0;
    if (!plugin.Enumerate(hwnd, i, menu, prompt, title, o1, o2, o3, o4, o5)) return kFailure;
    std::cout << menu << "\t" << prompt << "\t" << (plugin.GetMenuStatus(i) ? "enabled" : "disabled") << "\n";
  }
  return c.boxes->errors ? kFailure : kSuccess;
}

int runAbout(bool openSite, const RunSettings& settings) {
  Host h;
  h.prepare({}, settings);
  Command c(false, settings);
  c.user->openSite = openSite;
  try {
    trelmont::AboutBox about(trelmont::ShellServices{c.files, c.user}, rt::Form{});
    about.ShowModal();
  } catch (const rt::Error& e) {
    trelmont::ShowPlugInError(e, 0);
    return kFailure;
  }
  return c.boxes->shown ? kFailure : kSuccess;
}

LogReport::LogReport(const RunSettings& settings, std::string input) : input_(std::move(input)) {
  if (!settings.verbose) return;
  // Lines written before the log has its path went to standard error already.
  trelmont::SetErrorLogKindObserver([this](trelmont::LogKind kind, const std::string& text) {
    if (!trelmont::Errors().LogFilePath.empty()) lines_.push_back({kind, text});
  });
}

LogReport::~LogReport() { trelmont::SetErrorLogKindObserver(nullptr); }

void LogReport::print(std::ostream& out, bool refused) const {
  const trelmont::ErrorsState& errors = trelmont::Errors();
  if (errors.LinesLogged == 0) return;
  for (const Line& line : lines_) {
    std::string text = line.text;
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n  ");
    const char* kind = line.kind == trelmont::LogKind::Error     ? "error"
                       : line.kind == trelmont::LogKind::Warning ? "warning"
                                                                 : "notice";
    out << "kestrin: " << kind << ": " << rt::printableText(text) << "\n";
  }
  auto count = [](std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  // The counts say what happened. The two first always stand, as scripts
  // read them; the others are named when there are any. A line of held
  // values is a notice too: the others are remarks (definitions read offline, settings
  // not remembered). A held value whose line never reached the log is no
  // remark. An error is the run refused, whatever the log says of it: a
  // score refused by the definitions logs nothing, and a failure that a
  // conversion goes on past (its mark held or skipped) refuses nothing.
  const std::int64_t remarks = std::max<std::int64_t>(0, errors.NoticeLines - errors.HeldLines);
  out << "kestrin: " << count(errors.SkippedMarks, "mark", "marks") << " skipped, "
      << count(errors.HeldValues, "value", "values") << " held";
  if (remarks) out << ", " << count(remarks, "notice", "notices");
  if (refused) out << ", " << count(1, "error", "errors");
  // One line, whatever a name holds (a line break or tab escaped as in the
  // log), so that a script finds it as the last.
  out << "; " << count(errors.LinesLogged, "line", "lines") << " in the log " << rt::oneLineText(errors.LogFilePath);
  // After the counts, which stay where scripts read them.
  if (!input_.empty()) out << "; read " << rt::oneLineText(input_);
  out << "\n";
}

}  // namespace kestrin
