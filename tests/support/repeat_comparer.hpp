#pragma once
// Text repeats and endings of two partwise scores, for round trips.
//
// A text repeat is a `sound` (in a direction or in the measure) carrying a
// jump or a jump's target (segno, coda, dalsegno, tocoda, dacapo, fine),
// or a direction showing a segno or coda sign. It is reduced to its
// measure (position in its part, from 1), what its direction shows (words
// and rehearsal texts trimmed, and the signs, in order) and its sound: the
// kind, and for a jump that names a target (dalsegno, tocoda) the measure of
// the segno or coda of that name. The names themselves are the score's own
// choice and are not compared.
//
// A repeat sign is reduced to its measure and direction (a forward repeat on
// a left barline, a repeat back on a right one).
//
// An ending is reduced to its passes ("1, 2" whatever the separators, a
// closing period dropped), the text it shows where that says more than its
// passes ("1. and 2."), its first and last measure and how it ends (stop,
// discontinue, or open when nothing ends it before the next ending starts
// or the part ends). A repeat back that plays more than the two
// passes every repeat plays is reduced to its measure and its count
// (`times`).
//
// What a score writes in several parts counts once: a score may write its
// jumps in the top part alone or in every part. `CompareRepeats` answers ""
// when the two scores agree, else one line per difference (at most
// `limit`): "missing: ..." for what the second score lacks, "extra: ..."
// for what it adds.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dom/dom.hpp"

namespace testing_support {

namespace repeat_detail {

inline bool IsElement(const dom::Node& n, const std::string& name) {
  return n && n.nodeType() == dom::NodeType::Element && n.nodeName() == name;
}

inline std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

inline const std::vector<std::string>& JumpKinds() {
  static const std::vector<std::string> kinds = {"segno", "coda", "dalsegno", "tocoda", "dacapo", "fine"};
  return kinds;
}

// An ending's passes: numbers joined by ", ", else the text as written.
inline std::string Passes(std::string number) {
  number = Trimmed(number);
  if (number.size() > 1 && number.back() == '.') number.pop_back();
  std::string passes, token;
  auto flush = [&]() -> bool {
    if (token.empty()) return true;
    for (const char c : token)
      if (c < '0' || c > '9') return false;
    passes += (passes.empty() ? "" : ", ") + token;
    token.clear();
    return true;
  };
  for (const char c : number) {
    if (c == ',' || c == ';' || c == ' ') {
      if (!flush()) return number;
    } else {
      token += c;
    }
  }
  return flush() ? passes : number;
}

// What a direction shows: its texts and signs in order.
inline std::string Shown(const dom::Node& direction) {
  std::string shown;
  if (!IsElement(direction, "direction")) return shown;
  auto add = [&](const std::string& piece) {
    if (!piece.empty()) shown += (shown.empty() ? "" : " ") + piece;
  };
  for (dom::Node type = direction.firstChild(); type; type = type.nextSibling()) {
    if (!IsElement(type, "direction-type")) continue;
    for (dom::Node c = type.firstChild(); c; c = c.nextSibling()) {
      if (IsElement(c, "words")) {
        const std::string text = Trimmed(c.text());
        if (!text.empty()) add("\"" + text + "\"");
      } else if (IsElement(c, "rehearsal")) {
        add("rehearsal \"" + Trimmed(c.text()) + "\"");
      } else if (IsElement(c, "segno") || IsElement(c, "coda")) {
        add(c.nodeName());
      }
    }
  }
  return shown;
}

inline bool ShowsSign(const dom::Node& direction) {
  return bool(direction.selectSingleNode("direction-type/segno | direction-type/coda"));
}

// The text repeats and endings of a score, each as one line.
inline std::set<std::string> RepeatsOf(const dom::Node& root) {
  std::set<std::string> items;
  // The measure of each named target, by kind and name (the first one).
  std::map<std::pair<std::string, std::string>, int> targets;
  struct Jump {
    int measure;
    std::string shown, kind, name;
  };
  std::vector<Jump> jumps;
  for (const dom::Node& part : root.selectNodes("part")) {
    int index = 0;
    struct Open {
      std::string passes;
      int first = 0;
    };
    std::vector<Open> open;
    auto close = [&](const Open& ending, const std::string& end) {
      items.insert("ending " + ending.passes + ": measures " + std::to_string(ending.first) + "-" + end);
    };
    for (dom::Node measure = part.firstChild(); measure; measure = measure.nextSibling()) {
      if (!IsElement(measure, "measure")) continue;
      ++index;
      for (const dom::Node& sound : measure.selectNodes(".//sound")) {
        const dom::Node direction = sound.parentNode();
        for (const std::string& kind : JumpKinds()) {
          const std::optional<std::string> name = sound.getAttribute(kind);
          if (!name) continue;
          jumps.push_back({index, Shown(direction), kind, *name});
          if (kind == "segno" || kind == "coda") targets.emplace(std::make_pair(kind, *name), index);
        }
      }
      for (const dom::Node& direction : measure.selectNodes("direction")) {
        if (!ShowsSign(direction)) continue;
        bool jump = false;
        for (const dom::Node& sound : direction.selectNodes("sound"))
          for (const std::string& kind : JumpKinds()) jump = jump || sound.hasAttribute(kind);
        if (!jump) items.insert("measure " + std::to_string(index) + ": " + Shown(direction) + " | no sound");
      }
      // The repeat signs, once a measure whatever barlines write them: a
      // forward repeat opens a measure, a repeat back ends one.
      for (const dom::Node& repeat : measure.selectNodes("barline/repeat")) {
        const std::string direction = repeat.getAttribute("direction").value_or("");
        const std::string location = repeat.parentNode().getAttribute("location").value_or("right");
        if ((direction == "forward" && location == "left") || (direction == "backward" && location == "right"))
          items.insert("measure " + std::to_string(index) + ": repeat " + direction);
      }
      for (const dom::Node& repeat : measure.selectNodes("barline/repeat[@direction='backward'][@times]")) {
        const std::string times = Trimmed(repeat.getAttribute("times").value_or(""));
        if (times != "1" && times != "2")
          items.insert("measure " + std::to_string(index) + ": repeat back " + times + " times");
      }
      for (const dom::Node& ending : measure.selectNodes("barline/ending")) {
        const std::string type = ending.getAttribute("type").value_or("");
        const std::string passes = Passes(ending.getAttribute("number").value_or(""));
        if (type == "start") {
          for (const Open& o : open) close(o, "open");
          const std::string text = Trimmed(ending.text());
          open = {{passes + (text.empty() || Passes(text) == passes ? "" : " \"" + text + "\""), index}};
        } else if (type == "stop" || type == "discontinue") {
          if (open.empty()) {
            items.insert("ending " + passes + ": " + type + " in measure " + std::to_string(index) +
                         " without a start");
            continue;
          }
          close(open.back(), std::to_string(index) + " " + type);
          open.clear();
        }
      }
    }
    for (const Open& o : open) close(o, "open");
  }
  for (const Jump& j : jumps) {
    std::string sound = j.kind;
    if (j.kind == "dalsegno" || j.kind == "tocoda") {
      const auto target = targets.find({j.kind == "dalsegno" ? "segno" : "coda", j.name});
      sound += target == targets.end() ? " to no target" : " to measure " + std::to_string(target->second);
    }
    items.insert("measure " + std::to_string(j.measure) + ": " + (j.shown.empty() ? "(nothing shown)" : j.shown) +
                 " | " + sound);
  }
  return items;
}

}  // namespace repeat_detail

// The order in which a part's measures play (their places in the part, from
// 1), its repeats and endings unfolded as a player takes them: a repeat back
// goes back until it has played its `times` (two passes where it names
// none), each repeat back counting its own, and each time it goes back the
// next pass starts; an ending plays on the passes it
// names and is passed over on the others, to the measure after its end (its
// stop or open end, else the measure before the next ending's start; one
// with neither runs to the first of a repeat back from its own measure on,
// the measure before a forward repeat, a final barline and the part's last
// measure). A repeat inside the ending being played (its target past the
// ending's first measure, or at it from a repeat back before the ending's
// last measure) counts no pass of the ending's repeat.
// Past a repeat back that is done, or an ending's end, the passes count
// again from 1 unless an ending follows. An ending plays the passes of its
// own repeat (where its last measure goes back to, or the ending's before
// it right before it, unless it plays the first pass and so begins a set of
// its own): a repeat with endings inside another starts again from its
// first pass each time the one around it goes back past it.
// Jumps are not followed.
//
// Where each repeat back goes is `targets` (measure to measure, from 1), as
// the host holds them: the order is the one the host plays, never a second
// reading of where a score's repeats go. A repeat back with no target does
// not go back.
inline std::vector<int> PlayedMeasures(const dom::Node& part, const std::map<int, int>& targets) {
  using repeat_detail::IsElement;
  std::vector<dom::Node> measures;
  for (dom::Node m = part.firstChild(); m; m = m.nextSibling())
    if (IsElement(m, "measure")) measures.push_back(m);
  const int count = static_cast<int>(measures.size());
  struct Place {
    bool forward = false;
    bool rightForward = false;    // a right barline's repeat that is not a repeat back
    int back = 0;                 // the passes a repeat back here plays, 0 for none
    std::optional<std::set<int>> passes;  // an ending starting here plays on these
    int after = 0;                // the place after that ending
    bool endsEnding = false;      // an ending ends here
    bool finalBarline = false;    // light-heavy, no repeat back
    int target = -1;              // the place a repeat back here goes to
  };
  std::vector<Place> places(static_cast<std::size_t>(count));
  int open = -1;  // the place of the ending not yet ended
  int runsTo = -1;  // where it ends should it write no end, -1 while not known
  std::string openNumber;
  auto close = [&](int last) {
    if (open < 0) return;
    places[static_cast<std::size_t>(open)].after = last + 1;
    places[static_cast<std::size_t>(last)].endsEnding = true;
    open = -1;
  };
  for (int i = 0; i < count; ++i) {
    Place& place = places[static_cast<std::size_t>(i)];
    for (const dom::Node& repeat : measures[static_cast<std::size_t>(i)].selectNodes("barline/repeat")) {
      const std::string direction = repeat.getAttribute("direction").value_or("");
      const std::string location = repeat.parentNode().getAttribute("location").value_or("right");
      if (direction == "forward" && location == "left") place.forward = true;
      if (direction == "backward" && location == "right") {
        const std::string times = repeat_detail::Trimmed(repeat.getAttribute("times").value_or("2"));
        place.back = std::max(2, std::atoi(times.c_str()));
      } else if (location == "right") {
        place.rightForward = true;
      }
    }
    for (const dom::Node& style : measures[static_cast<std::size_t>(i)].selectNodes("barline/bar-style"))
      if (style.parentNode().getAttribute("location").value_or("right") == "right" &&
          repeat_detail::Trimmed(style.text()) == "light-heavy")
        place.finalBarline = true;
    if (place.back != 0) place.finalBarline = false;
    for (const dom::Node& ending : measures[static_cast<std::size_t>(i)].selectNodes("barline/ending")) {
      const std::string type = ending.getAttribute("type").value_or("");
      const std::string number = ending.getAttribute("number").value_or("");
      if (type == "start") {
        if (open >= 0 && open < i) close(runsTo >= 0 ? runsTo : i - 1);
        if (open >= 0) continue;
        open = i;
        runsTo = -1;
        openNumber = number;
        place.passes.emplace();
        std::istringstream passes(repeat_detail::Passes(number));
        for (std::string pass; std::getline(passes, pass, ',');) place.passes->insert(std::atoi(pass.c_str()));
      } else if ((type == "stop" || type == "discontinue") && open >= 0 && number == openNumber) {
        close(i);
      }
    }
    if (open >= 0 && runsTo < 0) {
      if (place.forward && i > open) runsTo = i - 1;
      else if (place.back != 0 || place.rightForward || place.finalBarline) runsTo = i;
    }
  }
  if (open >= 0) close(runsTo >= 0 ? runsTo : count - 1);

  for (const auto& [measure, target] : targets)
    if (measure >= 1 && measure <= count) places[static_cast<std::size_t>(measure - 1)].target = target - 1;

  // The repeat each ending plays the passes of: where its last measure goes
  // back to, and for an ending right after another, that one's, unless it
  // plays the first pass: that one begins a set of its own.
  std::vector<int> owner(static_cast<std::size_t>(count), -1);
  for (int e = 0, previousAfter = -1, previousOwner = -1; e < count; ++e) {
    const Place& place = places[static_cast<std::size_t>(e)];
    if (!place.passes) continue;
    const int last = std::clamp(place.after - 1, e, count - 1);
    owner[static_cast<std::size_t>(e)] = e == previousAfter && previousOwner >= 0 && !place.passes->count(1)
                                             ? previousOwner
                                             : places[static_cast<std::size_t>(last)].target;
    previousAfter = place.after;
    previousOwner = owner[static_cast<std::size_t>(e)];
  }

  std::vector<int> order;
  std::vector<int> jumped(static_cast<std::size_t>(count), 0);
  int pass = 1;
  // The pass each repeat plays, by the place it goes back to, where it has
  // gone back: a repeat inside another starts again from its first pass
  // each time the one around it goes back past it.
  std::map<int, int> passOf;
  auto passOfEnding = [&](int e) {
    const int o = owner[static_cast<std::size_t>(e)];
    if (o < 0) return pass;
    const auto it = passOf.find(o);
    return it == passOf.end() ? 1 : it->second;
  };
  int ending = -1;  // the place of the ending being played, -1 outside one
  // Where a repeat back (not one inside an ending) goes to an ending's
  // first measure, the ending plays that repeat's passes.
  int landed = 0;
  for (int i = 0, steps = 0; i < count && steps < 100 * count; ++steps) {
    const Place& place = places[static_cast<std::size_t>(i)];
    if (ending >= 0 && i >= places[static_cast<std::size_t>(ending)].after) ending = -1;
    const int landedPass = std::exchange(landed, 0);
    if (place.passes) {
      if (!place.passes->count(landedPass != 0 ? landedPass : passOfEnding(i))) {
        i = place.after;
        continue;
      }
      ending = i;
    }
    order.push_back(i + 1);
    int& times = jumped[static_cast<std::size_t>(i)];
    // A repeat inside the ending being played (past its first measure, or
    // from it and closed before the ending's last measure) repeats within
    // it: the passes of the ending's own repeat go on.
    const bool inner =
        ending >= 0 && (place.target > ending ||
                        (place.target == ending && i + 1 < places[static_cast<std::size_t>(ending)].after));
    if (place.back != 0 && place.target >= 0 && times + 1 < place.back) {
      ++times;
      if (!inner) {
        ++pass;
        ending = -1;
        // The repeats inside this one are played afresh.
        passOf.erase(passOf.upper_bound(place.target), passOf.upper_bound(i));
        landed = ++passOf.try_emplace(place.target, 1).first->second;
        std::fill(jumped.begin() + place.target, jumped.begin() + i, 0);
      }
      i = place.target;
      continue;
    }
    times = 0;
    const bool endingNext = i + 1 < count && places[static_cast<std::size_t>(i + 1)].passes;
    if (((place.back != 0 && !inner) || place.endsEnding) && !endingNext) {
      pass = 1;
      if (place.back != 0) passOf.erase(place.target);
      if (ending >= 0) passOf.erase(owner[static_cast<std::size_t>(ending)]);
    }
    ++i;
  }
  return order;
}

// "" when both scores hold the same text repeats and endings, else the
// differences.
inline std::string CompareRepeats(const dom::Node& expected, const dom::Node& actual, std::size_t limit = 12) {
  const std::set<std::string> a = repeat_detail::RepeatsOf(expected);
  const std::set<std::string> b = repeat_detail::RepeatsOf(actual);
  std::ostringstream out;
  std::size_t shown = 0;
  auto report = [&](const std::string& line) {
    if (shown++ < limit) out << line << "\n";
  };
  for (const std::string& item : a)
    if (!b.count(item)) report("missing: " + item);
  for (const std::string& item : b)
    if (!a.count(item)) report("extra: " + item);
  if (shown > limit) out << "(" << shown - limit << " more)\n";
  return out.str();
}

}  // namespace testing_support
