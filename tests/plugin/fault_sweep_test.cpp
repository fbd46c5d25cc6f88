// Fault-injection sweeps: a menu command run as the host runs it (the plug-in
// class, its dialog, the real converters, recorded message boxes), once
// cleanly to count its host calls (N), then once for every k in 1..N with the
// k-th host call failing, whatever its name: answering 0, or raising. Every
// run must end without anything escaping, with the system's own message for
// a failure, and with the host as the converters promise to leave it.
//
// Export: the document must be byte for byte what it was (the edit block
// was cancelled), no frame or metrics handle may stay open, and the output
// folder must hold the whole output after a success and after a failure what
// it held before: nothing, or the older file the person agreed to replace
// (no partial file, no temporary file).
//
// Import: after a failure the block is ended and the job ended (what was
// written stays), no frame or handle stays open, the document is one the
// host could have made (its file reads back), and nothing but the kept score
// is in its folder. After the sweep a clean import into a fresh document
// gives the clean result again; the process-wide state a run could spoil is
// set at the start of every run, so the faulted runs that follow each k
// would show it as well.
//
// The fixture is partwise-full.xml: a small score that holds every element
// we read once (parts, groups, clefs, keys, times, notes, chords, beams,
// tuplets, lyrics, directions, spanners, harmonies, barlines, percussion),
// so every writer and loader is reached with a few hundred host calls and a
// sweep takes seconds, not minutes, under the sanitizers. The MuseData group is
// the examples' duet, with its converted score kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dom/dom.hpp"
#include "host/document_file.hpp"
#include "import/from_xml.hpp"
#include "import/steps.hpp"
#include "runtime/language.hpp"
#include "shell_fixture.hpp"
#include "support/score_validity.hpp"

namespace shell_testing {
namespace {

namespace fsys = std::filesystem;
const std::string kData = KESTRIN_TEST_DATA;
const std::string kAny(host::DocumentModule::kAnyFunction);

enum class Mode { Answer0, Raise };

// A call that writes to the host: its failure may never pass unnoticed.
bool writes(const std::string& name) {
  for (const char* lead : {"Create", "Save", "Delete", "Set", "FxSave", "FxInsert"})
    if (name.starts_with(lead)) return true;
  return false;
}

// Raised failures that end no run, each for a reason of its own: the default
// font names of a part are read "on any failure empty"; the MIDI settings
// file falls back to its bare name when the host cannot tell its INI file.
bool toleratedRaise(const std::vector<std::string>& names, std::size_t k) {
  const std::string& name = names[k - 1];
  if (name == "LoadDefaultFontPrefs" || name == "FtxGetIniFileName") return true;
  return name == "FxFontNumToName" && k >= 2 && names[k - 2] == "LoadDefaultFontPrefs";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a run left behind in the host, beyond the document. A failed call
// that should have closed something leaves it open, so each run is compared
// with the state just before it.
struct HostState {
  bool editOpen = false;
  std::size_t frames = 0;   // working frames
  std::size_t metrics = 0;  // metrics handles
  bool operator==(const HostState&) const = default;
};

class FaultSweep : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    setMachineDtdDir(testing_support::kDtdDir);
    rt::setLanguageOverride(1033);
    freshProgress();
    services.settings.IniFileName = scratch.file("Finale.ini");
    services.settings.DocumentPath = scratch.file("fixture.mus");
    plugin = std::make_unique<FinaleQuavrel>(BuiltInConverters(), shellServices());
    ASSERT_TRUE(plugin->Init(rt::win32::desktop().mainWindow(), 0));
    logLines.clear();
  }
  void TearDown() override {
    plugin.reset();
    rt::setLanguageOverride(std::nullopt);
    ShellTest::TearDown();
  }

  void freshProgress() {
    progress = std::make_shared<host::ScriptedProgress>();
    services.setProgressListener(progress);
  }
  HostState hostState() {
    return HostState{services.editOpen(), services.workspace().LiveFrames(), services.metrics().LiveHandles()};
  }
  bool jobOpen() const { return progress->starts.size() != progress->ends.size(); }

  // One menu command; the answer of Invoke, or a test failure when anything
  // escapes it.
  bool invoke(std::int16_t item) {
    try {
      return plugin->Invoke(rt::win32::desktop().mainWindow(), item, 0, 0);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "escaped: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "escaped: something not an exception";
    }
    return false;
  }

  // The names of the host calls of one clean command, in order.
  std::vector<std::string> cleanCalls(const std::function<void()>& command) {
    module.resetCounts();
    module.clearCalls();
    module.startRecording();
    command();
    module.stopRecording();
    std::vector<std::string> names;
    for (const auto& c : module.calls()) names.push_back(c.name);
    module.clearCalls();
    EXPECT_EQ(static_cast<int>(names.size()), module.callCount());
    return names;
  }

  // Arms the fault for the k-th call of the next command.
  void arm(Mode mode, int k) {
    module.clearFaults();
    module.resetCounts();
    if (mode == Mode::Raise)
      module.raiseOnCall(kAny, k);
    else
      module.failCall(kAny, k);
    boxes = std::make_shared<rt::RecordingMessageBoxes>();
    rt::setMessageBoxService(boxes);
    freshProgress();
  }

  // The error message of a failed run: exactly one error box, the last box
  // shown, with the plug-in's heading and a message of the plug-in's own
  // (an error of another source shows only an operation code; the host's
  // own text never stands alone). Empty when the run showed none.
  std::string errorShown(const std::string& context) {
    std::string error;
    const auto& shown = boxes->calls();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const int icon = shown[i].buttons & 0x70;  // Critical, Question, Exclamation, Information
      if (icon != rt::mb::Critical) continue;
      EXPECT_TRUE(error.empty()) << context << ": a second error box";
      EXPECT_EQ(i + 1, shown.size()) << context << ": a box after the error";
      error = shown[i].text;
    }
    if (error.empty()) return error;
    const std::string heading = "Kestrin for Finale error ";
    EXPECT_TRUE(error.starts_with(heading)) << context << ": " << error;
    const std::size_t cut = error.find("\r\n");
    EXPECT_NE(cut, std::string::npos) << context << ": an error of another source reached the shell: " << error;
    if (cut != std::string::npos) {
      const std::string message = error.substr(cut + 2);
      EXPECT_NE(message, "Host call failed") << context;
    }
    return error;
  }

  // The names of the files in a folder.
  static std::set<std::string> filesIn(const fsys::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fsys::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }

  std::unique_ptr<FinaleQuavrel> plugin;
  std::shared_ptr<host::ScriptedProgress> progress;
};

// ---- Export
// ------------------------------------------------------------------

struct ExportCase {
  const char* name;
  std::int32_t fileType;
  bool v06c;
  Mode mode;
  bool replacing = false;  // the output file exists and the person agrees to replace it
};

const std::string kOlder = "an older file\r\n";

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class ExportSweep : public FaultSweep, public ::testing::WithParamInterface<ExportCase> {
 protected:
  void SetUp() override {
    FaultSweep::SetUp();
    // The fixture document: the score imported into the template.
    FromXml importer(std::make_unique<importing::Steps>(), [] { return importing::CalendarDate{2005, 6, 1}; });
    importer.FileName(kData + "/dom/partwise-full.xml");
    importer.SystemIdentifier(testing_support::kDtdDir);
    ASSERT_TRUE(importer.Invoke(0, 0));
    ASSERT_FALSE(services.editOpen());
    fsys::create_directories(outDir);
    out = (outDir / (GetParam().fileType == kMuseDataFile ? "part.msd" : "score.xml")).string();
    user->onExport = [this](ExportDialog& d) {
      d.clickFileType(GetParam().fileType);
      if (GetParam().fileType == kMuseDataFile) d.typeMuseDataPart("1");
      if (GetParam().v06c) {
        fileDialogs->choose(out, 2);  // the older version is the second filter
        d.clickBrowse();
      }
      d.typeFileName(out);
      d.clickOK();
    };
  }
  const fsys::path outDir = scratch.file("out");
  std::string out;
};

TEST_P(ExportSweep, EveryFailedHostCallLeavesTheDocumentAndTheFolderAsTheyWere) {
  const ExportCase& c = GetParam();
  const std::string before = host::documentText(doc);
  const std::string outName = fsys::path(out).filename().string();
  // An existing output file, which the person agrees to replace.
  auto older = [&] {
    if (!c.replacing) return;
    std::ofstream(out, std::ios::binary) << kOlder;
    boxes->queueAnswer(rt::mb::Yes);
  };
  older();
  const std::vector<std::string> names = cleanCalls([&] { EXPECT_FALSE(invoke(1)); });
  ASSERT_TRUE(errorShown("clean").empty());
  ASSERT_TRUE(fsys::exists(out));
  const std::string written = readFile(out);
  ASSERT_EQ(host::documentText(doc), before);
  fsys::remove(out);

  const std::size_t n = names.size();
  ASSERT_GT(n, 100u);
  int failed = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    const std::string& name = names[k - 1];
    const std::string context = "call " + std::to_string(k) + " " + name;
    arm(c.mode, static_cast<int>(k));
    older();
    const HostState calm = hostState();
    invoke(1);
    module.clearFaults();
    const std::string error = errorShown(context);
    const std::set<std::string> files = filesIn(outDir);

    EXPECT_EQ(host::documentText(doc), before) << context << ": the document changed";
    // Only the output, if anything: never a temporary file.
    EXPECT_TRUE(files.empty() || files == std::set<std::string>{outName}) << context << ": " << *files.begin();
    const std::string content = files.empty() ? std::string() : readFile(out);
    const std::string untouched = c.replacing ? kOlder : std::string();
    if (!error.empty()) {
      ++failed;
      EXPECT_EQ(content, untouched) << context << ": the output after an error";
    } else {
      // No error: the run went through and wrote its whole file, or was
      // cancelled (the progress call answering 0 is the host asking to stop,
      // a document found empty is refused) and wrote nothing.
      const bool stopped = name.starts_with("FxMassEditProgress") || name.starts_with("NextGfhold");
      EXPECT_EQ(content == untouched, stopped) << context << ": no error, and the output " << content.size();
      // The job and the block are closed after the file is whole: a host
      // that fails to close them has changed nothing written.
      const bool closing = k + 2 > n && (name == "FxEndMassEdit" || name == "FxCancelFinaleEdit");
      EXPECT_FALSE(c.mode == Mode::Raise && !toleratedRaise(names, k) && !closing)
          << context << ": the raise passed unseen";
      EXPECT_FALSE(writes(name)) << context << ": a failed write passed unseen";
    }
    // The host: nothing left open, unless the failing call was the one that
    // should have closed it.
    const HostState after = hostState();
    if (name != "FxCancelFinaleEdit") {
      EXPECT_EQ(after.editOpen, calm.editOpen) << context;
    }
    if (!name.starts_with("FxFree")) {
      EXPECT_EQ(after.frames, calm.frames) << context << ": a frame stayed open";
      EXPECT_EQ(after.metrics, calm.metrics) << context << ": a metrics handle stayed open";
    }
    if (name != "FxEndMassEdit") {
      EXPECT_FALSE(jobOpen()) << context << ": the progress job stayed open";
    }
    if (after.editOpen) module.call("FxCancelFinaleEdit", {});
    std::error_code ignored;
    for (const std::string& f : files) fsys::remove(outDir / f, ignored);
    if (::testing::Test::HasFailure()) break;  // one fault is enough to read
  }
  EXPECT_GT(failed, static_cast<int>(n) / 3);

  // The same export, clean again, writes the same file.
  module.clearFaults();
  boxes->clear();
  older();
  EXPECT_FALSE(invoke(1));
  EXPECT_TRUE(errorShown("again").empty());
  EXPECT_EQ(readFile(out), written);
}

INSTANTIATE_TEST_SUITE_P(Forms, ExportSweep,
                         ::testing::Values(ExportCase{"ScoreAnswers0", kQuavrelFile, false, Mode::Answer0},
                                           ExportCase{"ScoreRaises", kQuavrelFile, false, Mode::Raise},
                                           ExportCase{"ScoreReplacingRaises", kQuavrelFile, false, Mode::Raise, true},
                                           ExportCase{"Version06cRaises", kQuavrelFile, true, Mode::Raise},
                                           ExportCase{"MuseDataAnswers0", kMuseDataFile, false, Mode::Answer0},
                                           ExportCase{"MuseDataRaises", kMuseDataFile, false, Mode::Raise}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Import
// ------------------------------------------------------------------

struct ImportCase {
  const char* name;
  bool museData;
  Mode mode;
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class ImportSweep : public FaultSweep, public ::testing::WithParamInterface<ImportCase> {
 protected:
  void SetUp() override {
    FaultSweep::SetUp();
    fsys::create_directories(keepDir);
    fresh = host::documentText(doc);
    user->onImport = [this](ImportDialog& d) {
      if (GetParam().museData) {
        d.clickFileType(kMuseDataFile);
        d.typeMuseDataType("score");
        d.clickSaveQuavrel(true);
        const std::string nul(1, '\0');
        fileDialogs->choose(kData + "/../../examples/duet" + nul + "violin.msd" + nul + "cello.msd");
        d.clickBrowse();
        fileDialogs->choose(kept);  // the Save As dialog of the kept score
      } else {
        d.clickFileType(kQuavrelFile);
        d.typeFileName(kData + "/dom/partwise-full.xml");
      }
      d.clickOK();
    };
  }
  // A fresh, empty document for the next import.
  void emptyDocument() {
    host::readDocumentText(fresh, doc);
    std::error_code ignored;
    fsys::remove(kept, ignored);
  }
  const fsys::path keepDir = scratch.file("keep");
  const std::string kept = (keepDir / "duet.xml").string();
  std::string fresh;
};

TEST_P(ImportSweep, EveryFailedHostCallEndsInTheStateAfterAnError) {
  const ImportCase& c = GetParam();
  const std::string definitions = dom::dtdFolder();
  const std::vector<std::string> names = cleanCalls([&] { EXPECT_TRUE(invoke(0)); });
  ASSERT_TRUE(errorShown("clean").empty());
  const std::string clean = host::documentText(doc);
  ASSERT_NE(clean, fresh);

  const std::size_t n = names.size();
  ASSERT_GT(n, 100u);
  int failed = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    const std::string& name = names[k - 1];
    const std::string context = "call " + std::to_string(k) + " " + name;
    emptyDocument();
    arm(c.mode, static_cast<int>(k));
    const HostState calm = hostState();
    invoke(0);
    module.clearFaults();
    const std::string error = errorShown(context);
    if (!error.empty()) {
      ++failed;
    } else {
      EXPECT_FALSE(c.mode == Mode::Raise && !toleratedRaise(names, k)) << context << ": the raise passed unseen";
      EXPECT_FALSE(writes(name)) << context << ": a failed write passed unseen";
    }
    // Whatever was written stays, and is a document the host could hold.
    const std::string text = host::documentText(doc);
    try {
      host::Document reread;
      host::readDocumentText(text, reread);
    } catch (const std::exception& e) {
      ADD_FAILURE() << context << ": the document does not read back: " << e.what();
    }
    const HostState after = hostState();
    if (name != "FxEndFinaleEdit") {
      EXPECT_EQ(after.editOpen, calm.editOpen) << context << ": the block stayed open";
    }
    if (!name.starts_with("FxFree")) {
      EXPECT_EQ(after.frames, calm.frames) << context << ": a frame stayed open";
      EXPECT_EQ(after.metrics, calm.metrics) << context << ": a metrics handle stayed open";
    }
    if (name != "FxEndMassEdit") {
      EXPECT_FALSE(jobOpen()) << context << ": the progress job stayed open";
    }
    EXPECT_EQ(dom::dtdFolder(), definitions) << context;
    for (const std::string& f : filesIn(keepDir)) EXPECT_EQ(keepDir / f, fsys::path(kept)) << context;
    if (after.editOpen) module.call("FxEndFinaleEdit", {});
    if (::testing::Test::HasFailure()) break;  // one fault is enough to read
  }
  EXPECT_GT(failed, static_cast<int>(n) / 2);

  // A second, clean import into a fresh document gives the clean result.
  emptyDocument();
  boxes->clear();
  freshProgress();
  EXPECT_TRUE(invoke(0));
  EXPECT_TRUE(errorShown("again").empty());
  EXPECT_EQ(host::documentText(doc), clean);
  if (c.museData) {
    EXPECT_TRUE(fsys::exists(kept));
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, ImportSweep,
                         ::testing::Values(ImportCase{"ScoreAnswers0", false, Mode::Answer0},
                                           ImportCase{"ScoreRaises", false, Mode::Raise},
                                           ImportCase{"MuseDataAnswers0", true, Mode::Answer0},
                                           ImportCase{"MuseDataRaises", true, Mode::Raise}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace shell_testing
