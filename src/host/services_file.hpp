#pragma once
// The frames and texts of a document as text, to go with the records of a
// document file: one item a line, numbers in decimal, texts as the hex of
// their 8-bit bytes, so that any byte survives.
//
//   KestrinHostFrames 1
//   NextEntnum 7
//   Frame 3
//   Entry 5 1024 0 1073741824 0 2        Entnum Dura Orgposi Ef Xef NumNotes
//   Note 0 0 1 0                          Tcd Alteration NoteID Flag (NumNotes lines)
//   RawText 29555 1 726974                tag number bytes
//   LyricText 0 1 4c61                    kind (0 verse, 1 chorus, 2 section) number bytes
#include <string>
#include <string_view>

#include "host/services.hpp"

namespace host {

std::string servicesText(const Services& services);
// Reads frames and texts; on any error raises runtime error 321 (the
// description names the file, the line and what is wrong) and leaves the
// services as they were.
void readServicesText(std::string_view text, Services& into, std::string_view fileName = "frames");

}  // namespace host
