#pragma once
// The two checks every score document that the system writes must pass.
//
// `importLoadError` loads the document as the import does: its DOCTYPE is
// pointed at our local definitions and the DOM's validating load passes over
// whatever the definitions do not declare. That load alone would never notice
// the definitions falling behind a writer, so `fullCheckError` validates the
// same text in full against partwise.dtd: every element and attribute written
// must be declared. Each answers "" when the document passes, else the first
// complaint. Tests that use them link libxml2 and trelmont_common and define
// KESTRIN_DTD_DIR (cmake: kestrin_score_checks(target)); the import fuzz
// targets hold what they export to them too.
#include <libxml/parser.h>
#include <libxml/valid.h>

#include <string>

#include "common/dom_utilities.hpp"
#include "dom/dom.hpp"

namespace testing_support {

inline const std::string kDtdDir = KESTRIN_DTD_DIR;

// Points the DOM's definitions folder at ours for the life of a test.
class LocalDefinitions {
 public:
  LocalDefinitions() : saved_(dom::dtdFolder()) { dom::setDtdFolder(kDtdDir); }
  ~LocalDefinitions() { dom::setDtdFolder(saved_); }
  LocalDefinitions(const LocalDefinitions&) = delete;
  LocalDefinitions& operator=(const LocalDefinitions&) = delete;

 private:
  std::string saved_;
};

inline std::string importLoadError(const dom::Document& score) {
  std::string text = score.xml();
  dom::Document copy = score;
  std::string docType, replacement;
  trelmont::GetXmlDocType(copy, kDtdDir, true, docType, replacement);
  if (replacement.empty()) return "the DOCTYPE is not the partwise one: " + docType;
  const std::size_t at = text.find(docType);
  if (at == std::string::npos) return "the DOCTYPE is not in the text";
  text.replace(at, docType.size(), replacement);

  dom::Document d = dom::Document::create();
  d.setProperty("SelectionLanguage", "XPath");
  d.validateOnParse = true;
  d.resolveExternals = true;
  if (d.loadXML(text)) return "";
  const dom::ParseError& e = d.parseError();
  return e.reason + " (line " + std::to_string(e.line) + ": " + e.srcText + ")";
}

inline std::string fullCheckError(const dom::Document& score) {
  const std::string text = score.xml();
  const std::string dtdPath = kDtdDir + "/partwise.dtd";
  std::string first;
  struct Collect {
    static void error(void* self, const xmlError* e) {
      auto& out = *static_cast<std::string*>(self);
      if (out.empty() && e && e->message) out = e->message;
    }
  };
  xmlDocPtr d = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  if (!d) return "not well formed";
  xmlDtdPtr dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(dtdPath.c_str()));
  if (!dtd) {
    xmlFreeDoc(d);
    return "definitions not loaded";
  }
  xmlValidCtxtPtr v = xmlNewValidCtxt();
  xmlSetStructuredErrorFunc(&first, reinterpret_cast<xmlStructuredErrorFunc>(&Collect::error));
  const int ok = xmlValidateDtd(v, d, dtd);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  xmlFreeValidCtxt(v);
  xmlFreeDtd(dtd);
  xmlFreeDoc(d);
  if (ok) return "";
  return first.empty() ? "invalid" : first;
}

}  // namespace testing_support
