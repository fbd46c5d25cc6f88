// The element builders of the measure skeleton, each against a table: clefs
// and their place in a measure, keys with the cancel rules, the beat table,
// simple and composite time signatures, and transpositions.
#include <gtest/gtest.h>

#include "export_fixture.hpp"
#include "model/xml_part.hpp"
#include "records/measure.hpp"
#include "records/staff_spec.hpp"

namespace trelmont::test {
namespace {

// The element as one line of text ("" for none).
std::string text(const dom::Node& n) { return n ? n.xml() : std::string(); }

// Each test calls the exporting builders directly with run_ and compares the resulting XML as
// text. The fixture adds only the run and a way to get a transposing part; records and log capture
// come from ExportTest.
class ElementsTest : public ExportTest {
 protected:
  // The base SetUp has to come first, so that directRun() is called on a fixture that is already
  // prepared.
  void SetUp() override {
    ExportTest::SetUp();
    run_ = directRun();
  }
  // A one-staff part whose staff record has this transposition word and
  // these flags.
  std::unique_ptr<XmlPart> part(std::int16_t transposition, std::int16_t instflag = 0) {
    // The table loops call this once per row, always for key 1 0, so they rely on Load reading the
    // record added last. A stale record would give every later row the first row's transposition.
    Add("StaffSpec 1 0 Transposition=" + std::to_string(transposition) + " Instflag=" + std::to_string(instflag));
    auto spec = std::make_shared<StaffSpec>();
    spec->Load(1, 0);
    auto p = std::make_unique<XmlPart>();
    // Keep this order: the staff count and the staff's spec are in place before the part is asked
    // to initialize itself from staff 1.
    p->Staves(1);
    p->StaffSpecs(1, spec);
    p->InitializeFromStaffStyle(1);
    return p;
  }
  // GoogleTest makes a new fixture object per test, so options set on the run in one test do not
  // reach another. Rows within one test do share it.
  std::unique_ptr<exporting::Run> run_;
};

// Several indexes share an element (4 and 12, 16 and 17), so a clef cannot be mapped back to its
// index. Anything past the table, here 18, 255 and -1, falls back to the treble clef instead of
// failing.
TEST_F(ElementsTest, ClefTable) {
  const std::string treble = "<clef><sign>G</sign><line>2</line></clef>";
  // The index is 32 bits wide here, which keeps 255 and -1 apart as two separate out-of-range
  // inputs.
  const std::pair<std::int32_t, std::string> cases[] = {
      {0, treble},
      {1, "<clef><sign>C</sign><line>3</line></clef>"},
      {3, "<clef><sign>F</sign><line>4</line></clef>"},
      {4, "<clef><sign>percussion</sign></clef>"},
      {5, "<clef><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef>"},
      {6, "<clef><sign>F</sign><line>4</line><clef-octave-change>-1</clef-octave-change></clef>"},
      {7, "<clef><sign>F</sign><line>3</line></clef>"},
      {8, "<clef><sign>G</sign><line>1</line></clef>"},
      {9, "<clef><sign>C</sign><line>5</line></clef>"},
      {10, "<clef><sign>C</sign><line>2</line></clef>"},
      {11, "<clef><sign>C</sign><line>1</line></clef>"},
      {12, "<clef><sign>percussion</sign></clef>"},
      {13, "<clef><sign>G</sign><line>2</line><clef-octave-change>+1</clef-octave-change></clef>"},
      {14, "<clef><sign>F</sign><line>4</line><clef-octave-change>+1</clef-octave-change></clef>"},
      {15, "<clef><sign>none</sign></clef>"},
      {16, "<clef><sign>TAB</sign><line>5</line></clef>"},
      {17, "<clef><sign>TAB</sign><line>5</line></clef>"},
      {18, treble},
      {255, treble},
      {-1, treble},
  };
  for (const auto& [index, expected] : cases) EXPECT_EQ(text(exporting::CreateClef(*run_, index)), expected) << index;
}

// Where a clef goes in a measure: into the attributes that open it, else
// into new attributes at its start.
TEST_F(ElementsTest, AddClefPlacesTheClef) {
  // A staff of 0 stands for a part with one staff, whose clef carries no number; the first clef is
  // then the one replaced. Other values are matched against the number attribute.
  struct Case {
    const char* name;
    std::string measure;
    std::int16_t staff;
    std::string expected;
  };
  // The number "N" matches no staff. It shows that AddClef finds the place from its staff argument
  // and leaves the element's own attribute alone: in the first row the clef numbered 2 gives way
  // to one numbered N.
  const std::string clef = "<clef number=\"N\"><sign>F</sign><line>4</line></clef>";
  // A print and a left barline may stand before the opening attributes; a note or another barline
  // ends the search. When new attributes are needed they go to the very front, ahead of a print,
  // unless there is a left barline, which they must follow.
  const Case cases[] = {
      {"replaces the staff's clef",
       "<measure><print/><barline location=\"left\"/><attributes><divisions>1</divisions>"
       "<clef number=\"1\"><sign>G</sign></clef><clef number=\"2\"><sign>G</sign></clef></attributes></measure>",
       2,
       "<measure><print/><barline location=\"left\"/><attributes><divisions>1</divisions>"
       "<clef number=\"1\"><sign>G</sign></clef>" + clef + "</attributes></measure>"},
      {"before the first child after the clefs",
       "<measure><attributes><divisions>1</divisions><clef number=\"2\"><sign>G</sign></clef>"
       "<transpose><chromatic>-2</chromatic></transpose><measure-style><slash/></measure-style></attributes></measure>",
       1,
       "<measure><attributes><divisions>1</divisions><clef number=\"2\"><sign>G</sign></clef>" + clef +
           "<transpose><chromatic>-2</chromatic></transpose><measure-style><slash/></measure-style></attributes>"
           "</measure>"},
      {"appended when nothing follows",
       "<measure><attributes><key><fifths>0</fifths></key></attributes></measure>", 1,
       "<measure><attributes><key><fifths>0</fifths></key>" + clef + "</attributes></measure>"},
      {"one staff: the first clef",
       "<measure><attributes><clef><sign>G</sign></clef></attributes></measure>", 0,
       "<measure><attributes>" + clef + "</attributes></measure>"},
      {"attributes after a note are not the measure's start",
       "<measure><note/><attributes><divisions>1</divisions></attributes></measure>", 1,
       "<measure><attributes>" + clef + "</attributes><note/><attributes><divisions>1</divisions></attributes>"
       "</measure>"},
      {"in front of a print",
       "<measure><print new-system=\"yes\"/><note/></measure>", 1,
       "<measure><attributes>" + clef + "</attributes><print new-system=\"yes\"/><note/></measure>"},
      {"after a left barline",
       "<measure><print/><barline location=\"left\"/><note/></measure>", 1,
       "<measure><print/><barline location=\"left\"/><attributes>" + clef + "</attributes><note/></measure>"},
      {"a barline elsewhere ends the start",
       "<measure><barline location=\"right\"/><attributes/></measure>", 1,
       "<measure><attributes>" + clef + "</attributes><barline location=\"right\"/><attributes/></measure>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dom::Document d = dom::Document::create();
    // An assertion rather than an expectation, because a row that does not parse leaves no measure
    // for the steps below.
    ASSERT_TRUE(d.loadXML(c.measure));
    // CreateClef is given only the run, so the run must hold the measure's document before the
    // clef is built for insertion there.
    run_->ScoreDocument = d;
    dom::Node measure = d.documentElement();
    dom::Node element = exporting::CreateClef(*run_, 3);
    element.setAttribute("number", "N");
    exporting::AddClef(*run_, measure, element, c.staff);
    EXPECT_EQ(text(measure), c.expected);
  }
}

TEST_F(ElementsTest, KeysWithTranspositionAndCancels) {
  // The low byte of a key is a signed count of fifths and the high byte its mode: 0x00FD is -3 in
  // major, 0x0103 is 3 in minor. An empty previous means there is no outgoing key to cancel.
  struct Case {
    const char* name;
    std::int16_t transposition, instflag, key;
    std::optional<std::int16_t> previous;
    bool cancelOutgoing, modeChange;
    std::string expected;
  };
  const auto major = [](const std::string& f) { return "<key><fifths>" + f + "</fifths><mode>major</mode></key>"; };
  const auto cancel = [](const std::string& c, const std::string& f) {
    return "<key><cancel>" + c + "</cancel><fifths>" + f + "</fifths><mode>major</mode></key>";
  };
  // The key change is a signed six-bit field, so 62 reads as -2. In the row that uses it, five
  // flats become -5 - 2 = -7, which is simplified by twelve fifths to 5 sharps.
  const std::int16_t flatsTwoSimplified = 0x4000 | 62;  // key change -2, keys simplified
  // A cancel is written when the accidentals get fewer or change side, and never from an outgoing
  // key of 0. It holds the transposed outgoing key: with a key change of 2, going from 2 to 0
  // gives cancel 4 and fifths 2. An ignored key drops mode, transposition and cancel alike.
  const Case cases[] = {
      {"two sharps", 0, 0, 2, {}, false, false, major("2")},
      {"minor", 0, 0, 0x0103, {}, false, false, "<key><fifths>3</fifths><mode>minor</mode></key>"},
      {"another mode is not written", 0, 0, 0x0203, {}, false, false, "<key><fifths>3</fifths></key>"},
      {"three flats", 0, 0, 0x00FD, {}, false, false, major("-3")},
      {"B-flat part", (1 << 6) | 2, 0, 0, {}, false, false, major("2")},
      {"seven flats simplified", flatsTwoSimplified, 0, 0x00FB, {}, false, false, major("5")},
      {"ignored key", (1 << 6) | 2, 0x0001, 0x0103, {}, true, false, major("0")},
      {"fewer sharps cancel", 0, 0, 1, 3, true, false, cancel("3", "1")},
      {"more sharps do not", 0, 0, 3, 1, true, false, major("3")},
      {"flats to sharps", 0, 0, 1, static_cast<std::int16_t>(0x00FE), true, false, cancel("-2", "1")},
      {"fewer flats", 0, 0, static_cast<std::int16_t>(0x00FF), static_cast<std::int16_t>(0x00FD), true, false,
       cancel("-3", "-1")},
      {"sharps to none", 0, 0, 0, 2, true, false, cancel("2", "0")},
      {"from none", 0, 0, 2, 0, true, false, major("2")},
      {"same key", 0, 0, 2, 2, true, false, major("2")},
      {"same key, mode change option", 0, 0, 2, 2, true, true, cancel("2", "2")},
      {"option off", 0, 0, 1, 3, false, false, major("1")},
      {"previous of its own definition", 0, 0, 1, 0x4001, true, false, major("1")},
      {"ignored key never cancels", 0, 0x0001, 1, 3, true, false, major("0")},
      {"previous transposed too", (1 << 6) | 2, 0, 0, 2, true, false, cancel("4", "2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both options are set in every row, since the run is shared by the loop and a row would
    // otherwise inherit the previous one's settings.
    run_->KeysigCancelOutgoing = c.cancelOutgoing;
    run_->KeysigModeChange = c.modeChange;
    auto p = part(c.transposition, c.instflag);
    EXPECT_EQ(text(exporting::CreateKey(*run_, c.key, *p, c.previous)), c.expected);
  }
}

// Plain durations keep the beats and give 4096 / divbeat as the type, so 1024 is a quarter. Dotted
// ones triple the beats over the next smaller unit: 2 beats of 1536 become 6 of 512, that is 6/8.
// An unknown duration returns the beats unchanged with type 0, which callers must check for.
TEST_F(ElementsTest, BeatTable) {
  struct Case {
    std::int16_t beats, divbeat, xmlBeats, beatType;
  };
  const Case cases[] = {
      {4, 4096, 4, 1},  {2, 2048, 2, 2},   {3, 1024, 3, 4},   {6, 512, 6, 8},     {5, 256, 5, 16},
      {7, 128, 7, 32},  {2, 64, 2, 64},    {1, 32, 1, 128},   {1, 16, 1, 256},    {1, 12288, 3, 1},
      {2, 6144, 6, 2},  {4, 3072, 12, 4},  {2, 1536, 6, 8},   {3, 768, 9, 16},    {1, 384, 3, 32},
      {1, 192, 3, 64},  {1, 96, 3, 128},   {1, 48, 3, 256},   {4, 1000, 4, 0},    {4, 0, 4, 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, so an output that the converter fails to write shows up, even where the
    // expected type is 0.
    std::int16_t beats = -1, type = -1;
    exporting::ConvertTime(c.beats, c.divbeat, beats, type);
    EXPECT_EQ(beats, c.xmlBeats) << c.beats << "/" << c.divbeat;
    EXPECT_EQ(type, c.beatType) << c.beats << "/" << c.divbeat;
  }
  // Three times the beats past 16 bits is the converter's own overflow.
  std::int16_t beats = 0, type = 0;
  // 1536 is a dotted beat, and 11000 * 3 = 33000 exceeds 32767, the largest 16-bit signed value.
  const rt::Error e = raised([&] { exporting::ConvertTime(11000, 1536, beats, type); });
  // The literal is too large for a signed 32-bit integer and is therefore unsigned; the cast gives
  // the negative number that the error carries.
  EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x8004048F));
}

TEST_F(ElementsTest, SimpleTimeSignatures) {
  // The fields are beats, divbeat, compositeUpper, compositeLower and abbreviate. Abbreviation is
  // only a request: it yields a symbol for 4/4 and 2/2, while 3/4 is written plainly despite the
  // flag.
  const std::pair<exporting::TimeSignature, std::string> cases[] = {
      {{4, 1024, false, false, true}, "<time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time>"},
      {{2, 2048, false, false, true}, "<time symbol=\"cut\"><beats>2</beats><beat-type>2</beat-type></time>"},
      {{3, 1024, false, false, true}, "<time><beats>3</beats><beat-type>4</beat-type></time>"},
      {{4, 1024, false, false, false}, "<time><beats>4</beats><beat-type>4</beat-type></time>"},
      {{2, 1536, false, false, false}, "<time><beats>6</beats><beat-type>8</beat-type></time>"},
  };
  for (const auto& [time, expected] : cases) EXPECT_EQ(text(exporting::CreateTime(*run_, time)), expected);

  const rt::Error e = raised([&] { exporting::CreateTime(*run_, {3, 1000, false, false, false}); });
  EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040342));
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(e.description(), "Unknown time signature beat division 1000");
  // The simple form raises its error without logging. The composite form differs: its failures are
  // looked up in the log.
  EXPECT_TRUE(log.empty());
}

TEST_F(ElementsTest, CompositeTimeSignatures) {
  // Upper list 1: 3 (a group), + 2, then 2 (a group); lower list 1: 1024,
  // 512. Upper list 2 starts without a group; lower list 3 holds an unknown
  // duration.
  Add("CompositeTimeUpper 1 0 Main=[3,2] Flag=[1,0]\n"
      "CompositeTimeUpper 1 1 Main=[2] Flag=[1]\n"
      "CompositeTimeUpper 2 0 Main=[2,3] Flag=[0,1]\n"
      "CompositeTimeLower 1 0 Main=[1024,512]\n"
      "CompositeTimeLower 3 0 Main=[1000]\n");
  // With a composite flag set, the matching number is no longer a value but the key of a list:
  // beats picks the upper list, divbeat the lower one.
  struct Case {
    const char* name;
    exporting::TimeSignature time;
    std::string expected;
  };
  // Flag 1 opens a group and 0 joins the previous one, across records too. Upper list 1 thus gives
  // "3 + 2" and "2", paired in order with 1024 and 512 as types 4 and 8. A plain beat count over
  // lower list 1 uses its first duration only.
  const Case cases[] = {
      {"both lists", {1, 1, true, true, true},
       "<time><beats>3 + 2</beats><beat-type>4</beat-type><beats>2</beats><beat-type>8</beat-type></time>"},
      {"upper list over one beat", {1, 1024, true, false, false},
       "<time><beats>3 + 2</beats><beat-type>4</beat-type></time>"},
      {"dotted beat over a lower list", {5, 1, false, true, false},
       "<time><beats>5</beats><beat-type>4</beat-type></time>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(exporting::CreateTime(*run_, c.time)), c.expected);
  }

  // A beat duration outside the table is refused as in the simple form:
  // never a beat type "0".
  rt::Error e = raised([&] { exporting::CreateTime(*run_, {1, 1000, true, false, false}); });
  EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040342));
  EXPECT_EQ(e.description(), "Unknown time signature beat division 1000");

  // For a duration inside a lower list the raised number is a different one, and the text naming
  // 1000 is found in the log instead of the error.
  e = raised([&] { exporting::CreateTime(*run_, {1, 3, false, true, false}); });
  EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040490));
  // Calling back() on an empty log would be undefined, so the test stops here if nothing was
  // logged.
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Unknown time signature composite beat division 1000"), std::string::npos);

  // Upper list 2 begins with flag 0, so its first number has no group to join. The log line keeps
  // the inner error number and the list's key.
  e = raised([&] { exporting::CreateTime(*run_, {2, 1024, true, false, false}); });
  EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x8004048E));
  EXPECT_NE(log.back().find("ToXml CreateTimeUpper error 9 at cmper 2: "), std::string::npos);

  // An absent list has no group.
  e = raised([&] { exporting::CreateTime(*run_, {7, 7, true, true, false}); });
  EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040494));
  EXPECT_NE(log.back().find("Cannot create composite time signature"), std::string::npos);
}

TEST_F(ElementsTest, WhichSignatureAMeasureShows) {
  // MeasureFloatX is keyed by staff, then measure. Flag 0 leaves the measure's signature in force,
  // so the 5 beats in measure 1 are not used. Flag 1024 selects the staff's own signature, and
  // 1536, which is 1024 + 512, its displayed one: 7 over 256 instead of 2 over 1024.
  Add("MeasureSpec 1 0 Beats=3 DivBeat=1024 DispBeats=6 DispDivbeat=512\n"
      "MeasureSpec 2 0 Beats=3 DivBeat=1024 DispBeats=6 DispDivbeat=512 Newflag=6\n"
      "MeasureSpec 3 0 Beats=4 DivBeat=1024\n"
      "MeasureSpec 4 0 Beats=4 DivBeat=1024 Auxflag=128\n"
      "MeasureFloatX 1 1 Flag=0 Bts=5 Div=1024\n"
      "MeasureFloatX 1 3 Flag=1024 Bts=5 Div=512\n"
      "MeasureFloatX 1 4 Flag=1536 DispBeats=7 DispDivbeat=256 Bts=2 Div=1024\n");
  // Switched on for all rows, so each false in the abbreviate column comes from the signature
  // chosen and not from the option.
  run_->AbbreviateCommonTime = true;
  struct Case {
    const char* name;
    std::int16_t measure, instrument;
    std::int16_t beats, divbeat;
    bool upper, lower, abbreviate;
  };
  // Instrument 0 asks for the measure without a staff. In measure 4 the staff's own signature also
  // clears the composite flag, which would otherwise make its 7 beats be read as a list key.
  const Case cases[] = {
      {"the measure's own", 1, 0, 3, 1024, false, false, false},
      {"a staff record without its own signature", 1, 1, 3, 1024, false, false, false},
      {"a staff without a record", 1, 2, 3, 1024, false, false, false},
      {"the displayed one", 2, 0, 6, 512, false, false, true},
      {"common time abbreviated", 3, 0, 4, 1024, false, false, true},
      {"the staff's own", 3, 1, 5, 512, false, false, false},
      {"composite: never abbreviated", 4, 0, 4, 1024, true, false, false},
      {"the staff's displayed one", 4, 1, 7, 256, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureSpec spec;
    spec.Load(c.measure, 0);
    const exporting::TimeSignature t = exporting::ParseTimeSignature(*run_, spec, c.instrument);
    EXPECT_EQ(t.beats, c.beats);
    EXPECT_EQ(t.divbeat, c.divbeat);
    EXPECT_EQ(t.compositeUpper, c.upper);
    EXPECT_EQ(t.compositeLower, c.lower);
    EXPECT_EQ(t.abbreviate, c.abbreviate);
  }
}

TEST_F(ElementsTest, TranspositionTable) {
  // An empty octave argument leaves out the octave-change element, which differs from passing "0":
  // only the identity writes a zero octave.
  const auto element = [](const std::string& d, const std::string& c, const std::string& o = "") {
    return "<transpose><diatonic>" + d + "</diatonic><chromatic>" + c + "</chromatic>" +
           (o.empty() ? "" : "<octave-change>" + o + "</octave-change>") + "</transpose>";
  };
  const std::string identity = element("0", "0", "0");
  // The word: interval in bits 6-11, key change in bits 0-5, 0x2000
  // chromatic (alteration in bits 8-11, interval in the low byte).
  const auto diatonic = [](int interval, int keySig) {
    // Masking to six bits keeps negative values in two's complement, so -2 is stored as 62 and
    // cannot spill into neighbouring bits. B-flat is (1 << 6) | 2 = 66.
    return static_cast<std::int16_t>(((interval & 63) << 6) | (keySig & 63));
  };
  // At the start of a part, no transposition needs no element. Later on, initial is false and the
  // identity has to be written, to end the transposition in force before it.
  struct Case {
    const char* name;
    std::int16_t word;
    bool initial;
    std::string expected;
  };
  // The word's interval is negated in the output: 1 becomes diatonic -1, and each full 7 becomes
  // an octave-change of -1. With seven accidentals the octave may sit in chromatic instead:
  // interval 7 with seven flats is -12 + 1 = -11 and has no octave-change. In the chromatic form,
  // interval 2 is a third down, -4.
  const Case cases[] = {
      {"concert pitch at the start", 0, true, ""},
      {"back to concert pitch", 0, false, identity},
      {"B-flat", diatonic(1, 2), true, element("-1", "-2")},
      {"E-flat sixth", diatonic(5, 3), true, element("-5", "-9")},
      {"octave up", diatonic(7, 0), true, element("0", "0", "-1")},
      {"two octaves", diatonic(14, 0), true, element("0", "0", "-2")},
      {"F", diatonic(4, 1), true, element("-4", "-7")},
      {"A", diatonic(2, -3), true, element("-2", "-3")},
      {"written below", diatonic(-2, -2), true, element("2", "2")},
      {"seven sharps, octave up", diatonic(-7, 7), true, element("0", "11")},
      {"seven sharps, octave down", diatonic(7, 7), true, element("0", "-1", "-1")},
      {"seven flats, octave down", diatonic(7, -7), true, element("0", "-11")},
      {"seven flats, unison", diatonic(0, -7), true, element("0", "1")},
      {"chromatic unison raised", static_cast<std::int16_t>(0x2000 | (1 << 8)), true, element("0", "-1")},
      {"chromatic step", static_cast<std::int16_t>(0x2000 | 2), true, element("-2", "-4")},
      {"chromatic none", 0x2000, true, ""},
      {"chromatic none later", 0x2000, false, identity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = part(c.word);
    EXPECT_EQ(text(exporting::CreateTranspose(*run_, *p, c.initial)), c.expected);
  }
  // No row above may have brought up a message box, including those that correctly produce no
  // element.
  EXPECT_TRUE(boxes->calls().empty());

  // A pair the table does not hold: a message naming the interval as the
  // part holds it, and no element, each time.
  auto p = part(diatonic(-4, 1));
  // The interval's sign matters: 4 with key change 1 is the F row above, but -4 with 1 is not in
  // the table. The second pass shows that the message is repeated for every call and not
  // suppressed after the first.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(exporting::CreateTranspose(*run_, *p, true));
  // The size is asserted before the first call is indexed below.
  ASSERT_EQ(boxes->calls().size(), 2u);
  EXPECT_EQ(boxes->calls()[0].text, "Don't understand transposition of interval = -4, KeySig = 1");
  EXPECT_EQ(boxes->calls()[0].buttons, rt::mb::OKOnly);
}

}  // namespace
}  // namespace trelmont::test
