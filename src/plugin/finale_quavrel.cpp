/*
 * Answers the host's calls: it offers an import and an export menu item, tells which one applies
 * to the current document and runs the chosen one. Init loads both dialogs and has to succeed
 * before Invoke, which shows a dialog, copies its results into a newly created converter and
 * starts it. The dialogs live as long as the object, so choices made in one run are still there in
 * the next. The host calls run inside shown(), which turns an exception into a message and returns
 * the answer reached so far.
 */
#include "plugin/finale_quavrel.hpp"

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/format.hpp"
#include "common/version.hpp"
#include "common/win_api.hpp"
#include "model/document_defaults.hpp"
#include "runtime/msgbox.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

namespace {

constexpr std::int32_t kImportItem = 0, kExportItem = 1;
// What FxGetDocumentPath raises when the host has no path for the document.
constexpr std::int32_t kNoDocumentPath = static_cast<std::int32_t>(0x800406A8);

// Runs an operation; an error is shown and the operation answers what it had
// reached.
template <class R, class F>
R shown(std::int32_t code, R& answer, F&& body) {
  // The answer is held by reference, so a value the body assigned before it threw is still
  // returned. runImport relies on this.
  try {
    body();
  } catch (...) {
    try {
      ShowPlugInError(rt::currentError(), code);
    } catch (...) {
      // Nothing passes to the host, not even a failure to show the error.
    }
  }
  return answer;
}

template <class T>
std::unique_ptr<T> create(const std::function<std::unique_ptr<T>()>& factory) {
  // Tested first, because calling an empty std::function would throw std::bad_function_call
  // instead of the runtime error.
  if (!factory) rt::raiseRuntime(rt::err::CannotCreateObject);
  return factory();
}

}  // namespace

// Records the error in the shared state, then shows it. The plug-in's own errors appear with
// number and description, others only with the code of the operation that failed.
void ShowPlugInError(const rt::Error& e, std::int32_t operationCode) {
  ErrorsState& s = Errors();
  s.ErrNumber = e.number();
  s.ErrSource = e.source();
  s.ErrDescription = e.description();
  std::int32_t number = s.ErrNumber;
  // Takes the COM prefix off for display: 0x80040570 is shown as 0x570, that is 1392.
  if ((static_cast<std::uint32_t>(number) & 0x80040000u) != 0) {
    number = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) - 0x80040000u);
  }
  std::string message;
  if (s.ErrSource == kSource) {
    message = FormatResString(150, {std::to_string(number)}) + "\r\n" + s.ErrDescription;
  } else {
    message = FormatResString(152, {std::to_string(operationCode)});
  }
  rt::msgBox(message, rt::mb::Critical | rt::mb::OKOnly);
}

FinaleQuavrel::FinaleQuavrel(Converters converters, ShellServices services)
    : converters_(std::move(converters)),
      services_(services),
      importDialog_(services),
      exportDialog_(services) {
  Guard("FinaleQuavrel Constructor error ", static_cast<std::int32_t>(0x8004057D),
        [&] { Errors().InIDE = InDevelopmentEnvironment(); });
}

bool FinaleQuavrel::Enumerate(std::int32_t hwnd, std::int16_t index, std::string& menuText, std::string& prompt,
                              std::string& title, std::int16_t& out1, std::int16_t& out2, std::int16_t& out3,
                              std::int16_t& out4, std::int16_t& out5) {
  bool answer = false;
  return shown(kEnumerateCode, answer, [&] {
    out1 = 0;
    out2 = -1;
    out3 = 0;
    out4 = 0;
    out5 = 0;
    finaleHwnd_ = hwnd;
    if (index == kImportItem || index == kExportItem) {
      // Three strings in a row belong to each item, for text, prompt and title: 140 to 142 for the
      // import, 143 to 145 for the export.
      const std::int32_t first = index == kImportItem ? 140 : 143;
      menuText = LoadResString(first);
      prompt = LoadResString(first + 1);
      title = LoadResString(first + 2);
      answer = true;
    } else {
      menuText.clear();
      prompt.clear();
      title.clear();
    }
  });
}

// Import is offered only for an empty document and export only for one with content. Other indexes
// and errors answer false.
bool FinaleQuavrel::GetMenuStatus(std::int16_t index) {
  bool answer = false;
  return shown(kGetMenuStatusCode, answer, [&] {
    const bool empty = EmptyFile();
    if (index == kImportItem) answer = empty;
    if (index == kExportItem) answer = !empty;
  });
}

bool FinaleQuavrel::Init(std::int32_t hwnd, std::int32_t /*second*/) {
  bool answer = false;
  return shown(kInitCode, answer, [&] {
    finaleHwnd_ = hwnd;
    // The window has to reach the dialogs before Load, which centres them on it when no place is
    // stored.
    importDialog_.FinaleHwnd(hwnd);
    exportDialog_.FinaleHwnd(hwnd);
    importDialog_.Load();
    // Load records its errors instead of raising them. Raising them again under kSource makes
    // ShowPlugInError show their description.
    if (importDialog_.LoadErrorNumber() != 0) {
      rt::raise(importDialog_.LoadErrorNumber(), std::string(kSource), importDialog_.LoadErrorDescription());
    }
    exportDialog_.Load();
    if (exportDialog_.LoadErrorNumber() != 0) {
      rt::raise(exportDialog_.LoadErrorNumber(), std::string(kSource), exportDialog_.LoadErrorDescription());
    }
    Errors().LogFilePath = FileSystem().BuildPath(DefaultMusicDirectory(), "KestrinError.log");
    answer = true;
  });
}

bool FinaleQuavrel::Invoke(std::int32_t hwnd, std::int16_t index, std::int32_t a, std::int32_t b) {
  bool answer = false;
  return shown(kInvokeCode, answer, [&] {
    // documentName chooses its method by this version, so it is read before the export runs.
    finaleVersion_ = FtxFinaleVersion();
    finaleHwnd_ = hwnd;
    // The import sets the answer through the reference, so true survives an error of the run. The
    // export's result is assigned on return only, so a failing export answers false.
    if (index == kImportItem) runImport(hwnd, a, b, answer);
    if (index == kExportItem) answer = runExport(hwnd, a, b);
  });
}

bool FinaleQuavrel::runImport(std::int32_t hwnd, std::int32_t a, std::int32_t b, bool& answer) {
  if (!EmptyFile()) {
    rt::msgBox(LoadResString(154), rt::mb::OKOnly);
    return false;
  }
  currentImport_.reset();
  // Created before the dialog is shown, so that a converter the build does not have is reported
  // before the user fills anything in.
  currentImport_ = create(converters_.createImport);
  importDialog_.ShowModal();
  if (!importDialog_.ImportOK()) return false;
  ImportConverter& c = *currentImport_;
  c.hwnd(hwnd);
  c.FileName(importDialog_.InputFileName());
  c.FileType(importDialog_.InputFileType());
  c.SystemIdentifier(importDialog_.SystemIdentifier());
  c.MuseDataType(importDialog_.txtMuseDataType.text);
  c.XmlFileName(importDialog_.QuavrelFileName());
  // True from here on: an error of the run is shown and the answer stays.
  answer = true;
  // An empty name, as after OK with no file chosen, ends the import quietly with false.
  answer = c.FileName().empty() ? false : c.Invoke(a, b);
  return answer;
}

std::string FinaleQuavrel::documentName(std::int32_t hwnd) {
  // Before 2003 the name is cut from the window title between strings 146 and 148. If these were
  // "[" and "]", the title "Finale - [Song.mus]" would give "Song.mus"; a title without the
  // opening string gives an empty name.
  if (finaleVersion_ < 2003) {
    const std::string titleText = GetWindowText(hwnd);
    const std::string open = LoadResString(146);
    const auto at = titleText.find(open);
    if (at == std::string::npos) return {};
    std::string name = titleText.substr(at + open.size());
    const std::string close = LoadResString(148);
    if (!close.empty() && name.size() >= close.size() && name.ends_with(close)) name.resize(name.size() - close.size());
    return name;
  }
  // A document that was never saved has no path: it gets no proposal rather
  // than failing the export.
  try {
    return FxGetDocumentPath(FxGetCurrentEnigmaDocument());
  } catch (const rt::Error& e) {
    if (IsCode(e, kNoDocumentPath)) return {};
    throw;
  }
}

bool FinaleQuavrel::runExport(std::int32_t hwnd, std::int32_t a, std::int32_t b) {
  const std::unique_ptr<FileSystem> fs = services_.createFileSystem();
  const std::string name = documentName(hwnd);
  if (EmptyFile()) {
    rt::msgBox(LoadResString(155), rt::mb::OKOnly);
    return false;
  }
  currentExport_.reset();
  currentExport_ = create(converters_.createExport);
  std::string proposed;
  if (!name.empty() && !name.starts_with(LoadResString(149))) {
    // The ending follows the file type the dialog holds from its load or last use: "Song.mus" is
    // proposed as "Song.msd" for MuseData and as "Song.xml" otherwise.
    proposed = fs->GetBaseName(name) + (exportDialog_.OutputFileType() == kMuseDataFile ? ".msd" : ".xml");
  }
  exportDialog_.SuggestedFileName(proposed);
  exportDialog_.ShowModal();
  if (!exportDialog_.ExportOK()) return false;
  ExportConverter& c = *currentExport_;
  c.hwnd(hwnd);
  c.FileName(exportDialog_.OutputFileName());
  c.FileType(exportDialog_.OutputFileType());
  c.SystemIdentifier(exportDialog_.SystemIdentifier());
  const std::string& part = exportDialog_.txtMuseDataPart.text;
  // A part text that is not a number is not passed on, and the converter keeps its own part
  // setting.
  if (rt::isNumeric(part)) c.MuseDataPartNumber(rt::toInt32(part));
  c.Output06c(exportDialog_.Output06c());
  return c.FileName().empty() ? false : c.Invoke(a, b);
}

void FinaleQuavrel::Terminate(std::int32_t /*argument*/) {
  bool unused = false;
  shown(kTerminateCode, unused, [&] {
    importDialog_.Terminate();
    exportDialog_.Terminate();
    currentImport_.reset();
    currentExport_.reset();
  });
}

// Answers the packed number that the About box splits into its three parts; the argument is stored
// and does not affect the answer.
std::int32_t FinaleQuavrel::Version(std::int32_t x) {
  std::int32_t answer = 0;
  return shown(kVersionCode, answer, [&] {
    versionArgument_ = x;
    answer = kPlugInVersion;
  });
}

}  // namespace trelmont
