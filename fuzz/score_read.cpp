// The import's reading of a score file on arbitrary bytes: the first, plain
// load; the DOCTYPE pointed at the local definitions; the validating load;
// and for a timewise score the transformation into a partwise one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/dom_utilities.hpp"
#include "common/errors.hpp"
#include "dom/dom.hpp"
#include "dom_walk.hpp"
#include "fuzz_support.hpp"
#include "runtime/error.hpp"

namespace {

// The stylesheet is parsed on the first timewise score and kept for the rest of the process. One
// that does not load traps, so a broken setup is not taken for a refused input.
const dom::Document& timeToPart() {
  static const dom::Document style = [] {
    dom::Document d = dom::Document::create();
    if (!d.load(std::string(KESTRIN_DTD_DIR) + "/timepart.xsl")) __builtin_trap();
    return d;
  }();
  return style;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    dom::setDtdFolder(KESTRIN_DTD_DIR);
    trelmont::Errors().LogFilePath = "/dev/null";
    return true;
  }();
  (void)once;
  // An owned copy, since the DOCTYPE is replaced in place below and the fuzzer's bytes are const.
  std::string text(kestrin_fuzz::asText(data, size));
  try {
    dom::Document first = dom::Document::create();
    if (!first.loadXML(text)) return 0;
    kestrin_fuzz::walkDocument(first, size);

    std::string docType, replacement;
    trelmont::GetXmlDocType(first, KESTRIN_DTD_DIR, true, docType, replacement);
    if (!replacement.empty()) {
      // Only the first occurrence is replaced; when docType is not found verbatim, the text goes
      // on unchanged.
      const std::size_t at = text.find(docType);
      if (at != std::string::npos) text.replace(at, docType.size(), replacement);
    }
    dom::Document score = dom::Document::create();
    score.setProperty("SelectionLanguage", "XPath");
    score.validateOnParse = true;
    score.resolveExternals = true;
    if (!score.loadXML(text)) return 0;
    // The replacement may have changed the length, so the bound follows the edited text, not
    // `size`.
    kestrin_fuzz::walkDocument(score, text.size());

    const dom::Node root = score.documentElement();
    if (root && root.nodeName() == "score-timewise") {
      dom::Document partwise = dom::Document::create();
      timeToPart().transformNodeToObject(score, partwise);
      // The result is held to the bound of its source: 1000 bytes of text allow 16 * 1000 +
      // 1048576 = 1064576.
      kestrin_fuzz::walkDocument(partwise, text.size());
    }
  } catch (const rt::Error&) {
  }
  return 0;
}
