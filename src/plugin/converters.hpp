#pragma once
// The two converters as the plug-in shell drives them: it creates one for a
// menu command, sets the properties the user chose in the dialog and runs
// it. The import and the export converter implement these interfaces (or are
// adapted to them); the shell knows nothing else of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace trelmont {

// Music file types of the dialogs and the converters.
inline constexpr std::int32_t kQuavrelFile = 0;
inline constexpr std::int32_t kMuseDataFile = 1;

class ImportConverter {
 public:
  virtual ~ImportConverter() = default;
  virtual void hwnd(std::int32_t window) = 0;
  virtual std::string FileName() const = 0;
  // A full path, or for several MuseData files the folder, a NUL and the
  // file names separated by NULs.
  virtual void FileName(const std::string& name) = 0;
  virtual void FileType(std::int32_t type) = 0;
  // The folder of the document type definitions, with forward slashes.
  virtual void SystemIdentifier(const std::string& folder) = 0;
  // The MuseData group type ("score", ...).
  virtual void MuseDataType(const std::string& group) = 0;
  // Where to keep the score converted from MuseData; empty: not kept.
  virtual void XmlFileName(const std::string& name) = 0;
  // True once the header and part list are written (also after a later
  // cancel). Failures are raised with the plug-in's source and a description
  // that is the user's message.
  virtual bool Invoke(std::int32_t a, std::int32_t b) = 0;
};

class ExportConverter {
 public:
  virtual ~ExportConverter() = default;
  virtual void hwnd(std::int32_t window) = 0;
  virtual std::string FileName() const = 0;
  virtual void FileName(const std::string& name) = 0;
  virtual void FileType(std::int32_t type) = 0;
  virtual void SystemIdentifier(const std::string& folder) = 0;
  // The part written as MuseData; below 1 writes part 1.
  virtual void MuseDataPartNumber(std::int32_t part) = 0;
  virtual void Output06c(bool older) = 0;
  // False in every case; failures are raised as for the import.
  virtual bool Invoke(std::int32_t a, std::int32_t b) = 0;
};

// How the shell gets its converters. An empty function means the build has
// no such converter: creating it fails as a class that is not registered
// does (runtime error 429).
struct Converters {
  std::function<std::unique_ptr<ImportConverter>()> createImport;
  std::function<std::unique_ptr<ExportConverter>()> createExport;
};

// The converters this build of the plug-in holds.
Converters BuiltInConverters();

}  // namespace trelmont
