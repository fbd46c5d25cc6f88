/*
 * Exercises the wrappers around Windows calls against the simulated desktop in rt::win32, whose
 * windows, screen scale and replies the tests set up. That desktop and the error state are shared
 * by the whole process, so the fixture resets both before and after each test. Logged errors are
 * collected in lines_, which lets a test demand either an exact message or silence. Ini files are
 * written to a temporary folder that lasts for one test.
 */
#include "common/win_api.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/errors.hpp"

namespace trelmont {
namespace {

class WinApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    rt::win32::resetDesktop();
    // The observer captures this, so it may be called only while the fixture lives.
    SetErrorLogObserver([this](const std::string& line) { lines_.push_back(line); });
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("winapi_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    ResetErrorsForTesting();
    rt::win32::resetDesktop();
    std::filesystem::remove_all(dir_);
  }
  std::string writeIni(const std::string& bytes) {
    const std::string p = (dir_ / "test.ini").string();
    // Binary mode keeps the line ends exactly as the test gives them. The unnamed stream closes at
    // the end of the statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::vector<std::string> lines_;
  std::filesystem::path dir_;
};

std::int32_t code(const rt::Error& e) { return e.number(); }

TEST_F(WinApi, CenterFormCases) {
  struct Case {
    const char* name;
    rt::win32::Rect owner;
    std::int32_t width, height;
    std::int32_t left, top;
  };
  // 15 twips per pixel on both axes.
  const Case cases[] = {
      {"centred inside", {100, 50, 300, 250}, 1000, 1000, 1500 + (3000 - 1000) / 2, 750 + (3000 - 1000) / 2},
      {"larger than an owner at the origin", {0, 0, 100, 100}, 3000, 3000, 0, 0},
      // The owner is 101 twips narrower: -101 halves toward zero to -50.
      {"odd negative difference", {100, 100, 200, 200}, 1601, 1500, 1500 - 50, 1500},
      {"clamped left only", {10, 400, 20, 500}, 2000, 100, 0, 6000 + (1500 - 100) / 2},
  };
  for (const Case& c : cases) {
    std::int32_t owner = rt::win32::desktop().addWindow("owner", c.owner);
    rt::Form form{7, 7, c.width, c.height};
    // Each position is the owner's edge plus half the difference in size, in twips, and never
    // below 0. In the last case left is 150 + (150 - 2000) / 2 = -775 and becomes 0, while top
    // stays at 6700.
    CenterForm(form, owner);
    EXPECT_EQ(form.Left, c.left) << c.name;
    EXPECT_EQ(form.Top, c.top) << c.name;
    EXPECT_EQ(form.Width, c.width) << c.name;
  }
  EXPECT_TRUE(lines_.empty());
}

TEST_F(WinApi, CenterFormRoundsTwipsToEven) {
  rt::win32::desktop().twipsPerPixelX = 2.5;  // 1 pixel = 2.5 twips: 2 after rounding to even
  rt::win32::desktop().twipsPerPixelY = 1.5;  // 1 pixel = 1.5 twips: 2
  std::int32_t owner = rt::win32::desktop().addWindow("owner", {1, 1, 2, 2});
  rt::Form form{0, 0, 0, 0};
  CenterForm(form, owner);
  EXPECT_EQ(form.Left, 2 + 1);
  // The owner's height is converted from its own pixel count: 1 pixel gives 2, and half of that is
  // 1. Converting both edges and subtracting would give 3 - 2 = 1, whose half is 0, and top would
  // be 2.
  EXPECT_EQ(form.Top, 2 + 1);
}

TEST_F(WinApi, CenterFormOnAMissingWindowAndOnOverflow) {
  std::int32_t gone = rt::win32::desktop().addWindow("owner", {0, 0, 10, 10});
  rt::win32::desktop().removeWindow(gone);
  rt::Form form{5, 6, 100, 100};
  try {
    // The handle was valid once, but its window is gone. The failed call must be raised and logged
    // before the form is moved, so Left still holds 5 afterwards.
    CenterForm(form, gone);
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(code(e), static_cast<std::int32_t>(0x8004045B));
    EXPECT_EQ(e.source(), "RarureRodoDi");
  }
  EXPECT_EQ(lines_, std::vector<std::string>{"Win32 call to GetWindowRect failed"});
  EXPECT_EQ(form.Left, 5);

  lines_.clear();
  // At 15 twips per pixel, 2000000000 pixels do not fit a 32-bit integer.
  std::int32_t huge = rt::win32::desktop().addWindow("owner", {2000000000, 0, 2000000100, 10});
  try {
    CenterForm(form, huge);
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(code(e), static_cast<std::int32_t>(0x8004056F));
  }
  EXPECT_EQ(lines_, std::vector<std::string>{"CenterForm error 6: Overflow"});
}

TEST_F(WinApi, OffScreenCheckCases) {
  // The default screen is 1280 x 1024 pixels at 15 twips: 19200 x 15360 twips.
  struct Case {
    std::int32_t left, top, wantLeft, wantTop;
  } cases[] = {
      {19200, 15360, 19200, 15360},  // equal to the screen size stays
      {19201, 100, 0, 100},
      {100, 15361, 100, 0},
      {-500, -500, -500, -500},
  };
  // Only a position beyond the screen size is moved, and each axis is judged alone: 19201 sends
  // left to 0 and leaves top at 100. Negative positions are not touched.
  for (const Case& c : cases) {
    rt::Form form{c.left, c.top, 10, 10};
    OffScreenCheck(form);
    EXPECT_EQ(form.Left, c.wantLeft);
    EXPECT_EQ(form.Top, c.wantTop);
  }
}

TEST_F(WinApi, GetPrivateProfileStringBufferRules) {
  const std::string ini = writeIni(
      "; comment\r\n[Other]\r\nMusicDir=wrong\r\n[directories]\r\n  musicdir =  \"C:\\Music\"  \r\nEmpty=\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::string buffer;
    std::int32_t size;
    std::string want;
    std::int32_t count;
  };
  const std::string missing = (dir_ / "none.ini").string();
  // Section and key match in any case, and the blanks and quotes around the value are dropped. The
  // count leaves out the NUL, and what lies behind the NUL stays as it was. "Empty=" is a value of
  // length 0, not a reason to use the default. The expected strings are given a length because
  // they contain a NUL.
  const Case cases[] = {
      {"Directories", "MusicDir", "xxxxxxxxxxxx", 13, std::string("C:\\Music\0xxx", 12), 8},
      {"Directories", "Nothing", "xxxxxxxxxxxxxx", 15, std::string("default\0xxxxxx", 14), 7},
      {"Missing", "MusicDir", "xxxxxxxxxxxxxx", 15, std::string("default\0xxxxxx", 14), 7},
      {"Directories", "Empty", "xxxx", 5, std::string("\0xxx", 4), 0},
      // The value is cut to size - 1 characters; size counts the NUL.
      {"Directories", "MusicDir", "xxxxxxxxxxxx", 4, std::string("C:\\\0xxxxxxxx", 12), 3},
  };
  for (const Case& c : cases) {
    std::string buffer = c.buffer;
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "default", buffer, c.size, ini), c.count) << c.key;
    EXPECT_EQ(buffer, c.want) << c.key;
  }
  std::string buffer(10, ' ');
  EXPECT_EQ(GetPrivateProfileString("Directories", "MusicDir", "default", buffer, 11, missing), 7);
  EXPECT_EQ(buffer, std::string("default\0  ", 10));
}

TEST_F(WinApi, GetPrivateProfileStringNeverWritesPastTheBuffer) {
  const std::string ini = writeIni("[S]\nK=" + std::string(40, 'v') + "\n");
  // A size larger than the caller's buffer: the terminator slot of the
  // variable takes the NUL and nothing beyond is touched.
  std::string buffer(5, ' ');
  // The buffer's own 5 characters set the limit here, although the size allows 99 and the value
  // has 40.
  EXPECT_EQ(GetPrivateProfileString("S", "K", "", buffer, 100, ini), 5);
  EXPECT_EQ(buffer, "vvvvv");
}

TEST_F(WinApi, WindowTextMessagesShellAndSystemTexts) {
  rt::win32::Desktop& d = rt::win32::desktop();
  const std::int32_t w = d.addWindow("Finale 2002 - [Sonate für Flöte]", {0, 0, 1, 1});
  EXPECT_EQ(GetWindowText(w), "Finale 2002 - [Sonate für Flöte]");
  d.setTitle(w, "");
  EXPECT_EQ(GetWindowText(w), "");
  d.removeWindow(w);
  // A removed window reads like one with an empty title, and the last check of this test shows
  // that nothing was logged.
  EXPECT_EQ(GetWindowText(w), "");

  d.sendMessageResult = 17;
  EXPECT_EQ(SendMessage(d.mainWindow(), 273, 1234, 0), 17);
  ASSERT_EQ(d.sentMessages.size(), 1u);
  EXPECT_EQ(d.sentMessages[0], (rt::win32::SentMessage{d.mainWindow(), 273, 1234, 0}));

  // ShellExecute reports success with a value above 32; lower values are error codes.
  EXPECT_GT(ShellExecute(0, "open", "http://www.example.org/", "", "", 1), 32);
  ASSERT_EQ(d.shellRequests.size(), 1u);
  EXPECT_EQ(d.shellRequests[0].verb, "open");
  EXPECT_EQ(d.shellRequests[0].file, "http://www.example.org/");

  EXPECT_EQ(FormatMessageSystem(2, 0, 1024), "The file or registry entry does not exist.");
  // The size counts the terminator, so 6 leaves room for 5 characters.
  EXPECT_EQ(FormatMessageSystem(5, 0, 6), "Acces");
  EXPECT_EQ(FormatMessageSystem(99999, 0, 1024), "");
  EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace trelmont
