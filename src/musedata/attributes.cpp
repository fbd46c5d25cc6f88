// Attribute records ("$") and the backspace and invisible-rest records.
#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "musedata/codes.hpp"
#include "musedata/columns.hpp"
#include "musedata/document.hpp"
#include "musedata/errors.hpp"
#include "musedata/quavrel.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

namespace {

// The number between the code letter and its colon; 1 when the colon follows
// the letter or is missing; none when it is no number from 1 up.
std::optional<std::int32_t> itemNumber(const std::string& item) {
  const std::size_t colon = item.find(':');
  if (colon == std::string::npos || colon == 1) return 1;
  const std::optional<std::int32_t> n = rt::int32Of(item.substr(1, colon - 1));
  if (!n || *n < 1) return std::nullopt;
  return n;
}

std::string afterColon(const std::string& item) {
  const std::size_t colon = item.find(':');
  return colon == std::string::npos ? std::string() : item.substr(colon + 1);
}

// The value of a one-letter code: everything after its first two characters
// (empty for a code of one character).
std::string codeValue(const std::string& item) { return item.size() < 2 ? std::string() : item.substr(2); }

// The number a key code leads with: the whole value when it is one, else its
// sign and digits ("-2" of "-2(-1)", where the key in parentheses follows);
// empty when it leads with none.
std::string leadingNumber(const std::string& value) {
  if (rt::isNumeric(value)) return value;
  std::size_t n = value.empty() || (value[0] != '-' && value[0] != '+') ? 0 : 1;
  const std::size_t sign = n;
  while (n < value.size() && isDigit(value[n])) ++n;
  return n > sign ? value.substr(0, n) : std::string();
}

// A time's beats: a number, or numbers joined by "+" (a composite time).
bool isBeats(std::string_view beats) {
  for (std::size_t start = 0;;) {
    const std::size_t plus = beats.find('+', start);
    if (!rt::isNumeric(beats.substr(start, plus == std::string_view::npos ? plus : plus - start))) return false;
    if (plus == std::string_view::npos) return true;
    start = plus + 1;
  }
}

bool isClefDigits(const std::string& digits) {
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), isDigit);
}

// Sign, line and octave change of clef digits (isClefDigits).
void fillClef(dom::Node& clef, const std::string& digits) {
  // Sign and octave change by the first of several digits.
  static constexpr const char* kSigns[] = {"G", "C", "F", "G", "C", "F", "G", "C", "F"};
  static constexpr const char* kOctaves[] = {"", "", "", "-1", "-1", "-1", "1", "1", "1"};
  const int last = digits.back() - '0';
  const char* sign = "";
  const char* octave = "";
  if (digits.size() == 1) {
    sign = "G";
  } else if (digits[0] <= '8') {
    sign = kSigns[digits[0] - '0'];
    octave = kOctaves[digits[0] - '0'];
  }
  appendElement(clef, "sign", sign);
  appendElement(clef, "line", std::to_string(6 - last));
  if (*octave) appendElement(clef, "clef-octave-change", octave);
}

}  // namespace

std::string Quavrel::DivisionsFault(const std::string& value) {
  if (!rt::isNumeric(value)) return "no number";
  return rt::int32Of(value) ? "less than one division a quarter" : "past 32 bits";
}

bool Quavrel::ParseAttributes() {
  return Guard("MuseData ParseAttributes error ", codes::ParseAttributes, [&] {
    const std::vector<std::string> items = splitBlanks(trim(from(currentRecord_, 2)));
    dom::Node divisions, key, time, staves, instruments, transpose, directive;
    std::map<std::int32_t, dom::Node> clefs;  // kept in ascending clef number
    std::int32_t lastClef = 0, lastDirective = 0;
    bool inDirective = false;
    std::string directiveText;
    // Codes whose value the score cannot hold (all of it, or what follows
    // the number of a key): kept whole as comments after the attributes,
    // which the writer writes back as comment lines.
    std::vector<std::string> kept;
    // A code that costs only itself: kept, and the listener told. It is
    // quoted as the comment keeps it, its text codes as they stand.
    auto keep = [&](const char* element, const std::string& code, const std::string& why) {
      kept.push_back(code);
      skipField(std::string(element) + " \"" + toDoc(code) + "\"", why + "; it is kept as a comment");
    };
    // An element of the value when it is a number, else none and the code kept.
    auto numbered = [&](const char* name, const std::string& item) {
      const std::string value = codeValue(item);
      if (!rt::isNumeric(value)) {
        keep(name, item, "its value is no number");
        return dom::Node();
      }
      dom::Node e = doc_->createElement(name);
      e.setText(value);
      return e;
    };
    // A "Q:" code without a number: the divisions come from the first note
    // after it whose written value and duration give them (`divisionsByNote`).
    std::string unknownDivisions;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string& item = items[i];
      if (inDirective) {
        directiveText += " " + item;
        continue;
      }
      if (item.empty()) continue;
      switch (item[0]) {
        case 'K': {
          const std::string value = codeValue(item);
          const std::string fifths = leadingNumber(value);
          key = dom::Node();
          if (fifths.empty()) {
            keep("key", item, "its value is no number");
            break;
          }
          if (fifths != value) kept.push_back(item);
          key = doc_->createElement("key");
          appendElement(key, "fifths", fifths);
          break;
        }
        case 'Q': {
          settleDivisions();
          unknownDivisions.clear();
          const std::string value = codeValue(item);
          const std::optional<std::int32_t> perQuarter = rt::int32Of(value);
          if (perQuarter && *perQuarter >= 1) {
            divisions = numbered("divisions", item);
            divisions_ = value;
            break;
          }
          // Divisions past 32 bits, or none a quarter ("Q:0"), time nothing
          // the score holds: they are learnt from a note as those that are
          // no number are.
          divisions = dom::Node();
          divisions_.clear();
          unknownDivisions = item;
          keep("divisions", item,
               "its value is " + DivisionsFault(value) +
                   "; the divisions are taken from the first note after it that gives them by its written value");
          break;
        }
        case 'S': staves = numbered("staves", item); break;
        case 'I': instruments = numbered("instruments", item); break;
        case 'T': {
          const std::size_t slash = item.find('/');
          std::string beats = slash == std::string::npos || slash < 2 ? std::string() : item.substr(2, slash - 2);
          std::string beatType = slash == std::string::npos ? std::string() : item.substr(slash + 1);
          time = doc_->createElement("time");
          if (beats == "1" && beatType == "1") {
            time.setAttribute("symbol", "common");
            beats = beatType = "4";
          } else if (beats == "0" && beatType == "0") {
            time.setAttribute("symbol", "cut");
            beats = beatType = "2";
          }
          if (!isBeats(beats) || !rt::isNumeric(beatType)) {
            // The measures keep their time: the import counts a measure
            // whose notes differ from the time in force by its notes.
            keep("time", item, "its value is no number of beats over a beat type");
            time = dom::Node();
            timeUnread_ = true;
            timeInForce_.clear();
            break;
          }
          appendElement(time, "beats", beats);
          appendElement(time, "beat-type", beatType);
          timeUnread_ = false;
          timeInForce_ = beats + "/" + beatType;
          break;
        }
        case 'C': {
          const std::optional<std::int32_t> n = itemNumber(item);
          const std::string digits = afterColon(item);
          // Digits past 32 bits are no clef, as every other code's value.
          const bool digitsOnly = isClefDigits(digits);
          if (!n || !digitsOnly || !rt::int32Of(digits)) {
            keep("clef", item,
                 !n           ? "its clef number is no number from 1 up"
                 : digitsOnly ? "its clef digits are past 32 bits"
                              : "its clef digits are no number");
            break;
          }
          dom::Node clef = doc_->createElement("clef");
          const std::size_t colon = item.find(':');
          if (colon != std::string::npos && colon > 1) clef.setAttribute("number", std::to_string(*n));
          fillClef(clef, digits);
          clefs[*n] = clef;
          lastClef = std::max(lastClef, *n);
          break;
        }
        case 'X': {
          const std::optional<std::int32_t> value = rt::int32Of(codeValue(item));
          if (!value) {
            keep("transpose", item, "its value is no number");
            break;
          }
          std::int32_t v = *value;
          bool doubled = false;
          if (v <= -1000) doubled = true, v += 1000;
          if (v >= 1000) doubled = true, v -= 1000;
          std::int32_t diatonic = 0, chromatic = 0, octaveChange = 0;
          // A residue that names no interval would be read as no
          // transposition: the code costs only itself.
          if (!ConvertBase40(v, diatonic, chromatic, octaveChange)) {
            keep("transpose", item, "its value names no interval");
            break;
          }
          transpose = doc_->createElement("transpose");
          appendElement(transpose, "diatonic", std::to_string(diatonic));
          appendElement(transpose, "chromatic", std::to_string(chromatic));
          if (octaveChange != 0) appendElement(transpose, "octave-change", std::to_string(octaveChange));
          if (doubled) appendElement(transpose, "double");
          break;
        }
        case 'D': {
          const std::optional<std::int32_t> n = itemNumber(item);
          if (!n) {
            // The directive's text is the rest of the record: all of it is
            // kept in the one comment.
            std::string rest = item;
            for (std::size_t k = i + 1; k < items.size(); ++k) rest += " " + items[k];
            keep("directive", rest, "its number is no number from 1 up");
            i = items.size();
            break;
          }
          directive = doc_->createElement("directive");
          if (*n > 1) directive.setAttribute("number", std::to_string(*n));
          lastDirective = *n;
          directiveText = afterColon(item);
          inDirective = true;
          break;
        }
        default:
          if (i + 1 == items.size() && item.find(':') == std::string::npos) break;
          if (!attributeWarned_) {
            rt::msgBox("Unrecognized attribute code " + toDoc(item.substr(0, 1)) + " at " + GetLocation() +
                           ".\r\nThis may occur more than once.",
                       rt::mb::OKOnly);
            attributeWarned_ = true;
          }
          break;
      }
    }
    if (!staves && (lastClef > 1 || lastDirective >= 2)) {
      staves = doc_->createElement("staves");
      staves.setText(std::to_string(std::max(lastClef, lastDirective)));
    }
    // The directive's words start after the record's spacing ("D: Menuetto"
    // is "Menuetto"); blanks inside keep their length.
    if (directive) AddText(directive, trimLeft(directiveText));
    dom::Node attributes = doc_->createElement("attributes");
    for (const dom::Node& e : {divisions, key, time, staves, instruments})
      if (e) attributes.appendChild(e);
    for (auto& [number, clef] : clefs) attributes.appendChild(clef);
    if (transpose) attributes.appendChild(transpose);
    if (directive) attributes.appendChild(directive);
    required(currentMeasure_).appendChild(attributes);
    if (!unknownDivisions.empty()) pendingDivisions_ = PendingDivisions{attributes, recordLine_, unknownDivisions};
    // After the attributes, so that a written part keeps them in this measure
    // (a measure's first line is its measure record).
    for (const std::string& code : kept) appendComment(code, false);
    return true;
  });
}

bool Quavrel::SaveAttributes(const dom::Node& attributes) {
  return Guard("MuseData SaveAttributes error ", codes::SaveAttributes, [&] {
    std::string line = "$  ";
    for (const dom::Node& e : childElements(attributes)) {
      const std::string name = e.nodeName();
      std::string code;
      if (name == "key") {
        // A MuseData key is a number of sharps or flats: its mode and a key
        // of steps of its own are named where they are left out.
        const std::string mode = lower(trim(textOf(childElement(e, "mode"))));
        if (const dom::Node fifths = childElement(e, "fifths")) code = "K:" + fromDoc(fifths.text());
        else leftOutKind("key of its own steps", "keys of their own steps", "a MuseData key holds a number of sharps or flats");
        if (!code.empty() && !mode.empty() && mode != "major" && mode != "none") {
          const std::string why = "a MuseData key holds only its sharps and flats";
          leftOut(savedMark(
              "key mode", "the mode \"" + mode + "\" of the key is not written: " + why,
              [why](long n) {
                return "the modes of the part's " + std::to_string(n) + " keys of a mode other than major are not "
                       "written: " + why;
              },
              "\"" + mode + "\"", "key mode"));
        }
      } else if (name == "divisions") {
        code = "Q:" + writtenDivisions(fromDoc(e.text()));
      } else if (name == "time") {
        const std::optional<std::string> symbol = e.getAttribute("symbol");
        if (symbol == "common") code = "T:1/1";
        else if (symbol == "cut") code = "T:0/0";
        else code = "T:" + requiredText(e, "beats") + "/" + requiredText(e, "beat-type");
        // A MuseData time has no hidden form: a time the score hides
        // (early music hides its changes of meter) is written as shown.
        if (e.getAttribute("print-object") == "no")
          held(savedMark(
              {}, "the time signature the score hides is written as shown: a MuseData time has no hidden form",
              [](long n) {
                return "the part's " + std::to_string(n) +
                       " time signatures the score hides are written as shown: a MuseData time has no hidden form";
              },
              {}, "hidden time"));
      } else if (name == "staves") {
        code = "S:" + fromDoc(e.text());
      } else if (name == "instruments") {
        code = "I:" + fromDoc(e.text());
      } else if (name == "clef") {
        const std::optional<std::string> number = e.getAttribute("number");
        const std::string sign = requiredText(e, "sign");
        const std::string shape = trim(sign);
        std::int32_t value = shape == "C" ? 10 : shape == "F" ? 20 : 0;
        if (shape != "G" && shape != "C" && shape != "F") {
          // MuseData's clef digits give a G, C or F clef only; another
          // sign adding nothing to them read back as a G clef on a sixth
          // line. A percussion clef's unpitched notes are written at their
          // display places, which it gives as a treble clef does, and a
          // tablature clef's or a staff's without a clef keep their
          // pitches on one: each is written as a treble clef (whatever
          // line its sign stands on).
          value = 4;
          if (lower(shape) == "percussion")
            held(savedMark(
                {},
                "the percussion clef is written as a treble clef (\"C:4\"), on which its notes stand where they are "
                "shown: MuseData has no percussion clef",
                [](long n) {
                  return "the part's " + std::to_string(n) +
                         " percussion clefs are written as treble clefs (\"C:4\"), on which their notes stand where "
                         "they are shown: MuseData has no percussion clef";
                },
                {}, "percussion clef"));
          else
            held(savedMark(
                {}, "the clef \"" + shape + "\" is written as a treble clef (\"C:4\"): MuseData has only G, C and F clefs",
                [](long n) {
                  return "the part's " + std::to_string(n) +
                         " clefs of other signs are written as treble clefs (\"C:4\"): MuseData has only G, C and F "
                         "clefs";
                },
                "\"" + shape + "\"", "clef of another sign"));
        } else {
          const std::string octave = textOf(childElement(e, "clef-octave-change"));
          if (octave == "1") value += 60;
          else if (octave == "-1") value += 30;
          if (const dom::Node clefLine = childElement(e, "line")) value += 6 - rt::toInt32(fromDoc(clefLine.text()));
          else value += shape == "G" ? 4 : shape == "C" ? 3 : 2;
        }
        code = (number ? "C" + fromDoc(*number) + ":" : std::string("C:")) + std::to_string(value);
      } else if (name == "transpose") {
        const std::int32_t chromatic = rt::toInt32(requiredText(e, "chromatic"));
        std::optional<std::int32_t> diatonic;
        if (const dom::Node d = childElement(e, "diatonic")) diatonic = rt::toInt32(fromDoc(d.text()));
        std::int32_t octaveChange = 0;
        if (const dom::Node o = childElement(e, "octave-change")) octaveChange = rt::toInt32(fromDoc(o.text()));
        std::int64_t value = ConvertToBase40(chromatic, diatonic, octaveChange);
        if (childElement(e, "double")) value += value >= 0 ? 1000 : -1000;
        code = "X:" + std::to_string(rt::checked32(value));
      } else if (name == "directive") {
        // The reader took the text through the text codes; written back
        // through them, it keeps its reserved characters (which the plain
        // text of entity references leaves out) and its backslashes.
        code = "D:" + recordText(e, "the directive");
      }
      if (!code.empty()) line += " " + code;
    }
    writeLine(trimRight(line));
    return true;
  });
}

bool Quavrel::ParseBackupForward() {
  return Guard("MuseData ParseBackupForward error ", codes::ParseBackupForward, [&] {
    const std::string& r = currentRecord_;
    // The first column names the record, as it does every other record: a
    // word other than "back " or "irest" ("back" that ends the record among
    // them) is a damaged one of the two, which moves the time all the same.
    const bool irest = at(r, 1) == 'i';
    const char* kind = irest ? "invisible rest" : "backspace";
    const std::string word = cols(r, 1, 5);
    const std::string duration = numberOnly(trim(cols(r, 6, 8)));
    // Read over, it would move every later note of the measure.
    if (duration.empty())
      refuseRecord(codes::NoDuration, std::string("the ") + kind +
                                          "'s duration columns (6 to 8) hold no number: the time of what follows "
                                          "cannot be known");
    // A backspace of less than nothing would move forward, an invisible rest
    // back: read either way, every later note of the measure moves.
    if (rt::toDouble(duration) < 0)
      refuseRecord(codes::NoDuration, std::string("the ") + kind + "'s duration columns (6 to 8) hold " + duration +
                                          ", less than nothing: the time of what follows cannot be known");
    if (trimRight(word) != (irest ? "irest" : "back"))
      noticeLine(recordLine_, "its word \"" + toDoc(trimRight(word)) + "\" is neither \"back\" nor \"irest\"; it is " +
                                  "read as the " + kind + " its first column names");
    dom::Node e = doc_->createElement(irest ? "forward" : "backup");
    appendElement(e, "duration", duration);
    const std::string footnote = trim(col(r, 13)), level = trim(col(r, 14)), track = numberOnly(trim(col(r, 15)));
    if (!footnote.empty()) appendElement(e, "footnote", toDoc(footnote));
    if (!level.empty()) appendElement(e, "level", toDoc(level));
    if (irest && !track.empty()) appendElement(e, "voice", track);
    const std::string pass = trim(col(r, 17));
    if (!pass.empty() && rt::isNumeric(pass)) appendElement(e, "pass-number", pass);
    if (irest && r.size() >= 24) {
      const std::string staff = numberOnly(trim(col(r, 24)));
      if (!staff.empty()) appendElement(e, "staff", staff);
    }
    required(currentMeasure_).appendChild(e);
    return true;
  });
}

bool Quavrel::SaveBackupForward(const dom::Node& element) {
  return Guard("MuseData SaveBackupForward error ", codes::SaveBackupForward, [&] {
    const bool forward = element.nodeName() == "forward";
    const std::string duration = requiredText(element, "duration");
    std::optional<WrittenTimes::Span> span;
    if (const std::optional<std::int64_t> value = WholeNumber(duration))
      span = times_.span(forward ? WrittenTimes::Kind::Forward : WrittenTimes::Kind::Backup, *value);
    // Written lasting 0, time passing unseen would read back as a forward
    // of no time: left out, as a rest rounded to nothing is.
    if (forward && span && span->vanished()) {
      roundedRestLeftOut("rest not printed", *span);
      return true;
    }
    std::string line = forward ? "irest" : "back ";
    line += columnsOf(duration, span, codes::SaveBackupForward, {});
    padTo(line, 12);
    line += SaveVoice(element);
    line += ' ';
    const std::string pass = trimLeft(fromDoc(textOf(childElement(element, "pass-number"))));
    if (!pass.empty()) line += pass[0];
    const std::string staff = trimLeft(fromDoc(textOf(childElement(element, "staff"))));
    if (!staff.empty()) {
      padTo(line, 23);
      line += staff[0];
    }
    writeLine(trimRight(line));
    return true;
  });
}

}  // namespace vannoway
