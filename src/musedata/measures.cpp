// Measure records: the barlines on both sides of a measure line and the
// measure it opens.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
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

// How long a measure's music lasts, in quarters, and the time it stands
// in (the one in force at its first timed record); `clock` goes on with
// what its attributes change. Unknown (`known` false) where a duration
// comes while the divisions are unknown, or no time is in force.
struct MeasureLength {
  bool known = false;
  double quarters = 0;
  std::string time;
  double timeQuarters = 0;

  // Longer than a measure of its time, past what rounding may leave.
  bool overlong() const { return known && quarters > timeQuarters * (1 + 1e-9) + 1e-9; }
};

MeasureLength lengthOf(const dom::Node& measure, MeasureClock& clock) {
  MeasureLength length;
  bool timed = false, unknown = false;
  double at = 0, end = 0;
  auto take = [&](const dom::Node& element, int sign) {
    const std::optional<std::int32_t> d = rt::int32Of(textOf(childElement(element, "duration")));
    if (!d) return;
    if (!timed) {
      timed = true;
      length.time = clock.time;
      length.timeQuarters = clock.timeQuarters;
    }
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
  if (!timed) {
    length.time = clock.time;
    length.timeQuarters = clock.timeQuarters;
  }
  length.known = timed && !unknown && length.timeQuarters > 0;
  length.quarters = end;
  return length;
}

// "4 quarters", "1.5 quarters", "0.333 quarters" (a time of tiny beats as
// it stands).
std::string quartersText(double quarters) {
  double rounded = std::round(quarters * 1000) / 1000;
  if (rounded == 0) rounded = quarters;
  return rt::formatNumber(rounded) + (rounded == 1 ? " quarter" : " quarters");
}

// What a measure longer than its time lasts, and how many measure lines
// that length leaves out (a whole number of measures of its time: one
// fewer; otherwise as many as the measures it reaches into).
struct Overlong {
  std::string text;
  std::int64_t missing = 0;
};
Overlong overlongText(const MeasureLength& length) {
  // Past 2^53 measures (32-bit durations against a time of 1/2^31) no
  // count is exact, nor needed.
  const double ratio = std::min(length.quarters / length.timeQuarters, 9007199254740992.0);
  const double whole = std::round(ratio);
  Overlong o;
  o.text = "lasts " + quartersText(length.quarters);
  if (std::abs(ratio - whole) < 1e-9) {
    o.text += ", as long as " + rt::formatNumber(whole) + " measures of its " + length.time + " time";
    o.missing = static_cast<std::int64_t>(whole) - 1;
  } else {
    o.text += ", longer than a measure of its " + length.time + " time (" + quartersText(length.timeQuarters) + ")";
    o.missing = static_cast<std::int64_t>(std::ceil(ratio)) - 1;
  }
  return o;
}

std::string placesEarlier(std::int64_t missing) {
  return missing == 1 ? std::string("one place") : std::to_string(missing) + " places";
}

}  // namespace

bool Quavrel::ParseBarLine() {
  return Guard("MuseData ParseBarLine error ", codes::ParseBarLine, [&] {
    const std::string& r = currentRecord_;
    dom::Node closing = required(currentMeasure_);
    const std::string number = trim(cols(r, 9, 12));
    const std::optional<std::int32_t> numbered = rt::int32Of(number);
    const bool told = firstBarLine_ && numbered && lastLineNumber_ && missingMeasureLines(*lastLineNumber_, *numbered);
    // A measure line before any music (a forward repeat on the first
    // measure's left barline) opens the first measure rather than closing
    // an empty one: the opening measure becomes the measure it names, and
    // what the line puts on a right barline stands on that measure's left,
    // so no measure is added before the music.
    const bool opening = !firstBarLine_ && childElements(closing).empty();
    if (opening) {
      firstBarLine_ = true;
      if (number.empty()) closing.setAttribute("implicit", "yes");
      else closing.setAttribute("number", toDoc(number));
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
    if (!opening && !told) weighMeasure(closing, recordLine_);
    lastLineNumber_ = numbered;
    measureOpened_ = {recordLine_, divisions_, timeInForce_};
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
        if (left.hasChildNodes()) next.appendChild(left);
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
// shows: where the numbers on the lines jump, the listener hears of it.
bool Quavrel::missingMeasureLines(std::int32_t last, std::int32_t next) {
  if (next <= last || next - last == 1) return false;
  const std::int64_t missing = std::int64_t{next} - last - 1;
  const std::string between = missing == 1 ? "measure " + std::to_string(last + 1)
                                           : "measures " + std::to_string(last + 1) + " to " + std::to_string(next - 1);
  noticeLine(recordLine_, "the measure line of measure " + std::to_string(next) + " follows that of measure " +
                              std::to_string(last) + ": without a line of its own, " + between +
                              (missing == 1 ? " is" : " are") + " read into measure " +
                              std::to_string(last) + ", and every later measure of the part comes " +
                              placesEarlier(missing) + " earlier");
  return true;
}

// Where the numbers cannot show a line left out (a first line of measure 2
// after a pickup and measure 1, a line before one without a number, the
// part's last lines), the length of the measure it joined does: a measure
// read longer than its time. One that is shorter is a pickup, a part that
// begins later or a measure parted by a double bar, and a length the
// reader cannot know (divisions still to be learnt, no time read, or one
// that is no number, which leaves the default 4/4) says nothing.
void Quavrel::weighMeasure(const dom::Node& measure, std::int64_t closedAt) {
  if (pendingDivisions_ || timeInForce_.empty()) return;
  MeasureClock clock;
  clock.setDivisions(measureOpened_.divisions);
  clock.setTime(measureOpened_.time);
  const MeasureLength length = lengthOf(measure, clock);
  if (!length.overlong()) return;
  const Overlong o = overlongText(length);
  // The opening measure is numbered by the first line (none: it keeps the
  // reader's own count, not a number of the file).
  std::string named;
  if (firstBarLine_ && measure.getAttribute("implicit") != "yes")
    named = " (measure " + measure.getAttribute("number").value_or(std::string()) + ")";
  auto place = [](std::int64_t line, const char* otherwise) {
    return line ? "line " + std::to_string(line) : std::string(otherwise);
  };
  // A line that closes the part's music (an end record follows it) leaves
  // no later measure to move.
  const bool last = !closedAt || endOfStream_ || at(lookAhead_, 1) == '/';
  const std::string after =
      last ? "the part ends " + (o.missing == 1 ? std::string("one measure") : std::to_string(o.missing) + " measures") +
                 " short"
           : "every later measure of the part comes " + placesEarlier(o.missing) + " earlier";
  noticeLine(closedAt ? closedAt : recordLine_,
             "the measure from " + place(measureOpened_.line, "the part's start") + " to " +
                 place(closedAt, "the part's end") + named + " " + o.text +
                 ": it is read as one measure, and if a measure line that parted it was left out, " + after);
}

bool Quavrel::SaveMeasure(const dom::Node& measure, const dom::Node& rightBarline, const dom::Node& leftBarline,
                          bool firstMeasure) {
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
  if (wavy) line += " ~";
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
