// Keys, time signatures and transposition words of a part.
#include <gtest/gtest.h>

#include "common/xml_fixture.hpp"
#include "host/new_document.hpp"
#include "model/xml_part.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"
#include "records/keys.hpp"
#include "records/measure.hpp"

namespace trelmont::test {
namespace {

// Checks the key, time and transposition state of a part and the values derived from it. Elements,
// plain numbers and packed transposition words go in, and the tests read back the tonic, the
// alteration of a step, the length of a bar and the intervals. The values build on each other: the
// octave needs both the tonic and the transposition word, and a non-traditional key needs the
// measure number, so these are set before the result is read.
class KeysTest : public ModelTest, public testing::XmlFixture {};

TEST_F(KeysTest, DivisionsPerBarFollowsEveryTimeWrite) {
  XmlPart p;
  p.XmlBeats(6);
  p.XmlBeatType(8);
  p.Divisions(2);
  // Divisions count per quarter, so six eighths of two divisions per quarter give 6 * 2 * 4 / 8 =
  // 6.
  EXPECT_EQ(p.DivisionsPerBar(), 6);
  // The write alone has to renew the bar length. A beat type of 0 must give 0 and never reach a
  // division.
  p.XmlBeatType(0);
  EXPECT_EQ(p.DivisionsPerBar(), 0);
}

TEST_F(KeysTest, ActualTimeSignatureOfMeasuresThatDifferFromTheirTime) {
  struct Case {
    std::int16_t beats, beatType;
    std::int32_t divisions;
    std::int16_t finaleDivbeat;
    std::int32_t length;
    bool differs;
    std::int16_t outBeats, outDivbeat;
  };
  // Lengths are in divisions, beats in units of 1024 to the quarter. In the first row nine
  // divisions are 9 * 1024 / 2 = 4608 units, three beats of 1536. In the fifth row three divisions
  // are 1536 units, which 1024 does not divide, so the beat is halved to 512 and fits three times.
  const Case cases[] = {
      {6, 8, 2, 1536, 9, true, 3, 1536},  // nine eighths regrouped by three
      {6, 8, 2, 1536, 6, false, -1, -1},  // a full measure
      {6, 8, 2, 1536, 1, true, 1, 512},   // an eighth's pickup
      {4, 4, 1, 1024, 3, true, 3, 1024},
      {4, 4, 2, 1024, 3, true, 3, 512},   // a finer beat makes up the length
      {4, 3, 1, 1024, 3, false, -1, -1},  // no such beat type
  };
  for (const Case& c : cases) {
    XmlPart p;
    p.XmlBeats(c.beats);
    p.XmlBeatType(c.beatType);
    p.Divisions(c.divisions);
    p.FinaleDivbeat(c.finaleDivbeat);
    // Both outputs start at -1, so the rows that expect -1 show that a false answer leaves them
    // untouched.
    std::int16_t beats = -1, divbeat = -1;
    EXPECT_EQ(p.ActualTimeSignature(c.length, beats, divbeat), c.differs) << c.length;
    EXPECT_EQ(beats, c.outBeats);
    EXPECT_EQ(divbeat, c.outDivbeat);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(KeysTest, TonicByFifthsAndMode) {
  XmlPart p;
  // The tonic is a bare letter: three flats in major give E, not E flat. Letters repeat after
  // seven fifths, so 15 reads like 1 in major, G, and 127 like 1 in minor, E.
  EXPECT_EQ(XmlPartProbe::GetTonic(p, -3, false), "E");
  EXPECT_EQ(XmlPartProbe::GetTonic(p, 3, true), "F");
  EXPECT_EQ(XmlPartProbe::GetTonic(p, -14, true), "A");
  // Past 14 fifths the letters go round again: the tonic is never missing.
  EXPECT_EQ(XmlPartProbe::GetTonic(p, 15, false), "G");
  EXPECT_EQ(XmlPartProbe::GetTonic(p, -15, false), "F");
  EXPECT_EQ(XmlPartProbe::GetTonic(p, 127, true), "E");

  // The mode counts despite its capital and the blanks around it. Were it missed, three flats
  // would give the major tonic E instead of C.
  p.Key(element("<key><fifths>-3</fifths><mode> Minor </mode></key>"));
  EXPECT_EQ(p.Tonic(), "C");
  EXPECT_EQ(p.Fifths(), -3);
  EXPECT_FALSE(p.NonLinear());
  // A null element clears the previous key instead of keeping it.
  p.Key(dom::Node());
  EXPECT_EQ(p.Tonic(), "");
  EXPECT_EQ(p.Fifths(), 0);

  ExpectOwn(Raised([&] { p.Key(element("<key><fifths>many</fifths></key>")); }), 0x8004034D);
}

TEST_F(KeysTest, KeySignatureAlterOfTraditionalKeys) {
  struct Case {
    std::int16_t fifths;
    const char* step;
    std::int16_t alter;
  };
  // Sharps are added in the order F C G D A E B and flats in reverse. Nine sharps go once round
  // and then reach F and C again, so these have 2 and G has 1. For 127, eighteen full rounds and
  // one more sharp give F 19. The step name is case-sensitive: "f" reads 0 where "F" reads 1.
  const Case cases[] = {{9, "F", 2}, {9, "C", 2}, {9, "G", 1}, {9, "B", 1}, {2, "G", 0}, {-8, "B", -2},
                        {-8, "F", -1}, {-8, "E", -1}, {2, "f", 0}, {2, "F", 1}, {0, "F", 0},
                        // Past 14 fifths a step counts one more for every seven.
                        {15, "F", 3}, {15, "C", 2}, {21, "B", 3}, {-15, "B", -3}, {-15, "E", -2},
                        {127, "F", 19}, {-128, "F", -18}};
  for (const Case& c : cases) {
    XmlPart p;
    p.Key(element("<key><fifths>" + std::to_string(c.fifths) + "</fifths></key>"));
    EXPECT_EQ(p.KeySignatureAlter(c.step), c.alter) << c.fifths << " " << c.step;
  }
}

TEST_F(KeysTest, NonTraditionalKeyTakesItsStepsAndTheMeasuresToneCentre) {
  doc = host::newDocument({.measures = 2, .staves = 1});
  MeasureSpec measure;
  measure.Load(2, 0);
  // The measure and the tone centre share the key word 0x4001. That is the link by which the tonic
  // is found, since the key element itself names none.
  measure.Key(0x4001);
  measure.Save();
  ToneCenter centre;
  centre.Create(0x4001, 0);
  centre.Units(1, 4);
  centre.Save();

  XmlPart p;
  // The measure number has to be set before the key, because Key reads that measure while it runs.
  // The missing measure 9 further down therefore raises from within Key.
  p.Measure(2);
  p.Key(element("<key><key-step>F</key-step><key-alter>1</key-alter><key-step>B</key-step>"
                "<key-alter>-1</key-alter></key>"));
  EXPECT_TRUE(p.NonLinear());
  EXPECT_EQ(p.Tonic(), "G");
  EXPECT_EQ(p.KeySignatureAlter("F"), 1);
  EXPECT_EQ(p.KeySignatureAlter("B"), -1);
  EXPECT_EQ(p.KeySignatureAlter("G"), 0);

  // Without a tone centre the tonic is C; without the measure the load's
  // answer passes.
  p.Measure(1);
  p.Key(element("<key><key-step>F</key-step><key-alter>1</key-alter></key>"));
  EXPECT_EQ(p.Tonic(), "C");
  p.Measure(9);
  EXPECT_EQ(Raised([&] { p.Key(element("<key><key-step>F</key-step></key>")); }).number(), Code(0x80040300));
}

TEST_F(KeysTest, TranspositionWordsDecode) {
  struct Case {
    std::uint16_t word;
    bool chromatic;
    std::int16_t interval, keySig, chromInterval, chromAlter;
  };
  // In the plain form the low six bits are the key change and the six above them the interval,
  // both signed: 0x0081 is (2 << 6) | 1, and 0x3F reads as -1. The bit 0x2000 selects the
  // chromatic form, with the interval in the low byte and the alteration in the next four bits:
  // 0x2FFE holds 0xFE, -2, and 0xF, -1. A low byte above 63 has 256 taken off, so 0x40 becomes 64
  // - 256 = -192.
  const Case cases[] = {
      {0x0081, false, 2, 1, 0, 0},
      {0x003F, false, 0, -1, 0, 0},
      {0x2FFE, true, 0, 0, -2, -1},
      {0x2040, true, 0, 0, -192, 0},  // the host's threshold of 63
  };
  for (const Case& c : cases) {
    XmlPart p;
    XmlPartProbe::InitializeTransposition(p, static_cast<std::int16_t>(c.word));
    EXPECT_EQ(p.TransposeChromatic(), c.chromatic) << std::hex << c.word;
    EXPECT_EQ(p.TransposeInterval(), c.interval) << std::hex << c.word;
    EXPECT_EQ(p.TransposeKeySig(), c.keySig) << std::hex << c.word;
    EXPECT_EQ(p.TransposeChromaticInterval(), c.chromInterval) << std::hex << c.word;
    EXPECT_EQ(p.TransposeChromaticAlter(), c.chromAlter) << std::hex << c.word;
  }
  XmlPart p;
  XmlPartProbe::InitializeTransposition(p, 0x2FFE);
  EXPECT_EQ(p.TransposeChromaticSteps(), -5);  // a major third down, lowered
}

TEST_F(KeysTest, KeyOptionRespellsKeysOfSevenOrMoreAccidentals) {
  // Interval 2, key change -3 (0x3D), with and without the key option.
  XmlPart withOption;
  XmlPartProbe::InitializeTransposition(withOption, 0x4000 | (2 << 6) | 0x3D);
  // 0xFB is -5 as a signed byte. With the key change of -3 the result would be eight flats, so the
  // option lowers the interval from 2 to 1, while the key change itself still reads -3.
  withOption.FinaleKey(0x00FB);  // five flats
  EXPECT_TRUE(withOption.TransposeKeyOpt());
  EXPECT_EQ(withOption.TransposeKeyOptInterval(), 1);
  EXPECT_EQ(withOption.TransposeKeyOptKeySig(), -3);

  XmlPart without;
  XmlPartProbe::InitializeTransposition(without, (2 << 6) | 0x3D);
  without.FinaleKey(0x00FB);
  EXPECT_EQ(without.TransposeKeyOptInterval(), 2);
}

TEST_F(KeysTest, OctaveOfTheTonicUnderTheAppliedInterval) {
  struct Case {
    const char* key;
    std::uint16_t word;
    std::int16_t octave;
  };
  // The interval field has six bits, so -5 is stored as 64 - 5 = 59, shifted up past the key
  // change.
  const Case cases[] = {
      {"<key><fifths>0</fifths></key>", 1 << 6, 5},          // C, interval 1
      {"<key><fifths>4</fifths></key>", (64 - 5) << 6, 3},   // E, interval -5
      {"<key><fifths>0</fifths></key>", 0x2000 | 1, 4},      // chromatic form: unchanged
  };
  for (const Case& c : cases) {
    XmlPart p;
    p.Key(element(c.key));
    XmlPartProbe::InitializeTransposition(p, static_cast<std::int16_t>(c.word));
    EXPECT_EQ(p.Octave(), c.octave) << c.key << std::hex << c.word;
  }
}

TEST_F(KeysTest, TransposeElementsGiveWordAndInterval) {
  XmlPart p;
  p.Key(element("<key><fifths>0</fifths></key>"));
  p.Transpose(element("<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic>"
                      "<octave-change>-1</octave-change></transpose>"));
  // The element leads from written to sounding pitch, and the interval goes the other way. One
  // step and one octave down are -1 - 7 = -8, so the interval is 8.
  EXPECT_EQ(p.TransposeKeyOptInterval(), 8);
  EXPECT_EQ(p.Octave(), 6);

  // A B-flat instrument: written a step above, two sharps more.
  XmlPart b;
  const std::int16_t word =
      XmlPartProbe::TransposeValue(b, element("<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose>"));
  EXPECT_EQ(word, (1 << 6) | 2);
  EXPECT_EQ(b.TransposeInterval(), 1);
  EXPECT_EQ(b.TransposeKeySig(), 2);
  EXPECT_EQ(b.TransposeKeyOptInterval(), 1);

  // Without diatonic the interval comes from the chromatic one.
  XmlPart c;
  EXPECT_EQ(XmlPartProbe::TransposeValue(c, element("<transpose><chromatic>-2</chromatic></transpose>")), word);

  XmlPart d;
  // The chromatic value is the one that cannot be left out: a diatonic value alone raises an
  // error.
  ExpectOwn(Raised([&] { XmlPartProbe::TransposeValue(d, element("<transpose><diatonic>1</diatonic></transpose>")); }),
            0x800402DD);
}

TEST_F(KeysTest, NonTransposingLooksForTransposeAndPercussionSigns) {
  struct Case {
    const char* measures;
    bool nonTransposing;
  };
  const Case cases[] = {
      {"<measure><attributes><clef><sign>percussion</sign></clef></attributes></measure>", false},
      // Known by its sign also when the clef has a line.
      {"<measure><attributes><clef><sign> Percussion </sign><line>2</line></clef></attributes></measure>", false},
      {"<measure><attributes><clef><sign>G</sign><line>2</line></clef></attributes></measure>", true},
      {"<measure><attributes><transpose><chromatic>-2</chromatic></transpose></attributes></measure>", false},
      {"<measure/>", true},
  };
  for (const Case& c : cases) {
    dom::Document score = OnePart(c.measures);
    XmlPart p;
    // Only the score-part is handed over. The measures that are searched belong to the part linked
    // to it.
    p.ScorePart(score.selectSingleNode("//score-part"));
    EXPECT_EQ(p.NonTransposing(), c.nonTransposing) << c.measures;
  }
  // Without linked elements the answer is false, although no transpose or percussion sign was
  // found either.
  XmlPart none;
  EXPECT_FALSE(none.NonTransposing());
}

}  // namespace
}  // namespace trelmont::test
