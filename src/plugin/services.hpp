#pragma once
// The services the dialogs are given: the common file dialog, the
// file-system object, and the person who works the dialogs while they are
// shown. Message boxes go through rt::msgBox and windows through the
// headless desktop (runtime/win32.hpp), which are services of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace trelmont {

// One showing of the common file dialog: the properties set before it and,
// after a choice, the chosen file (FileName) and filter (FilterIndex).
struct FileDialogRequest {
  bool save = false;
  std::string Filter;
  std::int32_t FilterIndex = 1;
  std::string DefaultExt;
  std::string DialogTitle;
  std::string InitDir;
  std::int32_t Flags = 0;
  std::string FileName;
};

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // False when the person cancelled; otherwise the request holds the choice.
  virtual bool show(FileDialogRequest& request) = 0;
};

// The common file dialog control of a form. Its properties stay from one
// showing to the next; a Cancel is raised as 32755 "CommonDialog".
class CommonDialog {
 public:
  explicit CommonDialog(std::shared_ptr<FileDialogService> service) : service_(std::move(service)) {}
  FileDialogRequest props;
  void ShowOpen() { show(false); }
  void ShowSave() { show(true); }

 private:
  void show(bool save);
  std::shared_ptr<FileDialogService> service_;
};

inline constexpr std::string_view kCommonDialogSource = "CommonDialog";

// The file-system object of a dialog.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::string BuildPath(const std::string& folder, const std::string& name) const;
  virtual std::string GetParentFolderName(const std::string& path) const;
  virtual std::string GetBaseName(const std::string& path) const;
  virtual bool FolderExists(const std::string& path) const;
  virtual bool FileExists(const std::string& path) const;
};

class ImportDialog;
class ExportDialog;
class AboutBox;

// Whoever works a dialog while it is shown: clicks, types, presses OK or
// Cancel. Returning with the dialog still shown is closing it by its frame.
class DialogUser {
 public:
  virtual ~DialogUser() = default;
  virtual void useImport(ImportDialog& dialog) = 0;
  virtual void useExport(ExportDialog& dialog) = 0;
  virtual void useAbout(AboutBox& about) = 0;
};

// Everything the plug-in class and its dialogs are given.
struct ShellServices {
  std::shared_ptr<FileDialogService> fileDialogs;
  std::shared_ptr<DialogUser> user;
  // Creates a dialog's file-system object; it may raise (429, 430).
  std::function<std::unique_ptr<FileSystem>()> createFileSystem = [] { return std::make_unique<FileSystem>(); };
};

}  // namespace trelmont
