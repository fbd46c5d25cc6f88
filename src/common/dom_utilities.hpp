#pragma once
// Procedures on score documents: a line break between adjacent tags before a
// document is saved, text appended in the code page of a font's locale, and
// the DOCTYPE that points a document being imported at the local definitions.
#include <cstdint>
#include <string>
#include <string_view>

#include "dom/dom.hpp"

namespace trelmont {

// Reloads `doc` from its own text with a CR LF between every "><". A text
// that no longer parses is logged and raised as 0x8004031F.
void AddNewLines(dom::Document& doc);
// That failure: the parse error logged, 0x8004031F raised.
[[noreturn]] void FailNewLines(const dom::ParseError& pe);

// The text of `doc` as AddNewLines followed by `xml()` gives it, byte for
// byte, made in one pass and without reloading wherever the document allows
// it; otherwise it takes that way, with its errors. The document itself is
// left as it was in the one pass.
std::string TextWithNewLines(dom::Document& doc);
// Writes that text to `path`, as AddNewLines followed by saving would.
void SaveWithNewLines(dom::Document& doc, const std::string& path);

// Appends `text` to `node`: one text node with the whole text for locale 0;
// otherwise the text is read again in the ANSI code page of `locale` (host
// texts reach us decoded in the system's code page, so a Cyrillic font's
// bytes arrive as Western characters) and appended one text node per
// character. Characters XML cannot hold are left out.
void AddTextNodes(dom::Document& doc, dom::Node& node, std::string_view text, std::int32_t locale);

// `docType` receives the document's DOCTYPE text (empty without one) and
// `replacement` the DOCTYPE that names "partwise.dtd" or "timewise.dtd" in
// `dtdDir` instead, or "" when no rewrite is wanted (no DOCTYPE, not the
// format's, or already local; `strict` false also accepts the form with "//"
// before the local path).
void GetXmlDocType(dom::Document& doc, std::string_view dtdDir, bool strict, std::string& docType,
                   std::string& replacement);

// Sets a score document up before it is loaded or built: synchronous, XPath
// selections, white space between elements dropped, external definitions not
// fetched; `validate` validates on parse. A caller that validates a loaded
// score turns fetching on itself.
void PrepareDocument(dom::Document& doc, bool validate);

// The text of the first node `xpath` selects below `parent`; a missing one is
// the runtime's "object not set".
std::string RequiredText(const dom::Node& parent, std::string_view xpath);

// The ANSI code page of a Windows locale identifier (1252 for the others).
int AnsiCodePageOfLocale(std::int32_t locale);

}  // namespace trelmont
