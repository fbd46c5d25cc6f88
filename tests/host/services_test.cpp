// The host's services over a document: frames through the module's
// functions, cells, edit blocks, fonts, slots, durations, MIDI keys, texts,
// metrics and the progress job.
#include "host/services.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "host/new_document.hpp"
#include "host_test_util.hpp"

namespace host {
namespace {

using test::call;

struct Host : ::testing::Test {
  Document doc;
  DocumentModule module{doc};
  Services services{module};

  const KindSpec& kind(const char* n) { return *findKind(n); }
  void set(const char* k, Key key, const char* field, std::int32_t v, int element = 0) {
    Record r = *doc.find(kind(k), key);
    r.nums[static_cast<std::size_t>(kind(k).field(field)->slot + element)] = v;
    doc.put(kind(k), key, std::move(r));
  }
  // Measures 1..n of `beats` beats of `divBeat` EDU, key word `key`.
  void addMeasures(int n, std::int32_t beats = 4, std::int32_t divBeat = 1024, std::int32_t key = 0) {
    for (int i = 0; i < n; ++i) {
      const Key k = *doc.create(kind("MeasureSpec"), Key{{-1, 0, 0}});
      set("MeasureSpec", k, "Beats", beats);
      set("MeasureSpec", k, "DivBeat", divBeat);
      set("MeasureSpec", k, "Key", key);
    }
  }
  // A new staff in the next slot of list 0; answers its number.
  std::int16_t addStaff() { return static_cast<std::int16_t>(doc.create(kind("StaffSpec"), Key{{0, 0, 0}})->v[0]); }

  std::int32_t load(std::int16_t slot, std::int16_t meas, std::int16_t layer) {
    return call(module, "FxLoadTgf", {val16(0), val16(slot), val16(meas), val16(layer), val16(0)});
  }
  // Appends an entry through the module as the import does; answers its Exentry.
  std::int32_t append(std::int32_t h, std::int16_t dura, std::int32_t ef, std::vector<std::int16_t> tcds = {},
                      std::int16_t alteration = 0) {
    std::int16_t f16[8] = {};
    std::int32_t priv = 0;
    EXPECT_EQ(call(module, "GetTgf", {val32(h), ref16(f16[0]), ref16(f16[1]), ref16(f16[2]), ref16(f16[3]),
                                      ref16(f16[4]), ref16(f16[5]), ref16(f16[6]), ref32(priv), ref16(f16[7])}),
              1);
    const std::int16_t n = f16[7];
    EXPECT_EQ(call(module, "FxInsertExentry", {val32(h), val16(n), val16(1)}), 1);
    std::int32_t ex = 0;
    EXPECT_EQ(call(module, "GetExentry", {val32(h), val16(static_cast<std::int16_t>(n + 1)), ref32(ex)}), 1);
    EXPECT_EQ(call(module, "SetEntry", {val32(ex), val16(dura), val16(0), val32(ef), val16(0),
                                        val16(static_cast<std::int16_t>(tcds.size()))}),
              1);
    for (std::size_t i = 0; i < tcds.size(); ++i)
      EXPECT_EQ(call(module, "SetNote", {val32(ex), val16(static_cast<std::int16_t>(i + 1)), val16(tcds[i]),
                                         val16(alteration), val16(static_cast<std::int16_t>(i + 1)), val32(0)}),
                1);
    return ex;
  }
  struct EntryOut {
    std::int32_t ex = 0, entnum = 0, ef = 0, elldur = 0, actdur = 0;
    std::int16_t dura = 0, orgposi = 0, xef = 0, numNotes = 0, clef = 0;
  };
  EntryOut entry(std::int32_t h, std::int16_t i) {
    EntryOut o;
    EXPECT_EQ(call(module, "GetEntry", {val32(h), val16(i), ref32(o.ex), ref32(o.entnum), ref16(o.dura),
                                        ref16(o.orgposi), ref32(o.ef), ref16(o.xef), ref16(o.numNotes),
                                        ref32(o.elldur), ref32(o.actdur), ref16(o.clef)}),
              1);
    return o;
  }
  std::int16_t gfholdFrame(std::int16_t inst, std::int16_t meas, int layer) {
    const Record* r = doc.find(kind("Gfhold"), Key{{inst, meas, 0}});
    return r ? static_cast<std::int16_t>(r->num(*kind("Gfhold").field("Frame"), layer)) : std::int16_t{-1};
  }
};

TEST_F(Host, FramesBuiltSavedFreedAndReloadedIdentical) {
  addMeasures(2);
  addStaff();
  const std::int16_t inst = addStaff();  // slot 2
  ASSERT_EQ(call(module, "FxSlotToInst", {val16(2), val16(0)}), inst);
  EXPECT_EQ(gfholdFrame(inst, 2, 1), -1);  // no cell yet

  const std::int32_t h = load(2, 2, 1);
  ASSERT_NE(h, 0);
  append(h, 1024, kEfNote, {0, 2, 4});
  append(h, 3072, 0);
  ASSERT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
  const std::int16_t frame = gfholdFrame(inst, 2, 1);
  EXPECT_GT(frame, 0);
  EXPECT_EQ(gfholdFrame(inst, 2, 0), 0);
  const EntryOut first = entry(h, 1), second = entry(h, 2);
  EXPECT_EQ(call(module, "FxFreeTgf", {val32(h)}), 0);
  EXPECT_EQ(services.workspace().LiveFrames(), 0u);

  const std::int32_t h2 = load(2, 2, 1);
  ASSERT_NE(h2, 0);
  std::int16_t f16[8] = {};
  std::int32_t priv = 0;
  ASSERT_EQ(call(module, "GetTgf", {val32(h2), ref16(f16[0]), ref16(f16[1]), ref16(f16[2]), ref16(f16[3]),
                                    ref16(f16[4]), ref16(f16[5]), ref16(f16[6]), ref32(priv), ref16(f16[7])}),
            1);
  EXPECT_EQ(f16[1], 2);      // slot
  EXPECT_EQ(f16[2], inst);   // staff
  EXPECT_EQ(f16[3], 2);      // measure
  EXPECT_EQ(f16[4], 1);      // layer
  EXPECT_EQ(f16[5], 0);      // no mirror
  EXPECT_EQ(f16[6], frame);
  EXPECT_EQ(f16[7], 2);
  const EntryOut again1 = entry(h2, 1), again2 = entry(h2, 2);
  EXPECT_EQ(again1.entnum, first.entnum);
  EXPECT_EQ(again2.entnum, second.entnum);
  EXPECT_NE(first.entnum, second.entnum);
  EXPECT_EQ(again1.numNotes, 3);
  EXPECT_EQ(again2.elldur, 1024);
  EXPECT_EQ(again2.dura, 3072);
  std::int32_t exnote = 0, flag = 0;
  std::int16_t tcd = 0, alt = 0, id = 0;
  ASSERT_EQ(call(module, "GetNote", {val32(again1.ex), val16(3), ref32(exnote), ref16(tcd), ref16(alt), ref16(id), ref32(flag)}), 1);
  EXPECT_EQ(tcd, 4);
  EXPECT_EQ(id, 3);
  // Layers are 0 to 3.
  EXPECT_EQ(load(2, 2, 4), 0);
  EXPECT_EQ(load(2, 2, -1), 0);
  // The old handle is gone.
  EXPECT_EQ(call(module, "FxSaveTgf", {val32(h)}), 0);
  EXPECT_EQ(call(module, "FxInsertExentry", {val32(h), val16(0), val16(1)}), 0);
  call(module, "FxFreeTgf", {val32(h2)});
}

TEST_F(Host, DerivedValuesWithTupletGraceNoteAndClefList) {
  addMeasures(1);
  const std::int16_t inst = addStaff();
  const std::int32_t h = load(1, 1, 0);
  append(h, 1024, kEfNote, {0});
  append(h, 256, kEfNote | kEfGrace, {1});
  append(h, 512, kEfNote | kEfTupletStart, {2});
  append(h, 512, kEfNote, {3});
  append(h, 512, kEfNote, {4});
  append(h, 1024, kEfNote, {5});
  // A triplet of eighths on entry 3; a clef list changing to clef 3 at 2048.
  const Key t = *doc.create(kind("Tuplet"), Key{{entry(h, 3).entnum, 0, 0}});
  set("Tuplet", t, "Tupnum", 3);
  set("Tuplet", t, "Tupsymdur", 512);
  set("Tuplet", t, "Refnum", 2);
  set("Tuplet", t, "Refdur", 512);
  ASSERT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
  const Key list = *doc.create(kind("ClefElement"), Key{{-1, -1, 0}});
  const Key second = *doc.create(kind("ClefElement"), Key{{list.v[0], -1, 0}});
  set("ClefElement", second, "Clef", 3);
  set("ClefElement", second, "ClefEdu", 2048);
  const Key cell{{inst, 1, 0}};
  set("Gfhold", cell, "Clef", list.v[0]);
  set("Gfhold", cell, "Flag", 0x400);
  const std::int32_t want[][3] = {{0, 1024, 0}, {1024, 0, 0}, {1024, 341, 0}, {1365, 341, 0}, {1706, 342, 0}, {2048, 1024, 3}};
  for (std::int16_t i = 1; i <= 6; ++i) {
    const EntryOut e = entry(h, i);
    EXPECT_EQ(e.elldur, want[i - 1][0]) << i;
    EXPECT_EQ(e.actdur, want[i - 1][1]) << i;
    EXPECT_EQ(e.clef, want[i - 1][2]) << i;
  }
  // Read after read the sums go on from the entry before; a change of an
  // entry or of the records behind them is seen by a later read, also of a
  // later entry alone.
  auto positions = [&] {
    std::vector<std::int32_t> out;
    for (std::int16_t i = 1; i <= 6; ++i) out.push_back(entry(h, i).elldur);
    return out;
  };
  const std::int32_t first = entry(h, 1).ex;
  EXPECT_EQ(positions(), (std::vector<std::int32_t>{0, 1024, 1024, 1365, 1706, 2048}));
  ASSERT_EQ(call(module, "SetEntry", {val32(first), val16(512), val16(0), val32(kEfNote), val16(0), val16(1)}), 1);
  EXPECT_EQ(entry(h, 6).elldur, 1536);
  ASSERT_TRUE(doc.erase(kind("Tuplet"), t));
  EXPECT_EQ(entry(h, 6).elldur, 2048);
  EXPECT_EQ(positions(), (std::vector<std::int32_t>{0, 512, 512, 1024, 1536, 2048}));
  call(module, "FxFreeTgf", {val32(h)});
}

// The import stores, frees and opens a frame again after every entry; the
// host stores only what changed and takes back the copy it freed. What is
// stored and read must be what full copies give, and a cancelled block must
// still put the frame back as it was.
TEST_F(Host, AFrameReopenedAfterEveryEntryStoresAndReadsWhatFullCopiesDo) {
  addMeasures(1);
  addStaff();
  std::int32_t h = load(1, 1, 0);
  append(h, 1024, kEfNote, {3});
  ASSERT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
  call(module, "FxFreeTgf", {val32(h)});
  const Document before = doc;
  std::string name = "Quavrel Import";
  ASSERT_EQ(call(module, "FxStartFinaleEdit", {text(name)}), 1);

  auto note = [&](std::int32_t handle, std::int16_t i, std::int16_t n) {
    const std::int32_t ex = entry(handle, i).ex;
    std::int32_t exnote = 0, flag = 0;
    std::int16_t tcd = -99, alt = 0, id = 0;
    EXPECT_EQ(call(module, "GetNote", {val32(ex), val16(n), ref32(exnote), ref16(tcd), ref16(alt), ref16(id), ref32(flag)}),
              1);
    return tcd;
  };
  for (std::int16_t k = 2; k <= 7; ++k) {
    SCOPED_TRACE(k);
    h = load(1, 1, 0);
    ASSERT_EQ(entry(h, static_cast<std::int16_t>(k - 1)).elldur, k == 2 ? 0 : 1024 + 256 * (k - 3));
    append(h, 256, kEfNote, {1, 2});
    if (k == 3) {
      // The first entry loses its note: the store keeps none past the count.
      const EntryOut first = entry(h, 1);
      ASSERT_EQ(call(module, "SetEntry", {val32(first.ex), val16(first.dura), val16(0), val32(first.ef), val16(0),
                                          val16(0)}),
                1);
    }
    if (k == 4) {
      // Given its note back, it reads what the store kept, not the old one.
      const EntryOut first = entry(h, 1);
      ASSERT_EQ(call(module, "SetEntry", {val32(first.ex), val16(first.dura), val16(0), val32(first.ef), val16(0),
                                          val16(1)}),
                1);
      EXPECT_EQ(note(h, 1, 1), 0);
    }
    if (k == 5) {
      // Another copy of the frame saved in between: this one's save wins whole.
      const std::int32_t other = load(1, 1, 0);
      append(other, 2048, 0);
      ASSERT_EQ(call(module, "FxSaveTgf", {val32(other)}), 1);
      call(module, "FxFreeTgf", {val32(other)});
    }
    ASSERT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
    call(module, "FxFreeTgf", {val32(h)});
    const FrameData& saved = doc.frames().All().begin()->second;
    ASSERT_EQ(saved.Entries.size(), static_cast<std::size_t>(k));
    EXPECT_EQ(saved.Entries.back().Dura, 256);
    EXPECT_EQ(saved.Entries.back().Notes[1].Tcd, 2);
    EXPECT_EQ(saved.Entries.front().Notes[0].Tcd, k < 3 ? 3 : 0);
  }
  h = load(1, 1, 0);
  EXPECT_EQ(entry(h, 7).elldur, 1024 + 256 * 5);
  EXPECT_EQ(note(h, 7, 2), 2);
  call(module, "FxFreeTgf", {val32(h)});

  call(module, "FxCancelFinaleEdit", {});
  EXPECT_TRUE(doc.sameContent(before));
  EXPECT_EQ(doc.frames().All(), before.frames().All());
}

// Triplets written one entry at a time, each tuplet's record made after its
// first entry is stored (as the import does): every position and time read
// through the reloads is what the whole frame gives.
TEST_F(Host, TupletsWrittenEntryByEntryKeepTheirTimesThroughTheReloads) {
  addMeasures(1);
  addStaff();
  const std::int32_t positions[3] = {0, 341, 682}, times[3] = {341, 341, 342};
  for (std::int16_t k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    const bool starts = k % 3 == 1;
    std::int32_t h = load(1, 1, 0);
    append(h, 512, starts ? kEfNote | kEfTupletStart : kEfNote, {2});
    ASSERT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
    call(module, "FxFreeTgf", {val32(h)});
    h = load(1, 1, 0);
    if (starts) {
      const Key t = *doc.create(kind("Tuplet"), Key{{entry(h, k).entnum, 0, 0}});
      set("Tuplet", t, "Tupnum", 3);
      set("Tuplet", t, "Tupsymdur", 512);
      set("Tuplet", t, "Refnum", 2);
      set("Tuplet", t, "Refdur", 512);
    }
    const EntryOut e = entry(h, k);
    EXPECT_EQ(e.elldur, 1024 * ((k - 1) / 3) + positions[(k - 1) % 3]);
    EXPECT_EQ(e.actdur, times[(k - 1) % 3]);
    call(module, "FxFreeTgf", {val32(h)});
  }
}

TEST_F(Host, CancelledEditBlockAfterAFrameSaveLeavesTheDocumentIdentical) {
  addMeasures(2);
  addStaff();
  // A frame saved before the block, changed and another made inside it.
  std::int32_t h = load(1, 1, 0);
  append(h, 4096, 0);
  call(module, "FxSaveTgf", {val32(h)});
  call(module, "FxFreeTgf", {val32(h)});
  const Document before = doc;
  const auto framesBefore = doc.frames().All();
  const auto textsBefore = doc.texts();

  std::string name = "Quavrel Import";
  ASSERT_EQ(call(module, "FxStartFinaleEdit", {text(name)}), 1);
  EXPECT_EQ(call(module, "FxStartFinaleEdit", {text(name)}), 0);  // one block at a time
  h = load(1, 1, 0);
  append(h, 1024, kEfNote, {3});
  ASSERT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
  call(module, "FxFreeTgf", {val32(h)});
  h = load(1, 2, 2);
  append(h, 1024, kEfNote, {3});
  ASSERT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
  call(module, "FxFreeTgf", {val32(h)});
  std::int16_t n = -1;
  std::string words = "la la";
  ASSERT_EQ(call(module, "CreateVerseLyricText", {ref16(n), text(words)}), 1);
  std::int16_t raw = -1;
  ASSERT_EQ(call(module, "SetRawText", {val16(0x7373), ref16(raw), text(words)}), 1);
  std::string arial = "Arial";
  call(module, "FxFontNameToNum", {text(arial)});
  EXPECT_FALSE(doc.sameContent(before));

  call(module, "FxCancelFinaleEdit", {});
  EXPECT_TRUE(doc.sameContent(before));
  EXPECT_EQ(doc.frames().All(), framesBefore);
  EXPECT_TRUE(doc.texts() == textsBefore);
  EXPECT_FALSE(services.editOpen());
  EXPECT_EQ(call(module, "FxEndFinaleEdit", {}), 0);  // nothing open

  // Ending a block keeps its changes.
  ASSERT_EQ(call(module, "FxStartFinaleEdit", {text(name)}), 1);
  n = -1;
  call(module, "CreateChorusLyricText", {ref16(n), text(words)});
  EXPECT_EQ(call(module, "FxEndFinaleEdit", {}), 1);
  EXPECT_EQ(call(module, "AnyChorusLyric", {}), 1);
}

TEST_F(Host, SlotsCountsDurationsAndMidiKeys) {
  addMeasures(3);
  const std::int16_t a = addStaff(), b = addStaff();
  EXPECT_EQ(call(module, "FtxCountInstruments", {val32(0), val16(-1)}), 2);
  EXPECT_EQ(call(module, "FtxCountItems", {val16(1)}), 3);
  EXPECT_EQ(call(module, "FxInstToSlot", {val16(b), val16(0)}), 2);
  EXPECT_EQ(call(module, "FxInstToSlot", {val16(99), val16(0)}), 0);
  EXPECT_EQ(call(module, "FxSlotToInst", {val16(3), val16(0)}), 0);

  // 3/4 in measure 2; staff b has 6/8 of its own in measure 3.
  set("MeasureSpec", Key{{2, 0, 0}}, "Beats", 3);
  const Key fl = *doc.create(kind("MeasureFloatX"), Key{{b, 3, 0}});
  set("MeasureFloatX", fl, "Bts", 2);
  set("MeasureFloatX", fl, "Div", 1536);
  set("MeasureFloatX", fl, "Flag", 0x0400);
  EXPECT_EQ(call(module, "FxGetMeasureDuration", {val16(a), val16(1)}), 4096);
  EXPECT_EQ(call(module, "FxGetMeasureDuration", {val16(a), val16(2)}), 3072);
  EXPECT_EQ(call(module, "FxGetMeasureDuration", {val16(a), val16(3)}), 4096);
  EXPECT_EQ(call(module, "FxGetMeasureDuration", {val16(b), val16(3)}), 3072);

  // MIDI keys: Tcd counts steps from the tonic at octave 4, Alteration half
  // steps against the key signature.
  struct Case {
    std::int32_t key;
    std::int16_t tcd, alteration, midi;
  } cases[] = {
      {0, 0, 0, 60},        // C major: C4
      {0, 4, 1, 68},        // G#4
      {0, -1, 0, 59},       // B3
      {2, 0, 0, 62},        // D major: D4
      {2, 2, 0, 66},        // F#4 from the key
      {2, 2, -1, 65},       // F natural
      {0xFD, 0, 0, 63},     // E flat major (three flats): Eb4
      {0xFD, 3, 0, 68},     // Ab4
      {0x100, 0, 0, 69},    // A minor: A4
      {0x101, 1, 0, 66},    // E minor: F#4
      {0x101, 2, 0, 67},    // G4
      {0x4000, 1, 0, 62},   // a key of its own definition counts as C major
  };
  for (const Case& c : cases) {
    set("MeasureSpec", Key{{1, 0, 0}}, "Key", c.key);
    const std::int32_t h = load(1, 1, 0);
    const std::int32_t ex = append(h, 1024, kEfNote, {c.tcd}, c.alteration);
    std::int32_t exnote = 0, flag = 0;
    std::int16_t t = 0, al = 0, id = 0;
    ASSERT_EQ(call(module, "GetNote", {val32(ex), val16(1), ref32(exnote), ref16(t), ref16(al), ref16(id), ref32(flag)}), 1);
    EXPECT_EQ(call(module, "FxNoteToMidi", {val32(exnote), val16(0)}), c.midi) << c.key << " " << c.tcd;
    EXPECT_EQ(call(module, "TgfNoteToMidi", {val32(h), val32(1), val32(1), val32(0)}), c.midi);
    call(module, "FxFreeTgf", {val32(h)});
    EXPECT_EQ(call(module, "FxNoteToMidi", {val32(exnote), val16(0)}), 0);  // its frame is gone
  }
}

TEST_F(Host, FontsCaretCommandsAndTexts) {
  const Key f = *doc.create(kind("FontInfo"), Key{{-1, 0, 0}});
  Record r = *doc.find(kind("FontInfo"), f);
  r.texts[static_cast<std::size_t>(kind("FontInfo").field("Text")->slot)] = "Maestro";
  doc.put(kind("FontInfo"), f, r);
  std::string maestro = "MAESTRO", times = "Times New Roman", empty;
  EXPECT_EQ(call(module, "FxFontNameToNum", {text(maestro)}), f.v[0]);
  const std::int32_t t = call(module, "FxFontNameToNum", {text(times)});
  EXPECT_EQ(t, f.v[0] + 1);  // added
  EXPECT_EQ(call(module, "FxFontNameToNum", {text(times)}), t);
  EXPECT_EQ(call(module, "FxFontNameToNum", {text(empty)}), -1);
  std::string name;
  ASSERT_EQ(call(module, "FxFontNumToName", {val16(static_cast<std::int16_t>(t)), textRef(name)}), 1);
  EXPECT_EQ(name, "Times New Roman");
  EXPECT_EQ(call(module, "FxFontNumToName", {val16(99), textRef(name)}), 0);

  // The caret reader resolves names through the same table.
  std::string cmd = "^font(Arial,8192)rit.", rest;
  std::int16_t lit = 0, font = 0, size = 12, efx = 0;
  std::int32_t a1 = 0, a2 = 0, a3 = 0, a4 = 0;
  ASSERT_EQ(call(module, "FxParseCaretCommand", {text(cmd), textRef(rest), ref16(lit), val32(29555), ref16(font),
                                                 ref16(size), ref16(efx), ref32(a1), ref32(a2), ref32(a3), ref32(a4)}),
            1);
  EXPECT_EQ(rest, "rit.");
  EXPECT_EQ(size, 12);
  ASSERT_EQ(call(module, "FxFontNumToName", {val16(font), textRef(name)}), 1);
  EXPECT_EQ(name, "Arial");
  std::string bad = "rit.";
  EXPECT_EQ(call(module, "FxParseCaretCommand", {text(bad), textRef(rest), ref16(lit), val32(29555), ref16(font),
                                                 ref16(size), ref16(efx), ref32(a1), ref32(a2), ref32(a3), ref32(a4)}),
            0);

  // Raw texts: -1 takes the tag's next number; a missing text answers 0.
  std::string s1 = "one", s2 = "two", got;
  std::int16_t n1 = -1, n2 = -1, other = -1;
  ASSERT_EQ(call(module, "SetRawText", {val16(0x7373), ref16(n1), text(s1)}), 1);
  ASSERT_EQ(call(module, "SetRawText", {val16(0x7373), ref16(n2), text(s2)}), 1);
  ASSERT_EQ(call(module, "SetRawText", {val16(0x7665), ref16(other), text(s2)}), 1);
  EXPECT_EQ(n1, 1);
  EXPECT_EQ(n2, 2);
  EXPECT_EQ(other, 1);
  ASSERT_EQ(call(module, "GetRawText", {val16(0x7373), val16(2), textRef(got)}), 1);
  EXPECT_EQ(got, "two");
  EXPECT_EQ(call(module, "GetRawText", {val16(0x7373), val16(3), textRef(got)}), 0);

  // Lyric texts: one store per kind, and the three "any" questions.
  EXPECT_EQ(call(module, "AnyVerseLyric", {}), 0);
  std::int16_t v = -1;
  ASSERT_EQ(call(module, "CreateVerseLyricText", {ref16(v), text(s1)}), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(call(module, "AnyVerseLyric", {}), 1);
  EXPECT_EQ(call(module, "AnyChorusLyric", {}), 0);
  EXPECT_EQ(call(module, "AnySectionLyric", {}), 0);
  EXPECT_EQ(call(module, "CreateVerseLyricText", {ref16(v), text(s1)}), 0);  // number 1 is taken
}

TEST_F(Host, EntryMetricsFromTheFrameOrAFixture) {
  addMeasures(1);
  const std::int16_t inst = addStaff();
  const std::int32_t h = load(1, 1, 0);
  append(h, 1024, kEfNote, {0});   // C4 on a treble staff: stem up
  append(h, 1024, kEfNote, {12});  // high: stem down
  call(module, "FxSaveTgf", {val32(h)});
  const std::int32_t e1 = entry(h, 1).entnum, e2 = entry(h, 2).entnum;
  call(module, "FxFreeTgf", {val32(h)});

  auto stem = [&](std::int32_t entnum, bool& found) {
    const std::int32_t m = call(module, "NewEntryMetrics", {});
    found = call(module, "FxGetEntryMetrics", {val16(inst), val16(1), val32(entnum), val32(m), val32(0), val16(0)}) != 0;
    std::string dir;
    if (found) {
      std::int16_t layer = 0, sym = 0, notes = 0, sec = 0;
      std::int32_t edu = 0, flags = 0, r[8] = {}, dot = 0, acci = 0;
      EXPECT_EQ(call(module, "GetEntryMetrics", {val32(m), ref16(layer), ref32(edu), ref16(sym), ref16(notes), ref32(flags),
                                                 ref32(r[0]), ref32(r[1]), ref32(r[2]), ref32(r[3]), ref32(r[4]), ref32(r[5]),
                                                 ref32(r[6]), ref32(r[7]), ref16(sec), ref32(dot), ref32(acci)}),
                1);
      const std::int32_t dTop = r[1] - r[5], dBottom = r[7] - r[3];
      dir = (dBottom < dTop && dTop > 0) ? "down" : (dTop < dBottom && dBottom > 0) ? "up" : "";
    }
    call(module, "DeleteEntryMetrics", {val32(m)});
    return dir;
  };
  bool found = false;
  EXPECT_EQ(stem(e1, found), "up");
  EXPECT_EQ(stem(e2, found), "down");
  // Tcd counts from the key's tonic: in B major Tcd 0 is B4, on the middle line.
  set("MeasureSpec", Key{{1, 0, 0}}, "Key", 5);
  EXPECT_EQ(stem(e1, found), "down");
  set("MeasureSpec", Key{{1, 0, 0}}, "Key", 0);
  EXPECT_EQ(stem(999999, found), "");
  EXPECT_FALSE(found);  // no such entry: no metrics, not a failure
  // A fixture overrides the rule, or takes the metrics away.
  EntryMetricsData fixed;
  fixed.HeadRectTop = 100;
  fixed.StemRectTop = 40;
  fixed.StemRectBottom = 0;
  fixed.HeadRectBottom = 60;
  services.metrics().entryFixtures[{inst, 1, e1}] = fixed;
  services.metrics().entryFixtures[{inst, 1, e2}] = std::nullopt;
  EXPECT_EQ(stem(e1, found), "down");
  EXPECT_EQ(stem(e2, found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(services.metrics().LiveHandles(), 0u);

  // The frame's metrics through an array, with the measure's.
  services.metrics().entryFixtures.clear();
  const std::int32_t h2 = load(1, 1, 0);
  const std::int32_t arr = call(module, "NewEntryMetricsArray", {val16(2)});
  const std::int32_t mm = call(module, "NewMeasureMetrics", {});
  EXPECT_EQ(call(module, "FxGetTgfEntryMetrics", {val32(h2), val32(arr), val32(mm), val16(1)}), 1);
  const std::int32_t second = call(module, "EntryMetricsIndex", {val32(arr), val16(2)});
  std::int16_t layer = 0, sym = 0, notes = 0, sec = 0;
  std::int32_t edu = 0, flags = 0, r[8] = {}, dot = 0, acci = 0;
  ASSERT_EQ(call(module, "GetEntryMetrics", {val32(second), ref16(layer), ref32(edu), ref16(sym), ref16(notes), ref32(flags),
                                             ref32(r[0]), ref32(r[1]), ref32(r[2]), ref32(r[3]), ref32(r[4]), ref32(r[5]),
                                             ref32(r[6]), ref32(r[7]), ref16(sec), ref32(dot), ref32(acci)}),
            1);
  EXPECT_EQ(edu, 1024);
  std::int16_t s16[9] = {};
  std::int32_t s32[12] = {};
  ASSERT_EQ(call(module, "GetMeasureMetrics", {val32(mm), ref16(s16[0]), ref16(s16[1]), ref16(s16[2]), ref32(s32[0]),
                                               ref16(s16[3]), ref16(s16[4]), ref32(s32[1]), ref32(s32[2]), ref32(s32[3]),
                                               ref32(s32[4]), ref32(s32[5]), ref32(s32[6]), ref32(s32[7]), ref16(s16[5]),
                                               ref16(s16[6]), ref16(s16[7]), ref32(s32[8]), ref32(s32[9]), ref32(s32[10]),
                                               ref32(s32[11]), ref32(s32[7])}),
            1);
  EXPECT_EQ(s16[3], 1024);  // Mewidth: 4096 EDU at four EDU a unit
  call(module, "DeleteEntryMetricsArray", {val32(arr)});
  call(module, "DeleteMeasureMetrics", {val32(mm)});
  call(module, "FxFreeTgf", {val32(h2)});
  EXPECT_EQ(services.metrics().LiveHandles(), 0u);
}

TEST_F(Host, ProgressJobStopsAtTheKthReport) {
  auto listener = std::make_shared<ScriptedProgress>(3);
  services.setProgressListener(listener);
  const std::int32_t job = call(module, "FxStartMassEdit", {val32(0), val32(10)});
  ASSERT_NE(job, 0);
  std::vector<std::int32_t> answers;
  for (int i = 0; i < 4; ++i)
    answers.push_back(call(module, "FxMassEditProgress", {val32(job), val16(2), val16(1), val16(static_cast<std::int16_t>(i + 1)), val16(-1)}));
  EXPECT_EQ(answers, (std::vector<std::int32_t>{1, 1, 0, 0}));
  EXPECT_EQ(listener->reports.size(), 4u);
  EXPECT_EQ(listener->reports[2].done, 6);
  EXPECT_EQ(listener->reports[2].size, 10);
  EXPECT_EQ(call(module, "FxEndMassEdit", {val32(job), val16(1)}), 1);
  EXPECT_EQ(listener->ends, std::vector<bool>{true});
  // A job that has ended takes no more reports.
  EXPECT_EQ(call(module, "FxMassEditProgress", {val32(job), val16(1), val16(0), val16(0), val16(-1)}), 0);
}

// A job draws its empty bar as it starts, then once for each change of what
// it shows, never once a step, and the next job starts drawing afresh.
TEST(TerminalBar, RedrawsOnlyWhenWhatItShowsChanges) {
  std::ostringstream out;
  TerminalProgress bar(out);
  auto redraws = [&] {
    const std::string text = out.str();
    std::size_t n = 0;
    for (std::size_t at = text.find("\r["); at != std::string::npos; at = text.find("\r[", at + 1)) ++n;
    return n;
  };
  bar.Started(100000);
  EXPECT_EQ(out.str().substr(out.str().rfind('\r')), "\r[" + std::string(40, ' ') + "] 0%");  // before any step
  for (std::int32_t done = 0; done <= 100000; ++done) bar.Report(done, 100000, 1, 1);
  bar.Ended(false);
  EXPECT_EQ(redraws(), 121u);  // 0 to 100 percent, and the 40 cells between
  EXPECT_NE(out.str().find("[########################################] 100%\n"), std::string::npos);
  bar.Started(3);
  for (std::int32_t done = 0; done <= 3; ++done) bar.Report(done, 3, 1, 1);
  EXPECT_EQ(redraws(), 125u);
}

TEST_F(Host, VersionPathsAndSettings) {
  doc.setVersion(2003);
  EXPECT_EQ(call(module, "FtxFinaleVersion", {}), 2003);
  services.settings.DocumentPath = "/music/Sonate für Flöte.mus";
  std::string path;
  ASSERT_EQ(call(module, "FxGetDocumentPath", {val16(1), textRef(path)}), 1);
  EXPECT_EQ(path, "/music/Sonate f\xFCr Fl\xF6te.mus");  // the host's 8-bit text
  EXPECT_EQ(call(module, "FxGetDocumentPath", {val16(2), textRef(path)}), 0);
  EXPECT_EQ(call(module, "FxGetFinalePath", {val16(3), textRef(path)}), 0);
  services.settings.FinalePaths[3] = "/music";
  ASSERT_EQ(call(module, "FxGetFinalePath", {val16(3), textRef(path)}), 1);
  EXPECT_EQ(path, "/music");
  EXPECT_EQ(call(module, "FtxGetIniFileName", {textRef(path)}), 0);
  EXPECT_EQ(call(module, "FxGetMaxLayers", {}), 4);
  EXPECT_EQ(call(module, "FxUpdateLayout", {val16(0), val16(1)}), 1);
  EXPECT_EQ(services.layoutUpdates(), 1);
}

// The import's way into a new document: the template holds no cells, so the
// document counts as empty until the first frame is saved.
TEST(NewDocument, FirstSavedFrameMakesTheDocumentNonEmpty) {
  Document doc = newDocument(TemplateShape{2, 2});
  DocumentModule module(doc);
  Services services(module);
  std::int16_t k1 = 0, k2 = 0, clef = 0, flag = 0, fr[4] = {};
  auto next = [&] {
    k1 = 0;
    k2 = 0;
    return call(module, "NextGfhold", {ref16(k1), ref16(k2), ref16(clef), ref16(flag), ref16(fr[0]), ref16(fr[1]),
                                       ref16(fr[2]), ref16(fr[3])});
  };
  EXPECT_EQ(next(), 0);
  const std::int16_t inst = static_cast<std::int16_t>(call(module, "FxSlotToInst", {val16(2), val16(0)}));
  ASSERT_GT(inst, 0);
  const std::int32_t h = call(module, "FxLoadTgf", {val16(0), val16(2), val16(2), val16(0), val16(0)});
  ASSERT_NE(h, 0);
  ASSERT_EQ(call(module, "FxInsertExentry", {val32(h), val16(0), val16(1)}), 1);
  ASSERT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
  call(module, "FxFreeTgf", {val32(h)});
  ASSERT_EQ(next(), 1);
  EXPECT_EQ(k1, inst);
  EXPECT_EQ(k2, 2);
  EXPECT_GT(fr[0], 0);
  EXPECT_EQ(call(module, "FxGetMeasureDuration", {val16(inst), val16(2)}), 4096);
}

}  // namespace
}  // namespace host
