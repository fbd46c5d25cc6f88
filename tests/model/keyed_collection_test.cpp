/*
 * Exercises the KeyedCollection template through small traits structs, each choosing one way to
 * key items and to treat duplicates. An item added is held by shared pointer and can be reached by
 * string key or by position from 1, in the order of adding. Lookups that find nothing answer null
 * and leave only the saved error state behind, while a failed Add or Remove logs a line and raises
 * the code of the class. The last test calls GuardWithWords directly, the handler form that adds
 * words to the logged line.
 */
#include "model/keyed_collection.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/model_fixture.hpp"

namespace trelmont {
namespace {

using test::ExpectOwn;
using test::Raised;

// The smallest item that can be keyed by number or by text; the text also tells two items of the
// same number apart.
struct Sample {
  std::int16_t Number = 0;
  std::string Text;
};
using SamplePtr = std::shared_ptr<Sample>;
SamplePtr Make(std::int16_t n, std::string text = {}) { return std::make_shared<Sample>(Sample{n, std::move(text)}); }

// Keyed by the item, with words that quote the item (as the expression
// catalogue's do).
struct ByItemTraits {
  // The first code is the one a failed Add raises and the fourth the one a failed Remove raises;
  // the order in this list decides which member reports which code.
  static constexpr model::CollectionInfo kInfo{.className = "Samples",
                                               .codes = {0x80040100, 0x80040101, 0x80040102, 0x80040103, 0x80040104}};
  static std::string Key(const Sample& s) { return std::to_string(s.Number); }
  // Gets the item that was refused, not the one already stored, so the log quotes the newcomer's
  // text.
  static std::string AddWords(const Sample& s, const std::string& key) {
    return " for sample " + key + ", \"" + s.Text + "\"";
  }
};
struct ByCallerTraits {
  // With FromCaller the key is the second argument of Add, so these traits need no Key function.
  static constexpr model::CollectionInfo kInfo{.className = "Tagged",
                                               .codes = {0x80040200, 0x80040201, 0x80040202, 0x80040203, 0x80040204},
                                               .keys = model::Keys::FromCaller};
  static std::string AddWords(const Sample&, const std::string& key) { return " for index " + key; }
};
struct UnkeyedTraits {
  // With Keys::None nothing is looked up by string and no two items can collide, so neither Key
  // nor AddWords is needed.
  static constexpr model::CollectionInfo kInfo{.className = "Events",
                                               .codes = {0x80040300, 0x80040301, 0x80040302, 0x80040303, 0x80040304},
                                               .keys = model::Keys::None};
};
struct FirstWinsTraits {
  // KeepFirst turns a repeated key into a silent no-op instead of the Add failure that the other
  // keyed traits give.
  static constexpr model::CollectionInfo kInfo{.className = "Lines",
                                               .codes = {0x80040500, 0x80040501, 0x80040502, 0x80040503, 0x80040504},
                                               .duplicates = model::Duplicates::KeepFirst};
  static std::string Key(const Sample& s) { return s.Text; }
};
using Samples = model::KeyedCollection<Sample, ByItemTraits>;
using Tagged = model::KeyedCollection<Sample, ByCallerTraits>;
using Events = model::KeyedCollection<Sample, UnkeyedTraits>;

class KeyedCollection : public test::ModelTest {};

std::vector<std::int16_t> Numbers(const std::vector<SamplePtr>& items) {
  std::vector<std::int16_t> out;
  for (const auto& s : items) out.push_back(s->Number);
  return out;
}

TEST_F(KeyedCollection, KeyAndPositionReachTheSameItemInAddedOrder) {
  Samples c;
  EXPECT_EQ(c.Count(), 0);
  const SamplePtr twelve = Make(12);
  c.Add(twelve);
  c.Add(Make(-3));
  c.Add(Make(7));
  EXPECT_EQ(c.Count(), 3);
  // The argument type picks the lookup: a string is a key and an integer a position, so "12" and 1
  // reach the same item here.
  EXPECT_EQ(c.Item("12"), twelve);
  EXPECT_EQ(c.Item(1), twelve);
  EXPECT_EQ(c.Item("-3")->Number, -3);
  EXPECT_EQ(Numbers(c.NewEnum()), (std::vector<std::int16_t>{12, -3, 7}));
  std::vector<std::int16_t> visited;
  for (const SamplePtr& s : c) visited.push_back(s->Number);
  EXPECT_EQ(visited, (std::vector<std::int16_t>{12, -3, 7}));

  // Removal closes the gap, so -3 moves from position 2 to position 1, and the key of the removed
  // item goes with it.
  c.Remove(1);
  EXPECT_EQ(c.Item(1)->Number, -3);
  EXPECT_EQ(c.Item("12"), nullptr);
  c.Remove("7");
  EXPECT_EQ(Numbers(c.NewEnum()), (std::vector<std::int16_t>{-3}));
  // The item lives on with its other holders.
  EXPECT_EQ(twelve->Number, 12);
  EXPECT_TRUE(log.empty());
}

TEST_F(KeyedCollection, AbsentKeysAndPositionsAnswerNoObjectSilently) {
  Samples c;
  c.Add(Make(1));
  c.Add(Make(2));
  struct Case {
    std::function<SamplePtr()> lookup;
    std::int32_t saved;
  };
  // An absent key saves error 5 and a position outside 1 to Count saves error 9. With two items,
  // 0, -1 and 3 are all outside.
  const std::vector<Case> cases = {
      {[&] { return c.Item("99"); }, 5}, {[&] { return c.Item(""); }, 5}, {[&] { return c.Item(0); }, 9},
      {[&] { return c.Item(-1); }, 9},   {[&] { return c.Item(3); }, 9},
  };
  for (const Case& k : cases) {
    // Cleared before each lookup, so that the number found afterwards must come from this lookup
    // and not from the case before.
    Errors().ErrNumber = 0;
    EXPECT_EQ(k.lookup(), nullptr);
    EXPECT_EQ(Errors().ErrNumber, k.saved);
    EXPECT_EQ(Errors().ErrSource, "KestrinRuntime");
    EXPECT_EQ(Errors().ErrDescription, rt::runtimeDescription(k.saved));
  }
  EXPECT_TRUE(log.empty());
  Samples empty;
  EXPECT_EQ(empty.Item(1), nullptr);
}

TEST_F(KeyedCollection, DuplicateKeyFailsWithTheWordsOfTheClassAndKeepsTheFirst) {
  Samples c;
  const SamplePtr first = Make(12, "pp");
  c.Add(first);
  // The failure is raised with the class's own code, while the runtime's number 457 for a
  // duplicate key survives only in the log line.
  ExpectOwn(Raised([&] { c.Add(Make(12, "ff")); }), 0x80040100);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Samples Add error 457 for sample 12, \"ff\": " + rt::runtimeDescription(457));
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.Item("12"), first);

  log.clear();
  // Remove raises one code for both causes; only the logged number tells an absent key (5) from a
  // position out of range (9). No item words are added, since there is no item to quote.
  ExpectOwn(Raised([&] { c.Remove("13"); }), 0x80040103);
  ExpectOwn(Raised([&] { c.Remove(2); }), 0x80040103);
  EXPECT_EQ(log, (std::vector<std::string>{"Samples Remove error 5: " + rt::runtimeDescription(5),
                                           "Samples Remove error 9: " + rt::runtimeDescription(9)}));
  EXPECT_EQ(c.Count(), 1);
}

TEST_F(KeyedCollection, CallerKeysAndUnkeyedLists) {
  Tagged t;
  t.Add(Make(1), "35");
  t.Add(Make(2), "snare");
  EXPECT_EQ(t.Item("snare")->Number, 2);
  // The third sample has a number of its own; the clash comes only from the key that the caller
  // passes.
  ExpectOwn(Raised([&] { t.Add(Make(3), "35"); }), 0x80040200);
  EXPECT_EQ(log, (std::vector<std::string>{"Tagged Add error 457 for index 35: " + rt::runtimeDescription(457)}));
  EXPECT_EQ(t.Item("nothing"), nullptr);

  Events e;
  const SamplePtr same = Make(4);
  e.Add(same);
  e.Add(same);  // no key: nothing to collide
  e.Add(Make(5));
  EXPECT_EQ(e.Count(), 3);
  EXPECT_EQ(Numbers(e.NewEnum()), (std::vector<std::int16_t>{4, 4, 5}));
  // An item numbered 4 is in the list, but without keys a string lookup finds nothing.
  EXPECT_EQ(e.Item("4"), nullptr);
  // Positions 1 and 2 hold the same object. Removing by position drops one entry and leaves the
  // other.
  e.Remove(2);
  EXPECT_EQ(Numbers(e.NewEnum()), (std::vector<std::int16_t>{4, 5}));
}

TEST_F(KeyedCollection, AClassThatKeepsTheFirstIgnoresALaterSameKey) {
  model::KeyedCollection<Sample, FirstWinsTraits> lines;
  lines.Add(Make(3, "dashes"));
  lines.Add(Make(8, "dashes"));
  lines.Add(Make(9, "wavy"));
  // Sample 8 is dropped although its number is new, because the key of this class is the text.
  // Sample 9 then takes position 2.
  EXPECT_EQ(Numbers(lines.NewEnum()), (std::vector<std::int16_t>{3, 9}));
  EXPECT_EQ(lines.Item("dashes")->Number, 3);
  EXPECT_TRUE(log.empty());
}

// A key that cannot be read: the plug-in's own failure passes unchanged,
// any other is the Add failure of the class.
struct ThrowingTraits {
  static constexpr model::CollectionInfo kInfo{.className = "Throwing",
                                               .codes = {0x80040400, 0x80040401, 0x80040402, 0x80040403, 0x80040404}};
  // Number 1 fails with the plug-in's own error and any other number with a runtime overflow,
  // which gives the test both paths.
  static std::string Key(const Sample& s) {
    if (s.Number == 1) Fail(test::Code(0x80040999), "own failure");
    rt::raiseRuntime(rt::err::Overflow);
  }
  static std::string AddWords(const Sample&, const std::string& key) { return " for [" + key + "]"; }
};

TEST_F(KeyedCollection, ErrorsWhileReadingTheKeyFollowTheHandler) {
  model::KeyedCollection<Sample, ThrowingTraits> c;
  ExpectOwn(Raised([&] { c.Add(Make(1)); }), 0x80040999);
  ExpectOwn(Raised([&] { c.Add(Make(2)); }), 0x80040400);
  // The brackets are empty because reading the key failed, so the words are formed with an empty
  // key. The plug-in's own failure has only the line that Fail wrote; Add puts none of its own
  // beside it.
  EXPECT_EQ(log,
            (std::vector<std::string>{"own failure", "Throwing Add error 6 for []: " + rt::runtimeDescription(6)}));
  EXPECT_EQ(c.Count(), 0);
}

// A guarded body that answers a value: the value passes, the plug-in's own
// error passes unchanged (not replaced by a value), a foreign one is logged
// with the words and raised as the member's code.
TEST_F(KeyedCollection, WordsHandlerOfABodyWithAValue) {
  const auto words = [] { return std::string(" for item 7"); };
  // The explicit return type makes the guard answer a number, so the bodies below that only throw
  // must still be declared as returning one.
  const auto guarded = [&](std::function<std::int32_t()> body) {
    return model::GuardWithWords("Things Find error ", test::Code(0x80040600), words, model::AddFailure::Logged,
                                 body);
  };
  EXPECT_EQ(guarded([] { return 42; }), 42);
  ExpectOwn(Raised([&] { guarded([]() -> std::int32_t { Fail(test::Code(0x80040999)); }); }), 0x80040999);
  ExpectOwn(Raised([&] { guarded([]() -> std::int32_t { rt::raiseRuntime(rt::err::Overflow); }); }), 0x80040600);
  // Only the foreign error leaves a line: the own failure was raised without a text and passes
  // through unlogged.
  EXPECT_EQ(log, (std::vector<std::string>{"Things Find error 6 for item 7: " + rt::runtimeDescription(6)}));

  // A shared pointer passes through the guard as a number does, here with the other way of
  // reporting a failure, which a body that succeeds does not touch.
  const SamplePtr item = model::GuardWithWords("Things Make error ", test::Code(0x80040601), words,
                                               model::AddFailure::InDescription, [] { return Make(3); });
  EXPECT_EQ(item->Number, 3);
}

}  // namespace
}  // namespace trelmont
