#pragma once
// A check of the spanner numbers of a written score: within each part,
// every start that carries a `number` is followed by a stop of the same
// element and number before that number starts again. Stops without a
// `number` count as number 1, as a reader of the format takes them. A trill
// line (`wavy-line` on the notes of a staff) continues and stops only while
// one is started on that staff.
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
    std::map<std::pair<std::string, std::string>, bool> trills;  // (staff, number) -> a line is open
    for (const dom::Node& measure : part.selectNodes("measure")) {
      const std::string m = measure.getAttribute("number").value_or("?");
      for (const dom::Node& e : measure.selectNodes(".//*")) {
        const std::string name = e.nodeName();
        if (name == "wavy-line") {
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
          continue;
        }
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
