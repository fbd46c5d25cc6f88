#pragma once
// One repeat structure from every part's marks. The host holds one set of
// repeats, endings and jumps for all the parts, and a score may write them
// in any part: in every part alike, in the top part alone, or the repeat in
// the voice and its endings in the piano. The measure structure pass reads
// each part's barlines and sounds into the plain marks below, merges them
// here into what the host holds and what the log names, and then writes what
// is held (repeats.cpp). The merge is a function of plain data: it reads no
// score and calls no host.
//
// The rule: the marks of the part that gives the measures are held (the
// structure part's, and past its last measure a longer part's own where they
// fit what is held). A later part's repeat structure is taken where it only
// completes what is held: the same mark at the same measure adds nothing,
// endings go into a held repeat that has none (a set of their own where the
// held part writes another set before them), a repeat back closes a held
// forward repeat that nothing closes, a repeat lies over measures no held
// repeat covers; it may complete several held structures at once. It is
// left out, and its marks that the host does not hold are named once with
// both places, where it contradicts what is held: the same repeat's forward
// repeat or repeat back at another measure, or its last repeat back going
// elsewhere, an ending whose number its set of endings places elsewhere
// (a set is the held one where they share an ending in one place) or that
// ends elsewhere, an ending or repeat that crosses a held repeat's bounds.
// An ending's line names the held mark in its way. So what is held is
// always a structure a part writes.
//
// Where a repeat back goes, one rule for the held marks and for each part's
// own (`RepeatTargets` in repeat_merge.cpp), in this order: back to the last
// forward repeat no repeat back has closed yet (one in the measure where an
// ending starts counts; once a repeat inside another closes, the one around
// it is the last again); in a later ending of a repeat, to that repeat's
// start, as its first ending's repeat back went, though a forward repeat
// around that repeat is still open (it waits for a repeat back after the
// endings), but for a repeat back in the repeat's last ending (no later
// ending starts right after that one): no ending is written for another
// pass, so it is the back of the forward repeat around, as brackets pair,
// and goes there. A later ending starts right after the repeat's back or
// endings and does not name the first pass: one that names it begins a set
// of its own, the endings of the forward repeat open there (once that
// one's back has closed it, the one around it). Else to the measure after
// the repeat before it (its repeat back, or the end of the endings that
// follow it). Never back past a final barline (light-heavy, no repeat),
// whose next measure starts a movement, nor to a measure after itself; to
// itself only where its own forward repeat stands, else where the repeat
// before it went. An ending's stop goes where a repeat back there would.
// A final barline where the music returns across it starts no movement: one
// that carries a Fine (its words or its sound, in that measure), or at which
// an ending ends; forward repeats stay open across it and a repeat's endings
// run on. Its next measure still starts a section: a repeat back that has
// neither goes back to that measure (or after the endings), never across
// the barline. But an ending follows the music it repeats, without
// exception: no movement or section begins with one, so where one starts
// right after a final barline of either kind, the barline starts nothing
// for the ending's repeat, which goes back as it would without it; and a
// repeat back or stop inside an ending goes back into that ending (its
// first measure or later) only to a forward repeat there, else it is the
// ending's repeat's and goes where one at the ending's first measure would
// (a repeat inside the ending, once closed, takes none of it: a forward
// repeat in the ending's first measure that a repeat back before the
// ending's last measure closes is that repeat's, not the ending's). A
// repeat inside an ending, at any depth (a repeat back before the ending's
// last measure that closes a forward repeat in the ending), changes nothing
// of where the ending's repeat and the later endings go.
//
// A jump or
// target of a kind and name is taken from one part: the one giving the
// measures where it writes one, else the first in part order that does;
// another part's copy where that part writes none is left out, named.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/skipped_marks.hpp"

namespace trelmont::importing {

// The host numbers its measures in 16 bits: a document holds 32,767, and
// no measure follows the last of them, so what reaches past it (a locked
// system, an ending, a region, a multimeasure rest) is held to it.
inline constexpr std::int32_t kLastHostMeasure = 32767;

// The marks of one measure of one part, as the score writes them.
struct RepeatMark {
  std::string direction;             // "forward", "backward" or as written
  std::optional<std::string> times;  // as written
};

struct EndingMark {
  enum class Side { Left, Right, Other };
  Side side = Side::Left;
  std::string type;                   // "start", "stop", "discontinue" or as written
  std::optional<std::string> number;  // as written
  std::string text;                   // its own text, trimmed
};

// The barlines of one side of a measure, read together: another program
// may write a forward repeat in one left barline and the ending that starts
// with it in a second.
struct BarlineMarks {
  bool written = false;  // the measure has a barline on this side
  std::vector<RepeatMark> repeats;
  std::vector<std::string> styles;  // trimmed
};

// A jump or target a sound carries (segno, coda, dalsegno, tocoda, dacapo,
// fine), with the text of those that name one.
struct JumpMark {
  std::string kind, text;
  bool shows = false;     // its direction shows a text or sign
  std::size_t sound = 0;  // the reader's own index of its sound
};

struct MeasureMarks {
  std::string number;  // as the score numbers it, else its place
  bool fineWords = false;  // words "Fine" stand in it (a sound's fine is among its jumps)
  BarlineMarks left, right;
  std::vector<EndingMark> endings;  // of all its barlines, in file order
  std::vector<JumpMark> jumps;      // in file order
};

struct PartMarks {
  std::int16_t part = 0;  // its place in the score, from 1
  std::vector<MeasureMarks> measures;
};

// The marks of a kind that decide at a measure, as the pass writes them:
// the first forward repeat of the left barlines; the repeat back of the
// right barlines, else their first repeat; the first ending the left
// barlines start, and the stop of the right barlines, else their open end.
const RepeatMark* ForwardRepeat(const MeasureMarks& marks);
const RepeatMark* RightRepeat(const MeasureMarks& marks);
const EndingMark* EndingStarting(const MeasureMarks& marks);
const EndingMark* EndsHere(const MeasureMarks& marks);
// The first ending of a side of this type (of any type for none), null for
// none.
const EndingMark* FirstEnding(const MeasureMarks& marks, EndingMark::Side side, std::string_view type = {});

// The passes an ending's number names ("1, 2", "1;2 3", "3."), as the
// host's ending record holds them: a list that cannot be read ("1-3")
// names none. At most `limit` passes are read; `more` says it names more.
struct PassList {
  std::vector<std::int16_t> passes;
  bool trailingPeriod = false;
  bool more = false;
};
PassList ReadPassList(std::string_view number, std::size_t limit);

// Whether an ending names the first pass: it begins a set of endings, and
// is never a later ending of the repeat right before it.
bool NamesFirstPass(const EndingMark& ending);

// The names under which the parts' copies of a mark are compared, and the
// log names them: "repeat back of times 3" (a repeat back of no count plays
// twice, as one of times 2 does); "ending 1, 2" whatever separates the
// passes; "end of the ending 1", "open end of the ending 1".
std::string RepeatName(const RepeatMark& repeat, bool backward);
std::string EndingName(const EndingMark& ending);
std::string EndName(const EndingMark& ending);

// Every part's marks in part order, and the part that gives each measure's
// record: the structure part up to its last measure, then the first part
// that reaches it.
struct RepeatParts {
  RepeatParts(const std::vector<PartMarks>& marks, std::size_t structure);
  const std::vector<PartMarks>& marks;
  std::size_t structure;
  std::vector<std::size_t> giving;                 // by measure, from 0
  std::vector<bool> fine;                          // by measure, from 0: any part's carries a Fine
  std::size_t Giving(std::int32_t measure) const;  // measure from 1
  bool CarriesFine(std::int32_t measure) const;    // measure from 1
  // Part `part`'s measure `measure` (from 1), null past its last.
  const MeasureMarks* At(std::size_t part, std::int32_t measure) const;
};

// Where the ending that part `part` starts in measure `measure` (from 1)
// ends: `next` the first measure after it, `last` the measure it ends in.
// A stop or an open end of its number ends it in its measure (an ending that
// ends open keeps its length as one that stops there), else the next
// ending's start in the measure before; `ended` says it has such an end, and
// `stops` that the measure that answered holds a stop of its number. The
// search goes on however long the ending is and stops at the next ending's
// start, which no ending reaches past: each measure is searched for one
// ending at most. An ending with no such end (a score may leave its end to
// the repeat back that follows) runs to the first of: the measure of a
// repeat back, from its own on, where the host ends it with a stop (`stops`);
// the measure before a forward repeat starts; a final barline; the part's
// last measure. A part searches its own measures, and where it gives the
// measure, past its last the measures of the parts that give them (an
// ending the shorter part starts and the longer one ends).
struct EndingReach {
  std::int32_t next = 0;
  std::int32_t last = 0;
  bool ended = false;
  bool stops = false;
};
EndingReach EndingEnd(const RepeatParts& parts, std::size_t part, std::int32_t measure, const std::string& number);

// A log line of the merge: a mark left out (`SkipMark`), else a notice of
// one taken from a later part (`HoldMark`).
struct Said {
  bool skipped = true;
  MarkPlace place;
  std::string words;
  ManyMarks many = {};  // how a part's line of many says it
};

// What the host holds of one kind at one measure (a forward repeat, a right
// barline's repeat, an ending's start, an ending's end): the part whose mark
// it is (its place in the list), none where no part's is held, and what the
// log says before it is written and after.
struct HeldMark {
  std::optional<std::size_t> from;
  std::vector<Said> before, after;
};

// A jump or target copy at a measure: the part and the jump among its
// measure's, and the line naming it where it is left out.
struct JumpCopy {
  std::size_t part = 0, jump = 0;
  std::optional<Said> skipped;
};

struct MeasurePlan {
  std::size_t giving = 0;
  HeldMark forward, repeat, start, end;
  // The repeat back held here ends the ending held open, which writes no
  // end of its own: the host stops the ending here (`end.from` its part).
  bool closesEnding = false;
  // Where the host goes back from here (`BackwardRepeat::Target`), where it
  // holds a repeat back or an ending's stop; else 0.
  std::int16_t target = 0;
  std::vector<JumpCopy> jumps;  // in the order their kinds first appear
};

struct RepeatPlan {
  std::vector<MeasurePlan> measures;  // from measure 1
};

RepeatPlan MergeRepeats(const RepeatParts& parts);

}  // namespace trelmont::importing
