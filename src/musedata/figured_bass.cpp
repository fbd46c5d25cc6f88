#include "musedata/figured_bass.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "musedata/errors.hpp"
#include "musedata/suggestions.hpp"
#include "musedata/columns.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

namespace {

constexpr std::uint32_t kParseFiguredBass = 0x178C;
constexpr std::uint32_t kNoFigures = 0x178D;
constexpr std::uint32_t kSaveFiguredBass = 0x17AB;

dom::Node addChild(MarkHost& host, dom::Node& parent, const char* name, const std::string* text = nullptr) {
  dom::Node e = parent.appendChild(host.document().createElement(name));
  if (text) e.setText(toDoc(*text));
  return e;
}

// One item: an optional prefix, a number of one or two digits ("b" for a
// blank figure) and an optional suffix.
void readFigure(MarkHost& host, dom::Node& figure, const std::string& t) {
  auto addNumber = [&](const std::string& number) {
    if (rt::isNumeric(number)) addChild(host, figure, "figure-number", &number);
    else addChild(host, figure, "figure-number");
  };
  if (rt::isNumeric(t)) {
    addChild(host, figure, "figure-number", &t);
    return;
  }
  if (t == "b") {
    addChild(host, figure, "figure-number");
    return;
  }
  if (t.size() == 1) {
    addChild(host, figure, "prefix", &t);
    return;
  }
  std::size_t at = 0;
  if (!isDigit(t[0]) && t[0] != 'b') {
    const std::string prefix = t.substr(0, 1);
    addChild(host, figure, "prefix", &prefix);
    if (!isDigit(t[1]) && t[1] != 'b') {
      const std::string suffix = t.substr(1);
      addChild(host, figure, "suffix", &suffix);
      return;
    }
    at = 1;
  }
  const std::size_t length = t[at] != 'b' && at + 1 < t.size() && isDigit(t[at + 1]) ? 2 : 1;
  addNumber(t.substr(at, length));
  if (at + length < t.size()) {
    const std::string suffix = t.substr(at + length);
    addChild(host, figure, "suffix", &suffix);
  }
}

// An accidental or sign in brackets, without a number: "(#)", "(b)".
bool bracketedSign(const std::string& t) {
  if (t.size() < 3 || t.front() != '(' || t.back() != ')') return false;
  for (std::size_t i = 1; i + 1 < t.size(); ++i)
    if (isDigit(t[i]) || t[i] == '(' || t[i] == ')') return false;
  return true;
}

}  // namespace

bool ParseFiguredBass(MarkHost& host) {
  return Guard("MuseData ParseFiguredBass error ", kParseFiguredBass, [&] {
    const std::string& record = host.record();
    // A record whose figure columns are blank has no figures either.
    if (record.size() < 17 || trim(record.substr(16)).empty()) Fail(kNoFigures, "No figures in figured bass record");
    const std::string duration = numberOnly(trim(cols(record, 6, 8)));
    const std::string footnote = trim(cols(record, 13, 13));
    const std::string level = trim(cols(record, 14, 14));

    dom::Node bass = host.document().createElement("figured-bass");
    host.setNote(bass);
    std::vector<std::string> items;
    std::string item;
    const std::string figures = trim(record.substr(16)) + ' ';
    for (char c : figures) {
      if (c != ' ') {
        item += c;
        continue;
      }
      if (!item.empty()) items.push_back(item);
      item.clear();
    }
    // The record counts its figures (columns 2-5): where it counts fewer
    // than its items, an accidental in brackets after a figure ("6 (#)",
    // counted as one) is that figure's, its suffix, not a figure of its own.
    const std::optional<std::int32_t> counted = rt::int32Of(trim(cols(record, 2, 5)));
    std::size_t spare = counted && *counted >= 0 && static_cast<std::size_t>(*counted) < items.size()
                            ? items.size() - static_cast<std::size_t>(*counted)
                            : 0;
    dom::Node figure;
    for (const std::string& t : items) {
      if (spare > 0 && figure && bracketedSign(t)) {
        --spare;
        dom::Node suffix = figure.selectSingleNode("suffix");
        const std::string text = (suffix ? fromDoc(suffix.text()) : std::string()) + t;
        if (!suffix) suffix = addChild(host, figure, "suffix");
        suffix.setText(toDoc(text));
        continue;
      }
      figure = host.document().createElement("figure");
      readFigure(host, figure, t);
      bass.appendChild(figure);
    }
    if (!duration.empty()) addChild(host, bass, "duration", &duration);
    if (!footnote.empty()) addChild(host, bass, "footnote", &footnote);
    if (!level.empty()) addChild(host, bass, "level", &level);
    host.measure().appendChild(bass);
    return true;
  });
}

bool SaveFiguredBass(MarkHost& host, const dom::Node& figuredBass) {
  return Guard("MuseData SaveFiguredBass error ", kSaveFiguredBass, [&] {
    const dom::NodeList figures = figuredBass.selectNodes("figure");
    // The count takes the columns before the duration (column 2 alone for
    // fewer than ten figures), so the duration stays in columns 6-8.
    std::string line = "f" + std::to_string(figures.length());
    padTo(line, 5);
    // Figures usually last as long as their bass note and leave the duration
    // columns blank; a figured bass read so has no `duration` and is written
    // the same way.
    if (const dom::Node durationElement = figuredBass.selectSingleNode("duration")) {
      line += host.figureDuration(fromDoc(durationElement.text()), kSaveFiguredBass);
    }
    padTo(line, 12);
    line += host.voiceColumns(figuredBass);
    for (const dom::Node& figure : figures) {
      line += ' ';
      for (const char* part : {"prefix", "figure-number", "suffix"}) {
        const dom::Node e = figure.selectSingleNode(part);
        if (!e) continue;
        const std::string text = fromDoc(e.text());
        // A blank figure is written as the reader takes it: "b".
        line += std::string_view(part) == "figure-number" && text.empty() ? "b" : text;
      }
    }

    std::string codes;
    std::optional<std::string> printObject;
    std::optional<std::string> printDot;
    for (const auto& [name, utf8] : figuredBass.attributes()) {
      const std::string value = fromDoc(utf8);
      if (name == "default-x") codes += "X" + value;
      else if (name == "default-y") codes += "Y" + negatedIfNumeric(value);
      else if (name == "relative-x") codes += "x" + value;
      else if (name == "relative-y") codes += "y" + negatedIfNumeric(value);
      else if (name == "print-object") printObject = value;
      else if (name == "print-dot") printDot = value;
    }
    if (printObject || printDot) {
      const bool object = printObject.value_or("yes") == "yes";
      const bool dot = printDot.value_or("yes") == "yes";
      codes += object && dot ? "p0" : object ? "p3" : dot ? "p2" : "p1";
    }
    host.writeLine(trimRight(line));
    // The group is a print record of its own, so that it reads back as one
    // and leaves nothing pending for the record that follows.
    if (!codes.empty()) host.writeLine(trimRight("P C1:" + codes));
    return true;
  });
}

}  // namespace vannoway
