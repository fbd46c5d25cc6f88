/*
 * Checks the conversions between written pitches, diatonic step counts and MIDI numbers. Most
 * tests run a table through one function, and outputs passed by reference are preset to values the
 * table does not expect, so that a result never written shows up. Failing calls are checked twice,
 * by the number raised and by the line logged. The log gathers lines, so the loop of failing calls
 * clears it each round.
 */
#include "common/pitches.hpp"

#include "notation_support.hpp"
#include "xml_fixture.hpp"

namespace trelmont {
namespace {

using testing::raisedBy;

class Pitches : public testing::LoggedTest {};

TEST_F(Pitches, StepLettersAndNumbers) {
  // Either case of a letter is taken, but it must be the whole text: "CC" and "C " with its
  // trailing space give -1, as does the empty text.
  const std::pair<const char*, std::int16_t> letters[] = {
      {"C", 0}, {"c", 0}, {"D", 1}, {"d", 1}, {"E", 2}, {"e", 2}, {"F", 3},  {"f", 3},  {"G", 4},
      {"g", 4}, {"A", 5}, {"a", 5}, {"B", 6}, {"b", 6}, {"", -1}, {"H", -1}, {"CC", -1}, {"C ", -1}};
  for (const auto& [letter, step] : letters) EXPECT_EQ(StepXmlToFinale(letter), step) << '"' << letter << '"';
  const char* capitals[] = {"C", "D", "E", "F", "G", "A", "B"};
  for (std::int16_t s = 0; s < 7; ++s) EXPECT_EQ(StepFinaleToXml(s), capitals[s]);
  EXPECT_EQ(StepFinaleToXml(7), "");
  EXPECT_EQ(StepFinaleToXml(-1), "");
}

TEST_F(Pitches, PitchAndOctaveMovesByDiatonicSteps) {
  struct Case {
    const char* step;
    std::int16_t octave, displacement;
    const char* outStep;
    std::int16_t outOctave;
  };
  // Each result is octave * 7 + step + displacement, split again by a division by 7 that rounds
  // down. F0 down 6 is 3 - 6 = -3, which is octave -1 and step 4, a G.
  const Case cases[] = {{"c", 4, -1, "B", 3}, {"B", 3, 1, "C", 4},  {"G", 4, 15, "A", 6}, {"d", 4, 0, "D", 4},
                        {"C", 4, -15, "B", 1}, {"E", 4, 7, "E", 5},  {"A", 4, -7, "A", 3}, {"F", 0, -6, "G", -1}};
  for (const Case& c : cases) {
    std::string step = "?";
    std::int16_t octave = -99;
    PitchAndOctave(c.step, c.octave, c.displacement, step, octave);
    EXPECT_EQ(step, c.outStep) << c.step << c.octave << " by " << c.displacement;
    EXPECT_EQ(octave, c.outOctave) << c.step << c.octave << " by " << c.displacement;
  }
  std::string step = "kept";
  std::int16_t octave = 42;
  // A letter that is no step leaves both outputs as the caller had them and logs nothing.
  PitchAndOctave("X", 4, 3, step, octave);
  EXPECT_EQ(step, "kept");
  EXPECT_EQ(octave, 42);
  EXPECT_TRUE(log.empty());

  // Octave 32767 plus 7 steps needs 32768, one more than std::int16_t holds. The log names runtime
  // error 6, but the caller gets the function's own number.
  EXPECT_OWN_ERROR(raisedBy([&] { PitchAndOctave("C", 32767, 7, step, octave); }), 0x80040352);
  EXPECT_EQ(log, std::vector<std::string>{"PitchAndOctave error 6: Overflow"});
}

TEST_F(Pitches, WholeStepsCountsDiatonicSteps) {
  struct Case {
    const char* s1;
    std::int16_t o1;
    const char* s2;
    std::int16_t o2;
    std::int16_t steps;
  };
  // The count is (o2 * 7 + s2) - (o1 * 7 + s1): G2 to e6 is 44 - 18 = 26. A letter that is no step
  // must give 0; counting H as -1 would make H4 to C4 come out as 1.
  const Case cases[] = {{"C", 4, "c", 5, 7},  {"H", 4, "C", 4, 0}, {"C", 4, "H", 4, 0}, {"C", 4, "D", 4, 1},
                        {"B", 3, "C", 4, 1},  {"C", 5, "C", 4, -7}, {"G", 2, "e", 6, 26}};
  for (const Case& c : cases) EXPECT_EQ(WholeSteps(c.s1, c.o1, c.s2, c.o2), c.steps) << c.s1 << c.o1 << c.s2 << c.o2;
}

TEST_F(Pitches, MidiNoteFromPitchElements) {
  testing::XmlFixture xml;
  struct Case {
    const char* xml;
    int key;
  };
  // A key is 12 * (octave + 1) + semitone + alter, so B9 raised by 1 is 132, and keys above 127
  // are kept. The alter is rounded half to even before it is added: 0.5 becomes 0 and F4 stays 65,
  // while 1.5 becomes 2 and gives 67. The unpitched case is read from its display elements alone.
  const Case cases[] = {
      {"<pitch><step>C</step><octave>4</octave></pitch>", 60},
      {"<pitch><step>C</step><alter>-1</alter><octave>4</octave></pitch>", 59},
      {"<pitch><step>B</step><alter>1</alter><octave>9</octave></pitch>", 132},
      {"<pitch><step>a</step><octave>4</octave></pitch>", 69},
      {"<pitch><step>F</step><alter>0.5</alter><octave>4</octave></pitch>", 65},
      {"<pitch><step>F</step><alter>1.5</alter><octave>4</octave></pitch>", 67},
      {"<pitch><step>H</step><octave>4</octave></pitch>", 60},
      {"<staff-tuning line='1'><tuning-step>E</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>", 40},
      {"<staff-tuning><tuning-step>G</tuning-step><tuning-alter>-1</tuning-alter><tuning-octave>3</tuning-octave>"
       "</staff-tuning>", 54},
      {"<unpitched><display-step>E</display-step><display-octave>4</display-octave><alter>3</alter>"
       "<step>A</step><octave>7</octave></unpitched>", 64},
      {"<rest><step>E</step><octave>4</octave></rest>", 12},
      // Outside the byte range the key is 0, quietly.
      {"<pitch><step>C</step><octave>21</octave></pitch>", 0},
      {"<pitch><step>C</step><octave>-1</octave></pitch>", 0},
      {"<pitch><step>C</step><octave>256</octave></pitch>", 0},
      {"<pitch><step>C</step><alter>-1</alter><octave>0</octave></pitch>", 11},
      {"<pitch><step>C</step><alter>-13</alter><octave>0</octave></pitch>", 0},
      {"<pitch><step>G</step><alter>2</alter><octave>20</octave></pitch>", 0},
      {"<pitch><step>C</step><alter>99999</alter><octave>4</octave></pitch>", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MidiNote(xml.element(c.xml)), c.key) << c.xml;
  EXPECT_TRUE(log.empty());
}

TEST_F(Pitches, MidiNoteOfAnIncompletePitchIsLoggedAndRaised) {
  testing::XmlFixture xml;
  const char* bad[] = {"<pitch><step>C</step></pitch>", "<pitch><octave>4</octave></pitch>",
                       "<pitch><step>C</step><octave>four</octave></pitch>",
                       "<pitch><step>C</step><alter>sharp</alter><octave>4</octave></pitch>"};
  for (const char* text : bad) {
    log.clear();
    // Parsed outside the lambda, so that raisedBy sees only what MidiNote raises.
    const dom::Node pitch = xml.element(text);
    EXPECT_OWN_ERROR(raisedBy([&] { MidiNote(pitch); }), 0x80040350);
    ASSERT_EQ(log.size(), 1u) << text;
    EXPECT_TRUE(log[0].starts_with("MidiNote error 91: ") || log[0] == "MidiNote error 13: Type mismatch") << log[0];
  }
}

TEST_F(Pitches, FromMidiSpellsBlackKeysWithSharps) {
  struct Case {
    std::int16_t key, displacement, alteration;
  };
  // Displacement counts diatonic steps from key 60, as (key / 12 - 5) * 7 plus the step in the
  // octave: 127 gives 35 + 4 = 39.
  const Case cases[] = {{60, 0, 0},  {61, 0, 1},  {59, -1, 0}, {72, 7, 0},  {0, -35, 0}, {127, 39, 0},
                        {66, 3, 1},  {70, 5, 1},  {64, 2, 0},  {65, 3, 0},  {11, -29, 0}};
  for (const Case& c : cases) {
    std::int16_t d = -1000;
    std::int16_t a = -1000;
    FromMidi(c.key, d, a);
    EXPECT_EQ(d, c.displacement) << c.key;
    EXPECT_EQ(a, c.alteration) << c.key;
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(Pitches, FromMidiWithANegativeKeyIsASubscriptError) {
  std::int16_t d = 5;
  std::int16_t a = 5;
  // The error comes before either output is written, so both keep their 5.
  EXPECT_OWN_ERROR(raisedBy([&] { FromMidi(-1, d, a); }), 0x80040768);
  EXPECT_EQ(log, std::vector<std::string>{"FromMidi error 9: Subscript out of range"});
  EXPECT_EQ(d, 5);
  EXPECT_EQ(a, 5);
}

TEST_F(Pitches, PatchAndBankNumbers) {
  struct Case {
    std::int16_t patch, bank, program, outBank;
  };
  // The program is the patch's low byte plus 1, so 261 gives 6 and -1 gives 256. The bank counts
  // only for patches from 256 up, as high byte * 128 + low byte + 1: 258 is bytes 1 and 2, giving
  // 131. Below that it is 0.
  const Case cases[] = {{5, 0, 6, 0},       {5, 258, 6, 0},   {261, 258, 6, 131},  {0, 0, 1, 0},
                        {255, 0, 256, 0},   {256, 0, 1, 1},   {515, 0x7F7F, 4, 16384}, {-1, 300, 256, 0}};
  for (const Case& c : cases) {
    std::int16_t program = -1;
    std::int16_t bank = -1;
    ConvertMidiPatchBank(c.patch, c.bank, program, bank);
    EXPECT_EQ(program, c.program) << c.patch;
    EXPECT_EQ(bank, c.outBank) << c.patch << "/" << c.bank;
  }
}

}  // namespace
}  // namespace trelmont
