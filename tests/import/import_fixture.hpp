#pragma once
// One import on the host stand-in: a new document from the template, the
// module and services over it, recorded message boxes and window messages, a
// scratch folder, our local definitions, a fixed "today" and the log lines.
// `ScriptedSteps` stands in for the later steps of the run, so that a test
// can put a fault or a cancel inside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "dom/dom.hpp"
#include "export/to_xml.hpp"
#include "host/current.hpp"
#include "host/document_file.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "import/from_xml.hpp"
#include "import/run.hpp"
#include "import/steps.hpp"
#include "runtime/error.hpp"
#include "support/note_comparer.hpp"
#include "runtime/language.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/win32.hpp"
#include "support/host_test.hpp"
#include "support/score_validity.hpp"
#include "support/scratch.hpp"

namespace trelmont::test {

inline const std::string kImportData = std::string(KESTRIN_TEST_DATA) + "/import";
inline const std::string kMuseData = std::string(KESTRIN_TEST_DATA) + "/musedata";

class ScriptedSteps : public importing::Steps {
 public:
  void InitializeStaffSpecs(importing::Run& run, XmlPart& part) override {
    importing::Steps::InitializeStaffSpecs(run, part);
    if (onStaves) onStaves(run, part);
  }
  void InitializeMeasures(importing::Run& run, const dom::NodeList& measures, std::int16_t current,
                          XmlPart& structure) override {
    measureCount = measures.length();
    currentMeasures = current;
    structureNumber = structure.Number();
    if (onMeasures) onMeasures(run);
  }
  void LoadPart(importing::Run& run, std::int16_t part) override {
    loadedParts.push_back(part);
    if (onPart) onPart(run, part);
  }
  std::function<void(importing::Run&, XmlPart&)> onStaves;
  std::function<void(importing::Run&)> onMeasures;
  std::function<void(importing::Run&, std::int16_t)> onPart;
  long measureCount = -1;
  std::int16_t currentMeasures = -1;
  std::int16_t structureNumber = 0;
  std::vector<std::int16_t> loadedParts;
};

inline importing::CalendarDate FixedToday() { return {2005, 6, 1}; }

class ImportTest : public HostTest {
 public:
  void SetUp() override {
    HostTest::SetUp();
    doc = host::newDocument({4, 6});
    rt::setLanguageOverride(1033);
    Errors().LogFilePath = scratch.file("KestrinError.log");
    boxes = std::make_shared<rt::RecordingMessageBoxes>();
    rt::setMessageBoxService(boxes);
    progress = std::make_shared<host::ScriptedProgress>();
    services.setProgressListener(progress);
    services.settings.IniFileName = scratch.file("Finale.ini");  // no MIDI settings beside it
    rt::win32::desktop().sentMessages.clear();
    doc.setVersion(2004);
  }
  void TearDown() override {
    rt::setMessageBoxService(nullptr);
    rt::setLanguageOverride(std::nullopt);
    HostTest::TearDown();
  }

  // A converter with scripted steps (kept in `steps`) reading `file`.
  std::unique_ptr<FromXml> converter(const std::string& file, std::int32_t fileType = 0) {
    auto s = std::make_unique<ScriptedSteps>();
    steps = s.get();
    auto c = std::make_unique<FromXml>(std::move(s), FixedToday);
    c->FileName(file);
    c->FileType(fileType);
    c->hwnd(77);
    c->SystemIdentifier(testing_support::kDtdDir);
    return c;
  }
  // Runs one import; the answer, or the error it raised.
  struct Outcome {
    bool answer = false;
    std::optional<rt::Error> error;
  };
  Outcome run(FromXml& c) {
    Outcome o;
    try {
      o.answer = c.Invoke(0, 0);
    } catch (const rt::Error& e) {
      o.error = e;
    }
    return o;
  }
  Outcome importText(const std::string& text, const std::function<void(FromXml&)>& configure = nullptr) {
    const std::string path = write("score.xml", text);
    auto c = converter(path);
    if (configure) configure(*c);
    Outcome o = run(*c);
    last = std::move(c);
    return o;
  }

  // Exports the document as it now stands and reads the written score back
  // (the round trips); a failure of either is a test failure and answers
  // no document.
  std::optional<dom::Document> exportAgain() const {
    const std::string path = scratch.file("round.xml");
    ToXml exporter;
    exporter.FileName(path);
    exporter.SystemIdentifier(testing_support::kDtdDir);
    try {
      exporter.Invoke(0, 0);
    } catch (const rt::Error& e) {
      ADD_FAILURE() << e.description();
      return std::nullopt;
    }
    dom::Document written = dom::Document::create();
    if (!written.load(path)) {
      ADD_FAILURE() << written.parseError().reason;
      return std::nullopt;
    }
    return written;
  }

  // Exports the document's first part as a MuseData part, the scratch file
  // `name`; the error, or "" when it wrote.
  std::string exportFirstPartAsMuseData(const std::string& name = "part.md") const {
    ToXml exporter;
    exporter.FileName(scratch.file(name));
    exporter.FileType(mftMuseData);
    exporter.MuseDataPartNumber(1);
    exporter.SystemIdentifier(testing_support::kDtdDir);
    try {
      exporter.Invoke(0, 0);
    } catch (const rt::Error& e) {
      return e.description();
    }
    return {};
  }

  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = scratch.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Exports the document again and compares its notes with those of
  // `score`, the source it was imported from: the written score (none when
  // the export failed) and the differences ("" when every note came back).
  std::pair<std::optional<dom::Document>, std::string> exportAndCompareNotes(const std::string& score) const {
    std::optional<dom::Document> written = exportAgain();
    if (!written) return {std::nullopt, "no export"};
    dom::Document source = dom::Document::create();
    if (!source.loadXML(score)) return {std::move(written), "the source does not load"};
    std::string differences = testing_support::CompareNotes(source.documentElement(), written->documentElement());
    return {std::move(written), std::move(differences)};
  }
  std::string documentFile() const { return host::documentText(doc); }
  // Changes the document through its file form: `from` (a whole line or
  // lines) becomes `to`.
  void editDocument(const std::string& from, const std::string& to) {
    std::string text = documentFile();
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    host::readDocumentText(text, doc);
  }
  // The document file's lines of one record kind.
  std::vector<std::string> records(const std::string& kind) const {
    std::vector<std::string> out;
    std::istringstream in(documentFile());
    for (std::string line; std::getline(in, line);)
      if (line.rfind(kind + " ", 0) == 0) out.push_back(line);
    return out;
  }
  // Imports `text` through the whole run with the real steps; the converter
  // stays in `last` for the checks.
  Outcome load(const std::string& text) {
    auto c = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
    c->FileName(write("score.xml", text));
    c->SystemIdentifier(testing_support::kDtdDir);
    Outcome o = run(*c);
    last = std::move(c);
    return o;
  }

  // Names of the recorded host calls.
  std::vector<std::string> callNames() const {
    std::vector<std::string> names;
    for (const auto& c : module.calls()) names.push_back(c.name);
    return names;
  }
  int count(std::string_view name) const { return module.callCount(name); }

  host::Services services{module};
  std::shared_ptr<rt::RecordingMessageBoxes> boxes;
  std::shared_ptr<host::ScriptedProgress> progress;
  testing_support::ScratchDir scratch{"import"};
  testing_support::LocalDefinitions definitions;
  ScriptedSteps* steps = nullptr;
  std::unique_ptr<FromXml> last;
};

// A partwise score with a DOCTYPE naming the format's public address: the
// header text, the part list and the parts as given.
inline std::string Partwise(const std::string& header, const std::string& partList, const std::string& parts) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Partwise//EN\" "
         "\"http://www.velorin.example/dtds/partwise.dtd\">\n"
         "<score-partwise version=\"1.0\">\n" +
         header + "<part-list>\n" + partList + "</part-list>\n" + parts + "</score-partwise>\n";
}

// A score-part of that id and a part of that id with `measures` empty
// measures (and `staves` staves when above 1).
inline std::string ScorePart(const std::string& id, const std::string& extra = {}) {
  return "<score-part id=\"" + id + "\"><part-name>" + id + "</part-name>" + extra + "</score-part>\n";
}
inline std::string PartOf(const std::string& id, int measures = 1, int staves = 1) {
  std::string text = "<part id=\"" + id + "\">";
  for (int m = 1; m <= measures; ++m) {
    text += "<measure number=\"" + std::to_string(m) + "\">";
    if (m == 1 && staves > 1) text += "<attributes><staves>" + std::to_string(staves) + "</staves></attributes>";
    text += "</measure>";
  }
  return text + "</part>\n";
}

}  // namespace trelmont::test
