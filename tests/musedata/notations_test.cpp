// The notation field: codes to `notations` fragments and back, the column
// map that the suggestions use, ties across records, accidentals and levels.
#include <gtest/gtest.h>

#include <map>

#include "marks_fake_host.hpp"
#include "musedata/notations.hpp"
#include "runtime/error.hpp"

namespace vannoway::testing {
namespace {

struct Note {
  FakeHost& host;
  dom::Node accidental;
  PendingTies tied;
  dom::Node note;

  // Reads `field` as the notation field (from column 32) of a new note.
  std::string read(const std::string& field, const std::string& pitch = "C4  ") {
    note = host.newNote();
    accidental = {};
    host.current = at(pitch, 32, field);
    NoteFieldState state{note, accidental, {}, tied, pitch};
    EXPECT_TRUE(ParseNotations(host, state));
    return childrenShape(note);
  }
};

std::string columnsOf(FakeHost& host) {
  std::string out;
  std::map<int, std::string> sorted;
  for (int c = 30; c <= 45; ++c)
    if (const dom::Node* e = host.state.NotationColumns.find(std::to_string(c))) sorted[c] = e->nodeName();
  for (const auto& [c, name] : sorted) out += std::to_string(c) + ":" + name + " ";
  return out;
}

TEST(NotationField, CodesMakeTheirElements) {
  const std::pair<std::string, std::string> cases[] = {
      {"(.", "<notations><slur type=\"start\" number=\"1\"/><articulations><staccato/></articulations></notations>"},
      {".(", "<notations><articulations><staccato/></articulations><slur type=\"start\" number=\"1\"/></notations>"},
      {"()[]{}zx",
       "<notations><slur type=\"start\" number=\"1\"/><slur type=\"stop\" number=\"1\"/>"
       "<slur type=\"start\" number=\"2\"/><slur type=\"stop\" number=\"2\"/>"
       "<slur type=\"start\" number=\"3\"/><slur type=\"stop\" number=\"3\"/>"
       "<slur type=\"start\" number=\"4\"/><slur type=\"stop\" number=\"4\"/></notations>"},
      {"*!SFE-",
       "<notations><tuplet type=\"start\"/><tuplet type=\"stop\"/><arpeggiate/><fermata/>"
       "<fermata type=\"inverted\"/><tied type=\"start\"/></notations>"},
      {"trkw~cMj",
       "<notations><ornaments><trill-mark/><turn/><delayed-turn/><inverted-mordent/><wavy-line type=\"start\"/>"
       "<wavy-line type=\"continue\"/><mordent/><schleifer/></ornaments></notations>"},
      {"ts", "<notations><ornaments><trill-mark/><accidental-mark>sharp</accidental-mark></ornaments></notations>"},
      {"tuss",
       "<notations><ornaments><trill-mark/><accidental-mark placement=\"below\">double-sharp</accidental-mark>"
       "</ornaments></notations>"},
      {"Mbbrh",
       "<notations><ornaments><mordent/><accidental-mark>flat-flat</accidental-mark><turn/>"
       "<accidental-mark>natural</accidental-mark></ornaments></notations>"},
      {"tu.", "<notations><ornaments><trill-mark/></ornaments><articulations><staccato/></articulations></notations>"},
      // "U" places the accidental above, as editions write it over a trill.
      {"tUh",
       "<notations><ornaments><trill-mark/><accidental-mark placement=\"above\">natural</accidental-mark>"
       "</ornaments></notations>"},
      {"tU.", "<notations><ornaments><trill-mark/></ornaments><articulations><staccato/></articulations></notations>"},
      {"vno0Q3:4",
       "<notations><technical><up-bow/><down-bow/><harmonic/><open-string/><thumb-position/>"
       "<fingering>3</fingering><fingering substitution=\"yes\">4</fingering></technical></notations>"},
      {"AV>._=i'",
       "<notations><articulations><strong-accent type=\"up\"/><strong-accent type=\"down\"/><accent/>"
       "<staccato/><tenuto/><detached-legato/><spiccato/><breath-mark/></articulations></notations>"},
      {"ppZ", "<notations><dynamics><other-dynamics>ppZ</other-dynamics></dynamics></notations>"},
      {"pp Z", "<notations><dynamics><pp/></dynamics><dynamics><sfz/></dynamics></notations>"},
      {"mfZpR.",
       "<notations><dynamics><other-dynamics>mfZpR</other-dynamics></dynamics>"
       "<articulations><staccato/></articulations></notations>"},
      {"Zp", "<notations><dynamics><sfp/></dynamics></notations>"},
      {"&1.", "<notations><level>1</level><articulations><staccato/></articulations></notations>"},
      {". &2>",
       "<notations><articulations><staccato/></articulations></notations>"
       "<notations><level>2</level><articulations><accent/></articulations></notations>"},
      {"&A", "<notations><level>10</level></notations>"},
      // Codes that make nothing leave no empty element.
      {"&a", ""},
      {"#", ""},
  };
  for (const auto& [field, expected] : cases) {
    FakeHost host;
    Note n{host, {}, {}, {}};
    EXPECT_EQ(n.read(field), expected) << "field '" << field << "'";
  }
}

TEST(NotationField, ElementsAreFiledByColumn) {
  const std::pair<std::string, std::string> cases[] = {
      {". &2>", "32:staccato 34:accent 36:accent "},
      {"&a.", "32:staccato 34:staccato "},
      {"pp Z(", "32:dynamics 35:dynamics 36:slur "},
      // A code of two or three columns is filed under each: a print
      // suggestion may name its first column or (as ours do) its last.
      {"  :3", "34:fingering 35:fingering "},
      {"tss.", "32:trill-mark 33:accidental-mark 34:accidental-mark 35:staccato "},
      {"rus Mh", "32:turn 33:accidental-mark 34:accidental-mark 36:mordent 37:accidental-mark "},
      {"tu.", "32:trill-mark 34:staccato "},
      {"tUs.", "32:trill-mark 33:accidental-mark 34:accidental-mark 35:staccato "},
      {"&1pp", "32:dynamics 34:dynamics "},
  };
  for (const auto& [field, expected] : cases) {
    FakeHost host;
    Note n{host, {}, {}, {}};
    n.read(field);
    EXPECT_EQ(columnsOf(host), expected) << "field '" << field << "'";
  }
}

TEST(NotationField, BlankFieldKeepsTheColumnsOfTheNoteBefore) {
  FakeHost host;
  Note n{host, {}, {}, {}};
  n.read("F");
  EXPECT_EQ(n.read("    "), "");
  EXPECT_EQ(columnsOf(host), "32:fermata ");
  n.read(" (");
  EXPECT_EQ(columnsOf(host), "33:slur ");
}

TEST(NotationField, TiedStartMeetsTheSamePitchLater) {
  FakeHost host;
  Note n{host, {}, {}, {}};
  n.read("-", "C4  ");
  EXPECT_EQ(n.tied.pitches, std::vector<std::string>{"C4  "});
  // Another pitch does not stop the tie.
  EXPECT_EQ(n.read(".", "D4  "), "<notations><articulations><staccato/></articulations></notations>");
  EXPECT_EQ(n.read(".", "C4  "),
            "<notations><tied type=\"stop\"/><articulations><staccato/></articulations></notations>");
  EXPECT_TRUE(n.tied.pitches.empty());
  n.read("-", "C4  ");
  EXPECT_EQ(n.read("", "C4  "), "<notations><tied type=\"stop\"/></notations>");
}

TEST(NotationField, OrnamentAccidentalMayReachBeyondTheField) {
  FakeHost host;
  Note n{host, {}, {}, {}};
  EXPECT_EQ(n.read("           ts."),
            "<notations><ornaments><trill-mark/><accidental-mark>sharp</accidental-mark></ornaments></notations>");
}

TEST(NotationField, CautionaryAndEditorialAccidentals) {
  FakeHost host;
  Note n{host, {}, {}, {}};
  dom::Node note = host.newNote();
  dom::Node sharp = note.appendChild(host.document().createElement("accidental"));
  sharp.setText("sharp");
  dom::Node accidental = sharp;
  PendingTies tied;
  host.current = at("C4  ", 32, "+^");
  NoteFieldState marked{note, accidental, {}, tied, "C4  "};
  ParseNotations(host, marked);
  EXPECT_EQ(shape(sharp), "<accidental cautionary=\"yes\" editorial=\"yes\">sharp</accidental>");

  // Without an accidental a natural goes before the placeholder; the field
  // then makes no notation, so the note gets no empty `notations`.
  note = host.newNote();
  dom::Node stem = note.appendChild(host.document().createElement("stem"));
  dom::Node none;
  host.current = at("C4  ", 32, "^");
  NoteFieldState placed{note, none, stem, tied, "C4  "};
  ParseNotations(host, placed);
  EXPECT_EQ(childrenShape(note), "<accidental editorial=\"yes\">natural</accidental><stem/>");
  EXPECT_EQ(none.nodeName(), "accidental");

  for (const auto& [code, number, text] :
       {std::tuple{"+", 0x8004179B, "Cannot find placeholder for cautionary natural"},
        std::tuple{"^", 0x8004179A, "Cannot find placeholder for editorial natural"}}) {
    note = host.newNote();
    dom::Node missing;
    host.current = at("r   ", 32, code);
    NoteFieldState bare{note, missing, {}, tied, "r   "};
    try {
      ParseNotations(host, bare);
      ADD_FAILURE() << "no error for " << code;
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), static_cast<std::int32_t>(number));
      EXPECT_EQ(e.source(), "MuseDataQuavrel");
      EXPECT_EQ(e.description(), text);
    }
  }
}

// --- writer ---------------------------------------------------------------

std::string write(FakeHost& host, const std::vector<std::string>& xml, bool cautionary = false,
                  bool editorial = false, const TrillPlan::Marks& trill = {}) {
  std::vector<dom::Node> nodes;
  for (const std::string& x : xml) nodes.push_back(fragment(host, x));
  return SaveNotations(host, nodes, cautionary, editorial, true, trill);
}

// Each case: the notations, the field written, and the kinds of mark the
// field leaves out, which the host tells, each mark.
TEST(NotationField, WriterCodes) {
  const struct {
    std::vector<std::string> xml;
    std::string field;
    std::vector<std::string> leftOut;
  } cases[] = {
      {{"<notations><technical><up-bow/><fingering>3</fingering></technical></notations>"}, "v3", {}},
      {{"<notations><technical><up-bow/><fingering substitution=\"yes\">3</fingering></technical></notations>"},
       "v:3",
       {}},
      {{"<notations><ornaments><trill-mark/><accidental-mark>flat-flat</accidental-mark></ornaments></notations>"},
       "tbb",
       {}},
      // An accidental mark below that names no accidental writes its "u"
      // alone. The reader takes one accidental mark behind an ornament's
      // code: a second, or one behind no ornament written, is left out
      // ("tsb" would read back the flat as no mark, "tss" as a double sharp).
      // A trill line's stop that ends no line has no code ("~" would read
      // back as a new line), so an accidental mark behind it is behind no
      // ornament written.
      {{"<notations><ornaments><shake/><accidental-mark placement=\"below\">odd</accidental-mark>"
        "<turn/><accidental-mark placement=\"below\">sharp</accidental-mark><accidental-mark>flat</accidental-mark>"
        "<haydn/><accidental-mark>sharp</accidental-mark><wavy-line type=\"stop\"/><accidental-mark>flat"
        "</accidental-mark><wavy-line type=\"continue\"/></ornaments></notations>"},
       "wurusc",
       {"accidental-mark", "second accidental mark of an ornament", "haydn mark", "accidental mark of no ornament",
        "wavy-line stop", "accidental mark of no ornament"}},
      {{"<notations><slur type=\"start\"/><slur type=\"stop\" number=\"4\"/><slur type=\"start\" number=\"5\"/>"
        "<tied type=\"start\"/><tied type=\"stop\"/><tuplet type=\"stop\"/><fermata type=\"upright\"/>"
        "<arpeggiate/></notations>"},
       "(x-!FS",
       {"slur"}},
      {{"<notations><articulations><strong-accent/><staccatissimo/><breath-mark/></articulations>"
        "<dynamics><sfz/><mf/><sfp/><rfz/><other-dynamics>fz</other-dynamics></dynamics></notations>"},
       "V'ZmfZpR",
       {"staccatissimo mark", "other-dynamics dynamic"}},
      // A fingering without a finger has nothing to leave out. An fp is
      // written as the letters it is read from.
      {{"<notations><glissando type=\"start\"/><technical><fingering/><string>2</string><stopped/></technical>"
        "<dynamics><fp/></dynamics><accidental-mark>sharp</accidental-mark><footnote>a</footnote></notations>"},
       "fp",
       {"glissando mark", "string mark", "stopped mark", "accidental mark of no ornament", "footnote mark"}},
      // Two dynamics (a chord's p and f) stand a blank apart: the reader
      // takes a run of dynamics letters as one dynamic. Another code between
      // them parts them already.
      {{"<notations><dynamics><p/></dynamics><dynamics><f/></dynamics></notations>",
        "<notations><dynamics><sfz/></dynamics><articulations><staccato/></articulations>"
        "<dynamics><mf/></dynamics></notations>"},
       "p f Z.mf",
       {}},
      // A finger the reader would not take back as one (it would read as
      // other codes: "p" as a dynamic, "12" as two fingers, "0" as an open
      // string).
      {{"<notations><technical><fingering>p</fingering><fingering>12</fingering><fingering>5</fingering>"
        "<fingering substitution=\"yes\">23</fingering><fingering substitution=\"yes\"/>"
        "<fingering substitution=\"yes\">a</fingering><fingering>0</fingering></technical></notations>"},
       "5:a",
       {"fingering", "fingering", "fingering", "fingering"}},
      {{"<notations><articulations><staccato/></articulations></notations>",
        "<notations><level>2</level><articulations><accent/></articulations></notations>",
        "<notations><level>x</level><fermata/></notations>"},
       ".&2>F",
       {}},
      {{"<notations><level>10</level><tuplet type=\"start\"/></notations>"}, "&A*", {}},
      {{"<notations><articulations><accent/><accent/><accent/><accent/><accent/><accent/><accent/>"
        "<accent/><accent/><accent/><accent/><accent/><staccato/></articulations></notations>"},
       ">>>>>>>>>>>>",
       {"notation codes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    FakeHost host;
    std::string padded = c.field;
    padded.resize(12, ' ');
    EXPECT_EQ(write(host, c.xml), padded);
    std::vector<std::string> kinds;
    for (const auto& [kind, why] : host.marksLeftOut) kinds.push_back(kind);
    EXPECT_EQ(kinds, c.leftOut);
  }
  FakeHost host;
  EXPECT_EQ(write(host, {"<notations><fermata/></notations>"}, true, true), "F+^         ");
  EXPECT_EQ(write(host, {}, false, true), "^           ");
  // What is said of a slur past 4 and of codes past the field.
  write(host, {"<notations><slur type=\"start\" number=\"6\"/><articulations><accent/><accent/><accent/><accent/>"
               "<accent/><accent/><accent/><accent/><accent/><accent/><accent/></articulations><fermata/>"
               "<arpeggiate/></notations>"},
        true);
  EXPECT_EQ(host.marksLeftOut,
            (std::vector<std::pair<std::string, std::string>>{
                {"slur", "the slur numbered 6 is not written: MuseData's notation field has codes for slurs 1 to 4"},
                {"notation codes",
                 "the codes \"S+\" past the notation field's twelve columns are not written"}}));
}

// What a note writes of its trill lines, as the part's plan says (each
// case: the notations, the plan's marks for the note, the field, the print
// line and the kinds left out): the stop's note takes the line's last "c"
// with the stop's groups; a line of one note is its "~" alone, also after
// the stop of the line before; a note the line covers without a mark of
// its own takes a "c" after its codes; a continue after its line's stop,
// which would read back as that line going on, is left out, as is a stop
// of no line.
TEST(NotationField, WriterTrillLineMarks) {
  using Line = TrillPlan::Marks::Line;
  const struct {
    std::string xml;
    TrillPlan::Marks trill;
    std::string field, print;
    std::vector<std::string> leftOut;
  } cases[] = {
      {"<ornaments><wavy-line type=\"stop\" placement=\"below\"/></ornaments>", {false, {Line::StopEnds}}, "c",
       "P C32:b", {}},
      {"<ornaments><wavy-line type=\"stop\"/><trill-mark/><wavy-line type=\"start\"/><wavy-line type=\"stop\"/>"
       "</ornaments>",
       {false, {Line::StopEnds, Line::Code, Line::StopOnItsStart}}, "ct~", "", {}},
      {"<articulations><staccato/></articulations>", {true, {}}, ".c", "", {}},
      {"<ornaments><wavy-line type=\"continue\" placement=\"below\"/></ornaments>",
       {false, {Line::ContinueOfStoppedLine}}, "", "", {"wavy-line continue of a stopped line"}},
      {"<ornaments><wavy-line type=\"stop\"/></ornaments>", {}, "", "", {"wavy-line stop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    FakeHost host;
    std::string padded = c.field;
    padded.resize(12, ' ');
    EXPECT_EQ(write(host, {"<notations>" + c.xml + "</notations>"}, false, false, c.trill), padded);
    EXPECT_EQ(host.print, c.print);
    std::vector<std::string> kinds;
    for (const auto& [kind, why] : host.marksLeftOut) kinds.push_back(kind);
    EXPECT_EQ(kinds, c.leftOut);
  }
}

TEST(NotationField, WriterGroupsForPositionsAndPlayback) {
  FakeHost host;
  write(host, {"<notations><ornaments><trill-mark placement=\"above\"/></ornaments></notations>"});
  EXPECT_EQ(host.print, "P C32:a");

  FakeHost h2;
  write(h2, {"<notations><slur type=\"start\" placement=\"below\" default-y=\"10\"/>"
             "<tuplet type=\"start\" default-y=\"10\" placement=\"above\"/>"
             "<technical><fingering substitution=\"yes\" placement=\"below\">3</fingering></technical>"
             "<dynamics placement=\"above\" relative-x=\"4\"><p/><p/></dynamics>"
             "<fermata placement=\"above\" default-x=\"2\"/>"
             "<ornaments><turn start-note=\"upper\" trill-step=\"half\" accelerate=\"yes\" beats=\"4\" "
             "placement=\"below\" default-y=\"-5\" last-beat=\"75\"/><wavy-line type=\"stop\" relative-y=\"3\"/>"
             "</ornaments></notations>"});
  // slur "(" at 32, tuplet "*" at 33, ":3" at 35, "p" "p" from 36, fermata at 38, turn at 39.
  // The trill line's stop, of no line here, is left out, and with it its
  // position.
  EXPECT_EQ(h2.print, "P C32:uY-10 C33:Y-10 C35:b C36:ax4 C38:aX2 C39:bY5");
  EXPECT_EQ(h2.sound, "S C39:uhan4t75");

  // A mark left out writes no groups: the tremolo's side went to the trill
  // before it, and the accidental mark's behind no ornament to a column
  // the reader files nothing under.
  FakeHost h3;
  write(h3, {"<notations><articulations><accent/></articulations><ornaments>"
             "<accidental-mark placement=\"above\">sharp</accidental-mark><trill-mark/>"
             "<tremolo placement=\"below\" default-y=\"4\">3</tremolo></ornaments></notations>"});
  EXPECT_EQ(h3.print, "");
}

TEST(NotationField, WrittenFieldReadsBack) {
  const std::string fields[] = {"(.", "tbb", "tuss", "tUh", "th", "tuh", "v:3>", "&2.F", "Zp_", "pp Z", "[*-S", "&1pp.", "E'=i"};
  for (const std::string& field : fields) {
    FakeHost host;
    Note n{host, {}, {}, {}};
    n.read(field);
    std::vector<dom::Node> notations;
    for (dom::Node c = n.note.firstChild(); c; c = c.nextSibling()) notations.push_back(c);
    std::string expected = field;
    expected.resize(12, ' ');
    EXPECT_EQ(SaveNotations(host, notations, false, false), expected);
  }
}

}  // namespace
}  // namespace vannoway::testing
