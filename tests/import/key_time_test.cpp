// Key values, keys of steps and alterations, and time values.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/measure_fixture.hpp"
#include "import/measure_pass.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

using importing::KeyValue;
using importing::TimeValue;
using importing::TimeValues;

class KeyTime : public test::MeasureTest {
 protected:
  // A detached element of the run's document, read from its text.
  dom::Node Element(const std::string& text) {
    dom::Document d = dom::Document::create();
    EXPECT_TRUE(d.loadXML(text));
    held.push_back(d);
    return d.documentElement();
  }
  std::int16_t Key(const std::string& text, std::int16_t offset = 0) { return KeyValue(run, Element(text), offset); }
  std::vector<dom::Document> held;
};

TEST_F(KeyTime, KeysGivenByFifths) {
  struct Case {
    const char* key;
    std::int16_t offset;
    std::int16_t value;
  };
  const std::vector<Case> cases = {
      {"<key><fifths>2</fifths><mode>major</mode></key>", 0, 0x0002},
      {"<key><fifths>-3</fifths></key>", 0, 0x00FD},
      {"<key><fifths>-3</fifths><mode> Minor </mode></key>", 0, 0x01FD},
      {"<key><fifths>2</fifths><mode>dorian</mode></key>", 0, 0x0002},
      {"<key><fifths>0</fifths></key>", -2, 0x0002},
      {"<key><cancel>-1</cancel><fifths>3</fifths><mode>minor</mode></key>", 0, 0x0103},
      // The word's byte holds -128 to 127 fifths, a part's change included.
      {"<key><fifths>127</fifths></key>", 0, 0x007F},
      {"<key><fifths>-126</fifths><mode>minor</mode></key>", 2, 0x0180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Key(c.key, c.offset), c.value);
  }
  EXPECT_EQ(run.NonLinearKeys, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(KeyTime, FifthsThatAreNoNumberFailWithTheProceduresCode) {
  const rt::Error e = test::Raised([&] { Key("<key><fifths>x</fifths></key>"); });
  test::ExpectOwn(e, 0x800402DF);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("FromXml KeyValue error 13: ", 0), 0u) << log[0];

  // A part's change that carries the key past the word's byte would wrap
  // round to another key.
  log.clear();
  test::ExpectOwn(test::Raised([&] { Key("<key><fifths>126</fifths></key>", -2); }), 0x800402DF);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "FromXml KeyValue error 6: Overflow (a key of 128 fifths)");
}

// One definition: the four tables, written whole.
TEST_F(KeyTime, AKeyOfStepsWritesItsDefinitionWhole) {
  EXPECT_EQ(Key("<key><key-step>F</key-step><key-alter>1</key-alter></key>"), 0x4000);
  EXPECT_EQ(run.NonLinearKeys, 1);
  EXPECT_EQ(Lines("KeyFormat"), "KeyFormat 16384 0 Chromatic=12 Diatonic=7\n");
  EXPECT_EQ(Lines("AccidentalOrder"), "AccidentalOrder 16384 0 Units=[3]\n");
  EXPECT_EQ(Lines("AccidentalAmount"), "AccidentalAmount 16384 0 Units=[1]\n");
  // C D E F# G A B: entry 5 (F natural) holds 0, entry 6 holds F.
  EXPECT_EQ(Lines("KeyMap"),
            "KeyMap 16384 0 Steps=[-2147483648,0,-2147483647,0,-2147483646,0,-2147483645,-2147483644,0,-2147483643,0,"
            "-2147483642]\n");
}

// A new record that the host fills with anything but zeros must not leak
// into the definition: the amounts after the last accidental and the
// chromatic steps no diatonic step takes are written as 0.
TEST_F(KeyTime, ANewKeyDoesNotRelyOnZerosInNewRecords) {
  const host::KindSpec& amount = *host::findKind("AccidentalAmount");
  const host::KindSpec& map = *host::findKind("KeyMap");
  for (int i = 0; i < 7; ++i) doc.setDefault(amount, "Units", 5, i);
  for (int i = 0; i < 12; ++i) doc.setDefault(map, "Steps", 7, i);
  const std::string sharpF = "<key><key-step>F</key-step><key-alter>1</key-alter></key>";
  EXPECT_EQ(Key(sharpF), 0x4000);
  EXPECT_EQ(Lines("AccidentalAmount"), "AccidentalAmount 16384 0 Units=[1]\n");
  EXPECT_EQ(Lines("KeyMap"),
            "KeyMap 16384 0 Steps=[-2147483648,0,-2147483647,0,-2147483646,0,-2147483645,-2147483644,0,-2147483643,0,"
            "-2147483642]\n");
  // The definition reads back as the key it was made from.
  EXPECT_EQ(Key(sharpF), 0x4000);
  EXPECT_EQ(run.NonLinearKeys, 1);
}

TEST_F(KeyTime, AKeyOfStepsIsReusedOnlyWhenItMatches) {
  const std::string sharpF = "<key><key-step>F</key-step><key-alter>1</key-alter></key>";
  EXPECT_EQ(Key(sharpF), 0x4000);
  EXPECT_EQ(Key(sharpF), 0x4000);
  EXPECT_EQ(Key("<key><key-step>B</key-step><key-alter>-1</key-alter></key>"), 0x4001);
  // Lower-case steps and other children never match a definition's element.
  EXPECT_EQ(Key("<key><key-step>f</key-step><key-alter>1</key-alter></key>"), 0x4002);
  EXPECT_EQ(Key("<key><cancel>1</cancel><key-step>F</key-step><key-alter>1</key-alter></key>"), 0x4003);
  EXPECT_EQ(run.NonLinearKeys, 4);
  // B sharp: chromatic place 12 becomes 0.
  EXPECT_EQ(Key("<key><key-step>B</key-step><key-alter>1</key-alter></key>"), 0x4004);
  EXPECT_NE(Lines("KeyMap").find("KeyMap 16388 0 Steps=[-2147483642,0,-2147483647"), std::string::npos)
      << Lines("KeyMap");
}

TEST_F(KeyTime, KeysOfStepsThatCannotBeWritten) {
  struct Case {
    const char* key;
    std::uint32_t code;
    const char* logStart;
  };
  const std::vector<Case> cases = {
      {"<key><key-step>H</key-step><key-alter>1</key-alter></key>", 0x80040427, "FromXml LoadNonLinearKey error 9: "},
      {"<key><key-step>F</key-step><key-alter>sharp</key-alter></key>", 0x80040427,
       "FromXml LoadNonLinearKey error 13: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    log.clear();
    test::ExpectOwn(test::Raised([&] { Key(c.key); }), c.code);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind(c.logStart, 0), 0u) << log[0];
  }
  // Eight steps: the order table refuses the eighth with its own error.
  std::string eight = "<key>";
  for (const char* step : {"C", "D", "E", "F", "G", "A", "B", "C"})
    eight += std::string("<key-step>") + step + "</key-step><key-alter>1</key-alter>";
  const rt::Error e = test::Raised([&] { Key(eight + "</key>"); });
  EXPECT_EQ(e.number(), test::Code(0x80040419));
  EXPECT_EQ(e.source(), "RarureRodoDi");
}

// The one rule both the measure pass and the part loading take for a
// measure's keys: the key at its start for the first staff or every staff is
// the measure's; a later key of the whole part that differs shows from the
// next measure; another staff's own key that differs is set aside; a change
// of the whole part the page hides is left out, but for the part's first key
// at its start. Each key is named by its fifths (and staff) in the cases.
TEST_F(KeyTime, KeysOfAMeasure) {
  const std::string note = "<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration></note>";
  const std::string chordNote =
      "<note><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>2</duration></note>";
  const std::string grace = "<note><grace/><pitch><step>D</step><octave>4</octave></pitch></note>";
  const std::string backup = "<backup><duration>2</duration></backup>";
  auto key = [](const std::string& fifths, const std::string& number = "") {
    return "<attributes><key" + (number.empty() ? "" : " number=\"" + number + "\"") + "><fifths>" + fifths +
           "</fifths></key></attributes>";
  };
  auto hidden = [](const std::string& fifths, const std::string& number = "") {
    return "<attributes><key" + (number.empty() ? "" : " number=\"" + number + "\"") +
           " print-object=\"no\"><fifths>" + fifths + "</fifths></key></attributes>";
  };
  struct Case {
    const char* name;
    std::string body;
    std::string inForce;  // fifths, "" for no key yet
    std::string start, change, changes, staffKeys;
    std::int16_t staves = 2;
    std::string hiddenChanges = "";
    const char* written = nullptr;  // the score's key before, where not `inForce`
    bool partStart = false;
    std::string writtenAfter = "";  // the score's key after the measure, where checked
  };
  const std::vector<Case> cases = {
      {"at the start", key("2") + note, "0", "2", "", "", ""},
      {"after a grace note and a chord", grace + key("2") + note + chordNote, "0", "2", "", "", ""},
      {"the only key, after a note", note + key("2") + note, "0", "", "2", "2", ""},
      {"after the backup to the start", note + backup + key("2", "1") + note, "0", "2", "", "", ""},
      {"a later change", key("-1") + note + key("2") + note, "0", "-1", "2", "2", ""},
      {"a later key like the measure's", key("-1") + note + key("-1") + note, "0", "-1", "", "", ""},
      {"a later key like the one in force", note + key("3") + note, "3", "", "", "", ""},
      {"two changes", key("0") + note + key("1") + note + key("2"), "0", "0", "2", "1 2", ""},
      {"no key yet reads as C major", note + key("0") + note, "", "", "", "", ""},
      {"another staff's keys", key("1", "1") + key("1", "2") + key("3", "2") + key("4", "x"), "0", "1", "4", "4", "3"},
      // A hidden key of the first staff alone is that staff's own.
      {"a hidden key of the first staff alone", hidden("1", "1") + note, "-2", "", "", "", "1"},
      {"a hidden key of the first staff, another of the second", hidden("1", "1") + key("3", "2") + note, "-2", "", "",
       "", "1 3"},
      {"a hidden key of the first staff and one for every staff", hidden("2", "1") + key("2") + note, "-2", "2", "",
       "", ""},
      {"a hidden key of the first staff of three, the second's alike", hidden("1", "1") + hidden("1", "2") + note,
       "-2", "", "", "", "1 1", 3},
      // A change of the whole part the page hides is left out; the score's
      // key is the hidden one after it.
      {"a hidden key for every staff", hidden("0") + note, "4", "", "", "", "", 2, "0", nullptr, false, "0"},
      {"hidden keys that give every staff one signature", hidden("2", "1") + hidden("2", "2") + note, "-2", "", "",
       "", "", 2, "2", nullptr, false, "2"},
      {"a hidden key of a part's only staff", hidden("1", "1") + note, "-2", "", "", "", "", 1, "1", nullptr, false,
       "1"},
      {"a hidden key back to the key in force", hidden("4") + note, "4", "", "", "", "", 2, "4", "0", false, "4"},
      {"a hidden key that restates the score's", hidden("0") + note, "4", "", "", "", "", 2, "", "0", false, "0"},
      {"a hidden change within the measure", key("1") + note + hidden("3") + note, "0", "1", "", "", "", 2, "3",
       nullptr, false, "3"},
      {"a hidden change, then a shown key like the one in force", hidden("0") + note + key("4") + note, "4", "", "",
       "", "", 2, "0", nullptr, false, "4"},
      {"a hidden change, then a shown change", hidden("0") + note + key("2") + note, "4", "", "2", "2", "", 2, "0",
       nullptr, false, "2"},
      {"hidden keys of every staff and a shown one of the second alike", hidden("2", "1") + key("2", "2") + note, "-2",
       "2", "", "", ""},
      {"another staff's hidden key beside a hidden change", hidden("2", "1") + hidden("2", "2") + hidden("5", "2") + note,
       "-2", "", "", "", "5", 2, "2", nullptr, false, "2"},
      // The part's first key at its start is its key, hidden or not; later
      // in its first measure a hidden change is one.
      {"a hidden key at the part's start", hidden("3") + note, "0", "3", "", "", "", 2, "", nullptr, true, "3"},
      {"hidden keys of every staff at the part's start", hidden("2", "1") + hidden("2", "2") + note, "0", "2", "", "",
       "", 2, "", nullptr, true, "2"},
      {"a hidden key after the part's first note", note + hidden("3") + note, "0", "", "", "", "", 2, "3", nullptr,
       true, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dom::Node measure = Element("<measure>" + c.body + "</measure>");
    auto keyOf = [&](const std::string& fifths) {
      return fifths.empty() ? dom::Node() : Element("<key><fifths>" + fifths + "</fifths></key>");
    };
    const dom::Node inForce = keyOf(c.inForce);
    const dom::Node written = c.written ? keyOf(c.written) : inForce;
    const importing::MeasureKeys keys = importing::KeysOfMeasure(measure, inForce, c.staves, written, c.partStart);
    auto fifths = [](const dom::Node& k) { return k ? k.selectSingleNode("fifths").text() : std::string(); };
    auto list = [&](const std::vector<dom::Node>& ks) {
      std::string t;
      for (const dom::Node& k : ks) t += (t.empty() ? "" : " ") + fifths(k);
      return t;
    };
    EXPECT_EQ(fifths(keys.Start), c.start);
    EXPECT_EQ(fifths(keys.Change), c.change);
    EXPECT_EQ(list(keys.Changes), c.changes);
    EXPECT_EQ(list(keys.StaffKeys), c.staffKeys);
    EXPECT_EQ(list(keys.Hidden), c.hiddenChanges);
    // The score's key after the measure, a hidden one included.
    if (!c.writtenAfter.empty()) {
      EXPECT_EQ(fifths(keys.Written), c.writtenAfter);
    }
  }
}

// An ornament's upper or lower note where the part holds another key than
// the score reads it in: the alteration the score's key gives it where the
// key the part holds gives another ("" none). The score's key at a note is
// the last of the measure's keys for its staff (or every staff) before it
// in time (one at the start before every note; of keys at one place, a
// staff's own beside the part's), else the staff's key before the measure:
// a change the page hides, a change within the measure and a staff's own
// key alike, from the part's first measure on. The measure's earlier notes of the staff, step and
// octave set the note alike for both readers, but a key the page shows ends
// them for a reader of the score.
TEST_F(KeyTime, OrnamentNotesWhereThePartHoldsAnotherKey) {
  auto note = [](const std::string& step, int octave, const std::string& extra = "", const std::string& alter = "") {
    return "<note>" + extra + "<pitch><step>" + step + "</step>" +
           (alter.empty() ? "" : "<alter>" + alter + "</alter>") + "<octave>" + std::to_string(octave) +
           "</octave></pitch><duration>2</duration></note>";
  };
  const std::string b4 = note("B", 4);
  const std::string lowB4 = note("B", 4, "<staff>2</staff>");
  const std::string cSharp5 = note("C", 5, "", "1");
  const std::string backup = "<backup><duration>2</duration></backup>";
  auto hidden = [](const std::string& fifths) {
    return "<attributes><key print-object=\"no\"><fifths>" + fifths + "</fifths></key></attributes>";
  };
  auto key = [](const std::string& fifths, const std::string& staff = "", bool shown = true) {
    return "<attributes><key" + (staff.empty() ? "" : " number=\"" + staff + "\"") +
           (shown ? "" : " print-object=\"no\"") + "><fifths>" + fifths + "</fifths></key></attributes>";
  };
  // One `attributes` with a key for each of two staves (the second's
  // hidden or not, written after the first's or before it).
  auto staffKeys = [](const std::string& first, const std::string& second, bool shown = true,
                      bool secondFirst = false) {
    const std::string one = "<key number=\"1\"><fifths>" + first + "</fifths></key>";
    const std::string two = std::string("<key number=\"2\"") + (shown ? "" : " print-object=\"no\"") + "><fifths>" +
                            second + "</fifths></key>";
    return "<attributes>" + (secondFirst ? two + one : one + two) + "</attributes>";
  };
  auto everyAndOwn = [](const std::string& every, const std::string& second) {
    return "<attributes><key><fifths>" + every + "</fifths></key><key number=\"2\"><fifths>" + second +
           "</fifths></key></attributes>";
  };
  struct Case {
    const char* name;
    std::string body;
    int note;  // the note asked about, from 0
    int direction;
    std::string expected;
    bool otherBefore = true;       // the score's key before: C major (else the part's)
    std::string held = "4";        // the part's key, in fifths
    std::string staffBefore = "";  // the second staff's own key before, in fifths ("" none)
    bool partStart = false;        // the part's first measure: no key before it
  };
  const std::vector<Case> cases = {
      {"a trill on B: C, not C-sharp", b4, 0, 1, "0"},
      {"a mordent on G: F, not F-sharp", note("G", 4), 0, -1, "0"},
      {"a note above alike in both keys", note("A", 4), 0, 1, ""},
      {"outside a hidden change", b4, 0, 1, "", false},
      {"an earlier note of the step and octave", note("C", 5) + b4, 1, 1, ""},
      {"an earlier note in another octave", note("C", 4) + b4, 1, 1, "0"},
      {"an earlier note of another staff", note("C", 5, "<staff>2</staff>") + b4, 1, 1, "0"},
      {"a later note", b4 + note("C", 5), 0, 1, "0"},
      {"a grace note before it", note("C", 5, "<grace/>") + b4, 1, 1, ""},
      {"a chord note after it", b4 + note("C", 5, "<chord/>"), 0, 1, "0"},
      {"a chord note before it", note("C", 5) + note("B", 4, "<chord/>"), 1, 1, ""},
      {"an earlier voice's note later in time", b4 + backup + note("E", 4) + note("C", 5), 0, 1, "0"},
      {"a later voice's note earlier in time", b4 + b4 + "<backup><duration>4</duration></backup>" + note("C", 5), 1, 1,
       ""},
      {"down across the octave", note("C", 4), 0, -1, "0", true, "-1"},
      {"down across the octave, an earlier note there", note("B", 3) + note("C", 4), 1, -1, "", true, "-1"},
      {"down across the octave, an earlier note an octave off", note("B", 4) + note("C", 4), 1, -1, "0", true, "-1"},
      {"a hidden change at the start", hidden("0") + b4, 0, 1, "0", false},
      {"before a hidden change within the measure", b4 + hidden("0") + b4, 0, 1, "", false},
      {"after a hidden change within the measure", b4 + hidden("0") + b4, 1, 1, "0", false},
      {"after a hidden change back within the measure", b4 + hidden("4") + b4, 1, 1, ""},
      {"before a hidden change back within the measure", b4 + hidden("4") + b4, 0, 1, "0"},
      {"a hidden key of steps",
       "<attributes><key print-object=\"no\"><key-step>C</key-step><key-alter>-1</key-alter></key></attributes>" + b4,
       0, 1, "-1", false},
      {"a hidden key of a double sharp", hidden("9") + note("D", 4), 0, -1, "2", false},
      {"a rest", "<note><rest/><duration>2</duration></note>", 0, 1, ""},
      // A change the page shows after the measure's start: the part holds
      // the measure's key to its end.
      {"after a shown change within the measure", b4 + key("0") + b4, 1, 1, "0", false},
      {"before a shown change within the measure", b4 + key("0") + b4, 0, 1, "", false},
      {"after a shown change, a mordent", b4 + key("0") + note("G", 4), 1, -1, "0", false},
      // Before a shown key the measure's accidentals end for a reader of
      // the score; the part, showing none, reads them on.
      {"after a shown change, an earlier note before it", cSharp5 + key("0") + b4, 1, 1, "0", false},
      {"after a shown change, an earlier natural before it", note("C", 5) + key("0") + b4, 1, 1, "", false},
      {"after a shown change, an earlier note after it", b4 + key("0") + cSharp5 + b4, 2, 1, "", false},
      {"after a hidden change, an earlier note before it", cSharp5 + hidden("0") + b4, 1, 1, "", false},
      {"after a shown change back, an earlier natural before it", note("C", 5) + key("4") + b4, 1, 1, "1"},
      // A staff's own key: its staff reads it, the other staves the part's.
      {"a hidden key of the second staff, a trill there", key("0", "2", false) + lowB4, 0, 1, "0", false},
      {"a hidden key of the second staff, a trill on the first", key("0", "2", false) + b4, 0, 1, "", false},
      {"a shown key of the second staff", key("0", "2") + lowB4, 0, 1, "0", false},
      {"a hidden key of the first staff alone", key("0", "1", false) + b4, 0, 1, "0", false},
      {"a hidden key of the first staff alone, a trill on the second", key("0", "1", false) + lowB4, 0, 1, "", false},
      {"the second staff's key before the measure", lowB4, 0, 1, "0", false, "4", "0"},
      {"the second staff's key before the measure, a trill on the first", b4, 0, 1, "", false, "4", "0"},
      {"the second staff's key before, then a key for every staff", key("4") + lowB4, 0, 1, "", false, "4", "0"},
      {"the second staff's key before, then its own again", lowB4 + key("4", "2") + lowB4, 1, 1, "", false, "4", "0"},
      {"the second staff's own key after a change for every staff", b4 + key("0") + key("4", "2") + lowB4, 1, 1, "",
       false},
      {"the second staff's own key after a change for every staff, a trill on the first",
       b4 + key("0") + key("4", "2") + b4, 1, 1, "0", false},
      // A staff's own key from the part's start, written beside the first
      // staff's in one `attributes`: in either order it is the staff's.
      {"the part's first keys, one a staff, a trill on the second", staffKeys("4", "0") + lowB4, 0, 1, "0", false,
       "4", "", true},
      {"the part's first keys, the second's hidden", staffKeys("4", "0", false) + lowB4, 0, 1, "0", false, "4", "",
       true},
      {"the part's first keys, the second's written first", staffKeys("4", "0", true, true) + lowB4, 0, 1, "0", false,
       "4", "", true},
      {"the part's first keys, the second's hidden and written first", staffKeys("4", "0", false, true) + lowB4, 0, 1,
       "0", false, "4", "", true},
      {"the part's first keys, a trill on the first", staffKeys("4", "0") + b4, 0, 1, "", false, "4", "", true},
      {"the part's first keys, a note above alike", staffKeys("4", "0") + note("A", 4, "<staff>2</staff>"), 0, 1, "",
       false, "4", "", true},
      {"the part's first keys, an earlier natural there",
       staffKeys("4", "0") + note("C", 5, "<staff>2</staff>") + lowB4, 1, 1, "", false, "4", "", true},
      {"a key for every staff beside the second's own", everyAndOwn("4", "0") + lowB4, 0, 1, "0", false, "4", "", true},
      {"a key for every staff beside the second's own, a trill on the first", everyAndOwn("4", "0") + b4, 0, 1, "",
       false, "4", "", true},
      {"keys one a staff within the part", staffKeys("4", "0") + lowB4, 0, 1, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dom::Node measure = Element("<measure>" + c.body + "</measure>");
    const dom::Node partKey = Element("<key><fifths>" + c.held + "</fifths></key>");
    const dom::Node before =
        c.partStart ? dom::Node() : c.otherBefore ? Element("<key><fifths>0</fifths></key>") : partKey;
    std::vector<dom::Node> staffBefore(2);
    if (!c.staffBefore.empty()) staffBefore[1] = Element("<key><fifths>" + c.staffBefore + "</fifths></key>");
    const importing::MeasureKeys keys = importing::KeysOfMeasure(measure, partKey, 2, before, c.partStart);
    importing::ReadKeyOrnaments ornaments(measure, partKey, before, staffBefore, keys.ScoreKeys);
    const std::optional<double> alter =
        ornaments.Differing(measure.selectNodes("note").item(c.note), c.direction);
    EXPECT_EQ(alter ? rt::formatNumber(*alter) : std::string(), c.expected);
  }
}

TEST_F(KeyTime, TimeValues) {
  struct Case {
    const char* time;
    bool abbreviateCommon;
    bool abbreviateCut;
    TimeValues values;
  };
  const std::vector<Case> cases = {
      {"<time><beats>6</beats><beat-type>8</beat-type></time>", true, true, {6, 8, 2, 1536, false, false}},
      {"<time><beats>3</beats><beat-type>8</beat-type></time>", true, true, {3, 8, 3, 512, false, false}},
      {"<time><beats>12</beats><beat-type>8</beat-type></time>", true, true, {12, 8, 4, 1536, false, false}},
      {"<time><beats>6</beats><beat-type>4</beat-type></time>", true, true, {6, 4, 2, 3072, false, false}},
      {"<time><beats>3</beats><beat-type>4</beat-type></time>", true, true, {3, 4, 3, 1024, false, false}},
      {"<time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time>",
       true,
       false,
       {4, 4, 4, 1024, true, false}},
      {"<time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time>",
       false,
       false,
       {4, 4, 4, 1024, true, true}},
      {"<time><beats>4</beats><beat-type>4</beat-type></time>", true, false, {4, 4, 4, 1024, false, true}},
      {"<time symbol=\"cut\"><beats>2</beats><beat-type>2</beat-type></time>",
       false,
       true,
       {2, 2, 2, 2048, true, false}},
      {"<time symbol=\"common\"><beats>2</beats><beat-type>2</beat-type></time>",
       false,
       true,
       {2, 2, 2, 2048, false, true}},
      {"<time symbol=\"common\"><beats>3</beats><beat-type>4</beat-type></time>",
       true,
       true,
       {3, 4, 3, 1024, false, false}},      // a composite signature counts the sum of its beats
      {"<time><beats>3 + 2</beats><beat-type>8</beat-type></time>", true, true, {5, 8, 5, 512, false, false}},
      {"<time><beats>2+2+2</beats><beat-type>8</beat-type></time>", true, true, {6, 8, 2, 1536, false, false}},
      // Several pairs count their sum over the smallest unit among them.
      {"<time><beats>3</beats><beat-type>4</beat-type><beats>2</beats><beat-type>8</beat-type></time>",
       true,
       true,
       {8, 8, 8, 512, false, false}},
      {"<time><beats>2+1</beats><beat-type>4</beat-type><beats>3</beats><beat-type>16</beat-type></time>",
       true,
       true,
       {15, 16, 5, 768, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.time) + (c.abbreviateCommon ? " common" : "") + (c.abbreviateCut ? " cut" : ""));
    run.AbbreviateCommon = c.abbreviateCommon;
    run.AbbreviateCut = c.abbreviateCut;
    TimeValues v;
    EXPECT_TRUE(TimeValue(run, Element(c.time), v));
    EXPECT_EQ(v.XmlBeats, c.values.XmlBeats);
    EXPECT_EQ(v.XmlBeatType, c.values.XmlBeatType);
    EXPECT_EQ(v.FinaleBeats, c.values.FinaleBeats);
    EXPECT_EQ(v.FinaleDivbeat, c.values.FinaleDivbeat);
    EXPECT_EQ(v.AbbreviateTime, c.values.AbbreviateTime);
    EXPECT_EQ(v.UseDisplayTimeSig, c.values.UseDisplayTimeSig);
  }
}

TEST_F(KeyTime, TimesWithoutMetreOrThatCannotBeRead) {
  TimeValues v{9, 9, 9, 9, true, true};
  EXPECT_FALSE(TimeValue(run, Element("<time><senza-misura/></time>"), v));
  EXPECT_EQ(v.FinaleBeats, 9);
  EXPECT_TRUE(v.UseDisplayTimeSig);
  // A score read without validation may give beats beside senza-misura:
  // the time is those beats (shown as no meter, which the pass hides).
  for (const char* time : {"<time><senza-misura>X</senza-misura></time>",
                           "<time><beats>5</beats><beat-type>8</beat-type><senza-misura/></time>"}) {
    SCOPED_TRACE(time);
    const dom::Node element = Element(time);
    const bool metre = std::string(time).find("beats") != std::string::npos;
    EXPECT_EQ(importing::WithoutMeter(element), !metre);
    EXPECT_EQ(importing::MeterText(element), metre ? "5/8 " : "");
    EXPECT_EQ(TimeValue(run, element, v), metre);
    EXPECT_EQ(v.FinaleBeats, metre ? 5 : 9);
  }

  test::ExpectOwn(
      test::Raised([&] { TimeValue(run, Element("<time><beats>3+x</beats><beat-type>8</beat-type></time>"), v); }),
      0x800402E0);
  test::ExpectOwn(test::Raised([&] { TimeValue(run, Element("<time><beats>3</beats></time>"), v); }), 0x800402E0);
  const rt::Error e =
      test::Raised([&] { TimeValue(run, Element("<time><beats>3</beats><beat-type>6</beat-type></time>"), v); });
  EXPECT_EQ(e.number(), test::Code(0x800402E1));
  EXPECT_EQ(e.description(), "Unknown time signature beat type 6");
}

}  // namespace
}  // namespace trelmont
