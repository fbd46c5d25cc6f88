/*
 * Sets up a plug-in object for a test and records what it does to its surroundings. SetUp installs
 * the message boxes, the document module, an error log observer and a reset registry in global
 * places, and TearDown takes them out while the members they point to still exist. A test queues
 * file names and dialog scripts or stores settings, and initialised() builds the plug-in around
 * the same shared objects and runs Init. The results are then read from the converter logs, the
 * kept dialog requests, the registry and logLines.
 */
#pragma once
// A host with one document, the plug-in's services played by recording fakes:
// message boxes, file dialogs, the person at the dialogs and the converters.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "host/current.hpp"
#include "host/document_file.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "plugin/converters.hpp"
#include "plugin/dialogs.hpp"
#include "plugin/finale_quavrel.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/registry.hpp"
#include "runtime/win32.hpp"
#include "support/scratch.hpp"

namespace shell_testing {

using namespace trelmont;

// What a converter was given, in order, as "Name=value" lines.
struct ConverterLog {
  std::vector<std::string> lines;
  // Handed back by the import's Invoke; the export drops it.
  bool answer = false;
  // Stays set after it is thrown, so a second Invoke on the same log throws again until the test
  // clears it.
  std::optional<rt::Error> raise;
  int created = 0;
  // Equals created once no converter is left alive, which shows whether the plug-in let go of
  // them.
  int released = 0;
};

// What both fake converters share: each property set and the Invoke call
// become a line of the log.
template <class Interface>
class RecordingConverter : public Interface {
 public:
  // The count goes through log_, since the parameter is empty after the move.
  explicit RecordingConverter(std::shared_ptr<ConverterLog> log) : log_(std::move(log)) { ++log_->created; }
  ~RecordingConverter() override { ++log_->released; }
  void hwnd(std::int32_t w) override { add("hwnd", std::to_string(w)); }
  std::string FileName() const override { return fileName_; }
  void FileName(const std::string& n) override {
    fileName_ = n;
    add("FileName", n);
  }
  void FileType(std::int32_t t) override { add("FileType", std::to_string(t)); }
  void SystemIdentifier(const std::string& s) override { add("SystemIdentifier", s); }

 protected:
  // The line is written before the throw, so a failing call still shows in the log: Invoked(1, 2)
  // leaves "Invoke=1,2" and then raises or answers.
  bool Invoked(std::int32_t a, std::int32_t b) {
    add("Invoke", std::to_string(a) + "," + std::to_string(b));
    if (log_->raise) throw *log_->raise;
    return log_->answer;
  }
  void add(const std::string& name, const std::string& value) { log_->lines.push_back(name + "=" + value); }

 private:
  std::shared_ptr<ConverterLog> log_;
  std::string fileName_;
};

class FakeImport : public RecordingConverter<ImportConverter> {
 public:
  using RecordingConverter::RecordingConverter;
  void MuseDataType(const std::string& s) override { add("MuseDataType", s); }
  void XmlFileName(const std::string& s) override { add("XmlFileName", s); }
  bool Invoke(std::int32_t a, std::int32_t b) override { return Invoked(a, b); }
};

class FakeExport : public RecordingConverter<ExportConverter> {
 public:
  using RecordingConverter::RecordingConverter;
  void MuseDataPartNumber(std::int32_t p) override { add("MuseDataPartNumber", std::to_string(p)); }
  void Output06c(bool o) override { add("Output06c", o ? "True" : "False"); }
  // The export answers False in every case.
  bool Invoke(std::int32_t a, std::int32_t b) override {
    // Called for its log line and for the error it may raise; its result is ignored.
    Invoked(a, b);
    return false;
  }
};

// The common file dialog: answers from a queue (nothing queued: Cancel) and
// keeps every request.
class ScriptedFileDialogs : public FileDialogService {
 public:
  struct Choice {
    std::string fileName;
    std::int32_t filterIndex = 0;  // 0: as the request had it
  };
  bool show(FileDialogRequest& request) override {
    // The copy is taken before the answer is filled in, so requests holds what the caller asked
    // for, not what was chosen.
    requests.push_back(request);
    // An empty queue and a queued cancel both return false and leave the request untouched, but
    // only the queued cancel uses up an entry.
    if (choices.empty() || !choices.front()) {
      if (!choices.empty()) choices.pop_front();
      return false;
    }
    const Choice c = *choices.front();
    choices.pop_front();
    request.FileName = c.fileName;
    if (c.filterIndex) request.FilterIndex = c.filterIndex;
    return true;
  }
  void choose(std::string name, std::int32_t filterIndex = 0) { choices.push_back(Choice{std::move(name), filterIndex}); }
  void cancel() { choices.push_back(std::nullopt); }
  std::deque<std::optional<Choice>> choices;
  std::vector<FileDialogRequest> requests;
};

// The person at the dialogs; without a script a dialog is closed by its frame.
class ScriptedUser : public DialogUser {
 public:
  void useImport(ImportDialog& d) override {
    ++importShows;
    // The count rises before the script runs, so a script can tell the first show (1) from the
    // second (2). The test for an empty function is needed because calling one throws.
    if (onImport) onImport(d);
  }
  void useExport(ExportDialog& d) override {
    ++exportShows;
    if (onExport) onExport(d);
  }
  void useAbout(AboutBox& a) override {
    ++aboutShows;
    if (onAbout) onAbout(a);
  }
  std::function<void(ImportDialog&)> onImport;
  std::function<void(ExportDialog&)> onExport;
  std::function<void(AboutBox&)> onAbout;
  int importShows = 0, exportShows = 0, aboutShows = 0;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { logLines.push_back(line); });
    rt::win32::resetDesktop();
    rt::win32::resetRegistry();
    rt::win32::registry().userFile = scratch.file("config/kestrin/settings");
    setMachineDtdDir("C:\\Program Files\\Scores\\dtd");
    rt::setMessageBoxService(boxes);
    host::SetCurrentModule(&module);
    doc.setVersion(2004);
    // The folder is made before its path goes into the settings, so the path names an existing
    // folder.
    std::filesystem::create_directories(musicDir());
    services.settings.FinalePaths[3] = musicDir();
  }
  void TearDown() override {
    // The module, the observer's target and the scratch folder are members of this object, so the
    // global pointers to them must be gone before it is destroyed.
    host::SetCurrentModule(nullptr);
    rt::setMessageBoxService(nullptr);
    rt::win32::resetRegistry();
    rt::win32::resetDesktop();
    SetErrorLogObserver(nullptr);
    ResetErrorsForTesting();
  }

  std::string musicDir() const { return scratch.file("music"); }
  void setMachineDtdDir(const std::string& folder) {
    std::string bytes = folder;
    // The terminating NUL is part of the stored bytes, the form that storeUser writes and
    // storedText requires.
    bytes.push_back('\0');
    rt::win32::registry().machine[rt::win32::kSettingsKey][rt::win32::kDtdDirValue] = {rt::win32::REG_SZ, bytes};
  }
  // Stores user values as the dialogs would have (numbers and texts).
  void storeUser(const std::vector<std::pair<std::string, std::int32_t>>& numbers,
                 const std::vector<std::pair<std::string, std::string>>& texts) {
    // The whole scope is read, changed and written back, so values not named in the arguments are
    // kept.
    rt::win32::RegistryScope scope = rt::win32::registry().readUserScope();
    auto& key = scope[rt::win32::kSettingsKey];
    for (const auto& [name, n] : numbers) {
      // Going through unsigned keeps the shifts well defined for negative numbers. The low byte
      // comes first: 300 is stored as 2C 01 00 00, and -1 as four bytes FF.
      const auto u = static_cast<std::uint32_t>(n);
      key[name] = {rt::win32::REG_DWORD, std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                                                     static_cast<char>((u >> 16) & 0xFF),
                                                     static_cast<char>((u >> 24) & 0xFF)}};
    }
    for (const auto& [name, t] : texts) key[name] = {rt::win32::REG_SZ, t + std::string(1, '\0')};
    // A failed assertion leaves only this helper; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(rt::win32::registry().writeUserScope(scope));
  }
  // Reads the user scope afresh at each call, so it sees what the plug-in has written since. A
  // missing key and a missing value both give nullopt.
  std::optional<rt::win32::RegistryValue> stored(const std::string& name) const {
    const auto scope = rt::win32::registry().readUserScope();
    auto k = scope.find(rt::win32::kSettingsKey);
    if (k == scope.end()) return std::nullopt;
    auto v = k->second.find(name);
    if (v == k->second.end()) return std::nullopt;
    return v->second;
  }
  std::optional<std::int32_t> storedNumber(const std::string& name) const {
    auto v = stored(name);
    if (!v || v->data.size() != 4) return std::nullopt;
    std::uint32_t u = 0;
    // Without the cast to unsigned char, a byte such as FF would be sign-extended where char is
    // signed and would fill the higher bytes too. 2C 01 00 00 gives 0x2C + 0x100 = 300.
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(v->data[i])) << (8 * i);
    return static_cast<std::int32_t>(u);
  }
  // A stored empty text is a lone NUL and comes back as "", which differs from nullopt for a value
  // that is absent or lacks its NUL.
  std::optional<std::string> storedText(const std::string& name) const {
    auto v = stored(name);
    if (!v || v->data.empty() || v->data.back() != '\0') return std::nullopt;
    return v->data.substr(0, v->data.size() - 1);
  }
  // A frame holder makes the document non-empty.
  void addMusic() {
    host::readDocumentText("KestrinHostDocument 1\nversion 2004\nGfhold 1 1 Frame=[1]\n", doc);
  }
  std::string makeFolder(const std::string& name) {
    const std::string p = scratch.file(name);
    std::filesystem::create_directories(p);
    return p;
  }
  std::string makeFile(const std::string& name, const std::string& content = "x") {
    const std::string p = scratch.file(name);
    // The parent folders must exist first, as ofstream creates none. The stream is a temporary, so
    // the file is written and closed before its path is returned.
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  ShellServices shellServices() { return ShellServices{fileDialogs, user}; }
  Converters fakeConverters() {
    // The lambdas hold their own shared pointers, so converters made by one factory write to one
    // log, in order, and the log can still be read after they are gone.
    return Converters{[log = importLog] { return std::make_unique<FakeImport>(log); },
                      [log = exportLog] { return std::make_unique<FakeExport>(log); }};
  }
  // A plug-in object after the host's Init.
  std::unique_ptr<FinaleQuavrel> initialised() {
    // The caller owns the object. Held in a local of the test body, it is destroyed before
    // TearDown withdraws the services.
    auto p = std::make_unique<FinaleQuavrel>(fakeConverters(), shellServices());
    EXPECT_TRUE(p->Init(rt::win32::desktop().mainWindow(), 0));
    return p;
  }

  testing_support::ScratchDir scratch{"plugin"};
  // Members are built in the order declared: module takes doc and services takes module, so these
  // three must keep their order.
  host::Document doc = host::newDocument();
  host::DocumentModule module{doc};
  host::Services services{module};
  std::shared_ptr<rt::RecordingMessageBoxes> boxes = std::make_shared<rt::RecordingMessageBoxes>();
  std::shared_ptr<ScriptedFileDialogs> fileDialogs = std::make_shared<ScriptedFileDialogs>();
  std::shared_ptr<ScriptedUser> user = std::make_shared<ScriptedUser>();
  std::shared_ptr<ConverterLog> importLog = std::make_shared<ConverterLog>();
  std::shared_ptr<ConverterLog> exportLog = std::make_shared<ConverterLog>();
  std::vector<std::string> logLines;
};

}  // namespace shell_testing
