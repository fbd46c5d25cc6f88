/*
 * Checks MeasureItem's ID and the two ways into a MeasureItems list. AddSorted finds a place by
 * measure and position (Edu), working from the block of the latest measure, while Add appends at
 * the end and keeps that block up to date for a later AddSorted. Both key the item by its ID at
 * that moment and refuse an ID already present, but they report the refusal differently.
 */
#include "model/measure_items.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/model_fixture.hpp"

namespace trelmont {
namespace {

using test::ExpectOwn;
using test::Raised;

using ItemPtr = std::shared_ptr<MeasureItem>;

// Inci comes last with a default because it matters here only as a part of the ID.
ItemPtr Make(std::string type, std::int16_t cmper, std::int16_t measure, std::int32_t edu, std::int16_t inci = 0) {
  auto item = std::make_shared<MeasureItem>();
  item->ItemType(std::move(type));
  item->Cmper(cmper);
  item->Inci(inci);
  item->Measure(measure);
  item->Edu(edu);
  return item;
}

// "Cmper@Measure:Edu" of each item in list order.
std::string Order(const MeasureItems& list) {
  std::string out;
  for (const ItemPtr& item : list) {
    if (!out.empty()) out += " ";
    out += std::to_string(item->Cmper()) + "@" + std::to_string(item->Measure()) + ":" + std::to_string(item->Edu());
  }
  return out;
}

class MeasureItemsTest : public test::ModelTest {};

TEST_F(MeasureItemsTest, IdFollowsTheKeysButNotThePosition) {
  MeasureItem item;
  // Without an item type there is no ID at all, not a row of zeros.
  EXPECT_EQ(item.ID(), "");
  item.ItemType("Sx");
  EXPECT_EQ(item.ID(), "Sx,0,0,0");
  item.Cmper(3);
  item.Inci(-1);
  item.Measure(12);
  EXPECT_EQ(item.ID(), "Sx,3,-1,12");
  item.Edu(480);
  EXPECT_EQ(item.ID(), "Sx,3,-1,12");

  // Changing the measure after insertion changes ID, not the list's key.
  MeasureItems list;
  auto stored = Make("mt", 1, 2, 0);
  list.AddSorted(stored);
  // The list stores the key as text when the item is added, so the old ID still finds the item and
  // the new one does not.
  stored->Measure(5);
  EXPECT_EQ(stored->ID(), "mt,1,0,5");
  EXPECT_EQ(list.Item("mt,1,0,2"), stored);
  EXPECT_EQ(list.Item("mt,1,0,5"), nullptr);
}

TEST_F(MeasureItemsTest, AddSortedOrdersByMeasureThenPosition) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int16_t, std::int32_t>> added;  // measure, EDU; Cmper is the arrival number
    const char* order;
  };
  // Only the current block is sorted by position. In the third case measure 3 is current when item
  // 5 of measure 1 arrives; it goes directly in front of that block, and so after item 4 of
  // measure 2. Full order by measure therefore needs measures that arrive in order.
  const std::vector<Case> cases = {
      {"one measure, equal positions keep arrival order",
       {{1, 480}, {1, 0}, {1, 960}, {1, 480}},
       "2@1:0 1@1:480 4@1:480 3@1:960"},
      {"later measures start new blocks", {{1, 0}, {2, 512}, {2, 0}, {3, 100}}, "1@1:0 3@2:0 2@2:512 4@3:100"},
      {"earlier measures go in front of the current block",
       {{1, 0}, {3, 0}, {3, 900}, {2, 50}, {1, 10}, {3, 400}},
       "1@1:0 4@2:50 5@1:10 2@3:0 6@3:400 3@3:900"},
      {"below the lowest position of the block",
       {{4, 300}, {4, 200}, {4, 100}, {4, 250}},
       "3@4:100 2@4:200 4@4:250 1@4:300"},
      {"measure 0 and negative positions", {{0, 0}, {0, -5}, {0, 7}}, "2@0:-5 1@0:0 3@0:7"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MeasureItems list;
    std::int16_t n = 0;
    // The arrival number goes into Cmper, which keeps the IDs apart and shows in the result where
    // each item went.
    for (auto [measure, edu] : k.added) list.AddSorted(Make("DY", ++n, measure, edu));
    EXPECT_EQ(Order(list), k.order);
    EXPECT_EQ(list.Count(), n);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(MeasureItemsTest, SameIdIsRejectedWithItsMeasureInTheLog) {
  MeasureItems list;
  list.AddSorted(Make("Sx", 3, 12, 0));
  // Position 960 instead of 0 makes no difference, since Edu is not part of the ID.
  ExpectOwn(Raised([&] { list.AddSorted(Make("Sx", 3, 12, 960)); }), 0x800404A4);
  EXPECT_EQ(log,
            (std::vector<std::string>{"MeasureItems AddSorted error 457 for MeasureItem Sx,3,0,12 in measure 12: " +
                                      rt::runtimeDescription(457)}));
  EXPECT_EQ(Order(list), "3@12:0");
}

TEST_F(MeasureItemsTest, AddAppendsAndPutsItsFailureIntoTheDescription) {
  MeasureItems list;
  list.Add(Make("RU", 1, 2, 100));
  list.Add(Make("RU", 2, 2, 300));
  // The cache follows Add: a same-measure item below the lowest goes in front.
  list.AddSorted(Make("RU", 3, 2, 50));
  list.AddSorted(Make("RU", 4, 2, 200));
  // Item 3 at 50 lies below the block's lowest position, 100, and goes in front; item 4 at 200
  // goes between the two appended items.
  EXPECT_EQ(Order(list), "3@2:50 1@2:100 4@2:200 2@2:300");

  // Unlike AddSorted, Add carries the words in the raised description and logs nothing, so a
  // caller that drops the error loses them.
  const rt::Error e = Raised([&] { list.Add(Make("RU", 1, 2, 0)); });
  EXPECT_EQ(e.number(), test::Code(0x8004049F));
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(e.description(), "MeasureItems Add error 457 for MeasureItem RU,1,0,2: " + rt::runtimeDescription(457));
  EXPECT_TRUE(log.empty());
  // Four items are stored, so the refused one has left no entry at position 5.
  EXPECT_EQ(list.Item(5), nullptr);
  EXPECT_EQ(list.Item(1)->Cmper(), 3);
}

}  // namespace
}  // namespace trelmont
