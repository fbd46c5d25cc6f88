// Record kinds in both directions: notes, chord tones and rests, cue and grace
// notes, lyrics, voices and tracks, measure lines, attributes, backup and
// forward.
#include "helpers.hpp"

namespace vannoway::test {
namespace {

class Records : public ConverterTest {
 protected:
  // The document made from these body records (after a standard header).
  dom::Document body(const std::vector<std::string>& records, bool expected = true) {
    return load(header() + records + std::vector<std::string>{"/END"}, expected);
  }
  // The body lines written for a part with these measures.
  std::vector<std::string> written(const std::string& measures) { return bodyLines(save(scoreWith(measures))); }
  // The same, the converter's events recorded in `events`; the part is
  // left in "out.md".
  std::vector<std::string> written(const std::string& measures, RecordedEvents& events) {
    MuseData m;
    m.setEvents(&events);
    m.setXML(scoreWith(measures));
    EXPECT_TRUE(m.Save(path("out.md")));
    return bodyLines(read(path("out.md")));
  }
  // A quarter note (a grace note for "g" and "G") of `voice` with the ties
  // `mark` gives: "s" a tie and tied start, "e" a tie and tied stop, "t" a
  // tied stop alone, "g" a tie start alone.
  static std::string tiedNote(const std::string& pitch, const std::string& voice, char mark) {
    const bool grace = mark == 'g' || mark == 'G';
    return "<note>" + std::string(grace ? "<grace/>" : "") + "<pitch><step>" + pitch.substr(0, 1) +
           "</step><octave>" + pitch.substr(1, 1) + "</octave></pitch>" + (grace ? "" : "<duration>1</duration>") +
           (mark == 's' || mark == 'g' ? "<tie type=\"start\"/>" : mark == 'e' ? "<tie type=\"stop\"/>" : "") +
           "<voice>" + voice + "</voice><type>quarter</type>" +
           (mark == 's'                 ? "<notations><tied type=\"start\"/></notations>"
            : mark == 'e' || mark == 't' ? "<notations><tied type=\"stop\"/></notations>"
                                         : "") +
           "</note>";
  }
  // The types of each note's ties and tied marks, note after note, as
  // "out.md" reads back.
  std::string tiesReadBack() {
    MuseData reader;
    EXPECT_TRUE(reader.Load(path("out.md")));
    std::string ties;
    for (const dom::Node& n : reader.XML()->documentElement().selectNodes("part/measure/note")) {
      for (const dom::Node& tie : n.selectNodes("tie | notations/tied")) ties += tie.getAttribute("type").value_or("");
      ties += ",";
    }
    return ties;
  }
  // Writes the measures and holds how many ties the listener hears of and
  // the ties read back (`tiesReadBack`) to those expected.
  void expectTies(const std::string& measures, std::size_t told, const std::string& back) {
    SCOPED_TRACE(measures);
    RecordedEvents heard;
    written(measures, heard);
    EXPECT_EQ(heard.skipped.size(), told);
    EXPECT_EQ(tiesReadBack(), back);
  }
  // Body lines less the closing "/END" and the print suggestions.
  static std::vector<std::string> shown(const std::vector<std::string>& body) {
    std::vector<std::string> lines;
    for (const std::string& line : body)
      if (line.rfind("/END", 0) != 0 && line.rfind("P ", 0) != 0) lines.push_back(line);
    return lines;
  }
};

TEST_F(Records, NoteRecordsRead) {
  struct Case {
    const char* record;
    const char* xml;
  };
  const Case cases[] = {
      // Twelve characters or fewer: pitch, duration and ties only.
      {"C4     4-", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><tie type=\"start\"/></note>"},
      {"F#4    2", "<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>2</duration></note>"},
      {"Bff3   2", "<note><pitch><step>B</step><alter>-2</alter><octave>3</octave></pitch><duration>2</duration></note>"},
      // A note record skips a non-digit after a single accidental.
      {"Ef 5   2", "<note><pitch><step>E</step><alter>-1</alter><octave>5</octave></pitch><duration>2</duration></note>"},
      {"r      8", "<note><rest/><duration>8</duration></note>"},
      // Footnote, level (absent) and track; type, dots, accidental, stem, staff, beams.
      {"D5     3      1 e:n   d2 [=",
       "<note><pitch><step>D</step><octave>5</octave></pitch><duration>3</duration><voice>1</voice><type>eighth</type>"
       "<dot/><dot/><accidental>natural</accidental><stem>down</stem><staff>2</staff><beam number=\"1\">begin</beam>"
       "<beam number=\"2\">continue</beam></note>"},
      {"C4     4    1 2 7", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>"
                            "<footnote>1</footnote><voice>2</voice><type size=\"cue\">quarter</type></note>"},
      // A blank stem column gives "none"; a rest never has a stem.
      {"G4     4        q      ", "<note><pitch><step>G</step><octave>4</octave></pitch><duration>4</duration><type>quarter</type><stem>none</stem></note>"},
      {"r      4        q     u", "<note><rest/><duration>4</duration><type>quarter</type></note>"},
      // A whole note (or longer) has no stem to be without: a blank column
      // gives none, a written one still counts.
      {"G4    16        w      ", "<note><pitch><step>G</step><octave>4</octave></pitch><duration>16</duration><type>whole</type></note>"},
      {"G4    32        b      ", "<note><pitch><step>G</step><octave>4</octave></pitch><duration>32</duration><type>breve</type></note>"},
      {"G4    16        w     d", "<note><pitch><step>G</step><octave>4</octave></pitch><duration>16</duration><type>whole</type><stem>down</stem></note>"},
      {"G4     8        h      ", "<note><pitch><step>G</step><octave>4</octave></pitch><duration>8</duration><type>half</type><stem>none</stem></note>"},
      // Time modification: defaults, explicit pairs, no default, lower case.
      {"C4     4        e  3", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>eighth</type>"
                               "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification></note>"},
      {"C4     4        e  3:4", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>eighth</type>"
                                 "<time-modification><actual-notes>3</actual-notes><normal-notes>4</normal-notes></time-modification></note>"},
      {"C4     4        e  7", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>eighth</type></note>"},
      {"C4     4        e  a", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>eighth</type></note>"},
  };
  for (const Case& c : cases) {
    const dom::Document doc = body({c.record});
    EXPECT_EQ(xmlOf(doc, "//note"), c.xml) << c.record;
  }
}

// A ratio without a default (seven sixty-fourths in the time of four, as a
// quartet writes it) takes its normal notes from the note's duration and
// written value under the divisions in force; it was left out, so the notes
// took their written value's time and overfilled the measure. Without a
// whole number of normal notes, or before any divisions, nothing is made.
TEST_F(Records, RatioWithoutADefaultFromTheDuration) {
  const struct {
    const char* divisions;
    const char* record;
    const char* ratio;  // actual and normal notes, "" for no time modification
  } cases[] = {
      {"$  Q:28", "C5     1        x  7", "7 4"},
      {"$  Q:20", "C5     4        s  5", "5 4"},  // the default agrees
      {"$  Q:88", "C5     8        t  B", "11 8"},
      {"$  Q:20", "C5     3        s  7", ""},     // 7 x 3 / 5 is no whole number
      {"", "C5     1        x  7", ""},            // no divisions yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    std::vector<std::string> records;
    if (*c.divisions) records.push_back(c.divisions);
    records.push_back(c.record);
    const dom::Document doc = body(records);
    const std::string ratio = c.ratio;
    const std::size_t space = ratio.find(' ');
    EXPECT_EQ(xmlOf(doc, "//note/time-modification"),
              ratio.empty() ? std::string()
                            : "<time-modification><actual-notes>" + ratio.substr(0, space) +
                                  "</actual-notes><normal-notes>" + ratio.substr(space + 1) +
                                  "</normal-notes></time-modification>");
  }
}

TEST_F(Records, DurationsCarryOverAndTiesMatchTrackAndPitchColumns) {
  const dom::Document doc = body({
      "C4     4-     1",
      " C4           1",  // blank duration: the last one; closes the tie on track 1
      "C#4    2-     1",
      "C4     2      1",  // C4 does not close a tie started by C#4
      "C#4    2      2",  // nor does the same pitch on another track
      "measure",
      "C#4    2      1",  // ties survive the measure line
  });
  const dom::NodeList notes = doc.documentElement().selectNodes("//note");
  ASSERT_EQ(notes.length(), 6);
  EXPECT_EQ(xmlOf(notes.item(1), "duration|tie"), "<duration>4</duration><tie type=\"stop\"/>");
  EXPECT_EQ(xmlOf(notes.item(3), "tie"), "");
  EXPECT_EQ(xmlOf(notes.item(4), "tie"), "");
  EXPECT_EQ(xmlOf(notes.item(5), "tie"), "<tie type=\"stop\"/>");
}

// A tied chord: every tone's tie and tied mark stays open on the track
// until its own pitch comes again.
TEST_F(Records, EveryTiedToneOfAChordKeepsItsTie) {
  const std::string field(15, ' ');  // columns 17 to 31, up to the notation field
  const dom::Document doc = body({
      "C4     4-     1 " + field + "-",
      " E4    4-     1 " + field + "-",
      " G4    4      1",
      "measure",
      "C4     4      1",
      " E4    4      1",
      " G4    4      1",
  });
  const dom::NodeList notes = doc.documentElement().selectNodes("//note");
  ASSERT_EQ(notes.length(), 6);
  for (int i : {3, 4})
    EXPECT_EQ(xmlOf(notes.item(i), "tie|notations"), "<tie type=\"stop\"/><notations><tied type=\"stop\"/></notations>")
        << i;
  EXPECT_EQ(xmlOf(notes.item(5), "tie|notations"), "");
}

TEST_F(Records, CueAndGraceRecordsRead) {
  struct Case {
    const char* record;
    const char* xml;
  };
  const Case cases[] = {
      {"gC4    0", "<note><grace slash=\"yes\"/><pitch><step>C</step><octave>4</octave></pitch><type>eighth</type></note>"},
      {"g D4   6", "<note><grace/><chord/><pitch><step>D</step><octave>4</octave></pitch><type>eighth</type></note>"},
      // Footnote, level and track go in front of the type the grace code made.
      {"gE4    5      2 s", "<note><grace/><pitch><step>E</step><octave>4</octave></pitch><voice>2</voice><type>16th</type></note>"},
      {"cC4    6        q", "<note><cue/><pitch><step>C</step><octave>4</octave></pitch><type size=\"full\">quarter</type></note>"},
      {"cC4    6        7", "<note><cue/><pitch><step>C</step><octave>4</octave></pitch><type>quarter</type></note>"},
      // After a single accidental a cue record takes the next column as the octave.
      {"cF#5   6", "<note><cue/><pitch><step>F</step><alter>1</alter><octave>5</octave></pitch></note>"},
  };
  for (const Case& c : cases) EXPECT_EQ(xmlOf(body({c.record}), "//note"), c.xml) << c.record;
}

TEST_F(Records, LyricVersesHyphensAndExtensions) {
  auto rec = [](const std::string& lyric) { return std::string("C4     4        q") + std::string(26, ' ') + lyric; };
  const dom::Document doc = body({rec("Glo-|Ky-"), rec("ri-|ri-"), rec("a|e"), rec("-"), rec("la_"), rec("la||do"),
                                  rec("   "), rec("Al-_"), rec("le"), rec("days\\-"), rec("a\\\\-"), rec("days\\-_")});
  const dom::NodeList notes = doc.documentElement().selectNodes("//note");
  auto syllabics = [&](int i) {
    std::string s;
    for (const dom::Node& l : notes.item(i).selectNodes("lyric"))
      s += l.getAttribute("number").value_or("?") + ":" + l.text() + "/" + xmlOf(l, "syllabic") + ";";
    return s;
  };
  EXPECT_EQ(syllabics(0), "1:beginGlo/<syllabic>begin</syllabic>;2:beginKy/<syllabic>begin</syllabic>;");
  EXPECT_EQ(syllabics(1), "1:middleri/<syllabic>middle</syllabic>;2:middleri/<syllabic>middle</syllabic>;");
  EXPECT_EQ(syllabics(2), "1:enda/<syllabic>end</syllabic>;2:ende/<syllabic>end</syllabic>;");
  EXPECT_EQ(xmlOf(notes.item(3), "lyric"), "<lyric number=\"1\"><extend/></lyric>");
  EXPECT_EQ(xmlOf(notes.item(4), "lyric"),
            "<lyric number=\"1\"><syllabic>single</syllabic><text>la</text><extend/></lyric>");
  EXPECT_EQ(xmlOf(notes.item(5), "lyric"),
            "<lyric number=\"1\"><syllabic>single</syllabic><text>la</text></lyric><lyric number=\"2\"/>"
            "<lyric number=\"3\"><syllabic>single</syllabic><text>do</text></lyric>");
  EXPECT_EQ(xmlOf(notes.item(6), "lyric"), "");
  // A syllable that goes on under a melisma, as the writer writes it: the
  // hyphen before the extension.
  EXPECT_EQ(xmlOf(notes.item(7), "lyric"),
            "<lyric number=\"1\"><syllabic>begin</syllabic><text>Al</text><extend/></lyric>");
  EXPECT_EQ(syllabics(8), "1:endle/<syllabic>end</syllabic>;");
  // A hyphen behind a backslash is the syllable's own, as the writer writes
  // it where the word does not go on; behind a doubled backslash (the
  // text's own) it is the hyphen.
  EXPECT_EQ(syllabics(9), "1:singledays-/<syllabic>single</syllabic>;");
  EXPECT_EQ(syllabics(10), "1:begina\\/<syllabic>begin</syllabic>;");
  EXPECT_EQ(xmlOf(notes.item(11), "lyric"),
            "<lyric number=\"1\"><syllabic>end</syllabic><text>days-</text><extend/></lyric>");
}

TEST_F(Records, NotesWritten) {
  struct Case {
    const char* note;
    const char* line;
  };
  const Case cases[] = {
      {"<note><pitch><step>C</step><alter>1</alter><octave>4</octave></pitch><duration>4</duration><tie type=\"stop\"/>"
       "<tie type=\"start\"/><voice>1</voice><type>quarter</type><dot/><dot/><dot/><accidental>sharp</accidental>"
       "<stem>double</stem><staff>2</staff><beam number=\"2\">end</beam><beam number=\"1\">backward hook</beam></note>",
       "C#4    4-     1 q:#   u2 \\]"},
      {"<note><chord/><pitch><step>B</step><alter>-2</alter><octave>3</octave></pitch><duration>12</duration>"
       "<type size=\"cue\">half</type><time-modification><actual-notes>6</actual-notes><normal-notes>4</normal-notes>"
       "</time-modification><stem>down</stem></note>",
       " Bff3 12        8  6:4d"},
      {"<note><rest/><duration>8</duration><type>half</type><time-modification><actual-notes>3</actual-notes>"
       "<normal-notes>2</normal-notes></time-modification></note>",
       "rest   8        h  3"},
      // No pitch and no rest: blank pitch columns (it reads back as a chord tone).
      {"<note><duration>2</duration></note>", "       2"},
      // An unpitched note goes where it is shown, else on the middle line:
      // blank pitch columns would read back as a pitch without octave.
      {"<note><unpitched><display-step>E</display-step><display-octave>4</display-octave></unpitched>"
       "<duration>2</duration></note>",
       "E4     2"},
      {"<note><grace/><chord/><unpitched/><type>eighth</type></note>", "g B4   6        6"},
      {"<note><grace slash=\"yes\"/><pitch><step>G</step><octave>5</octave></pitch><type>eighth</type></note>",
       "gG5    0        6"},
      {"<note><grace/><pitch><step>G</step><octave>5</octave></pitch><type>16th</type></note>", "gG5    5        5"},
      {"<note><cue/><grace/><pitch><step>A</step><octave>4</octave></pitch><type size=\"full\">quarter</type></note>",
       "cA4    7        q"},
      // A cue note with a duration, hidden or shown, keeps its time as a note
      // record in cue size; one without duration is a cue record.
      {"<note print-object=\"no\"><cue/><pitch><step>D</step><octave>5</octave></pitch><duration>4</duration>"
       "<type>whole</type></note>",
       "D5     4        9"},
      {"<note><cue/><pitch><step>D</step><octave>5</octave></pitch><duration>4</duration><type>whole</type></note>",
       "D5     4        9"},
      {"<note><cue/><pitch><step>D</step><octave>5</octave></pitch><type>whole</type></note>", "cD5    9        9"},
      // Syllables stand in their verses' places: verse 1 has none here (a
      // melisma), so the field starts empty.
      {"<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>quarter</type>"
       "<lyric number=\"2\"><syllabic>middle</syllabic><text>la</text><extend/></lyric>"
       "<lyric number=\"3\"><text>b&amp;c</text></lyric></note>",
       "C4     4        q                          |la-_|b&c"},
      // Syllables joined by an elision: one syllable, going on as the last.
      {"<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>quarter</type>"
       "<lyric number=\"1\"><syllabic>single</syllabic><text>und</text><elision/><syllabic>begin</syllabic>"
       "<text>al</text></lyric></note>",
       "C4     4        q                          und al-"},
      // Each verse in the place of its number, in whatever order the note
      // lists them; a number that is no verse takes the place after those
      // placed.
      {"<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>quarter</type>"
       "<lyric number=\"3\"><text>a</text></lyric><lyric number=\"1\"><text>b</text></lyric>"
       "<lyric number=\"x\"><text>c</text></lyric></note>",
       "C4     4        q                          b||a|c"},
      {"<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>quarter</type>"
       "<lyric number=\"1\"><text>one</text></lyric><lyric number=\"3\"><text>three</text></lyric>"
       "<lyric number=\"2\"><text>two</text></lyric><lyric number=\"4\"><text>four</text></lyric></note>",
       "C4     4        q                          one|two|three|four"},
      // Two syllables of one verse share its place, as an elision's do.
      {"<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>quarter</type>"
       "<lyric number=\"1\"><syllabic>end</syllabic><text>cum.</text></lyric>"
       "<lyric number=\"2\"><syllabic>single</syllabic><text>et</text></lyric>"
       "<lyric number=\"1\"><syllabic>begin</syllabic><text>Ut</text></lyric></note>",
       "C4     4        q                          cum. Ut-|et"},
      // A syllable's own hyphen where the word does not go on.
      {"<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>quarter</type>"
       "<lyric number=\"1\"><syllabic>single</syllabic><text>days-</text></lyric>"
       "<lyric number=\"2\"><syllabic>end</syllabic><text>x-</text><extend/></lyric>"
       "<lyric number=\"3\"><syllabic>middle</syllabic><text>y-</text></lyric></note>",
       "C4     4        q                          days\\-|x\\-_|y--"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> body = written(std::string("<measure number=\"1\">") + c.note + "</measure>");
    ASSERT_FALSE(body.empty()) << c.note;
    EXPECT_EQ(body[0], c.line) << c.note;
  }
}

// MuseData has no unpitched note and no percussion clef. A drum part's
// notes go out as the pitches of their display places (the middle line
// where a note shows none) and its clef as a treble clef, on any line, on
// which they stand where they are shown; the listener hears of each clef
// and each note, by part, measure and the measure's place in the part, the
// pitch its value and the words for many of its kind (where shown and
// without a place are two kinds). The clef without a line went out as
// "C:0", a G clef on a sixth line, and nothing was said.
TEST_F(Records, UnpitchedNotesAndThePercussionClefAreTold) {
  RecordedEvents events;
  const std::vector<std::string> body = shown(bodyLines(saveFixture("percussion_part.xml", events)));
  EXPECT_EQ(body, (std::vector<std::string>{"$   Q:2 K:0 T:4/4 C:4", "C5     2      1 q     u", "F4     2      1 q     u",
                                            " G5    2      1 q     u", "B4     2      1 q     u", "rest   2      1 q",
                                            "measure 2", "$   C:4", "C5     8      1 w", "mheavy2"}));
  const std::string clef = "the percussion clef is written as a treble clef (\"C:4\"), on which its notes stand where "
                           "they are shown: MuseData has no percussion clef";
  const auto shownAt = [](const std::string& measure, const std::string& pitch) {
    return "Part 1, measure " + measure + ": the unpitched note is written as the pitch " + pitch +
           ", where it is shown: a MuseData note record holds a pitch, not an unpitched instrument";
  };
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Part 1, measure 1: " + clef, shownAt("1", "C5"), shownAt("1", "F4"), shownAt("1", "G5"),
                "Part 1, measure 1: the unpitched note is written as the pitch B4, the middle line, as it shows no "
                "place: a MuseData note record holds a pitch, not an unpitched instrument",
                "Part 1, measure 2: " + clef, shownAt("2", "C5")}));
  EXPECT_TRUE(events.skipped.empty());
  std::vector<std::string> told;
  for (const SavedMark& m : events.marks)
    told.push_back(std::to_string(m.part) + " " + m.measure + "/" + std::to_string(m.order) + " " + m.kind + " " +
                   m.value);
  EXPECT_EQ(told, (std::vector<std::string>{"1 1/1 percussion clef ", "1 1/1 unpitched shown C5",
                                            "1 1/1 unpitched shown F4", "1 1/1 unpitched shown G5",
                                            "1 1/1 unpitched placeless B4", "1 2/2 percussion clef ",
                                            "1 2/2 unpitched shown C5"}));
  ASSERT_EQ(events.marks.size(), 7u);
  EXPECT_EQ(events.marks[1].many(4), "the part's 4 unpitched notes are written as the pitches where they are shown: "
                                     "a MuseData note record holds a pitch, not an unpitched instrument");
  EXPECT_EQ(events.marks[4].many(2), "the part's 2 unpitched notes that show no place are written as the middle "
                                     "line: a MuseData note record holds a pitch, not an unpitched instrument");

  // One note, without a place; a clef on another line, in another case.
  RecordedEvents one;
  const std::vector<std::string> lines = written(
      "<measure number=\"4\"><attributes><clef><sign> Percussion </sign><line>3</line></clef></attributes>"
      "<note><unpitched/><duration>1</duration></note></measure>",
      one);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "$   C:4");
  EXPECT_EQ(lines[1], "B4     1");
  EXPECT_EQ(one.notices, (std::vector<std::string>{"Part 1, measure 4: " + clef,
                                                   "Part 1, measure 4: the unpitched note is written as the "
                                                   "pitch B4, the middle line, as it shows no place: a MuseData note "
                                                   "record holds a pitch, not an unpitched instrument"}));
}

// A time the score hides (print-object "no", as early music writes its
// changes of meter) is written as shown, MuseData's time having no hidden
// form; the part's first is told, with its measure.
// A song's verses, wedges and a whole note through MuseData and back: the
// verses listed 1, 3, 2, 4 come back as 1 to 4, each word whole; a
// syllable's own hyphen stays its text; of two wedges that overlap the
// first comes back whole and the second is named, not read back as one
// wedge without a stop; a later wedge is written; the whole note reads
// back without a stem, which would be a stem "none" to the import.
TEST_F(Records, VersesAndWedgesComeBackAsTheScoreHoldsThem) {
  RecordedEvents events;
  const std::string written = saveFixture("verses_wedges_and_a_whole_note.xml", events);
  EXPECT_EQ(shown(bodyLines(written)),
            (std::vector<std::string>{"$   Q:1 K:0 T:4/4 C:4", "*               E",
                                      "C4     1      1 q     u                    one|two|thir-|four",
                                      "D4     1      1 q     u                    days\\-||teen",
                                      "*               F", "E4     1      1 q     u                    more",
                                      "F4     1      1 q     u", "measure 2", "*               E   15",
                                      "G4     4      1 w", "*               F", "mheavy2"}));
  EXPECT_EQ(events.skipped,
            (std::vector<std::pair<std::string, std::string>>{
                {"wedge in part 1, measure 1",
                 "the diminuendo that starts while the crescendo before it is open is not written: a MuseData wedge "
                 "record has no number, so a reader ends the open wedge at the next stop"}}));
  EXPECT_TRUE(events.notices.empty());

  MuseData back;
  ASSERT_TRUE(readBack(back, written, "verses and wedges"));
  const dom::Node part = back.XML()->documentElement().selectSingleNode("part");
  std::string verses;
  for (const dom::Node& lyric : part.selectNodes("measure/note/lyric[text]"))
    verses += lyric.getAttribute("number").value_or("?") + ":" + lyric.selectSingleNode("syllabic").text() + " " +
              lyric.selectSingleNode("text").text() + "; ";
  EXPECT_EQ(verses, "1:single one; 2:single two; 3:begin thir; 4:single four; 1:single days-; 3:end teen; "
                    "1:single more; ");
  std::string wedges;
  for (const dom::Node& wedge : part.selectNodes("measure/direction/direction-type/wedge"))
    wedges += wedge.getAttribute("type").value_or("?") + " ";
  EXPECT_EQ(wedges, "crescendo stop diminuendo stop ");
  EXPECT_EQ(xmlOf(part, "measure[2]/note/stem"), "");
}

// Two syllables of one verse on a note (a program writes a word's end and
// the next word's start so) stay in their verse, as one syllable; the
// listener hears of each such note, and reading back gives them in that
// verse.
TEST_F(Records, SyllablesOfOneVerseOnANoteStayInIt) {
  const auto note = [](const std::string& pitch, const std::string& lyrics) {
    return "<note><pitch><step>" + pitch + "</step><octave>4</octave></pitch><duration>1</duration>"
           "<type>quarter</type>" + lyrics + "</note>";
  };
  const auto lyric = [](const char* number, const char* syllabic, const char* text) {
    return std::string("<lyric number=\"") + number + "\"><syllabic>" + syllabic + "</syllabic><text>" + text +
           "</text></lyric>";
  };
  RecordedEvents events;
  const std::vector<std::string> body = written(
      "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
          note("C", lyric("1", "begin", "Ky") + lyric("2", "single", "a")) +
          note("D", lyric("1", "end", "ri") + lyric("2", "single", "b") + lyric("1", "begin", "e")) +
          note("E", lyric("1", "end", "son.") + lyric("1", "single", "Ut")) + "</measure>" +
          "<measure number=\"2\">" + note("F", lyric("1", "single", "and") + lyric("1", "single", "so")) +
          "</measure>",
      events);
  EXPECT_EQ(shown(body), (std::vector<std::string>{"$   Q:1", "C4     1        q                          Ky-|a",
                                                   "D4     1        q                          ri e-|b",
                                                   "E4     1        q                          son. Ut", "measure 2",
                                                   "F4     1        q                          and so"}));
  const auto joined = [](const std::string& measure, const std::string& first, const std::string& second) {
    return "Part 1, measure " + measure + ": the syllables \"" + first + "\" and \"" + second +
           "\" of verse 1 on one note are written as one, \"" + first + " " + second +
           "\": a MuseData note record holds one syllable a verse";
  };
  EXPECT_EQ(events.notices, (std::vector<std::string>{joined("1", "ri", "e"), joined("1", "son.", "Ut"),
                                                      joined("2", "and", "so")}));
  MuseData back;
  ASSERT_TRUE(readBack(back, read(path("out.md")), "syllables of one verse"));
  std::string verses;
  for (const dom::Node& l : back.XML()->documentElement().selectNodes("//lyric"))
    verses += l.getAttribute("number").value_or("?") + ":" + l.selectSingleNode("text").text() + "; ";
  EXPECT_EQ(verses, "1:Ky; 2:a; 1:ri e; 2:b; 1:son. Ut; 1:and so; ");
}

TEST_F(Records, HiddenTimesAreWrittenShownAndTold) {
  const auto measure = [](int number, const std::string& time) {
    return "<measure number=\"" + std::to_string(number) + "\"><attributes>" + time +
           "</attributes><note><rest/><duration>4</duration></note></measure>";
  };
  const std::string hidden34 = "<time print-object=\"no\"><beats>3</beats><beat-type>4</beat-type></time>";
  const std::string shown44 = "<time><beats>4</beats><beat-type>4</beat-type></time>";
  const std::string hiddenCommon =
      "<time symbol=\"common\" print-object=\"no\"><beats>4</beats><beat-type>4</beat-type></time>";
  RecordedEvents events;
  const std::vector<std::string> lines =
      written(measure(1, shown44) + measure(2, hidden34) + measure(3, hiddenCommon), events);
  std::vector<std::string> times;
  for (const std::string& line : lines)
    if (line.rfind("$", 0) == 0) times.push_back(line);
  EXPECT_EQ(times, (std::vector<std::string>{"$   T:4/4", "$   T:3/4", "$   T:1/1"}));
  const std::string hidden =
      ": the time signature the score hides is written as shown: a MuseData time has no hidden form";
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{"Part 1, measure 2" + hidden, "Part 1, measure 3" + hidden}));
  EXPECT_TRUE(events.skipped.empty());
}

// What a part's records cannot hold is named, each mark by part and
// measure: the part's abbreviation (the header holds its name alone), a
// key's mode (a MuseData key is its sharps and flats), a tempo mark's
// metronome mark and the tempo it plays. None of them was written, and
// nothing was said.
TEST_F(Records, WhatAPartCannotHoldIsNamedOnce) {
  RecordedEvents events;
  const std::vector<std::string> lines = bodyLines(saveFixture("minor_key_tempo_and_abbreviation.xml", events));
  // The key as its flats, the tempo mark as its words.
  EXPECT_EQ(lines[0], "$   Q:1 K:-3 T:4/4 C:4");
  EXPECT_EQ(lines[1], "*               D +     Adagio");
  const std::string mode =
      "the mode \"minor\" of the key is not written: a MuseData key holds only its sharps and flats";
  const std::string metronome =
      "the metronome mark is not written: a MuseData direction record has no letter for it";
  EXPECT_EQ(events.skipped,
            (std::vector<std::pair<std::string, std::string>>{
                {"part abbreviation in part 1",
                 "the abbreviation \"Fl.\" is not written: a MuseData header holds the part's name alone"},
                {"key mode in part 1, measure 1", mode},
                {"tempo in part 1, measure 1",
                 "the tempo 60 that a direction plays is not written: a MuseData direction record holds no playback"},
                {"metronome mark in part 1, measure 1", metronome},
                {"key mode in part 1, measure 2", mode},
                {"tempo in part 1, measure 2",
                 "the tempo 80 that a direction plays is not written: a MuseData direction record holds no playback"},
                {"metronome mark in part 1, measure 2", metronome}}));
  EXPECT_TRUE(events.notices.empty());

  // A key of steps of its own, and a sound's other playback, are named
  // too; a major key, a key of no mode and a part without an abbreviation
  // are not.
  RecordedEvents more;
  written("<measure number=\"1\"><attributes><key><fifths>2</fifths><mode>major</mode></key></attributes>"
          "<direction><direction-type><words>f</words></direction-type><sound dynamics=\"90\"/></direction>"
          "</measure><measure number=\"2\"><attributes><key><fifths>2</fifths><mode>none</mode></key>"
          "</attributes><direction><direction-type><coda/></direction-type></direction></measure>"
          "<measure number=\"3\"><attributes><key><key-step>B</key-step><key-alter>-1</key-alter>"
          "<key-step>E</key-step><key-alter>-1</key-alter></key></attributes></measure>",
          more);
  EXPECT_EQ(more.skipped,
            (std::vector<std::pair<std::string, std::string>>{
                {"direction playback in part 1, measure 1",
                 "the direction playback is not written: a MuseData direction record holds no playback"},
                {"coda mark in part 1, measure 2",
                 "the coda mark is not written: a MuseData direction record has no letter for it"},
                {"key of its own steps in part 1, measure 3",
                 "the key of its own steps is not written: a MuseData key holds a number of sharps or flats"}}));
}

// Five more things a part cannot hold went without a word, two of them
// read back as something else: a trill line's stop went out as "~" and
// read back as a new line, and the finger "0" read back as an open string.
// The finger is left out now, and the stop's note takes the line's last
// "c", which the line stops on as read, with no word; the third of a
// direction's letters (a pedal mark beside a dynamic and a wedge), a
// measure sound's division and MIDI program, and a source past its header
// line are named, each mark.
TEST_F(Records, WhatAPartCannotHoldIsNeitherSilentNorMisread) {
  RecordedEvents events;
  const std::string bytes = saveFixture("trill_lines_open_fingers_and_long_source.xml", events);
  const std::vector<std::string> lines = bodyLines(bytes);
  EXPECT_NE(bytes.find("\r\nTranscribed from the first edition.\r\n"), std::string::npos);
  // The sound keeps its tempo; each direction keeps its dynamic and wedge.
  EXPECT_EQ(lines[1], "S C0:W66");
  EXPECT_EQ(lines[2], "*               GE      p");
  std::vector<std::pair<std::string, std::string>> each;
  for (const char* measure : {"1", "2"}) {
    const std::string in = std::string(" in part 1, measure ") + measure;
    each.insert(each.end(),
                {{"sound's midi-instrument" + in,
                  "the midi-instrument of a sound is not written: a MuseData sound record has no code for it"},
                 {"sound's divisions" + in,
                  "the divisions \"1\" of a sound is not written: a MuseData sound record has no code for it"},
                 {"third direction-type with a letter" + in,
                  "the pedal of a direction's third direction-type with a letter is not written as a mark: a "
                  "MuseData direction record has two letters (the text of words, dynamics or a rehearsal mark "
                  "still goes into the record's text)"},
                 {"fingering" + in,
                  "the fingering \"0\" is not written: MuseData's notation field holds a finger as one digit from 1 "
                  "to 5 (\"0\" is an open string), or as one character after a substitution's \":\""}});
  }
  EXPECT_EQ(events.skipped, each);
  // A line for many names its count and values, as the words for one did.
  std::vector<std::string> many;
  for (const SavedMark& m : events.marks)
    if (m.measure == "1") many.push_back(m.many(2) + " [" + m.value + "]");
  EXPECT_EQ(many,
            (std::vector<std::string>{
                "the midi-instrument of the part's 2 sounds is not written: a MuseData sound record has no code for "
                "it []",
                "the divisions of the part's 2 sounds is not written: a MuseData sound record has no code for it "
                "[\"1\"]",
                "the part's 2 direction-types past a direction's second with a letter are not written as marks: a "
                "MuseData direction record has two letters (the text of words, dynamics or a rehearsal mark still "
                "goes into the record's text) [pedal]",
                "the part's 2 fingerings the field cannot hold are not written: MuseData's notation field holds a "
                "finger as one digit from 1 to 5 (\"0\" is an open string), or as one character after a "
                "substitution's \":\" [\"0\"]"}));
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Part 1: the source \"Transcribed from the first edition. Checked against the composer's autograph "
                "in the city library.\" is written as \"Transcribed from the first edition.\": the header's source "
                "line is kept to 75 characters, and a longer source is cut after its first full stop, else at the "
                "75th character"}));

  // Read back, each trill line starts once, on its trill, and stops on the
  // note after it, and no note carries an open string; the finger 3 is
  // kept.
  MuseData back;
  ASSERT_TRUE(readBack(back, bytes, "the part"));
  std::string marks;
  for (const dom::Node& n : back.XML()->documentElement().selectNodes("part/measure/note")) {
    for (const dom::Node& m : n.selectNodes("notations/ornaments/* | notations/technical/*"))
      marks += m.nodeName() + m.getAttribute("type").value_or("") + m.text();
    marks += ",";
  }
  EXPECT_EQ(marks, "trill-markwavy-linestart,wavy-linestop,,fingering3,trill-markwavy-linestart,wavy-linestop,,");
}

// Nor has MuseData a tablature clef or a staff without a clef: its clef
// digits give a G, C or F clef, and another sign went out as the G clef of
// a sixth or fifth line ("C:0", "C:1"), silently. Each is written as a
// treble clef, on which the notes keep their pitches, and the listener
// hears of each; a G, C or F clef is written as before, unheard.
TEST_F(Records, ClefsOfOtherSignsAreWrittenAsTrebleClefsAndTold) {
  struct Case {
    std::string clef, code, sign;  // sign: the one named, empty for none
  };
  const Case cases[] = {
      {"<clef><sign>TAB</sign><line>5</line></clef>", "$   C:4", "TAB"},
      {"<clef><sign>none</sign></clef>", "$   C:4", "none"},
      {"<clef number=\"2\"><sign> jianpu </sign></clef>", "$   C2:4", "jianpu"},
      {"<clef><sign>G</sign><line>1</line></clef>", "$   C:5", ""},
      {"<clef><sign>F</sign></clef>", "$   C:22", ""},
      {"<clef><sign>C</sign><line>4</line><clef-octave-change>-1</clef-octave-change></clef>", "$   C:42", ""},
  };
  for (const Case& c : cases) {
    RecordedEvents events;
    const std::vector<std::string> lines =
        written("<measure number=\"3\"><attributes>" + c.clef + "</attributes><note><pitch><step>E</step>"
                "<octave>4</octave></pitch><duration>1</duration></note></measure>",
                events);
    ASSERT_GE(lines.size(), 2u) << c.clef;
    EXPECT_EQ(lines[0], c.code) << c.clef;
    EXPECT_EQ(lines[1], "E4     1") << c.clef;
    const std::vector<std::string> told =
        c.sign.empty() ? std::vector<std::string>{}
                       : std::vector<std::string>{"Part 1, measure 3: the clef \"" + c.sign +
                                                  "\" is written as a treble clef (\"C:4\"): MuseData has only G, "
                                                  "C and F clefs"};
    EXPECT_EQ(events.notices, told) << c.clef;
  }
}

// What a note record cannot hold follows it: the print line first, then the
// sound line.
TEST_F(Records, NoteSuggestionLinesFollowTheRecord) {
  struct Case {
    std::string note;
    std::vector<std::string> lines;
  };
  const std::string c4 = "<pitch><step>C</step><octave>4</octave></pitch>";
  const std::string beams = "<beam number=\"1\">begin</beam><beam number=\"2\" repeater=\"yes\">begin</beam>"
                            "<beam number=\"3\" repeater=\"yes\">begin</beam>";
  const std::string allRepeat = "<beam number=\"1\" repeater=\"yes\">begin</beam><beam number=\"2\" repeater=\"yes\">"
                                "begin</beam><beam number=\"3\" repeater=\"yes\">begin</beam>";
  const Case cases[] = {
      {"<note default-x=\"10\" default-y=\"20\">" + c4 + "<duration>4</duration></note>", {"C4     4", "P C1:X10Y-20"}},
      {"<note><rest/><duration>4</duration>" + beams + "</note>", {"rest   4                 [[[", "P C27:a"}},
      {"<note><rest/><duration>4</duration>" + allRepeat + "</note>", {"rest   4                 [[[", "P C26:a"}},
      // The repeater group opens the line; the position codes join it after a blank.
      {"<note relative-x=\"3\" relative-y=\"-4\"><rest/><duration>4</duration>" + allRepeat + "</note>",
       {"rest   4                 [[[", "P C26:a C1:x3y4"}},
      {"<note><grace steal-time-previous=\"20\"/>" + c4 + "<type>16th</type></note>", {"gC4    5        5", "S C1:pt20"}},
      {"<note pizzicato=\"yes\" print-object=\"no\"><grace make-time=\"\" steal-time-following=\"5\"/>" + c4 +
           "<type>eighth</type></note>",
       {"gC4    6        6", "P C1:p2", "S C1:mft5 C2:a"}},
      // A missing one of the pair counts as "yes".
      {"<note print-dot=\"yes\">" + c4 + "<duration>4</duration></note>", {"C4     4", "P C1:p0"}},
      {"<note print-dot=\"no\">" + c4 + "<duration>4</duration></note>", {"C4     4", "P C1:p3"}},
      {"<note print-object=\"no\" print-dot=\"no\" default-y=\"up\">" + c4 + "<duration>4</duration></note>",
       {"C4     4", "P C1:Yupp1"}},
      // A cue note's grace attributes are not written.
      {"<note><cue/><grace steal-time-previous=\"20\"/>" + c4 + "<type>eighth</type></note>", {"cC4    6        6"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> body = written("<measure number=\"1\">" + c.note + "</measure>");
    ASSERT_FALSE(body.empty()) << c.note;
    body.pop_back();  // "/END"
    EXPECT_EQ(body, c.lines) << c.note;
  }
}

// The print and sound lines after a note: positions (vertical ones negated
// when numeric), print flags, grace timing, pizzicato and tremolo repeaters.
TEST_F(Records, NoteSuggestionLinesWritten) {
  struct Case {
    std::string note;
    std::vector<std::string> lines;  // after the note's own line
  };
  const std::string pitch = "<pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>";
  const Case cases[] = {
      {"<note default-x=\"3\" default-y=\"-20\" relative-x=\"1\" relative-y=\"up\">" + pitch + "</note>",
       {"P C1:X3Y20x1yup"}},
      {"<note print-dot=\"no\" pizzicato=\"yes\">" + pitch + "</note>", {"P C1:p3", "S C2:a"}},
      {"<note><grace/><pitch><step>G</step><octave>5</octave></pitch><type>eighth</type></note>", {}},
      {"<note><grace steal-time-previous=\"25\" make-time=\"\"/><pitch><step>G</step><octave>5</octave></pitch></note>",
       {"S C1:pt25m"}},
      {"<note>" + pitch + "<beam number=\"1\" repeater=\"yes\">begin</beam><beam number=\"2\" repeater=\"yes\">begin</beam></note>",
       {"P C26:a"}},
      {"<note relative-y=\"4\">" + pitch + "<beam number=\"1\">begin</beam><beam number=\"2\" repeater=\"yes\">begin</beam></note>",
       {"P C27:a C1:y-4"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> body = written("<measure number=\"1\">" + c.note + "</measure>");
    ASSERT_FALSE(body.empty()) << c.note;
    std::vector<std::string> after;
    for (std::size_t i = 1; i < body.size() && (body[i][0] == 'P' || body[i][0] == 'S'); ++i) after.push_back(body[i]);
    EXPECT_EQ(after, c.lines) << c.note;
  }
}

// The notice quotes the syllables as the score shows them, not in the text
// codes that the record holds them in (a cut code reads back as it stands).
TEST_F(Records, LyricsAreCutAt37Characters) {
  const std::string verse(40, 'x');
  const auto body = written("<measure><note><rest/><duration>1</duration><lyric><text>" + verse + "</text></lyric></note></measure>");
  EXPECT_EQ(body[0].size(), 43u + 37u);

  RecordedEvents events;
  const auto coded = written("<measure number=\"1\"><note><rest/><duration>1</duration><lyric><text>" + std::string(34, 'x') +
                                 "äé</text></lyric></note></measure>",
                             events);
  EXPECT_EQ(coded[0].substr(43), std::string(34, 'x') + "\\3a");
  EXPECT_EQ(events.notices, (std::vector<std::string>{"Part 1, measure 1: the syllables \"" + std::string(34, 'x') +
                                                      "äé\" are cut to \"" + std::string(34, 'x') +
                                                      "ä\": a MuseData note record holds 37 characters of them"}));
}

TEST_F(Records, NoteWriterFailuresEndTheSave) {
  struct Case {
    const char* note;
    std::int32_t number;
  };
  const Case cases[] = {
      {"<note><chord/><rest/><duration>1</duration></note>", rt::err::InvalidCall},         // " rest " is six columns
      {"<note><rest/><duration>1</duration><beam>begin</beam></note>", rt::err::TypeMismatch},  // beam without number
      {"<note><rest/><duration>1</duration><beam number=\"7\">begin</beam></note>", rt::err::Subscript},
  };
  for (const Case& c : cases) {
    MuseData m;
    m.setXML(scoreWith(std::string("<measure>") + c.note + "</measure>"));
    const rt::Error e = raised([&] { m.Save(path("bad.md")); });
    EXPECT_EQ(e.number(), code(codes::SaveNote)) << c.note;
    EXPECT_EQ(e.description().rfind("MuseData SaveNote error " + std::to_string(c.number) + ": ", 0), 0u)
        << e.description();
    EXPECT_FALSE(rt::fs::FileExists(path("bad.md")));
  }
}

// The pitch columns hold one octave digit and at most a double accidental.
// A pitch past a double accidental is written as the same pitch with the
// fewest accidentals (a natural, else a sharp for a sharpened pitch and a
// flat for a flattened one), crossing into the next octave where the step
// does, and reads back at that pitch; a shown accidental follows the new
// spelling. The listener hears of each such note with its part and measure.
TEST_F(Records, PitchesPastADoubleAccidentalAreRespelt) {
  struct Case {
    const char* step;
    const char* alter;
    const char* octave;
    const char* columns;  // the record's pitch columns as written
    int semitones;        // the pitch read back, 12 * octave + half steps above C
  };
  const Case cases[] = {
      {"C", "-3", "4", "A3", 45},  {"F", "3", "4", "G#4", 56},  {"B", "3", "3", "D4", 50},
      {"B", "+3", "3", "D4", 50},  {"E", "-3", "4", "Df4", 49}, {"G", "-3", "5", "E5", 64},
      {"D", "-3", "1", "B0", 11},  {"C", "4", "4", "E4", 52},   {"E", "-4", "4", "C4", 48},
      {"B", "-3", "9", "Af9", 116}, {"B", "3", "8", "D9", 110},
  };
  auto semitones = [](const dom::Node& pitch) {
    const std::string step = pitch.selectSingleNode("step").text();
    const dom::Node alter = pitch.selectSingleNode("alter");
    constexpr int kHalfSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    return 12 * std::stoi(pitch.selectSingleNode("octave").text()) + kHalfSteps[step[0] - 'A'] +
           (alter ? std::stoi(alter.text()) : 0);
  };
  for (const Case& c : cases) {
    for (const std::string chord : {"", "<chord/>"}) {
      SCOPED_TRACE(std::string(c.step) + " alter " + c.alter + " octave " + c.octave + (chord.empty() ? "" : " in a chord"));
      const std::string pitch = std::string("<pitch><step>") + c.step + "</step><alter>" + c.alter + "</alter><octave>" +
                                c.octave + "</octave></pitch>";
      RecordedEvents events;
      const std::vector<std::string> body = written("<measure number=\"2\"><note>" + chord + pitch +
                                                    "<duration>1</duration><accidental>sharp</accidental></note>"
                                                    "</measure>",
                                                    events);
      ASSERT_FALSE(body.empty());
      const std::string columns = (chord.empty() ? "" : " ") + std::string(c.columns);
      EXPECT_EQ(body[0].substr(0, columns.size()), columns) << body[0];
      // The accidental column shows the new spelling's accidental.
      const std::string written(c.columns);
      const char shown = written.size() == 2 ? 'n' : written[1] == '#' ? '#' : 'f';
      ASSERT_GT(body[0].size(), 18u) << body[0];
      EXPECT_EQ(body[0][18], shown) << body[0];
      ASSERT_EQ(events.notices.size(), 1u);
      EXPECT_EQ(events.notices[0], std::string("Part 1, measure 2: the note ") + c.step + " alter " + c.alter + " octave " +
                                       c.octave + " is written to MuseData as " + c.columns +
                                       ", the same pitch: the pitch columns hold at most a double sharp or flat");
      MuseData reader;
      ASSERT_TRUE(reader.Load(path("out.md")));
      const dom::Node back = reader.XML()->documentElement().selectSingleNode("//note/pitch");
      ASSERT_TRUE(back);
      EXPECT_EQ(semitones(back), c.semitones);
    }
  }
  // A double accidental is held as it stands, and no notice is given.
  RecordedEvents events;
  const std::vector<std::string> body =
      written("<measure><note><pitch><step>B</step><alter>2</alter><octave>9</octave></pitch>"
              "<duration>1</duration></note><note><chord/><pitch><step>C</step><alter>-2</alter><octave>0</octave>"
              "</pitch><duration>1</duration></note></measure>",
              events);
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ(body[0], "B##9   1");
  EXPECT_EQ(body[1], " Cff0  1");
  EXPECT_TRUE(events.notices.empty());
}

// The pitch columns hold whole half steps. A quarter tone (as the score
// export keeps it) is written as the half step nearer the natural step,
// where the host holds it, and any other alter between two half steps as
// the nearer one, respelt where that passes a double accidental; a shown
// accidental follows the pitch written, and the listener hears of each note
// by part and measure. They were written as naturals, without a word (an
// alter written "1.0" too).
TEST_F(Records, PitchesBetweenHalfStepsAreHeldAtTheNearest) {
  RecordedEvents events;
  const std::vector<std::string> body = shown(bodyLines(saveFixture("quarter_tones.xml", events)));
  ASSERT_GE(body.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(body.begin() + 1, body.begin() + 7),
            (std::vector<std::string>{"Cf5    1      1 q f", "C5     1      1 q n", "C5     1      1 q n",
                                      "C#5    1      1 q #", "measure 2", "C#5    4      1 w"}));
  const std::string nearest = ", the nearest pitch: the pitch columns hold no pitch between two half steps";
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Part 1, measure 1: the note C alter -1.5 octave 5 is written to MuseData as Cf5" + nearest,
                "Part 1, measure 1: the note C alter -0.5 octave 5 is written to MuseData as C5" + nearest,
                "Part 1, measure 1: the note C alter 0.5 octave 5 is written to MuseData as C5" + nearest,
                "Part 1, measure 1: the note C alter 1.5 octave 5 is written to MuseData as C#5" + nearest}));
  MuseData reader;
  ASSERT_TRUE(reader.Load(path("out.md")));
  EXPECT_EQ(xmlOf(reader.XML()->documentElement(), "part/measure/note/pitch/alter"),
            "<alter>-1</alter><alter>1</alter><alter>1</alter>");

  // Other fractions: the nearer half step; past a double accidental, the
  // same pitch respelt.
  const struct {
    const char *alter, *columns;
    bool respelt;
  } others[] = {{"0.25", "F4", false}, {"-0.75", "Ff4", false}, {"2.5", "F##4", false}, {"2.75", "G#4", true}};
  for (const auto& c : others) {
    SCOPED_TRACE(c.alter);
    RecordedEvents heard;
    const std::vector<std::string> lines =
        written(std::string("<measure number=\"3\"><note><pitch><step>F</step><alter>") + c.alter +
                    "</alter><octave>4</octave></pitch><duration>1</duration></note></measure>",
                heard);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, std::string(c.columns).size() + 1), std::string(c.columns) + " ");
    EXPECT_EQ(heard.notices, (std::vector<std::string>{"Part 1, measure 3: the note F alter " + std::string(c.alter) +
                                                       " octave 4 is written to MuseData as " + c.columns + nearest +
                                                       (c.respelt ? " and at most a double sharp or flat" : "")}));
  }
}

// A rest that the part's written divisions round to nothing (2 of 1024
// divisions a quarter in a part written in 248) is left out, and the
// listener hears of it as a rest left out: written lasting 0, it read back
// as a rest without time, which the export then left out after a notice
// that called it rounded. The same holds for the hidden rest as a `forward`
// (as the score exported from a document writes it), which went out as an
// "irest" lasting 0 without a word. The notes after it keep their times.
TEST_F(Records, RestsRoundedToNothingAreLeftOut) {
  const std::string hidden = "<note print-object=\"no\"><rest/><duration>2</duration><voice>2</voice></note>";
  std::string asForward = read(kFixtures + "rest_rounded_to_nothing.xml");
  ASSERT_NE(asForward.find(hidden), std::string::npos);
  asForward.replace(asForward.find(hidden), hidden.size(), "<forward><duration>2</duration><voice>2</voice></forward>");
  const struct {
    const char* form;
    std::string file;
    const char* what;
  } forms[] = {{"rest", kFixtures + "rest_rounded_to_nothing.xml", "rest"},
               {"forward", write("forward.xml", asForward), "rest not printed"}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    RecordedEvents events;
    dom::Document score = dom::Document::create();
    ASSERT_TRUE(score.load(f.file)) << score.parseError().reason;
    MuseData writer;
    writer.setEvents(&events);
    writer.setXML(score);
    ASSERT_TRUE(writer.Save(path("out.md")));
    const std::vector<std::string> body = shown(bodyLines(read(path("out.md"))));
    std::vector<std::string> durations;
    for (const std::string& line : body)
      if (line.size() >= 8 && line[0] != '$' && line[0] != 'm') durations.push_back(line.substr(0, 8));
    EXPECT_EQ(durations, (std::vector<std::string>{"E4   992", "back 992", "C5    62", "D5    62", "E5    62",
                                                   "F5    62", "G5    62", "A5    62", "B5    62", "C6    62",
                                                   "G5   496", "G4   496", "rest 496"}));
    EXPECT_EQ(events.skipped,
              (std::vector<std::pair<std::string, std::string>>{
                  {std::string(f.what) + " in part 1, measure 1",
                   "at 1022 lasting 2 of 1024 divisions a quarter it is rounded to nothing in the part's 248 "
                   "divisions a quarter: no divisions hold it and the part's longest notes within MuseData's three "
                   "duration columns"}}));
    MuseData reader;
    ASSERT_TRUE(reader.Load(path("out.md")));
    const dom::Node back = reader.XML()->documentElement();
    EXPECT_EQ(back.selectNodes("part/measure/note[rest]").length(), 1);
    EXPECT_EQ(back.selectNodes("part/measure/note[duration = 0]").length(), 0);
    EXPECT_EQ(back.selectNodes("part/measure/forward").length(), 0);
  }
}

// A note that the part's written divisions round to nothing (a G sharp of 2
// of 1024 divisions a quarter, written in 248) goes out as a grace note,
// which takes no time, with its pitch, accidental, type and staccato, and
// the listener hears of it; written lasting 0, it read back as a note
// without time, which the export left out. A chord so rounded goes out as a
// grace chord; a chord's note so rounded while its chord lasts is written
// lasting as its chord (the host holds one duration a chord). The notes
// after each keep their times.
TEST_F(Records, NotesRoundedToNothingAreWrittenAsGraceNotes) {
  RecordedEvents events;
  const std::vector<std::string> body = shown(bodyLines(saveFixture("note_rounded_to_nothing.xml", events)));
  ASSERT_GE(body.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(body.begin() + 6, body.begin() + 9),
            (std::vector<std::string>{"F5    62      2 s     u", "gG#5   4      2 4 #   u        .",
                                      "A5    62      2 s     u"}));
  ASSERT_EQ(events.notices.size(), 2u);
  EXPECT_EQ(events.notices[1],
            "Part 1, measure 1: the note G#5 at 1022 lasting 2 of 1024 divisions a quarter is rounded to nothing in "
            "the part's 248 divisions a quarter (no divisions hold it and the part's longest notes within "
            "MuseData's three duration columns): it is written as a grace note, which takes no time");
  EXPECT_TRUE(events.skipped.empty());
  MuseData reader;
  ASSERT_TRUE(reader.Load(path("out.md")));
  const dom::Node grace = reader.XML()->documentElement().selectSingleNode("part/measure/note[grace]");
  ASSERT_TRUE(grace);
  EXPECT_EQ(xmlOf(grace, "pitch|type|accidental|notations"),
            "<pitch><step>G</step><alter>1</alter><octave>5</octave></pitch><type>32nd</type>"
            "<accidental>sharp</accidental><notations><articulations><staccato/></articulations></notations>");
  EXPECT_EQ(xmlOf(grace.nextSibling(), "pitch/step|duration"), "<step>A</step><duration>62</duration>");

  // Chords: at 1024 divisions a quarter beside a whole note, written in 249.
  const std::string open =
      "<measure number=\"1\"><attributes><divisions>1024</divisions></attributes><note><pitch><step>E</step>"
      "<octave>4</octave></pitch><duration>4096</duration><voice>1</voice></note><backup><duration>4096</duration>"
      "</backup><note><pitch><step>F</step><octave>5</octave></pitch><duration>1022</duration><voice>2</voice>"
      "</note>";
  const auto note = [](const char* step, int duration, bool chord) {
    return std::string("<note>") + (chord ? "<chord/>" : "") + "<pitch><step>" + step +
           "</step><octave>5</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>2</voice><type>eighth</type></note>";
  };
  const struct {
    std::string notes;
    std::vector<std::string> lines;
  } chords[] = {
      {note("G", 2, false) + note("B", 2, true), {"gG5    6      2 6", "g B5   6      2 6", "A5   249      2 e"}},
      {note("G", 2, false) + note("B", 4, true), {"gG5    6      2 6", "g B5   6      2 6", "A5   249      2 e"}},
      {note("G", 2050, false) + note("B", 2, true), {"G5   498      2 e", " B5  498      2 e", "A5   249      2 e"}},
  };
  for (const auto& c : chords) {
    SCOPED_TRACE(c.notes);
    RecordedEvents heard;
    const std::vector<std::string> lines = written(open + c.notes + note("A", 1024, false) + "</measure>", heard);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 7), c.lines);
    EXPECT_EQ(heard.notices.size(), 3u);  // the F5, and each note of the chord
    EXPECT_TRUE(heard.skipped.empty());
  }
}

// A MuseData reader joins a tie to the next note of its pitch in the same
// track. A tie whose stop is in another voice has no form there: its stop
// is not written, nor its start where the next note of its pitch in its own
// voice does not end it (written, it joined that note: A4 tied over a C5 to
// the A4 after it), and the listener hears of each by part and measure. A
// start that no later note of its pitch meets in its voice is written (it
// reads back open), and ties within one voice keep both ends.
TEST_F(Records, TiesIntoAnotherVoiceAreNotJoinedToAWrongNote) {
  RecordedEvents events;
  std::vector<std::string> notes;
  for (const std::string& line : shown(bodyLines(saveFixture("../import/other_programs/ties_into_another_voice.xml",
                                                             events))))
    if (line.size() > 8 && line[0] >= 'A' && line[0] <= 'G')
      notes.push_back(line.substr(0, 15) + "|" + (line.size() > 31 ? line.substr(31) : ""));
  EXPECT_EQ(notes, (std::vector<std::string>{"A4     1      1|", "C5     1      1|", "A4     1-     1|-",
                                             "A4     1      2|", "A4     2      1|", "G4     1      1|",
                                             "C5     1      1|", "E5     1      1|", "D5     1      1|",
                                             "E5     1-     2|-"}));
  const std::string rule =
      ", and a MuseData tie joins a note to the next note of its pitch in its own voice";
  EXPECT_EQ(events.skipped,
            (std::vector<std::pair<std::string, std::string>>{
                {"tie in part 1, measure 1",
                 "the tie from the note A4 is not written: the next A4 of its voice does not end it" + rule},
                {"tie in part 1, measure 1",
                 "the tie into the note A4 is not written: no tie of its pitch is open in its voice" + rule},
                {"tie in part 1, measure 3",
                 "the tie into the note E5 is not written: no tie of its pitch is open in its voice" + rule}}));
  EXPECT_EQ(tiesReadBack(), ",,startstart,,stopstop,,,,,startstart,");

  // Within one voice. Each case: the notes (pitch, then "s" for a tie and
  // tied start, "e" for a tie and tied stop, "t" for a tied stop alone, "G"
  // for a grace note, "g" for one with a tie start alone), the ties read
  // back note by note, and how many ties the listener hears of.
  const struct {
    std::vector<std::string> notes;
    std::string back;
    std::size_t told;
  } cases[] = {
      // A grace note of the pitch between: the tie column skips it, the tied
      // mark would end on it, so only the tie is written.
      {{"A4s", "A4G", "A4e"}, "start,,stop,", 0},
      // A stop written as a tied mark alone ends the tie all the same.
      {{"A4s", "C5", "A4t"}, "startstart,,stopstop,", 0},
      // No later A4 in the voice: the start is written, and reads back open.
      {{"A4s", "C5"}, "startstart,,", 0},
      // A grace note's record has no tie column: its tie alone is lost, and
      // so is the stop it had.
      {{"A4g", "A4e"}, ",,", 2},
      // A start alone (no note ends it) joins the next A4, over a C5 too.
      {{"A4s", "C5", "A4"}, "startstart,,stopstop,", 0},
      // Over a grace note of the pitch, the tie column joins the next A4;
      // the tied mark, which would end on the grace note, is not written.
      {{"A4s", "A4G", "A4"}, "start,,stop,", 0},
  };
  for (const auto& c : cases) {
    std::string measure = "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>";
    for (const std::string& n : c.notes) measure += tiedNote(n, "1", n.size() > 2 ? n[2] : ' ');
    expectTies(measure + "</measure>", c.told, c.back);
  }
}

// A score writes most ties as a start alone, no stop on the note it joins
// (383 of the 1,119 ties of 31 Sibelius scores): every reader draws it to
// the next note of its pitch in its voice, as a MuseData reader reads the
// tie column. Such a start is written, in either voice, over the barline
// and on each tone of a chord, and one that no later note meets reads back
// open; they were left out, each with a line blaming the note they join.
// A start whose stop stands in another voice keeps its rule and its line.
TEST_F(Records, TiesWrittenAsAStartAloneJoinTheNextNoteOfTheirPitch) {
  RecordedEvents events;
  std::vector<std::string> notes;
  for (const std::string& line :
       shown(bodyLines(saveFixture("../import/other_programs/ties_written_as_a_start_alone.xml", events))))
    if (line.size() > 8 && line[line[0] == ' ' ? 1 : 0] >= 'A' && line[line[0] == ' ' ? 1 : 0] <= 'G')
      notes.push_back(line.substr(0, 15) + "|" + (line.size() > 31 ? line.substr(31) : ""));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "F4     2-     1|-", "F4     1      1|", "C5     1-     1|-", " E5    1-     1|-",
                       "A3     2      2|", "D4     2-     2|-", "C5     2      1|", " E5    2      1|",
                       "G4     2      1|", "D4     2      2|", "B3     2      2|", "A4     1      1|",
                       "G4     1      1|", "F4     2-     1|-", "G4     1      2|", "E4     1      2|",
                       "C4     2      2|"}));
  const std::string rule = ", and a MuseData tie joins a note to the next note of its pitch in its own voice";
  EXPECT_EQ(events.skipped,
            (std::vector<std::pair<std::string, std::string>>{
                {"part abbreviation in part 1",
                 "the abbreviation \"Pno.\" is not written: a MuseData header holds the part's name alone"},
                {"tie in part 1, measure 2",
                 "the tie from the note G4 is not written: the next G4 of its voice does not end it" + rule},
                {"tie in part 1, measure 3",
                 "the tie into the note G4 is not written: no tie of its pitch is open in its voice" + rule}}));
  EXPECT_EQ(tiesReadBack(),
            "startstart,stopstop,startstart,startstart,,startstart,stopstop,stopstop,,stopstop,,,,startstart,,,,");

  // Two voices of quarters (measure 1, then measure 2 after "|"): each note
  // is a pitch, its voice, and "s" for a tie and tied start, "e" for a tie
  // and tied stop. The stop that shows a start's tie ends in another voice
  // is found by time, whatever the order the voices are written in; a stop
  // that its own voice's start makes shows nothing of another voice's.
  const struct {
    std::vector<std::string> notes;
    std::string back;
    std::size_t told;
  } cases[] = {
      // Voice 2's E5 ends in voice 1's, written before it: voice 2's next
      // E5, in measure 2, is no part of it.
      {{"C5 1", "E5 1 e", "back", "E5 2 s", "|", "E5 2"}, ",,,,", 2},
      // Both voices tie an A4 on, voice 2 with a stop of its own: voice 1's
      // start alone is written all the same.
      {{"A4 1 s", "A4 1", "back", "A4 2 s", "A4 2 e"}, "startstart,stopstop,startstart,stopstop,", 0},
  };
  for (const auto& c : cases) {
    std::string measures = "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>";
    int at = 0;  // the measure's time reached
    for (const std::string& n : c.notes) {
      if (n == "back") {
        measures += "<backup><duration>" + std::to_string(at) + "</duration></backup>";
        at = 0;
        continue;
      }
      if (n == "|") {
        measures += "</measure><measure number=\"2\">";
        at = 0;
        continue;
      }
      measures += tiedNote(n.substr(0, 2), n.substr(3, 1), n.size() > 5 ? n[5] : ' ');
      ++at;
    }
    expectTies(measures + "</measure>", c.told, c.back);
  }
}

// What a MuseData part cannot hold is told, each mark, as the writer tells
// its other losses: a mark the notation field
// has no code for (a staccatissimo, a caesura, a stopped note, a snap
// pizzicato: the spiccato has one, "i") is left out, and a cue note with a
// duration, shown or hidden, goes out as a note record, which plays, its
// type in cue size. Both went without a word.
TEST_F(Records, MarksAndCueNotesAPartCannotHoldAreTold) {
  RecordedEvents events;
  EXPECT_EQ(bodyLines(saveFixture("../import/other_programs/marks_a_musedata_part_cannot_hold.xml", events)),
            (std::vector<std::string>{"$   Q:1 K:0 T:4/4 S:1 C1:4", "C5     1      1 q     d1",
                                      "D5     1      1 q     d1       i", "E5     1      1 q     d1",
                                      "F5     1      1 q     d1", "measure 2", "G4     1      1 q     u1",
                                      "A4     1      1 q     u1", "rest   2      1 h      1", "measure 3",
                                      "B4     1      1 7     u1", "C5     1      1 7     d1", "D5     1      1 7     d1",
                                      "P C1:p2", "rest   1      1 q      1", "measure 4", "E5     4      1 w      1",
                                      "mheavy2", "/END"}));
  const auto told = [](const std::string& mark) {
    return "the " + mark + " is not written: MuseData's notation field has no code for it";
  };
  EXPECT_EQ(events.skipped, (std::vector<std::pair<std::string, std::string>>{
                                {"part abbreviation in part 1",
                                 "the abbreviation \"Vln.\" is not written: a MuseData header holds the part's "
                                 "name alone"},
                                {"staccatissimo mark in part 1, measure 1", told("staccatissimo mark")},
                                {"staccatissimo mark in part 1, measure 1", told("staccatissimo mark")},
                                {"caesura mark in part 1, measure 1", told("caesura mark")},
                                {"stopped mark in part 1, measure 2", told("stopped mark")},
                                {"snap-pizzicato mark in part 1, measure 2", told("snap-pizzicato mark")},
                                {"staccatissimo mark in part 1, measure 4", told("staccatissimo mark")}}));
  const auto cue = [](const std::string& pitch) {
    return "Part 1, measure 3: the cue note " + pitch +
           " is written as a note that plays: a MuseData cue record has no duration and takes no time";
  };
  EXPECT_EQ(events.notices, (std::vector<std::string>{cue("B4"), cue("C5"), cue("D5")}));

  // One cue note, in a chord's first note; a cue note without duration is
  // a cue record, which takes no time, unheard.
  RecordedEvents one;
  written("<measure number=\"5\"><attributes><divisions>1</divisions></attributes><note><cue/><pitch><step>G"
          "</step><octave>4</octave></pitch><type>eighth</type></note><note><cue/><pitch><step>A</step><octave>4"
          "</octave></pitch><duration>1</duration><type>quarter</type></note><note><chord/><pitch><step>C</step>"
          "<octave>5</octave></pitch><duration>1</duration><type>quarter</type></note></measure>",
          one);
  EXPECT_EQ(one.notices, (std::vector<std::string>{"Part 1, measure 5: the cue note A4 is written as a note "
                                                   "that plays: a MuseData cue record has no duration and takes no "
                                                   "time"}));
}

// What no spelling brings into the pitch columns (an octave other than one
// digit, a respelling that leaves octaves 0 to 9, an alter past the ten
// octaves one digit spans) ends the save with a reason, before a garbled
// record (its later columns out of place, or another pitch) is written.
TEST_F(Records, PitchesBeyondThePitchColumnsEndTheSave) {
  for (const std::string pitch :
       {"<step>C</step><octave>-128</octave>", "<step>C</step><octave>10</octave>",
        "<step>A</step><alter>3</alter><octave>9</octave>", "<step>C</step><alter>-3</alter><octave>0</octave>",
        "<step>A</step><alter>2.75</alter><octave>9</octave>", "<step>F</step><alter>1000000</alter><octave>4</octave>"}) {
    for (const std::string chord : {"", "<chord/>"}) {
      SCOPED_TRACE(chord + pitch);
      MuseData m;
      m.setXML(scoreWith("<measure number=\"2\"><note>" + chord + "<pitch>" + pitch +
                         "</pitch><duration>1</duration></note></measure>"));
      const rt::Error e = raised([&] { m.Save(path("bad.md")); });
      EXPECT_EQ(e.number(), code(codes::SaveNote));
      EXPECT_NE(e.description().find("in measure 2 does not fit MuseData's pitch columns"), std::string::npos)
          << e.description();
      EXPECT_FALSE(rt::fs::FileExists(path("bad.md")));
    }
  }
}

// A whole note beside septuplets, triplets and quintuplets at 420 divisions
// a quarter: no divisions hold the whole note within three columns and every
// figure as well. The part is written in the divisions that hold the whole
// note and the most of the others exactly (140: all but the triplet); each
// place those do not hold goes to its nearest place in them, so the notes
// after the triplet keep their times, and the listener hears of each note
// and mark moved. Written as 999, the whole note came back 2.4 quarters
// long, and only a message box said so.
TEST_F(Records, DurationsThatNoDivisionsHoldKeepTheLongNotesWhole) {
  RecordedEvents events;
  const std::string file = saveFixture("whole_note_beside_septuplets.xml", events);
  const std::vector<std::string> body = bodyLines(file);
  std::vector<std::string> durations;
  for (const std::string& line : body)
    if (line.size() >= 8 && line[0] != '$' && line[0] != '*' && line[0] != 'm') durations.push_back(line.substr(0, 8));
  EXPECT_EQ(body.at(0), "$   Q:140 K:0 T:4/4 C:4");
  EXPECT_EQ(durations, (std::vector<std::string>{
                           "E4   560", "back 560", "C5    20", "D5    20", "E5    20", "F5    20", "G5    20",
                           "A5    20", "B5    20", "C6    47", "B5    46", "A5    47", "G5    28", "F5    28",
                           "E5    28", "D5    28", "C5    28", "D5    35", "E5    35", "F5    35", "G5    35",
                           "G4   280", "A4   140", "B4   140"}));
  EXPECT_EQ(body.at(body.size() - 6), "*    47         G       p");
  const std::string why =
      ": no divisions hold it and the part's longest notes within MuseData's three duration columns";
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Part 1, measure 1: the note C6 at 420 lasting 140 of 420 divisions a quarter is rounded to 140 "
                "lasting 47 of 140" + why,
                "Part 1, measure 1: the note B5 at 560 lasting 140 of 420 divisions a quarter is rounded to 187 "
                "lasting 46 of 140" + why,
                "Part 1, measure 1: the note A5 at 700 lasting 140 of 420 divisions a quarter is rounded to 233 "
                "lasting 47 of 140" + why,
                "Part 1, measure 2: a direction's offset of 140 divisions (420 a quarter) is written as 47 of the "
                "part's 140 divisions a quarter, the nearest place they hold"}));
  EXPECT_TRUE(boxes_->calls().empty());
}

// The same rule for every record with a duration column, and where no
// divisions can be chosen: a chord's notes take its start, a backspace goes
// back to the rounded place, a figured bass is told as a note is, an offset
// past the columns is held at their edge; what no divisions bring within
// three columns ends the save with the record's number, before anything is
// written.
TEST_F(Records, DurationsPastThreeColumnsAreRoundedOrRefused) {
  // At 1004 divisions a quarter (4 times 251), a whole note takes four
  // columns, and no divisions within three hold a note of 4: the most that
  // hold the whole note and the rests of half a quarter are 248.
  const std::string c4 = "<pitch><step>C</step><octave>4</octave></pitch>";
  RecordedEvents events;
  EXPECT_EQ(shown(written("<measure number=\"4\"><attributes><divisions>1004</divisions></attributes>"
                          "<direction><direction-type><words>x</words></direction-type><offset>99999999999</offset>"
                          "</direction><note>" + c4 + "<duration>4016</duration></note><backup><duration>4016</duration></backup>"
                          "<figured-bass><figure><figure-number>6</figure-number></figure><duration>4</duration>"
                          "</figured-bass><note>" + c4 + "<duration>4</duration></note><note><chord/><pitch><step>E"
                          "</step><octave>4</octave></pitch><duration>4</duration></note><note>" + c4 +
                          "<duration>1000</duration></note><note><rest/><duration>502</duration></note><note><rest/>"
                          "<duration>502</duration></note></measure>",
                          events)),
            (std::vector<std::string>{"$   Q:248", "*    999        D       x", "C4   992", "back 992", "f1     1        6", "C4     1", " E4    1",
                                      "C4   247", "rest 124", "rest 124"}));
  const std::string why =
      " of 248: no divisions hold it and the part's longest notes within MuseData's three duration columns";
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Part 1, measure 4: a direction's offset of 99999999999 divisions (1004 a quarter) is written as 999 "
                "of the part's 248 divisions a quarter, the nearest place its three columns hold",
                "Part 1, measure 4: the figured bass at 0 lasting 4 of 1004 divisions a quarter is rounded to 0 "
                "lasting 1" + why,
                "Part 1, measure 4: the note C4 at 0 lasting 4 of 1004 divisions a quarter is rounded to 0 lasting 1" +
                    why,
                "Part 1, measure 4: the note E4 at 0 lasting 4 of 1004 divisions a quarter is rounded to 0 lasting 1" +
                    why,
                "Part 1, measure 4: the note C4 at 4 lasting 1000 of 1004 divisions a quarter is rounded to 1 lasting "
                "247" + why}));

  struct Refused {
    const char* measures;
    std::uint32_t number;
    const char* description;
  };
  const std::string past = " does not fit MuseData's three duration columns, and the part cannot be written in other "
                           "divisions: ";
  const Refused refused[] = {
      {"<measure number=\"2\"><note><rest/><duration>1000</duration></note></measure>", codes::SaveNote,
       "a time comes before any divisions"},
      {"<measure number=\"2\"><attributes><divisions>4</divisions></attributes><note><rest/>"
       "<duration>2.5</duration></note><backup><duration>1000</duration></backup></measure>",
       codes::SaveBackupForward, "its duration \"2.5\" is no whole number"},
      {"<measure number=\"2\"><attributes><divisions>1</divisions></attributes><figured-bass><figure>"
       "<figure-number>6</figure-number></figure><duration>1000</duration></figured-bass></measure>",
       0x17AB, "no divisions a quarter bring its longest duration within them"},
  };
  for (const Refused& r : refused) {
    MuseData refusing;
    refusing.setXML(scoreWith(r.measures));
    const rt::Error e = raised([&] { refusing.Save(path("refused.md")); });
    EXPECT_EQ(e.number(), code(r.number)) << r.measures;
    EXPECT_NE(e.description().find(" in measure 2 of part 1" + past + r.description), std::string::npos)
        << e.description();
    EXPECT_FALSE(rt::fs::FileExists(path("refused.md")));
  }
  EXPECT_TRUE(boxes_->calls().empty());
}

// A part whose durations do not fit three columns is written in fewer
// divisions, every duration and offset divided alike, so that each comes back
// exact; one that fits is written as it stands.
TEST_F(Records, WideDurationsAreWrittenInFewerDivisions) {
  const std::string c4 = "<pitch><step>C</step><octave>4</octave></pitch>";
  struct Case {
    std::string measures;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // A whole note and a dotted quarter at 1024 a quarter: 512 divides all.
      {"<measure><attributes><divisions>1024</divisions></attributes>"
       "<direction><direction-type><words>dolce</words></direction-type><offset>-512</offset></direction>"
       "<note>" + c4 + "<duration>4096</duration><type>whole</type></note>"
       "<backup><duration>4096</duration></backup><forward><duration>2560</duration></forward>"
       "<note>" + c4 + "<duration>1536</duration></note>"
       "<figured-bass><figure><figure-number>6</figure-number></figure><duration>1024</duration></figured-bass>"
       "</measure><measure><attributes><divisions>2048</divisions></attributes>"
       "<note><rest/><duration>8192</duration></note></measure>",
       {"$   Q:2", "*    -1         D       dolce", "C4     8        w", "back   8", "irest  5", "C4     3",
        "f1     2        6", "measure", "$   Q:4", "rest  16"}},
      // Every duration fits: the divisions stay, however wide.
      {"<measure><attributes><divisions>1024</divisions></attributes><note>" + c4 + "<duration>256</duration></note>"
       "</measure>",
       {"$   Q:1024", "C4   256"}},
      // Nothing but 1 divides them all: the most divisions that hold the
      // note within three columns, its time rounded to them.
      {"<measure><attributes><divisions>1000</divisions></attributes><note>" + c4 + "<duration>1001</duration></note>"
       "</measure>",
       {"$   Q:998", "C4   999"}},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(written(c.measures)), c.lines) << c.measures;
}

// Offsets finer than every note (a p 300 and words 700 of 1024 a quarter
// into a whole note) would leave the whole note wider than three columns at
// any divisions that hold them: the durations alone set the divisions, the
// finest that bring every duration within three columns, and each offset
// goes to the nearest place they hold, with a notice. Falling back to the
// fewest divisions (a quarter) moved the p to the measure's start and the
// words to its second beat.
TEST_F(Records, OffsetsFinerThanLongNotesTakeTheFinestDivisionsThatFit) {
  RecordedEvents events;
  const std::string file = saveFixture("offsets_finer_than_long_notes.xml", events);
  EXPECT_EQ(shown(bodyLines(file)),
            (std::vector<std::string>{"$   Q:128 K:0 T:4/4 C:22", "*    38         G       p",
                                      "*    88         D +     dolce", "C3   512      1 w", "back 512",
                                      "rest 512      2 w", "measure 2", "G2   128      1 q     u",
                                      "A2   128      1 q     u", "B2   256      1 h     u", "mheavy2"}));
  const std::string moved = "the nearest place the part's three-column durations leave";
  EXPECT_EQ(events.notices,
            (std::vector<std::string>{
                "Part 1, measure 1: a direction's offset of 300 divisions is moved to 304, " + moved,
                "Part 1, measure 1: a direction's offset of 700 divisions is moved to 704, " + moved}));

  // Divisors other than powers of two: 5 is the least divisor of 1200 that
  // brings 4800 within 999.
  EXPECT_EQ(shown(written("<measure><attributes><divisions>1200</divisions></attributes>"
                          "<direction><direction-type><words>dolce</words></direction-type><offset>7</offset></direction>"
                          "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4800</duration></note>"
                          "</measure>")),
            (std::vector<std::string>{"$   Q:240", "*    1          D       dolce", "C4   960"}));
}

// A direction's offset has three columns (-99 to 999). One that no scaling
// brings within them is held at the nearest place they hold, with a notice;
// cut to three characters, 1234 was written as 123 and -1000 as -10.
TEST_F(Records, OffsetsPastThreeColumnsAreHeldAtTheirEdge) {
  RecordedEvents events;
  const std::string file = saveFixture("direction_offsets_past_three_columns.xml", events);
  EXPECT_EQ(shown(bodyLines(file)),
            (std::vector<std::string>{"$   Q:128 K:0 T:4/4 C:22", "C3   512      1 w", "back 512", "rest 512      2 w",
                                      "measure 2", "G2   256      1 h     u", "*    -99        G       p",
                                      "A2   256      1 h     u", "mheavy2"}));
  EXPECT_EQ(events.notices, (std::vector<std::string>{"Part 1, measure 2: a direction's offset of -1000 divisions is "
                                                      "moved to -792, the nearest place its three columns hold"}));

  struct Case {
    const char* offset;
    const char* columns;  // columns 1 to 8 of the direction's record
    const char* notice;   // after "Part 1, measure 1: a direction's offset "
  };
  const Case cases[] = {
      // Wide only by itself: the part needs no scaling.
      {"1234", "*    999", "of 1234 divisions is moved to 999, the nearest place its three columns hold"},
      {"0012", "*    12", nullptr},
      {"12.25", "*    12", "of 12.25 divisions is moved to 12, the nearest place its three columns hold"},
      {"1.5", "*    1.5", nullptr},
      // Its first three characters would read back as 123.
      {"123abc", "*", "\"123abc\" is no number; it is written as none"},
  };
  for (const Case& c : cases) {
    RecordedEvents heard;
    const std::vector<std::string> body =
        written(std::string("<measure number=\"1\"><attributes><divisions>1</divisions></attributes><direction>"
                            "<direction-type><words>dolce</words></direction-type><offset>") +
                    c.offset + "</offset></direction><note><pitch><step>C</step><octave>4</octave></pitch>"
                               "<duration>4</duration></note></measure>",
                heard);
    const std::string columns = body.at(1).substr(0, 8);
    EXPECT_EQ(columns.substr(0, columns.find_last_not_of(' ') + 1), c.columns) << c.offset;
    EXPECT_EQ(heard.notices, c.notice ? std::vector<std::string>{std::string("Part 1, measure 1: a direction's offset ") +
                                                                 c.notice}
                                      : std::vector<std::string>{})
        << c.offset;
  }
}

// Lines of plain ASCII are written as they stand; a line with a letter
// beyond ASCII still crosses the code page (1252: one byte a letter).
TEST_F(Records, WrittenLinesCrossTheCodePage) {
  const auto body = written("<measure><!--Caf\xC3\xA9 au lait--><!--a\tb--><note><rest/><duration>1</duration></note>"
                            "</measure>");
  ASSERT_GE(body.size(), 3u);
  EXPECT_EQ(body[0], "@Caf\xE9 au lait");
  EXPECT_EQ(body[1], "@a\tb");
  EXPECT_EQ(body[2], "rest   1");
}

TEST_F(Records, VoicesBecomeTracksInAscendingOrder) {
  std::string notes;
  for (int v : {5, 1, 6, 2}) notes += "<note><rest/><duration>1</duration><voice>" + std::to_string(v) + "</voice></note>";
  auto body = written("<measure>" + notes + "</measure>");
  EXPECT_EQ(body[0].substr(12, 3), "  3");
  EXPECT_EQ(body[1].substr(12, 3), "  1");
  EXPECT_EQ(body[2].substr(12, 3), "  4");
  EXPECT_EQ(body[3].substr(12, 3), "  2");

  notes.clear();
  for (int v = 1; v <= 12; ++v) notes += "<note><rest/><duration>1</duration><voice>" + std::to_string(v) + "</voice></note>";
  body = written("<measure>" + notes + "<note><rest/><duration>1</duration><footnote>  x</footnote><level></level>"
                 "<voice>2</voice></note></measure>");
  EXPECT_EQ(body[9].substr(12, 3), "  A");
  EXPECT_EQ(body[11].substr(12, 3), "  C");
  EXPECT_EQ(body[12].substr(12, 3), "x 2");

  // Every voice below the part takes a number, at whatever depth it stands:
  // 3 (a direction's) and 9 (deeper down) come before and after 4.
  body = written("<measure><direction><direction-type><words>a</words></direction-type><voice>3</voice></direction>"
                 "<note><rest/><duration>1</duration><voice>4</voice><notations><voice>9</voice></notations></note>"
                 "<note><rest/><duration>1</duration><voice>9</voice></note></measure>");
  EXPECT_EQ(body[1].substr(12, 3), "  2");
  EXPECT_EQ(body[2].substr(12, 3), "  3");

  // A track column may hold any character, so a voice the table cannot
  // number (0, a letter) is written as it stands and reads back the same.
  body = written("<measure><note><rest/><duration>1</duration><voice>0</voice></note>"
                 "<note><rest/><duration>1</duration><voice>x</voice></note>"
                 "<note><rest/><duration>1</duration><voice>7</voice></note></measure>");
  EXPECT_EQ(body[0].substr(12, 3), "  0");
  EXPECT_EQ(body[1].substr(12, 3), "  x");
  EXPECT_EQ(body[2].substr(12, 3), "  1");
}

TEST_F(Records, MeasureRecordsRead) {
  struct Case {
    std::vector<std::string> records;
    const char* part;  // the part's measures, content left out
  };
  const Case cases[] = {
      // A measure line before any music opens the first measure (the
      // writer's line for a forward repeat there): no empty measure before
      // it, and the line's right side stands on its left.
      {{"measure 1", "C4     1"}, "<measure number=\"1\"><note/></measure>"},
      {{"mheavy3 1       |:", "C4     1", "measure 2", "C4     1"},
       "<measure number=\"1\"><barline location=\"left\"><bar-style>heavy-light</bar-style>"
       "<repeat direction=\"forward\"/></barline><note/></measure><measure number=\"2\"><note/></measure>"},
      {{"measure", "C4     1"}, "<measure number=\"X1\" implicit=\"yes\"><note/></measure>"},
      // A part without a measure line is one measure, the first.
      {{"C4     1"}, "<measure number=\"1\"><note/></measure>"},
      {{"C4     1", "measure 3", "C4     1"},
       "<measure number=\"2\"><note/></measure><measure number=\"3\"><note/></measure>"},
      {{"C4     1", "measure", "C4     1", "measure", "C4     1"},
       "<measure number=\"X1\" implicit=\"yes\"><note/></measure><measure number=\"X2\" implicit=\"yes\"><note/></measure>"
       "<measure number=\"X3\" implicit=\"yes\"><note/></measure>"},
      {{"C4     1", "mheavy2 7       :|", "C4     1"},
       "<measure number=\"6\"><note/><barline location=\"right\"><bar-style>light-heavy</bar-style>"
       "<repeat direction=\"backward\"/></barline></measure><measure number=\"7\"><note/></measure>"},
      // Shorter than 17: the flags are not read; shorter than 13 with "measure": no barline.
      {{"C4     1", "mheavy2 7     ", "C4     1"},
       "<measure number=\"6\"><note/><barline location=\"right\"><bar-style>light-heavy</bar-style></barline></measure>"
       "<measure number=\"7\"><note/></measure>"},
      {{"C4     1", "measure 2", "C4     1"}, "<measure number=\"1\"><note/></measure><measure number=\"2\"><note/></measure>"},
      // A first number past 32 bits leaves the opening measure unnumbered,
      // as no number does (first_measure_number_past_32_bits.md).
      {{"C4     1", "measure 1e99", "C4     1"},
       "<measure number=\"X1\" implicit=\"yes\"><note/></measure><measure number=\"1e99\"><note/></measure>"},
      {{"C4     1", "mdouble 2   1   stop-end1 start-end2", "C4     1"},
       "<measure number=\"1\"><note/><barline location=\"right\"><bar-style>light-light</bar-style><footnote>1</footnote>"
       "<ending type=\"stop\" number=\"1\"/></barline></measure><measure number=\"2\"><barline location=\"left\">"
       "<footnote>1</footnote><ending type=\"start\" number=\"2\"/></barline><note/></measure>"},
      {{"C4     1", "measure 2       :|: * ~ A F E", "C4     1"},
       "<measure number=\"1\" non-controlling=\"yes\"><note/><barline location=\"right\"><wavy-line type=\"continue\"/>"
       "<segno/><fermata/><fermata type=\"inverted\"/><repeat direction=\"backward\"/></barline></measure>"
       "<measure number=\"2\"><barline location=\"left\"><repeat direction=\"forward\"/></barline><note/></measure>"},
      // A word that matches nothing and starts with "s" swallows its length.
      {{"C4     1", "measure 2       sxxxxxxx F", "C4     1"},
       "<measure number=\"1\"><note/><barline location=\"right\"><fermata/></barline></measure><measure number=\"2\"><note/></measure>"},
  };
  for (const Case& c : cases) {
    const dom::Document doc = body(c.records);
    std::string s;
    for (const dom::Node& measure : doc.documentElement().selectNodes("part/measure")) {
      dom::Node copy = measure.cloneNode(true);
      for (const dom::Node& n : copy.selectNodes("note")) {
        for (dom::Node ch = n.firstChild(); ch; ch = n.firstChild()) dom::Node(n).removeChild(ch);
      }
      s += copy.xml();
    }
    EXPECT_EQ(s, c.part) << c.records[1];
  }
}

TEST_F(Records, MeasureRecordsWritten) {
  struct Case {
    std::string part;
    std::vector<std::string> lines;
  };
  const std::string n = "<note><rest/><duration>1</duration></note>";
  const Case cases[] = {
      // The first measure gets no record; the closing barline gets one without a number.
      {"<measure number=\"1\">" + n + "</measure><measure number=\"2\">" + n +
           "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline></measure>",
       {"rest   1", "measure 2", "rest   1", "mheavy2", "/END"}},
      // A comment that opens a measure follows its measure line, so it
      // reads back into that measure.
      {"<measure number=\"1\">" + n + "</measure><measure number=\"2\"><!--b-->" + n + "<!--c--></measure>",
       {"rest   1", "measure 2", "@b", "rest   1", "@c", "/END"}},
      {"<measure number=\"0\" implicit=\"yes\"><barline location=\"left\"><repeat direction=\"forward\"/></barline>" + n +
           "</measure><measure number=\"1\" implicit=\"no\">" + n + "</measure>",
       {"measure          |:", "rest   1", "measure 1", "rest   1", "/END"}},
      {"<measure number=\"1\">" + n +
           "<barline location=\"right\"><voice>3</voice><fermata type=\"inverted\"/><fermata/><segno/><wavy-line/>"
           "<ending type=\"discontinue\" number=\"12\"/><repeat/></barline></measure>"
           "<measure number=\"2\" non-controlling=\"yes\"><barline location=\"left\"><footnote>f</footnote>"
           "<ending type=\"start\" number=\"2\"/></barline>" + n + "</measure>",
       {"rest   1", "measure 2   f 1 * ~ A E start-end2 disc-end1 :|", "rest   1", "/END"}},
      // A number longer than four columns moves every later column.
      {"<measure number=\"1\">" + n + "</measure><measure number=\"12345\"><barline location=\"left\"><footnote>f</footnote>"
           "<repeat direction=\"forward\"/></barline>" + n + "</measure>",
       {"rest   1", "measure 12345f   |:", "rest   1", "/END"}},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.part), c.lines) << c.part;
}

TEST_F(Records, AttributeRecordsRead) {
  struct Case {
    const char* record;
    const char* xml;
  };
  const Case cases[] = {
      {"$  K:-3 Q:4 T:3/4 C:4",
       "<attributes><divisions>4</divisions><key><fifths>-3</fifths></key><time><beats>3</beats><beat-type>4</beat-type>"
       "</time><clef><sign>G</sign><line>2</line></clef></attributes>"},
      {"$ T:1/1", "<attributes><time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time></attributes>"},
      {"$ C1:4 C2:22",
       "<attributes><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
       "<sign>F</sign><line>4</line></clef></attributes>"},
      // Clefs keep their numbers whatever their order in the record.
      {"$ C2:13 C1:34",
       "<attributes><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line><clef-octave-change>-1"
       "</clef-octave-change></clef><clef number=\"2\"><sign>C</sign><line>3</line></clef></attributes>"},
      {"$ X:-1006",
       "<attributes><transpose><diatonic>-1</diatonic><chromatic>-2</chromatic><double/></transpose></attributes>"},
      {"$ X:46", "<attributes><transpose><diatonic>1</diatonic><chromatic>2</chromatic><octave-change>1</octave-change>"
                 "</transpose></attributes>"},
      {"$ S:1 D:Allegro  ma non troppo K:0",
       "<attributes><staves>1</staves><directive>Allegro  ma non troppo K:0</directive></attributes>"},
      {"$ D2:Caf\\7e &", "<attributes><staves>2</staves><directive number=\"2\">Café &amp;</directive></attributes>"},
      // The words start after the record's spacing; spacing inside them
      // keeps its length.
      {"$ D: Menuetto: Grazioso", "<attributes><directive>Menuetto: Grazioso</directive></attributes>"},
      {"$ K:0 D:   Trio  da capo",
       "<attributes><key><fifths>0</fifths></key><directive>Trio  da capo</directive></attributes>"},
      {"$ K:0 Andante", "<attributes><key><fifths>0</fifths></key></attributes>"},
  };
  for (const Case& c : cases) EXPECT_EQ(xmlOf(body({c.record}), "//attributes"), c.xml) << c.record;
  EXPECT_TRUE(boxes_->calls().empty());
}

// A code whose value the score cannot take costs that code: no element, the
// code kept as a comment after the attributes, and the listener told; the
// record's other codes are read as ever.
TEST_F(Records, AttributeCodesThatCannotBeReadCostThemselves) {
  struct Case {
    const char* record;
    const char* attributes;
    const char* element;  // the code, as the listener hears of it
    const char* code;
    const char* why;
  };
  const Case cases[] = {
      {"$  C:x K:0", "<attributes><key><fifths>0</fifths></key></attributes>", "clef", "C:x",
       "its clef digits are no number"},
      {"$  C: K:0", "<attributes><key><fifths>0</fifths></key></attributes>", "clef", "C:",
       "its clef digits are no number"},
      {"$  C1:4 C0:22", "<attributes><clef number=\"1\"><sign>G</sign><line>2</line></clef></attributes>", "clef",
       "C0:22", "its clef number is no number from 1 up"},
      {"$  Cx:4", "<attributes/>", "clef", "Cx:4", "its clef number is no number from 1 up"},
      {"$  K Q:4", "<attributes><divisions>4</divisions></attributes>", "key", "K", "its value is no number"},
      {"$  T:34", "<attributes/>", "time", "T:34", "its value is no number of beats over a beat type"},
      {"$  X:abc", "<attributes/>", "transpose", "X:abc", "its value is no number"},
      {"$  X:99999999999", "<attributes/>", "transpose", "X:99999999999", "its value is no number"},
      {"$  X:2", "<attributes/>", "transpose", "X:2", "its value names no interval"},
      {"$  K:1 D0:Allegro  molto", "<attributes><key><fifths>1</fifths></key></attributes>", "directive",
       "D0:Allegro  molto", "its number is no number from 1 up"},
  };
  for (const Case& c : cases) {
    RecordedEvents events;
    MuseData m;
    m.setEvents(&events);
    ASSERT_TRUE(m.Load(write("in.md", header() + std::vector<std::string>{c.record, "C4     4", "/END"}))) << c.record;
    const dom::Node measure = m.XML()->documentElement().selectSingleNode("part/measure");
    EXPECT_EQ(xmlOf(measure, "attributes"), c.attributes) << c.record;
    EXPECT_EQ(measure.selectSingleNode("comment()").nodeValue(), c.code) << c.record;
    EXPECT_EQ(events.skipped, (std::vector<std::pair<std::string, std::string>>{
                                  {std::string(c.element) + " \"" + c.code + "\" on line 13 of MuseData file in.md",
                                   std::string(c.why) + "; it is kept as a comment"}}))
        << c.record;
  }
  EXPECT_TRUE(boxes_->calls().empty());
}

TEST_F(Records, UnrecognisedAttributeCodesWarnOncePerFile) {
  MuseData m;
  const auto text = header() + std::vector<std::string>{"$ K:0 Z:1 Y:2", "measure 4", "$ W:3", "/END"};
  ASSERT_TRUE(m.Load(write("a.md", text)));
  ASSERT_EQ(boxes_->calls().size(), 1u);
  EXPECT_EQ(boxes_->calls()[0].text, "Unrecognized attribute code Z at File a.md, measure X1.\r\nThis may occur more than once.");
  ASSERT_TRUE(m.Load(write("b.md", text)));
  EXPECT_EQ(boxes_->calls().size(), 2u);
}

TEST_F(Records, AttributesWritten) {
  const auto body = written(
      "<measure><attributes><key><fifths>-2</fifths></key><key/><divisions>8</divisions><time symbol=\"cut\"/>"
      "<time><beats>3</beats><beat-type>8</beat-type></time><staves>2</staves><instruments>1</instruments>"
      "<clef number=\"2\"><sign>F</sign><line>4</line></clef><clef><sign>G</sign><clef-octave-change>-1"
      "</clef-octave-change></clef><clef><sign>C</sign><line>4</line></clef>"
      "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic><double/></transpose>"
      "<transpose><chromatic>2</chromatic></transpose><directive>Caf\xC3\xA9</directive><harmony/></attributes>"
      "<attributes/></measure>");
  // The directive goes back through the text codes it was read through.
  EXPECT_EQ(body[0], "$   K:-2 Q:8 T:0/0 T:3/8 S:2 I:1 C2:22 C:34 C:12 X:-1006 X:6 D:Caf\\7e");
  EXPECT_EQ(body[1], "$");
}

TEST_F(Records, BackupAndForwardRecords) {
  // A record of a damaged word is read by its first column ("bogus" is a
  // backspace).
  const dom::Document doc = body({"back  12", "irest  8      2        2", "back   8      2 3      2", "bogus  1"});
  EXPECT_EQ(xmlOf(doc, "//backup|//forward"),
            "<backup><duration>12</duration></backup>"
            "<forward><duration>8</duration><voice>2</voice><staff>2</staff></forward>"
            "<backup><duration>8</duration><pass-number>3</pass-number></backup>"
            "<backup><duration>1</duration></backup>");
  const auto lines = written(
      "<measure><backup><duration>8</duration><voice>1</voice><pass-number>2</pass-number><staff>2</staff></backup>"
      "</measure>");
  EXPECT_EQ(lines[0], "back   8      1 2      2");
}

}  // namespace
}  // namespace vannoway::test
