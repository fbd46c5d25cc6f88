// The MuseData reader on several part files of one group. The input is split
// at each byte 0x1E: the first piece is the group type, each further piece
// one part file, read in order into the same document; the document is then
// written back part by part. A read that stops before the end of its input
// without an error is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "musedata/musedata.hpp"
#include "runtime/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kestrin_fuzz::silenceMessageBoxes();
  const std::string_view text = kestrin_fuzz::asText(data, size);
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\x1e', start);
    pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (pieces.size() < 2 || pieces.size() > 9) return -1;  // not kept in the corpus
  try {
    vannoway::MuseData reader;
    reader.setGroupType(std::string(pieces[0]));
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      const std::string in = kestrin_fuzz::scratchFile("group" + std::to_string(i) + ".md", pieces[i]);
      if (!reader.Load(in))
        kestrin_fuzz::finding("the read of part file " + std::to_string(i) +
                              " stopped before the end of its input without an error");
    }
    for (std::int32_t part = 1; part < static_cast<std::int32_t>(pieces.size()); ++part) {
      vannoway::MuseData writer;
      writer.setXML(reader.XML());
      writer.setPartNumber(part);
      writer.Save((kestrin_fuzz::scratchFolder() / "group.out.md").string());
    }
  } catch (const rt::Error&) {
  }
  return 0;
}
