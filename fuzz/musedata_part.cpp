// The MuseData reader on one part file of arbitrary bytes; what it reads is
// written out again, so the writer meets every document the reader can make.
// A read that stops before the end of its input without an error is a
// finding: the rest of the part would be lost unseen.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "musedata/musedata.hpp"
#include "runtime/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kestrin_fuzz::silenceMessageBoxes();
  const std::string in = kestrin_fuzz::scratchFile("part.md", kestrin_fuzz::asText(data, size));
  try {
    vannoway::MuseData reader;
    if (!reader.Load(in)) kestrin_fuzz::finding("the read stopped before the end of its input without an error");
    vannoway::MuseData writer;
    writer.setXML(reader.XML());
    writer.Save((kestrin_fuzz::scratchFolder() / "out.md").string());
  } catch (const rt::Error&) {
    // A refusal with the converter's own error is a correct answer.
  }
  return 0;
}
