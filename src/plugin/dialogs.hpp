#pragma once
// The import dialog, the export dialog and the About box as headless models:
// their controls are state, their events are methods. While a dialog is
// shown, the `DialogUser` of the services works it as a person would; the
// caller of `ShowModal` reads the results afterwards.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/converters.hpp"
#include "plugin/registry.hpp"
#include "plugin/services.hpp"
#include "runtime/error.hpp"
#include "runtime/win32.hpp"

namespace trelmont {

// The maker's web site, opened by the About box.
inline constexpr const char* kMakerAddress = "https://www.velorin.example/kestrin";

struct Control {
  std::string caption;
  std::string text;
  bool enabled = true;
  bool value = false;  // an option button chosen, a check box ticked
};

struct DialogFont {
  std::string name;
  std::int32_t size = 8;
  std::int32_t charset = 0;
};

// What the three windows share: caption, place, font, shown or hidden.
class DialogWindow {
 public:
  std::string Caption;
  rt::Form Form;
  DialogFont Font;
  bool Visible() const { return visible_; }

 protected:
  // The font of strings 226 to 228.
  void setFont();
  // The message of an error that an event meets: string 208 with the number
  // and the description; the dialog stays open.
  static void showEventError(const rt::Error& e);
  // Runs an event's body; any error is shown and the event ends.
  template <class F>
  void event(F&& body) {
    try {
      body();
    } catch (...) {
      showEventError(rt::currentError());
    }
  }
  // The dialog's file-system object (runtime error 91 while it has none).
  FileSystem& fileSystem();
  std::unique_ptr<FileSystem> fs_;
  bool visible_ = false;
};

class AboutBox : public DialogWindow {
 public:
  AboutBox(ShellServices services, const rt::Form& over);
  Control lblTitle, lblVersion, lblCopyright, lblText, cmdURL, cmdOK;

  // Loads it (captions, version, place) and shows it until OK or its frame
  // closes it. Load failures are raised (0x800405B1 for another source).
  void ShowModal();
  void clickOK() { visible_ = false; }
  void clickURL();

 private:
  void load(const rt::Form& over);
  ShellServices services_;
  rt::Form over_;
};

// The dialogs' remembered settings as the plug-in's installer leaves them for
// a user who has none: both dialogs centred on the host window `hostWindow`,
// file type Quavrel, no converted score kept and the folders empty (which
// read as the default music folder), so that a first use reads them as any
// later one does. Values the user has already are kept.
void InstallDialogDefaults(std::int32_t hostWindow);

class ImportDialog : public DialogWindow {
 public:
  explicit ImportDialog(ShellServices services);

  // Public members of the dialog.
  const std::string& DefaultDirectory() const { return defaultDirectory_; }
  std::int32_t FinaleHwnd() const { return finaleHwnd_; }
  void FinaleHwnd(std::int32_t hwnd) { finaleHwnd_ = hwnd; }
  bool ImportOK() const { return importOK_; }
  const std::string& InputFileName() const { return inputFileName_; }
  std::int32_t InputFileType() const { return inputFileType_; }
  const std::string& LoadErrorDescription() const { return loadErrorDescription_; }
  std::int32_t LoadErrorNumber() const { return loadErrorNumber_; }
  const std::string& QuavrelFileName() const { return quavrelFileName_; }
  const std::string& SystemIdentifier() const { return systemIdentifier_; }
  void Terminate();

  // The load step: errors are recorded for the caller, never raised.
  void Load();
  // Shows the dialog until OK or Cancel hides it; closing it by its frame is
  // Cancel. ImportOK is False at the start of every showing.
  void ShowModal();

  // Controls.
  Control fraFileType, lblMuseDataType, txtMuseDataType, chkSaveQuavrel, lblFileName, txtFileName, cmdOK, cmdCancel,
      cmdAbout, cmdBrowse;
  std::array<Control, 2> optFileType;
  CommonDialog cdlImport, cdlXml;

  // Events, as a person causes them.
  void clickFileType(std::int32_t index);
  void clickSaveQuavrel(bool ticked);
  // Focus in the file box, select all, type `text`.
  void typeFileName(const std::string& text);
  void typeMuseDataType(const std::string& text) { txtMuseDataType.text = text; }
  void clickBrowse();
  void clickOK();
  void clickCancel();
  void clickAbout();

  // What the registry holds for the dialog (import values, in order).
  registry::RememberedSet remembered();
  bool SaveQuavrelFile() const { return saveQuavrelFile_; }
  const std::string& QuavrelDirectory() const { return quavrelDirectory_; }

 private:
  void optionClick(std::int32_t index);
  bool regGet();
  void regSave();

  ShellServices services_;
  std::string defaultDirectory_;
  std::int32_t finaleHwnd_ = 0;
  bool importOK_ = false;
  std::string inputFileName_;
  std::int32_t inputFileType_ = 0;
  std::string loadErrorDescription_;
  std::int32_t loadErrorNumber_ = 0;
  std::string quavrelFileName_;
  std::string systemIdentifier_;
  bool fileNameTyped_ = false;
  bool saveQuavrelFile_ = false;
  std::string quavrelDirectory_;
  // Values as the registry holds them.
  std::int32_t imU_ = 0, imW_ = 0, imS_ = 0, imT_ = 0;
  std::string imOD_, imMD_;
};

class ExportDialog : public DialogWindow {
 public:
  explicit ExportDialog(ShellServices services);

  bool ExportOK() const { return exportOK_; }
  const std::string& LoadErrorDescription() const { return loadErrorDescription_; }
  std::int32_t LoadErrorNumber() const { return loadErrorNumber_; }
  bool Output06c() const { return output06c_; }
  std::int32_t OutputFileType() const { return outputFileType_; }
  const std::string& OutputFileName() const { return outputFileName_; }
  const std::string& DefaultDirectory() const { return defaultDirectory_; }
  std::int32_t FinaleHwnd() const { return finaleHwnd_; }
  void FinaleHwnd(std::int32_t hwnd) { finaleHwnd_ = hwnd; }
  const std::string& SuggestedFileName() const { return suggestedFileName_; }
  void SuggestedFileName(const std::string& name);
  const std::string& SystemIdentifier() const { return systemIdentifier_; }
  void SetText(const std::string& text);
  void Terminate();

  void Load();
  // As the import dialog's: ExportOK False at every showing, frame = Cancel.
  void ShowModal();

  Control fraFileType, lblMuseDataPart, txtMuseDataPart, lblFileName, txtFileName, cmdOK, cmdCancel, cmdAbout,
      cmdBrowse;
  std::array<Control, 2> optFileType;
  CommonDialog cdlExport;

  void clickFileType(std::int32_t index);
  void typeFileName(const std::string& text);
  void typeMuseDataPart(const std::string& text) { txtMuseDataPart.text = text; }
  void clickBrowse();
  void clickOK();
  void clickCancel();
  void clickAbout();

  registry::RememberedSet remembered();

 private:
  void optionClick(std::int32_t index);
  bool regGet();
  void regSave();

  ShellServices services_;
  bool exportOK_ = false;
  std::string loadErrorDescription_;
  std::int32_t loadErrorNumber_ = 0;
  bool output06c_ = false;
  std::int32_t outputFileType_ = 0;
  std::string outputFileName_;
  std::string defaultDirectory_;
  std::int32_t finaleHwnd_ = 0;
  std::string suggestedFileName_;
  std::string systemIdentifier_;
  bool fileNameTyped_ = false;
  std::int32_t exU_ = 0, exW_ = 0, exT_ = 0;
  std::string exOD_;
};

}  // namespace trelmont
