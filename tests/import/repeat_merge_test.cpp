// The merge of every part's repeats, endings and jumps into the one set the
// host holds, over plain marks: each row the parts' marks as short text, the
// structure held and the log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "import/repeat_merge.hpp"

namespace trelmont::importing {
namespace {

// One part's measures as text, a token a measure, tokens apart by blanks:
// "." a measure of no mark; "|:" a forward repeat; "[1" an ending 1 that
// starts, "]1" its stop and ")1" its open end (the number runs on over
// digits, commas and periods: "[1,2"); ":|" a repeat back, ":|3" one of
// times 3; "!" a final (light-heavy) right barline; "F" words "Fine";
// "@segno=A" a jump or target ("@fine" of no name), "@segno=A?" one whose
// direction shows nothing.
PartMarks Part(std::int16_t place, std::string_view text) {
  PartMarks part;
  part.part = place;
  std::size_t sounds = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    MeasureMarks& marks = part.measures.emplace_back();
    marks.number = std::to_string(part.measures.size());
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view token = text.substr(at, end - at);
    at = end;
    auto numberAt = [&](std::size_t& i) {
      std::string number;
      while (i < token.size() &&
             (std::isdigit(static_cast<unsigned char>(token[i])) || token[i] == ',' || token[i] == '.'))
        number += token[i++];
      return number;
    };
    for (std::size_t i = 0; i < token.size();) {
      if (token.substr(i, 2) == "|:") {
        i += 2;
        marks.left.written = true;
        marks.left.repeats.push_back({"forward", {}});
      } else if (token.substr(i, 2) == ":|") {
        i += 2;
        const std::string times = numberAt(i);
        marks.right.written = true;
        marks.right.repeats.push_back({"backward", times.empty() ? std::nullopt : std::optional(times)});
      } else if (token[i] == '[' || token[i] == ']' || token[i] == ')') {
        const char sign = token[i++];
        const EndingMark::Side side = sign == '[' ? EndingMark::Side::Left : EndingMark::Side::Right;
        (side == EndingMark::Side::Left ? marks.left : marks.right).written = true;
        marks.endings.push_back({side, sign == '[' ? "start" : sign == ']' ? "stop" : "discontinue", numberAt(i), ""});
      } else if (token[i] == '!') {
        ++i;
        marks.right.written = true;
        marks.right.styles.push_back("light-heavy");
      } else if (token[i] == 'F') {
        ++i;
        marks.fineWords = true;
      } else if (token[i] == '@') {
        std::size_t next = token.find('@', i + 1);
        if (next == std::string_view::npos) next = token.size();
        std::string jump(token.substr(i + 1, next - i - 1));
        i = next;
        const bool shows = jump.empty() || jump.back() != '?';
        if (!shows) jump.pop_back();
        const std::size_t equals = jump.find('=');
        marks.jumps.push_back({jump.substr(0, equals),
                               equals == std::string::npos ? std::string() : jump.substr(equals + 1), shows, sounds++});
      } else {
        ++i;
      }
    }
  }
  return part;
}

constexpr std::string_view kOneSet = ", and the host holds one set of repeats and endings for all the parts";

// A log line as "part/measure element: words" ("part/measure: words" for a
// notice), the closing words every line about repeats and endings says
// left out.
std::string Line(const Said& said) {
  std::string words = said.words;
  if (words.ends_with(kOneSet)) words.resize(words.size() - kOneSet.size());
  return (said.skipped ? "" : "notice ") + said.place.part + "/" + said.place.measure +
         (said.place.element.empty() ? "" : " " + said.place.element) + ": " + words;
}

struct Merged {
  // The marks held, as the parts' text gives them, each repeat back or
  // ending's stop the host goes back from with "<" and its target; where an
  // ending ends that writes no end of its own there, in braces, "{]1}" where
  // the host stops it at a repeat back, else "{)1}", as the export ends it.
  std::string held;
  std::vector<std::string> lines;  // in the order the pass logs them
};

Merged MergeOf(const std::vector<std::string>& texts, std::size_t structure) {
  std::vector<PartMarks> parts;
  for (std::size_t p = 0; p < texts.size(); ++p) parts.push_back(Part(static_cast<std::int16_t>(p + 1), texts[p]));
  const RepeatParts repeatParts(parts, structure);
  const RepeatPlan plan = MergeRepeats(repeatParts);
  Merged merged;
  auto say = [&](const std::vector<Said>& lines) {
    for (const Said& said : lines) merged.lines.push_back(Line(said));
  };
  // The last measure and number of the ending held that writes no end.
  std::int32_t runsTo = 0;
  std::string runsNumber;
  for (std::size_t i = 0; i < plan.measures.size(); ++i) {
    const auto m = static_cast<std::int32_t>(i + 1);
    const MeasurePlan& here = plan.measures[i];
    auto marks = [&](const HeldMark& held) -> const MeasureMarks& { return *repeatParts.At(*held.from, m); };
    std::string token;
    for (const JumpCopy& copy : here.jumps) {
      if (copy.skipped) {
        merged.lines.push_back(Line(*copy.skipped));
        continue;
      }
      const JumpMark& jump = repeatParts.At(copy.part, m)->jumps[copy.jump];
      token += "@" + jump.kind + (jump.text.empty() ? "" : "=" + jump.text) + (jump.shows ? "" : "?");
    }
    say(here.forward.before);
    if (here.forward.from) token = "|:" + token;
    say(here.forward.after);
    say(here.start.before);
    if (here.start.from) {
      if (const EndingMark* start = EndingStarting(marks(here.start))) {
        token += "[" + *start->number;
        runsTo = EndingEnd(repeatParts, *here.start.from, m, *start->number).last;
        runsNumber = *start->number;
      }
    }
    say(here.start.after);
    say(here.repeat.before);
    say(here.repeat.after);
    say(here.end.before);
    const EndingMark* end = here.end.from && !here.closesEnding ? EndsHere(marks(here.end)) : nullptr;
    if (end) token += (end->type == "stop" ? "]" : ")") + *end->number;
    if (runsTo == m && !end) token += (here.closesEnding ? "{]" : "{)") + runsNumber + "}";
    say(here.end.after);
    if (here.repeat.from) token += ":|" + RightRepeat(marks(here.repeat))->times.value_or("");
    if (here.target != 0) token += "<" + std::to_string(here.target);
    merged.held += (merged.held.empty() ? "" : " ") + (token.empty() ? "." : token);
  }
  return merged;
}

// The rule in one table: the cases of every round that moved it, each as
// the parts write it, what the host holds and what the log says.
TEST(RepeatMerge, OneStructureFromEveryPartsMarks) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    std::string held;
    std::vector<std::string> lines;
    std::size_t structure = 0;
  };
  auto taken = [](const std::string& place, const std::string& mark, const std::string& kind,
                  const std::string& by = "1") {
    return "notice " + place + ": the " + mark + " is taken for every part: part " + by + " writes no " + kind +
           " here";
  };
  auto overlap = [](const std::string& place, const std::string& mark, const std::string& ours,
                    const std::string& theirs) {
    return place + ": the " + mark + " belongs to this part's repeats and endings over " + ours + ", which overlap " +
           theirs;
  };
  const std::vector<Case> cases = {
      // Parts that all write the same.
      {"every part writes the same",
       {"|: [1]1:| [2)2 @fine", "|: [1]1:| [2)2 @fine", "|: [1]1:| [2)2 @fine?"},
       "|: [1]1:|<1 [2)2 @fine",
       {}},
      // Repeats and endings only a later part writes.
      {"a repeat only the second part writes",
       {". . .", "|: :| ."},
       "|: :|<1 .",
       {taken("2/1", "forward repeat", "forward repeat"), taken("2/2", "repeat back", "repeat back")}},
      {"the structure part is the second: the top part's repeat is taken",
       {"|: :| .", ". . ."},
       "|: :|<1 .",
       {taken("1/1", "forward repeat", "forward repeat", "2"), taken("1/2", "repeat back", "repeat back", "2")},
       1},
      {"endings the second part writes in the first part's forward repeat",
       {"|: . .", "|: [1]1:| [2)2"},
       "|: [1]1:|<1 [2)2",
       {taken("2/2", "ending 1", "ending"), taken("2/2", "repeat back", "repeat back"),
        taken("2/3", "ending 2", "ending")}},
      {"the first later part that writes a repeat back gives it, with its count",
       {"|: .", ". .", ". :|3", ". :|"},
       "|: :|3<1",
       {taken("3/2", "repeat back of times 3", "repeat back"),
        "4/2 repeat: the repeat back differs from part 3's repeat back of times 3 here"}},
      // What a later part writes otherwise at the same measure.
      {"endings and a count other parts write otherwise",
       {"|: [1]1:| [2)2", "|: [1]1:| [2)2", "|: [1,2]1,2:|3 [3)3"},
       "|: [1]1:|<1 [2)2",
       {"3/2 ending: the ending 1, 2 differs from part 1's ending 1 here",
        "3/2 repeat: the repeat back of times 3 differs from part 1's repeat back here",
        "3/3 ending: the ending 3 differs from part 1's ending 2 here"}},
      {"a later part ends the ending open where the first part stops it",
       {". [1]1", ". [1)1"},
       ". [1]1<1",
       {"2/2 ending: the open end of the ending 1 differs from part 1's end of the ending 1 here"}},
      {"a later part's end of another ending",
       {". [1 ]1 .", ". [1]1 ]1 ."},
       ". [1 ]1<1 .",
       {"2/2 ending: the ending 1 ends here in this part, but part 1 ends none here, and the host holds one set of "
        "endings for all the parts"}},
      {"a later part's ending inside the first part's",
       {". [1 ]1 .", ". . [2]2 ."},
       ". [1 ]1<1 .",
       {"2/3 ending: the ending 2 starts before part 1's ending over the measure ends, and the host holds one "
        "ending at a time"}},
      // A later part's structure over the held one.
      {"a repeat back a measure later",
       {"|: :| . .", "|: . :| ."},
       "|: :|<1 . .",
       {overlap("2/3 repeat", "repeat back", "measures 1 to 3", "part 1's over measures 1 to 2")}},
      {"a later part's repeat past the first part's",
       {"|: :| . .", "|: :| |: :|"},
       "|: :|<1 |: :|<3",
       {taken("2/3", "forward repeat", "forward repeat"), taken("2/4", "repeat back", "repeat back")}},
      {"two later parts: the second gives the repeat, the third's is named against it",
       {". . . .", "|: :| . .", "|: . :| ."},
       "|: :|<1 . .",
       {taken("2/1", "forward repeat", "forward repeat"), taken("2/2", "repeat back", "repeat back"),
        overlap("3/3 repeat", "repeat back", "measures 1 to 3", "part 2's over measures 1 to 2")}},
      {"a later repeat back over the first part's forward repeat",
       {". |: . .", ". . :| ."},
       ". |: . .",
       {overlap("2/3 repeat", "repeat back", "measures 1 to 3", "part 1's over measure 2")}},
      {"a later repeat back to the first part's forward repeat",
       {"|: . . .", ". . :| ."},
       "|: . :|<1 .",
       {taken("2/3", "repeat back", "repeat back")}},
      // Each part's ending is named where it stands.
      {"the later part's first ending starts a measure early",
       {"|: . [1]1:| [2]2", "|: [1 ]1:| [2]2"},
       "|: . [1]1:|<1 [2]2<1",
       {overlap("2/2 ending", "ending 1 over measures 2 to 3", "measures 1 to 4",
                "part 1's over measures 1 to 4, whose ending 1 stands over measure 3")}},
      {"the later part's first ending stops a measure late",
       {"|: [1]1:| [2 ]2", "|: [1 ]1:| [2]2"},
       "|: [1]1:|<1 [2 ]2<1",
       {overlap("2/3 repeat", "repeat back", "measures 1 to 4", "part 1's over measures 1 to 4"),
        "2/3 ending: the ending 1 ends here in this part, but part 1 ends none here, and the host holds one set "
        "of endings for all the parts",
        "2/4 ending: the ending 2 starts before part 1's ending over the measure ends, and the host holds one "
        "ending at a time"}},
      // Endings a later part gives the structure part's own repeat: nothing
      // held is contradicted, the endings are taken.
      {"endings a later part gives the first part's repeat",
       {"|: . :| . .", "|: . [1]1:| [2)2 ."},
       "|: . [1]1:|<1 [2)2 .",
       {taken("2/3", "ending 1", "ending"), taken("2/4", "ending 2", "ending")}},
      {"a strophic song: the repeat in the voice, its endings in the piano",
       {"|: . :|5 .", ". . [1,2,3,4]1,2,3,4 [5]5"},
       "|: . [1,2,3,4]1,2,3,4:|5<1 [5]5<1",
       {taken("2/3", "ending 1,2,3,4", "ending"), taken("2/4", "ending 5", "ending")}},
      // A repeat back with no forward repeat of its own repeats from after
      // the part's previous repeat back: over measures the held structure
      // leaves free it is taken.
      {"a later part's second repeat back",
       {"|: :| . . . .", "|: :| . . . :|"},
       "|: :|<1 . . . :|<3",
       {taken("2/6", "repeat back", "repeat back")}},
      {"a later part's second repeat back over a held forward repeat",
       {"|: :| . |: . .", "|: :| . . . :|"},
       "|: :|<1 . |: . .",
       {overlap("2/6 repeat", "repeat back", "measures 3 to 6", "part 1's over measure 4")}},
      // A longer part's own measures are its own: its structure is taken
      // whole where it completes the held one, and left out where it
      // contradicts it.
      {"a longer part's endings past the first part's last",
       {"|: . . .", "|: . . [1 ]1:| [2)2"},
       "|: . . [1 ]1:|<1 [2)2",
       {taken("2/4", "ending 1", "ending")}},
      {"a longer part's ending the first part starts in its last measure",
       {". [1", ". [1 ]1:|3 [2)2", ". [1 . . |: :|"},
       ". [1 ]1:|3<1 [2)2 |: :|<5",
       {}},
      {"a longer part's repeat back over the first part's repeat",
       {"|: :|", "|: . . :|"},
       "|: :|<1 . .",
       {overlap("2/4 repeat", "repeat back", "measures 1 to 4", "part 1's over measures 1 to 2")}},
      {"a longer part's repeat back left out where a third part's is taken",
       {"|: :|", "|: . . :|", "|: :| |: :|"},
       "|: :|<1 |: :|<3",
       {taken("3/3", "forward repeat", "forward repeat", "2"),
        "notice 3/4: the repeat back is taken for every part: part 2's repeat back here is left out with its repeats "
        "and endings"}},
      // A later part's ending 1 that stops a measure late where the first
      // part ends its ending 2 there.
      {"a later part's first ending ends where the first part's second ends",
       {"|: [1]1:| [2]2 .", "|: [1 ]1:| ."},
       "|: [1]1:|<1 [2]2<1 .",
       {overlap("2/3 repeat", "repeat back", "measures 1 to 3", "part 1's over measures 1 to 3"),
        "2/3 ending: the ending 1 ends here in this part, but part 1 ends the ending 2 here, and the host holds one "
        "set of endings for all the parts"}},
      // Endings a later part gives the first part's second repeat, right
      // after its first: nothing held is contradicted.
      {"endings a later part gives the second of two repeats",
       {"|: :| |: :| .", "|: :| |: [1]1:| [2]2"},
       "|: :|<1 |: [1]1:|<3 [2]2<3",
       {taken("2/4", "ending 1", "ending"), taken("2/5", "ending 2", "ending")}},
      // What comes out right: a later part's repeat inside the held one, or
      // inside its first ending, is left out.
      {"nested repeats",
       {"|: . . :|", ". |: :| ."},
       "|: . . :|<1",
       {overlap("2/2 repeat", "forward repeat", "measures 2 to 3", "part 1's over measures 1 to 4"),
        overlap("2/3 repeat", "repeat back", "measures 2 to 3", "part 1's over measures 1 to 4")}},
      {"a later part's repeat inside the first ending",
       {"|: . [1 ]1:| [2]2", "|: . |:[1 ]1:| [2]2"},
       "|: . [1 ]1:|<1 [2]2<1",
       {overlap("2/3 repeat", "forward repeat", "measures 3 to 5", "part 1's over measures 1 to 5")}},
      // Where a repeat back goes, in the order the rule asks: its own open
      // forward repeat; a later ending's to its repeat's start; else the
      // measure after the repeat before (its endings); never past a final
      // barline, and to itself only from its own forward repeat.
      {"back to the forward repeat past the first ending's open end",
       {"|: . [1)1 . :| [2]2 ."},
       "|: . [1)1 . :|<1 [2]2<1 .",
       {}},
      {"a forward repeat in the second ending's measure",
       {"|: [1]1:| |:[2]2 :| ."},
       "|: [1]1:|<1 |:[2]2<3 :|<3 .",
       {}},
      {"later endings go back to their repeat's start",
       {"|: . [1]1:| [2]2:| [3]3 ."},
       "|: . [1]1:|<1 [2]2:|<1 [3]3<1 .",
       {}},
      {"a second ending's repeat back with no forward repeat before it",
       {"[1]1:| [2]2:| ."},
       "[1]1:|<1 [2]2:|<1 .",
       {}},
      {"a strophic song: couplets after the refrain's endings go back to the refrain",
       {"|: . [1]1 [2]2 . [3]3:| [4]4:| ."},
       "|: . [1]1<1 [2]2<1 . [3]3:|<1 [4]4:|<1 .",
       {}},
      {"a repeat back after a closed repeat repeats what follows it",
       {"|: . :| . . :|"},
       "|: . :|<1 . . :|<4",
       {}},
      {"after the endings that follow a repeat",
       {"|: [1]1:| [2]2 . . :|"},
       "|: [1]1:|<1 [2]2<1 . . :|<4",
       {}},
      {"a repeat back right after them goes where the repeat did, not to itself",
       {"|: [1]1:| [2]2 :|"},
       "|: [1]1:|<1 [2]2<1 :|<1",
       {}},
      {"a movement after a final barline repeats its own first half",
       {"|: . .! . :|"},
       "|: . . . :|<4",
       {}},
      {"a movement of one measure",
       {". :| .! :|"},
       ". :|<1 . :|<4",
       {}},
      // An ending that writes no end runs to what closes it: a repeat back
      // (where the host stops it), the measure before a forward repeat or
      // another ending, a final barline, the part's last measure. A repeat
      // back in a later one goes to the repeat's start.
      {"a first ending with no end of its own, closed by its repeat back",
       {"|: [1 . :| [2]2 ."},
       "|: [1 . {]1}:|<1 [2]2<1 .",
       {}},
      {"a later ending with no end of its own, closed by its repeat back",
       {"|: . [1 . :| [2 . . :| ."},
       "|: . [1 . {]1}:|<1 [2 . . {]2}:|<1 .",
       {}},
      {"a last ending open to the part's end",
       {"|: [1]1:| [2 . ."},
       "|: [1]1:|<1 [2 . {)2}",
       {}},
      {"endings with no end of their own before a forward repeat and another ending",
       {"[1 . |: :| [2 [3 ."},
       "[1 {)1} |: :|<3 [2{)2} [3 {)3}",
       {}},
      {"an ending with no end of its own at a final barline, and the movement after it",
       {"|: [1]1:| [2 .! . . :|"},
       "|: [1]1:|<1 [2 {)2} . . :|<5",
       {}},
      // An ending ended open at a repeat back keeps the repeat back.
      {"an ending of two passes ended open at a repeat back of times 3",
       {"|: [1,2)1,2:|3 [3]3"},
       "|: [1,2)1,2:|3<1 [3]3<1",
       {}},
      {"an ending of two measures ended open at a repeat back",
       {"|: [1,2 )1,2:|3 [3]3"},
       "|: [1,2 )1,2:|3<1 [3]3<1",
       {}},
      // A final barline the music returns across starts no movement.
      {"the words Fine at a final barline inside an open repeat",
       {"|: . F! . :| ."},
       "|: . . . :|<1 .",
       {}},
      {"a Fine's sound at a final barline inside an open repeat",
       {"|: . !@fine . :| ."},
       "|: . @fine . :|<1 .",
       {}},
      {"a Fine's final barline before a repeat's endings",
       {"|: . F! [1]1:| [2]2 [3]3"},
       "|: . . [1]1:|<1 [2]2<1 [3]3<1",
       {}},
      {"a refrain's last-time ending at a final barline, and the couplets after it",
       {"|: . [3]3! [1 ]1:| [2 ]2:| ."},
       "|: . [3]3<1 [1 ]1:|<1 [2 ]2:|<1 .",
       {}},
      {"the hymn's Fine inside its repeat, before the verses' endings",
       {". |: F! [1,2]1,2:| [3]3 ."},
       ". |: . [1,2]1,2:|<2 [3]3<2 .",
       {}},
      // But the measure after such a barline starts a section: a repeat back
      // with no forward repeat open and no endings running goes back to it,
      // never into the music before.
      {"a Trio after the Minuet's Fine, its first reprise with no forward repeat",
       {"|: :| . F! . :| . :|@dacapo"},
       "|: :|<1 . . . :|<5 . @dacapo:|<7",
       {}},
      {"a Trio after the Minuet's Fine with its own forward repeat",
       {"|: :| . F! |: :| |: :|@dacapo"},
       "|: :|<1 . . |: :|<5 |: @dacapo:|<7",
       {}},
      {"a repeat back right after a last ending stopped at a final barline",
       {"|: [1]1:| [2]2! :| ."},
       "|: [1]1:|<1 [2]2<1 :|<4 .",
       {}},
      {"a repeat back right after a last ending unended up to a final barline",
       {"|: [1]1:| [2! :| ."},
       "|: [1]1:|<1 [2{)2} :|<4 .",
       {}},
      {"a repeat back after the endings that run on across a Fine's final barline",
       {"|: [1]1:| [2F! ]2 . :|"},
       "|: [1]1:|<1 [2 ]2<1 . :|<5",
       {}},
      {"a repeat back inside the last ending, whose stop is later",
       {"|: [1]1:| [2:| ]2 ."},
       "|: [1]1:|<1 [2:|<1 ]2<1 .",
       {}},
      // An ending follows the music it repeats: one that starts right after
      // such a barline goes back as the music before the barline did, and
      // a repeat back inside an ending goes into it only to a forward
      // repeat there.
      {"endings right after a Fine's final barline, with no forward repeat",
       {". . F! [1 ]1:| [2 ]2"},
       ". . . [1 ]1:|<1 [2 ]2<1",
       {}},
      {"endings right after a Fine's final barline, after an earlier repeat",
       {"|: :| . F! [1 ]1:| [2 ]2"},
       "|: :|<1 . . [1 ]1:|<3 [2 ]2<3",
       {}},
      {"endings of one measure right after a Fine's final barline",
       {". F! [1]1:| [2]2"},
       ". . [1]1:|<1 [2]2<1",
       {}},
      {"endings right after a Fine's sound at a final barline",
       {"|: :| . !@fine [1]1:| [2]2"},
       "|: :|<1 . @fine [1]1:|<3 [2]2<3",
       {}},
      {"a forward repeat where the endings after a Fine's final barline start",
       {". . F! |:[1 ]1:| [2 ]2"},
       ". . . |:[1 ]1:|<4 [2 ]2<4",
       {}},
      {"a refrain with no forward repeat, its last-time ending at a Fine's final barline",
       {". . [3]3F! [1 ]1:| [2 ]2:| ."},
       ". . [3]3<1 [1 ]1:|<1 [2 ]2:|<1 .",
       {}},
      {"a refrain with no forward repeat, its last-time ending at a final barline",
       {". . [3]3! [1 ]1:| [2 ]2:| ."},
       ". . [3]3<1 [1 ]1:|<1 [2 ]2:|<1 .",
       {}},
      {"a Fine's final barline inside a first ending",
       {". [1 F! . ]1:| [2]2"},
       ". [1 . . ]1:|<1 [2]2<1",
       {}},
      {"a Trio after a Fine whose endings start after its first measure",
       {"|: :| . F! . [1]1:| [2]2"},
       "|: :|<1 . . . [1]1:|<5 [2]2<5",
       {}},
      // A movement does not begin with an ending either: a final barline
      // right before one starts nothing for the ending's repeat.
      {"endings right after a final barline, after a closed repeat",
       {"|: :| .! [1]1:| [2]2"},
       "|: :|<1 . [1]1:|<3 [2]2<3",
       {}},
      {"endings right after a final barline with no repeat before",
       {". . .! [1 ]1:| [2 ]2"},
       ". . . [1 ]1:|<1 [2 ]2<1",
       {}},
      {"endings after a movement's first measure",
       {". :| .! . [1]1:| [2]2"},
       ". :|<1 . . [1]1:|<4 [2]2<4",
       {}},
      {"an open repeat's endings right after a final barline",
       {"|: . .! [1]1:| [2]2"},
       "|: . . [1]1:|<1 [2]2<1",
       {}},
      // A repeat inside an ending goes back to its own forward repeat; a
      // repeat back or stop after it in the ending is the ending's repeat's.
      {"a repeat inside a later ending",
       {"|: [1]1:| [2 |::| ]2:| [3]3"},
       "|: [1]1:|<1 [2 |::|<4 ]2:|<1 [3]3<1",
       {}},
      {"a repeat inside a later ending, in two parts, the second with the verses' endings alone",
       {"|: [1]1:| [2 |::| ]2:| [3]3", "|: [1]1:| [2 . ]2:| [3]3"},
       "|: [1]1:|<1 [2 |::|<4 ]2:|<1 [3]3<1",
       {}},
      {"a repeat of two measures inside a later ending",
       {"|: [1]1:| [2 |: :| ]2:| [3]3"},
       "|: [1]1:|<1 [2 |: :|<4 ]2:|<1 [3]3<1",
       {}},
      {"the last ending's stop after a repeat inside it",
       {"|: [1]1:| [2 |: :| ]2"},
       "|: [1]1:|<1 [2 |: :|<4 ]2<1",
       {}},
      {"the last ending's stop after a repeat inside it, the endings right after a Fine",
       {". F! [1]1:| [2 |: :| ]2"},
       ". . [1]1:|<1 [2 |: :|<5 ]2<1",
       {}},
      {"a first ending holding a repeat",
       {"|: [1 |: :| ]1:| [2]2"},
       "|: [1 |: :|<3 ]1:|<1 [2]2<1",
       {}},
      // A forward repeat in an ending's first measure that a repeat back
      // before the ending's last measure closes is that repeat's: the
      // ending's repeat goes back past it. One that the ending's own repeat
      // back or a repeat back after the ending closes stays the ending's.
      {"a one-measure repeat from a later ending's first measure",
       {"|: [1]1:| |:[2:| ]2:| [3]3"},
       "|: [1]1:|<1 |:[2:|<3 ]2:|<1 [3]3<1",
       {}},
      {"a two-measure repeat from a later ending's first measure",
       {"|: [1]1:| |:[2 :| ]2:| [3]3"},
       "|: [1]1:|<1 |:[2 :|<3 ]2:|<1 [3]3<1",
       {}},
      {"the last ending's stop after a repeat from its first measure",
       {"|: . [1]1:| |:[2 :| ]2"},
       "|: . [1]1:|<1 |:[2 :|<4 ]2<1",
       {}},
      {"a repeat from a later ending's first measure, in two parts, the second with the verses' endings alone",
       {"|: [1]1:| |:[2:| ]2:| [3]3", "|: [1]1:| [2 ]2:| [3]3"},
       "|: [1]1:|<1 |:[2:|<3 ]2:|<1 [3]3<1",
       {}},
      {"a repeat from a first ending's first measure",
       {"|: . |:[1 :| ]1:| [2]2"},
       "|: . |:[1 :|<3 ]1:|<1 [2]2<1",
       {}},
      {"a repeat from a first ending's first measure, no forward repeat before",
       {". . |:[1 :| ]1:| [2]2"},
       ". . |:[1 :|<3 ]1:|<1 [2]2<1",
       {}},
      {"a repeat from a later ending's first measure, the endings right after a Fine",
       {". F! [1]1:| |:[2 :| ]2"},
       ". . [1]1:|<1 |:[2 :|<4 ]2<1",
       {}},
      {"a forward repeat in a later ending's first measure that its own repeat back closes",
       {"|: [1]1:| |:[2 ]2:| [3]3"},
       "|: [1]1:|<1 |:[2 ]2:|<3 [3]3<3",
       {}},
      // Repeats inside an ending at any depth: each repeat back goes to the
      // last forward repeat no repeat back has closed, which after an inner
      // repeat closes is the one around it again; the ending's repeat and
      // the later endings go where they would without the repeats inside.
      {"a repeat inside a repeat from a later ending's first measure",
       {"|: [1]1:| |:[2 |::| :| ]2:| [3]3"},
       "|: [1]1:|<1 |:[2 |::|<4 :|<3 ]2:|<1 [3]3<1",
       {}},
      {"repeats three deep from a later ending's first measure",
       {"|: [1]1:| |:[2 |: |::| :| :| ]2:| [3]3"},
       "|: [1]1:|<1 |:[2 |: |::|<5 :|<4 :|<3 ]2:|<1 [3]3<1",
       {}},
      {"a repeat inside a repeat from a first ending's first measure",
       {"|: |:[1 |::| :| ]1:| [2]2"},
       "|: |:[1 |::|<3 :|<2 ]1:|<1 [2]2<1",
       {}},
      {"a repeat inside a later ending whose own repeat back closes the forward repeat in its first measure",
       {"|: [1]1:| |:[2 |::| ]2:| [3]3"},
       "|: [1]1:|<1 |:[2 |::|<4 ]2:|<3 [3]3<3",
       {}},
      {"the verses' endings after a repeat inside a last-time ending at a final barline",
       {"|: [1,2]1,2 |:[3:| ]3! [1]1:| [2]2:|"},
       "|: [1,2]1,2<1 |:[3:|<3 ]3<1 [1]1:|<1 [2]2:|<1",
       {}},
      {"the verses' endings after a last-time ending at a final barline",
       {"|: [1,2]1,2 [3 ]3! [1]1:| [2]2:|"},
       "|: [1,2]1,2<1 [3 ]3<1 [1]1:|<1 [2]2:|<1",
       {}},
      {"the ending's stop and the later endings after a repeat inside an ending that writes no repeat back",
       {"|: [1]1:| [2 |: :| ]2 [3]3"},
       "|: [1]1:|<1 [2 |: :|<4 ]2<1 [3]3<1",
       {}},
      {"a repeat back right after the endings, past a repeat inside the last one",
       {"|: [1]1:| [2 |: :| ]2 :|"},
       "|: [1]1:|<1 [2 |: :|<4 ]2<1 :|<1",
       {}},
      // Outside endings too: a repeat inside a repeat.
      {"a repeat inside a repeat",
       {"|: . |: :| . :| ."},
       "|: . |: :|<3 . :|<1 .",
       {}},
      // A repeat with endings inside a repeat: while its later endings run,
      // each goes to its start; the repeat around it waits for a repeat
      // back after the endings.
      {"a later ending's stop inside a repeat still open",
       {"|: |: [1]1:| [2]2"},
       "|: |: [1]1:|<2 [2]2<2",
       {}},
      {"a repeat back after the endings of a repeat inside a repeat",
       {"|: |: [1]1:| [2]2 :|"},
       "|: |: [1]1:|<2 [2]2<2 :|<1",
       {}},
      {"a later ending's stop inside a repeat still open, both parts writing the same",
       {"|: |: [1]1:| [2]2 :|", "|: |: [1]1:| [2]2 :|"},
       "|: |: [1]1:|<2 [2]2<2 :|<1",
       {}},
      {"a repeat with endings three deep",
       {"|: |: |: [1]1:| [2]2 :| :|"},
       "|: |: |: [1]1:|<3 [2]2<3 :|<2 :|<1",
       {}},
      {"a later ending's repeat back inside a repeat still open",
       {"|: |: [1]1:| [2]2:| [3]3 :|"},
       "|: |: [1]1:|<2 [2]2:|<2 [3]3<2 :|<1",
       {}},
      {"a repeat inside a later ending inside a repeat still open",
       {"|: |: [1]1:| [2 |: :| ]2 :|"},
       "|: |: [1]1:|<2 [2 |: :|<5 ]2<2 :|<1",
       {}},
      {"an exposition repeat after an introduction, its theme's strain repeated with endings inside it",
       {". |: . |: [1]1:| [2]2 . [1]1:| [2]2"},
       ". |: . |: [1]1:|<4 [2]2<4 . [1]1:|<2 [2]2<2",
       {}},
      // A repeat back in the last ending, no ending after it for another
      // pass, is the back of the repeat still open around: it closes that
      // one, as brackets pair.
      {"a repeat back in the last ending closes the repeat still open around",
       {"|: |: [1]1:| [2]2:|"},
       "|: |: [1]1:|<2 [2]2:|<1",
       {}},
      {"a repeat back in the last ending closes the repeat still open around, music after it",
       {"|: |: [1]1:| [2]2:| ."},
       "|: |: [1]1:|<2 [2]2:|<1 .",
       {}},
      {"a repeat back in the last ending closes the repeat still open around, both parts writing the same",
       {"|: |: [1]1:| [2]2:| .", "|: |: [1]1:| [2]2:| ."},
       "|: |: [1]1:|<2 [2]2:|<1 .",
       {}},
      {"a repeat back at the end of a last ending of two measures",
       {"|: |: [1]1:| [2 ]2:|"},
       "|: |: [1]1:|<2 [2 ]2:|<1",
       {}},
      {"a repeat back in the third and last ending",
       {"|: |: [1]1:| [2]2:| [3]3:|"},
       "|: |: [1]1:|<2 [2]2:|<2 [3]3:|<1",
       {}},
      {"a repeat back in the last ending of a repeat three deep",
       {"|: |: |: [1]1:| [2]2:| :|"},
       "|: |: |: [1]1:|<3 [2]2:|<2 :|<1",
       {}},
      {"an exposition repeat whose back stands on its strain's last ending",
       {". |: . |: [1]1:| [2 ]2:| ."},
       ". |: . |: [1]1:|<4 [2 ]2:|<2 .",
       {}},
      {"a repeat back after the endings, once the last ending's repeat back has closed the repeat around",
       {"|: |: [1]1:| [2]2:| . :|"},
       "|: |: [1]1:|<2 [2]2:|<1 . :|<5",
       {}},
      {"a Minuet whose second reprise repeats a strain with endings, its back on the last ending, and a Trio",
       {". :| |: |: [1]1:| [2]2:|F |: :|@dacapo"},
       ". :|<1 |: |: [1]1:|<4 [2]2:|<3 |: @dacapo:|<7",
       {}},
      {"a repeat back in the last ending with no repeat open around",
       {"|: [1]1:| [2]2:|"},
       "|: [1]1:|<1 [2]2:|<1",
       {}},
      {"a later ending's stop after a repeat back in an ending before it, inside a repeat still open",
       {"|: |: [1]1:| [2]2:| [3]3"},
       "|: |: [1]1:|<2 [2]2:|<2 [3]3<2",
       {}},
      // An ending that names the first pass begins a set of its own: never
      // a later ending of the repeat right before it, but the ending of the
      // forward repeat open there, once that repeat's back has closed it the
      // one around it.
      {"a verse's endings right after its last strain's repeat",
       {"|: |::| [1]1:| [2]2 ."},
       "|: |::|<2 [1]1:|<1 [2]2<1 .",
       {}},
      {"a verse's endings right after its last strain's repeat, after an introduction",
       {". |: |::| [1]1:| [2]2 ."},
       ". |: |::|<3 [1]1:|<2 [2]2<2 .",
       {}},
      {"a verse's endings right after its last strain's endings",
       {"|: |: [1]1:| [2]2 [1]1:| [2]2 ."},
       "|: |: [1]1:|<2 [2]2<2 [1]1:|<1 [2]2<1 .",
       {}},
      {"three repeats, each with its own two endings, one set right after another",
       {"|: |: |: [1]1:| [2]2 [1]1:| [2]2 [1]1:| [2]2 ."},
       "|: |: |: [1]1:|<3 [2]2<3 [1]1:|<2 [2]2<2 [1]1:|<1 [2]2<1 .",
       {}},
      // No later ending of the strain follows its last ending, whose repeat
      // back closes the verse's repeat: the verse's endings follow the music
      // after that repeat, and go back where its back went.
      {"a verse's endings right after its strain's, the strain's last ending with a repeat back",
       {"|: |: [1]1:| [2]2:| [1]1:| [2]2"},
       "|: |: [1]1:|<2 [2]2:|<1 [1]1:|<1 [2]2<1",
       {}},
      // Endings that do not name the first pass go on with the set before.
      {"a set whose passes go on: 1, 3 then 2, 4",
       {"|: |: [1,3]1,3:|4 [2,4]2,4 :|"},
       "|: |: [1,3]1,3:|4<2 [2,4]2,4<2 :|<1",
       {}},
      {"a set of 1, 2 then 2",
       {"|: |: [1,2]1,2:|3 [2]2 :|"},
       "|: |: [1,2]1,2:|3<2 [2]2<2 :|<1",
       {}},
      {"a set of 1, then 2 twice",
       {"|: |: [1]1:| [2]2:| [2]2 :|"},
       "|: |: [1]1:|<2 [2]2:|<2 [2]2<2 :|<1",
       {}},
      {"an ending 2, 3 right after the last ending's repeat back is a later ending of its repeat",
       {"|: |: [1]1:| [2]2:| [2,3]2,3"},
       "|: |: [1]1:|<2 [2]2:|<2 [2,3]2,3<2",
       {}},
      // Only an ending right after it is a later ending: the repeat back in
      // the last ending closes the repeat around, and the ending after a
      // plain measure goes where a repeat back there goes.
      {"an ending after a plain measure is no later ending of the repeat",
       {"|: |: [1]1:| [2]2:| . [3]3"},
       "|: |: [1]1:|<2 [2]2:|<1 . [3]3<5",
       {}},
      {"a new forward repeat with its own endings after a repeat's endings",
       {"|: [1]1:| [2]2 |: [1]1:| [2]2"},
       "|: [1]1:|<1 [2]2<1 |: [1]1:|<4 [2]2<4",
       {}},
      {"a new forward repeat with its own endings after a repeat's endings, inside a repeat still open",
       {"|: |: [1]1:| [2]2 |: [1]1:| [2]2 :|"},
       "|: |: [1]1:|<2 [2]2<2 |: [1]1:|<5 [2]2<5 :|<1",
       {}},
      // The host holds one ending at a time: an ending that holds a strain's
      // endings ends where the first of them starts, and the log says what
      // it loses.
      {"a first ending that holds a strain's endings",
       {"|: |:[1 [1]1:| [2]2]1:| [2]2"},
       "|: |:[1{)1} [1]1:|<2 [2]2:|<2 [2]2<2",
       {"1/2 ending: the ending 1 over measures 2 to 4 loses measures 3 to 4, where an ending starts inside it: the "
        "host holds one ending at a time"}},
      {"a first ending that holds a strain's endings, both parts writing it",
       {"|: |:[1 [1]1:| [2]2]1:| [2]2", "|: |:[1 [1]1:| [2]2]1:| [2]2"},
       "|: |:[1{)1} [1]1:|<2 [2]2:|<2 [2]2<2",
       {"1/2 ending: the ending 1 over measures 2 to 4 loses measures 3 to 4, where an ending starts inside it: the "
        "host holds one ending at a time"}},
      {"a first ending that holds a strain's endings after a measure of its own",
       {"|: [1 |: [1]1:| [2]2]1:| [2]2"},
       "|: [1{)1} |: [1]1:|<3 [2]2:|<3 [2]2<3",
       {"1/2 ending: the ending 1 over measures 2 to 5 loses measures 3 to 5, where an ending starts inside it: the "
        "host holds one ending at a time"}},
      {"an ending that ends open before the next starts loses nothing",
       {"|: [1 [1]1 . [2 ]2"},
       "|: [1{)1} [1]1<1 . [2 ]2<1",
       {}},
      // Parts that disagree on where a repeat back goes: a later part's
      // structure is taken where its repeat backs go where the held ones do.
      {"an ending 3 only the second part writes after the last ending's repeat back",
       {"|: |: [1]1:| [2]2:| .", "|: |: [1]1:| [2]2:| [3]3"},
       "|: |: [1]1:|<2 [2]2:|<1 .",
       {overlap("2/5 ending", "ending 3 over measure 5", "measures 2 to 5",
                "part 1's over measures 1 to 4, whose repeat back at measure 4 goes back to measure 1")}},
      {"a forward repeat around a repeat with endings that only the second part writes",
       {". |: [1]1:| [2]2:|", "|: |: [1]1:| [2]2:|"},
       ". |: [1]1:|<2 [2]2:|<2",
       {overlap("2/1 repeat", "forward repeat", "measures 1 to 4", "part 1's over measures 2 to 4")}},
      {"endings only the second part writes for a repeat inside a repeat",
       {"|: |: :| :|", "|: |: [1]1:| [2]2:|"},
       "|: |: [1]1:|<2 [2]2:|<1",
       {taken("2/3", "ending 1", "ending"), taken("2/4", "ending 2", "ending")}},
      {"a verse's endings only the second part writes, right after its last strain's repeat",
       {"|: |::| :| .", "|: |::| [1]1:| [2]2 ."},
       "|: |::|<2 [1]1:|<1 [2]2<1 .",
       {taken("2/3", "ending 1", "ending"), taken("2/4", "ending 2", "ending")}},
      // A set of endings is its own: a later part's endings are paired with
      // the held ones set by set, so a verse's "1" after its strain's "1"
      // stands where the held structure has none.
      {"a verse's endings only the second part writes, right after its strain's endings",
       {"|: |: [1]1:| [2]2 :| . .", "|: |: [1]1:| [2]2 [1]1:| [2]2 ."},
       "|: |: [1]1:|<2 [2]2<2 [1]1:|<1 [2]2<1 .",
       {taken("2/5", "ending 1", "ending"), taken("2/6", "ending 2", "ending")}},
      {"a verse's endings only the second part writes, three repeats deep",
       {"|: |: |: [1]1:| [2]2:| [3]3 :|3 . :| . .", "|: |: |: [1]1:| [2]2:| [3]3 [1,2]1,2:|3 [3]3 [1]1:| [2]2 ."},
       "|: |: |: [1]1:|<3 [2]2:|<3 [3]3<3 [1,2]1,2:|3<2 [3]3<2 [1]1:|<1 [2]2<1 .",
       {taken("2/7", "ending 1,2", "ending"), taken("2/8", "ending 3", "ending"), taken("2/9", "ending 1", "ending"),
        taken("2/10", "ending 2", "ending")}},
      {"the verse's endings in the first part, the second writing only the verse's repeat back",
       {"|: |: [1]1:| [2]2 [1]1:| [2]2 .", "|: |: [1]1:| [2]2 :| . ."},
       "|: |: [1]1:|<2 [2]2<2 [1]1:|<1 [2]2<1 .",
       {}},
      {"the verse's endings in the first part, the second writing only the barlines",
       {"|: |: [1]1:| [2]2 [1]1:| [2]2 .", "|: |: :| . :| . ."},
       "|: |: [1]1:|<2 [2]2<2 [1]1:|<1 [2]2<1 .",
       {}},
      // The first part's forward repeat at 1 is closed by nothing: the
      // second part's repeat back closes it and its endings stand where the
      // first part has none, so they only complete what is held.
      {"a verse's endings and repeat back only the second part writes",
       {"|: |: [1]1:| [2]2 . . .", "|: |: [1]1:| [2]2 [1]1:| [2]2 ."},
       "|: |: [1]1:|<2 [2]2<2 [1]1:|<1 [2]2<1 .",
       {taken("2/5", "ending 1", "ending"), taken("2/5", "repeat back", "repeat back"),
        taken("2/6", "ending 2", "ending")}},
      // Endings a part gives over repeats the held part writes apart.
      {"endings over two repeats the first part writes apart",
       {"|: :| |::| .", "|: [1]1:| |:[2:| ]2"},
       "|: [1]1:|<1 |:[2:|<3 ]2<1",
       {taken("2/2", "ending 1", "ending"), taken("2/3", "ending 2", "ending")}},
      // Where a later part's endings are left out, the line names the held
      // mark in their way: the ending of their number in the same set, or
      // the repeat back their own contradicts, never an ending of that
      // number in another set.
      {"a verse's first ending a measure longer than the held repeat back",
       {"|: |: [1]1:| [2]2 :| . .", "|: |: [1]1:| [2]2 [1 ]1:| [2]2"},
       "|: |: [1]1:|<2 [2]2<2 :|<1 . .",
       {overlap("2/5 ending", "ending 1 over measures 5 to 6", "measures 1 to 7",
                "part 1's over measures 1 to 5, whose repeat back at measure 5 goes back to measure 1"),
        overlap("2/6 repeat", "repeat back", "measures 1 to 7", "part 1's over measures 1 to 5"),
        overlap("2/7 ending", "ending 2 over measure 7", "measures 1 to 7",
                "part 1's over measures 1 to 5, whose repeat back at measure 5 goes back to measure 1")}},
      {"a verse's endings after a strain's set of three, where the second part's third pass sends the back elsewhere",
       {"|: |: :| :| . [1]1:| [2]2", "|: |: [1]1:| [2]2:| [3]3 [1]1:| [2]2"},
       "|: |: :|<2 :|<1 . [1]1:|<5 [2]2<5",
       {overlap("2/3 ending", "ending 1 over measure 3", "measures 1 to 7",
                "part 1's over measures 1 to 7, whose repeat back at measure 6 goes back to measure 5"),
        overlap("2/4 ending", "ending 2 over measure 4", "measures 1 to 7",
                "part 1's over measures 1 to 7, whose repeat back at measure 6 goes back to measure 5"),
        overlap("2/5 ending", "ending 3 over measure 5", "measures 1 to 7",
                "part 1's over measures 1 to 7, whose repeat back at measure 6 goes back to measure 5")}},
      // The forms a musician meets most, each whole.
      {"a Minuet and Trio with all four reprises",
       {"|: :| |: :|F |: :| |: :|@dacapo"},
       "|: :|<1 |: :|<3 |: :|<5 |: @dacapo:|<7",
       {}},
      {"a Minuet and Trio with none of the first reprises' forward repeats",
       {". :| |: :|F . :| |: :|@dacapo"},
       ". :|<1 |: :|<3 . :|<5 |: @dacapo:|<7",
       {}},
      {"a Minuet and Trio with the Fine at a final barline",
       {". :| . F!@fine . :| . :|@dacapo"},
       ". :|<1 . @fine . :|<5 . @dacapo:|<7",
       {}},
      {"a strophic song with two endings",
       {". |: . [1]1:| [2]2!"},
       ". |: . [1]1:|<2 [2]2<2",
       {}},
      {"a strophic song with endings 1, 2 and 3",
       {". |: . [1,2]1,2:|3 [3]3!"},
       ". |: . [1,2]1,2:|3<2 [3]3<2",
       {}},
      {"a rondo whose refrain ends in a Fine and whose couplets are its endings",
       {"|: F! [1 ]1:| [2 ]2:|@dacapo"},
       "|: . [1 ]1:|<1 [2 @dacapo]2:|<1",
       {}},
      {"a binary form whose second reprise has its forward repeat",
       {"|: :| |: . :|"},
       "|: :|<1 |: . :|<3",
       {}},
      {"a binary form whose second reprise has none",
       {". :| . . :|"},
       ". :|<1 . . :|<3",
       {}},
      {"two movements after final barlines",
       {"|: :| .! . :| .! |: :|"},
       "|: :|<1 . . :|<4 . |: :|<7",
       {}},
      {"a one-measure repeat right after a final barline",
       {"|: :| .! :| ."},
       "|: :|<1 . :|<4 .",
       {}},
      {"a one-measure repeat right after a Fine's final barline",
       {"|: :| F! :| ."},
       "|: :|<1 . :|<4 .",
       {}},
      // Jumps: each is taken from one part, the copy that shows where several
      // parts write it at one measure.
      {"a jump another part writes a measure later",
       {". @segno=A . . @dalsegno=A .", ". @segno=A . @fine . @dalsegno=A", ". . . . @fine ."},
       ". @segno=A . @fine @dalsegno=A .",
       {"3/5 sound: part 2 writes the fine (first at its measure 4) and none here, and the host holds one set of "
        "jumps for all the parts",
        "2/6 sound: part 1 writes the dalsegno \"A\" (first at its measure 5) and none here, and the host holds "
        "one set of jumps for all the parts"}},
      {"a D.C. a measure late",
       {". . @dacapo .", ". . . @dacapo"},
       ". . @dacapo .",
       {"2/4 sound: part 1 writes the dacapo (first at its measure 3) and none here, and the host holds one set "
        "of jumps for all the parts"}},
      {"the copy that shows",
       {". @segno=A? . @dalsegno=A?", ". @segno=A . @dalsegno=A"},
       ". @segno=A . @dalsegno=A",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Merged merged = MergeOf(c.parts, c.structure);
    EXPECT_EQ(merged.held, c.held);
    EXPECT_EQ(merged.lines, c.lines);
  }
}

// The passes an ending's number names, as its record holds them, and
// whether it names the first pass (an ending that begins a set).
TEST(RepeatMerge, PassesAnEndingNames) {
  struct Case {
    std::string number;
    std::vector<std::int16_t> passes;
    bool trailingPeriod = false;
  };
  const std::vector<Case> cases = {
      {"1", {1}},
      {"1, 2", {1, 2}},
      {" 2 ", {2}},
      {"1;2 3", {1, 2, 3}},
      {",1", {1}},
      {"1 ,2", {1, 2}},
      {"5 \t", {5}},
      {"\t 2", {2}},
      {"2, 1", {2, 1}},
      {"3.", {3}, true},
      {"1.", {1}, true},
      {"1-3", {}},
      {"1, x", {}},
      {"", {}},
      // Long runs of blanks, read in one pass.
      {"1" + std::string(20000, ' ') + "2 3", {1, 2, 3}},
      {std::string(20000, ' ') + "7" + std::string(20000, ' '), {7}},
      {"1" + std::string(20000, ' ') + "x", {}},
      {std::string(20000, ' ') + "12" + std::string(20000, 'x'), {}},
      {std::string(20000, ' ') + "4" + std::string(20000, '\t') + ".", {4}, true},
      {"2," + std::string(20000, ' ') + ";3", {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number.substr(0, 40));
    const PassList list = ReadPassList(c.number, 100);
    EXPECT_EQ(list.passes, c.passes);
    EXPECT_EQ(list.trailingPeriod, c.trailingPeriod);
    EXPECT_FALSE(list.more);
    const bool first = std::find(c.passes.begin(), c.passes.end(), 1) != c.passes.end();
    EXPECT_EQ(NamesFirstPass({EndingMark::Side::Left, "start", c.number, ""}), first);
  }
  // A list longer than the record holds: what it holds, and that there is more.
  const PassList three = ReadPassList("1,2,3", 2);
  EXPECT_EQ(three.passes, (std::vector<std::int16_t>{1, 2}));
  EXPECT_TRUE(three.more);
  std::string many;
  for (int pass = 1; pass <= 20000; ++pass) many += std::to_string(pass % 7 + 2) + ", ";
  EXPECT_EQ(ReadPassList(many, 32767).passes.size(), 20000u);
  EXPECT_FALSE(NamesFirstPass({EndingMark::Side::Left, "start", many, ""}));
}

// Where an ending ends: at its stop or open end of the same number, before
// the next ending's start, past the part's last measure in the measures of
// the part that gives them where the part gives the ending's.
TEST(RepeatMerge, WhereAnEndingEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    std::size_t part;
    std::int32_t measure;
    std::int32_t next, last;
    bool ended;
    bool stops;  // the host stops it: at a stop, or with no end of its own at a repeat back
  };
  const std::vector<Case> cases = {
      {"a stop in its own measure", {"[1]1 ."}, 0, 1, 2, 1, true, true},
      {"an open end in its own measure ends it as a stop does", {"[1)1 ."}, 0, 1, 2, 1, true, false},
      {"an open end later keeps its length", {"[2 . )2 ."}, 0, 1, 4, 3, true, false},
      {"the next ending's start", {"[1 . [2)2"}, 0, 1, 3, 2, true, false},
      {"another number's stop does not end it", {"[1 ]2 ]1"}, 0, 1, 4, 3, true, true},
      {"a stop past a repeat back", {"[1 :| ]1 ."}, 0, 1, 4, 3, true, true},
      {"no end: to the part's last", {"[1 . ."}, 0, 1, 4, 3, false, false},
      {"no end: to a repeat back in its own measure", {"[1:| . ."}, 0, 1, 2, 1, false, true},
      {"no end: to a repeat back", {"[1 . :| ."}, 0, 1, 4, 3, false, true},
      {"no end: to the measure before a forward repeat", {"[1 . |: :|"}, 0, 1, 3, 2, false, false},
      {"no end: to a final barline", {"[1 .! . ."}, 0, 1, 3, 2, false, false},
      {"no end: a repeat back before the next ending's start", {"[1 :| . [2"}, 0, 1, 3, 2, false, true},
      {"on in the longer part's measures", {". [1", ". [1 ]1"}, 0, 2, 4, 3, true, true},
      {"a later part searches its own measures", {". . .", ". [1", ". . ]1"}, 1, 2, 3, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PartMarks> parts;
    for (std::size_t p = 0; p < c.parts.size(); ++p)
      parts.push_back(Part(static_cast<std::int16_t>(p + 1), c.parts[p]));
    const RepeatParts repeatParts(parts, 0);
    const EndingReach reach =
        EndingEnd(repeatParts, c.part, c.measure, *EndingStarting(*repeatParts.At(c.part, c.measure))->number);
    EXPECT_EQ(reach.next, c.next);
    EXPECT_EQ(reach.last, c.last);
    EXPECT_EQ(reach.ended, c.ended);
    EXPECT_EQ(reach.stops, c.stops);
  }
}

// Every well-bracketed shape of repeats and endings up to nine measures,
// read as brackets pair, against where the host goes back. A shape is
// built from measures and repeats: a repeat is a forward repeat on its
// body's first measure, closed by its own repeat back on the body's last
// measure or by its own set of endings right after the body ("1" "2",
// "1" "2" "3", or "1, 2" "3"; each but the last ends with a repeat back,
// the last with a stop). Repeats nest three deep and follow one another;
// an ending may hold repeats closed by their backs, one of them from the
// ending's first measure; a repeat closed by its back may end on the last
// ending of a repeat inside it. Each repeat back and ending's stop goes to
// the forward repeat it belongs to by construction: the walk's reading of
// the marks alone must find the same.
class BracketShapes {
 public:
  struct Measure {
    bool forward = false, back = false;
    std::string start, stop;  // the number of an ending starting or stopping here
    int backTo = -1;          // how many measures back the host goes from here, -1 for none
  };
  using Shape = std::vector<Measure>;

  // Every shape of at most `size` measures.
  const std::vector<Shape>& All(int size) { return Sequences(0, size, true, false); }

  static std::string Text(const Shape& shape) {
    std::string text;
    for (const Measure& m : shape) {
      std::string token = (m.forward ? "|:" : "") + (m.start.empty() ? "" : "[" + m.start) +
                          (m.stop.empty() ? "" : "]" + m.stop) + (m.back ? ":|" : "");
      text += (text.empty() ? "" : " ") + (token.empty() ? "." : token);
    }
    return text;
  }

 private:
  static constexpr int kDeepest = 3;

  // The sequences of at most `size` measures of repeats `level` deep (their
  // own repeats one deeper), whose first item may be a repeat or not;
  // inside an ending, whose repeats are closed by their backs.
  const std::vector<Shape>& Sequences(int level, int size, bool repeatFirst, bool inEnding) {
    const auto key = std::make_tuple(level, size, repeatFirst, inEnding);
    if (const auto known = sequences_.find(key); known != sequences_.end()) return known->second;
    std::vector<Shape> all;
    if (size >= 1) {
      std::vector<Shape> firsts{Shape(1)};
      if (repeatFirst) Append(firsts, Repeats(level + 1, size, inEnding));
      for (const Shape& first : firsts) {
        all.push_back(first);
        for (const Shape& rest : Sequences(level, size - static_cast<int>(first.size()), true, inEnding))
          all.push_back(Joined(first, rest));
      }
    }
    return sequences_[key] = std::move(all);
  }

  std::vector<Shape> Repeats(int level, int size, bool inEnding) {
    std::vector<Shape> all;
    if (level > kDeepest) return all;
    // Its body starts with a measure of no repeat: two forward repeats in a
    // measure are one.
    for (Shape body : Sequences(level, size, false, inEnding)) {
      body.front().forward = true;
      if (!body.back().back) {
        Shape closed = body;
        closed.back().back = true;
        closed.back().backTo = static_cast<int>(closed.size()) - 1;
        all.push_back(closed);
      }
      // The host holds one ending at a time: no endings inside an ending.
      if (inEnding) continue;
      static const std::vector<std::vector<std::string>> kSets = {{"1", "2"}, {"1", "2", "3"}, {"1,2", "3"}};
      for (const std::vector<std::string>& set : kSets) WithEndings(body, set, 0, size, level, all);
    }
    return all;
  }

  // The repeat `shape` with the endings of `set` from `next` on.
  void WithEndings(const Shape& shape, const std::vector<std::string>& set, std::size_t next, int size, int level,
                   std::vector<Shape>& all) {
    if (next == set.size()) {
      all.push_back(shape);
      return;
    }
    const int room = size - static_cast<int>(shape.size());
    for (Shape ending : Sequences(level, room, true, true)) {
      // Its last measure holds its stop alone.
      if (ending.back().back) continue;
      ending.front().start = set[next];
      ending.back().stop = set[next];
      ending.back().back = next + 1 < set.size();
      ending.back().backTo = static_cast<int>(shape.size() + ending.size()) - 1;
      WithEndings(Joined(shape, ending), set, next + 1, size, level, all);
    }
  }

  static Shape Joined(Shape shape, const Shape& more) {
    shape.insert(shape.end(), more.begin(), more.end());
    return shape;
  }
  static void Append(std::vector<Shape>& to, const std::vector<Shape>& more) {
    to.insert(to.end(), more.begin(), more.end());
  }

  std::map<std::tuple<int, int, bool, bool>, std::vector<Shape>> sequences_;
};

// The marks of a shape, as a score writes them: made directly, as reading
// the shape's text (`Part`) would cost as much again as the merge over two
// hundred thousand shapes.
PartMarks MarksOf(const BracketShapes::Shape& shape) {
  PartMarks part;
  part.part = 1;
  for (const BracketShapes::Measure& m : shape) {
    MeasureMarks& marks = part.measures.emplace_back();
    marks.number = std::to_string(part.measures.size());
    if (m.forward) marks.left.repeats.push_back({"forward", {}});
    if (!m.start.empty()) marks.endings.push_back({EndingMark::Side::Left, "start", m.start, ""});
    if (!m.stop.empty()) marks.endings.push_back({EndingMark::Side::Right, "stop", m.stop, ""});
    if (m.back) marks.right.repeats.push_back({"backward", {}});
    marks.left.written = m.forward || !m.start.empty();
    marks.right.written = m.back || !m.stop.empty();
  }
  return part;
}

// The shapes are many: four quarters, each every fourth shape, so that the
// check runs beside the rest.
class EveryWellBracketedShape : public testing::TestWithParam<std::size_t> {};

TEST_P(EveryWellBracketedShape, GoesBackWhereItsBracketsPair) {
  constexpr std::size_t kQuarters = 4;
  BracketShapes shapes;
  const std::vector<BracketShapes::Shape>& all = shapes.All(9);
  EXPECT_GT(all.size(), 200000u);
  std::size_t differ = 0;
  std::string some;
  std::vector<PartMarks> parts(1);
  for (std::size_t s = GetParam(); s < all.size(); s += kQuarters) {
    const BracketShapes::Shape& shape = all[s];
    parts[0] = MarksOf(shape);
    const RepeatPlan plan = MergeRepeats(RepeatParts(parts, 0));
    bool same = true;
    for (std::size_t i = 0; i < shape.size(); ++i)
      same = same && plan.measures[i].target == (shape[i].backTo < 0 ? 0 : static_cast<int>(i) + 1 - shape[i].backTo);
    if (same || ++differ > 40) continue;
    // "3>2" where measure 3 goes back to measure 2.
    std::string expected, held;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const int m = static_cast<int>(i) + 1;
      if (shape[i].backTo >= 0) expected += " " + std::to_string(m) + ">" + std::to_string(m - shape[i].backTo);
      if (plan.measures[i].target != 0) held += " " + std::to_string(m) + ">" + std::to_string(plan.measures[i].target);
    }
    some += BracketShapes::Text(shape) + ":" + expected + " (host:" + held + ")\n";
  }
  EXPECT_EQ(differ, 0u) << "of " << all.size() / kQuarters << " shapes, among them:\n" << some;
}

INSTANTIATE_TEST_SUITE_P(Quarters, EveryWellBracketedShape, testing::Range<std::size_t>(0, 4));



}  // namespace
}  // namespace trelmont::importing
