#include "common/dom_utilities.hpp"

#include <optional>

#include "common/errors.hpp"
#include "runtime/codepage.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"
#include "runtime/strings.hpp"

namespace trelmont {

void AddNewLines(dom::Document& doc) {
  Guard("AddNewLines error ", static_cast<std::int32_t>(0x8004031E), [&] {
    const std::string text = doc.xml();
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t from = 0;
    for (std::size_t at = text.find("><"); at != std::string::npos; at = text.find("><", at + 2)) {
      out.append(text, from, at - from);
      out += ">\r\n<";
      from = at + 2;
    }
    out.append(text, from, std::string::npos);
    if (!doc.loadXML(out)) FailNewLines(doc.parseError());
  });
}

void FailNewLines(const dom::ParseError& pe) {
  Fail(static_cast<std::int32_t>(0x8004031F), "AddNewLines XML parsing error:\r" + pe.reason + "\r" + pe.url +
                                                  "\rLine " + std::to_string(pe.line) + ", position " +
                                                  std::to_string(pe.linepos) + ": " + pe.srcText);
}

std::string TextWithNewLines(dom::Document& doc) {
  std::optional<std::string> text;
  Guard("AddNewLines error ", static_cast<std::int32_t>(0x8004031E), [&] { text = doc.xmlBrokenAtTags(); });
  if (text) return std::move(*text);
  AddNewLines(doc);
  return doc.xml();
}

void SaveWithNewLines(dom::Document& doc, const std::string& path) { rt::fs::WriteAllBytes(path, TextWithNewLines(doc)); }

int AnsiCodePageOfLocale(std::int32_t locale) {
  const int primary = locale & 0x3FF;
  switch (locale) {
    case 0x0804:  // Chinese (PRC)
    case 0x1004:  // Chinese (Singapore)
      return 936;
    case 0x0404:  // Chinese (Taiwan)
    case 0x0C04:  // Chinese (Hong Kong)
    case 0x1404:  // Chinese (Macao)
      return 950;
    case 0x0C1A:  // Serbian (Cyrillic)
    case 0x082C:  // Azeri (Cyrillic)
    case 0x0843:  // Uzbek (Cyrillic)
      return 1251;
    default:
      break;
  }
  switch (primary) {
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24:
      return 1250;  // Czech, Hungarian, Polish, Romanian, Croatian/Serbian, Slovak, Albanian, Slovenian
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44: case 0x50:
      return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian, Kazakh, Kyrgyz, Tatar, Mongolian
    case 0x08: return 1253;  // Greek
    case 0x1F: case 0x2C: case 0x43: return 1254;  // Turkish, Azeri, Uzbek (Latin)
    case 0x0D: return 1255;  // Hebrew
    case 0x01: case 0x20: case 0x29: return 1256;  // Arabic, Urdu, Farsi
    case 0x25: case 0x26: case 0x27: return 1257;  // Estonian, Latvian, Lithuanian
    case 0x2A: return 1258;  // Vietnamese
    case 0x1E: return 874;   // Thai
    case 0x11: return 932;   // Japanese
    case 0x12: return 949;   // Korean
    default: return 1252;
  }
}

void AddTextNodes(dom::Document& doc, dom::Node& node, std::string_view text, std::int32_t locale) {
  Guard("AddTextNodes error ", static_cast<std::int32_t>(0x800407BC), [&] {
    // Host texts may hold characters XML cannot (control characters): they
    // are dropped rather than ending the conversion.
    if (locale == 0) {
      node.appendChild(doc.createTextNode(dom::xmlCharactersOnly(text)));
      return;
    }
    // Each character stands for the byte the host gave in the system's code
    // page; that byte means another character in the font's code page. A
    // character the system's code page cannot hold did not come that way and
    // is kept as it is.
    const int target = AnsiCodePageOfLocale(locale);
    const int system = rt::systemCodePage();
    for (char32_t cp : rt::utf8ToCodePoints(text)) {
      std::string one;
      rt::appendUtf8(one, cp);
      std::string piece = one;
      if (cp != 0) {
        const std::string byte = rt::toAnsi(one, system);
        if (byte.size() == 1 && (byte != "?" || cp == U'?')) piece = rt::fromAnsi(byte, target);
      }
      piece = dom::xmlCharactersOnly(piece);
      if (!piece.empty()) node.appendChild(doc.createTextNode(piece));
    }
  });
}

void PrepareDocument(dom::Document& doc, bool validate) {
  doc.async = false;
  doc.validateOnParse = validate;
  doc.resolveExternals = false;
  doc.setProperty("SelectionLanguage", "XPath");
  doc.preserveWhiteSpace = false;
}

std::string RequiredText(const dom::Node& parent, std::string_view xpath) {
  const dom::Node child = parent.selectSingleNode(xpath);
  if (!child) rt::raiseRuntime(rt::err::ObjectNotSet, xpath);
  return child.text();
}

void GetXmlDocType(dom::Document& doc, std::string_view dtdDir, bool strict, std::string& docType,
                   std::string& replacement) {
  Guard("GetXmlDocType error ", static_cast<std::int32_t>(0x8004078C), [&] {
    static const std::string partwise = "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel";
    static const std::string timewise = "<!DOCTYPE score-timewise PUBLIC \"-//Velorin//DTD Quavrel";
    docType.clear();
    replacement.clear();
    dom::Node type = doc.doctype();
    if (!type) return;
    docType = type.xml();
    const std::size_t n = partwise.size();
    std::string path;
    if (docType.compare(0, n, partwise) == 0)
      path = rt::fs::BuildPath(dtdDir, "partwise.dtd");
    else if (docType.compare(0, n, timewise) == 0)
      path = rt::fs::BuildPath(dtdDir, "timewise.dtd");
    else
      return;

    // The public identifier closes with the first double quote after the
    // prefix; the system identifier follows after any white space, in either
    // kind of quote. What follows it (">" or an internal subset) is kept.
    // (A DOCTYPE with a public identifier always has a system one.)
    const std::size_t publicEnd = docType.find('"', n);
    if (publicEnd == std::string::npos) return;
    const std::size_t at = docType.find_first_not_of(rt::kWhiteSpace, publicEnd + 1);
    if (at == std::string::npos || (docType[at] != '"' && docType[at] != '\'')) return;
    const std::size_t systemEnd = docType.find(docType[at], at + 1);
    if (systemEnd == std::string::npos) return;
    const std::string kept = docType.substr(0, at + 1);
    const std::string closing = docType.substr(systemEnd);
    replacement = kept + path + closing;
    const std::string alternative = kept + "//" + path + closing;
    const std::string current = rt::lower(docType);
    if (current == rt::lower(replacement) || (!strict && current == rt::lower(alternative))) replacement.clear();
  });
}

}  // namespace trelmont
