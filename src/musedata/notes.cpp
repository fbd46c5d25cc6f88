// Note, chord-tone, rest, cue and grace records; the lyric field and the
// footnote, level and track columns.
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "musedata/codes.hpp"
#include "musedata/columns.hpp"
#include "musedata/document.hpp"
#include "musedata/errors.hpp"
#include "musedata/quavrel.hpp"
#include "musedata/suggestions.hpp"
#include "runtime/numbers.hpp"

namespace vannoway {

namespace {

struct NoteType {
  const char* text;
  char full, cue;
};
constexpr NoteType kNoteTypes[] = {
    {"long", 'L', 'B'},   {"breve", 'b', 'A'}, {"whole", 'w', '9'}, {"half", 'h', '8'},
    {"quarter", 'q', '7'}, {"eighth", 'e', '6'}, {"16th", 's', '5'},  {"32nd", 't', '4'},
    {"64th", 'x', '3'},    {"128th", 'y', '2'},  {"256th", 'z', '1'},
};

struct Pair {
  char code;
  const char* text;
};
constexpr Pair kAccidentals[] = {
    {'#', "sharp"}, {'n', "natural"}, {'f', "flat"}, {'x', "double-sharp"},
    {'X', "sharp-sharp"}, {'&', "flat-flat"}, {'S', "natural-sharp"}, {'F', "natural-flat"},
};
constexpr Pair kBeams[] = {
    {'[', "begin"}, {'=', "continue"}, {']', "end"}, {'/', "forward hook"}, {'\\', "backward hook"},
};
constexpr Pair kGraceTypes[] = {
    {'1', "256th"}, {'2', "128th"}, {'3', "64th"}, {'4', "32nd"}, {'5', "16th"},
    {'6', "eighth"}, {'7', "quarter"}, {'8', "half"}, {'9', "whole"}, {'A', "breve"},
};

const char* textOfCode(const Pair* table, std::size_t n, char code) {
  for (std::size_t i = 0; i < n; ++i)
    if (table[i].code == code) return table[i].text;
  return nullptr;
}

char codeOfText(const Pair* table, std::size_t n, std::string_view text) {
  for (std::size_t i = 0; i < n; ++i)
    if (text == table[i].text) return table[i].code;
  return ' ';
}

template <std::size_t N>
const char* textOfCode(const Pair (&table)[N], char code) {
  return textOfCode(table, N, code);
}
template <std::size_t N>
char codeOfText(const Pair (&table)[N], std::string_view text) {
  return codeOfText(table, N, text);
}

bool hasChild(const dom::Node& parent, std::string_view name) { return static_cast<bool>(childElement(parent, name)); }

// A voice that the track table numbers: numeric, from 1 up to what a 16-bit
// number holds.
bool isTrackNumber(const std::string& text) {
  if (!rt::isNumeric(text)) return false;
  const double v = rt::toDouble(text);
  return v > 0.5 && v < 32767.5;
}

// A pitch as step, whole alter and octave (C4 is middle C).
struct Spelling {
  char step;
  int alter, octave;
};

// The same pitch spelt with the fewest accidentals: a natural where there is
// one, else a sharp for a sharpened pitch and a flat for a flattened one
// (F triple sharp 4 is G sharp 4, C triple flat 4 is A 3). The step is ' '
// when `given` names no step.
Spelling HeldSpelling(const Spelling& given) {
  constexpr std::string_view kSteps = "CDEFGAB";
  constexpr int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
  const std::size_t index = kSteps.find(given.step);
  if (index == std::string_view::npos) return {' ', 0, 0};
  const int pitch = 12 * given.octave + kSemitones[index] + given.alter;
  const int sign = given.alter < 0 ? -1 : 1;
  for (const int alter : {0, sign, -sign})
    for (std::size_t s = 0; s < kSteps.size(); ++s) {
      const int natural = pitch - alter - kSemitones[s];
      if (((natural % 12) + 12) % 12 == 0) {
        // Floor division: a pitch below C0 has a negative octave.
        const int octave = natural >= 0 ? natural / 12 : -((-natural + 11) / 12);
        return {kSteps[s], alter, octave};
      }
    }
  return {' ', 0, 0};  // never: every pitch is within a half step of a natural
}

// The written value of a note in 1024ths of a quarter, dots included; 0 for
// a note without a type the table knows.
std::int64_t WrittenValue(const dom::Node& note) {
  const std::string type = textOf(childElement(note, "type"));
  std::int64_t value = 0;
  std::int64_t base = 16 * 1024;
  for (const NoteType& t : kNoteTypes) {
    if (type == t.text) value = base;
    base /= 2;
  }
  std::int64_t addition = value;
  for (std::size_t d = childElements(note, "dot").size(); d > 0; --d) value += addition /= 2;
  return value;
}

// A note's written time: its value in 1024ths of a quarter and its tuplet
// ratio (actual notes in the time of normal ones), when both are known. A
// tuplet that the record gives but that made no time modification is not.
struct WrittenTime {
  std::int64_t value = 0, actual = 1, normal = 1;
};
std::optional<WrittenTime> WrittenTimeOf(const dom::Node& note, bool tupletGiven) {
  WrittenTime t{WrittenValue(note)};
  if (t.value <= 0) return std::nullopt;
  if (!tupletGiven) return t;
  const dom::Node ratio = childElement(note, "time-modification");
  if (!ratio) return std::nullopt;
  const std::optional<std::int32_t> actual = rt::int32Of(textOf(childElement(ratio, "actual-notes")));
  const std::optional<std::int32_t> normal = rt::int32Of(textOf(childElement(ratio, "normal-notes")));
  if (!actual || !normal || *actual <= 0 || *normal <= 0) return std::nullopt;
  t.actual = *actual;
  t.normal = *normal;
  return t;
}

// a * b * c / d when it is a whole number above 0 that 32 bits hold.
std::optional<std::int32_t> WholeQuotient(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
  std::int64_t ab = 0, abc = 0;
  if (d <= 0 || __builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) return std::nullopt;
  if (abc <= 0 || abc % d != 0 || abc / d > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(abc / d);
}

// A whole number of divisions from a text ("4", not "4.5" nor "x").
std::optional<std::int32_t> WholeCount(const std::string& text) {
  const std::optional<std::int32_t> n = rt::int32Of(text);
  if (!n || *n <= 0 || rt::toDouble(text) != *n) return std::nullopt;
  return n;
}

// A note value: a type and its dots.
struct NoteValue {
  const NoteType* type = nullptr;
  int dots = 0;
  std::int64_t units = 0;  // in 1024ths of a quarter

  std::string name() const {
    return std::string(dots == 0 ? "" : dots == 1 ? "dotted " : "double-dotted ") + type->text;
  }
};

// Every value of a type with up to two dots, longest first. `finest`: only
// those whose dots add no less than a 256th, so that each is a whole number
// of 256ths and any such number is a sum of them.
std::vector<NoteValue> NoteValues(bool finest) {
  std::vector<NoteValue> values;
  std::int64_t base = 16 * 1024;
  for (const NoteType& t : kNoteTypes) {
    for (int dots = 0; dots <= 2; ++dots)
      if (!finest || (base >> dots) >= 16) values.push_back({&t, dots, base * ((std::int64_t{2} << dots) - 1) >> dots});
    base /= 2;
  }
  std::stable_sort(values.begin(), values.end(),
                   [](const NoteValue& a, const NoteValue& b) { return a.units > b.units; });
  return values;
}

// The values of the rests that a time (in 1024ths of a quarter) is held as:
// the one value that is the time, else, longest first, each the longest that
// fits what is left (five quarters: a whole and a quarter); none when the
// time is no whole number of 256ths.
std::vector<NoteValue> RestValues(std::int64_t units) {
  static const std::vector<NoteValue> kAll = NoteValues(false), kFinest = NoteValues(true);
  for (const NoteValue& v : kAll)
    if (v.units == units) return {v};
  std::vector<NoteValue> rests;
  if (units <= 0 || units % 16 != 0) return rests;
  // A 256th is the last value: every remainder finds one.
  for (auto v = kFinest.begin(); units > 0;) {
    if (v->units > units) {
      ++v;
      continue;
    }
    rests.push_back(*v);
    units -= v->units;
  }
  return rests;
}

// The plain value that a tuplet ratio brings to a time of `units` (rounded
// down): the longest that is not longer, a 256th for less, never a whole (a
// whole rest alone fills its measure, whatever its ratio).
NoteValue RatioValue(std::int64_t units) {
  std::int64_t base = 16 * 1024;
  for (const NoteType& t : kNoteTypes) {
    if (base <= units && std::string_view(t.text) != "whole") return {&t, 0, base};
    base /= 2;
  }
  return {&kNoteTypes[std::size(kNoteTypes) - 1], 0, 16};
}

// The type and dots of a value, in their place in a note read from a record.
void GiveValue(dom::Node note, const NoteValue& value) {
  dom::Node before;
  for (const dom::Node& c : childElements(note)) {
    const std::string name = c.nodeName();
    if (name != "rest" && name != "duration" && name != "tie" && name != "footnote" && name != "level" &&
        name != "voice") {
      before = c;
      break;
    }
  }
  dom::Node type = note.ownerDocument().createElement("type");
  type.setText(value.type->text);
  note.insertBefore(type, before);
  for (int d = 0; d < value.dots; ++d) note.insertBefore(note.ownerDocument().createElement("dot"), before);
}

}  // namespace

// ---------------------------------------------------------------- reading

void Quavrel::growTieTables(std::int32_t track) {
  if (track >= static_cast<std::int32_t>(tieStarts_.size())) {
    tieStarts_.resize(static_cast<std::size_t>(track) + 1);
    tiedStarts_.resize(static_cast<std::size_t>(track) + 1);
  }
}

std::string Quavrel::readPitch(const dom::Node& note, std::size_t p, bool cueRecord) {
  const std::string& r = currentRecord_;
  if (at(r, p) == 'r') {
    appendElement(note, "rest");
    return "r";
  }
  const std::string step = col(r, p);
  std::string accidental, octave;
  const char second = at(r, p + 1);
  if (isDigit(second)) {
    octave = col(r, p + 1);
  } else if (second == '#' || second == 'f') {
    accidental = std::string(1, second);
    const char third = at(r, p + 2);
    if (third == second) {
      accidental += second;
      octave = col(r, p + 3);
    } else if (isDigit(third) || cueRecord) {
      // A cue or grace record takes whatever follows a single accidental.
      octave = col(r, p + 2);
    } else {
      octave = col(r, p + 3);
    }
  }
  // A pitch is nothing without its octave, and only a digit is one (in a
  // cue or grace record too: any other character is no number, and would
  // be written where it cannot be read back).
  if (trim(octave).empty() || !isDigit(octave[0]))
    refuseRecord(codes::NoOctave, "the pitch \"" + toDoc(trimRight(cols(r, p, p + 3))) + "\" has no octave");
  dom::Node pitch = doc_->createElement("pitch");
  appendElement(pitch, "step", toDoc(step));
  if (!accidental.empty()) {
    const char* alter = accidental == "#" ? "1" : accidental == "##" ? "2" : accidental == "f" ? "-1" : "-2";
    appendElement(pitch, "alter", alter);
  }
  appendElement(pitch, "octave", toDoc(octave));
  dom::Node(note).appendChild(pitch);
  // Ties match on the pitch as read, whatever else the pitch columns hold.
  return step + "/" + accidental + "/" + octave;
}

bool Quavrel::ParseNoteRecord() {
  return Guard("MuseData ParseNoteRecord error ", codes::ParseNoteRecord, [&] {
    const std::string& r = currentRecord_;
    currentNote_ = doc_->createElement("note");
    currentAccidental_ = accidentalPlaceholder_ = dom::Node();
    const bool chord = at(r, 1) == ' ';
    const std::size_t p = chord ? 2 : 1;
    if (chord) appendElement(currentNote_, "chord");
    pitchText_ = readPitch(currentNote_, p, false);
    const bool rest = at(r, p) == 'r';
    // Blank columns repeat the last duration. Columns that hold no number
    // or a negative one (read as it stands, it would move the notes after
    // it back), or blank ones that no duration comes before, give the note
    // its chord's time, else the time its written value gives (read with
    // its type, dots and tuplet below): the notes after it keep their time.
    const std::string columns = trim(cols(r, 6, 8));
    std::string duration = numberOnly(columns);
    std::string why;  // why the columns give the note no duration
    if (!duration.empty() && rt::toDouble(duration) < 0) {
      why = "its duration columns (6 to 8) hold " + duration + ", less than nothing";
      duration.clear();
    } else if (duration.empty()) {
      why = columns.empty() ? "no note before it gave a duration" : "its duration columns (6 to 8) hold no number";
    }
    if (!duration.empty()) {
      lastDuration_ = duration;
    } else if (columns.empty() && !lastDuration_.empty()) {
      duration = lastDuration_;
    } else if (chord && !lastDuration_.empty()) {
      duration = lastDuration_;
      noticeLine(recordLine_, why + "; the chord tone takes its chord's duration " + duration);
    }
    if (!duration.empty()) appendElement(currentNote_, "duration", duration);
    const char t = at(r, 15);
    track_ = isDigit(t) ? t - '0' : 0;
    growTieTables(track_);
    PendingTies& pending = tieStarts_[static_cast<std::size_t>(track_)];
    if (pending.close(pitchText_)) appendElement(currentNote_, "tie").setAttribute("type", "stop");
    if (at(r, 9) == '-') {
      appendElement(currentNote_, "tie").setAttribute("type", "start");
      pending.open(pitchText_);
    }
    required(currentMeasure_).appendChild(currentNote_);
    const bool read = ParseStage2Data(false, rest);
    if (duration.empty()) timeByWrittenValue(why, rest);
    if (pendingDivisions_ && !rest) divisionsByNote();
    if (rest && timeUnread_) valueOfRest();
    return read;
  });
}

std::string Quavrel::DurationOfValue(const dom::Node& note, bool rest) const {
  // A whole rest also stands for a rest of the whole measure, whatever its
  // length.
  if (rest && textOf(childElement(note, "type")) == "whole") return {};
  const std::optional<std::int32_t> divisions = WholeCount(divisions_);
  const std::optional<WrittenTime> written = WrittenTimeOf(note, !trim(cols(currentRecord_, 20, 22)).empty());
  if (!divisions || !written) return {};
  const std::optional<std::int32_t> duration =
      WholeQuotient(*divisions, written->value, written->normal, 1024 * written->actual);
  return duration ? std::to_string(*duration) : std::string();
}

void Quavrel::divisionsByNote() {
  const std::optional<std::int32_t> duration = WholeCount(textOf(childElement(currentNote_, "duration")));
  const std::optional<WrittenTime> written =
      WrittenTimeOf(currentNote_, !trim(cols(currentRecord_, 20, 22)).empty());
  if (!duration || !written) return;
  const std::optional<std::int32_t> divisions =
      WholeQuotient(*duration, 1024, written->actual, written->value * written->normal);
  if (!divisions) return;
  const PendingDivisions pending = *pendingDivisions_;
  pendingDivisions_.reset();
  divisions_ = std::to_string(*divisions);
  dom::Node e = doc_->createElement("divisions");
  e.setText(divisions_);
  dom::Node(pending.attributes).insertBefore(e, pending.attributes.firstChild());
  noticeLine(pending.line, "the divisions of \"" + toDoc(pending.code) + "\" are taken as " + divisions_ +
                               ", which give the note of line " + std::to_string(recordLine_) + " its duration " +
                               std::to_string(*duration) + " by its written value");
}

// A rest without a written value stands for a rest of the whole measure, as
// long as the time in force says. Where the part's time signature could not
// be read, that is the default time, not the file's: the rest is given the
// value its duration gives, so that it keeps the time its columns give. A
// duration that is no single written value (five quarters) is held as rests
// of the values it sums to, each of its own duration; one that no sum of
// them gives (five thirds of a quarter) as one rest at the ratio that times
// it. A whole rest alone would fill the measure again, so such a rest is
// never given that value.
void Quavrel::valueOfRest() {
  dom::Node& note = currentNote_;
  for (const char* name : {"type", "dot", "time-modification"})
    if (childElement(note, name)) return;
  const std::optional<std::int32_t> duration = WholeCount(textOf(childElement(note, "duration")));
  const std::optional<std::int32_t> divisions = WholeCount(divisions_);
  if (!duration || !divisions) return;
  const std::int64_t time = std::int64_t{*duration} * 1024;  // in 1024ths of a quarter, times the divisions
  const std::vector<NoteValue> pieces = time % *divisions == 0 ? RestValues(time / *divisions)
                                                                  : std::vector<NoteValue>();
  const std::string unread = "the rest has no written value, and the time signature before it could not be read: ";
  const std::string kept = " instead of filling a measure of the default time";
  if (pieces.size() == 1) {
    GiveValue(note, pieces.front());
    noticeLine(recordLine_, unread + "it is given the value its duration gives (" + pieces.front().name() +
                                "), so that it keeps its time" + kept);
    return;
  }
  // A rest in a chord takes the chord's time, measure or not.
  if (childElement(note, "chord")) return;
  const std::string held = unread + "its duration " + std::to_string(*duration) + " is no ";
  if (!pieces.empty()) {
    GiveValue(note, pieces.front());
    heldRest_ = {note, {}};
    std::string names = pieces.front().name();
    const dom::Node after = note.nextSibling();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      dom::Node rest = doc_->createElement("note");
      appendElement(rest, "rest");
      // Whole: where a time is a whole number of divisions, so is the
      // longest value that fits it, and what is left.
      appendElement(rest, "duration", std::to_string(pieces[i].units * *divisions / 1024));
      for (const char* name : {"voice", "staff"})
        if (const dom::Node e = childElement(note, name)) rest.appendChild(e.cloneNode(true));
      GiveValue(rest, pieces[i]);
      dom::Node(currentMeasure_).insertBefore(rest, after);
      heldRest_.pieces.push_back(rest);
      names += (i + 1 == pieces.size() ? " and " : ", ") + pieces[i].name();
    }
    childElement(note, "duration").setText(std::to_string(pieces.front().units * *divisions / 1024));
    noticeLine(recordLine_, held + "single written value; it is held as rests of the values " + names +
                                ", which keep its time" + kept);
    return;
  }
  // actual : normal = value : time, both in 1024ths of a quarter times the
  // divisions.
  const NoteValue value = RatioValue(time / *divisions);
  const std::int64_t valueTime = value.units * *divisions;
  const std::int64_t common = std::gcd(valueTime, time);
  const std::string actual = std::to_string(valueTime / common), normal = std::to_string(time / common);
  GiveValue(note, value);
  dom::Node ratio = doc_->createElement("time-modification");
  appendElement(ratio, "actual-notes", actual);
  appendElement(ratio, "normal-notes", normal);
  note.insertBefore(ratio, childElement(note, "type").nextSibling());
  noticeLine(recordLine_, held + "sum of written values; it is held as a rest of the value " + value.name() +
                              " at the ratio " + actual + ":" + normal + ", which keeps its time" + kept);
}

void Quavrel::settleDivisions() {
  if (!pendingDivisions_) return;
  const PendingDivisions pending = *pendingDivisions_;
  pendingDivisions_.reset();
  const std::string value = pending.code.substr(std::min<std::size_t>(2, pending.code.size()));
  if (pending.timed)
    refuseLine(pending.line, codes::NoDivisions,
               "the divisions of \"" + toDoc(pending.code) + "\" are " + DivisionsFault(value) +
                   ", and no note after them gives them: the time of what follows cannot be known");
}

void Quavrel::timeByWrittenValue(const std::string& why, bool rest) {
  const std::string duration = DurationOfValue(currentNote_, rest);
  if (duration.empty())
    refuseRecord(codes::NoDuration,
                 why + ", and its written value gives none: the time of what follows cannot be known");
  // In its place, after the pitch or rest.
  dom::Node e = doc_->createElement("duration");
  e.setText(duration);
  currentNote_.insertBefore(e, childElement(currentNote_, rest ? "rest" : "pitch").nextSibling());
  lastDuration_ = duration;
  noticeLine(recordLine_, why + "; it takes the duration " + duration + " that its written value gives");
}

std::string Quavrel::CueGraceType(const std::string& code, bool& slash) {
  return Guard("MuseData CueGraceType error ", codes::CueGraceType, [&]() -> std::string {
    slash = code == "0";
    if (slash) return "eighth";
    if (code.size() != 1) return {};
    const char* t = textOfCode(kGraceTypes, code[0]);
    return t ? t : "";
  });
}

bool Quavrel::ParseCueGrace() {
  return Guard("MuseData ParseCueGrace error ", codes::ParseCueGrace, [&] {
    const std::string& r = currentRecord_;
    const char kind = at(r, 1);
    if (kind != 'c' && kind != 'g') return false;
    currentNote_ = doc_->createElement("note");
    currentAccidental_ = accidentalPlaceholder_ = dom::Node();
    dom::Node grace = appendElement(currentNote_, kind == 'c' ? "cue" : "grace");
    const bool chord = at(r, 2) == ' ';
    const std::size_t p = chord ? 3 : 2;
    if (chord) appendElement(currentNote_, "chord");
    pitchText_ = readPitch(currentNote_, p, true);
    if (kind == 'g') {
      bool slash = false;
      const std::string type = CueGraceType(col(r, 8), slash);
      if (!type.empty()) {
        appendElement(currentNote_, "type", type);
        if (slash) grace.setAttribute("slash", "yes");
      }
    } else if (dom::Node type = CreateNoteType(true)) {
      currentNote_.appendChild(type);
    }
    required(currentMeasure_).appendChild(currentNote_);
    return ParseStage2Data(true, at(r, p) == 'r');
  });
}

dom::Node Quavrel::CreateNoteType(bool cueRecord) {
  return Guard("MuseData CreateNoteType error ", codes::CreateNoteType, [&] {
    const char c = at(currentRecord_, 17);
    for (const NoteType& t : kNoteTypes) {
      if (c != t.full && c != t.cue) continue;
      dom::Node type = doc_->createElement("type");
      type.setText(t.text);
      if (!cueRecord && c == t.cue) type.setAttribute("size", "cue");
      if (cueRecord && c == t.full) type.setAttribute("size", "full");
      return type;
    }
    return dom::Node();
  });
}

// The normal notes of a tuplet whose record gives only the actual notes (a
// ratio without a default, such as seven in the time of four): those that
// make the note's duration out of its written value; "" when its duration,
// type or the divisions are unknown or do not give a whole number.
std::string Quavrel::NormalNotes(const std::string& actual, const dom::Node& note) const {
  const std::string duration = textOf(childElement(note, "duration"));
  if (!rt::isNumeric(actual) || !rt::isNumeric(duration) || !rt::isNumeric(divisions_)) return {};
  const std::int64_t notated = WrittenValue(note) * rt::toInt32(divisions_);  // in divisions, times 1024
  const std::int64_t product = std::int64_t{rt::toInt32(actual)} * rt::toInt32(duration) * 1024;
  if (notated <= 0 || product <= 0 || product % notated != 0) return {};
  return std::to_string(product / notated);
}

bool Quavrel::ParseStage2Data(bool typeMade, bool isRest) {
  return Guard("MuseData ParseStage2Data error ", codes::ParseStage2Data, [&] {
    const std::string& r = currentRecord_;
    // A short record gives nothing from column 13 on, but it still closes a
    // tie that the notation field of an earlier note opened on its pitch:
    // the tie must not wait for a longer record (nor move when a written
    // record loses its trailing blanks).
    if (r.size() < 13) return ParseNotations();
    dom::Node& note = currentNote_;
    const dom::Node reference = typeMade ? childElement(note, "type") : dom::Node();
    const char* const names[] = {"footnote", "level", "voice"};
    for (std::size_t i = 0; i < 3; ++i) {
      // The track gives the voice only when it is a number.
      const std::string v = i == 2 ? numberOnly(trim(col(r, 15))) : trim(col(r, 13 + i));
      if (v.empty()) continue;
      dom::Node e = doc_->createElement(names[i]);
      e.setText(toDoc(v));
      note.insertBefore(e, reference);
    }
    if (!typeMade)
      if (dom::Node type = CreateNoteType(false)) note.appendChild(type);
    const char dots = at(r, 18);
    if (dots == '.' || dots == ':') appendElement(note, "dot");
    if (dots == ':') appendElement(note, "dot");
    auto placeholder = [&](const dom::Node& e) {
      if (!accidentalPlaceholder_) accidentalPlaceholder_ = e;
    };
    if (const char* acc = textOfCode(kAccidentals, at(r, 19))) {
      currentAccidental_ = appendElement(note, "accidental", acc);
      accidentalPlaceholder_ = currentAccidental_;
    }
    if (!trim(cols(r, 20, 22)).empty()) {
      const std::string actual = ConvertDigit(col(r, 20));
      std::string normal = ConvertDigit(col(r, 22));
      if (normal.empty()) {
        if (actual == "2") normal = "3";
        else if (actual == "3") normal = "2";
        else if (actual == "4") normal = "3";
        else if (actual == "5" || actual == "6") normal = "4";
        else if (actual == "9") normal = "6";
        else normal = NormalNotes(actual, note);
      }
      if (!actual.empty() && !normal.empty()) {
        dom::Node tm = appendElement(note, "time-modification");
        appendElement(tm, "actual-notes", actual);
        appendElement(tm, "normal-notes", normal);
        placeholder(tm);
      }
    }
    if (!isRest) {
      const char s = at(r, 23);
      // A blank column is a note without a stem, except where the note has
      // none to show: a whole note (or longer) is not one drawn stemless.
      const std::string type = textOf(childElement(note, "type"));
      const bool stemless = type == "whole" || type == "breve" || type == "long";
      const char* stem = s == 'u' ? "up" : s == 'd' ? "down" : s == ' ' && !stemless ? "none" : nullptr;
      if (stem) placeholder(appendElement(note, "stem", stem));
    }
    const std::string staff = numberOnly(trim(col(r, 24)));
    if (!staff.empty()) placeholder(appendElement(note, "staff", staff));
    for (std::size_t n = 1; n <= 6; ++n) {
      const char* beam = textOfCode(kBeams, at(r, 25 + n));
      if (!beam) continue;
      dom::Node b = appendElement(note, "beam", beam);
      b.setAttribute("number", std::to_string(n));
      if (tremoloRepeater_ && (n > 1 || tremoloFromFirstBeam_)) b.setAttribute("repeater", "yes");
      placeholder(b);
    }
    if (tremoloOneNote_) tremoloRepeater_ = tremoloFromFirstBeam_ = false;
    if (!ParseNotations()) return false;
    readLyrics();
    return true;
  });
}

namespace {

// A syllable's last "-" is the hyphen to the next syllable, unless a
// backslash escapes it: an odd run of them does (in "ab\\-" the doubled
// backslash is the text's own, and the hyphen goes on).
bool endsInHyphen(const std::string& syllable) {
  if (syllable.empty() || syllable.back() != '-') return false;
  std::size_t backslashes = 0;
  for (std::size_t i = syllable.size() - 1; i > 0 && syllable[i - 1] == '\\'; --i) ++backslashes;
  return backslashes % 2 == 0;
}

}  // namespace

void Quavrel::readLyrics() {
  const std::string field = trimRight(from(currentRecord_, 44));
  if (field.empty()) return;
  std::vector<std::string> verses;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = field.find('|', start);
    verses.push_back(field.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (verses.size() + 1 > verseContinues_.size()) verseContinues_.resize(verses.size() + 1, false);
  for (std::size_t k = 1; k <= verses.size(); ++k) {
    std::string syllable = verses[k - 1];
    dom::Node lyric = doc_->createElement("lyric");
    lyric.setAttribute("number", std::to_string(k));
    bool hyphen = false, extension = false;
    if (endsInHyphen(syllable)) {
      hyphen = true;
      syllable.pop_back();
    }
    if (!syllable.empty() && syllable.back() == '_') {
      extension = true;
      syllable.pop_back();
      // The writer's order for a syllable that goes on under a melisma
      // ("Glo-_"): the hyphen before the extension.
      if (!hyphen && endsInHyphen(syllable)) {
        hyphen = true;
        syllable.pop_back();
      }
    }
    // A hyphen behind a backslash is the syllable's own text ("days\-" is
    // "days-"), as the writer writes one where the word does not go on.
    if (!hyphen && !syllable.empty() && syllable.back() == '-' && !endsInHyphen(syllable))
      syllable.erase(syllable.size() - 2, 1);
    if (!syllable.empty()) {
      const bool continues = verseContinues_[k];
      const char* syllabic = !continues ? (hyphen ? "begin" : "single") : (hyphen ? "middle" : "end");
      verseContinues_[k] = hyphen;
      appendElement(lyric, "syllabic", syllabic);
      AddText(appendElement(lyric, "text"), syllable);
    } else if (hyphen) {
      extension = true;
    }
    if (extension) appendElement(lyric, "extend");
    currentNote_.appendChild(lyric);
  }
}

// ---------------------------------------------------------------- writing

void Quavrel::addTrack(const dom::Node& voice) {
  Guard("MuseData InitTracks error ", codes::InitTracks, [&] {
    // A track column may hold any character: a voice that is no number
    // from 1 up is written as it stands (trackCode), not numbered.
    const std::string text = fromDoc(voice.text());
    if (!isTrackNumber(text)) return;
    const std::int16_t n = rt::toInt16(text);
    if (static_cast<std::size_t>(n) >= trackCodes_.size()) trackCodes_.resize(static_cast<std::size_t>(n) + 1);
    std::string& entry = trackCodes_[static_cast<std::size_t>(n)];
    if (entry.empty()) entry = std::to_string(n);
  });
}

void Quavrel::numberTracks() {
  Guard("MuseData InitTracks error ", codes::InitTracks, [&] {
    int k = 0;
    for (std::size_t i = 1; i < trackCodes_.size(); ++i) {
      if (trackCodes_[i].empty()) continue;
      ++k;
      trackCodes_[i] = k <= 9 ? std::to_string(k) : std::string(1, static_cast<char>('A' + k - 10));
    }
  });
}

std::string Quavrel::trackCode(const std::string& voiceText) {
  const std::string v = trimLeft(voiceText);
  if (v.empty()) return " ";
  if (!isTrackNumber(v)) return v.substr(0, 1);
  const std::int16_t n = rt::toInt16(v);
  if (static_cast<std::size_t>(n) >= trackCodes_.size()) rt::raiseRuntime(rt::err::Subscript);
  const std::string& code = trackCodes_[static_cast<std::size_t>(n)];
  return code.empty() ? " " : code.substr(0, 1);
}

std::string Quavrel::SaveVoice(const dom::Node& element) {
  return SaveVoice(childElement(element, "footnote"), childElement(element, "level"), childElement(element, "voice"));
}

std::string Quavrel::SaveVoice(const dom::Node& footnote, const dom::Node& level, const dom::Node& voice) {
  return Guard("MuseData SaveVoice error ", codes::SaveVoice, [&] {
    std::string out;
    for (const dom::Node* e : {&footnote, &level}) {
      const std::string t = trimLeft(fromDoc(textOf(*e)));
      out += t.empty() ? ' ' : t[0];
    }
    out += trackCode(fromDoc(textOf(voice)));
    return out;
  });
}

std::string Quavrel::SaveLyrics(const std::vector<dom::Node>& lyrics) {
  return Guard("MuseData SaveLyrics error ", codes::SaveLyrics, [&] {
    // Each syllable stands in the place its verse's number gives, whatever
    // the order the note lists its lyrics in (verses 1, 3, 2, 4): a verse
    // without a syllable on this note (a melisma in verse 1 under a
    // syllable of verse 2) stays empty, so no syllable is read back as
    // another verse's. A number that is no verse (absent, not a whole
    // number) takes the place after those placed.
    struct Verse {
      std::string text;
      std::vector<std::string> syllables;  // as the score gives them, where two share the verse
      bool hyphen = false, extend = false, held = false;
    };
    std::vector<Verse> verses;
    for (const dom::Node& lyric : lyrics) {
      // Syllables joined by an elision share the note: a record holds them
      // as one syllable, joined by a blank, that goes on as the last goes on.
      std::string syllable, syllabic;
      for (dom::Node c = lyric.firstChild(); c; c = c.nextSibling()) {
        if (c.isElement("syllabic")) syllabic = textOf(c);
        if (c.isElement("text")) syllable += (syllable.empty() ? "" : " ") + recordText(c, "the syllable");
      }
      std::size_t place = verses.size();
      const std::string number = lyric.getAttribute("number").value_or("");
      if (!number.empty() && number.size() <= 2 &&
          std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
          std::stoi(number) > 0)
        place = static_cast<std::size_t>(std::stoi(number)) - 1;
      if (place >= verses.size()) verses.resize(place + 1);
      Verse& verse = verses[place];
      // Two syllables of one verse on one note (a word's end and the next
      // word's start): the record's place holds one, so they go in it as
      // one, as an elision's do, and the listener hears of it.
      if (verse.held) {
        if (verse.syllables.empty()) verse.syllables.push_back(verse.text);
        verse.syllables.push_back(syllable);
        if (!syllable.empty()) verse.text += (verse.text.empty() ? "" : " ") + syllable;
      } else {
        verse.text = syllable;
      }
      verse.held = true;
      verse.hyphen = syllabic == "begin" || syllabic == "middle";
      verse.extend = hasChild(lyric, "extend");
    }
    std::string field;
    bool joined = false;
    for (std::size_t v = 0; v < verses.size(); ++v) {
      Verse& verse = verses[v];
      if (!verse.syllables.empty() && !joined) {
        joinedSyllables(verse.syllables, verse.text, v + 1);
        joined = true;
      }
      std::string syllable = verse.text;
      // A syllable whose own text ends in a hyphen ("days-") where the word
      // does not go on: a "-" there would read back as the hyphen to the
      // next syllable, so it is written "\-", which reads back as the text's.
      if (!verse.hyphen && !syllable.empty() && syllable.back() == '-') syllable.insert(syllable.size() - 1, "\\");
      if (verse.hyphen) syllable += '-';
      if (verse.extend) syllable += '_';
      field += (v ? "|" : "") + syllable;
    }
    // The lyric columns end with the record's 80th: what goes past them
    // would not be read back.
    if (field.size() >= 38) {
      const std::string syllables = "\"" + shownText(field) + "\"";
      held(savedMark(
          {},
          "the syllables " + syllables + " are cut to \"" + shownText(field.substr(0, 37)) +
              "\": a MuseData note record holds 37 characters of them",
          [](long n) {
            return "the syllables of the part's " + std::to_string(n) +
                   " notes are cut to their first 37 characters: a MuseData note record holds 37 characters of them";
          },
          syllables, "syllables cut"));
      field.resize(37);
    }
    return field;
  });
}

// A part may carry two syllables of one verse on a note by the dozen (a
// program that writes a word's end and the next word's start on one note
// does so wherever they meet).
void Quavrel::joinedSyllables(const std::vector<std::string>& syllables, const std::string& joined,
                              std::size_t verse) {
  if (!listener_) return;
  std::string pieces;
  for (std::size_t i = 0; i < syllables.size(); ++i)
    pieces += std::string(i == 0 ? "" : i + 1 == syllables.size() ? " and " : ", ") + "\"" +
              shownText(syllables[i]) + "\"";
  const std::string why = "a MuseData note record holds one syllable a verse";
  const std::string one = "\"" + shownText(joined) + "\"";
  held(savedMark(
      {}, "the syllables " + pieces + " of verse " + std::to_string(verse) + " on one note are written as one, " + one +
              ": " + why,
      [why](long n) {
        return "the syllables of one verse on each of the part's " + std::to_string(n) +
               " notes with two of a verse are written as one: " + why;
      },
      one, "syllables joined"));
}

void Quavrel::writeSuggestions() {
  if (!printSuggestion_.empty()) writeLine(printSuggestion_);
  if (!soundSuggestion_.empty()) writeLine(soundSuggestion_);
}

namespace {

// The children a note record is made of, gathered in one walk over the
// note: the first of each kind (as a lookup by name finds it), and every
// tie, dot, beam, notations and lyric in order.
struct NoteChildren {
  dom::Node cue, grace, chord, pitch, rest, type, duration, accidental, timeModification, stem, staff;
  dom::Node footnote, level, voice;
  std::vector<dom::Node> ties, beams, notations, lyrics;
  std::size_t dots = 0;

  explicit NoteChildren(const dom::Node& note) {
    const auto first = [](dom::Node& slot, const dom::Node& e) {
      if (!slot) slot = e;
    };
    // The name is taken once per child: a note has a dozen children, each
    // compared with up to nineteen names.
    for (const dom::Node& e : note.children()) {
      if (e.nodeType() != dom::NodeType::Element) continue;
      const std::string name = e.nodeName();
      if (name == "beam") beams.push_back(e);
      else if (name == "lyric") lyrics.push_back(e);
      else if (name == "notations") notations.push_back(e);
      else if (name == "pitch") first(pitch, e);
      else if (name == "duration") first(duration, e);
      else if (name == "voice") first(voice, e);
      else if (name == "type") first(type, e);
      else if (name == "stem") first(stem, e);
      else if (name == "staff") first(staff, e);
      else if (name == "chord") first(chord, e);
      else if (name == "dot") ++dots;
      else if (name == "tie") ties.push_back(e);
      else if (name == "accidental") first(accidental, e);
      else if (name == "time-modification") first(timeModification, e);
      else if (name == "rest") first(rest, e);
      else if (name == "cue") first(cue, e);
      else if (name == "grace") first(grace, e);
      else if (name == "footnote") first(footnote, e);
      else if (name == "level") first(level, e);
    }
  }
};

}  // namespace

namespace {

// The pitch columns' letters for a whole alter ("#", "ff").
std::string AlterLetters(int alter) {
  switch (alter) {
    case 2: return "##";
    case 1: return "#";
    case -1: return "f";
    case -2: return "ff";
    default: return "";
  }
}

// The accidental column's code for a whole alter.
char AccidentalCode(int alter) {
  switch (alter) {
    case 2: return 'x';
    case 1: return '#';
    case -1: return 'f';
    case -2: return '&';
    default: return 'n';
  }
}

// The pitch columns hold one octave digit and a whole alter of at most a
// double sharp or flat. An alter between two half steps (a quarter tone, as
// the score export keeps it) goes out as the nearer of them, a quarter tone
// as the one nearer the natural step (where the host holds it); one past a
// double accidental as the same pitch with the fewest accidentals
// (`HeldSpelling`). What still does not fit (an octave other than one digit,
// an alter past the ten octaves one digit spans) would push the record's
// later columns out of place or come back as another pitch.
//
// A pitch as the pitch columns hold it: `held` is the alter written where
// the pitch's own is not (between two half steps, or `respelt` past a
// double accidental); none where nothing holds it (`fits` false).
struct HeldPitch {
  std::string columns;
  std::optional<int> held;
  bool between = false, respelt = false, fits = true;
};

HeldPitch HeldPitchOf(const std::string& step, const std::string& alter, const std::string& octave) {
  HeldPitch none;
  none.fits = false;
  if (octave.size() != 1 || !isDigit(octave[0])) return none;
  int whole = 0;
  bool between = false;  // between two half steps
  if (rt::isNumeric(alter)) {
    const double value = rt::toDouble(alter);
    if (!(std::fabs(value) <= 120)) return none;
    double nearest = std::trunc(value);
    if (std::fabs(value - nearest) > 0.5) nearest += value > 0 ? 1 : -1;
    whole = static_cast<int>(nearest);
    between = nearest != value;
  }
  HeldPitch written;
  written.columns = step + AlterLetters(whole) + octave;
  if (!between && whole >= -2 && whole <= 2) return written;
  written.held = whole;
  written.between = between;
  written.respelt = whole < -2 || whole > 2;
  if (written.respelt) {
    const Spelling held = step.size() == 1 ? HeldSpelling({step[0], whole, octave[0] - '0'}) : Spelling{' ', 0, 0};
    if (held.step == ' ' || held.octave < 0 || held.octave > 9) return none;
    written.columns = std::string(1, held.step) + AlterLetters(held.alter) + std::to_string(held.octave);
    written.held = held.alter;
  }
  return written;
}

// The pitch columns of a note without pitch or rest: an unpitched note goes
// where it is shown, or on the middle line without a place (blank pitch
// columns would be a pitch without octave, which no reader takes); nothing
// else has any.
struct UnpitchedPlace {
  std::string columns;  // empty: no unpitched note
  bool shown = false;   // at its display place, not the middle line
};
UnpitchedPlace UnpitchedPlaceOf(const dom::Node& note) {
  const dom::Node unpitched = childElement(note, "unpitched");
  if (!unpitched) return {};
  const std::string step = trim(fromDoc(textOf(childElement(unpitched, "display-step"))));
  const std::string octave = trim(fromDoc(textOf(childElement(unpitched, "display-octave"))));
  if (step.empty() || octave.empty()) return {"B4", false};
  return {step.substr(0, 1) + octave.substr(0, 1), true};
}

}  // namespace

// The listener hears of each pitch held in another form; one that does not
// fit fails the save with a clear reason.
Quavrel::WrittenPitch Quavrel::writtenPitch(const std::string& step, const std::string& alter,
                                            const std::string& octave) {
  const std::string measure = currentMeasure_ ? currentMeasure_.getAttribute("number").value_or("") : "";
  const HeldPitch written = HeldPitchOf(step, alter, octave);
  if (!written.fits)
    Fail(codes::SaveNote, "The note " + step + (alter.empty() ? "" : " alter " + alter) + " octave " + octave +
                              (currentMeasure_ ? " in measure " + measure : "") +
                              " does not fit MuseData's pitch columns (octave 0 to 9, alter -2 to 2)");
  if (written.held) {
    const std::string why =
        std::string(written.between ? "the pitch columns hold no pitch between two half steps"
                                    : "the pitch columns hold") +
        (written.respelt ? std::string(written.between ? " and" : "") + " at most a double sharp or flat" : "");
    const std::string value = step + " alter " + alter + " octave " + octave + " as " + written.columns;
    const bool between = written.between;
    held(savedMark(
        {},
        "the note " + step + " alter " + alter + " octave " + octave + " is written to MuseData as " +
            written.columns + (between ? ", the nearest pitch: " : ", the same pitch: ") + why,
        [between, why](long n) {
          return "the part's " + std::to_string(n) + " notes " +
                 (between ? "between two half steps are written to MuseData at the nearest pitch: "
                          : "past a double sharp or flat are written to MuseData as the same pitch: ") +
                 why;
        },
        value, std::string(between ? "between" : "") + (written.respelt ? " respelt" : "") + " pitch"));
  }
  return {written.columns, written.held};
}

// One walk over the note's children, taking only what the scan needs: the
// scan runs over every note of the part before any is written.
TiePlan::Note Quavrel::scanNote(const dom::Node& note, DurationScale& scale, TrillPlan::Note& trill) {
  TiePlan::Note n;
  dom::Node duration, pitch, voice;
  bool grace = false, cue = false, unpitched = false;
  const auto tieType = [&](const dom::Node& e, bool& start) {
    const std::optional<std::string> type = e.getAttribute("type");
    start = start || type == "start";
    n.stop = n.stop || type == "stop";
  };
  for (const dom::Node& c : note.children()) {
    if (c.nodeType() != dom::NodeType::Element) continue;
    const std::string name = c.nodeName();
    if (name == "pitch") pitch = c;
    else if (name == "duration") { if (!duration) duration = c; }
    else if (name == "voice") { if (!voice) voice = c; }
    else if (name == "chord") n.chord = true;
    else if (name == "rest") n.rest = !pitch;
    else if (name == "tie") tieType(c, n.tieStart);
    else if (name == "notations") {
      for (const dom::Node& t : c.children()) {
        if (t.isElement("tied")) tieType(t, n.tiedStart);
        if (!t.isElement("ornaments")) continue;
        for (const dom::Node& o : t.children()) {
          if (!o.isElement("wavy-line")) continue;
          const std::optional<std::string> type = o.getAttribute("type");
          // A line's mark of any other type is written as its start ("~").
          trill.lines += type == "continue" ? 'c' : type == "stop" ? 'e' : 's';
        }
      }
    }
    else if (name == "staff") { if (trill.staff.empty()) trill.staff = trim(c.text()); }
    else if (name == "grace") grace = true;
    else if (name == "cue") cue = true;
    else if (name == "unpitched") unpitched = true;
  }
  n.time = scale.takeNote(duration, grace, cue, n.chord);
  n.graceRecord = cue ? !duration : grace;
  if (trill.staff.empty()) trill.staff = "1";
  trill.voice = voice ? trim(voice.text()) : std::string();
  trill.chord = n.chord;
  trill.grace = n.graceRecord;
  std::string columns;
  if (pitch) {
    n.rest = false;
    std::string step, alter, octave;
    for (const dom::Node& c : pitch.children()) {
      // The first of each, as the writer takes them.
      if (c.isElement("step")) { if (step.empty()) step = c.text(); }
      else if (c.isElement("alter")) { if (alter.empty()) alter = c.text(); }
      else if (c.isElement("octave")) { if (octave.empty()) octave = c.text(); }
    }
    columns = HeldPitchOf(step, alter, octave).columns;
  } else if (n.rest) {
    columns = "rest";
  } else if (unpitched) {
    columns = UnpitchedPlaceOf(note).columns;
  }
  std::copy_n(columns.begin(), std::min(columns.size(), n.pitch.size() - 1), n.pitch.begin());
  // As `trackCode` reads it (a digit is the same character in the document).
  const std::string v = trimLeft(textOf(voice));
  if (isTrackNumber(v)) n.voice = rt::toInt16(v);
  else if (!v.empty()) n.column = v[0];
  trill.rest = n.rest;
  return n;
}

// A MuseData note record holds a pitch: an unpitched note goes out as the
// pitch of its display place and reads back as that pitch. A drum part
// holds them by the hundred.
void Quavrel::tellUnpitched(const std::string& columns, bool shown) {
  const std::string why = "a MuseData note record holds a pitch, not an unpitched instrument";
  held(savedMark(
      {},
      "the unpitched note is written as the pitch " + columns +
          (shown ? ", where it is shown: " : ", the middle line, as it shows no place: ") + why,
      [shown, why](long n) {
        return "the part's " + std::to_string(n) + " unpitched notes " +
               (shown ? "are written as the pitches where they are shown: "
                      : "that show no place are written as the middle line: ") +
               why;
      },
      columns, shown ? "unpitched shown" : "unpitched placeless"));
}

// A cue note takes its time in the measure as written, and the format's
// cue record has none: it goes out as a note record, which plays. A cue
// passage holds many.
void Quavrel::tellTimedCues(const std::string& pitch) {
  const std::string why = "a MuseData cue record has no duration and takes no time";
  held(savedMark(
      {}, "the cue note " + pitch + " is written as a note that plays: " + why,
      [why](long n) {
        return "the part's " + std::to_string(n) + " cue notes with a duration are written as notes that play: " + why;
      },
      pitch, "timed cue"));
}

bool Quavrel::SaveNote(const dom::Node& note) {
  return Guard("MuseData SaveNote error ", codes::SaveNote, [&] {
    printSuggestion_.clear();
    soundSuggestion_.clear();
    const NoteChildren kids(note);
    const bool cue = static_cast<bool>(kids.cue);
    // A cue record has no duration columns and takes no time. A cue note
    // with a duration takes its time in the measure (shown or hidden), so it
    // goes out as a note record, which keeps that time; its type keeps the
    // cue size. Only a cue note without duration is a cue record.
    const bool cueRecord = cue && !kids.duration;
    const dom::Node grace = cue ? dom::Node() : kids.grace;
    const bool rest = !kids.pitch && kids.rest;
    const TiePlan::Ties ties = tiePlan_.next();
    const TrillPlan::Marks trill = trillPlan_.next();
    // Where the note's time lies as the part is written: one that those
    // divisions put at one place lasts nothing there (see `NoteRecords`).
    std::string durationText;
    std::optional<WrittenTimes::Span> span;
    if (!cueRecord && !grace && kids.duration) {
      durationText = fromDoc(kids.duration.text());
      if (const std::optional<std::int64_t> value = WholeNumber(durationText))
        span = times_.span(kids.chord ? WrittenTimes::Kind::Chord : WrittenTimes::Kind::Note, *value);
    }
    const bool vanished = span && span->vanished();
    const NoteRecord record = noteRecords_.next(cueRecord || grace, static_cast<bool>(kids.chord), rest, vanished);
    if (!kids.chord) chordColumns_.clear();
    if (record == NoteRecord::None) {
      // Written lasting 0, a rest read back as a rest without time, which
      // the export then left out.
      roundedRestLeftOut("rest", *span);
      return true;
    }
    // A timed note written as a grace note (a cue note as a cue record):
    // written lasting 0, it read back as a note without time, which the
    // export then left out; as a grace note it keeps its pitch and marks at
    // its place, and takes no time there either.
    const bool asGrace = record == NoteRecord::Grace && !cueRecord && !grace;
    std::string line = cueRecord || (asGrace && cue) ? "c" : grace || asGrace ? "g" : "";
    if (grace) {
      std::string codes;
      for (const auto& [name, value] : grace.attributes()) {
        const std::string v = fromDoc(value);
        if (name == "steal-time-previous") codes += v.empty() ? "p" : "pt" + v;
        else if (name == "steal-time-following") codes += v.empty() ? "f" : "ft" + v;
        else if (name == "make-time") codes += v.empty() ? "m" : "mt" + v;
      }
      if (!codes.empty()) AddSuggestionGroup(soundSuggestion_, 'S', 1, codes);
    }
    std::string pitchPart;
    // The alter of a pitch held at another spelling or the nearest half
    // step; a shown accidental follows it.
    std::optional<int> held;
    if (kids.chord) pitchPart += ' ';
    if (const dom::Node& pitch = kids.pitch) {
      const WrittenPitch written = writtenPitch(requiredText(pitch, "step"), textOf(childElement(pitch, "alter")),
                                                requiredText(pitch, "octave"));
      held = written.held;
      pitchPart += written.columns;
    } else if (kids.rest) {
      pitchPart += "rest ";
    } else {
      // The format has no unpitched note.
      const UnpitchedPlace place = UnpitchedPlaceOf(note);
      pitchPart += place.columns;
      if (!place.columns.empty()) tellUnpitched(place.columns, place.shown);
    }
    line += pitchPart;
    const std::string pitchName = trim(pitchPart);
    const dom::Node& type = kids.type;
    const std::string typeText = textOf(type);
    if (asGrace) {
      const std::string what = (kids.chord ? "the chord's note " : "the note ") + pitchName;
      const std::string as = cue ? "cue" : "grace";
      const std::string quarters = std::to_string(times_.scale().held);
      this->held(savedMark(
          {},
          (vanished ? roundedAway(*span, what) + " (" + kNoDivisionsHold + ")"
                    : what + " stands in a chord rounded to nothing") +
              ": it is written as a " + as + " note, which takes no time",
          [vanished, as, quarters](long n) {
            return "the part's " + std::to_string(n) + " notes " +
                   (vanished ? "that its " + quarters + " divisions a quarter round to nothing (" +
                                   kNoDivisionsHoldThem + ")"
                             : std::string("standing in a chord rounded to nothing")) +
                   " are written as " + as + " notes, which take no time";
          },
          what.substr(4) + (vanished ? " " + spanText(*span) : std::string()),
          std::string(vanished ? "rounded to nothing" : "in a chord rounded to nothing") + " as " + as));
    }
    if (record == NoteRecord::Note) {
      if (cue && !rest) tellTimedCues(pitchName);
      padTo(line, 5);
      // A note read before any record gave a duration has none: its columns
      // stay blank, as they came.
      std::string columns(3, ' ');
      if (kids.duration) {
        if (vanished && kids.chord && !chordColumns_.empty()) {
          // The host holds one duration for a chord's notes: written as
          // long as its chord, the note keeps its place in it.
          columns = chordColumns_;
          const std::string quarters = std::to_string(times_.scale().held);
          this->held(savedMark(
              {},
              roundedAway(*span, "the chord's note " + pitchName) + " (" + kNoDivisionsHold +
                  "): it is written lasting as its chord, " + trim(columns),
              [quarters](long n) {
                return "the part's " + std::to_string(n) + " chord notes that its " + quarters +
                       " divisions a quarter round to nothing (" + kNoDivisionsHoldThem +
                       ") are written lasting as their chords";
              },
              pitchName + " " + spanText(*span) + ", as " + trim(columns), "chord note lasting as its chord"));
        } else {
          columns = columnsOf(durationText, span, codes::SaveNote, (rest ? "the rest" : "the note " + pitchName));
        }
      }
      if (!kids.chord && kids.duration) chordColumns_ = columns;
      line += columns;
      bool tieStart = false;
      for (const dom::Node& tie : kids.ties)
        if (tie.getAttribute("type") == "start") tieStart = true;
      if (tieStart && ties.tieStart) line += '-';
    } else {
      padTo(line, 7);
      char graceCode = ' ';
      if (typeText == "eighth") graceCode = grace && grace.getAttribute("slash") == "yes" ? '0' : '6';
      else graceCode = codeOfText(kGraceTypes, typeText);
      line += graceCode;
      line += ' ';
    }
    padTo(line, 12);
    line += SaveVoice(kids.footnote, kids.level, kids.voice);
    line += ' ';

    char typeCode = ' ';
    if (type) {
      const std::optional<std::string> size = type.getAttribute("size");
      const bool useCue = size == "cue" || (size != "full" && (cue || grace || asGrace));
      for (const NoteType& t : kNoteTypes)
        if (typeText == t.text) typeCode = useCue ? t.cue : t.full;
    }
    line += typeCode;
    const std::size_t dots = kids.dots;
    line += dots == 0 ? ' ' : dots == 1 ? '.' : ':';
    const dom::Node& accidental = kids.accidental;
    if (accidental && held)
      line += AccidentalCode(*held);
    else
      line += accidental ? codeOfText(kAccidentals, textOf(accidental)) : ' ';
    if (const dom::Node& tm = kids.timeModification) {
      const std::string actual = ConvertToDigit(requiredText(tm, "actual-notes"));
      const std::string normal = ConvertToDigit(requiredText(tm, "normal-notes"));
      if (actual.empty()) line += "   ";
      else if (actual == "3" && normal == "2") line += "3  ";
      else if (!normal.empty()) line += actual + ":" + normal;
      else line += actual + "  ";
    } else {
      line += "   ";
    }
    const std::string stem = textOf(kids.stem);
    line += stem == "up" || stem == "double" ? 'u' : stem == "down" ? 'd' : ' ';
    const std::string staff = fromDoc(textOf(kids.staff));
    line += staff.empty() ? ' ' : staff[0];
    line += ' ';
    std::string beams(6, ' ');
    const std::vector<dom::Node>& beamElements = kids.beams;
    std::size_t repeaters = 0;
    for (const dom::Node& beam : beamElements) {
      const std::int32_t n = rt::toInt32(beam.getAttribute("number").value_or(std::string()));
      if (n < 1 || n > 6) rt::raiseRuntime(rt::err::Subscript, "beam number");
      beams[static_cast<std::size_t>(n - 1)] = codeOfText(kBeams, textOf(beam));
      if (beam.getAttribute("repeater") == "yes") ++repeaters;
    }
    line += beams;
    if (repeaters > 0) AddSuggestionGroup(printSuggestion_, 'P', repeaters == beamElements.size() ? 26 : 27, "a");

    line += SaveNotations(kids.notations, accidental && accidental.getAttribute("cautionary") == "yes",
                          accidental && accidental.getAttribute("editorial") == "yes", ties.tiedStart, trill);
    line += SaveLyrics(kids.lyrics);

    std::string printCodes;
    std::optional<std::string> printObject, printDot;
    bool pizzicato = false;
    // Vertical offsets point the other way in the record.
    for (const auto& [name, value] : note.attributes()) {
      const std::string v = fromDoc(value);
      if (name == "default-x") printCodes += "X" + v;
      else if (name == "default-y") printCodes += "Y" + negatedIfNumeric(v);
      else if (name == "relative-x") printCodes += "x" + v;
      else if (name == "relative-y") printCodes += "y" + negatedIfNumeric(v);
      else if (name == "print-object") printObject = v;
      else if (name == "print-dot") printDot = v;
      else if (name == "pizzicato" && v == "yes") pizzicato = true;
    }
    if (printObject || printDot) {
      const bool object = printObject.value_or("yes") == "yes", dot = printDot.value_or("yes") == "yes";
      printCodes += object ? (dot ? "p0" : "p3") : (dot ? "p2" : "p1");
    }
    if (!printCodes.empty()) AddSuggestionGroup(printSuggestion_, 'P', 1, printCodes);
    if (pizzicato) AddSuggestionGroup(soundSuggestion_, 'S', 2, "a");

    lostTies(ties, pitchName);
    writeLine(trimRight(line));
    writeSuggestions();
    return true;
  });
}

void Quavrel::lostTies(const TiePlan::Ties& ties, const std::string& pitch) {
  if (!listener_ || !(ties.startLost || ties.stopLost)) return;
  const std::string rule = ", and a MuseData tie joins a note to the next note of its pitch in its own voice";
  if (ties.startLost && ties.graceStart) {
    const std::string why = "a MuseData grace or cue note has no tie column, and the note has no tied mark";
    leftOut(savedMark(
        "tie", "the tie from the grace note " + pitch + " is not written: " + why,
        [why](long n) {
          return "the ties from the part's " + std::to_string(n) + " grace notes are not written: " + why;
        },
        pitch, "tie from a grace note"));
  } else if (ties.startLost) {
    leftOut(savedMark(
        "tie", "the tie from the note " + pitch + " is not written: the next " + pitch + " of its voice does not end it" + rule,
        [rule](long n) {
          return "the ties from the part's " + std::to_string(n) +
                 " notes are not written: the next note of each one's pitch in its voice does not end it" + rule;
        },
        pitch, "tie from a note"));
  }
  if (ties.stopLost)
    leftOut(savedMark(
        "tie", "the tie into the note " + pitch + " is not written: no tie of its pitch is open in its voice" + rule,
        [rule](long n) {
          return "the ties into the part's " + std::to_string(n) +
                 " notes are not written: no tie of each one's pitch is open in its voice" + rule;
        },
        pitch, "tie into a note"));
}

}  // namespace vannoway
