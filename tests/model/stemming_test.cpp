// The stem rules over frames of the host stand-in: beam groups with fixed
// stems, grace and second-voice entries, a layer's entries in turn as the
// export writes them, a clef change inside the measure, the host's layout
// answering and failing, and placements.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/frames.hpp"
#include "model/stemming.hpp"
#include "model/xml_percussion.hpp"
#include "model_fixture.hpp"
#include "records/clefs.hpp"
#include "records/frames.hpp"

namespace trelmont::test {
namespace {

constexpr std::int32_t kNote = host::kEfNote;
constexpr std::int32_t kFixed = host::kEfStemFixed;
constexpr std::int32_t kUp = host::kEfStemUp;
constexpr std::int32_t kGrace = host::kEfGrace;
constexpr std::int32_t kSecondVoice = 0x10000000;
constexpr std::int32_t kBeamStart = 0x00000800;
constexpr std::int32_t kDouble = 0x00000004;

// Notes count diatonic steps from C4 (the part's tonic): 0 C4, 2 E4, 6 B4, 11 G5.
struct E {
  std::int16_t dura = 512;
  std::int32_t ef = kNote;
  std::vector<std::int16_t> tcds = {11};
};

class StemTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    doc.adopt(host::newDocument({.measures = 2, .staves = 1}));
    part.Tonic = "C";
  }

  // Writes the entries as layer 0 of staff 1, measure 1, and loads the frame.
  void Frame(const std::vector<E>& entries) {
    if (frame.Handle() != 0) frame.Free();
    doc.adopt(host::newDocument({.measures = 2, .staves = 1}));
    Tgf t;
    t.Load(0, 1, 1, 0, false);
    for (const E& s : entries) {
      t.InsertEntry(t.NumEntries(), 1);
      const auto e = t.Entries(t.NumEntries());
      e->Dura(s.dura);
      e->Ef(s.ef);
      e->NumNotes(static_cast<std::int16_t>(s.tcds.size()));
      for (std::size_t i = 0; i < s.tcds.size(); ++i) e->Notes(static_cast<std::int16_t>(i + 1))->Tcd(s.tcds[i]);
    }
    t.Save();
    t.Free();
    frame.Load(0, 1, 1, 0, false);
    holder.Load(1, 1);
  }
  void TearDown() override {
    if (frame.Handle() != 0) frame.Free();
    ModelTest::TearDown();
  }

  std::string Default(std::int16_t index, bool respect, std::int16_t& counter) {
    return stems.DefaultStem(frame, index, holder, part, respect, counter);
  }

  Stemming stems;
  StemPart part;
  Tgf frame;
  Gfhold holder;
};

TEST_F(StemTest, PlacementsAndStaffPositions) {
  struct P {
    std::int16_t mode;
    bool flip;
    const char* stem;
    const char* placement;
  };
  for (const P& c : std::vector<P>{{0, false, "up", "below"},
                                   {0, true, "up", "above"},
                                   {0, false, "down", "above"},
                                   {1, false, "up", "above"},
                                   {1, false, "down", "below"},
                                   {1, true, "down", "above"},
                                   {2, false, "", "above"},
                                   {2, true, "", "below"},
                                   {3, false, "up", "below"},
                                   {0, false, "", ""},
                                   {0, false, "Up", ""},
                                   {5, false, "up", ""}})
    EXPECT_EQ(stems.ConvertPlacement(c.mode, c.flip, c.stem), c.placement) << c.mode << c.flip << c.stem;
  PlacementSide& side = stems;  // as articulation placement asks it
  EXPECT_EQ(side.ConvertPlacement(1, true, "up"), "below");

  EXPECT_EQ(stems.ForXml("B", 4, 0), 0);
  EXPECT_EQ(stems.ForXml("C", 5, 0), 1);
  EXPECT_EQ(stems.ForXml("D", 5, 0), 2);
  EXPECT_EQ(stems.ForXml("A", 3, 3), 4);
  EXPECT_EQ(stems.ForXml("C", 3, 3), -1);
  EXPECT_EQ(stems.ForXml("D", 4, 99), -5);  // an unknown clef counts as the G clef
  EXPECT_EQ(stems.ForXml("C", 4, 16), -6);
  EXPECT_EQ(stems.ForXml("C", 4, 1), 0);  // alto clef
  part.Tonic = "G";
  part.Octave = 3;
  EXPECT_EQ(stems.ForFinale(2, 3, part), 5);  // G3 + 2 = B3, five above D3 on the F clef
}

// A lone entry of a whole note or more: the notes farthest from the middle
// line decide, not how many notes there are.
TEST_F(StemTest, LoneEntriesFollowTheExtremeNotes) {
  struct C {
    std::vector<std::int16_t> tcds;
    const char* direction;
  };
  for (const C& c : std::vector<C>{{{2, 11}, "down"},  // E4 and G5: 4 below, 5 above
                                   {{1, 11}, "down"},  // D4 and G5: a tie
                                   {{0}, "up"},
                                   {{6}, "down"},        // on the middle line
                                   {{0, 1, 2, 13}, "down"},  // three low notes, one far above
                                   {{}, "down"}}) {
    Frame({{.dura = 4096, .tcds = c.tcds}});
    std::string kind, direction;
    bool beamed = true;
    stems.GetEntryStem(frame, 1, holder, part, "", "", kind, direction, beamed);
    EXPECT_EQ(kind, "");
    EXPECT_EQ(direction, c.direction) << ::testing::PrintToString(c.tcds);
    EXPECT_FALSE(beamed);
  }
  // A transposing part places the written notes.
  part.TransposeChromatic = true;
  part.TransposeChromaticInterval = 10;
  Frame({{.dura = 4096, .tcds = {0}}});
  std::string kind, direction;
  bool beamed = false;
  stems.GetEntryStem(frame, 1, holder, part, "", "", kind, direction, beamed);
  EXPECT_EQ(direction, "down");
}

TEST_F(StemTest, BeamGroups) {
  const E low{.tcds = {0}};  // C4: up by its notes
  struct C {
    const char* what;
    std::vector<E> entries;
    std::int16_t start;
    bool respect;
    const char* direction;
    std::int16_t counter;
  };
  const std::vector<C> cases = {
      {"fixed up-stem in the middle", {E{}, {.ef = kNote | kFixed | kUp}, E{}}, 1, true, "up", 3},
      {"fixed stems not respected", {E{}, {.ef = kNote | kFixed | kUp}, E{}}, 1, false, "down", 3},
      {"the first fixed stem wins", {{.ef = kNote | kFixed}, {.ef = kNote | kFixed | kUp}}, 1, true, "down", 2},
      {"a new beam at the second entry", {low, {.ef = kNote | kBeamStart}, E{}}, 1, false, "up", 1},
      {"a quarter ends the group", {low, low, {.dura = 1024}, low}, 1, false, "up", 2},
      {"a walk from a quarter goes on into eighths", {{.dura = 1024, .tcds = {6}}, low, low}, 1, false, "up", 3},
      {"a second-voice quarter is passed over",
       {low, {.dura = 1024, .ef = kNote | kSecondVoice, .tcds = {20}}, low},
       1,
       false,
       "up",
       2},
      {"a short rest is passed over", {low, {.ef = 0, .tcds = {}}, low}, 1, false, "up", 2},
      {"a grace note first counts nothing", {{.ef = kNote | kGrace, .tcds = {0}}, low}, 1, false, "down", 0},
      {"grace notes inside a group are passed over", {E{}, {.ef = kNote | kGrace, .tcds = {-10}}, E{}}, 1, false,
       "down", 2},
      {"a group that starts later", {{.dura = 1024}, low, low}, 2, false, "up", 2},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.what);
    Frame(c.entries);
    std::int16_t counter = -1;
    EXPECT_EQ(Default(c.start, c.respect, counter), c.direction);
    EXPECT_EQ(counter, c.counter);
  }
}

TEST_F(StemTest, EntryStems) {
  struct C {
    const char* what;
    std::vector<E> entries;
    std::int16_t index;
    const char* group;
    const char* layer;
    const char* kind;
    const char* direction;
    bool beamed;
  };
  const E low{.tcds = {0}};
  const std::vector<C> cases = {
      {"a rest", {{.ef = 0, .tcds = {}}}, 1, "up", "up", "", "", false},
      {"beamed eighths", {low, low}, 1, "", "", "up", "up", true},
      {"a lone eighth", {low, {.dura = 1024}}, 1, "", "", "up", "up", false},
      {"double stem down", {{.ef = kNote | kDouble}, E{}}, 1, "up", "", "double", "down", false},
      {"fixed up turned down", {{.ef = kNote | kFixed | kUp | 0x10}, low}, 1, "", "", "down", "down", true},
      {"the group's direction", {low, low}, 2, "down", "", "down", "down", false},
      {"the group's direction turned", {low, {.ef = kNote | 0x8, .tcds = {0}}}, 2, "down", "", "up", "up", false},
      {"a grace note keeps its fixed direction", {{.ef = kNote | kGrace | kUp}}, 1, "", "", "up", "up", false},
      {"second voice", {{.dura = 1024, .ef = kNote | kSecondVoice}}, 1, "", "", "down", "down", false},
      {"a new beam", {{.ef = kNote | kBeamStart}}, 1, "", "", "down", "down", true},
      {"a new beam in a layer that fixes its stems", {{.ef = kNote | kBeamStart}}, 1, "", "up", "up", "up", true},
      {"a new beam shown across staves", {{.ef = kNote | kBeamStart | 0x40}}, 1, "", "up", "down", "down", true},
      {"the layer's direction", {{.dura = 1024}}, 1, "", "up", "up", "up", false},
      {"cross-staff with a layer direction", {{.dura = 512, .ef = kNote | 0x40, .tcds = {0}}}, 1, "", "down", "up",
       "up", false},
      {"a quarter by its notes", {{.dura = 1024, .tcds = {0}}}, 1, "", "", "up", "up", false},
      // Inside a group: what the rest of the group decides, from the entry on.
      {"cross-staff inside a group: the rest of the group",
       {E{}, {.ef = kNote | 0x40, .tcds = {0}}, low}, 2, "down", "", "up", "up", true},
      {"a fixed stem with a note after it is beamed", {low, {.ef = kNote | kFixed}, low}, 2, "up", "", "down", "down",
       true},
      {"a fixed stem ending the group is not", {low, {.ef = kNote | kFixed}}, 2, "up", "", "down", "down", false},
      {"the other voice's notes beam no fixed stem",
       {{.ef = kNote | kFixed | kUp}, {.ef = kNote | kSecondVoice}, {.ef = kNote | kSecondVoice}}, 1, "", "", "up",
       "up", false},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.what);
    Frame(c.entries);
    std::string kind = "x", direction = "x";
    bool beamed = !c.beamed;
    stems.GetEntryStem(frame, c.index, holder, part, c.group, c.layer, kind, direction, beamed);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(direction, c.direction);
    EXPECT_EQ(beamed, c.beamed);
  }
}

// Entry after entry through a layer, as the export writes it: the stem
// text and direction of each entry ("text/direction"), with the stems the
// beam groups of its voices keep.
TEST_F(StemTest, EntryStemsThroughALayer) {
  constexpr std::int32_t kCross = 0x40;
  const E low{.tcds = {0}};  // C4: up by its notes
  const E high{};            // G5: down by its notes
  auto with = [](E e, std::int32_t ef) {
    e.ef = ef;
    return e;
  };
  struct C {
    const char* what;
    std::vector<E> entries;
    const char* layer;
    const char* forced;
    const char* stems;
  };
  const std::vector<C> cases = {
      {"a group follows its first entry's layer direction",
       {with(high, kNote | kBeamStart), high, high}, "up", "", "up/up up/up up/up"},
      {"a group shown across staves follows its notes, not the layer",
       {with(low, kNote | kBeamStart | kCross), with(low, kNote | kCross)}, "down", "", "up/up up/up"},
      {"a fixed stem across staves keeps its direction",
       {with(low, kNote | kBeamStart | kCross | kFixed), with(low, kNote | kCross | kFixed)}, "down", "",
       "down/down down/down"},
      {"a fixed stem inside a group passes it on",
       {with(high, kNote | kBeamStart), with(high, kNote | kFixed), high}, "up", "", "up/up down/down down/down"},
      {"a group a rest begins takes its notes' direction", {{.ef = kBeamStart, .tcds = {}}, low, low}, "down", "",
       "/ up/up up/up"},
      {"a grace note takes the group's stem",
       {with(high, kNote | kBeamStart | kFixed), high, with(low, kNote | kGrace | kUp)}, "up", "",
       "down/down down/down down/down"},
      {"a half note ends its voice's group stem",
       {with(high, kNote | kBeamStart | kFixed | kUp), {.dura = 2048}, high}, "", "", "up/up down/down down/down"},
      {"a whole note shows no stem and takes its notes' direction", {{.dura = 4096, .tcds = {0}}}, "down", "", "/up"},
      {"a forced stem is written, and the group keeps it", {with(low, kNote | kBeamStart), low}, "", "down",
       "down/up down/down"},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.what);
    Frame(c.entries);
    GroupStems groups;
    std::string written;
    for (std::int16_t e = 1; e <= frame.NumEntries(); ++e) {
      std::string text = "x", direction = "x";
      stems.EntryStem(frame, e, holder, part, c.layer, c.forced, groups, text, direction);
      written += (e > 1 ? " " : "") + text + "/" + direction;
    }
    EXPECT_EQ(written, c.stems);
  }
}

TEST_F(StemTest, TheHostsLayoutAnsweringAndFailing) {
  Frame({{.tcds = {11}}, {.tcds = {11}}});  // down by the notes
  const std::int32_t entnum = frame.Entries(1)->Entnum();
  host::EntryMetricsData up;
  up.HeadRectTop = 100;
  up.HeadRectBottom = 60;
  up.StemRectTop = 100;
  up.StemRectBottom = 100;  // the stem reaches above the heads
  services.metrics().entryFixtures[{1, 1, entnum}] = up;

  stems.UseMetrics(true);
  std::string kind, direction;
  bool beamed = false;
  stems.GetEntryStem(frame, 1, holder, part, "", "", kind, direction, beamed);
  EXPECT_EQ(kind, "up");
  EXPECT_EQ(direction, "up");
  EXPECT_TRUE(beamed);

  // No layout for the entry: the default rules decide.
  services.metrics().entryFixtures[{1, 1, entnum}] = std::nullopt;
  stems.GetEntryStem(frame, 1, holder, part, "", "", kind, direction, beamed);
  EXPECT_EQ(kind, "down");
  EXPECT_EQ(direction, "down");

  // A host that fails the call: the metrics' own error passes unchanged.
  module.raiseOnCall("FxGetEntryMetrics", 0);
  const rt::Error e = Raised([&] { stems.GetEntryStem(frame, 1, holder, part, "", "", kind, direction, beamed); });
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(services.metrics().LiveHandles(), 0u);

  // Without metrics the layout is never asked for.
  stems.UseMetrics(false);
  const int asked = module.callCount("FxGetEntryMetrics");
  EXPECT_NO_THROW(stems.GetEntryStem(frame, 1, holder, part, "", "", kind, direction, beamed));
  EXPECT_EQ(module.callCount("FxGetEntryMetrics"), asked);
}

TEST_F(StemTest, AClefChangeInsideTheMeasure) {
  // Four eighths of C4: two under the G clef (6 below the middle line), two
  // after a change to the F clef at EDU 1024 (6 above): a tie, so down.
  Frame({{.tcds = {0}}, {.tcds = {0}}, {.tcds = {0}}, {.tcds = {0}}});
  Add("ClefElement 7 0 Clef=0\nClefElement 7 1 Clef=3 ClefEdu=1024\n");
  holder.Clef(7);
  holder.Flag(static_cast<std::int16_t>(holder.Flag() | Gfhold::kClefList));
  holder.Save();
  holder.Load(1, 1);

  std::int16_t counter = 0;
  part.ClefChange = false;  // the part's clef alone: all four below
  EXPECT_EQ(Default(1, false, counter), "up");
  part.ClefChange = true;
  EXPECT_EQ(Default(1, false, counter), "down");
  EXPECT_EQ(counter, 4);
  EXPECT_EQ(Default(3, false, counter), "down");  // starts under the F clef
  EXPECT_TRUE(log.empty());

  // No clef of the list starts by the first entry.
  Add("ClefElement 7 0 Clef=0 ClefEdu=256\n");
  holder.Load(1, 1);
  ExpectOwn(Raised([&] { Default(1, false, counter); }), 0x80040525);
  EXPECT_EQ(log, std::vector<std::string>{"Could not find clef while computing beam stems for inst 1, measure 1"});
}

// A key without a tonic counts the notes from C, as a key in C: the stems
// follow the middle line of the clef.
TEST_F(StemTest, WithoutATonicNotesCountFromC) {
  for (const std::string tonic : {"", "C"}) {
    SCOPED_TRACE("tonic \"" + tonic + "\"");
    part.Tonic = tonic;
    for (const auto& [tcds, expected] : std::vector<std::pair<std::vector<std::int16_t>, std::string>>{
             {{0}, "up"}, {{11}, "down"}, {{2, 11}, "down"}}) {
      Frame({{.dura = 4096, .tcds = tcds}});
      std::string kind, direction;
      bool beamed = false;
      stems.GetEntryStem(frame, 1, holder, part, "", "", kind, direction, beamed);
      EXPECT_EQ(direction, expected);
      Frame({E{.tcds = tcds}, E{.tcds = tcds}});
      std::int16_t counter = 0;
      EXPECT_EQ(Default(1, true, counter), expected);
      EXPECT_EQ(counter, 2);
    }
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(StemTest, PercussionNotesStandWhereTheirInstrumentShowsThem) {
  XmlPercussions map;
  part.PercussionStaff = true;
  part.Percussion = &map;
  part.StaffStepPitch = "C";
  part.StaffStepOctave = 4;
  Frame({{.dura = 4096, .tcds = {11}}});  // G5 plays key 79, looked up as "80"
  auto stem = [&] {
    std::string kind, direction;
    bool beamed = false;
    stems.GetEntryStem(frame, 1, holder, part, "", "", kind, direction, beamed);
    return direction;
  };
  EXPECT_EQ(stem(), "down");  // no instrument: by its Tcd from C4
  auto p = std::make_shared<XmlPercussion>();
  p->StaffStep(-2);  // shown two steps below the reference position: A3
  map.Add(p, "80");
  EXPECT_EQ(stem(), "down");  // not active
  p->Active(true);
  EXPECT_EQ(stem(), "up");
  // Tcd 6 from C4 on a percussion clef stands on the middle line.
  EXPECT_EQ(stems.ForXml("B", 4, 4), 0);
}

}  // namespace
}  // namespace trelmont::test
