#pragma once
// Checks of the time stream of a written score: every measure of every part
// is walked as a reader of the format walks it (a note advances the position
// by its duration, a chord note starts with the note before it, `backup`
// moves back, `forward` on).
//
// `timeStreamError` answers "" or the first complaint:
// - every duration is a whole positive number;
// - the position never goes below the measure start;
// - two notes or forwards of one voice never overlap;
// - no staff runs past the measure's length (from the last `divisions`
//   and `time` of the part; a measure is not checked while the time is
//   unknown).
// `durationsScaledError` compares one part before and after its divisions
// were changed from 1024 a quarter: each duration after is the one before x
// divisions / 1024, except that a tuplet note, a backup and a forward (which
// may span part of a tuplet) take their exact time, less than one EDU from
// the host's rounded one.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dom/dom.hpp"

namespace testing_support {

namespace time_stream_detail {

inline bool isElement(const dom::Node& n, std::string_view name) {
  return n && n.nodeType() == dom::NodeType::Element && n.nodeName() == name;
}

inline dom::Node child(const dom::Node& parent, std::string_view name) {
  for (dom::Node n = parent.firstChild(); n; n = n.nextSibling())
    if (isElement(n, name)) return n;
  return {};
}

// A whole non-negative number, or -1.
inline std::int64_t whole(const std::string& text) {
  if (text.empty() || text.size() > 12) return -1;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// "3+2" counts 5.
inline std::int64_t beats(const std::string& text) {
  std::int64_t total = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t plus = text.find('+', start);
    const std::int64_t v = whole(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (v < 0) return -1;
    total += v;
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return total;
}

}  // namespace time_stream_detail

inline std::string timeStreamError(const dom::Document& score) {
  using namespace time_stream_detail;
  dom::Node root = score.documentElement();
  for (dom::Node part = root.firstChild(); part; part = part.nextSibling()) {
    if (!isElement(part, "part")) continue;
    const std::string partId = part.getAttribute("id").value_or("?");
    std::int64_t divisions = 0;
    std::int64_t length = -1;  // the measure's length in divisions
    std::int64_t beatCount = -1, beatType = -1;
    int index = 0;
    for (dom::Node measure = part.firstChild(); measure; measure = measure.nextSibling()) {
      if (!isElement(measure, "measure")) continue;
      ++index;
      const std::string where = "part " + partId + ", measure " + std::to_string(index) + ": ";
      std::int64_t position = 0, reached = 0;
      std::map<std::string, std::int64_t> voiceEnd;
      auto occupy = [&](const dom::Node& n, std::int64_t start, std::int64_t duration) -> std::string {
        const dom::Node voice = child(n, "voice");
        if (!voice) return "";
        std::int64_t& end = voiceEnd[voice.text()];
        if (start < end)
          return where + "voice " + voice.text() + " overlaps itself at " + std::to_string(start) + " (it runs to " +
                 std::to_string(end) + ")";
        end = start + duration;
        return "";
      };
      for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
        if (isElement(n, "attributes")) {
          if (dom::Node d = child(n, "divisions")) divisions = whole(d.text());
          if (dom::Node t = child(n, "time")) {
            const dom::Node b = child(t, "beats");
            const dom::Node bt = child(t, "beat-type");
            beatCount = b ? beats(b.text()) : -1;
            beatType = bt ? whole(bt.text()) : -1;
          }
          length = divisions > 0 && beatCount >= 0 && beatType > 0 && (divisions * 4 * beatCount) % beatType == 0
                       ? divisions * 4 * beatCount / beatType
                       : -1;
          continue;
        }
        const bool note = isElement(n, "note");
        if (!note && !isElement(n, "backup") && !isElement(n, "forward")) continue;
        const dom::Node durationElement = child(n, "duration");
        if (!durationElement) {
          if (note && child(n, "grace")) continue;
          return where + "<" + n.nodeName() + "> without a duration";
        }
        const std::int64_t duration = whole(durationElement.text());
        if (duration < 0) return where + "duration \"" + durationElement.text() + "\" is not whole";
        if (isElement(n, "backup")) {
          position -= duration;
          if (position < 0) return where + "backup of " + durationElement.text() + " goes before the measure start";
          continue;
        }
        // A chord note sounds with the note before it, in its voice.
        if (note && child(n, "chord")) continue;
        if (std::string e = occupy(n, position, duration); !e.empty()) return e;
        position += duration;
        if (position > reached) reached = position;
      }
      if (length >= 0 && reached > length)
        return where + "the content runs to " + std::to_string(reached) + ", past the measure's " +
               std::to_string(length);
    }
  }
  return "";
}

inline std::string durationsScaledError(const dom::Node& before, const dom::Node& after) {
  using namespace time_stream_detail;
  const dom::Node divisionsElement = after.selectSingleNode("measure/attributes/divisions");
  const std::int64_t divisions = divisionsElement ? whole(divisionsElement.text()) : 1024;
  const dom::NodeList was = before.selectNodes("measure//duration");
  const dom::NodeList is = after.selectNodes("measure//duration");
  if (was.length() != is.length()) return "the number of durations changed";
  for (long i = 0; i < was.length(); ++i) {
    const std::int64_t edu = whole(was.item(i).text());
    const std::int64_t now = whole(is.item(i).text());
    if (edu < 0 || now < 0) return "duration " + std::to_string(i + 1) + " is not whole";
    const dom::Node parent = is.item(i).parentNode();
    const bool exactTime = static_cast<bool>(child(parent, "time-modification")) || isElement(parent, "backup") ||
                           isElement(parent, "forward");
    const std::int64_t off = now * 1024 - edu * divisions;
    const bool exact = off == 0;
    const bool nearTheHost = exactTime && off < divisions && -off < divisions;
    if (!exact && !nearTheHost)
      return "duration " + std::to_string(i + 1) + ": " + std::to_string(edu) + " EDU became " + std::to_string(now) +
             " at divisions " + std::to_string(divisions);
  }
  return "";
}

}  // namespace testing_support
