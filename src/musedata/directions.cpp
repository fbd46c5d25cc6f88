#include "musedata/directions.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "musedata/fonts.hpp"
#include "musedata/errors.hpp"
#include "musedata/columns.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

namespace {

constexpr std::uint32_t kCreateDirectionType = 0x177A;
constexpr std::uint32_t kCreateDynamicElement = 0x17A0;
constexpr std::uint32_t kWordDirectionType = 0x1782;
constexpr std::uint32_t kSaveDirection = 0x17AA;

constexpr const char* kNoLetter = "a MuseData direction record has no letter for it";
constexpr const char* kNoLetters = "a MuseData direction record has no letter for them";

constexpr std::array<std::string_view, 14> kPlainDynamics{"p",   "pp",   "ppp",   "pppp",   "ppppp", "pppppp", "f",
                                                          "ff",  "fff",  "ffff",  "fffff",  "ffffff", "mp", "mf"};

bool textBearing(const std::string& letter) {
  return letter == "A" || letter == "B" || letter == "C" || letter == "D" || letter == "G";
}

dom::Node makeElement(MarkHost& host, std::string_view name, std::string_view attr = {},
                      std::string_view value = {}) {
  dom::Node e = host.document().createElement(name);
  if (!attr.empty()) e.setAttribute(attr, value);
  return e;
}

bool isTextElement(const dom::Node& e) {
  if (!e) return false;
  const std::string n = e.nodeName();
  return n == "words" || n == "dynamics" || n == "rehearsal";
}

dom::Node firstChildElement(const dom::Node& parent) { return parent.childElement("*"); }

// The letter that stands for the first child of a direction-type.
std::string letterFor(const dom::Node& e) {
  if (!e) return " ";
  const std::string n = e.nodeName();
  const std::string type = e.getAttribute("type").value_or("");
  if (n == "rehearsal" || n == "segno") return "A";
  if (n == "words") {
    const std::optional<std::string> justify = e.getAttribute("justify");
    if (!justify || *justify == "left") return "D";
    if (*justify == "right") return "B";
    if (*justify == "center") return "C";
    return " ";
  }
  if (n == "wedge") return type == "stop" ? "F" : "E";
  if (n == "dynamics") return "G";
  if (n == "dashes") return type == "stop" ? "J" : "H";
  if (n == "pedal") return type == "stop" ? "Q" : "P";
  if (n == "octave-shift") {
    if (type == "up") return "U";
    if (type == "down") return "V";
    if (type == "stop") return "W";
  }
  return " ";
}

}  // namespace

dom::Node CreateDirectionType(MarkHost& host, const std::string& letter) {
  return Guard("MuseData CreateDirectionType error ", kCreateDirectionType, [&]() -> dom::Node {
    if (letter.size() != 1) return {};
    switch (letter[0]) {
      // Rehearsal marks and segni are written with "A"; the reader takes it
      // back as a rehearsal mark (a segno when the record has no text).
      case 'A': return makeElement(host, "rehearsal");
      case 'B': return makeElement(host, "words", "justify", "right");
      case 'C': return makeElement(host, "words", "justify", "center");
      case 'D': return makeElement(host, "words");
      case 'E': return makeElement(host, "wedge", "type", "start");
      case 'F': return makeElement(host, "wedge", "type", "stop");
      case 'G': return makeElement(host, "dynamics");
      case 'H': return makeElement(host, "dashes", "type", "start");
      case 'J': return makeElement(host, "dashes", "type", "stop");
      case 'P': return makeElement(host, "pedal", "type", "start");
      case 'Q': return makeElement(host, "pedal", "type", "stop");
      case 'U': return makeElement(host, "octave-shift", "type", "up");
      case 'V': return makeElement(host, "octave-shift", "type", "down");
      case 'W': return makeElement(host, "octave-shift", "type", "stop");
      default: return {};
    }
  });
}

int WordDirectionType(const std::string& letter1, const std::string& letter2) {
  return Guard("MuseData WordDirectionType error ", kWordDirectionType,
                   [&] { return (textBearing(letter1) ? 1 : 0) + (textBearing(letter2) ? 2 : 0); });
}

dom::Node CreateDynamicElement(MarkHost& host, const std::string& run) {
  return Guard("MuseData CreateDynamicElement error ", kCreateDynamicElement, [&]() -> dom::Node {
    for (std::string_view name : kPlainDynamics)
      if (run == name) return makeElement(host, name);
    if (run == "Z") return makeElement(host, "sfz");
    if (run == "Zp") return makeElement(host, "sfp");
    if (run == "R") return makeElement(host, "rfz");
    dom::Node other = makeElement(host, "other-dynamics");
    host.addText(other, run);
    return other;
  });
}

bool ParseDirection(MarkHost& host) {
  // Steps that fail with a foreign error (the XML service, a text
  // conversion) are skipped; the converter's own errors end the load.
  const std::string record = host.record();
  // Offset, track and staff are numbers in the score: any other text is as
  // good as a blank column.
  const std::string offset = numberOnly(trim(cols(record, 6, 8)));
  const std::string footnote = trim(cols(record, 13, 13));
  const std::string level = trim(cols(record, 14, 14));
  const std::string track = numberOnly(trim(cols(record, 15, 15)));
  const std::string letter1 = trim(cols(record, 17, 17));
  const std::string letter2 = trim(cols(record, 18, 18));
  const std::string placement = trim(cols(record, 19, 19));
  const std::string size = trim(cols(record, 21, 23));
  const std::string staff = numberOnly(trim(cols(record, 24, 24)));
  // The text starts after the record's spacing ("B +      Scherzo D.C." is
  // "Scherzo D.C."); blanks inside keep their length.
  const std::string columns25 = record.size() > 24 ? trimRight(record.substr(24)) : std::string();
  const std::size_t spacing = std::min(columns25.find_first_not_of(' '), columns25.size());
  const std::string text = columns25.substr(spacing);
  // A print suggestion after this record addresses it, whether or not it
  // is read: one after a record read over goes with it.
  host.marks().FollowsDirection = true;
  host.marks().DirectionText.clear();

  std::vector<std::string> runs;
  std::vector<std::string> fonts;
  int kind = 0;
  if (!text.empty()) {
    SkipOnFailure([&] {
      DivideFonts(text, runs, fonts);
      kind = WordDirectionType(letter1, letter2);
    });
  }
  const std::size_t runCount = runs.size();

  dom::Node direction;
  SkipOnFailure([&] {
    direction = host.document().createElement("direction");
    host.marks().CurrentDirection = direction;
    if (placement == "+") direction.setAttribute("placement", "above");
  });

  std::vector<dom::Node> list1{CreateDirectionType(host, letter1)};
  std::vector<dom::Node> list2{CreateDirectionType(host, letter2)};
  // A rehearsal letter without text stands for a segno.
  if (text.empty()) {
    for (std::vector<dom::Node>* list : {&list1, &list2})
      if ((*list)[0] && (*list)[0].nodeName() == "rehearsal")
        SkipOnFailure([&] { (*list)[0] = host.document().createElement("segno"); });
  }
  if (runCount > 1) {
    if (kind == 1) {
      while (list1.size() < runCount) list1.push_back(CreateDirectionType(host, letter1));
    } else if (kind == 2) {
      while (list2.size() < runCount) list2.push_back(CreateDirectionType(host, letter2));
    } else if (kind == 3) {
      while (list2.size() < runCount - 1) list2.push_back(CreateDirectionType(host, letter2));
    }
  }

  if (!list1[0] && !list2[0]) return false;
  dom::Node type1;
  dom::Node type2;
  SkipOnFailure([&] {
    if (list1[0]) type1 = direction.appendChild(host.document().createElement("direction-type"));
  });
  SkipOnFailure([&] {
    if (list2[0]) type2 = direction.appendChild(host.document().createElement("direction-type"));
  });

  if (!size.empty()) {
    SkipOnFailure([&] {
      // A wedge's spread and an octave shift's size are numbers: a size
      // field that holds none is left out, and the wedge is then one
      // without a size.
      for (dom::Node* first : {&list1[0], &list2[0]}) {
        if (!*first || first->nodeName() != "wedge") continue;
        if (!rt::isNumeric(size)) return;
        first->setAttribute("spread", size);
        if (first->getAttribute("type").value_or("") == "start")
          first->setAttribute("type", size == "0" ? "crescendo" : "diminuendo");
        return;
      }
      for (dom::Node* first : {&list1[0], &list2[0]}) {
        if (!*first || first->nodeName() != "octave-shift") continue;
        if (rt::isNumeric(size)) first->setAttribute("size", size);
        return;
      }
      for (dom::Node* first : {&list1[0], &list2[0]}) {
        if (!isTextElement(*first)) continue;
        AddFontNumber(*first, size);
        return;
      }
    });
  }

  // A wedge opened without a size is a crescendo (the opening wedge); it is
  // written back without a size, as it came.
  SkipOnFailure([&] {
    for (dom::Node* first : {&list1[0], &list2[0]})
      if (*first && first->nodeName() == "wedge" && first->getAttribute("type").value_or("") == "start")
        first->setAttribute("type", "crescendo");
  });

  // The element that holds each run, for the print suggestions of its
  // columns.
  std::vector<dom::Node> holders(runCount);
  if (kind != 0) {
    for (std::size_t i = 0; i < runCount; ++i) {
      SkipOnFailure([&] {
        dom::Node* target = nullptr;
        if (kind == 1 && i < list1.size()) target = &list1[i];
        if (kind == 2 && i < list2.size()) target = &list2[i];
        if (kind == 3) {
          if (i == 0) target = &list1[0];
          else if (i - 1 < list2.size()) target = &list2[i - 1];
        }
        if (!target || !*target) return;
        if (target->nodeName() == "dynamics") target->appendChild(CreateDynamicElement(host, runs[i]));
        else host.addText(*target, runs[i]);
        if (!fonts[i].empty()) AddFontNumber(*target, fonts[i]);
        holders[i] = *target;
      });
    }
  }
  // The text is its runs, each behind its escape: each run's columns follow.
  // The first begins at column 25, its spacing before it.
  std::size_t column = 25 + spacing;
  for (std::size_t i = 0; i < runCount; ++i) {
    MarkState::DirectionRun run;
    run.from = i == 0 ? 25 : column;
    if (!fonts[i].empty()) column += 1 + fonts[i].size();
    const std::size_t lead = runs[i].find_first_not_of(' ');
    run.start = column + (lead == std::string::npos ? runs[i].size() : lead);
    column += runs[i].size();
    run.end = column;
    run.text = runs[i];
    run.element = holders[i];
    host.marks().DirectionText.push_back(std::move(run));
  }

  SkipOnFailure([&] {
    for (const dom::Node& e : list1)
      if (e && type1) type1.appendChild(e);
  });
  SkipOnFailure([&] {
    for (const dom::Node& e : list2)
      if (e && type2) type2.appendChild(e);
  });

  const std::pair<const char*, const std::string*> tail[] = {
      {"offset", &offset}, {"footnote", &footnote}, {"level", &level}, {"voice", &track}, {"staff", &staff}};
  for (const auto& [name, value] : tail) {
    if (value->empty()) continue;
    // Passed by value: a lambda cannot capture a structured binding in C++20.
    SkipOnFailure([&, elementName = name, text = value] {
      dom::Node e = direction.appendChild(host.document().createElement(elementName));
      e.setText(toDoc(*text));
    });
  }
  SkipOnFailure([&] { host.measure().appendChild(direction); });
  return true;
}

namespace {

// A wedge record has no number: a reader ends the open wedge at the next
// stop, whichever the score's numbers pair it with. A wedge that starts
// while another is open (a crescendo and a diminuendo of one measure, numbered
// 1 and 2) is left out, its stop with it, and named, so that the open one
// reads back whole; false for the halves left out.
bool wedgeWritten(MarkHost& host, const dom::Node& wedge) {
  MarkState::WedgesWritten& wedges = host.marks().wedgesWritten;
  const std::string type = wedge.getAttribute("type").value_or("");
  const std::string number = wedge.getAttribute("number").value_or("1");
  if (type == "stop") {
    const auto leftOut = std::find(wedges.leftOut.begin(), wedges.leftOut.end(), number);
    if (leftOut != wedges.leftOut.end()) {
      wedges.leftOut.erase(leftOut);
      return false;
    }
    if (wedges.open && wedges.open->number == number) wedges.open.reset();
    return true;
  }
  if (type != "crescendo" && type != "diminuendo") return true;
  if (wedges.open && wedges.open->number != number) {
    wedges.leftOut.push_back(number);
    const std::string why = "a MuseData wedge record has no number, so a reader ends the open wedge at the next stop";
    host.leftOut(savedMark(
        "wedge", "the " + type + " that starts while the " + wedges.open->type + " before it is open is not written: " + why,
        [why](long n) {
          return "the part's " + std::to_string(n) + " wedges that start while another is open are not written: " + why;
        },
        {}, "wedge while another is open"));
    return false;
  }
  wedges.open = MarkState::WedgesWritten::Open{number, type};
  return true;
}

}  // namespace

bool SaveDirection(MarkHost& host, const dom::Node& direction) {
  return Guard("MuseData SaveDirection error ", kSaveDirection, [&] {
    std::string line = "*    ";
    if (dom::Node offset = direction.childElement("offset")) line += host.scaledOffset(fromDoc(offset.text()));
    padTo(line, 12);
    line += host.voiceColumns(direction);
    line += ' ';

    // A record holds no playback: what a direction's sound plays is named.
    if (const dom::Node sound = direction.childElement("sound")) {
      const std::string why = "a MuseData direction record holds no playback";
      if (const std::optional<std::string> tempo = sound.getAttribute("tempo"))
        host.leftOut(savedMark(
            "tempo", "the tempo " + *tempo + " that a direction plays is not written: " + why,
            [why](long n) {
              return "the tempos that the part's " + std::to_string(n) + " directions play are not written: " + why;
            },
            *tempo, "tempo"));
      const auto attributes = sound.attributes();
      if (sound.childElement("*") || attributes.size() > (sound.hasAttribute("tempo") ? 1u : 0u))
        host.leftOut(savedMark(
            "direction playback", "the direction playback is not written: " + why,
            [why](long n) {
              return "the playback of the part's " + std::to_string(n) + " directions is not written: " + why;
            },
            {}, "direction playback"));
    }

    // A direction-type without a letter (a metronome mark, a bracket, a
    // sideways octave shift) is left out, and named: a record without a type
    // ends the file for a reader, so the rest of the part would be lost. So
    // is one past the two letters a record has.
    std::string size;
    dom::Node lastFirst;
    int walked = 0;
    for (dom::Node type = direction.firstChild(); type; type = type.nextSibling()) {
      if (type.nodeType() != dom::NodeType::Element || type.nodeName() != "direction-type") continue;
      const dom::Node first = firstChildElement(type);
      const std::string letter = letterFor(first);
      if (letter == " ") {
        if (first) host.leftOutKind(first.nodeName() + " mark", first.nodeName() + " marks", kNoLetter, kNoLetters);
        continue;
      }
      if (first.nodeName() == "wedge" && !wedgeWritten(host, first)) continue;
      if (walked == 2) {
        const std::string why =
            "a MuseData direction record has two letters (the text of words, dynamics or a rehearsal mark still goes "
            "into the record's text)";
        host.leftOut(savedMark(
            "third direction-type with a letter",
            "the " + first.nodeName() + " of a direction's third direction-type with a letter is not written as a "
            "mark: " + why,
            [why](long n) {
              return "the part's " + std::to_string(n) +
                     " direction-types past a direction's second with a letter are not written as marks: " + why;
            },
            first.nodeName(), "third direction-type with a letter"));
        continue;
      }
      ++walked;
      lastFirst = first;
      line += letter;
      const std::string name = first.nodeName();
      if (name == "rehearsal" || name == "words" || name == "dynamics") {
        size = ConvertFontNumber(first);
      } else if (name == "wedge") {
        // A crescendo without a spread is the wedge read from a record
        // without a size: it keeps the size field as it was.
        if (std::optional<std::string> spread = first.getAttribute("spread")) size = fromDoc(*spread);
        else if (first.getAttribute("type").value_or("") == "diminuendo") size = "15";
      } else if (name == "octave-shift") {
        size = fromDoc(first.getAttribute("size").value_or("8"));
      }
    }
    if (walked == 0) return true;
    padTo(line, 18);
    // Column 19 holds "+" for a direction above the staff, as the reader
    // takes it; the direction's own placement decides, else its mark's.
    std::optional<std::string> placement = direction.getAttribute("placement");
    if (!placement && lastFirst) placement = lastFirst.getAttribute("placement");
    line += placement.value_or("") == "above" ? "+ " : "  ";
    line += size.substr(0, 3);
    padTo(line, 23);
    if (dom::Node staff = direction.childElement("staff")) {
      const std::string s = trimLeft(fromDoc(staff.text()));
      line += s.empty() ? std::string(" ") : s.substr(0, 1);
    } else {
      line += ' ';
    }

    std::string text;
    for (const dom::Node& e : direction.descendants()) {
      // Also one beside the words of a tempo mark (one that opens its
      // direction-type is told above).
      if (e.isElement("metronome") && firstChildElement(e.parentNode()) != e)
        host.leftOutKind("metronome mark", "metronome marks", kNoLetter, kNoLetters);
      if (!e.isElement("rehearsal") && !e.isElement("words") && !e.isElement("dynamics")) continue;
      std::string piece;
      if (e.nodeName() == "dynamics") {
        // Other dynamics were read through the text codes: written back
        // through them, reserved characters are kept.
        if (dom::Node mark = firstChildElement(e))
          piece = mark.nodeName() == "other-dynamics" ? host.recordText(mark, "the dynamics")
                                                      : fromDoc(mark.nodeName());
      } else {
        piece = host.recordText(e, e.nodeName() == "words" ? "the words" : "the rehearsal mark");
      }
      const std::string font = ConvertFontNumber(e);
      if (!font.empty() && !text.empty()) text += "!" + font;
      text += piece;
    }
    line += text;
    host.writeLine(trimRight(line));
    return true;
  });
}

}  // namespace vannoway
