#pragma once
// The spanners of a written score, paired as a reader of the format pairs
// them, and a check of their numbers.
//
// `SpannerHalves` gives the starts and stops of one part in document order,
// each where it stands: its measure and its time (a direction at its place
// in the note stream plus its `offset`, counted before the part's first
// divisions in those it gives first; a note's marks at the note's start).
// A pedal's resume starts a pedal where the part's marks before it in time
// leave the pedal up, and its discontinue stops one where they leave it
// down (at one time a release before a press).
// `PairSpanners` pairs them by element and number (a half without a
// `number` is number 1), one measure at a time, as the import does: in time
// order (at one time a grace note's halves first, then a stop before a
// start) wherever that order pairs them all, each stop closing a start open
// at its time; otherwise staff by staff (one number used on two staves at
// once), each staff's halves in time order where that pairs them, else
// each of its voices' (the line open from before on its own staff and
// voice): a line that starts and stops there is one line, the stop of the
// line open from before comes first and a start open at the measure's end
// after it; halves of a staff or voice that do not pair go, with those
// two, in time order where that pairs them, else in the file's order,
// where a stop closes the open start of its number at or before its time,
// or waits in its measure for a start at or before it, which a writer may
// put in a later voice or staff (a slur from the lower staff to the upper
// one is written stop first).
//
// `spannerPairsError` answers "" or the first complaint: within each part,
// a numbered start whose number starts again before its stop, or that
// never stops. A trill line (`wavy-line` on the notes of a staff) continues
// and stops only while one is started on that staff.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dom/dom.hpp"
#include "import/line_pairing.hpp"

namespace testing_support {

struct SpannerHalf {
  std::string element;  // "slur", "wedge", ...
  std::string number;   // "1" when absent
  bool start = false;
  bool numbered = false;      // the element carries a `number`
  std::string what;           // for a start, what it opens: "wedge crescendo", "octave-shift down 8",
                              // "bracket dotted" (a solid one "bracket"), "pedal sostenuto", "slur"
  std::string end;            // a bracket's `line-end`
  int measure = 0;            // position of the measure in the part, from 1
  std::string measureNumber;  // its number attribute
  double time = 0;            // quarters from the measure's start
  double tolerance = 0;       // how finely the written part can say the time, in quarters
  std::string staff;          // "1" when absent
  std::string voice;          // "" when absent
  std::size_t order = 0;      // its place among the part's halves
  bool grace = false;         // on a grace note
};

namespace spanner_detail {

inline dom::Node Child(const dom::Node& parent, const std::string& name) {
  for (dom::Node n = parent.firstChild(); n; n = n.nextSibling())
    if (n.nodeType() == dom::NodeType::Element && n.nodeName() == name) return n;
  return {};
}

inline std::string ChildText(const dom::Node& parent, const std::string& name, const std::string& otherwise) {
  const dom::Node c = Child(parent, name);
  return c ? c.text() : otherwise;
}

inline double Number(const std::string& text) {
  try {
    return std::stod(text);
  } catch (...) {
    return 0;
  }
}

// What a pedal mark of `type` does, as the pedal's state at its time
// (`down`, which it updates) decides: a resume begins a pedal where it is
// up and a discontinue ends one where it is down; elsewhere each goes on,
// as a change does.
enum class PedalAct { Neither, Starts, Stops };
inline PedalAct PedalActOf(const std::string& type, bool& down) {
  const bool stops = type == "stop" || (type == "discontinue" && down);
  if (!stops && type != "start" && type != "sostenuto" && !(type == "resume" && !down)) return PedalAct::Neither;
  down = !stops;
  return stops ? PedalAct::Stops : PedalAct::Starts;
}

// Whether a pedal mark of `type` lifts the pedal where it is down: at one
// time a reader takes those before the presses.
inline bool PedalReleases(const std::string& type) { return type == "stop" || type == "discontinue"; }

// The half `e` of a spanner, or none for a type that neither starts nor
// stops (a `continue`, a pedal's `change`); a pedal's as `pedal` says.
inline std::optional<SpannerHalf> HalfOf(const dom::Node& e, PedalAct pedal) {
  static const char* const kLines[] = {"slur",  "glissando", "slide",  "hammer-on",    "pull-off",
                                       "wedge", "bracket",   "dashes", "octave-shift", "pedal"};
  const std::string name = e.nodeName();
  if (std::none_of(std::begin(kLines), std::end(kLines), [&](const char* k) { return name == k; }))
    return std::nullopt;
  const std::string type = e.getAttribute("type").value_or("");
  SpannerHalf h;
  h.element = name;
  h.numbered = e.getAttribute("number").has_value();
  h.number = e.getAttribute("number").value_or("1");
  h.what = name;
  h.end = e.getAttribute("line-end").value_or("");
  if (name == "pedal") {
    if (pedal == PedalAct::Neither) return std::nullopt;
    if (pedal == PedalAct::Stops) return h;
    h.start = true;
    if (type == "sostenuto") h.what += " " + type;
    return h;
  }
  if (type == "stop") return h;
  // A sostenuto pedal opens a pedal its stop closes, as a damper pedal's
  // start does.
  const bool opens = name == "wedge"          ? type == "crescendo" || type == "diminuendo"
                     : name == "octave-shift" ? type == "up" || type == "down"
                                              : type == "start";
  if (!opens) return std::nullopt;
  h.start = true;
  if (name == "wedge") h.what += " " + type;
  if (name == "octave-shift") h.what += " " + type + " " + e.getAttribute("size").value_or("8");
  if (const std::string line = e.getAttribute("line-type").value_or("solid"); name == "bracket" && line != "solid")
    h.what += " " + line;
  return h;
}

}  // namespace spanner_detail

// The spanner halves of `part` in document order.
inline std::vector<SpannerHalf> SpannerHalves(const dom::Node& part) {
  using spanner_detail::ChildText;
  using spanner_detail::Number;
  std::vector<SpannerHalf> halves;
  std::map<std::string, bool> pedalDown;
  // Before the part gives its divisions (a direction written before the
  // first attributes), those it gives first.
  double divisions = 1;
  if (const dom::Node first = part.selectSingleNode("measure/attributes/divisions"))
    if (const double d = Number(first.text()); d > 0) divisions = d;
  int index = 0;
  for (const dom::Node& measure : part.selectNodes("measure")) {
    ++index;
    double cursor = 0;  // in divisions
    double noteStart = 0;
    // The measure's marks in document order, taken once the measure is
    // read: its pedal marks act as the pedal's state at their times
    // decides, in time order (a release before a press at one time), since
    // a staff's voices are written one after another.
    struct Mark {
      dom::Node e;
      std::string staff, voice;
      double time, tolerance;
      bool grace;
    };
    std::vector<Mark> marks;
    auto add = [&](const dom::Node& e, const std::string& staff, const std::string& voice, double at,
                   bool grace = false) {
      // Half a division of the part, or the offsets the export leaves out
      // as placement noise (below 48 of the host's 1024 a quarter).
      marks.push_back({e, staff, voice, at / divisions, std::max(0.5 / divisions, 47.0 / 1024), grace});
    };
    for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
      if (n.nodeType() != dom::NodeType::Element) continue;
      const std::string name = n.nodeName();
      const double duration = Number(ChildText(n, "duration", "0"));
      if (name == "attributes") {
        if (const double d = Number(ChildText(n, "divisions", "0")); d > 0) divisions = d;
      } else if (name == "backup") {
        cursor -= duration;
      } else if (name == "forward") {
        cursor += duration;
      } else if (name == "direction") {
        const double at = cursor + Number(ChildText(n, "offset", "0"));
        for (const dom::Node& e : n.selectNodes("direction-type/*"))
          add(e, ChildText(n, "staff", "1"), ChildText(n, "voice", ""), at);
      } else if (name == "note") {
        // A chord note stands at its chord's start.
        if (!spanner_detail::Child(n, "chord")) noteStart = cursor;
        for (const dom::Node& e : n.selectNodes("notations/slur | notations/glissando | notations/slide | "
                                                "notations/technical/hammer-on | notations/technical/pull-off"))
          add(e, ChildText(n, "staff", "1"), ChildText(n, "voice", ""), noteStart,
              static_cast<bool>(spanner_detail::Child(n, "grace")));
        if (!spanner_detail::Child(n, "chord") && !spanner_detail::Child(n, "grace")) cursor += duration;
      }
    }
    std::vector<std::size_t> pedals;
    for (std::size_t i = 0; i < marks.size(); ++i)
      if (marks[i].e.nodeName() == "pedal") pedals.push_back(i);
    auto typeOf = [&](std::size_t i) { return marks[i].e.getAttribute("type").value_or(""); };
    std::stable_sort(pedals.begin(), pedals.end(), [&](std::size_t a, std::size_t b) {
      return std::pair(marks[a].time, !spanner_detail::PedalReleases(typeOf(a))) <
             std::pair(marks[b].time, !spanner_detail::PedalReleases(typeOf(b)));
    });
    std::vector<spanner_detail::PedalAct> acts(marks.size(), spanner_detail::PedalAct::Neither);
    for (const std::size_t i : pedals)
      acts[i] = spanner_detail::PedalActOf(typeOf(i), pedalDown[marks[i].e.getAttribute("number").value_or("1")]);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      std::optional<SpannerHalf> h = spanner_detail::HalfOf(marks[i].e, acts[i]);
      if (!h) continue;
      h->grace = marks[i].grace;
      h->measure = index;
      h->measureNumber = measure.getAttribute("number").value_or("?");
      h->time = marks[i].time;
      h->tolerance = marks[i].tolerance;
      h->staff = marks[i].staff;
      h->voice = marks[i].voice;
      h->order = halves.size();
      halves.push_back(*h);
    }
  }
  return halves;
}

// One spanner of a part as a reader pairs it: its start, its stop, or both.
struct SpannerLine {
  std::optional<SpannerHalf> start, stop;
  // A start of its number that came while it was open and took its place.
  std::optional<SpannerHalf> replacedBy;
};

namespace spanner_detail {

struct Pending {
  std::optional<SpannerHalf> open, waiting;
};

inline bool Closes(const SpannerHalf& start, const SpannerHalf& stop) {
  return start.measure < stop.measure ||
         (start.measure == stop.measure && start.time <= stop.time + std::max(start.tolerance, stop.tolerance));
}

using Halves = std::vector<const SpannerHalf*>;

// The halves of one element and number in one measure, in time order, when
// that order pairs them all from a line open before or not (`open`); else
// none.
inline std::optional<Halves> InTimeOrder(const Halves& halves, bool open) {
  Halves sorted = halves;
  auto key = [](const SpannerHalf* h) {
    return std::make_tuple(h->time, h->grace ? 0 : 1, h->grace ? h->order : 0, h->start ? 1 : 0);
  };
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const SpannerHalf* a, const SpannerHalf* b) { return key(a) < key(b); });
  for (const SpannerHalf* h : sorted) {
    if (h->start == open) return std::nullopt;
    open = !open;
  }
  return sorted;
}

}  // namespace spanner_detail

// The halves of one part, in document order, paired (see above): complete
// lines in the order they were completed, each half left alone once no
// later half can complete it.
inline std::vector<SpannerLine> PairSpanners(const std::vector<SpannerHalf>& halves) {
  using spanner_detail::Closes;
  using Key = std::pair<std::string, std::string>;  // (element, number)
  std::map<Key, spanner_detail::Pending> pending;
  std::vector<SpannerLine> lines;
  // One element and number in the file's order.
  auto inFileOrder = [&](spanner_detail::Pending& p, const SpannerHalf& h) {
    if (h.start) {
      if (p.open) lines.push_back({p.open, std::nullopt, h});
      p.open = h;
      if (p.waiting && Closes(h, *p.waiting)) {
        lines.push_back({h, p.waiting, std::nullopt});
        p.waiting.reset();
        p.open.reset();
      }
    } else if (p.open && Closes(*p.open, h)) {
      lines.push_back({p.open, h, std::nullopt});
      p.open.reset();
    } else {
      if (p.waiting) lines.push_back({std::nullopt, p.waiting, std::nullopt});
      p.waiting = h;
    }
  };
  // One element and number in time order that pairs.
  auto inTimeOrder = [&](spanner_detail::Pending& p, const spanner_detail::Halves& sorted) {
    for (const SpannerHalf* h : sorted) {
      if (h->start) {
        p.open = *h;
      } else {
        lines.push_back({p.open, *h, std::nullopt});
        p.open.reset();
      }
    }
  };
  for (std::size_t from = 0; from < halves.size();) {
    // One measure's halves by element and number, in the order the file
    // first names them.
    std::size_t to = from;
    std::vector<Key> keys;
    std::map<Key, std::vector<const SpannerHalf*>> byKey;
    for (; to < halves.size() && halves[to].measure == halves[from].measure; ++to) {
      const Key key{halves[to].element, halves[to].number};
      auto& group = byKey[key];
      if (group.empty()) keys.push_back(key);
      group.push_back(&halves[to]);
    }
    for (const Key& key : keys) {
      spanner_detail::Pending& p = pending[key];
      const spanner_detail::Halves& group = byKey[key];
      if (const auto sorted = spanner_detail::InTimeOrder(group, p.open.has_value())) {
        inTimeOrder(p, *sorted);
        continue;
      }
      // Staff by staff, and voice by voice where a staff's halves do not
      // pair, as the import does.
      namespace pairing = trelmont::importing::line_pairing;
      const pairing::Split<const SpannerHalf*> split = pairing::SplitApart(
          group, p.open.has_value(), p.open ? p.open->staff : std::string(), p.open ? p.open->voice : std::string(),
          [](const SpannerHalf* h) { return h->staff; }, [](const SpannerHalf* h) { return h->voice; },
          spanner_detail::InTimeOrder, [](const SpannerHalf* h) { return h->start; },
          [](const SpannerHalf* h) { return !h->start; });
      const auto parts = pairing::Batches(
          split, [](const SpannerHalf* a, const SpannerHalf* b) { return a->order < b->order; });
      for (const spanner_detail::Halves& part : parts) {
        if (const auto sorted = spanner_detail::InTimeOrder(part, p.open.has_value())) {
          inTimeOrder(p, *sorted);
        } else {
          for (const SpannerHalf* h : part) inFileOrder(p, *h);
          // A stop waits only in its own measure.
          if (p.waiting) lines.push_back({std::nullopt, p.waiting, std::nullopt});
          p.waiting.reset();
        }
      }
      for (const auto& line : split.lines) lines.push_back({*line.front(), *line.back(), std::nullopt});
    }
    from = to;
  }
  for (auto& [key, p] : pending)
    if (p.open) lines.push_back({p.open, std::nullopt, std::nullopt});
  return lines;
}

inline std::string spannerPairsError(const dom::Document& score) {
  static const char* const kKinds[] = {"slur",     "glissando", "slide",  "hammer-on",   "pull-off",
                                       "wedge",    "bracket",   "dashes", "octave-shift"};
  const dom::Node root = score.documentElement();
  if (!root) return "";
  for (const dom::Node& part : root.selectNodes("part")) {
    const std::string id = part.getAttribute("id").value_or("?");
    std::map<std::pair<std::string, std::string>, bool> trills;  // (staff, number) -> a line is open
    for (const dom::Node& measure : part.selectNodes("measure")) {
      const std::string m = measure.getAttribute("number").value_or("?");
      for (const dom::Node& e : measure.selectNodes(".//wavy-line")) {
        const dom::Node staff = e.selectSingleNode("ancestor::note/staff");
        const std::pair<std::string, std::string> key{staff ? staff.text() : "1",
                                                      e.getAttribute("number").value_or("1")};
        const std::string type = e.getAttribute("type").value_or("");
        if (type == "start") {
          trills[key] = true;
        } else if (!trills[key]) {
          return "part " + id + ", measure " + m + ", staff " + key.first + ": wavy-line " + type +
                 " without a start";
        } else if (type == "stop") {
          trills[key] = false;
        }
      }
    }
    // A start without a number (one the writer found no number for) is
    // not held to one.
    std::vector<SpannerHalf> halves;
    for (const SpannerHalf& h : SpannerHalves(part))
      for (const char* k : kKinds)
        if (h.element == k && (h.numbered || !h.start)) halves.push_back(h);
    // The first complaint in the file's order.
    std::optional<std::size_t> first;
    std::string complaint;
    for (const SpannerLine& line : PairSpanners(halves)) {
      if (!line.start || line.stop) continue;
      const SpannerHalf& at = line.replacedBy ? *line.replacedBy : *line.start;
      if (first && *first <= at.order) continue;
      first = at.order;
      complaint = "part " + id + ", measure " + at.measureNumber + ": " + at.element + " " + at.number +
                  (line.replacedBy ? " starts again before its stop" : " has no stop");
    }
    if (!complaint.empty()) return complaint;
  }
  return "";
}

}  // namespace testing_support
