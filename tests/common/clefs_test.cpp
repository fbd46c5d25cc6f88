#include "common/clefs.hpp"

#include <string>
#include <utility>

#include "notation_support.hpp"
#include "xml_fixture.hpp"

namespace trelmont {
namespace {

using testing::raisedBy;

class Clefs : public testing::LoggedTest {
 protected:
  testing::XmlFixture xml;
  dom::Node clef(const std::string& sign, const char* line = nullptr, const char* octave = nullptr) const {
    std::string text = "<clef><sign>" + sign + "</sign>";
    if (line) text += std::string("<line>") + line + "</line>";
    if (octave) text += std::string("<clef-octave-change>") + octave + "</clef-octave-change>";
    return xml.element(text + "</clef>");
  }
};

TEST_F(Clefs, EveryClefOnBothSidesOfTheHostVersions) {
  struct Case {
    const char* sign;
    const char* line;
    const char* octave;
    std::int32_t version;
    std::int32_t index;
  };
  const Case cases[] = {
      // G clefs: the French violin clef arrived in 2001; octave clefs.
      {"G", "2", nullptr, 2000, 0},   {"G", "2", nullptr, 2005, 0},    {"G", "1", nullptr, 2001, 8},
      {"G", "1", nullptr, 2000, 0},   {"G", "1", "-1", 2000, 5},       {"G", "2", "-1", 2003, 5},
      {"G", "2", "1", 2000, 0},       {"G", "2", "1", 2001, 13},       {"g", "1", "-1", 2001, 8},
      {"G", "5", nullptr, 2004, 0},
      // F clefs.
      {"F", "4", nullptr, 2000, 3},   {"F", "3", nullptr, 2000, 7},    {"F", "3", "-1", 2005, 7},
      {"F", "4", "-1", 2000, 6},      {"F", "4", "1", 2000, 3},        {"F", "4", "1", 2001, 14},
      // C clefs: only alto and tenor before 2001.
      {"C", "3", nullptr, 2000, 1},   {"C", "3", nullptr, 2005, 1},    {"C", "4", nullptr, 2000, 2},
      {"C", "1", nullptr, 2000, 1},   {"C", "1", nullptr, 2001, 11},   {"C", "2", nullptr, 2001, 10},
      {"C", "4", nullptr, 2001, 2},   {"C", "5", nullptr, 2001, 9},    {"C", "6", nullptr, 2001, 1},
      {"C", nullptr, nullptr, 2001, 1}, {"C", "middle", nullptr, 2001, 1},
      // Percussion, tablature and none.
      {"percussion", nullptr, nullptr, 2000, 4}, {"percussion", nullptr, nullptr, 2001, 12},
      {"TAB", "5", nullptr, 2002, 5}, {"tab", "5", nullptr, 2003, 16},
      {"none", nullptr, nullptr, 2002, 0}, {"none", nullptr, nullptr, 2003, 15},
      {"jianpu", "2", nullptr, 2005, 0}, {"", nullptr, nullptr, 2005, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClefValue(clef(c.sign, c.line, c.octave), c.version), c.index)
        << c.sign << " line " << (c.line ? c.line : "-") << " oct " << (c.octave ? c.octave : "-") << " v"
        << c.version;
  EXPECT_TRUE(log.empty());
}

TEST_F(Clefs, ClefWithoutSignOrWithAnOverlongLineFails) {
  EXPECT_OWN_ERROR(raisedBy([&] { ClefValue(xml.element("<clef><line>2</line></clef>"), 2005); }), 0x800402DC);
  EXPECT_OWN_ERROR(raisedBy([&] { ClefValue(clef("G", "70000"), 2005); }), 0x800402DC);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].starts_with("ClefValue error 91: ")) << log[0];
  EXPECT_EQ(log[1], "ClefValue error 6: Overflow");
}

TEST_F(Clefs, KeyMatchComparesChildrenInOrder) {
  const dom::Node twoMajor = xml.element("<key><fifths>2</fifths><mode>major</mode></key>");
  struct Case {
    dom::Node first, second;
    bool match;
  };
  const Case cases[] = {
      {twoMajor, xml.element("<key><fifths>2</fifths><mode>major</mode></key>"), true},
      {twoMajor, xml.element("<key><mode>major</mode><fifths>2</fifths></key>"), false},
      {twoMajor, xml.element("<key><fifths>2</fifths><mode>Major</mode></key>"), false},
      {twoMajor, xml.element("<key><fifths>2</fifths></key>"), false},
      {twoMajor, xml.element("<key print-object='no'><fifths>2</fifths><mode>major</mode></key>"), true},
      {xml.element("<key/>"), xml.element("<key></key>"), true},
      {twoMajor, xml.element("<time><beats>2</beats><beat-type>major</beat-type></time>"), false},
      {twoMajor, {}, false},
      {{}, {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyMatch(c.first, c.second), c.match)
        << (c.first ? c.first.xml() : "null") << " / " << (c.second ? c.second.xml() : "null");
}

TEST_F(Clefs, ChromaticStepsOfDiatonicIntervals) {
  struct Case {
    std::int16_t diatonic, alteration, semitones;
  };
  const Case cases[] = {{0, 0, 0},   {8, -1, 13}, {-2, 0, -4},  {-6, 0, -11}, {6, 0, 11},  {7, 0, 12},
                        {-7, 0, -12}, {-1, -1, -3}, {4, 1, 8},   {-14, 0, -24}, {13, 0, 23}};
  for (const Case& c : cases) EXPECT_EQ(ChromaticTranspositionSteps(c.diatonic, c.alteration), c.semitones) << c.diatonic;
}

TEST_F(Clefs, DefaultDiatonicOfAChromaticInterval) {
  const std::int16_t expected[23] = {-6, -6, -5, -5, -4, -4, -3, -2, -2, -1, -1, 0,
                                     1,  1,  2,  2,  3,  3,  4,  4,  5,  6,  6};
  for (std::int16_t c = -11; c <= 11; ++c) EXPECT_EQ(TransposeDefaultDiatonic(c), expected[c + 11]) << c;
  // Past an octave, seven steps an octave: a ninth down, two octaves up, a
  // major seventh up an octave higher, as far as the semitones go.
  const std::pair<std::int16_t, std::int16_t> past[] = {{-12, -7}, {12, 7},  {-14, -8},  {24, 14},
                                                        {23, 13},  {-26, -15}, {-32768, -19115}, {32767, 19114}};
  for (const auto& [c, d] : past) EXPECT_EQ(TransposeDefaultDiatonic(c), d) << c;
}

TEST_F(Clefs, KeySignatureChangesOfTranspositions) {
  struct Case {
    std::int16_t c, d, o;
    std::int16_t key, second, interval;
  };
  const Case cases[] = {
      {-2, -1, 0, 2, 2, 1},      // B-flat instrument
      {-9, -5, 0, 3, 3, 5},      // E-flat alto
      {-7, -4, 0, 1, 1, 4},      // F horn
      {2, 2, 0, -2, 10, -1},     // corrected interval, second spelling
      {2, 1, 0, -2, -2, -1},     // D instrument
      {0, 0, 0, 0, 0, 0},        // C
      {0, 0, -1, 0, 0, 7},       // octave down
      {-14 + 12, -8 + 7, -1, 2, 2, 8},  // B-flat a ninth down as -2/-1 with an octave
      {1, 0, 0, -7, -7, 0},      {-11, 1, 0, 5, 5, -1},  {6, 4, 0, 6, 6, -4},   {-6, -3, 0, 6, 6, 3},
      {6, 3, 0, -6, -6, -3},     {-1, 0, 0, 7, 7, 0},    {11, 6, 0, -5, -5, -6}, {3, 1, 0, 3, -9, -2},
      {4, 3, 0, -4, 8, -2},      {5, 2, 0, 1, -11, -3},  {7, -2, 0, -1, 11, 3},  {8, 4, 0, 4, -8, -5},
      {9, -1, 0, -3, 9, 2},      {10, 5, 0, 2, -10, -6}, {-5, -3, 0, -1, -1, 3},
  };
  for (const Case& c : cases) {
    std::int16_t key = 99, second = 99, interval = 99;
    TransposeKeySig(c.c, c.d, c.o, key, second, interval);
    EXPECT_EQ(key, c.key) << c.c << "/" << c.d << "/" << c.o;
    EXPECT_EQ(second, c.second) << c.c << "/" << c.d << "/" << c.o;
    EXPECT_EQ(interval, c.interval) << c.c << "/" << c.d << "/" << c.o;
  }
  // Outside -11 to 11 only the interval is written.
  std::int16_t key = 99, second = 98, interval = 97;
  TransposeKeySig(13, 1, 0, key, second, interval);
  EXPECT_EQ(key, 99);
  EXPECT_EQ(second, 98);
  EXPECT_EQ(interval, -1);
}

// A transposition sounds where the score writes it however it splits the
// interval between steps, semitones and octaves: a ninth as -8/-14 with or
// without an octave change, or as -1/-2 an octave down. The word's interval
// is the steps with the octaves, and its key change the fifths that carry
// the written notes' spelling there (12 x steps - 7 x semitones).
TEST_F(Clefs, TranspositionsPastAnOctaveSoundWhereTheyAreWritten) {
  struct Case {
    const char* name;
    std::int16_t c, d;                // one interval, no octave change
    std::int16_t interval, keyChange;  // as the word holds them
  };
  const Case cases[] = {
      {"tenor saxophone, bass clarinet", -14, -8, 8, 2},
      {"horn in F an octave and a fifth down", -19, -11, 11, 1},
      {"baritone saxophone", -21, -12, 12, 3},
      {"piccolo", 12, 7, -7, 0},
      {"contrabass clarinet", -26, -15, 15, 2},
      {"an octave and a major seventh up", 23, 13, -13, -5},
      {"a diminished octave down", -11, -7, 7, -7},
      {"an augmented octave up", 13, 7, -7, -7},
      {"an augmented sixth down an octave lower", -22, -12, 12, 10},
      {"a diminished third up two octaves higher", 26, 16, -16, 10},
      {"four octaves and a fourth down", -53, -31, 31, -1},
  };
  for (const Case& c : cases) {
    // The same interval as one, with octave changes of 0 and of one or two
    // octaves more or less.
    for (const std::int16_t o : {0, -2, -1, 1, 2}) {
      std::int16_t key = 99, interval = 99;
      const std::int16_t word = SpelledTransposition(static_cast<std::int16_t>(c.c - 12 * o),
                                                     static_cast<std::int16_t>(c.d - 7 * o), o, key, interval);
      EXPECT_EQ(interval, c.interval) << c.name << ", octave change " << o;
      EXPECT_EQ(key, c.keyChange) << c.name << ", octave change " << o;
      EXPECT_EQ(word, static_cast<std::int16_t>(((c.interval * 64) & 0xFC0) | (c.keyChange & 63))) << c.name;
    }
  }
  // Every interval the word holds, by each split, keeps its steps and the
  // key change that goes with its semitones.
  for (std::int32_t steps = -31; steps <= 32; ++steps) {
    for (std::int32_t fifths = -11; fifths <= 11; ++fifths) {
      if ((12 * steps - fifths) % 7 != 0) continue;
      const std::int32_t semitones = (12 * steps - fifths) / 7;
      for (std::int32_t o = -5; o <= 5; ++o) {
        std::int16_t key = 99, interval = 99;
        SpelledTransposition(static_cast<std::int16_t>(semitones - 12 * o), static_cast<std::int16_t>(steps - 7 * o),
                             static_cast<std::int16_t>(o), key, interval);
        EXPECT_EQ(interval, -steps) << steps << " steps, " << semitones << " semitones, octave change " << o;
        EXPECT_EQ(key, fifths) << steps << " steps, " << semitones << " semitones, octave change " << o;
      }
    }
  }
  EXPECT_TRUE(log.empty());
}

// The host's transposition word holds the interval in six bits: four
// octaves and a step either way fit, one step more is refused rather than
// wrapped round to another interval.
TEST_F(Clefs, TranspositionsPastTheIntervalWordAreRefused) {
  std::int16_t key = 0, second = 0, interval = 0;
  TransposeKeySig(0, -3, -4, key, second, interval);
  EXPECT_EQ(interval, 31);
  TransposeKeySig(0, 4, 4, key, second, interval);
  EXPECT_EQ(interval, -32);
  EXPECT_TRUE(log.empty());
  EXPECT_OWN_ERROR(raisedBy([&] { TransposeKeySig(0, -4, -4, key, second, interval); }), 0x80040753);
  EXPECT_OWN_ERROR(raisedBy([&] { TransposeKeySig(0, 0, -9, key, second, interval); }), 0x80040753);
  EXPECT_OWN_ERROR(raisedBy([&] { TransposeKeySig(13, 5, 4, key, second, interval); }), 0x80040753);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("A transposition of -32 diatonic steps is past the host's -31 to 32"), std::string::npos)
      << log[0];
}

TEST_F(Clefs, TranspositionWords) {
  struct Case {
    const char* xml;
    std::int16_t word;
  };
  const Case cases[] = {
      {"<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose>", 66},       // B-flat
      {"<transpose><diatonic>-5</diatonic><chromatic>-9</chromatic></transpose>", 323},      // E-flat
      {"<transpose><diatonic>-4</diatonic><chromatic>-7</chromatic></transpose>", 257},      // F
      {"<transpose><chromatic>2</chromatic></transpose>", 4094},                             // chromatic only
      {"<transpose><chromatic>-2</chromatic></transpose>", 66},
      {"<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic><octave-change>-1</octave-change></transpose>",
       (8 * 64) | 2},
      {"<transpose><chromatic>0</chromatic></transpose>", 0},
      // As the score spells them, where the interval is a step from the
      // nearest key's: a diminished third down (interval 2, key -10) and an
      // augmented second up (interval -1, key -9), never a second or third.
      {"<transpose><diatonic>-2</diatonic><chromatic>-2</chromatic></transpose>", (2 * 64) | (64 - 10)},
      {"<transpose><diatonic>1</diatonic><chromatic>3</chromatic></transpose>", ((-1 * 64) & 0xFC0) | (64 - 9)},
      {"<transpose><diatonic>-5</diatonic><chromatic>-10</chromatic><octave-change>1</octave-change></transpose>",
       ((-2 * 64) & 0xFC0) | 10},
  };
  for (const Case& c : cases) EXPECT_EQ(TranspositionValue(xml.element(c.xml)), c.word) << c.xml;
  EXPECT_TRUE(log.empty());

  EXPECT_OWN_ERROR(raisedBy([&] { TranspositionValue(xml.element("<transpose><diatonic>1</diatonic></transpose>")); }),
                   0x80040754);
  EXPECT_OWN_ERROR(
      raisedBy([&] { TranspositionValue(xml.element("<transpose><chromatic>two</chromatic></transpose>")); }),
      0x80040754);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "TranspositionValue error 13: Type mismatch");
}

}  // namespace
}  // namespace trelmont
