// The times of a part as MuseData's three duration columns write them.
#include "musedata/times.hpp"

#include <algorithm>
#include <climits>
#include <numeric>
#include <unordered_set>
#include <utility>
#include <vector>

#include "musedata/columns.hpp"
#include "musedata/document.hpp"
#include "runtime/error.hpp"

namespace vannoway {

std::optional<std::int64_t> WholeNumber(const std::string& text) {
  const std::string t = trim(text);
  std::size_t i = t.size() > 1 && t[0] == '-' ? 1 : 0;
  if (i == t.size() || t.size() - i > 15) return std::nullopt;
  for (std::size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return std::nullopt;
  return std::stoll(t);
}

namespace {

constexpr std::int64_t kColumns = 999;  // the widest three columns hold

// Bounds the search for held divisions: the denominators that time the most
// durations, and the divisions made of them, are few in any real part.
constexpr std::size_t kMostDenominators = 24, kMostCandidates = 4096;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return a % b != 0 && a < 0 ? q - 1 : q;
}

std::int64_t sum(std::int64_t a, std::int64_t b) {
  if ((b > 0 && a > INT64_MAX - b) || (b < 0 && a < INT64_MIN - b)) rt::raiseRuntime(rt::err::Overflow);
  return a + b;
}

// a * b / c to the nearest whole number (a half up), c above 0.
std::int64_t nearest(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t magnitude = a < 0 ? -a : a;
  if (a == INT64_MIN || (b != 0 && magnitude > INT64_MAX / 2 / b - c)) rt::raiseRuntime(rt::err::Overflow);
  return floorDiv(2 * a * b + c, 2 * c);
}

}  // namespace

std::nullopt_t DurationScale::stop(std::string why) {
  stopped_ = std::move(why);
  return std::nullopt;
}

std::optional<RecordTime> DurationScale::take(const dom::Node& e) {
  if (!stopped_.empty()) return std::nullopt;
  const std::string name = e.nodeName();
  if (name == "attributes") {
    const dom::Node d = childElement(e, "divisions");
    if (!d) return std::nullopt;
    const std::optional<std::int64_t> v = WholeNumber(d.text());
    if (!v) return stop("its divisions \"" + trim(d.text()) + "\" are no whole number");
    divisions_ = true;
    if (inForce_ >= 1 && *v >= 1) time_.rescale(inForce_, *v);
    inForce_ = *v;
    quarters_ = quarters_ && *v >= 1;
    const std::int64_t size = *v < 0 ? -*v : *v;
    divisor_ = std::gcd(divisor_, size);
    durations_ = std::gcd(durations_, size);
    return std::nullopt;
  }
  const bool offset = name == "direction";
  dom::Node counted;
  TimeKind kind = TimeKind::Note;
  if (name == "backup" || name == "forward" || name == "figured-bass") {
    kind = name == "backup" ? TimeKind::Backup : name == "forward" ? TimeKind::Forward : TimeKind::Figure;
    counted = childElement(e, "duration");
  } else if (offset) {
    counted = childElement(e, "offset");
  }
  return timed(counted, kind, offset);
}

std::optional<RecordTime> DurationScale::takeNote(const dom::Node& duration, bool grace, bool cue, bool chord) {
  if (!stopped_.empty()) return std::nullopt;
  // A grace note's record has no duration columns, and takes no time.
  if (grace && !cue) return std::nullopt;
  return timed(duration, chord ? TimeKind::Chord : TimeKind::Note, false);
}

std::optional<RecordTime> DurationScale::timed(const dom::Node& counted, TimeKind kind, bool offset) {
  if (!counted) return std::nullopt;
  if (!divisions_) return stop("a time comes before any divisions");
  const std::string text = counted.text();
  const std::optional<std::int64_t> v = WholeNumber(text);
  // An offset that is no whole number costs only itself: it is written at
  // the nearest place the part's divisions hold.
  if (!v) {
    if (!offset) stop("its duration \"" + trim(text) + "\" is no whole number");
    return std::nullopt;
  }
  wide_ = wide_ || trim(text).size() > 3;
  const std::int64_t size = *v < 0 ? -*v : *v;
  divisor_ = std::gcd(divisor_, size);
  if (offset) return std::nullopt;
  durations_ = std::gcd(durations_, size);
  widest_ = std::max(widest_, size);
  // What the record asks of divisions where none hold every duration: its
  // length within three columns, and, for a note or figure, both its ends.
  const auto [from, to] = time_.step(kind, *v);
  if (inForce_ < 1) return std::nullopt;
  if (size > 0) finest_ = std::min(finest_, kColumns * inForce_ / size);
  if (kind == TimeKind::Backup || kind == TimeKind::Forward) return std::nullopt;
  const std::int64_t start = inForce_ / std::gcd(from, inForce_), end = inForce_ / std::gcd(to, inForce_);
  ++denominators_[start / std::gcd(start, end) * end];
  return RecordTime{from, to, inForce_};
}

TimeScale DurationScale::scale() const {
  if (!stopped_.empty()) return {1, 0, stopped_};
  if (!wide_ || divisor_ <= 0) return {};
  if (widest_ / divisor_ <= kColumns) return {divisor_, 0, {}};
  // A divisor k of the durations' divisor d that brings the widest duration
  // within three columns is at least widest / 999, and so d / k is at most
  // 999 (d divides the widest): the largest such quotient gives the finest
  // divisions; offsets finer than them move to their nearest place.
  for (std::int64_t q = std::min<std::int64_t>(kColumns, durations_); q >= 1; --q)
    if (durations_ % q == 0 && widest_ / (durations_ / q) <= kColumns) return {durations_ / q, 0, {}};
  if (!quarters_) return {1, 0, "its divisions are not one or more a quarter"};
  if (finest_ < 1) return {1, 0, "no divisions a quarter bring its longest duration within them"};
  return {1, held(), {}};
}

// The divisions a quarter, at most `finest_`, that hold the most notes and
// figures exactly: each is a multiple of the denominators it holds, so the
// candidates are the least common multiples of the commonest denominators,
// each taken at its largest multiple within `finest_` (finer divisions move
// the others less).
std::int64_t DurationScale::held() const {
  std::vector<std::pair<std::int64_t, std::int64_t>> byCount(denominators_.begin(), denominators_.end());
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (byCount.size() > kMostDenominators) byCount.resize(kMostDenominators);
  std::vector<std::int64_t> candidates{1};
  std::unordered_set<std::int64_t> made{1};
  for (const auto& [denominator, count] : byCount) {
    (void)count;
    if (denominator > finest_) continue;
    const std::size_t known = candidates.size();
    for (std::size_t i = 0; i < known && candidates.size() < kMostCandidates; ++i) {
      const std::int64_t c = candidates[i];
      const std::int64_t part = c / std::gcd(c, denominator);
      if (part > finest_ / denominator) continue;
      const std::int64_t multiple = part * denominator;
      if (made.insert(multiple).second) candidates.push_back(multiple);
    }
  }
  std::int64_t best = 1, bestCount = -1;
  for (const std::int64_t c : candidates) {
    const std::int64_t divisions = finest_ / c * c;
    std::int64_t exact = 0;
    for (const auto& [denominator, count] : denominators_)
      if (divisions % denominator == 0) exact += count;
    if (exact > bestCount || (exact == bestCount && divisions > best)) {
      best = divisions;
      bestCount = exact;
    }
  }
  return best;
}

std::pair<std::int64_t, std::int64_t> PartTime::step(TimeKind kind, std::int64_t duration) {
  switch (kind) {
    case TimeKind::Chord: return {chordAt_, sum(chordAt_, duration)};
    case TimeKind::Figure: return {at_, sum(at_, duration)};
    case TimeKind::Backup: {
      const std::int64_t back = sum(at_, -duration);
      const std::pair<std::int64_t, std::int64_t> span{back, at_};
      at_ = back;
      return span;
    }
    case TimeKind::Note:
    case TimeKind::Forward: break;
  }
  const std::int64_t to = sum(at_, duration);
  const std::pair<std::int64_t, std::int64_t> span{at_, to};
  chordAt_ = at_;
  at_ = to;
  return span;
}

void PartTime::rescale(std::int64_t from, std::int64_t to) {
  if (from == to) return;
  at_ = nearest(at_, to, from);
  chordAt_ = nearest(chordAt_, to, from);
}

std::int64_t WrittenTimes::divisions(std::int64_t value) {
  if (held()) {
    if (inForce_ >= 1 && value >= 1) time_.rescale(inForce_, value);
    inForce_ = value;
    return scale_.held;
  }
  inForce_ = value;
  return value / scale_.divisor;
}

std::int64_t WrittenTimes::placeIn(std::int64_t at, std::int64_t inForce) const {
  if (!held()) return at / scale_.divisor;
  if (inForce < 1) rt::raiseRuntime(rt::err::InvalidCall, "held times without divisions");
  return nearest(at, scale_.held, inForce);
}

bool WrittenTimes::vanishes(const RecordTime& t) const {
  if (!held() || t.inForce < 1 || t.to == t.from) return false;
  return placeIn(t.to, t.inForce) == placeIn(t.from, t.inForce);
}

WrittenTimes::Span WrittenTimes::between(std::int64_t from, std::int64_t to) const {
  Span s;
  s.from = from;
  s.to = to;
  s.writtenFrom = place(from);
  s.writtenTo = place(to);
  // A place is written as the same time where the divisions hold it
  // exactly (`place` has checked the product).
  auto moved = [&](std::int64_t at) {
    return held() ? (at * scale_.held) % inForce_ != 0 : at % scale_.divisor != 0;
  };
  s.fromMoved = moved(from);
  s.toMoved = moved(to);
  return s;
}

WrittenTimes::Span WrittenTimes::span(Kind kind, std::int64_t duration) {
  const auto [from, to] = time_.step(kind, duration);
  return between(from, to);
}

WrittenTimes::Span WrittenTimes::offset(std::int64_t offset) const {
  return between(time_.at(), sum(time_.at(), offset));
}

}  // namespace vannoway
