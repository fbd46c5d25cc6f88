#pragma once
// The parts of two partwise scores, for round trips: how many parts, the
// staves of each (its largest `staves`, 1 without one), the part groups
// with their symbols and the parts they span, and how each part's staves
// sound against their notes. Two parts that come back as one part of two
// staves, or a part that comes back with another number of staves, differ
// here whatever their notes do. The ids of parts and the numbers of groups
// are the writer's and are not compared; a group is named by its symbol and
// its first and last part. A transposition is compared as it sounds, by
// measure (by position, from 1) where that changes: its semitones and
// steps with the octaves folded in (-8 and -14 is -1 and -2 an octave
// down), so a writer's other split of the same interval is no difference;
// steps a `transpose` leaves out are not compared. Each part hides its
// changes of meter (`time` with `print-object="no"`) in the same measures;
// a time that restates the part's meter changes nothing shown and is not
// compared. A time of senza-misura shows no meter: a hidden change, and the
// part's measures after it until its next meter show none either, whatever
// hidden times a trip gives them (a writer may time each measure by its
// length), so in the expected part's measures without meter the written
// part shows no meter and its hidden ones are not compared.
// `CompareParts` answers "" when the two agree, else one line per
// difference (at most `limit`).
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dom/dom.hpp"

namespace testing_support {

namespace detail {

// What a staff's transposition adds to its written notes: semitones, and
// diatonic steps where the `transpose` gives them, octaves included.
struct Sounding {
  long semitones = 0;
  std::optional<long> steps = 0;
  std::string text() const {
    return (steps ? std::to_string(*steps) : std::string("?")) + "/" + std::to_string(semitones);
  }
};

// Alike where the semitones are, and the steps where both sides give them.
inline bool SoundsAlike(const Sounding& a, const Sounding& b) {
  return a.semitones == b.semitones && (!a.steps || !b.steps || a.steps == b.steps);
}

// A part's transposition: one for its staves, and those of staves that
// sound otherwise (a `transpose` with a staff number).
struct PartSounding {
  Sounding staves;
  std::map<long, Sounding> own;
  const Sounding& of(long staff) const {
    const auto it = own.find(staff);
    return it != own.end() ? it->second : staves;
  }
  std::string text() const {
    std::string out;
    for (const auto& [staff, sounding] : own) out += "staff " + std::to_string(staff) + " " + sounding.text() + ", ";
    return out + (own.empty() ? "" : "the others ") + staves.text();
  }
};

inline bool SoundsAlike(const PartSounding& a, const PartSounding& b) {
  if (!SoundsAlike(a.staves, b.staves)) return false;
  for (const auto& [staff, sounding] : a.own)
    if (!SoundsAlike(sounding, b.of(staff))) return false;
  for (const auto& [staff, sounding] : b.own)
    if (!SoundsAlike(a.of(staff), sounding)) return false;
  return true;
}

// A part's transposition from a measure on.
struct TranspositionChange {
  std::size_t measure = 0;
  PartSounding sounding;
  std::string text() const { return sounding.text() + " from measure " + std::to_string(measure); }
};

inline bool SoundsAlike(const std::vector<TranspositionChange>& expected,
                        const std::vector<TranspositionChange>& actual) {
  if (expected.size() != actual.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (expected[i].measure != actual[i].measure || !SoundsAlike(expected[i].sounding, actual[i].sounding))
      return false;
  return true;
}

inline long NumberOf(const dom::Node& parent, const char* child, long otherwise) {
  const dom::Node n = parent.selectSingleNode(child);
  return n ? std::strtol(n.text().c_str(), nullptr, 10) : otherwise;
}

// The part's transpositions where they change; the first entry is the one
// of measure 1, none when the part is not transposed there.
inline std::vector<TranspositionChange> TranspositionsOf(const dom::Node& part) {
  std::vector<TranspositionChange> out;
  PartSounding now, last;
  std::size_t position = 0;
  for (const dom::Node& measure : part.selectNodes("measure")) {
    ++position;
    for (const dom::Node& transpose : measure.selectNodes("attributes/transpose")) {
      const long octaves = NumberOf(transpose, "octave-change", 0);
      Sounding sounding;
      sounding.semitones = NumberOf(transpose, "chromatic", 0) + 12 * octaves;
      if (transpose.selectSingleNode("diatonic"))
        sounding.steps = NumberOf(transpose, "diatonic", 0) + 7 * octaves;
      else
        sounding.steps.reset();
      if (const std::optional<std::string> number = transpose.getAttribute("number")) {
        now.own[std::strtol(number->c_str(), nullptr, 10)] = sounding;
      } else {
        now.staves = sounding;
        now.own.clear();
      }
    }
    // A staff's own that sounds as the others do is none.
    for (auto it = now.own.begin(); it != now.own.end();)
      it = SoundsAlike(it->second, now.staves) ? now.own.erase(it) : std::next(it);
    if (!SoundsAlike(now, last)) out.push_back({position, now});
    last = now;
  }
  return out;
}

// The measures (by position, from 1) in which the part changes its meter
// with a time it hides, and with one it shows, and those without meter.
struct Meters {
  std::vector<std::size_t> hidden, shown, unmetered;
};

inline Meters MetersOf(const dom::Node& part) {
  Meters out;
  std::string meter;
  std::size_t position = 0;
  for (const dom::Node& measure : part.selectNodes("measure")) {
    ++position;
    for (const dom::Node& time : measure.selectNodes("attributes/time")) {
      std::string text;
      for (const dom::Node& n : time.selectNodes("beats | beat-type")) text += n.text() + " ";
      if (text.empty() && time.selectSingleNode("senza-misura")) text = "senza-misura";
      if (text.empty() || text == meter) continue;
      meter = text;
      if (time.getAttribute("print-object") == std::optional<std::string>("no") ||
          time.selectSingleNode("senza-misura"))
        out.hidden.push_back(position);
      else
        out.shown.push_back(position);
    }
    if (meter == "senza-misura") out.unmetered.push_back(position);
  }
  return out;
}

struct ScoreParts {
  std::vector<long> staves;        // of each part, in part-list order
  std::vector<std::string> groups;  // "brace over parts 1 to 2", in the order they start
  std::vector<std::vector<TranspositionChange>> transpositions;  // of each part
  std::vector<Meters> meters;  // of each part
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
      out.transpositions.push_back(part != parts.end() ? TranspositionsOf(part->second)
                                                       : std::vector<TranspositionChange>{});
      out.meters.push_back(part != parts.end() ? MetersOf(part->second) : Meters{});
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
  auto changes = [](const std::vector<detail::TranspositionChange>& changed) {
    std::string text;
    for (const detail::TranspositionChange& c : changed) text += (text.empty() ? "" : "; ") + c.text();
    return text.empty() ? std::string("untransposed") : text;
  };
  for (std::size_t p = 0; p < from.transpositions.size() && p < to.transpositions.size(); ++p)
    if (!detail::SoundsAlike(from.transpositions[p], to.transpositions[p]))
      lines.push_back("part " + std::to_string(p + 1) + " sounds transposed " + changes(from.transpositions[p]) +
                      " expected, got " + changes(to.transpositions[p]));
  auto measures = [](const std::vector<std::size_t>& positions) {
    std::string text;
    for (std::size_t m : positions) text += (text.empty() ? "" : " ") + std::to_string(m);
    return text.empty() ? std::string("none") : text;
  };
  for (std::size_t p = 0; p < from.meters.size() && p < to.meters.size(); ++p) {
    const std::vector<std::size_t>& unmetered = from.meters[p].unmetered;
    auto metered = [&](std::vector<std::size_t> positions) {
      std::erase_if(positions, [&](std::size_t m) {
        return std::find(unmetered.begin(), unmetered.end(), m) != unmetered.end();
      });
      return positions;
    };
    const std::vector<std::size_t> hidden = metered(from.meters[p].hidden), got = metered(to.meters[p].hidden);
    if (hidden != got)
      lines.push_back("part " + std::to_string(p + 1) + " hides its changes of meter in measures " +
                      measures(hidden) + " expected, got " + measures(got));
    for (std::size_t m : to.meters[p].shown)
      if (std::find(unmetered.begin(), unmetered.end(), m) != unmetered.end())
        lines.push_back("part " + std::to_string(p + 1) + " shows a meter in measure " + std::to_string(m) +
                        ", which has none");
  }
  std::ostringstream out;
  for (std::size_t i = 0; i < lines.size() && i < limit; ++i) out << lines[i] << "\n";
  return out.str();
}

}  // namespace testing_support
