#include "musedata/suggestions.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "musedata/fonts.hpp"
#include "musedata/errors.hpp"
#include "musedata/columns.hpp"
#include "musedata/document.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

namespace {

constexpr std::uint32_t kGetNextNumber = 0x1781;
constexpr std::uint32_t kSavePosition = 0x17A2;
constexpr std::uint32_t kSavePrint = 0x17AF;
constexpr std::uint32_t kParseSoundSuggestion = 0x1796;
constexpr std::uint32_t kSaveSound = 0x17B0;

std::vector<std::string> items(const std::string& record) {
  std::vector<std::string> out;
  std::string current;
  for (std::size_t i = 1; i < record.size(); ++i) {
    if (record[i] == ' ') {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current += record[i];
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// One item "C<column>:<codes>"; false for anything else.
struct Item {
  std::string columnText;
  int column = -1;
  std::string codes;
};

std::optional<Item> splitItem(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (text.empty() || text[0] != 'C' || colon == std::string::npos) return std::nullopt;
  Item item;
  item.columnText = text.substr(1, colon - 1);
  bool digits = !item.columnText.empty() && item.columnText.size() <= 4;
  for (char c : item.columnText) digits = digits && isDigit(c);
  if (digits) item.column = std::stoi(item.columnText);
  item.codes = text.substr(colon + 1);
  return item;
}

dom::Node firstChildElement(const dom::Node& parent) { return parent ? parent.childElement("*") : dom::Node(); }

dom::Node childElement(const dom::Node& parent, int position) {
  if (!parent) return {};
  int seen = 0;
  for (dom::Node c = parent.firstChild(); c; c = c.nextSibling())
    if (c.nodeType() == dom::NodeType::Element && ++seen == position) return c;
  return {};
}

// A number-valued attribute: set when the code gave a number, else left out
// (a code letter without digits, or "-" alone), and the rest of the
// suggestion still applies.
void setNumber(dom::Node& target, const char* name, const std::string& number) {
  if (rt::isNumeric(number)) target.setAttribute(name, number);
}

// "X", "Y", "x", "y": positions; MuseData counts vertical offsets downward.
void applyPosition(dom::Node& target, char letter, const std::string& number) {
  if (!target) return;
  switch (letter) {
    case 'X': setNumber(target, "default-x", number); break;
    case 'x': setNumber(target, "relative-x", number); break;
    case 'Y':
    case 'y':
      if (!rt::isNumeric(number)) return;
      target.setAttribute(letter == 'Y' ? "default-y" : "relative-y", negatedIfNumeric(number));
      break;
    default: break;
  }
}

void applyPrintFlags(dom::Node& target, const std::string& digit) {
  if (!target || digit.size() != 1) return;
  const char d = digit[0];
  const char* object = nullptr;
  const char* dot = nullptr;
  if (d == '0' || d == '4') object = "yes", dot = "yes";
  else if (d == '1') object = "no", dot = "no";
  else if (d == '2' || d == '6') object = "no", dot = "yes";
  else if (d == '3' || d == '5' || d == '7') object = "yes", dot = "no";
  if (!object) return;
  target.setAttribute("print-object", object);
  target.setAttribute("print-dot", dot);
}

// Only the ornaments carry the playback of a trill or turn; the same codes
// addressed to any other notation are read over.
bool takesOrnamentSound(const dom::Node& e) {
  if (!e) return false;
  const std::string n = e.nodeName();
  return n == "trill-mark" || n == "turn" || n == "delayed-turn" || n == "shake" || n == "wavy-line" ||
         n == "mordent" || n == "inverted-mordent";
}

// Only text carries a font; a font number addressed to a wedge, a pedal mark
// or the like is read over.
bool takesFont(const dom::Node& e) {
  if (!e) return false;
  const std::string n = e.nodeName();
  return n == "words" || n == "rehearsal" || n == "dynamics";
}

bool isSlurOrTie(const dom::Node& e) {
  const std::string n = e.nodeName();
  return n == "slur" || n == "tied";
}

// The notation that a suggestion item's column addresses, looked up once per
// item. A column that holds none is reported, and the caller ends the record.
bool lookUpColumn(MarkHost& host, const Item& item, const char* kind, const std::string& record, bool& looked,
                  dom::Node& target) {
  if (looked) return true;
  looked = true;
  if (const dom::Node* found = host.marks().NotationColumns.find(item.columnText)) {
    target = *found;
    return true;
  }
  rt::msgBox("No notation found at column " + item.columnText + " for " + kind + " suggestion at " + host.location() +
                 "\r\n\"" + record + "\"",
             rt::mb::OKOnly);
  return false;
}

// An item of columns 25 on after a direction record: the column is one of
// the direction's text. A font ("f") where a run of the text begins is the
// font of the element that holds the run; the score holds no font for part
// of a text, and no other code is read here, so what is left out is told,
// once a part for each kind: an edition may set such a font in every "più p".
void suggestDirectionText(MarkHost& host, const Item& item, const std::string& text) {
  const MarkState& marks = host.marks();
  // A direction read over takes its suggestions with it: its own line told.
  if (!marks.CurrentDirection || !marks.CurrentDirection.parentNode()) return;
  std::string_view codes = item.codes;
  std::vector<std::string> fonts;
  // The codes other than a font, as they stand, and whether each is a shift.
  std::string others;
  bool shifts = true;
  while (!codes.empty()) {
    const char letter = codes[0];
    codes.remove_prefix(1);
    const std::string number = GetNextNumber(codes);
    if (letter == 'f') {
      fonts.push_back(number);
    } else {
      others += letter + number;
      shifts = shifts && std::string_view("XYxy").find(letter) != std::string_view::npos;
    }
  }
  if (fonts.empty() && others.empty()) return;
  const auto column = static_cast<std::size_t>(item.column);
  const std::vector<MarkState::DirectionRun>& runs = marks.DirectionText;
  // The run the column falls in: the last one that begins at or before it.
  const auto after = std::upper_bound(runs.begin(), runs.end(), column,
                                      [](std::size_t c, const MarkState::DirectionRun& run) { return c < run.from; });
  const std::string quoted = "\"" + toDoc(text) + "\"";
  const std::string what = "print suggestion " + quoted;
  if (runs.empty()) {
    host.skipCode({"print suggestions", "at a column of a direction record without text", what,
                   "the direction record has no text", quoted, {}});
    return;
  }
  if (after == runs.begin() || column >= std::prev(after)->end) {
    host.skipCode({"print suggestions", "at a column past a direction's text", what,
                   "the direction's text ends before column " + item.columnText, quoted, {}});
    return;
  }
  const MarkState::DirectionRun& run = *std::prev(after);
  if (!takesFont(run.element)) {
    host.skipCode({"print suggestions", "at a column of a direction whose letters take no text", what,
                   "the direction's letters take no text", quoted, {}});
    return;
  }
  if (column > run.start) {
    const std::string inside = "\"" + shownText(trim(run.text)) + "\"";
    host.skipCode({"print suggestions", "at a column inside a direction's text", what,
                   "column " + item.columnText + " falls inside the direction's text " + inside +
                       ", whose font the score holds as a whole",
                   quoted + " in " + inside, " (the score holds a direction's font as a whole)"});
    return;
  }
  for (const std::string& font : fonts) {
    dom::Node element = run.element;
    AddFontNumber(element, font);
  }
  if (others.empty()) return;
  // Where the item's font is read, only the codes left out are named.
  const char* kind = "of other codes than a font at a column of a direction's text";
  const std::string why = "only a font (\"f\") is read at a column of a direction's text";
  const std::string left = "\"" + toDoc(others) + "\" at column " + item.columnText;
  const std::string whyMany = " (only a font, \"f\", is read there; a font of the same item is)";
  if (fonts.empty()) {
    host.skipCode({"print suggestions", kind, what, why, left, whyMany});
    return;
  }
  host.skipCode({"print suggestions", kind, std::string("print suggestion ") + (shifts ? "shift " : "code ") + left,
                 why + "; the font of the same item is read", left, whyMany});
}

}  // namespace

std::string negatedIfNumeric(const std::string& value) {
  if (!rt::isNumeric(value)) return value;
  // Rounded as a whole number (halves to even), negated in 64 bits: the
  // negation of the smallest 32-bit number is read and written back like any
  // other, and the importer decides what the host holds of it.
  const double whole = std::nearbyint(rt::toDouble(value));
  if (!(std::fabs(whole) < 9.0e18)) rt::raiseRuntime(rt::err::Overflow);
  return std::to_string(-static_cast<std::int64_t>(whole));
}

void AddSuggestionGroup(std::string& line, char letter, int column, const std::string& codes) {
  if (line.empty()) line += letter;
  line += " C" + std::to_string(column) + ":" + codes;
}

std::string GetNextNumber(std::string_view& text) {
  return Guard("MuseData GetNextNumber error ", kGetNextNumber, [&] {
    std::size_t n = 0;
    while (n < text.size() && (isDigit(text[n]) || (n == 0 && text[n] == '-'))) ++n;
    std::string number(text.substr(0, n));
    text.remove_prefix(n);
    return number;
  });
}

bool ParsePrintSuggestion(MarkHost& host) {
  // Foreign failures of a step are skipped; the converter's own pass on.
  const std::string record = host.record();
  for (const std::string& text : items(record)) {
    const std::optional<Item> item = splitItem(text);
    if (!item) return true;
    if (item->column >= 25 && host.marks().FollowsDirection) {
      SkipOnFailure([&] { suggestDirectionText(host, *item, text); });
      continue;
    }
    std::string_view codes = item->codes;
    dom::Node target;
    dom::Node print;
    bool targetLooked = false;
    const int column = item->column;
    while (!codes.empty()) {
      const char letter = codes[0];
      codes.remove_prefix(1);
      if (column == 0) {
        SkipOnFailure([&] {
          if (!print) print = host.document().createElement("print");
        });
        const std::string number = GetNextNumber(codes);
        if (letter == 's') SkipOnFailure([&] { setNumber(print, "staff-spacing", number); });
      } else if (column == 1) {
        const std::string number = GetNextNumber(codes);
        SkipOnFailure([&] {
          dom::Node note = host.note();
          if (letter == 'p') applyPrintFlags(note, number);
          else applyPosition(note, letter, number);
        });
      } else if (column >= 32 && column <= 43) {
        if (!lookUpColumn(host, *item, "print", record, targetLooked, target)) return true;
        if (letter == 'o' || letter == 'u') {
          SkipOnFailure([&] {
            if (isSlurOrTie(target)) target.setAttribute("orientation", letter == 'o' ? "over" : "under");
            else target.setAttribute("placement", letter == 'o' ? "above" : "below");
          });
        } else if (letter == 'a' || letter == 'b') {
          SkipOnFailure([&] { target.setAttribute("placement", letter == 'a' ? "above" : "below"); });
        } else {
          const std::string number = GetNextNumber(codes);
          SkipOnFailure([&] { applyPosition(target, letter, number); });
        }
      } else if (column == 17 || column == 18) {
        if (!host.marks().CurrentDirection) {
          rt::msgBox("Print direction to non-existent direction: \r\n" + host.location() + "\r\n" + record,
                     rt::mb::OKOnly);
          return true;
        }
        if (!targetLooked) {
          targetLooked = true;
          SkipOnFailure([&] {
            target = firstChildElement(childElement(host.marks().CurrentDirection, column - 16));
          });
        }
        const std::string number = GetNextNumber(codes);
        SkipOnFailure([&] {
          if (letter == 'f') {
            if (takesFont(target)) AddFontNumber(target, number);
          } else {
            applyPosition(target, letter, number);
          }
        });
      } else if (column == 26 || column == 27) {
        if (letter == 'a' || letter == 'A') host.setTremolo(true, column == 26, letter == 'a');
        else if (letter == 'b') host.setTremolo(false, false, false);
      }
    }
    if (print) SkipOnFailure([&] { host.measure().appendChild(print); });
  }
  return true;
}

bool ParseSoundSuggestion(MarkHost& host) {
  return Guard("MuseData ParseSoundSuggestion error ", kParseSoundSuggestion, [&] {
    const std::string record = host.record();
    // The grace-note attribute that a following "t" sets.
    std::string timeName;
    for (const std::string& text : items(record)) {
      const std::optional<Item> item = splitItem(text);
      if (!item) return true;
      std::string_view codes = item->codes;
      dom::Node sound;
      dom::Node target;
      bool targetLooked = false;
      const int column = item->column;
      auto makeSound = [&] {
        if (!sound) sound = host.document().createElement("sound");
      };
      while (!codes.empty()) {
        const char letter = codes[0];
        codes.remove_prefix(1);
        if (column == 0 || column == 8) {
          timeName.clear();
          makeSound();
          if (letter == 'd') {
            sound.setAttribute("dacapo", "yes");
          } else if (letter == '|') {
            if (!codes.empty() && codes[0] == '>') {
              codes.remove_prefix(1);
              sound.setAttribute("forward-repeat", "yes");
            }
          } else {
            const std::string number = GetNextNumber(codes);
            if (number.empty()) continue;
            if (letter == 'W') setNumber(sound, "tempo", number);
            else if (letter == 'V') setNumber(sound, "dynamics", number);
            else if (letter == 'S') sound.setAttribute("segno", number);
            else if (letter == 'F' && column == 8) sound.setAttribute("fine", number);
          }
        } else if (column == 1) {
          // A code for the grace timing of the last note; without a note
          // read yet in the file there is nothing to time, and it is skipped.
          dom::Node grace = firstChildElement(host.note());
          if (!grace || grace.nodeName() != "grace") continue;
          if (letter == 'p' || letter == 'f' || letter == 'm') {
            timeName = letter == 'p' ? "steal-time-previous" : letter == 'f' ? "steal-time-following" : "make-time";
            grace.setAttribute(timeName, "0");
          } else if (letter == 't') {
            const std::string number = GetNextNumber(codes);
            setNumber(grace, timeName.empty() ? "steal-time-following" : timeName.c_str(), number);
          }
        } else if (column == 2) {
          timeName.clear();
          if (letter == 'a') {
            // Pizzicato is a note's; the figured bass that may stand last has none.
            dom::Node note = host.note();
            if (note && note.nodeName() == "note") note.setAttribute("pizzicato", "yes");
          } else if (letter == 'A' || letter == 'b' || letter == 'B') {
            // "B" is the writer's letter for "no": a part it wrote reads
            // back with its pizzicato ended.
            makeSound();
            sound.setAttribute("pizzicato", letter == 'A' ? "yes" : "no");
          }
        } else if (column >= 32 && column <= 43) {
          if (!lookUpColumn(host, *item, "sound", record, targetLooked, target)) return true;
          if (!takesOrnamentSound(target)) {
            if (std::string_view("umbwhjaef").find(letter) == std::string_view::npos) GetNextNumber(codes);
            continue;
          }
          switch (letter) {
            case 'u': target.setAttribute("start-note", "upper"); break;
            case 'm': target.setAttribute("start-note", "main"); break;
            case 'b': target.setAttribute("start-note", "below"); break;
            case 'w': target.setAttribute("trill-step", "whole"); break;
            case 'h': target.setAttribute("trill-step", "half"); break;
            case 'j': target.setAttribute("trill-step", "unison"); break;
            case 'a': target.setAttribute("accelerate", "yes"); break;
            case 'e': target.setAttribute("two-note-turn", "whole"); break;
            case 'f': target.setAttribute("two-note-turn", "half"); break;
            default: {
              const std::string number = GetNextNumber(codes);
              if (letter == 'n') setNumber(target, "beats", number);
              else if (letter == 's') setNumber(target, "second-beat", number);
              else if (letter == 't') setNumber(target, "last-beat", number);
            }
          }
        }
      }
      if (sound) host.measure().appendChild(sound);
    }
    return true;
  });
}

bool SavePrint(MarkHost& host, const dom::Node& print) {
  return Guard("MuseData SavePrint error ", kSavePrint, [&] {
    const auto attributes = print.attributes();
    if (attributes.empty()) return true;
    std::string line = "P C0:";
    for (const auto& [name, value] : attributes)
      if (name == "staff-spacing") line += "s" + fromDoc(value);
    host.writeLine(trimRight(line));
    return true;
  });
}

bool SaveSound(MarkHost& host, const dom::Node& sound) {
  return Guard("MuseData SaveSound error ", kSaveSound, [&] {
    // What a sound record has no code for is named, each element or
    // attribute of a sound once. Only a measure's own sound comes here: a
    // direction's is named with its direction, whose record holds no
    // playback.
    auto leftOut = [&](const std::string& name, const std::string& value) {
      const std::string why = "a MuseData sound record has no code for it";
      host.leftOut(savedMark(
          "sound's " + name, "the " + name + value + " of a sound is not written: " + why,
          [name, why](long n) {
            return "the " + name + " of the part's " + std::to_string(n) + " sounds is not written: " + why;
          },
          value.empty() ? value : value.substr(1), "sound's " + name));
    };
    std::vector<std::string> children;
    for (dom::Node c = sound.firstChild(); c; c = c.nextSibling())
      if (c.nodeType() == dom::NodeType::Element &&
          std::find(children.begin(), children.end(), c.nodeName()) == children.end()) {
        children.push_back(c.nodeName());
        leftOut(c.nodeName(), "");
      }
    const auto attributes = sound.attributes();
    if (attributes.empty()) return true;
    std::string line = "S";
    int lastColumn = -1;
    for (const auto& [name, utf8] : attributes) {
      const std::string value = fromDoc(utf8);
      std::string code;
      int column = 0;
      if (name == "tempo") code = "W" + value;
      else if (name == "dynamics") code = "V" + value;
      else if (name == "dacapo") code = value == "yes" ? "d" : "";
      else if (name == "segno") code = "S" + value;
      else if (name == "forward-repeat") code = "|>";
      else if (name == "fine") code = "F" + value, column = 8;
      else if (name == "pizzicato") code = value == "yes" ? "A" : "B", column = 2;
      else leftOut(name, " \"" + utf8 + "\"");
      if (code.empty()) continue;
      if (column != lastColumn) line += " C" + std::to_string(column) + ":";
      line += code;
      lastColumn = column;
    }
    host.writeLine(trimRight(line));
    return true;
  });
}

void SavePosition(MarkHost& host, const dom::Node& element, int column, bool placement, bool orientation) {
  Guard("MuseData SavePosition error ", kSavePosition, [&] {
    const std::string name = element.nodeName();
    std::string codes;
    for (const auto& [attr, utf8] : element.attributes()) {
      const std::string value = fromDoc(utf8);
      if (attr == "default-x") codes += "X" + value;
      else if (attr == "default-y") codes += "Y" + negatedIfNumeric(value);
      else if (attr == "relative-x") codes += "x" + value;
      else if (attr == "relative-y") codes += "y" + negatedIfNumeric(value);
      else if (attr == "placement" && placement) {
        if (name == "slur" || name == "tied") codes += value == "above" ? "o" : "u";
        else if (name != "tuplet") codes += value == "above" ? "a" : "b";
      } else if (attr == "orientation" && orientation) {
        codes += value == "over" ? "o" : "u";
      }
    }
    if (!codes.empty()) AddSuggestionGroup(host.printSuggestion(), 'P', column, codes);
  });
}

}  // namespace vannoway
