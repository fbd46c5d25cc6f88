// The merge of every part's repeats, endings and jumps into the one set the
// host holds (the rule is in repeat_merge.hpp). Each part's marks become its
// repeat structures; the structure part's are held, each later part's are
// taken or left out whole, in part order; then each measure's kinds are
// given to the part whose mark is held, and the log lines are made for the
// marks left out. Everything here is plain data.
#include "import/repeat_merge.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

constexpr std::string_view kOneSet = ", and the host holds one set of repeats and endings for all the parts";

using Side = EndingMark::Side;

std::string Number(const EndingMark& ending) { return ending.number.value_or(""); }

std::string MeasuresText(const std::string& first, const std::string& last) {
  return first == last ? "measure " + first : "measures " + first + " to " + last;
}

// The marks of one measure that decide where repeat backs go.
struct TargetMarks {
  bool forward = false;          // a forward repeat on a left barline
  bool rightForward = false;     // another repeat on a right barline: the next measure starts a repeat
  bool back = false;             // a repeat back
  bool stop = false;             // an ending's stop, where the host goes back too
  std::int32_t endingLast = 0;   // the last measure of the ending that starts here, 0 for none
  bool firstPass = false;        // that ending names the first pass
  bool finalBarline = false;     // a light-heavy right barline without a repeat back
  bool fine = false;             // it carries a Fine
};

// Whether an ending that starts at a measure may be a later ending of the
// repeat right before it: one starts there that does not name the first
// pass. The walk and its look-ahead both ask this one question.
bool MayBeLaterEnding(const TargetMarks& marks) { return marks.endingLast != 0 && !marks.firstPass; }

// Where repeat backs go (the rule in repeat_merge.hpp), asked measure by
// measure in order: one walk for the held marks and for each part's own.
// Each measure costs a constant: the walk keeps what it needs of the music
// before in a few numbers, and of the last final barline one copy of them.
// The forward repeats no repeat back has closed are a stack whose cells
// are never changed once written (`open_`), so a copy of the walk is the
// index of its top. Of the music after, it asks one thing, at a repeat
// back in a later ending: whether another ending of that repeat starts
// right after that one (`MayBeLaterEnding` of the measure after it).
class RepeatTargets {
 public:
  // `marks` by measure, from measure 1; they outlive the walk.
  explicit RepeatTargets(const std::vector<TargetMarks>& marks) : marks_(marks) {}

  // The target of a repeat back or ending's stop at `m`, 0 for neither.
  std::int32_t At(std::int32_t m) {
    const TargetMarks& marks = marks_[static_cast<std::size_t>(m - 1)];
    Walk& w = walk_;
    if (marks.endingLast != 0) {
      // An ending follows the music it repeats: no movement or section
      // begins with one. Where it starts right after a final barline, that
      // barline starts nothing for the ending's repeat, which goes back as
      // it would have without it.
      if (barline_ != 0 && barline_ == m - 1) w = beforeBarline_;
      w.endingFirst = m;
      w.endingLast = marks.endingLast;
      // An ending right after the endings of a repeat, or right after its
      // repeat back, is a later ending of that repeat, but for one that
      // names the first pass: that one begins a set of its own, the endings
      // of the forward repeat open there (once that repeat's back has
      // closed it, the one around it), or with none open, of the music
      // after the repeat before.
      if (w.repeat != 0 && m == w.repeatLast + 1 && MayBeLaterEnding(marks)) {
        w.repeatLast = marks.endingLast;
        w.after = w.repeatLast + 1;
      } else {
        w.setFirst = m;
      }
    }
    if (w.repeat != 0 && m > w.repeatLast) w.repeat = 0;  // past its endings the next repeat starts
    if (marks.endingLast != 0) {
      // Where the ending's repeat goes back to should a repeat back inside
      // the ending close the forward repeat in its first measure: as though
      // that one were not written.
      Walk without = w;
      if (Open(without) == m) without.open = Below(without.open);
      w.endingTargetPast = Back(without, m, false);
    }
    if (marks.forward) Push(w, m);
    // Where the ending's repeat goes back to: where a repeat back in its
    // first measure would go, a forward repeat there counting.
    if (marks.endingLast != 0) w.endingTarget = Back(w, m, false);
    // A repeat back in the last of a repeat's endings, no later ending of
    // that repeat starting right after it, starts no pass: it is the back
    // of the forward repeat still open around that repeat, as brackets
    // pair, and closes it. The repeat's endings end with it.
    if (marks.back && Waiting(w) && Open(w) != 0 && !LaterEndingAt(w.repeatLast + 1)) w.repeat = 0;
    const std::int32_t target = marks.back || marks.stop ? Back(w, m, m <= w.endingLast) : 0;
    if (marks.back && Waiting(w)) {
      // A repeat back in a later ending goes where its repeat went and
      // closes nothing: the forward repeats below wait for one after the
      // endings.
      w.before = target;
      w.repeatLast = std::max(m, w.endingLast);
      w.after = w.repeatLast + 1;
    } else if (marks.back) {
      // A repeat back before the ending's last measure that closes a
      // forward repeat inside the ending is a repeat inside the ending, at
      // any depth: it is its own, and changes nothing of where the ending's
      // repeat and the later endings go. Should it close the forward repeat
      // in the ending's first measure, that one is its own too, and the
      // ending's repeat goes back past it.
      const std::int32_t closed = Open(w);
      const bool inner = closed != 0 && closed >= w.endingFirst && m < w.endingLast;
      if (inner && closed == w.endingFirst) w.endingTarget = w.endingTargetPast;
      w.open = Below(w.open);
      if (!inner) {
        w.before = target;
        w.repeat = target;
        w.repeatBelow = w.open;
        w.repeatLast = std::max(m, w.endingLast);
        w.after = w.repeatLast + 1;
      }
    }
    if (marks.rightForward && m < kLastHostMeasure) Push(w, m + 1);
    if (marks.finalBarline) {
      barline_ = m;
      beforeBarline_ = w;
      if (marks.fine || w.endingLast == m) {
        // The music returns across the barline, after a Fine or from the
        // ending that ends at it: the forward repeats open stay open and the
        // repeat's endings run on. But the next measure starts a section: a
        // repeat back with neither goes back to it, never into the music
        // before (nor past endings that run on across the barline).
        w.after = std::max(w.after, m + 1);
        w.before = 0;
      } else {
        // The next measure starts a movement, and nothing goes back past it,
        // from inside an ending that runs on across it too.
        w.open = kNone;
        w.repeat = w.before = 0;
        w.after = w.endingTarget = w.endingTargetPast = m + 1;
      }
    }
    return std::min(target, kLastHostMeasure);
  }

  // The first measure of the set of endings the ending started last
  // belongs to: its own, or that of the ending it is a later ending of.
  std::int32_t SetFirst() const { return walk_.setFirst; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Walk {
    std::size_t open = kNone;     // the top of the forward repeats no repeat back has closed (`open_`)
    std::int32_t after = 1;       // the measure after the repeat before (its endings), or the movement's first
    std::int32_t before = 0;      // where the repeat back before went, in this movement
    std::int32_t repeat = 0;      // where the repeat whose endings run goes back to, 0 for none
    std::int32_t repeatLast = 0;  // the last measure of its repeat back or endings
    // The top of the forward repeats still open once its repeat back had
    // closed its own: while its endings run, those wait.
    std::size_t repeatBelow = kNone;
    std::int32_t endingFirst = 0;   // the first measure of the ending started last
    std::int32_t setFirst = 0;      // the first measure of its set of endings
    std::int32_t endingLast = 0;    // its last measure
    std::int32_t endingTarget = 1;  // where its repeat goes back to
    // Where its repeat goes back to once a repeat inside the ending has
    // closed the forward repeat in its first measure.
    std::int32_t endingTargetPast = 1;
  };

  // A forward repeat no repeat back has closed, over the one opened before.
  struct OpenRepeat {
    std::int32_t measure = 0;
    std::size_t below = kNone;
  };

  // The last forward repeat of the walk no repeat back has closed, 0 for
  // none, and the cell below a cell.
  std::int32_t Open(const Walk& w) const { return w.open == kNone ? 0 : open_[w.open].measure; }
  std::size_t Below(std::size_t cell) const { return cell == kNone ? kNone : open_[cell].below; }

  // Whether the later endings of a repeat run with no forward repeat opened
  // since its repeat back: a repeat back or stop there goes to that
  // repeat's start, not to a forward repeat around it still open (but a
  // repeat back in the last ending, `At`).
  static bool Waiting(const Walk& w) { return w.repeat != 0 && w.open == w.repeatBelow; }

  // A forward repeat at `m` opens a repeat, once however many marks say so.
  void Push(Walk& w, std::int32_t m) {
    if (Open(w) == m) return;
    open_.push_back({m, w.open});
    w.open = open_.size() - 1;
  }

  // Where a repeat back at `m` goes from the walk `w`, inside the ending
  // started last or not.
  std::int32_t Back(const Walk& w, std::int32_t m, bool inEnding) const {
    const std::int32_t open = Waiting(w) ? 0 : Open(w);
    std::int32_t target = open != 0 ? open : w.repeat != 0 ? w.repeat : w.after;
    // Inside an ending it goes into the ending (its first measure or later)
    // only to a forward repeat there; else it belongs to the ending's
    // repeat, also after a repeat inside the ending has closed (whose target
    // is its own, not the ending's).
    if (inEnding && open == 0 && target >= w.endingFirst) target = w.endingTarget;
    // A repeat back goes to itself only from its own forward repeat.
    if (target == m && open != m && w.before != 0) target = w.before;
    return target;
  }

  bool LaterEndingAt(std::int32_t m) const {
    return m >= 1 && static_cast<std::size_t>(m) <= marks_.size() &&
           MayBeLaterEnding(marks_[static_cast<std::size_t>(m - 1)]);
  }

  const std::vector<TargetMarks>& marks_;
  Walk walk_;
  std::vector<OpenRepeat> open_;
  // The last final barline (light-heavy, no repeat back), and the walk as
  // it stood before it.
  std::int32_t barline_ = 0;
  Walk beforeBarline_;
};

// The first style of the right barlines past the ordinary one is light-heavy.
bool FinalStyle(const MeasureMarks& marks) {
  for (const std::string& style : marks.right.styles)
    if (style != "regular") return style == "light-heavy";
  return false;
}

// One ending of a part's structure, from its start to the measure it ends in.
struct Ending {
  std::int32_t first = 0, last = 0;
  std::string name;
  bool ended = false;
  // The first measure of its set of endings, as its part's marks read: its
  // own where it begins one.
  std::int32_t set = 0;
};

// One repeat structure of a part: a repeat with the endings inside and right
// after it, endings alone, or a forward repeat on a right barline, which fits
// no other structure (`odd`). Structures that share a measure are one.
struct Structure {
  std::int32_t first = 0, last = 0;
  std::set<std::int32_t> forwards;
  std::map<std::int32_t, std::int32_t> backs;  // each repeat back's measure and where it goes, as its part reads it
  std::map<std::int32_t, std::int32_t> targets;  // where its repeat backs go, and the first that goes there
  std::map<std::int32_t, Ending> endings;      // by first measure; they share none
  // The first measure of each ending by its set and name: a set names each
  // pass once.
  std::map<std::pair<std::int32_t, std::string>, std::int32_t> named;
  bool odd = false;

  // A piece of a structure over these measures.
  static Structure Over(std::int32_t first, std::int32_t last) {
    Structure piece;
    piece.first = first;
    piece.last = last;
    return piece;
  }

  // A forward repeat that nothing closes: it repeats nothing, so another
  // part's structure over it is decided before it.
  bool LoneForward() const { return !odd && backs.empty() && endings.empty(); }

  // The ending over measure `m`, null for none.
  const Ending* EndingOver(std::int32_t m) const {
    auto e = endings.upper_bound(m);
    if (e == endings.begin()) return nullptr;
    --e;
    return e->second.last >= m ? &e->second : nullptr;
  }

  // The ending that shares a measure with measures `from` to `to`, null for
  // none: they share none, so it is the last that starts by `to`.
  const Ending* EndingWithin(std::int32_t from, std::int32_t to) const {
    auto e = endings.upper_bound(to);
    return e != endings.begin() && std::prev(e)->second.last >= from ? &std::prev(e)->second : nullptr;
  }

  void AddEnding(const Ending& ending) {
    if (!endings.try_emplace(ending.first, ending).second) return;
    named.try_emplace(std::pair(ending.set, ending.name), ending.first);
  }

  // The structure of both, their marks and measures. The smaller goes into
  // the larger, so that a long run of joins stays linear.
  static Structure Join(Structure one, Structure other) {
    if (one.Marks() < other.Marks()) std::swap(one, other);
    one.first = std::min(one.first, other.first);
    one.last = std::max(one.last, other.last);
    one.forwards.insert(other.forwards.begin(), other.forwards.end());
    one.backs.insert(other.backs.begin(), other.backs.end());
    for (const auto& [target, back] : other.targets)
      if (const auto [at, added] = one.targets.try_emplace(target, back); !added) at->second = std::min(at->second, back);
    for (const auto& [at, ending] : other.endings) one.AddEnding(ending);
    one.odd = one.odd && other.odd;
    return one;
  }

 private:
  std::size_t Marks() const { return forwards.size() + backs.size() + endings.size(); }
};

// A part's structures in measure order, as its marks read.
std::vector<Structure> StructuresOf(const RepeatParts& parts, std::size_t p) {
  std::vector<Structure> structures;
  // Each new piece ends at or after the last structure: it takes in those it
  // shares a measure with, and an ending the one right before it too.
  auto add = [&](Structure piece, bool withBefore) {
    const std::int32_t before = piece.first - (withBefore ? 1 : 0);
    while (!structures.empty() && structures.back().last >= std::min(before, piece.first)) {
      piece = Structure::Join(std::move(piece), std::move(structures.back()));
      structures.pop_back();
    }
    structures.push_back(std::move(piece));
  };
  const std::vector<MeasureMarks>& measures = parts.marks[p].measures;
  // The marks that decide where repeat backs go, read first: the walk looks
  // ahead at a repeat back in a later ending.
  std::vector<TargetMarks> read(measures.size());
  std::vector<EndingReach> reaches(measures.size());
  for (std::size_t i = 0; i < measures.size(); ++i) {
    const auto m = static_cast<std::int32_t>(i + 1);
    const MeasureMarks& marks = measures[i];
    const RepeatMark* repeat = RightRepeat(marks);
    const bool back = repeat && repeat->direction == "backward";
    const EndingMark* start = EndingStarting(marks);
    if (start) reaches[i] = EndingEnd(parts, p, m, Number(*start));
    read[i].forward = ForwardRepeat(marks) != nullptr;
    read[i].rightForward = repeat && !back;
    read[i].back = back;
    read[i].endingLast = start ? reaches[i].last : 0;
    read[i].firstPass = start && NamesFirstPass(*start);
    read[i].finalBarline = !back && FinalStyle(marks);
    read[i].fine = parts.CarriesFine(m);
  }
  RepeatTargets targets(read);
  for (std::size_t i = 0; i < measures.size(); ++i) {
    const auto m = static_cast<std::int32_t>(i + 1);
    const MeasureMarks& marks = measures[i];
    const std::int32_t target = targets.At(m);
    if (read[i].forward) {
      Structure piece = Structure::Over(m, m);
      piece.forwards.insert(m);
      add(std::move(piece), false);
    }
    if (const EndingMark* start = EndingStarting(marks)) {
      Structure piece = Structure::Over(m, reaches[i].last);
      piece.AddEnding({m, reaches[i].last, EndingName(*start), reaches[i].ended, targets.SetFirst()});
      add(std::move(piece), true);
    }
    if (read[i].rightForward) {
      Structure piece = Structure::Over(m, m);
      piece.odd = true;
      add(std::move(piece), false);
    } else if (read[i].back) {
      Structure piece = Structure::Over(std::min(target, m), m);
      piece.backs.emplace(m, target);
      piece.targets.emplace(target, m);
      add(std::move(piece), false);
    }
  }
  return structures;
}

// The held set of endings each set of `later` is, by their first measures:
// the set of the first held ending one of its endings shares a place with.
// One held set a later set, so that each of its endings asks one question.
std::map<std::int32_t, std::int32_t> SameSets(const Structure& later, const Structure& held) {
  std::map<std::int32_t, std::int32_t> same;
  for (const auto& [first, ending] : later.endings)
    if (const auto at = held.endings.find(first); at != held.endings.end()) same.try_emplace(ending.set, at->second.set);
  return same;
}

// Whether the later structure `later` only completes the held `held` (their
// measures meet): its last repeat back goes where the held one at its
// measure goes (the endings it gives may send the repeat backs inside it
// elsewhere, as brackets the held part leaves out would), its other repeat
// backs stand where held ones do, and one where the held structure has none
// closes a held forward repeat that nothing held closes, or repeats where
// the held structure has no repeat (endings alone); its forward repeats are
// held ones or stand where a held repeat goes back to; and its endings are
// the held ones in the same places, or lie where the held one has none and
// name no pass that their set places elsewhere. A set is the held one
// where one of its endings is held in the same place (`SameSets`).
bool Completes(const Structure& later, const Structure& held) {
  if (later.odd || held.odd) return false;
  const bool noRepeat = held.forwards.empty() && held.backs.empty();
  for (const auto& [b, t] : later.backs) {
    if (const auto same = held.backs.find(b); same != held.backs.end()) {
      if (b == later.backs.rbegin()->first && same->second != t) return false;
    } else if (!noRepeat && (!held.forwards.count(t) || held.targets.count(t))) {
      return false;
    }
  }
  if (!noRepeat)
    for (std::int32_t f : later.forwards)
      if (!held.forwards.count(f) && !held.targets.count(f)) return false;
  const std::map<std::int32_t, std::int32_t> sameSets = SameSets(later, held);
  for (const auto& [first, ending] : later.endings) {
    if (const auto same = held.endings.find(first); same != held.endings.end()) {
      if (ending.ended && same->second.ended && ending.last != same->second.last) return false;
      continue;
    }
    if (held.EndingWithin(ending.first, ending.last)) return false;
    if (const auto set = sameSets.find(ending.set);
        set != sameSets.end() && held.named.count(std::pair(set->second, ending.name)))
      return false;
  }
  return true;
}

// A later part's structure and what became of it.
struct Decided {
  Structure structure;
  bool taken = false;
  std::string firstText, lastText;
  // The held structure it contradicts.
  std::int16_t overPart = 0;
  std::string overFirst, overLast;
  // By the first measure of each of its endings: where that structure's
  // ending of the same name, else the one over its measures, stands
  // ("ending 1 stands over measure 3").
  std::map<std::int32_t, std::string> overEndings;
};

// A held structure and the part whose it is for the log: the part whose
// structure covers all its measures.
struct Held {
  Structure structure;
  std::int16_t part = 0;
  std::string firstText, lastText;
};

class Merge {
 public:
  explicit Merge(const RepeatParts& parts)
      : parts_(parts), decided_(parts.marks.size()), next_(parts.marks.size()), writtenEnds_(parts.marks.size()) {}

  RepeatPlan Run() {
    HoldStructurePart();
    // A forward repeat nothing closes lies over no other part's structure:
    // the others are decided first.
    for (bool lone : {false, true})
      for (std::size_t p = 0; p < parts_.marks.size(); ++p)
        if (p != parts_.structure) DecideStructures(p, lone);
    ReadOwners();
    RepeatPlan plan;
    plan.measures.resize(parts_.giving.size());
    targetMarks_.resize(plan.measures.size());
    for (std::size_t i = 0; i < plan.measures.size(); ++i) Plan(static_cast<std::int32_t>(i + 1), plan);
    Targets(plan);
    return plan;
  }

 private:
  std::string Text(std::size_t p, std::int32_t m) const {
    const MeasureMarks* marks = parts_.At(p, m);
    if (!marks) marks = parts_.At(parts_.giving[static_cast<std::size_t>(m - 1)], m);
    return marks ? marks->number : std::to_string(m);
  }
  std::string PartNumber(std::size_t p) const { return std::to_string(parts_.marks[p].part); }

  void HoldStructurePart() {
    const std::size_t s = parts_.structure;
    for (Structure& structure : StructuresOf(parts_, s)) {
      const std::int32_t first = structure.first;
      Held held{std::move(structure), parts_.marks[s].part, Text(s, first), {}};
      held.lastText = Text(s, held.structure.last);
      held_.emplace(first, std::move(held));
    }
  }

  void DecideStructures(std::size_t p, bool lone) {
    if (!lone) {
      for (Structure& structure : StructuresOf(parts_, p)) {
        Decided& d = decided_[p].emplace_back();
        d.firstText = Text(p, structure.first);
        d.lastText = Text(p, structure.last);
        d.structure = std::move(structure);
      }
    }
    for (Decided& d : decided_[p])
      if (d.structure.LoneForward() == lone) Decide(p, d);
  }

  // Takes a later part's structure into what is held, or leaves it out
  // naming the held structures it contradicts. It may complete several held
  // structures at once (endings over repeats the held part writes apart),
  // and is then held with them all.
  void Decide(std::size_t p, Decided& d) {
    const Structure& s = d.structure;
    // The held structures over its measures: they share no measure, so the
    // walk back from the first that starts after it meets exactly those.
    const auto end = held_.upper_bound(s.last);
    auto first = end;
    while (first != held_.begin() && std::prev(first)->second.structure.last >= s.first) --first;
    if (first == end) {
      d.taken = true;
      held_.emplace(s.first, Held{s, parts_.marks[p].part, d.firstText, d.lastText});
      return;
    }
    // Those it meets as one held structure: the part of the first, over all
    // their measures. A single one is read where it stands; several are
    // joined in a copy, which a part's structures make of a held one at
    // most twice, at its bounds.
    std::optional<Held> joined;
    if (std::next(first) != end) {
      joined = first->second;
      for (auto more = std::next(first); more != end; ++more) {
        joined->structure = Structure::Join(std::move(joined->structure), more->second.structure);
        joined->lastText = more->second.lastText;
      }
    }
    const Held& met = joined ? *joined : first->second;
    if (!Completes(s, met.structure)) {
      d.overPart = met.part;
      d.overFirst = met.firstText;
      d.overLast = met.lastText;
      NameEndingsOver(d, met.structure);
      return;
    }
    d.taken = true;
    Held taken = joined ? std::move(*joined) : std::move(first->second);
    held_.erase(first, end);
    // What it takes in is held as its part's where it reaches past the held
    // structures' measures.
    if (s.first < taken.structure.first || s.last > taken.structure.last) {
      taken.part = parts_.marks[p].part;
      if (s.first <= taken.structure.first) taken.firstText = d.firstText;
      if (s.last >= taken.structure.last) taken.lastText = d.lastText;
    }
    taken.structure = Structure::Join(std::move(taken.structure), s);
    held_.emplace(taken.structure.first, std::move(taken));
  }

  // What of the held structure `over` stands in the way of each ending of
  // the left-out `d`: the held ending at its place, else the held ending of
  // its number in the same set, else the held repeat back that its last
  // repeat back contradicts, at its measure or going back where it goes
  // ("ending 1 stands over measure 3", "repeat back at measure 4 goes back
  // to measure 1").
  void NameEndingsOver(Decided& d, const Structure& over) const {
    std::string back;
    auto name = [&](std::int32_t b, std::int32_t t) {
      back = "repeat back at measure " + Text(Giving(b), b) + " goes back to measure " + Text(Giving(t), t);
    };
    if (!d.structure.backs.empty()) {
      const auto [b, t] = *d.structure.backs.rbegin();
      if (const auto held = over.backs.find(b); held != over.backs.end()) {
        if (held->second != t) name(b, held->second);
      } else if (const auto same = over.targets.find(t); same != over.targets.end()) {
        name(same->second, t);  // the same repeat's back, at another measure
      }
    }
    const std::map<std::int32_t, std::int32_t> sets = SameSets(d.structure, over);
    for (const auto& [first, ending] : d.structure.endings) {
      const Ending* theirs = over.EndingWithin(ending.first, ending.last);
      if (const auto set = sets.find(ending.set); !theirs && set != sets.end())
        if (const auto named = over.named.find(std::pair(set->second, ending.name)); named != over.named.end())
          theirs = &over.endings.at(named->second);
      if (theirs)
        d.overEndings.emplace(first, theirs->name + " stands over " +
                                         MeasuresText(Text(Giving(theirs->first), theirs->first),
                                                      Text(Giving(theirs->last), theirs->last)));
      else if (!back.empty())
        d.overEndings.emplace(first, back);
    }
  }

  // Part `p`'s structure over measure `m`, null for none; asked in measure
  // order, so each part's structures are walked once.
  const Decided* DecidedAt(std::size_t p, std::int32_t m) {
    std::vector<Decided>& all = decided_[p];
    std::size_t& next = next_[p];
    while (next < all.size() && all[next].structure.last < m) ++next;
    return next < all.size() && all[next].structure.first <= m ? &all[next] : nullptr;
  }

  // Whether part `p`'s marks at `m` may be held: the structure part's always;
  // a later part's where its structure there is taken, or where it gives the
  // measure and its mark belongs to no structure.
  bool Holdable(std::size_t p, std::int32_t m) {
    if (p == parts_.structure) return true;
    const Decided* d = DecidedAt(p, m);
    return d ? d->taken : p == Giving(m);
  }

  std::size_t Giving(std::int32_t m) const { return parts_.Giving(m); }

  // The parts other than the structure part that have measure `m`, in part
  // order; `each` answers whether to go on.
  template <typename Each>
  void Later(std::int32_t m, Each each) {
    for (std::size_t p = 0; p < parts_.marks.size(); ++p)
      if (p != parts_.structure && parts_.At(p, m) && !each(p, *parts_.At(p, m))) return;
  }

  // The part whose mark of a kind is held at `m`: the part giving the measure
  // where it writes one the host may hold, else the first later part whose
  // taken structure writes one.
  template <typename Has>
  std::optional<std::size_t> Holder(std::int32_t m, Has has) {
    const std::size_t g = Giving(m);
    if (has(*parts_.At(g, m)) && Holdable(g, m)) return g;
    std::optional<std::size_t> holder;
    Later(m, [&](std::size_t p, const MeasureMarks& marks) {
      if (p != g && has(marks) && Holdable(p, m)) holder = p;
      return !holder;
    });
    return holder;
  }

  Said Skipped(std::size_t p, std::int32_t m, std::string element, std::string words) const {
    return {true, {PartNumber(p), parts_.At(p, m)->number, std::move(element)}, std::move(words)};
  }

  // The notice of a mark taken from a later part where the part giving the
  // measure writes none of its kind (`gives`: whether it writes one, which
  // is then left out with its own structure).
  void TakenFrom(HeldMark& held, std::int32_t m, const std::string& mark, const std::string& kind, bool gives) const {
    const std::size_t p = *held.from;
    if (p == Giving(m)) return;
    const std::string giving = "part " + PartNumber(Giving(m));
    // A part's marks of a kind taken so are one line, each mark its value.
    const std::string kinds = kind + "s";
    ManyMarks many = Many(
        [kinds, giving, gives](long n) {
          return "the part's " + std::to_string(n) + " " + kinds + " are taken for every part: " +
                 (gives ? giving + "'s " + kinds + " there are left out with their repeats and endings"
                        : giving + " writes none there") +
                 std::string(kOneSet);
        },
        mark == kind ? std::string() : mark, "taken for every part " + kind + (gives ? " over " : " from ") + giving);
    MarkPlace place{PartNumber(p), parts_.At(p, m)->number, {}};
    held.before.push_back({false, std::move(place),
                           "the " + mark + " is taken for every part: " +
                               (gives ? giving + "'s " + kind + " here is left out with its repeats and endings"
                                      : giving + " writes no " + kind + " here") +
                               std::string(kOneSet),
                           std::move(many)});
  }

  // A later part whose mark of the kind differs from the held one (`heldName`,
  // of the holder) loses it: the first such part is named. A part that
  // restates the mark, as most scores do in every part, is silent.
  template <typename NameOf>
  void NameOthers(HeldMark& held, std::int32_t m, const std::string& heldName, const std::string& element,
                  NameOf nameOf) {
    Later(m, [&](std::size_t p, const MeasureMarks& marks) {
      if (p == *held.from) return true;
      const std::string name = nameOf(marks);
      if (name.empty() || name == heldName) return true;
      held.after.push_back(Skipped(p, m, element,
                                   "the " + name + " differs from part " + PartNumber(*held.from) + "'s " + heldName +
                                       " here" + std::string(kOneSet)));
      return false;
    });
  }

  // The line naming part `p`'s mark `name` at `m`, which belongs to a
  // structure that is not taken: both structures, and for an ending where
  // each part's stands.
  Said Overlapping(std::size_t p, std::int32_t m, const std::string& element, const std::string& name) {
    const Decided& d = *DecidedAt(p, m);
    std::string ours = name, theirs;
    if (const Ending* ending = element == "ending" ? d.structure.EndingOver(m) : nullptr) {
      if (ending->first == m) ours += " over " + MeasuresText(Text(p, ending->first), Text(p, ending->last));
      if (const auto over = d.overEndings.find(ending->first); over != d.overEndings.end())
        theirs = ", whose " + over->second;
    }
    return Skipped(p, m, element,
                   "the " + ours + " belongs to this part's repeats and endings over " +
                       MeasuresText(d.firstText, d.lastText) + ", which overlap part " + std::to_string(d.overPart) +
                       "'s over " + MeasuresText(d.overFirst, d.overLast) + theirs + std::string(kOneSet));
  }

  // Where the host holds no mark of the kind, the first later part whose
  // structure is left out and that writes one is named.
  template <typename NameOf>
  void NameOverlapping(HeldMark& held, std::int32_t m, const std::string& element, NameOf nameOf) {
    Later(m, [&](std::size_t p, const MeasureMarks& marks) {
      const std::string name = nameOf(marks);
      const Decided* d = name.empty() ? nullptr : DecidedAt(p, m);
      if (!d || d->taken) return true;
      held.after.push_back(Overlapping(p, m, element, name));
      return false;
    });
  }

  void Plan(std::int32_t m, RepeatPlan& plan) {
    MeasurePlan& here = plan.measures[static_cast<std::size_t>(m - 1)];
    here.giving = Giving(m);
    Jumps(m, here);
    Forward(m, here.forward);
    Repeat(m, here.repeat);
    Start(m, here.start);
    End(m, here, plan);
    TargetMarksOf(m, here);
  }

  // The marks held here that decide where repeat backs go.
  void TargetMarksOf(std::int32_t m, const MeasurePlan& here) {
    TargetMarks& held = targetMarks_[static_cast<std::size_t>(m - 1)];
    held.forward = here.forward.from.has_value();
    if (here.repeat.from) {
      held.back = RightRepeat(*parts_.At(*here.repeat.from, m))->direction == "backward";
      held.rightForward = !held.back;
    }
    held.stop = here.closesEnding ||
                (here.end.from && FirstEnding(*parts_.At(*here.end.from, m), Side::Right, "stop"));
    held.endingLast = std::exchange(startLast_, 0);
    held.firstPass = std::exchange(startFirst_, false);
    held.finalBarline = !held.back && FinalStyle(*parts_.At(Giving(m), m));
    held.fine = parts_.CarriesFine(m);
  }

  // Where the host goes back, by the rule over what it holds: once every
  // measure's marks are held, as a repeat back asks whether an ending
  // starts after the one it stands in.
  void Targets(RepeatPlan& plan) const {
    const auto count = static_cast<std::int32_t>(targetMarks_.size());
    RepeatTargets targets(targetMarks_);
    for (std::int32_t m = 1; m <= count; ++m) {
      const TargetMarks& held = targetMarks_[static_cast<std::size_t>(m - 1)];
      const std::int32_t target = targets.At(m);
      // The host goes back at a repeat back, also where an ending ends open
      // there, and at an ending's stop.
      if (held.stop || held.back)
        plan.measures[static_cast<std::size_t>(m - 1)].target = static_cast<std::int16_t>(target);
    }
  }

  void Forward(std::int32_t m, HeldMark& held) {
    const auto name = [](const MeasureMarks& marks) {
      const RepeatMark* repeat = ForwardRepeat(marks);
      return repeat ? RepeatName(*repeat, false) : std::string();
    };
    held.from = Holder(m, [](const MeasureMarks& marks) { return ForwardRepeat(marks) != nullptr; });
    if (!held.from) return NameOverlapping(held, m, "repeat", name);
    TakenFrom(held, m, "forward repeat", "forward repeat", ForwardRepeat(*parts_.At(Giving(m), m)));
    NameOthers(held, m, name(*parts_.At(*held.from, m)), "repeat", name);
  }

  void Repeat(std::int32_t m, HeldMark& held) {
    const auto name = [](const MeasureMarks& marks) {
      const RepeatMark* repeat = RightRepeat(marks);
      return repeat ? RepeatName(*repeat, repeat->direction == "backward") : std::string();
    };
    held.from = Holder(m, [](const MeasureMarks& marks) { return RightRepeat(marks) != nullptr; });
    if (!held.from) return NameOverlapping(held, m, "repeat", name);
    const RepeatMark& repeat = *RightRepeat(*parts_.At(*held.from, m));
    const bool backward = repeat.direction == "backward";
    TakenFrom(held, m, RepeatName(repeat, backward), backward ? "repeat back" : "repeat",
              RightRepeat(*parts_.At(Giving(m), m)));
    NameOthers(held, m, name(*parts_.At(*held.from, m)), "repeat", name);
  }

  // A second ending starting beside the first in a part's measure is left
  // out: the host holds one ending a measure.
  void NameBeside(HeldMark& held, std::size_t p, std::int32_t m) const {
    const MeasureMarks& marks = *parts_.At(p, m);
    const EndingMark* starts = EndingStarting(marks);
    if (!starts) return;
    for (const EndingMark& ending : marks.endings)
      if (&ending != starts && ending.side == Side::Left && ending.type == "start")
        held.before.push_back(Skipped(p, m, "ending",
                                      "the ending " + Number(ending) + " starts beside the ending " + Number(*starts) +
                                          ", and the host holds one ending a measure"));
  }

  // The ending that starts here: the part giving the measure decides where
  // it writes any ending on its left barlines; else a later part's whose
  // structure is taken, unless the held ending is still open (the host
  // holds one at a time).
  void Start(std::int32_t m, HeldMark& held) {
    const auto name = [](const MeasureMarks& marks) {
      const EndingMark* start = EndingStarting(marks);
      return start ? EndingName(*start) : std::string();
    };
    const std::size_t g = Giving(m);
    if (FirstEnding(*parts_.At(g, m), Side::Left) && Holdable(g, m)) {
      held.from = g;
    } else {
      Later(m, [&](std::size_t p, const MeasureMarks& marks) {
        if (!EndingStarting(marks)) return true;
        NameBeside(held, p, m);
        if (Holdable(p, m) && m >= endingUntil_) held.from = p;
        return !held.from;
      });
    }
    if (held.from == g) {
      NameBeside(held, g, m);
    } else if (held.from) {
      TakenFrom(held, m, "ending " + Number(*EndingStarting(*parts_.At(*held.from, m))), "ending",
                FirstEnding(*parts_.At(g, m), Side::Left));
    } else {
      // The first later part that starts one is named.
      Later(m, [&](std::size_t p, const MeasureMarks& marks) {
        const EndingMark* start = EndingStarting(marks);
        if (!start) return true;
        if (m < endingUntil_)
          held.after.push_back(Skipped(p, m, "ending",
                                       "the ending " + Number(*start) + " starts before part " +
                                           PartNumber(endingPart_) +
                                           "'s ending over the measure ends, and the host holds one ending at a "
                                           "time"));
        else if (const Decided* d = DecidedAt(p, m); d && !d->taken)
          held.after.push_back(Overlapping(p, m, "ending", EndingName(*start)));
        return false;
      });
      return;
    }
    const EndingMark* start = EndingStarting(*parts_.At(*held.from, m));
    if (!start) return;  // the part giving the measure ends an ending on its left barline
    NameOthers(held, m, EndingName(*start), "ending", name);
    endingPart_ = *held.from;
    const EndingReach reach = EndingEnd(parts_, *held.from, m, Number(*start));
    if (const std::int32_t written = WrittenEnd(*held.from, m); written > reach.last)
      held.after.push_back(CutShort(*held.from, m, *start, reach.last, written));
    const std::int32_t next = std::min(reach.next, kLastHostMeasure);
    endingUntil_ = next != 0 ? next : m + 1;
    startLast_ = reach.last;
    startFirst_ = NamesFirstPass(*start);
    // An ending with no end of its own that a repeat back closes: the host
    // stops it there, as the part would write it.
    closesAt_ = !reach.ended && reach.stops ? reach.last : 0;
    closing_ = {Side::Right, "stop", start->number, {}};
  }

  // Where part `p`'s ending that starts at `m` ends as the part writes it:
  // the stop or open end of its number, its endings of that number inside
  // it paired first, as brackets pair; 0 for none. Each part's endings are
  // paired once, in one walk of its measures.
  std::int32_t WrittenEnd(std::size_t p, std::int32_t m) {
    std::vector<std::int32_t>& ends = writtenEnds_[p];
    if (ends.empty()) {
      const std::vector<MeasureMarks>& measures = parts_.marks[p].measures;
      ends.assign(measures.size(), 0);
      std::map<std::string, std::vector<std::int32_t>> open;  // by number, as written
      for (std::int32_t at = 1; at <= static_cast<std::int32_t>(measures.size()); ++at) {
        const MeasureMarks& marks = measures[static_cast<std::size_t>(at - 1)];
        for (const EndingMark& ending : marks.endings)
          if (ending.side == Side::Left && ending.type == "start" && ending.number)
            open[*ending.number].push_back(at);
        for (const EndingMark& ending : marks.endings) {
          if ((ending.type != "stop" && ending.type != "discontinue") || !ending.number) continue;
          const auto starts = open.find(*ending.number);
          if (starts == open.end() || starts->second.empty()) continue;
          ends[static_cast<std::size_t>(starts->second.back() - 1)] = at;
          starts->second.pop_back();
        }
      }
    }
    return ends[static_cast<std::size_t>(m - 1)];
  }

  // The line naming part `p`'s ending that starts at `m`, written to end at
  // `written`, where the host ends it at `last`: an ending starts inside it.
  Said CutShort(std::size_t p, std::int32_t m, const EndingMark& start, std::int32_t last,
                std::int32_t written) const {
    const std::string value = EndingName(start) + " over " + MeasuresText(Text(p, m), Text(p, written)) + " loses " +
                              MeasuresText(Text(p, last + 1), Text(p, written));
    Said said = Skipped(p, m, "ending",
                        "the " + value + ", where an ending starts inside it: the host holds one ending at a time");
    said.many = Many(
        [](long n) {
          return "the part's " + std::to_string(n) +
                 " endings that hold endings inside them lose their measures from the first of those on, as the "
                 "host holds one ending at a time";
        },
        value);
    return said;
  }

  // Whether part `p`'s ending that ends at `m` was named where it starts:
  // there the host holds none, or another.
  bool NamedAtStart(std::size_t p, std::int32_t m, const EndingMark& end, const RepeatPlan& plan) {
    const Decided* d = DecidedAt(p, m);
    const Ending* ending = d ? d->structure.EndingOver(m) : nullptr;
    if (!ending || ending->last != m || ending->name != EndingName(end)) return false;
    const HeldMark& start = plan.measures[static_cast<std::size_t>(ending->first - 1)].start;
    if (!start.from) return true;
    const EndingMark* held = EndingStarting(*parts_.At(*start.from, ending->first));
    return !held || EndingName(*held) != ending->name;
  }

  // The ending that ends here: the part giving the measure decides where it
  // writes any ending on its right barlines; else the part whose ending the
  // host holds open, where it ends it here, or where that ending writes no
  // end, the repeat back held here that closes it. A later part's end of an
  // ending is named once: where the ending's start was named, not again.
  void End(std::int32_t m, MeasurePlan& here, const RepeatPlan& plan) {
    HeldMark& held = here.end;
    const std::size_t g = Giving(m);
    if (FirstEnding(*parts_.At(g, m), Side::Right) && Holdable(g, m)) {
      held.from = g;
    } else if (m + 1 == endingUntil_ && parts_.At(endingPart_, m) &&
               FirstEnding(*parts_.At(endingPart_, m), Side::Right)) {
      held.from = endingPart_;
    } else if (m == closesAt_ && here.repeat.from &&
               RightRepeat(*parts_.At(*here.repeat.from, m))->direction == "backward") {
      held.from = here.repeat.from;
      here.closesEnding = true;
    }
    const EndingMark* heldEnd = here.closesEnding ? &closing_ : held.from ? EndsHere(*parts_.At(*held.from, m)) : nullptr;
    const std::size_t holder = here.closesEnding ? endingPart_ : held.from.value_or(g);
    if (held.from && !heldEnd) return;
    Later(m, [&](std::size_t p, const MeasureMarks& marks) {
      const EndingMark* end = EndsHere(marks);
      if (p == held.from || !end) return true;
      if (heldEnd && EndingName(*end) == EndingName(*heldEnd)) {
        if (EndName(*end) == EndName(*heldEnd)) return true;
        held.after.push_back(Skipped(p, m, "ending",
                                     "the " + EndName(*end) + " differs from part " + PartNumber(holder) + "'s " +
                                         EndName(*heldEnd) + " here" + std::string(kOneSet)));
        return false;
      }
      if (NamedAtStart(p, m, *end, plan)) return true;
      if (!heldEnd && p == g && DecidedAt(p, m)) {
        held.after.push_back(Overlapping(p, m, "ending", EndName(*end)));
        return false;
      }
      held.after.push_back(Skipped(p, m, "ending",
                                   "the ending " + Number(*end) + " ends here in this part, but part " +
                                       PartNumber(holder) +
                                       (heldEnd ? " ends the " + EndingName(*heldEnd) : std::string(" ends none")) +
                                       " here, and the host holds one set of endings for all the parts"));
      return false;
    });
  }

  // The jumps and targets of the measure, by kind and name in the order they
  // first appear: the same one in several parts is one jump of the score,
  // its first copy, unless that shows nothing and a later one shows. Where
  // the part it is taken from writes none here, it is left out, named.
  void Jumps(std::int32_t m, MeasurePlan& here) {
    struct Copies {
      JumpCopy kept;
      bool shows = false;
      bool owners = false;
      std::size_t first = 0;
    };
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    std::vector<Copies> copies;
    for (std::size_t p = 0; p < parts_.marks.size(); ++p) {
      const MeasureMarks* marks = parts_.At(p, m);
      if (!marks) continue;
      for (std::size_t j = 0; j < marks->jumps.size(); ++j) {
        const JumpMark& jump = marks->jumps[j];
        const auto [at, added] = index.try_emplace({jump.kind, jump.text}, copies.size());
        if (added) copies.push_back({{p, j, {}}, jump.shows, false, p});
        Copies& c = copies[at->second];
        c.owners = c.owners || owners_.at(at->first).first == p;
        if (!c.shows && jump.shows) {
          c.kept = {p, j, {}};
          c.shows = true;
        }
      }
    }
    for (const auto& [key, at] : index) {
      Copies& c = copies[at];
      if (c.owners) continue;
      const auto& [owner, ownerMeasure] = owners_.at(key);
      c.kept.part = c.first;
      c.kept.skipped =
          Skipped(c.first, m, "sound",
                  "part " + PartNumber(owner) + " writes the " + key.first +
                      (key.second.empty() ? std::string() : " \"" + key.second + "\"") + " (first at its measure " +
                      ownerMeasure + ") and none here, and the host holds one set of jumps for all the parts");
    }
    for (Copies& c : copies) here.jumps.push_back(std::move(c.kept));
  }

  // The part each jump or target is taken from: the one giving the measures
  // where it writes one, else the first in part order that does; with the
  // number of its first measure that writes it.
  void ReadOwners() {
    auto own = [&](std::size_t p, const MeasureMarks& marks) {
      for (const JumpMark& jump : marks.jumps) owners_.try_emplace({jump.kind, jump.text}, p, marks.number);
    };
    for (std::size_t i = 0; i < parts_.giving.size(); ++i)
      own(parts_.giving[i], *parts_.At(parts_.giving[i], static_cast<std::int32_t>(i + 1)));
    for (std::size_t p = 0; p < parts_.marks.size(); ++p)
      if (p != parts_.structure)
        for (const MeasureMarks& marks : parts_.marks[p].measures) own(p, marks);
  }

  const RepeatParts& parts_;
  std::map<std::int32_t, Held> held_;  // by first measure; they share none
  std::vector<std::vector<Decided>> decided_;
  std::vector<std::size_t> next_;
  std::vector<std::vector<std::int32_t>> writtenEnds_;  // by part: `WrittenEnd` by measure, once asked
  // The last ending held: its part and the measure after it.
  std::size_t endingPart_ = 0;
  std::int32_t endingUntil_ = 0;
  // The last measure of the ending held starting at the measure planned,
  // and whether it names the first pass.
  std::int32_t startLast_ = 0;
  bool startFirst_ = false;
  // Where the repeat back stands that closes the last ending held, which
  // writes no end of its own (0 for none), and the stop the host makes of it.
  std::int32_t closesAt_ = 0;
  EndingMark closing_;
  std::vector<TargetMarks> targetMarks_;  // by measure
  std::map<std::pair<std::string, std::string>, std::pair<std::size_t, std::string>> owners_;
};

}  // namespace

const RepeatMark* ForwardRepeat(const MeasureMarks& marks) {
  for (const RepeatMark& repeat : marks.left.repeats)
    if (repeat.direction == "forward") return &repeat;
  return nullptr;
}

const RepeatMark* RightRepeat(const MeasureMarks& marks) {
  for (const RepeatMark& repeat : marks.right.repeats)
    if (repeat.direction == "backward") return &repeat;
  return marks.right.repeats.empty() ? nullptr : &marks.right.repeats.front();
}

const EndingMark* EndingStarting(const MeasureMarks& marks) { return FirstEnding(marks, Side::Left, "start"); }

const EndingMark* EndsHere(const MeasureMarks& marks) {
  const EndingMark* stop = FirstEnding(marks, Side::Right, "stop");
  return stop ? stop : FirstEnding(marks, Side::Right, "discontinue");
}

const EndingMark* FirstEnding(const MeasureMarks& marks, Side side, std::string_view type) {
  for (const EndingMark& ending : marks.endings)
    if (ending.side == side && (type.empty() || ending.type == type)) return &ending;
  return nullptr;
}

PassList ReadPassList(std::string_view number, std::size_t limit) {
  PassList list;
  const std::string trimmed = rt::trim(number, rt::kSpaces);
  std::string_view text = trimmed;
  if (!text.empty() && text.back() == '.') {
    list.trailingPeriod = true;
    text.remove_suffix(1);
  }
  auto add = [&](std::string_view token) {
    if (list.passes.size() >= limit) {
      list.more = true;
      return false;
    }
    list.passes.push_back(rt::toInt16(token));
    return true;
  };
  // The rest is one number only where no separator stands between its
  // first and last character that is no blank: it is read whole only then,
  // so a long list reads in one pass. The list is read from the front, so
  // the blanks that close it stay. Where the rest's first character that is
  // no blank stands, the separator after it and whether the rest is one
  // number from there change only once the reading passes that character:
  // they are found once, so a long run of blanks reads in one pass too.
  const std::size_t closingFrom =
      std::min(text.size(), text.find_last_not_of(rt::kBlanksAndTabs) + 1);  // where the closing blanks start
  std::size_t at = 0;
  std::size_t first = 0;
  std::size_t separator = 0;
  // Whether the rest is one number from `first` on, once asked.
  bool numericKnown = false;
  bool numericFromFirst = false;
  auto findFirst = [&] {
    first = text.find_first_not_of(rt::kBlanksAndTabs, at);
    separator = first == std::string_view::npos ? first : text.find_first_of(", ;", first);
    numericKnown = false;
  };
  findFirst();
  while (at < text.size()) {
    const std::string_view rest = text.substr(at);
    const auto p = rest.find_first_of(", ;");
    if (first < at) findFirst();
    const std::size_t end = std::max(at, closingFrom);
    if (first < end && std::min(separator, text.size()) >= end) {
      // The blanks before the rest's first character do not change whether it is a number.
      if (!numericKnown) {
        numericFromFirst = rt::isNumeric(text.substr(first));
        numericKnown = true;
      }
      if (numericFromFirst) {
        add(rest);
        break;
      }
    }
    if (p == 0) {
      ++at;
      continue;
    }
    if (p == std::string_view::npos || !rt::isNumeric(rest.substr(0, p))) {
      list.passes.clear();
      break;
    }
    if (!add(rest.substr(0, p))) break;
    at += p + 1;
  }
  return list;
}

bool NamesFirstPass(const EndingMark& ending) {
  const PassList list = ReadPassList(Number(ending), std::numeric_limits<std::int16_t>::max());
  return std::find(list.passes.begin(), list.passes.end(), 1) != list.passes.end();
}

std::string RepeatName(const RepeatMark& repeat, bool backward) {
  std::string name = backward ? "repeat back" : "forward repeat";
  if (!repeat.times) return name;
  std::string count = rt::trim(*repeat.times, rt::kWhiteSpace);
  if (const std::optional<std::int32_t> value = rt::int32Of(count)) {
    if (backward && *value == 2) return name;
    count = std::to_string(*value);
  }
  return name + " of times " + count;
}

std::string EndingName(const EndingMark& ending) {
  std::string name = "ending";
  const char* separator = " ";
  const std::string number = Number(ending);
  for (std::string_view rest = number;;) {
    const auto start = rest.find_first_not_of(", ;");
    if (start == std::string_view::npos) return name;
    rest.remove_prefix(start);
    const auto end = std::min(rest.find_first_of(", ;"), rest.size());
    name.append(separator).append(rest.substr(0, end));
    separator = ", ";
    rest.remove_prefix(end);
  }
}

std::string EndName(const EndingMark& ending) {
  return (ending.type == "stop" ? "end of the " : "open end of the ") + EndingName(ending);
}

RepeatParts::RepeatParts(const std::vector<PartMarks>& all, std::size_t structurePart)
    : marks(all), structure(structurePart) {
  std::size_t longest = 0;
  for (const PartMarks& part : marks) longest = std::max(longest, part.measures.size());
  giving.reserve(longest);
  for (std::size_t i = 0; i < longest; ++i) {
    std::size_t g = structure;
    if (i >= marks[g].measures.size())
      for (g = 0; i >= marks[g].measures.size();) ++g;
    giving.push_back(g);
  }
  // A Fine is the score's, in whichever part it is written.
  fine.assign(longest, false);
  for (const PartMarks& part : marks)
    for (std::size_t i = 0; i < part.measures.size(); ++i) {
      const MeasureMarks& measure = part.measures[i];
      if (measure.fineWords || std::any_of(measure.jumps.begin(), measure.jumps.end(),
                                           [](const JumpMark& jump) { return jump.kind == "fine"; }))
        fine[i] = true;
    }
}

std::size_t RepeatParts::Giving(std::int32_t measure) const { return giving[static_cast<std::size_t>(measure - 1)]; }

bool RepeatParts::CarriesFine(std::int32_t measure) const { return fine[static_cast<std::size_t>(measure - 1)]; }

const MeasureMarks* RepeatParts::At(std::size_t part, std::int32_t measure) const {
  const std::vector<MeasureMarks>& measures = marks[part].measures;
  return measure >= 1 && static_cast<std::size_t>(measure) <= measures.size()
             ? &measures[static_cast<std::size_t>(measure - 1)]
             : nullptr;
}

EndingReach EndingEnd(const RepeatParts& parts, std::size_t part, std::int32_t measure, const std::string& number) {
  auto has = [&](const MeasureMarks& marks, std::string_view type) {
    return std::any_of(marks.endings.begin(), marks.endings.end(),
                       [&](const EndingMark& e) { return e.type == type && e.number == number; });
  };
  const MeasureMarks& own = *parts.At(part, measure);
  if (has(own, "stop")) return {measure + 1, measure, true, true};
  if (has(own, "discontinue")) return {measure + 1, measure, true, false};
  // Where it runs to should no end of its own follow: the first measure, from
  // its own on, whose right barline closes it.
  std::optional<EndingReach> runs;
  auto closes = [&](const MeasureMarks& marks, std::int32_t m) {
    if (runs) return;
    const RepeatMark* repeat = RightRepeat(marks);
    if (repeat || FinalStyle(marks)) runs = EndingReach{m + 1, m, false, repeat && repeat->direction == "backward"};
  };
  closes(own, measure);
  const bool gives = parts.Giving(measure) == part;
  for (std::int32_t m = measure + 1;; ++m) {
    const MeasureMarks* next = parts.At(part, m);
    if (!next && gives && static_cast<std::size_t>(m) <= parts.giving.size()) next = parts.At(parts.Giving(m), m);
    if (!next) return runs.value_or(EndingReach{m, m - 1, false, false});
    // The first of the measure's endings that ends this one decides.
    for (const EndingMark& ending : next->endings) {
      if ((ending.type == "stop" || ending.type == "discontinue") && ending.number == number)
        return {m + 1, m, true, has(*next, "stop")};
      if (ending.type == "start") return runs.value_or(EndingReach{m, m - 1, true, has(*next, "stop")});
    }
    if (!runs && ForwardRepeat(*next)) runs = EndingReach{m, m - 1, false, false};
    closes(*next, m);
  }
}

RepeatPlan MergeRepeats(const RepeatParts& parts) { return Merge(parts).Run(); }

}  // namespace trelmont::importing
