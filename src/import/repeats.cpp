// Barlines, repeats, endings and sound jumps of the measure structure pass.
// Every part's barlines and sounds are read once into plain marks
// (`PlanRepeats`), merged into the one set of repeats, endings and jumps the
// host holds (repeat_merge.cpp), and each measure's record is written from
// what the merge holds there (`BarlinesAndJumps`); the text repeats are
// written after the last measure (`WriteTextRepeats`).
#include "records/repeats.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "import/loading_support.hpp"
#include "import/measure_pass_state.hpp"
#include "import/repeat_merge.hpp"
#include "records/answers.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;
using loading::Attribute;
using Side = EndingMark::Side;

// The most passes an ending record counts (its 16-bit pass count).
constexpr std::int32_t kMaxEndingPasses = std::numeric_limits<std::int16_t>::max();

void AddBits(MeasureSpec& spec, std::int32_t bits) {
  spec.Meflag(static_cast<std::int16_t>(static_cast<std::uint16_t>(spec.Meflag()) | static_cast<std::uint32_t>(bits)));
}

// Reading.

// The kinds of jumps and targets a `sound` names, each with its name (the
// text of a segno, coda, dal segno or to coda; none for a da capo or fine).
template <typename Each>
void JumpsOf(const dom::Node& sound, Each each) {
  static constexpr std::array<std::string_view, 6> kinds{"segno", "coda", "dalsegno", "tocoda", "dacapo", "fine"};
  for (std::string_view kind : kinds) {
    const std::optional<std::string> value = sound.getAttribute(kind);
    if (!value) continue;
    each(kind, kind != "dacapo" && kind != "fine" ? *value : std::string());
  }
}

// Whether a direction's words say "Fine", where the music ends after a
// return across a final barline.
bool FineWords(const std::string& text) {
  std::string words = rt::trim(text, rt::kWhiteSpace);
  if (!words.empty() && words.back() == '.') words.pop_back();
  return words.size() == 4 && std::equal(words.begin(), words.end(), "fine", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// One part's measure (`at` its place, from 1) read in one walk over its
// children: the marks of its barlines by side, the jumps of its sounds (its
// own and its directions'), whose sounds go to `sounds`, and whether words
// "Fine" stand in it.
MeasureMarks ReadMarks(const dom::Node& measure, std::int32_t at, std::vector<dom::Node>& sounds) {
  MeasureMarks read;
  read.number = measure.getAttribute("number").value_or(std::to_string(at));
  auto jumps = [&](const dom::Node& sound) {
    JumpsOf(sound, [&](std::string_view kind, const std::string& text) {
      JumpEntry entry;
      entry.Element = sound;
      entry.Kind = std::string(kind);
      entry.IsTarget = kind == "segno" || kind == "coda";
      read.jumps.push_back({entry.Kind, text, ShowsText(entry), sounds.size()});
      sounds.push_back(sound);
    });
  };
  for (dom::Node c = measure.firstChild(); c; c = c.nextSibling()) {
    if (c.isElement("sound")) jumps(c);
    if (c.isElement("direction")) {
      for (dom::Node d = c.firstChild(); d; d = d.nextSibling()) {
        if (d.isElement("sound")) jumps(d);
        if (!d.isElement("direction-type")) continue;
        for (dom::Node w = d.firstChild(); w; w = w.nextSibling())
          if (w.isElement("words") && FineWords(w.text())) read.fineWords = true;
      }
    }
    if (!c.isElement("barline")) continue;
    // A barline that names no side is a right one; the endings of one on
    // another side still end an ending.
    const std::string location = c.getAttribute("location").value_or("right");
    const Side side = location == "left" ? Side::Left : location == "right" ? Side::Right : Side::Other;
    BarlineMarks* marks = side == Side::Left ? &read.left : side == Side::Right ? &read.right : nullptr;
    if (marks) marks->written = true;
    for (dom::Node b = c.firstChild(); b; b = b.nextSibling()) {
      if (b.isElement("ending"))
        read.endings.push_back(
            {side, Attribute(b, "type"), b.getAttribute("number"), rt::trim(b.text(), rt::kWhiteSpace)});
      if (!marks) continue;
      if (b.isElement("repeat")) marks->repeats.push_back({Attribute(b, "direction"), b.getAttribute("times")});
      if (b.isElement("bar-style")) marks->styles.push_back(rt::trim(b.text(), rt::kWhiteSpace));
    }
  }
  return read;
}

// Writing.

const MeasureMarks& MarksOf(const MeasurePass& pass, std::size_t part) {
  return pass.Marks[part].measures[static_cast<std::size_t>(pass.MeasureNumber - 1)];
}

// Where a log line about part `part`'s marks at the current measure stands.
MarkPlace PlaceOf(const MeasurePass& pass, std::size_t part, std::string element = {}) {
  return {std::to_string(pass.Marks[part].part), MarksOf(pass, part).number, std::move(element)};
}

void Say(const std::vector<Said>& lines) {
  for (const Said& said : lines) {
    if (said.skipped)
      SkipMark(said.place, said.words, said.many);
    else
      HoldMark(said.place, said.words, said.many);
  }
}

// The text an ending shows in place of its passes, "" for none: the
// ending's own text ("1. and 2."), else its number where the number has a
// closing period or names no passes the record holds. An ending of no
// passes keeps its number as its text, so that the number comes back; its
// own text, where it says more, is named in the log.
std::string EndingText(const MarkPlace& place, const EndingMark& ending, const std::string& number, bool trailingPeriod,
                       std::int16_t passes) {
  if (passes == 0) {
    if (!ending.text.empty() && ending.text != rt::trim(number, rt::kWhiteSpace))
      HoldMark(place, "the ending " + number + " shows its number, not its text \"" + ending.text +
                          "\": the host keeps one text for an ending of no passes it can hold");
    return number;
  }
  if (!ending.text.empty()) return ending.text;
  return trailingPeriod ? number : std::string();
}

// Part `part`'s ending that starts in the current measure (one of its
// left barline's endings: the pass list of any is read).
void StartEnding(MeasurePass& pass, std::size_t part, const EndingMark& ending) {
  if (!ending.number) rt::raiseRuntime(rt::err::InvalidCall, "ending without number");
  const std::string& number = *ending.number;
  const PassList list = ReadPassList(number, kMaxEndingPasses);
  if (list.more)
    throw rt::Error(Code(0x800402E7), std::string(kSource),
                    "The ending in measure " + std::to_string(pass.MeasureNumber) + " names more than " +
                        std::to_string(kMaxEndingPasses) + " passes");
  if (ending.type != "start") return;

  AddBits(pass.Spec, MeasureSpec::kRepeatRecords);
  auto count = static_cast<std::int16_t>(list.passes.size());
  EndingRepeat record;
  record.Create(pass.MeasureNumber, 0);
  record.NumTotalPasses(count);
  for (std::int16_t i = 1; i <= count; ++i) record.MultiTotalPasses(i, list.passes[static_cast<std::size_t>(i - 1)]);
  record.Flag(EndingRepeat::kPassesWritten);
  record.Textpos(pass.EndingTextpos);
  record.Textline(pass.EndingTextline);
  // Every ending has an end (`EndingEnd`), so it keeps its passes.
  const EndingReach reach = EndingEnd(*pass.MarkParts, part, pass.MeasureNumber, number);
  std::int32_t end = reach.next;
  if (end > kLastHostMeasure) {
    // It ends in the host's last measure, after which no measure is
    // numbered: the record names that measure, which a repeat back there
    // closes as its stop; one that ends open there ends open a measure early.
    end = kLastHostMeasure;
    if (!reach.stops && pass.MeasureNumber < kLastHostMeasure)
      HoldMark(PlaceOf(pass, part), "the ending " + number +
                                        " ends open in measure 32,766 rather than 32,767: no measure follows the "
                                        "host's last");
  }
  record.Nextend(static_cast<std::int16_t>(end));
  if (count > 1) record.Flag(static_cast<std::int16_t>(record.Flag() | EndingRepeat::kSeveralPasses));
  record.Save();
  if (const std::string text = EndingText(PlaceOf(pass, part), ending, number, list.trailingPeriod, count);
      !text.empty()) {
    loading::NoteReplacedCharacters(pass.run, PlaceOf(pass, part), pass.MeasureNumber, "ending", text);
    EndingRepeatText shown;
    shown.Create(pass.MeasureNumber, 0);
    shown.Text(text);
    shown.Save();
  }
  pass.Modified = true;
}

// The host's repeat back, going where the merge decided (`MeasurePlan::target`).
void WriteBackwardRepeat(MeasurePass& pass, const MeasurePlan& plan, std::int16_t actuate, std::int16_t flag) {
  BackwardRepeat record;
  record.Create(pass.MeasureNumber, -1);
  record.Actuate(actuate);
  record.Target(plan.target);
  record.Flag(flag);
  record.Save();
}

// The passes a repeat's `times` asks for, as the host's repeat back counts
// them (0: none asked). A count past what the host holds is said in the log:
// a repeat back plays at least twice, and no other repeat counts passes.
std::int16_t RepeatTimes(const MeasurePass& pass, std::size_t part, const RepeatMark& repeat, bool backward) {
  if (!repeat.times) return 0;
  const std::optional<std::int16_t> count =
      MarkNumber(*repeat.times, PlaceOf(pass, part, "times"), "the repeat's times");
  if (!count) return 0;
  if (!backward) {
    SkipMark(PlaceOf(pass, part, "times"), "the host counts passes only at a repeat back on a right barline");
    return 0;
  }
  if (*count < 2)
    HoldMark(PlaceOf(pass, part), "the repeat back of times " + std::to_string(*count) +
                                      " plays twice, the fewest passes the host's repeat plays");
  return *count;
}

// The bar-style value of the measure's right barline (`MeasureSpec::kBarlineStyle`).
std::int16_t BarStyleBits(std::string_view style) {
  if (style == "none") return MeasureSpec::kBarNone;
  if (style == "light-light") return MeasureSpec::kBarLightLight;
  if (style == "dotted") return MeasureSpec::kBarDotted;
  if (style == "heavy") return MeasureSpec::kBarHeavy;
  if (style == "light-heavy") return MeasureSpec::kBarLightHeavy;
  return MeasureSpec::kBarNormal;
}

// Whether the measure before the current one ends with a barline of these
// bits (no repeat back), as a left barline of that style shows.
bool BeforeEndsWith(const MeasurePass& pass, const MeasureSpec& before, std::int16_t bits) {
  return pass.MeasureNumber > 1 && (before.Meflag() & MeasureSpec::kBarlineStyle) == bits &&
         (before.Meflag() & MeasureSpec::kBackwardRepeat) == 0;
}

// A left barline's style. The host draws one barline between two measures,
// the right barline of the one before, and at a forward repeat the repeat's
// own heavy-light one: the style is held as the measure before's right
// barline where that barline is an ordinary one, and the log names it.
void LeftBarStyle(MeasurePass& pass, const MarkPlace& place, const std::string& style, bool forward) {
  MarkPlace element = place;
  element.element = "bar-style";
  if (forward) {
    if (style != "heavy-light")
      HoldMark(place, "the left barline's style " + style + " shows as the forward repeat's own heavy-light barline");
    return;
  }
  const std::int16_t bits = BarStyleBits(style);
  if (bits == MeasureSpec::kBarNormal) {
    SkipMark(element, "the host has no barline of style " + style);
    return;
  }
  if (pass.MeasureNumber == 1) {
    SkipMark(element, "the host draws the barline between two measures, and no measure comes before the first");
    return;
  }
  MeasureSpec before;
  before.Load(static_cast<std::int16_t>(pass.MeasureNumber - 1), 0);
  if (BeforeEndsWith(pass, before, bits)) return;  // the measure before ends with it already
  const std::int16_t held = static_cast<std::int16_t>(before.Meflag() & MeasureSpec::kBarlineStyle);
  if (held != MeasureSpec::kBarNormal || (before.Meflag() & MeasureSpec::kBackwardRepeat) != 0) {
    SkipMark(element,
             "the measure before ends with a barline of its own, and the host draws one barline between two measures");
    return;
  }
  const auto kept = static_cast<std::uint16_t>(before.Meflag() & ~MeasureSpec::kBarlineStyle);
  before.Meflag(static_cast<std::int16_t>(kept | static_cast<std::uint16_t>(bits)));
  if (style == "light-light") AddBits(before, MeasureSpec::kDoubleBarline);
  before.Save();
  HoldMark(place, "the left barline's style " + style + " is held as the right barline of the measure before");
}

// The styles of `styles` once each, in order, without those of `plain`.
std::vector<std::string> Distinct(const std::vector<std::string>& styles,
                                  std::initializer_list<std::string_view> plain) {
  std::vector<std::string> distinct;
  for (const std::string& style : styles) {
    if (std::find(plain.begin(), plain.end(), style) != plain.end()) continue;
    if (std::find(distinct.begin(), distinct.end(), style) == distinct.end()) distinct.push_back(style);
  }
  return distinct;
}

// The styles of one side that parts other than the measure's own write and
// the measure does not show (`shows`: whether it shows a style), each named
// once, for the first part that writes it: the host draws one barline
// across all the parts, the one the measure's own part writes, and takes no
// style from another. A repeat's own barline (a forward repeat's
// heavy-light, a repeat back's light-heavy) goes with its repeat: where the
// repeat is left out, its line says all.
template <typename Shows>
void NameLaterStyles(const MeasurePass& pass, const MeasurePlan& plan, bool left,
                     std::initializer_list<std::string_view> plain, Shows shows) {
  std::vector<std::string> named;
  for (std::size_t p = 0; p < pass.Marks.size(); ++p) {
    if (p == plan.giving || !pass.MarkParts->At(p, pass.MeasureNumber)) continue;
    const MeasureMarks& marks = MarksOf(pass, p);
    const RepeatMark* repeat = left ? ForwardRepeat(marks) : RightRepeat(marks);
    const bool back = repeat && repeat->direction == "backward";
    const std::string_view own = !repeat ? "" : left ? "heavy-light" : back ? "light-heavy" : "";
    for (const std::string& style : Distinct((left ? marks.left : marks.right).styles, plain)) {
      if (style == own || shows(style) || std::find(named.begin(), named.end(), style) != named.end()) continue;
      named.push_back(style);
      SkipMark(PlaceOf(pass, p, "bar-style"), "part " + std::to_string(pass.Part) + "'s " +
                                                  (left ? "left barline" : "barline") + " here is not " + style +
                                                  ", and the host draws one barline across all the parts");
    }
  }
}

// The jumps and targets of the measure the merge keeps, for the text
// repeats written after the last measure; the copies it leaves out are
// named.
void Jumps(MeasurePass& pass, const MeasurePlan& plan) {
  for (const JumpCopy& copy : plan.jumps) {
    if (copy.skipped) {
      Say({*copy.skipped});
      continue;
    }
    const MeasureMarks& marks = MarksOf(pass, copy.part);
    const JumpMark& jump = marks.jumps[copy.jump];
    JumpEntry& entry = pass.JumpTable.emplace_back();
    entry.Element = pass.Sounds[jump.sound];
    entry.Kind = jump.kind;
    entry.IsTarget = jump.kind == "segno" || jump.kind == "coda";
    entry.Text = jump.text;
    entry.Measure = pass.MeasureNumber;
    entry.PartNumber = std::to_string(pass.Marks[copy.part].part);
    entry.MeasureText = marks.number;
  }
}

// The forward repeat the merge holds: the measure's own, else a later
// part's. The measure's own left repeats count their times where they are
// its part's to hold.
void ForwardRepeatHere(MeasurePass& pass, const MeasurePlan& plan) {
  const HeldMark& held = plan.forward;
  const bool own = held.from == plan.giving;
  Say(held.before);
  if (own || plan.giving == pass.MarkParts->structure) {
    bool forward = false;
    for (const RepeatMark& repeat : MarksOf(pass, plan.giving).left.repeats) {
      if (repeat.direction == "forward" && !forward) {
        forward = true;
        AddBits(pass.Spec, MeasureSpec::kForwardRepeat);
      }
      RepeatTimes(pass, plan.giving, repeat, false);
      pass.Modified = true;
    }
  }
  if (held.from && !own) {
    AddBits(pass.Spec, MeasureSpec::kForwardRepeat);
    pass.Modified = true;
    RepeatTimes(pass, *held.from, *ForwardRepeat(MarksOf(pass, *held.from)), false);
  }
  Say(held.after);
}

// The host draws one barline between two measures. At a forward repeat
// each left style shows as the repeat's heavy-light (named where it is
// another); elsewhere the first style that is not the ordinary one is held
// and any other is left out.
void LeftStyles(MeasurePass& pass, const MeasurePlan& plan) {
  const bool forward = plan.forward.from.has_value();
  const std::initializer_list<std::string_view> plain = {"", "regular", "none"};
  const std::vector<std::string> styles = Distinct(MarksOf(pass, plan.giving).left.styles, plain);
  for (std::size_t i = 0; i < styles.size(); ++i) {
    if (forward || i == 0)
      LeftBarStyle(pass, PlaceOf(pass, plan.giving), styles[i], forward);
    else
      SkipMark(PlaceOf(pass, plan.giving, "bar-style"), "the measure's left barlines have two styles, " + styles[0] +
                                                            " and " + styles[i] +
                                                            ", and the host draws one barline between two measures");
  }
  std::optional<MeasureSpec> before;  // loaded once, for a later part's style alone
  NameLaterStyles(pass, plan, true, plain, [&](const std::string& style) {
    // A part that restates the measure's own style is silent, whatever the
    // host draws for it.
    if (std::find(styles.begin(), styles.end(), style) != styles.end()) return true;
    if (forward) return style == "heavy-light";
    if (!styles.empty()) return false;
    if (pass.MeasureNumber == 1 || BarStyleBits(style) == MeasureSpec::kBarNormal) return false;
    if (!before) before.emplace().Load(static_cast<std::int16_t>(pass.MeasureNumber - 1), 0);
    return BeforeEndsWith(pass, *before, BarStyleBits(style));
  });
}

// The ending that starts here; another program may write it in a left
// barline of its own beside the one of the repeat.
void EndingStartHere(MeasurePass& pass, const MeasurePlan& plan) {
  const HeldMark& held = plan.start;
  Say(held.before);
  if (held.from) {
    const MeasureMarks& from = MarksOf(pass, *held.from);
    const EndingMark* ending = EndingStarting(from);
    StartEnding(pass, *held.from, ending ? *ending : *FirstEnding(from, Side::Left));
  }
  Say(held.after);
}

// The right barline's repeat the merge holds: the measure's own, else a
// later part's. A repeat back in any of the side's barlines decides.
void RightRepeatHere(MeasurePass& pass, const MeasurePlan& plan) {
  if (!MarksOf(pass, plan.giving).right.written) pass.LastBarStyle.clear();
  const HeldMark& held = plan.repeat;
  Say(held.before);
  if (held.from) {
    const RepeatMark& repeat = *RightRepeat(MarksOf(pass, *held.from));
    if (repeat.direction == "backward") {
      AddBits(pass.Spec, MeasureSpec::kBackwardRepeat);
      pass.BackwardRepeatHere = true;
      pass.LastBarStyle = "light-heavy";
    }
    pass.RepeatTimes = RepeatTimes(pass, *held.from, repeat, pass.BackwardRepeatHere);
    pass.Modified = true;
  }
  Say(held.after);
}

// The right barline's style: the first that says more than the ordinary
// barline, where no repeat back draws its own; the host holds one, and
// another is left out.
void RightStyles(MeasurePass& pass, const MeasurePlan& plan) {
  const std::vector<std::string>& written = MarksOf(pass, plan.giving).right.styles;
  std::vector<std::string> styles = Distinct(written, {"regular"});
  if (!pass.BackwardRepeatHere && !written.empty()) {
    if (styles.empty()) styles.push_back(written.front());
    pass.LastBarStyle = styles.front();
    const auto kept = static_cast<std::uint16_t>(pass.Spec.Meflag() & ~MeasureSpec::kBarlineStyle);
    pass.Spec.Meflag(static_cast<std::int16_t>(kept | static_cast<std::uint16_t>(BarStyleBits(pass.LastBarStyle))));
    if (pass.LastBarStyle == "light-light") AddBits(pass.Spec, MeasureSpec::kDoubleBarline);
    pass.Modified = true;
    for (std::size_t i = 1; i < styles.size(); ++i)
      SkipMark(PlaceOf(pass, plan.giving, "bar-style"), "the measure's right barlines have two styles, " + styles[0] +
                                                            " and " + styles[i] +
                                                            ", and the host draws one barline between two measures");
  }
  // A part that restates the measure's own style is silent, also at a
  // repeat back, where the host draws the repeat's light-heavy barline.
  NameLaterStyles(pass, plan, false, {"", "regular"}, [&](const std::string& style) {
    if (std::find(styles.begin(), styles.end(), style) != styles.end()) return true;
    return pass.BackwardRepeatHere && style == "light-heavy";
  });
}

// The ending that ends here, and the repeat back's record: the host goes
// back at a repeat back and at an ending's stop. An ending stops where the
// part the merge takes it from writes a stop, or where a repeat back closes
// it and it writes no end. One that ends open at a repeat back keeps the
// repeat back and its count beside its open end; only in the measure where
// it starts, which the host marks as an ending's, is it a stop.
void EndingEndHere(MeasurePass& pass, const MeasurePlan& plan) {
  Say(plan.end.before);
  Say(plan.end.after);
  const EndingMark* ending = plan.end.from && !plan.closesEnding ? EndsHere(MarksOf(pass, *plan.end.from)) : nullptr;
  const bool startsHere = (pass.Spec.Meflag() & MeasureSpec::kRepeatRecords) != 0;
  if (ending && ending->type != "stop" && pass.BackwardRepeatHere && startsHere)
    HoldMark(PlaceOf(pass, *plan.end.from), "the " + EndName(*ending) +
                                                " shows as a stop: the host stops an ending of one measure at its "
                                                "repeat back");
  const bool stops = plan.closesEnding || (ending && (ending->type == "stop" || (pass.BackwardRepeatHere && startsHere)));
  if (stops) {
    AddBits(pass.Spec, MeasureSpec::kRepeatRecords);
    pass.Modified = true;
    // The repeat back that closes an ending keeps a count of passes its
    // barline asks for (verses 1 to 3 under one ending).
    if (pass.BackwardRepeatHere && pass.RepeatTimes > 2)
      WriteBackwardRepeat(pass, plan, pass.RepeatTimes, BackwardRepeat::kShowsCount);
    else
      WriteBackwardRepeat(pass, plan, 0, 0);
  } else if (pass.BackwardRepeatHere) {
    WriteBackwardRepeat(pass, plan, pass.RepeatTimes > 2 ? pass.RepeatTimes : std::int16_t{2},
                        BackwardRepeat::kShowsCount);
  }
}

}  // namespace

void PlanRepeats(MeasurePass& pass) {
  std::size_t structure = 0;
  pass.Marks.reserve(pass.JumpParts.size());
  for (const MeasurePass::JumpPart& part : pass.JumpParts) {
    PartMarks& read = pass.Marks.emplace_back();
    read.part = part.Number;
    if (part.Measures) {
      read.measures.reserve(part.Measures->size());
      for (const dom::Node& measure : *part.Measures)
        read.measures.push_back(ReadMarks(measure, static_cast<std::int32_t>(read.measures.size() + 1), pass.Sounds));
      continue;
    }
    structure = pass.Marks.size() - 1;
    const auto count = static_cast<std::size_t>(std::max(0L, pass.measures.length()));
    read.measures.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      read.measures.push_back(
          ReadMarks(pass.measures.item(static_cast<long>(i)), static_cast<std::int32_t>(i + 1), pass.Sounds));
  }
  pass.MarkParts.emplace(pass.Marks, structure);
  pass.Plan = MergeRepeats(*pass.MarkParts);
}

void BarlinesAndJumps(MeasurePass& pass) {
  const MeasurePlan& plan = pass.Plan.measures[static_cast<std::size_t>(pass.MeasureNumber - 1)];
  Jumps(pass, plan);
  ForwardRepeatHere(pass, plan);
  LeftStyles(pass, plan);
  EndingStartHere(pass, plan);
  RightRepeatHere(pass, plan);
  RightStyles(pass, plan);
  EndingEndHere(pass, plan);
}

void WriteTextRepeats(MeasurePass& pass) {
  std::vector<JumpEntry>& table = pass.JumpTable;
  for (JumpEntry& entry : table)
    if (entry.IsTarget) LoadTextRepeat(pass.run, entry, 0);

  // The targets of each kind and name, found once for all jumps: the first
  // in table order, which a jump names, and the first the host holds (a
  // target showing nothing is left out, and no place to go).
  struct Targets {
    const JumpEntry* first = nullptr;
    const JumpEntry* held = nullptr;
  };
  std::map<std::pair<std::string_view, std::string_view>, Targets> targets;
  for (const JumpEntry& target : table) {
    if (!target.IsTarget) continue;
    Targets& named = targets[{target.Kind, target.Text}];
    if (!named.first) named.first = &target;
    if (!named.held && target.Repnum != 0) named.held = &target;
  }

  // Where each jump goes: the target the host holds, or none (a D.C. or
  // Fine goes where its kind says).
  auto heldTarget = [&](const JumpEntry& entry) -> const Targets* {
    const auto found = targets.find({entry.Kind == "dalsegno" ? "segno" : "coda", entry.Text});
    return found == targets.end() ? nullptr : &found->second;
  };
  auto goes = [&](const JumpEntry& entry) {
    if (entry.Kind != "dalsegno" && entry.Kind != "tocoda") return true;
    const Targets* named = heldTarget(entry);
    return named && named->held;
  };
  // A jump with nowhere to go keeps the words it shows, where they stand,
  // unless another jump or target of its sound shows them (the table is in
  // measure order: its sound's others are among its measure's).
  std::vector<bool> wordsKept(table.size(), false);
  std::size_t measureFirst = 0;
  auto shownByItsSound = [&](std::size_t i) {
    for (std::size_t j = measureFirst; j < table.size() && table[j].Measure == table[i].Measure; ++j)
      if (j != i && table[j].Element == table[i].Element && (table[j].IsTarget || goes(table[j]) || wordsKept[j]))
        return true;
    return false;
  };

  for (std::size_t i = 0; i < table.size(); ++i) {
    JumpEntry& entry = table[i];
    if (i > 0 && table[i - 1].Measure != entry.Measure) measureFirst = i;
    if (entry.IsTarget) continue;
    if (entry.Kind != "dalsegno" && entry.Kind != "tocoda") {
      LoadTextRepeat(pass.run, entry, 0);
      continue;
    }
    const std::string_view targetKind = entry.Kind == "dalsegno" ? "segno" : "coda";
    const std::string name = std::string(targetKind) + " \"" + entry.Text + "\"";
    const Targets* named = heldTarget(entry);
    if (!named || !named->held) {
      const std::string why = named ? "the " + entry.Kind + "'s " + name + " is left out"
                                    : "the " + entry.Kind + " names no " + name + " of the score";
      wordsKept[i] = ShowsText(entry) && !shownByItsSound(i);
      // Words written after the measure's start stand at its end, where
      // the host's text repeats stand.
      const std::string words = !wordsKept[i]                 ? ""
                                : StandsAtMeasureStart(entry) ? ": its sound is left out, its words kept"
                                                              : ": its sound is left out, its words kept at the "
                                                                "measure's end";
      SkipMark({entry.PartNumber, entry.MeasureText, "sound", entry.Measure}, why + ", so it has nowhere to go" + words);
      if (wordsKept[i]) LoadJumpWords(pass.run, entry);
      continue;
    }
    // The jump is kept, going to the nearest target of its name the host holds.
    if (named->held != named->first)
      HoldMark({entry.PartNumber, entry.MeasureText, {}, entry.Measure},
               "the " + entry.Kind + "'s " + name + " of measure " + named->first->MeasureText +
                   " is left out; the jump goes to the " + name + " of measure " + named->held->MeasureText);
    LoadTextRepeat(pass.run, entry, named->held->Repnum);
  }
}

}  // namespace trelmont::importing
