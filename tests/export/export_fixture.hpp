#pragma once
// One export on the host stand-in: a document built in code, the module and
// services over it, recorded message boxes, a scratch folder, our local
// definitions, and the log lines. `WriterSteps` stands in for the part
// writer, so that what the run writes is a whole score with notes that the
// checks can validate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/text_commands.hpp"
#include "export/elements.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "export/steps.hpp"
#include "export/to_xml.hpp"
#include "host/current.hpp"
#include "host/document_file.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "runtime/error.hpp"
#include "runtime/language.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/fs.hpp"
#include "support/scratch.hpp"
#include "support/score_numbers.hpp"
#include "support/score_validity.hpp"

namespace trelmont::test {

// Stands in for the part writer: puts one whole note into the first measure
// of each part that the real part list and measure skeleton made, and runs
// `onPart` there.
class WriterSteps : public exporting::Steps {
 public:
  void LoadPart(exporting::Run& run, std::int16_t p) override {
    dom::Node measure = run.ScoreRoot.selectSingleNode("part[" + std::to_string(p) + "]/measure");
    dom::Node note = exporting::AppendElement(measure, "note");
    dom::Node pitch = exporting::AppendElement(note, "pitch");
    exporting::AppendElement(pitch, "step", std::string(1, static_cast<char>('B' + p)));
    exporting::AppendElement(pitch, "octave", "4");
    exporting::AppendElement(note, "duration", "4096");
    exporting::AppendElement(note, "type", "whole");
    if (onPart) onPart(run, p);
  }
  // Runs inside each part (a fault, a look at the run's state).
  std::function<void(exporting::Run&, std::int16_t)> onPart;
};

// The error that `f` raises (number 0 when it raises none).
inline rt::Error raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e;
  }
  return rt::Error(0, "", "");
}

class ExportTest : public ::testing::Test {
 public:
  void SetUp() override {
    ResetErrorsForTesting();
    rt::setLanguageOverride(1033);
    SetErrorLogObserver([this](const std::string& line) { log.push_back(line); });
    boxes = std::make_shared<rt::RecordingMessageBoxes>();
    rt::setMessageBoxService(boxes);
    progress = std::make_shared<host::ScriptedProgress>();
    services.setProgressListener(progress);
    services.settings.IniFileName = scratch.file("Finale.ini");  // no MIDI settings beside it
    host::SetCurrentModule(&module);
  }
  void TearDown() override {
    host::SetCurrentModule(nullptr);
    rt::setMessageBoxService(nullptr);
    rt::setLanguageOverride(std::nullopt);
    ResetErrorsForTesting();
  }

  // A converter with the stand-in writer (kept in `steps`), writing to `out`.
  std::unique_ptr<ToXml> converter(std::int32_t fileType = mftQuavrel) {
    auto s = std::make_unique<WriterSteps>();
    steps = s.get();
    auto c = std::make_unique<ToXml>(std::move(s));
    c->FileName(out);
    c->FileType(fileType);
    c->SystemIdentifier(testing_support::kDtdDir);
    return c;
  }
  // Runs one export; the error it raised, if any. Every score an export
  // writes is checked to carry numbers wherever a number belongs.
  std::optional<rt::Error> run(ToXml& c) {
    try {
      EXPECT_FALSE(c.Invoke(0, 0));
    } catch (const rt::Error& e) {
      return e;
    }
    if (c.FileType() == mftQuavrel && rt::fs::FileExists(c.FileName())) {
      dom::Document written = dom::Document::create();
      if (written.load(c.FileName())) {
        EXPECT_EQ(testing_support::numbersError(written), "") << c.FileName();
      }
    }
    return std::nullopt;
  }
  // A saved document (it has a header) with a title, composer and rights.
  void saveHeader(const std::string& title, const std::string& composer, const std::string& rights, int y = 2004,
                  int m = 3, int d = 7);

  std::string fileText(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string documentFile() const { return host::documentText(doc); }

  // Adds (or replaces) the records of a document text ("Kind keys
  // Field=value" lines).
  void Add(const std::string& lines) {
    host::Document extra;
    host::readDocumentText("KestrinHostDocument 1\nversion " + std::to_string(doc.version()) + "\n" + lines, extra);
    for (const host::KindSpec& kind : host::recordKinds())
      for (const auto& [key, record] : extra.records(kind)) doc.put(kind, key, record);
  }
  // Names a staff (after any Add of its record, which would drop them).
  void nameStaff(std::int16_t staff, const std::string& full, const std::string& abbreviated = "");
  // A staff group over the staves start..end, walked in the order of `n`.
  void addGroup(std::int16_t n, std::int16_t start, std::int16_t end, std::int16_t bracket, const std::string& full = "",
                const std::string& abbreviated = "", std::int16_t flag = 0);
  // A run over the document with its score document, for calling the
  // converter's procedures one by one.
  std::unique_ptr<exporting::Run> directRun() {
    auto r = std::make_unique<exporting::Run>(exporting::Settings{});
    r->FinaleVersion = doc.version();
    exporting::InitializeXml(*r, true);
    return r;
  }

  host::Document doc = host::newDocument({3, 2});
  host::DocumentModule module{doc};
  host::Services services{module};
  std::shared_ptr<rt::RecordingMessageBoxes> boxes;
  std::shared_ptr<host::ScriptedProgress> progress;
  std::vector<std::string> log;
  testing_support::ScratchDir scratch{"export"};
  testing_support::LocalDefinitions definitions;
  std::string out = scratch.file("score.xml");
  WriterSteps* steps = nullptr;
};

}  // namespace trelmont::test

#include "records/groups.hpp"
#include "records/header.hpp"
#include "records/staff_spec.hpp"

namespace trelmont::test {

inline void ExportTest::saveHeader(const std::string& title, const std::string& composer, const std::string& rights,
                                   int y, int m, int d) {
  Header h;
  h.Title(title);
  h.Composer(composer);
  h.UserCopyright(rights);
  h.ModifiedYear(static_cast<std::int16_t>(y));
  h.ModifiedMonth(static_cast<std::int16_t>(m));
  h.ModifiedDay(static_cast<std::int16_t>(d));
  h.Save();
}

inline void ExportTest::nameStaff(std::int16_t staff, const std::string& full, const std::string& abbreviated) {
  StaffSpec spec;
  spec.FinaleVersion(doc.version());
  spec.Load(staff, 0);
  if (!full.empty()) spec.FullNameText(full);
  if (!abbreviated.empty()) spec.AbbrvNameText(abbreviated);
  spec.Save();
}

inline void ExportTest::addGroup(std::int16_t n, std::int16_t start, std::int16_t end, std::int16_t bracket,
                                 const std::string& full, const std::string& abbreviated, std::int16_t flag) {
  Add("GroupSpec 0 " + std::to_string(n) + " StartInst=" + std::to_string(start) + " EndInst=" +
      std::to_string(end) + " BracketID=" + std::to_string(bracket) + " Flag=" + std::to_string(flag));
  if (full.empty() && abbreviated.empty()) return;
  GroupSpec group;
  group.FinaleVersion(doc.version());
  group.Load(0, n);
  if (!full.empty()) group.FullNameText(full);
  if (!abbreviated.empty()) group.AbrvNameText(abbreviated);
  group.Save();
}

}  // namespace trelmont::test
