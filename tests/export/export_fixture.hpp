#pragma once
// One export on the host stand-in: a document built in code, the module and
// services over it, recorded message boxes, a scratch folder, our local
// definitions, and the log lines. `SkeletonSteps` stands in for the part
// steps with one small part per staff slot, so that what the run writes is a
// whole score that the checks can validate.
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
#include "support/scratch.hpp"
#include "support/score_validity.hpp"

namespace trelmont::test {

// One part a staff slot, each with one measure holding a whole note and the
// tempo placeholder that the measure skeleton writes.
class SkeletonSteps : public exporting::Steps {
 public:
  void InitializeParts(exporting::Run& run) override {
    dom::Node list = exporting::AppendElement(run.ScoreRoot, "part-list");
    for (int p = 1; p <= run.SlotCount; ++p) {
      dom::Node scorePart = exporting::AppendElement(list, "score-part");
      scorePart.setAttribute("id", "P" + std::to_string(p));
      exporting::AppendElement(scorePart, "part-name", "Staff " + std::to_string(p));
    }
    run.PartCount = run.SlotCount;
  }
  void InitializeMeasures(exporting::Run& run) override {
    for (int p = 1; p <= run.PartCount; ++p) {
      dom::Node part = exporting::AppendElement(run.ScoreRoot, "part");
      part.setAttribute("id", "P" + std::to_string(p));
      dom::Node measure = exporting::AppendElement(part, "measure");
      measure.setAttribute("number", "1");
      dom::Node attributes = exporting::AppendElement(measure, "attributes");
      exporting::AppendElement(attributes, "divisions", "1");
      exporting::AppendElement(measure, "sound").setAttribute("xtempo", std::to_string(run.DefaultTempo));
    }
  }
  void LoadPart(exporting::Run& run, std::int16_t p) override {
    dom::Node measure = run.ScoreRoot.selectSingleNode("part[" + std::to_string(p) + "]/measure");
    dom::Node note = exporting::AppendElement(measure, "note");
    dom::Node pitch = exporting::AppendElement(note, "pitch");
    exporting::AppendElement(pitch, "step", std::string(1, static_cast<char>('B' + p)));
    exporting::AppendElement(pitch, "octave", "4");
    exporting::AppendElement(note, "duration", "4");
    exporting::AppendElement(note, "type", "whole");
    if (onPart) onPart(run, p);
  }
  // Runs inside each part (a fault, a look at the run's state).
  std::function<void(exporting::Run&, std::int16_t)> onPart;
};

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

  // A converter with the skeleton steps (kept in `steps`), writing to `out`.
  std::unique_ptr<ToXml> converter(std::int32_t fileType = mftQuavrel) {
    auto s = std::make_unique<SkeletonSteps>();
    steps = s.get();
    auto c = std::make_unique<ToXml>(std::move(s));
    c->FileName(out);
    c->FileType(fileType);
    c->SystemIdentifier(testing_support::kDtdDir);
    return c;
  }
  // Runs one export; the error it raised, if any.
  std::optional<rt::Error> run(ToXml& c) {
    try {
      EXPECT_FALSE(c.Invoke(0, 0));
    } catch (const rt::Error& e) {
      return e;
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

  host::Document doc = host::newDocument({3, 2});
  host::DocumentModule module{doc};
  host::Services services{module};
  std::shared_ptr<rt::RecordingMessageBoxes> boxes;
  std::shared_ptr<host::ScriptedProgress> progress;
  std::vector<std::string> log;
  testing_support::ScratchDir scratch{"export"};
  testing_support::LocalDefinitions definitions;
  std::string out = scratch.file("score.xml");
  SkeletonSteps* steps = nullptr;
};

}  // namespace trelmont::test

#include "records/header.hpp"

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

}  // namespace trelmont::test
