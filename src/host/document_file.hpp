#pragma once
// Document files: a readable UTF-8 text holding the whole document, one item
// per line, in a fixed order (records in table order and key order within a
// kind, then frames, raw texts and lyric texts by number), so that the same
// document always gives the same bytes and two documents compare with diff.
//
//   KestrinHostDocument 1
//   version 2000
//   nextentnum 3
//   MeasureSpec 1 0 Beats=4 DivBeat=1024
//   FontInfo 1 0 Text="Times New Roman"
//   Gfhold 1 1 Frame=[1]
//   frame 1
//     entry 1 Dura=1024 Ef=1073741824 NumNotes=2
//       note Tcd=-2 NoteID=1
//       note Tcd=2 NoteID=2
//     entry 2 Dura=1024
//   rawtext 29555 1 "Allegro"
//   lyric verse 1 "Hal-le-lu-jah"
//
// A record line holds the kind, its keys, then name=value for every field
// that is not zero (arrays with their trailing zeros left off, texts quoted).
// Lines of the document's own items start with a lower-case word: `version`,
// `nextentnum` (the next entry number, left out while it is 1), `frame`
// (its number), `entry` (its number, then its values like record fields),
// exactly NumNotes `note` lines after each entry, `rawtext` (tag, number,
// text) and `lyric` (verse, chorus or section, number, text). Texts are the
// host's Windows-1252 bytes shown as UTF-8; \\ \" \n \r \t and \xHH (a byte)
// are the escapes. Indentation, blank lines and lines starting with # are
// skipped.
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

// What the program does to a document as it saves it: the document holds its
// file-information header (the `Header` record) from then on, made with
// empty texts and `date` as its creation date when it has none, and `date`
// is its modification date. A document without a header was never saved.
struct SaveDate {
  std::int32_t year, month, day;
};
void markSaved(Document& doc, const SaveDate& date);
void loadDocument(const std::string& path, Document& into);

}  // namespace host
