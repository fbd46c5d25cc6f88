// Every score the project holds, imported into a new document and exported
// again, as a musician would try it: the import and the export end without
// an error, the written score loads as the import loads it and passes our
// definitions in full, its time stream, beams, lyrics, spanner numbers and
// each note's one group of ornaments (technical marks, articulations)
// hold, its parts are the source's (each with its staves, the part groups
// over the same parts, its transpositions sounding as the source's and its
// changes of meter hidden where the source's are), its
// notes (then their marks, the stems the source gives and the sides of the
// marks it places) are those of the source, its
// directions and chord symbols stand where the source's stand, and each of
// its lines starts and stops where the source's does. For
// MuseData the source is the score the converter made of the parts; a
// timewise source is compared in its partwise form. Then the first part
// goes out as one MuseData part and is read back, without a message box:
// its notes are those of the first part of the written score, and its
// trill lines start and stop where that part's do.
//
// The scores are found, not listed: a fixture added under tests/data (or
// examples) takes the trip. A difference that a trip through the host is
// known to make is named by score and check with its reason and a pattern
// that every line of the complaint matches; a mended difference shows as a
// stale row, any other difference fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "export/to_xml.hpp"
#include "import/import_fixture.hpp"
#include "support/direction_comparer.hpp"
#include "support/line_comparer.hpp"
#include "support/note_comparer.hpp"
#include "support/note_marks_checks.hpp"
#include "support/part_comparer.hpp"
#include "support/repeat_comparer.hpp"
#include "support/spanner_pairs.hpp"
#include "support/time_stream.hpp"

namespace trelmont {
namespace {

namespace fs = std::filesystem;

// Every tests/data fixture is found under this folder, and its path relative to it becomes the
// trip's name, so the keys of Known() and NotScores() are written without this prefix. It is a
// std::string, not a char pointer, so that paths can be joined to it with +.
const std::string kData = KESTRIN_TEST_DATA;
// The examples folder is reached from the data folder by two steps up. The ".." never shows in a
// trip's name, because Discover() takes each file's path relative to this root and puts
// "examples/" in front of it.
const std::string kExamples = kData + "/../../examples";
// Complaint lines kept per check: every line is held against the known
// difference's pattern.
constexpr int kLines = 10000;

// A difference a trip through the host is known to make: why, and a
// pattern (ECMAScript) that every line of the check's complaint matches, so
// that nothing else may differ.
struct Loss {
  // Shown only in failure messages, both when the row is stale and when a line falls outside the
  // pattern. No check reads it, so the pattern alone decides what is allowed.
  std::string reason;
  // Searched for within each line, not matched against the whole of it: without ^ and $ a pattern
  // accepts any line that merely contains it. Rows that mean one exact complaint anchor both ends,
  // and rows covering several kinds of line join them with |. A back-reference such as \1 makes
  // the "got" side repeat what the "expected" side said, so that a note may lose its mark but not
  // change its pitch.
  std::string lines;
};

// One run of the RoundTrip test. Discover() fills everything but the known differences, Trips()
// adds those by name, and the test reads the whole as its parameter.
struct Trip {
  // Also the key into Known() and the source of the test's own name, so renaming or moving a
  // fixture means renaming its row. A numbered group of parts is named by its first path and last
  // file, as in "musedata/group1.md to group3.md", and a folder of parts by the folder's path.
  std::string name;                 // the score's path under tests/data or examples
  // Kept apart from the file names because the MuseData import is handed the folder first and then
  // the bare names; an XML score joins the two with a slash.
  std::string folder;               // the score's folder
  // Bare file names without the folder. The order matters for MuseData: it is the order in which
  // the parts are handed to the import, and so the order of a group's numbers or of a folder's
  // sorted names.
  std::vector<std::string> files;   // one score, or the MuseData parts
  // Chooses how the import is called and what the result is held against: the fixture itself for
  // an XML score, the converter's score for MuseData.
  bool museData = false;
  // The keys are the check names the test writes into its own map, such as "notes", "lines" or
  // "md-notes". Only checks that ran are looked up here, so a row for "marks" or "stems" comes
  // into play only where the "notes" check passes, since those two run only then.
  std::map<std::string, Loss> known;  // by check
};

// What a trip through the host is known to change, by score and check. A
// row whose check passes is stale and fails; a complaint line that its
// pattern does not match fails.
const std::map<std::string, std::map<std::string, Loss>>& Known() {
  using Checks = std::map<std::string, Loss>;
  // Shared by the scores with measures that hold nothing. It accepts a line such as "expected 0
  // notes, got 1; first extra: rest 4 voice 1 staff 1", whatever the count, but not one whose
  // first extra entry is a pitched note or whose source measure held something.
  const Loss kEmptyMeasures = {"empty measures come back with a whole-measure rest",
                               "expected 0 notes, got \\d+; first extra: rest "};
  // Used for every score whose parts end at different measures. The pattern is anchored at both
  // ends and speaks of measure counts alone: "part 2: expected 3 measures, got 5" passes, while a
  // differing note in a measure both sides have makes a line of its own and fails.
  const Checks kShorterParts = {
      {"notes",
       {"the host gives every part the measures of the longest: a part that ends before another comes back with "
        "measure rests where the other goes on, which the log names",
        "^part \\d+: expected \\d+ measures, got \\d+$"}}};
  // The same music shows the doubled durations in two checks, so both need a row. In the time
  // stream a 4/4 measure runs to 8 quarters where 4 fit; in the stems check, two notes of measure
  // 2 lose the stem they had. The notes themselves must still agree, or the stems check would not
  // run and its row would go unused.
  const Checks kDurationsPastTheMeasure = {
      {"time",
       {"the part's durations are twice its note types at Q:2: the notes keep the time of their durations, and "
        "a 4/4 measure holds eight quarters, as in the source",
        "^part P1, measure \\d+: the content runs to 8, past the measure's 4$"}},
      {"stems",
       {"the part's durations are twice its note types: a half note lasting a whole note's time is drawn as the "
        "whole note it lasts, which shows no stem",
        "^part 1 measure 2 note [12] \\([FC]3 4 voice 1 staff 1\\): stem down expected, got none$"}}};
  // Not anchored at the start, so it holds for a note of any part and measure. It still asks for
  // "stem none" on the expected side: a stem turned from up to down fails even in a score that has
  // this row.
  const Loss kStemNone = {
      "a note without a stem (stem none) is held with the stem the host draws on every note shorter than a whole "
      "one, as the part's log line says",
      ": stem none expected, got (up|down)$"};
  // Accepts only missing marks that show nothing. A jump with words or a sign that goes missing
  // prints its text in place of "(nothing shown)" and fails, and so does an extra jump.
  const Loss kJumpShowsNothing = {
      "a jump sound whose direction shows no text or sign has nothing for the host's text repeat to show: it is "
      "left out with a log line",
      "^missing: measure \\d+: \\(nothing shown\\) \\| "};
  // Two separate losses of the same fixture, one for each check. The marks pattern takes any line
  // that names thumb-position, so another mark lost from the same note would pass along with it;
  // the repeats pattern is the shared one for a jump that shows nothing.
  const Checks kThumb = {
      {"marks", {"thumb-position is in neither the import's nor the export's vocabulary", "thumb-position"}},
      {"repeats", kJumpShowsNothing}};
  // Two kinds of line are allowed, joined by |: the E5 that went from a duration of 0 to a grace
  // note, and the rest of 4 quarters that fills voice 2 on staff 2. Because "notes" has a
  // complaint here, marks and stems are not compared for the three piano files.
  const Checks kCueNote = {
      {"notes",
       {"a cue note without duration takes no time (the invisible rest after it does): the host holds it as a "
        "grace note; the empty second staff gets a rest",
        "expected E5 0 voice 1 staff 1, got E5 grace voice 1 staff 1$|first extra: rest 4 voice 2 staff 2$"}}};
  // Pinned to a single note, part 1, measure 2, note 11, so that a second note turned into a grace
  // note elsewhere in the sonata fails.
  const Checks kSonataCue = {
      {"notes",
       {"a cue note without duration takes no time: the host holds it as a grace note",
        "^part 1 measure 2 note 11: expected D5 0 voice 1 staff 1, got D5 grace voice 1 staff 1$"}}};
  // Held apart from its pattern only for length; both go into the one marks row that follows.
  const std::string kExtendAlone =
      "a note that carries a lyric's extend alone (the B4 after the syllable \"la\" and its extend) comes back "
      "without it: the host holds the extend as the syllable's, on the syllable's note, with a log line";
  // The escaped \| is the bar that separates a note from its marks in the complaint, not an
  // alternative. Expected and got differ by "| lyric 1 extend" alone: the B4 keeps its length of
  // 1/2, its voice and its staff.
  const std::string kExtendAloneLine =
      "^part 1 measure 2 note 3: expected B4 1/2 voice 1 staff 1 \\| lyric 1 extend, got B4 1/2 voice 1 staff 1$";
  // Used by six files, the MuseData part, the converter's score and the export's golden of both
  // song and song_marks, which all hold this same note. A change to the fixture's music therefore
  // touches all six rows at once.
  const Checks kSongMarks = {{"marks", {kExtendAlone, kExtendAloneLine}}};
  // The host holds text repeats for the whole score: every part writes them.
  const std::string kRepeatsInEveryPart =
      "the host holds text repeats for the whole score: every part writes the segno, coda and jumps";
  // Only parts 2 to 9 may show extra signs, and only on staff 1; a segno that turns up a second
  // time in part 1 fails. Each alternative inside keeps to the shared ^ and $, so another pattern
  // can be added with a further | as the evening bells row does, as long as that one brings its
  // own anchors.
  const std::string kRepeatsOfLaterParts =
      "^part [2-9] measure \\d+ staff 1: (segno|coda|words \"(To Coda|D\\.[SC]\\. al Coda)\") at \\S+ extra$";
  // One lost wedge is seen twice: as a direction missing from its beat and as a line that never
  // starts. Both rows are needed, since each check's complaint is held only against the row of its
  // own name.
  const Checks kWedgeWithoutStop = {
      {"directions",
       {"a crescendo without a stop has no end the host can hold: it is left out with a log line",
        "^part 1 measure 2 staff 1: wedge crescendo at 1 missing$"}},
      {"lines",
       {"a crescendo without a stop has no end the host can hold: it is left out with a log line",
        "^part 1: wedge crescendo from measure 2 at 1 staff 1 without a stop missing$"}}};
  static const std::map<std::string, Checks> known = {
      // Every element once, not music: a cue-size grace note tied into a
      // chord of a percussion part, which the percussion map shows unpitched.
      {"dom/partwise-full.xml",
       {{"notes",
         {"a pitched note on a percussion part comes back unpitched, and a tie between two notes of one chord, "
          "whose second note has a duration of its own, cannot be held by the host: the chord is one grace entry "
          "and its tie ends at the next entry",
          "got unpitched "}},
        {"md-notes",
         {"MuseData has no unpitched note (it comes back at its display place) and keeps no rest's display "
          "position",
          "expected unpitched |expected rest [A-G]\\d "}},
        {"parts",
         {"the measure's attributes give two times, 4/4 and then senza-misura: the part holds one time a measure, "
          "its first, and the log names the second left out",
          "^part 1 shows a meter in measure 1, which has none$"}},
        {"directions",
         {"a direction of every type at once, with a tempo sound: its pedal and fermata are not held, its "
          "octave shift stands where the direction is written (not at its offset) and, having no stop, "
          "ends with the part; its wedge, dashes and bracket have no stop and are left out, and so is the chord "
          "symbol after the measure's last note, each with a log line; the note's dynamics come back as a "
          "direction of their text",
          "^part 1 measure 1 staff 1: (bracket start|dashes start|fermata upright|harmony C0 major add7/-1 "
          "bass E|octave-shift (down|stop) 8|pedal start|wedge crescendo|words \"p+f+\\w+\") at \\S+"
          "( missing| extra|, got at \\S+)$"}},
        {"lines",
         {"every line starts and never stops: the wedge, dashes, bracket, slur, glissando, slide and hammer-on "
          "and the pull-off's lone stop are left out with a log line; the pedal is not held; the octave shift stands where its direction is written (not at its offset) and "
          "ends with the part",
          "^part 1: ((bracket|dashes|glissando|hammer-on|pedal|slide|slur|wedge crescendo) from measure 1 at \\S+ "
          "staff 1 without a stop missing|pull-off stop at measure 1 at 0 staff 1 without a start missing|"
          "octave-shift down 8 from measure 1 at 1\\.5 staff 1 without a stop missing|octave-shift down 8 from "
          "measure 1 at 1 staff 1 to measure 1 at 1 staff 1 extra)$"}},
        {"repeats",
         {"the measure's one sound carries every jump and target but no direction shows them, which the host's text "
          "repeats need; the host holds each mark of the direction whose sound is a tempo as an expression of its "
          "own, so its segno and coda signs come back in directions of their own, apart from its words",
          "^missing: measure 1: (\\(nothing shown\\) \\| |\"dolce\" rehearsal \"A\" segno coda \\| no sound$)|"
          "^extra: measure 1: (segno|coda) \\| no sound$"}}}},
      {"dom/other-programs/newer-values.xml",
       {{"directions",
         {"the document has no expression for a sostenuto pedal: it is left out with a log line",
          "^part 1 measure 1 staff 1: pedal sostenuto at 0 missing$"}},
        {"lines",
         {"the sostenuto pedal, which has no stop, is left out with a log line",
          "^part 1: pedal sostenuto from measure 1 at 0 staff 1 without a stop missing$"}}}},
      {"import/other_programs/pedal_lines_and_a_sostenuto_pedal.xml",
       {{"directions",
         {"the document has no expression for a sostenuto pedal: each is left out with its stop, with log lines "
          "(in measure 6 the damper pedal's stop at beat 4 answers the sostenuto pedal's at beat 3)",
          "^part 1 measure [236] staff 2: pedal (sostenuto at 0 missing|stop at 2 missing|stop at 2, got at 3|stop "
          "at 3 missing)$"}},
        {"lines",
         {"the document has no expression for a sostenuto pedal: each is left out with its stop, with log lines",
          "^part 1: pedal sostenuto from measure [26] at 0 staff 2 to measure [36] at 2 staff 2 missing$"}}}},
      {"import/other_programs/pedal_lines_begun_by_a_resume.xml",
       {{"directions",
         {"the host shows a resume that begins a pedal as its \"Ped.\" and a discontinue that ends one as its "
          "release sign, written back as a start and a stop at their places; a resume while the pedal is down, a "
          "change and a sostenuto pedal with its stop have no expression: each is left out with a log line",
          "^part 1 measure (2 staff 2: pedal (change at 2|resume at 0) missing|(2|10) staff 2: pedal start at 0 "
          "extra|4 staff 2: pedal (resume at 1 missing|start at 1 extra)|5 staff 2: pedal ((discontinue|resume) at "
          "0 missing|(start|stop) at 0 extra)|6 staff 2: pedal (discontinue at 3 missing|stop at 3 extra)|7 staff "
          "2: pedal resume at 2 missing|8 staff 2: pedal (discontinue at 1 missing|stop at 1 extra)|9 staff 2: "
          "pedal (sostenuto at 0|stop at 2) missing|10 staff 2: pedal resume at 0 missing)$"}},
        {"lines",
         {"the document has no expression for a sostenuto pedal: it is left out with its stop, with log lines",
          "^part 1: pedal sostenuto from measure 9 at 0 staff 2 to measure 9 at 2 staff 2 missing$"}}}},
      {"import/other_programs/pedal_marks_in_voices_out_of_time_order.xml",
       {{"directions",
         {"the host shows a resume that begins a pedal as its \"Ped.\" and a discontinue that ends one as its "
          "release sign, written back as a start and a stop at their places",
          "^part 1 measure (1 staff 2: pedal (discontinue at 3/2 missing|resume at 3 missing|start at 3 extra|stop "
          "at 3/2 extra)|3 staff 2: pedal (discontinue at 7/2 missing|stop at 7/2 extra))$"}}}},
      {"import/other_programs/ped_signs_ended_by_a_discontinue.xml",
       {{"directions",
         {"the host shows a resume that begins a pedal as its \"Ped.\" and a discontinue that ends one as its "
          "release sign, written back as a start and a stop at their places",
          "^part (1 measure [123]|2 measure [13]) staff 1: pedal (discontinue at [23] missing|stop at [23] extra)$|"
          "^part 2 measure (2 staff 1: pedal (resume at 0 missing|start at 0 extra)|3 staff 1: pedal (resume at 2 "
          "missing|start at 2 extra))$"}}}},
      {"dom/other-programs/editorial-and-offsets.xml",
       {{"notes", {"the export fills the empty second staff with a whole-measure rest", "first extra: rest \\S+ "
                                                                                         "voice \\d+ staff 2$"}},
        {"parts",
         {"the part holds one transposition for all its staves: the pedal staff's octave down is left out with a "
          "log line, and the part comes back untransposed as its first staff is",
          "^part 1 sounds transposed staff 2 \\?/-12, the others 0/0 from measure 1 expected, got untransposed$"}}}},
      {"import/loading.xml",
       {{"notes",
         {"the host holds twelve notes per chord: the rest of a chord (13 notes in measure 2, 30 in measure 3) "
          "comes back in another voice, and notes beyond the 24th are dropped with a warning naming the staff "
          "and measure",
          "^part 1 measure [23][ :]"}},
        {"md-notes", {"a rest's display position is not kept in MuseData", "expected rest [A-G]\\d \\S+ voice"}}}},
      {"import/other_programs/rests_of_cue_size.xml",
       {{"md-notes", {"a rest's display position is not kept in MuseData", "expected rest [A-G]\\d \\S+ voice"}}}},
      {"import/other_programs/measure_rests_placed_above_the_staff.xml",
       {{"md-notes", {"a rest's display position is not kept in MuseData", "expected rest [A-G]\\d \\S+ voice"}}}},
      {"import/other_programs/unpitched_notes_without_display_step.xml",
       {{"notes",
         {"an unpitched note without a display position stands on the middle line of its staff, which the export "
          "writes as its display position (B4 in the percussion clef)",
          "^part 1 measure [12] note [12]: expected unpitched  (\\S+ voice 1 staff 1), got unpitched B4 \\1$"}},
        {"md-notes",
         {"MuseData has no unpitched note: it comes back at its display place",
          "^part 1 measure \\d note \\d+: expected unpitched ([A-G]\\d .*), got \\1$"}}}},
      {"import/lead_sheet.xml",
       {{"directions",
         {"a new document has no chord suffix for the kinds augmented-seventh, power, pedal, Neapolitan, "
          "Italian, French, German and Tristan, nor for a dominant with an added sharp 11 or flat 13",
          "staff 1: harmony \\S+ (augmented-seventh|power|pedal|Neapolitan|Italian|French|German|Tristan|dominant "
          "add11/1|dominant add13/-1) at \\S+ missing$"}}}},
      {"import/other_programs/lines_continued_without_stop.xml",
       {{"directions",
         {"a wedge or dashes line without a stop ends at its last continue (the stop is the trip's own); a line "
          "started with neither stop nor continue is left out, with a log line, except its words, which stand "
          "alone on a line of no length (whose stop is the trip's own)",
          "^part 1 measure (2 staff 1: (dashes|wedge) stop at 2 extra|3 staff 1: (bracket start at 0 missing|dashes "
          "stop at 0 extra))$"}},
        {"lines",
         {"a wedge or dashes line without a stop ends at its last continue; a line started with neither stop nor "
          "continue is left out, except its words, which stand alone on a line of no length; each with a log line",
          "^part 1: ((dashes|wedge crescendo) from measure 1 at 0 staff 1 without a stop, got \\S+( crescendo)? "
          "from measure 1 at 0 staff 1 to measure 2 at 2 staff 1|dashes from measure 3 at 0 staff 1 without a stop, "
          "got dashes from measure 3 at 0 staff 1 to measure 3 at 0 staff 1|bracket dashed from measure 3 at 0 "
          "staff 1 without a stop missing)$"}}}},
      {"import/other_programs/trill_line_continued_without_stop.xml",
       {{"marks",
         {"the trill line continues but never stops, as another program writes it: it ends on the note of its "
          "last continue, where the written score gives it its stop",
          "^part 1 measure 1 note 2: expected G4 2 voice 1 staff 1, got G4 2 voice 1 staff 1 \\| wavy-line-stop$"}}}},
      {"import/other_programs/duplet_notes_of_no_whole_value.xml",
       {{"marks",
         {"a tuplet's note whose duration no value lasts under the tuplet's ratio is held outside the tuplet, as a "
          "plain note or a tuplet of its own showing nothing, with a log line: the tuplet's bracket stops before "
          "it and goes on after it without its number, or, where its first note is held so, starts at the next",
          "^part 1 measure [1-3] note [1-5]: expected ([A-G]\\d) (\\S+) voice 1 staff 1( \\| tuplet-(start|stop))?, "
          "got \\1 \\2 voice 1 staff 1( \\| (tuplet-start(\\(none\\))?( tuplet-stop)?|tuplet-stop))?$"}}}},
      {"import/other_programs/rests_of_a_tuplet_share.xml",
       {{"marks",
         {"a rest lasting a tuplet's share of its type without a time modification is held as a tuplet of its "
          "own, which comes back with a time modification and a start and stop showing nothing, so that no "
          "reader draws a number over it",
          "^part 1 measure 1 note [145]: expected rest 1/[36] voice 1 staff 1, got rest 1/[36] voice 1 staff 1 "
          "\\| tuplet-start\\(none\\) tuplet-stop$"}}}},
      {"import/other_programs/octave_shift_after_rests_of_a_tuplet_share.xml",
       {{"marks",
         {"a rest lasting a tuplet's share of its type without a time modification is held as a tuplet of its "
          "own, which comes back with a time modification and a start and stop showing nothing",
          "^part 1 measure 1 note [12]: expected rest 1/[36] voice 1 staff 1, got rest 1/[36] voice 1 staff 1 "
          "\\| tuplet-start\\(none\\) tuplet-stop$"}}}},
      {"import/other_programs/octave_shifts_over_rounded_tuplet_durations.xml",
       {{"notes",
         {"tuplets written in rounded durations (171, 170 and 171 of 256 divisions for a quarter triplet, 51 and "
          "52 for a sixteenth quintuplet, 85 and 86 for an eighth triplet) come back in the exact shares their "
          "tuplets give, each note at its pitch",
          "^part 1 measure [12] note [1-8]: expected ([A-G]\\d) (171/256|85/128|51/256|13/64|85/256|43/128) voice 1 "
          "staff 1, got \\1 (2/3|1/5|1/3) voice 1 staff 1$"}},
        {"directions",
         {"an octave shift's start or stop before a tuplet note written in rounded durations comes back at that "
          "note's exact time",
          "^part 1 measure [12] staff 1: octave-shift (down|stop|up) (8|15) at (171/256|333/128|85/128|427/256), "
          "got at (2/3|13/5|5/3)$"}}}},
      {"import/other_programs/tuplets_of_interleaved_voices_past_their_value.xml",
       {{"marks",
         {"a voice's tuplet that, with the time the other voice takes between its notes, reaches its value "
          "before its stop is held as two tuplets of its ratio, the second without its number, with a log line: "
          "the first one's stop comes back on the note that fills it",
          "^part 1 measure 1 note [25]: expected ([A-G]\\d) 1/3 voice ([12]) staff 1, got \\1 1/3 voice \\2 staff 1 "
          "\\| tuplet-stop$"}}}},
      {"import/other_programs/ties_from_one_staff_into_the_other.xml",
       {{"md-notes",
         {"a MuseData tie joins a note to the next of its pitch in its own track: a tie from one staff into the "
          "other is one into another voice, so its stop is not written, nor a start whose next note of its pitch "
          "in its voice does not end it, each with a log line (a voice that goes on on the other staff keeps its "
          "tie)",
          "^part 1 measure \\d note \\d: expected C4 (\\d) voice ([13]) staff ([12]) tie (start|stop), got C4 \\1 "
          "voice \\2 staff \\3( tie start stop)?$"}}}},
      {"import/other_programs/ties_into_another_voice.xml",
       {{"md-notes",
         {"a MuseData tie joins a note to the next of its pitch in its own track: a tie into another voice has no "
          "form there, so its stop is not written, nor a start whose next note of its pitch in its voice does not "
          "end it (it would join that note), each with a log line",
          "^part 1 measure (1 note 1: expected A4 1 voice 1 staff 1 tie start, got A4 1 voice 1 staff 1|1 note 4: "
          "expected A4 1 voice 2 staff 1 tie stop, got A4 1 voice 2 staff 1|3 note 2: expected E5 1 voice 1 staff 1 "
          "tie stop, got E5 1 voice 1 staff 1)$"}}}},
      {"import/other_programs/ties_written_as_a_start_alone.xml",
       {{"md-notes",
         {"a MuseData tie joins a note to the next of its pitch in its own track, as a start alone is read: the "
          "starts alone come back with that stop, but voice 1's G4 tied into voice 2 has no form there, so its "
          "stop is not written, nor its start, which would join voice 1's next G4, each with a log line",
          "^part 1 measure (2 note 3: expected G4 2 voice 1 staff 1 tie start, got G4 2 voice 1 staff 1|3 note 4: "
          "expected G4 1 voice 2 staff 1 tie stop, got G4 1 voice 2 staff 1)$"}}}},
      {"import/other_programs/marks_a_musedata_part_cannot_hold.xml",
       {{"marks",
         {"the host has no spiccato: the import holds it as a staccato",
          "^part 1 measure 1 note 2: expected D5 1 voice 1 staff 1 \\| spiccato, got D5 1 voice 1 staff 1 \\| "
          "staccato$"}}}},
      {"import/other_programs/marks_held_in_a_nearer_form_in_several_measures.xml",
       {{"stems", kStemNone},
        {"marks",
         {"the host has neither a spiccato nor a shake: the import holds a spiccato as a staccato and a shake as "
          "an inverted mordent, as the part's log lines say",
          "^part [12] measure \\d note \\d: expected ([A-G]b?\\d \\d voice 1 staff 1) \\| (spiccato, got \\1 \\| "
          "staccato|shake, got \\1 \\| inverted-mordent)$"}}}},
      {"import/other_programs/verse_labels_joined_to_their_syllables.xml",
       {{"marks",
         {"the host holds a no-break space inside a syllable as an elision: a verse label joined to its syllable "
          "comes back as the label and the syllable elided, with the no-break space as the elision's text, so "
          "that it shows as the source shows it",
          "^part 1 measure 1 note 1: expected G4 1 voice 1 staff 1 \\| lyric 1 single:1\\.\u00A0S\u00FCs lyric 2 "
          "begin:2\\.\u00A0Hold, got G4 1 voice 1 staff 1 \\| lyric 1 single:1\\. single:S\u00FCs lyric 2 "
          "single:2\\. begin:Hold$"}}}},
      {"import/other_programs/voice_on_both_staves_with_a_direction_between.xml",
       {{"notes",
         {"voice 1's rest not printed after the backup overlaps its own notes, so measures 1 and 2 are placed by "
          "the timing of their elements: its notes come back in a voice of the staff they begin on, its rest in a "
          "voice of the staff it stands on, every note and rest at its time and staff",
          "^part 1 measure (3 note [12]: expected (C[35]) 4 voice [125] staff ([12]), got \\2 4 voice [12] staff "
          "\\3(, the voice that voice 1 came back as)?|[12]: a rest not printed of voice 1 staff 1 is not on staff 1 "
          "of voice 2 \\(as a rest not printed or a forward\\))$"}},
        {"directions",
         {"a direction of the upper staff whose time holds no entry of that staff (only the lower staff's notes "
          "shown across) comes back at its time before the upper staff's rest not printed, with its offset",
          "^part 1 measure (1 staff 1: words \"dolce\" at 2|2 staff 1: dynamics p at 1) before the entry at \\d, "
          "got before the entry at 0$"}}}},
      {"import/other_programs/voice_resting_on_two_staves.xml",
       {{"notes",
         {"a voice that rests on the upper staff in some measures and on the lower one in others stays on the staff "
          "of its rests in each: the host's voices are the layers of one staff, so it comes back as a voice of each "
          "staff, every note and rest where it was",
          "^part [12] measure [3-6] note \\d: expected (\\S+ \\S+) voice \\d staff ([12]), got \\1 voice \\d staff "
          "\\2$"}}}},
      {"import/other_programs/slur_without_stop.xml",
       {{"lines",
         {"a slur without a stop is left out, as a reader of the format leaves it, with a log line naming the "
          "measure where it starts",
          "^part 1: slur from measure [13] at [02] staff 1 without a stop missing$"}}}},
      {"import/other_programs/metronome_marks_of_notes_the_host_cannot_show.xml",
       {{"directions",
         {"the host's metronome marks show one plain or dotted note a side of an equal sign: a mark of several "
          "notes a side, of a tuplet note or with a number beside its notes is left out, the rest of its "
          "direction kept, and one with arrows, or a beam on a note alone on its side, comes back without them, "
          "each with a log line",
          "^part 1 measure (1 staff 1: metronome beat-unit:eighth metronome-beam beat-unit:eighth metronome-beam "
          "beat-unit:quarter metronome-tuplet beat-unit:eighth metronome-tuplet at 0 missing|2 staff 1: metronome "
          "beat-unit:quarter beat-unit:eighth metronome-tuplet at 0 missing|3 staff 1: metronome beat-unit:quarter "
          "per-minute:100 at 0 missing|4 staff 1: metronome (beat-unit:quarter beat-unit:eighth at 0 extra|"
          "metronome-arrows: beat-unit:quarter beat-unit:eighth metronome-beam at 0 missing))$"}}}},
      {"import/other_programs/slurs_on_rests.xml",
       {{"lines",
         {"a slur that starts on a whole-measure rest alone on its staff (no entry of the host, which holds no "
          "mark without one) is left out, with a log line at each end",
          "^part 1: slur from measure 4 at 0 staff 1 to measure 5 at 0 staff 1 missing$"}}}},
      {"import/other_programs/bracket_lines_with_words.xml",
       {{"directions",
         {"a dashed bracket without hooks is the host's dashes line (the custom-line vocabulary names both "
          "\"dashes\"): it comes back as dashes, with its words",
          "^part 1 measure 5 staff 1: (bracket (start at 0|stop at 4) missing|dashes (start at 0|stop at 4) "
          "extra)$"}}}},
      {"import/other_programs/marks_at_triplet_positions_by_offset.xml",
       {{"directions",
         {"a mark an offset places onto a note comes back before that note, at its time, without an offset (those "
          "placed between the host's 1024ths of a quarter, where no note starts, are held at the one before, within "
          "what the comparison leaves to placement, with a log line)",
          "^part 1 measure (1 staff 1: words \"leggiero\" at 1/3 before the entry at 0, got before the entry at "
          "1/3|2 staff 1: wedge stop at 5/3 before the entry at 2, got before the entry at 5/3|3 staff 1: words "
          "\"espr\\.\" at 2/3 before the entry at 0, got before the entry at 2/3)$"}}}},
      {"import/other_programs/wedge_stop_placed_back_onto_a_triplet.xml",
       {{"directions",
         {"a wedge stop written after a triplet's third eighth with an offset back onto it comes back before that "
          "eighth, the note it stands at, without an offset",
          "^part 1 measure 1 staff 1: wedge stop at 2/3 before the entry at 1, got before the entry at 2/3$"}}}},
      {"import/spanners.xml",
       {{"lines",
         {"slur 3 starts twice before its stop: the first start is left out, with a warning and a log line",
          "^part 1: slur from measure 3 at 0 staff 1 without a stop missing$"}}}},
      {"import/other_programs/two_chords_on_one_note.xml",
       {{"directions",
         {"the host holds one chord symbol a note: a later one on the same note is left out with a log line",
          "^part 1 measure (1 staff 1: harmony G0 major at 0|2 staff 1: harmony E0 dominant at 2) missing$"}}}},
      {"import/other_programs/alters_between_quarter_tones.xml",
       {{"notes",
         {"the host holds half steps and quarter tones: an alter past three quarters of a tone comes back spelled "
          "from the nearest step, its pitch kept, and an eighth tone at the nearest half step; the log names each",
          "^part 1 measure (1 note 1: expected D\\(\\+2\\.5\\)5 1 voice 1 staff 1, got E\\(\\+0\\.5\\)5|"
          "1 note 2: expected D\\(-2\\.5\\)5 1 voice 1 staff 1, got C\\(-0\\.5\\)5|"
          "1 note 4: expected D\\(\\+0\\.25\\)5 1 voice 1 staff 1, got D5|"
          "2 note 1: expected D\\(\\+1\\.75\\)5 1 voice 1 staff 1, got D##5|"
          "2 note 3: expected D\\(-0\\.75\\)5 1 voice 1 staff 1, got Db5) 1 voice 1 staff 1$"}},
        {"md-notes",
         {"MuseData holds pitches to the half step: each quarter tone comes back as the half step nearer the "
          "natural step, named in the log",
          "^part 1 measure [12] note [123]: expected [CDE]\\([-+][01]\\.5\\)5 1 voice 1 staff 1, got [CDE]b?5 1 "
          "voice 1 staff 1$"}}}},
      {"import/other_programs/small_staff_and_hidden_texts.xml",
       {{"directions",
         {"a text the score does not print is held as a hidden expression, for which the export writes no text "
          "(only its sound)",
          "^part 2 measure [12] staff 1: other-direction at 0 missing$"}}}},
      {"import/song.xml",
       {{"notes",
         {"the A of measure 2 shows a quarter-sharp but has no alter: the host holds a quarter tone as its "
          "accidental sign alone, so the A comes back a quarter tone up, as its sign shows",
          "^part 1 measure 2 note 2: expected A4 1 voice 1 staff 1, got A\\(\\+0\\.5\\)4 1 voice 1 staff 1$"}},
        {"md-notes",
         {"MuseData holds pitches to the half step: that quarter tone comes back as the natural",
          "^part 1 measure 2 note 2: expected A\\(\\+0\\.5\\)4 1 voice 1 staff 1, got A4 1 voice 1 staff 1$"}}}},
      {"import/repeats/music_font_jump.xml",
       {{"repeats",
         {"the music font's coda character is outside the code page: the words of the jump and of its target come "
          "back as \"?\", which the log names; the jump keeps its target",
          "^(missing|extra): measure [24]: \"(\uE048|\\?)\" \\| (tocoda to measure 4|coda)$"}},
        {"directions",
         {"the music font's coda character is outside the code page: the words of the jump and of its target come "
          "back as \"?\", which the log names",
          "^part 1 measure [24] staff 1: words \"(\uE048|\\?)\" at [02] (missing|extra)$"}}}},
      {"import/repeats/jumps_transposing_part.xml", {{"directions", {kRepeatsInEveryPart, kRepeatsOfLaterParts}}}},
      {"import/repeats/jumps_shown_in_second_part.xml",
       {{"repeats",
         {"the flute's copies of the segno and the D.S. are sounds that show nothing: the host holds each jump once, "
          "as the guitar's copy shows it",
          "^missing: measure [24]: \\(nothing shown\\) \\| (segno|dalsegno to measure 2)$"}},
        {"directions",
         {kRepeatsInEveryPart, "^part 1 measure (2 staff 1: segno at 0|4 staff 1: words \"D\\.S\\.\" at 2) extra$"}}}},
      {"import/repeats/jump_past_target_left_out.xml",
       {{"repeats",
         {"the segno the D.S. names is a sound that shows nothing and is left out: the D.S. goes to the next segno "
          "of its name, with a log line",
          "^(missing: measure 2: \\(nothing shown\\) \\| segno|missing: measure 6: \"D\\.S\\.\" \\| dalsegno to "
          "measure 2|extra: measure 6: \"D\\.S\\.\" \\| dalsegno to measure 4)$"}}}},
      {"import/repeats/jump_words_kept_without_their_sound.xml",
       {{"repeats",
         {"the to coda and the D.S. name no coda or segno of the score: their sounds are left out, each with a log "
          "line, and their words come back where they stand",
          "^missing: measure [24]: \"(Fine|D\\.S\\.)\" \\| (tocoda|dalsegno) to no target$"}}}},
      {"import/repeats/signs_without_jumps.xml", {{"directions", {kRepeatsInEveryPart, kRepeatsOfLaterParts}}}},
      {"import/repeats/repeats_other_parts_differ.xml",
       {{"repeats",
         {"the host holds one set of repeats and endings for all the parts, the first part's: the viola's ending 1, "
          "2, its repeat back of times 3 and its ending 3 are left out, each with a log line",
          "^missing: (ending 1, 2: measures 2-2 stop|ending 3: measures 3-3 discontinue|measure 2: repeat back 3 "
          "times)$"}}}},
      {"import/repeats/ending_starts_earlier_in_a_later_part.xml",
       {{"repeats",
         {"the flute gives the measures and decides where the score repeats: the cello's first ending, which "
          "starts a measure earlier, is left out with a log line",
          "^missing: ending 1: measures 2-3 stop$"}}}},
      {"import/repeats/ending_stops_later_in_a_later_part.xml",
       {{"repeats",
         {"the flute gives the measures and decides where the score repeats: the cello's first ending, which "
          "stops a measure later, its repeat back there and its second ending are left out with log lines",
          "^missing: (ending 1: measures 2-3 stop|ending 2: measures 4-4 stop|measure 3: repeat backward)$"}}}},
      {"import/repeats/endings_past_the_first_parts_last.xml", kShorterParts},
      {"import/repeats/first_ending_ends_where_the_second_does.xml",
       {{"repeats",
         {"the flute gives the measures and decides where the score repeats: the cello's first ending, which "
          "ends where the flute's second does, and its repeat back there are left out with log lines",
          "^missing: (ending 1: measures 2-3 stop|measure 3: repeat backward)$"}}}},
      {"import/repeats/repeat_back_later_in_a_later_part.xml",
       {{"repeats",
         {"the flute gives the measures and decides where the score repeats: the cello's repeat back a measure "
          "later is left out with a log line",
          "^missing: measure 3: repeat backward$"}}}},
      {"import/repeats/endings_without_a_written_end.xml",
       {{"repeats",
         {"the endings write no end of their own: each comes back ending where it runs to, with a stop at the "
          "repeat back that closes it, open at the final barline",
          "^(missing: ending [123]: measures [247]-open|extra: ending (1: measures 2-3 stop|2: measures 4-6 "
          "stop|3: measures 7-8 discontinue))$"}}}},
      {"import/repeats/ending_ended_open_at_a_repeat_back.xml",
       {{"repeats",
         {"the host stops an ending of one measure at its repeat back: the first ending 1, 2 comes back with a "
          "stop, which the log says",
          "^(missing: ending 1, 2: measures 2-2 discontinue|extra: ending 1, 2: measures 2-2 stop)$"}}}},
      {"import/structure_24.xml",
       {{"notes", kEmptyMeasures},
        {"directions",
         {"the host holds a jump (To Coda, D.S. al Coda, Fine), and the coda sign written with it, on its "
          "measure: the export writes it at the measure's end",
          "^part 1 measure \\d+ staff 1: (coda|words \"(To Coda|D\\.S\\. al Coda|Fine)\") at 0, got at 4$"}}}},
      {"model/three_parts.xml",
       {{"notes",
         {"voice 1 on both staves comes back as two voices: the host's voices are the layers of one staff",
          "voice 1 staff 2, got \\S+ \\S+ voice 2 staff 2$"}}}},
      {"model/two_parts.xml",
       {{"notes",
         {"not a score: the parts have different measure counts and meters, and the shorter part comes back as "
          "long as the longer",
          "^part 1: expected 1 measures, got 2$"}}}},
      {"import/other_programs/second_part_a_measure_longer.xml", kShorterParts},
      {"import/signatures/parts_of_different_lengths.xml", kShorterParts},
      {"import/signatures/hidden_key_ornaments.xml",
       {{"marks",
         {"an ornament inside a hidden key change whose upper or lower note the key the part keeps would read "
          "otherwise gains that note's accidental mark, so that it plays as in the source",
          "^part 1 measure [234] note \\d: expected ([A-G]b?4) 1 voice 1 staff 1 \\| "
          "((trill-mark|mordent|turn)( wavy-line-start)?), got \\1 1 voice 1 staff 1 \\| accidental-mark \\2$"}}}},
      {"import/signatures/respelled_key_ornaments.xml",
       {{"marks",
         {"an ornament whose note the part writes in another key than the score reads it in (a staff's own key, a "
          "change within a measure) gains its upper or lower note's accidental mark where the part's key would read "
          "that note otherwise, so that it plays as in the source",
          "^part 1 measure [234] note \\d: expected ([A-G][2-5]) (1|1/2) voice ([12]) staff \\3 \\| "
          "(trill-mark|mordent|turn), got \\1 \\2 voice \\3 staff \\3 \\| accidental-mark \\4$"}}}},
      {"import/signatures/staff_key_from_start_ornaments.xml",
       {{"marks",
         {"an ornament under a staff's own key from the part's first measure gains its upper or lower note's "
          "accidental mark where the part's key would read that note otherwise, so that it plays as in the source",
          "^part [12] measure [12] note [23]: expected ([A-G][23]) (1|2) voice 2 staff 2 \\| "
          "(trill-mark|turn), got \\1 \\2 voice 2 staff 2 \\| accidental-mark \\3$"}}}},
      {"musedata/first_part_a_measure_short1.md to first_part_a_measure_short2.md", kShorterParts},
      {"import/other_programs/hidden_meter_printed_again.xml",
       {{"parts",
         {"the host shows a time signature only where the meter changes: a change of meter a part hides and "
          "prints a measure later shows at its own measure, which the log names",
          "^part [12] hides its changes of meter in measures 2 4 expected, got 4$"}}}},
      // Holds a composite time signature ("3 + 2"), read as its sum.
      {"export/five_staves.xml", {{"notes", kEmptyMeasures}}},
      {"export/mixed_tuplets.xml",
       {{"md-notes",
         {"MuseData's durations have three columns: no divisions hold a whole note and the 64ths and tuplets of "
          "3, 5 and 7 within them; written in 210 a quarter, which hold the long notes and the tuplets, the 64ths "
          "and the dotted eighth after them go to their nearest places, each named in the log",
          "^part 1 measure 1 note (1[6-9]|20): expected ([A-G]\\d) (1/16|3/4) voice 1 staff 1, got \\2 "
          "(13/210|1/15|157/210) voice 1 staff 1$"}}}},
      {"import/realistic/evening_bells_song.xml",
       {{"directions",
         {kRepeatsInEveryPart + "; and a pedal stop written after the measure's last note with an offset back into "
                                "it comes back before that note, the one it falls in, with its offset forward",
          kRepeatsOfLaterParts +
              "|^part 2 measure 3 staff 2: pedal stop at 47/16 before the entry at 3, got before the entry at 5/2$"}}}},
      {"import/realistic/piano_etude_compound_time.xml",
       {{"directions",
         {"the document has no expression for a pedal change, and a words without text (the carrier of a tempo "
          "sound) has nothing to show: each is left out, the pedal with a log line",
          "^part 1 measure (1 staff 2: pedal change at 3/2|6 staff 1: words \"\" at 0) missing$"}}}},
      {"import/realistic/evening_song.xml",
       {{"marks",
         {"a lyric without a syllable (the stop of an extend line) has nothing the host can hold",
          "lyric 1 extend, got"}}}},
      {"import/realistic/morning_hymn_satb.xml",
       {{"marks",
         {"a lyric without a syllable (the stop of an extend line) has nothing the host can hold",
          "lyric 1 extend, got"}}}},
      {"import/realistic/piano_sonata_allegro.xml",
       {{"marks",
         {"the host holds a chord's articulations on the entry, not on one note: the fingerings of a chord's "
          "notes come back together on its first note",
          "^part 1 measure 2 note (1: expected F4 2 voice 1 staff 1 \\| arpeggiate- fingering-1, got F4 2 voice 1 "
          "staff 1 \\| arpeggiate- fingering-1 fingering-3 fingering-5|[23]: expected [AC][45] 2 voice 1 staff 1 "
          "chord \\| fingering-[35], got [AC][45] 2 voice 1 staff 1 chord)$"}},
        {"directions",
         {"the document has no expression for a pedal change: it is left out with a log line",
          "^part 1 measure 2 staff 2: pedal change at 2 missing$"}}}},
      // A triplet inside a triplet comes back as tuplets one after another,
      // each note under its own ratio; the outer bracket then ends on its
      // first note.
      {"import/realistic/nocturne.xml",
       {{"marks",
         {"the host holds one tuplet at a time: the outer tuplet of a nested one ends where the inner one starts",
          "\\| tuplet-st"}}}},
      {"import/realistic/drum_set_groove.xml",
       {{"marks",
         {"the document's articulations have no tremolo stroke (nor does the format version the export writes), "
          "no open-string and no sticking letter as fingering: each is left out with a log line",
          "^part 1 measure [13467] note \\d: expected .*\\b(open-string|tremolo|fingering-[RL])\\b.*, got "}},
        {"md-notes",
         {"MuseData has no unpitched note: it comes back at its display place",
          "^part 1 measure \\d note \\d+: expected unpitched ([A-G]\\d .*), got \\1$"}}}},
      {"import/realistic/lead_sheet_rhythm_guitar.xml",
       {{"stems", kStemNone},
        {"directions",
         {"a new document has no chord suffix for a no-chord mark (kind none): it is left out with a log line",
          "^part 1 measure 1 staff 1: harmony C0 none at 0 missing$"}}}},
      {"import/realistic/guitar_tab_and_bass.xml",
       {{"stems", kStemNone},
        {"marks",
         {"the host has no bend: it is left out with a log line",
          "^part 1 measure 4 note [1245]: .* bend( string-1)?, got "}}}},
      {"import/realistic/piano_trio.xml",
       {{"notes",
         {"a triplet written in rounded durations (85, 85 and 86 of 256 divisions) comes back in the exact thirds "
          "its tuplet gives, the same beat in all",
          "^part 1 measure 2 note [1-3]: expected ([A-G]#?\\d) (85/256|43/128) voice 1 staff 1, got \\1 1/3 voice 1 "
          "staff 1$"}}}},
      {"import/other_programs/direct_export_of_a_later_version.xml",
       {{"notes",
         {"a triplet written in rounded durations (85, 85 and 86 of 256 divisions) comes back in the exact thirds "
          "its tuplet gives",
          "^part 1 measure 1 note [2-4]: expected ([A-G]\\d) (85/256|43/128) voice 1 staff 1, got \\1 1/3 voice 1 "
          "staff 1$"}}}},
      {"import/realistic/string_quartet.xml",
       {{"marks",
         {"tremolos (one note or two) are in neither the import's nor the export's vocabulary, and the host "
          "marks chords, not notes: the harmonic of an artificial harmonic's touching note goes to the chord",
          "\\| tremolo, got |chord \\| harmonic, got [A-G]b?\\d 2 voice 1 staff 1 chord$"}}}},
      // The MuseData fixtures: the same music as the score the converter
      // makes of them (.xml) and as the export's MuseData golden (.out.md).
      {"musedata/continuo.md", kDurationsPastTheMeasure},
      {"musedata/continuo.xml", kDurationsPastTheMeasure},
      {"musedata/continuo.out.md", kDurationsPastTheMeasure},
      {"musedata/marks.md", kThumb},
      {"musedata/marks.xml", kThumb},
      {"musedata/marks.out.md", kThumb},
      {"musedata/misplaced_suggestions.md", kWedgeWithoutStop},
      {"musedata/misplaced_suggestions.xml", kWedgeWithoutStop},
      {"musedata/misplaced_suggestions.out.md", kWedgeWithoutStop},
      {"musedata/staves_past_the_host.md",
       {{"parts",
         {"a count of staves past what the host holds is left out with a log line: the part keeps one staff",
          "^parts of staves 4294967296 expected, got 1$"}}}},
      {"musedata/piano.md", kCueNote},
      {"musedata/piano.xml", kCueNote},
      {"musedata/piano.out.md", kCueNote},
      {"musedata/sonata.md", kSonataCue},
      {"musedata/sonata.xml", kSonataCue},
      {"musedata/sonata.out.md", kSonataCue},
      {"musedata/song.md", kSongMarks},
      {"musedata/song.xml", kSongMarks},
      {"musedata/song.out.md", kSongMarks},
      {"musedata/song_marks.md", kSongMarks},
      {"musedata/song_marks.xml", kSongMarks},
      {"musedata/song_marks.out.md", kSongMarks},
      {"musedata/whole_note_beside_septuplets.xml",
       {{"md-notes",
         {"MuseData's durations have three columns: no divisions hold the whole note and the septuplets, triplets "
          "and quintuplets within them; written in 140 a quarter, the triplet eighths go to their nearest places, "
          "each named in the log",
          "^part 1 measure 1 note (9|1[01]): expected ([A-G]\\d) 1/3 voice 2 staff 1, got \\2 (47/140|23/70) "
          "voice 2 staff 1$"}}}},
      {"musedata/first_measure_line_missing.md",
       {{"time",
         {"the part's first measure line is left out: its first two measures are read as one of four quarters in "
          "2/4, as the file gives them, which the log names",
          "^part P1, measure 1: the content runs to 4, past the measure's 2$"}}}},
      {"musedata/measure_line_missing_before_a_double_bar.md",
       {{"time",
         {"the measure line of measure 4 is left out before a double bar without a number: measure 3 is read with "
          "the two quarters of measure 4 before the bar, five quarters in 3/4, which the log names",
          "^part P1, measure 3: the content runs to 5, past the measure's 3$"}}}},
      {"musedata/measure_line_missing_before_an_unnumbered_double_bar.md",
       {{"time",
         {"the measure line of measure 4 is left out before a double bar without a number: measure 3 is read with "
          "the three quarters of measure 4, six quarters in 3/4, which the log names",
          "^part P1, measure 3: the content runs to 6, past the measure's 3$"}}}},
      {"musedata/measure_line_missing_before_an_unnumbered_measure_line.md",
       {{"time",
         {"a measure line is left out before one without a number: measure 2 is read with the next measure's "
          "quarters in both tracks, four quarters in 2/4, which the log names",
          "^part P1, measure 2: the content runs to 4, past the measure's 2$"}}}},
      {"musedata/last_measure_line_missing.md",
       {{"time",
         {"the part's last measure line is left out: its last two measures are read as one of four quarters in "
          "2/4, which the log names",
          "^part P1, measure 3: the content runs to 4, past the measure's 2$"}}}},
      {"musedata/pickup_measure_line_missing.md",
       {{"time",
         {"the measure line of measure 1 is left out after a pickup: the pickup and measure 1 are read as one "
          "opening measure of four quarters in 3/4, which the log names",
          "^part P1, measure 1: the content runs to 4, past the measure's 3$"}}}},
      {"musedata/part_in_another_meter.md",
       {{"time",
         {"the continuo is written with 9/8's durations under its 3/4 time: each measure keeps the four and a half "
          "quarters the file gives it, which the log names once for the run of measures",
          "^part P1, measure \\d: the content runs to 4608, past the measure's 3072$"}}}},
      {"musedata/measure_line_missing_between_numbers.md",
       {{"time",
         {"the measure line of measure 3 is left out where the numbers jump from 2 to 4: measure 2 is read with "
          "measure 3's half note, four quarters in 2/4, which the log names",
          "^part P1, measure 2: the content runs to 4, past the measure's 2$"}}}},
      {"musedata/part_in_another_meter_with_repeats.md",
       {{"time",
         {"the violin part is written with 12/8's durations under its 4/4 time: each measure keeps the six quarters "
          "the file gives it, which the log names once for the run of measures",
          "^part P1, measure \\d: the content runs to 1[12], past the measure's 8$"}}}},
      {"musedata/time_change_before_an_upbeat.md",
       {{"time",
         {"the change to 2/2 comes before the upbeat at the end of the 3/2 measure 2: the host holds one time a "
          "measure and shows 2/2 from the measure's start, which the log names, and the measure keeps its six "
          "quarters",
          "^part P1, measure 2: the content runs to 6, past the measure's 4$"}}}},
      {"musedata/percussion_part.xml",
       {{"md-notes",
         {"MuseData has no unpitched note: it comes back at its display place",
          "^part 1 measure \\d note \\d+: expected unpitched ([A-G]\\d .*), got \\1$"}},
        {"notes",
         {"an unpitched note without a display place comes back at the place of its instrument in the part's "
          "percussion map (the snare's C5)",
          "^part 1 measure 1 note 4: expected unpitched  1 voice 1 staff 1, got unpitched C5 1 voice 1 staff 1$"}}}},
      {"musedata/quarter_tones.xml",
       {{"md-notes",
         {"MuseData's pitch columns hold whole half steps: each quarter tone is written as the half step nearer "
          "the natural step, named in the log",
          "^part 1 measure 1 note [1-4]: expected C\\([-+][01]\\.5\\)5 1 voice 1 staff 1, got C[b#]?5 1 voice 1 "
          "staff 1$"}}}},
      {"musedata/ornaments_a_musedata_part_cannot_hold.xml",
       {{"md-notes",
         {"MuseData's pitch columns hold whole half steps: the C a quarter tone below C sharp is written as C "
          "sharp, named in the log",
          "^part 1 measure [13] note 2: expected C\\(\\+1\\.5\\)5 1 voice 1 staff 1, got C#5 1 voice 1 staff 1$"}}}},
      {"musedata/rest_rounded_to_nothing.xml",
       {{"md-notes",
         {"MuseData's durations have three columns: written in 248 divisions a quarter, the sixteenth of 254 of "
          "1024 goes to its nearest place (and the hidden rest of 2 after it, which lasts nothing there, is left "
          "out), each named in the log",
          "^part 1 measure 1 note 5: expected F5 127/512 voice 2 staff 1, got F5 1/4 voice 2 staff 1$"}}}},
      {"musedata/note_rounded_to_nothing.xml",
       {{"md-notes",
         {"MuseData's durations have three columns: written in 248 divisions a quarter, the sixteenth of 254 of "
          "1024 goes to its nearest place, and the G sharp of 2 after it, which lasts nothing there, is written as "
          "a grace note, each named in the log",
          "^part 1 measure 1 note (5: expected F5 127/512 voice 2 staff 1, got F5 1/4|6: expected G#5 1/512 voice 2 "
          "staff 1, got G#5 grace) voice 2 staff 1$"}}}},
      {"musedata/direction_offsets_past_three_columns.xml",
       {{"directions",
         {"a p written before the second half with an offset back into the first comes back before the first, the "
          "note it falls in, with its offset forward",
          "^part 1 measure 2 staff 1: dynamics p at 131/128 before the entry at 2, got before the entry at 0$"}}}},
      {"musedata/time_unread_before_a_measure_rest.md",
       {{"time",
         {"the part's only time signature is no number: the host shows its default 4/4 over measures whose notes "
          "and rest keep the six quarters the file gives them",
          "^part P1, measure 1: the content runs to 6, past the measure's 4$"}}}},
  };
  // The table is a function-local static, so it is built on the first call and the reference stays
  // good for the whole run. Trips() copies a score's rows out of it, and the list test walks it in
  // the other direction to find rows whose score is gone.
  return known;
}

// XML files under the data folders that are not scores, with what they are.
const std::map<std::string, std::string>& NotScores() {
  // One reason for all the files set aside, because their roots are all the same kind of thing. A
  // file set aside for another cause should get a reason of its own, as the value is the only
  // record of why it takes no trip.
  const std::string kPartGolden = "a golden of the export's part writer: parts without a score around them";
  // Keyed like Known(), by the path relative to tests/data with forward slashes. Being listed here
  // does not keep a file out of the trip: Discover() decides that by the root element alone, and
  // the list only says that the decision was expected.
  static const std::map<std::string, std::string> notScores = {
      {"export/articulations.xml", kPartGolden}, {"export/beams.xml", kPartGolden},
      {"export/chord.xml", kPartGolden},         {"export/lyrics.xml", kPartGolden},
      {"export/measure_items.xml", kPartGolden}, {"export/piano.xml", kPartGolden},
      {"export/slash.xml", kPartGolden},         {"export/tablature.xml", kPartGolden},
  };
  // Read only by the list test, in both directions: each file found to be no score must be here,
  // and each name here must have been found to be no score.
  return notScores;
}

// The comparison is case-sensitive and looks at the last extension only. So "song.out.md" counts
// as MuseData as well, and the export's goldens take the trip beside the files they came from.
bool IsMuseData(const fs::path& file) { return file.extension() == ".md" || file.extension() == ".msd"; }

// The root element's name, "" when the file does not load.
std::string RootOf(const fs::path& file) {
  // A document of its own for each file, dropped on return; only the root's name is kept.
  // Discover() calls this for every XML file it meets, and the trip loads the score again later.
  dom::Document d = dom::Document::create();
  // A file that cannot be loaded gives the same answer as one without a root. Discover() then puts
  // it with the files that are no scores, where the list test fails unless it is set aside by
  // name, so a damaged fixture is reported and not skipped.
  if (!d.load(file.string())) return {};
  // The root is tested first because a document can load and still hand back no element; asking a
  // null node for its name is avoided.
  return d.documentElement() ? d.documentElement().nodeName() : std::string();
}

// The name without a closing number, and that number (-1 when none).
std::pair<std::string, long> NumberedStem(const fs::path& file) {
  // The stem drops the last extension only: "group12.md" gives "group12", and "marks.out.md" gives
  // "marks.out", which ends in no digit and so counts as unnumbered.
  std::string stem = file.stem().string();
  // Ends up as the index of the first closing digit. For "group12" it starts at 7 and walks back
  // to 5; digits in the middle of a name, as in "a4_part", are never reached.
  std::size_t digits = stem.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1]))) --digits;
  // Two cases have no usable number: a name that does not end in a digit (the index never moved),
  // and a name of digits alone (the index reached 0), which has no common stem to group by. Both
  // answer -1, and since a parsed number cannot be negative, the caller tests for number >= 0.
  if (digits == stem.size() || digits == 0) return {stem, -1};
  // The extension goes back onto the shortened stem, so "group12.md" gives "group.md" and 12. That
  // keeps a .md and a .msd file of the same stem in different groups. The number is returned as a
  // long so that the caller orders parts by value.
  return {stem.substr(0, digits) + file.extension().string(), std::stol(stem.substr(digits))};
}

// What one walk over the two roots finds. An XML file lands in exactly one of the two lists; a
// MuseData file goes into a trip, alone or with the other parts of its score; files of other kinds
// are in neither.
struct Discovered {
  // For each root, the XML scores come first in path order, then the MuseData trips folder by
  // folder. This is the order in which the tests are registered.
  std::vector<Trip> trips;
  // Names in the same form as a trip's, so they can be looked up in NotScores() as they stand.
  std::vector<std::string> notScores;  // XML files whose root is no score
};

// Every score under tests/data and examples: each XML file whose root is a
// partwise or timewise score, and the MuseData fixtures through the MuseData
// import. MuseData files are one score each, except files whose names
// differ only in a closing number (group1.md, group2.md, ...), the parts of
// one score in that order, and a folder holding nothing but MuseData files,
// the parts of one score in name order.
Discovered Discover() {
  // The walk works root by root: collect and sort the files, sort them into XML scores and
  // MuseData folders, then turn each MuseData folder into one trip or several. Nothing is
  // remembered between calls, so each call reads the disk again.
  Discovered out;
  // The prefix keeps the two roots apart in one list of names: a folder "duet" under examples
  // becomes "examples/duet" and cannot clash with one under tests/data.
  const std::pair<std::string, std::string> roots[] = {{kData, ""}, {kExamples, "examples/"}};
  for (const auto& [root, prefix] : roots) {
    // Collected for one root at a time, so that the names taken from it are all relative to the
    // same folder.
    std::vector<fs::path> files;
    // tests/data/odd holds inputs that lose something by design (a clamped
    // value, a skipped mark); the odd-scores test takes them. The MuseData
    // files the reader refuses are the reader's and the import's tests'.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      // Path equality compares the written form, not the place on disk. It works because the
      // iterator builds its paths on the root exactly as it was given, kData here and in the
      // comparison. Only these two folders are passed over: a folder called "odd" deeper down is
      // searched like any other.
      if (it->is_directory() &&
          (it->path() == fs::path(kData) / "odd" || it->path() == fs::path(kData) / "musedata" / "refused")) {
        // Skipping the entry alone would not do: the iterator would still step down into the
        // folder on its next increment. This call cancels that one descent, and it has to come
        // before the loop moves on.
        it.disable_recursion_pending();
        continue;
      }
      // Folders pass through the loop too, as the iterator reports them before their contents;
      // only files are kept.
      if (it->is_regular_file()) files.push_back(it->path());
    }
    // A directory iterator gives its entries in no set order. Sorting makes the order of the tests
    // the same on each machine, and it is also what puts the parts of a folder's score in name
    // order further down.
    std::sort(files.begin(), files.end());
    // The two names are captured by initialisers because a structured binding cannot be captured
    // directly in C++17. generic_string writes forward slashes on every platform, so the keys of
    // Known() match on Windows as well.
    auto nameOf = [&, root = root, prefix = prefix](const fs::path& p) {
      return prefix + fs::relative(p, root).generic_string();
    };
    // The files of each folder stay in path order, because they are added while walking the sorted
    // list. Folders are told apart by their full path, so files in a subfolder never join those of
    // the folder above.
    std::map<fs::path, std::vector<fs::path>> museDataFolders;  // folder -> its MuseData files
    // Says for each folder whether all the files directly in it are MuseData. It can only be
    // relied on after the loop over all files, since one later file can still turn it to false.
    std::map<fs::path, bool> onlyMuseData;
    for (const fs::path& f : files) {
      // emplace leaves an entry that is already there as it is. An assignment would set the folder
      // back to true at each new file and lose what an earlier file had decided.
      onlyMuseData.emplace(f.parent_path(), true);
      // Any other kind of file counts, not only XML: a text file put beside the parts of a folder
      // score turns that folder from one trip into several.
      if (!IsMuseData(f)) onlyMuseData[f.parent_path()] = false;
      // Filled beside the XML test, not instead of it: a MuseData file goes on to the next line
      // and leaves the loop there, as its extension is not ".xml".
      if (IsMuseData(f)) museDataFolders[f.parent_path()].push_back(f);
      // Everything that is neither MuseData nor XML drops out here, after it has had its say about
      // its folder.
      if (f.extension() != ".xml") continue;
      // The content decides, not the folder or the name, so a golden and a score can lie side by
      // side. This loads each XML file in full, which is most of the work of a discovery.
      const std::string element = RootOf(f);
      if (element == "score-partwise" || element == "score-timewise")
        out.trips.push_back({nameOf(f), f.parent_path().string(), {f.filename().string()}, false, {}});
      else
        out.notScores.push_back(nameOf(f));
    }
    // Runs only once all files of the root have been seen: both the folder rule and the numbering
    // need the full set of files before they can tell which ones belong together.
    for (const auto& [folder, parts] : museDataFolders) {
      // Makes one trip of a group of files from the current folder. The caller gives the name,
      // because a folder, a numbered group and a lone file are each named in their own way.
      auto museDataTrip = [&, folder = folder](std::string name, const std::vector<fs::path>& group) {
        // The known differences start empty; Trips() fills them in. The name is moved in, as the
        // lambda has its own copy of it.
        Trip trip{std::move(name), folder.string(), {}, true, {}};
        // Only the bare names go in, in the order of the group, since the import is handed the
        // folder once in front of them.
        for (const fs::path& f : group) trip.files.push_back(f.filename().string());
        out.trips.push_back(std::move(trip));
      };
      // The key is there for certain: every folder in the outer map got its entry when its first
      // file was seen.
      if (onlyMuseData[folder]) {
        // The folder itself gives the name, as in "examples/duet", and all its files become one
        // score whatever they are called. Numbers play no part here: the order is that of the
        // sorted paths, so "part10.md" would come before "part2.md".
        museDataTrip(nameOf(folder), parts);
        continue;
      }
      // The inner map is ordered by number, not by text, so in a numbered group 10 follows 9. The
      // outer key carries the extension, as NumberedStem() gives it.
      std::map<std::string, std::map<long, fs::path>> numbered;  // stem -> number -> file
      // A first pass over the folder fills the groups completely. The second pass must know a
      // group's size and its lowest number when it meets the group's first file, and one pass
      // could not tell it that.
      for (const fs::path& f : parts) {
        const auto [stem, number] = NumberedStem(f);
        // Files without a number stay out of the map, and the second pass gives each of them a
        // trip of its own.
        if (number >= 0) numbered[stem][number] = f;
      }
      for (const fs::path& f : parts) {
        // Worked out again for each file; the answer depends on the name alone, so it is the same
        // as in the first pass and finds the same group.
        const auto [stem, number] = NumberedStem(f);
        // A number on its own does not make a group: a single file ending in a digit takes the
        // trip alone, under its full name. It takes at least two files of the same stem and
        // extension.
        if (number >= 0 && numbered[stem].size() > 1) {
          // The whole group is made into a trip when its lowest number comes up, and its other
          // files are passed over. Without this a group of three would take the trip three times
          // under one name.
          if (numbered[stem].begin()->second != f) continue;
          std::vector<fs::path> group;
          // Follows the map's order, so the parts come lowest number first. Gaps do no harm: 1, 2
          // and 4 make a group of three.
          for (const auto& [n, file] : numbered[stem]) group.push_back(file);
          // The first part is named by its path and the last by its file name alone, as they share
          // a folder: group1.md, group2.md and group3.md give "musedata/group1.md to group3.md".
          // Adding a group4.md changes the name, and with it the key of any row in Known().
          museDataTrip(nameOf(group.front()) + " to " + group.back().filename().string(), group);
        } else {
          // The name is the file's own path, so a lone MuseData file and a score converted from
          // it, such as "musedata/song.md" and "musedata/song.xml", are two trips with rows of
          // their own.
          museDataTrip(nameOf(f), {f});
        }
      }
    }
  }
  return out;
}

std::vector<Trip> Trips() {
  // Takes the trips and leaves the files that are no scores; those are the list test's business.
  std::vector<Trip> trips = Discover().trips;
  // Joins each trip with its row by exact name. A score without a row keeps an empty map, which
  // means that every one of its checks has to pass. A row without a score goes unnoticed here,
  // which is why the list test looks from the other side.
  for (Trip& trip : trips)
    if (const auto known = Known().find(trip.name); known != Known().end()) trip.known = known->second;
  // The copies carry their own rows, so the parameters of the tests do not refer back to the
  // table.
  return trips;
}

// The lists name what is there: every known row and every file set aside
// is a score (or file) the discovery finds, and an XML file that is no
// score is one set aside by name, so a score that no longer loads never
// drops out of the trip unseen.
TEST(RoundTripFixtures, ListsNameWhatIsThere) {
  // Walks the folders itself, so the lists are held against what is on disk and not against a list
  // already joined with the known rows.
  const Discovered found = Discover();
  // Serves as a set of names: only the presence of a key is asked for.
  std::map<std::string, bool> trips;
  for (const Trip& trip : found.trips) trips[trip.name] = true;
  // This and the next two lines probe the three ways a trip comes about: an XML score, MuseData
  // files grouped by number, and a folder of parts under examples. If one of the ways stopped
  // finding anything, no row of Known() need complain, but one of these would.
  EXPECT_TRUE(trips.count("import/realistic/sonatina.xml"));
  EXPECT_TRUE(trips.count("musedata/group1.md to group3.md"));
  EXPECT_TRUE(trips.count("examples/duet"));
  // Catches a row left behind when its fixture is renamed, moved or deleted, or when a group gains
  // a part and so changes its name. Such a row would otherwise sit in the table without ever being
  // compared.
  for (const auto& [name, checks] : Known()) EXPECT_TRUE(trips.count(name)) << name << ": known row of no score";
  // Each XML file that is no score needs an entry, so a fixture broken by an edit fails here by
  // name. Its trip would simply be gone, and no other test would miss it.
  for (const std::string& name : found.notScores)
    EXPECT_TRUE(NotScores().count(name)) << name << ": neither a score that loads nor set aside by name";
  // The opposite direction: an entry must still be a file that is no score. If a golden becomes a
  // complete score, it takes the trip and has to leave this list.
  for (const auto& [name, reason] : NotScores())
    EXPECT_NE(std::find(found.notScores.begin(), found.notScores.end(), name), found.notScores.end())
        << name << ": set aside but no such file (or now a score)";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Trip.
// Without it a failing test would print its parameter as raw bytes, where this prints the score's
// name.
void PrintTo(const Trip& trip, std::ostream* out) { *out << trip.name; }

// Joins the import fixture, which supplies the scratch folder, the record of message boxes and the
// run of an import, with a Trip as the test's parameter. It must keep this name for the
// instantiation at the end to find it.
class RoundTrip : public test::ImportTest, public ::testing::WithParamInterface<Trip> {};

// The trip has four stages: import, export, comparison with the source, and the MuseData part
// there and back. Each stage writes its complaints into one map, and a later stage runs only if
// the map shows that what it needs is there. Only the loop at the end judges them, so a known loss
// in one check does not hide a new one in another.
TEST_P(RoundTrip, KeepsTheScore) {
  const Trip& trip = GetParam();
  // Each score starts from an empty document, so nothing of the score before it can reach the
  // export.
  doc = host::newDocument();
  // For MuseData the import leaves here the score its converter made of the parts, and the
  // comparison later loads it as the source. An XML trip never writes or reads it.
  const std::string kept = scratch.file("source.xml");
  auto importer = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
  // Holds the full path of an XML score, or for MuseData a list with null characters in it. It is
  // the latter that makes it unfit to be loaded as a file further down.
  std::string source;
  if (trip.museData) {
    source = trip.folder;
    // Builds folder, null, first file, null, second file and so on. The null is made as a string
    // of length one because adding the literal "\0" would add nothing: a C string ends at its
    // first null.
    for (const std::string& f : trip.files) source += std::string(1, '\0') + f;
    // The type must be set to 1 for the list of names to be read as MuseData; the reading back of
    // the exported part sets the same number.
    importer->FileType(1);
    importer->XmlFileName(kept);
  } else {
    // An XML trip holds exactly one file, as Discover() builds it, so the front is the whole list.
    source = trip.folder + "/" + trip.files.front();
  }
  importer->FileName(source);
  // Given to the import and to both exports alike, so all of them work with the same definitions
  // from the test folder.
  importer->SystemIdentifier(testing_support::kDtdDir);

  // An empty text means that the check ran and passed; a missing key means that it did not run.
  // The conditions below rest on that difference, so a check that passes must still write its
  // empty text, and reading a key with [] before its check has run would make it look as if it
  // had.
  std::map<std::string, std::string> found;  // check -> complaint
  // The result tells two failures apart: an error that was raised, and an import that ended
  // without one but did not answer true.
  const Outcome imported = run(*importer);
  if (imported.error) found["import"] = imported.error->description();
  // Asked only when there was no error, so that the error's own description is not overwritten by
  // this plainer text.
  if (!imported.error && !imported.answer) found["import"] = "the import answered false";

  // Declared outside the export's block because all the comparisons below read it. It stays empty
  // if the import or the export fails, and none of them runs then.
  dom::Document written = dom::Document::create();
  if (!found.count("import")) {
    ToXml exporter;
    // This file is used twice: it is loaded just below for the comparison with the source, and
    // again at the end as the score the MuseData part is held against.
    exporter.FileName(scratch.file("round.xml"));
    exporter.SystemIdentifier(testing_support::kDtdDir);
    try {
      // An error raised here becomes a complaint and does not end the test, so the loop at the end
      // reports it with the score's name and can still hold it against a known row.
      exporter.Invoke(0, 0);
    } catch (const rt::Error& e) {
      found["export"] = e.description();
    }
    // Not tried when the export already complained, which keeps that first message. A file that
    // will not load counts as a failure of the export and stops the comparisons in the same way.
    if (!found.count("export") && !written.load(scratch.file("round.xml")))
      found["export"] = "not loaded: " + written.parseError().reason;
  }
  if (found.empty()) {
    // From here on every check leaves a key even when it passes, so the test for an empty map just
    // above has to stay in front of the first of them. This check and the next six look at the
    // written score by itself and need no source.
    found["valid"] = testing_support::importLoadError(written);
    found["full"] = testing_support::fullCheckError(written);
    found["time"] = testing_support::timeStreamError(written);
    found["beams"] = testing_support::beamsBalancedError(written);
    found["lyrics"] = testing_support::syllabicError(written);
    found["mark groups"] = testing_support::markGroupsOnceError(written);
    found["spanners"] = testing_support::spannerPairsError(written);
    // The score the result must equal. It is loaded fresh from disk, not taken from the import, so
    // a mistake made while reading the score cannot appear on both sides and cancel out.
    dom::Document expected = dom::Document::create();
    // The source is only read here to be compared. The definitions are asked of the written score,
    // under "valid" and "full", so a source that does not meet them can still be compared.
    expected.validateOnParse = false;
    // A MuseData trip has no single source file, so the converter's score stands in for it, and
    // its source text with the nulls is never loaded.
    if (!expected.load(trip.museData ? kept : source)) {
      // Stored under "notes" on purpose or not, this has an effect: the key exists, so the
      // MuseData stage below still runs, while the comparisons with the source are left out.
      found["notes"] = "source not loaded: " + expected.parseError().reason;
    } else {
      // A timewise source is compared in its partwise form.
      if (expected.documentElement().nodeName() == "score-timewise") {
        // The style sheet is an XML document itself and is loaded like one. It comes from the
        // folder of the definitions.
        dom::Document sheet = dom::Document::create();
        // An ASSERT leaves the test at once, without the loop at the end. That fits here, as a
        // missing style sheet is a fault of the test's surroundings and says nothing about the
        // score.
        ASSERT_TRUE(sheet.load(testing_support::kDtdDir + "/timepart.xsl")) << sheet.parseError().reason;
        dom::Document partwise = dom::Document::create();
        // The result goes into a second document, since the source is still being read while it is
        // written; only afterwards does it take the source's place.
        sheet.transformNodeToObject(expected, partwise);
        expected = partwise;
      }
      // Taken after the change to the partwise form. Taken before it, the root would belong to the
      // timewise document, whose measures hold the parts and not the other way round.
      const dom::Node from = expected.documentElement();
      // This and the comparisons that follow take the source first and the written score second,
      // so "expected" and "missing" speak of the source and "got" and "extra" of the export. The
      // patterns in Known() rely on that order. The high line limit is needed too: a complaint cut
      // short would let lines beyond the cut go unread.
      found["parts"] = testing_support::CompareParts(from, written.documentElement(), kLines);
      found["repeats"] = testing_support::CompareRepeats(from, written.documentElement(), kLines);
      found["notes"] = testing_support::CompareNotes(from, written.documentElement(), kLines);
      // Marks and stems are compared note against note, so they mean something only when the notes
      // agree. If one note were missing, each note after it would be held against the wrong one
      // and drown the real difference.
      if (found["notes"].empty()) {
        // The same comparison again with its last argument true, which adds each note's marks to
        // the line after a bar, as in "D5 1 voice 1 staff 1 | spiccato".
        found["marks"] = testing_support::CompareNotes(from, written.documentElement(), kLines, true);
        found["stems"] = testing_support::CompareStems(from, written.documentElement(), kLines);
      }
      // Directions and lines run even when the notes differ: their complaints name measure, staff
      // and beat, not the number of a note. Rows such as the loading of interleaved voices rely on
      // this, with a pattern for "notes" and one for "directions".
      found["directions"] = testing_support::CompareDirections(from, written.documentElement(), kLines);
      found["lines"] = testing_support::CompareLines(from, written.documentElement(), kLines);
    }
  }
  // The first part as one MuseData part, read back: its notes are those of
  // the first part of the score written above.
  if (found.count("notes")) {
    // This stage runs whenever the notes were compared, whether or not they agreed: it holds the
    // MuseData part against the written score, so a loss in the first trip is on both sides and
    // does not count again. It must run before a new document takes the place of the imported one.
    ToXml museData;
    museData.FileName(scratch.file("round.md"));
    // The same exporter class writes the score or the part; this type and the file name are all
    // that differ from the export above.
    museData.FileType(mftMuseData);
    museData.SystemIdentifier(testing_support::kDtdDir);
    try {
      museData.Invoke(0, 0);
    } catch (const rt::Error& e) {
      // As with the first export, an error becomes a complaint. The key also keeps the reading
      // back from starting on a file that may be incomplete.
      found["md-export"] = e.description();
    }
    if (!found.count("md-export")) {
      // The part is read into an empty document. From here on the imported score is gone, so
      // nothing that needs it may be added below this line.
      doc = host::newDocument();
      auto again = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
      // The same form as for a MuseData trip, folder, null and name, here with a single part.
      again->FileName(scratch.path().string() + std::string(1, '\0') + "round.md");
      again->FileType(1);
      // The converter's score is what gets compared at the end. The second document is not
      // exported again, so the md checks measure the MuseData writer and reader, without a second
      // trip through the export of a score.
      again->XmlFileName(scratch.file("round-md.xml"));
      again->SystemIdentifier(testing_support::kDtdDir);
      // Every print and sound suggestion written finds its mark: a message
      // box on reading the part back says one does not.
      boxes->clear();
      // Runs the import of the part as a user would start it, and every message box it shows is
      // recorded for the line after next.
      const Outcome back = run(*again);
      if (back.error) found["md-import"] = back.error->description();
      // One line for each box, so that a pattern could be held against each of them. Without a box
      // the key is not made at all, which the final loop takes the same way as an empty complaint.
      for (const rt::MessageBoxCall& box : boxes->calls()) found["md-boxes"] += box.text + "\n";
      // Loaded without validation, like the score it is compared with, because only its notes and
      // trill lines are wanted.
      dom::Document read = dom::Document::create();
      read.validateOnParse = false;
      if (!back.error && read.load(scratch.file("round-md.xml"))) {
        // Loads the written score a second time, because its later parts are about to be cut away;
        // the document used for the comparisons above is left whole.
        dom::Document first = dom::Document::create();
        first.validateOnParse = false;
        ASSERT_TRUE(first.load(scratch.file("round.xml")));
        // MuseData holds one part to a file, so the written score is cut down to its first. Left
        // in, the other parts would all be reported as missing.
        for (const dom::Node& part : first.documentElement().selectNodes("part[position() > 1]"))
          part.parentNode().removeChild(part);
        // Called without the marks: pitch, length, voice, staff and ties are compared, and
        // articulations or lyrics the part does not carry raise no complaint. The written score is
        // the expected side here, not the source.
        found["md-notes"] = testing_support::CompareNotes(first.documentElement(), read.documentElement(), kLines);
        // The one kind of line compared after the way through MuseData. It has a key of its own,
        // so a row allowing a difference in the notes does not cover it.
        found["md-trills"] =
            testing_support::CompareTrillLines(first.documentElement(), read.documentElement(), kLines);
      }
    }
  }
  // Goes over the checks that ran, in the order of their names, not of the stages. EXPECT is used
  // throughout, so one run of a score shows all of its differences.
  for (const auto& [check, complaint] : found) {
    const auto known = trip.known.find(check);
    // Without a row for this check nothing at all may differ, and the whole complaint is printed.
    if (known == trip.known.end()) {
      EXPECT_TRUE(complaint.empty()) << trip.name << ": " << check << ":\n" << complaint;
      continue;
    }
    // From here the rule is turned round: a difference is expected, and its absence is a failure.
    const Loss& loss = known->second;
    // Makes sure the table shrinks as the program improves. When a loss is mended the complaint is
    // empty and this fails, until the row is taken out; the loop below then has no lines to read.
    EXPECT_FALSE(complaint.empty()) << trip.name << ": " << check << " now passes; known difference (" << loss.reason
                                    << ") is stale";
    // The default grammar is ECMAScript, the one the patterns are written in. A pattern that is
    // badly formed throws here, and so fails the test of its own score only.
    const std::regex pattern(loss.lines);
    // Read line by line so that ^ and $ in a pattern mean the ends of one complaint. Searched in
    // one piece, a single known line would excuse all the others around it.
    std::istringstream lines(complaint);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.empty() || std::regex_search(line, pattern))
          << trip.name << ": " << check << " differs beyond the known difference (" << loss.reason << "):\n" << line;
  }
}

// Measure numbers come back as the score gave them: the pickup as an
// implicit 0, the counted measures from 1, an implicit measure inside the
// score as an implicit number of the export's own ("8a" is a text the host
// does not keep) and the count going on after it.
class MeasureNumbers : public test::ImportTest {};

// A plain test, not one of the trips, because it asks for exact numbers in the written score,
// which none of the trip's comparisons here is named for.
TEST_F(MeasureNumbers, APickupAndAnImplicitMeasureKeepTheNumbering) {
  doc = host::newDocument();
  auto importer = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
  // The same fixture also takes the ordinary trip, and the list test names it, so moving it means
  // a change in both places.
  importer->FileName(kData + "/import/realistic/sonatina.xml");
  importer->SystemIdentifier(testing_support::kDtdDir);
  const Outcome imported = run(*importer);
  ASSERT_FALSE(imported.error) << imported.error->description();
  // Returns nothing when the score cannot be written or read, which the next line turns into an
  // end of the test before the value is used.
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  // Gathers the numbers in document order, each followed by a blank. An implicit measure gets a
  // star, and one without a number shows as "?", so a lost attribute shows in the comparison as
  // well as a wrong one.
  std::string numbers;
  for (const dom::Node& measure : written->documentElement().selectNodes("part/measure"))
    numbers += measure.getAttribute("number").value_or("?") +
               (measure.getAttribute("implicit") == std::optional<std::string>("yes") ? "* " : " ");
  // The pickup is "0*", the implicit measure after 8 is "X1*", and the count goes on with 9, not
  // 10: an implicit measure takes no number from the count. The blank at the end belongs to the
  // expected text, because every measure adds one.
  EXPECT_EQ(numbers, "0* 1 2 3 4 5 6 7 8 X1* 9 ");
}

// GoogleTest makes one test of each trip the folders hold when the tests are registered, so a new
// fixture needs no change here. This stands after TEST_P and Trips(), which it uses.
INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, ::testing::ValuesIn(Trips()),
                         [](const ::testing::TestParamInfo<Trip>& row) {
                           // GoogleTest accepts only letters, digits and underscores in the name
                           // of a parameterised test, and each name once. "import/song.xml"
                           // becomes "import_song_xml"; two fixtures whose paths differ only in
                           // such signs, as "a-b.xml" and "a_b.xml" do, would end up with the same
                           // name and cannot both be there.
                           std::string name;
                           // The cast is needed because isalnum is undefined for negative values,
                           // which a plain char can have for a letter outside ASCII.
                           for (char c : row.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace trelmont
