/*
 * Pins down three pieces of playback and layout logic: the sound element built from a playback
 * word and two values, the default vertical position of a direction, and the flags that say for
 * each staff whether a measure has notes that count. Tables feed literal inputs and compare exact
 * XML, numbers or flags. The staff flags are also compared, over pseudo-random measures, with
 * XPath selections that state the same rule. Failing calls are expected both to raise their own
 * code and to leave one line in the fixture's log.
 */
#include "common/expression_playback.hpp"

#include <string>
#include <vector>

#include "notation_support.hpp"
#include "xml_fixture.hpp"

namespace trelmont {
namespace {

using testing::raisedBy;

class Playback : public testing::LoggedTest {
 protected:
  dom::Document score = dom::Document::create();
};

TEST_F(Playback, SoundElementsOfExpressionPlayback) {
  struct Case {
    std::int32_t word;
    std::int16_t v1, v2;
    const char* xml;  // nullptr: nothing built
    const char* key;
  };
  // With 0x1001 the tempo is v1 * v2 / 1024, rounded: 80 * 1536 / 1024 = 120, 100 * 1000 / 1024 =
  // 97.7 gives 98, and 5 * 512 / 1024 = 2.5 gives 2. With 0x0001 v1 is the tempo and v2 has no
  // effect. Dynamics are v1 / 0.9, so 127 gives 141. Channel and program are one-based, so 15
  // becomes 16. In the bank row 261 is 0x0105 and 258 is 0x0102: the low byte 5 gives program 6,
  // and 1 * 128 + 2 + 1 gives bank 131.
  const Case cases[] = {
      {0x2001, 120, 0, nullptr, ""},
      {0x3001, 80, 1536, nullptr, ""},
      {0x1001, 80, 1536, R"(<sound tempo="120"/>)", "tempo-120"},
      {0x0001, 120, 0, R"(<sound tempo="120"/>)", "tempo-120"},
      {0x0001, 120, 1536, R"(<sound tempo="120"/>)", "tempo-120"},
      {0x1001, 60, 512, R"(<sound tempo="30"/>)", "tempo-30"},
      {0x1001, 100, 1000, R"(<sound tempo="98"/>)", "tempo-98"},
      {0x1001, 5, 512, R"(<sound tempo="2"/>)", "tempo-2"},
      {0x0002, 127, 0, R"(<sound dynamics="141"/>)", "dynamics-141"},
      {0x0002, 90, 0, R"(<sound dynamics="100"/>)", "dynamics-100"},
      {0x0002, 64, 0, R"(<sound dynamics="71"/>)", "dynamics-71"},
      {0x0002, 0, 0, R"(<sound dynamics="0"/>)", "dynamics-0"},
      {0x0005, 0, 0, "<sound><midi-instrument><midi-channel>1</midi-channel></midi-instrument></sound>", "channel-1"},
      {0x0005, 15, 0, "<sound><midi-instrument><midi-channel>16</midi-channel></midi-instrument></sound>",
       "channel-16"},
      {0x00C0, 5, 0, "<sound><midi-instrument><midi-program>6</midi-program></midi-instrument></sound>", "-patch-6"},
      {0x00C0, 0, 0, "<sound><midi-instrument><midi-program>1</midi-program></midi-instrument></sound>", "-patch-1"},
      {0x00C0, 261, 258,
       "<sound><midi-instrument><midi-bank>131</midi-bank><midi-program>6</midi-program></midi-instrument></sound>",
       "bank-131-patch-6"},
      {0x1102, 9, 0, R"(<sound dynamics="10"/>)", "dynamics-10"},
      {0x0003, 1, 1, nullptr, ""},
      {0x0000, 1, 1, nullptr, ""},
  };
  for (const Case& c : cases) {
    // Starting from a stale key shows that the call empties it when it builds nothing.
    std::string key = "old";
    const dom::Node sound = CreateExpressionPlayback(static_cast<std::int16_t>(c.word), c.v1, c.v2, score, key);
    EXPECT_EQ(key, c.key) << std::hex << c.word;
    if (!c.xml) {
      EXPECT_FALSE(sound) << std::hex << c.word;
      continue;
    }
    // A missing node must stop the test here, because the next lines read it.
    ASSERT_TRUE(sound) << std::hex << c.word;
    EXPECT_EQ(sound.xml(), c.xml);
    EXPECT_FALSE(sound.parentNode()) << "left for the caller to place";
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(Playback, DynamicsBeyondSixteenBitsFail) {
  std::string key;
  // By the table's ratio 400 would give about 444, which fits 16 bits, so the overflow comes from
  // a step on the way to the result. The log keeps runtime error 6, while the caller gets the
  // function's own code.
  EXPECT_OWN_ERROR(raisedBy([&] { CreateExpressionPlayback(2, 400, 0, score, key); }), 0x80040719);
  EXPECT_EQ(log, std::vector<std::string>{"CreateExpressionPlayback error 6: Overflow"});
}

TEST_F(Playback, DefaultVerticalPositionsOfDirections) {
  testing::XmlFixture xml;
  struct Case {
    const char* xml;  // nullptr: no element
    std::int16_t above, below, none, other;
  };
  // An explicit placement chooses within a pair: 36 and -180, or 60 and -150 for directive, coda,
  // segno and eyeglasses. Without one the element decides: words go below, a segno above. An
  // octave-shift depends on its type: up goes below, while down or no type goes above.
  const Case cases[] = {
      {nullptr, 36, -180, 36, 36},
      {"<words>dolce</words>", 36, -180, -180, -180},
      {"<rehearsal>A</rehearsal>", 36, -180, -180, -180},
      {"<dynamics><p/></dynamics>", 36, -180, -180, -180},
      {"<metronome/>", 36, -180, -180, -180},
      {"<pedal type='start'/>", 36, -180, -180, -180},
      {"<directive/>", 60, -150, 60, 60},
      {"<coda/>", 60, -150, 60, 60},
      {"<segno/>", 60, -150, 60, 60},
      {"<eyeglasses/>", 60, -150, 60, 60},
      {"<wedge type='crescendo'/>", 36, -180, -180, -180},
      {"<dashes type='start'/>", 36, -180, -180, -180},
      {"<wavy-line type='start'/>", 36, -180, 36, 36},
      {"<trill-mark/>", 36, -180, 36, 36},
      {"<octave-shift type='down'/>", 36, -180, 36, 36},
      {"<octave-shift/>", 36, -180, 36, 36},
      {"<octave-shift type='up'/>", 36, -180, -180, -180},
      {"<bracket type='start'/>", 36, -180, -180, -180},
  };
  for (const Case& c : cases) {
    const dom::Node e = c.xml ? xml.element(c.xml) : dom::Node{};
    // Streaming a null char pointer is undefined, so the missing element needs a printable name.
    const char* what = c.xml ? c.xml : "null";
    EXPECT_EQ(DefaultYPosition(e, "above"), c.above) << what;
    EXPECT_EQ(DefaultYPosition(e, "below"), c.below) << what;
    EXPECT_EQ(DefaultYPosition(e, ""), c.none) << what;
    // The capital B shows that the match is case-sensitive: an unknown placement behaves like an
    // empty one.
    EXPECT_EQ(DefaultYPosition(e, "Below"), c.other) << what;
  }
}

class NotePresence : public testing::LoggedTest {
 protected:
  testing::XmlFixture xml;
  std::vector<bool> check(const std::string& notes, std::int16_t staves) {
    // CheckForNotes fills a vector that its caller has sized, one flag per staff. The clamp keeps
    // a negative count from turning into a huge size.
    std::vector<bool> present(static_cast<std::size_t>(std::max<int>(staves, 0)), false);
    CheckForNotes(xml.element("<measure number='1'><attributes/>" + notes + "</measure>"), staves, present);
    return present;
  }
};

TEST_F(NotePresence, TwoStaffMeasures) {
  const std::string c4 = "<pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>";
  struct Case {
    const char* what;
    std::string notes;
    std::vector<bool> present;
  };
  // A staff counts when two or more notes or forwards name it, or when one of them is a forward or
  // has a pitch, an unpitched, a type or a rest position. Staff 1 has a fallback that takes
  // entries without a staff and, for the second condition, ignores the staff altogether. That is
  // why a lone pitched note on staff 2 yields {true, true}, while two untyped rests there yield
  // {false, true}.
  const Case cases[] = {
      {"both staves", "<note>" + c4 + "<staff>1</staff></note><backup/><note>" + c4 + "<staff>2</staff></note>",
       {true, true}},
      {"no staff children: the first staff by the fallback", "<note>" + c4 + "</note><note>" + c4 + "</note>",
       {true, false}},
      {"a single untyped rest on staff 2", "<note><rest/><duration>16</duration><staff>2</staff></note>",
       {false, false}},
      {"two untyped rests on staff 2",
       "<note><rest/><duration>8</duration><staff>2</staff></note>"
       "<note><rest/><duration>8</duration><staff>2</staff></note>",
       {false, true}},
      {"a typed rest on staff 1", "<note><rest/><duration>16</duration><type>whole</type><staff> 1 </staff></note>",
       {true, false}},
      // A rest drawn at a place of its own keeps it only in an entry.
      {"a single untyped rest placed on staff 1",
       "<note><rest><display-step>D</display-step><display-octave>5</display-octave></rest><duration>16</duration>"
       "<staff>1</staff></note>",
       {true, false}},
      {"a forward on staff 2", "<forward><duration>16</duration><staff>2</staff></forward>", {true, true}},
      {"only a pitched note on staff 2: the fallback marks staff 1 too",
       "<note>" + c4 + "<staff>2</staff></note>", {true, true}},
      // The staff is read as a number, as the note is placed.
      {"a pitched note on staff \"02\"", "<note>" + c4 + "<staff>02</staff></note>", {true, true}},
      {"two untyped rests on staff \"2.0\"",
       "<note><rest/><duration>8</duration><staff>2.0</staff></note>"
       "<note><rest/><duration>8</duration><staff>2.0</staff></note>",
       {false, true}},
      {"empty", "", {false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.notes, 2), c.present) << c.what;
}

TEST_F(NotePresence, OneStaffAndNoStaves) {
  // With one staff the staff children play no part: one untyped rest is not enough, two are, and a
  // backup counts for nothing.
  EXPECT_EQ(check("<note><rest/><duration>16</duration></note>", 1), std::vector<bool>{false});
  EXPECT_EQ(check("<note><rest/><duration>16</duration><type>whole</type></note>", 1), std::vector<bool>{true});
  EXPECT_EQ(check("<note><unpitched><display-step>E</display-step><display-octave>4</display-octave></unpitched>"
                  "</note>", 1),
            std::vector<bool>{true});
  EXPECT_EQ(check("<forward><duration>16</duration></forward>", 1), std::vector<bool>{true});
  EXPECT_EQ(check("<backup><duration>16</duration></backup>", 1), std::vector<bool>{false});
  EXPECT_EQ(check("<note><rest/></note><note><rest/></note>", 1), std::vector<bool>{true});

  // Zero staves must return without writing. The flag that starts as true would reveal a call that
  // clears the vector.
  std::vector<bool> untouched{true, false};
  CheckForNotes(xml.element("<measure/>"), 0, untouched);
  EXPECT_EQ(untouched, (std::vector<bool>{true, false}));
  EXPECT_TRUE(log.empty());
}

// The walk against the selections it stands for, over measures made of
// every mix of notes and forwards with and without staff children, staff
// texts that name a staff as a number or name none, and the children that
// make a single note count.
TEST_F(NotePresence, TheWalkSelectsWhatTheQueriesSelect) {
  auto reference = [](const dom::Node& measure, std::int16_t staves) {
    std::vector<bool> present(static_cast<std::size_t>(staves), false);
    auto count = [&](const std::string& xpath) { return measure.selectNodes(xpath).length(); };
    if (staves == 1) {
      // An XPath union holds a node once even if both sides match it, so a count of two means two
      // separate notes or forwards.
      present[0] = count("note | forward") >= 2 ||
                   count("note[(pitch | unpitched | type | rest/display-step)] | forward") != 0;
      return present;
    }
    for (std::int32_t s = 1; s <= staves; ++s) {
      const std::string f = "[number(staff)=" + std::to_string(s) + "]";
      bool p = count("note" + f + " | forward" + f) >= 2 ||
               count("note[(pitch | unpitched | type | rest/display-step)]" + f + " | forward" + f) != 0;
      // The fallback runs for staff 1 when its own selections found nothing. The last selection
      // has no staff condition, so a forward on staff 3 also sets the first flag.
      if (s == 1 && !p)
        p = count("note[not(staff)] | forward[not(staff)]") >= 2 ||
            count("note[(pitch | unpitched | type | rest/display-step)] | forward") != 0;
      present[static_cast<std::size_t>(s - 1)] = p;
    }
    return present;
  };
  // XPath number() trims white space, reads "02" and "2.0" as 2, and takes the first of several
  // staff children, so 2 followed by 1 means staff 2. "1 2", "x" and the empty text become NaN,
  // which equals no staff, yet not(staff) is false for them too because the child is there.
  const char* staffs[] = {"",
                          "<staff>1</staff>",
                          "<staff>2</staff>",
                          "<staff> 3\n</staff>",
                          "<staff>02</staff>",
                          "<staff>2.0</staff>",
                          "<staff>1 2</staff>",
                          "<staff></staff>",
                          "<staff>2</staff><staff>1</staff>",
                          "<staff>x</staff>"};
  const char* bodies[] = {"<rest/>", "<pitch><step>C</step><octave>4</octave></pitch>", "<type>half</type>",
                          "<unpitched/>", "<chord/><rest/>",
                          "<rest><display-step>B</display-step><display-octave>4</display-octave></rest>"};
  // The fixed seed yields the same measures on each run, so a failure can be repeated.
  std::uint32_t seed = 5;
  auto next = [&seed](std::uint32_t n) {
    // Unsigned arithmetic wraps by definition. The upper half is used because the low bits of such
    // a generator repeat quickly.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    std::string notes;
    // Draws zero to three entries, so empty measures occur too.
    for (std::uint32_t i = next(4); i > 0; --i) {
      const char* staff = staffs[next(std::size(staffs))];
      if (next(4) == 0)
        notes += std::string("<forward><duration>4</duration>") + staff + "</forward>";
      else
        notes += std::string("<note>") + bodies[next(std::size(bodies))] + "<duration>4</duration>" + staff + "</note>";
      // Neither a backup nor an XML comment may affect the flags or the count of two.
      if (next(3) == 0) notes += "<backup><duration>4</duration></backup><!-- x -->";
    }
    for (std::int16_t staves = 1; staves <= 3; ++staves) {
      const dom::Node measure = xml.element("<measure number='1'><attributes/>" + notes + "</measure>");
      EXPECT_EQ(check(notes, staves), reference(measure, staves)) << staves << " staves: " << notes;
      ++compared;
    }
  }
  // 300 rounds times 3 staff counts, so a loop that compares less is noticed.
  EXPECT_EQ(compared, 900);
}

TEST_F(NotePresence, FlagsShorterThanTheStavesFail) {
  // One flag for two staves: staff 2 has no place in the vector, and the call must raise error 9
  // instead of writing past the end.
  std::vector<bool> one(1, false);
  EXPECT_OWN_ERROR(raisedBy([&] { CheckForNotes(xml.element("<measure/>"), 2, one); }), 0x800404F8);
  EXPECT_EQ(log, std::vector<std::string>{"CheckForNotes error 9: Subscript out of range"});
}

}  // namespace
}  // namespace trelmont
