// The whole import of a score file on arbitrary bytes (and on mutated valid
// scores): reading, validating, the timewise transformation and every step
// writing into a new host document; then the export of what was imported.
// Every run ends with a result or the system's own error.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "import_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kestrin_fuzz::ImportSource source;
  source.fileName = kestrin_fuzz::scratchFile("score.xml", kestrin_fuzz::asText(data, size));
  kestrin_fuzz::importAndExport(source, size);
  return 0;
}
