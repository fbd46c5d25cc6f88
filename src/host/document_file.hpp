#pragma once
// Document files: a readable UTF-8 text, one record per line, in table order
// and key order within a kind, so that the same document always gives the
// same bytes and two documents compare with diff.
//
//   KestrinHostDocument 1
//   version 2000
//   MeasureSpec 1 0 Beats=4 DivBeat=1024
//   FontInfo 1 0 Text="Times New Roman"
//   FretInstrument 1 0 Name="Guitar" StringTuning=[40,45,50,55,59,64]
//
// A line holds the kind, its keys, then name=value for every field that is
// not zero (arrays with their trailing zeros left off, texts quoted). Texts
// are the host's Windows-1252 bytes shown as UTF-8; \\ \" \n \r \t and \xHH
// (a byte) are the escapes. Blank lines and lines starting with # are skipped.
#include <string>
#include <string_view>

#include "host/document.hpp"

namespace host {

// Runtime error raised for a file that is not a valid document; the
// description names the file, the line and what is wrong.
inline constexpr std::int32_t kBadDocumentFile = 321;  // "Invalid file format"

std::string documentText(const Document& doc);
// Reads a document from its text; on any error raises kBadDocumentFile and
// leaves `into` as it was.
void readDocumentText(std::string_view text, Document& into, std::string_view fileName = "document");

// Writes through a temporary file renamed over the target.
void saveDocument(const Document& doc, const std::string& path);
void loadDocument(const std::string& path, Document& into);

}  // namespace host
