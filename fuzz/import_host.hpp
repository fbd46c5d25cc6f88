#pragma once
// One whole import into a new document on the host stand-in, then, when the
// import answered true, the export of what it wrote: as a score, and its
// first part as MuseData. Shared by the import targets.
//
// What an import wrote without an error, the export must write: an error of
// the export then is a finding, unless the document holds no music (the
// plug-in refuses to export such a document before the converter runs).
//
// Every input gets a fresh document, module and services, so nothing that a
// failed run leaves behind (loaded frames, an open job) reaches the next.
// The host's version is 2000 plus the input's length modulo 6, so both
// record forms are reached; an odd length writes the score in the older
// format version 0.6c. The runs write only into the process's scratch
// folder; what they write is not read back here (the round trips are the
// tests' job).
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.hpp"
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

namespace kestrin_fuzz {

struct ImportSource {
  std::string fileName;       // a score file, or a folder then NUL-preceded names
  std::int32_t fileType = 0;  // 1: MuseData
  std::string museDataType;   // the group to import (MuseData)
};

inline trelmont::importing::CalendarDate FixedToday() { return {2005, 6, 1}; }

inline void importAndExport(const ImportSource& source, std::size_t inputSize) {
  static const bool once = [] {
    silenceMessageBoxes();
    trelmont::Errors().LogFilePath = "/dev/null";
    return true;
  }();
  (void)once;
  static const host::Document blank = host::newDocument({4, 6});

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
    bool empty = true;
    try {
      empty = trelmont::EmptyFile();
    } catch (const rt::Error&) {
    }
    for (const std::int32_t type : {trelmont::mftQuavrel, trelmont::mftMuseData}) {
      try {
        trelmont::ToXml exporter;
        exporter.FileName((scratchFolder() / (type == trelmont::mftQuavrel ? "out.xml" : "out.md")).string());
        exporter.FileType(type);
        exporter.Output06c(inputSize % 2 == 1);
        exporter.SystemIdentifier(KESTRIN_DTD_DIR);
        exporter.Invoke(0, 0);
      } catch (const rt::Error&) {
        if (!empty) __builtin_trap();
      }
    }
  }
  host::SetCurrentModule(nullptr);
}

}  // namespace kestrin_fuzz
