// What the entry, measure and playback record classes do beyond the shared
// pattern, and the answers their callers rely on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "record_test_util.hpp"
#include "runtime/codepage.hpp"
#include "records/answers.hpp"
#include "records/entry_mods.hpp"
#include "records/meas_number_region.hpp"
#include "records/measure_options.hpp"
#include "records/note_mods.hpp"
#include "records/playback.hpp"
#include "records/tuplets.hpp"

namespace trelmont::test {
namespace {

using Args = std::vector<std::string>;

class EntryRecords : public RecordTest {
 protected:
  // A record put straight into the document, its numbers in host order.
  void Put(std::string_view kind, host::Key key, const std::vector<std::int32_t>& nums) {
    const host::KindSpec& k = *host::findKind(kind);
    host::Record r = doc.blank(k);
    for (std::size_t i = 0; i < nums.size(); ++i) r.nums[i] = nums[i];
    doc.put(k, key, std::move(r));
  }
};

// The flags keep what a let gives them; the host sees only 1 and 0, and a
// load turns any value other than 0 into -1.
TEST_F(EntryRecords, BeamBreaksKeepTheirValuesAndCrossAsOneOrZero) {
  SecondaryBeamBreakMods b;
  b.Create(12, -1);
  EXPECT_EQ(b.Inci(), 0);
  b.Breaks(1, -1);
  b.Breaks(2, -1);
  b.Breaks(3, 1);
  EXPECT_EQ(b.Breaks(3), 1);
  b.Breaks(3, 0);
  b.Breaks(4, 5);
  b.Save();
  EXPECT_EQ(lastArgs("SaveSecondaryBeamBreakMods"), (Args{"12", "0", "&[1,1,0,1,0,0,0,0,0]"}));
  EXPECT_EQ(b.Breaks(4), 5);  // the save reduces the host's copy only

  Put("SecondaryBeamBreakMods", host::Key{{40, 0, 0}}, {0, 5, 0, 0, 0, 0, 0, 0, 1});
  SecondaryBeamBreakMods loaded;
  loaded.Load(40, 0);
  const std::int16_t expected[] = {0, -1, 0, 0, 0, 0, 0, 0, -1};
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(loaded.Breaks(i), expected[i - 1]) << i;
  EXPECT_TRUE(log.empty());
}

TEST_F(EntryRecords, BeamBreakSubscriptsOutsideOneToNineAreSilent) {
  SecondaryBeamBreakMods b;
  for (int i = 1; i <= 9; ++i) b.Breaks(i, -1);
  for (std::int32_t bad : {0, 10, -1, 32768}) {
    EXPECT_EQ(b.Breaks(bad), 0) << bad;
    b.Breaks(bad, 7);
  }
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(b.Breaks(i), -1) << i;
  EXPECT_TRUE(log.empty());
}

// Even when the host writes the buffer before it refuses, the flags stay.
TEST_F(EntryRecords, ARefusedBeamBreakLoadLeavesTheFlags) {
  Put("SecondaryBeamBreakMods", host::Key{{40, 0, 0}}, {1, 1, 1, 1, 1, 1, 1, 1, 1});
  SecondaryBeamBreakMods b;
  b.Breaks(5, 3);
  module.failLoadAfterFields("LoadSecondaryBeamBreakMods", 1);
  ExpectOwn(Raised([&] { b.Load(40, 0); }), answers::SecondaryBeamBreakModsAbsent);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(b.Breaks(i), i == 5 ? 3 : 0) << i;
  EXPECT_EQ(b.Entnum(), 40);
  EXPECT_TRUE(log.empty());
}

// The export's search for a note's string: incidences 0, 1, ... until the
// absent answer, which comes without a log line.
TEST_F(EntryRecords, TablatureSearchEndsWithTheAbsentAnswer) {
  for (std::int16_t note : {1, 2}) {
    TablatureMods t;
    t.Create(70001, -1);
    t.NoteID(note);
    t.StringNumber(static_cast<std::int16_t>(note + 3));
    t.Save();
  }
  EXPECT_EQ(lastArgs("CreateTablatureMods"), (Args{"&70001", "&-1"}));
  std::vector<std::int16_t> strings;
  const rt::Error end = Raised([&] {
    for (std::int16_t inci = 0;; ++inci) {
      TablatureMods t;
      t.Load(70001, inci);
      if (t.NoteID() == 3) break;
      strings.push_back(t.StringNumber());
    }
  });
  ExpectOwn(end, answers::TablatureModsAbsent);
  EXPECT_EQ(strings, (std::vector<std::int16_t>{4, 5}));
  EXPECT_TRUE(log.empty());
}

// The export's walk over an entry's cross-staff notes ends with the absent
// answer at the first incidence past the last record, without a log line.
TEST_F(EntryRecords, CrossStaffWalkEndsWithTheAbsentAnswer) {
  for (std::int16_t note = 1; note <= 3; ++note) {
    CrossStaff c;
    c.Create(90000, -1);
    EXPECT_EQ(c.Inci(), note - 1);
    c.NoteID(note);
    c.Instrument(static_cast<std::int16_t>(note + 10));
    c.Save();
  }
  std::vector<std::int16_t> staves;
  std::int16_t inci = 0;
  const rt::Error end = Raised([&] {
    for (;; ++inci) {
      CrossStaff c;
      c.Load(90000, inci);
      staves.push_back(c.Instrument());
    }
  });
  ExpectOwn(end, answers::CrossStaffAbsent);
  EXPECT_EQ(inci, 3);
  EXPECT_EQ(staves, (std::vector<std::int16_t>{11, 12, 13}));
  EXPECT_TRUE(log.empty());
}

// The four values of the entry-size record that have no property go back to
// the host exactly as they were loaded.
TEST_F(EntryRecords, EntrySizeKeepsTheValuesWithoutProperties) {
  Put("Alter", host::Key{{300, 0, 0}}, {-7, 80, 12345, -32768, 9});
  NoteMods size;
  size.Load(300, 0);
  EXPECT_EQ(size.Percent(), 80);
  size.Percent(120);
  size.Save();
  EXPECT_EQ(lastArgs("SaveAlter"), (Args{"300", "0", "-7", "120", "12345", "-32768", "9"}));
}

// A foreign error inside the entry-size Create reaches the caller with the
// handler code and the caught text, and nothing is logged; its Load keeps
// the usual handler. The plug-in's own errors pass both unchanged.
TEST_F(EntryRecords, EntrySizeCreateHandlerLogsNothing) {
  NoteMods size;
  module.raiseOnCall("CreateAlter");
  const rt::Error created = Raised([&] { size.Create(300, -1); });
  EXPECT_EQ(created.number(), answers::Code(0x800405AC));
  EXPECT_EQ(created.source(), "RarureRodoDi");
  EXPECT_EQ(created.description(), "Finale CreateNoteMods error 453: Host call failed");
  EXPECT_TRUE(log.empty());

  module.clearFaults();
  module.raiseOnCall("LoadAlter");
  ExpectOwn(Raised([&] { size.Load(300, 0); }), answers::Code(0x800405AD));
  EXPECT_EQ(log, (Args{"Finale LoadNoteMods error 453: Host call failed"}));

  log.clear();
  module.clearFaults();
  module.failCall("CreateAlter");
  const rt::Error refused = Raised([&] { size.Create(300, -1); });
  ExpectOwn(refused, answers::Code(0x800405A8));
  EXPECT_EQ(log, (Args{"Finale create of NoteMods 300, -1 failed"}));
}

// The import clears the frozen systems: a walk from (0, 0) deletes each
// record found until the walk answers that none is left; the object keeps
// its keys and fields after a delete.
TEST_F(EntryRecords, FrozenSystemsAreWalkedAndDeleted) {
  for (std::int16_t first : {3, 8, 12}) {
    FreezeMusic f;
    f.Create(first, 0);
    f.NextMeas(static_cast<std::int16_t>(first + 4));
    f.Save();
  }
  std::vector<std::int16_t> removed;
  std::int16_t from = 0;
  const rt::Error end = Raised([&] {
    for (;;) {
      FreezeMusic f;
      f.GetNext(from, 0);
      f.Delete();
      EXPECT_EQ(f.NextMeas(), f.Cmper() + 4);
      removed.push_back(f.Cmper());
      from = f.Cmper();
    }
  });
  ExpectOwn(end, answers::FreezeMusicNoNext);
  EXPECT_EQ(removed, (std::vector<std::int16_t>{3, 8, 12}));
  EXPECT_EQ(lastArgs("DeleteFreezeMeasures"), (Args{"12", "0"}));
  EXPECT_EQ(module.callCount("NextFreezeMeasures"), 4);
  EXPECT_TRUE(log.empty());
  FreezeMusic none;
  ExpectOwn(Raised([&] { none.GetNext(0, 0); }), answers::FreezeMusicNoNext);
}

// A copy takes every setting but Region; the target keeps its keys and
// Region, the source is unchanged and nothing reaches the host.
TEST_F(EntryRecords, RegionCopyTakesEverySettingButRegion) {
  MeasNumberRegion first;
  first.Create(-1, 0);
  first.Font(3);
  first.Size(14);
  first.Efx(2);
  first.StartMeas(1);
  first.EndMeas(40);
  first.Incidence(5);
  first.Startchar(6);
  first.Base(10);
  first.Offset(-1);
  first.Xdisp(-20);
  first.Ydisp(30);
  first.Prefix("No. \xE2\x98\x83");
  first.Suffix(")");
  first.DefEnclosureXAdd(7);
  first.DefEnclosureYAdd(8);
  first.DefEnclosureXMargin(9);
  first.DefEnclosureYMargin(11);
  first.DefEnclosureLineWidth(12);
  first.DefEnclosureFlag(13);
  first.Flag(0x1001);
  first.StartWith(1);
  first.Region(99);
  first.Save();
  MeasNumberRegion further;
  further.Create(-1, 0);
  further.Region(4);
  const std::size_t calls = module.calls().size();

  first.CopyTo(further);
  EXPECT_EQ(module.calls().size(), calls);
  EXPECT_EQ(further.Cmper(), 2);
  EXPECT_EQ(further.Inci(), 0);
  EXPECT_EQ(further.Region(), 4);
  EXPECT_EQ(first.Region(), 99);
  EXPECT_EQ(first.Cmper(), 1);
  const auto settings = [](const MeasNumberRegion& r) {
    return std::vector<std::string>{
        std::to_string(r.Font()), std::to_string(r.Size()), std::to_string(r.Efx()), std::to_string(r.StartMeas()),
        std::to_string(r.EndMeas()), std::to_string(r.Incidence()), std::to_string(r.Startchar()),
        std::to_string(r.Base()), std::to_string(r.Offset()), std::to_string(r.Xdisp()), std::to_string(r.Ydisp()),
        r.Prefix(), r.Suffix(), std::to_string(r.DefEnclosureXAdd()), std::to_string(r.DefEnclosureYAdd()),
        std::to_string(r.DefEnclosureXMargin()), std::to_string(r.DefEnclosureYMargin()),
        std::to_string(r.DefEnclosureLineWidth()), std::to_string(r.DefEnclosureFlag()), std::to_string(r.Flag()),
        std::to_string(r.StartWith())};
  };
  EXPECT_EQ(settings(further), settings(first));
  EXPECT_EQ(first.Prefix(), "No. ?");  // through the host's code page at the save

  MeasNumberRegion stored;
  stored.Load(2, 0);
  EXPECT_EQ(stored.Font(), 0);  // not in the document until the target is saved
  EXPECT_TRUE(log.empty());
}

// A subscript outside the bounds is logged with its property and raised by
// the property itself; a let leaves every element as it was.
TEST_F(EntryRecords, PlaybackArraySubscriptsAreLoggedAndRaised) {
  MidiPatch patch;
  PatchList list;
  for (int i = 1; i <= 3; ++i) {
    patch.PatchAndPatchType(i, static_cast<std::int16_t>(i));
    patch.BankData(i, 9);
  }
  for (int i = 1; i <= 4; ++i) list.Layers(i, static_cast<std::int16_t>(i + 10));
  struct Case {
    std::function<void()> access;
    std::uint32_t code;
    std::string log;
  };
  const Case cases[] = {
      {[&] { patch.PatchAndPatchType(4); }, 0x80040615, "PatchAndPatchType Get subscript must be between 1 and 3, not 4"},
      {[&] { patch.PatchAndPatchType(4, 1); }, 0x80040615,
       "PatchAndPatchType Let subscript must be between 1 and 3, not 4"},
      {[&] { patch.BankData(0); }, 0x80040615, "BankData Get subscript must be between 1 and 3, not 0"},
      {[&] { patch.BankData(0, 1); }, 0x80040615, "BankData Let subscript must be between 1 and 3, not 0"},
      {[&] { list.Layers(5); }, 0x80040616, "PatchList Get Layers subscript must be between 1 and 4, not 5"},
      {[&] { list.Layers(-1, 1); }, 0x80040616, "PatchList Let Layers subscript must be between 1 and 4, not -1"},
  };
  for (const Case& c : cases) {
    log.clear();
    ExpectOwn(Raised(c.access), static_cast<std::int32_t>(c.code));
    EXPECT_EQ(log, (Args{c.log}));
  }
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(patch.PatchAndPatchType(i), i) << i;
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(patch.BankData(i), 9) << i;
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(list.Layers(i), i + 10) << i;
}

// An empty instrument name crosses as an empty text, and the object takes
// back whatever text the host leaves.
TEST_F(EntryRecords, InstrumentNameComesBackAsTheHostLeavesIt) {
  OrchestraText name;
  name.Create(-1, 0);
  EXPECT_EQ(name.Cmper(), 1);
  name.Save();
  EXPECT_EQ(lastArgs("SaveOrchestraText"), (Args{"1", "0", "\"\""}));
  const host::KindSpec& kind = *host::findKind("OrchestraText");
  host::Record r = doc.blank(kind);
  r.texts[0] = rt::toAnsi("Fl\xC3\xBBte");
  doc.put(kind, host::Key{{1, 0, 0}}, r);
  name.Load(1, 0);
  EXPECT_EQ(name.Text(), "Fl\xC3\xBBte");
}

}  // namespace
}  // namespace trelmont::test
