#pragma once
// Note-by-note comparison of two partwise scores, for round trips: every
// `note` of every part, in part order and, in each measure, voice by voice
// in the file's order (see VoiceByVoice), reduced to what a round
// trip must keep (pitch with its alter as a decimal, so that a quarter tone
// counts, duration as a fraction of a quarter whatever the divisions,
// voice, staff, ties, chord and grace; with marks also lyrics,
// articulations and ornaments, a trill line's start and stop among them).
// `CompareNotes` answers "" when the two agree, else one readable line per
// difference (at most `limit`), each naming the part, the measure's and the
// note's position.
// What a trip through the host may change is not a difference: the numbers
// of parts and measures, the names of voices (compared as a renaming, the
// same in the whole part and one to one: each note comes back on its staff
// and in its own voice), and a duration the host cannot hold by less than
// its unit (a 1024th of a quarter): one that is no whole number of that unit
// and that the note's tuplet does not give exactly. A tuplet note whose
// duration its type and time modification give comes back exactly (a
// triplet eighth as 1/3 of a quarter, never 341/1024). Nor is
// what the format says in two ways: a rest that is not printed is time
// passing, as a `forward` is (neither counts as a note), a tie's stop on
// the next note of its pitch in its voice is what a start alone says
// (DropImpliedStops), and a chord's arpeggio, fermata, articulations,
// ornaments and technical marks other than string, fret, fingering,
// hammer-on and pull-off belong to the chord:
// they may stand on any of its notes, once or on several, and are read as
// the chord's first note's, each once. Chord symbols are compared with the
// directions, by time (direction_comparer.hpp). Each rest keeps its staff,
// a rest not printed too: the staff of a rest not printed in a voice (by
// measure) is one on which the voice it came back as passes time unseen
// (a rest not printed or a `forward`). A printed rest that the source marks
// as the measure's (`measure="yes"`) or types a whole rest comes back as the
// measure's rest (marked, typed whole, or without a type as a MuseData part
// writes it), never as a rest of another value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dom/dom.hpp"

namespace testing_support {

struct ScoreNote {
  std::string part;           // the part's id
  int measure = 0;            // position of the measure in the part, from 1
  std::string measureNumber;  // its number attribute
  int index = 0;              // position of the note in the measure, from 1
  std::string pitch;          // "C#4", "C(+0.5)4", "unpitched E4", "rest" or "rest D3"
  std::string duration;       // quarters as a reduced fraction ("1/3"), or "grace"
  double quarters = 0;        // the same as a number (0 for a grace note)
  // The host holds the duration exactly: a whole number of 1024ths of a
  // quarter, or what the note's type and time modification give.
  bool held = true;
  std::string voice;          // "1" when absent
  std::string staff;          // "1" when absent
  std::string tie;            // "", "start", "stop" or "start stop"
  bool chord = false;
  // A rest: its written value ("half." for a dotted half, "" without a
  // type), and whether it is the measure's (marked so, or a whole rest).
  std::string restValue;
  bool measureRest = false;
  // With marks: the note's lyrics, articulations and other marks ("" without
  // marks).
  std::string marks;
  // The stem the note shows as written ("" without one, and for a note of a
  // whole or longer, which shows none), and the side of each articulation,
  // ornament and technical mark written with a placement, as
  // "name:placement" (a chord's from all its notes, on its first note).
  std::string stem;
  std::vector<std::string> sides;

  std::string text() const { return text(voice); }
  std::string text(const std::string& voiceName) const {
    std::string t = pitch + " " + duration + " voice " + voiceName + " staff " + staff;
    if (chord) t += " chord";
    if (!tie.empty()) t += " tie " + tie;
    if (!marks.empty()) t += " |" + marks;
    return t;
  }
  std::string place() const {
    return "part " + part + " measure " + std::to_string(measure) + " (\"" + measureNumber + "\") note " +
           std::to_string(index);
  }
};

namespace detail {

inline dom::Node child(const dom::Node& parent, const std::string& name) {
  if (!parent) return {};
  for (dom::Node n = parent.firstChild(); n; n = n.nextSibling())
    if (n.nodeType() == dom::NodeType::Element && n.nodeName() == name) return n;
  return {};
}

inline std::string childText(const dom::Node& parent, const std::string& name, const std::string& otherwise = "") {
  const dom::Node c = child(parent, name);
  return c ? c.text() : otherwise;
}

inline std::string Fraction(long long numerator, long long denominator) {
  if (denominator == 0) return "?/0";
  const long long g = std::gcd(numerator, denominator);
  numerator /= g;
  denominator /= g;
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  return denominator == 1 ? std::to_string(numerator) : std::to_string(numerator) + "/" + std::to_string(denominator);
}

// A whole alteration as sharps or flats ("C#4"); any other as its decimal
// in brackets ("C(+0.5)4", "E(-1.5)4"), so "1" and "1.0" agree and a
// quarter tone never reads as its whole-tone neighbour.
inline std::string AlterText(const std::string& alter) {
  double a = 0;
  try {
    a = std::stod(alter);
  } catch (...) {
  }
  if (a == std::floor(a) && std::abs(a) < 100) {
    const int whole = static_cast<int>(a);
    return whole > 0 ? std::string(static_cast<std::size_t>(whole), '#')
                     : std::string(static_cast<std::size_t>(-whole), 'b');
  }
  std::ostringstream out;
  out.precision(10);
  out << "(" << std::showpos << a << ")";
  return out.str();
}

inline std::string PitchText(const dom::Node& note) {
  if (dom::Node p = child(note, "pitch"))
    return childText(p, "step") + AlterText(childText(p, "alter", "0")) + childText(p, "octave");
  if (dom::Node u = child(note, "unpitched"))
    return "unpitched " + childText(u, "display-step") + childText(u, "display-octave");
  if (dom::Node r = child(note, "rest")) {
    const std::string step = childText(r, "display-step");
    return step.empty() ? "rest" : "rest " + step + childText(r, "display-octave");
  }
  return "?";
}

inline std::string TieText(const dom::Node& note) {
  bool start = false, stop = false;
  for (dom::Node n = note.firstChild(); n; n = n.nextSibling()) {
    if (n.nodeType() != dom::NodeType::Element) continue;
    if (n.nodeName() == "tie") {
      const std::string type = n.getAttribute("type").value_or("");
      start = start || type == "start";
      stop = stop || type == "stop";
    }
  }
  for (const dom::Node& tied : note.selectNodes("notations/tied")) {
    const std::string type = tied.getAttribute("type").value_or("");
    start = start || type == "start";
    stop = stop || type == "stop";
  }
  if (start && stop) return "start stop";
  return start ? "start" : stop ? "stop" : "";
}

inline std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The written value of a note type with dots in 4096ths of a quarter (a
// 1024th with four dots is still whole there); 0 for no type.
inline long long WrittenValue(const std::string& type, int dots) {
  static const std::map<std::string, long long> kBase = {
      {"maxima", 131072}, {"long", 65536},  {"breve", 32768}, {"whole", 16384}, {"half", 8192},
      {"quarter", 4096},  {"eighth", 2048}, {"16th", 1024},   {"32nd", 512},    {"64th", 256},
      {"128th", 128},     {"256th", 64},    {"512th", 32},    {"1024th", 16}};
  const auto base = kBase.find(Trim(type));
  if (base == kBase.end()) return 0;
  long long value = base->second, add = base->second;
  for (int d = 0; d < dots && add > 1; ++d) value += add /= 2;
  return value;
}

// Whether the host holds a duration of `duration` at `divisions` exactly:
// a whole number of its unit, or the note's written value under its time
// modification.
inline bool HeldExactly(const dom::Node& note, long long duration, long long divisions) {
  if (divisions <= 0 || duration * 1024 % divisions == 0) return true;
  const dom::Node modification = child(note, "time-modification");
  const long long written = WrittenValue(childText(note, "type"), static_cast<int>(note.selectNodes("dot").length()));
  if (!modification || written == 0) return false;
  long long actual = 0, normal = 0;
  try {
    actual = std::stoll(childText(modification, "actual-notes", "0"));
    normal = std::stoll(childText(modification, "normal-notes", "0"));
  } catch (...) {
    return false;
  }
  return actual > 0 && duration * 4096 * actual == written * normal * divisions;
}

// A chord symbol: root, kind (trimmed), degrees and bass.
inline std::string HarmonyText(const dom::Node& harmony) {
  std::string t = " harmony " + childText(child(harmony, "root"), "root-step") +
                  childText(child(harmony, "root"), "root-alter", "0") + " " + Trim(childText(harmony, "kind"));
  for (const dom::Node& d : harmony.selectNodes("degree"))
    t += " " + Trim(childText(d, "degree-type")) + Trim(childText(d, "degree-value")) + "/" +
         Trim(childText(d, "degree-alter"));
  if (dom::Node bass = child(harmony, "bass")) t += " bass " + childText(bass, "bass-step");
  return t;
}

// The stem a note shows: its `stem` text, none for a whole note or longer
// (the format lets a writer give one; nothing shows it).
inline std::string ShownStem(const dom::Node& note) {
  const std::string type = Trim(childText(note, "type"));
  if (type == "whole" || type == "breve" || type == "long" || type == "maxima") return {};
  return Trim(childText(note, "stem"));
}

// The sides of a note's marks as "name:placement" ("name:" for a mark
// written without one); a chord's first note holds those of all its notes,
// each once. A string number has no side to keep: on a tablature staff it
// stands on its line, elsewhere the host holds the string, not its side,
// which the import names.
inline std::vector<std::string> MarkSides(const dom::Node& note) {
  std::vector<std::string> sides;
  if (child(note, "chord")) return sides;
  for (dom::Node from = note; from; from = from.nextSibling()) {
    if (from.nodeType() != dom::NodeType::Element) continue;
    if (from != note && (from.nodeName() != "note" || !child(from, "chord"))) break;
    for (const dom::Node& n : from.selectNodes("notations/articulations/* | notations/ornaments/* | "
                                               "notations/technical/*[not(self::string)]")) {
      const std::string side = n.nodeName() + ":" + n.getAttribute("placement").value_or("");
      if (std::find(sides.begin(), sides.end(), side) == sides.end()) sides.push_back(side);
    }
  }
  return sides;
}

// Lyrics in order; articulations, ornaments, technical marks, fermatas,
// arpeggios and tuplet starts and stops by name (with what tells them
// apart), sorted.
inline std::string NoteMarks(const dom::Node& note) {
  std::string t;
  for (const dom::Node& lyric : note.selectNodes("lyric")) {
    // A lyric with neither syllable nor extend line says nothing (the
    // MuseData reader writes one for an empty verse).
    if (!lyric.selectSingleNode("text") && !lyric.selectSingleNode("extend")) continue;
    t += " lyric " + lyric.getAttribute("number").value_or("1");
    const std::string name = lyric.getAttribute("name").value_or("");
    if (name == "chorus" || name == "section") t += " " + name;
    for (const dom::Node& text : lyric.selectNodes("text")) {
      const dom::Node before = text.previousSibling();
      const std::string syllabic =
          before && before.nodeName() == "syllabic" ? before.text() : std::string("single");
      t += " " + syllabic + ":" + Trim(text.text());
      if (text.getAttribute("font-weight") == "bold") t += "(bold)";
    }
    if (lyric.selectSingleNode("extend")) t += " extend";
  }
  std::vector<std::string> names;
  std::vector<std::string> chordNames;  // the chord's marks, each once
  const bool laterChordNote = bool(child(note, "chord"));
  auto chordMark = [&](const std::string& name) {
    if (std::find(chordNames.begin(), chordNames.end(), name) == chordNames.end()) chordNames.push_back(name);
  };
  // The note itself, then (for a chord's first note) the chord's later notes.
  for (dom::Node from = note; from; from = from.nextSibling()) {
    if (from.nodeType() != dom::NodeType::Element) continue;
    if (from != note && (from.nodeName() != "note" || !child(from, "chord"))) break;
    const bool own = from == note;
    // A trill line on one note is its start alone (the import ends it
    // before the next note) or its start and stop on the note: one wavy
    // line. Elsewhere a wavy line's start and stop stay on their notes; a
    // `continue` only says the line goes on, which a writer may leave out.
    const bool oneNoteTrill = from.selectSingleNode("notations/ornaments/wavy-line[@type='start']") &&
                              from.selectSingleNode("notations/ornaments/wavy-line[@type='stop']");
    for (const dom::Node& n : from.selectNodes("notations/articulations/* | notations/ornaments/* | "
                                               "notations/technical/*")) {
      std::string name = n.nodeName();
      if (name == "wavy-line") {
        const std::string type = n.getAttribute("type").value_or("");
        if (type == "continue" || (oneNoteTrill && type == "stop")) continue;
        name += "-" + type;
      }
      // The host writes the fret of a string mark from the tablature, which
      // the import passes by.
      if (name == "fret") continue;
      const bool ofTheNote = name == "fingering" || name == "string" || name == "hammer-on" || name == "pull-off";
      if (name == "fingering" || name == "string") name += "-" + Trim(n.text());
      if (ofTheNote) {
        if (own) names.push_back(name);
      } else if (!laterChordNote) {
        chordMark(name);
      }
    }
    if (laterChordNote) break;
    for (const dom::Node& n : from.selectNodes("notations/fermata"))
      chordMark("fermata-" + n.getAttribute("type").value_or("upright"));
    for (const dom::Node& n : from.selectNodes("notations/arpeggiate"))
      chordMark("arpeggiate-" + n.getAttribute("direction").value_or(""));
    // The share of the next note's time that a grace chord plays (two
    // thirds written 66 or 67 alike).
    if (const dom::Node grace = child(from, "grace"))
      if (const auto steal = grace.getAttribute("steal-time-following")) {
        const std::string percent = Trim(*steal);
        chordMark("steal-time-following-" + (percent == "66" ? std::string("67") : percent));
      }
  }
  names.insert(names.end(), chordNames.begin(), chordNames.end());
  // A tuplet's start with the numbers it shows (a hidden number stays
  // hidden; "actual" is the default).
  for (const dom::Node& n : note.selectNodes("notations/tuplet")) {
    const std::string shown = n.getAttribute("show-number").value_or("actual");
    names.push_back("tuplet-" + n.getAttribute("type").value_or("") + (shown == "actual" ? "" : "(" + shown + ")"));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) t += " " + name;
  return t;
}

// A tie's stop on a note whose voice's last note of its pitch starts a tie
// says nothing that start does not: a start alone joins the next note of
// its pitch in its voice, as the host and every reader take it (most
// writers write a start alone for most of their ties, and a MuseData
// reader writes the stop it implies), so such a stop is not compared.
// Grace notes stand aside: a tie passes over them to the next note.
inline void DropImpliedStops(std::vector<ScoreNote>& notes, std::size_t first) {
  std::map<std::pair<std::string, std::string>, bool> started;  // voice, pitch -> its last note starts a tie
  for (std::size_t i = first; i < notes.size(); ++i) {
    ScoreNote& n = notes[i];
    if (n.duration == "grace" || n.pitch.rfind("rest", 0) == 0) continue;
    bool& last = started[{n.voice, n.pitch}];
    const bool starts = n.tie == "start" || n.tie == "start stop";
    if (last && n.tie == "start stop") n.tie = "start";
    if (last && n.tie == "stop") n.tie.clear();
    last = starts;
  }
}

// The notes of a measure voice by voice, the voices in the order they
// first appear and each voice's notes (a chord with its first note) in the
// file's order: a writer may interleave the notes of two voices in one
// stream, which the export writes one voice after the other.
inline void VoiceByVoice(std::vector<ScoreNote>& measure) {
  std::vector<std::string> order;
  std::vector<std::size_t> rank;  // of each note's voice in `order`
  std::string voice;
  for (const ScoreNote& n : measure) {
    if (!n.chord || voice.empty()) voice = n.voice;
    const auto at = std::find(order.begin(), order.end(), voice);
    rank.push_back(static_cast<std::size_t>(at - order.begin()));
    if (at == order.end()) order.push_back(voice);
  }
  std::vector<std::size_t> index(measure.size());
  std::iota(index.begin(), index.end(), std::size_t{0});
  std::stable_sort(index.begin(), index.end(), [&](std::size_t x, std::size_t y) { return rank[x] < rank[y]; });
  std::vector<ScoreNote> sorted;
  sorted.reserve(measure.size());
  for (std::size_t i : index) sorted.push_back(measure[i]);
  measure = std::move(sorted);
}

}  // namespace detail

// The notes of a partwise score (its root element); `withMarks` adds their
// lyrics and articulations.
inline std::vector<ScoreNote> ScoreNotes(const dom::Node& root, bool withMarks = false) {
  std::vector<ScoreNote> notes;
  for (const dom::Node& part : root.selectNodes("part")) {
    const std::size_t first = notes.size();
    long long divisions = 1;
    int measureIndex = 0;
    for (const dom::Node& measure : part.selectNodes("measure")) {
      ++measureIndex;
      int index = 0;
      for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
        if (n.nodeType() != dom::NodeType::Element) continue;
        if (n.nodeName() == "attributes") {
          const std::string d = detail::childText(n, "divisions");
          if (!d.empty()) divisions = std::stoll(d);
          continue;
        }
        if (n.nodeName() != "note") continue;
        if (n.getAttribute("print-object") == "no" && detail::child(n, "rest")) continue;
        ScoreNote s;
        s.part = part.getAttribute("id").value_or("");
        s.measure = measureIndex;
        s.measureNumber = measure.getAttribute("number").value_or("");
        s.index = ++index;
        s.pitch = detail::PitchText(n);
        const long long duration = std::stoll(detail::childText(n, "duration", "0"));
        const bool grace = bool(detail::child(n, "grace"));
        s.duration = grace ? "grace" : detail::Fraction(duration, divisions);
        s.quarters = grace ? 0.0 : static_cast<double>(duration) / static_cast<double>(divisions);
        s.held = grace || detail::HeldExactly(n, duration, divisions);
        s.voice = detail::childText(n, "voice", "1");
        s.staff = detail::childText(n, "staff", "1");
        s.tie = detail::TieText(n);
        s.chord = bool(detail::child(n, "chord"));
        if (const dom::Node rest = detail::child(n, "rest")) {
          const std::string type = detail::Trim(detail::childText(n, "type"));
          s.restValue = type + std::string(static_cast<std::size_t>(n.selectNodes("dot").length()), '.');
          s.measureRest = rest.getAttribute("measure") == std::optional<std::string>("yes") || s.restValue == "whole";
        }
        if (withMarks) s.marks = detail::NoteMarks(n);
        s.stem = detail::ShownStem(n);
        s.sides = detail::MarkSides(n);
        notes.push_back(s);
      }
    }
    detail::DropImpliedStops(notes, first);
  }
  return notes;
}

// The staves on which each voice passes time unseen, by part and measure
// (from 1, element 0 unused): "voice staff" of its rests not printed, and
// with `forwards` of its `forward`s too.
inline std::vector<std::vector<std::set<std::pair<std::string, std::string>>>> UnseenTime(const dom::Node& root,
                                                                                            bool forwards) {
  std::vector<std::vector<std::set<std::pair<std::string, std::string>>>> parts;
  for (const dom::Node& part : root.selectNodes("part")) {
    auto& measures = parts.emplace_back(1);
    for (const dom::Node& measure : part.selectNodes("measure")) {
      auto& unseen = measures.emplace_back();
      for (dom::Node n = measure.firstChild(); n; n = n.nextSibling()) {
        if (n.nodeType() != dom::NodeType::Element) continue;
        const bool hiddenRest =
            n.nodeName() == "note" && n.getAttribute("print-object") == "no" && detail::child(n, "rest");
        if (hiddenRest || (forwards && n.nodeName() == "forward"))
          unseen.emplace(detail::childText(n, "voice", "1"), detail::childText(n, "staff", "1"));
      }
    }
  }
  return parts;
}

// "" when both scores hold the same notes, else the differences. Parts and
// measures are matched by position (a round trip may renumber them); the
// notes of a measure are compared in order.
namespace detail {

using Measure = std::vector<ScoreNote>;

// The notes of each part by measure, voice by voice.
inline std::vector<std::vector<Measure>> MeasuresOf(const dom::Node& root, bool withMarks) {
  std::vector<std::vector<Measure>> parts;
  std::vector<std::string> ids;
  for (const dom::Node& part : root.selectNodes("part")) {
    ids.push_back(part.getAttribute("id").value_or(""));
    parts.emplace_back(static_cast<std::size_t>(part.selectNodes("measure").length()));
  }
  for (const ScoreNote& n : ScoreNotes(root, withMarks)) {
    const auto p = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), n.part) - ids.begin());
    parts[p][static_cast<std::size_t>(n.measure - 1)].push_back(n);
  }
  for (auto& part : parts)
    for (Measure& m : part) VoiceByVoice(m);
  return parts;
}

}  // namespace detail

inline std::string CompareNotes(const dom::Node& expected, const dom::Node& actual, std::size_t limit = 12,
                                bool withMarks = false) {
  using detail::Measure;
  const auto a = detail::MeasuresOf(expected, withMarks);
  const auto b = detail::MeasuresOf(actual, withMarks);
  const auto unseenBefore = UnseenTime(expected, false);
  const auto unseenAfter = UnseenTime(actual, true);
  std::ostringstream out;
  std::size_t shown = 0;
  auto report = [&](const std::string& line) {
    if (shown++ < limit) out << line << "\n";
  };
  if (a.size() != b.size())
    report("expected " + std::to_string(a.size()) + " parts, got " + std::to_string(b.size()));
  for (std::size_t p = 0; p < std::min(a.size(), b.size()); ++p) {
    if (a[p].size() != b[p].size())
      report("part " + std::to_string(p + 1) + ": expected " + std::to_string(a[p].size()) + " measures, got " +
             std::to_string(b[p].size()));
    // The renaming goes both ways: two voices of the source never come
    // back as one, so a note moved into another voice shows.
    std::map<std::string, std::string> voices;  // expected voice -> actual voice
    std::map<std::string, std::string> sources;  // actual voice -> expected voice
    for (std::size_t m = 0; m < std::min(a[p].size(), b[p].size()); ++m) {
      const Measure& x = a[p][m];
      const Measure& y = b[p][m];
      const std::string where = "part " + std::to_string(p + 1) + " measure " + std::to_string(m + 1);
      for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        std::string voice = y[i].voice;
        std::string taken;  // the source voice that came back as y's voice
        if (const auto named = voices.find(x[i].voice); named != voices.end()) {
          voice = named->second;
        } else if (const auto source = sources.find(y[i].voice); source != sources.end()) {
          taken = source->second;
        } else {
          voices.emplace(x[i].voice, y[i].voice);
          sources.emplace(y[i].voice, x[i].voice);
        }
        const bool sameDuration = x[i].duration == y[i].duration ||
                                  (!x[i].held && y[i].duration != "grace" &&
                                   std::abs(x[i].quarters - y[i].quarters) * 1024 < 1);
        ScoreNote same = y[i];
        if (sameDuration) same.duration = x[i].duration;
        if (!taken.empty())
          report(where + " note " + std::to_string(i + 1) + ": expected " + x[i].text(x[i].voice) + ", got " +
                 y[i].text() + ", the voice that voice " + taken + " came back as");
        else if (x[i].text(voice) != same.text())
          report(where + " note " + std::to_string(i + 1) + ": expected " + x[i].text(voice) + ", got " + y[i].text());
        else if (x[i].measureRest && !y[i].measureRest && !y[i].restValue.empty())
          report(where + " note " + std::to_string(i + 1) + ": expected the measure's rest, got a rest typed " +
                 y[i].restValue);
      }
      if (x.size() > y.size())
        report(where + ": expected " + std::to_string(x.size()) + " notes, got " + std::to_string(y.size()) +
               "; first missing: " + x[y.size()].text());
      else if (y.size() > x.size())
        report(where + ": expected " + std::to_string(x.size()) + " notes, got " + std::to_string(y.size()) +
               "; first extra: " + y[x.size()].text());
    }
    // Each rest not printed stays on its staff, in the voice its voice came
    // back as (any voice where its voice has no printed note to name it).
    for (std::size_t m = 1; m < std::min(unseenBefore[p].size(), unseenAfter[p].size()); ++m) {
      const auto& after = unseenAfter[p][m];
      for (const auto& rest : unseenBefore[p][m]) {
        const std::string& voice = rest.first;
        const std::string& staff = rest.second;
        const auto named = voices.find(voice);
        const bool kept = named != voices.end()
                              ? after.count({named->second, staff}) > 0
                              : std::any_of(after.begin(), after.end(), [&](const auto& u) { return u.second == staff; });
        if (!kept)
          report("part " + std::to_string(p + 1) + " measure " + std::to_string(m) + ": a rest not printed of voice " +
                 voice + " staff " + staff + " is not on staff " + staff + " of " +
                 (named != voices.end() ? "voice " + named->second : std::string("any voice")) +
                 " (as a rest not printed or a forward)");
      }
    }
  }
  if (shown > limit) out << "(" << shown - limit << " more)\n";
  return out.str();
}

// "" when every stem the expected score's notes show comes back as written,
// and every mark written with a placement that comes back keeps its side,
// not written without one (fermatas keep their type in the marks of
// CompareNotes); else one line per difference. For scores whose notes
// agree (CompareNotes): notes are paired by their place, as there. A stem or side the expected score leaves to the
// reader is not compared.
inline std::string CompareStems(const dom::Node& expected, const dom::Node& actual, std::size_t limit = 12) {
  const auto a = detail::MeasuresOf(expected, false);
  const auto b = detail::MeasuresOf(actual, false);
  std::ostringstream out;
  std::size_t shown = 0;
  auto report = [&](const std::string& line) {
    if (shown++ < limit) out << line << "\n";
  };
  for (std::size_t p = 0; p < std::min(a.size(), b.size()); ++p)
    for (std::size_t m = 0; m < std::min(a[p].size(), b[p].size()); ++m)
      for (std::size_t i = 0; i < std::min(a[p][m].size(), b[p][m].size()); ++i) {
        const ScoreNote& x = a[p][m][i];
        const ScoreNote& y = b[p][m][i];
        const std::string where = "part " + std::to_string(p + 1) + " measure " + std::to_string(m + 1) + " note " +
                                  std::to_string(i + 1) + " (" + x.text() + "): ";
        if (!x.stem.empty() && x.stem != y.stem)
          report(where + "stem " + x.stem + " expected, got " + (y.stem.empty() ? std::string("none") : y.stem));
        for (const std::string& side : x.sides) {
          const std::string name = side.substr(0, side.find(':') + 1);
          if (side == name || std::find(y.sides.begin(), y.sides.end(), side) != y.sides.end()) continue;
          for (const std::string& other : y.sides)
            if (other.compare(0, name.size(), name) == 0)
              report(where + side + " expected, got " + (other == name ? name + "none" : other));
        }
      }
  if (shown > limit) out << "(" << shown - limit << " more)\n";
  return out.str();
}

}  // namespace testing_support
