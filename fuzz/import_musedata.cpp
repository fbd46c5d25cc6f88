// The whole import of MuseData part files: the input is split at each byte
// 0x1E, the first piece is the group to import, each further piece one part
// file. The converter's score goes through the validating reload and every
// import step into a new host document, which is then exported again. A
// mutated part still reads as a valid score far more often than a mutated
// score file validates, so this reaches the import's steps with values the
// score target rarely gets past validation.
//
// An import that answers true while notes of the converted score are missing
// from what the document exports, and the log says nothing, is a finding:
// a note is never lost unseen.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "dom/dom.hpp"
#include "fuzz_support.hpp"
#include "import_host.hpp"

namespace {

// The notes with a pitch (or a display place) of a score file; 0 when there
// is none.
long notesOf(const std::filesystem::path& file) {
  std::error_code ignored;
  if (!std::filesystem::exists(file, ignored)) return 0;
  dom::Document d = dom::Document::create();
  if (!d.load(file.string())) kestrin_fuzz::finding("a score file does not load: " + d.parseError().reason);
  return d.documentElement().selectNodes("//note[pitch or unpitched]").length();
}

}  // namespace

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
  const std::filesystem::path kept = kestrin_fuzz::scratchFolder() / "kept.xml";
  const std::filesystem::path written = kestrin_fuzz::scratchFolder() / "out.xml";
  std::error_code ignored;
  std::filesystem::remove(kept, ignored);
  std::filesystem::remove(written, ignored);
  source.keep = kept.string();
  if (!kestrin_fuzz::importAndExport(source, size)) return 0;
  const long read = notesOf(kept), exported = notesOf(written);
  if (exported < read && kestrin_fuzz::inputLog().empty())
    kestrin_fuzz::finding("the import answered true, but " + std::to_string(read - exported) + " of the " +
                          std::to_string(read) + " notes read are missing, and the log says nothing");
  return 0;
}
