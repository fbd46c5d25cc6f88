// Measure records: the barlines on both sides of a measure line and the
// measure it opens.
#include <optional>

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

}  // namespace

bool Quavrel::ParseBarLine() {
  return Guard("MuseData ParseBarLine error ", codes::ParseBarLine, [&] {
    const std::string& r = currentRecord_;
    dom::Node closing = required(currentMeasure_);
    const std::string number = trim(cols(r, 9, 12));
    const std::optional<std::int32_t> numbered = rt::int32Of(number);
    if (firstBarLine_ && numbered && lastMeasureLine_) missingMeasureLines(*lastMeasureLine_, *numbered);
    lastMeasureLine_ = numbered;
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
      const std::optional<std::int32_t> first = rt::int32Of(number);
      if (first) {
        const std::int32_t n = *first - 1;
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
void Quavrel::missingMeasureLines(std::int32_t last, std::int32_t next) {
  if (next <= last || next - last == 1) return;
  const std::int64_t missing = std::int64_t{next} - last - 1;
  const std::string between = missing == 1 ? "measure " + std::to_string(last + 1)
                                           : "measures " + std::to_string(last + 1) + " to " + std::to_string(next - 1);
  noticeLine(recordLine_, "the measure line of measure " + std::to_string(next) + " follows that of measure " +
                              std::to_string(last) + ": without a line of its own, " + between +
                              (missing == 1 ? " is" : " are") + " read into measure " +
                              std::to_string(last) + ", and every later measure of the part comes " +
                              (missing == 1 ? std::string("one place") : std::to_string(missing) + " places") +
                              " earlier");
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
