#include "musedata/notations.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "musedata/directions.hpp"
#include "musedata/errors.hpp"
#include "musedata/columns.hpp"
#include "musedata/suggestions.hpp"

namespace vannoway {

namespace {

constexpr std::uint32_t kParseNotations = 0x1792;
constexpr std::uint32_t kSaveNotations = 0x17B6;
constexpr std::uint32_t kNoCautionaryPlaceholder = 0x179B;
constexpr std::uint32_t kNoEditorialPlaceholder = 0x179A;

constexpr std::size_t kFirstColumn = 32;
constexpr std::size_t kEndColumn = 44;

enum class Box { None, Ornaments, Technical, Articulations, Dynamics };

bool isOrnament(char c) { return std::string_view("trkw~cMj").find(c) != std::string_view::npos; }
bool isDynamicsLetter(char c) { return std::string_view("pfmZR").find(c) != std::string_view::npos; }

Box boxOf(char c) {
  if (c == '\0') return Box::None;
  if (isOrnament(c)) return Box::Ornaments;
  if (std::string_view("vno0Q12345:").find(c) != std::string_view::npos) return Box::Technical;
  if (std::string_view("AV>._=i'").find(c) != std::string_view::npos) return Box::Articulations;
  if (isDynamicsLetter(c)) return Box::Dynamics;
  return Box::None;
}

const char* boxName(Box b) {
  switch (b) {
    case Box::Ornaments: return "ornaments";
    case Box::Technical: return "technical";
    case Box::Articulations: return "articulations";
    case Box::Dynamics: return "dynamics";
    default: return "";
  }
}

// The accidental mark that may follow an ornament code: its text, its
// placement ("u" in front: below; "U": above, as editions write an
// accidental over a trill) and how many characters it takes ("u" or "U"
// alone is taken without a mark).
struct OrnamentAccidental {
  std::string text;
  std::string placement;
  std::size_t length = 0;
};

OrnamentAccidental ornamentAccidental(const std::string& record, std::size_t column) {
  auto at = [&](std::size_t c) { return c >= 1 && c <= record.size() ? record[c - 1] : '\0'; };
  auto mark = [&](std::size_t c, OrnamentAccidental& out) {
    const char first = at(c);
    if (first == 's') out.text = at(c + 1) == 's' ? "double-sharp" : "sharp";
    else if (first == 'b') out.text = at(c + 1) == 'b' ? "flat-flat" : "flat";
    else if (first == 'h') out.text = "natural";
    else return std::size_t{0};
    return out.text == "double-sharp" || out.text == "flat-flat" ? std::size_t{2} : std::size_t{1};
  };
  OrnamentAccidental out;
  if (at(column) == 'u' || at(column) == 'U') {
    const std::size_t n = mark(column + 1, out);
    if (n > 0) out.placement = at(column) == 'u' ? "below" : "above";
    out.length = 1 + n;
  } else {
    out.length = mark(column, out);
  }
  return out;
}

class FieldReader {
 public:
  FieldReader(MarkHost& host, NoteFieldState& state) : host_(host), state_(state), record_(host.record()) {}

  void read() {
    if (state_.tiedStart.close(state_.pitchText)) {
      startNotations();
      make("tied", "type", "stop");
      notations_.appendChild(element_);
      element_ = {};
    }
    if (trim(cols(record_, kFirstColumn, kEndColumn - 1)).empty()) {
      if (notations_) state_.note.appendChild(notations_);
      return;
    }
    host_.marks().NotationColumns.clear();
    std::size_t pos = kFirstColumn;
    while (pos < kEndColumn) {
      const char c = at(pos) == ' ' ? '\0' : at(pos);
      const std::size_t column = pos;
      if (c != '\0' && c != '&' && !notations_) startNotations();
      const Box box = boxOf(c);
      if (box != Box::None && !boxes_[index(box)])
        boxes_[index(box)] = notations_.appendChild(host_.document().createElement(boxName(box)));

      OrnamentAccidental accidental;
      if (isOrnament(c)) {
        accidental = ornamentAccidental(record_, pos + 1);
        pos += 1 + accidental.length;
      } else if (c == ':') {
        pos += 2;
      } else if (c != '&') {
        pos += 1;
      }

      if (isDynamicsLetter(c)) {
        if (run_.empty()) runColumn_ = column;
        run_ += c;
        continue;
      }
      endRun();
      element_ = {};
      handle(c, column, accidental, pos);
      // A substitution fingering takes the finger's column too.
      if (element_) file(element_, column, c == ':' ? column + 1 : column);
      // An ornament's accidental mark is a code of its own, behind it.
      if (accidentalMark_) file(std::exchange(accidentalMark_, {}), column + 1, column + accidental.length);
    }
    endRun();
    // Codes that make nothing leave no empty `notations` behind.
    if (notations_ && notations_.hasChildNodes()) state_.note.appendChild(notations_);
  }

 private:
  static std::size_t index(Box b) { return static_cast<std::size_t>(b); }

  char at(std::size_t column) const { return column >= 1 && column <= record_.size() ? record_[column - 1] : '\0'; }

  void startNotations() {
    notations_ = host_.document().createElement("notations");
    for (dom::Node& b : boxes_) b = {};
  }

  dom::Node& make(std::string_view name, std::string_view attr = {}, std::string_view value = {}) {
    element_ = host_.document().createElement(name);
    if (!attr.empty()) element_.setAttribute(attr, value);
    return element_;
  }

  void put(Box box) {
    dom::Node parent = box == Box::None ? notations_ : boxes_[index(box)];
    parent.appendChild(element_);
  }

  // Files the element made for a code under each column of the field the
  // code takes (a print suggestion may name any of them: ours names the
  // last), and under a pending "&" column when it is the first element after
  // the level.
  void file(const dom::Node& element, std::size_t first, std::size_t last) {
    auto& columnsMap = host_.marks().NotationColumns;
    auto add = [&](std::size_t c) {
      const std::string key = std::to_string(c);
      if (!columnsMap.exists(key)) columnsMap.add(key, element);
    };
    for (std::size_t c = first; c <= last && c < kEndColumn; ++c) add(c);
    if (pendingLevelColumn_) add(*pendingLevelColumn_);
    pendingLevelColumn_.reset();
  }

  void endRun() {
    if (run_.empty()) return;
    dom::Node& container = boxes_[index(Box::Dynamics)];
    container.appendChild(CreateDynamicElement(host_, run_));
    file(container, runColumn_, runColumn_);
    container = {};
    run_.clear();
  }

  void accidentalMark(char code) {
    if (state_.accidental) {
      state_.accidental.setAttribute(code == '+' ? "cautionary" : "editorial", "yes");
      return;
    }
    if (!state_.placeholder) {
      if (code == '+') Fail(kNoCautionaryPlaceholder, "Cannot find placeholder for cautionary natural");
      Fail(kNoEditorialPlaceholder, "Cannot find placeholder for editorial natural");
    }
    dom::Node natural = host_.document().createElement("accidental");
    natural.setText("natural");
    natural.setAttribute(code == '+' ? "cautionary" : "editorial", "yes");
    state_.accidental = state_.note.insertBefore(natural, state_.placeholder);
  }

  void level(std::size_t column, std::size_t& pos) {
    const char next = at(column + 1);
    const std::string digit = next == '\0' ? std::string() : host_.convertDigit(std::string(1, next));
    pendingLevelColumn_ = column;
    if (digit.empty()) {
      pos += 1;
      return;
    }
    if (notations_ && notations_.hasChildNodes()) state_.note.appendChild(notations_);
    startNotations();
    dom::Node levelElement = notations_.appendChild(host_.document().createElement("level"));
    levelElement.setText(digit);
    pos += 2;
  }

  void handle(char c, std::size_t column, const OrnamentAccidental& accidental, std::size_t& pos) {
    switch (c) {
      case '-':
        make("tied", "type", "start");
        state_.tiedStart.open(state_.pitchText);
        return put(Box::None);
      case '(': case ')': case '[': case ']': case '{': case '}': case 'z': case 'x': {
        const std::string_view opens = "([{z";
        const std::string_view closes = ")]}x";
        const bool start = opens.find(c) != std::string_view::npos;
        const std::size_t n = (start ? opens.find(c) : closes.find(c)) + 1;
        make("slur", "type", start ? "start" : "stop");
        element_.setAttribute("number", std::to_string(n));
        return put(Box::None);
      }
      case '*': make("tuplet", "type", "start"); return put(Box::None);
      case '!': make("tuplet", "type", "stop"); return put(Box::None);
      case 'S': make("arpeggiate"); return put(Box::None);
      case 'F': make("fermata"); return put(Box::None);
      case 'E': make("fermata", "type", "inverted"); return put(Box::None);
      case 't': case 'r': case 'k': case 'w': case '~': case 'c': case 'M': case 'j': {
        switch (c) {
          case 't': make("trill-mark"); break;
          case 'r': make("turn"); break;
          case 'k': make("delayed-turn"); break;
          case 'w': make("inverted-mordent"); break;
          case '~': make("wavy-line", "type", "start"); break;
          case 'c': make("wavy-line", "type", "continue"); break;
          case 'M': make("mordent"); break;
          default: make("schleifer"); break;
        }
        put(Box::Ornaments);
        if (c == '~' || c == 'c') host_.marks().trillLines.noteMark(state_.note, element_);
        if (!accidental.text.empty()) {
          // Each ornament keeps its own accidental mark right behind it.
          dom::Node mark = host_.document().createElement("accidental-mark");
          mark.setText(accidental.text);
          if (!accidental.placement.empty()) mark.setAttribute("placement", accidental.placement);
          accidentalMark_ = boxes_[index(Box::Ornaments)].appendChild(mark);
        }
        return;
      }
      case 'v': make("up-bow"); return put(Box::Technical);
      case 'n': make("down-bow"); return put(Box::Technical);
      case 'o': make("harmonic"); return put(Box::Technical);
      case '0': make("open-string"); return put(Box::Technical);
      case 'Q': make("thumb-position"); return put(Box::Technical);
      case '1': case '2': case '3': case '4': case '5':
        make("fingering").setText(std::string(1, c));
        return put(Box::Technical);
      case ':': {
        const char finger = at(column + 1);
        make("fingering", "substitution", "yes");
        if (finger != '\0') element_.setText(toDoc(std::string(1, finger)));
        return put(Box::Technical);
      }
      case 'A': make("strong-accent", "type", "up"); return put(Box::Articulations);
      case 'V': make("strong-accent", "type", "down"); return put(Box::Articulations);
      case '>': make("accent"); return put(Box::Articulations);
      case '.': make("staccato"); return put(Box::Articulations);
      case '_': make("tenuto"); return put(Box::Articulations);
      case '=': make("detached-legato"); return put(Box::Articulations);
      case 'i': make("spiccato"); return put(Box::Articulations);
      case '\'': make("breath-mark"); return put(Box::Articulations);
      case '+': case '^': return accidentalMark(c);
      case '&': return level(column, pos);
      default: return;
    }
  }

  MarkHost& host_;
  NoteFieldState& state_;
  const std::string record_;
  dom::Node notations_;
  dom::Node boxes_[5];
  dom::Node element_;
  dom::Node accidentalMark_;  // the one the last ornament code took
  std::string run_;
  std::size_t runColumn_ = 0;
  std::optional<std::size_t> pendingLevelColumn_;
};

// --- writer ---------------------------------------------------------------

std::optional<std::string> attr(const dom::Node& e, std::string_view name) { return e.getAttribute(name); }

std::string typeOf(const dom::Node& e) { return attr(e, "type").value_or(""); }

std::string dynamicsCode(const std::string& name) {
  static const std::string_view plain[] = {"p",  "pp",  "ppp",  "pppp",  "ppppp",  "pppppp", "f",
                                           "ff", "fff", "ffff", "fffff", "ffffff", "mp",     "mf"};
  for (std::string_view p : plain)
    if (name == p) return name;
  if (name == "sfz") return "Z";
  if (name == "sfp") return "Zp";
  // The reader takes the run "fp" as a dynamic of those letters, which
  // the host holds as its fp: written as it is read.
  if (name == "fp") return "fp";
  if (name == "rfz") return "R";
  return "";
}

// A run of dynamics letters that names no mark of its own ("m", "pZ") was
// read as other dynamics: written back as it stood.
std::string otherDynamicsCode(const dom::Node& e) {
  const std::string text = fromDoc(e.text());
  if (text.empty()) return "";
  for (char c : text)
    if (!isDynamicsLetter(c)) return "";
  return text;
}

std::string accidentalMarkCode(const std::string& text) {
  if (text == "sharp") return "s";
  if (text == "double-sharp") return "ss";
  if (text == "flat") return "b";
  if (text == "flat-flat") return "bb";
  if (text == "natural") return "h";
  return "";
}

std::string ornamentCode(const dom::Node& e) {
  const std::string n = e.nodeName();
  if (n == "trill-mark") return "t";
  if (n == "turn") return "r";
  if (n == "delayed-turn") return "k";
  if (n == "inverted-mordent" || n == "shake") return "w";
  // A line's stop is written by `FieldWriter`.
  if (n == "wavy-line") return typeOf(e) == "continue" ? "c" : "~";
  if (n == "mordent") return "M";
  if (n == "schleifer") return "j";
  if (n == "accidental-mark") {
    const std::string code = accidentalMarkCode(e.text());
    const std::string placement = attr(e, "placement").value_or("");
    if (placement == "below") return "u" + code;
    return placement == "above" && !code.empty() ? "U" + code : code;
  }
  return "";
}

std::string technicalCode(const dom::Node& e) {
  const std::string n = e.nodeName();
  if (n == "up-bow") return "v";
  if (n == "down-bow") return "n";
  if (n == "harmonic") return "o";
  if (n == "open-string") return "0";
  if (n == "thumb-position") return "Q";
  if (n == "fingering") {
    // The reader takes a digit from 1 to 5 of the field as a finger ("0"
    // is its open string), and the one character after ":" as a
    // substituted one: any other text would read back as other codes.
    const std::string finger = fromDoc(e.text());
    if (finger.size() != 1 || finger == " ") return "";
    if (attr(e, "substitution").value_or("") == "yes") return ":" + finger;
    return finger[0] >= '1' && finger[0] <= '5' ? finger : "";
  }
  return "";
}

std::string articulationCode(const dom::Node& e) {
  const std::string n = e.nodeName();
  if (n == "strong-accent") return typeOf(e) == "up" ? "A" : "V";
  if (n == "accent") return ">";
  if (n == "staccato") return ".";
  if (n == "tenuto") return "_";
  if (n == "detached-legato") return "=";
  if (n == "spiccato") return "i";
  if (n == "breath-mark") return "'";
  return "";
}

constexpr const char* kNoCode = "MuseData's notation field has no code for it";
constexpr const char* kNoCodes = "MuseData's notation field has no code for them";
constexpr const char* kBehindItsOrnament = "MuseData's notation field holds an accidental mark only behind its ornament";

class FieldWriter {
 public:
  FieldWriter(MarkHost& host, bool tiedStart, const TrillPlan::Marks& trill)
      : host_(host), tiedStart_(tiedStart), trill_(trill) {}

  std::string write(const std::vector<dom::Node>& notations, bool cautionary, bool editorial) {
    for (const dom::Node& n : notations) writeNotations(n);
    // A trill line that reaches the note without a wavy line of its own.
    if (trill_.continues) add("c");
    if (cautionary) field_ += "+";
    if (editorial) field_ += "^";
    if (field_.size() > 12) {
      const std::string codes = "\"" + toDoc(field_.substr(12)) + "\"";
      host_.leftOut(savedMark(
          "notation codes", "the codes " + codes + " past the notation field's twelve columns are not written",
          [](long n) {
            return "the codes past the notation field's twelve columns of the part's " + std::to_string(n) +
                   " notes are not written";
          },
          codes, "past the twelve columns"));
    }
    field_.resize(12, ' ');
    return field_;
  }

 private:
  // A mark the field has no code for, or no room for: its record leaves
  // it out (`kinds` names many of its kind).
  void leftOut(const std::string& kind, const std::string& kinds, const std::string& why = kNoCode,
               const std::string& whyMany = kNoCodes) {
    host_.leftOutKind(kind, kinds, why, whyMany);
  }
  void leftOut(const dom::Node& mark) {
    const std::string name = mark.nodeName();
    const std::string kind = name.ends_with("mark") ? name : name + " mark";
    leftOut(kind, kind + "s");
  }
  // A slur of a number the field has no code for, its stop with it: one
  // mark, told at its start. A stop or continue of no such start is told
  // on its own.
  void slurLeftOut(const dom::Node& slur, const std::string& number) {
    std::vector<std::string>& open = host_.marks().slursLeftOut;
    const std::string type = typeOf(slur);
    const auto started = std::find(open.begin(), open.end(), number);
    if (type != "start" && started != open.end()) {
      if (type == "stop") open.erase(started);
      return;
    }
    const std::string why = "MuseData's notation field has codes for slurs 1 to 4";
    if (type == "start") {
      open.push_back(number);
      host_.leftOut(savedMark(
          "slur", "the slur numbered " + number + " is not written: " + why,
          [why](long n) { return "the part's " + std::to_string(n) + " slurs numbered past 4 are not written: " + why; },
          number, "slur numbered past 4"));
      return;
    }
    host_.leftOut(savedMark(
        "slur " + type,
        "the slur " + type + " numbered " + number + ", which no slur of its number starts before, is not written: " +
            why,
        [type, why](long n) {
          return "the part's " + std::to_string(n) + " slur " + type +
                 "s numbered past 4, which no slur of their number starts before, are not written: " + why;
        },
        number, "slur " + type + " numbered past 4"));
  }

  int column() const { return 31 + static_cast<int>(field_.size()); }

  // Adds a code and answers its column (that of its last character).
  int add(const std::string& code) {
    field_ += code;
    dynamicsLast_ = false;
    return column();
  }

  void writeNotations(const dom::Node& notations) {
    if (dom::Node level = notations.childElement("level")) {
      const std::string digit = host_.convertToDigit(level.text());
      if (!digit.empty()) add("&" + digit);
    }
    for (dom::Node e = notations.firstChild(); e; e = e.nextSibling()) {
      if (e.nodeType() != dom::NodeType::Element) continue;
      const std::string n = e.nodeName();
      if (n == "tied") {
        // The tie plan has settled which starts are written; a stop needs
        // no code.
        if (typeOf(e) == "start" && tiedStart_) SavePosition(host_, e, add("-"), true, true);
      } else if (n == "slur") {
        const std::string number = attr(e, "number").value_or("1");
        const std::string_view opens = "([{z";
        const std::string_view closes = ")]}x";
        if (number.size() != 1 || number[0] < '1' || number[0] > '4') {
          slurLeftOut(e, number);
          continue;
        }
        const std::size_t i = static_cast<std::size_t>(number[0] - '1');
        SavePosition(host_, e, add(std::string(1, typeOf(e) == "start" ? opens[i] : closes[i])), true, true);
      } else if (n == "tuplet") {
        SavePosition(host_, e, add(typeOf(e) == "start" ? "*" : "!"), true, false);
      } else if (n == "arpeggiate") {
        SavePosition(host_, e, add("S"), false, false);
      } else if (n == "fermata") {
        // The reader takes "a" and "b" at a fermata's column as its placement:
        // written back, a fermata printed below its note stays below.
        SavePosition(host_, e, add(typeOf(e) == "inverted" ? "E" : "F"), true, false);
      } else if (n == "ornaments") {
        // The reader takes an accidental mark as its ornament's right behind
        // the ornament's code, one an ornament: any other would read back
        // as other codes, or as none.
        enum class Behind { Nothing, Ornament, Mark } behind = Behind::Nothing;
        for (dom::Node o = e.firstChild(); o; o = o.nextSibling()) {
          if (o.nodeType() != dom::NodeType::Element) continue;
          const bool mark = o.isElement("accidental-mark");
          if (mark && behind == Behind::Mark) {
            const std::string why = "MuseData's notation field holds one accidental mark behind each ornament";
            const std::string text = "\"" + o.text() + "\"";
            host_.leftOut(savedMark(
                "second accidental mark of an ornament", "the accidental mark " + text + " is not written: " + why,
                [why](long count) {
                  return "the part's " + std::to_string(count) +
                         " second accidental marks of an ornament are not written: " + why;
                },
                text, "second accidental mark"));
            continue;
          }
          if (mark && behind == Behind::Nothing) {
            leftOut("accidental mark of no ornament", "accidental marks of no ornament", kBehindItsOrnament,
                    kBehindItsOrnament);
            continue;
          }
          // The field has no code for a line's stop ("~" would read back as
          // a new line there): the line stops on its last "c", which its
          // stop's note takes, or on its "~" where it begins on that note.
          // A stop of no line the notes mark is left out, and so is a
          // continue after a line stopped, which would read back as going
          // on with that line.
          if (o.isElement("wavy-line")) {
            using Line = TrillPlan::Marks::Line;
            const Line line = lines_ < trill_.lines.size() ? trill_.lines[lines_]
                              : typeOf(o) == "stop"           ? Line::StopOfNoLine
                                                              : Line::Code;
            ++lines_;
            if (line != Line::Code) {
              behind = Behind::Nothing;
              if (line == Line::ContinueOfStoppedLine)
                leftOut("wavy-line continue of a stopped line", "wavy-line continues of a stopped line",
                        "MuseData's notation field would read its \"c\" as that line going on",
                        "MuseData's notation field would read their \"c\" as those lines going on");
              else if (line == Line::StopOfNoLine)
                leftOut("wavy-line stop", "wavy-line stops of no trill line",
                        "it ends no trill line the notes mark, and MuseData's notation field marks a line by the "
                        "notes it covers alone",
                        "they end no trill line the notes mark, and MuseData's notation field marks a line by the "
                        "notes it covers alone");
              else if (line == Line::StopEnds) {
                ornamentGroups(o, add("c"));
                behind = Behind::Ornament;
              }
              continue;
            }
          }
          const std::string code = ornamentCode(o);
          add(code);
          // An accidental mark below that names no accidental writes its
          // "u" alone, which shows none. A mark left out writes no groups:
          // they would reach the code before it, or a column the reader
          // files nothing under.
          if (mark ? accidentalMarkCode(o.text()).empty() : code.empty()) leftOut(o);
          else ornamentGroups(o, column());
          behind = mark ? Behind::Mark : code.empty() ? Behind::Nothing : Behind::Ornament;
        }
      } else if (n == "technical" || n == "articulations") {
        for (dom::Node t = e.firstChild(); t; t = t.nextSibling()) {
          if (t.nodeType() != dom::NodeType::Element) continue;
          const std::string code = n == "technical" ? technicalCode(t) : articulationCode(t);
          if (!code.empty()) SavePosition(host_, t, add(code), true, false);
          // A fingering without a finger has nothing to write.
          else if (!t.isElement("fingering")) leftOut(t);
          else if (!trim(fromDoc(t.text())).empty()) {
            const std::string why =
                "MuseData's notation field holds a finger as one digit from 1 to 5 (\"0\" is an open string), or as "
                "one character after a substitution's \":\"";
            const std::string text = "\"" + t.text() + "\"";
            host_.leftOut(savedMark(
                "fingering", "the fingering " + text + " is not written: " + why,
                [why](long count) {
                  return "the part's " + std::to_string(count) + " fingerings the field cannot hold are not written: " +
                         why;
                },
                text, "fingering"));
          }
        }
      } else if (n == "dynamics") {
        // The reader takes a run of dynamics letters as one dynamic: a blank
        // keeps a second one (a chord's p and f) apart from the one before.
        if (dynamicsLast_) add(" ");
        const int first = column() + 1;
        bool any = false;
        for (dom::Node d = e.firstChild(); d; d = d.nextSibling()) {
          if (d.nodeType() != dom::NodeType::Element) continue;
          const std::string code =
              d.nodeName() == "other-dynamics" ? otherDynamicsCode(d) : dynamicsCode(d.nodeName());
          if (code.empty()) leftOut(d.nodeName() + " dynamic", d.nodeName() + " dynamics");
          any = any || !code.empty();
          add(code);
        }
        if (any) SavePosition(host_, e, first, true, false);
        dynamicsLast_ = any;
      } else if (n == "accidental-mark") {
        leftOut("accidental mark of no ornament", "accidental marks of no ornament", kBehindItsOrnament,
                kBehindItsOrnament);
      } else if (n != "level") {
        // A glissando, a slide, a footnote.
        leftOut(e);
      }
    }
  }

  // The playback and position attributes of one child of `ornaments`.
  void ornamentGroups(const dom::Node& o, int at) {
    bool soundOpen = false;
    bool printOpen = false;
    auto put = [&](bool sound, const std::string& code) {
      if (code.empty()) return;
      std::string& line = sound ? host_.soundSuggestion() : host_.printSuggestion();
      bool& open = sound ? soundOpen : printOpen;
      if (!open) AddSuggestionGroup(line, sound ? 'S' : 'P', at, code);
      else line += code;
      open = true;
    };
    for (const auto& [name, utf8] : o.attributes()) {
      const std::string value = fromDoc(utf8);
      if (name == "start-note") put(true, value == "main" ? "m" : "u");
      else if (name == "trill-step") put(true, value == "half" ? "h" : value == "unison" ? "j" : "w");
      else if (name == "two-note-turn") put(true, value == "whole" ? "e" : value == "half" ? "f" : "");
      else if (name == "accelerate") put(true, value == "yes" ? "a" : "");
      else if (name == "beats") put(true, "n" + value);
      else if (name == "second-beat") put(true, "s" + value);
      else if (name == "last-beat") put(true, "t" + value);
      else if (name == "placement") put(false, value == "above" ? "a" : "b");
      else if (name == "default-x") put(false, "X" + value);
      else if (name == "default-y") put(false, "Y" + negatedIfNumeric(value));
      else if (name == "relative-x") put(false, "x" + value);
      else if (name == "relative-y") put(false, "y" + negatedIfNumeric(value));
    }
  }

  MarkHost& host_;
  bool tiedStart_;  // a tied mark that starts is written
  TrillPlan::Marks trill_;
  std::size_t lines_ = 0;  // the note's wavy lines written so far
  std::string field_;
  bool dynamicsLast_ = false;  // the field ends in a dynamic's letters
};

}  // namespace

bool ParseNotations(MarkHost& host, NoteFieldState& state) {
  return Guard("MuseData ParseNotations error ", kParseNotations, [&] {
    FieldReader(host, state).read();
    return true;
  });
}

std::string SaveNotations(MarkHost& host, const std::vector<dom::Node>& notations, bool cautionary, bool editorial,
                          bool tiedStart, const TrillPlan::Marks& trill) {
  return Guard("MuseData SaveNotations error ", kSaveNotations,
               [&] { return FieldWriter(host, tiedStart, trill).write(notations, cautionary, editorial); });
}

}  // namespace vannoway
