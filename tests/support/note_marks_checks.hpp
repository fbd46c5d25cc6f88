#pragma once
// Checks of the marks of a written score that hold across notes.
//
// `beamsBalancedError` answers "" or the first complaint about the beams of
// one measure: per voice, grace or not, and beam level, a "begin" opens a
// beam that must be closed by an "end" before the next "begin" and before
// the measure ends; "continue" and "end" need an open beam; hooks stand
// anywhere.
//
// `markGroupsOnceError` answers "" or the first note that holds its
// ornaments, technical marks or articulations in more than one group:
// readers take a note's first `ornaments` (or `technical`, `articulations`)
// and leave the rest, so a trill line's stop in a second `ornaments` is
// lost to them, and with it the trill.
//
// `syllabicError` answers "" or the first complaint about the lyrics of one
// part: per lyric name and number, in document order, "begin" and
// "middle" leave a word open, which only "middle" or "end" may continue,
// and "single" and "end" need the word closed; no word is left open at the
// part's end.
#include <map>
#include <string>
#include <tuple>

#include "dom/dom.hpp"

namespace testing_support {

namespace note_marks_detail {

inline bool isElement(const dom::Node& n, std::string_view name) {
  return n && n.nodeType() == dom::NodeType::Element && n.nodeName() == name;
}

inline dom::Node child(const dom::Node& parent, std::string_view name) {
  for (dom::Node n = parent.firstChild(); n; n = n.nextSibling())
    if (isElement(n, name)) return n;
  return {};
}

inline std::string where(const dom::Node& part, const dom::Node& measure) {
  return "part " + part.getAttribute("id").value_or("?") + ", measure " + measure.getAttribute("number").value_or("?");
}

}  // namespace note_marks_detail

inline std::string beamsBalancedError(const dom::Document& score) {
  using namespace note_marks_detail;
  for (dom::Node part = score.documentElement().firstChild(); part; part = part.nextSibling()) {
    if (!isElement(part, "part")) continue;
    for (dom::Node measure = part.firstChild(); measure; measure = measure.nextSibling()) {
      if (!isElement(measure, "measure")) continue;
      // (voice, grace, level) -> a beam is open.
      std::map<std::tuple<std::string, bool, std::string>, bool> open;
      for (dom::Node note = measure.firstChild(); note; note = note.nextSibling()) {
        if (!isElement(note, "note")) continue;
        const dom::Node voice = child(note, "voice");
        const bool grace = static_cast<bool>(child(note, "grace"));
        for (dom::Node beam = note.firstChild(); beam; beam = beam.nextSibling()) {
          if (!isElement(beam, "beam")) continue;
          const std::string level = beam.getAttribute("number").value_or("1");
          const std::string type = beam.text();
          bool& isOpen = open[{voice ? voice.text() : std::string(), grace, level}];
          const std::string at = where(part, measure) + ", voice " + (voice ? voice.text() : "") + ", level " + level;
          if (type == "begin") {
            if (isOpen) return at + ": a beam begins inside an open beam";
            isOpen = true;
          } else if (type == "continue" || type == "end") {
            if (!isOpen) return at + ": \"" + type + "\" without an open beam";
            isOpen = type == "continue";
          } else if (type != "forward hook" && type != "backward hook") {
            return at + ": unknown beam type \"" + type + "\"";
          }
        }
      }
      for (const auto& [key, isOpen] : open)
        if (isOpen)
          return where(part, measure) + ", voice " + std::get<0>(key) + ", level " + std::get<2>(key) +
                 ": a beam is still open at the measure's end";
    }
  }
  return {};
}

inline std::string markGroupsOnceError(const dom::Document& score) {
  using namespace note_marks_detail;
  for (dom::Node part = score.documentElement().firstChild(); part; part = part.nextSibling()) {
    if (!isElement(part, "part")) continue;
    for (dom::Node measure = part.firstChild(); measure; measure = measure.nextSibling()) {
      if (!isElement(measure, "measure")) continue;
      int index = 0;
      for (dom::Node note = measure.firstChild(); note; note = note.nextSibling()) {
        if (!isElement(note, "note")) continue;
        ++index;
        for (const char* group : {"ornaments", "technical", "articulations"})
          if (note.selectNodes(std::string("notations/") + group).length() > 1)
            return where(part, measure) + ", note " + std::to_string(index) + ": " + group + " in more than one group";
      }
    }
  }
  return {};
}

inline std::string syllabicError(const dom::Document& score) {
  using namespace note_marks_detail;
  for (dom::Node part = score.documentElement().firstChild(); part; part = part.nextSibling()) {
    if (!isElement(part, "part")) continue;
    // (name, number) -> a word is open, and where it was opened.
    std::map<std::pair<std::string, std::string>, std::string> open;
    for (dom::Node measure = part.firstChild(); measure; measure = measure.nextSibling()) {
      if (!isElement(measure, "measure")) continue;
      for (dom::Node note = measure.firstChild(); note; note = note.nextSibling()) {
        if (!isElement(note, "note")) continue;
        for (dom::Node lyric = note.firstChild(); lyric; lyric = lyric.nextSibling()) {
          if (!isElement(lyric, "lyric")) continue;
          const std::pair<std::string, std::string> line{lyric.getAttribute("name").value_or(""),
                                                         lyric.getAttribute("number").value_or("1")};
          const std::string at = where(part, measure) + ", lyric " + line.first + " " + line.second;
          for (dom::Node s = lyric.firstChild(); s; s = s.nextSibling()) {
            if (!isElement(s, "syllabic")) continue;
            const std::string value = s.text();
            const bool wasOpen = open.count(line) != 0;
            if ((value == "middle" || value == "end") && !wasOpen) return at + ": \"" + value + "\" outside a word";
            if ((value == "begin" || value == "single") && wasOpen)
              return at + ": \"" + value + "\" while the word of " + open[line] + " is open";
            if (value == "begin")
              open[line] = where(part, measure);
            else if (value == "end" || value == "single")
              open.erase(line);
            else if (value != "middle")
              return at + ": unknown syllabic \"" + value + "\"";
          }
        }
      }
    }
    if (!open.empty())
      return "part " + part.getAttribute("id").value_or("?") + ", lyric " + open.begin()->first.first + " " +
             open.begin()->first.second + ": the word begun in " + open.begin()->second + " never ends";
  }
  return {};
}

}  // namespace testing_support
