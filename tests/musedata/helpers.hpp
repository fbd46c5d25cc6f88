#pragma once
// Shared pieces of the converter tests: a scratch folder, MuseData texts built
// from lines, recorded message boxes and events.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dom/dom.hpp"
#include "musedata/document.hpp"
#include "musedata/errors.hpp"
#include "musedata/musedata.hpp"
#include "runtime/codepage.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"
#include "runtime/msgbox.hpp"
#include "support/scratch.hpp"
#include "support/score_numbers.hpp"

namespace vannoway::test {

// The converter as the tests use it: every score a load makes is checked to
// carry numbers wherever a number belongs (the tests of this folder name
// `MuseData` inside this namespace, so each of their loads is checked).
class MuseData : public vannoway::MuseData {
 public:
  bool Load(const std::string& fileName) override {
    const bool loaded = vannoway::MuseData::Load(fileName);
    if (const std::optional<dom::Document> score = XML()) {
      EXPECT_EQ(testing_support::numbersError(*score), "") << fileName;
    }
    return loaded;
  }
};

inline const std::string kFixtures = std::string(KESTRIN_TEST_DATA) + "/musedata/";

// A missing golden file is written from the result and the test fails, so a
// new fixture's golden files are made once and then reviewed by hand.
inline void expectGolden(const std::string& name, const std::string& actual) {
  const std::string p = kFixtures + name;
  if (!rt::fs::FileExists(p)) {
    rt::fs::WriteAllBytes(p, actual);
    FAIL() << "golden file written: " << p;
  }
  EXPECT_EQ(rt::fs::ReadAllBytes(p), actual) << name;
}

// A document in a form of our own, one element per line, so that comparisons
// do not depend on how the DOM service lays out its text.
inline void canonical(const dom::Node& n, int depth, std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  if (n.nodeType() == dom::NodeType::Comment) {
    // A saved comment cannot keep a carriage return: the parser reads CR LF as LF.
    std::string text = n.nodeValue();
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    out += indent + "<!--" + text + "-->\n";
    return;
  }
  if (n.nodeType() != dom::NodeType::Element) return;
  out += indent + "<" + n.nodeName();
  for (const auto& [k, v] : n.attributes()) out += " " + k + "=\"" + v + "\"";
  out += ">";
  bool elements = false;
  for (dom::Node c = n.firstChild(); c; c = c.nextSibling())
    elements = elements || c.nodeType() == dom::NodeType::Element || c.nodeType() == dom::NodeType::Comment;
  if (!elements) {
    out += n.text() + "\n";
    return;
  }
  out += "\n";
  for (dom::Node c = n.firstChild(); c; c = c.nextSibling()) canonical(c, depth + 1, out);
}

inline std::string canonical(const dom::Document& doc) {
  std::string out;
  for (dom::Node c = doc.firstChild(); c; c = c.nextSibling()) canonical(c, 0, out);
  return out;
}

// The golden score document is a real XML file; it is compared with the
// result element by element, not by its layout.
inline void expectGoldenDocument(const std::string& name, const dom::Document& actual) {
  const std::string p = kFixtures + name;
  if (!rt::fs::FileExists(p)) {
    rt::fs::WriteAllBytes(p, actual.xml());
    FAIL() << "golden file written: " << p;
  }
  dom::Document golden = dom::Document::create();
  ASSERT_TRUE(golden.load(p)) << name << ": " << golden.parseError().reason;
  EXPECT_EQ(canonical(golden), canonical(actual)) << name;
}

// Lines joined by CR LF, with a final line end (bytes as in the file).
inline std::string lines(const std::vector<std::string>& l) {
  std::string s;
  for (const auto& x : l) s += x + "\r\n";
  return s;
}

// The eleven header lines and one group line of a small part.
inline std::vector<std::string> header(const std::string& partName = "Violin I", const std::string& groups = "score",
                                       const std::vector<std::string>& groupLines = {"score: part 1 of 1"}) {
  std::vector<std::string> h = {"Rights line one",
                                "Rights line two",
                                "",
                                "03/15/96 Encoder Name",
                                "WK#:12 MV#:2",
                                "Test source",
                                "Work Title",
                                "Movement Title",
                                partName,
                                "",
                                "Group memberships: " + groups};
  h.insert(h.end(), groupLines.begin(), groupLines.end());
  return h;
}

inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct RecordedEvents : MuseDataEvents {
  std::vector<std::pair<int, int>> loading, saving;
  std::vector<std::string> notices;
  std::vector<std::pair<std::string, std::string>> skipped;  // where, why
  std::vector<long> skippedMarks;                             // how many each line names
  int cancelLoadingAt = -1, cancelSavingAt = -1;
  void Notice(const std::string& text) override { notices.push_back(text); }
  void Skipped(const std::string& where, const std::string& why, long count) override {
    skipped.emplace_back(where, why);
    skippedMarks.push_back(count);
  }
  // A save's marks, each as it is told (and as `Skipped` and `Notice` hear
  // them, each mark alone).
  std::vector<SavedMark> marks;
  void LeftOut(const SavedMark& mark) override {
    marks.push_back(mark);
    MuseDataEvents::LeftOut(mark);
  }
  void Held(const SavedMark& mark) override {
    marks.push_back(mark);
    MuseDataEvents::Held(mark);
  }
  void Loading(std::int32_t current, std::int32_t size, bool& cancel) override {
    loading.emplace_back(current, size);
    if (static_cast<int>(loading.size()) == cancelLoadingAt) cancel = true;
  }
  void Saving(std::int32_t current, std::int32_t size, bool& cancel) override {
    saving.emplace_back(current, size);
    if (static_cast<int>(saving.size()) == cancelSavingAt) cancel = true;
  }
};

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("musedata");
    dir_ = scratch_->path();
    boxes_ = std::make_shared<rt::RecordingMessageBoxes>();
    rt::setMessageBoxService(boxes_);
  }
  void TearDown() override {
    rt::setMessageBoxService(nullptr);
    scratch_.reset();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    rt::fs::WriteAllBytes(path(name), bytes);
    return path(name);
  }
  std::string write(const std::string& name, const std::vector<std::string>& l) const { return write(name, lines(l)); }
  static std::string read(const std::string& p) { return rt::fs::ReadAllBytes(p); }

  // Loads one text into a fresh converter and answers its document.
  dom::Document load(const std::vector<std::string>& l, bool expected = true) {
    MuseData m;
    EXPECT_EQ(m.Load(write("in.md", l)), expected);
    return *m.XML();
  }
  // Loads a fixture into a fresh converter that tells `events`, and answers
  // its document.
  dom::Document loadFixture(const std::string& name, RecordedEvents& events) {
    MuseData m;
    m.setEvents(&events);
    EXPECT_TRUE(m.Load(kFixtures + name)) << name;
    return *m.XML();
  }
  // Writes part 1 of the score fixture of that name to "out.md" with a
  // converter that tells `events`, and answers the file's bytes.
  std::string saveFixture(const std::string& name, RecordedEvents& events) {
    dom::Document score = dom::Document::create();
    EXPECT_TRUE(score.load(kFixtures + name)) << name << ": " << score.parseError().reason;
    MuseData m;
    m.setEvents(&events);
    m.setXML(score);
    EXPECT_TRUE(m.Save(path("out.md"))) << name;
    return read(path("out.md"));
  }
  // Reads a part the converter wrote into `m`: every print and sound
  // suggestion it wrote finds what it addresses, so no message box shows.
  // Answers whether it loaded.
  bool readBack(MuseData& m, const std::string& written, const std::string& what) {
    boxes_->clear();
    const bool loaded = m.Load(write("again.md", written));
    for (const rt::MessageBoxCall& box : boxes_->calls())
      ADD_FAILURE() << what << ": a message box on reading back what was written:\n" << box.text;
    return loaded && m.XML();
  }
  // Writes part n of a document and answers the file's bytes.
  std::string save(const dom::Document& doc, std::int32_t part = 1) {
    MuseData m;
    m.setXML(doc);
    m.setPartNumber(part);
    EXPECT_TRUE(m.Save(path("out.md")));
    return read(path("out.md"));
  }

  std::optional<testing_support::ScratchDir> scratch_;
  std::filesystem::path dir_;
  std::shared_ptr<rt::RecordingMessageBoxes> boxes_;
};

// The error a call raises (fails the test when it raises none).
template <class F>
rt::Error raised(F&& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e;
  }
  ADD_FAILURE() << "no error raised";
  return rt::Error(0, "", "");
}

}  // namespace vannoway::test

namespace vannoway::test {

// The XML of every node a selection finds, one after the other.
inline std::string xmlOf(const dom::Node& context, const std::string& xpath) {
  std::string s;
  for (const dom::Node& n : context.selectNodes(xpath)) s += n.xml();
  return s;
}

// The lines of a written file after the first `headerLines` (by default the
// eleven header lines and one group line).
inline std::vector<std::string> bodyLines(const std::string& bytes, std::size_t headerLines = 12) {
  std::vector<std::string> out;
  std::size_t start = 0, k = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    if (++k > headerLines) out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// A score document holding one part whose first measure has this content.
inline dom::Document scoreWith(const std::string& measures) {
  dom::Document d = dom::Document::create();
  const std::string text =
      "<score-partwise><part-list><score-part id=\"P1\"><part-name>X</part-name></score-part></part-list>"
      "<part id=\"P1\">" + measures + "</part></score-partwise>";
  EXPECT_TRUE(d.loadXML(text)) << d.parseError().reason;
  return d;
}

}  // namespace vannoway::test
