// Repeat bars, endings and text repeats: each failure site, every field in
// its place, and the pass list that the ending and the text-repeat style
// carry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "record_engines.hpp"
#include "records/answers.hpp"
#include "records/repeats.hpp"

namespace trelmont::test {
namespace {

using Args = std::vector<std::string>;
using engines::ClassSites;
using engines::Make;
using engines::Site;
using engines::Usual;

class RepeatSites : public engines::RecordEngines {};

TEST_F(RepeatSites, EverySiteRaisesItsCodeWithItsLogLineOrNone) {
  ClassSites ending = Usual("EndingRepeat", Make<EndingRepeat>(), "7",
                            {0x8004032F, 0x80040330, 0x80040331, 0x80040332, 0x80040292, 0x80040293, 0x80040294});
  ending.createFailed.reset();  // its own test below
  CheckAll({
      Usual("BackwardRepeat", Make<BackwardRepeat>(), "7",
            {0x8004033E, 0x8004033F, 0x80040340, 0x80040341, 0x8004028F, 0x80040290, 0x80040291}),
      ending,
      Usual("EndingRepeatText", Make<EndingRepeatText>(), "7",
            {0x80040333, 0x80040334, 0x80040335, 0x80040336, 0x80040295, 0x80040296, 0x80040297}),
      Usual("TextRepeat", Make<TextRepeat>(), "7, 3",
            {0x800403A2, 0x800403A3, 0x800403A4, 0x800403A5, 0x80040298, 0x80040299, 0x8004029A}),
      Usual("TextRepeatStyle", Make<TextRepeatStyle>(), "7",
            {0x800403A6, 0x800403A7, 0x800403A9, 0x800403AB, 0x8004029B, 0x8004029C, 0x8004029D}),
      Usual("TextRepeatStyleText", Make<TextRepeatStyleText>(), "7",
            {0x800403AC, 0x800403AD, 0x800403AE, 0x800403AF, 0x8004029E, 0x8004029F, 0x800402A0}),
      Usual("RepeatEnclosure", Make<RepeatEnclosure>(), "7",
            {0x800405E1, 0x800405E2, 0x800405E3, 0x800405E4, 0x800405E5, 0x800405E6, 0x800405E7}),
  });
}

// A refused create of an ending logs nothing: its text is the description.
TEST_F(RepeatSites, RefusedEndingCreateCarriesItsTextAsDescription) {
  module.failCall("CreateEndingRepeat");
  EndingRepeat e;
  const rt::Error raised = Raised([&] { e.Create(12, 0); });
  EXPECT_EQ(raised.number(), static_cast<std::int32_t>(0x8004032F));
  EXPECT_EQ(raised.source(), "RarureRodoDi");
  EXPECT_EQ(raised.description(), "Finale create of EndingRepeat 12 failed");
  EXPECT_TRUE(log.empty());

  module.failCall("CreateBackwardRepeat");
  BackwardRepeat b;
  ExpectOwn(Raised([&] { b.Create(12, -1); }), static_cast<std::int32_t>(0x8004033E));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale create of BackwardRepeat 12 failed"}));
}

class Repeats : public engines::RecordEngines {
 protected:
  // An ending in `measure` with these passes, straight into the document.
  void PutEnding(std::int16_t measure, const std::vector<std::int16_t>& passes) {
    const host::KindSpec& kind = *host::findKind("EndingRepeat");
    host::Record r = doc.blank(kind);
    r.nums[kind.field("NumTotalPasses")->slot] = static_cast<std::int32_t>(passes.size());
    r.nums[kind.field("Nextend")->slot] = measure + 1;
    r.lists[0] = passes;
    doc.put(kind, host::Key{{measure, 0, 0}}, r);
  }
  static std::vector<std::int16_t> Passes(const EndingRepeat& e, int upTo) {
    std::vector<std::int16_t> out;
    for (int i = 0; i <= upTo; ++i) out.push_back(e.MultiTotalPasses(i));
    return out;
  }
};

TEST_F(Repeats, EveryFieldCrossesInItsPlaceAndComesBack) {
  RoundTrip<BackwardRepeat>("BackwardRepeat", std::int16_t{5}, std::int16_t{0});
  RoundTrip<EndingRepeat>("EndingRepeat", std::int16_t{5}, std::int16_t{0});
  RoundTrip<EndingRepeatText>("EndingRepeatText", std::int16_t{5}, std::int16_t{0});
  RoundTrip<TextRepeat>("TextRepeat", std::int16_t{5}, std::int16_t{0});
  RoundTrip<TextRepeatStyle>("TextRepeatStyle", std::int16_t{5}, std::int16_t{0});
  RoundTrip<TextRepeatStyleText>("TextRepeatStyleText", std::int16_t{5}, std::int16_t{0});
  RoundTrip<RepeatEnclosure>("RepeatEnclosure", std::int16_t{5}, std::int16_t{0});
}

// The list's bound is NumTotalPasses, not the list's size; a smaller count
// keeps the elements past it until a let of the count resizes.
TEST_F(Repeats, PassListFollowsItsCount) {
  EndingRepeat e;
  EXPECT_EQ(e.NumTotalPasses(), 0);
  e.MultiTotalPasses(1, 5);
  EXPECT_EQ(e.MultiTotalPasses(1), 0);

  e.NumTotalPasses(3);
  for (int i = 1; i <= 3; ++i) e.MultiTotalPasses(i, static_cast<std::int16_t>(i * 10));
  e.MultiTotalPasses(4, 99);
  e.MultiTotalPasses(0, 99);
  EXPECT_EQ(Passes(e, 4), (std::vector<std::int16_t>{0, 10, 20, 30, 0}));

  e.NumTotalPasses(2);
  EXPECT_EQ(Passes(e, 3), (std::vector<std::int16_t>{0, 10, 20, 0}));
  e.NumTotalPasses(3);
  EXPECT_EQ(Passes(e, 3), (std::vector<std::int16_t>{0, 10, 20, 0}));

  // A count of 0 hides the list without dropping it; Save passes both.
  e.MultiTotalPasses(3, 30);
  e.NumTotalPasses(0);
  e.MultiTotalPasses(1, 77);
  EXPECT_EQ(Passes(e, 3), (std::vector<std::int16_t>{0, 0, 0, 0}));
  PutEnding(4, {1});
  EndingRepeat saved;
  saved.Load(4, 0);
  saved.NumTotalPasses(3);
  saved.MultiTotalPasses(2, 20);
  saved.MultiTotalPasses(3, 30);
  saved.NumTotalPasses(0);
  saved.Save();
  const Args args = lastArgs("SaveEndingRepeat");
  EXPECT_EQ(Args(args.end() - 2, args.end()), (Args{"0", "&[1,20,30]"}));
  saved.NumTotalPasses(3);
  EXPECT_EQ(Passes(saved, 3), (std::vector<std::int16_t>{0, 1, 20, 30}));
  EXPECT_TRUE(log.empty());
}

TEST_F(Repeats, LoadReadsALongerListWithTheArrayFunction) {
  PutEnding(3, {1});
  PutEnding(5, {1, 2, 4, 6});
  EndingRepeat e;
  e.Load(5, 0);
  EXPECT_EQ(module.callCount("LoadEndingRepeatArray"), 1);
  // The list is made afresh for the array function to fill.
  EXPECT_EQ(lastArgs("LoadEndingRepeatArray"), (Args{"5", "0", "&[0,0,0,0]"}));
  EXPECT_EQ(Passes(e, 4), (std::vector<std::int16_t>{0, 1, 2, 4, 6}));
  EXPECT_EQ(e.Nextend(), 6);

  e.Load(3, 0);
  EXPECT_EQ(module.callCount("LoadEndingRepeatArray"), 1);
  EXPECT_EQ(Passes(e, 2), (std::vector<std::int16_t>{0, 1, 0}));
  // The longer list is still held: a let of the count brings it back.
  e.NumTotalPasses(4);
  EXPECT_EQ(Passes(e, 4), (std::vector<std::int16_t>{0, 1, 2, 4, 6}));

  e.NumTotalPasses(2);
  e.MultiTotalPasses(2, 3);
  e.Save();
  EndingRepeat again;
  again.Load(3, 0);
  EXPECT_EQ(Passes(again, 2), (std::vector<std::int16_t>{0, 1, 3}));
  EXPECT_TRUE(log.empty());
}

TEST_F(Repeats, FailedArrayLoadsAreLoggedWithTheFirstKey) {
  PutEnding(7, {2, 3, 5});
  module.failCall("LoadEndingRepeatArray");
  EndingRepeat e;
  ExpectOwn(Raised([&] { e.Load(7, 0); }), static_cast<std::int32_t>(0x80040338));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale load of EndingRepeat array 7 failed"}));
  // The record's fields and the resized list stay.
  EXPECT_EQ(e.NumTotalPasses(), 3);
  EXPECT_EQ(Passes(e, 3), (std::vector<std::int16_t>{0, 0, 0, 0}));
  EXPECT_EQ(e.Nextend(), 8);

  // In Create: a new record of several passes (the host's load stands in for
  // one that reports them).
  log.clear();
  module.clearFaults();
  module.define("LoadEndingRepeat", *module.signature("LoadEndingRepeat"), [](std::span<host::Arg> a) {
    *std::get<std::int16_t*>(a[12]) = 2;
    std::get<std::span<std::int16_t>>(a[13])[0] = 4;
    return std::int32_t{1};
  });
  module.failCall("LoadEndingRepeatArray");
  EndingRepeat made;
  ExpectOwn(Raised([&] { made.Create(12, 0); }), static_cast<std::int32_t>(0x80040337));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale load of new EndingRepeat array 12 failed"}));
  EXPECT_EQ(lastArgs("LoadEndingRepeatArray"), (Args{"12", "0", "&[4,0]"}));
}

// The create texts of a text repeat show both keys as given, those of its
// definition the number only; the definition's pass list is the ending's.
TEST_F(Repeats, TextRepeatDefinitionsAndAssignments) {
  module.failCall("CreateTextRepeat");
  TextRepeat t;
  ExpectOwn(Raised([&] { t.Create(5, -1); }), static_cast<std::int32_t>(0x800403A2));
  module.failCall("CreateTextRepeatStyle");
  TextRepeatStyle refused;
  ExpectOwn(Raised([&] { refused.Create(-1, 0); }), static_cast<std::int32_t>(0x800403A6));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale create of TextRepeat 5, -1 failed",
                                           "Finale create of TextRepeatStyle -1 failed"}));
  log.clear();
  module.clearFaults();

  // A definition numbered by the host, with three passes.
  TextRepeatStyle style;
  style.Create(-1, 0);
  EXPECT_EQ(style.Cmper(), 1);
  EXPECT_EQ(style.MultiTotalPasses(1), 0);
  style.MultiTotalPasses(1, 9);
  EXPECT_EQ(style.MultiTotalPasses(1), 0);
  style.NumTotalPasses(3);
  for (int i = 1; i <= 3; ++i) style.MultiTotalPasses(i, static_cast<std::int16_t>(i));
  style.Save();
  const Args saved = lastArgs("SaveTextRepeatStyle");
  EXPECT_EQ(Args(saved.end() - 2, saved.end()), (Args{"3", "&[1,2,3]"}));

  TextRepeatStyle loaded;
  loaded.Load(1, 0);
  EXPECT_EQ(module.callCount("LoadTextRepeatStyleArray"), 1);
  EXPECT_EQ(loaded.MultiTotalPasses(3), 3);

  module.failCall("LoadTextRepeatStyleArray");
  ExpectOwn(Raised([&] { loaded.Load(1, 0); }), static_cast<std::int32_t>(0x800403AA));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale load of TextRepeatStyle array 1 failed"}));

  // Two text repeats in measure 5: the walk ends at the third incidence.
  log.clear();
  module.clearFaults();
  for (int n = 0; n < 2; ++n) {
    TextRepeat r;
    r.Create(5, -1);
    r.Repnum(1);
    r.Save();
  }
  TextRepeat walk;
  walk.Load(5, 0);
  walk.Load(5, 1);
  EXPECT_EQ(walk.Repnum(), 1);
  ExpectOwn(Raised([&] { walk.Load(5, 2); }), answers::TextRepeatAbsent);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace trelmont::test
