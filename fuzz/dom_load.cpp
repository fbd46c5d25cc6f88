// The DOM's loads on arbitrary bytes: the plain load (nothing external read,
// internal entities kept as references), the validating load against the
// definitions folder, and the load of a file; each loaded document is read
// whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dom/dom.hpp"
#include "dom_walk.hpp"
#include "fuzz_support.hpp"
#include "runtime/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    dom::setDtdFolder(KESTRIN_DTD_DIR);
    return true;
  }();
  (void)once;
  const std::string_view text = kestrin_fuzz::asText(data, size);
  try {
    dom::Document plain = dom::Document::create();
    if (plain.loadXML(text)) {
      kestrin_fuzz::walkDocument(plain, size);
      // What a document writes reads back, and writes the same again.
      const std::string written = plain.xml();
      dom::Document again = dom::Document::create();
      if (!again.loadXML(written)) {
        std::fprintf(stderr, "written text does not load: %s\n", again.parseError().reason.c_str());
        __builtin_trap();
      }
      if (again.xml() != written) {
        std::fprintf(stderr, "written text changes when loaded again\n");
        __builtin_trap();
      }
    }

    dom::Document checked = dom::Document::create();
    checked.validateOnParse = true;
    checked.resolveExternals = true;
    if (checked.loadXML(text)) kestrin_fuzz::walkDocument(checked, size);

    dom::Document fromFile = dom::Document::create();
    if (fromFile.load(kestrin_fuzz::scratchFile("doc.xml", text))) kestrin_fuzz::walkDocument(fromFile, size);
  } catch (const rt::Error&) {
  }
  return 0;
}
