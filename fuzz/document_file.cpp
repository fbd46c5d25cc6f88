// The host's document-file reader on arbitrary text. A text it accepts must
// survive a round trip: the document written out and read again gives the
// same text, so no accepted value is lost or changed by the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "fuzz_support.hpp"
#include "host/document.hpp"
#include "host/document_file.hpp"
#include "runtime/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::Document doc;
  try {
    host::readDocumentText(kestrin_fuzz::asText(data, size), doc, "fuzz");
  } catch (const rt::Error&) {
    return 0;
  }
  const std::string once = host::documentText(doc);
  host::Document again;
  try {
    host::readDocumentText(once, again, "written");
  } catch (const rt::Error& e) {
    std::fprintf(stderr, "a written document does not read back: %s\n", e.description().c_str());
    std::abort();
  }
  if (host::documentText(again) != once) {
    std::fprintf(stderr, "a document changes on its second round trip\n");
    std::abort();
  }
  return 0;
}
