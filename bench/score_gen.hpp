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

}  // namespace bench
