/*
 * Runs the frame workspace and the metrics store against a small in-memory document and checks
 * their answers with GoogleTest. Frame tests follow one path: load a cell through its staff slot
 * to get a handle, insert entries, set them through tokens, save to the document and free the
 * handle. Insertions and frees make earlier tokens stale, so tokens are fetched after the last
 * insertion. The metrics tests need no document: they compute stem geometry from plain entries and
 * count handles as they are made and deleted.
 */
#include "host/frames.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "host/metrics.hpp"

namespace host {
namespace {

// A document of two staves in slots 1 and 2 (staves 3 and 7), cells kept in a map.
class FakeDocument : public FrameContext {
 public:
  std::int16_t SlotToInst(std::int16_t iuList, std::int16_t slot) const override {
    // Answering staff 0 means "no staff here", and Load then gives handle 0; the stale-handle test
    // relies on this for list 1 and for slot 9.
    if (iuList != 0) return 0;
    return slot == 1 ? 3 : slot == 2 ? 7 : 0;
  }
  std::int16_t CellFrame(std::int16_t inst, std::int16_t meas, std::int16_t layer) const override {
    auto it = cells.find({inst, meas, layer});
    // A cell never written reads as frame 0, which is how a newly loaded, unsaved frame reports
    // its number.
    return it == cells.end() ? 0 : it->second;
  }
  bool SetCellFrame(std::int16_t inst, std::int16_t meas, std::int16_t layer, std::int16_t frame) override {
    cells[{inst, meas, layer}] = frame;
    return true;
  }
  // Staff and measure are ignored: one position splits the whole document. With clefChangeAt 2048,
  // position 1706 gives clef 0 and 2048 already gives 3.
  std::int16_t ClefAt(std::int16_t, std::int16_t, std::int32_t edu) const override { return edu >= clefChangeAt ? 3 : 0; }
  std::optional<TupletRatio> TupletAt(std::int32_t entnum) const override {
    auto it = tuplets.find(entnum);
    if (it == tuplets.end()) return std::nullopt;
    return it->second;
  }
  const FrameData* SavedFrame(std::int16_t number) const override { return store.Find(number); }
  std::int16_t StoreFrame(std::int16_t number, const FrameData& data) override { return store.Store(number, data); }
  void RestoreFrame(std::int16_t number, std::optional<FrameData> data) override { store.Restore(number, std::move(data)); }
  std::int32_t NewEntnum() override { return store.NewEntnum(); }
  // A real FrameStore, so frame numbers and entry numbers come from the code under test and only
  // staves, cells, clefs and tuplets are faked.
  FrameStore store;
  std::map<std::tuple<std::int16_t, std::int16_t, std::int16_t>, std::int16_t> cells;
  std::map<std::int32_t, TupletRatio> tuplets;
  // 1 << 30 lies far beyond the positions used here, so clef 0 holds throughout unless a test
  // lowers it.
  std::int32_t clefChangeAt = 1 << 30;
};

struct Frames : ::testing::Test {
  FakeDocument doc;
  // Refers to the store inside doc, so doc has to stay declared before it.
  FrameStore& store = doc.store;
  FrameWorkspace work;

  // Appends an entry and sets it through its token, as the import does.
  std::int32_t append(std::int32_t h, std::int16_t dura, std::int32_t ef, std::vector<std::int16_t> tcds = {}) {
    // The header is read before the insertion, so NumEntries is the position to insert after and
    // NumEntries + 1 the number of the new entry. In an empty frame that is position 0 and entry
    // 1.
    FrameHeader hd;
    EXPECT_TRUE(work.GetHeader(h, hd));
    EXPECT_TRUE(work.InsertEntries(h, doc, hd.NumEntries, 1));
    std::int32_t ex = 0;
    EXPECT_TRUE(work.GetExentry(h, static_cast<std::int16_t>(hd.NumEntries + 1), ex));
    // The note count goes in before the notes, which are then set by number from 1. The token is
    // fetched after the insertion because an insertion renews tokens; the returned one lasts only
    // until the next append.
    EXPECT_TRUE(work.SetEntry(ex, dura, 0, ef, 0, static_cast<std::int16_t>(tcds.size())));
    for (std::size_t i = 0; i < tcds.size(); ++i)
      EXPECT_TRUE(work.SetNote(ex, static_cast<std::int16_t>(i + 1), NoteData{tcds[i], 0, static_cast<std::int16_t>(i + 1), 0}));
    return ex;
  }
};

TEST_F(Frames, BuildSaveFreeReloadIdentical) {
  const std::int32_t h = work.Load(doc, 0, 2, 5, 1, 0);
  ASSERT_NE(h, 0);
  FrameHeader hd;
  ASSERT_TRUE(work.GetHeader(h, hd));
  EXPECT_EQ(hd.Inst, 7);
  EXPECT_EQ(hd.NumEntries, 0);
  EXPECT_EQ(hd.Frame, 0);
  append(h, 1024, kEfNote, {0, 2, 4});
  append(h, 2048, 0);  // a rest
  // Building changes the workspace alone; the cell is written by Save.
  EXPECT_TRUE(doc.cells.empty());
  ASSERT_TRUE(work.Save(h, doc));
  // Slot 2 maps to staff 7, so the cell is keyed by staff 7, measure 5, layer 1.
  const std::int16_t frame = doc.cells.at({7, 5, 1});
  EXPECT_GT(frame, 0);
  // A copy, so the later comparison does not depend on what the store holds by then.
  const FrameData saved = *store.Find(frame);
  EXPECT_EQ(work.Free(h), 0);
  EXPECT_EQ(work.LiveFrames(), 0u);

  const std::int32_t h2 = work.Load(doc, 0, 2, 5, 1, 1);
  ASSERT_NE(h2, 0);
  EXPECT_NE(h2, h);
  ASSERT_TRUE(work.GetHeader(h2, hd));
  EXPECT_EQ(hd.Frame, frame);
  EXPECT_EQ(hd.NumEntries, 2);
  EXPECT_EQ(*work.Frame(h2), saved);
  std::int32_t ex = 0, exnote = 0;
  EntryData e;
  NoteData n;
  ASSERT_TRUE(work.GetEntry(h2, 1, ex, e));
  EXPECT_EQ(e.NumNotes, 3);
  ASSERT_TRUE(work.GetNote(ex, 3, exnote, n));
  EXPECT_EQ(n.Tcd, 4);
  EXPECT_FALSE(work.GetNote(ex, 4, exnote, n));
  // Saving the reloaded frame keeps its number.
  ASSERT_TRUE(work.Save(h2, doc));
  EXPECT_EQ(doc.cells.at({7, 5, 1}), frame);
  // Still one frame: the second Save replaced the stored one instead of adding another.
  EXPECT_EQ(store.All().size(), 1u);
}

TEST_F(Frames, EntryNumbersAreUniqueAcrossFrames) {
  std::set<std::int32_t> seen;
  for (std::int16_t slot : {1, 2}) {
    const std::int32_t h = work.Load(doc, 0, slot, 1, 0, 0);
    ASSERT_TRUE(work.InsertEntries(h, doc, 0, 3));
    // Position 1 lies after the first entry, so the frame grows from 3 to 5 with the new entries
    // as numbers 2 and 3.
    ASSERT_TRUE(work.InsertEntries(h, doc, 1, 2));  // inserted in the middle
    for (std::int16_t i = 1; i <= 5; ++i) {
      std::int32_t ex;
      EntryData e;
      ASSERT_TRUE(work.GetEntry(h, i, ex, e));
      EXPECT_NE(e.Entnum, 0);
      // insert reports false for a duplicate. The set outlives the loop, so the second staff's
      // numbers are checked against the first's too.
      EXPECT_TRUE(seen.insert(e.Entnum).second);
      EXPECT_EQ(e, (EntryData{e.Entnum}));  // zeroed apart from its number
    }
    work.Save(h, doc);
    work.Free(h);
  }
}

TEST_F(Frames, UsedUpEntryNumbersRefuseTheInsertion) {
  // A document read from a file can bring the counter to its end.
  store.SetNextEntnum(std::numeric_limits<std::int32_t>::max() - 1);
  const std::int32_t h = work.Load(doc, 0, 1, 1, 0, 0);
  ASSERT_TRUE(work.InsertEntries(h, doc, 0, 1));
  // The first insertion took the last number but one of the 32-bit range. The second must fail
  // without leaving a half-made entry, hence the count of 1 below.
  EXPECT_FALSE(work.InsertEntries(h, doc, 0, 1));
  FrameHeader hd;
  ASSERT_TRUE(work.GetHeader(h, hd));
  EXPECT_EQ(hd.NumEntries, 1);
  std::int32_t ex;
  EntryData e;
  ASSERT_TRUE(work.GetEntry(h, 1, ex, e));
  EXPECT_EQ(e.Entnum, std::numeric_limits<std::int32_t>::max() - 1);
}

TEST_F(Frames, StaleHandlesAndTokensAnswerZero) {
  const std::int32_t h = work.Load(doc, 0, 1, 1, 0, 0);
  const std::int32_t ex = append(h, 1024, kEfNote, {1});
  std::int32_t exnote = 0;
  NoteData n;
  ASSERT_TRUE(work.GetNote(ex, 1, exnote, n));
  ASSERT_NE(work.FindNote(exnote), nullptr);
  // An insertion renews the tokens; the old ones are refused.
  append(h, 1024, kEfNote, {2});
  EXPECT_FALSE(work.SetEntry(ex, 1, 0, 0, 0, 0));
  EXPECT_EQ(work.FindNote(exnote), nullptr);
  std::int32_t ex1 = 0;
  ASSERT_TRUE(work.GetExentry(h, 1, ex1));
  EXPECT_NE(ex1, ex);
  // A freed handle answers 0 everywhere; freeing again is harmless.
  work.Free(h);
  FrameHeader hd;
  EXPECT_FALSE(work.GetHeader(h, hd));
  EXPECT_FALSE(work.InsertEntries(h, doc, 0, 1));
  EXPECT_FALSE(work.Save(h, doc));
  EXPECT_FALSE(work.GetExentry(h, 1, ex1));
  // ex1 was current right up to Free, so its refusal comes from the freed frame and not from an
  // insertion.
  EXPECT_FALSE(work.SetNote(ex1, 1, NoteData{}));
  EXPECT_EQ(work.Free(h), 0);
  EXPECT_EQ(work.Free(0), 0);
  // No staff in the slot, or a list other than 0: no frame.
  EXPECT_EQ(work.Load(doc, 0, 9, 1, 0, 0), 0);
  EXPECT_EQ(work.Load(doc, 1, 1, 1, 0, 0), 0);
}

TEST_F(Frames, TwelveNotesAtMostAndBadInsertions) {
  const std::int32_t h = work.Load(doc, 0, 1, 1, 0, 0);
  ASSERT_TRUE(work.InsertEntries(h, doc, 0, 1));
  std::int32_t ex;
  ASSERT_TRUE(work.GetExentry(h, 1, ex));
  // The refused count leaves the token usable, as the next call with 12 shows.
  EXPECT_FALSE(work.SetEntry(ex, 1024, 0, kEfNote, 0, 13));
  ASSERT_TRUE(work.SetEntry(ex, 1024, 0, kEfNote, 0, 12));
  EXPECT_TRUE(work.SetNote(ex, 12, NoteData{5, 1, 12, 0}));
  EXPECT_FALSE(work.SetNote(ex, 13, NoteData{}));
  EXPECT_FALSE(work.SetNote(ex, 0, NoteData{}));
  // The frame holds one entry, so positions 0 and 1 are the valid ones.
  EXPECT_FALSE(work.InsertEntries(h, doc, 2, 1));  // beyond the end
  EXPECT_FALSE(work.InsertEntries(h, doc, 0, 0));
  EXPECT_FALSE(work.InsertEntries(h, doc, -1, 1));
  EntryData e;
  EXPECT_FALSE(work.GetEntry(h, 0, ex, e));
  EXPECT_FALSE(work.GetEntry(h, 2, ex, e));
}

TEST_F(Frames, DerivedPositionsWithTupletAndGraceNote) {
  const std::int32_t h = work.Load(doc, 0, 1, 1, 0, 0);
  append(h, 1024, kEfNote, {0});                    // quarter
  append(h, 256, kEfNote | kEfGrace, {1});         // grace: no time
  append(h, 512, kEfNote | kEfTupletStart, {2});   // triplet eighths
  append(h, 512, kEfNote, {3});
  append(h, 512, kEfNote, {4});
  append(h, 1024, kEfNote, {5});                   // after the tuplet
  EntryData e;
  std::int32_t ex;
  ASSERT_TRUE(work.GetEntry(h, 3, ex, e));
  // The record is keyed by the number of the entry that carries the start flag, known only once it
  // has been inserted. Three 512s take the time of two: 1024 in all.
  doc.tuplets[e.Entnum] = TupletRatio{3, 512, 2, 512};
  doc.clefChangeAt = 2048;
  // Each row is start, duration, clef. A triplet note lasts 341.33, so starts are cut to 1024,
  // 1365 and 1706, and each duration is the gap to the next start: 341, 341, 342. The last one
  // takes up the remainder, so the next entry begins at exactly 2048, where the clef changes.
  const std::int32_t want[][3] = {{0, 1024, 0}, {1024, 0, 0}, {1024, 341, 0}, {1365, 341, 0}, {1706, 342, 0}, {2048, 1024, 3}};
  for (std::int16_t i = 1; i <= 6; ++i) {
    DerivedEntry d;
    ASSERT_TRUE(work.Derived(h, i, doc, d));
    EXPECT_EQ(d.Elldur, want[i - 1][0]) << i;
    EXPECT_EQ(d.Actdur, want[i - 1][1]) << i;
    EXPECT_EQ(d.Clef, want[i - 1][2]) << i;
  }
  // Without the tuplet record the flag alone changes nothing.
  doc.tuplets.clear();
  DerivedEntry d;
  ASSERT_TRUE(work.Derived(h, 6, doc, d));
  // The grace note still adds nothing, and the three eighths count in full: 1024 + 1536 = 2560.
  EXPECT_EQ(d.Elldur, 1024 + 3 * 512);
}

TEST(Metrics, StemFromNotePositionsOrFixedFlag) {
  struct Case {
    const char* name;
    std::int32_t ef;
    std::int16_t dura, clef;
    std::vector<std::int16_t> tcds;
    const char* stem;  // "up", "down" or ""
  } cases[] = {
      {"treble, low note", kEfNote, 1024, 0, {0}, "up"},
      {"treble, middle line", kEfNote, 1024, 0, {6}, "down"},
      {"treble, chord leaning high", kEfNote, 1024, 0, {4, 12}, "down"},
      {"bass clef, middle C is high", kEfNote, 1024, 3, {0}, "down"},
      {"fixed up overrides", kEfNote | kEfStemFixed | kEfStemUp, 1024, 0, {12}, "up"},
      {"fixed down", kEfNote | kEfStemFixed, 1024, 0, {0}, "down"},
      {"whole note: no stem", kEfNote, 4096, 0, {0}, ""},
      {"rest", 0, 1024, 0, {}, ""},
  };
  for (const Case& c : cases) {
    EntryData e;
    e.Dura = c.dura;
    e.Ef = c.ef;
    e.NumNotes = static_cast<std::int16_t>(c.tcds.size());
    for (std::size_t i = 0; i < c.tcds.size(); ++i) e.Notes[i].Tcd = c.tcds[i];
    // The derived duration is 1024 in every case, so the whole note differs from the first case
    // through its Dura of 4096 alone.
    const EntryMetricsData m = ComputeEntryMetrics(e, DerivedEntry{512, 1024, c.clef}, 2);
    // The reading rule of the stem direction.
    const std::int64_t dTop = std::int64_t{m.HeadRectTop} - m.StemRectTop;
    // Tops are greater than bottoms here. A stem going up starts above the lowest head's bottom,
    // making dBottom positive; one going down ends below the highest head's top, making dTop
    // positive. With neither positive there is no stem.
    const std::int64_t dBottom = std::int64_t{m.StemRectBottom} - m.HeadRectBottom;
    const std::string got = (dBottom < dTop && dTop > 0) ? "down" : (dTop < dBottom && dBottom > 0) ? "up" : "";
    EXPECT_EQ(got, c.stem) << c.name;
    EXPECT_EQ(m.Edu, 512) << c.name;
    EXPECT_EQ(m.Layer, 2) << c.name;
    EXPECT_GT(m.HeadRectTop, m.HeadRectBottom) << c.name;
  }
}

TEST(Metrics, HandlesAreCountedAndArraysIndexed) {
  MetricsStore s;
  const std::int32_t a = s.NewEntryMetrics();
  const std::int32_t arr = s.NewEntryMetricsArray(3);
  const std::int32_t m = s.NewMeasureMetrics();
  // The array of three counts as one handle.
  EXPECT_EQ(s.LiveHandles(), 3u);
  EntryMetricsData d;
  EXPECT_FALSE(s.ReadEntry(a, d));  // not filled yet
  const std::int32_t e2 = s.EntryMetricsIndex(arr, 2);
  EXPECT_NE(e2, 0);
  // Elements are numbered from 1, so 0 and 4 are both outside an array of 3.
  EXPECT_EQ(s.EntryMetricsIndex(arr, 4), 0);
  EXPECT_EQ(s.EntryMetricsIndex(arr, 0), 0);
  EXPECT_TRUE(s.FillEntry(e2, EntryMetricsData{1, 99}));
  ASSERT_TRUE(s.ReadEntry(e2, d));
  EXPECT_EQ(d.Edu, 99);
  std::set<std::int32_t> distinct{a, arr, m, e2, s.EntryMetricsIndex(arr, 1), s.EntryMetricsIndex(arr, 3)};
  EXPECT_EQ(distinct.size(), 6u);
  s.DeleteEntryMetricsArray(arr);
  // Element handles die with their array, even one that was filled.
  EXPECT_FALSE(s.ReadEntry(e2, d));
  s.DeleteEntryMetrics(a);
  s.DeleteMeasureMetrics(m);
  // Deleting twice must not lower the count again.
  s.DeleteMeasureMetrics(m);
  EXPECT_EQ(s.LiveHandles(), 0u);
}

}  // namespace
}  // namespace host
