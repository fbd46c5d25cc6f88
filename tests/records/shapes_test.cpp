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

using engines::Plain;

class Shapes : public engines::RecordEngines {};

using PairGet = std::int16_t (SmartShape::*)(std::int32_t) const;

TEST_F(Shapes, EveryFieldOfEachFormCrossesInItsPlace) {
  const std::int16_t zero = 0;
  // Returns the setup step that RoundTrip applies to an object, so one lambda serves each version.
  // The years 2003 and 2004 sit on either side of the switch: 2003 still uses the older calls,
  // 2004 and 2005 use the SmartShape2004 ones.
  const auto version = [](std::int32_t year) { return [year](SmartShape& s) { s.FinaleVersion(year); }; };
  RoundTrip<SmartShape>("SmartShape", "SmartShape", false, Plain<SmartShape>, std::int16_t{5}, zero);
  EXPECT_EQ(lastArgs("SaveSmartShape").size(), 41u);
  RoundTrip<SmartShape>("SmartShape", "SmartShape", false, version(2003), std::int16_t{6}, zero);
  RoundTrip<SmartShape>("SmartShape", "SmartShape2004", true, version(2004), std::int16_t{7}, zero);
  RoundTrip<SmartShape>("SmartShape", "SmartShape2004", true, version(2005), std::int16_t{8}, zero);
  // Four more than the 41 arguments of the older form, which equals the two LyricNum and two
  // LyricTag values that the older form leaves alone.
  EXPECT_EQ(lastArgs("SaveSmartShape2004").size(), 45u);

  RoundTrip<MeasureShape>("SmartShapeMeasMark", "SmartShapeMeasMark", false, Plain<MeasureShape>, std::int16_t{5},
                          std::int16_t{2});
  // 70000 does not fit in 16 bits: a key narrowed on the way would arrive as 70000 - 65536 = 4464
  // and fail the round trip.
  RoundTrip<EntryShape>("SmartShapeEntMark", "SmartShapeEntMark", false, Plain<EntryShape>, std::int32_t{70000},
                        std::int16_t{2});
  RoundTrip<LyricShape>("SmartShapeLyrMark", "SmartShapeLyrMark", false, Plain<LyricShape>, std::int32_t{70000},
                        std::int16_t{2});
  RoundTrip<CenterShape>("CenterShape", "CenterShape", false, Plain<CenterShape>, std::int16_t{5}, std::int16_t{2});
}

TEST_F(Shapes, EveryFailureSite) {
  std::vector<ClassSites> all;
  // The order of the seven codes matters. The second belongs to a failed read of a record just
  // created, the sixth to a load in which the host raises; two tests below check these singly with
  // 0x800407B5 and 0x800403E5.
  all.push_back(Usual("SmartShape", "SmartShape", "SmartShape", Make<SmartShape>(), "7, 3",
                      {0x800403DD, 0x800403DE, 0x800403DF, 0x800403E0, 0x800403DA, 0x800403DB, 0x800403DC}));
  // Only the first four codes differ between the two forms of the shape; the last three are the
  // same ones as in the entry above.
  all.push_back(Usual("SmartShape", "SmartShape2004", "SmartShape2004",
                      Make<SmartShape>([](SmartShape& s) { s.FinaleVersion(2004); }), "7, 3",
                      {0x800407B4, 0x800407B5, 0x800407B6, 0x800407B7, 0x800403DA, 0x800403DB, 0x800403DC}));
  ClassSites measure = Usual("MeasureShape", "SmartShapeMeasMark", "MeasureShape", Make<MeasureShape>(), "7, 3",
                             {0x800403D5, 0x800403D6, 0x800403D7, 0x800403D8, 0x800403D1, 0x800403D2, 0x800403D3});
  // Usual takes no codes for stepping to the next record, so the two that MeasureShape has are
  // filled in by hand before the entry is copied into the list.
  measure.noNext = 0x800403D9, measure.onNext = 0x800403D4;
  all.push_back(measure);
  // The entry marks write their entry number whole.
  all.push_back(Usual("EntryShape", "SmartShapeEntMark", "EntryShape", Make<EntryShape>(), "70000, 3",
                      {0x800403E7, 0x800403E8, 0x800403E9, 0x800403EA, 0x800403E4, 0x800403E5, 0x800403E6}));
  all.push_back(Usual("LyricShape", "SmartShapeLyrMark", "LyricShape", Make<LyricShape>(), "70000, 3",
                      {0x80040794, 0x80040795, 0x80040796, 0x80040797, 0x80040791, 0x80040792, 0x80040793}));
  all.push_back(Usual("CenterShape", "CenterShape", "CenterShape", Make<CenterShape>(), "7, 3",
                      {0x80040787, 0x80040788, 0x80040789, 0x8004078A, 0x80040784, 0x80040785, 0x80040786}));
  CheckAll(all);
}

TEST_F(Shapes, AFailedReadOfANewShapeShowsTheKeysAsPassed) {
  // Create makes the record and then reads it back, so failing the load call breaks it halfway,
  // after the host has already given a number.
  module.failCall("LoadSmartShape2004");
  SmartShape s;
  s.FinaleVersion(2004);
  ExpectOwn(Raised([&] { s.Create(-1, 0); }), static_cast<std::int32_t>(0x800407B5));
  // The log line keeps the -1 that was passed in, although the object itself already holds the
  // assigned number 1.
  EXPECT_EQ(log, std::vector<std::string>{"Finale load of new SmartShape2004 -1, 0 failed"});
  EXPECT_EQ(s.Cmper(), 1);
}

TEST_F(Shapes, PairsAnswerZeroAndIgnoreLetsOutsideTheirTwoIndexes) {
  SmartShape s;
  using Let = void (SmartShape::*)(std::int32_t, const std::int16_t&);
  // The typed members pick the overload: each name in the table stands for both a get and a let,
  // and the member's pointer type decides which one is taken.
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
    // 0 and 3 are the nearest indexes outside the pair. 65537 has 1 as its low 16 bits, so an
    // index narrowed before the range check would overwrite the first value with 99.
    for (std::int32_t bad : {0, 3, -1, 65537}) {
      (s.*p.let)(bad, 99);
      EXPECT_EQ((s.*p.get)(bad), 0);
    }
    // Read after all the bad lets, to show that none of the 99s landed in either slot.
    EXPECT_EQ((s.*p.get)(1), 11);
    EXPECT_EQ((s.*p.get)(2), 22);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(Shapes, TheSlurValuesFillTheControlPoints) {
  SmartShape s;
  s.FullCtrlY(1, 18);  // a wedge's opening, which SlurY leaves alone
  // One value fills both ends of the three X pairs, mirrored: index 1 gets 5 and index 2 gets -5.
  s.SlurX(5);
  s.SlurY(60);
  s.SlurFlag(0x0102);
  const std::initializer_list<PairGet> xs{&SmartShape::StartControlX, &SmartShape::StopControlX,
                                         &SmartShape::FullCtrlX};
  // The element type has to be spelled out, since the getter names are overloaded and nothing
  // could be deduced from them.
  for (PairGet x : xs) {
    EXPECT_EQ((s.*x)(1), 5);
    EXPECT_EQ((s.*x)(2), -5);
  }
  // Y values are not mirrored, so both ends get 60. FullCtrlY is checked apart because its first
  // value must stay 18.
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
  // Create ends with a read of the new record, whose control points are 0, so the -32768 set
  // before is gone.
  EXPECT_EQ(s.StartControlX(1), 0);
  EXPECT_EQ(s.SlurX(), -32768);
  EXPECT_EQ(s.SlurY(), 60);
  EXPECT_EQ(s.SlurFlag(), 0x0102);
}

// What the import does for a slur over three measures: a shape, marks on its
// two entries, marks in each measure and a centre piece in the middle one;
// the export then finds them again by incidence.
TEST_F(Shapes, AShapeIsFoundAgainThroughItsMarks) {
  SmartShape slur;
  slur.Create(-1, 0);
  slur.StartEntryEdu(70001);
  slur.StopEntryEdu(70002);
  slur.Save();
  for (std::int32_t entry : {70001, 70002}) {
    EntryShape mark;
    // The incidence -1 lets the host choose; the first mark on an entry gets 0, which is what the
    // loads below ask for.
    mark.Create(entry, -1);
    mark.ShapeNum(slur.Cmper());
    mark.Save();
  }
  for (std::int16_t measure = 3; measure <= 5; ++measure) {
    MeasureShape mark;
    mark.Create(measure, -1);
    mark.ShapeNum(slur.Cmper());
    // The piece has to be created before the mark is saved, because the mark stores the number
    // that the host gives the piece.
    if (measure == 4) {
      CenterShape piece;
      piece.Create(slur.Cmper(), -1);
      piece.CtlPtAdjX(1, 120);
      piece.CtlPtAdjY(2, -30);
      piece.Save();
      EXPECT_EQ(lastArgs("SaveCenterShape")[8], "120");
      EXPECT_EQ(lastArgs("SaveCenterShape")[11], "-30");
      mark.CenterShapeNum(piece.Cmper2());
    }
    mark.Save();
  }

  MeasureShape mark;
  mark.Load(4, 0);
  EXPECT_EQ(mark.ShapeNum(), slur.Cmper());
  // Pieces are numbered from 1 within their shape, unlike the marks' incidences, which start at 0.
  EXPECT_EQ(mark.CenterShapeNum(), 1);
  EXPECT_TRUE(IsCode(Raised([&] { mark.Load(4, 1); }), answers::MeasureShapeAbsent));
  // The failed load leaves the keys that were asked for, 4 and 1, in the object.
  EXPECT_EQ(mark.Cmper(), 4);
  EXPECT_EQ(mark.Inci(), 1);
  EntryShape onEntry;
  onEntry.Load(70002, 0);
  EXPECT_EQ(onEntry.ShapeNum(), slur.Cmper());
  EXPECT_TRUE(IsCode(Raised([&] { onEntry.Load(70003, 0); }), answers::EntryShapeAbsent));
  CenterShape piece;
  piece.Load(slur.Cmper(), 1);
  EXPECT_EQ(piece.CtlPtAdjX(1), 120);
  EXPECT_EQ(piece.CtlPtAdjX(0), 0);
  EXPECT_EQ(piece.CtlPtAdjY(3), 0);
  EXPECT_TRUE(log.empty());
}

// TryLoad reads as Load does and answers false where Load raises the
// record's absence, leaving what a handler that caught that answer leaves; a
// host that raises reaches the caller as it does through Load.
TEST_F(Shapes, TryLoadAnswersWhereLoadRaisesTheAbsence) {
  EntryShape mark;
  mark.Create(70001, -1);
  mark.ShapeNum(7);
  mark.Save();
  for (std::int16_t inci : {0, 1}) {
    SCOPED_TRACE(inci);
    EntryShape loaded, tried;
    const ReadTrace viaLoad =
        Trace([&] { return Caught({answers::EntryShapeAbsent}, [&] { loaded.Load(70001, inci); }); });
    // Maps true to 0 and false to the absence code, so that the two traces can be compared as
    // wholes.
    const ReadTrace viaTry = Trace([&] { return tried.TryLoad(70001, inci) ? 0 : answers::EntryShapeAbsent; });
    EXPECT_EQ(viaTry, viaLoad);
    EXPECT_EQ(viaTry.answer, inci == 0 ? 0 : answers::EntryShapeAbsent);
    EXPECT_EQ(tried.ShapeNum(), loaded.ShapeNum());
    EXPECT_EQ(tried.Inci(), inci);
  }
  // Both forms of the shape, each with its own absent code.
  for (std::int32_t year : {2003, 2004}) {
    SCOPED_TRACE(year);
    const std::int32_t absent = year >= 2004 ? answers::SmartShape2004Absent : answers::SmartShapeAbsent;
    SmartShape made;
    made.FinaleVersion(year);
    made.Create(-1, 0);
    made.ShapeType(8);
    made.Save();
    // One number that exists and the one after it, which does not: 1 and 2 in the first round. The
    // cast is needed because adding to a 16-bit value gives an int, and the list needs one element
    // type.
    for (std::int16_t cmper : {made.Cmper(), static_cast<std::int16_t>(made.Cmper() + 1)}) {
      SmartShape loaded, tried;
      loaded.FinaleVersion(year);
      tried.FinaleVersion(year);
      const ReadTrace viaLoad = Trace([&] { return Caught({absent}, [&] { loaded.Load(cmper, 0); }); });
      const ReadTrace viaTry = Trace([&] { return tried.TryLoad(cmper, 0) ? 0 : absent; });
      EXPECT_EQ(viaTry, viaLoad);
      EXPECT_EQ(viaTry.answer, cmper == made.Cmper() ? 0 : absent);
      EXPECT_EQ(tried.ShapeType(), loaded.ShapeType());
    }
  }
  // The record exists and the fault stays set for both reads, so both must raise. TryLoad turns
  // only absence into false, not an error from the host.
  module.raiseOnCall("LoadSmartShapeEntMark");
  const ReadTrace viaLoad = Trace([&] {
    EntryShape m;
    return Raised([&] { m.Load(70001, 0); }).number();
  });
  const ReadTrace viaTry = Trace([&] {
    EntryShape m;
    return Raised([&] { m.TryLoad(70001, 0); }).number();
  });
  EXPECT_EQ(viaTry, viaLoad);
  EXPECT_EQ(viaTry.answer, static_cast<std::int32_t>(0x800403E5));
  EXPECT_EQ(viaTry.log.size(), 1u);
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
  // The record holds 4 here, but the older load does not fetch it, so the object still shows its
  // initial 0.
  EXPECT_EQ(s.LyricNum(1), 0);
  EXPECT_EQ(s.LyricNum(2), 7);
  EXPECT_EQ(s.LyricTag(1), 0x7665);
  // The object holds 7 at index 2 while the record holds 0; if this save sent the pair, the last
  // check would find 7.
  s.Save();
  s.FinaleVersion(2004);
  s.Load(1, 0);
  EXPECT_EQ(s.LyricNum(1), 4);  // the older save did not touch the record's pairs
  EXPECT_EQ(s.LyricNum(2), 0);
}

}  // namespace
}  // namespace trelmont::test
