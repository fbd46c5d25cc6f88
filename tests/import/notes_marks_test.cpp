// What the import hangs on notes and measures, one behaviour at a time on
// small scores imported through the whole run: lyric texts, blocks and
// syllable positions, chord symbols, measure styles and transposition
// changes, expressions, notations, note alterations and the catalogues.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dom/dom.hpp"
#include "import/catalogues.hpp"
#include "import/import_fixture.hpp"
#include "model/element_access.hpp"
#include "records/expressions.hpp"
#include "support/direction_comparer.hpp"
#include "support/note_comparer.hpp"

namespace trelmont {
namespace {

class Marks : public test::ImportTest {
 public:
  void loadOk(const std::string& text) {
    const Outcome o = load(text);
    ASSERT_FALSE(o.error) << o.error->description();
  }
  // The document file's lines that start with `lead`.
  std::vector<std::string> lines(const std::string& lead) const {
    std::vector<std::string> out;
    std::istringstream in(documentFile());
    for (std::string line; std::getline(in, line);)
      if (line.rfind(lead, 0) == 0) out.push_back(line);
    return out;
  }
  // The entries' articulations, each as "Articulation <entry> <incidence>
  // Imrkdef=<definition>".
  std::vector<std::string> articulations() const {
    std::vector<std::string> used;
    for (const std::string& line : lines("Articulation "))
      used.push_back(line.substr(0, line.find(' ', line.find("Imrkdef="))));
    return used;
  }
  // A score of other programs imported and exported again: nothing in the
  // log, the written notes as they were, and each part's keys and
  // transpositions as written back ("|" before each, its children as
  // name=text).
  std::vector<std::string> keysAndTranspositionsWrittenBack(const std::string& file) {
    const std::string source = fileText(test::kImportData + "/other_programs/" + file);
    loadOk(source);
    EXPECT_TRUE(log.empty()) << test::LogText(log);
    const auto [written, differences] = exportAndCompareNotes(source);
    EXPECT_EQ(differences, "");
    std::vector<std::string> parts;
    if (!written) return parts;
    for (const dom::Node& part : written->selectNodes("//part")) {
      std::string attributes;
      for (const dom::Node& a : part.selectNodes("measure/attributes/key | measure/attributes/transpose")) {
        attributes += "|";
        for (const dom::Node& child : a.selectNodes("*")) attributes += " " + child.nodeName() + "=" + child.text();
      }
      parts.push_back(attributes);
    }
    return parts;
  }
  // The number of the last import's articulation definition `name` ("none"
  // when it made none).
  std::string definition(const char* name) const {
    const auto n = last->LastRun()->Definitions.ArticulationNames.Find(name);
    return n ? std::to_string(*n) : std::string("none");
  }
};

const std::string kAttributes =
    "<attributes><divisions>1</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
    "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";

std::string Quarter(const std::string& more = "", const std::string& step = "C") {
  return "<note><pitch><step>" + step + "</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
         "<type>quarter</type>" + more + "</note>";
}
std::string Whole(const std::string& more = "") {
  return "<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><voice>1</voice>"
         "<type>whole</type>" + more + "</note>";
}
std::string Lyric(const std::string& attributes, const std::string& syllabic, const std::string& text,
                  const std::string& more = "") {
  return "<lyric" + attributes + "><syllabic>" + syllabic + "</syllabic><text>" + text + "</text>" + more +
         "</lyric>";
}
// The written score's measures in order, "|" before each, with what
// `describe` makes of each child of a measure (its children that it makes
// nothing of left out).
std::string Stream(const dom::Document& written, const std::function<std::string(const dom::Node&)>& describe) {
  std::string stream;
  for (const dom::Node& measure : written.documentElement().selectNodes("part/measure")) {
    stream += "|";
    for (dom::Node n = measure.firstChild(); n; n = n.nextSibling())
      if (const std::string shown = describe(n); !shown.empty()) stream += " " + shown;
  }
  return stream;
}
// A written chord symbol as its root and kind ("C major"); "" for any other
// element.
std::string ChordShown(const dom::Node& n) {
  if (n.nodeName() != "harmony") return "";
  return n.selectSingleNode("root/root-step").text() + " " + n.selectSingleNode("kind").text();
}
// Parts P1, P2, ... each with the measures given (the first with the
// attributes above).
std::string Score(const std::vector<std::vector<std::string>>& parts, const std::string& partList = "") {
  std::string list = partList, body;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::string id = "P" + std::to_string(p + 1);
    if (partList.empty()) list += test::ScorePart(id);
    body += "<part id=\"" + id + "\">";
    for (std::size_t m = 0; m < parts[p].size(); ++m)
      body += "<measure number=\"" + std::to_string(m + 1) + "\">" + (m == 0 ? kAttributes : "") + parts[p][m] +
              "</measure>";
    body += "</part>\n";
  }
  return test::Partwise("", list, body);
}

// ---- Lyric texts and blocks ----

TEST_F(Marks, LyricTextsInTheHostSyntax) {
  struct Case {
    const char* lyric;
    const char* text;
  } cases[] = {
      {"<lyric><syllabic>begin</syllabic><text>Hal</text></lyric>", "Hal-"},
      {"<lyric><syllabic>single</syllabic><text font-weight=\"bold\">la</text></lyric>",
       "^efx(bold)la ^efx(plain)"},
      {"<lyric><text font-style=\"italic\"> so </text></lyric>", "^efx(italic)so ^efx(plain)"},
      {"<lyric><syllabic>single</syllabic><text>a-b c^d</text></lyric>", "a\xC2\xAD" "b\xC2\xA0" "c^^d "},
      {"<lyric><syllabic>single</syllabic><text>jah</text><elision/><syllabic>begin</syllabic><text>and</text>"
       "</lyric>",
       "jah\xC2\xA0" "and-"},
      {"<lyric><syllabic>single</syllabic><text>the\xE2\x80\xBF" "earth</text></lyric>", "the\xC2\xA0" "earth "},
      {"<lyric><text>  </text></lyric>", ""},
      {"<lyric><extend/></lyric>", ""},
  };
  dom::Document d = dom::Document::create();
  for (const Case& c : cases) {
    ASSERT_TRUE(d.loadXML(c.lyric)) << c.lyric;
    EXPECT_EQ(importing::GetLyricText(d.documentElement()), c.text) << c.lyric;
  }
}

// Verse 1 of two parts in one block, part 1's syllables first; part 2 goes
// on counting where part 1 stopped. The parts come in the part list's
// order even when the score's part elements do not.
// A text the code page cannot hold whole keeps its "?" for each character
// it lacks, and the log says so once a part for each element (a measure's
// directive too), at its first measure, with the count of such texts; a
// text the code page holds (an undertie is the host's elision) is not
// logged.
TEST_F(Marks, TextsOutsideTheCodePageAreLogged) {
  const std::string dashes = "<direction><direction-type><words>cresc\u2192</words></direction-type>"
                             "<direction-type><dashes type=\"start\" number=\"1\"/></direction-type></direction>";
  loadOk(Score({{Quarter(Lyric("", "single", "caf\u00e9")) + Quarter(Lyric("", "single", "a\u203fb")) +
                     Quarter(Lyric("", "single", "\u015di\u015d")),
                 "<direction><direction-type><words>\u03a9 lento</words></direction-type></direction>" + dashes +
                     Whole() + "<direction><direction-type><dashes type=\"stop\" number=\"1\"/></direction-type>"
                     "</direction>",
                 "<attributes><directive>\u2669 = 60</directive></attributes>" + Whole()}}));
  const std::string held = ": characters outside code page 1252 are held as \"?\" in the part's ";
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 1" + held + "one lyric text",
                                           "Part 1, measure 2" + held + "2 words texts",
                                           "Part 1, measure 3" + held + "one directive text"}));
  const std::vector<std::string> block = lines("lyric verse 1");
  ASSERT_EQ(block.size(), 1u);
  EXPECT_NE(block[0].find("?i?"), std::string::npos) << block[0];
}

TEST_F(Marks, SharedBlockInPartListOrder) {
  const std::string p1 = "<part id=\"P1\"><measure number=\"1\">" + kAttributes +
                         Quarter(Lyric("", "single", "one")) + Quarter(Lyric("", "single", "two")) +
                         Quarter(Lyric("", "single", "three")) + "</measure></part>\n";
  const std::string p2 = "<part id=\"P2\"><measure number=\"1\">" + kAttributes +
                         Quarter(Lyric("", "single", "four")) + "</measure></part>\n";
  loadOk(test::Partwise("", test::ScorePart("P1") + test::ScorePart("P2"), p2 + p1));
  EXPECT_EQ(lines("lyric verse"),
            std::vector<std::string>{"lyric verse 1 \"^font(Times New Roman,8192)^size(12)^efx(plain)one two three "
                                     "four \""});
  const std::vector<std::string> syllables = lines("VerseLyric");
  ASSERT_EQ(syllables.size(), 4u);
  EXPECT_NE(syllables[3].find("RawTextNum=1 Syll=4"), std::string::npos) << syllables[3];
}

// A verse text past the block limit sends verses per part: each part's
// block from position 1, the baselines of the new blocks set like the
// first, and one log line for the text that had to be cut; choruses that
// fit stay shared.
TEST_F(Marks, VersesPerPartPastTheBlockLimit) {
  const std::string longSyllable(32010, 'a');
  loadOk(Score({{Quarter(Lyric("", "single", longSyllable) + Lyric(" name=\"chorus\"", "single", "x"))},
                {Quarter(Lyric("", "single", "b") + Lyric(" name=\"chorus\"", "single", "y"))}}));
  const importing::Run& run = *last->LastRun();
  auto& verses = const_cast<importing::LyricTable&>(run.VerseTexts);
  auto& chorus = const_cast<importing::LyricTable&>(run.ChorusTexts);
  EXPECT_EQ(verses.At(1, 1).Block, 1);
  EXPECT_EQ(verses.At(2, 1).Block, 2);
  EXPECT_EQ(verses.At(2, 1).Syll, 1);
  EXPECT_EQ(chorus.At(1, 1).Block, chorus.At(2, 1).Block);
  EXPECT_EQ(chorus.At(2, 1).Syll, 2);
  EXPECT_EQ(lines("VerseBaseline 2 0 0"), std::vector<std::string>{"VerseBaseline 2 0 0 Offset=-168"});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("is cut"), std::string::npos) << log[0];
  const std::vector<std::string> blocks = lines("lyric verse 1");
  ASSERT_EQ(blocks.size(), 1u);
  // The block holds its first 32000 characters (and the quotes of the line).
  EXPECT_EQ(blocks[0].size(), std::string("lyric verse 1 \"\"").size() + 32000);
}

// A verse text cut at the block's limit holds the syllables that begin
// before the cut: each later one costs itself (no assignment points past
// the text), with one line for the verse where the first of them stands;
// the other part's verse keeps every syllable.
TEST_F(Marks, SyllablesPastACutBlockAreLeftOut) {
  loadOk(Score({{Quarter(Lyric("", "begin", std::string(31900, 'a'))) +
                     Quarter(Lyric("", "end", std::string(100, 'b'))),
                 Quarter(Lyric("", "single", "c")) + Quarter(Lyric("", "single", "d"))},
                {Quarter(Lyric("", "single", "x")), Quarter(Lyric("", "single", "y"))}}));
  EXPECT_EQ(lines("VerseLyric"), (std::vector<std::string>{"VerseLyric 1 0 RawTextNum=1 Syll=1",
                                                           "VerseLyric 2 0 RawTextNum=1 Syll=2",
                                                           "VerseLyric 5 0 RawTextNum=2 Syll=1",
                                                           "VerseLyric 6 0 RawTextNum=2 Syll=2"}));
  ASSERT_EQ(log.size(), 2u) << test::LogText(log);
  EXPECT_NE(log[0].find("is cut"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "Skipped lyric in part 1, measure 2: the verse 1 block holds the part's first 2 syllables; "
                    "this one and those after it are left out");
}

// The cut falls between the pieces of the block's text, never inside a
// caret ("^^") or a formatting command, which no reader of the block could
// parse: the block keeps one character fewer, or the command's syllable is
// left out with the syllables after it.
TEST_F(Marks, ACutBlockEndsBetweenItsCommands) {
  const std::string italic = "<lyric><syllabic>end</syllabic><text font-style=\"italic\">bbb</text></lyric>";
  const std::string prefix = "^font(Times New Roman,8192)^size(12)^efx(plain)";
  struct Case {
    const char* name;
    std::string notes;
    std::string blockEnd;  // the block's last characters
    std::size_t kept;      // characters of the block
    std::vector<std::string> assignments;
    std::size_t logLines;
  };
  const Case cases[] = {
      // The limit falls between the two carets of one: the block keeps
      // 31,952 of the syllable's carets, an even number.
      {"inside a caret", Quarter(Lyric("", "single", std::string(16010, '^'))), "^^^^", prefix.size() + 31952,
       {"VerseLyric 1 0 RawTextNum=1 Syll=1"}, 1},
      // The limit falls inside the italic command that begins the second
      // syllable: the block ends before it, and the syllable is left out.
      {"inside a command", Quarter(Lyric("", "begin", std::string(31945, 'a'))) + Quarter(italic), "aaa-",
       prefix.size() + 31945 + 1, {"VerseLyric 1 0 RawTextNum=1 Syll=1"}, 2},
      // A limit between two pieces cuts there, as before.
      {"between pieces", Quarter(Lyric("", "begin", std::string(31940, 'a'))) + Quarter(italic), "^efx(italic)",
       32000, {"VerseLyric 1 0 RawTextNum=1 Syll=1", "VerseLyric 2 0 RawTextNum=1 Syll=2"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument();
    log.clear();
    loadOk(Score({{c.notes}}));
    const std::vector<std::string> blocks = lines("lyric verse 1");
    ASSERT_EQ(blocks.size(), 1u);
    const std::string quoted = "lyric verse 1 \"";
    ASSERT_GT(blocks[0].size(), quoted.size() + 1);
    const std::string block = blocks[0].substr(quoted.size(), blocks[0].size() - quoted.size() - 1);
    EXPECT_EQ(block.size(), c.kept);
    EXPECT_TRUE(block.ends_with(c.blockEnd)) << block.substr(block.size() - 20);
    EXPECT_EQ(lines("VerseLyric"), c.assignments);
    EXPECT_EQ(log.size(), c.logLines) << test::LogText(log);
  }
}

// Two verses under one note, an extension, and a number met before 1.
TEST_F(Marks, LyricAssignments) {
  loadOk(Score({{Quarter(Lyric(" number=\"2\"", "single", "two") + Lyric(" number=\"1\"", "single", "one", "<extend/>")) +
                 Quarter("<lyric><extend/></lyric>")}}));
  EXPECT_EQ(lines("VerseLyric"), (std::vector<std::string>{"VerseLyric 1 0 RawTextNum=2 Syll=1",
                                                           "VerseLyric 1 1 RawTextNum=1 Syll=1 Wext=40"}));
  // Verse 2 came first: verse 1's text lacks the font commands.
  EXPECT_EQ(lines("lyric verse 1"), std::vector<std::string>{"lyric verse 1 \"one \""});
}

// An extend alone on a note, as MuseScore writes it on every note under a
// melisma, continues the syllable's extension line; the host holds the
// extension on the syllable alone, so the syllable keeps it and the log
// says once for each syllable that the line ends at the syllable's note.
TEST_F(Marks, AnExtendAloneIsHeldAsTheSyllablesExtension) {
  const std::string alone = "<lyric number=\"1\"><extend/></lyric>";
  loadOk(Score({{Quarter(Lyric(" number=\"1\"", "single", "la", "<extend/>")) + Quarter(alone) + Quarter(alone) +
                     Quarter(Lyric(" number=\"1\"", "single", "lo", "<extend type=\"start\"/>")),
                 Quarter(alone) + Quarter("<lyric number=\"1\"><extend type=\"stop\"/></lyric>") + Quarter() +
                     Quarter()}}));
  const std::string held =
      ": the extend of verse 1 alone on a note is held as the extension of the syllable before it, which ends at "
      "that syllable's note";
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 1" + held + " (2 times in the part); measures 1 and 2"}));
  EXPECT_EQ(lines("VerseLyric"), (std::vector<std::string>{"VerseLyric 1 0 RawTextNum=1 Syll=1 Wext=40",
                                                           "VerseLyric 4 0 RawTextNum=1 Syll=2 Wext=40"}));
}

// Lines named by part and verse ("part1verse2") keep their verse, a plain
// word is verse 1, and the highest number the host counts is a verse too.
TEST_F(Marks, LyricNumbersOfOtherPrograms) {
  loadOk(Score({{Quarter(Lyric(" number=\"part1verse1\"", "single", "one") +
                         Lyric(" number=\"part1verse2\"", "single", "two")) +
                 Quarter(Lyric(" number=\"verse3\"", "single", "three")) +
                 Quarter(Lyric(" number=\"chorus\"", "single", "four")) +
                 Quarter(Lyric(" number=\"32767\"", "single", "five"))}}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> lyrics;
  for (const dom::Node& lyric : written->documentElement().selectNodes("//lyric"))
    lyrics.push_back(lyric.getAttribute("number").value_or("?") + ":" + lyric.selectSingleNode("text").text());
  EXPECT_EQ(lyrics, (std::vector<std::string>{"1:one", "2:two", "3:three", "1:four", "32767:five"}));
}

// A syllable on a chord note other than the first (some programs write it
// on the note they list second) goes under the chord, and every later
// syllable stays under its own note.
TEST_F(Marks, SyllableOnALaterChordNote) {
  const std::string chordNote =
      "<note><chord/><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
      "<type>quarter</type>" + Lyric("", "single", "one") + "</note>";
  loadOk(Score({{Quarter() + chordNote + Quarter(Lyric("", "single", "two")) + Quarter(Lyric("", "single", "three")) +
                 Quarter(Lyric("", "single", "four"))}}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> syllables;
  for (const dom::Node& note : written->documentElement().selectNodes("//note[not(chord)]")) {
    const dom::Node text = note.selectSingleNode("lyric/text");
    syllables.push_back(text ? text.text() : "-");
  }
  EXPECT_EQ(syllables, (std::vector<std::string>{"one", "two", "three", "four"}));
}

// Two syllables of one verse on a note (Sibelius ends a sentence and begins
// the next under one note): the host holds both in the verse's block in the
// order written, and the export writes them in that order, round trip after
// round trip.
TEST_F(Marks, TwoSyllablesOfOneVerseOnANoteKeepTheirOrder) {
  loadOk(fileText(test::kImportData + "/other_programs/two_syllables_of_one_verse_on_a_note.xml"));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  EXPECT_EQ(lines("VerseLyric 2 "),
            (std::vector<std::string>{"VerseLyric 2 0 RawTextNum=1 Syll=2", "VerseLyric 2 1 RawTextNum=1 Syll=3"}));
  for (int trip = 1; trip <= 2; ++trip) {
    SCOPED_TRACE(trip);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    std::string syllables;
    for (const dom::Node& lyric : written->selectNodes("//lyric"))
      syllables += " " + lyric.getAttribute("number").value_or("?") + ":" +
                   lyric.selectSingleNode("syllabic").text() + ":" + lyric.selectSingleNode("text").text();
    EXPECT_EQ(syllables, " 1:single:et 1:single:cum. 1:begin:Ut 1:end:que");
    doc = host::newDocument();
    loadOk(written->xml());
  }
}

// Each part's notes and rests in order (chord notes left out), "|" before
// each part, each as "note" or "rest" with its syllables (a text past 20
// characters as its length).
std::string SyllablesByNote(const dom::Node& score) {
  std::string out;
  for (const dom::Node& part : score.selectNodes("part")) {
    out += "|";
    for (const dom::Node& note : part.selectNodes("measure/note[not(chord)]")) {
      out += note.selectSingleNode("rest") ? " rest" : " note";
      for (const dom::Node& text : note.selectNodes("lyric/text"))
        out += ":" + (text.text().size() > 20 ? std::to_string(text.text().size()) : text.text());
    }
  }
  return out;
}

// A verse's label on the bar rest before the voice enters (a rest marked as
// the measure's without a type, which alone on its staff is no entry of its
// own) stands on the host's measure rest: every later syllable of the verse
// stays on its note, in a block shared by the parts or in each part's own,
// for each kind of lyric.
TEST_F(Marks, SyllablesOnBarRestsStayOnTheirRests) {
  const struct {
    std::string attribute, word;
  } kinds[] = {{"", "verse"}, {" name=\"chorus\"", "chorus"}, {" name=\"section\"", "section"}};
  for (const auto& each : kinds) {
    const std::string& kind = each.attribute;
    const std::string& word = each.word;
    for (const bool perPart : {false, true}) {
      SCOPED_TRACE(word + (perPart ? " per part" : " shared"));
      // Two syllables that fit a block each, but not one together.
      const std::string a = perPart ? std::string(20000, 'a') : "a";
      const std::string d = perPart ? std::string(12100, 'd') : "d";
      const auto barRest = [&](const std::string& label) {
        return "<note><rest measure=\"yes\"/><duration>4</duration><voice>1</voice>" +
               Lyric(kind, "single", label) + "</note>";
      };
      log.clear();
      doc = host::newDocument({4, 6});
      doc.setVersion(2004);
      loadOk(Score({{barRest("1."), Quarter(Lyric(kind, "single", a)) + Quarter(Lyric(kind, "single", "b")) +
                                        Quarter(Lyric(kind, "single", "c")) + Quarter()},
                    {barRest("2."), Quarter(Lyric(kind, "single", d)) + Quarter(Lyric(kind, "single", "e")) +
                                        Quarter() + Quarter(Lyric(kind, "single", "f"))}}));
      EXPECT_TRUE(log.empty()) << test::LogText(log);
      EXPECT_EQ(lines("lyric " + word).size(), perPart ? 2u : 1u);
      const std::optional<dom::Document> written = exportAgain();
      ASSERT_TRUE(written);
      EXPECT_EQ(SyllablesByNote(written->documentElement()),
                "| rest:1. note:" + (perPart ? std::string("20000") : a) + " note:b note:c note| rest:2. note:" +
                    (perPart ? std::string("12100") : d) + " note:e note note:f");
    }
  }
}

// MuseScore's verse labels on bar rests, and labels on a plain whole rest
// filling 4/4 and 3/4 and on a rest beside notes, in two parts sharing
// verse 1, with a second verse and a refrain: each syllable comes back on
// the note or rest that carried it.
TEST_F(Marks, VerseLabelsOnBarRestsOfAnotherProgram) {
  const std::string source = fileText(test::kImportData + "/other_programs/verse_labels_on_bar_rests.xml");
  loadOk(source);
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  dom::Document expected = dom::Document::create();
  ASSERT_TRUE(expected.loadXML(source));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(SyllablesByNote(written->documentElement()), SyllablesByNote(expected.documentElement()));
}

// A note past a staff's four layers is left out with its syllable; the
// syllable's place in its verse is passed, so the verse's later syllables
// stay on their notes.
TEST_F(Marks, SyllableOfANoteLeftOutKeepsItsVerseInPlace) {
  std::string voices;
  for (int v = 2; v <= 5; ++v)
    voices += "<backup><duration>4</duration></backup><note><pitch><step>E</step><octave>4</octave></pitch>"
              "<duration>4</duration><voice>" +
              std::to_string(v) + "</voice><type>whole</type>" + (v == 5 ? Lyric("", "single", "x") : "") +
              "</note>";
  loadOk(Score({{Quarter(Lyric("", "single", "a")) + Quarter(Lyric("", "single", "b")) + Quarter() + Quarter() +
                     voices,
                 Quarter(Lyric("", "single", "c")) + Quarter(Lyric("", "single", "d")) + Quarter() + Quarter()}}));
  ASSERT_EQ(log.size(), 1u) << test::LogText(log);
  EXPECT_NE(log[0].find("Skipped note in part 1, measure 1: a staff holds four layers"), std::string::npos);
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::string voice1;
  for (const dom::Node& note : written->documentElement().selectNodes("part/measure/note[voice='1']")) {
    voice1 += " ";
    for (const dom::Node& text : note.selectNodes("lyric/text")) voice1 += text.text();
  }
  EXPECT_EQ(voice1, " a b   c d  ");
}

// A syllable whose place in its verse cannot be passed (a verse its part's
// table does not hold) fails under its own procedure's name.
TEST_F(Marks, APassedSyllableFailsUnderItsOwnName) {
  dom::Document lyric = dom::Document::create();
  ASSERT_TRUE(lyric.loadXML(Lyric(" number=\"9\"", "single", "x")));
  std::optional<rt::Error> raised;
  importText(Score({{Quarter(Lyric("", "single", "a"))}}), [&](FromXml&) {
    steps->onPart = [&](importing::Run& run, std::int16_t part) {
      raised = test::Raised([&] { importing::PassLyric(run, lyric.documentElement(), run.Part(part)); });
    };
  });
  ASSERT_TRUE(raised);
  test::ExpectOwn(*raised, 0x80040438);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].rfind("FromXml PassLyric error 9: ", 0), 0u) << log[0];
}

// A string number that is no number costs itself: the part's line of the
// kind counts each.
TEST_F(Marks, StringNumbersTheHostCannotHoldAreNamed) {
  const auto onString = [](const std::string& string) {
    return Quarter("<notations><technical><string>" + string + "</string></technical></notations>");
  };
  const auto named = [](const std::string& why) {
    return std::vector<std::string>{"Skipped string in part 1, measure 1: string " + why +
                                    " (3 times in the part); measures 1 and 2"};
  };
  const struct {
    std::string string;
    std::vector<std::string> expected;
  } cases[] = {
      {"x", named("\"x\" is not a number")},
      {"99999", named("\"99999\" is out of range")},
      {"2", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.string);
    log.clear();
    doc = host::newDocument({2, 1});
    doc.setVersion(2004);
    loadOk(Score({{onString(c.string) + onString(c.string) + Quarter() + Quarter(),
                   onString(c.string) + Quarter() + Quarter() + Quarter()}}));
    EXPECT_EQ(log, c.expected) << test::LogText(log);
    EXPECT_EQ(lines("TablatureMods").size(), c.expected.empty() ? 3u : 0u);
  }
}

// ---- Chord symbols ----

TEST_F(Marks, ChordSymbols) {
  doc.put(*host::findKind("ChordPlayback"), {1, 0}, [&] {
    host::Document d;
    host::readDocumentText("KestrinHostDocument 1\nversion 2004\nChordPlayback 1 0 Keys=[-5,-2,4]\n", d);
    return d.records(*host::findKind("ChordPlayback")).begin()->second;
  }());
  const auto harmony = [](const std::string& attributes, const std::string& kind, const std::string& more = "") {
    return "<harmony" + attributes + "><root><root-step>D</root-step><root-alter>-1</root-alter></root><kind>" + kind +
           "</kind>" + more + "</harmony>";
  };
  loadOk(Score({{harmony("", "dominant") + Quarter() + harmony(" print-object=\"no\"", "dominant") + Quarter() +
                 harmony(" print-frame=\"no\"", "dominant", "<bass><bass-step>F</bass-step></bass>") + Quarter() +
                 harmony("", "power") + Quarter()}}));
  // D flat: step 1, alteration -1 (0xF00 of -256).
  EXPECT_EQ(lines("Chord "), (std::vector<std::string>{"Chord 1 0 Reg=28641 Suffix=1",  // 0x20E0 | 0x4000 | 0xF01
                                                       "Chord 2 0 Reg=4001 Suffix=1",   // 0xA0 | 0xF01
                                                       "Chord 3 0 Reg=12257 Altbass=99 Suffix=1"}));
  // The kind without a suffix is the one mark left out, and the log says so.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped harmony in part 1, measure 1: the document has no chord suffix for \"power\""}));
  EXPECT_TRUE(boxes->calls().empty());
}

// Two chord symbols on one note: the host holds one a note, so the one at
// the note's start stays and a later one is skipped with a line naming it;
// where none stands at the start, the first later one is held there.
TEST_F(Marks, ChordSymbolsSharingANote) {
  loadOk(fileText(test::kImportData + "/other_programs/two_chords_on_one_note.xml"));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped harmony in part 1, measure 1: the host holds one chord symbol a note; the part's 2 "
                     "chord symbols on a note that holds another are left out: \"G major\" at offset 4 on \"C "
                     "major\"'s note (1), \"E dominant\" at offset 2 on \"A minor\"'s note (1); measures 1 and 2",
                     "Part 1, measure 2: the chord symbol \"D minor\" at offset 2 is held at the start of its note"}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(Stream(*written, [](const dom::Node& n) { return n.nodeName() == "note" ? "N" : ChordShown(n); }),
            "| C major N| D minor N A minor N");
}

// A chord symbol whose kind the score gives a text of its own ("m7") shows
// the document's chord suffix for the kind: the chords come back, and the
// log says once that their texts do not.
TEST_F(Marks, ChordSymbolsWithTextsOfTheirOwnShowTheDocumentsSuffixes) {
  loadOk(fileText(test::kImportData + "/other_programs/chord_symbols_with_texts_of_their_own.xml"));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: the chord symbol \"D minor-seventh\" shows the document's chord suffix for "
                     "its kind, not its own text \"m7\", as do the score's later chord symbols with a text of their "
                     "own"}));
  EXPECT_EQ(logKinds[log[0]], LogKind::Notice);
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(Stream(*written, ChordShown), "| D minor-seventh G dominant| C major-seventh C major");
}

// ---- Measure styles and transpositions ----

TEST_F(Marks, MeasureStyleRuns) {
  const auto style = [](const std::string& attributes, const std::string& child) {
    return "<attributes><measure-style" + attributes + ">" + child + "</measure-style></attributes>";
  };
  std::vector<std::string> measures(12, Whole());
  // Both staves of the part: slashes from 2 to the measure before 4.
  measures[0] = "<attributes><staves>2</staves></attributes>" + Whole() + "<backup><duration>4</duration></backup>" +
                "<note><pitch><step>C</step><octave>3</octave></pitch><duration>4</duration><voice>2</voice>"
                "<type>whole</type><staff>2</staff></note>";
  measures[1] = style("", "<slash type=\"start\"/>") + Whole();
  measures[3] = style("", "<slash type=\"stop\"/>") + Whole();
  // Staff 1: a measure repeat of 3 bars (the style of 1) stopped inside 7.
  measures[5] = style(" number=\"1\"", "<measure-repeat type=\"start\">3</measure-repeat>") + Whole();
  measures[6] = "<note><rest/><duration>2</duration><voice>1</voice><type>half</type></note>" +
                style(" number=\"1\"", "<measure-repeat type=\"stop\"/>") +
                "<note><rest/><duration>2</duration><voice>1</voice><type>half</type></note>";
  // A stop without a run, then a slash open to the part's end.
  measures[8] = style(" number=\"1\"", "<beat-repeat type=\"stop\"/>") + Whole();
  measures[9] = style(" number=\"1\"", "<slash type=\"start\" use-stems=\"yes\"/>") + Whole();
  loadOk(Score({measures}));
  EXPECT_EQ(lines("StaffStyleAssign"),
            (std::vector<std::string>{"StaffStyleAssign 1 0 Style=1 StartMeas=2 EndMeas=3 EndEdu=2147483647",
                                      "StaffStyleAssign 1 1 Style=2 StartMeas=6 EndMeas=7 EndEdu=2147483647",
                                      "StaffStyleAssign 1 2 Style=3 StartMeas=10 EndMeas=12 EndEdu=2147483646",
                                      "StaffStyleAssign 2 0 Style=1 StartMeas=2 EndMeas=3 EndEdu=2147483647"}));
  const importing::Run& run = *last->LastRun();
  std::vector<std::string> names;
  for (const auto& s : *run.Definitions.StaffStyles) names.push_back(s->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"measure-style-slash-nodots", "measure-style-measure-repeat-1",
                                             "measure-style-slash-stems"}));
}

TEST_F(Marks, TranspositionChanges) {
  std::vector<std::string> measures(20, Whole());
  measures[0] = "<attributes><transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>" +
                Whole();
  measures[9] = "<attributes><transpose><diatonic>-5</diatonic><chromatic>-9</chromatic></transpose></attributes>" +
                Whole();
  measures[19] = "<attributes><transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>" +
                 Whole();
  loadOk(Score({measures}));
  EXPECT_EQ(lines("StaffStyleAssign"),
            (std::vector<std::string>{"StaffStyleAssign 1 0 Style=1 StartMeas=10 EndMeas=19 EndEdu=2147483647",
                                      "StaffStyleAssign 1 1 Style=2 StartMeas=20 EndMeas=32767 EndEdu=2147483647"}));
}

// The part holds one transposition for its staves: a staff's own that
// says the same costs nothing, one that differs is named in the log.
TEST_F(Marks, AStaffsOwnTranspositionThatDiffersIsNamed) {
  const std::string clarinet = "<diatonic>-1</diatonic><chromatic>-2</chromatic>";
  struct Case {
    std::string second;
    std::vector<std::string> log;
  } cases[] = {
      {clarinet, {}},
      {clarinet + "<octave-change>-1</octave-change>",
       {"Skipped transpose in part 1, measure 1: staff 2's differs from the first, which the part holds "
        "for all its staves"}},
  };
  for (const Case& c : cases) {
    doc = host::newDocument();
    log.clear();
    loadOk(Score({{"<attributes><staves>2</staves><transpose number=\"1\">" + clarinet +
                   "</transpose><transpose number=\"2\">" + c.second + "</transpose></attributes>" + Whole()}}));
    EXPECT_EQ(log, c.log) << c.second;
  }
}

// A transposition a step from the nearest key's spelling (a trumpet in A
// sharp: two steps, two semitones) keeps the score's spelling: the written
// key and notes come back as written, the transposition as given, and the
// change to a trumpet in B flat shows no key cancelled.
TEST_F(Marks, ATranspositionKeepsTheScoresSpelling) {
  EXPECT_EQ(keysAndTranspositionsWrittenBack("trumpet_in_a_sharp.xml"),
            (std::vector<std::string>{
                "| fifths=2 mode=major| diatonic=-2 chromatic=-2| fifths=2 mode=major| diatonic=-1 chromatic=-2"}));
}

// Transpositions past an octave written as one interval (a ninth as -8
// steps and -14 semitones, with or without an octave change of 0, a horn's
// -11/-19, a piccolo's 7/12, only the semitones of a contrabass clarinet)
// keep their written notes and keys and come back as the same interval
// with the octaves apart.
TEST_F(Marks, TranspositionsPastAnOctaveComeBackAsWritten) {
  const std::string ninthDown = "| diatonic=-1 chromatic=-2 octave-change=-1";
  EXPECT_EQ(keysAndTranspositionsWrittenBack("transpositions_past_an_octave.xml"),
            (std::vector<std::string>{
                // tenor saxophone, then soprano saxophone
                "| fifths=0 mode=major" + ninthDown + "| fifths=0 mode=major| diatonic=-1 chromatic=-2",
                "| fifths=0 mode=major" + ninthDown,                                         // bass clarinet
                "| fifths=-1 mode=major| diatonic=-4 chromatic=-7 octave-change=-1",        // horn in F
                "| fifths=1 mode=major| diatonic=-5 chromatic=-9",                          // alto saxophone
                "| fifths=1 mode=major| diatonic=-5 chromatic=-9 octave-change=-1",         // baritone saxophone
                "| fifths=-2 mode=major| diatonic=0 chromatic=0 octave-change=1",           // piccolo
                "| fifths=0 mode=major| diatonic=-1 chromatic=-2 octave-change=-2",         // contrabass clarinet
            }));
}

// ---- Expressions ----

TEST_F(Marks, StaffExpressionsOfDynamicsInNotations) {
  struct Case {
    const char* attributes;
    const char* record;
  } cases[] = {
      {" placement=\"below\" relative-y=\"-10\"", "Lineadd=-24 Flag=-30720"},
      {" placement=\"below\"", "Lineadd=-100 Flag=-32768"},
      {" placement=\"above\"", "Lineadd=72 Flag=-32768"},
      {" relative-x=\"5\"", "Posadd=12 Lineadd=-100 Flag=-32768"},
      {" relative-x=\"2.5\"", "Posadd=5 Lineadd=-100 Flag=-32768"},
  };
  std::string notes;
  for (const Case& c : cases)
    notes += Quarter(std::string("<notations><dynamics") + c.attributes + "><f/></dynamics></notations>");
  loadOk(Score({{notes.substr(0, notes.size())}}));
  const std::vector<std::string> records = lines("StaffExpression");
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(records[i], "StaffExpression " + std::to_string(i + 1) + " 0 Dynumber=1 " + cases[i].record);
  // One definition for the five.
  EXPECT_EQ(lines("TextExpression").size(), 1u);
}

// Directions at 0 and at 48 EDU; the same words twice make one definition;
// a caret of the score's text is not a text command.
TEST_F(Marks, ScoreExpressionsOfDirections) {
  const std::string words = "<direction><direction-type><words>a^b</words></direction-type></direction>";
  loadOk(Score({{words + Quarter() + words + Quarter() + Quarter() + Quarter()}}));
  EXPECT_EQ(lines("ScoreExpression"),
            (std::vector<std::string>{"ScoreExpression 1 0 Dynumber=1 Lineadd=-180 Flag=4097",
                                      "ScoreExpression 1 1 Dynumber=1 Posadd=1024 Lineadd=-180 Flag=5121"}));
  const std::vector<std::string> made = lines("TextExpression");
  ASSERT_EQ(made.size(), 1u);
  bool doubled = false;
  for (const std::string& line : lines("TextBlock")) doubled = doubled || line.find("a^^b\"") != std::string::npos;
  EXPECT_TRUE(doubled) << documentFile();
}

// What Sibelius writes that the host does not show as written: a staff at
// 75 percent is drawn at full size, named once for its part with its
// count; a text the
// score does not print (other-direction, print-object "no") is held as a
// hidden expression, its sound playing, on every host version (2002 and
// 2003 hide a text's part in angle brackets). An export writes no hidden
// text, and its sound stands alone: the log names the part's first.
TEST_F(Marks, ASmallStaffAndHiddenTextsAsSibeliusWritesThem) {
  const std::string file = test::kImportData + "/other_programs/small_staff_and_hidden_texts.xml";
  for (const std::int32_t version : {2000, 2003, 2004}) {
    SCOPED_TRACE(version);
    log.clear();
    doc = host::newDocument({4, 6});
    doc.setVersion(version);
    loadOk(fileText(file));
    std::vector<std::string> expected;
    if (version == 2000)
      expected.push_back("A document of Finale 2000 holds no header; not held: the title \"Duettino\", the composer "
                         "\"Anonymous\"");
    expected.push_back("Skipped staff-size in part 1, measure 1: the host draws every staff at full size; the "
                       "part's 2 staff sizes are left out: 75 percent (2); measures 1 and 2");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(logKinds[log.back()], LogKind::Warning);
    const importing::Run& run = *last->LastRun();
    for (const auto& [key, text] : {std::pair{"hidden-legato", "legato"}, {"hidden-Tempo primo-tempo-96", "Tempo primo"}}) {
      const auto number = run.Definitions.ExpressionNames.Find(key);
      ASSERT_TRUE(number) << key;
      TextExpression expression;
      expression.FinaleVersion(version);
      expression.Load(*number, 0);
      EXPECT_NE(expression.Flag() & TextExpression::kTextHidden, 0) << key;
      if (version < 2004) {
        EXPECT_EQ(expression.Text(), version == 2003 ? "<" + std::string(text) + ">" : text);
      }
    }
    EXPECT_EQ(lines("ScoreExpression").size(), 2u);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->documentElement().selectNodes("//words").length(), 0);
    EXPECT_TRUE(written->documentElement().selectSingleNode("part[2]/measure[2]//sound[@tempo='96']"));
    const std::string hidden = "Skipped words in part 2, measure 1: the document hides the text \"legato\", and "
                               "the score's words always show; the part's hidden texts are not written";
    EXPECT_EQ(std::count(log.begin(), log.end(), hidden), 1) << test::LogText(log);
    EXPECT_EQ(logKinds[hidden], LogKind::Warning);
  }
}

// A printed text of another kind is held as words, which the log names
// once a part.
TEST_F(Marks, APrintedTextOfAnotherKindIsHeldAsWords) {
  const std::string other = "<direction><direction-type><other-direction>Swing</other-direction></direction-type>"
                            "</direction>";
  loadOk(Score({{other + Whole(), other + Whole()}}));
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 1: the part's 2 texts of another kind (other-direction) "
                                           "are held as words; measures 1 and 2"}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->documentElement().selectNodes("//direction-type/words[. = 'Swing']").length(), 2);
}

// A direction stands at its place in the note stream plus its offset; its
// default-x and relative-x are a nudge, layout, which the record holds only
// at the measure's start, as the page units it stands left of it (x 2.4).
TEST_F(Marks, ANudgeIsLayoutNeverTime) {
  struct Case {
    const char* attributes;
    const char* offset;  // in quarters, "" for none
    bool onSecondNote;
    const char* record;  // after "Dynumber=1 "
  } cases[] = {
      {" default-x=\"-10\"", "", false, "Posadd=-24 Lineadd=-180 Flag=4097"},
      {" default-x=\"-10\" relative-x=\"4\"", "", false, "Posadd=-14 Lineadd=-180 Flag=4097"},
      {" default-x=\"15\"", "", false, "Lineadd=-180 Flag=4097"},
      {" default-x=\"-20000\"", "", false, "Posadd=-32768 Lineadd=-180 Flag=4097"},
      {" default-x=\"-36\"", "", true, "Posadd=1024 Lineadd=-180 Flag=5121"},
      {" relative-x=\"40\"", "", true, "Posadd=1024 Lineadd=-180 Flag=5121"},
      {" default-x=\"-10\"", "2", false, "Posadd=2048 Lineadd=-180 Flag=4097"},
      {" default-x=\"-10\"", "-1", true, "Posadd=-24 Lineadd=-180 Flag=5121"},
      {" default-x=\"-36\"", "-2", true, "Posadd=-86 Lineadd=-180 Flag=5121"},
  };
  // A case a measure.
  std::vector<std::string> measures, expected;
  for (const Case& c : cases) {
    const std::string direction = std::string("<direction><direction-type><words") + c.attributes +
                                  ">w</words></direction-type>" +
                                  (*c.offset ? std::string("<offset>") + c.offset + "</offset>" : "") +
                                  "</direction>";
    measures.push_back((c.onSecondNote ? Quarter() + direction : direction + Quarter()) + Quarter() + Quarter() +
                       Quarter());
    expected.push_back("ScoreExpression " + std::to_string(measures.size()) + " 0 Dynumber=1 " + c.record);
  }
  loadOk(Score({measures}));
  EXPECT_EQ(lines("ScoreExpression"), expected);
  // Only an offset before the measure's start moves the mark, to the start.
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 9: the words whose offset places it before the measure's "
                                          "start stands at the start"});
}

// An offset on a direction written before the part's divisions (before the
// first measure's attributes) counts in the divisions that follow: the
// words stand a quarter on and the crescendo stops on beat 4, and the trip
// keeps both. Where no divisions follow in the measure, the direction
// stands where it is written, and the log says so.
TEST_F(Marks, OffsetsBeforeTheFirstDivisionsCountInTheDivisionsThatFollow) {
  const std::string source = fileText(test::kImportData + "/other_programs/offsets_before_the_first_divisions.xml");
  loadOk(source);
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  EXPECT_EQ(lines("ScoreExpression"),
            (std::vector<std::string>{"ScoreExpression 1 0 Dynumber=1 Posadd=1024 Lineadd=36 Flag=4097"}));
  const std::vector<std::string> shapes = lines("SmartShape");
  ASSERT_FALSE(shapes.empty());
  EXPECT_NE(shapes[0].find(" StopMeas=1 StopEntryEdu=3072 "), std::string::npos) << shapes[0];
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  dom::Document expected = dom::Document::create();
  ASSERT_TRUE(expected.loadXML(source));
  EXPECT_EQ(testing_support::CompareDirections(expected.documentElement(), written->documentElement()), "");

  const std::string words =
      "<direction><direction-type><words>w</words></direction-type><offset>1</offset></direction>";
  doc = host::newDocument({4, 6});
  doc.setVersion(2004);
  loadOk(test::Partwise("", test::ScorePart("P1"),
                        "<part id=\"P1\"><measure number=\"1\">" + words + "</measure><measure number=\"2\">" +
                            kAttributes + Whole() + "</measure></part>\n"));
  EXPECT_EQ(lines("ScoreExpression"),
            (std::vector<std::string>{"ScoreExpression 1 0 Dynumber=1 Lineadd=-180 Flag=4097"}));
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1: the offset of the direction counts in no divisions (the "
                                          "part gives none before it or after it in the measure); the direction is "
                                          "placed where it is written"});
}

// The host holds a mark's time in whole EDU (1024 a quarter). A mark that
// an offset places where a note of its measure starts, in any voice, comes
// back at that note's exact onset (a third of a beat, not 341/1024), and
// the log says nothing; one placed a triplet eighth into a plain quarter,
// where no note starts, is held at the EDU before its time, and the log
// names it.
TEST_F(Marks, AnOffsetBetweenTheHostsStepsIsHeldThereWhereNoNoteStarts) {
  loadOk(fileText(test::kImportData + "/other_programs/marks_at_triplet_positions_by_offset.xml"));
  // The part's marks held so are one line, whatever their element.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: the part's 2 marks placed by their offsets where no note starts are each "
                     "held at the host's step before its offset (the element, its offset and the time it is held at, "
                     "in quarters into the measure): words 4/3 held at 1365/1024 (1), wedge 1/3 held at 341/1024 (1); "
                     "measures 1 and 2"}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::string times;
  const auto parts = testing_support::direction_detail::TimedMarks(written->documentElement());
  ASSERT_EQ(parts.size(), 1u);
  for (const auto& measure : parts[0]) {
    times += "|";
    for (const auto& mark : measure) times += " " + mark.what + " " + mark.time.text();
  }
  EXPECT_EQ(times,
            "| words \"leggiero\" 1/3 words \"dolce\" 1365/1024| wedge crescendo 341/1024 wedge stop 5/3"
            "| words \"espr.\" 2/3");
}

// A direction in a measure longer than the record places marks in (a
// cadenza of nine whole notes: 36,864 EDU) is held at the last place it
// holds, 32,767 EDU, and the log says so; one before that place keeps its
// time.
TEST_F(Marks, ADirectionPastTheLastPlaceIsHeldThereWithANotice) {
  const std::string words = "<direction><direction-type><words>cad.</words></direction-type></direction>";
  std::string cadenza;
  for (int i = 0; i < 8; ++i) cadenza += (i == 7 ? words : "") + Whole();
  cadenza += words + Whole();
  loadOk(Score({{cadenza}}));
  std::vector<std::string> placed;
  for (const std::string& line : lines("ScoreExpression"))
    placed.push_back(line.substr(0, line.find(" Lineadd")));
  EXPECT_EQ(placed, (std::vector<std::string>{"ScoreExpression 1 0 Dynumber=1 Posadd=28672",
                                              "ScoreExpression 1 1 Dynumber=1 Posadd=32767"}));
  EXPECT_EQ(log, std::vector<std::string>{"Part 1, measure 1: a direction past the 32,767 EDU at which a "
                                          "measure-attached mark can stand is held there"});
}

// Dynamics nudged as other programs nudge them (default-x, left and right,
// past a sixteenth's width too) stand on the note they are written before,
// and come back written before it, without an offset; the one nudged left
// at the measure's start keeps its nudge.
TEST_F(Marks, NudgedDynamicsStayOnTheirNotes) {
  loadOk(fileText(test::kImportData + "/other_programs/dynamics_nudged_by_default_x.xml"));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  std::vector<std::string> placed;
  for (const std::string& line : lines("ScoreExpression"))
    placed.push_back(line.substr(0, line.find(" Lineadd")));
  EXPECT_EQ(placed, (std::vector<std::string>{"ScoreExpression 1 0 Dynumber=1 Posadd=1024",
                                              "ScoreExpression 1 1 Dynumber=2 Posadd=2048",
                                              "ScoreExpression 1 2 Dynumber=3 Posadd=2304",
                                              "ScoreExpression 2 0 Dynumber=4 Posadd=-86"}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(Stream(*written,
                   [](const dom::Node& n) -> std::string {
                     if (n.nodeName() == "note") return n.selectSingleNode("pitch/step").text();
                     if (n.nodeName() != "direction") return "";
                     const dom::Node dynamics = n.selectSingleNode("direction-type/dynamics");
                     return dynamics.selectSingleNode("*").nodeName() + (n.selectSingleNode("offset") ? "+offset" : "") +
                            dynamics.getAttribute("relative-x").value_or("");
                   }),
            "| C p D f E sf F G A| mf-36 G");
}

// Dynamics, words and wedges nudged in each other program's way, before
// sixteenths and half notes, in one voice and in two: imported, exported,
// imported from the written score and exported again, every mark stands
// before the note it was written before, at its time, and nothing is
// logged on either import.
TEST_F(Marks, NudgedMarksKeepTheirNotesThroughTwoTrips) {
  const std::string source = fileText(test::kImportData + "/other_programs/marks_nudged_in_one_and_two_voices.xml");
  loadOk(source);
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  doc = host::newDocument({4, 6});
  doc.setVersion(2004);
  loadOk(written->xml());
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  written = exportAgain();
  ASSERT_TRUE(written);
  dom::Document expected = dom::Document::create();
  ASSERT_TRUE(expected.loadXML(source));
  EXPECT_EQ(testing_support::CompareDirections(expected.documentElement(), written->documentElement(), 100), "");
}

// Directions whose pair names no expression write nothing.
// The host's playback tempo is a whole number: a tempo with a fraction, of
// a direction or a sound of its own, plays at the nearest one and the log
// says so once a part, at the first, with the tempos held; a whole tempo is
// not logged.
TEST_F(Marks, TempoFractionsAreHeldAsTheNearestWholeTempo) {
  loadOk(Score({{"<direction><direction-type><words>Adagio</words></direction-type><direction-type>"
                 "<metronome><beat-unit>quarter</beat-unit><per-minute>66</per-minute></metronome>"
                 "</direction-type><sound tempo=\"66.5\"/></direction>" + Whole(),
                 "<sound tempo=\"72\"/>" + Whole(), "<sound tempo=\"67.75\"/>" + Whole()}}));
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 1: the part's 2 tempos with a fraction are held as the "
                                           "nearest whole numbers: \"66.5\" held as 66 (1), \"67.75\" held as 68 "
                                           "(1); measures 1 and 3"}));
  // The words and the metronome each carry the direction's tempo.
  std::vector<std::string> values;
  for (const std::string& line : lines("TextExpression ")) {
    const auto at = line.find(" Value=");
    values.push_back(line.substr(at + 1, line.find(' ', at + 1) - at - 1));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"Value=66", "Value=66", "Value=72", "Value=68"}));
}

TEST_F(Marks, DirectionsThatNameNothing) {
  const auto direction = [](const std::string& type, const std::string& sound = "") {
    return "<direction>" + (type.empty() ? "" : "<direction-type>" + type + "</direction-type>") + sound +
           "</direction>";
  };
  loadOk(Score({{direction("<words>   </words>") + direction("<segno/>", "<sound segno=\"s\"/>") + Quarter() +
                 "<sound divisions=\"1\"/>" + Quarter() + Quarter() + Quarter()}}));
  EXPECT_TRUE(lines("ScoreExpression").empty());
  EXPECT_TRUE(lines("TextExpression").empty());
}

// A caret of the score's texts is never a text command of the host's text
// blocks (the header's fields are plain and keep theirs as they are).
TEST_F(Marks, CaretsOfTheScoreStayCarets) {
  loadOk(test::Partwise("<work><work-title>T^1</work-title></work>",
                        "<part-group type=\"start\" number=\"1\"><group-name>G^4</group-name></part-group>"
                        "<score-part id=\"P1\"><part-name>P^5</part-name><part-abbreviation>A^6</part-abbreviation>"
                        "</score-part><part-group type=\"stop\" number=\"1\"/>",
                        test::PartOf("P1")));
  const std::string file = documentFile();
  for (const char* text : {"Title=\"T^1\"", "G^^4", "P^^5", "A^^6"})
    EXPECT_NE(file.find(text), std::string::npos) << text << "\n" << file;
}

// ---- Notations ----

// A mark the vocabulary does not know writes nothing; the other marks of
// the note are still written.
TEST_F(Marks, UnknownMarksAreLeftOut) {
  loadOk(Score({{Quarter("<notations><technical><fingering>9</fingering><up-bow/></technical>"
                         "<arpeggiate direction=\"sideways\"/></notations>")}}));
  const importing::Run& run = *last->LastRun();
  EXPECT_FALSE(run.Definitions.ArticulationNames.Find("fingering-9"));
  const std::vector<std::string> used = articulations();
  // The up-bow, and the arpeggio under its plain name.
  ASSERT_EQ(used.size(), 2u);
  EXPECT_EQ(used[0], "Articulation 1 0 Imrkdef=" + std::to_string(*run.Definitions.ArticulationNames.Find("up-bow")));
  EXPECT_EQ(used[1],
            "Articulation 1 1 Imrkdef=" + std::to_string(*run.Definitions.ArticulationNames.Find("arpeggiate")));
}

TEST_F(Marks, ArticulationsInPairsAndOnTheirOwn) {
  loadOk(Score({{Quarter("<notations><articulations><accent/><tenuto/><staccato/></articulations></notations>") +
                 Quarter("<notations><articulations><staccato/><accent/></articulations></notations>") +
                 Quarter("<notations><ornaments><trill-mark/></ornaments><technical><string>3</string>"
                         "</technical></notations>") +
                 Quarter("<notations><articulations><strong-accent/><tenuto/></articulations></notations>")}}));
  const std::vector<std::string> records = lines("Articulation ");
  std::vector<std::string> used;
  for (const std::string& line : records) used.push_back(line.substr(0, line.find(" Posadd")));
  EXPECT_EQ(used, (std::vector<std::string>{
                      "Articulation 1 0 Imrkdef=" + definition("accent tenuto"),
                      "Articulation 1 1 Imrkdef=" + definition("staccato"),
                      "Articulation 2 0 Imrkdef=" + definition("accent staccato"),
                      "Articulation 3 0 Imrkdef=" + definition("trill-mark"),
                      "Articulation 4 0 Imrkdef=" + definition("strong-accent"),
                      "Articulation 4 1 Imrkdef=" + definition("tenuto"),
                  }));
  // The document is a 2004 one: the string number is kept.
  EXPECT_EQ(lines("TablatureMods"), std::vector<std::string>{"TablatureMods 3 0 NoteID=1 StringNumber=3"});
}

// A pair the host shows as one mark keeps one side: two marks placed on
// opposite sides stay two, each written back on its own side, in either
// order and whatever the stem; a mark without a placement joins the other.
// A pair on the stem side keeps it too (its definition has no vertical
// position of its own to flip).
TEST_F(Marks, APairPlacedOnTwoSidesStaysTwoMarks) {
  struct Case {
    const char* marks;
    const char* stem;
    const char* written;  // the note's articulations as written back
    std::size_t records;
  };
  const Case cases[] = {
      {"<accent placement=\"below\"/><staccato placement=\"above\"/>", "up",
       "<accent placement=\"below\"/><staccato placement=\"above\"/>", 2},
      {"<staccato placement=\"below\"/><accent placement=\"above\"/>", "down",
       "<staccato placement=\"below\"/><accent placement=\"above\"/>", 2},
      {"<strong-accent placement=\"above\"/><staccato placement=\"below\"/>", "up",
       "<strong-accent placement=\"above\"/><staccato placement=\"below\"/>", 2},
      {"<accent placement=\"above\"/><tenuto placement=\"above\"/>", "up",
       "<accent placement=\"above\"/><tenuto placement=\"above\"/>", 1},
      {"<accent/><tenuto placement=\"above\"/>", "up", "<accent placement=\"above\"/><tenuto placement=\"above\"/>", 1},
      {"<accent placement=\"below\"/><tenuto/>", "down", "<accent placement=\"below\"/><tenuto placement=\"below\"/>", 1},
  };
  std::vector<std::string> notes;
  for (const Case& c : cases)
    notes.push_back(Quarter("<stem>" + std::string(c.stem) + "</stem><notations><articulations>" + c.marks +
                            "</articulations></notations>"));
  loadOk(Score({{notes[0] + notes[1] + notes[2] + notes[3], notes[4] + notes[5] + Quarter() + Quarter()}}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  const dom::NodeList notesWritten = written->documentElement().selectNodes("part/measure/note");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.marks);
    const std::string entry = "Articulation " + std::to_string(i + 1) + " ";
    EXPECT_EQ(lines(entry).size(), c.records);
    std::string marks;
    for (const dom::Node& m : notesWritten.item(static_cast<long>(i)).selectNodes("notations/articulations/*"))
      marks += m.xml();
    EXPECT_EQ(marks, c.written);
  }
}

// Every mark the import knows that takes a placement comes back on the side
// it was placed on, above or below, whatever the stem: a caesura (its
// symbol lies below its vertical position), a pair shown as one mark (an
// accent tenuto has no vertical position), the ornaments with an
// accidental mark in their group, the technical marks. A mark without a
// placement comes back, on its definition's side: an ornament's is above.
TEST_F(Marks, EveryMarkPlacedComesBackOnItsSide) {
  // The group and its marks, "@" where each takes the placement.
  const std::pair<const char*, const char*> kinds[] = {
      {"articulations", "<accent@/>"},
      {"articulations", "<strong-accent@/>"},
      {"articulations", "<staccato@/>"},
      {"articulations", "<tenuto@/>"},
      {"articulations", "<detached-legato@/>"},
      {"articulations", "<staccatissimo@/>"},
      {"articulations", "<spiccato@/>"},
      {"articulations", "<caesura@/>"},
      {"articulations", "<breath-mark@/>"},
      {"articulations", "<accent@/><tenuto@/>"},
      {"articulations", "<accent@/><staccato@/>"},
      {"articulations", "<strong-accent@/><staccato@/>"},
      {"ornaments", "<trill-mark@/>"},
      {"ornaments", "<turn@/>"},
      {"ornaments", "<delayed-turn@/>"},
      {"ornaments", "<inverted-mordent@/>"},
      {"ornaments", "<inverted-mordent long=\"yes\"@/>"},
      {"ornaments", "<mordent@/>"},
      {"ornaments", "<shake@/>"},
      {"ornaments", "<turn@/><accidental-mark@>sharp</accidental-mark>"},
      {"technical", "<up-bow@/>"},
      {"technical", "<down-bow@/>"},
      {"technical", "<harmonic@/>"},
      {"technical", "<stopped@/>"},
      {"technical", "<snap-pizzicato@/>"},
      {"technical", "<fingering@>3</fingering>"},
  };
  struct Placed {
    std::string group, marks, stem, placement;
  };
  std::vector<Placed> placed;
  std::vector<std::string> measures;
  for (const auto& [group, marks] : kinds)
    for (const char* stem : {"up", "down"})
      for (const char* placement : {"above", "below", ""}) {
        std::string written = marks;
        const std::string attribute = *placement ? std::string(" placement=\"") + placement + "\"" : "";
        for (auto at = written.find('@'); at != std::string::npos; at = written.find('@', at))
          written.replace(at, 1, attribute);
        if (placed.size() % 4 == 0) measures.emplace_back();
        measures.back() += Quarter("<stem>" + std::string(stem) + "</stem><notations><" + group + ">" + written +
                                   "</" + group + "></notations>");
        placed.push_back({group, written, stem, placement});
      }
  loadOk(Score({measures}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  const dom::NodeList notes = written->documentElement().selectNodes("part/measure/note");
  ASSERT_EQ(notes.length(), static_cast<long>(placed.size()));
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    SCOPED_TRACE(p.marks + " stem " + p.stem);
    const dom::NodeList back = notes.item(static_cast<long>(i)).selectNodes("notations/" + p.group + "/*");
    // Each mark given comes back (counted by its opening tags).
    long given = 0;
    for (std::size_t at = p.marks.find('<'); at != std::string::npos; at = p.marks.find('<', at + 1))
      given += p.marks[at + 1] == '/' ? 0 : 1;
    EXPECT_EQ(back.length(), given);
    // An ornament without a placement stands above its note, whatever the
    // stem, as a reader draws it.
    const std::string side = !p.placement.empty() ? p.placement : p.group == "ornaments" ? "above" : "";
    if (side.empty()) continue;
    for (const dom::Node& mark : back)
      EXPECT_EQ(mark.getAttribute("placement").value_or("none"), side) << mark.xml();
  }
  // MuseData writes the accidental below its turn ("u") for the two placed
  // below, and above it ("U") for the others.
  ASSERT_EQ(exportFirstPartAsMuseData(), "");
  const std::string muse = fileText(scratch.file("part.md"));
  auto count = [&](const std::string& code) {
    std::size_t n = 0;
    for (auto at = muse.find(code); at != std::string::npos; at = muse.find(code, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(" rus"), 2u) << muse;
  EXPECT_EQ(count(" rUs"), 4u) << muse;
}

// An accidental mark is held as an articulation of its note, an
// ornament's or the note's own: each comes back, on its side, the note's
// own (no ornament on the note) in the notations, where two written before
// their ornament both come back with it.
TEST_F(Marks, AccidentalMarksWithAndWithoutAnOrnamentComeBack) {
  const std::string ownBelow = "<notations><accidental-mark placement=\"below\">sharp</accidental-mark></notations>";
  const std::string aloneInOrnaments = "<notations><ornaments><accidental-mark>flat</accidental-mark></ornaments>"
                                       "</notations>";
  const std::string twoBeforeTheTurn =
      "<notations><ornaments><accidental-mark placement=\"above\">sharp</accidental-mark><accidental-mark "
      "placement=\"below\">flat</accidental-mark><turn/></ornaments></notations>";
  loadOk(Score({{Quarter(ownBelow) + Quarter(aloneInOrnaments) + Quarter(twoBeforeTheTurn) + Quarter()}}));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  auto marks = [&](const dom::Node& note) {
    std::string shown;
    for (const dom::Node& mark : note.selectNodes("notations//*[not(self::ornaments)]"))
      shown += " " + mark.parentNode().nodeName() + "/" + mark.nodeName() + "(" +
               mark.getAttribute("placement").value_or("") + ")" + mark.text();
    return shown;
  };
  const dom::NodeList notes = written->selectNodes("//note");
  ASSERT_EQ(notes.length(), 4);
  EXPECT_EQ(marks(notes.item(0)), " notations/accidental-mark(below)sharp");
  EXPECT_EQ(marks(notes.item(1)), " notations/accidental-mark(above)flat");
  EXPECT_EQ(marks(notes.item(2)),
            " ornaments/turn(above) ornaments/accidental-mark(above)sharp ornaments/accidental-mark(below)flat");
}

// Marks the export writes from a smart shape come back on the side they
// were placed on: a trill line with or without its trill mark, and with its
// flat, at every end, and a hammer-on and a pull-off. A string number
// comes back without its placement and a caesura's shape plain: the log
// names the string once a part and each shape of caesura once a part.
TEST_F(Marks, MarksPlacedBelowComeBackBelow) {
  const std::string source = fileText(test::kImportData + "/marks_placed_below.xml");
  loadOk(source);
  const std::string caesura = ": the host's caesura has one shape";
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 4: a string number placed below comes back without its placement: the host "
                     "holds the string a note is played on, not the side its number is drawn on",
                     "Part 1, measure 5: the part's 2 curved caesuras are held as plain ones: the host's caesura has "
                     "one shape; measures 5 and 6",
                     "Part 1, measure 5: a short caesura is held as a plain one" + caesura,
                     "Part 1, measure 5: the part's 2 thick caesuras are held as plain ones: the host's caesura has "
                     "one shape; measures 5 and 6",
                     "Part 1, measure 5: a single caesura is held as a plain one" + caesura}));
  for (const std::string& line : log) EXPECT_EQ(logKinds[line], LogKind::Notice) << line;
  const auto [written, differences] = exportAndCompareNotes(source);
  ASSERT_TRUE(written);
  EXPECT_EQ(differences, "");
  dom::Document given = dom::Document::create();
  ASSERT_TRUE(given.loadXML(source));
  EXPECT_EQ(testing_support::CompareStems(given.documentElement(), written->documentElement()), "");
  // The placed marks as written back, measure by measure.
  const std::string sides = Stream(*written, [](const dom::Node& n) {
    std::string shown;
    for (const dom::Node& mark : n.selectNodes("notations/*/*[@placement]"))
      shown += (shown.empty() ? "" : " ") + mark.nodeName() + mark.getAttribute("type").value_or("") + ":" +
               *mark.getAttribute("placement");
    return shown;
  });
  EXPECT_EQ(sides,
            "| trill-mark:below wavy-linestart:below wavy-linecontinue:below wavy-linestop:below trill-mark:below"
            "| wavy-linestart:below wavy-linestop:below trill-mark:below accidental-mark:below wavy-linestart:below"
            " wavy-linestop:below trill-mark:above wavy-linestart:above wavy-linestop:above"
            "| hammer-onstart:below hammer-onstop:below pull-offstart:below pull-offstop:below"
            "| hammer-onstart:above hammer-onstop:above fingering:below"
            "| caesura:above caesura:below caesura:above caesura:below"
            "| caesura:below caesura:below caesura:above caesura:above");
}

// A trill line keeps the side it is placed on whatever height its file
// gives it: one placed above a low note, its height below the staff's top,
// and one placed below at a height above it.
TEST_F(Marks, ATrillLineKeepsItsSideWhateverItsHeight) {
  auto line = [](const std::string& start) {
    return Quarter("<notations><ornaments>" + start + "</ornaments></notations>") +
           Quarter("<notations><ornaments><wavy-line type=\"stop\"/></ornaments></notations>");
  };
  loadOk(Score({{line("<trill-mark placement=\"above\" default-y=\"-60\"/><wavy-line type=\"start\"/>") +
                 line("<wavy-line type=\"start\" placement=\"below\" default-y=\"30\"/>")}}));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> sides;
  for (const dom::Node& start : written->selectNodes("//wavy-line[@type='start']"))
    sides.push_back(start.getAttribute("placement").value_or("none"));
  EXPECT_EQ(sides, (std::vector<std::string>{"above", "below"}));
}

// A trill and its line are one shape, drawn on one side: a mark of no side
// of its own takes its line's; a wavy line placed apart from its mark comes
// back on the mark's side, named once a part for each side it is placed on,
// with the part's count.
TEST_F(Marks, ATrillLinePlacedApartFromItsMarkIsNamed) {
  auto line = [](const std::string& mark, const std::string& side) {
    return Quarter("<notations><ornaments><trill-mark" + mark + "/><wavy-line type=\"start\" placement=\"" + side +
                   "\"/></ornaments></notations>") +
           Quarter("<notations><ornaments><wavy-line type=\"stop\"/></ornaments></notations>");
  };
  const std::string above = " placement=\"above\"", below = " placement=\"below\"";
  loadOk(Score({{line(above, "below") + line(above, "below"), line(below, "above") + line(above, "above")},
                {line("", "below") + line(above, "below")}}));
  const std::string why = " too: the host draws a trill and its line as one shape, on one side";
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: the part's 2 trill marks placed above with their wavy lines placed below "
                     "come back with the lines above too: the host draws a trill and its line as one shape, on one "
                     "side",
                     "Part 1, measure 2: a trill mark placed below with its wavy line placed above comes back with "
                     "the line below" + why,
                     "Part 2, measure 1: a trill mark placed above with its wavy line placed below comes back with "
                     "the line above" + why}));
  for (const std::string& l : log) EXPECT_EQ(logKinds[l], LogKind::Notice) << l;
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> sides;
  for (const dom::Node& part : written->selectNodes("//part")) {
    std::string shown;
    for (const dom::Node& mark : part.selectNodes(".//trill-mark | .//wavy-line[@type='start']"))
      shown += " " + mark.getAttribute("placement").value_or("none");
    sides.push_back(shown);
  }
  EXPECT_EQ(sides, (std::vector<std::string>{" above above above above below below above above",
                                             " below below above above"}));
}

// The host holds a delayed turn as a turn placed after its note, further
// on the longer the note; a quarter note's or a sixteenth's share came back
// a plain turn. A delayed turn comes back delayed on any note, a plain turn
// plain.
TEST_F(Marks, ADelayedTurnStaysDelayedOnAnyNote) {
  auto note = [](const char* type, int duration, const char* turn) {
    return "<note><pitch><step>C</step><octave>5</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>1</voice><type>" + type + "</type><notations><ornaments><" + turn +
           "/></ornaments></notations></note>";
  };
  const std::string measure = "<measure number=\"1\"><attributes><divisions>4</divisions><time><beats>4</beats>"
                              "<beat-type>4</beat-type></time></attributes>" +
                              note("half", 8, "delayed-turn") + note("quarter", 4, "delayed-turn") +
                              note("16th", 1, "delayed-turn") + note("16th", 1, "turn") +
                              note("eighth", 2, "turn") + "</measure>";
  loadOk(test::Partwise("", test::ScorePart("P1"), "<part id=\"P1\">" + measure + "</part>"));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> turns;
  for (const dom::Node& turn : written->selectNodes("//ornaments/*")) turns.push_back(turn.nodeName());
  EXPECT_EQ(turns, (std::vector<std::string>{"delayed-turn", "delayed-turn", "delayed-turn", "turn", "turn"}));
}

// Ornaments take the model's articulation names: a long inverted mordent
// has a definition of its own, a shake is an inverted mordent, an accidental
// mark goes by its text and a long plain mordent is a mordent.
// Fermatas as MuseScore writes them keep their place and type: one on a
// whole-measure rest alone on its staff (which the host shows as an empty
// measure) stands on the measure's rest, one on a right barline on the
// barline, in its order before the repeat, and an inverted one on a rest
// stays inverted.
TEST_F(Marks, FermatasOfRestsAndBarlinesKeepTheirPlaceAndType) {
  loadOk(fileText(test::kImportData + "/other_programs/fermatas_on_rests_and_barlines.xml"));
  // No mark is left out, and the parts' MIDI volume is the one a channel
  // plays without one: the log says nothing.
  EXPECT_EQ(log, std::vector<std::string>{}) << test::LogText(log);
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::string parts;
  for (const dom::Node& part : written->documentElement().selectNodes("part")) {
    parts += "\n";
    for (const dom::Node& measure : part.selectNodes("measure")) {
      parts += "|";
      for (const dom::Node& n : measure.selectNodes("note | barline")) {
        std::string shown = n.nodeName() == "barline" ? "bar" : n.selectSingleNode("rest") ? "rest" : "note";
        for (const dom::Node& c : n.selectNodes("notations/fermata | fermata | repeat"))
          shown += c.nodeName() == "repeat" ? ":repeat" : ":" + c.getAttribute("type").value_or("?");
        parts += " " + shown;
      }
    }
  }
  EXPECT_EQ(parts,
            "\n| note note note note| note rest:inverted bar:upright| rest:upright| rest:inverted bar:inverted:repeat"
            "| note:upright bar:upright"
            "\n| note note note note| note note bar:upright| rest:upright note note| note rest:inverted bar:inverted:repeat"
            "| note:upright note:inverted bar:upright");
}

// A fermata on a chord keeps its type whatever the side of the stem: the
// stem of a chord without one (a whole note) is the whole chord's, though
// the first note alone, which carries the fermata, would take the other
// (C3 alone in the bass clef stems up, C3 with E3 down).
TEST_F(Marks, FermatasOfChordsKeepTheirType) {
  loadOk(fileText(test::kImportData + "/other_programs/fermatas_on_chords_in_the_bass_clef.xml"));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::string types;
  for (const dom::Node& fermata : written->selectNodes("//note/notations/fermata"))
    types += fermata.getAttribute("type").value_or("?") + " ";
  EXPECT_EQ(types, "upright upright upright inverted upright upright ");
}

// A cue note's tie is its notations' `tied` alone (the definitions give a
// cue note no `tie`): it is kept across the barline and in a chord, as a
// plain note's is.
TEST_F(Marks, CueNotesKeepTheirTies) {
  loadOk(fileText(test::kImportData + "/other_programs/cue_notes_tied_across_the_barline.xml"));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::string ties;
  for (const dom::Node& note : written->selectNodes("//note")) {
    const dom::Node step = note.selectSingleNode("pitch/step");
    ties += "|" + (step ? step.text() : std::string("rest"));
    if (note.selectSingleNode("cue")) ties += " cue";
    for (const dom::Node& tie : note.selectNodes("tie | notations/tied"))
      ties += " " + tie.nodeName() + ":" + tie.getAttribute("type").value_or("?");
  }
  EXPECT_EQ(ties,
            "|rest|E cue|G cue tied:start|G cue tied:stop|C cue|E cue tied:start|E cue tied:stop"
            "|D tie:start tied:start|D tie:stop tied:stop");
}

TEST_F(Marks, OrnamentsAreLookedUpByTheirArticulationNames) {
  loadOk(Score({{Quarter("<notations><ornaments><inverted-mordent long=\"yes\"/></ornaments></notations>") +
                 Quarter("<notations><ornaments><shake/><accidental-mark>sharp</accidental-mark></ornaments>"
                         "</notations>") +
                 Quarter("<notations><ornaments><mordent long=\"yes\"/><inverted-mordent/></ornaments></notations>")}}));
  EXPECT_EQ(articulations(), (std::vector<std::string>{
                                 "Articulation 1 0 Imrkdef=" + definition("inverted-mordent long"),
                                 "Articulation 2 0 Imrkdef=" + definition("inverted-mordent"),
                                 "Articulation 2 1 Imrkdef=" + definition("sharp"),
                                 "Articulation 3 0 Imrkdef=" + definition("mordent"),
                                 "Articulation 3 1 Imrkdef=" + definition("inverted-mordent"),
                             }));
}

// Other programs repeat a chord's arpeggio, staccato or fermata on every
// note of it; a fingering of a later note makes the import read that
// note's notations too, and the repeated marks came out once per note
// (three arpeggio signs on one chord). The chord's marks are written once,
// each note keeps its fingering (the same digit twice included), and a mark
// only a later note carries is kept.
TEST_F(Marks, ChordMarksRepeatedOnEveryNoteAreWrittenOnce) {
  auto note = [](const std::string& step, bool chord, const std::string& notations) {
    return std::string("<note>") + (chord ? "<chord/>" : "") + "<pitch><step>" + step +
           "</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type>"
           "<notations>" + notations + "</notations></note>";
  };
  auto fingering = [](const std::string& digit) {
    return "<technical><fingering>" + digit + "</fingering></technical>";
  };
  loadOk(Score({{note("C", false, "<arpeggiate/><articulations><staccato/></articulations>" + fingering("1")) +
                 note("E", true, "<arpeggiate/><articulations><staccato/></articulations>" + fingering("2")) +
                 note("G", true, "<arpeggiate/><articulations><staccato/></articulations>" + fingering("2")) +
                 note("C", false, fingering("1")) + note("E", true, "<fermata/>" + fingering("3"))}}));
  const std::vector<std::string> used = articulations();
  EXPECT_EQ(used, (std::vector<std::string>{
                      "Articulation 1 0 Imrkdef=" + definition("arpeggiate"),
                      "Articulation 1 1 Imrkdef=" + definition("staccato"),
                      "Articulation 1 2 Imrkdef=" + definition("fingering-1"),
                      "Articulation 1 3 Imrkdef=" + definition("fingering-2"),
                      "Articulation 1 4 Imrkdef=" + definition("fingering-2"),
                      "Articulation 2 0 Imrkdef=" + definition("fingering-1"),
                      "Articulation 2 1 Imrkdef=" + definition("fermata"),
                      "Articulation 2 2 Imrkdef=" + definition("fingering-3"),
                  }));
}

// The host marks entries, not notes: a mark that several notes of one chord
// carry (a fermata on each, as many programs write it) is one articulation
// of the entry; the next entry has its own again.
TEST_F(Marks, AMarkOnEveryNoteOfAChordIsWrittenOnce) {
  const std::string marks = "<notations><fermata type=\"upright\"/><articulations><staccato/></articulations>"
                            "</notations>";
  const auto chordNote = [&](const std::string& step) {
    return "<note><chord/><pitch><step>" + step + "</step><octave>5</octave></pitch><duration>1</duration>"
           "<voice>1</voice><type>quarter</type>" + marks + "</note>";
  };
  loadOk(Score({{Quarter(marks) + chordNote("E") + chordNote("G") +
                 Quarter("<notations><articulations><staccato/></articulations></notations>") + Quarter() +
                 Quarter()}}));
  const std::vector<std::string> used = articulations();
  EXPECT_EQ(used, (std::vector<std::string>{"Articulation 1 0 Imrkdef=" + definition("fermata"),
                                            "Articulation 1 1 Imrkdef=" + definition("staccato"),
                                            "Articulation 2 0 Imrkdef=" + definition("staccato")}));
}

// A written score's notes, measures apart by " /": each note's pitch (a
// chord's later notes after "+") with the dynamics of its notations, each
// as its marks and placement.
std::string NotesWithDynamics(const dom::Document& written) {
  std::string shown;
  for (const dom::Node& measure : written.documentElement().selectNodes("part/measure")) {
    if (!shown.empty()) shown += " /";
    for (const dom::Node& note : measure.selectNodes("note")) {
      shown += note.selectSingleNode("chord") ? " +" : " ";
      shown += note.selectSingleNode("pitch/step").text() + note.selectSingleNode("pitch/octave").text();
      for (const dom::Node& dynamics : note.selectNodes("notations/dynamics")) {
        shown += " (";
        for (const dom::Node& d : dynamics.selectNodes("*")) shown += d.nodeName();
        shown += " " + dynamics.getAttribute("placement").value_or("") + ")";
      }
    }
  }
  return shown;
}

// The host marks a chord, not its notes: a dynamic in the notations of any
// note of a chord is the chord's, at its time and placed as written, once
// where several of its notes carry the same one on one side (one with no
// placement stands below, as one placed below), each where they carry
// different ones. It comes back on the chord's first note, from a score and
// from a MuseData part (whose editions write a double stop's dynamic on its
// lower or upper tone), and a MuseData part written from the document
// writes it in the notation field of that note, so it reads back the same.
TEST_F(Marks, DynamicsOnAnyNoteOfAChordAreTheChords) {
  struct Case {
    std::string fixture;
    bool museData;
    std::string notes;   // the written score's
    std::string fields;  // the notation fields of the MuseData part's notes ("|") and chord tones ("+")
  };
  const Case cases[] = {
      {test::kImportData + "/other_programs/dynamics_on_chord_notes.xml", false,
       " C5 (sfz below) +E5 D5 (p above) +F5 E5 (p below) (f above) +G5 F5 / G4 (fp above) (sfz below) +D5 +B5 C5"
       " / C5 (p below) +E5 D5 (mf below) +F5 E5 (f below) (f above) +G5 F5",
       "|Z+|p+|p f+||fp Z++||p+|mf+|f f+|"},
      {test::kMuseData + "/dynamics_on_chord_tones.md", true,
       " C5 (sfz below) +E5 D5 (p below) +F5 E5 (p below) (f below) +G5 F5 / G4 (mf below) +D5 C5", "|Z+|p+|p f+||.mf+|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    doc = host::newDocument();
    auto importer = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
    importer->FileName(c.fixture);
    importer->FileType(c.museData ? 1 : 0);
    importer->SystemIdentifier(testing_support::kDtdDir);
    const Outcome imported = run(*importer);
    ASSERT_FALSE(imported.error) << imported.error->description();
    EXPECT_TRUE(log.empty()) << test::LogText(log);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    EXPECT_EQ(NotesWithDynamics(*written), c.notes);

    // Through a MuseData part and back: each dynamic in the notation field
    // (columns 32 to 43) of the chord's first tone, read back to the same.
    ASSERT_EQ(exportFirstPartAsMuseData("round.md"), "");
    std::string fields;
    std::istringstream part(fileText(scratch.file("round.md")));
    bool body = false;  // past the header, from the first attribute record
    for (std::string line; std::getline(part, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      body = body || line.rfind('$', 0) == 0;
      const bool tone = line.size() > 1 && line[0] == ' ';
      const char step = tone ? line[1] : line.empty() ? ' ' : line[0];
      if (!body || step < 'A' || step > 'G') continue;
      const std::string field = line.size() > 31 ? line.substr(31, 12) : std::string();
      fields += (tone ? "+" : "|") + field.substr(0, field.find_last_not_of(' ') + 1);
    }
    EXPECT_EQ(fields, c.fields);
    doc = host::newDocument();
    log.clear();
    FromXml again(std::make_unique<importing::Steps>(), test::FixedToday);
    again.FileName(scratch.file("round.md"));
    again.FileType(1);
    again.SystemIdentifier(testing_support::kDtdDir);
    const Outcome back = run(again);
    ASSERT_FALSE(back.error) << back.error->description();
    EXPECT_TRUE(log.empty()) << test::LogText(log);
    const std::optional<dom::Document> rewritten = exportAgain();
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(NotesWithDynamics(*rewritten), c.notes);
  }
}

// What a note's notations and a measure's directions hold that the import
// does not read, and figured bass, which the host does not hold, are named:
// a symbol by its glyph's name once a chord, a tie left to ring once a part,
// each unread kind of direction where it stands, a hidden text of another
// kind that holds nothing, an octave shift of a size the host has none for
// (its notes keep their pitch), figured bass once a part with its count of
// figures (from a score and from a MuseData part). An accidental mark in the
// ornaments of a note with no ornament of its own is the note's, and comes
// back.
TEST_F(Marks, WhatTheImportDoesNotReadIsNamed) {
  loadOk(fileText(std::string(KESTRIN_TEST_DATA) + "/odd/marks_and_directions_the_host_cannot_hold.xml"));
  const std::string direction = ": the host's expressions and shapes hold no such direction";
  std::vector<std::string> expected = {
      "Skipped other-notation in part 1, measure 1: the host holds no symbol of another program's on a note; the "
      "part's 2 symbols of other programs are left out: \"keyboardPedalPed\" 1, \"segno\" 1",
      "Skipped tied let-ring in part 1, measure 1: the host's ties join a note to the next of its pitch and hold no "
      "tie left to ring; the part's 2 ties left to ring are left out"};
  for (const char* kind : {"harp-pedals", "accordion-registration", "damp", "scordatura", "string-mute", "percussion",
                           "principal-voice", "staff-divide", "symbol", "image"})
    expected.push_back(std::string("Skipped ") + kind + " in part 1, measure 2" + direction);
  expected.push_back("Skipped other-direction in part 1, measure 2: it holds no text, and no sound to play");
  expected.push_back("Skipped octave-shift in part 1, measure 3: the host shifts by one octave (size 8) or two "
                     "(size 15), not by size 22; its notes keep their pitch and are shown unshifted");
  expected.push_back("Skipped figured-bass in part 1, measure 3: the host holds no figured bass: the part's 3 "
                     "figures are left out; measures 3 and 4");
  expected.push_back("Skipped tied let-ring in part 2, measure 1: the host's ties join a note to the next of its "
                     "pitch and hold no tie left to ring; the part's 2 ties left to ring are left out; measures 1 "
                     "and 3");
  expected.push_back("Skipped figured-bass in part 2, measure 2: the host holds no figured bass: the part's one "
                     "figure is left out");
  EXPECT_EQ(log, expected) << test::LogText(log);
  for (const std::string& line : log) EXPECT_EQ(logKinds[line], LogKind::Warning) << line;
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  const dom::NodeList marks = written->selectNodes("//note[pitch/step='D']/notations/accidental-mark");
  ASSERT_EQ(marks.length(), 1);
  EXPECT_EQ(marks.item(0).text(), "natural");
  EXPECT_EQ(marks.item(0).getAttribute("placement").value_or(""), "above");
  std::string shifted;
  for (const dom::Node& note : written->selectNodes("//part[1]/measure[3]/note"))
    shifted += " " + note.selectSingleNode("pitch/step").text() + note.selectSingleNode("pitch/octave").text();
  EXPECT_EQ(shifted, " C7 D7");

  // A MuseData part, imported into a new document.
  const auto importPart = [&](const std::string& name) {
    doc = host::newDocument();
    log.clear();
    FromXml importer(std::make_unique<importing::Steps>(), test::FixedToday);
    importer.FileName(test::kMuseData + "/" + name);
    importer.FileType(1);
    importer.SystemIdentifier(testing_support::kDtdDir);
    return run(importer);
  };
  // A continuo part's figures, counted as its records count them: its
  // "6 (#)" is one figure.
  const Outcome imported = importPart("continuo.md");
  ASSERT_FALSE(imported.error) << imported.error->description();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("figur") != l.npos; }), 1)
      << test::LogText(log);
  EXPECT_TRUE(test::LogNames(log, {"Skipped figured-bass in part 1, measure 0: the host holds no figured bass: the "
                                   "part's 10 figures are left out"}))
      << test::LogText(log);

  // A part of one measure, without a measure line, as a MuseData part of
  // one measure is written: the log names it measure 1, as the document
  // numbers it, and its whole note, with a blank stem column, is no note
  // without a stem.
  const Outcome one = importPart("one_measure_whole_note_with_a_figure.md");
  ASSERT_FALSE(one.error) << one.error->description();
  std::vector<std::string> ofThePart;  // the header's lines aside
  std::copy_if(log.begin(), log.end(), std::back_inserter(ofThePart),
               [](const std::string& l) { return l.find("art 1") != l.npos; });
  EXPECT_EQ(ofThePart, (std::vector<std::string>{"Skipped figured-bass in part 1, measure 1: the host holds no "
                                                 "figured bass: the part's one figure is left out"}))
      << test::LogText(log);
}

// What the host does not hold of a score's part list, notes, barlines and
// directions is named once a part (a part group's barlines once a score),
// by its element or attribute, with the part's count; where a reader would
// see or hear nothing else (a centred pan, full volume, a displayed name
// that reads as the name, a direction of the top staff shown there, a
// staff shown, a middle barline of no style) nothing is said.
TEST_F(Marks, WhatTheHostDoesNotHoldIsNamedOnceAPartWithItsCount) {
  loadOk(fileText(std::string(KESTRIN_TEST_DATA) + "/odd/what_the_host_does_not_hold_of_parts_notes_and_barlines.xml"));
  const std::string setUp = ": the host's playback set-up of a part holds a channel, a bank and a program, no ";
  const std::vector<std::pair<std::string, LogKind>> expected = {
      {"Skipped part-name-display in part 1: the part's part-name is held as written; the name as the score "
       "displays it is left out",
       LogKind::Warning},
      {"Skipped group-barline: the staff groups are written without a barline setting of their own; that of 2 "
       "part groups is left out",
       LogKind::Warning},
      {"Skipped pan" + setUp + "pan; the pan of one part is left out: part 2 -45", LogKind::Warning},
      {"Skipped volume" + setUp + "volume; the volume of one part is left out: part 2 80", LogKind::Warning},
      {"Skipped note dynamics in part 1, measure 1: a note's own loudness is not imported; the part's 3 notes "
       "that give one play without it",
       LogKind::Warning},
      {"Skipped notehead in part 1, measure 1: no notehead of the host stands for these kinds; it is left out on the "
       "part's 4 notes that have one: \"arrow down\" 1, \"do\" 2, \"cluster\" 1; measures 1 and 2",
       LogKind::Warning},
      {"Skipped barline in part 1, measure 1: the host draws no barline inside a measure; the part's 2 barlines "
       "there (location \"middle\") are left out; measures 1 and 2",
       LogKind::Warning},
      {"Skipped print-lyric in part 2, measure 1: syllables are held shown: the part's 2 syllables their notes "
       "hide (print-lyric \"no\") show",
       LogKind::Warning},
      {"Skipped lyric print-object in part 2, measure 2: syllables are held shown: the part's one syllable the "
       "score hides (print-object \"no\") shows",
       LogKind::Warning},
      {"Skipped staff-details print-object in part 3, measure 1: the staves are held shown throughout; the part's "
       "2 staff-details that hide a staff are left out; measures 1 and 2",
       LogKind::Warning},
      {"Skipped system also-top in part 3, measure 1: a direction is held on its own staff alone: of the part's 2 "
       "directions the score shows on the top staff as well (system \"also-top\"), the copy on top is left out; measures 1 and 2",
       LogKind::Warning},
      {"Part 3, measure 2: the part's one direction the score shows only on the top staff (system \"only-top\") "
       "is held on its own staff, as the host shows a direction",
       LogKind::Notice},
  };
  std::vector<std::string> lines;
  for (const auto& [line, kind] : expected) lines.push_back(line);
  EXPECT_EQ(log, lines) << test::LogText(log);
  for (const auto& [line, kind] : expected) EXPECT_EQ(logKinds[line], kind) << line;

  // A part's MIDI instrument and names as other programs write them.
  struct Case {
    std::string name, scorePart;
    std::vector<std::string> lines;
  };
  const std::string instrument = "<score-instrument id=\"P1-I1\"><instrument-name>Flute</instrument-name>"
                                 "</score-instrument>";
  auto midi = [&](const std::string& mix) {
    return instrument + "<midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel><midi-program>74</midi-program>" +
           mix + "</midi-instrument>";
  };
  const std::string display = "Skipped part-name-display in part 1: the part's part-name is held as written; the "
                              "name as the score displays it is left out";
  const Case cases[] = {
      {"centred and full, as decimals", midi("<volume>100.0</volume><pan>0.00</pan>"), {}},
      {"MIDI's default volume to four places", midi("<volume>78.7402</volume>"), {}},
      {"MIDI's default volume to two places", midi("<volume>78.74</volume>"), {}},
      {"a volume one MIDI step below the default", midi("<volume>77.9528</volume>"),
       {"Skipped volume" + setUp + "volume; the volume of one part is left out: part 1 77.9528"}},
      {"panned right, no volume", midi("<pan>90</pan>"), {"Skipped pan" + setUp + "pan; the pan of one part is left out: part 1 90"}},
      {"a display that reads as the name", "<part-name-display><display-text>P1</display-text></part-name-display>", {}},
      {"a display of another text", "<part-name-display><display-text>Flute 1</display-text></part-name-display>",
       {display}},
      {"a hidden display", "<part-name-display print-object=\"no\"><display-text>P1</display-text></part-name-display>",
       {display}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument();
    log.clear();
    loadOk(Score({{Whole()}}, test::ScorePart("P1", c.scorePart)));
    EXPECT_EQ(log, c.lines) << test::LogText(log);
  }
}

// A part's notices and warnings of one kind, however many, are one line for
// the part, at the first measure, with the count, the values in the order
// met and every measure (three or more that follow one another as a range); a
// kind the part has once says its line for one mark, and a line of one
// kind says nothing of another part's. The summary counts every mark; the
// log counts the lines written, and no held value reads as a remark.
TEST_F(Marks, APartsRepeatedNoticesAreSaidOncePerKindWithTheirCounts) {
  Errors().SkippedMarks = Errors().HeldValues = 0;
  loadOk(fileText(std::string(KESTRIN_TEST_DATA) + "/odd/a_parts_repeated_notices_of_several_kinds.xml"));
  const std::vector<std::pair<std::string, LogKind>> expected = {
      {"Part 1, measure 1: the part's 7 text dynamics have no sign in the music font and are kept as text: \"poco "
       "f\" 4, \"dim.\" 2, \"cresc. molto\" 1; measures 1-7",
       LogKind::Notice},
      {"Part 1, measure 1: the part's 2 tempos with a fraction are held as the nearest whole numbers: \"66.5\" held "
       "as 66 (1), \"72.25\" held as 72 (1); measures 1 and 4",
       LogKind::Notice},
      {"Skipped natural in part 1, measure 2: the host's harmonic does not tell natural from artificial; the part's 2 "
       "harmonics marked natural are held as plain harmonics; measures 2 and 5",
       LogKind::Warning},
      {"Skipped slur in part 1, measure 3: its stop has no start (2 times in the part); measures 3 and 6",
       LogKind::Warning},
      {"Part 2, measure 1: the dynamics \"poco f\" have no sign in the music font and are kept as text",
       LogKind::Notice},
      {"Part 2, measure 2: the part's 3 notes and rests whose duration says another time than their type keep the "
       "time of their duration: rest quarter, duration 2 at 1, drawn as half (2); rest eighth, duration 2 at "
       "1, drawn as half (1); measures 2-4",
       LogKind::Notice},
  };
  std::vector<std::string> lines;
  for (const auto& [line, kind] : expected) lines.push_back(line);
  EXPECT_EQ(log, lines) << test::LogText(log);
  for (const auto& [line, kind] : expected) EXPECT_EQ(logKinds[line], kind) << line;
  EXPECT_EQ(Errors().SkippedMarks, 2 + 2);
  EXPECT_EQ(Errors().HeldValues, 7 + 2 + 1 + 3);
  EXPECT_EQ(Errors().HeldLines, 4);
}

// Each of a part's folded lines names every place and value: the measures
// in the order of the music, as ranges, a second movement's numbers named
// again with the numbers the host shows them at; each value with its count
// and what it is held as (values that hold commas apart by semicolons).
// Lines whose words
// differ only by a quoted name or a number are one kind (pedal marks of
// three names, beside a pedal line named at both its measures; words and a
// metronome mark held at the host's step before their offsets; rests kept
// as tuplets of their own with a rest drawn as
// another value), and the measure pass's line of a part's marks folds with
// the part's own. A wedge numbered beyond the spanner numbers is one mark,
// its start with its stop; a wedge with no stop stands at its measure; a
// part's instruments left out are one line. The summary counts each mark.
TEST_F(Marks, APartsFoldedLinesNameEveryPlaceAndValue) {
  Errors().SkippedMarks = Errors().HeldValues = 0;
  loadOk(fileText(std::string(KESTRIN_TEST_DATA) + "/odd/a_parts_folded_lines_name_every_place_and_value.xml"));
  const std::vector<std::pair<std::string, LogKind>> expected = {
      {"Skipped score-instrument in part 2: the part plays only its first instrument; its 2 others are left out: "
       "\"Snare\" and \"Tom\"",
       LogKind::Warning},
      {"Part 1, measure 1: the part's 10 text dynamics have no sign in the music font and are kept as text: \"poco "
       "f\" 6, \"cresc. molto\" 2, \"dim.\" 2; measures 1-7 and 1-3 (the host's 8-10)",
       LogKind::Notice},
      {"Part 1, measure 1: the part's 3 tempos with a fraction are held as the nearest whole numbers: \"52.5\" held "
       "as 52 (2), \"72.25\" held as 72 (1); measures 1, 4 and 2 (the host's 9)",
       LogKind::Notice},
      {"Part 1, measure 1: the part's 3 marks placed by their offsets where no note starts are each held at the "
       "host's step before its offset (the element, its offset and the time it is held at, in quarters into the "
       "measure): words 1/3 held at 341/1024 (1), metronome 1/3 held at 341/1024 (1), words 2/3 held at 682/1024 "
       "(1); measures 1, 4 and 6",
       LogKind::Notice},
      {"Skipped multiple-rest in part 1, measure 2: a score of several parts shows every measure: the part's 2 "
       "multimeasure rests are left out, their measures keeping their rests; measures 2 and 1 (the host's 8)",
       LogKind::Warning},
      {"Skipped wedge in part 1, measure 2: its start has no stop", LogKind::Warning},
      {"Skipped wedge in part 1, measure 3: the part's 2 wedges with a number beyond the spanner numbers the import "
       "holds are left out: number 30 (1), number 31 (1); measures 3 and 5",
       LogKind::Warning},
      {"Skipped pedal in part 1, measure 3: the part's 4 marks no expression can be made for are left out: "
       "\"pedal-change\" 2, \"pedal-discontinue\" 1, \"pedal-resume\" 1; measures 3 and 5",
       LogKind::Warning},
      {"Part 1, measure 4: the part's one pedal line is drawn as the host's pedal signs (its \"Ped.\" where a line "
       "begins, its release sign where one ends); measures 4 and 6",
       LogKind::Notice},
      {"Part 1, measure 1 (the host's 8): the host shows this measure, the score's 8th, as measure 8, and counts on by one from "
       "there: the score's numbers go from 7 to 1 at its 8th measure, which the host's measure-number regions "
       "cannot follow",
       LogKind::Notice},
      {"Part 2, measure 2: the part's 5 notes and rests whose duration says another time than their type keep the "
       "time of their duration: rest eighth, duration 1 at 3, held as a tuplet 3:2 of its own (2); rest eighth, "
       "duration 2 at 3, held as a tuplet 3:4 of its own (2); rest quarter, duration 6 at 3, drawn as half (1); "
       "measures 2, 5 and 2 (the host's 9)",
       LogKind::Notice},
  };
  std::vector<std::string> lines;
  for (const auto& [line, kind] : expected) lines.push_back(line);
  EXPECT_EQ(log, lines) << test::LogText(log);
  for (const auto& [line, kind] : expected) EXPECT_EQ(logKinds[line], kind) << line;
  EXPECT_EQ(Errors().SkippedMarks, 2 + 2 + 1 + 2 + 4);
  EXPECT_EQ(Errors().HeldValues, 10 + 3 + 3 + 1 + 1 + 5);
}

// A quartet's MIDI set-up, each part panned its own way at the volume a
// channel plays without one, is named once a score, one line with each
// part's pan (the volume loses nothing); its tremolos once a part, at the
// first measure, with the part's count (a chord's tremolo given on two of
// its notes is one mark, as the host keeps one a chord, and a tremolo
// between two notes is one). The summary counts each part's pan and each
// tremolo, as when each had a line of its own; the notes come back whole.
TEST_F(Marks, MidiSetUpsAreNamedOnceAScoreAndTremolosOnceAPart) {
  const std::string quartet = fileText(std::string(KESTRIN_TEST_DATA) + "/odd/a_quartets_midi_set_up_and_tremolos.xml");
  Errors().SkippedMarks = Errors().HeldValues = 0;
  loadOk(quartet);
  const std::string setUp = ": the host's playback set-up of a part holds a channel, a bank and a program, no ";
  const std::string tremolo = ": no articulation can be made for \"tremolo\"; the part's ";
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Skipped pan" + setUp + "pan; the pans of 4 parts are left out: part 1 -45; part 2 -15; part 3 "
                                             "15; part 4 45",
                     "Skipped tremolo in part 1, measure 2" + tremolo + "3 tremolos are left out; measures 2 and 3",
                     "Skipped tremolo in part 4, measure 1" + tremolo + "one tremolo is left out"}))
      << test::LogText(log);
  EXPECT_EQ(Errors().SkippedMarks, 4 + 3 + 1);
  EXPECT_EQ(Errors().HeldValues, 0);
  const auto [written, differences] = exportAndCompareNotes(quartet);
  ASSERT_TRUE(written);
  EXPECT_EQ(differences, "");
  EXPECT_FALSE(written->selectSingleNode("//tremolo"));

  // A tremolo on a whole-measure rest alone on its staff, which makes no
  // entry, is one of the part's, named with them on their one line.
  struct Case {
    const char* name;
    std::vector<std::string> measures;
    std::string line;
  };
  const std::string marked = "<notations><ornaments><tremolo type=\"single\">3</tremolo></ornaments></notations>";
  const Case cases[] = {
      {"on a whole-measure rest, then a note",
       {"<note><rest measure=\"yes\"/><duration>4</duration><voice>1</voice>" + marked + "</note>", Whole(marked)},
       "Skipped tremolo in part 1, measure 1" + tremolo + "2 tremolos are left out; measures 1 and 2"},
      {"on two notes of a chord and a third alone",
       {Quarter(marked) +
            "<note><chord/><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
            "<type>quarter</type>" + marked + "</note>" + Quarter() + Quarter() + Quarter(marked)},
       "Skipped tremolo in part 1, measure 1" + tremolo + "2 tremolos are left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument();
    log.clear();
    Errors().SkippedMarks = 0;
    loadOk(Score({c.measures}));
    EXPECT_EQ(log, std::vector<std::string>{c.line}) << test::LogText(log);
    EXPECT_EQ(Errors().SkippedMarks, 2);
  }
}

// What a part carries by the dozen is said once a part, when the part is
// read, at its first measure with the part's count: tremolos (one between
// two notes is one), texts that lost characters to the code page (one
// line for each element), feathered beams (each group once). A volume of
// MIDI's default step loses nothing and is not named, nor is full volume;
// another is. The summary counts each tremolo and the volume left out, and
// each text and feathered beam held.
TEST_F(Marks, CountedLinesAreSaidOnceAPartAtTheFirstMeasure) {
  const std::string trio =
      fileText(std::string(KESTRIN_TEST_DATA) + "/odd/a_trios_tremolos_foreign_words_volumes_and_feathered_beams.xml");
  Errors().SkippedMarks = Errors().HeldValues = 0;
  loadOk(trio);
  const std::string held = "characters outside code page 1252 are held as \"?\" in the part's ";
  const std::vector<std::pair<std::string, LogKind>> expected = {
      {"Skipped volume: the host's playback set-up of a part holds a channel, a bank and a program, no volume; the "
       "volume of one part is left out: part 3 50",
       LogKind::Warning},
      {"Part 1, measure 1: " + held + "3 words texts; measures 1, 3 and 4", LogKind::Notice},
      {"Skipped tremolo in part 1, measure 1: no articulation can be made for \"tremolo\"; the part's 3 tremolos "
       "are left out; measures 1-3",
       LogKind::Warning},
      {"Part 1, measure 3: the part's 2 feathered beams are held as ordinary beams: the host draws no feathered beam; "
       "measures 3 and 4",
       LogKind::Notice},
      {"Part 2, measure 2: " + held + "2 words texts; measures 2 and 3", LogKind::Notice},
      {"Part 2, measure 3: " + held + "one lyric text", LogKind::Notice},
  };
  std::vector<std::string> lines;
  for (const auto& [line, kind] : expected) lines.push_back(line);
  EXPECT_EQ(log, lines) << test::LogText(log);
  for (const auto& [line, kind] : expected) EXPECT_EQ(logKinds[line], kind) << line;
  EXPECT_EQ(Errors().SkippedMarks, 1 + 3);
  EXPECT_EQ(Errors().HeldValues, 3 + 2 + 2 + 1);
  const auto [written, differences] = exportAndCompareNotes(trio);
  ASSERT_TRUE(written);
  EXPECT_EQ(differences, "");

  // How each kind counts, on files unlike the trio's.
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> parts;
    std::vector<std::string> lines;
  };
  auto tremolo = [](const std::string& type, const std::string& strokes = "3") {
    return "<notations><ornaments><tremolo" + (type.empty() ? "" : " type=\"" + type + "\"") + ">" + strokes +
           "</tremolo></ornaments></notations>";
  };
  // Beamed notes in a part that counts four divisions a quarter.
  const std::string fourths = "<attributes><divisions>4</divisions></attributes>";
  auto beam = [](const std::string& text, const std::string& fan = "", const std::string& number = "1") {
    return "<beam number=\"" + number + "\"" + (fan.empty() ? "" : " fan=\"" + fan + "\"") + ">" + text + "</beam>";
  };
  auto note = [](const char* type, int duration, const std::string& beamed) {
    return "<note><pitch><step>C</step><octave>5</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>1</voice><type>" + type + "</type>" + beamed + "</note>";
  };
  auto group = [&](const std::string& begin, const std::string& middle, const std::string& end) {
    return note("eighth", 2, begin) + note("eighth", 2, middle) + note("eighth", 2, middle) + note("eighth", 2, end);
  };
  auto grace = [](const std::string& beamed) {
    return "<note><grace/><pitch><step>D</step><octave>5</octave></pitch><voice>1</voice><type>16th</type>" +
           beamed + "</note>";
  };
  const std::string half = note("half", 8, "");
  auto words = [](const std::string& text) {
    return "<direction><direction-type><words>" + text + "</words></direction-type></direction>";
  };
  const std::string trem = "Skipped tremolo in part 1, measure ";
  const std::string why = ": no articulation can be made for \"tremolo\"; the part's ";
  const std::string feathered = "the host draws no feathered beam";
  const Case cases[] = {
      {"a stop with no start open counts on its own",
       {{Quarter(tremolo("stop")) + Quarter(tremolo("start")) + Quarter(tremolo("stop")) + Quarter()}},
       {trem + "1" + why + "2 tremolos are left out"}},
      {"an unmeasured tremolo and one of no type count one each, in their own part's line",
       {{Whole(), Whole()}, {Whole(), Quarter(tremolo("unmeasured", "0")) + Quarter(tremolo("")) + Quarter() + Quarter()}},
       {"Skipped tremolo in part 2, measure 2" + why + "2 tremolos are left out"}},
      {"a two-note tremolo across a barline is one",
       {{Quarter() + Quarter() + Quarter() + Quarter(tremolo("start")), Quarter(tremolo("stop")) + Quarter() +
                                                                            Quarter() + Quarter()}},
       {trem + "1" + why + "one tremolo is left out"}},
      {"a group's fan given only after its beginning counts once",
       {{fourths + group(beam("begin"), beam("continue", "accel"), beam("end", "accel")) + half}},
       {"Part 1, measure 1: the part's one feathered beam is held as an ordinary beam: " + feathered}},
      {"a fan on the second beam, and two fanned groups in a row",
       {{fourths + note("16th", 1, beam("begin") + beam("begin", "rit", "2")) +
             note("16th", 1, beam("end") + beam("end", "", "2")) + note("eighth", 2, beam("begin")) +
             note("eighth", 2, beam("end")) + note("eighth", 2, "") + half,
         group(beam("begin", "rit"), beam("continue", "rit"), beam("end", "rit")) +
             group(beam("begin", "accel"), beam("continue", "accel"), beam("end", "accel"))}},
       {"Part 1, measure 1: the part's 3 feathered beams are held as ordinary beams: " + feathered +
         "; measures 1 and 2"}},
      {"beamed grace notes inside a fanned group neither end it nor count again",
       {{fourths + note("eighth", 2, beam("begin", "rit")) + note("eighth", 2, beam("continue", "rit")) +
         grace(beam("begin")) + grace(beam("end")) + note("eighth", 2, beam("continue", "rit")) +
         note("eighth", 2, beam("end", "rit")) + half}},
       {"Part 1, measure 1: the part's one feathered beam is held as an ordinary beam: " + feathered}},
      {"a fan of none is an ordinary beam",
       {{fourths + group(beam("begin", "none"), beam("continue"), beam("end")) + half}},
       {}},
      {"words in two parts, each said in its part; a lyric and a directive on lines of their own",
       {{words("\u03a9") + Whole(), words("\u03a9") + Quarter(Lyric("", "single", "\u015di")) + Quarter() + Quarter() +
                                         Quarter()},
        {Whole(), "<attributes><directive>\u2669 = 60</directive></attributes>" + words("\u2192") + Whole()}},
       {"Part 1, measure 1: characters outside code page 1252 are held as \"?\" in the part's 2 words texts; measures "
        "1 and 2",
        "Part 1, measure 2: characters outside code page 1252 are held as \"?\" in the part's one lyric text",
        "Part 2, measure 2: characters outside code page 1252 are held as \"?\" in the part's one directive text",
        "Part 2, measure 2: characters outside code page 1252 are held as \"?\" in the part's one words text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument();
    log.clear();
    loadOk(Score(c.parts));
    EXPECT_EQ(log, c.lines) << test::LogText(log);
  }
}

// Snap pizzicato lives under technical and takes the definition of its
// stem's side.
TEST_F(Marks, SnapPizzicatoByTheStem) {
  const std::string snap = "<notations><technical><snap-pizzicato/></technical></notations>";
  loadOk(Score({{Quarter("<stem>up</stem>" + snap) + Quarter("<stem>down</stem>" + snap)}}));
  const auto& names = last->LastRun()->Definitions.ArticulationNames;
  const auto up = names.Find("snap-pizzicato up");
  const auto down = names.Find("snap-pizzicato down");
  ASSERT_TRUE(up && down);
  const std::vector<std::string> used = articulations();
  EXPECT_EQ(used, (std::vector<std::string>{"Articulation 1 0 Imrkdef=" + std::to_string(*up),
                                            "Articulation 2 0 Imrkdef=" + std::to_string(*down)}));
}

// The host has no spiccato and no shake: each is held as the nearest mark
// it has (a staccato, an inverted mordent), which the log names once a part,
// with the count and every measure (a part of one says it of that mark), and
// the summary counts each mark.
TEST_F(Marks, MarksTheHostLacksAreHeldAtTheNearestAndNamedOnceAPart) {
  Errors().HeldValues = 0;
  const std::string spiccato = "<notations><articulations><spiccato/></articulations></notations>";
  const std::string shake = "<notations><ornaments><shake/></ornaments></notations>";
  loadOk(Score({{Quarter(), Quarter(spiccato), Quarter(shake), Quarter(spiccato) + Quarter(shake)},
                {Quarter(shake + spiccato)}}));
  const std::string staccato = "Imrkdef=" + definition("staccato");
  const std::string mordent = "Imrkdef=" + definition("inverted-mordent");
  EXPECT_EQ(articulations(), (std::vector<std::string>{
                                 "Articulation 2 0 " + staccato, "Articulation 3 0 " + mordent,
                                 "Articulation 4 0 " + staccato, "Articulation 5 0 " + mordent,
                                 "Articulation 6 0 " + mordent, "Articulation 6 1 " + staccato}));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 2: the part's 2 spiccatos are held as staccatos: the host's articulations "
                     "have no spiccato; measures 2 and 4",
                     "Part 1, measure 3: the part's 2 shakes are held as inverted mordents: the host's ornaments "
                     "have no shake; measures 3 and 4",
                     "Part 2, measure 1: a shake is held as an inverted mordent: the host's ornaments have no shake",
                     "Part 2, measure 1: a spiccato is held as a staccato: the host's articulations have no "
                     "spiccato"}));
  for (const std::string& line : log) EXPECT_EQ(logKinds[line], LogKind::Notice) << line;
  EXPECT_EQ(Errors().HeldValues, 6);
}

// The host's articulations hold arpeggios but no bracket against one: a
// chord's bracket, written on its bottom and top notes or on a later note
// alone, is one mark a chord, named on the part's line of them; the arpeggio
// beside it is kept.
TEST_F(Marks, BracketsAgainstArpeggiatingAreNamedOnceAChord) {
  loadOk(fileText(test::kImportData + "/other_programs/non_arpeggiate_chords.xml"));
  const std::string why = ": the host holds no bracket against arpeggiating a chord";
  EXPECT_EQ(log, (std::vector<std::string>{"Skipped non-arpeggiate in part 1, measure 1" + why +
                                           "; the part's 2 brackets against arpeggiating are left out; measures 1 "
                                           "and 2"}));
  EXPECT_EQ(articulations(), (std::vector<std::string>{"Articulation 2 0 Imrkdef=" + definition("arpeggiate")}));
}

// The host's harmonic is one sign: the mark is kept, and whether it was
// natural or artificial is logged as lost, for each note that said it, on
// the part's line of its kind.
TEST_F(Marks, HarmonicKindIsLoggedAsLost) {
  auto harmonic = [](const std::string& kind) {
    return "<notations><technical><harmonic>" + kind + "</harmonic></technical></notations>";
  };
  loadOk(Score({{Quarter(harmonic("<natural/>")) + Quarter(harmonic("<artificial/>")) + Quarter(harmonic("")),
                 Quarter(harmonic("<artificial/>"))}}));
  const std::string number = definition("harmonic");
  EXPECT_EQ(articulations(), (std::vector<std::string>{"Articulation 1 0 Imrkdef=" + number,
                                                       "Articulation 2 0 Imrkdef=" + number,
                                                       "Articulation 3 0 Imrkdef=" + number,
                                                       "Articulation 4 0 Imrkdef=" + number}));
  const std::string why = ": the host's harmonic does not tell natural from artificial";
  EXPECT_EQ(log, (std::vector<std::string>{"Skipped natural in part 1, measure 1" + why,
                                           "Skipped artificial in part 1, measure 1" + why +
                                               "; the part's 2 harmonics marked artificial are held as plain "
                                               "harmonics; measures 1 and 2"}));
}

TEST_F(Marks, StringNumberNeedsTheNewerHost) {
  doc.setVersion(2002);
  const std::string string = Quarter("<notations><technical><string>3</string></technical></notations>");
  loadOk(Score({{string + string, string}}));
  EXPECT_TRUE(lines("TablatureMods").empty());
  // Named once a part, with the part's count.
  EXPECT_EQ(log, (std::vector<std::string>{"Skipped string in part 1, measure 1: a host before 2003 holds no string "
                                           "number: the part's 3 string numbers are left out; measures 1 and 2"}));
}

// ---- Note alterations ----

TEST_F(Marks, TieDirections) {
  const auto tied = [](const std::string& attributes) {
    return "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><tie type=\"start\"/>"
           "<voice>1</voice><type>quarter</type><notations><tied type=\"start\"" + attributes + "/></notations>"
           "</note><note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration>"
           "<tie type=\"stop\"/><voice>1</voice><type>quarter</type><notations><tied type=\"stop\"/></notations>"
           "</note>";
  };
  loadOk(Score({{tied(" orientation=\"under\" placement=\"above\"") + tied(" orientation=\"over\"")},
                {tied(" placement=\"below\"") + tied(" placement=\"above\"")}}));
  std::vector<std::string> flags;
  for (const std::string& line : lines("TieMods")) flags.push_back(line.substr(line.find("Flag=")));
  EXPECT_EQ(flags, (std::vector<std::string>{"Flag=2049", "Flag=2048", "Flag=2049", "Flag=2048"}));
}

// A cue note is drawn at 65 percent; a note head of its own kind on an
// older host is written without size.
// A rest drawn at cue size by its type alone (no cue element, so it plays)
// is a small entry, as such a note is a small note: both come back at cue
// size, a rest floating or placed, through two round trips; a plain rest
// stays full size.
TEST_F(Marks, RestsOfCueSizeStaySmall) {
  loadOk(fileText(test::kImportData + "/other_programs/rests_of_cue_size.xml"));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  for (int trip = 1; trip <= 2; ++trip) {
    SCOPED_TRACE(trip);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    std::string sizes;
    for (const dom::Node& note : written->selectNodes("//note")) {
      const dom::Node type = note.selectSingleNode("type");
      sizes += std::string(note.selectSingleNode("rest") ? " rest:" : " note:") + type.text() +
               (note.selectSingleNode("cue") ? "(cue)" : "") + ":" + type.getAttribute("size").value_or("-");
    }
    EXPECT_EQ(sizes, " rest:eighth:cue note:eighth:cue rest:quarter:cue rest:quarter:cue rest:quarter:-");
    doc = host::newDocument();
    loadOk(written->xml());
  }
}

// A grace note's own size is a cue note's: it is drawn smaller only at the
// size of a grace note in a cue passage (typed grace-cue, or a cue note's
// grace note), a small entry that comes back so through two round trips; a
// grace note typed at its own size or at none, or with a notehead of its
// own, stays as it is.
TEST_F(Marks, GraceNotesOfCueSizeStaySmall) {
  loadOk(fileText(test::kImportData + "/other_programs/grace_notes_of_cue_size.xml"));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  std::vector<std::string> percents;
  for (const std::string& line : lines("NoteheadMods2002")) {
    const std::size_t percent = line.find(" Percent=");
    percents.push_back(line.substr(0, line.find(" NoteID")) +
                       line.substr(percent, line.find(' ', percent + 1) - percent));
  }
  EXPECT_EQ(percents, (std::vector<std::string>{"NoteheadMods2002 1 0 Percent=65", "NoteheadMods2002 7 0 Percent=65",
                                                "NoteheadMods2002 8 0 Percent=100"}));
  for (int trip = 1; trip <= 2; ++trip) {
    SCOPED_TRACE(trip);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    std::string sizes;
    for (const dom::Node& note : written->selectNodes("//note[grace]")) {
      const dom::Node type = note.selectSingleNode("type");
      sizes += " " + model::childText(note.selectSingleNode("pitch"), "step") + ":" +
               type.getAttribute("size").value_or("-");
    }
    EXPECT_EQ(sizes, " D:grace-cue E:- F:- G:grace-cue A:-");
    doc = host::newDocument();
    loadOk(written->xml());
  }

  // A grace note asked for at full size is drawn at the grace size: the log
  // says so once a part, with the part's count.
  std::string full = fileText(test::kImportData + "/other_programs/grace_notes_of_cue_size.xml");
  for (const std::string step : {"<step>E</step>", "<step>F</step>"}) {
    const std::size_t type = full.find("<type>", full.find(step));
    const std::size_t sized = full.find("<type size=\"cue\">", full.find(step));
    if (sized < type)
      full.replace(sized, std::string("<type size=\"cue\">").size(), "<type size=\"full\">");
    else
      full.replace(type, std::string("<type>").size(), "<type size=\"full\">");
  }
  doc = host::newDocument();
  log.clear();
  loadOk(full);
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 1: the host draws a grace note at its "
                                           "grace size; the part's 2 grace notes of full size are drawn at it; "
                                           "measures 1 and 2"}));
}

// A voice's rest for the whole measure drawn above or below the staff
// keeps its place, marked as the measure's rest, typed or not, beside
// another voice or alone on its staff, through two round trips; one
// without a place stays on its default line.
TEST_F(Marks, MeasureRestsKeepTheirPlace) {
  const std::string source = fileText(test::kImportData + "/other_programs/measure_rests_placed_above_the_staff.xml");
  loadOk(source);
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  EXPECT_EQ(exportAndCompareNotes(source).second, "");
  for (int trip = 1; trip <= 2; ++trip) {
    SCOPED_TRACE(trip);
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    std::string rests;
    for (const dom::Node& rest : written->selectNodes("//note/rest")) {
      const std::string step = model::childText(rest, "display-step");
      rests += " " + rest.getAttribute("measure").value_or("-") + ":" +
               (step.empty() ? "-" : step + model::childText(rest, "display-octave"));
    }
    EXPECT_EQ(rests, " yes:E4 yes:D5 yes:D5 yes:-");
    doc = host::newDocument();
    loadOk(written->xml());
  }
}

// An unpitched note without a display position stands on the middle line
// of its staff in the clef it is read in, as one written at that place: on
// a percussion staff it comes back at that place, on a staff without
// percussion as that pitch (B4 in the treble clef, C4 in the alto clef after
// a change, D3 in the bass clef), as one written there does.
TEST_F(Marks, UnpitchedNotesWithoutAPlaceStandOnTheMiddleLine) {
  // Each part's notes as written back: a pitch as step and octave, an
  // unpitched note as "u" and its display position.
  const auto places = [](const dom::Document& written) {
    std::vector<std::string> parts;
    for (const dom::Node& part : written.selectNodes("//part")) {
      std::string notes;
      for (const dom::Node& note : part.selectNodes("measure/note")) {
        if (const dom::Node pitch = note.selectSingleNode("pitch"))
          notes += " " + model::childText(pitch, "step") + model::childText(pitch, "octave");
        else if (const dom::Node unpitched = note.selectSingleNode("unpitched"))
          notes += " u" + model::childText(unpitched, "display-step") + model::childText(unpitched, "display-octave");
      }
      parts.push_back(notes);
    }
    return parts;
  };
  loadOk(fileText(test::kImportData + "/other_programs/unpitched_notes_without_display_step.xml"));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(places(*written), (std::vector<std::string>{" uB4 uB4 uE5 uB4"}));

  const auto part = [](const char* id, const char* clef, const std::string& notes) {
    return "<part id=\"" + std::string(id) + "\"><measure number=\"1\"><attributes><divisions>1</divisions><key>"
           "<fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time><clef>" + clef +
           "</clef></attributes>" + notes + "</measure></part>";
  };
  const auto note = [](const std::string& unpitched, const char* type, int duration) {
    return "<note>" + unpitched + "<duration>" + std::to_string(duration) + "</duration><voice>1</voice><type>" +
           type + "</type></note>";
  };
  const std::string bare = "<unpitched/>";
  doc = host::newDocument();
  loadOk(test::Partwise(
      "", test::ScorePart("P1") + test::ScorePart("P2"),
      part("P1", "<sign>G</sign><line>2</line>",
           note(bare, "quarter", 1) +
               note("<unpitched><display-step>E</display-step><display-octave>5</display-octave></unpitched>",
                    "quarter", 1) +
               "<attributes><clef><sign>C</sign><line>3</line></clef></attributes>" + note(bare, "half", 2)) +
          part("P2", "<sign>F</sign><line>4</line>", note(bare, "whole", 4))));
  EXPECT_TRUE(log.empty()) << test::LogText(log);
  written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(places(*written), (std::vector<std::string>{" B4 E5 C4", " D3"}));
}

TEST_F(Marks, NoteheadOverrides) {
  loadOk(Score({{"<note><cue/><pitch><step>C</step><octave>5</octave></pitch><voice>1</voice><type>quarter</type>"
                 "</note>" + Quarter("<notehead>x</notehead>")}}));
  const std::vector<std::string> mods = lines("NoteheadMods2002");
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_NE(mods[0].find("Percent=65"), std::string::npos) << mods[0];
  EXPECT_EQ(mods[0].find("Altnhead"), std::string::npos) << mods[0];
  EXPECT_NE(mods[1].find("Percent=100"), std::string::npos) << mods[1];
  EXPECT_NE(mods[1].find("Altnhead="), std::string::npos) << mods[1];
}

// An accidental drawn cautionary, in parentheses or in brackets, as other
// programs write their courtesy accidentals, keeps its sign and is shown
// plain (an editorial one stays editorial): the log names each kind once a
// part, at its first place.
TEST_F(Marks, AccidentalsDrawnBeyondTheirSignAreHeldPlain) {
  loadOk(fileText(test::kImportData + "/other_programs/cautionary_and_parenthesised_accidentals.xml"));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 2: the part's 2 cautionary accidentals are held as plain accidentals: a note "
                     "of the host holds no cautionary accidental",
                     "Part 1, measure 2: an accidental in parentheses is held as a plain accidental: a note of the "
                     "host holds no accidental in parentheses",
                     "Part 1, measure 3: an accidental in brackets is held as a plain accidental: a note of the host "
                     "holds no accidental in brackets"}));
  for (const std::string& line : log) EXPECT_EQ(logKinds[line], LogKind::Notice) << line;
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  EXPECT_EQ(Stream(*written,
                   [](const dom::Node& n) -> std::string {
                     const dom::Node accidental = n.selectSingleNode("accidental");
                     if (!accidental) return "";
                     std::string shown = accidental.text();
                     for (const char* a : {"cautionary", "parentheses", "bracket", "editorial"})
                       if (accidental.hasAttribute(a)) shown += std::string(":") + a;
                     return shown;
                   }),
            "| sharp| natural sharp| flat:editorial natural");
}

// Marks held in a nearer form, by the dozen in a part as editions write
// them: each kind's one line a part gives its count and every measure (a
// part with one mark of a kind says it of that mark), the lines in the order
// of their first measures, and the summary counts every mark.
TEST_F(Marks, MarksHeldInANearerFormNameEveryMeasure) {
  Errors().HeldValues = Errors().HeldLines = 0;
  loadOk(fileText(test::kImportData + "/other_programs/marks_held_in_a_nearer_form_in_several_measures.xml"));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: the part's 4 cautionary accidentals are held as plain accidentals: a note "
                     "of the host holds no cautionary accidental; measures 1, 2, 5 and 7",
                     "Part 1, measure 1: the part's 4 notes and chords without a stem (stem none) are held with the "
                     "stems the host gives them; measures 1 and 4-6",
                     "Part 1, measure 1: the part's 5 spiccatos are held as staccatos: the host's articulations have "
                     "no spiccato; measures 1 and 4-7",
                     "Part 1, measure 2: the part's 3 accidentals in parentheses are held as plain accidentals: a "
                     "note of the host holds no accidental in parentheses; measures 2 and 5",
                     "Part 1, measure 2: the part's 3 shakes are held as inverted mordents: the host's ornaments have "
                     "no shake; measures 2, 4 and 6",
                     "Part 1, measure 4: the part's 2 accidentals in brackets are held as plain accidentals: a note "
                     "of the host holds no accidental in brackets; measures 4 and 6",
                     "Part 2, measure 3: a cautionary accidental is held as a plain accidental: a note of the host "
                     "holds no cautionary accidental",
                     "Part 2, measure 3: a shake is held as an inverted mordent: the host's ornaments have no shake"}));
  for (const std::string& line : log) EXPECT_EQ(logKinds[line], LogKind::Notice) << line;
  EXPECT_EQ(Errors().HeldValues, 4 + 4 + 5 + 3 + 3 + 2 + 1 + 1);
  EXPECT_EQ(Errors().HeldLines, 8);
}

TEST_F(Marks, QuarterToneAccidentals) {
  const auto note = [](const std::string& accidental) {
    return Quarter("<accidental>" + accidental + "</accidental>");
  };
  loadOk(Score({{note("QUARTER-SHARP") + note("three-quarters-sharp") + note("sharp") + note("quarter-flat")}}));
  std::vector<std::string> characters;
  for (const std::string& line : lines("AccidentalMods"))
    characters.push_back(line.substr(line.find("Altacc="), line.find(" Font") - line.find("Altacc=")));
  // 0xFF00 with 181, 229 (the template's accidental font is the extras
  // font), 66.
  EXPECT_EQ(characters, (std::vector<std::string>{"Altacc=-75", "Altacc=-27", "Altacc=-190"}));
}

// Quarter tones come back from an import and export with their `alter`,
// whether or not their accidental is shown: the host holds the half step,
// the accidental record the quarter tone (the import rounded 0.5 to 0, and
// the export rewrote only an `alter` it had written).
TEST_F(Marks, QuarterTonesComeBackWithTheirAlter) {
  const auto note = [](const std::string& step, const std::string& alter, const std::string& accidental) {
    return "<note><pitch><step>" + step + "</step><alter>" + alter + "</alter><octave>5</octave></pitch>"
           "<duration>1</duration><voice>1</voice><type>quarter</type>" +
           (accidental.empty() ? "" : "<accidental>" + accidental + "</accidental>") + "</note>";
  };
  loadOk(Score({{note("C", "0.5", "quarter-sharp") + note("D", "0.5", "") + note("E", "-0.5", "quarter-flat") +
                     note("F", "-0.5", ""),
                 note("G", "1.5", "three-quarters-sharp") + note("A", "1.5", "") +
                     note("B", "-1.5", "three-quarters-flat") + note("C", "1", "sharp")}}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> pitches;
  for (const dom::Node& pitch : written->documentElement().selectNodes("//note/pitch"))
    pitches.push_back(pitch.selectSingleNode("step").text() + " " +
                      (pitch.selectSingleNode("alter") ? pitch.selectSingleNode("alter").text() : "0"));
  EXPECT_EQ(pitches, (std::vector<std::string>{"C 0.5", "D 0.5", "E -0.5", "F -0.5", "G 1.5", "A 1.5", "B -1.5",
                                               "C 1"}));
  // An accidental the source did not show is not shown.
  EXPECT_EQ(written->documentElement().selectNodes("//note/accidental").length(), 5);
}

// Before 2001 the host keeps no quarter tone: the nearest half step, and a
// log line naming the part and measure for an `alter` it cannot hold.
TEST_F(Marks, QuarterToneAccidentalsNeedTheNewerHost) {
  doc.setVersion(2000);
  loadOk(Score({{Quarter("<accidental>quarter-sharp</accidental>"),
                 "<note><pitch><step>D</step><alter>-1.5</alter><octave>5</octave></pitch><duration>4</duration>"
                 "<voice>1</voice><type>whole</type></note>"}}));
  EXPECT_TRUE(lines("AccidentalMods").empty());
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 2: the alter -1.5 is held as -2, the nearest half step: "
                                           "this host version holds no quarter tone"}));
}

// An alter between the pitches the host holds (half steps, and quarter
// tones from 2001 on) is held at the nearest of them, a tie going to the
// half step, and one past what they reach is spelled from the nearest step
// with its pitch kept; the log names each with what was written and what
// is held. The written-back pitch is "step alter".
TEST_F(Marks, AltersBetweenTheHostsPitchesAreHeldAtTheNearest) {
  const std::string nearest = ", the nearest the host holds (half steps and quarter tones)";
  const std::string halfStep = ", the nearest half step: this host version holds no quarter tone";
  const std::string quarterReach = " is past the three quarters of a tone the host's quarter tones reach; ";
  const struct {
    std::int32_t version;
    const char* alter;
    const char* back;
    std::vector<std::string> log;
  } cases[] = {
      {2004, "2.5", "E 0.5", {"the alter 2.5 of D in octave 5" + quarterReach + "the note is spelled E alter 0.5 in octave 5"}},
      {2004, "-2.5", "C -0.5", {"the alter -2.5 of D in octave 5" + quarterReach + "the note is spelled C alter -0.5 in octave 5"}},
      {2004, "0.25", "D 0", {"the alter 0.25 is held as 0" + nearest}},
      {2004, "1.75", "D 2", {"the alter 1.75 is held as 2" + nearest}},
      {2004, "-0.75", "D -1", {"the alter -0.75 is held as -1" + nearest}},
      {2004, "0.4", "D 0.5", {"the alter 0.4 is held as 0.5" + nearest}},
      {2004, "-1.6", "D -1.5", {"the alter -1.6 is held as -1.5" + nearest}},
      {2004, "2.75", "E 1",
       {"the alter 2.75 is held as 3" + nearest,
        "the alter 3 of D in octave 5 is past a double sharp or flat; the note is spelled E alter 1 in octave 5"}},
      {2004, "1.5", "D 1.5", {}},
      {2001, "-2.5", "C -0.5", {"the alter -2.5 of D in octave 5" + quarterReach + "the note is spelled C alter -0.5 in octave 5"}},
      {2000, "2.5", "D 2", {"the alter 2.5 is held as 2" + halfStep}},
      {2000, "0.25", "D 0", {"the alter 0.25 is held as 0" + halfStep}},
      {2000, "-0.75", "D -1", {"the alter -0.75 is held as -1" + halfStep}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + ", alter " + c.alter);
    log.clear();
    doc = host::newDocument({4, 6});
    doc.setVersion(c.version);
    loadOk(Score({{"<note><pitch><step>D</step><alter>" + std::string(c.alter) +
                   "</alter><octave>5</octave></pitch><duration>4</duration><voice>1</voice><type>whole</type></note>"}}));
    std::vector<std::string> expected;
    for (const std::string& line : c.log) expected.push_back("Part 1, measure 1: " + line);
    EXPECT_EQ(log, expected);
    for (const std::string& line : log) EXPECT_EQ(logKinds[line], LogKind::Notice) << line;
    const std::optional<dom::Document> written = exportAgain();
    ASSERT_TRUE(written);
    const dom::Node pitch = written->documentElement().selectSingleNode("//note/pitch");
    ASSERT_TRUE(pitch);
    const dom::Node alter = pitch.selectSingleNode("alter");
    EXPECT_EQ(pitch.selectSingleNode("step").text() + " " + (alter ? alter.text() : "0"), c.back);
  }
}

// The same alters as MuseScore writes them: each comes back at the pitch
// the host holds, and as MuseData, whose columns hold half steps only, each
// quarter tone is written as a half step with a log line of its own.
TEST_F(Marks, AltersBetweenQuarterTonesOfAnotherProgram) {
  loadOk(fileText(test::kImportData + "/other_programs/alters_between_quarter_tones.xml"));
  const std::string reach = " past the three quarters of a tone the host's quarter tones reach ";
  const std::string nearest = " the nearest the host holds (half steps and quarter tones)";
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: the part's 2 notes whose alter is" + reach +
                         "are spelled from the nearest step: alter 2.5 of D in octave 5 spelled E alter 0.5 in octave "
                         "5 (1), alter -2.5 of D in octave 5 spelled C alter -0.5 in octave 5 (1)",
                     "Part 1, measure 1: the part's 3 alters are held as" + nearest +
                         ": 0.25 held as 0 (1), 1.75 held as 2 (1), -0.75 held as -1 (1); measures 1 and 2"}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> pitches;
  for (const dom::Node& pitch : written->documentElement().selectNodes("//note/pitch"))
    pitches.push_back(pitch.selectSingleNode("step").text() +
                      (pitch.selectSingleNode("alter") ? " " + pitch.selectSingleNode("alter").text() : ""));
  EXPECT_EQ(pitches, (std::vector<std::string>{"E 0.5", "C -0.5", "D 0.5", "D", "D 2", "D -1.5", "D -1", "D"}));

  log.clear();
  ASSERT_EQ(exportFirstPartAsMuseData(), "");
  std::vector<std::string> muse;
  for (const std::string& line : log)
    if (line.find("written to MuseData") != std::string::npos) muse.push_back(line);
  EXPECT_EQ(muse, (std::vector<std::string>{
                      "Part 1, measure 1: the part's 4 notes between two half steps are written to MuseData at the "
                      "nearest pitch: the pitch columns hold no pitch between two half steps: E alter 0.5 octave 5 "
                      "as E5 (1), C alter -0.5 octave 5 as C5 (1), D alter 0.5 octave 5 as D5 (1), D alter -1.5 "
                      "octave 5 as Df5 (1); measures 1 and 2"}));
}

// ---- Keys and octaves at the edges ----

// A key of steps keeps every pair, a step named with 0 among them too; an
// empty key and keys past 14 fifths still give the notes a tonic to count
// from. Each key comes back as written, and every note with its pitch.
TEST_F(Marks, KeysAtTheEdgesComeBackWithTheirNotes) {
  auto pair = [](const char* step, const char* alter) {
    return std::string("<key-step>") + step + "</key-step><key-alter>" + alter + "</key-alter>";
  };
  const std::string firstZero = "<key>" + pair("C", "0") + pair("F", "1") + "</key>";
  const std::string middleZero =
      "<key>" + pair("A", "-1") + pair("B", "0") + pair("D", "-1") + pair("E", "1") + "</key>";
  const struct {
    std::string key, written;
  } cases[] = {
      {firstZero, firstZero},
      {middleZero, middleZero},
      {"<key/>", "<key/>"},
      {"<key><fifths>15</fifths></key>", "<key><fifths>15</fifths><mode>major</mode></key>"},
      {"<key><fifths>-20</fifths><mode>minor</mode></key>", "<key><fifths>-20</fifths><mode>minor</mode></key>"},
  };
  auto note = [](const char* step, const char* alter, const char* octave) {
    return std::string("<note><pitch><step>") + step + "</step>" +
           (*alter ? std::string("<alter>") + alter + "</alter>" : "") + "<octave>" + octave +
           "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type></note>";
  };
  const std::string notes = note("D", "-1", "5") + note("E", "1", "4") + note("F", "", "4") + note("B", "-1", "4");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TearDown();
    SetUp();
    const std::string score = test::Partwise(
        "", test::ScorePart("P1"),
        "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>" + c.key +
            "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef>"
            "</attributes>" + notes + "</measure><measure number=\"2\">" + notes + "</measure></part>");
    loadOk(score);
    const auto [written, differences] = exportAndCompareNotes(score);
    ASSERT_TRUE(written);
    EXPECT_EQ(differences, "");
    const dom::NodeList keys = written->selectNodes("//measure/attributes/key");
    ASSERT_EQ(keys.length(), 1);
    EXPECT_EQ(keys.item(0).xml(), c.written);
    EXPECT_TRUE(log.empty()) << test::LogText(log);
  }
}

// A written octave beyond 0 to 9 (the score's octave digit, MuseData's one
// column) is held at the nearest of them, with a line naming the part and
// measure; a rest's or unpitched note's place likewise.
TEST_F(Marks, OctavesBeyondZeroToNineAreHeldAtTheNearest) {
  auto whole = [](const std::string& octave) {
    return "<note><pitch><step>C</step><octave>" + octave +
           "</octave></pitch><duration>4</duration><voice>1</voice><type>whole</type></note>";
  };
  loadOk(Score({{whole("-128"), whole("-1"), whole("0"), whole("9"), whole("10"), whole("127"),
                 "<note><rest><display-step>C</display-step><display-octave>-40</display-octave></rest>"
                 "<duration>4</duration><voice>1</voice><type>whole</type></note>"}}));
  EXPECT_EQ(log, (std::vector<std::string>{"Part 1, measure 1: the part's 5 octaves outside 0 to 9 are held at the "
                                           "nearest of them: -128 held as 0 (1), -1 held as 0 (1), 10 held as 9 (1), "
                                           "127 held as 9 (1), -40 held as 0 (1); measures 1, 2 and 5-7"}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> octaves;
  for (const dom::Node& octave : written->documentElement().selectNodes("//note/pitch/octave"))
    octaves.push_back(octave.text());
  EXPECT_EQ(octaves, (std::vector<std::string>{"0", "0", "0", "9", "9", "9"}));
}

// A rest's or unpitched note's display step that is no note letter is
// layout the host cannot place: the rest or note stands at its default
// place, as if the file gave no display position, its time unchanged, and
// the log names the part and measure. (It fell to the key's tonic before.)
TEST_F(Marks, ADisplayStepThatIsNoLetterLeavesTheDefaultPlace) {
  // MuseScore places voice 2's rests; the unpitched note is on a staff
  // without a percussion map.
  auto score = [](const std::string& restShown, const std::string& unpitchedShown) {
    return Score({{Whole() + "<backup><duration>4</duration></backup><note><rest>" + restShown +
                       "</rest><duration>4</duration><voice>2</voice><type>whole</type></note>",
                   "<note><unpitched>" + unpitchedShown +
                       "</unpitched><duration>4</duration><voice>1</voice><type>whole</type></note>"}});
  };
  loadOk(score("", ""));
  const std::string atDefault = documentFile();
  for (const std::string step : {"H", "", "do"}) {
    SCOPED_TRACE("display-step \"" + step + "\"");
    log.clear();
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    const std::string shown = "<display-step>" + step + "</display-step><display-octave>4</display-octave>";
    loadOk(score(shown, shown));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Skipped display-step in part 1, measure 1: \"" + step +
                           "\" is no note letter (A to G); the rest stands at its default place",
                       "Skipped display-step in part 1, measure 2: \"" + step +
                           "\" is no note letter (A to G); the unpitched note stands at its default place"}));
    EXPECT_EQ(documentFile(), atDefault);
  }
}

// An alter past a double sharp or flat keeps its pitch, spelled from the
// nearest step (MuseData's columns hold at most a double sharp or flat),
// with a line naming the part and measure; only an octave past 9 that the
// spelling gives is then held.
TEST_F(Marks, AltersPastADoubleSharpOrFlatAreSpelledFromTheNearestStep) {
  auto whole = [](const std::string& step, const std::string& alter, const std::string& octave) {
    return "<note><pitch><step>" + step + "</step><alter>" + alter + "</alter><octave>" + octave +
           "</octave></pitch><duration>4</duration><voice>1</voice><type>whole</type></note>";
  };
  loadOk(Score({{whole("C", "12", "5"), whole("E", "3", "4"), whole("D", "-3", "4"), whole("C", "-3", "5"),
                 whole("B", "-14", "3"), whole("C", "2", "5"), whole("B", "13", "9")}}));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Part 1, measure 1: the part's 6 notes whose alter is past a double sharp or flat are spelled "
                     "from the nearest step: alter 12 of C in octave 5 spelled C in octave 6 (1), alter 3 of E in "
                     "octave 4 spelled F alter 2 in octave 4 (1), alter -3 of D in octave 4 spelled C alter -1 in "
                     "octave 4 (1), alter -3 of C in octave 5 spelled B alter -2 in octave 4 (1), alter -14 of B in "
                     "octave 3 spelled B alter -2 in octave 2 (1), alter 13 of B in octave 9 spelled B alter 1 in "
                     "octave 10 (1); measures 1-5 and 7",
                     "Part 1, measure 7: the octave 10 is outside 0 to 9 and is held as 9"}));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> pitches;
  for (const dom::Node& pitch : written->documentElement().selectNodes("//note/pitch"))
    pitches.push_back(pitch.selectSingleNode("step").text() + " " +
                      (pitch.selectSingleNode("alter") ? pitch.selectSingleNode("alter").text() : "0") + " " +
                      pitch.selectSingleNode("octave").text());
  EXPECT_EQ(pitches, (std::vector<std::string>{"C 0 6", "F 2 4", "C -1 4", "B -2 4", "B -2 2", "C 2 5", "B 1 9"}));
}

}  // namespace
}  // namespace trelmont
