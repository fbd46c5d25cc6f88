#pragma once
// Directions and chord symbols of two partwise scores, compared by time and
// by place, for round trips. A direction's place is where it is written in
// the note stream: the time at which the next note of the stream would
// start, the entry it is written before. It stands at the time of its place
// plus its `offset`; each of its direction types counts on its own (a trip
// may split or join directions). Both must hold: a reader that places a
// direction at its next note, as many do, shows one written before another
// note on that note, whatever its offset says. A chord symbol stands on the
// entry it is written before: its root, kind, degrees and bass are compared
// at that entry's time, without its `offset` (the host holds a chord on an
// entry). A measure's `directive` is the words it shows, where its
// `attributes` stand, over the staff it is numbered for.
//
// `CompareDirections` answers "" when the two agree, else one readable line
// per difference (at most `limit`), naming the part, the measure's position
// and the staff. Parts and measures are matched by position; within a
// measure the marks of one kind and staff are matched in time order, so
// the order in which a trip writes them does not count. Nor does what the
// written score cannot say more finely: a time within half a division of
// the written part (the export rounds offsets to its divisions) or within
// the 48 of the host's 1024 a quarter that the export leaves out as
// placement noise, and a spanner's number. A mark that the source places
// where a note of its measure starts comes back at that time exactly,
// whatever the divisions (a mark under a triplet's second note at a third
// of a beat, not 341/1024).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dom/dom.hpp"
#include "support/note_comparer.hpp"

namespace testing_support {

namespace direction_detail {

using detail::child;
using detail::childText;
using detail::Trim;

// A time in quarters from the measure start, as divisions over divisions a
// quarter.
struct Time {
  long long count = 0;
  long long divisions = 1;
  double quarters() const { return static_cast<double>(count) / static_cast<double>(divisions); }
  std::string text() const { return detail::Fraction(count, divisions); }
};

// One direction type or chord symbol where it stands.
struct TimedMark {
  std::string staff;
  std::string what;
  Time time;
  Time place;            // where it is written: the start of the entry it is written before
  double tolerance = 0;  // in quarters, by the written part's divisions
  bool onNote = false;   // a note of its measure starts at its time
};

// A dynamic by its element; an `other-dynamics` whose text names one of the
// format's own is that one (the format says it in two ways).
inline std::string DynamicText(const dom::Node& d) {
  static const char* const kNamed[] = {"p",    "pp",    "ppp",    "pppp", "ppppp", "pppppp", "f",   "ff",   "fff",
                                       "ffff", "fffff", "ffffff", "mp",   "mf",    "sf",     "sfp", "sfpp", "fp",
                                       "rf",   "rfz",   "sfz",    "sffz", "fz",    "n",      "pf",  "sfzp"};
  if (d.nodeName() != "other-dynamics") return d.nodeName();
  const std::string text = Trim(d.text());
  for (const char* named : kNamed)
    if (text == named) return text;
  return "other-dynamics:" + text;
}

// What tells one direction type from another: its element with its type,
// size, text or parts (spanner numbers left out).
inline std::string DirectionTypeText(const dom::Node& e) {
  const std::string name = e.nodeName();
  std::string t = name;
  if (name == "dynamics") {
    for (dom::Node d = e.firstChild(); d; d = d.nextSibling())
      if (d.nodeType() == dom::NodeType::Element) t += " " + DynamicText(d);
  } else if (name == "words" || name == "rehearsal") {
    t += " \"" + Trim(e.text()) + "\"";
  } else if (name == "metronome") {
    // A mark written as notes is the same mark as one of beat units: each
    // note's value and dots as a beat unit's, "equals" between them; an
    // empty per-minute shows nothing.
    for (dom::Node d = e.firstChild(); d; d = d.nextSibling()) {
      if (d.nodeType() != dom::NodeType::Element) continue;
      const std::string part = d.nodeName();
      if (part == "metronome-note") {
        for (dom::Node n = d.firstChild(); n; n = n.nextSibling()) {
          if (n.nodeType() != dom::NodeType::Element) continue;
          if (n.nodeName() == "metronome-type")
            t += " beat-unit:" + Trim(n.text());
          else
            t += n.nodeName() == "metronome-dot" ? " beat-unit-dot:" : " " + n.nodeName();
        }
      } else if (part == "metronome-relation") {
        if (Trim(d.text()) != "equals") t += " " + part + ":" + Trim(d.text());
      } else if (part != "per-minute" || !Trim(d.text()).empty()) {
        t += " " + part + ":" + Trim(d.text());
      }
    }
  } else if (e.getAttribute("type")) {
    t += " " + e.getAttribute("type").value_or("");
    if (name == "octave-shift") t += " " + e.getAttribute("size").value_or("8");
  }
  return t;
}

// A whole number of divisions, 0 for a text that is none.
inline long long Divisions(const std::string& text) {
  try {
    return static_cast<long long>(std::stod(Trim(text)));
  } catch (...) {
    return 0;
  }
}

// The marks of every measure of every part: parts, then measures, by
// position.
inline std::vector<std::vector<std::vector<TimedMark>>> TimedMarks(const dom::Node& root) {
  std::vector<std::vector<std::vector<TimedMark>>> parts;
  for (const dom::Node& part : root.selectNodes("part")) {
    auto& measures = parts.emplace_back();
    // Before the part gives its divisions (a direction written before the
    // first attributes), those it gives first.
    long long divisions = 1;
    if (const dom::Node first = part.selectSingleNode("measure/attributes/divisions"))
      if (const long long d = Divisions(first.text()); d > 0) divisions = d;
    for (const dom::Node& measure : part.selectNodes("measure")) {
      auto& marks = measures.emplace_back();
      long long cursor = 0;
      std::vector<Time> onsets;  // where the measure's notes start
      // Half a division of the part, or the offsets the export leaves out
      // as placement noise (below 48 of the host's 1024 a quarter).
      auto mark = [&](const dom::Node& element, std::string what, long long at, std::string staff = {}) {
        marks.push_back({staff.empty() ? childText(element, "staff", "1") : std::move(staff), std::move(what),
                         Time{at, divisions},
                         Time{cursor, divisions}, std::max(0.5 / static_cast<double>(divisions), 47.0 / 1024)});
      };
      for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
        if (n.nodeType() != dom::NodeType::Element) continue;
        const std::string name = n.nodeName();
        if (name == "attributes") {
          if (const long long d = Divisions(childText(n, "divisions", "0")); d > 0) divisions = d;
          // A measure's directive (a tempo heading) is words above the
          // staff it is numbered for (the first), where its attributes
          // stand.
          for (const dom::Node& directive : n.selectNodes("directive"))
            mark(n, "words \"" + Trim(directive.text()) + "\"", cursor,
                 Trim(directive.getAttribute("number").value_or("1")));
        } else if (name == "note") {
          if (!child(n, "chord") && !child(n, "grace")) {
            if (!child(n, "rest")) onsets.push_back(Time{cursor, divisions});
            cursor += Divisions(childText(n, "duration", "0"));
          }
        } else if (name == "backup") {
          cursor -= Divisions(childText(n, "duration", "0"));
        } else if (name == "forward") {
          cursor += Divisions(childText(n, "duration", "0"));
        } else if (name == "harmony") {
          mark(n, Trim(detail::HarmonyText(n)), cursor);
        } else if (name == "direction") {
          const long long at = cursor + Divisions(childText(n, "offset", "0"));
          // A spanner's `continue` neither starts nor stops it: a trip need
          // not keep one.
          for (const dom::Node& type : n.selectNodes("direction-type/*"))
            if (type.getAttribute("type").value_or("") != "continue") mark(n, DirectionTypeText(type), at);
        }
      }
      for (TimedMark& m : marks)
        for (const Time& onset : onsets)
          if (m.time.count * onset.divisions == onset.count * m.time.divisions) m.onNote = true;
    }
  }
  return parts;
}

}  // namespace direction_detail

// "" when both scores hold the same directions and chord symbols at the
// same times, else the differences.
inline std::string CompareDirections(const dom::Node& expected, const dom::Node& actual, std::size_t limit = 12) {
  using direction_detail::Time;
  using direction_detail::TimedMark;
  const auto a = direction_detail::TimedMarks(expected);
  const auto b = direction_detail::TimedMarks(actual);
  std::ostringstream out;
  std::size_t shown = 0;
  auto report = [&](const std::string& line) {
    if (shown++ < limit) out << line << "\n";
  };
  if (a.size() != b.size()) report("expected " + std::to_string(a.size()) + " parts, got " + std::to_string(b.size()));
  for (std::size_t p = 0; p < std::min(a.size(), b.size()); ++p) {
    for (std::size_t m = 0; m < std::min(a[p].size(), b[p].size()); ++m) {
      // By staff and kind, each in time order.
      using Key = std::pair<std::string, std::string>;
      std::map<Key, std::pair<std::vector<TimedMark>, std::vector<TimedMark>>> kinds;
      for (const TimedMark& x : a[p][m]) kinds[{x.staff, x.what}].first.push_back(x);
      for (const TimedMark& y : b[p][m]) kinds[{y.staff, y.what}].second.push_back(y);
      const std::string where = "part " + std::to_string(p + 1) + " measure " + std::to_string(m + 1);
      for (auto& [key, both] : kinds) {
        auto& [xs, ys] = both;
        const auto early = [](const TimedMark& l, const TimedMark& r) {
          return std::pair(l.time.quarters(), l.place.quarters()) < std::pair(r.time.quarters(), r.place.quarters());
        };
        std::stable_sort(xs.begin(), xs.end(), early);
        std::stable_sort(ys.begin(), ys.end(), early);
        const std::string what = where + " staff " + key.first + ": " + key.second;
        const auto apart = [](const Time& x, const Time& y, double tolerance) {
          return std::abs(x.quarters() - y.quarters()) > tolerance + 1e-9;
        };
        for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i)
          if (apart(xs[i].time, ys[i].time, xs[i].onNote ? 0 : ys[i].tolerance))
            report(what + " at " + xs[i].time.text() + ", got at " + ys[i].time.text());
          else if (apart(xs[i].place, ys[i].place, ys[i].tolerance))
            report(what + " at " + xs[i].time.text() + " before the entry at " + xs[i].place.text() +
                   ", got before the entry at " + ys[i].place.text());
        for (std::size_t i = ys.size(); i < xs.size(); ++i) report(what + " at " + xs[i].time.text() + " missing");
        for (std::size_t i = xs.size(); i < ys.size(); ++i) report(what + " at " + ys[i].time.text() + " extra");
      }
    }
  }
  if (shown > limit) out << "(" << shown - limit << " more)\n";
  return out.str();
}

}  // namespace testing_support
