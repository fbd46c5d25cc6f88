// Smart shapes, their attachments and custom line definitions: every field in
// its place, every failure site, and the members of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_engines.hpp"
#include "records/shapes.hpp"

namespace trelmont::test {
namespace {

using engines::ClassSites;
using engines::Make;
using engines::Usual;

template <class C>
void Plain(C&) {}

class Shapes : public engines::RecordEngines {};

using PairGet = std::int16_t (SmartShape::*)(std::int32_t) const;

TEST_F(Shapes, EveryFieldOfEachFormCrossesInItsPlace) {
  const std::int16_t zero = 0;
  const auto version = [](std::int32_t year) { return [year](SmartShape& s) { s.FinaleVersion(year); }; };
  RoundTrip<SmartShape>("SmartShape", "SmartShape", false, Plain<SmartShape>, std::int16_t{5}, zero);
  EXPECT_EQ(lastArgs("SaveSmartShape").size(), 41u);
  RoundTrip<SmartShape>("SmartShape", "SmartShape", false, version(2003), std::int16_t{6}, zero);
  RoundTrip<SmartShape>("SmartShape", "SmartShape2004", true, version(2004), std::int16_t{7}, zero);
  RoundTrip<SmartShape>("SmartShape", "SmartShape2004", true, version(2005), std::int16_t{8}, zero);
  EXPECT_EQ(lastArgs("SaveSmartShape2004").size(), 45u);
}

TEST_F(Shapes, EveryFailureSite) {
  std::vector<ClassSites> all;
  all.push_back(Usual("SmartShape", "SmartShape", "SmartShape", Make<SmartShape>(), "7, 3",
                      {0x800403DD, 0x800403DE, 0x800403DF, 0x800403E0, 0x800403DA, 0x800403DB, 0x800403DC}));
  all.push_back(Usual("SmartShape", "SmartShape2004", "SmartShape2004",
                      Make<SmartShape>([](SmartShape& s) { s.FinaleVersion(2004); }), "7, 3",
                      {0x800407B4, 0x800407B5, 0x800407B6, 0x800407B7, 0x800403DA, 0x800403DB, 0x800403DC}));
  CheckAll(all);
}

TEST_F(Shapes, AFailedReadOfANewShapeShowsTheKeysAsPassed) {
  module.failCall("LoadSmartShape2004");
  SmartShape s;
  s.FinaleVersion(2004);
  ExpectOwn(Raised([&] { s.Create(-1, 0); }), static_cast<std::int32_t>(0x800407B5));
  EXPECT_EQ(log, std::vector<std::string>{"Finale load of new SmartShape2004 -1, 0 failed"});
  EXPECT_EQ(s.Cmper(), 1);
}

TEST_F(Shapes, PairsAnswerZeroAndIgnoreLetsOutsideTheirTwoIndexes) {
  SmartShape s;
  using Let = void (SmartShape::*)(std::int32_t, const std::int16_t&);
  struct Pair {
    const char* name;
    PairGet get;
    Let let;
  };
  const Pair pairs[] = {
      {"StartControlX", &SmartShape::StartControlX, &SmartShape::StartControlX},
      {"StopControlY", &SmartShape::StopControlY, &SmartShape::StopControlY},
      {"FullCtrlX", &SmartShape::FullCtrlX, &SmartShape::FullCtrlX},
      {"LyricTag", &SmartShape::LyricTag, &SmartShape::LyricTag},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    (s.*p.let)(1, 11);
    (s.*p.let)(2, 22);
    for (std::int32_t bad : {0, 3, -1, 65537}) {
      (s.*p.let)(bad, 99);
      EXPECT_EQ((s.*p.get)(bad), 0);
    }
    EXPECT_EQ((s.*p.get)(1), 11);
    EXPECT_EQ((s.*p.get)(2), 22);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(Shapes, TheSlurValuesFillTheControlPoints) {
  SmartShape s;
  s.FullCtrlY(1, 18);  // a wedge's opening, which SlurY leaves alone
  s.SlurX(5);
  s.SlurY(60);
  s.SlurFlag(0x0102);
  for (PairGet x : std::initializer_list<PairGet>{&SmartShape::StartControlX, &SmartShape::StopControlX, &SmartShape::FullCtrlX}) {
    EXPECT_EQ((s.*x)(1), 5);
    EXPECT_EQ((s.*x)(2), -5);
  }
  for (PairGet y : std::initializer_list<PairGet>{&SmartShape::StartControlY, &SmartShape::StopControlY}) {
    EXPECT_EQ((s.*y)(1), 60);
    EXPECT_EQ((s.*y)(2), 60);
  }
  EXPECT_EQ(s.FullCtrlY(1), 18);
  EXPECT_EQ(s.FullCtrlY(2), 60);
  EXPECT_EQ(s.StartControlFlag(), 0x0102);
  EXPECT_EQ(s.StopControlFlag(), 0x0102);

  // The most negative value has no positive twin in 16 bits.
  s.SlurX(-32768);
  EXPECT_EQ(s.StartControlX(1), -32768);
  EXPECT_EQ(s.StartControlX(2), -32768);
  EXPECT_EQ(s.FullCtrlX(2), -32768);

  // The slur values are the object's own: a load replaces the control
  // points, not them, and a save does not send them.
  s.Create(-1, 0);
  EXPECT_EQ(s.StartControlX(1), 0);
  EXPECT_EQ(s.SlurX(), -32768);
  EXPECT_EQ(s.SlurY(), 60);
  EXPECT_EQ(s.SlurFlag(), 0x0102);
}

TEST_F(Shapes, TheOlderFormLeavesTheLyricPairsAlone) {
  SmartShape made;
  made.FinaleVersion(2004);
  made.Create(-1, 0);
  made.LyricNum(1, 4);
  made.Save();

  SmartShape s;
  s.LyricNum(2, 7);
  s.LyricTag(1, 0x7665);
  s.Load(1, 0);
  EXPECT_EQ(s.LyricNum(1), 0);
  EXPECT_EQ(s.LyricNum(2), 7);
  EXPECT_EQ(s.LyricTag(1), 0x7665);
  s.Save();
  s.FinaleVersion(2004);
  s.Load(1, 0);
  EXPECT_EQ(s.LyricNum(1), 4);  // the older save did not touch the record's pairs
  EXPECT_EQ(s.LyricNum(2), 0);
}

}  // namespace
}  // namespace trelmont::test
