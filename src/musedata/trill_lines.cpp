#include "musedata/trill_lines.hpp"

#include <algorithm>

#include "musedata/columns.hpp"

namespace vannoway {

void TrillPlan::clear() {
  open_.clear();
  stopped_.clear();
  marks_.clear();
  crossed_.clear();
  next_ = 0;
  measure_ = 0;
}

void TrillPlan::cross(std::int32_t from, std::int32_t to) {
  if (to <= from || to < 1) return;
  if (crossed_.size() <= static_cast<std::size_t>(to)) crossed_.resize(static_cast<std::size_t>(to) + 1, false);
  for (std::int32_t m = std::max(from + 1, 1); m <= to; ++m) crossed_[static_cast<std::size_t>(m)] = true;
}

void TrillPlan::reach(Open& open) {
  for (const auto& [note, at] : open.between) {
    marks_[note].continues = true;
    cross(open.measure, at);
    open.measure = at;
  }
  open.between.clear();
  cross(open.measure, measure_);
  open.measure = measure_;
}

void TrillPlan::add(const Note& note) {
  const std::size_t index = marks_.size();
  marks_.emplace_back();
  const auto it = open_.find(note.staff);
  if (note.lines.empty()) {
    // A note of the line's voice passes under it; a chord's later notes,
    // grace notes and rests take no "c" (a whole-measure rest holds no
    // mark), the line passes them all the same.
    if (it != open_.end() && note.voice == it->second.voice && !note.chord && !note.grace && !note.rest)
      it->second.between.emplace_back(index, measure_);
    return;
  }
  using Line = Marks::Line;
  std::vector<Line>& written = marks_[index].lines;
  for (const char type : note.lines) {
    const auto line = open_.find(note.staff);
    written.push_back(type == 'e' ? Line::StopOfNoLine : Line::Code);
    if (type == 's') {
      // A new line ends the one open at its last mark.
      Open& open = open_[note.staff];
      open = Open();
      open.voice = note.voice;
      open.start = index;
      open.measure = measure_;
      stopped_.erase(note.staff);
    } else if (type == 'c') {
      if (line != open_.end()) reach(line->second);
      else if (stopped_.count(note.staff)) written.back() = Line::ContinueOfStoppedLine;
    } else if (type == 'e') {
      if (line == open_.end()) continue;
      // The line covers its stop's note: a "c" there, unless the line
      // begins on it.
      reach(line->second);
      written.back() = line->second.start == index ? Line::StopOnItsStart : Line::StopEnds;
      open_.erase(line);
      stopped_.insert(note.staff);
    }
  }
}

TrillPlan::Marks TrillPlan::next() { return next_ < marks_.size() ? marks_[next_++] : Marks(); }

bool TrillPlan::crosses(std::int32_t measure) const {
  return measure >= 0 && static_cast<std::size_t>(measure) < crossed_.size() &&
         crossed_[static_cast<std::size_t>(measure)];
}

namespace {

// A note's staff as its trill line is kept ("1" without one) and its voice.
std::string staffOf(const dom::Node& note) {
  const dom::Node staff = note.childElement("staff");
  const std::string text = staff ? trim(staff.text()) : std::string();
  return text.empty() ? "1" : text;
}

std::string voiceOf(const dom::Node& note) {
  const dom::Node voice = note.childElement("voice");
  return voice ? trim(voice.text()) : std::string();
}

// Whether a note of the voice and staff of `note` (not a chord's later
// note, nor a grace or cue note) follows it in its measure.
bool voiceGoesOn(const dom::Node& note) {
  const std::string staff = staffOf(note), voice = voiceOf(note);
  for (dom::Node n = note.nextSibling(); n; n = n.nextSibling())
    if (n.isElement("note") && !n.childElement("chord") && !n.childElement("grace") && !n.childElement("cue") &&
        staffOf(n) == staff && voiceOf(n) == voice)
      return true;
  return false;
}

void takeOut(const dom::Node& wavy) {
  dom::Node barline = wavy.parentNode();
  if (!barline) return;
  barline.removeChild(wavy);
  if (!barline.childElement("*") && barline.parentNode()) barline.parentNode().removeChild(barline);
}

}  // namespace

void TrillLinesRead::reset() {
  lines_ = 0;
  open_.clear();
  waiting_.clear();
}

void TrillLinesRead::stop(Line& line) {
  if (line.last) {
    line.last.setAttribute("type", "stop");
    return;
  }
  // A line of one note: its stop beside its start, behind the start's
  // accidental mark.
  dom::Node after = line.start.nextSibling();
  if (after && after.isElement("accidental-mark")) after = after.nextSibling();
  dom::Node stopMark = line.start.ownerDocument().createElement("wavy-line");
  stopMark.setAttribute("type", "stop");
  line.start.parentNode().insertBefore(stopMark, after);
}

void TrillLinesRead::noteMark(const dom::Node& note, const dom::Node& mark) {
  const std::string staff = staffOf(note);
  const auto it = open_.find(staff);
  if (mark.getAttribute("type") == "start") {
    if (it != open_.end()) stop(it->second);
    open_[staff] = Line{mark, dom::Node(), note, lines_};
    return;
  }
  // A "c" without a line before it on its staff continues nothing.
  if (it == open_.end()) return;
  Line& line = it->second;
  // The measure lines read since the line's last mark are crossed.
  while (!waiting_.empty() && waiting_.back().first > line.marked) {
    takeOut(waiting_.back().second);
    waiting_.pop_back();
  }
  line.last = mark;
  line.lastNote = note;
  line.marked = lines_;
}

void TrillLinesRead::measureLine(const dom::Node& wavy, const dom::Node& closing) {
  ++lines_;
  for (auto& [staff, line] : open_) {
    // The line runs on to the measure line right after its last note: it
    // covers that note to the line.
    if (line.lastNote.parentNode() == closing && !voiceGoesOn(line.lastNote)) {
      takeOut(wavy);
      line.marked = lines_;
      return;
    }
  }
  waiting_.emplace_back(lines_, wavy);
}

void TrillLinesRead::endFile() {
  for (auto& [staff, line] : open_) stop(line);
  open_.clear();
}

}  // namespace vannoway
