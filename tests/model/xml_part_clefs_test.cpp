// The clef of each staff and its reference pitches.
#include <gtest/gtest.h>

#include "model/xml_part.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"

namespace trelmont::test {
namespace {

// Checks how a part turns a clef index into a staff's reference pitches. The index is either
// written through Clefs or taken from a staff record handed to StaffSpecs, and the pitches are
// read back as step and octave. Each part gets its staff count first, because the per-staff values
// are dimensioned by it. The later tests add the line offset, the clef that comes with a
// transposition, and staff numbers outside the part.
class ClefsTest : public ModelTest {};

struct ClefRow {
  std::int16_t clef;
  const char* step;
  std::int16_t octave;
};

// Every host clef index with the pitch two steps below its staff's bottom line.
constexpr ClefRow kClefs[] = {
    {0, "C", 4}, {1, "D", 3}, {2, "B", 2},  {3, "E", 2},  {4, "C", 4},  {5, "C", 3},
    {6, "E", 1}, {7, "G", 2}, {8, "E", 4},  {9, "G", 2},  {10, "F", 3}, {11, "A", 3},
    {12, "C", 4}, {13, "C", 5}, {14, "E", 3}, {15, "C", 4}, {16, "C", 4}, {17, "C", 4},
    {99, "C", 4},
};

// Import sets the clef index; export takes it from the staff record. Both
// give the same reference pitches.
TEST_F(ClefsTest, ReferencePitchOfEveryClefBothWays) {
  for (const ClefRow& row : kClefs) {
    XmlPart imported;
    imported.Staves(1);
    imported.Clefs(1, row.clef);
    EXPECT_EQ(imported.StaffStepPitch(1), row.step) << row.clef;
    EXPECT_EQ(imported.StaffStepOctave(1), row.octave) << row.clef;
    EXPECT_EQ(imported.StaffLinePitch(1), row.step) << row.clef;
    EXPECT_EQ(imported.StaffLineOctave(1), row.octave) << row.clef;

    XmlPart exported;
    exported.Staves(1);
    // The clef is the low byte of the first word. The 5 in the high byte must not leak into it:
    // clef 99 is 0x63, the word is 0x0563, and 99 comes back.
    exported.StaffSpecs(1, Spec(static_cast<std::int16_t>(0x0500 | row.clef)));
    EXPECT_EQ(exported.Clefs(1), row.clef);
    EXPECT_EQ(exported.StaffStepPitch(1), row.step) << row.clef;
    EXPECT_EQ(exported.StaffStepOctave(1), row.octave) << row.clef;
  }
}

TEST_F(ClefsTest, ReferenceLineMovesByTheStaffLineOffset) {
  struct Case {
    std::int16_t clef, offset;
    const char* step;
    std::int16_t octave;
  };
  // The offset counts diatonic steps and the octave changes at C. Clef 3 starts at E2, and four
  // steps down pass D2, C2 and B1 to A1.
  const Case cases[] = {{3, -4, "A", 1}, {0, -4, "F", 3}, {0, 2, "E", 4}};
  for (const Case& c : cases) {
    XmlPart p;
    p.Staves(1);
    XmlPartProbe::StaffLineOffset(p, 1, c.offset);
    p.Clefs(1, c.clef);
    EXPECT_EQ(p.StaffLinePitch(1), c.step) << c.clef << " " << c.offset;
    EXPECT_EQ(p.StaffLineOctave(1), c.octave);
  }
}

TEST_F(ClefsTest, ATranspositionCanBringItsOwnClef) {
  XmlPart p;
  p.Staves(2);
  // With 0x8000 in the second argument the clef comes from the high byte, so 0x0300 gives 3 and
  // not the low byte's 0.
  p.StaffSpecs(1, Spec(0x0300, static_cast<std::int16_t>(0x8000)));
  EXPECT_EQ(p.Clefs(1), 3);
  EXPECT_FALSE(p.ClefChange());
  XmlPartProbe::SetClef(p, 1, false);
  EXPECT_EQ(p.Clefs(1), 3);
  EXPECT_FALSE(p.ClefChange());

  // Without that bit the low byte counts again, 5 here. ClefChange takes no staff number: staff 2
  // turns it back to true for the whole part.
  p.StaffSpecs(2, Spec(0x0305));
  EXPECT_EQ(p.Clefs(2), 5);
  EXPECT_TRUE(p.ClefChange());
  p.Clefs(2, 8);
  XmlPartProbe::SetClef(p, 2, false);  // the part's clef stays
  EXPECT_EQ(p.Clefs(2), 8);
  EXPECT_TRUE(p.ClefChange());
}

TEST_F(ClefsTest, StavesOutsideThePartChangeNothing) {
  XmlPart p;
  p.Staves(1);
  // With one staff, 0 and 2 are the misses on either side. The writes must not spill into staff 1,
  // whose step still reads empty.
  p.Clefs(0, 3);
  p.Clefs(2, 3);
  EXPECT_EQ(p.StaffStepPitch(0), "");
  EXPECT_EQ(p.StaffStepPitch(2), "");
  EXPECT_EQ(p.StaffStepPitch(1), "");  // never set
  ExpectOwn(Raised([&] { XmlPartProbe::SetClef(p, 1, true); }), 0x80040700);  // no staff record
}

}  // namespace
}  // namespace trelmont::test
