/*
 * Finds the staff record at a position by collecting the staff's style assignments, applying those
 * that cover the position to a copy of the staff's own record, and then measuring how far the
 * result reaches. The starts of the assignments and the positions just after their ends cut the
 * score into segments with a constant set of styles. Neighbouring segments are joined while they
 * give an equal record. The document is only read.
 */
#include "host/staff_current.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace host {

namespace {

using Pos = std::pair<std::int32_t, std::int32_t>;  // measure, EDU

constexpr std::int32_t kEndOfMeasure = std::numeric_limits<std::int32_t>::max();
constexpr Pos kOpenStart{1, 0};
constexpr Pos kOpenEnd{32767, kEndOfMeasure};

// Steps by one position, crossing the barline at the ends of a measure: after the end of measure 4
// comes measure 5, EDU 0, and before undoes that.
Pos after(Pos p) { return p.second == kEndOfMeasure ? Pos{p.first + 1, 0} : Pos{p.first, p.second + 1}; }
Pos before(Pos p) { return p.second == 0 ? Pos{p.first - 1, kEndOfMeasure} : Pos{p.first, p.second - 1}; }

struct Assignment {
  Pos start, end;
  std::int32_t style;
};

// The staff's record with the styles that cover `at` applied in their order.
// A style overrides a field only where its mask bit says so.
Record applyStyles(const Document& doc, Record rec, const std::vector<Assignment>& assigns, Pos at) {
  const KindSpec& spec = *findKind("StaffSpec");
  const KindSpec& style = *findKind("StaffStyle");
  struct Masked {
    const char* mask;
    std::int32_t bit;
    const char* field;
  };
  static constexpr Masked masked[] = {{"Mask1", 0x0100, "Transposition"}, {"Mask2", 0x1000, "AltFlag"}};
  for (const Assignment& a : assigns) {
    // Both ends belong to the stretch, and pairs compare by measure first, then EDU.
    if (at < a.start || a.end < at) continue;
    const Record* s = doc.find(style, Key{{a.style, 0, 0}});
    if (!s) continue;
    for (const Masked& m : masked)
      if (s->num(*style.field(m.mask)) & m.bit) rec.nums[spec.field(m.field)->slot] = s->num(*style.field(m.field));
  }
  return rec;
}

}  // namespace

std::optional<Record> currentStaffSpec(const Document& doc, std::int16_t staff, std::int16_t meas, std::int32_t edu) {
  const KindSpec& spec = *findKind("StaffSpec");
  const Record* own = doc.find(spec, Key{{staff, 0, 0}});
  if (!own) return std::nullopt;

  const KindSpec& assignKind = *findKind("StaffStyleAssign");
  std::vector<Assignment> assigns;
  std::vector<Pos> changes;  // positions where the set of covering styles may change
  const auto& recs = doc.records(assignKind);
  // Starts at the staff's lowest possible second key part, so the walk meets the staff's
  // assignments in key order. That is the order of application: where two styles set the same
  // field, the later one wins.
  for (auto it = recs.lower_bound(Key{{staff, std::numeric_limits<std::int32_t>::min(), 0}});
       it != recs.end() && it->first.v[0] == staff; ++it) {
    const Record& r = it->second;
    Assignment a{{r.num(*assignKind.field("StartMeas")), r.num(*assignKind.field("StartEdu"))},
                 {r.num(*assignKind.field("EndMeas")), r.num(*assignKind.field("EndEdu"))},
                 r.num(*assignKind.field("Style"))};
    if (a.end < a.start) continue;
    assigns.push_back(a);
    changes.push_back(a.start);
    // An assignment with an open end has no position after it, so it adds no change there.
    if (a.end < kOpenEnd) changes.push_back(after(a.end));
  }
  std::sort(changes.begin(), changes.end());
  changes.erase(std::unique(changes.begin(), changes.end()), changes.end());

  const Pos at{meas, edu};
  const Record result = applyStyles(doc, *own, assigns, at);

  // Segments run from one change to the position before the next; widen the
  // one holding `at` while its neighbours give the same result.
  auto segment = std::upper_bound(changes.begin(), changes.end(), at);  // first change after `at`
  // With changes at measures 3 and 5 and a position in measure 4, both indexes become 1: change 0
  // starts the segment and change 1 ends it.
  std::size_t lo = static_cast<std::size_t>(segment - changes.begin());  // changes[lo-1] <= at
  std::size_t hi = lo;                                                   // changes[hi] > at
  while (lo > 0) {
    // Testing the first position of a segment is enough, since the covering styles do not change
    // within it. The segment before change lo-1 starts at change lo-2, or at the open start when
    // there is none.
    const Pos prevStart = lo >= 2 ? changes[lo - 2] : kOpenStart;
    if (applyStyles(doc, *own, assigns, std::max(prevStart, kOpenStart)) != result || changes[lo - 1] <= kOpenStart) break;
    --lo;
  }
  while (hi < changes.size() && applyStyles(doc, *own, assigns, changes[hi]) == result) ++hi;
  const Pos start = lo > 0 ? std::max(changes[lo - 1], kOpenStart) : kOpenStart;
  const Pos end = hi < changes.size() ? before(changes[hi]) : kOpenEnd;

  Record out = result;
  out.nums[spec.field("RangeStartMeas")->slot] = start.first;
  out.nums[spec.field("RangeStartEdu")->slot] = start.second;
  out.nums[spec.field("RangeEndMeas")->slot] = end.first;
  out.nums[spec.field("RangeEndEdu")->slot] = end.second;
  return out;
}

}  // namespace host
