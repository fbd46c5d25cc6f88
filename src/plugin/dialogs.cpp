/*
 * Fills, works and reads back the import, export and About windows as plain state. For import and
 * export, Load takes the captions from string resources, creates the file-system object and
 * restores the remembered settings, or stores defaults when none are held. ShowModal then hands
 * the dialog to the user object, which drives it through the click and type methods until OK or
 * Cancel hides it. Browsing and OK rest on the file-system object, so Load has to come before them
 * and Terminate after. Load errors are recorded for the caller; errors met in an event are shown
 * and leave the dialog open.
 */
#include "plugin/dialogs.hpp"

#include "common/errors.hpp"
#include "common/format.hpp"
#include "common/version.hpp"
#include "common/win_api.hpp"
#include "common/finale_com.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

namespace {

// These arrays, like the export ones below, are indexed by file type, 0 for Quavrel and 1 for
// MuseData, so the entries at one index belong together.
constexpr const char* kImportOpenFilters[] = {"XML (*.xml)|*.xml|All files|*.*", "MuseData (*.msd)|*.msd|All files|*.*"};
constexpr const char* kImportOpenExtensions[] = {"xml", "msd"};
constexpr std::int32_t kImportOpenTitles[] = {134, 135};
constexpr std::int32_t kOpenFlags = 0x1804;        // file and path must exist, no read-only box
constexpr std::int32_t kOpenSeveralFlags = 0x80200;  // explorer style, several files
constexpr std::int32_t kSaveFlags = 0x8006;        // overwrite prompt, no read-only box or return
// The Quavrel entry holds two filters. Their order matters: ExportDialog::clickBrowse reads
// FilterIndex 2 as the 0.6c format.
constexpr const char* kExportFilters[] = {"Quavrel (*.xml)|*.xml|Quavrel 0.6c (*.xml)|*.xml", "MuseData (*.msd)|*.msd"};
constexpr const char* kExportExtensions[] = {"xml", "msd"};
constexpr std::int32_t kExportTitles[] = {136, 137};

// The place and size of the windows, in twips, before they are placed.
constexpr rt::Form kImportForm{0, 0, 6420, 2850};
constexpr rt::Form kExportForm{0, 0, 6420, 2550};
constexpr rt::Form kAboutForm{0, 0, 5730, 3750};

// The common dialog reports Cancel as an error. Number and source are both compared, so the same
// number raised by another source still counts as a failure.
bool isDialogCancel(const rt::Error& e) {
  return e.number() == rt::err::DialogCancel && e.source() == kCommonDialogSource;
}

// A file type read from the settings: only the two known ones count; any
// other stored value falls back to Quavrel.
std::int32_t knownFileType(std::int32_t stored) { return stored == kMuseDataFile ? kMuseDataFile : kQuavrelFile; }

// The recorded error of a load step that another source raised.
struct Recorded {
  std::int32_t number;
  std::string description;
};

// An error that already carries kSource keeps its number and description. One from elsewhere is
// logged under the label and replaced by the step's own code and the general internal error text.
Recorded recordLoadError(const rt::Error& e, const char* label, std::int32_t code) {
  if (e.source() == kSource) return {e.number(), e.description()};
  LogError(rt::labelledText(label, e));
  return {code, std::string(kInternalError)};
}

}  // namespace

// --- DialogWindow -----------------------------------------------------------

FileSystem& DialogWindow::fileSystem() {
  // Before the load or after Terminate the dialog has none: an error, not a crash.
  if (!fs_) rt::raiseRuntime(rt::err::ObjectNotSet);
  return *fs_;
}

// Size and character set come from string resources, so each is tested before it is converted; a
// text that is not a number gives size 8 or character set 0.
void DialogWindow::setFont() {
  Font.name = LoadResString(226);
  const std::string size = LoadResString(227);
  const std::string charset = LoadResString(228);
  Font.size = rt::isNumeric(size) ? rt::toInt32(size) : 8;
  Font.charset = rt::isNumeric(charset) ? rt::toInt32(charset) : 0;
}

void DialogWindow::showEventError(const rt::Error& e) {
  rt::msgBox(FormatResString(208, {std::to_string(e.number()), e.description()}), rt::mb::OKOnly);
}

// --- AboutBox ---------------------------------------------------------------

AboutBox::AboutBox(ShellServices services, const rt::Form& over) : services_(std::move(services)), over_(over) {}

void AboutBox::load(const rt::Form& over) {
  Guard("About form load error ", 0x800405B1, [&] {
    setFont();
    Caption = LoadResString(122);
    lblTitle.caption = LoadResString(120);
    // The version is packed into one number: the top byte, the next byte and the low 16 bits. A
    // value of 0x0104000C would fill string 139 with 1, 4 and 12.
    lblVersion.caption = FormatResString(139, {std::to_string((kPlugInVersion >> 24) & 0xFF),
                                               std::to_string((kPlugInVersion >> 16) & 0xFF),
                                               std::to_string(kPlugInVersion & 0xFFFF)});
    lblCopyright.caption = LoadResString(129);
    lblText.caption = LoadResString(124) + "\r\n" + LoadResString(125);
    cmdURL.caption = LoadResString(138);
    cmdOK.caption = LoadResString(103);
    // The whole form is assigned first, because the centring below needs the box's own width and
    // height. Over a dialog 6420 wide at Left 1000, Left becomes 1000 + (6420 - 5730) / 2 = 1345.
    Form = kAboutForm;
    Form.Left = over.Left + (over.Width - Form.Width) / 2;
    Form.Top = over.Top + (over.Height - Form.Height) / 2;
    // The box is taller than either dialog, so near the top edge centring goes negative: over the
    // import dialog at Top 300 it gives 300 + (2850 - 3750) / 2 = -150, which becomes 0.
    if (Form.Left < 0) Form.Left = 0;
    if (Form.Top < 0) Form.Top = 0;
  });
}

// A failing load leaves here before the box counts as visible. Without a user object the box is
// shown and closed at once.
void AboutBox::ShowModal() {
  load(over_);
  visible_ = true;
  if (services_.user) services_.user->useAbout(*this);
  visible_ = false;
}

void AboutBox::clickURL() {
  event([&] {
    // The address goes to the desktop's opener as it stands, as one argument.
    const std::int32_t answer = ShellExecute(0, "open", kMakerAddress, "", "", 1);
    // ShellExecute answers a value above 32 on success; 32 and below are its error codes.
    if (answer <= 32) rt::msgBox(LoadResString(209), rt::mb::OKOnly);
  });
}

// About buttons: a box that fails to load is shown as an event error; the
// dialog stays usable.
template <class Dialog>
void showAbout(const ShellServices& services, const Dialog& dialog) {
  // The clickAbout methods do not run inside event(), so this block is what keeps a failing About
  // box from ending the dialog that opened it.
  try {
    AboutBox about(services, dialog.Form);
    about.ShowModal();
  } catch (...) {
    rt::msgBox(FormatResString(208, {std::to_string(rt::currentError().number()), rt::currentError().description()}),
               rt::mb::OKOnly);
  }
}

void InstallDialogDefaults(std::int32_t hostWindow) {
  // Works on copies, since the constants hold the unplaced windows. Both are centred before
  // anything is written, so a runtime error in placing either one leaves the settings untouched.
  rt::Form importing = kImportForm, exporting = kExportForm;
  try {
    CenterForm(importing, hostWindow);
    CenterForm(exporting, hostWindow);
  } catch (const rt::Error&) {
    return;  // no host window to place them on: the first use does it
  }
  // These names are the ones the two remembered() sets use. A name changed in one place only would
  // leave its default unread.
  registry::InstallDefaults({{"ExU", exporting.Left, {}},
                             {"ExW", exporting.Top, {}},
                             {"ExT", kQuavrelFile, {}},
                             {"ExOD", std::nullopt, {}},
                             {"ImU", importing.Left, {}},
                             {"ImW", importing.Top, {}},
                             {"ImS", 0, {}},
                             {"ImT", kQuavrelFile, {}},
                             {"ImOD", std::nullopt, {}},
                             {"ImMD", std::nullopt, {}}});
}

// --- ImportDialog -----------------------------------------------------------

ImportDialog::ImportDialog(ShellServices services)
    : cdlImport(services.fileDialogs), cdlXml(services.fileDialogs), services_(std::move(services)) {
  // The group type is not among the remembered settings, so each new dialog object starts with
  // "score"; a typed value then lasts as long as the object.
  txtMuseDataType.text = "score";
  Form = kImportForm;
}

// Ties each registry name to the member that holds its value, numbers in the second place and
// texts in the third. The set points into this object and must not outlive it.
registry::RememberedSet ImportDialog::remembered() {
  return {"ImportRegGet error ", static_cast<std::int32_t>(0x8004056D), "ImportRegSet error ",
          static_cast<std::int32_t>(0x8004056E),
          {{"ImU", &imU_}, {"ImW", &imW_}, {"ImS", &imS_}, {"ImT", &imT_}, {"ImOD", nullptr, &imOD_},
           {"ImMD", nullptr, &imMD_}}};
}

bool ImportDialog::regGet() { return registry::RegGet(remembered(), systemIdentifier_); }

// The live state is copied into the im members first, because remembered() points at those and not
// at the state the events change.
void ImportDialog::regSave() {
  Guard("ImportRegSave error ", 0x8004057F, [&] {
    imU_ = Form.Left;
    imW_ = Form.Top;
    imS_ = saveQuavrelFile_ ? 1 : 0;
    imT_ = inputFileType_;
    imOD_ = defaultDirectory_;
    imMD_ = quavrelDirectory_;
    registry::RegSet(remembered());
  });
}

void ImportDialog::Load() {
  loadErrorNumber_ = 0;
  loadErrorDescription_.clear();
  // True only around the factory call. The same error numbers raised by another step must not be
  // reported as a failure to start Windows Scripting.
  bool creatingFileSystem = false;
  try {
    setFont();
    Caption = LoadResString(113);
    fraFileType.caption = LoadResString(110);
    optFileType[0].caption = LoadResString(101);
    optFileType[1].caption = LoadResString(102);
    lblMuseDataType.caption = LoadResString(108);
    chkSaveQuavrel.caption = LoadResString(109);
    lblFileName.caption = LoadResString(107);
    cmdOK.caption = LoadResString(103);
    cmdCancel.caption = LoadResString(104);
    cmdAbout.caption = LoadResString(105);
    cmdBrowse.caption = LoadResString(106);

    creatingFileSystem = true;
    fs_ = services_.createFileSystem();
    creatingFileSystem = false;

    const bool stored = regGet();
    // Stored values are not taken as they stand: the place goes through OffScreenCheck, an unknown
    // file type becomes Quavrel, and an empty folder means the default music folder.
    if (stored) {
      Form.Left = imU_;
      Form.Top = imW_;
      OffScreenCheck(Form);
      saveQuavrelFile_ = imS_ != 0;
      inputFileType_ = knownFileType(imT_);
      defaultDirectory_ = imOD_.empty() ? DefaultMusicDirectory() : imOD_;
      quavrelDirectory_ = imMD_.empty() ? DefaultMusicDirectory() : imMD_;
    } else {
      // Centring needs the host window, so FinaleHwnd has to be set before Load. With 0 the form
      // keeps the place from kImportForm.
      if (finaleHwnd_ != 0) CenterForm(Form, finaleHwnd_);
      saveQuavrelFile_ = false;
      inputFileType_ = kQuavrelFile;
      defaultDirectory_ = DefaultMusicDirectory();
      quavrelDirectory_ = defaultDirectory_;
    }
    // cdlImport gets only its folder here, since its filter, title and flags depend on the file
    // type and are set at each browse. cdlXml saves a single type and is set up once.
    cdlImport.props.InitDir = defaultDirectory_;
    cdlXml.props.InitDir = quavrelDirectory_;
    cdlXml.props.Filter = "XML (*.xml)|*.xml";
    cdlXml.props.DefaultExt = "xml";
    cdlXml.props.DialogTitle = LoadResString(136);
    cdlXml.props.Flags = kSaveFlags;
    // Comes after the defaults above are in place, so that a first use stores the values it shows.
    if (!stored) regSave();
    // Only a folder is shown and fileNameTyped_ is not set, so pressing OK without typing or
    // browsing leaves inputFileName_ empty in a new dialog. FinaleQuavrel then does not run the
    // converter.
    txtFileName.text = defaultDirectory_;
    optionClick(inputFileType_);
    chkSaveQuavrel.value = saveQuavrelFile_;
  } catch (...) {
    const rt::Error e = rt::currentError();
    // A file-system object that cannot be created gets its own code and message, string 215.
    // Everything else goes through recordLoadError.
    if (creatingFileSystem && e.source() != kSource &&
        (e.number() == rt::err::CannotCreateObject || e.number() == rt::err::NoAutomation)) {
      LogError("Error " + std::to_string(e.number()) + " starting Windows Scripting: " + e.description());
      loadErrorNumber_ = static_cast<std::int32_t>(0x80040733);
      loadErrorDescription_ = LoadResString(215);
      return;
    }
    const Recorded r = recordLoadError(e, "Importer form load error ", static_cast<std::int32_t>(0x80040570));
    loadErrorNumber_ = r.number;
    loadErrorDescription_ = r.description;
  }
}

// Index 1 means MuseData, any other index Quavrel. The save box keeps its tick while disabled, so
// returning to MuseData brings the choice back; clickOK therefore tests both value and enabled.
void ImportDialog::optionClick(std::int32_t index) {
  inputFileType_ = index == 1 ? kMuseDataFile : kQuavrelFile;
  optFileType[0].value = inputFileType_ == kQuavrelFile;
  optFileType[1].value = inputFileType_ == kMuseDataFile;
  chkSaveQuavrel.enabled = inputFileType_ == kMuseDataFile;
  txtMuseDataType.enabled = inputFileType_ == kMuseDataFile;
}

void ImportDialog::clickFileType(std::int32_t index) {
  event([&] { optionClick(index); });
}

void ImportDialog::clickSaveQuavrel(bool ticked) {
  chkSaveQuavrel.value = ticked;
  saveQuavrelFile_ = ticked;
}

// The flag tells clickOK to take the name from the text box and to check its folder, instead of
// using the last browse answer.
void ImportDialog::typeFileName(const std::string& text) {
  txtFileName.text = text;
  fileNameTyped_ = true;
}

void ImportDialog::clickBrowse() {
  event([&] {
    const std::int32_t t = inputFileType_ == kMuseDataFile ? 1 : 0;
    // Several files can be chosen for MuseData only; there the flags become 0x1804 | 0x80200 =
    // 0x81A04.
    cdlImport.props.Flags = kOpenFlags | (t == 1 ? kOpenSeveralFlags : 0);
    cdlImport.props.Filter = kImportOpenFilters[t];
    cdlImport.props.DefaultExt = kImportOpenExtensions[t];
    cdlImport.props.DialogTitle = LoadResString(kImportOpenTitles[t]);
    cdlImport.props.InitDir = defaultDirectory_;
    try {
      cdlImport.ShowOpen();
    } catch (const rt::Error& e) {
      // Cancelling the file dialog leaves the name, folder and text as they were.
      if (isDialogCancel(e)) return;
      throw;
    }
    const std::string& answer = cdlImport.props.FileName;
    inputFileName_ = answer;
    // A NUL marks an answer with several files. "C:\Music", NUL, "a.msd", NUL, "b.msd" gives the
    // folder "C:\Music"; the single answer "C:\Music\a.msd" has its parent folder taken instead.
    const auto nul = answer.find('\0');
    defaultDirectory_ = nul != std::string::npos ? answer.substr(0, nul) : fileSystem().GetParentFolderName(answer);
    txtFileName.text = answer;
    // The browsed name is final: clickOK then uses inputFileName_ with its NULs intact and skips
    // the folder check, which could not handle such a list.
    fileNameTyped_ = false;
  });
}

void ImportDialog::clickOK() {
  event([&] {
    // Set before the checks and withdrawn when the folder is missing. If an error is shown
    // instead, the dialog stays visible, and Cancel or the end of ShowModal resets it.
    importOK_ = true;
    if (fileNameTyped_) {
      inputFileName_ = txtFileName.text;
      const std::string folder = fileSystem().GetParentFolderName(inputFileName_);
      // A bare name such as "song.xml" has no parent folder and passes unchecked. The default
      // folder then becomes empty, which a later Load reads as the default music folder.
      if (!folder.empty() && !fileSystem().FolderExists(folder)) {
        rt::msgBox(FormatResString(171, {folder}), rt::mb::OKOnly);
        importOK_ = false;
        return;
      }
      defaultDirectory_ = folder;
    }
    if (chkSaveQuavrel.value && chkSaveQuavrel.enabled) {
      try {
        cdlXml.ShowSave();
        quavrelFileName_ = cdlXml.props.FileName;
        quavrelDirectory_ = fileSystem().GetParentFolderName(quavrelFileName_);
      } catch (const rt::Error& e) {
        // Cancelling the save dialog gives up only the kept score; the import itself goes on with
        // an empty quavrelFileName_.
        if (!isDialogCancel(e)) throw;
        quavrelFileName_.clear();
      }
    } else {
      quavrelFileName_.clear();
    }
    // Settings are stored on OK only, after both folders have their final values.
    regSave();
    visible_ = false;
  });
}

void ImportDialog::clickCancel() {
  importOK_ = false;
  visible_ = false;
}

void ImportDialog::clickAbout() { showAbout(services_, *this); }

void ImportDialog::ShowModal() {
  importOK_ = false;
  visible_ = true;
  if (services_.user) services_.user->useImport(*this);
  // Still visible means that neither OK nor Cancel ended the showing. With no user object at all
  // the result is therefore also a Cancel.
  if (visible_) clickCancel();
}

void ImportDialog::Terminate() {
  Guard("ImportFormTerminate error ", 0x80040694, [&] { fs_.reset(); });
}

// --- ExportDialog -----------------------------------------------------------

ExportDialog::ExportDialog(ShellServices services) : cdlExport(services.fileDialogs), services_(std::move(services)) {
  txtMuseDataPart.text = "1";
  Form = kExportForm;
}

// The 0.6c choice is not in this set. It starts as false in a new dialog and changes only through
// a completed browse.
registry::RememberedSet ExportDialog::remembered() {
  return {"ExportRegGet error ", static_cast<std::int32_t>(0x8004056B), "ExportRegSet error ",
          static_cast<std::int32_t>(0x8004056C),
          {{"ExU", &exU_}, {"ExW", &exW_}, {"ExT", &exT_}, {"ExOD", nullptr, &exOD_}}};
}

bool ExportDialog::regGet() { return registry::RegGet(remembered(), systemIdentifier_); }

void ExportDialog::regSave() {
  Guard("ExportRegSave error ", 0x80040580, [&] {
    exU_ = Form.Left;
    exW_ = Form.Top;
    exT_ = outputFileType_;
    exOD_ = defaultDirectory_;
    registry::RegSet(remembered());
  });
}

// Follows the import dialog's load, but has no special message for a file-system object that
// cannot be created: from another source that error is logged and recorded as 0x80040571.
void ExportDialog::Load() {
  try {
    setFont();
    Caption = LoadResString(114);
    fraFileType.caption = LoadResString(110);
    optFileType[0].caption = LoadResString(101);
    optFileType[1].caption = LoadResString(102);
    lblMuseDataPart.caption = LoadResString(111);
    lblFileName.caption = LoadResString(112);
    cmdOK.caption = LoadResString(103);
    cmdCancel.caption = LoadResString(104);
    cmdAbout.caption = LoadResString(105);
    cmdBrowse.caption = LoadResString(106);
    loadErrorNumber_ = 0;
    loadErrorDescription_.clear();
    fs_ = services_.createFileSystem();
    if (regGet()) {
      Form.Left = exU_;
      Form.Top = exW_;
      OffScreenCheck(Form);
      outputFileType_ = knownFileType(exT_);
      defaultDirectory_ = exOD_.empty() ? DefaultMusicDirectory() : exOD_;
    } else {
      if (finaleHwnd_ != 0) CenterForm(Form, finaleHwnd_);
      outputFileType_ = kQuavrelFile;
      defaultDirectory_ = DefaultMusicDirectory();
      // regSave reads Form, outputFileType_ and defaultDirectory_, so it has to follow the three
      // defaults above.
      regSave();
    }
    cdlExport.props.InitDir = defaultDirectory_;
    txtFileName.text = defaultDirectory_;
    optionClick(outputFileType_);
  } catch (...) {
    const Recorded r =
        recordLoadError(rt::currentError(), "Exporter form load error ", static_cast<std::int32_t>(0x80040571));
    loadErrorNumber_ = r.number;
    loadErrorDescription_ = r.description;
  }
}

void ExportDialog::optionClick(std::int32_t index) {
  outputFileType_ = index == 1 ? kMuseDataFile : kQuavrelFile;
  optFileType[0].value = outputFileType_ == kQuavrelFile;
  optFileType[1].value = outputFileType_ == kMuseDataFile;
  txtMuseDataPart.enabled = outputFileType_ == kMuseDataFile;
}

void ExportDialog::clickFileType(std::int32_t index) {
  event([&] { optionClick(index); });
}

// Needs a finished Load, for the folder and the file-system object. With the folder "C:\Music",
// the name "song.xml" is shown as "C:\Music\song.xml".
void ExportDialog::SuggestedFileName(const std::string& name) {
  Guard("ExportSuggestedFileName error ", 0x80040575, [&] {
    suggestedFileName_ = name;
    SetText(fileSystem().BuildPath(defaultDirectory_, name));
  });
}

// Text set by the program counts as typed, so an accepted proposal passes the same folder and
// overwrite checks in clickOK.
void ExportDialog::SetText(const std::string& text) {
  Guard("ExportSetText error ", 0x80040574, [&] {
    txtFileName.text = text;
    fileNameTyped_ = true;
  });
}

void ExportDialog::typeFileName(const std::string& text) {
  txtFileName.text = text;
  fileNameTyped_ = true;
}

void ExportDialog::clickBrowse() {
  event([&] {
    const std::int32_t t = outputFileType_ == kMuseDataFile ? 1 : 0;
    cdlExport.props.Filter = kExportFilters[t];
    // MuseData has one filter, while an earlier Quavrel browse may have left the index at 2. For
    // Quavrel the last choice is kept.
    if (t == 1) cdlExport.props.FilterIndex = 1;
    cdlExport.props.DefaultExt = kExportExtensions[t];
    cdlExport.props.DialogTitle = LoadResString(kExportTitles[t]);
    // Only the base name is offered, because the suggestion's extension may belong to the other
    // file type: "song.xml" becomes "song", and DefaultExt supplies the ending.
    cdlExport.props.FileName =
        suggestedFileName_.empty() ? std::string() : fileSystem().BuildPath(defaultDirectory_, fileSystem().GetBaseName(suggestedFileName_));
    cdlExport.props.Flags = kSaveFlags;
    cdlExport.props.InitDir = defaultDirectory_;
    try {
      cdlExport.ShowSave();
    } catch (const rt::Error& e) {
      if (isDialogCancel(e)) return;
      throw;
    }
    outputFileName_ = cdlExport.props.FileName;
    defaultDirectory_ = fileSystem().GetParentFolderName(outputFileName_);
    txtFileName.text = outputFileName_;
    // The save dialog has already asked about overwriting, through kSaveFlags, so clickOK must not
    // treat this name as typed and ask again.
    fileNameTyped_ = false;
    output06c_ = cdlExport.props.FilterIndex == 2 && outputFileType_ == kQuavrelFile;
  });
}

void ExportDialog::clickOK() {
  event([&] {
    exportOK_ = true;
    if (fileNameTyped_) {
      outputFileName_ = txtFileName.text;
      const std::string folder = fileSystem().GetParentFolderName(outputFileName_);
      if (!folder.empty() && !fileSystem().FolderExists(folder)) {
        rt::msgBox(FormatResString(171, {folder}), rt::mb::OKOnly);
        exportOK_ = false;
        return;
      }
      defaultDirectory_ = folder;
      // Reached for typed or suggested names only. Any answer but Yes returns to the open dialog
      // with nothing stored.
      if (fileSystem().FileExists(outputFileName_)) {
        const int answer = rt::msgBox(FormatResString(172, {outputFileName_}) + "\r\n" + LoadResString(173),
                                      rt::mb::YesNo | rt::mb::Exclamation, LoadResString(136));
        if (answer != rt::mb::Yes) {
          exportOK_ = false;
          return;
        }
      }
    }
    regSave();
    visible_ = false;
  });
}

void ExportDialog::clickCancel() {
  exportOK_ = false;
  visible_ = false;
}

void ExportDialog::clickAbout() { showAbout(services_, *this); }

void ExportDialog::ShowModal() {
  exportOK_ = false;
  visible_ = true;
  if (services_.user) services_.user->useExport(*this);
  // As for the import, a showing that ends without OK or Cancel counts as a Cancel.
  if (visible_) clickCancel();
}

void ExportDialog::Terminate() {
  Guard("ExportFormTerminate error ", 0x80040695, [&] { fs_.reset(); });
}

}  // namespace trelmont
