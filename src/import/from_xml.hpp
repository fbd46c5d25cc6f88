#pragma once
// The import converter: one `FromXml` reads a score file (partwise, or
// timewise turned partwise) or MuseData part files, validates the score and
// writes it into the open host document, which must be empty. The plug-in
// sets the six properties from the import dialog and calls `Invoke` once.
//
// The run's state lives in one `importing::Run` (import/run.hpp); the steps
// that later work fills in are `importing::Steps` (import/steps.hpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "import/run.hpp"

namespace trelmont {

namespace importing {
class Steps;
}  // namespace importing

class FromXml {
 public:
  FromXml();
  // A converter whose later steps are `steps` and whose "today" comes from
  // `today` (tests fix both).
  explicit FromXml(std::unique_ptr<importing::Steps> steps, std::function<importing::CalendarDate()> today = nullptr);
  ~FromXml();
  FromXml(const FromXml&) = delete;
  FromXml& operator=(const FromXml&) = delete;

  // The source: a score file; for MuseData one file, or a folder followed by
  // file names, each preceded by a NUL character.
  const std::string& FileName() const { return settings_.FileName; }
  void FileName(const std::string& v) { settings_.FileName = v; }
  // 1 reads MuseData; any other value a score file.
  std::int32_t FileType() const { return settings_.FileType; }
  void FileType(std::int32_t v) { settings_.FileType = v; }
  // The host's main window: the note-spacing commands go there.
  std::int32_t hwnd() const { return settings_.hwnd; }
  void hwnd(std::int32_t v) { settings_.hwnd = v; }
  // The MuseData group to import; empty admits every file.
  const std::string& MuseDataType() const { return settings_.MuseDataType; }
  void MuseDataType(const std::string& v) { settings_.MuseDataType = v; }
  // The folder of the document type definitions and stylesheets (forward
  // slashes); the only folder from which definitions are read.
  const std::string& SystemIdentifier() const { return settings_.SystemIdentifier; }
  void SystemIdentifier(const std::string& v) { settings_.SystemIdentifier = v; }
  // Where to keep the score converted from MuseData; empty keeps nothing.
  const std::string& XmlFileName() const { return settings_.XmlFileName; }
  void XmlFileName(const std::string& v) { settings_.XmlFileName = v; }

  // Runs one import. Answers true once the header and the part list are
  // written (also when the user cancels later), false before; a missing
  // source is shown in a message box and answers false. Every other failure
  // is raised with the source "RarureRodoDi" and a description for the
  // user. The two values are the plug-in's own and are not read. The host's
  // edit block is ended (never cancelled) on every way out: what was written
  // stays.
  bool Invoke(std::int32_t first, std::int32_t second);

  // The state of the last run (null before the first).
  const importing::Run* LastRun() const { return run_.get(); }

 private:
  void RunSteps(importing::Run& run, bool& result);

  importing::Settings settings_;
  std::unique_ptr<importing::Steps> steps_;
  std::function<importing::CalendarDate()> today_;
  std::unique_ptr<importing::Run> run_;
};

}  // namespace trelmont
