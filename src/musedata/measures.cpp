// Measure records: the barlines on both sides of a measure line and the
// measure it opens.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "musedata/columns.hpp"
#include "musedata/document.hpp"
#include "musedata/errors.hpp"
#include "musedata/quavrel.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

namespace {

struct BarStyle {
  const char* word;   // columns 2-7 of the record word
  const char* style;  // bar-style text
};
constexpr BarStyle kBarStyles[] = {
    {"dotted", "dotted"},     {"double", "light-light"}, {"heavy1", "heavy"},
    {"heavy2", "light-heavy"}, {"heavy3", "heavy-light"}, {"heavy4", "heavy-heavy"},
};

dom::Node makeEnding(dom::Document& doc, const char* type, const std::string& number) {
  dom::Node e = doc.createElement("ending");
  e.setAttribute("type", type);
  e.setAttribute("number", toDoc(number));
  return e;
}

dom::Node makeRepeat(dom::Document& doc, const char* direction) {
  dom::Node e = doc.createElement("repeat");
  e.setAttribute("direction", direction);
  return e;
}

// What is in force while a measure is read: the divisions a quarter (0: not
// known) and the time signature, with the quarters a measure of it holds
// (0: not known).
struct MeasureClock {
  std::int64_t divisions = 0;
  std::string time;
  double timeQuarters = 0;

  void setDivisions(const std::string& text) {
    const std::optional<std::int32_t> d = rt::int32Of(text);
    divisions = d && *d >= 1 ? *d : 0;
  }
  // "3/4", or a composite "3+2/8"; another text leaves the time unknown.
  void setTime(const std::string& text) {
    time.clear();
    timeQuarters = 0;
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return;
    const std::optional<std::int32_t> beatType = rt::int32Of(text.substr(slash + 1));
    if (!beatType || *beatType < 1) return;
    double beats = 0;
    for (std::size_t start = 0; start < slash;) {
      const std::size_t plus = std::min(text.find('+', start), slash);
      const std::optional<std::int32_t> term = rt::int32Of(text.substr(start, plus - start));
      if (!term || *term < 0) return;
      beats += *term;
      start = plus + 1;
    }
    if (beats <= 0) return;
    time = text;
    timeQuarters = beats * 4 / *beatType;
  }
};

// How long a measure's music lasts, in quarters, and how many measures of
// its time that makes. A measure may change its time inside (a "T:" code
// after some of its notes, as a movement that goes on in 12/8 from the
// middle of a 2/2 measure writes it): each stretch of it, from one change
// to the next, is weighed under the time in force there, so that two
// quarters of 2/2 and three of 12/8 make one measure. Unknown (`known`
// false) where a duration comes while the divisions are unknown, or a
// stretch that lasts has no time.
struct MeasureLength {
  struct Stretch {
    std::string time;
    double timeQuarters = 0;  // a measure of that time
    double quarters = 0;      // the measure's music in it
  };
  bool known = false;
  double quarters = 0;
  // Each stretch's share of a measure of its time, added up.
  double measures = 0;
  // The stretches that last, in order, one for each time: the first is the
  // time the measure stands in.
  std::vector<Stretch> stretches;

  // Longer than a measure of its time, past what rounding may leave: its
  // stretches add up past one measure, and its music outlasts a measure of
  // the time it stands in. A change of time before an upbeat (five quarters
  // of 3/2, then 2/2 and a quarter's upbeat) comes inside the measure that
  // the upbeat fills up: weighed stretch by stretch it would seem too long.
  bool overlong() const {
    return known && measures > 1 + 1e-9 && quarters > stretches.front().timeQuarters * (1 + 1e-9);
  }
};

// The length of a measure's music (its notes, backups and forwards, not
// its figures) under the divisions and time of `clock`, which goes on with
// what its attributes change. A change of time stands where the music has
// come to when it is read; one at the measure's start is the time it stands
// in.
MeasureLength lengthOf(const dom::Node& measure, MeasureClock& clock) {
  struct Change {
    double at;
    std::string time;
    double timeQuarters;
  };
  std::vector<Change> changes = {{0, clock.time, clock.timeQuarters}};
  bool timed = false, unknown = false;
  double at = 0, end = 0;
  auto take = [&](const dom::Node& element, int sign) {
    const std::optional<std::int32_t> d = rt::int32Of(textOf(childElement(element, "duration")));
    if (!d) return;
    timed = true;
    if (clock.divisions == 0) {
      unknown = true;
      return;
    }
    at += sign * static_cast<double>(*d) / static_cast<double>(clock.divisions);
    end = std::max(end, at);
  };
  for (const dom::Node& e : measure.children()) {
    if (e.nodeType() != dom::NodeType::Element) continue;
    if (e.isElement("attributes")) {
      for (const dom::Node& a : e.children()) {
        if (a.isElement("divisions")) {
          clock.setDivisions(a.text());
        } else if (a.isElement("time")) {
          clock.setTime(textOf(childElement(a, "beats")) + "/" + textOf(childElement(a, "beat-type")));
          changes.push_back({at, clock.time, clock.timeQuarters});
        }
      }
    } else if (e.isElement("note")) {
      // A chord's notes start where its first does; a grace note takes no
      // time.
      if (!childElement(e, "chord") && !childElement(e, "grace")) take(e, 1);
    } else if (e.isElement("forward")) {
      take(e, 1);
    } else if (e.isElement("backup")) {
      take(e, -1);
    }
  }
  MeasureLength length;
  length.quarters = end;
  // A backup may bring a later change before an earlier one: each time
  // holds from where it stands to the next, a later one at the same place
  // replacing the earlier.
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const double from = std::max(changes[i].at, 0.0);
    const double to = std::min(i + 1 < changes.size() ? changes[i + 1].at : end, end);
    if (to <= from) continue;
    const Change& c = changes[i];
    if (c.timeQuarters <= 0) {
      unknown = true;
      break;
    }
    length.measures += (to - from) / c.timeQuarters;
    if (!length.stretches.empty() && length.stretches.back().time == c.time)
      length.stretches.back().quarters += to - from;
    else
      length.stretches.push_back({c.time, c.timeQuarters, to - from});
  }
  length.known = timed && !unknown;
  return length;
}

// "4 quarters", "1.5 quarters", "0.333 quarters" (a time of tiny beats as
// it stands).
std::string quartersText(double quarters) {
  double rounded = std::round(quarters * 1000) / 1000;
  if (rounded == 0) rounded = quarters;
  return rt::formatNumber(rounded) + (rounded == 1 ? " quarter" : " quarters");
}

// What a measure longer than its time lasts, whether that is a whole
// number of measures of its time, and how many measure lines that length
// leaves out (a whole number of measures: one fewer; otherwise as many as
// the measures it reaches into).
struct Overlong {
  std::string text;
  bool whole = false;
  std::int64_t missing = 0;
};
Overlong overlongText(const MeasureLength& length) {
  // Past 2^53 measures (32-bit durations against a time of 1/2^31) no
  // count is exact, nor needed.
  const double ratio = std::min(length.measures, 9007199254740992.0);
  const double whole = std::round(ratio);
  Overlong o;
  o.whole = std::abs(ratio - whole) < 1e-9;
  o.missing = static_cast<std::int64_t>(o.whole ? whole : std::ceil(ratio)) - 1;
  o.text = "lasts " + quartersText(length.quarters);
  if (length.stretches.size() == 1) {
    const MeasureLength::Stretch& s = length.stretches.front();
    o.text += o.whole ? ", as long as " + rt::formatNumber(whole) + " measures of its " + s.time + " time"
                      : ", longer than a measure of its " + s.time + " time (" + quartersText(s.timeQuarters) + ")";
    return o;
  }
  // "(2 quarters in its 2/4 time, then 6 quarters in 3/4)"
  o.text += " (";
  for (std::size_t i = 0; i < length.stretches.size(); ++i) {
    const MeasureLength::Stretch& s = length.stretches[i];
    o.text += i == 0 ? quartersText(s.quarters) + " in its " + s.time + " time"
                     : ", then " + quartersText(s.quarters) + " in " + s.time;
  }
  o.text += o.whole ? "), as long as " + rt::formatNumber(whole) + " measures of those times"
                    : "), longer than a measure of those times";
  return o;
}

std::string placesEarlier(std::int64_t missing) {
  return missing == 1 ? std::string("one place") : std::to_string(missing) + " places";
}

// Whether a measure holds music: a note (a rest, a cue or grace note), a
// figure, a backspace or an invisible rest. Attributes, directions and
// suggestions alone make no measure of their own.
bool holdsMusic(const dom::Node& measure) {
  for (const dom::Node& e : measure.children()) {
    if (e.nodeType() != dom::NodeType::Element) continue;
    const std::string name = e.nodeName();
    if (name == "note" || name == "figured-bass" || name == "forward" || name == "backup") return true;
  }
  return false;
}

// Whether a measure line parts sections of the piece, as a repeat's, an
// ending's or a double or heavy bar's line does (one the left barline is
// made of counts with it), wherever it falls in a measure of the music.
bool partsSection(const dom::Node& right, const dom::Node& left) {
  for (const dom::Node& barline : {right, left}) {
    if (!barline) continue;
    if (childElement(barline, "repeat") || childElement(barline, "ending")) return true;
    const dom::Node style = childElement(barline, "bar-style");
    if (style && style.text() != "dotted") return true;
  }
  return false;
}

// "line 18", or what stands for a line the part has none of.
std::string linePlace(std::int64_t line, const char* otherwise) {
  return line ? "line " + std::to_string(line) : std::string(otherwise);
}

}  // namespace

bool Quavrel::ParseBarLine() {
  return Guard("MuseData ParseBarLine error ", codes::ParseBarLine, [&] {
    const std::string& r = currentRecord_;
    dom::Node closing = required(currentMeasure_);
    const std::string number = trim(cols(r, 9, 12));
    const std::optional<std::int32_t> numbered = rt::int32Of(number);
    // A measure line given again with nothing between (comments aside) is
    // one line: read again, it would close an empty measure, and every
    // later measure of the part would stand one place late against the
    // other parts. Lines without a number, and lines with a record between
    // (a measure of rests or of attributes alone), part measures as written.
    const std::string marks = cols(r, 1, 7) + trimRight(from(r, 13));
    if (measureOpened_.line && measureOpened_.empty && !number.empty() && number == measureOpened_.number) {
      skipRecord("it gives the measure line of line " + std::to_string(measureOpened_.line) + " (measure " +
                 toDoc(number) + ") again, with nothing between: the two are read as one line, so that no empty " +
                 "measure is added" +
                 (marks == measureOpened_.marks
                      ? std::string()
                      : ", and the bar style, marks and flags that only this line gives are left out"));
      return true;
    }
    // A measure line before any music (a forward repeat on the first
    // measure's left barline, after the part's attributes and directions)
    // opens the first measure rather than closing an empty one: the opening
    // measure becomes the measure it names, and what the line puts on a
    // right barline stands on that measure's left, so no measure is added
    // before the music. One that holds music stays a pickup.
    const bool opening = !firstBarLine_ && !holdsMusic(closing);
    if (opening) {
      // The next line without a number is "X1" again, as after a pickup.
      if (number.empty()) closing.setAttribute("implicit", "yes");
      else closing.setAttribute("number", toDoc(number));
      if (numbered) --measureCounter_;
      firstBarLine_ = true;
    }
    if (!firstBarLine_) {
      // The opening measure takes its number from the first measure line;
      // a number past 32 bits ("1e99") leaves it unnumbered, as no number
      // does.
      if (numbered) {
        const std::int32_t n = *numbered - 1;
        closing.setAttribute("number", std::to_string(n));
        --measureCounter_;
        if (n < 1) closing.setAttribute("implicit", "yes");
      } else {
        closing.setAttribute("implicit", "yes");
      }
      firstBarLine_ = true;
    }
    dom::Node right = doc_->createElement("barline");
    right.setAttribute("location", "right");
    dom::Node left = doc_->createElement("barline");
    left.setAttribute("location", "left");
    dom::Node next = opening ? closing : doc_->createElement("measure");
    const std::string word = cols(r, 2, 7);
    for (const BarStyle& s : kBarStyles)
      if (word == s.word) appendElement(right, "bar-style", s.style);
    if (!opening && number.empty()) {
      ++measureCounter_;
      next.setAttribute("number", prefixed('X', measureCounter_));
      next.setAttribute("implicit", "yes");
    } else if (!opening) {
      next.setAttribute("number", toDoc(number));
    }
    dom::Node part = required(parts_[partIndex_]);
    auto finish = [&](bool withLeft) {
      const bool section = partsSection(right, withLeft ? left : dom::Node());
      if (!opening) weighMeasure(closing, recordLine_, section);
      measureOpened_ = {recordLine_, divisions_, timeInForce_, number, marks, true, section};
      if (opening) {
        // A barline holds one ending and one repeat: the left side's own
        // (a start, a forward repeat) win over a stop or a repeat back to
        // before the first measure.
        const dom::Node first = left.firstChild();
        for (const dom::Node& e : childElements(right)) {
          const std::string name = e.nodeName();
          if ((name == "ending" || name == "repeat") && childElement(left, name)) continue;
          left.insertBefore(e, first);
        }
        // Before the attributes and directions read ahead of the line, so
        // that the line is written back before them.
        const std::vector<dom::Node> held = childElements(next);
        if (left.hasChildNodes()) next.insertBefore(left, held.empty() ? dom::Node() : held.front());
        return true;
      }
      if (right.hasChildNodes()) closing.appendChild(right);
      if (withLeft && left.hasChildNodes()) next.appendChild(left);
      part.appendChild(next);
      currentMeasure_ = next;
      return true;
    };
    if (r.size() < 13) return finish(false);
    const std::string footnote = trim(col(r, 13)), level = trim(col(r, 14));
    if (!footnote.empty()) appendElement(right, "footnote", toDoc(footnote));
    if (!level.empty()) appendElement(right, "level", toDoc(level));
    if (r.size() < 17) return finish(false);

    const std::string flags = trim(from(r, 17));
    dom::Node wavy, segno, upright, inverted, startEnding, stopEnding, backward, forward;
    std::size_t p = 0;
    while (p < flags.size()) {
      std::size_t length = 1;
      const char c = flags[p];
      if (c == 's') length = p + 2 < flags.size() && flags[p + 2] == 'a' ? 9 : 8;
      else if (c == 'd') length = 8;
      else if (c == ':' || c == '|') length = flags.compare(p, 3, ":|:") == 0 ? 3 : 2;
      const std::string token = flags.substr(p, length);
      const std::string after = p + length < flags.size() ? flags.substr(p + length, 1) : std::string();
      if (token == "*") {
        closing.setAttribute("non-controlling", "yes");
      } else if (token == "~") {
        wavy = doc_->createElement("wavy-line");
        wavy.setAttribute("type", "continue");
      } else if (token == "A" || token == "%") {
        segno = doc_->createElement("segno");
      } else if (token == "F") {
        upright = doc_->createElement("fermata");
      } else if (token == "E") {
        inverted = doc_->createElement("fermata");
        inverted.setAttribute("type", "inverted");
      } else if (token == "start-end") {
        startEnding = makeEnding(*doc_, "start", after);
        ++p;
      } else if (token == "stop-end") {
        stopEnding = makeEnding(*doc_, "stop", after);
        ++p;
      } else if (token == "disc-end") {
        stopEnding = makeEnding(*doc_, "discontinue", after);
        ++p;
      } else if (token == ":|") {
        backward = makeRepeat(*doc_, "backward");
      } else if (token == "|:") {
        forward = makeRepeat(*doc_, "forward");
      } else if (token == ":|:") {
        backward = makeRepeat(*doc_, "backward");
        forward = makeRepeat(*doc_, "forward");
      }
      p += length;
    }
    for (const dom::Node& e : {wavy, segno, upright, inverted, stopEnding, backward})
      if (e) right.appendChild(e);
    if (wavy) marks_.trillLines.measureLine(wavy, closing);
    if (startEnding || forward) {
      if (!footnote.empty() && !opening) appendElement(left, "footnote", toDoc(footnote));
      if (!level.empty() && !opening) appendElement(left, "level", toDoc(level));
      if (startEnding) left.appendChild(startEnding);
      if (forward) left.appendChild(forward);
    }
    return finish(true);
  });
}

// A measure line left out joins two measures in one and moves every later
// measure of the part one place earlier, which nothing else in the file
// shows but the length of the measure it joined: a measure read longer than
// its time. The numbers on the lines show nothing: real editions slip in
// them (a number mistyped, a stray number on an ending's line) where every
// measure is whole, and a line left out before one without a number, or
// where a pickup and measure 1 read as one, leaves them in order. A measure
// that is shorter is a pickup, a part that begins later or a measure parted
// by a double bar, and a length the reader cannot know (divisions still to
// be learnt, no time read, or one that is no number, which leaves the
// default 4/4) says nothing. Measures that each last as long as the one
// before, longer than their time but no whole number of measures of it, are
// what a part written in another meter than its time gives (a continuo in
// 3/4 written with 9/8's durations), not lines left out: such a run is told
// once, when it ends (`OverlongRun`), with the shorter measures of its time
// that a repeat's line, an ending's, a double bar or the part's end parts
// off (a measure of the run parted where its pickup falls), which joined
// measures are not. `section`: the line that closes the measure parts
// sections of the piece.
void Quavrel::weighMeasure(const dom::Node& measure, std::int64_t closedAt, bool section) {
  if (pendingDivisions_ || timeInForce_.empty()) return tellOverlongRun();
  MeasureClock clock;
  clock.setDivisions(measureOpened_.divisions);
  clock.setTime(measureOpened_.time);
  const MeasureLength length = lengthOf(measure, clock);
  // The opening measure is numbered by the first line (none: it keeps the
  // reader's own count, not a number of the file).
  const std::string number = firstBarLine_ && measure.getAttribute("implicit") != "yes"
                                 ? measure.getAttribute("number").value_or(std::string())
                                 : std::string();
  const std::int64_t toldAt = closedAt ? closedAt : recordLine_;
  // A line that closes the part's music (an end record follows it) leaves
  // no later measure to move.
  const bool last = !closedAt || endOfStream_ || at(lookAhead_, 1) == '/';
  const bool overlong = length.overlong();
  // What is told of it where it stands alone.
  const Overlong o = overlong ? overlongText(length) : Overlong();
  std::string alone;
  if (overlong) {
    const std::string after =
        last ? "the part ends " +
                   (o.missing == 1 ? std::string("one measure") : std::to_string(o.missing) + " measures") + " short"
             : "every later measure of the part comes " + placesEarlier(o.missing) + " earlier";
    alone = "the measure from " + linePlace(measureOpened_.line, "the part's start") + " to " +
            linePlace(closedAt, "the part's end") + (number.empty() ? std::string() : " (measure " + number + ")") +
            " " + o.text + ": it is read as one measure, and if a measure line that parted it was left out, " + after;
  }
  OverlongRun& run = overlongRun_;
  const bool oneTime = length.known && length.stretches.size() == 1 && length.stretches.front().time == run.time;
  if (run.count && oneTime && length.quarters < run.quarters * (1 - 1e-9) &&
      (section || last || measureOpened_.section)) {
    // Until a second measure of the run's length shows the part written in
    // another meter, a shorter one past its time is still told alone.
    if (run.count == 1 && overlong) run.pieces.push_back({toldAt, alone});
    if (run.count > 1) run.toldAt = toldAt;
    ++run.shorter;
    run.to = closedAt;
    if (!number.empty()) run.last = number;
    return;
  }
  if (!overlong) return tellOverlongRun();
  const bool alike = !o.whole && length.stretches.size() == 1;
  if (alike && run.count && std::abs(length.quarters - run.quarters) <= 1e-9 * run.quarters &&
      length.stretches.front().time == run.time) {
    ++run.count;
    run.pieces.clear();
    run.to = closedAt;
    run.toldAt = toldAt;
    run.last = number;
    return;
  }
  tellOverlongRun();
  if (!alike) return noticeLine(toldAt, alone);
  const MeasureLength::Stretch& s = length.stretches.front();
  run = {1, 0, measureOpened_.line, closedAt, toldAt, number, number, length.quarters, s.time, s.timeQuarters, alone,
         {}};
}

// A run of one is told as a measure a line may have been left out of; a
// longer one as the measures it spans and how long each lasts.
void Quavrel::tellOverlongRun() {
  OverlongRun run = std::exchange(overlongRun_, OverlongRun());
  if (run.count == 0) return;
  if (run.count == 1) {
    noticeLine(run.toldAt, run.alone);
    for (const auto& [at, text] : run.pieces) noticeLine(at, text);
    return;
  }
  const std::string numbers =
      run.first.empty() || run.last.empty() ? std::string() : " (measures " + run.first + " to " + run.last + ")";
  const std::string shorter =
      run.shorter == 0 ? std::string()
      : run.shorter == 1
          ? ", but for one shorter one that a repeat, an ending, a double bar or the part's end parts off"
          : ", but for " + std::to_string(run.shorter) +
                " shorter ones that repeats, endings, double bars or the part's end part off";
  noticeLine(run.toldAt, "the " + std::to_string(run.count + run.shorter) + " measures from " +
                             linePlace(run.from, "the part's start") + " to " + linePlace(run.to, "the part's end") +
                             numbers + " each last " + quartersText(run.quarters) + ", longer than a measure of " +
                             "their " + run.time + " time (" + quartersText(run.timeQuarters) + ")" + shorter +
                             ": each is read as one measure, as written");
}

bool Quavrel::SaveMeasure(const dom::Node& measure, const dom::Node& rightBarline, const dom::Node& leftBarline,
                          bool firstMeasure, bool trillCrosses) {
  // A measure line is always written: a step that fails is left out and the
  // line goes on with the next one.
  const bool right = static_cast<bool>(rightBarline), left = static_cast<bool>(leftBarline);
  if (firstMeasure && !left) return true;
  auto find = [&](std::string_view name) {
    dom::Node found;
    SkipOnFailure([&] {
      if (right) found = childElement(rightBarline, name);
      if (!found && left) found = childElement(leftBarline, name);
    });
    return found;
  };
  const dom::Node barStyle = find("bar-style"), footnote = find("footnote"), level = find("level"),
                  voice = find("voice"), wavy = find("wavy-line"), segno = find("segno"), fermata = find("fermata");
  std::string line = "measure ";
  SkipOnFailure([&] {
    const std::string style = textOf(barStyle);
    if (style == "dotted") line = "mdotted ";
    else if (style == "heavy") line = "mheavy1 ";
    else if (style == "light-light") line = "mdouble ";
    else if (style == "light-heavy") line = "mheavy2 ";
    else if (style == "heavy-light") line = "mheavy3 ";
    else if (style == "heavy-heavy") line = "mheavy4 ";
  });
  if (measure) {
    SkipOnFailure([&] {
      const std::optional<std::string> implicit = measure.getAttribute("implicit");
      if (!(implicit && *implicit != "no")) line += fromDoc(measure.getAttribute("number").value_or(std::string()));
    });
  }
  SkipOnFailure([&] { padTo(line, 12); });
  SkipOnFailure([&] {
    const std::string t = trimLeft(fromDoc(textOf(footnote)));
    line += t.empty() ? ' ' : t[0];
  });
  SkipOnFailure([&] {
    const std::string t = trimLeft(fromDoc(textOf(level)));
    line += t.empty() ? ' ' : t[0];
  });
  SkipOnFailure([&] {
    line += trackCode(fromDoc(textOf(voice)));
  });
  SkipOnFailure([&] { padTo(line, 16); });
  SkipOnFailure([&] {
    if (measure && measure.getAttribute("non-controlling") == "yes") line += '*';
  });
  if (wavy || trillCrosses) line += " ~";
  if (segno) line += " A";
  if (fermata) SkipOnFailure([&] { line += fermata.getAttribute("type") == "inverted" ? " E" : " F"; });
  auto endingToken = [](const dom::Node& ending) {
    const std::string type = ending.getAttribute("type").value_or(std::string());
    const std::string word = type == "discontinue" ? "disc" : type;
    // The reader takes one character of number back.
    return word + "-end" + fromDoc(ending.getAttribute("number").value_or(std::string())).substr(0, 1);
  };
  auto repeatToken = [](const dom::Node& repeat) {
    return repeat.getAttribute("direction") == "forward" ? std::string("|:") : std::string(":|");
  };
  SkipOnFailure([&] {
    if (left)
      if (dom::Node e = childElement(leftBarline, "ending")) line += " " + endingToken(e);
  });
  SkipOnFailure([&] {
    if (right)
      if (dom::Node e = childElement(rightBarline, "ending")) line += " " + endingToken(e);
  });
  SkipOnFailure([&] {
    if (left)
      if (dom::Node e = childElement(leftBarline, "repeat")) line += " " + repeatToken(e);
  });
  SkipOnFailure([&] {
    if (right)
      if (dom::Node e = childElement(rightBarline, "repeat")) line += " " + repeatToken(e);
  });
  writeLine(trimRight(line));
  return true;
}

}  // namespace vannoway
