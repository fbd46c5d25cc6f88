// The procedures of the note stream over score fragments built in the test:
// divisions, the tie stops kept, pitches and accidentals.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/xml_part.hpp"
#include "support/raises.hpp"
#include "support/time_stream.hpp"

namespace trelmont::test {
namespace {

// A note of a fragment: its duration (0: none, a grace note), type and dots,
// and a tuplet as actual:normal (0: none).
struct N {
  int duration;
  const char* type = "";
  int dots = 0;
  int actual = 0, normal = 0;
};

std::string NoteXml(const N& n) {
  std::string x = "<note><pitch><step>C</step><octave>4</octave></pitch>";
  if (n.duration) x += "<duration>" + std::to_string(n.duration) + "</duration>";
  if (*n.type) x += std::string("<type>") + n.type + "</type>";
  for (int d = 0; d < n.dots; ++d) x += "<dot/>";
  if (n.actual)
    x += "<time-modification><actual-notes>" + std::to_string(n.actual) + "</actual-notes><normal-notes>" +
         std::to_string(n.normal) + "</normal-notes></time-modification>";
  return x + "</note>";
}

class Divisions : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { log.push_back(line); });
  }
  void TearDown() override { ResetErrorsForTesting(); }

  // One measure holding the notes, then `extra` (backups, directions).
  void Load(const std::vector<N>& notes, const std::string& extra = "") {
    std::string x = "<score-partwise><part id=\"P1\"><measure><attributes><divisions>1024</divisions></attributes>";
    for (const N& n : notes) x += NoteXml(n);
    x += extra + "<sound divisions=\"1024\"/></measure></part></score-partwise>";
    doc = dom::Document::create();
    ASSERT_TRUE(doc.loadXML(x));
    part.Part(doc.documentElement().selectSingleNode("part"));
    before = part.Part().cloneNode(true);
  }
  std::string Divs() const { return part.Part().selectSingleNode("measure/attributes/divisions").text(); }
  std::vector<std::string> Durations() const {
    std::vector<std::string> out;
    for (dom::Node d : part.Part().selectNodes("measure//duration")) out.push_back(d.text());
    return out;
  }

  dom::Document doc = dom::Document::create();
  XmlPart part;
  dom::Node before;
  std::vector<std::string> log;
};

TEST_F(Divisions, ReducedToTheShortestNoteAndTuplets) {
  struct Case {
    const char* name;
    std::vector<N> notes;
    const char* divisions;
    std::vector<std::string> durations;
  };
  const Case cases[] = {
      {"quarters and eighths", {{1024, "quarter"}, {512, "eighth"}, {512, "eighth"}}, "2", {"2", "1", "1"}},
      {"sixteenths and eighth triplets",
       {{256, "16th"}, {341, "eighth", 0, 3, 2}, {341, "eighth", 0, 3, 2}, {342, "eighth", 0, 3, 2}},
       "12",
       {"3", "4", "4", "4"}},
      // A triplet eighth: 512 / 512 x 3 = 3, times 2, divided by 3.
      {"eighth triplets and quarters", {{1024, "quarter"}, {341, "eighth", 0, 3, 2}, {341, "eighth", 0, 3, 2},
                                        {342, "eighth", 0, 3, 2}}, "6", {"6", "2", "2", "2"}},
      {"wholes and quarters", {{4096, "whole"}, {1024, "quarter"}}, "1", {"4", "1"}},
      // Normal-notes 4 halves to 1: only the 5 counts.
      {"128th and quintuplets", {{32, "128th"}, {205, "16th", 0, 5, 4}}, "160", {"5", "32"}},
      {"a note of a multiple of 5", {{640, ""}, {1024, "quarter"}}, "1024", {"640", "1024"}},
      // Multiple 17 is not less than the shortest 16, so the reduction does
      // not apply, and 1024 would round the tuplet note (4096 / 17): the
      // fewest divisions that hold both, 64 x 17.
      {"a tuplet of 17 over a 256th", {{16, "256th"}, {241, "16th", 0, 17, 16}}, "1088", {"17", "256"}},
      // Grace notes have no duration and do not count.
      {"grace notes", {{0, "32nd"}, {1024, "quarter"}}, "1", {"1"}},
      // The reduction would make a dotted quarter 1.5: the part keeps 1024.
      {"dotted quarter among quarters", {{1536, "quarter", 1}, {1024, "quarter"}}, "1024", {"1536", "1024"}},
      // Shortest 384 (a dotted eighth) gives no whole divisions.
      {"dotted eighth shortest", {{384, "eighth", 1}, {640, ""}}, "1024", {"384", "640"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.notes);
    exporting::ConvertDurations(part);
    EXPECT_EQ(Divs(), c.divisions);
    EXPECT_EQ(Durations(), c.durations);
    EXPECT_EQ(part.Part().selectSingleNode("measure/sound").getAttribute("divisions").value_or(""), c.divisions);
    EXPECT_EQ(testing_support::durationsScaledError(before, part.Part()), "");
  }
}

// An offset is the time of its direction: it comes out exact. With quarters
// and an offset the reduction gives eighths of a quarter; an offset those
// do not hold keeps the part at 1024, where it is whole. An offset of 0
// leaves its direction; one that is no number stays as it is.
TEST_F(Divisions, OffsetsComeOutExact) {
  struct Case {
    const char* name;
    std::vector<const char*> offsets;
    const char* divisions;
    std::vector<std::string> durations;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"eighths of a quarter", {"512", "256", "0", "x"}, "8", {"8", "8", "16"}, {"4", "2", "x"}},
      {"a finer offset", {"512", "40", "x"}, "1024", {"1024", "1024", "2048"}, {"512", "40", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string directions;
    for (const char* offset : c.offsets)
      directions += std::string("<direction><direction-type><words>a</words></direction-type><offset>") + offset +
                    "</offset></direction>";
    Load({{1024, "quarter"}, {1024, "quarter"}}, "<backup><duration>2048</duration></backup>" + directions);
    exporting::ConvertDurations(part);
    EXPECT_EQ(Divs(), c.divisions);
    EXPECT_EQ(Durations(), c.durations);
    std::vector<std::string> written;
    for (dom::Node offset : part.Part().selectNodes(".//direction/offset")) written.push_back(offset.text());
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(part.Part().selectNodes(".//direction").length(), static_cast<int>(c.offsets.size()));
  }
}

// The host holds a mark's place in whole EDU: a mark under the second note
// of a quarter triplet is held at 682, that note's onset rounded down. An
// offset that names where a note of the measure starts, in a voice written
// before or after its direction, is that note's exact onset (two thirds of
// a quarter); one that names no note's start keeps its EDU.
TEST_F(Divisions, OffsetsAtANotesStartAreItsExactOnset) {
  const std::string triplet = NoteXml({682, "quarter", 0, 3, 2}) + NoteXml({683, "quarter", 0, 3, 2}) +
                              NoteXml({683, "quarter", 0, 3, 2});
  const std::string half = NoteXml({2048, "half"});
  auto direction = [](const char* offset) {
    return std::string("<direction><direction-type><words>a</words></direction-type><offset>") + offset +
           "</offset></direction>";
  };
  const std::string back = "<backup><duration>2048</duration></backup>";
  struct Case {
    const char* name;
    std::string measure;
    const char* divisions;
    const char* offset;
  };
  const Case cases[] = {
      // (The reduction with an offset: 1024 / 128 x 3 divisions.)
      {"the note in a later voice", direction("682") + half + back + triplet, "24", "16"},
      {"the note in an earlier voice", triplet + back + half + direction("-1366"), "24", "-32"},
      {"no note starts there", direction("682") + half, "1024", "682"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load({}, c.measure);
    exporting::ConvertDurations(part);
    EXPECT_EQ(Divs(), c.divisions);
    EXPECT_EQ(part.Part().selectSingleNode(".//direction/offset").text(), c.offset);
    EXPECT_EQ(testing_support::durationsScaledError(before, part.Part()), "");
  }
}

// A backup or forward is the exact distance between the times it joins: a
// backup over one note of a triplet goes back a third of a quarter, not the
// 341 EDU written, and the backup to the measure's start after a voice
// that ends inside the triplet goes back to exactly 0.
TEST_F(Divisions, BackupsAndForwardsJoinExactTimes) {
  Load({{1024, "quarter"}, {341, "eighth", 0, 3, 2}},
       "<backup><duration>341</duration></backup><forward><duration>341</duration></forward>"
       "<backup><duration>1365</duration></backup>");
  exporting::ConvertDurations(part);
  EXPECT_EQ(Divs(), "6");
  EXPECT_EQ(Durations(), (std::vector<std::string>{"6", "2", "2", "2", "8"}));
}

// Where no 32-bit divisions express every duration (eighths in tuplets of
// the primes 3 to 29, whose product a quarter would have to hold), the part
// keeps 1024 as the host holds it, and the log names the part.
TEST_F(Divisions, APartNoDivisionsExpressKeeps1024) {
  std::vector<N> notes;
  std::vector<std::string> held;
  for (const auto& [actual, edu] : {std::pair{3, 341}, {5, 205}, {7, 146}, {11, 93}, {13, 79}, {17, 60}, {19, 54},
                                   {23, 45}, {29, 35}}) {
    notes.push_back({edu, "eighth", 0, actual, 2});
    held.push_back(std::to_string(edu));
  }
  Load(notes);
  part.Number(2);
  exporting::ConvertDurations(part);
  EXPECT_EQ(Divs(), "1024");
  EXPECT_EQ(Durations(), held);
  EXPECT_EQ(log, (std::vector<std::string>{"Part 2: no divisions of 32 bits express every duration exactly: the part "
                                           "keeps 1024 divisions a quarter, its tuplet notes rounded to them"}));
}

TEST_F(Divisions, RewritesWhatTheQueriesSelectAndNothingElse) {
  // The conversion finds its elements in one walk; what it rewrites must be
  // what these queries select: durations at any depth inside a measure,
  // every sound with divisions, the offsets of directions.
  const std::string x =
      "<score-partwise><part id=\"P1\"><sound divisions=\"1024\"/><duration>512</duration>"
      "<print><duration>512</duration><offset>512</offset></print>"
      "<measure><attributes><divisions>1024</divisions></attributes>"
      "<note><duration>1024</duration><type>quarter</type></note>"
      "<note><duration>512</duration><type>eighth</type></note>"
      "<figured-bass><figure/><duration>1024</duration></figured-bass>"
      "<direction><direction-type><words>a</words></direction-type><offset>512</offset>"
      "<sound divisions=\"1024\"/></direction>"
      "<harmony><offset>512</offset></harmony><backup><duration>1536</duration></backup></measure>"
      "<measure><note><duration>2048</duration><type>half</type></note></measure></part></score-partwise>";
  ASSERT_TRUE(doc.loadXML(x));
  part.Part(doc.documentElement().selectSingleNode("part"));
  const dom::NodeList inside = part.Part().selectNodes("measure//duration");
  const dom::NodeList outside = part.Part().selectNodes("duration | *[not(self::measure)]//duration");
  const dom::NodeList sounds = part.Part().selectNodes(".//sound[@divisions]");
  const dom::NodeList offsets = part.Part().selectNodes(".//direction/offset");
  const dom::NodeList otherOffsets = part.Part().selectNodes(".//offset[not(parent::direction)]");
  exporting::ConvertDurations(part);
  // Shortest 512 with an offset to place: eighths of a quarter.
  EXPECT_EQ(Divs(), "8");
  std::vector<std::string> texts;
  for (dom::Node d : inside) texts.push_back(d.text());
  EXPECT_EQ(texts, (std::vector<std::string>{"8", "4", "8", "12", "16"}));
  for (dom::Node d : outside) EXPECT_EQ(d.text(), "512");
  ASSERT_EQ(offsets.length(), 1);
  EXPECT_EQ(offsets.item(0).text(), "4");
  ASSERT_EQ(otherOffsets.length(), 2);
  for (dom::Node o : otherOffsets) EXPECT_EQ(o.text(), "512");
  // A sound with divisions is replaced by a copy: the new ones are read.
  ASSERT_EQ(sounds.length(), 2);
  for (dom::Node s : part.Part().selectNodes(".//sound")) EXPECT_EQ(s.getAttribute("divisions").value_or(""), "8");
}

TEST_F(Divisions, MalformedTupletFails) {
  Load({{256, "16th"}});
  dom::Node note = part.Part().selectSingleNode("measure/note");
  dom::Node tm = doc.createElement("time-modification");
  note.appendChild(tm);
  tm.appendChild(doc.createElement("normal-notes")).setText("2");
  EXPECT_EQ(static_cast<std::uint32_t>(testing_support::errorOf([&] { exporting::ConvertDurations(part); })),
            0x80040458u);
}

// The tie stops the written notes keep, over measures written in the test:
// each note is noted as the entry writer notes it, and each measure settled
// at its end.
class TieStops : public ::testing::Test {
 protected:
  void SetUp() override { ResetErrorsForTesting(); }
  // A note written: its step (octave 4), staff (0: a part of one staff),
  // time in the measure, ties ("s" start, "p" stop, "ps" both) and whether
  // it is a grace note.
  struct W {
    char step;
    std::int16_t staff;
    std::int32_t time;
    std::string ties;
    bool grace = false;
  };
  // The notes that keep a stop, by their place among all notes written
  // (from 1), each after a blank.
  std::string KeptStops(const std::vector<std::vector<W>>& measures) {
    dom::Document doc = dom::Document::create();
    EXPECT_TRUE(doc.loadXML("<part/>"));
    exporting::Run run{exporting::Settings{}};
    std::vector<dom::Node> notes;
    for (const std::vector<W>& measure : measures) {
      dom::Node m = doc.documentElement().appendChild(doc.createElement("measure"));
      for (const W& w : measure) {
        dom::Node note = m.appendChild(doc.createElement("note"));
        dom::Node pitch = note.appendChild(doc.createElement("pitch"));
        pitch.appendChild(doc.createElement("step")).setText(std::string(1, w.step));
        pitch.appendChild(doc.createElement("octave")).setText("4");
        const bool start = w.ties.find('s') != std::string::npos;
        const bool stop = w.ties.find('p') != std::string::npos;
        dom::Node notations = doc.createElement("notations");
        for (const auto& [on, type] : {std::pair{stop, "stop"}, std::pair{start, "start"}}) {
          if (!on) continue;
          note.appendChild(doc.createElement("tie")).setAttribute("type", type);
          notations.appendChild(doc.createElement("tied")).setAttribute("type", type);
        }
        if (notations.firstChild()) note.appendChild(notations);
        exporting::NoteTie(run, note, w.staff, w.time, w.grace, start, stop);
        notes.push_back(note);
      }
      exporting::SettleTies(run);
    }
    std::string kept;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const bool tie = bool(notes[i].selectSingleNode("tie[@type='stop']"));
      const bool tied = bool(notes[i].selectSingleNode("notations/tied[@type='stop']"));
      EXPECT_EQ(tie, tied) << "note " << i + 1;
      // A stop taken back leaves no empty notations.
      if (dom::Node n = notes[i].selectSingleNode("notations")) {
        EXPECT_TRUE(n.firstChild()) << "note " << i + 1;
      }
      if (tie) kept += " " + std::to_string(i + 1);
    }
    return kept;
  }
};

// A stop stays where a start of its pitch comes before it in time, in its
// measure or the one before, that no other stop has taken, whatever voice
// (and so written order) holds either: on its own staff, else on another.
TEST_F(TieStops, AStopKeepsTheStartBeforeItInTime) {
  struct Case {
    const char* name;
    std::vector<std::vector<W>> measures;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"same measure", {{{'C', 0, 0, "s"}, {'D', 0, 1, ""}, {'C', 0, 2, "p"}}}, " 3"},
      {"previous measure", {{{'C', 0, 2, "s"}}, {{'C', 0, 0, "p"}}}, " 2"},
      {"two measures back", {{{'C', 0, 2, "s"}}, {{'D', 0, 0, ""}}, {{'C', 0, 0, "p"}}}, ""},
      {"a chain of ties", {{{'C', 0, 0, "s"}, {'C', 0, 1, "ps"}, {'C', 0, 2, "p"}}}, " 2 3"},
      {"a second stop of one start", {{{'C', 0, 0, "s"}, {'C', 0, 1, "p"}, {'C', 0, 2, "p"}}}, " 2"},
      // Voice 1 ties into voice 2 and then into the next measure; voice 2,
      // written after voice 1, holds the first stop.
      {"a tie into another voice, then one into the next measure",
       {{{'A', 0, 0, "s"}, {'C', 0, 1, ""}, {'A', 0, 2, "s"}, {'A', 0, 1, "p"}}, {{'A', 0, 0, "p"}}},
       " 4 5"},
      {"the start in a voice written later", {{{'C', 0, 2, "p"}, {'C', 0, 0, "s"}}}, " 1"},
      {"a start later in time", {{{'C', 0, 1, "p"}, {'C', 0, 2, "s"}}}, ""},
      {"a note starting together with the stop", {{{'C', 0, 1, "s"}, {'C', 0, 1, "p"}}}, ""},
      {"a grace note into its note", {{{'C', 0, 1, "s", true}, {'C', 0, 1, "p"}}}, " 2"},
      {"this staff's start", {{{'C', 1, 0, "s"}, {'C', 2, 0, "s"}, {'C', 1, 1, "p"}, {'C', 2, 1, "p"}}}, " 3 4"},
      // Where its own staff has no start, one of another staff: a tie from
      // one hand into the other, in the measure or over the barline.
      {"another staff's start", {{{'C', 2, 0, "s"}, {'C', 1, 1, "p"}}}, " 2"},
      {"another staff's start the measure before", {{{'C', 1, 2, "s"}}, {{'C', 2, 0, "p"}}}, " 2"},
      {"another staff's start later in time", {{{'C', 1, 1, "p"}, {'C', 2, 2, "s"}}}, ""},
      {"another staff's start two measures back", {{{'C', 1, 2, "s"}}, {{'D', 1, 0, ""}}, {{'C', 2, 0, "p"}}}, ""},
      // Both hands tie a unison, the lower one on over the barline.
      {"unisons of both hands",
       {{{'C', 1, 0, "s"}, {'C', 2, 0, "s"}, {'C', 1, 2, "p"}, {'C', 2, 2, "ps"}}, {{'C', 2, 0, "p"}}},
       " 3 4 5"},
      // A tie into the other staff and one back, crossing: each stop takes
      // the other staff's start, the only one open before it.
      {"ties crossing between the staves",
       {{{'C', 1, 0, "s"}, {'C', 2, 1, "p"}, {'C', 2, 2, "s"}, {'C', 1, 3, "p"}}},
       " 2 4"},
      {"another pitch", {{{'D', 0, 0, "s"}, {'C', 0, 1, "p"}}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeptStops(c.measures), c.kept);
  }
}

}  // namespace
}  // namespace trelmont::test

namespace trelmont::test {
namespace {

// A note's pitch from its displacement from the tonic and its alteration
// against the key signature; its accidental from the pitch's alter.
class NoteElements : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    run.ScoreDocument = dom::Document::create();
    run.FinaleVersion = 2000;
  }
  void TearDown() override { ResetErrorsForTesting(); }
  void KeyOf(int fifths) {
    dom::Node key = run.Score().createElement("key");
    key.appendChild(run.Score().createElement("fifths")).setText(std::to_string(fifths));
    key.appendChild(run.Score().createElement("mode")).setText("major");
    part.Key(key);
  }
  exporting::Run run{exporting::Settings{}};
  XmlPart part;
};

TEST_F(NoteElements, PitchFromTheTonic) {
  struct Case {
    int fifths;
    std::int16_t displacement, alteration;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, 0, "<pitch><step>C</step><octave>4</octave></pitch>"},
      {0, 7, 0, "<pitch><step>C</step><octave>5</octave></pitch>"},
      {0, -8, 0, "<pitch><step>B</step><octave>2</octave></pitch>"},
      // F major flats B; a further flat makes it a double flat.
      {-1, 3, -1, "<pitch><step>B</step><alter>-2</alter><octave>4</octave></pitch>"},
      {-1, 3, 1, "<pitch><step>B</step><octave>4</octave></pitch>"},
      {2, 0, 0, "<pitch><step>D</step><octave>4</octave></pitch>"},
      {2, 6, 0, "<pitch><step>C</step><alter>1</alter><octave>5</octave></pitch>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fifths) + "/" + std::to_string(c.displacement));
    KeyOf(c.fifths);
    EXPECT_EQ(exporting::CreatePitch(run, c.displacement, c.alteration, part).xml(), c.expected);
  }
}

TEST_F(NoteElements, AccidentalsByAlter) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {-2, "flat-flat"}, {-1, "flat"}, {0, "natural"}, {1, "sharp"}, {2, "double-sharp"}, {3, ""}, {-3, ""}};
  for (const auto& [alter, expected] : cases) {
    SCOPED_TRACE(alter);
    bool quarterTone = true;
    dom::Node accidental = exporting::CreateAccidental(run, alter, 1, 1, "Maestro", quarterTone);
    EXPECT_EQ(accidental ? accidental.text() : "", expected);
    // Left as it was when nothing is written.
    EXPECT_EQ(quarterTone, *expected == 0);
  }
}

}  // namespace
}  // namespace trelmont::test
