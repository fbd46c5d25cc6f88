// The metrics classes: the stem rule, an entry the host cannot report on,
// the frame's reports through one array, and host handles that never outlive
// a call.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "frame_fixture.hpp"
#include "records/metrics.hpp"

namespace trelmont::test {
namespace {

using Args = std::vector<std::string>;

class Metrics : public FrameTest {
 protected:
  host::MetricsStore& store() { return services.metrics(); }
  // Metrics of (staff 1, measure 1, entnum) with the given rectangles' tops and bottoms.
  void Fixture(std::int32_t entnum, std::int32_t headTop, std::int32_t headBottom, std::int32_t stemTop,
               std::int32_t stemBottom) {
    host::EntryMetricsData d;
    d.HeadRectTop = headTop;
    d.HeadRectBottom = headBottom;
    d.StemRectTop = stemTop;
    d.StemRectBottom = stemBottom;
    store().entryFixtures[{1, 1, entnum}] = d;
  }
};

TEST_F(Metrics, TheStemPointsAwayFromTheSideTheHeadsReachFurther) {
  struct Case {
    std::int32_t headTop, headBottom, stemTop, stemBottom;
    const char* direction;
  };
  const Case cases[] = {
      {100, 60, 40, 0, "down"},   // dTop 60, dBottom -60
      {100, 60, 160, 60, ""},     // dTop -60, dBottom 0: the larger is not above 0
      {100, 60, 70, 90, ""},      // equal differences
      {100, 60, 100, 100, "up"},  // dTop 0, dBottom 40
      {100, 60, 120, 50, ""},     // both negative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    Fixture(7, c.headTop, c.headBottom, c.stemTop, c.stemBottom);
    EntryMetrics m;
    m.Load(1, 1, 7, false);
    EXPECT_EQ(m.StemDirection(), c.direction);
  }
  EXPECT_EQ(lastArgs("FxGetEntryMetrics").back(), "0");
  EXPECT_EQ(store().LiveHandles(), 0u);
  EXPECT_TRUE(log.empty()) << log.front();

  // A difference beyond 32 bits is an overflow under the rule's handler.
  Fixture(7, std::numeric_limits<std::int32_t>::max(), 0, -1, 0);
  EntryMetrics m;
  m.Load(1, 1, 7, true);
  EXPECT_EQ(lastArgs("FxGetEntryMetrics").back(), "1");
  ExpectOwn(Raised([&] { (void)m.StemDirection(); }), static_cast<std::int32_t>(0x80040739));
  EXPECT_EQ(log, Args{"EntryMetrics StemDirection error 6: Overflow"});
}

TEST_F(Metrics, AnEntryWithoutMetricsLeavesTheObjectNotLoaded) {
  EntryMetrics m;
  EXPECT_EQ(m.StemDirection(), "");
  Fixture(7, 100, 60, 40, 0);
  m.Load(1, 1, 7, false);
  ASSERT_EQ(m.StemDirection(), "down");

  store().entryFixtures[{1, 1, 7}] = std::nullopt;
  m.Load(1, 1, 7, false);
  EXPECT_EQ(m.StemDirection(), "");
  EXPECT_EQ(m.HeadRectTop(), 100);  // the fields keep their earlier values
  EXPECT_EQ(module.callCount("GetEntryMetrics"), 1);
  EXPECT_EQ(store().LiveHandles(), 0u);
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ(m.NoteReports(1), nullptr);
  EXPECT_EQ(m.NoteReports(13), nullptr);
}

// The host's own rule: a fixed stem follows the entry's flags.
TEST_F(Metrics, ALaidOutEntryReportsItsStem) {
  Write(1, {{.ef = host::kEfNote | host::kEfStemFixed | host::kEfStemUp, .tcds = {0}},
            {.ef = host::kEfNote | host::kEfStemFixed, .tcds = {0}}});
  Tgf t;
  t.Load(0, 1, 1, 0, false);
  EntryMetrics up, down;
  up.Load(t.Inst(), t.Meas(), t.Entries(1)->Entnum(), false);
  down.Load(t.Inst(), t.Meas(), t.Entries(2)->Entnum(), false);
  EXPECT_EQ(up.StemDirection(), "up");
  EXPECT_EQ(down.StemDirection(), "down");
  t.Free();
}

TEST_F(Metrics, AFrameIsReportedThroughOneArray) {
  Write(1, {{.tcds = {0}}, {.tcds = {2}}, {.tcds = {4}}});
  host::MeasureMetricsData mm;
  mm.Mewidth = 512;
  mm.TopStaffLine = -96;
  store().measureFixture = mm;
  Tgf t;
  t.Load(0, 1, 1, 0, false);

  TgfEntryMetrics metrics;
  metrics.Tgf(t.Handle());
  metrics.NumEntries(5);
  const auto fifth = metrics.EntryMetrics(5);
  metrics.NumEntries(3);
  EXPECT_EQ(metrics.EntryMetrics(4), nullptr);
  EXPECT_EQ(metrics.EntryMetrics(0), nullptr);
  const auto measure = metrics.MeasureMetrics();
  module.clearCalls();
  metrics.Load(true, true);
  EXPECT_EQ(lastArgs("NewEntryMetricsArray"), Args{"3"});
  EXPECT_EQ(lastArgs("FxGetTgfEntryMetrics").back(), "1");
  EXPECT_EQ(module.callCount("GetEntryMetrics"), 3);
  EXPECT_EQ(metrics.MeasureMetrics(), measure);
  EXPECT_EQ(measure->Mewidth(), 512);
  EXPECT_EQ(measure->TopStaffLine(), -96);
  EXPECT_EQ(metrics.EntryMetrics(2)->Edu(), 1024);
  EXPECT_NE(metrics.EntryMetrics(3)->StemDirection(), "");
  EXPECT_EQ(store().LiveHandles(), 0u);

  metrics.NumEntries(5);
  EXPECT_EQ(metrics.EntryMetrics(5), fifth);  // kept from the first growth

  // No entries: the host still gets room for one, and nothing is read.
  metrics.NumEntries(0);
  module.resetCounts();
  metrics.Load(false, false);
  EXPECT_EQ(lastArgs("NewEntryMetricsArray"), Args{"1"});
  EXPECT_EQ(lastArgs("FxGetTgfEntryMetrics")[2], "0");
  EXPECT_EQ(module.callCount("GetEntryMetrics"), 0);
  EXPECT_EQ(store().LiveHandles(), 0u);
  t.Free();
}

// A read that fails or raises still lets go of every handle of the call.
TEST_F(Metrics, NoHandleOutlivesAFailedCall) {
  Write(1, {{.tcds = {0}}});
  Tgf t;
  t.Load(0, 1, 1, 0, false);
  const std::int32_t entnum = t.Entries(1)->Entnum();
  TgfEntryMetrics metrics;
  metrics.Tgf(t.Handle());
  metrics.NumEntries(1);

  module.failCall("GetMeasureMetrics");
  ExpectOwn(Raised([&] { metrics.Load(true, false); }), static_cast<std::int32_t>(0x8004046D));
  EXPECT_EQ(store().LiveHandles(), 0u);
  module.clearFaults();
  module.raiseOnCall("EntryMetricsIndex");
  Raised([&] { metrics.Load(false, false); });
  EXPECT_EQ(store().LiveHandles(), 0u);
  module.clearFaults();
  module.raiseOnCall("GetEntryMetrics");
  EntryMetrics m;
  ExpectOwn(Raised([&] { m.Load(1, 1, entnum, false); }), static_cast<std::int32_t>(0x8004046F));
  EXPECT_EQ(store().LiveHandles(), 0u);
  t.Free();
}

TEST_F(Metrics, ANoteReportsWhatTheHostHasForIt) {
  store().noteFixtures[{70000, 3}] = host::NoteMetricsData{-5, 90000, 24, 3};
  NoteMetrics n;
  n.Load(70000, 3);
  EXPECT_EQ(n.Hval(), -5);
  EXPECT_EQ(n.NoteStart(), 90000);
  EXPECT_EQ(n.NoteWidth(), 24);
  EXPECT_EQ(n.NoteID(), 3);
}

// The frame's metrics follow the switch: in the development environment a
// host failure reaches the caller as it came.
TEST_F(Metrics, FrameReportsFollowTheDevelopmentEnvironmentSwitch) {
  Errors().InIDE = true;
  module.raiseOnCall("NewEntryMetricsArray");
  TgfEntryMetrics metrics;
  const rt::Error e = Raised([&] { metrics.Load(false, false); });
  EXPECT_EQ(e.number(), 453);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace trelmont::test
