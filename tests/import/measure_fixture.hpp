#pragma once
// The measure structure pass on its own: a host document with its module and
// services in force, a run over it and a score to read; tests write the
// score's measures into the document and compare the records it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "common/skipped_marks.hpp"
#include "dom/dom.hpp"
#include "host/document_file.hpp"
#include "host/new_document.hpp"
#include "import/measure_pass.hpp"
#include "import/run.hpp"
#include "model/document_defaults.hpp"
#include "model/model_fixture.hpp"
#include "model/xml_part.hpp"

namespace trelmont::test {

class MeasureTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    UseTemplate(20, 2004);
    run.Parts = 1;
    run.Document.emplace(dom::Document::create());
    // A part reads the document's fonts when it is made.
    part = std::make_unique<XmlPart>();
  }
  void TearDown() override {
    if (run.ProgressJob.Started()) run.ProgressJob.EndEdit(false);
    ModelTest::TearDown();
  }

  void UseTemplate(int count, int version) {
    doc = host::newDocument({.measures = count});
    doc.setVersion(version);
    run.FinaleVersion = version;
    hostMeasures = static_cast<std::int16_t>(count);
  }

  // Reads a score document from its text; `measures` become the part's
  // measures, the run counts them.
  void Score(const std::string& text) {
    run.Document.emplace(dom::Document::create());
    ASSERT_TRUE(run.Document->loadXML(text)) << run.Document->parseError().reason;
    run.Root = run.Document->documentElement();
    if (const dom::Node software = run.Document->selectSingleNode("//software")) run.Software = software.text();
    measures = run.Root.selectNodes("part/measure");
    run.Measures = static_cast<std::int16_t>(measures.length());
  }
  // A one-part score of these measures (elements written out).
  void Measures(const std::string& body, const std::string& software = "Kestrin test") {
    Score("<score-partwise><identification><encoding><software>" + software +
          "</software></encoding></identification><part id=\"P1\">" + body + "</part></score-partwise>");
  }

  void LoadFonts() {
    run.MusicFontPrefs = std::make_unique<DefaultFontPrefs>();
    run.MusicFontPrefs->Load(0);
    run.TextFontPrefs = std::make_unique<DefaultFontPrefs>();
    run.TextFontPrefs->Load(8);
  }

  // Runs the pass over the score with the fonts and widths the run reads
  // before it.
  void Pass() {
    LoadFonts();
    run.EnclosureLineWidth = DefaultEnclosureLineWidth();
    if (!run.ProgressJob.Started()) run.ProgressJob.StartEdit(0, run.Measures);
    importing::InitializeMeasures(run, measures, hostMeasures, *part);
    // The pass's lines of a part's marks wait for the part's own; a pass
    // alone says them when it ends, as a run that loads no part does.
    SayPartLines();
  }

  // The document file lines of one record kind ("KeyMap") or of the records
  // whose line starts with the given keys ("MeasureSpec 9 ").
  std::string Lines(const std::string& start) const {
    const std::string prefix = start.ends_with(' ') ? start : start + " ";
    std::istringstream in(host::documentText(doc));
    std::string line, out;
    while (std::getline(in, line))
      if (line.starts_with(prefix)) out += line + "\n";
    return out;
  }

  importing::Run run{importing::Settings{}};
  dom::NodeList measures;
  std::int16_t hostMeasures = 20;
  std::unique_ptr<XmlPart> part;
};

}  // namespace trelmont::test
