// Clef cells and clef lists: the frame array and its size from the host's
// layer count, the clef list a cell derives (plain cell or list of
// entries), the handler of the list's properties, and the 16-bit start
// position of a list entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/services.hpp"
#include "record_test_util.hpp"
#include "records/answers.hpp"
#include "records/clefs.hpp"

namespace trelmont::test {
namespace {

using Args = std::vector<std::string>;

// The value only the newer form carries is kept and passed back, never shown.
template <class T>
concept ShowsExtra2004 = requires(T t) { t.Extra2004(); } || requires(T t) { t.Extra2004(0); };
static_assert(!ShowsExtra2004<Gfhold>);
static_assert(!ShowsExtra2004<Gfhold::Fields>);

class Clefs : public RecordTest {
 protected:
  // Entries of clef list `list`, in Inci order: clef and start position.
  void MakeList(std::int16_t list, const std::vector<std::pair<std::int16_t, std::int32_t>>& entries) {
    for (const auto& [clef, edu] : entries) {
      ClefElement e;
      e.Create(list, -1);
      e.Clef(clef);
      e.ClefEdu(edu);
      e.Save();
    }
  }
  // A cell of staff 1, measure 1.
  void MakeCell(std::int16_t clef, std::int16_t flag) {
    Gfhold cell;
    cell.Create(1, 1);
    cell.Clef(clef);
    cell.Flag(flag);
    cell.Save();
  }

  host::Services services{module};
};

TEST_F(Clefs, FrameSlotsAreFourUntilTheNewerFormSizesThemByTheHostsLayers) {
  Gfhold cell;
  EXPECT_EQ(cell.FinaleVersion(), 2000);
  cell.Frame(3, 44);
  cell.Frame(4, 55);
  cell.Frame(-1, 66);
  EXPECT_EQ(cell.Frame(3), 44);
  EXPECT_EQ(cell.Frame(4), 0);
  EXPECT_EQ(cell.Frame(-1), 0);
  cell.Create(1, 1);
  EXPECT_EQ(lastArgs("LoadGfhold"), (Args{"1", "1", "&0", "&0", "&0", "&0", "&0", "&44"}));

  // Four layers: the slots stay 0 to 3, the frames cross as one block.
  Gfhold four;
  four.FinaleVersion(2004);
  four.Frame(3, 9);
  four.Frame(4, 9);
  four.Load(1, 1);
  EXPECT_EQ(lastArgs("LoadGfhold2004"), (Args{"1", "1", "&0", "&0", "&0", "&0", "&[0,0,0,9]"}));
  EXPECT_EQ(module.callCount("LoadGfhold"), 1);

  // Eight layers: slots 0 to 7, the values of 0 to 3 kept, a block of eight.
  services.settings.MaxLayers = 8;
  Gfhold().Create(0, 0);
  Gfhold eight;
  eight.Frame(2, 12);
  eight.FinaleVersion(2004);
  EXPECT_EQ(eight.Frame(2), 12);
  eight.Frame(7, 17);
  EXPECT_EQ(eight.Frame(7), 17);
  eight.Save();
  EXPECT_EQ(lastArgs("SaveGfhold2004"), (Args{"0", "0", "0", "0", "0", "0", "&[0,0,12,0,0,0,0,17]"}));
  // Back below 2004 the array keeps its size; the older form passes slots 0 to 3.
  eight.FinaleVersion(2003);
  EXPECT_EQ(eight.Frame(7), 17);
  eight.Save();
  EXPECT_EQ(lastArgs("SaveGfhold"), (Args{"0", "0", "0", "0", "0", "0", "12", "0"}));
  EXPECT_TRUE(log.empty());
}

// A host that reports no layer: the array cannot be sized; the error comes
// through the version's handler with its own number, unlogged.
TEST_F(Clefs, ANewerFormWithoutLayersRaisesThroughWithoutALogLine) {
  services.settings.MaxLayers = 0;
  Gfhold cell;
  const rt::Error e = Raised([&] { cell.FinaleVersion(2004); });
  EXPECT_EQ(e.number(), rt::err::Subscript);
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(cell.Frame(3), 0);
  cell.Frame(3, 5);
  EXPECT_EQ(cell.Frame(3), 5);
}

TEST_F(Clefs, APlainCellHasOneClefAtTheStart) {
  MakeCell(3, 0);
  Gfhold cell;
  cell.Load(1, 1);
  EXPECT_EQ(cell.ClefMax(), 1);
  EXPECT_EQ(cell.Clefs(1), 3);
  EXPECT_EQ(cell.ClefEdus(1), 0);
  EXPECT_EQ(cell.Clefs(2), 0);
  EXPECT_EQ(cell.Clefs(0), 0);
  EXPECT_EQ(module.callCount("LoadClefElement"), 0);
}

TEST_F(Clefs, AListCellTakesTheEntriesInHostOrderUntilTheFirstAbsent) {
  MakeList(7, {{0, 0}, {3, 2048}, {1, 1024}});
  MakeCell(7, Gfhold::kClefList);
  module.resetCounts();
  Gfhold cell;
  cell.Load(1, 1);
  EXPECT_EQ(cell.ClefMax(), 3);
  // The position goes in as 0 whatever the previous entry held.
  EXPECT_EQ(lastArgs("LoadClefElement"), (Args{"7", "3", "&1", "&0", "&0", "&0"}));
  const std::vector<std::pair<std::int16_t, std::int32_t>> expected{{0, 0}, {3, 2048}, {1, 1024}};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(cell.Clefs(i), expected[i - 1].first) << i;
    EXPECT_EQ(cell.ClefEdus(i), expected[i - 1].second) << i;
  }
  EXPECT_EQ(cell.ClefEdus(4), 0);
  EXPECT_EQ(module.callCount("LoadClefElement"), 4);
  EXPECT_TRUE(log.empty());

  // The list stays as built until the object takes a record again.
  cell.Flag(0);
  cell.Clef(2);
  EXPECT_EQ(cell.ClefMax(), 3);
  cell.Load(1, 1);
  EXPECT_EQ(cell.ClefMax(), 3);
  EXPECT_EQ(module.callCount("LoadClefElement"), 8);
}

TEST_F(Clefs, AnEmptyListIsAskedForAgainAtEveryRead) {
  MakeCell(9, Gfhold::kClefList);
  module.resetCounts();
  Gfhold cell;
  cell.Load(1, 1);
  EXPECT_EQ(cell.ClefMax(), 0);
  EXPECT_EQ(cell.Clefs(1), 0);
  EXPECT_EQ(cell.ClefEdus(1), 0);
  EXPECT_EQ(module.callCount("LoadClefElement"), 3);
  EXPECT_TRUE(log.empty());
}

// Any failure but the end of the list reaches the caller as it was raised
// inside: numbered and logged once by the entry's own handler.
TEST_F(Clefs, AFailingEntryReachesTheCallerUnchanged) {
  MakeList(7, {{0, 0}, {3, 2048}});
  MakeCell(7, Gfhold::kClefList);
  module.resetCounts();
  module.raiseOnCall("LoadClefElement", 2);
  Gfhold cell;
  cell.Load(1, 1);
  ExpectOwn(Raised([&] { cell.ClefMax(); }), answers::Code(0x800403C4));
  EXPECT_EQ(log, std::vector<std::string>{"Finale LoadClefElement error 453: Host call failed"});
}

// The position crosses as 16 bits and reads back as 0 to 65535.
TEST_F(Clefs, ListEntryPositionsCrossAs16Bits) {
  struct Case {
    std::int32_t set;
    const char* sent;
    std::int32_t reloaded;
  } cases[] = {{0, "0", 0},           {32767, "32767", 32767}, {32768, "-32768", 32768}, {40000, "-25536", 40000},
               {65535, "-1", 65535},  {70000, "-1", 65535},    {-1, "-1", 65535},       {-40000, "-32768", 32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    ClefElement e;
    e.Create(3, -1);
    e.ClefEdu(c.set);
    e.Save();
    EXPECT_EQ(lastArgs("SaveClefElement")[3], c.sent);
    EXPECT_EQ(e.ClefEdu(), c.set);
    ClefElement again;
    again.Load(3, e.Inci());
    EXPECT_EQ(again.ClefEdu(), c.reloaded);
  }

  // A load that fails before the host writes the position reads 0.
  ClefElement e;
  e.Load(3, 3);
  EXPECT_EQ(e.ClefEdu(), 40000);
  module.failLoadAfterFields("LoadClefElement", 1);
  ExpectOwn(Raised([&] { e.Load(3, 3); }), answers::ClefElementAbsent);
  EXPECT_EQ(e.ClefEdu(), 0);
}

}  // namespace
}  // namespace trelmont::test
