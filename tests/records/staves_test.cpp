// Text blocks, staff records, staff styles and their assignment,
// staff groups: the text tag held unsigned, the staff record in force at
// a position, and the names kept in text blocks (when a name counts as read,
// what an empty name makes, a block that has vanished).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/services.hpp"
#include "record_test_util.hpp"
#include "records/answers.hpp"
#include "records/groups.hpp"
#include "records/staff_spec.hpp"
#include "records/staff_styles.hpp"
#include "records/text_blocks.hpp"

namespace trelmont::test {
namespace {

using Args = std::vector<std::string>;
const std::string kPrefix = "^font(Times New Roman,8192)^size(12)^efx(plain)";

class Staves : public RecordTest {
 protected:
  // The text of block `number` as the document holds it.
  std::string BlockText(std::int16_t number, std::int32_t version = 2000) {
    TextBlock b;
    b.FinaleVersion(version);
    b.Load(number, 0);
    return b.Text();
  }
  const host::KindSpec& blocks = *host::findKind("TextBlock");
  host::Services services{module};  // the caret-command parser of the names
};

TEST_F(Staves, TextBlockTagIsHeldUnsignedAndCrossesOnlyInThe2004Form) {
  TextBlock fresh;
  EXPECT_EQ(fresh.TextID(), -1);
  EXPECT_EQ(fresh.TextTag(), 0);
  EXPECT_EQ(fresh.FinaleVersion(), 2000);

  // Making a text the way the name lets do: the host numbers block and text.
  TextBlock made;
  made.FinaleVersion(2004);
  made.Create(-1, 0);
  EXPECT_EQ(made.Cmper(), 1);
  made.TextTag(0xE9E9);
  made.TextID(-1);
  made.Text("Allegro");
  made.Save();
  Args save = lastArgs("SaveTextBlock2004");
  ASSERT_EQ(save.size(), 16u);
  EXPECT_EQ(save[2], "&-1");
  EXPECT_EQ(save[14], "-5655");  // 0xE9E9 as a 16-bit value
  EXPECT_EQ(made.TextID(), 1);

  TextBlock read;
  read.FinaleVersion(2004);
  read.Load(1, 0);
  EXPECT_EQ(read.TextTag(), 0xE9E9);
  EXPECT_EQ(read.Text(), "Allegro");

  // A let keeps the value whole; a save sends its low 16 bits.
  read.TextTag(0x1626C);
  EXPECT_EQ(read.TextTag(), 0x1626C);
  read.Save();
  EXPECT_EQ(lastArgs("SaveTextBlock2004")[14], "25196");

  // The older form neither passes nor reads the tag.
  TextBlock older;
  older.TextTag(77);
  older.Load(1, 0);
  EXPECT_EQ(older.TextTag(), 77);
  EXPECT_EQ(lastArgs("LoadTextBlock").size(), 15u);
  older.Save();
  EXPECT_EQ(lastArgs("SaveTextBlock").size(), 15u);
  EXPECT_TRUE(log.empty());
}

TEST_F(Staves, TextBlockFailedLoadsLeaveTheTagAndText) {
  // A failed load of a new block leaves the text empty.
  doc.setDefaultText(blocks, "Text", "default");
  module.failLoadAfterFields("LoadTextBlock", 13);
  TextBlock made;
  made.Text("mine");
  ExpectOwn(Raised([&] { made.Create(-1, 0); }), answers::Code(0x80040307));
  EXPECT_EQ(made.Text(), "");
  EXPECT_EQ(log, std::vector<std::string>{"Finale load of new TextBlock -1 failed"});

  // A failed 2004 load that stops before the tag reads tag 0.
  module.clearFaults();
  TextBlock b;
  b.FinaleVersion(2004);
  b.Create(-1, 0);
  b.TextTag(0x7870);
  b.Save();
  b.Load(b.Cmper(), 0);
  EXPECT_EQ(b.TextTag(), 0x7870);
  module.failLoadAfterFields("LoadTextBlock2004", 12);
  ExpectOwn(Raised([&] { b.Load(b.Cmper(), 0); }), answers::TextBlock2004Absent);
  EXPECT_EQ(b.TextTag(), 0);
}

TEST_F(Staves, StaffSpecInForceAtAPositionAndItsStretch) {
  StaffSpec staff;
  staff.Create(-1, 0);
  const std::int16_t n = staff.Cmper();
  staff.Transposition(0);
  staff.Save();

  StaffStyle style;
  style.Create(-1, 0);
  style.Mask1(0x0100);
  style.Transposition(0x2003);
  style.Save();
  StaffStyleAssign assign;
  assign.Create(n, -1);
  EXPECT_EQ(assign.Inci(), 0);
  assign.Style(style.Cmper());
  assign.StartMeas(3);
  assign.EndMeas(4);
  assign.EndEdu(0x7FFFFFFF);
  assign.Save();

  StaffSpec current;
  current.FinaleVersion(2003);
  current.LoadCurrent(n, 3, 512);
  EXPECT_EQ(lastArgs("LoadCurrentStaffSpec2003").size(), 44u);
  EXPECT_EQ(current.Cmper(), n);
  EXPECT_EQ(current.Inci(), 0);
  EXPECT_EQ(current.MeasNum(), 3);
  EXPECT_EQ(current.EduPos(), 512);
  EXPECT_EQ(current.Transposition(), 0x2003);
  EXPECT_EQ(current.RangeStartMeas(), 3);
  EXPECT_EQ(current.RangeStartEdu(), 0);
  EXPECT_EQ(current.RangeEndMeas(), 4);
  EXPECT_EQ(current.RangeEndEdu(), 0x7FFFFFFF);

  // The older form: 33 arguments, the 2003-only fields 0.
  StaffSpec older;
  older.LineSpace(99);
  older.LoadCurrent(n, 5, 0);
  const Args args = lastArgs("LoadCurrentStaffSpec");
  EXPECT_EQ(args.size(), 33u);
  EXPECT_EQ(Args(args.begin(), args.begin() + 3), (Args{std::to_string(n), "5", "0"}));
  EXPECT_EQ(older.Transposition(), 0);
  EXPECT_EQ(older.LineSpace(), 0);
  EXPECT_EQ(older.RangeStartMeas(), 5);
  EXPECT_EQ(older.RangeEndMeas(), 32767);

  // Load sets the position back to 0; an absent staff answers without a log line.
  older.Load(n, 0);
  EXPECT_EQ(older.MeasNum(), 0);
  EXPECT_EQ(older.EduPos(), 0);
  ExpectOwn(Raised([&] { older.LoadCurrent(40, 1, 0); }), answers::StaffSpecCurrentAbsent);
  EXPECT_EQ(older.Inci(), 0);
  EXPECT_EQ(older.MeasNum(), 1);
  ExpectOwn(Raised([&] { current.LoadCurrent(40, 1, 0); }), answers::StaffSpec2003CurrentAbsent);
  EXPECT_TRUE(log.empty());

  module.raiseOnCall("LoadCurrentStaffSpec");
  ExpectOwn(Raised([&] { older.LoadCurrent(n, 1, 0); }), answers::Code(0x8004062D));
  EXPECT_EQ(log, std::vector<std::string>{"Finale LoadCurrentStaffSpec error 453: Host call failed"});
}

TEST_F(Staves, StaffSpecFailedOlderLoadStillClears2003Fields) {
  StaffSpec staff;
  staff.Create(-1, 0);
  staff.LineSpace(70000);
  module.failLoadAfterFields("LoadStaffSpec", 3);
  ExpectOwn(Raised([&] { staff.Load(staff.Cmper(), 0); }), answers::StaffSpecAbsent);
  EXPECT_EQ(staff.LineSpace(), 0);
}

TEST_F(Staves, StaffSpecNames) {
  StaffSpec staff;
  staff.FinaleVersion(2004);
  staff.Create(-1, 0);
  const std::int16_t n = staff.Cmper();

  // An empty name stores 0 and makes no block.
  staff.FullNameText("");
  EXPECT_EQ(staff.FullName(), 0);
  EXPECT_EQ(module.callCount("CreateTextBlock2004"), 0);

  staff.FullNameText("Flute");
  staff.FullNameText("Flute");
  EXPECT_EQ(module.callCount("CreateTextBlock2004"), 1);
  const std::int16_t block = staff.FullName();
  EXPECT_NE(block, 0);
  EXPECT_EQ(lastArgs("SaveTextBlock2004")[14], "25196");
  EXPECT_EQ(BlockText(block, 2004), kPrefix + "Flute");
  EXPECT_EQ(staff.FullNameText(), "Flute");
  staff.Save();

  // Read back through a new object, in the older form of the blocks.
  StaffSpec other;
  other.Load(n, 0);
  EXPECT_EQ(other.FullNameText(), "Flute");
  EXPECT_EQ(other.AbbrvNameText(), "");  // number 0: no block is read
  EXPECT_EQ(module.callCount("LoadTextBlock"), 1);  // the full name's only

  // After Create or LoadCurrent the first get asks for block 0.
  StaffSpec made;
  made.Create(-1, 0);
  EXPECT_EQ(made.FullNameText(), "");
  EXPECT_EQ(lastArgs("LoadTextBlock")[0], "0");
  EXPECT_EQ(module.callCount("LoadTextBlock"), 2);

  // A block that has vanished reads empty and is asked for again.
  doc.remove(blocks, host::Key{{block, 0, 0}});
  StaffSpec gone;
  gone.Load(n, 0);
  EXPECT_EQ(gone.FullNameText(), "");
  EXPECT_EQ(gone.FullNameText(), "");
  EXPECT_EQ(module.callCount("LoadTextBlock"), 4);
  EXPECT_TRUE(log.empty());

  // A failing block inside a let reaches the caller with the block's code.
  module.failCall("CreateTextBlock");
  ExpectOwn(Raised([&] { gone.AbbrvNameText("Fl."); }), answers::Code(0x80040306));
  EXPECT_EQ(log, std::vector<std::string>{"Finale create of TextBlock -1 failed"});
  EXPECT_EQ(gone.AbbrvName(), 0);
}

TEST_F(Staves, StaffStyleNamesAndWalk) {
  StaffStyle style;
  style.Create(-1, 0);
  // Number 0 after Create: the name counts as read, so an empty let is a
  // let of the same text.
  style.FullNameText("");
  EXPECT_EQ(style.FullName(), 0);
  // After Load it is not: an empty name makes a block holding only the prefix.
  style.Load(style.Cmper(), 0);
  style.FullNameText("");
  EXPECT_NE(style.FullName(), 0);
  EXPECT_EQ(BlockText(style.FullName()), kPrefix);
  EXPECT_EQ(style.FullNameText(), "");
  style.AbbrvNameText("Tr.");
  style.Save();
  // Number 0 after Create: no block read.
  StaffStyle second;
  second.Create(-1, 0);
  const int loadsBefore = module.callCount("LoadTextBlock");
  EXPECT_EQ(second.AbbrvNameText(), "");
  EXPECT_EQ(module.callCount("LoadTextBlock"), loadsBefore);

  // The walk visits each style once and ends with the form's answer; after
  // GetNext even a number 0 is asked for.
  for (std::int32_t version : {2002, 2003}) {
    SCOPED_TRACE(version);
    StaffStyle walker;
    walker.FinaleVersion(version);
    std::vector<std::string> names;
    const rt::Error end = Raised([&] {
      walker.GetNext(0, 0);
      for (;;) {
        names.push_back(walker.AbbrvNameText());
        walker.GetNext(walker.Cmper(), 0);
      }
    });
    ExpectOwn(end, version >= 2003 ? answers::StaffStyle2003NoNext : answers::StaffStyleNoNext);
    EXPECT_EQ(names, (std::vector<std::string>{"Tr.", ""}));
  }
  EXPECT_EQ(lastArgs("LoadTextBlock")[0], "0");
  EXPECT_TRUE(log.empty());
}

TEST_F(Staves, StaffStyleAssignCreateShowsTheArgumentsAsPassed) {
  module.failCreateAfterKeys("CreateStaffStyleAssign");
  StaffStyleAssign assign;
  ExpectOwn(Raised([&] { assign.Create(3, -1); }), answers::Code(0x80040625));
  EXPECT_EQ(log, std::vector<std::string>{"Finale create of StaffStyleAssign 3, -1 failed"});
}

TEST_F(Staves, GroupNames) {
  GroupSpec group;
  EXPECT_EQ(group.FinaleVersion(), 2000);
  group.Create(0, -1);
  EXPECT_EQ(group.Cmper2(), 1);
  group.FullNameID(40);  // names no block
  EXPECT_EQ(group.FullNameText(), "");
  EXPECT_EQ(group.FullNameText(), "");
  EXPECT_EQ(module.callCount("LoadTextBlock"), 2);
  EXPECT_TRUE(log.empty());

  group.FullNameText("Strings");
  const std::int16_t first = group.FullNameID();
  group.FullNameText("Strings");
  group.FullNameText("strings");  // letter case counts
  EXPECT_EQ(module.callCount("CreateTextBlock"), 2);
  group.AbrvNameText("");
  EXPECT_EQ(BlockText(group.AbrvNameID()), kPrefix);
  EXPECT_EQ(group.AbrvNameText(), "");
  group.Save();

  // A found block is cached: no host call for the second get or a same let.
  GroupSpec reader;
  reader.Load(0, 1);
  EXPECT_EQ(reader.FullNameText(), "strings");
  const int calls = static_cast<int>(module.calls().size());
  EXPECT_EQ(reader.FullNameText(), "strings");
  reader.FullNameText("strings");
  EXPECT_EQ(static_cast<int>(module.calls().size()), calls);

  // One object for two groups: the second gets its own block.
  group.Create(0, -1);
  group.FullNameText("strings");
  EXPECT_NE(group.FullNameID(), reader.FullNameID());
  EXPECT_NE(group.FullNameID(), first);

  // A failing block keeps the id, the cache and the flag.
  const std::int16_t id = group.FullNameID();
  module.failCall("SaveTextBlock");
  ExpectOwn(Raised([&] { group.FullNameText("Winds"); }), answers::Code(0x80040309));
  EXPECT_EQ(group.FullNameID(), id);
  module.clearFaults();
  const int makes = module.callCount("CreateTextBlock");
  group.FullNameText("strings");
  EXPECT_EQ(module.callCount("CreateTextBlock"), makes);
}

// The import removes every group by walking from (0, 0).
TEST_F(Staves, GroupsAreWalkedAndDeleted) {
  for (int i = 0; i < 3; ++i) {
    GroupSpec g;
    g.Create(0, -1);
  }
  GroupSpec g;
  int removed = 0;
  ExpectOwn(Raised([&] {
              for (;;) {
                g.GetNext(0, 0);
                g.Delete();
                ++removed;
              }
            }),
            answers::GroupSpecNoNext);
  EXPECT_EQ(removed, 3);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace trelmont::test
