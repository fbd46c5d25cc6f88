/*
 * Checks the wrappers between the program and the notation host, using an in-memory document and a
 * module whose faults are switched on by function name. Three outcomes are told apart: an answer
 * handed through unchanged, a host error logged and raised again under the wrapper's code, and a
 * failure the wrapper detects, with its own text and code. The fixture puts the module in force
 * before each test and gathers log lines, so raised code and log can be compared together. The
 * music directory lookup builds on these wrappers and turns some of their failures into an empty
 * answer.
 */
#include "common/finale_com.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "common/errors.hpp"
#include "host/current.hpp"
#include "host/services.hpp"

namespace trelmont {
namespace {

class FinaleCom : public ::testing::Test {
 protected:
  void SetUp() override {
    // Error state outlives a single test, so it is reset here and again in TearDown. The observer
    // captures this and must not be called once the fixture is gone.
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { lines_.push_back(line); });
    host::SetCurrentModule(&module_);
    // The process id keeps test programs that run at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("finalecom_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The current module is a pointer to a member of this fixture, so it has to be withdrawn
    // before the fixture is destroyed.
    host::SetCurrentModule(nullptr);
    ResetErrorsForTesting();
    std::filesystem::remove_all(dir_);
  }
  // The code that a call raises (0 when it raises nothing).
  std::int32_t codeOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const rt::Error& e) {
      // The wrappers tested here raise under one source and description, so the number is what
      // tells their failures apart. A host error that escaped unconverted would fail these checks.
      EXPECT_EQ(e.source(), "RarureRodoDi");
      EXPECT_EQ(e.description(), "Quavrel internal error");
      return e.number();
    }
    return 0;
  }
  std::string writeIni(const std::string& content) {
    const std::string p = (dir_ / "Finale.ini").string();
    // Binary mode keeps the line ends exactly as the test wrote them. The temporary stream is
    // destroyed at the end of this statement, so the file is flushed and closed before its path is
    // returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  // The order of these members matters: the module is built on the document and the services on
  // the module, and members are constructed in the order they are declared.
  host::Document doc_;
  host::DocumentModule module_{doc_};
  host::Services services_{module_};
  std::vector<std::string> lines_;
  std::filesystem::path dir_;
};

TEST_F(FinaleCom, AnswersPassThroughUnchecked) {
  doc_.setVersion(2002);
  services_.settings.DocumentNumber = 7;
  services_.settings.ExtractedPartIsUsed = -1;
  EXPECT_EQ(FtxFinaleVersion(), 2002);
  EXPECT_EQ(FxGetCurrentEnigmaDocument(), 7);
  EXPECT_EQ(FtxExtractedPartIsUsed(), -1);
  EXPECT_EQ(FxGetMaxLayers(), 4);
  // Nothing has been put into the document, so counts and conversions answer 0, and that 0 is
  // handed on as an ordinary answer.
  EXPECT_EQ(FtxCountInstruments(0, true), 0);
  EXPECT_EQ(FtxCountItems(1), 0);
  EXPECT_EQ(FxSlotToInst(1, 0), 0);
  EXPECT_EQ(FxInstToSlot(1, 0), 0);
  EXPECT_EQ(FxGetMeasureDuration(1, 1), 0);
  EXPECT_EQ(FxNoteToMidi(12345, 0), 0);
  EXPECT_EQ(TgfNoteToMidi(1, 1, 1, 0), 0);
  EXPECT_EQ(AnyVerseLyric(), 0);
  // A flag of 0 is handed back, not raised.
  EXPECT_EQ(FxEndFinaleEdit(), 0);
  // The first start opens an edit and answers 1. A second start while it is open answers 0 without
  // raising, and the cancel closes the edit.
  EXPECT_EQ(FxStartFinaleEdit("Quavrel Import"), 1);
  EXPECT_EQ(services_.editName(), "Quavrel Import");
  EXPECT_EQ(FxStartFinaleEdit("again"), 0);
  FxCancelFinaleEdit();
  EXPECT_FALSE(services_.editOpen());
  FxUpdateLayout(0, true);
  EXPECT_EQ(services_.layoutUpdates(), 1);
  // Texts cross as the host's 8-bit text and come back as UTF-8.
  const std::int16_t n = FxFontNameToNum("Zapf Dingbats \xC3\xA4");
  EXPECT_GT(n, 0);
  EXPECT_EQ(FxFontNumToName(n), "Zapf Dingbats \xC3\xA4");
  // Passed by reference: -1 goes in, and the number under which the text was stored comes out.
  std::int16_t raw = -1;
  SetRawText(0x7373, raw, "ritardando \xE2\x80\xA6");
  EXPECT_EQ(raw, 1);
  EXPECT_EQ(GetRawText(0x7373, raw), "ritardando \xE2\x80\xA6");
  // No text has number 2, and the answer is an empty string, not an error.
  EXPECT_EQ(GetRawText(0x7373, 2), "");
  // Section lyrics start at 1 although a raw text 1 already exists under 0x7373, so the two are
  // numbered separately.
  EXPECT_EQ(CreateSectionLyricText("a"), 1);
  EXPECT_EQ(CreateSectionLyricText("b"), 2);
  EXPECT_NE(AnySectionLyric(), 0);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(FinaleCom, ForeignErrorsAreLoggedUnderEachWrappersLabelAndCode) {
  struct Case {
    const char* function;
    const char* label;
    std::uint32_t code;
    std::function<void()> call;
  };
  // Targets for the parameters taken by reference. Some lambdas in the table capture them, so they
  // must live as long as it does.
  std::int16_t n = -1, f = 0, s = 0, e = 0, lit = 0;
  std::int32_t a1 = 0, a2 = 0, a3 = 0, a4 = 0;
  // The label has its own column because it need not equal the function's name: FxEndFinaleEdit
  // logs as FxEndlFinaleEdit. The first column must be the name under which the module arms the
  // fault.
  const Case cases[] = {
      {"FxCancelFinaleEdit", "FxCancelFinaleEdit error ", 0x800407C1, [] { FxCancelFinaleEdit(); }},
      {"FxEndFinaleEdit", "FxEndlFinaleEdit error ", 0x800407C2, [] { FxEndFinaleEdit(); }},
      {"FxStartFinaleEdit", "FxStartFinaleEdit error ", 0x800407C3, [] { FxStartFinaleEdit("x"); }},
      {"FxFontNameToNum", "FxFontNameToNum error ", 0x80040453, [] { FxFontNameToNum("x"); }},
      {"FxGetCurrentEnigmaDocument", "FxGetCurrentEnigmaDocument error ", 0x800406A7, [] { FxGetCurrentEnigmaDocument(); }},
      {"FxGetMaxLayers", "FxGetMaxLayers error ", 0x800407BA, [] { FxGetMaxLayers(); }},
      {"FxGetMeasureDuration", "FxGetMeasureDuration error ", 0x8004034A, [] { FxGetMeasureDuration(1, 1); }},
      {"FxInstToSlot", "FxInstToSlot error ", 0x80040267, [] { FxInstToSlot(1, 0); }},
      {"FxSlotToInst", "FxSlotToInst error ", 0x80040498, [] { FxSlotToInst(1, 0); }},
      {"FxNoteToMidi", "FxNoteToMidi error ", 0x800406F5, [] { FxNoteToMidi(1, 0); }},
      {"TgfNoteToMidi", "TgfNoteToMidi error ", 0x80040790, [] { TgfNoteToMidi(1, 1, 1, 0); }},
      {"FxUpdateLayout", "FxUpdateLayout error ", 0x8004026A, [] { FxUpdateLayout(0, false); }},
      {"FtxCountInstruments", "FtxCountInstruments error ", 0x80040497, [] { FtxCountInstruments(0, true); }},
      {"FtxCountItems", "FtxCountItems error ", 0x800402D4, [] { FtxCountItems(1); }},
      {"FtxExtractedPartIsUsed", "FtxExtractedPartIsUsed error ", 0x8004059F, [] { FtxExtractedPartIsUsed(); }},
      {"FtxFinaleVersion", "FtxFinaleVersion error ", 0x80040464, [] { FtxFinaleVersion(); }},
      {"AnyVerseLyric", "AnyVerseLyric error ", 0x800404E2, [] { AnyVerseLyric(); }},
      {"AnyChorusLyric", "AnyChorusLyric error ", 0x800404E3, [] { AnyChorusLyric(); }},
      {"AnySectionLyric", "AnySectionLyric error ", 0x800404E4, [] { AnySectionLyric(); }},
      {"GetRawText", "GetRawText error ", 0x800407AD, [] { GetRawText(1, 1); }},
      {"SetRawText", "SetRawText error ", 0x800407AE, [&] { SetRawText(1, n, "x"); }},
      {"FxFontNumToName", "FxFontNumToName error ", 0x80040454, [] { FxFontNumToName(1); }},
      {"FxGetDocumentPath", "FxGetDocumentPath error ", 0x800406A9, [] { FxGetDocumentPath(1); }},
      {"FxGetFinalePath", "FxGetFinalePath error ", 0x800406A6, [] { FxGetFinalePath(3); }},
      {"FtxGetIniFileName", "FtxGetIniFileName error ", 0x800404F0, [] { FtxGetIniFileName(); }},
      {"CreateVerseLyricText", "CreateVerseLyricText error ", 0x80040436, [] { CreateVerseLyricText("x"); }},
      {"CreateChorusLyricText", "CreateChorusLyricText error ", 0x80040432, [] { CreateChorusLyricText("x"); }},
      {"CreateSectionLyricText", "CreateSectionLyricText error ", 0x80040434, [] { CreateSectionLyricText("x"); }},
      {"FxParseCaretCommand", "FxParseCaretCommand error ", 0x800405B9,
       [&] { FxParseCaretCommand("^size(1)", lit, 29555, f, s, e, a1, a2, a3, a4); }},
  };
  for (const Case& c : cases) {
    lines_.clear();
    // Clearing first keeps a fault armed for an earlier row out of this one.
    module_.clearFaults();
    module_.raiseOnCall(c.function, 0, 453, "KestrinHost", "Host call failed");
    // The host's number 453 and its source do not reach the caller, who sees the wrapper's code.
    // The log line is where 453 can still be found.
    EXPECT_EQ(codeOf(c.call), static_cast<std::int32_t>(c.code)) << c.function;
    EXPECT_EQ(lines_, std::vector<std::string>{std::string(c.label) + "453: Host call failed"}) << c.function;
  }
}

TEST_F(FinaleCom, DetectedFailuresLogTheirTextAndRaiseTheirCode) {
  std::int16_t lit = 0, f = 0, s = 0, e = 0, number = 5;
  std::int32_t a1 = 0, a2 = 0, a3 = 0, a4 = 0;
  struct Case {
    const char* fail;  // host function made to answer 0, if any
    std::function<void()> call;
    std::uint32_t code;
    std::string line;
  };
  // A detected failure has a different code from a host error in the same wrapper: FxFontNumToName
  // raises 0x80040455 when the font is missing, but 0x80040454 when the host call raises. Its one
  // log line carries no label, so it must not go through the host-error logging as well.
  const Case cases[] = {
      {nullptr, [] { FxFontNumToName(99); }, 0x80040455, "Finale FxFontNumToName function call failed"},
      {nullptr, [] { FxGetDocumentPath(1); }, 0x800406A8, "Finale document path not found"},
      {nullptr, [] { FxGetFinalePath(3); }, 0x800406A5, "Finale path not found"},
      {nullptr, [] { FtxGetIniFileName(); }, 0x800404F1, "Getting Finale INI file name failed"},
      {"SetRawText", [&] { SetRawText(0x7373, number, "x"); }, 0x800407AF, "Finale SetRawText function call failed"},
      {"CreateVerseLyricText", [] { CreateVerseLyricText("x"); }, 0x80040437, "Finale create of VerseLyric raw text -1 failed"},
      {"CreateChorusLyricText", [] { CreateChorusLyricText("x"); }, 0x80040433, "Finale create of ChorusLyric raw text -1 failed"},
      {"CreateSectionLyricText", [] { CreateSectionLyricText("x"); }, 0x80040435, "Finale create of SectionLyric raw text -1 failed"},
      {nullptr, [&] { FxParseCaretCommand("rit.", lit, 29555, f, s, e, a1, a2, a3, a4); }, 0x800405BA,
       "Caret command not parsed successfully: tag = 29555, input string = \"rit.\""},
      // Kinds outside 16 bits fail in the conversion, under the wrapper's code.
      {nullptr, [] { FtxCountItems(40000); }, 0x800402D4, "FtxCountItems error 6: Overflow"},
      {nullptr, [] { FxGetFinalePath(40000); }, 0x800406A6, "FxGetFinalePath error 6: Overflow"},
  };
  for (const Case& c : cases) {
    lines_.clear();
    module_.clearFaults();
    // Rows without a name need no fault, because the untouched settings or the argument itself
    // make the call fail.
    if (c.fail) module_.failCall(c.fail);
    EXPECT_EQ(codeOf(c.call), static_cast<std::int32_t>(c.code)) << c.line;
    EXPECT_EQ(lines_, std::vector<std::string>{c.line});
  }
  EXPECT_EQ(number, 5);  // a refused SetRawText leaves the caller's number

  // An empty INI file name from the host is a failure of its own.
  lines_.clear();
  // A name that is set but empty has its own code, whereas the unset name in the table gave
  // 0x800404F1.
  services_.settings.IniFileName = "";
  EXPECT_EQ(codeOf([] { FtxGetIniFileName(); }), static_cast<std::int32_t>(0x800404F4));
  EXPECT_EQ(lines_, std::vector<std::string>{"Could not find Finale INI file"});
}

TEST_F(FinaleCom, CaretCommandHandsBackTheRestAndTheChangedAttributes) {
  // The 10 in size and the 9 in a3 are markers that must survive a command that does not set them.
  std::int16_t lit = 0, font = 0, size = 10, efx = 0;
  std::int32_t a1 = 0, a2 = 0, a3 = 9, a4 = 0;
  // One call consumes one command: the name goes to font as a number, the second argument 8192 to
  // a1, and the size command comes back unread, which is why size stays 10.
  EXPECT_EQ(FxParseCaretCommand("^font(Times New Roman,8192)^size(12)Flute", lit, 25196, font, size, efx, a1, a2, a3, a4),
            "^size(12)Flute");
  EXPECT_EQ(FxFontNumToName(font), "Times New Roman");
  EXPECT_EQ(size, 10);
  EXPECT_EQ(a1, 8192);
  EXPECT_EQ(a3, 9);
  // A doubled caret is consumed as a literal one: lit is 1 and the text after both carets comes
  // back.
  EXPECT_EQ(FxParseCaretCommand("^^x", lit, 25196, font, size, efx, a1, a2, a3, a4), "x");
  EXPECT_EQ(lit, 1);
}

TEST_F(FinaleCom, DefaultMusicDirectory) {
  const std::string longValue(300, 'm');
  // Version 2002 reads MusicDir from the [Directories] section of the INI file, while 2003 takes
  // folder 3 from the host. A missing entry, file or name gives an empty text, and of these just
  // the missing name is logged. The limit is 260 characters: a value of exactly 260 is returned
  // whole, and one of 300 loses its last 40.
  struct Case {
    const char* name;
    int version;
    std::optional<std::string> ini;  // the INI file's content; unset: no file at the name
    bool hostKnowsIni;
    std::string want;
    std::vector<std::string> log;
  } cases[] = {
      {"entry present", 2002, "[Directories]\r\nMusicDir=C:\\Music\r\n", true, "C:\\Music", {}},
      {"no entry", 2002, "[Directories]\r\nOther=1\r\n", true, "", {}},
      {"empty file", 2002, "", true, "", {}},
      {"no file at the name", 2002, std::nullopt, true, "", {}},
      {"no name from the host", 2002, std::nullopt, false, "", {"Getting Finale INI file name failed"}},
      {"260 characters come back whole", 2002, "[Directories]\nMusicDir=" + longValue.substr(0, 260) + "\n", true,
       longValue.substr(0, 260), {}},
      {"longer values are cut to 260", 2002, "[Directories]\nMusicDir=" + longValue + "\n", true,
       longValue.substr(0, 260), {}},
      {"2003 asks the host", 2003, "[Directories]\nMusicDir=C:\\Old\n", true, "/home/u/Music", {}},
  };
  for (const Case& c : cases) {
    lines_.clear();
    doc_.setVersion(c.version);
    // Set for the 2002 rows too, so a lookup that wrongly asked the host would return this folder
    // and fail the comparison.
    services_.settings.FinalePaths[3] = "/home/u/Music";
    // Settings and directory outlive a row, so name and file are both removed before the row adds
    // what it needs.
    services_.settings.IniFileName.reset();
    std::filesystem::remove(dir_ / "Finale.ini");
    if (c.hostKnowsIni) services_.settings.IniFileName = (dir_ / "Finale.ini").string();
    if (c.ini) writeIni(*c.ini);
    EXPECT_EQ(DefaultMusicDirectory(), c.want) << c.name;
    EXPECT_EQ(lines_, c.log) << c.name;
  }

  // An empty name from the host: the empty text, with the name's own log line.
  lines_.clear();
  // The last row left the version at 2003, which would bypass the INI name.
  doc_.setVersion(2002);
  services_.settings.IniFileName = "";
  EXPECT_EQ(DefaultMusicDirectory(), "");
  EXPECT_EQ(lines_, std::vector<std::string>{"Could not find Finale INI file"});

  // A foreign fault inside the INI name wrapper arrives under that wrapper's
  // code, the third of the codes that mean "no INI file": again the empty
  // text, the fault logged once where it happened, and the error kept.
  lines_.clear();
  // The file from the last table row still exists and holds C:\Old, so the empty result shows that
  // the fault ended the lookup before the file could supply a value.
  services_.settings.IniFileName = (dir_ / "Finale.ini").string();
  module_.raiseOnCall("FtxGetIniFileName", 0, 453, "KestrinHost", "Host call failed");
  EXPECT_EQ(DefaultMusicDirectory(), "");
  EXPECT_EQ(lines_, std::vector<std::string>{"FtxGetIniFileName error 453: Host call failed"});
  EXPECT_EQ(Errors().ErrNumber, static_cast<std::int32_t>(0x800404F0));
  EXPECT_EQ(Errors().ErrSource, "RarureRodoDi");
  module_.clearFaults();

  // From 2003 on a failing folder reaches the caller.
  lines_.clear();
  doc_.setVersion(2003);
  // Removes the folder 3 that the table rows set. The path wrapper's code then passes through
  // unchanged, with no second log line.
  services_.settings.FinalePaths.clear();
  EXPECT_EQ(codeOf([] { DefaultMusicDirectory(); }), static_cast<std::int32_t>(0x800406A5));
  EXPECT_EQ(lines_, std::vector<std::string>{"Finale path not found"});

  // A foreign error is logged under the procedure's own label and code.
  lines_.clear();
  module_.raiseOnCall("FtxFinaleVersion", 0, 453, "KestrinHost", "Host call failed");
  // The version decides which source is used, so a failed version query is raised and not turned
  // into an empty directory.
  EXPECT_EQ(codeOf([] { DefaultMusicDirectory(); }), static_cast<std::int32_t>(0x80040464));
  EXPECT_EQ(lines_, std::vector<std::string>{"FtxFinaleVersion error 453: Host call failed"});
}

TEST_F(FinaleCom, NoModuleInForceIsAForeignError) {
  host::SetCurrentModule(nullptr);
  EXPECT_EQ(codeOf([] { FtxFinaleVersion(); }), static_cast<std::int32_t>(0x80040464));
  // A wrong size has to stop the test, because the next line reads the first element.
  ASSERT_EQ(lines_.size(), 1u);
  // Searching backwards from position 0 can match at the start alone, so this tests a prefix and
  // leaves the description open.
  EXPECT_EQ(lines_[0].rfind("FtxFinaleVersion error 53: ", 0), 0u) << lines_[0];
}

}  // namespace
}  // namespace trelmont
