#pragma once
// Note-by-note comparison of two partwise scores, for round trips: every
// `note` of every part, in part and document order, reduced to what a round
// trip must keep (pitch, duration as a fraction of a quarter whatever the
// divisions, voice, staff, ties, chord and grace). `CompareNotes` answers ""
// when the two agree, else one readable line per difference (at most
// `limit`), each naming the part, the measure's position and number and the
// note's position in the measure.
#include <cstdint>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "dom/dom.hpp"

namespace testing_support {

struct ScoreNote {
  std::string part;           // the part's id
  int measure = 0;            // position of the measure in the part, from 1
  std::string measureNumber;  // its number attribute
  int index = 0;              // position of the note in the measure, from 1
  std::string pitch;          // "C#4", "unpitched E4", "rest" or "rest D3"
  std::string duration;       // quarters as a reduced fraction ("1/3"), or "grace"
  std::string voice;          // "1" when absent
  std::string staff;          // "1" when absent
  std::string tie;            // "", "start", "stop" or "start stop"
  bool chord = false;

  std::string text() const {
    std::string t = pitch + " " + duration + " voice " + voice + " staff " + staff;
    if (chord) t += " chord";
    if (!tie.empty()) t += " tie " + tie;
    return t;
  }
  std::string place() const {
    return "part " + part + " measure " + std::to_string(measure) + " (\"" + measureNumber + "\") note " +
           std::to_string(index);
  }
};

namespace detail {

inline dom::Node child(const dom::Node& parent, const std::string& name) {
  if (!parent) return {};
  for (dom::Node n = parent.firstChild(); n; n = n.nextSibling())
    if (n.nodeType() == dom::NodeType::Element && n.nodeName() == name) return n;
  return {};
}

inline std::string childText(const dom::Node& parent, const std::string& name, const std::string& otherwise = "") {
  const dom::Node c = child(parent, name);
  return c ? c.text() : otherwise;
}

inline std::string Fraction(long long numerator, long long denominator) {
  if (denominator == 0) return "?/0";
  const long long g = std::gcd(numerator, denominator);
  numerator /= g;
  denominator /= g;
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  return denominator == 1 ? std::to_string(numerator) : std::to_string(numerator) + "/" + std::to_string(denominator);
}

inline std::string PitchText(const dom::Node& note) {
  if (dom::Node p = child(note, "pitch")) {
    std::string alter = childText(p, "alter", "0");
    int a = 0;
    try {
      a = static_cast<int>(std::stod(alter));
    } catch (...) {
    }
    std::string accidental = a > 0 ? std::string(static_cast<std::size_t>(a), '#')
                                   : std::string(static_cast<std::size_t>(-a), 'b');
    return childText(p, "step") + accidental + childText(p, "octave");
  }
  if (dom::Node u = child(note, "unpitched"))
    return "unpitched " + childText(u, "display-step") + childText(u, "display-octave");
  if (dom::Node r = child(note, "rest")) {
    const std::string step = childText(r, "display-step");
    return step.empty() ? "rest" : "rest " + step + childText(r, "display-octave");
  }
  return "?";
}

inline std::string TieText(const dom::Node& note) {
  bool start = false, stop = false;
  for (dom::Node n = note.firstChild(); n; n = n.nextSibling()) {
    if (n.nodeType() != dom::NodeType::Element) continue;
    if (n.nodeName() == "tie") {
      const std::string type = n.getAttribute("type").value_or("");
      start = start || type == "start";
      stop = stop || type == "stop";
    }
  }
  for (const dom::Node& tied : note.selectNodes("notations/tied")) {
    const std::string type = tied.getAttribute("type").value_or("");
    start = start || type == "start";
    stop = stop || type == "stop";
  }
  if (start && stop) return "start stop";
  return start ? "start" : stop ? "stop" : "";
}

}  // namespace detail

// The notes of a partwise score (its root element).
inline std::vector<ScoreNote> ScoreNotes(const dom::Node& root) {
  std::vector<ScoreNote> notes;
  for (const dom::Node& part : root.selectNodes("part")) {
    long long divisions = 1;
    int measureIndex = 0;
    for (const dom::Node& measure : part.selectNodes("measure")) {
      ++measureIndex;
      int index = 0;
      for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
        if (n.nodeType() != dom::NodeType::Element) continue;
        if (n.nodeName() == "attributes") {
          const std::string d = detail::childText(n, "divisions");
          if (!d.empty()) divisions = std::stoll(d);
          continue;
        }
        if (n.nodeName() != "note") continue;
        ScoreNote s;
        s.part = part.getAttribute("id").value_or("");
        s.measure = measureIndex;
        s.measureNumber = measure.getAttribute("number").value_or("");
        s.index = ++index;
        s.pitch = detail::PitchText(n);
        s.duration = detail::child(n, "grace")
                         ? "grace"
                         : detail::Fraction(std::stoll(detail::childText(n, "duration", "0")), divisions);
        s.voice = detail::childText(n, "voice", "1");
        s.staff = detail::childText(n, "staff", "1");
        s.tie = detail::TieText(n);
        s.chord = bool(detail::child(n, "chord"));
        notes.push_back(s);
      }
    }
  }
  return notes;
}

// "" when both scores hold the same notes, else the differences.
inline std::string CompareNotes(const dom::Node& expected, const dom::Node& actual, std::size_t limit = 12) {
  const std::vector<ScoreNote> a = ScoreNotes(expected);
  const std::vector<ScoreNote> b = ScoreNotes(actual);
  std::ostringstream out;
  std::size_t shown = 0;
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common && shown < limit; ++i) {
    if (a[i].place() != b[i].place()) {
      out << "note " << i + 1 << ": expected at " << a[i].place() << ", found at " << b[i].place() << "\n";
      ++shown;
    } else if (a[i].text() != b[i].text()) {
      out << a[i].place() << ": expected " << a[i].text() << ", got " << b[i].text() << "\n";
      ++shown;
    }
  }
  if (a.size() != b.size()) {
    out << "expected " << a.size() << " notes, got " << b.size() << "\n";
    const std::vector<ScoreNote>& longer = a.size() > b.size() ? a : b;
    out << (a.size() > b.size() ? "first missing: " : "first extra: ") << longer[common].place() << " "
        << longer[common].text() << "\n";
  }
  return out.str();
}

}  // namespace testing_support
