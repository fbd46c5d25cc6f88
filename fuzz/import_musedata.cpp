// The whole import of MuseData part files: the input is split at each byte
// 0x1E, the first piece is the group to import, each further piece one part
// file. The converter's score goes through the validating reload and every
// import step into a new host document, which is then exported again. A
// mutated part still reads as a valid score far more often than a mutated
// score file validates, so this reaches the import's steps with values the
// score target rarely gets past validation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "import_host.hpp"

namespace {

// The note records of a MuseData part file (notes, chord tones, cue and
// grace notes and their chord tones), found where the converter reads
// records: after the header zone (eleven lines and one for each group that
// line 11 names; comment lines are none of them), up to the end record,
// outside comment blocks (an empty line is read over, as the converter
// reads it over). Where a file could be read otherwise, the count is the
// smaller one.
long museDataNotes(std::string_view text) {
  const auto pitch = [](std::string_view line, std::size_t at) {
    return line.size() > at && line[at] >= 'A' && line[at] <= 'G';
  };
  long notes = 0;
  long header = 0;
  long headerLines = 11;
  bool block = false;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const char first = line.empty() ? '\0' : line[0];
    if (block || first == '&') {
      block = block ? first != '&' : true;
      continue;
    }
    if (first == '@') continue;
    if (header < headerLines) {
      if (++header == 11) {
        const std::size_t colon = line.find(':');
        const std::string_view groups = colon == std::string_view::npos ? line : line.substr(colon + 1);
        for (std::size_t at = 0; at < groups.size();) {
          const std::size_t blank = groups.find(' ', at);
          const std::size_t stop = blank == std::string_view::npos ? groups.size() : blank;
          if (stop > at) ++headerLines;
          at = stop + 1;
        }
      }
      continue;
    }
    if (first == '/') break;
    if (pitch(line, 0) || (first == ' ' && pitch(line, 1)) ||
        ((first == 'c' || first == 'g') && (pitch(line, 1) || (line.size() > 1 && line[1] == ' ' && pitch(line, 2)))))
      ++notes;
  }
  return notes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kestrin_fuzz::asText(data, size);
  kestrin_fuzz::ImportSource source;
  source.fileType = 1;
  source.fileName = kestrin_fuzz::scratchFolder().string();
  source.notes = 0;
  int parts = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\x1e', start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (start == 0) {
      source.museDataType = std::string(piece);
    } else {
      const std::string name = "part" + std::to_string(++parts) + ".md";
      kestrin_fuzz::scratchFile(name, piece);
      source.notes += museDataNotes(piece);
      source.fileName += std::string(1, '\0') + name;
    }
    if (end == std::string_view::npos) break;
    if (parts == 9) return -1;  // not kept in the corpus
    start = end + 1;
  }
  if (parts == 0) return -1;
  kestrin_fuzz::importAndExport(source, size);
  return 0;
}
