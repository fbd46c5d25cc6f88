/*
 * Checks how 64 channel slots get a device name, port and channel from the numbered device entries
 * of a settings file, and how a slot's bank and program are kept. The settings folder has to be
 * chosen, through IniIn or Settings, before Initialize is called, since that is when the slots are
 * laid out. Slots that no device takes get defaults of sixteen channels to a port, and Layout
 * turns chosen slots into short strings for comparison.
 */
#include "model/finale_channels.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/model_fixture.hpp"
#include "support/scratch.hpp"

namespace trelmont {
namespace {

using test::ExpectOwn;
using test::Raised;

class FinaleChannelsTest : public test::ModelTest {
 protected:
  // The host's INI file sits in `folder`; the settings file is looked up there.
  void IniIn(const std::string& folder) { services.settings.IniFileName = folder + "/Finale.ini"; }
  // A scratch settings file with these lines.
  void Settings(const std::string& lines) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything reads it. Each call replaces the earlier contents, and binary mode keeps the line
    // ends as written.
    std::ofstream(scratch.file("FinMidi.ini"), std::ios::binary) << "[MMEDRVR]\r\n" << lines;
    IniIn(scratch.path().string());
  }
  // "device/port/channel" of a slot ("-" for a default slot's device).
  static std::string Slot(const FinaleChannels& c, int s) {
    const std::string name = c.DeviceName(s);
    return (name.empty() ? "-" : name) + "/" + std::to_string(c.Port(s)) + "/" + std::to_string(c.Channel(s));
  }
  static std::vector<std::string> Layout(const FinaleChannels& c, std::vector<int> slots) {
    std::vector<std::string> out;
    for (int s : slots) out.push_back(Slot(c, s));
    return out;
  }
  testing_support::ScratchDir scratch{"channels"};
};

TEST_F(FinaleChannelsTest, LayoutOfTheFixtureSettings) {
  IniIn(std::string(KESTRIN_TEST_DATA) + "/model");
  FinaleChannels c;
  c.Initialize();
  EXPECT_TRUE(c.MultiDevice());
  EXPECT_EQ(c.MaxChannel(), 64);
  EXPECT_EQ(c.LastChannelProgrammed(), 0);
  // Synth A from 1; "(none)" and the one-letter "X" skipped; Bass Module from
  // 17; Overlap (from 10) finds no free slot but counts as port 3; Tail from
  // 60 runs out after channel 5; Broken has no numeric base; the rest default.
  const std::vector<int> slots = {1, 10, 16, 17, 32, 33, 48, 49, 59, 60, 64};
  // A default slot s has port (s - 1) / 16 and channel (s - 1) % 16 + 1, so slot 59 is port 3,
  // channel 11. Device ports count from 1 instead, so slots 17 and 33 both say port 2, channel 1
  // and differ only in the name.
  const std::vector<std::string> expected = {"Synth A/1/1",      "Synth A/1/10", "Synth A/1/16", "Bass Module/2/1",
                                             "Bass Module/2/16", "-/2/1",        "-/2/16",       "-/3/1",
                                             "-/3/11",           "Tail/4/1",     "Tail/4/5"};
  EXPECT_EQ(Layout(c, slots), expected);
  // Default slots count as assigned too, so this holds for all 64 after Initialize.
  for (int s = 1; s <= 64; ++s) {
    EXPECT_TRUE(c.Assigned(s));
    EXPECT_EQ(c.Bank(s), 0);
    EXPECT_EQ(c.Program(s), 0);
  }
  // A matching name wins over the port: "Tail" gives 60 although port 1 begins at slot 1. An
  // unknown name falls back to the first slot of the port, 49 for port 3, and a port that no slot
  // has gives 1.
  EXPECT_EQ(c.First("Bass Module", 0), 17);
  EXPECT_EQ(c.First("Tail", 1), 60);
  EXPECT_EQ(c.First("Unknown", 3), 49);
  EXPECT_EQ(c.First("", 4), 60);
  EXPECT_EQ(c.First("", 9), 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(FinaleChannelsTest, DevicesTheReaderSkipsOrStopsAt) {
  struct Case {
    const char* name;
    std::string lines;
    bool multi;
    std::vector<std::string> layout;  // slots 1, 5, 17, 60, 64
  };
  // A missing entry 1 ends the reading, but an entry with an unusable base is only passed over and
  // uses up no port number: "One" is the fifth entry and still gets port 1. Its base is 5, so slot
  // 17 is its channel 13. In the overlap case "First" holds slots 5 to 20, which leaves "Second"
  // only 1 to 4 of its range.
  const std::vector<Case> cases = {
      {"no device 1: device 2 is never read",
       "2OutName=Second\r\n2OutBase=1\r\n",
       false,
       {"-/0/1", "-/0/5", "-/1/1", "-/3/12", "-/3/16"}},
      {"bases 0, 65, 99999 and abc take nothing",
       "1OutName=Zero\r\n1OutBase=0\r\n2OutName=High\r\n2OutBase=65\r\n3OutName=Huge\r\n3OutBase=99999\r\n"
       "4OutName=Word\r\n4OutBase=abc\r\n5OutName=One\r\n5OutBase=5\r\n",
       false,
       {"-/0/1", "One/1/1", "One/1/13", "-/3/12", "-/3/16"}},
      {"a second device overlapping the first fills only free slots",
       "1OutName=First\r\n1OutBase=5\r\n2OutName=Second\r\n2OutBase=1\r\n",
       true,
       {"Second/2/1", "First/1/1", "First/1/13", "-/3/12", "-/3/16"}},
      {"base 60 takes five slots",
       "1OutName=End\r\n1OutBase=60\r\n",
       false,
       {"-/0/1", "-/0/5", "-/1/1", "End/1/1", "End/1/5"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Settings(k.lines);
    FinaleChannels c;
    c.Initialize();
    EXPECT_EQ(c.MultiDevice(), k.multi);
    EXPECT_EQ(Layout(c, {1, 5, 17, 60, 64}), k.layout);
  }
}

TEST_F(FinaleChannelsTest, NoSettingsFileOrNoIniFileGivesDefaults) {
  // No settings file has been written to this folder; its absence gives the defaults without a log
  // line.
  IniIn(scratch.path().string());  // an empty folder
  FinaleChannels c;
  c.Initialize();
  EXPECT_FALSE(c.MultiDevice());
  EXPECT_EQ(Layout(c, {1, 16, 17, 64}), (std::vector<std::string>{"-/0/1", "-/0/16", "-/1/1", "-/3/16"}));
  EXPECT_TRUE(log.empty());

  services.settings.IniFileName.reset();  // the host cannot say
  FinaleChannels d;
  d.Initialize();
  // The defaults are laid out even when the folder is unknown, but here the failure is logged.
  EXPECT_EQ(Slot(d, 33), "-/2/1");
  EXPECT_EQ(log, std::vector<std::string>{"Getting Finale INI file name failed"});
}

TEST_F(FinaleChannelsTest, BankProgramAndSubscripts) {
  FinaleChannels c;
  c.Program(10, 41);
  c.Program(3, 12);
  c.Bank(3, 2);
  // This is the highest slot given a program, not the latest: slot 3 was set after slot 10.
  EXPECT_EQ(c.LastChannelProgrammed(), 10);
  EXPECT_EQ(c.Program(3), 12);
  EXPECT_EQ(c.Bank(3), 2);
  EXPECT_FALSE(c.Assigned(3));  // nothing set up before Initialize

  struct Case {
    std::function<void()> call;
    std::string line;
  };
  // Reading and writing share one error number; only the logged line tells them apart, by Get or
  // Let before the member's name.
  const std::vector<Case> cases = {
      {[&] { c.Assigned(0); }, "FinaleChannels Get Assigned subscript must be between 1 and 64, not 0"},
      {[&] { c.DeviceName(65); }, "FinaleChannels Get DeviceName subscript must be between 1 and 64, not 65"},
      {[&] { c.Port(-1); }, "FinaleChannels Get Port subscript must be between 1 and 64, not -1"},
      {[&] { c.Channel(65); }, "FinaleChannels Get Channel subscript must be between 1 and 64, not 65"},
      {[&] { c.Bank(0); }, "FinaleChannels Get Bank subscript must be between 1 and 64, not 0"},
      {[&] { c.Bank(65, 1); }, "FinaleChannels Let Bank subscript must be between 1 and 64, not 65"},
      {[&] { c.Program(0); }, "FinaleChannels Get Program subscript must be between 1 and 64, not 0"},
      {[&] { c.Program(70, 1); }, "FinaleChannels Let Program subscript must be between 1 and 64, not 70"},
  };
  for (const Case& k : cases) {
    // Cleared for each call so that the comparison sees that call's line alone.
    log.clear();
    ExpectOwn(Raised(k.call), 0x80040617);
    EXPECT_EQ(log, std::vector<std::string>{k.line});
  }
  // The refused Program(70, 1) must not have raised the highest slot.
  EXPECT_EQ(c.LastChannelProgrammed(), 10);
}

}  // namespace
}  // namespace trelmont
