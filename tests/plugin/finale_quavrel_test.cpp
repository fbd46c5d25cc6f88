// The plug-in class through the host's interface: menu items, enabled states,
// Init, the two commands with their dialogs and converters, the error display.
#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace shell_testing {
namespace {

namespace w = rt::win32;

using PlugIn = ShellTest;

// The index picks the menu item, 0 for import and 1 for export, and index 2 lies just past the
// last one. The out-parameters start as "x" and 9, so a call that left one untouched would fail
// the comparison.
TEST_F(PlugIn, EnumerateDescribesTwoItems) {
  FinaleQuavrel p(fakeConverters(), shellServices());
  struct Case {
    std::int16_t index;
    bool answer;
    const char *menu, *prompt, *title;
  };
  for (const Case& c : {Case{0, true, "Quavrel Import...", "Read a Quavrel File", "Quavrel Import"},
                        Case{1, true, "Quavrel Export...", "Write a Quavrel File", "Quavrel Export"},
                        Case{2, false, "", "", ""}}) {
    std::string menu = "x", prompt = "x", title = "x";
    std::int16_t o[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(p.Enumerate(77 + c.index, c.index, menu, prompt, title, o[0], o[1], o[2], o[3], o[4]), c.answer);
    EXPECT_EQ(menu, c.menu);
    EXPECT_EQ(prompt, c.prompt);
    EXPECT_EQ(title, c.title);
    // These five numbers are written even for the refused index 2, whose three texts are emptied
    // rather than left as they were.
    EXPECT_EQ(std::vector<std::int16_t>(o, o + 5), (std::vector<std::int16_t>{0, -1, 0, 0, 0}));
    // The first argument is kept as the window handle before the index matters: index 2 is
    // refused, yet the handle becomes 79.
    EXPECT_EQ(p.FinaleHwnd(), 77 + c.index);
  }
}

// The two items exclude each other: import is offered on an empty document, export on one with
// music, and an unknown index is refused in both states. Asking must stay silent, hence the check
// for message boxes at the end.
TEST_F(PlugIn, MenuStatusFollowsTheDocument) {
  FinaleQuavrel p(fakeConverters(), shellServices());
  EXPECT_TRUE(p.GetMenuStatus(0));
  EXPECT_FALSE(p.GetMenuStatus(1));
  EXPECT_FALSE(p.GetMenuStatus(5));
  addMusic();
  EXPECT_FALSE(p.GetMenuStatus(0));
  EXPECT_TRUE(p.GetMenuStatus(1));
  EXPECT_FALSE(p.GetMenuStatus(5));
  EXPECT_TRUE(boxes->calls().empty());
}

TEST_F(PlugIn, InitOnFirstUseSetsTheLogAndDefaults) {
  auto p = initialised();
  // On a first use the user's key does not exist yet. The failed open is logged, but it neither
  // stops Init nor shows a box.
  EXPECT_EQ(logLines.front(), "Could not open registry key: The file or registry entry does not exist.");
  EXPECT_EQ(Errors().LogFilePath, musicDir() + "/KestrinError.log");
  EXPECT_EQ(storedText("ImOD"), musicDir());
  EXPECT_EQ(storedText("ExOD"), musicDir());
  const ImportDialog& d = p->ImportDialogForm();
  // The form is centred by halving the width left over: one 6420 wide would stand at (15360 -
  // 6420) / 2 = 4470.
  EXPECT_EQ(d.Form.Left, (15360 - d.Form.Width) / 2);
  EXPECT_TRUE(boxes->calls().empty());
  // The answer does not depend on the argument. The argument is only remembered, so after 7 and
  // then 9 it reads 9.
  EXPECT_EQ(p->Version(7), 0x05000005);
  EXPECT_EQ(p->Version(9), 0x05000005);
  EXPECT_EQ(p->VersionArgument(), 9);
}

TEST_F(PlugIn, InitShowsADialogThatFailedToLoad) {
  ShellServices s = shellServices();
  // Error 429 is raised while the dialogs are being set up. Init must catch it, answer False and
  // show message 1843 with its own text; the number and text raised here do not reach the box.
  s.createFileSystem = []() -> std::unique_ptr<FileSystem> { rt::raise(429, "KestrinRuntime", "cannot create"); };
  FinaleQuavrel p(fakeConverters(), s);
  EXPECT_FALSE(p.Init(w::desktop().mainWindow(), 0));
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text,
            "Kestrin for Finale error 1843:\r\nQuavrel requires Windows Scripting 5.6 or later");
  EXPECT_EQ(boxes->calls()[0].buttons, rt::mb::Critical);
  EXPECT_EQ(Errors().LogFilePath, "");
  EXPECT_EQ(p.ExportDialogForm().Caption, "");  // never loaded
}

TEST_F(PlugIn, ImportsTwoMuseDataFilesByGroupAndKeepsTheScore) {
  auto p = initialised();
  const std::string bach = makeFolder("Bach");
  const std::string kept = makeFolder("kept");
  // A multiple selection comes back in the form the Windows file dialog uses: the folder, then
  // each name, separated by NUL bytes. The lengths are given explicitly because a NUL would end a
  // plain literal.
  const std::string both = bach + std::string(1, '\0') + "a.msd" + std::string(1, '\0') + "b.msd";
  // Two answers are queued: the first becomes the files to import, the second the name under which
  // the Quavrel file is kept.
  fileDialogs->choose(both);
  fileDialogs->choose(kept + "/bach.xml");
  user->onImport = [](ImportDialog& d) {
    d.clickFileType(1);
    d.typeMuseDataType("parts");
    d.clickSaveQuavrel(true);
    d.clickBrowse();
    d.clickOK();
  };
  importLog->answer = true;
  EXPECT_TRUE(p->Invoke(w::desktop().mainWindow(), 0, 11, 12));
  const std::string hwnd = std::to_string(w::desktop().mainWindow());
  // The whole list is compared, so the order counts too: every property is set before the
  // converter runs. The selection is handed over unsplit, NULs included, and 11 and 12 pass
  // through unchanged.
  EXPECT_EQ(importLog->lines, (std::vector<std::string>{"hwnd=" + hwnd, "FileName=" + both, "FileType=1",
                                                        "SystemIdentifier=C:/Program Files/Scores/dtd",
                                                        "MuseDataType=parts", "XmlFileName=" + kept + "/bach.xml",
                                                        "Invoke=11,12"}));
  EXPECT_EQ(p->FinaleVersion(), 2004);
  EXPECT_EQ(storedNumber("ImT"), 1);
  EXPECT_EQ(storedNumber("ImS"), 1);
  // Only folders are remembered: the part before the first NUL for the multiple selection, the
  // path without bach.xml for the saved score.
  EXPECT_EQ(storedText("ImOD"), bach);
  EXPECT_EQ(storedText("ImMD"), kept);
  // The converter stays until the next import command or Terminate.
  EXPECT_NE(p->CurrentImport(), nullptr);
  p->Terminate(0);
  EXPECT_EQ(p->CurrentImport(), nullptr);
  EXPECT_EQ(importLog->released, 1);
}

TEST_F(PlugIn, ImportEndsEarlyWithoutAFileOrOnMusic) {
  auto p = initialised();
  // OK with no file ever chosen: no conversion.
  user->onImport = [](ImportDialog& d) { d.clickOK(); };
  EXPECT_FALSE(p->Invoke(1, 0, 0, 0));
  EXPECT_EQ(importLog->created, 1);
  // The last line is a property and not "Invoke=", which shows that the converter was filled in
  // but not run.
  EXPECT_EQ(importLog->lines.back(), "XmlFileName=");
  // Cancelled: nothing set.
  importLog->lines.clear();
  user->onImport = [](ImportDialog& d) { d.clickCancel(); };
  EXPECT_FALSE(p->Invoke(1, 0, 0, 0));
  EXPECT_TRUE(importLog->lines.empty());
  // A document with music: message 154, no dialog, the converter kept.
  ImportConverter* before = p->CurrentImport();
  addMusic();
  // The dialog was already shown twice above, so the count is reset before checking that it stays
  // closed.
  user->importShows = 0;
  EXPECT_FALSE(p->Invoke(1, 0, 0, 0));
  EXPECT_EQ(user->importShows, 0);
  // The same pointer proves that the check for music comes before the old converter is replaced.
  EXPECT_EQ(p->CurrentImport(), before);
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text, "Quavrel import can only be done with an empty file.");
  EXPECT_EQ(boxes->calls()[0].buttons, rt::mb::OKOnly);
}

TEST_F(PlugIn, ErrorsOfTheConvertersAreShown) {
  auto p = initialised();
  const std::string score = makeFile("in/score.xml");
  fileDialogs->choose(score);
  user->onImport = [](ImportDialog& d) {
    d.clickBrowse();
    d.clickOK();
  };
  // The low word 0x0571 is 1393, the number the box shows once the 0x80040000 base is taken off.
  importLog->raise = rt::Error(static_cast<std::int32_t>(0x80040571), "RarureRodoDi", "Error while importing");
  // The answer was True before the run raised.
  EXPECT_TRUE(p->Invoke(1, 0, 0, 0));
  addMusic();
  user->onExport = [&](ExportDialog& d) {
    d.typeFileName(scratch.file("out.xml"));
    d.clickOK();
  };
  // A runtime error such as 91 is shown as the general number 604 without its text. The original
  // number and source stay readable in Errors(), as checked below.
  exportLog->raise = rt::Error(91, "KestrinRuntime", "Object variable not set");
  EXPECT_FALSE(p->Invoke(1, 1, 0, 0));
  ASSERT_EQ(boxes->calls().size(), 2u);
  EXPECT_EQ(boxes->calls()[0].text, "Kestrin for Finale error 1393:\r\nError while importing");
  EXPECT_EQ(boxes->calls()[1].text, "Kestrin for Finale error 604");
  EXPECT_EQ(boxes->calls()[1].buttons, rt::mb::Critical);
  EXPECT_EQ(Errors().ErrNumber, 91);
  EXPECT_EQ(Errors().ErrSource, "KestrinRuntime");
  // A build without a converter fails to create it, shown the same way.
  boxes->clear();
  FinaleQuavrel bare(Converters{}, shellServices());
  // Init succeeds without any converters, since they are created only when a command runs.
  ASSERT_TRUE(bare.Init(1, 0));
  EXPECT_FALSE(bare.Invoke(1, 1, 0, 0));
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text, "Kestrin for Finale error 604");
}

TEST_F(PlugIn, ExportAsksBeforeReplacingAndPassesTheChoices) {
  auto p = initialised();
  addMusic();
  services.settings.DocumentPath = "/scores/Song.mus";
  const std::string existing = makeFile("music/Song.msd");
  user->onExport = [&](ExportDialog& d) {
    d.clickFileType(1);
    d.typeMuseDataPart("2.5");
    d.typeFileName(existing);
    // The answer is queued before the click because the question is asked and answered inside
    // clickOK. No leaves the dialog open for another try; Yes on the second click lets the export
    // go on.
    boxes->queueAnswer(rt::mb::No);
    d.clickOK();
    EXPECT_TRUE(d.Visible());
    boxes->queueAnswer(rt::mb::Yes);
    d.clickOK();
  };
  // The answer is False although the export did run, as the "Invoke=3,4" line below shows.
  EXPECT_FALSE(p->Invoke(5, 1, 3, 4));
  const std::string question = existing + " already exists.\r\nDo you want to replace it?";
  ASSERT_EQ(boxes->calls().size(), 2u);
  EXPECT_EQ(boxes->calls()[0].text, question);
  EXPECT_EQ(boxes->calls()[1].text, question);
  // The part typed as 2.5 arrives as 2, because halves round to the even neighbour.
  EXPECT_EQ(exportLog->lines, (std::vector<std::string>{"hwnd=5", "FileName=" + existing, "FileType=1",
                                                        "SystemIdentifier=C:/Program Files/Scores/dtd",
                                                        "MuseDataPartNumber=2", "Output06c=False", "Invoke=3,4"}));
  // The file box held the proposal before the person typed.
  exportLog->lines.clear();
  std::string proposal;
  // This handler reads the proposal and returns without OK, so nothing may reach the converter.
  user->onExport = [&](ExportDialog& d) { proposal = d.txtFileName.text; };
  EXPECT_FALSE(p->Invoke(5, 1, 0, 0));
  EXPECT_EQ(proposal, musicDir() + "/Song.msd");  // MuseData was the last choice
  EXPECT_TRUE(exportLog->lines.empty());
  // After Terminate the dialogs have no file-system object: a late command
  // is an error shown, not a crash.
  p->Terminate(0);
  // Without clearing, the two replace questions from above would be counted with the error.
  boxes->clear();
  EXPECT_FALSE(p->Invoke(5, 1, 0, 0));
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text, "Kestrin for Finale error 1397:\r\nQuavrel internal error");
}

TEST_F(PlugIn, ExportProposesANameFromTheDocument) {
  auto p = initialised();
  addMusic();
  // The test needs a window of its own, whose title it can change and whose handle it passes to
  // Invoke.
  const std::int32_t window = w::desktop().addWindow("", w::Rect{0, 0, 800, 600});
  struct Case {
    int version;
    const char* title;
    const char* path;
    const char* proposal;
  };
  // For 2002 the name comes from the window title, and only from a bracketed name ending in .MUS.
  // For 2003 and 2004 the document path decides and the title is ignored: "Other.MUS" in the title
  // with Song.mus as the path gives Song.xml.
  for (const Case& c : {Case{2002, "Finale 2002 - [Song.MUS]", "", "Song.xml"},
                        Case{2002, "Finale 2002 - [Untitled 1]", "", ""}, Case{2002, "Finale 2002", "", ""},
                        Case{2003, "Finale 2003 - [Other.MUS]", "/scores/Song.mus", "Song.xml"},
                        Case{2004, "Finale 2004 - [Other.MUS]", "", ""}}) {  // never saved
    doc.setVersion(c.version);
    w::desktop().setTitle(window, c.title);
    services.settings.DocumentPath = c.path;
    // The marker would survive if the dialog were not shown, which sets that failure apart from an
    // empty proposal.
    std::string suggested = "unset";
    user->onExport = [&](ExportDialog& d) { suggested = d.SuggestedFileName(); };
    EXPECT_FALSE(p->Invoke(window, 1, 0, 0));
    EXPECT_EQ(suggested, c.proposal) << c.title;
  }
  // An empty document: message 155, no dialog.
  host::Document empty = host::newDocument();
  doc = empty;
  user->exportShows = 0;
  EXPECT_FALSE(p->Invoke(window, 1, 0, 0));
  EXPECT_EQ(user->exportShows, 0);
  EXPECT_EQ(boxes->calls().back().text, "Quavrel export cannot be done on an empty file.");
}

TEST_F(PlugIn, PartNumbersAndOlderOutput) {
  auto p = initialised();
  addMusic();
  struct Case {
    const char* part;
    const char* expected;  // nullptr: not set
  };
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Text that is empty or not a
  // number leaves the property unset instead of passing 0.
  for (const Case& c : {Case{"3", "MuseDataPartNumber=3"}, Case{"2.5", "MuseDataPartNumber=2"},
                        Case{"3.5", "MuseDataPartNumber=4"}, Case{"", nullptr}, Case{"x", nullptr}}) {
    exportLog->lines.clear();
    user->onExport = [&](ExportDialog& d) {
      d.typeMuseDataPart(c.part);
      d.typeFileName(scratch.file("out.xml"));
      d.clickOK();
    };
    p->Invoke(1, 1, 0, 0);
    bool found = false;
    for (const auto& l : exportLog->lines) found = found || l.starts_with("MuseDataPartNumber=");
    EXPECT_EQ(found, c.expected != nullptr) << c.part;
    if (c.expected) {
      // Index 4 follows the window, the file name, the file type and the identifier, which are set
      // first on each run.
      EXPECT_EQ(exportLog->lines[4], c.expected);
    }
  }
  // The second filter of Save As asks for 0.6c.
  fileDialogs->choose(scratch.file("old.xml"), 2);
  user->onExport = [](ExportDialog& d) {
    d.clickBrowse();
    d.clickOK();
  };
  exportLog->lines.clear();
  p->Invoke(1, 1, 0, 0);
  EXPECT_EQ(exportLog->lines.back(), "Invoke=0,0");
  EXPECT_EQ(exportLog->lines[exportLog->lines.size() - 2], "Output06c=True");
}

}  // namespace
}  // namespace shell_testing
