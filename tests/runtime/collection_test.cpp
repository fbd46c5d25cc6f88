/*
 * Checks an ordered container whose items are reached by a position counted from 1 or by an
 * optional text key. Failures are compared by error number through errorOf: 457 for a key already
 * in use, 5 for an unknown key, 9 for a position out of range.
 */
#include "runtime/collection.hpp"

#include <gtest/gtest.h>

#include "support/raises.hpp"

namespace {

using testing_support::errorOf;

TEST(Collection, KeysAreExactAndUnique) {
  rt::Collection<int> c;
  c.add("a", 1);
  c.add("A", 2);  // keys are case-sensitive
  c.add(3);       // no key
  EXPECT_EQ(c.count(), 3u);
  EXPECT_EQ(c.item("a"), 1);
  EXPECT_EQ(c.item("A"), 2);
  EXPECT_EQ(c.item(3), 3);
  EXPECT_EQ(errorOf([&] { c.add("a", 9); }), 457);
  EXPECT_EQ(c.count(), 3u);
  EXPECT_EQ(errorOf([&] { c.item("b"); }), 5);
  // With three items, 0 and 4 are the nearest positions outside.
  EXPECT_EQ(errorOf([&] { c.item(std::size_t{0}); }), 9);
  EXPECT_EQ(errorOf([&] { c.item(std::size_t{4}); }), 9);
  EXPECT_EQ(errorOf([&] { c.remove("zz"); }), 5);
}

TEST(Collection, RemoveKeepsOrderAndKeys) {
  rt::Collection<std::string> c;
  c.add("x", "first");
  c.add("y", "second");
  c.add("z", "third");
  c.remove("x");
  EXPECT_EQ(c.item(1), "second");
  EXPECT_EQ(c.item("z"), "third");
  EXPECT_FALSE(c.exists("x"));
  c.add("x", "again");
  std::vector<std::string> order;
  for (const auto& s : c) order.push_back(s);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "third", "again"}));
}

}  // namespace

namespace {

TEST(Collection, InsertBeforeMovesLaterItemsAndTheirKeys) {
  rt::Collection<int> c;
  c.add("a", 1);
  c.add("c", 3);
  c.insert(2, "b", 2);
  // Now 0, 1, 2, 3: "c" has gone from position 2 to 4.
  c.insert(1, "z", 0);
  std::vector<int> order;
  for (int v : c) order.push_back(v);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(c.item("c"), 3);
  c.remove("b");
  EXPECT_EQ(c.item("c"), 3);
  EXPECT_EQ(c.item(3), 3);
  EXPECT_EQ(errorOf([&] { c.insert(1, "a", 9); }), 457);
  // Three items are left, and insert refuses the position just past the last; only add appends.
  EXPECT_EQ(errorOf([&] { c.insert(4, "n", 9); }), 9);
  EXPECT_EQ(c.count(), 3u);
}

}  // namespace
