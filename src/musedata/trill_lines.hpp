#pragma once
// Trill lines in a MuseData part. The notation field marks a line with "~"
// on its first note and "c" on every later note it covers, through the note
// where it stops, and a measure line that the line crosses carries "~" as
// well; no code of its own ends a line, which stops on its last "c" (on its
// "~" note where no "c" follows). A score marks a line with a start and a
// stop on the notes where it begins and ends, both covered (one note may
// hold both), and may mark the notes between or not.
//
// `TrillPlan` reads a part's notes as the writer will write them, before it
// writes any, and says which notes take a "c" they do not hold themselves,
// what each stop writes and which measure lines the lines cross.
// `TrillLinesRead` is the reader's side: it stops each line on its last
// mark, and takes a measure line's "~" that is the line of the notes (one
// it crosses, or one it runs on to right after its last note) out of its
// barline.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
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
  // What the writer writes of a note's trill lines.
  struct Marks {
    bool continues = false;  // a "c" the note does not hold itself
    // What each of its wavy lines writes, in order: a start or continue its
    // code (`Code`); a stop "c" where it ends a line begun on an earlier
    // note (`StopEnds`), nothing where the line begins on this note ("~"
    // alone, `StopOnItsStart`). A stop that ends no line
    // (`StopOfNoLine`) and a continue after its staff's line stopped,
    // which the "c" would read back as that line going on
    // (`ContinueOfStoppedLine`), are left out.
    enum class Line { Code, StopEnds, StopOnItsStart, StopOfNoLine, ContinueOfStoppedLine };
    std::vector<Line> lines;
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
  // The line open on a staff: the voice it started in, the note it started
  // on, the measure of its last mark and the notes of its voice since (by
  // index, with their measure), which a later continue or its stop shows
  // it covers.
  struct Open {
    std::string voice;
    std::size_t start = 0;
    std::int32_t measure = 0;
    std::vector<std::pair<std::size_t, std::int32_t>> between;
  };
  // Marks the notes between as covered, with the measure lines to them and
  // on to the measure of the note at hand.
  void reach(Open& open);
  void cross(std::int32_t from, std::int32_t to);

  std::map<std::string, Open> open_;  // by staff
  std::set<std::string> stopped_;     // staves whose last line stopped
  std::vector<Marks> marks_;
  std::vector<bool> crossed_;  // by measure: the line that opens it is crossed
  std::size_t next_ = 0;
  std::int32_t measure_ = 0;
};

// The trill lines of a file being read, each open on its staff until a new
// line starts there or the file ends, when it stops on its last mark: its
// last "c" becomes its stop, or a stop joins its "~" where no "c" came. A
// measure line's "~" is the line of the notes where a line's last mark is
// the last note of its voice in the measure that line closes (the line runs
// on to it), or where a later "c" on a staff whose line was marked before
// it shows the line crosses it: it is taken out of its barline. One that no
// line reaches stays there.
class TrillLinesRead {
 public:
  void reset();
  // A "~" or "c" of the notation field of `note`: `mark` is the wavy line
  // it made.
  void noteMark(const dom::Node& note, const dom::Node& mark);
  // The wavy line a measure line's "~" made, in the right barline of the
  // measure `closing` that the line closes.
  void measureLine(const dom::Node& wavy, const dom::Node& closing);
  // The end of the file: every line still open stops on its last mark.
  void endFile();

 private:
  struct Line {
    dom::Node start, last;  // its "~" and its last "c" (null before one)
    dom::Node lastNote;     // the note of its last mark
    std::int64_t marked = 0;  // measure lines read at its last mark
  };
  static void stop(Line& line);

  std::int64_t lines_ = 0;                                  // measure lines with "~" read
  std::map<std::string, Line> open_;                        // by staff
  std::vector<std::pair<std::int64_t, dom::Node>> waiting_;  // the "~" of measure lines, by line
};

}  // namespace vannoway
