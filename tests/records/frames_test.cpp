// The frame classes beyond their failure sites: the import's and export's
// use of a frame, the load/free cycle, writing back only what changed,
// insertion, and the subscripts that must fail rather than reach memory or
// the host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame_fixture.hpp"
#include "records/frames.hpp"

namespace trelmont::test {
namespace {

using Args = std::vector<std::string>;

class Frames : public FrameTest {
 protected:
  int Calls(std::string_view name) const {
    int n = 0;
    for (const auto& c : module.calls()) n += c.name == name;
    return n;
  }
  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const auto& c : module.calls()) names.push_back(c.name);
    return names;
  }
};

TEST_F(Frames, WhatTheImportWritesTheExportReadsBack) {
  Write(1, {{.dura = 1024, .ef = host::kEfNote, .tcds = {-2, 2}}, {.dura = 3072, .ef = 0, .tcds = {}}});

  Tgf t;
  t.Load(0, 1, 1, 0, true);
  EXPECT_EQ(lastArgs("FxLoadTgf"), (Args{"0", "1", "1", "0", "1"}));
  EXPECT_NE(t.Handle(), 0);
  EXPECT_EQ(t.Inst(), 1);
  EXPECT_EQ(t.Meas(), 1);
  EXPECT_GT(t.Frame(), 0);
  EXPECT_FALSE(t.IsMirror());
  ASSERT_EQ(t.NumEntries(), 2);

  const auto first = t.Entries(1);
  const auto second = t.Entries(2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Dura(), 1024);
  EXPECT_EQ(first->Ef(), host::kEfNote);
  EXPECT_EQ(first->NumNotes(), 2);
  EXPECT_EQ(first->Notes(1)->Tcd(), -2);
  EXPECT_EQ(first->Notes(2)->Tcd(), 2);
  EXPECT_EQ(first->Notes(2)->NoteID(), 2);
  EXPECT_NE(first->Notes(1)->Exnote(), 0);
  EXPECT_EQ(second->Dura(), 3072);
  EXPECT_EQ(second->Elldur(), 1024);
  EXPECT_EQ(second->Actdur(), 3072);
  EXPECT_NE(first->Entnum(), second->Entnum());
  // Outside the ranges there is no object, and no error.
  EXPECT_EQ(t.Entries(0), nullptr);
  EXPECT_EQ(t.Entries(3), nullptr);
  EXPECT_EQ(first->Notes(0), nullptr);
  EXPECT_EQ(first->Notes(13), nullptr);
  t.Free();
  EXPECT_EQ(t.Handle(), 0);  // what FxFreeTgf answers
  EXPECT_EQ(t.NumEntries(), 0);
  EXPECT_EQ(t.Inst(), 0);
  EXPECT_TRUE(log.empty()) << log.front();

  Tgf empty;
  empty.Load(0, 1, 2, 0, false);
  EXPECT_EQ(lastArgs("FxLoadTgf").back(), "0");
  EXPECT_EQ(empty.NumEntries(), 0);
  EXPECT_EQ(empty.Entries(1), nullptr);
  empty.Free();
}

TEST_F(Frames, AFrameMustBeFreedBeforeItLoadsAgainOrIsReleased) {
  Tgf t;
  ExpectOwn(Raised([&] { t.Free(); }), static_cast<std::int32_t>(0x800404B1));
  EXPECT_EQ(log, Args{"TGF being freed twice before being loaded"});

  log.clear();
  t.Load(0, 1, 1, 0, false);
  ExpectOwn(Raised([&] { t.Load(0, 1, 2, 1, true); }), static_cast<std::int32_t>(0x800404B0));
  EXPECT_EQ(log, Args{"Trying to load a new TGF before the old one is freed\r\n"
                      "Old TGF: iu = 0, slot = 1, meas = 1, layer = 0\r\n"
                      "New TGF: iu = 0, slot = 1, meas = 2, layer = 1"});
  EXPECT_EQ(t.Meas(), 1);  // the first frame stays loaded
  t.Free();
  t.Load(0, 1, 2, 0, false);
  EXPECT_EQ(t.Meas(), 2);
  t.Free();
  log.clear();
  ExpectOwn(Raised([&] { t.Free(); }), static_cast<std::int32_t>(0x800404B1));

  // Released while loaded: logged, never raised, the host frame left open.
  log.clear();
  {
    Tgf open;
    open.Load(0, 1, 1, 2, false);
  }
  EXPECT_EQ(log, Args{"TGF being deleted before being freed: \r\niu = 0, slot = 1, inst = 1, meas = 1, layer = 2"});
  EXPECT_EQ(services.workspace().LiveFrames(), 1u);
  EXPECT_EQ(Calls("FxFreeTgf"), 2);
}

// A load that fails after the host opened the frame (its header, an entry
// or a note cannot be read) frees the host's frame again: the object is not
// loaded, so nothing else could ever free it. The object can load again.
TEST_F(Frames, AFailedLoadLeavesNoFrameOpen) {
  Write(1, {{.dura = 1024, .ef = host::kEfNote, .tcds = {-2, 2}}});
  for (const char* failing : {"GetTgf", "GetEntry", "GetNote"}) {
    SCOPED_TRACE(failing);
    module.clearFaults();
    module.failCall(failing, 1);
    module.resetCounts();
    Tgf t;
    EXPECT_EQ(Raised([&] { t.Load(0, 1, 1, 0, false); }).source(), "RarureRodoDi");
    EXPECT_EQ(services.workspace().LiveFrames(), 0u);
    EXPECT_EQ(module.callCount("FxFreeTgf"), 1);
    // Not loaded: Free refuses it, and a new load works.
    EXPECT_NE(Raised([&] { t.Free(); }).number(), 0);
    t.Load(0, 1, 1, 0, false);
    EXPECT_EQ(t.NumEntries(), 1);
    t.Free();
    EXPECT_EQ(services.workspace().LiveFrames(), 0u);
  }
}

TEST_F(Frames, OnlyWhatALetChangedIsWrittenBack) {
  Write(1, {{.tcds = {0, 4}}, {.tcds = {1}}});
  Tgf t;
  t.Load(0, 1, 1, 0, false);
  module.clearCalls();
  t.Save();
  EXPECT_EQ(CallNames(), Args{"FxSaveTgf"});

  // The same value still counts as a change.
  const auto e = t.Entries(1);
  e->Orgposi(e->Orgposi());
  t.Entries(2)->Notes(1)->Alteration(1);
  module.clearCalls();
  t.Save();
  EXPECT_EQ(CallNames(), (Args{"SetEntry", "SetNote", "FxSaveTgf"}));
  EXPECT_EQ(lastArgs("SetEntry"), (Args{std::to_string(e->Exentry()), "1024", "0",
                                        std::to_string(host::kEfNote), "0", "2"}));
  EXPECT_EQ(lastArgs("SetNote")[1], "1");
  EXPECT_EQ(lastArgs("SetNote")[3], "1");

  // Saved once, clean again.
  module.clearCalls();
  t.Save();
  EXPECT_EQ(CallNames(), Args{"FxSaveTgf"});

  // Only the entry's first NumNotes notes save themselves: a changed note
  // object above the count is not part of the entry and is never written.
  t.Entries(2)->Notes(2)->Tcd(5);
  module.clearCalls();
  t.Save();
  EXPECT_EQ(CallNames(), Args{"FxSaveTgf"});
  t.Free();
}

TEST_F(Frames, InsertingWritesChangesFirstAndKeepsTheObjects) {
  Write(1, {{.dura = 512, .tcds = {0}}, {.dura = 512, .tcds = {1}}});
  Tgf t;
  t.Load(0, 1, 1, 0, false);
  const auto first = t.Entries(1);
  const auto second = t.Entries(2);
  second->Dura(256);
  module.clearCalls();
  t.InsertEntry(t.NumEntries(), 1);

  const Args names = CallNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "SetEntry");  // before the insertion
  EXPECT_EQ(t.NumEntries(), 3);
  EXPECT_EQ(t.Entries(1), first);
  EXPECT_EQ(t.Entries(2), second);
  EXPECT_EQ(second->Dura(), 256);
  EXPECT_EQ(second->Notes(1)->Tcd(), 1);
  ASSERT_NE(t.Entries(3), nullptr);
  EXPECT_GT(t.Entries(3)->Entnum(), second->Entnum());
  EXPECT_EQ(t.Entries(3)->Elldur(), 768);
  EXPECT_EQ(Calls("GetExentry"), 2);
  EXPECT_EQ(Calls("GetEntry"), 1);

  // An insertion before the end: the objects after it take the entries now
  // at their places whole, so none of them stands for another entry.
  t.InsertEntry(0, 1);
  EXPECT_EQ(t.NumEntries(), 4);
  EXPECT_EQ(t.Entries(1), first);
  EXPECT_EQ(first->Dura(), 0);
  EXPECT_EQ(first->NumNotes(), 0);
  EXPECT_EQ(t.Entries(2)->Dura(), 512);
  EXPECT_EQ(t.Entries(2)->Notes(1)->Tcd(), 0);
  EXPECT_EQ(t.Entries(3)->Dura(), 256);
  EXPECT_EQ(t.Entries(3)->Notes(1)->Tcd(), 1);
  t.Free();
}

// Loaded on demand (the import's reload after every entry), a frame reads an
// entry when it is first asked for, and saving, inserting and freeing visit
// only the entries read; what is read and written is what a full load gives.
TEST_F(Frames, OnDemandOnlyTheEntriesAskedForAreReadAndWritten) {
  Write(1, {{.dura = 512, .tcds = {0}}, {.dura = 512, .tcds = {1}}, {.dura = 1024, .tcds = {2}}});
  Tgf t;
  module.clearCalls();
  t.LoadOnDemand(0, 1, 1, 0, false);
  EXPECT_EQ(t.NumEntries(), 3);
  EXPECT_EQ(Calls("GetEntry"), 0);
  const auto third = t.Entries(3);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third, t.Entries(3));  // one object, read once
  EXPECT_EQ(Calls("GetEntry"), 1);
  EXPECT_EQ(third->Elldur(), 1024);
  EXPECT_EQ(third->Notes(1)->Tcd(), 2);

  third->Dura(2048);
  module.clearCalls();
  t.InsertEntry(t.NumEntries(), 1);
  EXPECT_EQ(CallNames(), (Args{"SetEntry", "FxInsertExentry", "GetTgf", "GetExentry"}));
  EXPECT_EQ(t.NumEntries(), 4);
  EXPECT_EQ(t.Entries(4)->Elldur(), 3072);
  t.Entries(4)->Dura(256);
  module.clearCalls();
  t.Save();
  EXPECT_EQ(CallNames(), (Args{"SetEntry", "FxSaveTgf"}));
  t.Free();
  EXPECT_EQ(t.Entries(1), nullptr);

  // A failed read raises and leaves the frame loaded for the caller to free.
  t.LoadOnDemand(0, 1, 1, 0, false);
  module.failCall("GetEntry");
  EXPECT_EQ(Raised([&] { t.Entries(2); }).source(), "RarureRodoDi");
  module.clearFaults();
  EXPECT_EQ(t.Entries(2)->Dura(), 512);
  t.Free();
  EXPECT_EQ(services.workspace().LiveFrames(), 0u);

  // Read whole after a full load, the frame holds what was written.
  t.Load(0, 1, 1, 0, false);
  EXPECT_EQ(t.Entries(3)->Dura(), 2048);
  EXPECT_EQ(t.Entries(4)->Dura(), 256);
  EXPECT_EQ(t.Entries(4)->Elldur(), 3072);
  t.Free();
}

// Counts that reach past what exists fail with a subscript error under the
// operation's handler; nothing reaches the host or memory outside.
TEST_F(Frames, CountsBeyondWhatExistsAreSubscriptErrors) {
  Write(1, {{.tcds = {0}}});
  Tgf t;
  t.Load(0, 1, 1, 0, false);
  const auto e = t.Entries(1);
  e->NumNotes(13);
  module.clearCalls();
  ExpectOwn(Raised([&] { e->Save(); }), static_cast<std::int32_t>(0x800402EE));
  EXPECT_EQ(log, Args{"Entry Save error 9: Subscript out of range"});
  EXPECT_TRUE(module.calls().empty());
  e->NumNotes(1);

  struct Case {
    const char* what;
    std::function<void()> op;
    std::uint32_t code;
    std::string log;
  };
  const Case cases[] = {
      {"Entries", [&] { t.Entries(2); }, 0x800402F9, "TGF Entries Property Get error 9: Subscript out of range"},
      {"Save", [&] { t.Save(); }, 0x800402FC, "TGF Save error 9: Subscript out of range"},
      {"InsertEntry", [&] { t.InsertEntry(2, 1); }, 0x8004043A, "TGF InsertEntry error 9: Subscript out of range"},
      {"Free", [&] { t.Free(); }, 0x800402FA, "TGF Clear error 9: Subscript out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.NumEntries(2);
    log.clear();
    ExpectOwn(Raised(c.op), static_cast<std::int32_t>(c.code));
    EXPECT_EQ(log, Args{c.log});
  }
  // The count put right, the frame frees as usual.
  t.NumEntries(1);
  t.Free();
}

// The frame classes keep their handlers in force in the development
// environment too, so a host failure is still numbered where it happened.
TEST_F(Frames, HandlersStayInForceInTheDevelopmentEnvironment) {
  Errors().InIDE = true;
  module.raiseOnCall("FxLoadTgf");
  Tgf t;
  ExpectOwn(Raised([&] { t.Load(0, 1, 1, 0, false); }), static_cast<std::int32_t>(0x800402FB));
  EXPECT_EQ(log, Args{"TGF Load error 453: Host call failed"});
}

}  // namespace
}  // namespace trelmont::test
