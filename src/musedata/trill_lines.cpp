#include "musedata/trill_lines.hpp"

#include <algorithm>

namespace vannoway {

void TrillPlan::clear() {
  open_.clear();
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
  for (const char type : note.lines) {
    auto line = open_.find(note.staff);
    if (type == 's') {
      // A new line ends the one open at its last mark.
      Open& open = open_[note.staff];
      open = Open();
      open.voice = note.voice;
      open.measure = measure_;
    } else if (type == 'c') {
      if (line == open_.end()) continue;
      reach(line->second);
      cross(line->second.measure, measure_);
      line->second.measure = measure_;
    } else if (type == 'e') {
      if (line == open_.end()) continue;
      // The line's last "c" ends it before this note: the notes it reached
      // are marked, and the stop needs no code.
      reach(line->second);
      marks_[index].stopEnds = true;
      open_.erase(line);
    }
  }
}

TrillPlan::Marks TrillPlan::next() { return next_ < marks_.size() ? marks_[next_++] : Marks(); }

bool TrillPlan::crosses(std::int32_t measure) const {
  return measure >= 0 && static_cast<std::size_t>(measure) < crossed_.size() &&
         crossed_[static_cast<std::size_t>(measure)];
}

void BarlineTrills::reset() {
  lines_ = 0;
  marked_.clear();
  waiting_.clear();
}

void BarlineTrills::measureLine(const dom::Node& wavy) {
  waiting_.emplace_back(++lines_, wavy);
}

void BarlineTrills::noteMark(const std::string& staff, bool start) {
  const auto it = marked_.find(staff);
  if (start || it == marked_.end()) {
    // A "c" without a line before it on its staff continues nothing.
    if (start) marked_[staff] = lines_;
    return;
  }
  // The measure lines read since the line's last mark are crossed.
  while (!waiting_.empty() && waiting_.back().first > it->second) {
    dom::Node wavy = waiting_.back().second;
    waiting_.pop_back();
    dom::Node barline = wavy.parentNode();
    if (!barline) continue;
    barline.removeChild(wavy);
    if (!barline.childElement("*") && barline.parentNode()) barline.parentNode().removeChild(barline);
  }
  it->second = lines_;
}

}  // namespace vannoway
