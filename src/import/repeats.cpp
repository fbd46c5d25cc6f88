// Barlines, repeats, endings and sound jumps of the measure structure pass.
// Texts of the score are compared in code and never put into an XPath
// expression.
#include "records/repeats.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <cstddef>
#include <cstdint>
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
#include "records/answers.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

// The most passes an ending record counts (its 16-bit pass count).
constexpr std::int32_t kMaxEndingPasses = std::numeric_limits<std::int16_t>::max();

void AddBits(MeasureSpec& spec, std::int32_t bits) {
  spec.Meflag(static_cast<std::int16_t>(static_cast<std::uint16_t>(spec.Meflag()) | static_cast<std::uint32_t>(bits)));
}

using loading::Attribute;

// The passes an ending's number names ("1, 2", "1;2 3", "3."). A list that
// cannot be read has no passes.
struct PassList {
  std::vector<std::int16_t> passes;
  bool trailingPeriod = false;
};

PassList ReadPassList(std::string_view numberText, std::int16_t measure) {
  PassList list;
  std::string text = rt::trim(numberText, rt::kSpaces);
  if (!text.empty() && text.back() == '.') {
    list.trailingPeriod = true;
    text.pop_back();
  }
  auto add = [&](std::string_view token) {
    if (static_cast<std::int32_t>(list.passes.size()) >= kMaxEndingPasses) {
      throw rt::Error(Code(0x800402E7), std::string(kSource),
                      "The ending in measure " + std::to_string(measure) + " names more than " +
                          std::to_string(kMaxEndingPasses) + " passes");
    }
    list.passes.push_back(rt::toInt16(token));
  };
  while (!text.empty()) {
    if (rt::isNumeric(text)) {
      add(text);
      break;
    }
    const auto p = text.find_first_of(", ;");
    if (p == 0) {
      text.erase(0, 1);
      continue;
    }
    if (p == std::string::npos || !rt::isNumeric(std::string_view(text).substr(0, p))) {
      list.passes.clear();
      break;
    }
    add(std::string_view(text).substr(0, p));
    text.erase(0, p + 1);
  }
  return list;
}

// The marks of a measure's barlines on one side, in file order, and the
// part whose measure writes them. Another program may write one side's
// marks in several barlines (a forward repeat in one left barline, the
// ending that starts there in a second): the host holds one barline a side,
// so they are read together.
struct SideMarks {
  std::int16_t part = 0;
  dom::Node measure;
  dom::Node barline;  // the first barline of the side, null for none
  std::vector<dom::Node> repeats, styles, endings;
  // For a part other than the measure's own, the repeat structure of that
  // part over the measure, null for none.
  const MeasurePass::StructureSpan* span = nullptr;
};

// Whether the host takes a later part's repeats and endings at the measure:
// the structure they belong to overlaps none the host holds.
bool Taken(const SideMarks& side) { return side.span && side.span->Taken; }

// Where a log line about a side's marks stands: their part and measure.
MarkPlace PlaceOf(const MeasurePass& pass, const SideMarks& side, std::string element = {}) {
  return PlaceInPass(pass, side.part, side.measure, std::move(element));
}

// One part's measure at the current place, read in one walk over its
// children: its sounds in order (its own and its directions') and the
// marks of its barlines by side.
struct PartMeasure {
  SideMarks left, right;
  std::vector<dom::Node> sounds;
};

PartMeasure ReadMeasure(std::int16_t part, const dom::Node& measure) {
  PartMeasure read;
  read.left.part = read.right.part = part;
  read.left.measure = read.right.measure = measure;
  for (dom::Node c = measure.firstChild(); c; c = c.nextSibling()) {
    if (c.isElement("sound")) read.sounds.push_back(c);
    if (c.isElement("direction")) {
      for (dom::Node d = c.firstChild(); d; d = d.nextSibling())
        if (d.isElement("sound")) read.sounds.push_back(d);
    }
    if (!c.isElement("barline")) continue;
    // A barline that names no side is a right one.
    const std::string location = c.getAttribute("location").value_or("right");
    if (location != "left" && location != "right") continue;
    SideMarks& side = location == "left" ? read.left : read.right;
    if (!side.barline) side.barline = c;
    for (dom::Node b = c.firstChild(); b; b = b.nextSibling()) {
      if (model::isNamed(b, "repeat")) side.repeats.push_back(b);
      if (model::isNamed(b, "bar-style")) side.styles.push_back(b);
      if (model::isNamed(b, "ending")) side.endings.push_back(b);
    }
  }
  return read;
}

// A repeat or ending that a later part writes where the measure's own part
// writes none of its kind is the measure's: the host holds one set of
// repeats and endings for all the parts. The log names the part it comes
// from.
void TakenFrom(const MeasurePass& pass, const SideMarks& from, const std::string& mark, const std::string& kind) {
  HoldMark(PlaceOf(pass, from), "the " + mark + " is taken for every part: part " + std::to_string(pass.Part) +
                                    " writes no " + kind +
                                    " here, and the host holds one set of repeats and endings for all the parts");
}

// The first of a side's endings of this type, null for none.
const dom::Node* FirstEnding(const SideMarks& side, std::string_view type) {
  for (const dom::Node& ending : side.endings)
    if (Attribute(ending, "type") == type) return &ending;
  return nullptr;
}

// How a side's ending ends in its measure: its stop, else its open end
// (discontinue); null for neither.
const dom::Node* EndsHere(const SideMarks& side) {
  const dom::Node* stop = FirstEnding(side, "stop");
  return stop ? stop : FirstEnding(side, "discontinue");
}

// The repeat of a right side that decides: a repeat back in any of its
// barlines, else its first repeat; null for none.
const dom::Node* RightRepeat(const SideMarks& side) {
  for (const dom::Node& repeat : side.repeats)
    if (Attribute(repeat, "direction") == "backward") return &repeat;
  return side.repeats.empty() ? nullptr : &side.repeats.front();
}

// The first forward repeat of a left side, null for none.
const dom::Node* ForwardRepeat(const SideMarks& side) {
  for (const dom::Node& repeat : side.repeats)
    if (Attribute(repeat, "direction") == "forward") return &repeat;
  return nullptr;
}

// The names under which the parts' copies of a mark are compared, and the
// log names them: what a later part writes is the mark the host holds
// where its name is the same.
//
// A repeat and the passes it asks for ("repeat back of times 3"); a repeat
// back that names no count plays twice, as one of times 2 does.
std::string RepeatName(const dom::Node& repeat, bool backward) {
  std::string name = backward ? "repeat back" : "forward repeat";
  const std::optional<std::string> times = repeat.getAttribute("times");
  if (!times) return name;
  std::string count = rt::trim(*times, rt::kWhiteSpace);
  if (const std::optional<std::int32_t> value = rt::int32Of(count)) {
    if (backward && *value == 2) return name;
    count = std::to_string(*value);
  }
  return name + " of times " + count;
}

// An ending by its passes, whatever separates them ("1,2" and "1; 2" are
// the ending 1, 2); a closing period stays, as the ending shows it.
std::string EndingName(const dom::Node& ending) {
  const std::string number = Attribute(ending, "number");
  std::string name = "ending";
  const char* separator = " ";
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

// How an ending ends in a right barline: "end of the ending 1", or for one
// that ends open "open end of the ending 1".
std::string EndName(const dom::Node& ending) {
  return (Attribute(ending, "type") == "stop" ? "end of the " : "open end of the ") + EndingName(ending);
}

// A later part that writes a mark of a kind other than the one the host
// holds at the measure (`held`, which the part `giver` writes) loses it:
// the log names the first such part, once a measure and kind. A later part
// that restates the mark, as most scores do in every part, is silent.
// `nameOf`: the name of a side's mark of the kind, "" where it writes none.
template <typename NameOf>
void NameOthers(const MeasurePass& pass, const std::vector<PartMeasure>& later, bool left, std::int16_t giver,
                const std::string& held, const std::string& element, NameOf nameOf) {
  for (const PartMeasure& part : later) {
    const SideMarks& side = left ? part.left : part.right;
    if (side.part == giver) continue;
    const std::string name = nameOf(side);
    if (name.empty() || name == held) continue;
    SkipMark(PlaceOf(pass, side, element), "the " + name + " differs from part " + std::to_string(giver) + "'s " +
                                               held +
                                               " here, and the host holds one set of repeats and endings for all the "
                                               "parts");
    return;
  }
}

std::string MeasuresText(const std::string& first, const std::string& last) {
  return first == last ? "measure " + first : "measures " + first + " to " + last;
}

// A later part's mark of a kind the host holds none of at the measure, left
// out because the structure it belongs to overlaps one the host holds (the
// measure's own part decides where the score repeats): the log names the
// first such part, once a measure and kind, and both structures.
template <typename NameOf>
void NameOverlapping(const MeasurePass& pass, const std::vector<PartMeasure>& later, bool left,
                     const std::string& element, NameOf nameOf) {
  for (const PartMeasure& part : later) {
    const SideMarks& side = left ? part.left : part.right;
    if (!side.span || side.span->Taken) continue;
    const std::string name = nameOf(side);
    if (name.empty()) continue;
    const MeasurePass::StructureSpan& span = *side.span;
    SkipMark(PlaceOf(pass, side, element),
             "the " + name + " belongs to this part's repeats and endings over " +
                 MeasuresText(span.FirstText, span.LastText) + ", which overlap part " +
                 std::to_string(span.OverPart) + "'s over " + MeasuresText(span.OverFirst, span.OverLast) +
                 ", and the host holds one set of repeats and endings for all the parts");
    return;
  }
}

// The first ending of `measure`'s barlines of this type whose number is
// `number` exactly.
bool HasEnding(const dom::Node& measure, std::string_view type, const std::string& number) {
  for (const dom::Node& ending : measure.selectNodes("barline/ending"))
    if (Attribute(ending, "type") == type && ending.getAttribute("number") == number) return true;
  return false;
}

// Where the ending that starts in the current measure of `from`'s part
// ends: the first measure after it, or 0 when it ends in its own measure
// open or no end is found before its part ends. An ending that ends open
// in a later measure (discontinue) keeps its length as one that stops
// there. The search goes on however long the ending is (a second ending of
// 24 measures), and stops at the next ending's start, which no ending
// reaches past: each measure is searched for one ending at most. Past the
// last measure of the part giving the records it goes on in the measures
// of the longer part that give them there (an ending the shorter part
// starts and the longer one ends); a later part's ending ends in its own
// part. `last`: the measure it ends in, where it ends in one.
std::int32_t EndingEnd(const MeasurePass& pass, const SideMarks& from, const std::string& number, dom::Node& last) {
  const std::int32_t m = pass.MeasureNumber;
  last = from.measure;
  if (HasEnding(from.measure, "stop", number)) return m + 1;
  if (HasEnding(from.measure, "discontinue", number)) return 0;
  const bool own = from.measure == pass.Measure;
  dom::Node next = from.measure;
  for (std::int32_t k = 1;; ++k) {
    next = model::nextElement(next, "measure");
    if (!next) {
      if (!own) return 0;
      const auto index = static_cast<std::size_t>(m - 1 + k);
      const MeasurePass::JumpPart* longer = pass.FirstReaching(index);
      if (!longer) return 0;
      next = (*longer->Measures)[index];
    }
    // The first of the measure's endings that ends this one decides.
    for (const dom::Node& ending : next.selectNodes("barline/ending")) {
      const std::string type = Attribute(ending, "type");
      const bool same = ending.getAttribute("number") == number;
      if ((type == "stop" || type == "discontinue") && same) {
        last = next;
        return m + k + 1;
      }
      if (type == "start") {
        last = next;
        return m + k;
      }
    }
  }
}

// The text an ending shows in place of its passes, "" for none: the
// ending's own text ("1. and 2."), else its number where the number has a
// closing period or names no passes the record holds. An ending of no
// passes keeps its number as its text, so that the number comes back; its
// own text, where it says more, is named in the log.
std::string EndingText(const MeasurePass& pass, const SideMarks& from, const dom::Node& ending,
                       const std::string& number, bool trailingPeriod, std::int16_t passes) {
  const std::string own = rt::trim(ending.text(), rt::kWhiteSpace);
  if (passes == 0) {
    if (!own.empty() && own != rt::trim(number, rt::kWhiteSpace))
      HoldMark(PlaceOf(pass, from), "the ending " + number + " shows its number, not its text \"" + own +
                                        "\": the host keeps one text for an ending of no passes it can hold");
    return number;
  }
  if (!own.empty()) return own;
  return trailingPeriod ? number : std::string();
}

// The ending of `from`'s left barlines that starts in the current measure.
void StartEnding(MeasurePass& pass, const SideMarks& from, const dom::Node& ending) {
  const std::optional<std::string> read = ending.getAttribute("number");
  if (!read) rt::raiseRuntime(rt::err::InvalidCall, "ending without number");
  const std::string& number = *read;
  const PassList list = ReadPassList(number, pass.MeasureNumber);
  if (Attribute(ending, "type") != "start") return;

  AddBits(pass.Spec, MeasureSpec::kRepeatRecords);
  auto count = static_cast<std::int16_t>(list.passes.size());
  EndingRepeat record;
  record.Create(pass.MeasureNumber, 0);
  record.NumTotalPasses(count);
  for (std::int16_t i = 1; i <= count; ++i) record.MultiTotalPasses(i, list.passes[static_cast<std::size_t>(i - 1)]);
  record.Flag(EndingRepeat::kPassesWritten);
  record.Textpos(pass.EndingTextpos);
  record.Textline(pass.EndingTextline);
  dom::Node last;
  std::int32_t end = EndingEnd(pass, from, number, last);
  if (end > kLastHostMeasure) {
    // It ends in the host's last measure, after which no measure is
    // numbered: the record names that measure, which a repeat back there
    // closes as its stop; one that ends open there ends open a measure early.
    end = kLastHostMeasure;
    if (!HasEnding(last, "stop", number))
      HoldMark(PlaceOf(pass, from), "the ending " + number +
                                        " ends open in measure 32,766 rather than 32,767: no measure follows the "
                                        "host's last");
  }
  if (end != 0) record.Nextend(static_cast<std::int16_t>(end));
  pass.EndingPart = from.part;
  pass.EndingUntil = end != 0 ? end : std::int32_t{pass.MeasureNumber} + 1;
  if (record.Nextend() == 0 && count >= 2) {
    // An ending of several passes needs its end; without one it shows its
    // number as text instead.
    record.Flag(0);
    record.MultiTotalPasses(1, 0);
    count = 0;
    record.NumTotalPasses(0);
  } else if (count > 1) {
    record.Flag(static_cast<std::int16_t>(record.Flag() | EndingRepeat::kSeveralPasses));
  }
  record.Save();
  if (const std::string text = EndingText(pass, from, ending, number, list.trailingPeriod, count); !text.empty()) {
    loading::NoteReplacedCharacters(PlaceOf(pass, from), "ending", text);
    EndingRepeatText shown;
    shown.Create(pass.MeasureNumber, 0);
    shown.Text(text);
    shown.Save();
  }
  pass.Modified = true;
}

void WriteBackwardRepeat(MeasurePass& pass, std::int16_t actuate, std::int16_t flag) {
  BackwardRepeat record;
  record.Create(pass.MeasureNumber, -1);
  record.Actuate(actuate);
  record.Target(pass.RepeatStart);
  record.Flag(flag);
  record.Save();
}

// The passes a repeat's `times` asks for, as the host's repeat back counts
// them (0: none asked). A count past what the host holds is said in the log:
// a repeat back plays at least twice, and no other repeat counts passes.
std::int16_t RepeatTimes(const MeasurePass& pass, const SideMarks& from, const dom::Node& repeat, bool backward) {
  const std::optional<std::string> times = repeat.getAttribute("times");
  if (!times) return 0;
  const std::optional<std::int16_t> count = MarkNumber(*times, PlaceOf(pass, from, "times"), "the repeat's times");
  if (!count) return 0;
  if (!backward) {
    SkipMark(PlaceOf(pass, from, "times"), "the host counts passes only at a repeat back on a right barline");
    return 0;
  }
  if (*count < 2)
    HoldMark(PlaceOf(pass, from), "the repeat back of times " + std::to_string(*count) +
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
void LeftBarStyle(MeasurePass& pass, const SideMarks& from, const std::string& style, bool forward) {
  if (forward) {
    if (style != "heavy-light")
      HoldMark(PlaceOf(pass, from),
               "the left barline's style " + style + " shows as the forward repeat's own heavy-light barline");
    return;
  }
  const std::int16_t bits = BarStyleBits(style);
  if (bits == MeasureSpec::kBarNormal) {
    SkipMark(PlaceOf(pass, from, "bar-style"), "the host has no barline of style " + style);
    return;
  }
  if (pass.MeasureNumber == 1) {
    SkipMark(PlaceOf(pass, from, "bar-style"),
             "the host draws the barline between two measures, and no measure comes before the first");
    return;
  }
  MeasureSpec before;
  before.Load(static_cast<std::int16_t>(pass.MeasureNumber - 1), 0);
  if (BeforeEndsWith(pass, before, bits)) return;  // the measure before ends with it already
  const std::int16_t held = static_cast<std::int16_t>(before.Meflag() & MeasureSpec::kBarlineStyle);
  if (held != MeasureSpec::kBarNormal || (before.Meflag() & MeasureSpec::kBackwardRepeat) != 0) {
    SkipMark(PlaceOf(pass, from, "bar-style"),
             "the measure before ends with a barline of its own, and the host draws one barline between two measures");
    return;
  }
  const auto kept = static_cast<std::uint16_t>(before.Meflag() & ~MeasureSpec::kBarlineStyle);
  before.Meflag(static_cast<std::int16_t>(kept | static_cast<std::uint16_t>(bits)));
  if (style == "light-light") AddBits(before, MeasureSpec::kDoubleBarline);
  before.Save();
  HoldMark(PlaceOf(pass, from),
           "the left barline's style " + style + " is held as the right barline of the measure before");
}

std::string StyleOf(const dom::Node& style) { return rt::trim(style.text(), rt::kWhiteSpace); }

// The styles of `styles` once each, in order, without those of `plain`.
std::vector<std::string> Distinct(const std::vector<dom::Node>& styles, std::initializer_list<std::string_view> plain) {
  std::vector<std::string> distinct;
  for (const dom::Node& style : styles) {
    std::string text = StyleOf(style);
    if (std::find(plain.begin(), plain.end(), text) != plain.end()) continue;
    if (std::find(distinct.begin(), distinct.end(), text) == distinct.end()) distinct.push_back(std::move(text));
  }
  return distinct;
}

// The styles of one side that later parts write and the measure does not
// show (`shows`: whether it shows a style), each named once, for the first
// part that writes it: the host draws one barline across all the parts,
// the one the measure's own part writes, and takes no style from another.
template <typename Shows>
void NameLaterStyles(const MeasurePass& pass, const std::vector<PartMeasure>& later, bool left,
                     std::initializer_list<std::string_view> plain, Shows shows) {
  std::vector<std::string> named;
  for (const PartMeasure& part : later) {
    const SideMarks& side = left ? part.left : part.right;
    for (const std::string& style : Distinct(side.styles, plain)) {
      if (shows(style) || std::find(named.begin(), named.end(), style) != named.end()) continue;
      named.push_back(style);
      SkipMark(PlaceOf(pass, side, "bar-style"), "part " + std::to_string(pass.Part) + "'s " +
                                                     (left ? "left barline" : "barline") + " here is not " + style +
                                                     ", and the host draws one barline across all the parts");
    }
  }
}

// The ending that starts among `side`'s endings, else the first of them;
// null where it has none. A second ending starting beside it is left out.
const dom::Node* EndingStarting(const MeasurePass& pass, const SideMarks& side) {
  const dom::Node* starts = nullptr;
  for (const dom::Node& ending : side.endings) {
    if (Attribute(ending, "type") != "start") continue;
    if (!starts) {
      starts = &ending;
      continue;
    }
    SkipMark(PlaceOf(pass, side, "ending"),
             "the ending " + Attribute(ending, "number") + " starts beside the ending " +
                 Attribute(*starts, "number") + ", and the host holds one ending a measure");
  }
  return starts ? starts : side.endings.empty() ? nullptr : &side.endings.front();
}

void LeftBarline(MeasurePass& pass, const SideMarks& own, const std::vector<PartMeasure>& later) {
  // The forward repeat the host holds and the part that gives it: the
  // measure's own, else the first a later part writes.
  const dom::Node* forward = nullptr;
  std::int16_t giver = own.part;
  for (const dom::Node& repeat : own.repeats) {
    if (Attribute(repeat, "direction") == "forward" && !forward) {
      forward = &repeat;
      AddBits(pass.Spec, MeasureSpec::kForwardRepeat);
      pass.RepeatStart = pass.MeasureNumber;
    }
    RepeatTimes(pass, own, repeat, false);
    pass.Modified = true;
  }
  for (std::size_t p = 0; !forward && p < later.size(); ++p) {
    const SideMarks& side = later[p].left;
    forward = Taken(side) ? ForwardRepeat(side) : nullptr;
    if (!forward) continue;
    giver = side.part;
    AddBits(pass.Spec, MeasureSpec::kForwardRepeat);
    pass.RepeatStart = pass.MeasureNumber;
    pass.Modified = true;
    TakenFrom(pass, side, "forward repeat", "forward repeat");
    RepeatTimes(pass, side, *forward, false);
  }
  const auto forwardName = [](const SideMarks& side) {
    const dom::Node* repeat = ForwardRepeat(side);
    return repeat ? RepeatName(*repeat, false) : std::string();
  };
  if (forward)
    NameOthers(pass, later, true, giver, RepeatName(*forward, false), "repeat", forwardName);
  else
    NameOverlapping(pass, later, true, "repeat", forwardName);
  // The host draws one barline between two measures. At a forward repeat
  // each style shows as the repeat's heavy-light (named where it is another);
  // elsewhere the first style that is not the ordinary one is held and any
  // other is left out.
  const std::initializer_list<std::string_view> plain = {"", "regular", "none"};
  const std::vector<std::string> styles = Distinct(own.styles, plain);
  for (std::size_t i = 0; i < styles.size(); ++i) {
    if (forward || i == 0)
      LeftBarStyle(pass, own, styles[i], forward != nullptr);
    else
      SkipMark(PlaceOf(pass, own, "bar-style"), "the measure's left barlines have two styles, " + styles[0] +
                                                    " and " + styles[i] +
                                                    ", and the host draws one barline between two measures");
  }
  std::optional<MeasureSpec> before;  // loaded once, for a later part's style alone
  NameLaterStyles(pass, later, true, plain, [&](const std::string& style) {
    // A part that restates the measure's own style is silent, whatever the
    // host draws for it.
    if (std::find(styles.begin(), styles.end(), style) != styles.end()) return true;
    if (forward) return style == "heavy-light";
    if (!styles.empty()) return false;
    if (pass.MeasureNumber == 1 || BarStyleBits(style) == MeasureSpec::kBarNormal) return false;
    if (!before) before.emplace().Load(static_cast<std::int16_t>(pass.MeasureNumber - 1), 0);
    return BeforeEndsWith(pass, *before, BarStyleBits(style));
  });

  // The ending that starts here; another program may write it in a left
  // barline of its own beside the one of the repeat. Where the measure's
  // own part starts none, the ending of a later part whose structure the
  // host takes starts here unless an ending is still open (the host holds
  // one at a time). A later part that starts another ending where the
  // measure's ending starts is named, and so is one whose structure the
  // host does not take.
  auto nameOtherEndings = [&](const SideMarks& from, const dom::Node& ending) {
    if (Attribute(ending, "type") != "start") return;
    NameOthers(pass, later, true, from.part, EndingName(ending), "ending", [](const SideMarks& side) {
      const dom::Node* start = FirstEnding(side, "start");
      return start ? EndingName(*start) : std::string();
    });
  };
  if (const dom::Node* ending = EndingStarting(pass, own)) {
    StartEnding(pass, own, *ending);
    nameOtherEndings(own, *ending);
    return;
  }
  const SideMarks* from = nullptr;
  const dom::Node* starting = nullptr;
  for (const PartMeasure& part : later) {
    const dom::Node* ending = EndingStarting(pass, part.left);
    if (!ending || Attribute(*ending, "type") != "start") continue;
    if (!from || (Taken(part.left) && !Taken(*from))) {
      from = &part.left;
      starting = ending;
    }
    if (Taken(*from)) break;
  }
  if (!from) return;
  const std::string number = Attribute(*starting, "number");
  if (pass.MeasureNumber < pass.EndingUntil) {
    SkipMark(PlaceOf(pass, *from, "ending"),
             "the ending " + number + " starts before part " + std::to_string(pass.EndingPart) +
                 "'s ending over the measure ends, and the host holds one ending at a time");
  } else if (!Taken(*from)) {
    NameOverlapping(pass, later, true, "ending", [&](const SideMarks& side) {
      return &side == from ? EndingName(*starting) : std::string();
    });
  } else {
    TakenFrom(pass, *from, "ending " + number, "ending");
    StartEnding(pass, *from, *starting);
    nameOtherEndings(*from, *starting);
  }
}

void RightBarline(MeasurePass& pass, const SideMarks& own, const std::vector<PartMeasure>& later) {
  if (!own.barline) pass.LastBarStyle.clear();
  const auto rightRepeatName = [](const SideMarks& side) {
    const dom::Node* r = RightRepeat(side);
    return r ? RepeatName(*r, Attribute(*r, "direction") == "backward") : std::string();
  };
  // The measure's own repeat, else the first a later part writes. A repeat
  // back in any of the side's barlines decides.
  const SideMarks* from = own.repeats.empty() ? nullptr : &own;
  for (const PartMeasure& part : later)
    if (!from && !part.right.repeats.empty() && Taken(part.right)) from = &part.right;
  if (from) {
    const dom::Node* repeat = RightRepeat(*from);
    const bool backward = Attribute(*repeat, "direction") == "backward";
    if (backward) {
      AddBits(pass.Spec, MeasureSpec::kBackwardRepeat);
      pass.BackwardRepeatHere = true;
      pass.LastBarStyle = "light-heavy";
    } else if (pass.MeasureNumber < kLastHostMeasure) {
      // No measure follows the host's last to repeat from.
      pass.RepeatStart = static_cast<std::int16_t>(pass.MeasureNumber + 1);
    }
    if (from != &own)
      TakenFrom(pass, *from, RepeatName(*repeat, backward), backward ? "repeat back" : "repeat");
    pass.RepeatTimes = RepeatTimes(pass, *from, *repeat, pass.BackwardRepeatHere);
    pass.Modified = true;
    NameOthers(pass, later, false, from->part, RepeatName(*repeat, backward), "repeat", rightRepeatName);
  } else {
    NameOverlapping(pass, later, false, "repeat", rightRepeatName);
  }
  std::vector<std::string> styles = Distinct(own.styles, {"regular"});
  if (!pass.BackwardRepeatHere && !own.styles.empty()) {
    // The first style that says more than the ordinary barline; the host
    // holds one, and another is left out.
    if (styles.empty()) styles.push_back(StyleOf(own.styles.front()));
    pass.LastBarStyle = styles.front();
    const auto kept = static_cast<std::uint16_t>(pass.Spec.Meflag() & ~MeasureSpec::kBarlineStyle);
    pass.Spec.Meflag(static_cast<std::int16_t>(kept | static_cast<std::uint16_t>(BarStyleBits(pass.LastBarStyle))));
    if (pass.LastBarStyle == "light-light") AddBits(pass.Spec, MeasureSpec::kDoubleBarline);
    pass.Modified = true;
    for (std::size_t i = 1; i < styles.size(); ++i)
      SkipMark(PlaceOf(pass, own, "bar-style"), "the measure's right barlines have two styles, " + styles[0] +
                                                    " and " + styles[i] +
                                                    ", and the host draws one barline between two measures");
  }
  // A part that restates the measure's own style is silent, also at a
  // repeat back, where the host draws the repeat's light-heavy barline.
  NameLaterStyles(pass, later, false, {"", "regular"}, [&](const std::string& style) {
    if (std::find(styles.begin(), styles.end(), style) != styles.end()) return true;
    return pass.BackwardRepeatHere && style == "light-heavy";
  });

  // The ending that ends here: a stop where any right barline has one. A
  // later part's ending ends here only where it is the one that part
  // started, so that an ending pairs with its own end.
  const SideMarks* closing = own.endings.empty() ? nullptr : &own;
  for (const PartMeasure& part : later)
    if (!closing && !part.right.endings.empty() && pass.EndingPart == part.right.part &&
        pass.EndingUntil == std::int32_t{pass.MeasureNumber} + 1)
      closing = &part.right;
  // A later part's end of an ending that is not the one over the measure
  // is named once a measure.
  for (std::size_t p = 0; !closing && p < later.size(); ++p) {
    const SideMarks& side = later[p].right;
    const dom::Node* ends = EndsHere(side);
    if (!ends) continue;
    SkipMark(PlaceOf(pass, side, "ending"), "the ending " + Attribute(*ends, "number") +
                                                " ends here in this part, but part " + std::to_string(pass.Part) +
                                                " ends none here, and the host holds one set of endings for all the "
                                                "parts");
    break;
  }
  // A later part that ends the same ending otherwise (open where it stops,
  // or the reverse) is named; one that ends another ending was named where
  // that ending starts.
  if (const dom::Node* held = closing ? EndsHere(*closing) : nullptr)
    NameOthers(pass, later, false, closing->part, EndName(*held), "ending", [&](const SideMarks& side) {
      const dom::Node* ends = EndsHere(side);
      return ends && EndingName(*ends) == EndingName(*held) ? EndName(*ends) : std::string();
    });
  const dom::Node* ending = closing ? FirstEnding(*closing, "stop") : nullptr;
  if (closing && !ending) ending = &closing->endings.front();
  if (!ending) {
    if (pass.BackwardRepeatHere)
      WriteBackwardRepeat(pass, pass.RepeatTimes > 2 ? pass.RepeatTimes : std::int16_t{2}, BackwardRepeat::kShowsCount);
  } else if (Attribute(*ending, "type") == "stop") {
    AddBits(pass.Spec, MeasureSpec::kRepeatRecords);
    pass.Modified = true;
    // The repeat back that closes an ending keeps a count of passes its
    // barline asks for (verses 1 to 3 under one ending).
    if (pass.BackwardRepeatHere && pass.RepeatTimes > 2)
      WriteBackwardRepeat(pass, pass.RepeatTimes, BackwardRepeat::kShowsCount);
    else
      WriteBackwardRepeat(pass, 0, 0);
  } else if (pass.BackwardRepeatHere && pass.RepeatTimes > 2) {
    SkipMark(PlaceOf(pass, *from, "times"),
             "the host keeps no repeat back, and so no count of passes, where the barline's ending does not stop");
  }
}

// The measures one part's repeat structures lie over, in measure order, as
// the pass reads its marks (`measureAt`: the part's measure at a place from
// 0, null past its last); `onSound` hears each of its sounds with the place
// of its measure (from 1). A repeat back lies over the measures it repeats,
// from the part's last forward repeat; an ending from its start to where it
// ends, and one that stops over the measures its repeat back goes over; a
// mark that is neither over its own measure, and a forward repeat that
// nothing closes is lone. An ending goes with the structure that ends right
// before it (the second ending after the first), and structures that share
// a measure are one.
template <typename MeasureAt, typename OnSound>
std::vector<MeasurePass::StructureSpan> PartSpans(MeasureAt measureAt, OnSound onSound) {
  std::vector<MeasurePass::StructureSpan> spans;
  // Every span added ends at or after the last one: it takes in those it
  // overlaps (or, for an ending, the one right before it).
  std::int32_t m = 1;
  auto add = [&](std::int32_t first, std::int32_t last, bool withBefore, bool lone = false) {
    std::int32_t mark = m;  // every span is added for a mark of the current measure
    while (!spans.empty() && spans.back().Last >= first - (withBefore ? 1 : 0)) {
      first = std::min(first, spans.back().First);
      last = std::max(last, spans.back().Last);
      mark = std::min(mark, spans.back().FirstMark);
      lone = lone && spans.back().Lone;
      spans.pop_back();
    }
    MeasurePass::StructureSpan& span = spans.emplace_back();
    span.First = first;
    span.Last = last;
    span.FirstMark = mark;
    span.Lone = lone;
  };
  std::int32_t repeatStart = 1;
  struct Open {
    std::int32_t first;
    std::string number;
  };
  std::optional<Open> open;
  for (dom::Node measure = measureAt(0); measure; measure = measureAt(static_cast<std::size_t>(m)), ++m) {
    const PartMeasure read = ReadMeasure(0, measure);
    for (const dom::Node& sound : read.sounds) onSound(m, measure, sound);
    // The next ending's start ends the open one in the measure before.
    auto startsHere = [&] {
      if (!open || open->first >= m) return;
      add(open->first, m - 1, false);
      open.reset();
    };
    auto ends = [&](const dom::Node& ending, const std::string& type) {
      if (!open || Attribute(ending, "number") != open->number || (type != "stop" && type != "discontinue"))
        return false;
      add(type == "stop" ? std::min(open->first, repeatStart) : open->first, m, false);
      open.reset();
      return true;
    };
    for (const dom::Node& ending : read.left.endings) {
      const std::string type = Attribute(ending, "type");
      if (type == "start") {
        startsHere();
        if (!open) {
          open = Open{m, Attribute(ending, "number")};
          add(m, m, true);
          continue;
        }
      } else if (ends(ending, type)) {
        continue;
      }
      add(m, m, false);
    }
    for (const dom::Node& repeat : read.left.repeats) {
      const bool forward = Attribute(repeat, "direction") == "forward";
      if (forward) repeatStart = m;
      // Lone until a repeat back (or an ending's stop) takes it in.
      add(m, m, false, forward);
    }
    for (const dom::Node& ending : read.right.endings) {
      const std::string type = Attribute(ending, "type");
      if (type == "start") startsHere();
      if (!ends(ending, type)) add(m, m, false);
    }
    if (const dom::Node* repeat = RightRepeat(read.right)) {
      if (Attribute(*repeat, "direction") == "backward") {
        add(repeatStart, m, false);
      } else {
        repeatStart = m + 1;
        add(m, m, false);
      }
    }
  }
  for (MeasurePass::StructureSpan& span : spans) {
    auto text = [&](std::int32_t at) {
      return measureAt(static_cast<std::size_t>(at - 1)).getAttribute("number").value_or(std::to_string(at));
    };
    span.FirstText = text(span.First);
    span.LastText = text(span.Last);
  }
  return spans;
}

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

}  // namespace

void BarlinesAndJumps(MeasurePass& pass) {
  const auto index = static_cast<std::size_t>(pass.MeasureNumber - 1);
  // Each part's measure here, read once: the measure's own (which gives the
  // record) and the later parts' in part order.
  PartMeasure own;
  std::vector<PartMeasure> later;
  later.reserve(pass.JumpParts.size());
  // The same jump written in several parts is one jump of the score: the
  // first copy, unless it shows nothing and a later one shows (a part may
  // carry the sound alone where another shows the sign). The copies of this
  // measure by kind and name, and whether the part the jump is taken from
  // writes one of them; where it writes none, another part's copy is left
  // out.
  struct Copies {
    JumpEntry kept;
    bool owners = false;
    std::int16_t part = 0;  // the first part that writes one
    dom::Node measure;      // its measure
  };
  std::map<std::pair<std::string, std::string>, Copies> copies;
  std::vector<std::map<std::pair<std::string, std::string>, Copies>::iterator> order;
  for (MeasurePass::JumpPart& part : pass.JumpParts) {
    const dom::Node measure = pass.MeasureOf(part, index);
    if (!measure) continue;
    PartMeasure& read = measure == pass.Measure ? own : later.emplace_back();
    read = ReadMeasure(part.Number, measure);
    if (&read != &own) {
      // The part's structures are in measure order, and so are the measures.
      while (part.NextSpan < part.Spans.size() && part.Spans[part.NextSpan].Last < pass.MeasureNumber)
        ++part.NextSpan;
      if (part.NextSpan < part.Spans.size() && part.Spans[part.NextSpan].First <= pass.MeasureNumber)
        read.left.span = read.right.span = &part.Spans[part.NextSpan];
    }
    for (const dom::Node& sound : read.sounds) {
      JumpsOf(sound, [&](std::string_view kind, const std::string& text) {
        JumpEntry entry;
        entry.Element = sound;
        entry.Kind = std::string(kind);
        entry.IsTarget = kind == "segno" || kind == "coda";
        entry.Text = text;
        entry.Measure = pass.MeasureNumber;
        entry.PartNumber = std::to_string(part.Number);
        entry.MeasureText = measure.getAttribute("number").value_or(std::to_string(pass.MeasureNumber));
        const auto [copy, first] = copies.try_emplace({entry.Kind, text});
        Copies& c = copy->second;
        const auto owner = pass.JumpOwners.find(copy->first);
        c.owners = c.owners || owner == pass.JumpOwners.end() || owner->second.Part == part.Number;
        if (first) {
          order.push_back(copy);
          c.part = part.Number;
          c.measure = measure;
          c.kept = std::move(entry);
        } else if (!ShowsText(c.kept) && ShowsText(entry)) {
          c.kept = std::move(entry);
        }
      });
    }
  }
  for (const auto& copy : order) {
    Copies& c = copy->second;
    if (c.owners) {
      pass.JumpTable.push_back(std::move(c.kept));
      continue;
    }
    const auto& [kind, text] = copy->first;
    const MeasurePass::JumpOwner& owner = pass.JumpOwners.at(copy->first);
    SkipMark(PlaceInPass(pass, c.part, c.measure, "sound"),
             "part " + std::to_string(owner.Part) + " writes the " + kind +
                 (text.empty() ? std::string() : " \"" + text + "\"") + " (first at its measure " +
                 owner.MeasureText + ") and none here, and the host holds one set of jumps for all the parts");
  }
  LeftBarline(pass, own.left, later);
  RightBarline(pass, own.right, later);
}

void StructureSpans(MeasurePass& pass) {
  using Span = MeasurePass::StructureSpan;
  // The structures the host holds, by first measure; they share no measure.
  struct Held {
    std::int32_t last;
    std::int16_t part;
    std::string firstText, lastText;
  };
  std::map<std::int32_t, Held> held;
  // The forward repeats of the measures' own part that nothing closes: a
  // repeat back another part writes after one goes back to it, so a
  // structure that starts before one and reaches it is not taken.
  std::map<std::int32_t, Held> lone;
  // The measures that give the records: the structure part's, then past its
  // last the longer parts'. A span of them is the part's whose measure
  // writes its first mark: a longer part's own span past the structure
  // part's last (an ending it starts before and ends there) is no other
  // part's.
  const auto own = static_cast<std::size_t>(std::max(0L, pass.measures.length()));
  auto giving = [&](std::size_t i) -> std::pair<dom::Node, std::int16_t> {
    if (i < own) return {pass.measures.item(static_cast<long>(i)), pass.Part};
    const MeasurePass::JumpPart* longer = pass.FirstReaching(i);
    if (!longer) return {};
    return {(*longer->Measures)[i], longer->Number};
  };
  // The part each jump is taken from: the measures' own part first, then
  // the others in part order.
  auto owns = [&pass](std::int16_t part, std::int32_t at, const dom::Node& measure, const dom::Node& sound) {
    JumpsOf(sound, [&](std::string_view kind, const std::string& text) {
      pass.JumpOwners.try_emplace(
          {std::string(kind), text},
          MeasurePass::JumpOwner{part, measure.getAttribute("number").value_or(std::to_string(at))});
    });
  };
  for (Span& span : PartSpans([&](std::size_t i) { return giving(i).first; },
                              [&](std::int32_t at, const dom::Node& measure, const dom::Node& sound) {
                                owns(giving(static_cast<std::size_t>(at - 1)).second, at, measure, sound);
                              }))
    (span.Lone ? lone : held)
        .emplace(span.First, Held{span.Last, giving(static_cast<std::size_t>(span.FirstMark - 1)).second,
                                  std::move(span.FirstText), std::move(span.LastText)});

  // The first structure held over a span's measures that another part
  // writes, null for none. The held ones end in order as they start, so the
  // walk back from the first that starts after the span meets exactly those
  // over it; `first` is left at the first of them.
  auto heldOver = [&](const Span& span, std::int16_t part, std::map<std::int32_t, Held>::iterator& first) {
    first = held.upper_bound(span.Last);
    const Held* over = nullptr;
    while (first != held.begin() && std::prev(first)->second.last >= span.First) {
      --first;
      if (first->second.part != part) over = &first->second;
    }
    return over;
  };
  auto notTaken = [](Span& span, const Held& over) {
    span.OverPart = over.part;
    span.OverFirst = over.firstText;
    span.OverLast = over.lastText;
  };
  // Each other part in order: a structure of its own is taken where it lies
  // over none held so far (the part itself gives those past the structure
  // part's last) and reaches no lone forward repeat past its first measure,
  // and is then held.
  for (MeasurePass::JumpPart& part : pass.JumpParts) {
    if (!part.Measures) continue;
    const std::vector<dom::Node>& measures = *part.Measures;
    part.Spans = PartSpans([&](std::size_t i) { return i < measures.size() ? measures[i] : dom::Node(); },
                           [&](std::int32_t at, const dom::Node& measure, const dom::Node& sound) {
                             owns(part.Number, at, measure, sound);
                           });
    for (Span& span : part.Spans) {
      if (span.Lone) continue;
      auto first = held.end();
      if (const Held* over = heldOver(span, part.Number, first)) {
        notTaken(span, *over);
        continue;
      }
      const Held* reached = nullptr;
      for (auto forward = lone.upper_bound(span.First);
           !reached && forward != lone.end() && forward->first <= span.Last; ++forward)
        if (forward->second.part != part.Number) reached = &forward->second;
      if (reached) {
        notTaken(span, *reached);
        continue;
      }
      span.Taken = true;
      Held taken{span.Last, part.Number, span.FirstText, span.LastText};
      std::int32_t start = span.First;
      while (first != held.end() && first->first <= span.Last) {
        if (first->first < start) {
          start = first->first;
          taken.firstText = first->second.firstText;
        }
        if (first->second.last > taken.last) {
          taken.last = first->second.last;
          taken.lastText = first->second.lastText;
        }
        first = held.erase(first);
      }
      held.emplace(start, std::move(taken));
    }
  }
  // A lone forward repeat of another part is taken where no structure held
  // lies over it.
  for (MeasurePass::JumpPart& part : pass.JumpParts) {
    for (Span& span : part.Spans) {
      if (!span.Lone) continue;
      auto first = held.end();
      if (const Held* over = heldOver(span, part.Number, first))
        notTaken(span, *over);
      else
        span.Taken = true;
    }
  }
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

  for (JumpEntry& entry : table) {
    if (entry.IsTarget) continue;
    if (entry.Kind != "dalsegno" && entry.Kind != "tocoda") {
      LoadTextRepeat(pass.run, entry, 0);
      continue;
    }
    const std::string_view targetKind = entry.Kind == "dalsegno" ? "segno" : "coda";
    const std::string name = std::string(targetKind) + " \"" + entry.Text + "\"";
    const auto found = targets.find({targetKind, entry.Text});
    if (found == targets.end()) {
      SkipMark({entry.PartNumber, entry.MeasureText, "sound"},
               "the " + entry.Kind + " names no " + name + " of the score, so it has nowhere to go");
      continue;
    }
    const Targets& named = found->second;
    if (!named.held) {
      SkipMark({entry.PartNumber, entry.MeasureText, "sound"},
               "the " + entry.Kind + "'s " + name + " is left out, so it has nowhere to go");
      continue;
    }
    // The jump is kept, going to the nearest target of its name the host holds.
    if (named.held != named.first)
      HoldMark({entry.PartNumber, entry.MeasureText, {}},
               "the " + entry.Kind + "'s " + name + " of measure " + named.first->MeasureText +
                   " is left out; the jump goes to the " + name + " of measure " + named.held->MeasureText);
    LoadTextRepeat(pass.run, entry, named.held->Repnum);
  }
}

}  // namespace trelmont::importing
