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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kestrin_fuzz::asText(data, size);
  kestrin_fuzz::ImportSource source;
  source.fileType = 1;
  source.fileName = kestrin_fuzz::scratchFolder().string();
  int parts = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\x1e', start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (start == 0) {
      source.museDataType = std::string(piece);
    } else {
      const std::string name = "part" + std::to_string(++parts) + ".md";
      kestrin_fuzz::scratchFile(name, piece);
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
