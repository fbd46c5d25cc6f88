#pragma once
// The parts of two partwise scores, for round trips: how many parts, the
// staves of each (its largest `staves`, 1 without one) and the part groups
// with their symbols and the parts they span. Two parts that come back as
// one part of two staves, or a part that comes back with another number of
// staves, differ here whatever their notes do. The ids of parts and the
// numbers of groups are the writer's and are not compared; a group is
// named by its symbol and its first and last part. `CompareParts` answers
// "" when the two agree, else one line per difference (at most `limit`).
#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dom/dom.hpp"

namespace testing_support {

namespace detail {

struct ScoreParts {
  std::vector<long> staves;        // of each part, in part-list order
  std::vector<std::string> groups;  // "brace over parts 1 to 2", in the order they start
};

inline ScoreParts PartsOf(const dom::Node& root) {
  ScoreParts out;
  const dom::Node list = root.selectSingleNode("part-list");
  if (!list) return out;
  std::map<std::string, dom::Node> parts;
  for (const dom::Node& part : root.selectNodes("part")) parts.emplace(part.getAttribute("id").value_or(""), part);
  struct Open {
    std::string number, symbol;
    std::size_t first = 0, slot = 0;
  };
  std::vector<Open> open;
  for (const dom::Node& child : list.selectNodes("*")) {
    if (child.nodeName() == "score-part") {
      long staves = 1;
      const auto part = parts.find(child.getAttribute("id").value_or(""));
      if (part != parts.end())
        for (const dom::Node& n : part->second.selectNodes("measure/attributes/staves"))
          staves = std::max(staves, std::strtol(n.text().c_str(), nullptr, 10));
      out.staves.push_back(staves);
      continue;
    }
    if (child.nodeName() != "part-group") continue;
    const std::string number = child.getAttribute("number").value_or("1");
    if (child.getAttribute("type").value_or("") == "start") {
      const dom::Node symbol = child.selectSingleNode("group-symbol");
      open.push_back({number, symbol ? symbol.text() : "no symbol", out.staves.size() + 1, out.groups.size()});
      out.groups.emplace_back();
      continue;
    }
    // A stop closes the latest open group of its number.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      if (it->number != number) continue;
      out.groups[it->slot] =
          it->symbol + " over parts " + std::to_string(it->first) + " to " + std::to_string(out.staves.size());
      open.erase(std::next(it).base());
      break;
    }
  }
  // A group never stopped groups nothing.
  out.groups.erase(std::remove(out.groups.begin(), out.groups.end(), std::string()), out.groups.end());
  return out;
}

}  // namespace detail

inline std::string CompareParts(const dom::Node& expected, const dom::Node& actual, std::size_t limit = 12) {
  const detail::ScoreParts from = detail::PartsOf(expected), to = detail::PartsOf(actual);
  std::vector<std::string> lines;
  auto list = [](const std::vector<long>& staves) {
    std::string text;
    for (long s : staves) text += (text.empty() ? "" : " ") + std::to_string(s);
    return text;
  };
  if (from.staves != to.staves)
    lines.push_back("parts of staves " + list(from.staves) + " expected, got " + list(to.staves));
  for (const std::string& group : from.groups)
    if (std::find(to.groups.begin(), to.groups.end(), group) == to.groups.end())
      lines.push_back("part group " + group + " missing");
  for (const std::string& group : to.groups)
    if (std::find(from.groups.begin(), from.groups.end(), group) == from.groups.end())
      lines.push_back("part group " + group + " extra");
  std::ostringstream out;
  for (std::size_t i = 0; i < lines.size() && i < limit; ++i) out << lines[i] << "\n";
  return out.str();
}

}  // namespace testing_support
