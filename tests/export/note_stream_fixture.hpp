#pragma once
// Whole exports of documents with music: the real steps of the converter
// over a document built from document-file lines, every written score
// checked (both validity checks, the time stream of every measure, and each
// part's durations before and after its divisions were reduced).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/note_stream.hpp"
#include "export_fixture.hpp"
#include "host/frames.hpp"
#include "model/xml_part.hpp"
#include "support/note_marks_checks.hpp"
#include "support/spanner_pairs.hpp"
#include "support/time_stream.hpp"

namespace trelmont::test {

// The converter's own steps; each part's durations are compared before and
// after the reduction of its divisions.
class CheckedSteps : public exporting::Steps {
 public:
  void ConvertDurations(exporting::Run& run, XmlPart& part) override {
    const dom::Node before = part.Part().cloneNode(true);
    Steps::ConvertDurations(run, part);
    scaled.push_back(testing_support::durationsScaledError(before, part.Part()));
  }
  std::vector<std::string> scaled;
};

class NoteStreamTest : public ExportTest {
 public:
  // A new document of `measures` measures and `staves` staves at host
  // version `version`.
  void NewDocument(int measures, int staves, int version = 2003) {
    doc = host::newDocument({measures, staves});
    doc.setVersion(version);
  }

  // Adds the records, frames and raw texts of document-file lines.
  void Add(const std::string& lines) {
    host::Document extra;
    host::readDocumentText("KestrinHostDocument 1\nversion " + std::to_string(doc.version()) + "\n" + lines, extra);
    for (const host::KindSpec& kind : host::recordKinds())
      for (const auto& [key, record] : extra.records(kind)) doc.put(kind, key, record);
    for (const auto& [number, frame] : extra.frames().All()) doc.storeFrame(number, frame);
    for (const auto& [key, text] : extra.texts().Raw) doc.setRawText(key.first, key.second, text);
    if (extra.frames().NextEntnum() > doc.frames().NextEntnum()) doc.setNextEntnum(extra.frames().NextEntnum());
    for (int kind = 0; kind < host::kLyricKinds; ++kind)
      for (const auto& [number, text] : extra.texts().Lyrics[kind]) doc.setLyricText(kind, number, text);
  }

  // Runs an export to `out` through `writer` (kept as `checked`, alive with
  // its converter until the next run) and answers what it raised.
  std::optional<rt::Error> RunWith(std::unique_ptr<CheckedSteps> writer) {
    checked = writer.get();
    converter = std::make_unique<ToXml>(std::move(writer));
    converter->FileName(out);
    converter->SystemIdentifier(testing_support::kDtdDir);
    return run(*converter);
  }

  // Exports the document with the converter's own steps and answers the
  // written score after checking it.
  dom::Document Export() {
    const std::optional<rt::Error> e = RunWith(std::make_unique<CheckedSteps>());
    EXPECT_FALSE(e) << (e ? e->description() : "");
    dom::Document written = dom::Document::create();
    EXPECT_TRUE(written.load(out)) << written.parseError().reason;
    Check(written);
    return written;
  }

  void Check(const dom::Document& written) {
    EXPECT_EQ(testing_support::importLoadError(written), "");
    EXPECT_EQ(testing_support::fullCheckError(written), "");
    EXPECT_EQ(testing_support::timeStreamError(written), "");
    EXPECT_EQ(testing_support::spannerPairsError(written), "");
    EXPECT_EQ(testing_support::beamsBalancedError(written), "");
    EXPECT_EQ(testing_support::syllabicError(written), "");
    for (const std::string& s : checked->scaled) EXPECT_EQ(s, "");
  }

  // The error an export raised (it must raise one).
  rt::Error ExportFailing() {
    std::optional<rt::Error> e = RunWith(std::make_unique<CheckedSteps>());
    EXPECT_TRUE(e);
    return e ? *e : rt::Error(0, "", "");
  }

  // The text of measure `m` (1-based) of part `p`, children on lines of
  // their own, without the measure element itself.
  static std::string MeasureText(const dom::Document& score, int p, int m) {
    dom::Node measure =
        score.documentElement().selectSingleNode("part[" + std::to_string(p) + "]/measure[" + std::to_string(m) + "]");
    if (!measure) return "(no measure)";
    std::string text;
    for (dom::Node n = measure.firstChild(); n; n = n.nextSibling())
      if (n.nodeType() == dom::NodeType::Element) text += n.xml() + "\n";
    return text;
  }

  std::unique_ptr<ToXml> converter;
  CheckedSteps* checked = nullptr;
};

// Entry flags for document lines.
inline constexpr std::int64_t kNote = 0x40000000;
inline constexpr std::int64_t kLaunch = 0x20000000;
inline constexpr std::int64_t kVoice2 = 0x10000000;
inline constexpr std::int64_t kGrace = 0x800000;
inline constexpr std::int64_t kHidden = 0x8000;
inline constexpr std::int64_t kTieStart = 0x40000000;
inline constexpr std::int64_t kTieEnd = 0x20000000;

}  // namespace trelmont::test
