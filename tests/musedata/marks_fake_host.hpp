#pragma once
// A stand-in for the converter's worker, for testing the notation,
// direction, figured-bass and suggestion units on their own: one document,
// one measure, the record under test, and the lines written.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dom/dom.hpp"
#include "musedata/errors.hpp"
#include "musedata/marks_host.hpp"
#include "runtime/msgbox.hpp"

namespace vannoway::testing {

class FakeHost : public MarkHost {
 public:
  FakeHost() : doc_(dom::Document::create()) {
    doc_.appendChild(doc_.createElement("part"));
    measure_ = doc_.documentElement().appendChild(doc_.createElement("measure"));
    measure_.setAttribute("number", "3");
  }

  MarkState state;
  std::string current;
  dom::Node noteElement;
  std::vector<std::string> lines;
  std::string print;
  std::string sound;
  bool tremolo[3] = {false, false, false};

  MarkState& marks() override { return state; }
  dom::Document& document() override { return doc_; }
  const std::string& record() override { return current; }
  dom::Node measure() override { return measure_; }
  dom::Node note() override { return noteElement; }
  void setNote(const dom::Node& e) override { noteElement = e; }
  std::string location() override { return "File x.msd, measure " + measure_.getAttribute("number").value_or(""); }
  // Plain text: the text codes belong to the worker and are tested there.
  void addText(dom::Node& node, const std::string& text) override {
    if (!text.empty()) node.appendChild(doc_.createTextNode(text));
  }
  std::string recordText(const dom::Node& e, const std::string&) override { return e ? e.text() : std::string(); }
  std::string voiceColumns(const dom::Node& e) override {
    std::string out;
    for (const char* name : {"footnote", "level", "voice"}) {
      dom::Node c = e.selectSingleNode(name);
      std::string t = c ? c.text() : std::string();
      out += t.empty() ? ' ' : t[0];
    }
    return out;
  }
  std::string convertDigit(const std::string& t) override {
    if (t.size() != 1) return "";
    if (t[0] >= '0' && t[0] <= '9') return t;
    if (t[0] >= 'A' && t[0] <= 'Z') return std::to_string(t[0] - 'A' + 10);
    return "";
  }
  std::string convertToDigit(const std::string& t) override {
    for (int i = 0; i < 36; ++i)
      if (t == std::to_string(i)) return std::string(1, static_cast<char>(i < 10 ? '0' + i : 'A' + i - 10));
    return "";
  }
  void setTremolo(bool repeater, bool fromFirstBeam, bool oneNote) override {
    tremolo[0] = repeater;
    tremolo[1] = fromFirstBeam;
    tremolo[2] = oneNote;
  }
  std::string& printSuggestion() override { return print; }
  std::string& soundSuggestion() override { return sound; }
  // Right-aligned as it stands (the scaling of times is the worker's); one
  // wider than three columns ends the save with the writer's number, as the
  // worker ends it where no divisions hold it.
  std::string figureDuration(const std::string& text, std::uint32_t failure) override {
    if (text.size() > 3) Fail(failure, "The duration " + text + " does not fit MuseData's three duration columns");
    return std::string(3 - text.size(), ' ') + text;
  }
  std::string scaledOffset(const std::string& text) const override { return text; }
  void writeLine(const std::string& line) override { lines.push_back(line); }
  // Each code read over, with why (the worker holds them by kind and tells
  // each kind once a part), and the kind and value of each.
  std::vector<std::pair<std::string, std::string>> skipped;
  std::vector<std::string> skippedKinds, skippedValues;
  void skipCode(const SkippedCode& code) override {
    skippedKinds.push_back(code.codes + " " + code.kind);
    skippedValues.push_back(code.value);
    skipped.emplace_back(code.what, code.why);
  }
  // Each mark left out: what it is, and what was said of it.
  std::vector<std::pair<std::string, std::string>> marksLeftOut;
  void leftOut(SavedMark mark) override { marksLeftOut.emplace_back(mark.element, mark.words); }

  // A new note element, appended to the measure and made current.
  dom::Node newNote() {
    noteElement = measure_.appendChild(doc_.createElement("note"));
    return noteElement;
  }

 private:
  dom::Document doc_;
  dom::Node measure_;
};

// Elements as compact text: <name a="v">children</name>, text as it stands.
inline std::string shape(const dom::Node& n) {
  if (!n) return "(null)";
  if (n.nodeType() == dom::NodeType::Text) return n.nodeValue();
  if (n.nodeType() != dom::NodeType::Element) return "";
  std::string out = "<" + n.nodeName();
  for (const auto& [k, v] : n.attributes()) out += " " + k + "=\"" + v + "\"";
  if (!n.hasChildNodes()) return out + "/>";
  out += ">";
  for (dom::Node c = n.firstChild(); c; c = c.nextSibling()) out += shape(c);
  return out + "</" + n.nodeName() + ">";
}

inline std::string childrenShape(const dom::Node& n) {
  std::string out;
  for (dom::Node c = n.firstChild(); c; c = c.nextSibling()) out += shape(c);
  return out;
}

// Parses a fragment into the host's document (elements only, no namespaces).
inline dom::Node fragment(FakeHost& host, const std::string& xml) {
  dom::Document scratch = dom::Document::create();
  if (!scratch.loadXML(xml)) return {};
  // Rebuild in the host's document, since nodes cannot cross documents.
  struct Copier {
    dom::Document& doc;
    dom::Node copy(const dom::Node& from) {
      if (from.nodeType() == dom::NodeType::Text) return doc.createTextNode(from.nodeValue());
      dom::Node e = doc.createElement(from.nodeName());
      for (const auto& [k, v] : from.attributes()) e.setAttribute(k, v);
      for (dom::Node c = from.firstChild(); c; c = c.nextSibling())
        if (c.nodeType() == dom::NodeType::Element || c.nodeType() == dom::NodeType::Text) e.appendChild(copy(c));
      return e;
    }
  };
  return Copier{host.document()}.copy(scratch.documentElement());
}

// A record with `text` starting at column `column` (1-based) after `head`.
inline std::string at(std::string head, std::size_t column, const std::string& text) {
  if (head.size() < column - 1) head.append(column - 1 - head.size(), ' ');
  return head.substr(0, column - 1) + text;
}

}  // namespace vannoway::testing
