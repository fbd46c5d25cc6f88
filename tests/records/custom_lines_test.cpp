// Custom line definitions: the record with its five texts, which travel as
// raw texts of the shape tag, and the name of the line kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/services.hpp"
#include "record_engines.hpp"
#include "records/custom_lines.hpp"

namespace trelmont::test {
namespace {

using engines::ClassSites;
using engines::Make;
using engines::Usual;

class CustomLines : public engines::RecordEngines {
 protected:
  void SetUp() override {
    RecordEngines::SetUp();
    // The services are built on the module, so the base set-up runs first and the tear-down below
    // releases them before the base takes its turn.
    services = std::make_unique<host::Services>(module);
  }
  void TearDown() override {
    services.reset();
    RecordEngines::TearDown();
  }
  std::string raw(std::int16_t number) const {
    auto it = doc.texts().Raw.find({0x7373, number});
    return it == doc.texts().Raw.end() ? "<none>" : it->second;
  }
  // A definition 1 whose left start and right end texts are raw texts 3 and
  // 4; its abbreviated centre text has the number -2.
  void TwoTexts() {
    // This writes straight into the document and does not count as a SetRawText call, so the call
    // counts in the tests cover only what the class does.
    doc.setRawText(0x7373, 3, "^size(24)H");
    doc.setRawText(0x7373, 4, "^size(24)p");
    CustomLineDefinition d;
    d.Create(-1, 0);
    // The class's own number setters mark a text for writing. Used here, they would make the save
    // write the object's empty texts over raw texts 3 and 4.
    records::data::CustomLineDefinition& fields = d;  // numbers only, no texts marked
    fields.LeftStartTextID(3);
    fields.RightEndTextID(4);
    fields.CenterAbbrTextID(-2);
    d.Save();
  }
  std::unique_ptr<host::Services> services;
};

TEST_F(CustomLines, EveryFieldCrossesInItsPlace) {
  RoundTrip<CustomLineDefinition>("CustomLineDefinition", std::int16_t{5}, std::int16_t{0});
  EXPECT_EQ(lastArgs("SaveCustomLineDefinition").size(), 36u);
}

TEST_F(CustomLines, EveryFailureSite) {
  ClassSites c = Usual("CustomLineDefinition", "CustomLineDefinition", "CustomLineDefinition",
                       Make<CustomLineDefinition>(), "7",
                       {0x8004067D, 0x8004067E, 0x8004067F, 0x80040680, 0x80040681, 0x80040682, 0x80040683});
  // This class can also walk to the next record, so it has two more numbers: one for the end of
  // the walk and one for an error raised in it.
  c.noNext = 0x8004074B, c.onNext = 0x8004074C, c.nextVerb = "Next";
  CheckAll({c});

  module.clearFaults();
  module.failCreateAfterKeys("CreateCustomLineDefinition");
  log.clear();
  CustomLineDefinition d;
  ExpectOwn(Raised([&] { d.Create(-1, 0); }), static_cast<std::int32_t>(0x8004067D));
  // The log names the key that was asked for, -1, even though the host had already filled in the
  // keys when it failed.
  EXPECT_EQ(log, std::vector<std::string>{"Finale create of CustomLineDefinition -1 failed"});
}

TEST_F(CustomLines, LoadReadsTheTextsOfPositiveNumbersOnly) {
  TwoTexts();
  CustomLineDefinition d;
  // Texts set beforehand show that a load empties those whose number is 0 or negative instead of
  // leaving them as they were.
  d.CenterFullText("left over");
  d.CenterAbbrText("left over");
  d.Load(1, 0);
  EXPECT_EQ(d.LeftStartText(), "^size(24)H");
  EXPECT_EQ(d.RightEndText(), "^size(24)p");
  EXPECT_EQ(d.LeftContText(), "");
  EXPECT_EQ(d.CenterFullText(), "");
  EXPECT_EQ(d.CenterAbbrText(), "");  // number -2
  EXPECT_EQ(module.callCount("GetRawText"), 2);

  // Load clears the marks: nothing is written by a save.
  d.Save();
  EXPECT_EQ(module.callCount("SetRawText"), 0);
}

TEST_F(CustomLines, SaveWritesTheMarkedTextsFirst) {
  CustomLineDefinition d;
  d.Create(-1, 0);
  // The number -1 asks the host for a new raw text. The number it returns, 1, must be in the
  // object before the record is saved, which is why the texts go first.
  d.LeftStartTextID(-1);
  d.LeftStartText("^font(Maestro,8194)H");
  d.RightEndText("not written: its number is 0");
  d.Save();
  EXPECT_EQ(lastArgs("SetRawText"), (std::vector<std::string>{"29555", "&-1", "\"^font(Maestro,8194)H\""}));
  EXPECT_EQ(module.callCount("SetRawText"), 1);
  EXPECT_EQ(d.LeftStartTextID(), 1);
  EXPECT_EQ(lastArgs("SaveCustomLineDefinition")[16], "1");  // LeftStartTextID
  EXPECT_EQ(lastArgs("SaveCustomLineDefinition")[18], "0");  // RightEndTextID
  EXPECT_EQ(raw(1), "^font(Maestro,8194)H");

  // A successful save clears the marks.
  d.Save();
  EXPECT_EQ(module.callCount("SetRawText"), 1);

  // Setting a number alone marks its text: the text held is written.
  CustomLineDefinition fresh;
  fresh.Create(-1, 0);
  fresh.CenterFullTextID(5);
  fresh.Save();
  EXPECT_EQ(raw(5), "");
}

TEST_F(CustomLines, GetNextKeepsTheMarks) {
  TwoTexts();
  CustomLineDefinition d;
  // The walk replaces this text with the stored one, but the mark it set remains. The next save
  // therefore writes the text just read, undoing the change made to the document in between.
  d.LeftStartText("set before the walk");
  d.GetNext(0, 0);
  EXPECT_EQ(d.Cmper(), 1);
  EXPECT_EQ(d.LeftStartText(), "^size(24)H");
  doc.setRawText(0x7373, 3, "changed meanwhile");
  d.Save();
  EXPECT_EQ(raw(3), "^size(24)H");  // written back under its own number
  EXPECT_EQ(raw(4), "^size(24)p");  // unmarked: untouched, not rewritten
  EXPECT_EQ(module.callCount("SetRawText"), 1);

  // Reaching the end of the walk is an answer with its own code, so nothing is logged.
  EXPECT_TRUE(IsCode(Raised([&] { d.GetNext(1, 0); }), answers::CustomLineDefinitionNoNext));
  EXPECT_TRUE(log.empty());
}

TEST_F(CustomLines, ARefusedTextLeavesTheRecordUnsavedAndTheMarksSet) {
  CustomLineDefinition d;
  d.Create(-1, 0);
  d.LeftStartTextID(-1);
  d.LeftStartText("first");
  d.RightEndTextID(-1);
  d.RightEndText("second");
  // The second text is refused after the first has been written. The first stays in the document,
  // since nothing is rolled back, but the record itself is not saved.
  module.failCall("SetRawText", 2);
  ExpectOwn(Raised([&] { d.Save(); }), static_cast<std::int32_t>(0x800407AF));
  EXPECT_EQ(log, std::vector<std::string>{"Finale SetRawText function call failed"});
  EXPECT_EQ(raw(1), "first");
  EXPECT_EQ(module.callCount("SaveCustomLineDefinition"), 0);

  module.clearFaults();
  d.Save();
  // Two calls from the refused save and two from this one make four: the first text is written
  // again, because marks are cleared only once the whole save succeeds.
  EXPECT_EQ(module.callCount("SetRawText"), 4);  // both marks were still set
  CustomLineDefinition back;
  back.Load(1, 0);
  EXPECT_EQ(back.LeftStartText(), "first");
  EXPECT_EQ(back.RightEndText(), "second");
}

TEST_F(CustomLines, TheLineKindHasItsName) {
  struct Case {
    std::int16_t type, info;
    const char* name;
  };
  // The second value matters only for type 2, where it is read as a character. The 224 with type 0
  // changes nothing, and '~' gives "wavy" with type 2 but an empty name with type 3. Unknown types
  // and characters also give an empty name.
  const Case cases[] = {{0, 224, "solid"}, {1, 0, "dashed"}, {2, '~', "wavy"}, {2, ' ', "none"},
                        {2, '.', "dotted"}, {2, 0, ""},       {2, '-', ""},     {3, '~', ""}, {-1, 0, ""}};
  for (const Case& c : cases) {
    CustomLineDefinition d;
    d.LineType(c.type);
    d.Linetypeinfo(c.info);
    EXPECT_EQ(d.XmlLineType(), c.name) << c.type << " " << c.info;
  }
}

}  // namespace
}  // namespace trelmont::test
