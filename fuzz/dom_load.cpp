// The DOM's loads on arbitrary bytes: the plain load (nothing external read,
// internal entities kept as references), the validating load against the
// definitions folder, and the load of a file; each loaded document is read
// whole.
#include <cstddef>
#include <cstdint>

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
    if (plain.loadXML(text)) kestrin_fuzz::walkDocument(plain, size);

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
