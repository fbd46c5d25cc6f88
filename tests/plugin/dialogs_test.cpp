// The import and export dialogs and the About box, worked as a person works
// them: the dialogs are loaded as the plug-in's Init loads them and shown as
// its Invoke shows them.
#include <gtest/gtest.h>

#include "common/format.hpp"
#include "runtime/fs.hpp"
#include "shell_fixture.hpp"

namespace shell_testing {
namespace {

namespace w = rt::win32;

class Dialogs : public ShellTest {
 protected:
  ImportDialog loadedImport() {
    ImportDialog d(shellServices());
    d.FinaleHwnd(w::desktop().mainWindow());
    d.Load();
    EXPECT_EQ(d.LoadErrorNumber(), 0) << d.LoadErrorDescription();
    return d;
  }
  ExportDialog loadedExport() {
    ExportDialog d(shellServices());
    d.FinaleHwnd(w::desktop().mainWindow());
    d.Load();
    EXPECT_EQ(d.LoadErrorNumber(), 0) << d.LoadErrorDescription();
    return d;
  }
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> t;
    for (const auto& c : boxes->calls()) t.push_back(c.text);
    return t;
  }
};

TEST_F(Dialogs, FirstUseCentresAndWritesTheDefaults) {
  ImportDialog in = loadedImport();
  ExportDialog out = loadedExport();
  // The main window is 1024 x 768 pixels at 15 twips a pixel.
  EXPECT_EQ(in.Form.Left, (15360 - in.Form.Width) / 2);
  EXPECT_EQ(in.Form.Top, (11520 - in.Form.Height) / 2);
  EXPECT_EQ(out.Form.Left, (15360 - out.Form.Width) / 2);
  EXPECT_EQ(in.Caption, "Kestrin Quavrel Importer");
  EXPECT_EQ(in.Font.name, "MS Sans Serif");
  EXPECT_EQ(in.InputFileType(), kQuavrelFile);
  EXPECT_TRUE(in.optFileType[0].value);
  EXPECT_FALSE(in.txtMuseDataType.enabled);
  EXPECT_FALSE(in.chkSaveQuavrel.enabled);
  EXPECT_FALSE(in.chkSaveQuavrel.value);
  EXPECT_EQ(in.txtFileName.text, musicDir());
  EXPECT_EQ(in.SystemIdentifier(), "C:/Program Files/Scores/dtd");
  EXPECT_EQ(out.OutputFileType(), kQuavrelFile);
  EXPECT_FALSE(out.txtMuseDataPart.enabled);
  EXPECT_EQ(out.txtMuseDataPart.text, "1");
  EXPECT_EQ(out.txtFileName.text, musicDir());
  EXPECT_EQ(logLines.front(), "Could not open registry key: The file or registry entry does not exist.");
  EXPECT_EQ(storedNumber("ImU"), in.Form.Left);
  EXPECT_EQ(storedNumber("ImW"), in.Form.Top);
  EXPECT_EQ(storedNumber("ImS"), 0);
  EXPECT_EQ(storedNumber("ImT"), 0);
  EXPECT_EQ(storedText("ImOD"), musicDir());
  EXPECT_EQ(storedText("ImMD"), musicDir());
  EXPECT_EQ(storedNumber("ExU"), out.Form.Left);
  EXPECT_EQ(storedNumber("ExT"), 0);
  EXPECT_EQ(storedText("ExOD"), musicDir());
}

TEST_F(Dialogs, StoredValuesAreAppliedAndBadOnesFallBack) {
  storeUser({{"ImU", 100}, {"ImW", 999999}, {"ImS", 5}, {"ImT", 1}, {"ExU", -300}, {"ExW", 200}, {"ExT", 2}},
            {{"ImOD", "/scores"}, {"ImMD", ""}, {"ExOD", ""}});
  // A machine without the definitions folder does not make the user's
  // values give way to defaults.
  w::registry().machine.clear();
  ImportDialog in = loadedImport();
  EXPECT_EQ(in.SystemIdentifier(), "");
  EXPECT_EQ(storedNumber("ImU"), 100);
  EXPECT_EQ(in.Form.Left, 100);
  EXPECT_EQ(in.Form.Top, 0);  // beyond the screen
  EXPECT_EQ(in.InputFileType(), kMuseDataFile);
  EXPECT_TRUE(in.txtMuseDataType.enabled);
  EXPECT_TRUE(in.chkSaveQuavrel.enabled);
  EXPECT_TRUE(in.chkSaveQuavrel.value);
  EXPECT_EQ(in.DefaultDirectory(), "/scores");
  EXPECT_EQ(in.QuavrelDirectory(), musicDir());  // stored empty
  // A file type of 2 falls back to Quavrel instead of failing the load.
  ExportDialog out = loadedExport();
  EXPECT_EQ(out.Form.Left, -300);
  EXPECT_EQ(out.OutputFileType(), kQuavrelFile);
  EXPECT_EQ(out.DefaultDirectory(), musicDir());
  // The next save writes the keep choice as 1.
  user->onImport = [](ImportDialog& d) { d.clickOK(); };
  fileDialogs->cancel();
  in.ShowModal();
  EXPECT_EQ(storedNumber("ImS"), 1);
}

TEST_F(Dialogs, ImportBrowseTakesOneOrSeveralFiles) {
  ImportDialog d = loadedImport();
  const std::string bach = makeFolder("Bach");
  d.clickFileType(1);
  fileDialogs->choose(bach + std::string(1, '\0') + "a.msd" + std::string(1, '\0') + "b.msd");
  d.clickBrowse();
  const FileDialogRequest& r = fileDialogs->requests.back();
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.Flags, 0x1804 | 0x80200);
  EXPECT_EQ(r.Filter, "MuseData (*.msd)|*.msd|All files|*.*");
  EXPECT_EQ(r.DefaultExt, "msd");
  EXPECT_EQ(r.DialogTitle, "Open MuseData");
  EXPECT_EQ(r.InitDir, musicDir());
  EXPECT_EQ(d.InputFileName(), bach + std::string(1, '\0') + "a.msd" + std::string(1, '\0') + "b.msd");
  EXPECT_EQ(d.DefaultDirectory(), bach);
  d.clickFileType(0);
  fileDialogs->choose(bach + "/a.xml");
  d.clickBrowse();
  EXPECT_EQ(fileDialogs->requests.back().Flags, 0x1804);
  EXPECT_EQ(fileDialogs->requests.back().DialogTitle, "Open Quavrel");
  EXPECT_EQ(d.InputFileName(), bach + "/a.xml");
  EXPECT_EQ(d.DefaultDirectory(), bach);
  // Cancel changes nothing and shows nothing.
  fileDialogs->cancel();
  d.clickBrowse();
  EXPECT_EQ(d.InputFileName(), bach + "/a.xml");
  EXPECT_TRUE(boxes->calls().empty());
}

TEST_F(Dialogs, ImportOkChecksTheFolderAndAsksForTheKeptFile) {
  ImportDialog d = loadedImport();
  // A typed name in a folder that does not exist: message, the dialog stays.
  user->onImport = [&](ImportDialog& dlg) {
    dlg.typeFileName(scratch.file("nowhere/a.xml"));
    dlg.clickOK();
    EXPECT_TRUE(dlg.Visible());
    EXPECT_FALSE(dlg.ImportOK());
    // A file that does not exist in an existing folder: the dialog closes.
    dlg.typeFileName(scratch.file("music/missing.xml"));
    dlg.clickOK();
  };
  d.ShowModal();
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Folder " + scratch.file("nowhere") + " does not exist."});
  EXPECT_TRUE(d.ImportOK());
  EXPECT_EQ(d.InputFileName(), scratch.file("music/missing.xml"));
  // The keep box ticked while Quavrel is chosen: no Save As.
  user->onImport = [](ImportDialog& dlg) {
    dlg.clickSaveQuavrel(true);
    dlg.clickOK();
  };
  d.ShowModal();
  EXPECT_TRUE(fileDialogs->requests.empty());
  EXPECT_EQ(d.QuavrelFileName(), "");
  // For MuseData the Save As is asked; its Cancel still closes with OK.
  user->onImport = [](ImportDialog& dlg) {
    dlg.clickFileType(1);
    dlg.clickOK();
  };
  fileDialogs->cancel();
  d.ShowModal();
  ASSERT_EQ(fileDialogs->requests.size(), 1u);
  EXPECT_TRUE(fileDialogs->requests[0].save);
  EXPECT_EQ(fileDialogs->requests[0].Flags, 0x8006);
  EXPECT_EQ(fileDialogs->requests[0].Filter, "XML (*.xml)|*.xml");
  EXPECT_TRUE(d.ImportOK());
  EXPECT_EQ(d.QuavrelFileName(), "");
  const std::string kept = makeFolder("kept");
  fileDialogs->choose(kept + "/score.xml");
  d.ShowModal();
  EXPECT_EQ(d.QuavrelFileName(), kept + "/score.xml");
  EXPECT_EQ(storedText("ImMD"), kept);
}

TEST_F(Dialogs, ClosingByTheFrameIsCancel) {
  ImportDialog in = loadedImport();
  ExportDialog out = loadedExport();
  user->onImport = [](ImportDialog& d) { d.clickOK(); };
  user->onExport = [](ExportDialog& d) { d.clickOK(); };
  in.ShowModal();
  out.ShowModal();
  ASSERT_TRUE(in.ImportOK());
  ASSERT_TRUE(out.ExportOK());
  user->onImport = nullptr;
  user->onExport = nullptr;
  in.ShowModal();
  out.ShowModal();
  EXPECT_FALSE(in.ImportOK());
  EXPECT_FALSE(in.Visible());
  EXPECT_FALSE(out.ExportOK());
}

TEST_F(Dialogs, LoadFailuresAreRecorded) {
  ShellServices s = shellServices();
  s.createFileSystem = []() -> std::unique_ptr<FileSystem> {
    rt::raise(429, "KestrinRuntime", "ActiveX component can't create object");
  };
  ImportDialog in(s);
  in.Load();
  EXPECT_EQ(in.LoadErrorNumber(), static_cast<std::int32_t>(0x80040733));
  EXPECT_EQ(in.LoadErrorDescription(), "Quavrel requires Windows Scripting 5.6 or later");
  EXPECT_EQ(logLines.back(), "Error 429 starting Windows Scripting: ActiveX component can't create object");
  s.createFileSystem = []() -> std::unique_ptr<FileSystem> { rt::raise(5, "Other", "Broken"); };
  ExportDialog out(s);
  out.Load();
  EXPECT_EQ(out.LoadErrorNumber(), static_cast<std::int32_t>(0x80040571));
  EXPECT_EQ(out.LoadErrorDescription(), "Quavrel internal error");
  EXPECT_EQ(logLines.back(), "Exporter form load error 5: Broken");
  // A defaults write that fails costs the values it would have stored, not
  // the dialog: each is logged and the load goes on.
  w::registry().failures["RegSetValueExA"] = 5;
  ImportDialog again(shellServices());
  again.Load();
  EXPECT_EQ(again.LoadErrorNumber(), 0);
  EXPECT_EQ(logLines.back(), "Could not set string registry value ImMD: Access was refused.");
}

TEST_F(Dialogs, ExportProposalBrowseAndZeroSixC) {
  ExportDialog d = loadedExport();
  const std::string outDir = makeFolder("Out");
  storeUser({}, {});
  d.SuggestedFileName("Song.xml");
  EXPECT_EQ(d.txtFileName.text, musicDir() + "/Song.xml");
  // Browse offers the folder and the proposal without its extension.
  fileDialogs->choose(outDir + "/Song.xml", 2);
  d.clickBrowse();
  FileDialogRequest r = fileDialogs->requests.back();
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.FileName, musicDir() + "/Song");
  EXPECT_EQ(r.DefaultExt, "xml");
  EXPECT_EQ(r.Flags, 0x8006);
  EXPECT_EQ(r.Filter, "Quavrel (*.xml)|*.xml|Quavrel 0.6c (*.xml)|*.xml");
  EXPECT_EQ(r.DialogTitle, "Save Quavrel As");
  EXPECT_TRUE(d.Output06c());
  EXPECT_EQ(d.DefaultDirectory(), outDir);
  // The filter choice stays for the next Browse; a typed name keeps 0.6c, and
  // so does switching to MuseData.
  d.typeFileName(outDir + "/Other.xml");
  d.clickFileType(1);
  EXPECT_TRUE(d.txtMuseDataPart.enabled);
  EXPECT_TRUE(d.Output06c());
  fileDialogs->choose(outDir + "/Song.msd");
  d.clickBrowse();
  r = fileDialogs->requests.back();
  EXPECT_EQ(r.FilterIndex, 1);
  EXPECT_EQ(r.DefaultExt, "msd");
  EXPECT_EQ(r.DialogTitle, "Save MuseData As");
  EXPECT_FALSE(d.Output06c());
  // Cancel in the Save As: nothing changes, nothing shown.
  fileDialogs->cancel();
  d.clickBrowse();
  EXPECT_EQ(d.OutputFileName(), outDir + "/Song.msd");
  EXPECT_TRUE(boxes->calls().empty());
}

TEST_F(Dialogs, ExportOkChecksTypedNames) {
  ExportDialog d = loadedExport();
  const std::string existing = makeFile("Out/Song.xml");
  int round = 0;
  user->onExport = [&](ExportDialog& dlg) {
    dlg.typeFileName(scratch.file("nowhere/x.xml"));
    dlg.clickOK();
    EXPECT_FALSE(dlg.ExportOK());
    dlg.typeFileName(existing);
    boxes->queueAnswer(rt::mb::No);
    boxes->queueAnswer(rt::mb::Yes);
    dlg.clickOK();  // No
    EXPECT_TRUE(dlg.Visible());
    EXPECT_FALSE(dlg.ExportOK());
    dlg.clickOK();  // Yes
    ++round;
  };
  d.ShowModal();
  EXPECT_EQ(round, 1);
  EXPECT_TRUE(d.ExportOK());
  ASSERT_EQ(boxes->calls().size(), 3u);
  EXPECT_EQ(boxes->calls()[0].text, "Folder " + scratch.file("nowhere") + " does not exist.");
  EXPECT_EQ(boxes->calls()[1].text, existing + " already exists.\r\nDo you want to replace it?");
  EXPECT_EQ(boxes->calls()[1].buttons, rt::mb::YesNo | rt::mb::Exclamation);
  EXPECT_EQ(boxes->calls()[1].caption, "Save Quavrel As");
  EXPECT_EQ(storedText("ExOD"), scratch.file("Out"));
  // A name without a folder part: no folder check, the folder becomes empty.
  user->onExport = [](ExportDialog& dlg) {
    dlg.typeFileName("plain.xml");
    dlg.clickOK();
  };
  d.ShowModal();
  EXPECT_TRUE(d.ExportOK());
  EXPECT_EQ(d.DefaultDirectory(), "");
}

TEST_F(Dialogs, AnEventErrorIsShownAndTheDialogStaysOpen) {
  ExportDialog d = loadedExport();
  w::registry().failures["RegCloseKey"] = 6;
  user->onExport = [](ExportDialog& dlg) {
    dlg.clickOK();
    EXPECT_TRUE(dlg.Visible());
    EXPECT_TRUE(dlg.ExportOK());
    dlg.clickCancel();
  };
  d.ShowModal();
  EXPECT_FALSE(d.ExportOK());
  ASSERT_EQ(boxes->calls().size(), 1u);
  // The code shows as the signed number it is.
  EXPECT_EQ(boxes->calls()[0].text, "Quavrel error -2147220132: Quavrel internal error");
}

TEST_F(Dialogs, AboutBoxLoadsFreshAndOpensTheSite) {
  ImportDialog d = loadedImport();
  std::vector<std::string> versions;
  user->onAbout = [&](AboutBox& a) {
    versions.push_back(a.lblVersion.caption);
    EXPECT_EQ(a.Caption, "About Kestrin for Finale");
    EXPECT_EQ(a.lblText.caption,
              "For the latest Quavrel information and Kestrin updates,\r\nplease visit www.velorin.example/kestrin");
    a.lblVersion.caption = "changed";
    a.clickURL();
    w::desktop().shellResult = 2;  // no browser
    a.clickURL();
    EXPECT_TRUE(a.Visible());
    a.clickOK();
  };
  d.clickAbout();
  w::desktop().shellResult = 42;
  d.clickAbout();
  EXPECT_EQ(versions, (std::vector<std::string>{"Version 5.0.5", "Version 5.0.5"}));
  ASSERT_EQ(w::desktop().shellRequests.size(), 4u);
  const w::ShellRequest& r = w::desktop().shellRequests[0];
  EXPECT_EQ(r.verb, "open");
  EXPECT_EQ(r.file, kMakerAddress);
  EXPECT_EQ(r.parameters, "");
  EXPECT_EQ(r.show, 1);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Could not follow link to www.velorin.example/kestrin",
                                                  "Could not follow link to www.velorin.example/kestrin"}));
  // The About box opens over the dialog.
  user->onAbout = [&](AboutBox& a) {
    EXPECT_EQ(a.Form.Left + a.Form.Width / 2, d.Form.Left + d.Form.Width / 2);
  };
  d.clickAbout();
}

}  // namespace
}  // namespace shell_testing
