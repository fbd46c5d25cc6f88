// Directions that an import once lost on the way back out: each is imported
// inside a plain one-part score, exported again, and the written score must
// hold the direction (or what the host keeps of it, with a log line).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dom/dom.hpp"
#include "import/import_fixture.hpp"

namespace trelmont {
namespace {

class KeptDirections : public test::ImportTest {
 public:
  // A part of `measures` measures of one whole note each; `extra[m]` goes
  // before the note of measure m + 1.
  static std::string Score(const std::vector<std::string>& extra) { return Parts({extra}); }
  // The same with a part for each list of measures, P1, P2, ...
  static std::string Parts(const std::vector<std::vector<std::string>>& parts) {
    std::string list, body;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const std::string id = "P" + std::to_string(p + 1);
      list += test::ScorePart(id);
      body += "<part id=\"" + id + "\">";
      const std::vector<std::string>& extra = parts[p];
      for (std::size_t m = 0; m < extra.size(); ++m) {
        body += "<measure number=\"" + std::to_string(m + 1) + "\">";
        if (m == 0)
          body += "<attributes><divisions>1</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
                  "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
        body += extra[m] +
                "<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><voice>1</voice>"
                "<type>whole</type></note></measure>";
      }
      body += "</part>\n";
    }
    return test::Partwise("", list, body);
  }
  // Each tempo of a written score in document order, as "part/measure:tempo".
  static std::vector<std::string> Tempos(const dom::Document& score) {
    std::vector<std::string> tempos;
    for (const dom::Node& sound : score.selectNodes("//sound[@tempo]"))
      tempos.push_back(sound.selectSingleNode("ancestor::part/@id").text() + "/" +
                       sound.selectSingleNode("ancestor::measure/@number").text() + ":" +
                       sound.getAttribute("tempo").value_or(""));
    return tempos;
  }
  // The document's lines of a record kind.
  std::vector<std::string> Records(const std::string& kind) const {
    std::vector<std::string> out;
    std::istringstream in(documentFile());
    for (std::string line; std::getline(in, line);)
      if (line.rfind(kind + " ", 0) == 0) out.push_back(line);
    return out;
  }
  // A score read without validation, as one without a DOCTYPE is.
  static std::string WithoutDocType(std::string score) {
    const std::size_t start = score.find("<!DOCTYPE");
    if (start != std::string::npos) score.erase(start, score.find('>', start) + 1 - start);
    return score;
  }
  // The document's pedal signs, "measure:EDU:Ped." and "measure:EDU:*"
  // (any other expression by its number), in the order of the music: by
  // measure, then place, then as written.
  std::vector<std::string> PedalSigns() const {
    const importing::Run& run = *last->LastRun();
    const auto pedalStart = run.Definitions.ExpressionNames.Find("pedal-start");
    const auto pedalStop = run.Definitions.ExpressionNames.Find("pedal-stop");
    struct Sign {
      int measure, place;
      std::string text;
    };
    std::vector<Sign> signs;
    for (const std::string& line : Records("ScoreExpression")) {
      std::istringstream fields(line);
      std::string record, measure, incidence, field, number, place = "0";
      fields >> record >> measure >> incidence;
      while (fields >> field) {
        if (field.rfind("Dynumber=", 0) == 0) number = field.substr(9);
        if (field.rfind("Posadd=", 0) == 0) place = field.substr(7);
      }
      const std::string sign = pedalStart && number == std::to_string(*pedalStart)  ? "Ped."
                               : pedalStop && number == std::to_string(*pedalStop) ? "*"
                                                                                     : "expression " + number;
      signs.push_back({std::stoi(measure), std::stoi(place), measure + ":" + place + ":" + sign});
    }
    std::stable_sort(signs.begin(), signs.end(), [](const Sign& a, const Sign& b) {
      return std::tie(a.measure, a.place) < std::tie(b.measure, b.place);
    });
    std::vector<std::string> out;
    for (const Sign& sign : signs) out.push_back(sign.text);
    return out;
  }
  static std::string Direction(const std::string& types, const std::string& sound = "") {
    return "<direction placement=\"above\"><direction-type>" + types + "</direction-type>" + sound + "</direction>";
  }
  // Imports `score` and exports it again; the written score.
  std::optional<dom::Document> roundTrip(const std::string& score) {
    const Outcome o = load(score);
    if (o.error) ADD_FAILURE() << o.error->description() << "\n" << test::LogText(log);
    if (o.error || !o.answer) return std::nullopt;
    return exportAgain();
  }
};

// A jump names its target by the target's sound: whatever the target shows
// (a sign, a rehearsal mark, words), the written score holds a target of
// the kind and number that the jump names.
TEST_F(KeptDirections, EveryJumpFindsTheTargetItNames) {
  struct Case {
    const char* name;
    std::string target;  // the direction-type content of the target
    const char* kind;    // segno or coda
    const char* jump;    // the jump's sound attribute
    const char* shows;   // the element the target shows when written back
  };
  const Case cases[] = {
      {"segno on a rehearsal mark", "<rehearsal>A</rehearsal>", "segno", "dalsegno", "rehearsal"},
      {"segno on words", "<words>Verse</words>", "segno", "dalsegno", "words"},
      {"coda on words", "<words>Coda</words>", "coda", "tocoda", "words"},
      {"segno sign", "<segno/>", "segno", "dalsegno", "segno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string target = Direction(c.target, std::string("<sound ") + c.kind + "=\"S\"/>");
    const std::string jump = Direction("<words>Jump</words>", std::string("<sound ") + c.jump + "=\"S\"/>");
    const std::optional<dom::Document> back = roundTrip(Score({"", target, "", jump}));
    ASSERT_TRUE(back);
    const dom::Node named = back->selectSingleNode(std::string("//sound/@") + c.jump);
    ASSERT_TRUE(named) << "the jump is gone";
    const dom::NodeList targets =
        back->selectNodes(std::string("//sound[@") + c.kind + "='" + named.text() + "']");
    ASSERT_EQ(targets.length(), 1) << "no " << c.kind << " \"" << named.text() << "\" for the jump";
    EXPECT_EQ(targets.item(0).selectSingleNode("ancestor::measure/@number").text(), "2");
    // The target still shows what it showed.
    const dom::Node shown = targets.item(0).selectSingleNode("../direction-type/*");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown.nodeName(), c.shows);
  }
}

// A dynamic the music font has no sign for is kept as its text, which the
// export writes back as words; the log names each, and a sign the music
// font has stays a dynamic.
TEST_F(KeptDirections, DynamicsWithoutASignComeBackAsTheirText) {
  const std::string sfzp = "<dynamics><other-dynamics>sfzp</other-dynamics></dynamics>";
  const std::string score = Score({
      Direction(sfzp),
      Direction("<dynamics><other-dynamics>rfzz</other-dynamics></dynamics>") + Direction(sfzp),
      Direction("<dynamics><p/><other-dynamics> sub.</other-dynamics></dynamics>"),
      Direction("<dynamics><other-dynamics>mf</other-dynamics></dynamics>"),
      // Not the forte its first letter has a sign for.
      Direction("<dynamics><other-dynamics>f-p</other-dynamics></dynamics>"),
  });
  const std::optional<dom::Document> back = roundTrip(score);
  ASSERT_TRUE(back);
  const std::vector<std::vector<std::string>> expected = {{"sfzp"}, {"rfzz", "sfzp"}, {"p sub."}, {}, {"f-p"}};
  const dom::NodeList measures = back->selectNodes("//part/measure");
  ASSERT_EQ(measures.length(), 5);
  for (long m = 0; m < 5; ++m) {
    SCOPED_TRACE("measure " + std::to_string(m + 1));
    std::vector<std::string> words;
    for (const dom::Node& w : measures.item(m).selectNodes("direction/direction-type/words")) words.push_back(w.text());
    EXPECT_EQ(words, expected[static_cast<std::size_t>(m)]);
  }
  EXPECT_TRUE(measures.item(3).selectSingleNode("direction/direction-type/dynamics/mf"));
  for (const char* held : {"sfzp", "rfzz", "p sub."}) {
    EXPECT_TRUE(test::LogNames(log, {"Part 1", std::string("\"") + held + "\"", "kept as text"}))
        << held << "\n" << test::LogText(log);
  }
}

// A text longer than the host holds keeps what the host holds, cut between
// characters, and the log says so; the score imports and exports.
TEST_F(KeptDirections, ALongTextIsCutToWhatTheHostHolds) {
  auto repeated = [](const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  struct Case {
    const char* name;
    std::string element;
    std::string piece;  // the text is 40,000 of it
  };
  // "é" is one byte in the code page and two in UTF-8: a cut by UTF-8 bytes
  // would fall inside a character.
  const Case cases[] = {{"words", "words", "a"}, {"words of accented letters", "words", "\u00E9"},
                        {"rehearsal mark", "rehearsal", "\u00E9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string text = repeated(c.piece, 40000);
    const std::optional<dom::Document> back =
        roundTrip(Score({"", Direction("<" + c.element + ">" + text + "</" + c.element + ">")}));
    ASSERT_TRUE(back);
    const dom::Node written = back->selectSingleNode("//measure[2]/direction/direction-type/" + c.element);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written.text() == repeated(c.piece, 32767)) << "the text written back has " << written.text().size()
                                                           << " bytes";
    EXPECT_TRUE(test::LogNames(log, {"Part 1, measure 2", "the " + c.element + " text", "after its first 32767"}))
        << test::LogText(log);
  }
}

// A measure's directive (the "D:" of a MuseData "$" record, a score's own
// `directive`) comes back as words above the staff, where its attributes
// stand: in the first measure and a later one, at a measure's start and
// after its first note, in its style and with its accented letters; one
// numbered for a staff ("D2:") over that staff. The log has nothing to say
// of it.
TEST_F(KeptDirections, DirectivesComeBackAsWordsAboveTheStaff) {
  struct Case {
    const char* file;
    std::int32_t type;
    // measure "/" notes of its staff before it ":" its words, "(italic)"
    // when so, "@" and its staff when not the first
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"directives_in_attribute_records.md", 1, {"1/0:Allegretto  grazioso", "3/0:Trio", "3/1:Pi\u00F9 mosso"}},
      {"directives_in_attributes.xml", 0, {"1/0:Andante", "2/0:dolce(italic)", "3/1:a tempo"}},
      {"directive_over_the_second_staff.md", 1, {"1/0:sempre legato@2", "2/0:dolce"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    log.clear();
    FromXml importer(std::make_unique<importing::Steps>(), test::FixedToday);
    importer.FileName(test::kImportData + "/" + c.file);
    importer.FileType(c.type);
    importer.SystemIdentifier(testing_support::kDtdDir);
    const Outcome o = run(importer);
    ASSERT_FALSE(o.error) << o.error->description();
    const std::optional<dom::Document> back = exportAgain();
    ASSERT_TRUE(back);
    std::vector<std::string> words;
    for (const dom::Node& measure : back->selectNodes("//part/measure")) {
      int notes = 0;  // of its staff: a backup goes back to another's
      for (const dom::Node& n : measure.selectNodes("*")) {
        if (n.nodeName() == "note") ++notes;
        if (n.nodeName() == "backup") notes = 0;
        const dom::Node w = n.selectSingleNode("self::direction/direction-type/words");
        if (!w) continue;
        EXPECT_EQ(n.getAttribute("placement").value_or(""), "above") << w.text();
        const dom::Node staff = n.selectSingleNode("self::direction/staff");
        words.push_back(measure.getAttribute("number").value_or("") + "/" + std::to_string(notes) + ":" + w.text() +
                        (w.getAttribute("font-style") == std::optional<std::string>("italic") ? "(italic)" : "") +
                        (staff && staff.text() != "1" ? "@" + staff.text() : ""));
      }
    }
    EXPECT_EQ(words, c.words);
    // Only the MuseData header's work title and numbers are named.
    for (const std::string& line : log) EXPECT_EQ(line.find("Part "), std::string::npos) << line;
  }
}

// A directive numbered for a staff the part lacks stands over the
// attributes' own staff, and the log names it; a number that is no number
// the same.
TEST_F(KeptDirections, ADirectiveForAStaffThePartLacksStandsOverItsOwn) {
  for (const std::string number : {"3", "x"}) {
    SCOPED_TRACE(number);
    log.clear();
    const std::optional<dom::Document> back =
        roundTrip(Score({"<attributes><directive number=\"" + number + "\">poco rit.</directive></attributes>"}));
    ASSERT_TRUE(back);
    const dom::Node words = back->selectSingleNode("//measure[@number='1']/direction/direction-type/words");
    ASSERT_TRUE(words);
    EXPECT_EQ(words.text(), "poco rit.");
    EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1: the part has no staff " + number +
                                            ": the directive numbered for it stands over staff 1"});
  }
}

// A metronome mark without a number, as other programs write a tempo mark
// that shows its note amid words ("Tempo (♩ ca. 80)"), comes back as it
// shows: one direction holding its words and its note in their order and
// its one sound, with no number and no bare sound (which readers show as a
// "♩ = 80"); a mark alone comes back as its note alone. A host before 2004
// holds one font an expression: each mark comes back in a direction of its
// own, in their order, and the log says so.
TEST_F(KeptDirections, TempoMarksWithoutANumberShowTheirNoteAmidTheirWords) {
  const std::string tempo =
      "<direction placement=\"above\"><direction-type><words font-weight=\"bold\">Tempo (</words></direction-type>"
      "<direction-type><metronome parentheses=\"no\"><beat-unit>quarter</beat-unit><per-minute></per-minute>"
      "</metronome></direction-type><direction-type><words font-weight=\"bold\"> ca. 80)</words></direction-type>"
      "<sound tempo=\"80\"/></direction>";
  const std::string alone =
      Direction("<metronome><beat-unit>half</beat-unit><beat-unit-dot/><per-minute/></metronome>",
                "<sound tempo=\"40\"/>");
  // A measure's directions, "|" before each, as their direction types and
  // sound; a bare sound as "| sound".
  auto shown = [](const dom::Node& measure) {
    std::string text;
    for (const dom::Node& n : measure.selectNodes("direction | sound")) {
      text += n.nodeName() == "sound" ? "| sound " : "| ";
      for (const dom::Node& type : n.selectNodes("direction-type/*")) {
        text += type.nodeName() + "(";
        if (type.nodeName() == "metronome")
          for (const dom::Node& c : type.selectNodes("*")) text += " " + c.nodeName() + ":" + c.text();
        else
          text += type.text();
        text += ") ";
      }
      if (const dom::Node bpm = n.selectSingleNode("descendant-or-self::sound/@tempo")) text += bpm.text() + " ";
    }
    return text;
  };
  struct Case {
    std::int32_t version;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {2004, "| words(Tempo () metronome( beat-unit:quarter per-minute:) words( ca. 80)) 80 ",
       "| metronome( beat-unit:half beat-unit-dot: per-minute:) 40 "},
      {2003,
       "| words(Tempo () 80 | metronome( beat-unit:quarter per-minute:) 80 | words( ca. 80)) 80 ",
       "| metronome( beat-unit:half beat-unit-dot: per-minute:) 40 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TearDown();
    SetUp();
    doc.setVersion(c.version);
    const std::optional<dom::Document> back = roundTrip(Score({tempo, alone}));
    ASSERT_TRUE(back);
    const dom::NodeList measures = back->selectNodes("//part/measure");
    ASSERT_EQ(measures.length(), 2);
    EXPECT_EQ(shown(measures.item(0)), c.first);
    EXPECT_EQ(shown(measures.item(1)), c.second);
    EXPECT_EQ(test::LogNames(log, {"Part 1", "metronome mark without a number", "one font"}), c.version < 2004)
        << test::LogText(log);
  }
}

// Sibelius writes a tempo mark as a metronome mark alone, without the sound
// that gives its tempo. Each mark plays the tempo it shows: in the host as
// the beat it names (a dotted quarter at 140), in the score written back in
// quarters a minute (210), with no default tempo beside it in any part; a
// later change plays its own, and a metric modulation keeps its dot on its
// second unit and plays none.
TEST_F(KeptDirections, TempoMarksWithoutASoundPlayTheTempoTheyShow) {
  const std::optional<dom::Document> back =
      roundTrip(fileText(test::kImportData + "/other_programs/tempo_marks_without_a_sound.xml"));
  ASSERT_TRUE(back);
  EXPECT_EQ(Tempos(*back), (std::vector<std::string>{"P1/1:210", "P1/3:150"}));
  // Beside its mark.
  for (const char* measure : {"1", "3"})
    EXPECT_TRUE(back->selectSingleNode(std::string("//part[@id='P1']/measure[@number='") + measure +
                                       "']/direction[direction-type/metronome]/sound[@tempo]"))
        << measure;
  std::string modulation;
  for (const dom::Node& n : back->selectNodes("//part[@id='P1']/measure[@number='5']/direction/direction-type/metronome/*"))
    modulation += " " + n.nodeName() + ":" + n.text();
  EXPECT_EQ(modulation, " beat-unit:quarter beat-unit:quarter beat-unit-dot:");
  // The host plays each mark's beat.
  std::size_t beats = 0;
  for (const std::string& line : Records("TextExpression")) {
    if (line.find("Value=140 Auxdata1=1536") != std::string::npos) ++beats;
    if (line.find("Value=100 Auxdata1=1536") != std::string::npos) ++beats;
  }
  EXPECT_EQ(beats, 2u) << documentFile();
  EXPECT_TRUE(log.empty()) << test::LogText(log);
}

// How a metronome mark's tempo plays beside other tempos: the same mark in
// several parts is one definition and plays in each; a sound's tempo
// beside the mark wins, and the same mark with another sound is a
// definition of its own; a score written back with a tempo mark anywhere
// gets no default tempo beside it; a mark without a number, a
// metric modulation and a number the host cannot play give none, the last
// with a log line, and a range plays at its first number, with one.
TEST_F(KeptDirections, AMetronomeMarkPlaysItsTempoAmongOthers) {
  auto mark = [](const std::string& perMinute, const std::string& sound = "") {
    return Direction("<metronome><beat-unit>half</beat-unit><per-minute>" + perMinute + "</per-minute></metronome>",
                     sound);
  };
  const std::string modulation =
      Direction("<metronome><beat-unit>half</beat-unit><beat-unit>quarter</beat-unit><beat-unit-dot/></metronome>");
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> parts;
    std::vector<std::string> tempos;  // of the score written back
    std::size_t definitions;          // text expressions made
    std::vector<std::string> logged;  // words of the log line, none when empty
  };
  const Case cases[] = {
      {"the same mark in two parts", {{mark("60"), ""}, {mark("60"), ""}}, {"P1/1:120", "P2/1:120"}, 1, {}},
      {"a sound's tempo beside the mark, then the mark alone",
       {{mark("60", "<sound tempo=\"100\"/>"), mark("60")}},
       {"P1/1:100", "P1/2:120"},
       2,
       {}},
      {"a first mark after the start", {{"", mark("60")}, {"", ""}}, {"P1/2:120"}, 1, {}},
      {"a mark without a number, then a modulation", {{mark(""), modulation}}, {"P1/1:96"}, 2, {}},
      {"a number the host cannot play", {{mark("allegro")}}, {"P1/1:96"}, 1,
       {"Skipped tempo of metronome in part 1, measure 1", "\"allegro\" is no count of beats a minute"}},
      {"a range", {{mark("60-66")}}, {"P1/1:120"}, 1, {"Part 1, measure 1", "range 60-66 plays at its first number"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::optional<dom::Document> back = roundTrip(Parts(c.parts));
    ASSERT_TRUE(back);
    std::vector<std::string> tempos = Tempos(*back);
    EXPECT_EQ(tempos, c.tempos);
    EXPECT_EQ(Records("TextExpression").size(), c.definitions) << documentFile();
    if (c.logged.empty()) {
      EXPECT_TRUE(log.empty()) << test::LogText(log);
    } else {
      EXPECT_TRUE(test::LogNames(log, c.logged)) << test::LogText(log);
    }
  }
}

// A metronome mark written as notes, in a score read without validation,
// is held as the host holds the same mark written with beat units where it
// can: one plain or dotted note a side of "equals" (♩ = ♪) is that metric
// modulation, shown, keyed and played as it is and written back with beat
// units, and a note alone is the note without a number. One it cannot show
// is left out with a warning naming its part and measure, its direction's
// words and sound kept; one it shows without its arrows, or without the
// beam of a note alone on its side, is named in a notice.
TEST_F(KeptDirections, MetronomeMarksWrittenAsNotes) {
  auto note = [](const std::string& type, int dots = 0, const std::string& more = "") {
    std::string text = "<metronome-note><metronome-type>" + type + "</metronome-type>";
    for (int d = 0; d < dots; ++d) text += "<metronome-dot/>";
    return text + more + "</metronome-note>";
  };
  const std::string equals = "<metronome-relation>equals</metronome-relation>";
  const std::string tuplet =
      "<metronome-tuplet type=\"start\"><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
      "</metronome-tuplet>";
  struct Case {
    const char* name;
    std::string metronome;  // its children
    const char* back;       // the written metronome's children, "" for none
    const char* logged;     // words of the one log line, "" for none
    LogKind kind;
  };
  const Case cases[] = {
      {"a quarter for an eighth", note("quarter") + equals + note("eighth"), " beat-unit:quarter beat-unit:eighth",
       "", LogKind::Notice},
      {"a dotted quarter for a quarter", note("quarter", 1) + equals + note("quarter"),
       " beat-unit:quarter beat-unit-dot: beat-unit:quarter", "", LogKind::Notice},
      {"an eighth for a double-dotted eighth", note("eighth") + equals + note("eighth", 2),
       " beat-unit:eighth beat-unit:eighth beat-unit-dot: beat-unit-dot:", "", LogKind::Notice},
      {"a note alone", note("half", 1), " beat-unit:half beat-unit-dot: per-minute:", "", LogKind::Notice},
      {"arrows, and a beam of a note alone",
       "<metronome-arrows/>" + note("quarter") + equals +
           note("eighth", 0, "<metronome-beam number=\"1\">forward hook</metronome-beam>"),
       " beat-unit:quarter beat-unit:eighth",
       "Part 1, measure 1: the metronome mark is held without its arrows and the beam of a note alone on its side",
       LogKind::Notice},
      {"two notes a side",
       note("eighth", 0, "<metronome-beam>begin</metronome-beam>") +
           note("eighth", 0, "<metronome-beam>end</metronome-beam>") + equals + note("quarter"),
       "", "more than one note a side", LogKind::Warning},
      {"a tuplet note", note("quarter") + equals + note("eighth", 0, tuplet), "", "a tuplet note", LogKind::Warning},
      {"another relation", note("quarter") + "<metronome-relation>approximately</metronome-relation>" +
                               note("eighth"),
       "", "the relation \"approximately\"", LogKind::Warning},
      {"a number beside the notes", note("quarter") + "<per-minute>100</per-minute>", "",
       "a per-minute beside its notes", LogKind::Warning},
      {"a side without a note", note("quarter") + equals, "", "a side without a note", LogKind::Warning},
      {"a value without a sign", note("32nd") + equals + note("quarter"), "",
       "no expression can be made for \"metronome-32nd-quarter-", LogKind::Warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    log.clear();
    const std::optional<dom::Document> back = roundTrip(WithoutDocType(
        Score({Direction("<words>Tempo</words></direction-type><direction-type><metronome>" + c.metronome +
                             "</metronome>",
                         "<sound tempo=\"90\"/>")})));
    ASSERT_TRUE(back);
    std::string written;
    for (const dom::Node& n : back->selectNodes("//metronome/*")) written += " " + n.nodeName() + ":" + n.text();
    EXPECT_EQ(written, c.back);
    // The rest of the direction stays: its words, and its tempo (beside
    // each mark the host holds of it).
    EXPECT_TRUE(back->selectSingleNode("//words[. = 'Tempo']"));
    const std::vector<std::string> tempos = Tempos(*back);
    EXPECT_FALSE(tempos.empty());
    for (const std::string& tempo : tempos) EXPECT_EQ(tempo, "P1/1:90");
    if (std::string(c.logged).empty()) {
      EXPECT_TRUE(log.empty()) << test::LogText(log);
      continue;
    }
    ASSERT_EQ(log.size(), 1u) << test::LogText(log);
    EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
    EXPECT_EQ(logKinds[log[0]], c.kind) << log[0];
    if (c.kind == LogKind::Warning) {
      EXPECT_TRUE(log[0].starts_with("Skipped metronome in part 1, measure 1: ")) << log[0];
    }
  }

  // The same modulation in both forms is one definition, shown "q = e",
  // and a mark left out alone keeps the tempo of its sound.
  TearDown();
  SetUp();
  log.clear();
  const std::optional<dom::Document> back = roundTrip(WithoutDocType(Score(
      {Direction("<metronome>" + note("quarter") + equals + note("eighth") + "</metronome>"),
       Direction("<metronome><beat-unit>quarter</beat-unit><beat-unit>eighth</beat-unit></metronome>"),
       Direction("<metronome>" + note("quarter") + equals + note("eighth", 0, tuplet) + "</metronome>",
                 "<sound tempo=\"72\"/>")})));
  ASSERT_TRUE(back);
  EXPECT_EQ(Records("TextExpression").size(), 2u) << documentFile();
  EXPECT_NE(documentFile().find("q = e"), std::string::npos);
  EXPECT_EQ(back->selectNodes("//metronome").length(), 2);
  EXPECT_EQ(Tempos(*back), std::vector<std::string>{"P1/3:72"});
}

// Marks of one time come back in the order the score gives them, whichever
// of them plays a tempo: MuseScore writes "Tempo I (♩ = 120)" as words, a
// metronome mark and words in one direction, and Sibelius a metronome mark
// without a sound before "rit.".
TEST_F(KeptDirections, MarksOfOneTimeKeepTheirOrder) {
  auto words = [](const std::string& text) { return "<direction-type><words>" + text + "</words></direction-type>"; };
  const std::string mark = "<direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>60</per-minute>"
                           "</metronome></direction-type>";
  auto direction = [](const std::string& types, const std::string& sound = "") {
    return "<direction placement=\"above\">" + types + sound + "</direction>";
  };
  const std::vector<std::string> measures = {
      direction(words("Tempo I") + words("(") + mark + words(")")),
      direction(mark + words("rit.")),
      direction(mark + words("a tempo"), "<sound tempo=\"60\"/>"),
      direction(words("Allegro") + mark, "<sound tempo=\"60\"/>"),
  };
  const std::vector<std::string> shown = {"Tempo I|(|60|)", "60|rit.", "60|a tempo", "Allegro|60"};
  const std::optional<dom::Document> back = roundTrip(Score(measures));
  ASSERT_TRUE(back);
  for (std::size_t m = 0; m < measures.size(); ++m) {
    std::string order;
    for (const dom::Node& n : back->selectNodes("//measure[@number='" + std::to_string(m + 1) +
                                                "']/direction/direction-type/*[self::words or self::metronome]"))
      order += (order.empty() ? "" : "|") +
               (n.nodeName() == "words" ? n.text() : n.selectSingleNode("per-minute").text());
    EXPECT_EQ(order, shown[m]) << "measure " << m + 1;
  }
  EXPECT_EQ(Tempos(*back), (std::vector<std::string>{"P1/1:60", "P1/2:60", "P1/3:60", "P1/3:60", "P1/4:60", "P1/4:60"}));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
}

// A written score's pedal marks, part by part ("|" before each part), each
// as its measure and type ("2:start").
std::string WrittenPedals(const dom::Document& score) {
  std::string pedals;
  for (const dom::Node& part : score.selectNodes("//part")) {
    pedals += "|";
    for (const dom::Node& pedal : part.selectNodes("measure/direction/direction-type/pedal"))
      pedals += " " + pedal.selectSingleNode("ancestor::measure/@number").text() + ":" +
                pedal.getAttribute("type").value_or("");
  }
  return pedals;
}

// A written score's pedal marks, part by part ("|" before each part), each
// as its measure, its time in quarters (its place in the note stream plus
// its offset) and its type ("2@1.5:start").
std::string WrittenPedalTimes(const dom::Document& score) {
  std::string pedals;
  for (const dom::Node& part : score.selectNodes("//part")) {
    pedals += "|";
    double divisions = 1;
    for (const dom::Node& measure : part.selectNodes("measure")) {
      double cursor = 0;
      for (const dom::Node& n : measure.children()) {
        if (n.nodeType() != dom::NodeType::Element) continue;
        const dom::Node duration = n.selectSingleNode("duration");
        const double length = duration ? std::stod(duration.text()) : 0;
        if (n.nodeName() == "attributes") {
          if (const dom::Node d = n.selectSingleNode("divisions")) divisions = std::stod(d.text());
        } else if (n.nodeName() == "backup") {
          cursor -= length;
        } else if (n.nodeName() == "forward" || (n.nodeName() == "note" && !n.selectSingleNode("chord"))) {
          cursor += length;
        } else if (n.nodeName() == "direction") {
          const dom::Node offset = n.selectSingleNode("offset");
          const double at = (cursor + (offset ? std::stod(offset.text()) : 0)) / divisions;
          std::ostringstream place;
          place << at;
          for (const dom::Node& pedal : n.selectNodes("direction-type/pedal"))
            pedals += " " + measure.getAttribute("number").value_or("") + "@" + place.str() + ":" +
                      pedal.getAttribute("type").value_or("");
        }
      }
    }
  }
  return pedals;
}

// What the host's pedal signs play, from its "Ped." and release signs
// ("measure:EDU:Ped." and "measure:EDU:*", in the order of the music): each
// stretch the pedal is down, "from-to" (an end of "..." for a pedal never
// released); a release with no pedal down, or a "Ped." while one is down,
// is a half alone, named as "alone ...".
std::vector<std::string> PedalPlays(const std::vector<std::string>& signs) {
  std::vector<std::string> plays;
  std::string down;
  for (const std::string& sign : signs) {
    const std::string at = sign.substr(0, sign.rfind(':'));
    if (sign.ends_with(":Ped.")) {
      if (!down.empty()) plays.push_back("alone Ped. " + down);
      down = at;
    } else if (sign.ends_with(":*")) {
      plays.push_back(down.empty() ? "alone * " + at : down + "-" + at);
      down.clear();
    }
  }
  if (!down.empty()) plays.push_back(down + "-...");
  return plays;
}

// The host shows a pedal as its "Ped." and release signs. A pedal whose
// start has none (a sostenuto pedal, left out where it starts) takes its
// stop with it, the stop paired with its start as a line of its number is,
// whatever else starts or stops beside it; a stop that closes no such
// pedal stays as it did. A pedal drawn as a line comes back as its signs,
// named once a part, a start and its stop one pedal line, at every measure
// a sign stands for one. A resume where the pedal is up begins a line, with
// the host's "Ped." there; a discontinue ends the pedal wherever it stands,
// with the host's release sign (named as a line where the score draws one,
// else as the host's release sign where the score shows none); a resume
// while the pedal is down, a discontinue while it is up and a change stay
// as they were. Up and down are the pedal's at the mark's time.
TEST_F(KeptDirections, APedalLeftOutTakesItsStopAndAPedalLineIsNamed) {
  const std::string sostenuto = Direction("<pedal type=\"sostenuto\"/>");
  const std::string start = Direction("<pedal type=\"start\"/>");
  const std::string stop = Direction("<pedal type=\"stop\"/>");
  const std::string lineStart = Direction("<pedal type=\"start\" line=\"yes\"/>");
  const std::string lineStop = Direction("<pedal type=\"stop\" line=\"yes\"/>");
  const std::string resume = Direction("<pedal type=\"resume\" line=\"yes\"/>");
  const std::string discontinue = Direction("<pedal type=\"discontinue\" line=\"yes\"/>");
  auto numbered = [](const std::string& type, const std::string& number) {
    return Direction("<pedal type=\"" + type + "\" number=\"" + number + "\"/>");
  };
  const std::string sostenutoSkipped =
      "Skipped pedal in part 1, measure 1: no expression can be made for \"pedal-sostenuto\"";
  const std::string stopSkipped = "Skipped pedal in part 1, measure 2: the stop of a sostenuto pedal is left out "
                                  "with its start";
  const std::string signs =
      " drawn as the host's pedal signs (its \"Ped.\" where a line begins, its release sign where one ends)";
  const std::string releaseShown =
      "Part 1, measure 2: a discontinue that ends a pedal shows the host's release sign, where the score shows none";
  // A mark at `offset` quarters into the measure.
  auto At = [](const std::string& types, int offset) {
    return "<direction placement=\"above\"><direction-type>" + types + "</direction-type><offset>" +
           std::to_string(offset) + "</offset></direction>";
  };
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> parts;
    const char* pedals;  // written back (`WrittenPedals`)
    std::vector<std::string> log;
  };
  const Case cases[] = {
      // What the import did before and does still.
      {"a damper pedal keeps its start and its stop", {{start, stop}}, "| 1:start 2:stop", {}},
      {"a stop that closes no pedal stays", {{stop, start + stop}}, "| 1:stop 2:start 2:stop", {}},
      {"a pedal drawn as signs says nothing",
       {{Direction("<pedal type=\"start\" line=\"no\" sign=\"yes\"/>"),
         Direction("<pedal type=\"stop\" line=\"no\" sign=\"yes\"/>")}},
       "| 1:start 2:stop",
       {}},
      // A sostenuto pedal's stop.
      {"a sostenuto pedal's stop goes with it", {{sostenuto, stop}}, "|", {sostenutoSkipped, stopSkipped}},
      {"a damper pedal starting where a sostenuto pedal stops, written first",
       {{sostenuto, start + stop, stop}},
       "| 2:start 3:stop",
       {sostenutoSkipped, stopSkipped}},
      {"a sostenuto pedal and a damper pedal apart by their numbers",
       {{numbered("sostenuto", "2") + numbered("start", "1"), numbered("stop", "2") + numbered("stop", "1")}},
       "| 1:start 2:stop",
       {sostenutoSkipped, stopSkipped}},
      {"a sostenuto pedal without a stop leaves the next part's stop alone",
       {{sostenuto, ""}, {"", stop}},
       "|| 2:stop",
       {sostenutoSkipped}},
      {"a stop left out whose sound plays a tempo keeps it",
       {{sostenuto, Direction("<pedal type=\"stop\"/>", "<sound tempo=\"90\"/>")}},
       "|",
       {sostenutoSkipped, stopSkipped}},
      // Pedal lines.
      {"a pedal line", {{lineStart, lineStop}}, "| 1:start 2:stop",
       {"Part 1, measure 1: the part's one pedal line is" + signs + "; measures 1 and 2"}},
      {"a stop of a line whose start is not drawn so, and a line without a stop",
       {{lineStop, start, lineStop, lineStart}},
       "| 1:stop 2:start 3:stop 4:start",
       {"Part 1, measure 1: the part's 3 pedal lines are" + signs + "; measures 1, 3 and 4"}},
      {"a sostenuto pedal drawn as a line, and its stop",
       {{Direction("<pedal type=\"sostenuto\" line=\"yes\"/>"), lineStop}},
       "|",
       {sostenutoSkipped, stopSkipped}},
      // Lines begun by a resume, ended by a discontinue.
      {"a line begun by a resume and ended by a stop",
       {{resume, "", lineStop}},
       "| 1:start 3:stop",
       {"Part 1, measure 1: the part's one pedal line is" + signs + "; measures 1 and 3"}},
      {"a resume and its stop in one measure", {{resume + lineStop}}, "| 1:start 1:stop",
       {"Part 1, measure 1: the part's one pedal line is" + signs}},
      {"a line begun by a resume without line=\"yes\"", {{Direction("<pedal type=\"resume\"/>"), stop}},
       "| 1:start 2:stop", {"Part 1, measure 1: the part's one pedal line is" + signs + "; measures 1 and 2"}},
      {"a discontinue ends a \"Ped.\" sign", {{start, discontinue}}, "| 1:start 2:stop",
       {"Part 1, measure 2: a pedal line is" + signs}},
      {"a discontinue with no line ends a \"Ped.\" sign",
       {{start, Direction("<pedal type=\"discontinue\" line=\"no\"/>")}},
       "| 1:start 2:stop",
       {releaseShown}},
      {"a discontinue that says nothing of a line ends a \"Ped.\" sign",
       {{start, Direction("<pedal type=\"discontinue\"/>")}},
       "| 1:start 2:stop",
       {releaseShown}},
      {"a discontinue with a resume at once changes the pedal",
       {{resume, Direction("<pedal type=\"discontinue\" line=\"yes\"/></direction-type><direction-type>"
                  "<pedal type=\"resume\" line=\"yes\"/>"),
         discontinue}},
       "| 1:start 2:stop 2:start 3:stop",
       {"Part 1, measure 1: the part's 2 pedal lines are" + signs + "; measures 1-3"}},
      {"a discontinue and a resume in two directions at once",
       {{resume, discontinue + resume, lineStop}},
       "| 1:start 2:stop 2:start 3:stop",
       {"Part 1, measure 1: the part's 2 pedal lines are" + signs + "; measures 1-3"}},
      {"a resume once a sostenuto pedal's stop is left out",
       {{sostenuto, stop + resume, lineStop}},
       "| 2:start 3:stop",
       {sostenutoSkipped, stopSkipped,
        "Part 1, measure 2: the part's one pedal line is" + signs + "; measures 2 and 3"}},
      // What stays as it was.
      {"a resume while the pedal is down", {{start, resume, stop}}, "| 1:start 3:stop",
       {"Skipped pedal in part 1, measure 2: no expression can be made for \"pedal-resume\""}},
      {"a discontinue while the pedal is up", {{discontinue, start + stop}}, "| 2:start 2:stop",
       {"Skipped pedal in part 1, measure 1: no expression can be made for \"pedal-discontinue\""}},
      {"a change in a line begun by a resume",
       {{resume, Direction("<pedal type=\"change\" line=\"yes\"/>"), lineStop}},
       "| 1:start 3:stop",
       {"Part 1, measure 1: the part's one pedal line is" + signs + "; measures 1 and 3",
        "Skipped pedal in part 1, measure 2: no expression can be made for \"pedal-change\""}},
      // Up or down as the marks before in time leave the pedal, whatever
      // the file's order; at one time a release comes before a press.
      {"a resume written before a discontinue earlier in its measure",
       {{start, At("<pedal type=\"resume\" line=\"yes\"/>", 2) + At("<pedal type=\"discontinue\"/>", 0), lineStop}},
       "| 1:start 2:stop 2:start 3:stop",
       {"Part 1, measure 2: the part's one pedal line is" + signs + "; measures 2 and 3", releaseShown}},
      {"a discontinue after a stop and a \"Ped.\" at one time",
       {{start, Direction("<pedal type=\"start\"/>") + Direction("<pedal type=\"stop\"/>") +
                    At("<pedal type=\"discontinue\"/>", 2)}},
       "| 1:start 2:stop 2:start 2:stop",
       {releaseShown}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    log.clear();
    const std::optional<dom::Document> back = roundTrip(Parts(c.parts));
    ASSERT_TRUE(back);
    EXPECT_EQ(WrittenPedals(*back), c.pedals);
    EXPECT_EQ(log, c.log);
    if (std::string(c.name).find("tempo") != std::string::npos) {
      EXPECT_EQ(Tempos(*back), std::vector<std::string>{"P1/2:90"});
    }
  }
}

// A piano part whose pedals a notation program writes as signs and as
// lines, with a sostenuto pedal: the host's expressions hold every damper
// pedal's "Ped." and release sign where the score puts them and nothing of
// the sostenuto pedals; the log names the sostenuto pedals and their stops,
// and the pedal lines once; the score written back holds the same.
TEST_F(KeptDirections, APianoPartsPedalsComeBackAsTheHostShowsThem) {
  const std::optional<dom::Document> back =
      roundTrip(fileText(test::kImportData + "/other_programs/pedal_lines_and_a_sostenuto_pedal.xml"));
  ASSERT_TRUE(back);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped pedal in part 1, measure 2: the part's 2 marks no expression can be made for are left "
                     "out: \"pedal-sostenuto\" 2; measures 2 and 6",
                     "Part 1, measure 3: the part's 2 pedal lines are drawn as the host's pedal signs (its "
                     "\"Ped.\" where a line begins, its release sign where one ends); measures 3-5",
                     "Skipped pedal in part 1, measure 3: the part's 2 stops of sostenuto pedals are left out with "
                     "their starts; measures 3 and 6"}));
  EXPECT_EQ(PedalSigns(), (std::vector<std::string>{"1:0:Ped.", "1:3072:*", "3:2048:Ped.", "4:4096:*", "5:0:Ped.",
                                                    "5:2048:*", "6:1024:Ped.", "6:3072:*"}));
  EXPECT_EQ(WrittenPedals(*back), "| 1:start 1:stop 3:start 4:stop 5:start 5:stop 6:start 6:stop");
}

// A piano part's pedal lines begun by a resume (the pedal up) and ended by
// a stop, by a discontinue, and by a discontinue with a resume at once,
// beside "Ped." signs, a change, a resume while the pedal is down and a
// sostenuto pedal: the host shows its "Ped." where each line begins and its
// release sign where each ends, so that what plays is the pedal the score
// draws, each "Ped." with its release and no second "Ped." before it; the
// score written back holds a start and a stop at each of those places. The
// log names the pedal lines once, at every measure a sign stands for one,
// and the marks that stay left out.
TEST_F(KeptDirections, PedalLinesBegunByAResumePlayWhereTheScoreDrawsThem) {
  const std::optional<dom::Document> back =
      roundTrip(fileText(test::kImportData + "/other_programs/pedal_lines_begun_by_a_resume.xml"));
  ASSERT_TRUE(back);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 2: the part's 5 pedal lines are drawn as the host's pedal signs (its \"Ped.\" "
                     "where a line begins, its release sign where one ends); measures 2-6, 8 and 10",
                     "Skipped pedal in part 1, measure 2: the part's 3 marks no expression can be made for are left "
                     "out: \"pedal-change\" 1, \"pedal-resume\" 1, \"pedal-sostenuto\" 1; measures 2, 7 and 9",
                     "Skipped pedal in part 1, measure 9: the stop of a sostenuto pedal is left out with its start"}))
      << test::LogText(log);
  const std::vector<std::string> signs = PedalSigns();
  EXPECT_EQ(signs, (std::vector<std::string>{"1:0:Ped.", "1:3072:*", "2:0:Ped.", "3:2048:*", "4:1024:Ped.", "5:0:*",
                                             "5:0:Ped.", "6:3072:*", "7:0:Ped.", "8:1024:*", "10:0:Ped.",
                                             "10:4096:*"}));
  // What plays: the pedal down from each "Ped." to its release.
  EXPECT_EQ(PedalPlays(signs), (std::vector<std::string>{"1:0-1:3072", "2:0-3:2048", "4:1024-5:0", "5:0-6:3072",
                                                         "7:0-8:1024", "10:0-10:4096"}));
  EXPECT_EQ(WrittenPedalTimes(*back),
            "| 1@0:start 1@3:stop 2@0:start 3@2:stop 4@1:start 5@0:stop 5@0:start 6@3:stop 7@0:start 8@1:stop "
            "10@0:start 10@4:stop");
}

// A piano part's pedal marks written in the voices they stand with, out of
// time order: a discontinue in a later voice ends the "Ped." before it in
// time, so a resume after it in time begins a line; a change written
// across the staves (the upper staff's "Ped." first, the lower staff's stop
// at the same beat after it) lets a later discontinue end the pedal. What
// plays is the pedal the score draws, each "Ped." with its release; the
// score written back holds a start and a stop at each of those places.
TEST_F(KeptDirections, PedalMarksOutOfTimeOrderAreDecidedByTheirTimes) {
  const std::optional<dom::Document> back =
      roundTrip(fileText(test::kImportData + "/other_programs/pedal_marks_in_voices_out_of_time_order.xml"));
  ASSERT_TRUE(back);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: the part's one pedal line is drawn as the host's pedal signs (its \"Ped.\" "
                     "where a line begins, its release sign where one ends); measures 1 and 2",
                     "Part 1, measure 1: the part's 2 discontinues that end a pedal show the host's release sign, "
                     "where the score shows none; measures 1 and 3"}))
      << test::LogText(log);
  const std::vector<std::string> signs = PedalSigns();
  EXPECT_EQ(signs, (std::vector<std::string>{"1:0:Ped.", "1:1536:*", "1:3072:Ped.", "2:2048:*", "3:0:Ped.",
                                             "3:2048:*", "3:2048:Ped.", "3:3584:*", "4:0:Ped.", "4:3072:*"}));
  EXPECT_EQ(PedalPlays(signs), (std::vector<std::string>{"1:0-1:1536", "1:3072-2:2048", "3:0-3:2048", "3:2048-3:3584",
                                                         "4:0-4:3072"}));
  EXPECT_EQ(WrittenPedalTimes(*back),
            "| 1@0:start 1@3:start 1@1.5:stop 2@2:stop 3@2:start 3@0:start 3@2:stop 3@3.5:stop 4@0:start 4@3:stop");
}

// Songs whose "Ped." signs end by a discontinue with no line drawn: the
// host shows its release sign where each discontinue ends a pedal, and the
// log says so once a part, with every measure, apart from the pedal lines
// a part also draws (begun by a resume), which it names as lines.
TEST_F(KeptDirections, PedSignsEndedByADiscontinueAreNamedAsTheHostsReleaseSigns) {
  const std::optional<dom::Document> back =
      roundTrip(fileText(test::kImportData + "/other_programs/ped_signs_ended_by_a_discontinue.xml"));
  ASSERT_TRUE(back);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: the part's 3 discontinues that end a pedal show the host's release sign, "
                     "where the score shows none; measures 1-3",
                     "Part 2, measure 1: the part's 2 discontinues that end a pedal show the host's release sign, "
                     "where the score shows none; measures 1 and 3",
                     "Part 2, measure 2: the part's 2 pedal lines are drawn as the host's pedal signs (its \"Ped.\" "
                     "where a line begins, its release sign where one ends); measures 2-4"}))
      << test::LogText(log);
  EXPECT_EQ(WrittenPedalTimes(*back),
            "| 1@0:start 1@3:stop 2@0:start 2@3:stop 3@0:start 3@3:stop"
            "| 1@0:start 1@3:stop 2@0:start 2@3:stop 3@0:start 3@2:stop 3@2:start 4@3:stop");
}

}  // namespace
}  // namespace trelmont
