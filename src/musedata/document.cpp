/*
 * Creates the empty score document and moves text between the 8-bit MuseData form and the UTF-8
 * document tree. AddText and GetText are the two directions: one decodes backslash codes and
 * splits the result into text and entity-reference children, the other walks those children and
 * rebuilds the codes. The element helpers below them come in two kinds. Lookups accept a null
 * parent and return something empty, while required and what is built on it raise an error
 * instead.
 */
#include "musedata/document.hpp"

#include "musedata/codes.hpp"
#include "musedata/columns.hpp"
#include "musedata/errors.hpp"
#include "runtime/error.hpp"

#include <optional>

namespace vannoway {

dom::Document InitializeXML(const std::string& systemIdentifier) {
  (void)systemIdentifier;
  // Left empty until the guarded body runs, so that a failure to create the document is also
  // renumbered under this procedure's label.
  std::optional<dom::Document> doc;
  bool parsed = false;
  Guard("InitializeXML error ", codes::InitializeXml, [&] {
    doc.emplace(dom::Document::create());
    // These switches govern the parse, so they are set before loadXML. The selection language
    // makes later node queries on this document take XPath.
    doc->async = false;
    doc->validateOnParse = false;
    doc->resolveExternals = false;
    doc->preserveWhiteSpace = false;
    doc->setProperty("SelectionLanguage", "XPath");
    std::string text = "<?xml version=\"1.0\" standalone=\"no\"?>\r\n";
    text += "<!DOCTYPE score-partwise PUBLIC \r\n";
    text += "\t\"" + std::string(kPublicId) + "\"\r\n";
    text += "\t\"" + std::string(kPartwiseLocation) + "\">\r\n";
    text += "<score-partwise>\r\n";
    text += "</score-partwise>\r\n";
    parsed = doc->loadXML(text);
  });
  // A parse failure leaves with its own number, outside the procedure's rule.
  if (!parsed) {
    const dom::ParseError& e = doc->parseError();
    Fail(codes::XmlParse, "XML initialization parsing error:\r" + e.reason + "\r" + e.url + "\rLine " +
                              std::to_string(e.line) + ", position " + std::to_string(e.linepos) + ": " + e.srcText);
  }
  return *doc;
}

namespace {

const char* reservedEntity(char c) {
  switch (c) {
    case '&': return "amp";
    case '\'': return "apos";
    case '"': return "quot";
    case '>': return "gt";
    case '<': return "lt";
    default: return nullptr;
  }
}

// The inverse of reservedEntity. GetText relies on the zero result testing false to go on to the
// accent entities.
char reservedCharacter(std::string_view entity) {
  if (entity == "amp") return '&';
  if (entity == "apos") return '\'';
  if (entity == "quot") return '"';
  if (entity == "gt") return '>';
  if (entity == "lt") return '<';
  return '\0';
}

}  // namespace

bool AddText(const dom::Node& node, std::string_view text) {
  if (!node) Fail(codes::NoElement, "Cannot add MuseData text to a non-existent XML element");
  return Guard("MuseData AddText error ", codes::AddText, [&] {
    // Controls are dropped before either branch, so neither comments nor element text receive
    // them.
    std::string t = withoutControls(text);
    if (node.nodeType() == dom::NodeType::Comment) {
      dom::Node comment = node;
      comment.setText(toDoc(CleanseComment(t)));
      return true;
    }
    dom::Document doc = node.ownerDocument();
    // Children are added after those already there, so a second call extends the text, whereas the
    // comment branch replaces it.
    dom::Node target = node;
    // The codes never make a reserved character, so they are decoded first
    // and the decoded text parted at its reserved characters.
    const std::string decoded = decodeTextCodes(t);
    std::string pending;
    // Writes the collected run as one text node. It must run before each entity reference to keep
    // the order: "A&B" becomes text "A", reference amp, text "B". An empty run adds no node, as
    // with "&&".
    auto flush = [&] {
      if (pending.empty()) return;
      target.appendChild(doc.createTextNode(toDoc(pending)));
      pending.clear();
    };
    for (const char c : decoded) {
      if (const char* entity = reservedEntity(c)) {
        flush();
        target.appendChild(doc.createEntityReference(entity));
        continue;
      }
      pending += c;
    }
    // Writes the tail after the last reserved character, or the whole text when there was none.
    flush();
    return true;
  });
}

std::string shownText(std::string_view text) { return toDoc(decodeTextCodes(withoutControls(text))); }

std::string GetText(const dom::Node& element) {
  if (!element) return {};
  return Guard("MuseData GetText error ", codes::GetText, [&] {
    std::string out;
    for (const dom::Node& child : element.children()) {
      const dom::NodeType type = child.nodeType();
      if (type == dom::NodeType::Text || type == dom::NodeType::CData) {
        // Conversion to 8-bit comes first, so that the loop sees one character per byte and
        // accentCodeOf can look each one up.
        for (char c : fromDoc(child.nodeValue())) {
          if (c == '\\') {
            // A literal backslash is doubled so that it can't be read back as the start of a code.
            out += "\\\\";
          } else if (auto code = accentCodeOf(c)) {
            out += '\\';
            out += code->digit;
            out += code->letter;
          } else {
            out += c;
          }
        }
      } else if (type == dom::NodeType::EntityReference) {
        const std::string name = child.nodeName();
        // An entity that is neither reserved nor an accent contributes nothing to the result.
        if (const char r = reservedCharacter(name)) {
          out += r;
        } else if (auto code = accentCodeOfEntity(name)) {
          out += '\\';
          out += code->digit;
          out += code->letter;
        }
      }
    }
    return out;
  });
}

dom::Node childElement(const dom::Node& parent, std::string_view name) {
  return parent ? parent.childElement(name) : dom::Node();
}

std::vector<dom::Node> childElements(const dom::Node& parent, std::string_view name) {
  std::vector<dom::Node> r;
  if (!parent) return r;
  for (const dom::Node& c : parent.children())
    if (c.isElement(name)) r.push_back(c);
  return r;
}

std::vector<dom::Node> childElements(const dom::Node& parent) {
  std::vector<dom::Node> r;
  if (!parent) return r;
  for (const dom::Node& c : parent.children())
    if (c.nodeType() == dom::NodeType::Element) r.push_back(c);
  return r;
}

// A null parent raises error 91 before anything is created. The copy of the handle is needed
// because parent is const; both refer to the same element.
dom::Node appendElement(const dom::Node& parent, std::string_view name) {
  dom::Node e = required(parent).ownerDocument().createElement(name);
  dom::Node p = parent;
  p.appendChild(e);
  return e;
}

// The text goes in as it stands, without decoding codes or converting from 8-bit, so callers pass
// UTF-8. Empty text leaves the element without content.
dom::Node appendElement(const dom::Node& parent, std::string_view name, std::string_view utf8Text) {
  dom::Node e = appendElement(parent, name);
  if (!utf8Text.empty()) e.setText(utf8Text);
  return e;
}

std::string textOf(const dom::Node& node) { return node ? node.text() : std::string(); }

dom::Node required(const dom::Node& node) {
  if (!node) rt::raiseRuntime(rt::err::ObjectNotSet);
  return node;
}

// Only a missing child is an error; a child that is present but empty gives an empty string.
// Unlike GetText, this does not turn accents back into backslash codes.
std::string requiredText(const dom::Node& parent, std::string_view name) {
  return fromDoc(required(childElement(parent, name)).text());
}

}  // namespace vannoway
