#include "common/skipped_marks.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

// The lists of a line of many stop after so many items.
constexpr std::size_t kValuesListed = 5;
constexpr std::size_t kMeasuresListed = 5;

// One kind of line of a part: every mark of it met so far.
struct Group {
  std::string key;          // its part and kind
  LogKind kind = LogKind::Warning;
  MarkPlace place;          // the first mark's
  std::int32_t order = 0;   // the host measure of the earliest mark
  long marks = 0;
  long lines = 0;           // the calls that met marks
  std::string one;          // the words for the first mark alone
  std::function<std::string(long)> words;
  bool counted = false;     // gathered by `FoldMarks`: its words for one are `words(1)`
  std::vector<std::pair<std::string, long>> values;
  std::unordered_map<std::string, std::size_t> valueAt;
  // The distinct measures of its marks: the host measure of each and the
  // order met (a text repeat's marks are met before the part's measures).
  std::unordered_map<std::string, std::pair<std::int32_t, std::size_t>> measures;
};

struct Fold {
  std::string open;  // the part being converted, "" none
  std::int32_t order = 0;
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> at;  // by part and kind
};

Fold& fold() {
  static Fold f;
  return f;
}

std::string SkipLine(const MarkPlace& place, std::string_view why) {
  std::string line = "Skipped " + place.element;
  if (!place.part.empty()) line += " in part " + place.part;
  if (!place.measure.empty()) line += (place.part.empty() ? " in measure " : ", measure ") + place.measure;
  line += ": ";
  line += why;
  return line;
}

std::string HoldLine(const MarkPlace& place, std::string_view text) {
  std::string line;
  if (!place.part.empty()) line += "Part " + place.part;
  if (!place.measure.empty()) line += (line.empty() ? "Measure " : ", measure ") + place.measure;
  if (!line.empty()) line += ": ";
  line += text;
  return line;
}

// "a and b", "a, b, c, d and e", "a, b, c, d and 7 more", in the part's
// order.
std::string MeasureList(const Group& g) {
  std::vector<std::pair<std::pair<std::int32_t, std::size_t>, const std::string*>> sorted;
  sorted.reserve(g.measures.size());
  for (const auto& [measure, at] : g.measures) sorted.emplace_back(at, &measure);
  std::sort(sorted.begin(), sorted.end());
  const std::size_t total = sorted.size();
  const std::size_t shown = total > kMeasuresListed ? kMeasuresListed - 1 : total;
  std::string list;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) list += i + 1 == total ? " and " : ", ";
    list += *sorted[i].second;
  }
  if (shown < total) list += " and " + std::to_string(total - shown) + " more";
  return list;
}

// The line of a group: the words for one where it stands for one mark, else
// the words for its count, its values and its measures.
std::string LineOf(const Group& g) {
  std::string words;
  if (g.marks == 1 && g.lines == 1) {
    words = g.counted ? g.words(1) : g.one;
  } else {
    words = g.words ? g.words(g.marks) : g.one + " (" + std::to_string(g.marks) + " times in the part)";
    if (!g.values.empty() && g.words) {
      // Never "and one other": a sixth value is as short as saying so.
      const std::size_t shown = g.values.size() > kValuesListed + 1 ? kValuesListed : g.values.size();
      words += ": ";
      for (std::size_t i = 0; i < shown; ++i)
        words += (i > 0 ? ", " : "") + g.values[i].first + " " + std::to_string(g.values[i].second);
      const std::size_t others = g.values.size() - shown;
      if (others > 0) words += " and " + std::to_string(others) + " others";
    }
    if (g.measures.size() > 1) words += "; measures " + MeasureList(g);
  }
  return g.kind == LogKind::Warning ? SkipLine(g.place, words) : HoldLine(g.place, words);
}

// Adds `marks` marks of the kind `key` to the part's group of it.
Group& Gather(const std::string& key, LogKind kind, const MarkPlace& place, std::int32_t order, long marks) {
  Fold& f = fold();
  const auto [at, added] = f.at.try_emplace(key, f.groups.size());
  if (added) {
    f.groups.emplace_back();
    Group& g = f.groups.back();
    g.key = key;
    g.kind = kind;
    g.place = place;
    g.order = order;
  }
  Group& g = f.groups[at->second];
  if (order < g.order) {
    g.place = place;
    g.order = order;
  }
  g.marks += marks;
  ++g.lines;
  // A call of no marks only moves the line's place (a two-note tremolo's
  // stop): its measure holds none of them.
  if (marks > 0) g.measures.try_emplace(place.measure, order, g.measures.size());
  return g;
}

// Whether a line of `place` is gathered rather than said at once.
bool Gathered(const MarkPlace& place) {
  const Fold& f = fold();
  return !f.open.empty() && place.part == f.open && !place.measure.empty();
}

// Gathers a line of a mark (`SkipMark`, `HoldMark`).
void GatherLine(LogKind kind, const MarkPlace& place, std::string_view words, const ManyMarks& many) {
  std::string key = std::string(kind == LogKind::Warning ? "W" : "N") + place.part + '\n' + place.element + '\n';
  std::size_t value = std::string_view::npos;
  if (!many.Kind.empty()) {
    key += "=" + many.Kind;
  } else {
    value = many.Value.empty() || !many.Words ? std::string_view::npos : words.find(many.Value);
    if (value == std::string_view::npos) {
      key += words;
    } else {
      key += words.substr(0, value);
      key += '\x01';
      key += words.substr(value + many.Value.size());
    }
  }
  Group& g = Gather(key, kind, place, fold().order, 1);
  if (g.lines == 1) {
    g.one = std::string(words);
    g.words = many.Words;
  }
  if (!many.Value.empty() && many.Words) {
    const auto [at, added] = g.valueAt.try_emplace(many.Value, g.values.size());
    if (added) g.values.emplace_back(many.Value, 0);
    ++g.values[at->second].second;
  }
}

// Says the gathered lines of part `part` (of every part where it is empty)
// and forgets them.
void SayPart(const std::string& part) noexcept {
  try {
    Fold& f = fold();
    std::vector<Group> said, kept;
    for (Group& g : f.groups) (part.empty() || g.place.part == part ? said : kept).push_back(std::move(g));
    f.groups = std::move(kept);
    f.at.clear();
    for (std::size_t i = 0; i < f.groups.size(); ++i) f.at.emplace(f.groups[i].key, i);
    std::stable_sort(said.begin(), said.end(), [](const Group& a, const Group& b) { return a.order < b.order; });
    for (const Group& g : said) {
      if (g.kind == LogKind::Notice) {
        if (g.counted) ++Errors().HeldValues;
        ++Errors().HeldLines;
      }
      LogLine(g.kind, LineOf(g));
    }
  } catch (...) {
    // Out of memory for the lines: the marks are counted all the same.
  }
}

}  // namespace

void SkipMark(const MarkPlace& place, std::string_view why, const ManyMarks& many) noexcept {
  try {
    ++Errors().SkippedMarks;
    if (Gathered(place))
      GatherLine(LogKind::Warning, place, why, many);
    else
      LogLine(LogKind::Warning, SkipLine(place, why));
  } catch (...) {
    // Out of memory for the line: the mark is skipped all the same.
  }
}

void HoldMark(const MarkPlace& place, std::string_view text, const ManyMarks& many) noexcept {
  try {
    ++Errors().HeldValues;
    if (Gathered(place)) {
      GatherLine(LogKind::Notice, place, text, many);
      return;
    }
    ++Errors().HeldLines;
    LogLine(LogKind::Notice, HoldLine(place, text));
  } catch (...) {
    // Out of memory for the line: the value is held all the same.
  }
}

void FoldMarks(LogKind kind, std::string_view name, const MarkPlace& place, std::int32_t order, long marks,
               std::function<std::string(long)> words) noexcept {
  try {
    if (kind == LogKind::Warning) Errors().SkippedMarks += marks;
    Group& g = Gather("C" + place.part + '\n' + std::string(name), kind, place, order, marks);
    if (g.lines == 1) {
      g.counted = true;
      g.words = std::move(words);
    }
  } catch (...) {
    // Out of memory for the line: the marks are counted all the same.
  }
}

PartLines::PartLines(std::string part) noexcept {
  Fold& f = fold();
  f.open = std::move(part);
  f.order = 0;
}

PartLines::~PartLines() {
  Fold& f = fold();
  const std::string part = std::move(f.open);
  f.open.clear();
  f.order = 0;
  SayPart(part.empty() ? std::string("\n") : part);
}

void PartLines::At(std::int32_t measure) noexcept { fold().order = measure; }

void SayPartLines() noexcept { SayPart({}); }

void ForgetPartLines() noexcept { fold() = Fold{}; }

std::optional<std::int16_t> MarkNumber(std::string_view text, const MarkPlace& place, std::string_view what) {
  const std::string value(text);
  if (rt::isNumeric(value)) {
    try {
      return rt::toInt16(value);
    } catch (const rt::Error&) {
      SkipMark(place, std::string(what) + " \"" + value + "\" is out of range");
      return std::nullopt;
    }
  }
  SkipMark(place, std::string(what) + " \"" + value + "\" is not a number");
  return std::nullopt;
}

}  // namespace trelmont
