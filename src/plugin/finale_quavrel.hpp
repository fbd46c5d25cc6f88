#pragma once
// The plug-in class: the host's only way in. It offers the two menu items,
// tells whether each is enabled, and runs one: the import shows the import
// dialog and hands the choices to a new import converter, the export proposes
// a file name, shows the export dialog and hands the choices to a new export
// converter. Every error that reaches one of the six operations is shown in a
// message box; the operation then returns normally.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/converters.hpp"
#include "plugin/dialogs.hpp"
#include "plugin/services.hpp"

namespace trelmont {

class FinaleQuavrel {
 public:
  // Raises 0x8004057D (logged) for an error of another source.
  FinaleQuavrel(Converters converters, ShellServices services);
  FinaleQuavrel(const FinaleQuavrel&) = delete;
  FinaleQuavrel& operator=(const FinaleQuavrel&) = delete;

  bool Enumerate(std::int32_t hwnd, std::int16_t index, std::string& menuText, std::string& prompt,
                 std::string& title, std::int16_t& out1, std::int16_t& out2, std::int16_t& out3, std::int16_t& out4,
                 std::int16_t& out5);
  bool GetMenuStatus(std::int16_t index);
  bool Init(std::int32_t hwnd, std::int32_t second);
  bool Invoke(std::int32_t hwnd, std::int16_t index, std::int32_t a, std::int32_t b);
  void Terminate(std::int32_t argument);
  std::int32_t Version(std::int32_t x);

  ImportDialog& ImportDialogForm() { return importDialog_; }
  ExportDialog& ExportDialogForm() { return exportDialog_; }
  ImportConverter* CurrentImport() const { return currentImport_.get(); }
  ExportConverter* CurrentExport() const { return currentExport_.get(); }
  std::int32_t FinaleHwnd() const { return finaleHwnd_; }
  std::int32_t FinaleVersion() const { return finaleVersion_; }
  std::int32_t VersionArgument() const { return versionArgument_; }

  // Operation codes of the error display.
  static constexpr std::int32_t kEnumerateCode = 601, kGetMenuStatusCode = 602, kInitCode = 603,
                                kInvokeCode = 604, kTerminateCode = 605, kVersionCode = 606;

 private:
  bool runImport(std::int32_t hwnd, std::int32_t a, std::int32_t b, bool& answer);
  bool runExport(std::int32_t hwnd, std::int32_t a, std::int32_t b);
  std::string documentName(std::int32_t hwnd);

  Converters converters_;
  ShellServices services_;
  ImportDialog importDialog_;
  ExportDialog exportDialog_;
  std::unique_ptr<ImportConverter> currentImport_;
  std::unique_ptr<ExportConverter> currentExport_;
  std::int32_t finaleHwnd_ = 0;
  std::int32_t finaleVersion_ = 0;
  std::int32_t versionArgument_ = 0;
};

// Shows an error that reached an operation of the plug-in class: the
// plug-in's own with its number (0x80040000 taken off) and description,
// another source's as the operation's code alone.
void ShowPlugInError(const rt::Error& e, std::int32_t operationCode);

}  // namespace trelmont
