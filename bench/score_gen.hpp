#pragma once
// Generated scores for the benchmarks: a group of four MuseData parts in 4/4,
// every measure with a three-note chord, beamed eighths, lyrics under every
// note, a slur over the measure and a dynamic mark every fourth measure.
#include <string>

namespace bench {

// The MuseData file of part `part` (1-4) of four, `measures` long; each
// measure holds the content of `repeats` measures (more than its time
// signature allows when above 1: a long measure).
std::string MuseDataPart(int part, int measures, int repeats = 1);

// A score file of one part, indented as other programs write it, whose
// `measures` measures in 4/4 each carry a dynamic (with its sound) and a
// words direction before two half notes: a shape in which directions, not
// notes, are most of the text.
std::string DirectionsScore(int measures);

// Shapes whose cost grew faster than the score (bench/growth.sh,
// bench/extremes_bench). Each is one part of `measures` measures of one
// whole note, every measure with a mark of its own text: words, a rehearsal
// mark, or dynamics (an `other-dynamics`); every mark a text expression of
// its own.
enum class OwnText { Words, Rehearsal, Dynamics };
std::string OwnTextScore(OwnText kind, int measures);
// The same as a MuseData part: words or dynamics of their own text.
std::string OwnTextMuseData(OwnText kind, int measures);
// `parts` parts of one measure of a whole note each.
std::string ManyPartsScore(int parts);
// One part of `measures` measures of one whole note.
std::string ManyMeasuresScore(int measures);
// One measure of one part holding `notes` sixteenths.
std::string LongMeasureScore(int notes);
// `jumps` segno and coda targets, each of its own name, and a jump to each:
// a segno in measure 2k-1 with its D.S. in measure 2k, or a coda with its To
// Coda, alternately. Each jump finds its target by kind and name.
std::string JumpsScore(int jumps);

}  // namespace bench
