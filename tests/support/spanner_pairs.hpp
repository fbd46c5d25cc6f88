#pragma once
// A check of the spanner numbers of a written score: within each part,
// every start that carries a `number` is followed by a stop of the same
// element and number before that number starts again. Stops without a
// `number` count as number 1, as a reader of the format takes them.
//
// `spannerPairsError` answers "" or the first complaint.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "dom/dom.hpp"

namespace testing_support {

inline std::string spannerPairsError(const dom::Document& score) {
  static const char* const kKinds[] = {"slur",     "glissando", "slide",  "hammer-on",   "pull-off",
                                       "wedge",    "bracket",   "dashes", "octave-shift"};
  const dom::Node root = score.documentElement();
  if (!root) return "";
  for (const dom::Node& part : root.selectNodes("part")) {
    const std::string id = part.getAttribute("id").value_or("?");
    // Open numbered starts: (element, number) -> the measure it started in.
    std::map<std::pair<std::string, std::string>, std::string> open;
    for (const dom::Node& measure : part.selectNodes("measure")) {
      const std::string m = measure.getAttribute("number").value_or("?");
      for (const dom::Node& e : measure.selectNodes(".//*")) {
        const std::string name = e.nodeName();
        bool spanner = false;
        for (const char* k : kKinds) spanner = spanner || name == k;
        if (!spanner) continue;
        const std::string type = e.getAttribute("type").value_or("");
        const std::optional<std::string> number = e.getAttribute("number");
        if (type == "continue") continue;
        if (type == "stop") {
          open.erase({name, number.value_or("1")});
          continue;
        }
        if (!number) continue;
        if (open.count({name, *number}))
          return "part " + id + ", measure " + m + ": " + name + " " + *number + " starts again before its stop";
        open[{name, *number}] = m;
      }
    }
    if (!open.empty()) {
      const auto& [key, m] = *open.begin();
      return "part " + id + ", measure " + m + ": " + key.first + " " + key.second + " has no stop";
    }
  }
  return "";
}

}  // namespace testing_support
