// Direction records ("*") to `direction` fragments and back.
#include <gtest/gtest.h>

#include "marks_fake_host.hpp"
#include "musedata/directions.hpp"
#include "musedata/columns.hpp"
#include "runtime/error.hpp"

namespace vannoway::testing {
namespace {

// A direction record: letters at 17-18, placement at 19, size at 21-23,
// staff at 24, text from 25.
std::string record(const std::string& letters, const std::string& size = "", const std::string& text = "",
                   const std::string& flag = " ", const std::string& staff = " ") {
  // Columns count from 1, the asterisk being column 1. The fields are placed from left to right,
  // and the blank defaults for placement and staff keep later fields in their columns; column 20
  // stays empty.
  std::string r = "*";
  r = at(r, 17, letters);
  r = at(r, 19, flag);
  r = at(r, 21, size);
  r = at(r, 24, staff);
  return at(r, 25, text);
}

// Parses one record and describes the element it added, so a table can compare plain strings. The
// " above" suffix tells that a placement attribute is present, not what its value is.
std::string read(FakeHost& host, const std::string& rec) {
  host.current = rec;
  // Remembered before parsing: if the last child is still the same afterwards, the record added
  // nothing. In an empty measure this is a null node.
  const dom::Node before = host.measure().lastChild();
  EXPECT_TRUE(ParseDirection(host)) << rec;
  const dom::Node last = host.measure().lastChild();
  return last == before ? "(nothing)" : childrenShape(last) + (last.hasAttribute("placement") ? " above" : "");
}

// Each letter at 17-18 makes its own direction-type, in the order of the letters. One text field
// serves both: in "cresc. !1p" under BG, the words take the part before the font mark and the
// dynamics the part after it.
TEST(DirectionRecords, ReadKinds) {
  // Record first, expected children second. Sizes depend on the letter. For E, 0 opens a crescendo
  // and 15 a diminuendo, and the number is kept as the spread. For words it is a font, as after
  // "!": 31 is serif and 32 serif bold, while 1 is the music font. In the pair EF the size goes to
  // the opening wedge and the stop gets none.
  const std::pair<std::string, std::string> cases[] = {
      {record("D ", "", "Allegro"), "<direction-type><words>Allegro</words></direction-type>"},
      {record("B", "", "rit."), "<direction-type><words justify=\"right\">rit.</words></direction-type>"},
      {record("C", "31", "Trio"),
       "<direction-type><words justify=\"center\" font-family=\"serif\">Trio</words></direction-type>"},
      {record("D", "", "Allegro !32molto"),
       "<direction-type><words>Allegro </words><words font-family=\"serif\" font-weight=\"bold\">molto</words>"
       "</direction-type>"},
      {record("E", "0"), "<direction-type><wedge type=\"crescendo\" spread=\"0\"/></direction-type>"},
      {record("E", "15"), "<direction-type><wedge type=\"diminuendo\" spread=\"15\"/></direction-type>"},
      // Without a size the opening wedge is a crescendo, alone or in a pair.
      {record("E"), "<direction-type><wedge type=\"crescendo\"/></direction-type>"},
      {record("GE", "", "p"),
       "<direction-type><dynamics><p/></dynamics></direction-type>"
       "<direction-type><wedge type=\"crescendo\"/></direction-type>"},
      {record("F", "0"), "<direction-type><wedge type=\"stop\" spread=\"0\"/></direction-type>"},
      {record("EF", "10"),
       "<direction-type><wedge type=\"diminuendo\" spread=\"10\"/></direction-type>"
       "<direction-type><wedge type=\"stop\"/></direction-type>"},
      {record("G", "", "ff"), "<direction-type><dynamics><ff/></dynamics></direction-type>"},
      {record("G", "", "Zp"), "<direction-type><dynamics><sfp/></dynamics></direction-type>"},
      {record("G", "", "sfz"),
       "<direction-type><dynamics><other-dynamics>sfz</other-dynamics></dynamics></direction-type>"},
      {record("BG", "", "cresc. !1p"),
       "<direction-type><words justify=\"right\">cresc. </words></direction-type>"
       "<direction-type><dynamics font-family=\"music\"><p/></dynamics></direction-type>"},
      {record("G", "", "p!1f"),
       "<direction-type><dynamics><p/></dynamics><dynamics font-family=\"music\"><f/></dynamics></direction-type>"},
      {record("H"), "<direction-type><dashes type=\"start\"/></direction-type>"},
      {record("J"), "<direction-type><dashes type=\"stop\"/></direction-type>"},
      {record("P"), "<direction-type><pedal type=\"start\"/></direction-type>"},
      {record("Q"), "<direction-type><pedal type=\"stop\"/></direction-type>"},
      {record("U", "8"), "<direction-type><octave-shift type=\"up\" size=\"8\"/></direction-type>"},
      {record("V", "15"), "<direction-type><octave-shift type=\"down\" size=\"15\"/></direction-type>"},
      {record("W"), "<direction-type><octave-shift type=\"stop\"/></direction-type>"},
      {record("A", "", "B"), "<direction-type><rehearsal>B</rehearsal></direction-type>"},
      {record("A"), "<direction-type><segno/></direction-type>"},
      {record("D", "", "dolce", "+"), "<direction-type><words>dolce</words></direction-type> above"},
      // The text starts after the record's spacing, as an edition spaces it;
      // blanks inside keep their length.
      {"*               B +      Scherzo  D.C.",
       "<direction-type><words justify=\"right\">Scherzo  D.C.</words></direction-type> above"},
      {record("D", "", "   !32molto"),
       "<direction-type><words font-family=\"serif\" font-weight=\"bold\">molto</words></direction-type>"},
      {record("P", "", "", " ", "2"), "<direction-type><pedal type=\"start\"/></direction-type><staff>2</staff>"},
      {at(at("*    4", 13, "*12"), 17, "D       a b  "),
       "<direction-type><words>a b</words></direction-type><offset>4</offset><footnote>*</footnote>"
       "<level>1</level><voice>2</voice>"},
  };
  for (const auto& [rec, expected] : cases) {
    // A host per record, because the measure and the current direction would otherwise carry over
    // to the next one.
    FakeHost host;
    EXPECT_EQ(read(host, rec), expected) << "'" << rec << "'";
  }
}

// The worker reads over such a record and says so.
TEST(DirectionRecords, UnknownLettersMakeNoDirection) {
  // An unassigned letter, blanks, and a lower-case d: the letters are case-sensitive, since D
  // would make words.
  for (const char* letters : {"R ", "  ", "d"}) {
    FakeHost host;
    // Set directly instead of through read(), which expects the parse to succeed.
    host.current = record(letters, "", "text");
    EXPECT_FALSE(ParseDirection(host));
    EXPECT_FALSE(host.measure().hasChildNodes());
    // The direction stays current even though it was not attached.
    EXPECT_TRUE(host.state.CurrentDirection);
  }
}

// The opposite way: a direction element becomes one record with its trailing blanks cut, or no
// record, which the table marks with an empty string.
TEST(DirectionRecords, WriteRecords) {
  // Missing sizes are filled in where a reader needs them. A diminuendo without a spread gets 15,
  // because a blank size reads back as a crescendo; a crescendo can therefore stay blank. An
  // upward octave shift without a size gets 8. The staff text " 2" loses its blank so that it fits
  // the single column 24, and a placement on the words themselves sets the plus sign just as one
  // on the direction does.
  const std::pair<std::string, std::string> cases[] = {
      {"<direction><direction-type><words>Allegro</words></direction-type></direction>",
       "*               D       Allegro"},
      // The offset as the worker scales it (within its three columns: see
      // Records.OffsetsPastThreeColumnsAreHeldAtTheirEdge).
      {"<direction placement=\"above\"><direction-type><words justify=\"center\" font-family=\"serif\" "
       "font-style=\"italic\">dolce</words></direction-type><offset>123</offset><staff> 2</staff></direction>",
       "*    123        C + 33 2dolce"},
      {"<direction><direction-type><wedge type=\"crescendo\"/></direction-type></direction>", "*               E"},
      {"<direction><direction-type><wedge type=\"diminuendo\"/></direction-type></direction>",
       "*               E   15"},
      {"<direction><direction-type><wedge type=\"stop\" spread=\"12\"/></direction-type></direction>",
       "*               F   12"},
      {"<direction><direction-type><octave-shift type=\"up\"/></direction-type></direction>",
       "*               U   8"},
      {"<direction><direction-type><octave-shift type=\"stop\" size=\"15\"/></direction-type></direction>",
       "*               W   15"},
      // A direction-type without a letter is left out, and a record left
      // without any type is not written: a reader would stop at it.
      {"<direction><direction-type><octave-shift type=\"sideways\"/></direction-type></direction>", ""},
      {"<direction><direction-type><bracket type=\"start\" line-end=\"down\"/></direction-type>"
       "<direction-type><words justify=\"other\">x</words></direction-type><offset>4</offset></direction>", ""},
      {"<direction><direction-type><bracket type=\"start\" line-end=\"down\"/></direction-type>"
       "<direction-type><words>rit.</words></direction-type></direction>",
       "*               D       rit."},
      {"<direction><direction-type><octave-shift type=\"sideways\" size=\"15\"/></direction-type>"
       "<direction-type><wedge type=\"crescendo\" spread=\"0\"/></direction-type></direction>",
       "*               E   0"},
      {"<direction><direction-type><dashes type=\"continue\"/></direction-type><direction-type><pedal "
       "type=\"stop\"/></direction-type></direction>",
       "*               HQ"},
      {"<direction><direction-type><dynamics><sfz/></dynamics></direction-type></direction>",
       "*               G       sfz"},
      {"<direction><direction-type><dynamics><other-dynamics>fp</other-dynamics></dynamics></direction-type>"
       "</direction>",
       "*               G       fp"},
      {"<direction><direction-type><words justify=\"right\">cresc. </words></direction-type>"
       "<direction-type><dynamics font-family=\"music\"><p/></dynamics></direction-type></direction>",
       "*               BG  1   cresc. !1p"},
      {"<direction><direction-type><words>Allegro </words><words font-family=\"serif\" "
       "font-weight=\"bold\">molto</words></direction-type></direction>",
       "*               D       Allegro !32molto"},
      {"<direction><direction-type><rehearsal>A</rehearsal></direction-type><direction-type><segno/>"
       "</direction-type><direction-type><words justify=\"other\">x</words></direction-type></direction>",
       "*               AA      Ax"},
      {"<direction><direction-type><words placement=\"below\">low</words></direction-type></direction>",
       "*               D       low"},
      {"<direction><direction-type><words placement=\"above\">high</words></direction-type></direction>",
       "*               D +     high"},
  };
  for (const auto& [xml, expected] : cases) {
    FakeHost host;
    // The save returns true even when it leaves the record out, so the result alone does not tell
    // whether a line was written.
    EXPECT_TRUE(SaveDirection(host, fragment(host, xml)));
    if (expected.empty()) {
      EXPECT_TRUE(host.lines.empty()) << xml;
      continue;
    }
    // Asserted, not just expected, because the next line reads the first element and would run
    // past an empty list.
    ASSERT_EQ(host.lines.size(), 1u) << xml;
    EXPECT_EQ(host.lines[0], expected) << xml;
  }
}

// Reading and then writing must give back the same record, which catches a change made to one
// direction and not the other.
TEST(DirectionRecords, WrittenRecordsReadBack) {
  // Records already in the form the writer chooses. BG carries size 1 for this reason: with blank
  // size columns it reads as words without a font and dynamics in the music font, and WriteRecords
  // shows that the writer puts 1 in the size columns for that pair. The blank form would thus not
  // come back unchanged. E without a size does, as a crescendo needs none.
  const std::string records[] = {
      record("D", "", "Allegro !32molto"), record("C", "33", "dolce", "+"), record("E", "0"),
      record("E", "15"),                    record("F", "0"),                record("G", "", "ff"),
      record("BG", "1", "cresc. !1p"),      record("U", "8"),                record("W", "8"),
      record("A", "", "B"),                 record("A"),                     record("HQ"),
      record("E"),                          record("GE", "", "p"),
  };
  for (const std::string& rec : records) {
    FakeHost host;
    host.current = rec;
    // The parse must succeed before going on, since the save below takes the measure's last child,
    // and a refused record attaches none.
    ASSERT_TRUE(ParseDirection(host)) << rec;
    // The same host serves both ways: parsing fills its measure, and saving adds to its lines,
    // which are still empty at this point.
    SaveDirection(host, host.measure().lastChild());
    ASSERT_EQ(host.lines.size(), 1u);
    // record() pads up to the text column even without a text, while the writer cuts trailing
    // blanks, so the source is trimmed before comparing.
    EXPECT_EQ(host.lines[0], vannoway::trimRight(rec)) << rec;
  }
}

}  // namespace
}  // namespace vannoway::testing
