#pragma once
// The export converter: one `ToXml` turns the open host document into one
// score document and writes it as a score file, as a file of the older
// format version 0.6c, or as one MuseData part file. The plug-in sets the six
// properties from the export dialog and calls `Invoke` once.
//
// The run's state lives in one `exporting::Run` (export/run.hpp); the steps
// that build the parts and their measures are `exporting::Steps`
// (export/steps.hpp), which the converter calls in order.
#include <cstdint>
#include <memory>
#include <string>

namespace trelmont {

namespace exporting {
struct Run;
class Steps;
}  // namespace exporting

// The file types of the export dialog.
enum MusicFileType : std::int32_t { mftQuavrel = 0, mftMuseData = 1 };

class ToXml {
 public:
  ToXml();
  // A converter whose part steps are `steps` (tests replace them).
  explicit ToXml(std::unique_ptr<exporting::Steps> steps);
  ~ToXml();
  ToXml(const ToXml&) = delete;
  ToXml& operator=(const ToXml&) = delete;

  const std::string& FileName() const { return fileName_; }
  void FileName(const std::string& v) { fileName_ = v; }
  std::int32_t FileType() const { return fileType_; }
  void FileType(std::int32_t v) { fileType_ = v; }
  std::int32_t hwnd() const { return hwnd_; }
  void hwnd(std::int32_t v) { hwnd_ = v; }
  // Values below 1 write part 1.
  std::int32_t MuseDataPartNumber() const { return museDataPartNumber_; }
  void MuseDataPartNumber(std::int32_t v) { museDataPartNumber_ = v; }
  bool Output06c() const { return output06c_; }
  void Output06c(bool v) { output06c_ = v; }
  // The folder of the document type definitions and stylesheets.
  const std::string& SystemIdentifier() const { return systemIdentifier_; }
  void SystemIdentifier(const std::string& v) { systemIdentifier_ = v; }

  // Runs one export. Answers false when the file is written or the run ended
  // quietly (a cancel, a declined question); any failure is raised with the
  // source "RarureRodoDi" and a description for the user. The two values are
  // the plug-in's own and are not read. The host document is left exactly as
  // it was, whatever the way out.
  bool Invoke(std::int32_t first, std::int32_t second);

 private:
  void RunSteps(exporting::Run& run);
  void Output(exporting::Run& run);

  std::string fileName_;
  std::int32_t fileType_ = mftQuavrel;
  std::int32_t hwnd_ = 0;
  std::int32_t museDataPartNumber_ = 0;
  bool output06c_ = false;
  std::string systemIdentifier_;

  std::unique_ptr<exporting::Steps> steps_;
  std::unique_ptr<exporting::Run> run_;
};

}  // namespace trelmont
