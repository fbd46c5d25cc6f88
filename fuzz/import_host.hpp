#pragma once
// One whole import into a new document on the host stand-in, then, when the
// import answered true, the export of what it wrote: as a score, and each of
// its parts as MuseData. Shared by the import targets.
//
// What an import wrote without an error, the export must write back: an
// export that raises, or ends without writing its file, is a finding, and so
// is a written score that does not load as the import loads a score or does
// not pass our definitions in full. A document that holds no music is left
// out: the plug-in refuses to export it before the converter runs.
//
// Nothing of the input may be lost without a word: when the import answered
// true, the written score must hold as many notes (pitched or unpitched) as
// the input, unless the log has a line (a mark skipped or held, read by the
// import or the export). A reader that stops before the end of its input
// without an error leaves notes out, and so does a step that drops them.
//
// Every input gets a fresh document, module and services, so nothing that a
// failed run leaves behind (loaded frames, an open job) reaches the next.
// The host's version is 2000 plus the input's length modulo 6, so both
// record forms are reached; an odd length writes the score in the older
// format version 0.6c as well. The runs write only into the process's
// scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "dom/dom.hpp"
#include "export/to_xml.hpp"
#include "fuzz_support.hpp"
#include "host/current.hpp"
#include "host/document.hpp"
#include "host/document_module.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "import/from_xml.hpp"
#include "import/steps.hpp"
#include "model/document_defaults.hpp"
#include "runtime/error.hpp"
#include "runtime/win32.hpp"
#include "support/score_validity.hpp"

namespace kestrin_fuzz {

struct ImportSource {
  std::string fileName;       // a score file, or a folder then NUL-preceded names
  std::int32_t fileType = 0;  // 1: MuseData
  std::string museDataType;   // the group to import (MuseData)
  long notes = -1;            // the notes of the input, where the target counts them (MuseData)
};

// The notes of a score, partwise or timewise: `note` elements with a pitch or
// an unpitched position (a rest is none).
inline long scoreNotes(const dom::Node& root) {
  long notes = 0;
  for (const dom::Node& note : root.getElementsByTagName("note"))
    for (dom::Node c = note.firstChild(); c; c = c.nextSibling())
      if (c.isElement("pitch") || c.isElement("unpitched")) {
        ++notes;
        break;
      }
  return notes;
}

inline trelmont::importing::CalendarDate FixedToday() { return {2005, 6, 1}; }

// The error log of the current input, which says the cause behind a
// converter's message.
inline std::vector<std::string>& inputLog() {
  static std::vector<std::string> lines;
  return lines;
}

// A finding: what the export did wrong and the input's log, then the crash
// that libFuzzer keeps.
[[noreturn]] inline void exportFinding(const std::string& what) {
  std::fprintf(stderr, "after a successful import: %s\n", what.c_str());
  for (const std::string& line : inputLog()) std::fprintf(stderr, "  log: %s\n", line.c_str());
  std::abort();
}

// Exports the current document to `name` in the scratch folder and answers
// its path; any error, or an end without the file, is a finding.
inline std::string exportTo(const std::string& name, std::int32_t type, std::int32_t part, bool as06c) {
  const std::filesystem::path out = scratchFolder() / name;
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  const std::string what = type == trelmont::mftMuseData ? "MuseData part " + std::to_string(part)
                           : as06c                        ? std::string("score in 0.6c")
                                                          : std::string("score");
  try {
    trelmont::ToXml exporter;
    exporter.FileName(out.string());
    exporter.FileType(type);
    exporter.MuseDataPartNumber(part);
    exporter.Output06c(as06c);
    exporter.SystemIdentifier(KESTRIN_DTD_DIR);
    exporter.Invoke(0, 0);  // answers false on every way out; a failure raises
  } catch (const rt::Error& e) {
    exportFinding("the export of the " + what + " failed: " + e.description());
  }
  if (!std::filesystem::exists(out, ignored)) exportFinding("the export of the " + what + " wrote nothing");
  return out.string();
}

// The export of a document that the import answered true for; the notes of
// the written score (none in a document without music).
inline long exportBack(std::size_t inputSize) {
  bool empty = false;
  try {
    empty = trelmont::EmptyFile();
  } catch (const rt::Error& e) {
    exportFinding("whether the document holds music cannot be told: " + e.description());
  }
  if (empty) return 0;

  dom::Document written = dom::Document::create();
  if (!written.load(exportTo("out.xml", trelmont::mftQuavrel, 0, false)))
    exportFinding("the written score does not load: " + written.parseError().reason);
  {
    const testing_support::LocalDefinitions definitions;
    const std::string asImported = testing_support::importLoadError(written);
    if (!asImported.empty()) exportFinding("the written score does not load as the import loads it: " + asImported);
    const std::string inFull = testing_support::fullCheckError(written);
    if (!inFull.empty()) exportFinding("the written score does not pass our definitions: " + inFull);
  }
  // The older format drops elements only; that it is written is the check.
  if (inputSize % 2 == 1) {
    dom::Document older = dom::Document::create();
    if (!older.load(exportTo("out06c.xml", trelmont::mftQuavrel, 0, true)))
      exportFinding("the written 0.6c score does not load: " + older.parseError().reason);
  }
  const long parts = written.documentElement().selectNodes("part").length();
  for (long p = 1; p <= parts; ++p) exportTo("out.md", trelmont::mftMuseData, static_cast<std::int32_t>(p), false);
  return scoreNotes(written.documentElement());
}

// The notes of the score file the import read (it loaded, or the import
// would not have answered true).
inline long inputNotes(const ImportSource& source) {
  if (source.notes >= 0) return source.notes;
  dom::Document input = dom::Document::create();
  return input.load(source.fileName) ? scoreNotes(input.documentElement()) : 0;
}

inline void importAndExport(const ImportSource& source, std::size_t inputSize) {
  static const bool once = [] {
    silenceMessageBoxes();
    trelmont::Errors().LogFilePath = "/dev/null";
    trelmont::SetErrorLogObserver([](const std::string& line) { inputLog().push_back(line); });
    return true;
  }();
  (void)once;
  static const host::Document blank = host::newDocument({4, 6});

  inputLog().clear();
  host::Document doc = blank;
  doc.setVersion(2000 + static_cast<int>(inputSize % 6));
  host::DocumentModule module(doc);
  host::Services services(module);
  services.settings.IniFileName = (scratchFolder() / "Finale.ini").string();  // none: default channels
  host::SetCurrentModule(&module);
  // The import sends its note-spacing commands to the main window; the
  // stand-in desktop keeps every message.
  rt::win32::desktop().sentMessages.clear();

  bool imported = false;
  try {
    trelmont::FromXml importer(std::make_unique<trelmont::importing::Steps>(), FixedToday);
    importer.FileName(source.fileName);
    importer.FileType(source.fileType);
    importer.MuseDataType(source.museDataType);
    importer.hwnd(77);
    importer.SystemIdentifier(KESTRIN_DTD_DIR);
    imported = importer.Invoke(0, 0);
  } catch (const rt::Error&) {
  }
  rt::win32::desktop().sentMessages.clear();
  if (imported) {
    const long written = exportBack(inputSize);
    const long read = inputNotes(source);
    if (written < read && inputLog().empty())
      exportFinding(std::to_string(read - written) + " of the input's " + std::to_string(read) +
                    " notes are missing from the written score, and the log says nothing");
  }
  host::SetCurrentModule(nullptr);
}

}  // namespace kestrin_fuzz
