#include "common/skipped_marks.hpp"

#include <algorithm>
#include <climits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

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
  // The distinct places of its marks: the host measure of each, the order
  // met (a text repeat's marks are met before the part's measures) and the
  // measure as the file numbers it. A number that comes again in a later
  // measure (a second movement) is a place of its own.
  struct Place {
    std::int32_t order;
    std::size_t met;
    std::string measure;
  };
  std::vector<Place> measures;
  std::unordered_map<std::string, std::size_t> measureAt;  // by host measure and number
};

// A host measure whose number the fold does not know, or that the host
// leaves uncounted.
constexpr std::int32_t kNoNumber = INT32_MIN;

struct Fold {
  std::string open;  // the part being converted, "" none
  bool everyPart = false;  // the score's measure pass: every part's lines gathered
  std::int32_t order = 0;
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> at;  // by part and kind
  // The number the host shows for each host measure (from 1), as the
  // measure pass told it; `kNoNumber` where it did not.
  std::vector<std::int32_t> shown;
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

// The measure number as a whole number, for ranges; none for a number
// with letters ("12a") or signs.
std::optional<long> WholeNumber(const std::string& measure) {
  if (measure.empty() || measure.size() > 9) return std::nullopt;
  long n = 0;
  for (const char c : measure) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The number the host shows for a place in host measure `order` where it is
// not the score's own `measure` (a later movement counting from 1 again, in
// a document that counts on); none where the two agree, the host leaves the
// measure uncounted (a pickup) or its number is not known.
std::optional<std::int32_t> HostsOwn(const std::string& measure, std::int32_t order) {
  const std::vector<std::int32_t>& shown = fold().shown;
  if (order < 1 || static_cast<std::size_t>(order) > shown.size()) return std::nullopt;
  const std::int32_t host = shown[static_cast<std::size_t>(order - 1)];
  if (host == kNoNumber) return std::nullopt;
  const bool negative = !measure.empty() && measure.front() == '-';
  const std::optional<long> own = WholeNumber(negative ? measure.substr(1) : measure);
  if (own && (negative ? -*own : *own) == host) return std::nullopt;
  return host;
}

std::string WithHostsOwn(const std::string& measure, std::optional<std::int32_t> host) {
  return host ? measure + " (the host's " + std::to_string(*host) + ")" : measure;
}

// "a and b", "a, b, c-f and g": every place in the order of the music; a
// run of three or more measures that follow one another, in the host and by
// their numbers, as a range. A place the host numbers otherwise names the
// host's number too, "2 (the host's 5)"; a range only where the host's
// numbers follow one another as well, "1-3 (the host's 4-6)".
std::string MeasureList(const Group& g) {
  struct Item {
    const Group::Place* place;
    std::optional<std::int32_t> host;
  };
  std::vector<Item> sorted;
  sorted.reserve(g.measures.size());
  for (const Group::Place& p : g.measures) sorted.push_back({&p, HostsOwn(p.measure, p.order)});
  std::sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) {
    return a.place->order != b.place->order ? a.place->order < b.place->order : a.place->met < b.place->met;
  });
  // The next place goes on the run of `at`, in the host, by the score's
  // numbers and by the host's own where it names them.
  const auto follows = [&](std::size_t at, long first, std::size_t i) {
    const Item& a = sorted[at];
    const Item& b = sorted[at + 1];
    return b.place->order == a.place->order + 1 &&
           WholeNumber(b.place->measure) == first + static_cast<long>(at + 1 - i) &&
           b.host.has_value() == a.host.has_value() && (!a.host || *b.host == *a.host + 1);
  };
  // Each item: a measure or a range.
  std::vector<std::string> items;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t last = i;
    if (const std::optional<long> first = WholeNumber(sorted[i].place->measure)) {
      while (last + 1 < sorted.size() && follows(last, *first, i)) ++last;
    }
    if (last - i >= 2) {
      std::string range = sorted[i].place->measure + "-" + sorted[last].place->measure;
      if (sorted[i].host)
        range += " (the host's " + std::to_string(*sorted[i].host) + "-" + std::to_string(*sorted[last].host) + ")";
      items.push_back(std::move(range));
    } else {
      last = i;
      items.push_back(WithHostsOwn(sorted[i].place->measure, sorted[i].host));
    }
    i = last + 1;
  }
  return ListWithAnd(items);
}

// A value with its count: a quoted text as `"sf" 3`, any other value with
// the count in brackets, `75 percent (7)`, so that the count never reads as
// part of the value.
std::string ValueCount(const std::string& value, long count) {
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  return quoted ? value + " " + std::to_string(count) : value + " (" + std::to_string(count) + ")";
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
      // Values that hold commas of their own ("rest eighth, duration 1 at
      // 3, ...") stand apart by semicolons.
      const bool commas = std::any_of(g.values.begin(), g.values.end(),
                                      [](const auto& v) { return v.first.find(',') != std::string::npos; });
      words += ": ";
      for (std::size_t i = 0; i < g.values.size(); ++i)
        words += (i > 0 ? (commas ? "; " : ", ") : "") + ValueCount(g.values[i].first, g.values[i].second);
    }
    if (g.measures.size() > 1) words += "; measures " + MeasureList(g);
  }
  MarkPlace place = g.place;
  place.measure = WithHostsOwn(place.measure, HostsOwn(place.measure, g.order));
  return g.kind == LogKind::Warning ? SkipLine(place, words) : HoldLine(place, words);
}

// Adds `marks` marks of the kind `key` to the part's group of it.
Group& Gather(const std::string& key, LogKind kind, const MarkPlace& place, std::int32_t order, long marks,
              bool placed) {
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
  // stop): its measure holds none of them; unless it names a further place
  // of a mark counted before.
  if (placed) {
    const auto [m, fresh] = g.measureAt.try_emplace(std::to_string(order) + '\n' + place.measure, g.measures.size());
    if (fresh) g.measures.push_back({order, m->second, place.measure});
  }
  return g;
}

// Whether a line of `place` is gathered rather than said at once.
bool Gathered(const MarkPlace& place) {
  const Fold& f = fold();
  if (place.measure.empty() || place.part.empty()) return false;
  return f.everyPart || place.part == f.open;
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
  Group& g = Gather(key, kind, place, place.order > 0 ? place.order : fold().order, many.Again ? 0 : 1, true);
  if (g.lines == 1) {
    g.one = std::string(words);
    g.words = many.Words;
  }
  if (!many.Value.empty() && many.Words && !many.Again) {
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
    // Part by part (what a run ends with may hold several), each in the
    // order of its measures.
    std::stable_sort(said.begin(), said.end(), [](const Group& a, const Group& b) {
      const std::string& p = a.place.part;
      const std::string& q = b.place.part;
      if (p != q) return p.size() != q.size() ? p.size() < q.size() : p < q;
      return a.order < b.order;
    });
    for (const Group& g : said) {
      if (g.kind == LogKind::Notice) ++Errors().HeldLines;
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
    if (!many.Again) ++Errors().HeldValues;
    if (Gathered(place)) {
      GatherLine(LogKind::Notice, place, text, many);
      return;
    }
    // Said at once, the mark's line has named it.
    if (many.Again) return;
    ++Errors().HeldLines;
    LogLine(LogKind::Notice, HoldLine(place, text));
  } catch (...) {
    // Out of memory for the line: the value is held all the same.
  }
}

void FoldMarks(LogKind kind, std::string_view name, const MarkPlace& place, std::int32_t order, long marks,
               std::function<std::string(long)> words) noexcept {
  try {
    (kind == LogKind::Warning ? Errors().SkippedMarks : Errors().HeldValues) += marks;
    Group& g = Gather("C" + place.part + '\n' + std::string(name), kind, place, order, marks, marks > 0);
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

PartLines::PartLines(EveryPart) noexcept {
  Fold& f = fold();
  f.open.clear();
  f.everyPart = true;
  f.order = 0;
  f.shown.clear();
}

PartLines::~PartLines() {
  Fold& f = fold();
  const std::string part = std::move(f.open);
  const bool everyPart = f.everyPart;
  f.open.clear();
  f.everyPart = false;
  f.order = 0;
  // The measure pass's lines wait for their parts' own.
  if (!everyPart) SayPart(part.empty() ? std::string("\n") : part);
}

void PartLines::At(std::int32_t measure) noexcept { fold().order = measure; }

void PartLines::Shows(std::optional<std::int32_t> number) noexcept {
  Fold& f = fold();
  if (f.order < 1) return;
  try {
    const auto at = static_cast<std::size_t>(f.order - 1);
    if (f.shown.size() <= at) f.shown.resize(at + 1, kNoNumber);
    f.shown[at] = number.value_or(kNoNumber);
  } catch (...) {
    // Out of memory for the numbers: the places keep the score's own.
  }
}

void SayPartLines() noexcept {
  SayPart({});
  fold().shown.clear();
}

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

std::string ListWithAnd(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) list += i + 1 == items.size() ? " and " : ", ";
    list += items[i];
  }
  return list;
}

}  // namespace trelmont
