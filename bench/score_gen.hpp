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

// Shapes of one long value, `n` units of it, in an input small otherwise: a
// value that a reader or writer takes apart one piece at a time
// (bench/growth.sh, bench/extremes_bench).
//
// Four measures, a repeat from the second back from the third: the third
// holds the ending "1", n blanks, "2 3" (passes 1 to 3), the fourth the
// ending 4.
std::string EndingBlanksScore(int blanks);
// One measure of one part whose name and abbreviation are each n carets (the
// host stores a caret of a name doubled, and a writer reads each pair as a
// command).
std::string NameCaretsScore(int carets);
// `measures` measures, each with words of n carets and the measure's number
// after them (a text expression of its own).
std::string WordsCaretsScore(int measures, int carets);
// A MuseData part of four measures whose header's part name is n carets.
std::string NameCaretsMuseData(int carets);
// A MuseData part with one suggestion record of one long item: a print
// suggestion "P C0:" of n staff spacings "s1", a sound suggestion "S C0:" of
// n tempos "W1", or a print suggestion "P C25:" of n fonts "f33" after a
// direction record of words.
enum class Suggestion { Print, Sound, Direction };
std::string LongSuggestionMuseData(Suggestion kind, int codes);
// A MuseData part whose direction record's text is n font changes "!31" and
// one letter: each change opens a run, all but the last of no text (runs of
// text would each be an expression of their own, and the host holds at most
// 32,768 in a measure).
std::string DirectionFontsMuseData(int changes);

}  // namespace bench
