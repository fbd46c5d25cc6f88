#pragma once
// The lines of two partwise scores compared end to end, for round trips:
// every slur, glissando, slide, hammer-on, pull-off, wedge, dashes line,
// bracket, octave shift and pedal line, paired as a reader pairs its start
// and stop (`PairSpanners`, spanner_pairs.hpp), and every trill line
// (`TrillLines`), with what it opens (a
// crescendo or diminuendo, an octave shift's direction and size, a
// bracket's line type), the
// measure, time and staff of its start and of its stop. A line that loses
// an end, comes back with its ends swapped or joins a start to another
// line's stop shows, which the directions, compared each on its own, do
// not. A pedal's `change` (a stop and a start at once) is left to the
// directions' check.
//
// `CompareLines` answers "" when the two agree, else one readable line per
// difference (at most `limit`), naming the part; `CompareTrillLines` does
// the same for the trill lines alone. Parts and measures are
// matched by position; the lines of one kind are matched whole, else by one
// end, so a trip may renumber them or write them in another order. Times agree within half a
// division of the written part or the 48 of the host's 1024 a quarter that
// the export leaves out as placement noise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dom/dom.hpp"
#include "support/spanner_pairs.hpp"

namespace testing_support {

namespace line_detail {

inline std::string Quarters(double q) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", q);
  return text;
}

inline std::string End(const SpannerHalf& h) {
  return "measure " + std::to_string(h.measure) + " at " + Quarters(h.time) + " staff " + h.staff;
}

inline std::string Text(const SpannerLine& line) {
  if (!line.start) return line.stop->element + " stop at " + End(*line.stop) + " without a start";
  return line.start->what + " from " + End(*line.start) + (line.stop ? " to " + End(*line.stop) : " without a stop");
}

// What the line is, for matching: what its start opens (a bracket with its
// line type), or its stop alone. A dashed bracket without hooks is the
// host's dashes line, which comes back as `dashes`.
inline std::string Kind(const SpannerLine& line) {
  if (!line.start) return line.stop->element + " stop without a start";
  if (line.start->what == "bracket dashed" && line.start->end == "none" && line.stop && line.stop->end == "none")
    return "dashes";
  return line.start->what;
}

inline bool SameEnd(const std::optional<SpannerHalf>& x, const std::optional<SpannerHalf>& y) {
  if (!x || !y) return !x && !y;
  return x->measure == y->measure && x->staff == y->staff &&
         std::abs(x->time - y->time) <= std::max(x->tolerance, y->tolerance) + 1e-9;
}

// The place a line is matched by: its start, or its lone stop.
inline std::pair<int, double> Place(const SpannerLine& line) {
  const SpannerHalf& h = line.start ? *line.start : *line.stop;
  return {h.measure, h.time};
}

// The trill lines of a part (`wavy-line` on notes), one open line a staff
// whatever its number, as the import reads them: a stop ends the line on
// its note; a line without a stop ends at the first note of its voice after
// its last start or continue that has no wavy line, in that measure, else
// on the last note of its voice there (or its own), or where a new line of
// its staff starts first. What it opens: a "trill line" (with its trill mark) or a
// "wavy line".
inline std::vector<SpannerLine> TrillLines(const dom::Node& part) {
  struct Open {
    SpannerHalf start;
    std::string voice;
    SpannerHalf mark;    // the note of its last start or continue
    int measure = 0;     // its measure
    double time = 0;     // and time, in quarters
    std::optional<SpannerHalf> last;   // the last note of its voice after it, in that measure
    std::optional<SpannerHalf> ended;  // the first such note without a wavy line
  };
  std::vector<SpannerLine> lines;
  std::map<std::string, Open> open;  // by staff
  auto close = [&](Open& o, const std::optional<SpannerHalf>& stop) {
    SpannerLine line;
    line.start = o.start;
    line.stop = stop ? *stop : o.ended ? *o.ended : o.last ? *o.last : o.mark;
    line.stop->start = false;
    lines.push_back(line);
  };
  double divisions = 1;
  int index = 0;
  for (const dom::Node& measure : part.selectNodes("measure")) {
    ++index;
    double cursor = 0;
    double noteStart = 0;
    for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
      if (n.nodeType() != dom::NodeType::Element) continue;
      const std::string name = n.nodeName();
      const double duration = spanner_detail::Number(spanner_detail::ChildText(n, "duration", "0"));
      if (name == "attributes") {
        if (const double d = spanner_detail::Number(spanner_detail::ChildText(n, "divisions", "0")); d > 0)
          divisions = d;
      } else if (name == "backup") {
        cursor -= duration;
      } else if (name == "forward") {
        cursor += duration;
      }
      if (name != "note") continue;
      const bool chord = static_cast<bool>(spanner_detail::Child(n, "chord"));
      if (!chord) noteStart = cursor;
      if (!chord && !spanner_detail::Child(n, "grace")) cursor += duration;
      SpannerHalf here;
      here.element = "wavy-line";
      here.measure = index;
      here.measureNumber = measure.getAttribute("number").value_or("?");
      here.time = noteStart / divisions;
      here.tolerance = std::max(0.5 / divisions, 47.0 / 1024);
      here.staff = spanner_detail::ChildText(n, "staff", "1");
      here.voice = spanner_detail::ChildText(n, "voice", "");
      here.grace = static_cast<bool>(spanner_detail::Child(n, "grace"));
      const dom::NodeList marks = n.selectNodes("notations/ornaments/wavy-line");
      auto it = open.find(here.staff);
      if (it != open.end() && marks.length() == 0) {
        Open& o = it->second;
        if (here.voice == o.voice && here.measure == o.measure && here.time > o.time + 1e-9) {
          o.last = here;
          if (!o.ended && !chord) o.ended = here;
        }
        continue;
      }
      for (const dom::Node& mark : marks) {
        const std::string type = mark.getAttribute("type").value_or("");
        it = open.find(here.staff);
        if (type == "start") {
          if (it != open.end()) {
            // A new line ends the one still open, at this note if nothing
            // ended it before.
            if (!it->second.ended && here.measure == it->second.measure && here.time > it->second.time + 1e-9)
              it->second.ended = here;
            close(it->second, std::nullopt);
          }
          Open o;
          o.start = here;
          o.start.start = true;
          o.start.what = n.selectSingleNode("notations/ornaments/trill-mark") ? "trill line" : "wavy line";
          o.voice = here.voice;
          o.mark = here;
          o.measure = here.measure;
          o.time = here.time;
          open[here.staff] = o;
        } else if (type == "continue" && it != open.end()) {
          it->second.mark = here;
          it->second.measure = here.measure;
          it->second.time = here.time;
          it->second.last.reset();
          it->second.ended.reset();
        } else if (type == "stop") {
          if (it == open.end()) {
            SpannerLine lone;
            lone.stop = here;
            lines.push_back(lone);
            continue;
          }
          close(it->second, here);
          open.erase(it);
        }
      }
    }
  }
  for (auto& [staff, o] : open) close(o, std::nullopt);
  return lines;
}

inline std::vector<SpannerLine> Lines(const dom::Node& part) {
  std::vector<SpannerLine> lines = PairSpanners(SpannerHalves(part));
  // A start replaced by another of its number is a line without a stop,
  // as any other.
  for (SpannerLine& line : lines) line.replacedBy.reset();
  for (SpannerLine& line : TrillLines(part)) lines.push_back(line);
  return lines;
}

// The lines `linesOf` finds in each part of the two scores, compared.
template <class LinesOf>
std::string CompareLineSets(const dom::Node& expected, const dom::Node& actual, std::size_t limit, LinesOf linesOf) {
  const dom::NodeList a = expected.selectNodes("part");
  const dom::NodeList b = actual.selectNodes("part");
  std::ostringstream out;
  std::size_t shown = 0;
  auto report = [&](const std::string& line) {
    if (shown++ < limit) out << line << "\n";
  };
  for (long p = 0; p < std::min(a.length(), b.length()); ++p) {
    std::map<std::string, std::pair<std::vector<SpannerLine>, std::vector<SpannerLine>>> kinds;
    for (const SpannerLine& line : linesOf(a.item(p))) kinds[Kind(line)].first.push_back(line);
    for (const SpannerLine& line : linesOf(b.item(p))) kinds[Kind(line)].second.push_back(line);
    const std::string where = "part " + std::to_string(p + 1) + ": ";
    for (auto& [kind, both] : kinds) {
      auto& [xs, ys] = both;
      const auto early = [](const SpannerLine& l, const SpannerLine& r) { return Place(l) < Place(r); };
      std::stable_sort(xs.begin(), xs.end(), early);
      std::stable_sort(ys.begin(), ys.end(), early);
      // The lines that came back whole, then those that kept one end (the
      // first with the same start, or the same stop), then the rest.
      std::vector<bool> used(ys.size(), false);
      std::vector<const SpannerLine*> left;
      for (const SpannerLine& x : xs) {
        std::size_t i = 0;
        while (i < ys.size() && (used[i] || !SameEnd(x.start, ys[i].start) || !SameEnd(x.stop, ys[i].stop))) ++i;
        if (i < ys.size())
          used[i] = true;
        else
          left.push_back(&x);
      }
      for (const SpannerLine* x : left) {
        std::size_t i = 0;
        while (i < ys.size() && (used[i] || !((x->start && SameEnd(x->start, ys[i].start)) ||
                                              (x->stop && SameEnd(x->stop, ys[i].stop)))))
          ++i;
        if (i < ys.size()) {
          used[i] = true;
          report(where + Text(*x) + ", got " + Text(ys[i]));
        } else {
          report(where + Text(*x) + " missing");
        }
      }
      for (std::size_t i = 0; i < ys.size(); ++i)
        if (!used[i]) report(where + Text(ys[i]) + " extra");
    }
  }
  if (shown > limit) out << "(" << shown - limit << " more)\n";
  return out.str();
}

}  // namespace line_detail

inline std::string CompareLines(const dom::Node& expected, const dom::Node& actual, std::size_t limit = 12) {
  return line_detail::CompareLineSets(expected, actual, limit, line_detail::Lines);
}

// The trill lines alone, for a trip through a format that keeps them but
// not every other line.
inline std::string CompareTrillLines(const dom::Node& expected, const dom::Node& actual, std::size_t limit = 12) {
  return line_detail::CompareLineSets(expected, actual, limit, line_detail::TrillLines);
}

}  // namespace testing_support
