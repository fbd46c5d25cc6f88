#pragma once
// Trill lines in a MuseData part. The notation field marks a line with "~"
// on its first note and "c" on every later note it reaches, and a measure
// line that the line crosses carries "~" as well; no code ends a line, which
// ends after its last "c" (at the next note of its voice). A score ends a
// line with a stop on the note where it ends, and may mark the notes between
// or not.
//
// `TrillPlan` reads a part's notes as the writer will write them, before it
// writes any, and says which notes take a "c" they do not hold themselves,
// which stops need no code (the line's last "c" ends it) and which measure
// lines the lines cross. `BarlineTrills` is the reader's side: a measure
// line's "~" that a line of the notes crosses is that line, no mark of the
// barline of its own.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dom/dom.hpp"

namespace vannoway {

class TrillPlan {
 public:
  // A note as the writer walks it.
  struct Note {
    std::string staff;  // its staff's text, "1" when it has none
    std::string voice;
    bool chord = false, grace = false, rest = false;
    // Its wavy lines' types in order: 's' start, 'c' continue, 'e' stop.
    std::string lines;
  };
  // What the writer writes of a note's trill line.
  struct Marks {
    bool continues = false;  // a "c" the note does not hold itself
    bool stopEnds = false;   // its stop ends a line its notes mark: no code
  };

  void clear();
  // Each measure of the part, before its notes.
  void startMeasure() { ++measure_; }
  void add(const Note& note);
  // The next note's, in the order they were added (nothing once they run
  // out).
  Marks next();
  // Whether a line crosses the measure line that opens the part's measure
  // `measure` (from 1).
  bool crosses(std::int32_t measure) const;

 private:
  // The line open on a staff: the voice it started in, the measure of its
  // last mark and the notes of its voice since (by index, with their
  // measure), which a later continue or its stop shows it reached.
  struct Open {
    std::string voice;
    std::int32_t measure = 0;
    std::vector<std::pair<std::size_t, std::int32_t>> between;
  };
  // Marks the notes between as reached, with the measure lines to them.
  void reach(Open& open);
  void cross(std::int32_t from, std::int32_t to);

  std::map<std::string, Open> open_;  // by staff
  std::vector<Marks> marks_;
  std::vector<bool> crossed_;  // by measure: the line that opens it is crossed
  std::size_t next_ = 0;
  std::int32_t measure_ = 0;
};

// The measure lines' "~" of a file being read, until a line of the notes
// shows it crosses them: a "c" on a staff whose line was marked before them.
// Such a "~" is taken out of its barline; one that no line crosses stays
// there.
class BarlineTrills {
 public:
  void reset();
  // The wavy line a measure line's "~" made, in its barline.
  void measureLine(const dom::Node& wavy);
  // A "~" (start) or "c" of a note's notation field on `staff`.
  void noteMark(const std::string& staff, bool start);

 private:
  std::int64_t lines_ = 0;                                  // measure lines with "~" read
  std::map<std::string, std::int64_t> marked_;              // by staff: lines read at its line's last mark
  std::vector<std::pair<std::int64_t, dom::Node>> waiting_;  // the "~" of measure lines, by line
};

}  // namespace vannoway
