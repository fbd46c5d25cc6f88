// Documents: creation, loading with the parse result, validation, saving and
// XSLT transformation.
#include <libxml/parser.h>
#include <libxml/encoding.h>
#include <libxml/valid.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "dom/internal.hpp"
#include "runtime/codepage.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace dom {
namespace detail {

namespace {

std::int32_t& creationFailure() {
  static std::int32_t number = 0;
  return number;
}

xmlNodePtr asNode(xmlDocPtr d) { return reinterpret_cast<xmlNodePtr>(d); }

bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t more;
    if (c < 0x80)
      more = 0;
    else if ((c & 0xE0) == 0xC0)
      more = 1;
    else if ((c & 0xF0) == 0xE0)
      more = 2;
    else if ((c & 0xF8) == 0xF0)
      more = 3;
    else
      return false;
    if (s.size() - i <= more) return false;
    for (std::size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

// The part of a line that a message quotes: the whole line when it is short,
// else the characters around column `column` (1-based, in characters) with
// "..." where it is cut. A line of a binary file or of a score written on one
// line may run to megabytes.
std::string excerptAround(const std::string& line, long column) {
  constexpr std::size_t kWhole = 100, kBefore = 40, kAfter = 40;
  std::vector<std::size_t> starts;  // where each character starts
  for (std::size_t i = 0; i < line.size(); ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= kWhole) return line;
  const std::size_t at = column > 0 ? std::min(static_cast<std::size_t>(column - 1), starts.size() - 1) : 0;
  const std::size_t first = at > kBefore ? at - kBefore : 0;
  const std::size_t end = std::min(starts.size(), at + kAfter);
  const std::size_t to = end == starts.size() ? line.size() : starts[end];
  return (first > 0 ? "..." : "") + line.substr(starts[first], to - starts[first]) + (to < line.size() ? "..." : "");
}

// Line `line` (1-based) of a text, without its line end, found in the
// pieces of the text as they come, so that a file is never held whole for
// it. Lines end as the parser counts them (`LineEnds`): in LF, CR LF or CR
// alone (the NULs of a 16-bit encoding between them).
class LineFinder {
 public:
  explicit LineFinder(long line) : wanted_(line) {}
  // Takes the next piece; false once the line is whole.
  bool take(std::string_view piece) {
    for (const char c : piece) {
      if (afterCarriageReturn_) {
        // The NULs after a CR belong to its line end when an LF follows,
        // else to the next line, which loses them anyway.
        if (c == '\0') continue;
        afterCarriageReturn_ = false;
        ++current_;
        if (c == '\n') continue;
      }
      if (c == '\r' || c == '\n') {
        if (current_ == wanted_) return false;
        if (c == '\r')
          afterCarriageReturn_ = true;
        else
          ++current_;
      } else if (current_ == wanted_) {
        text_.push_back(c);
      }
    }
    return true;
  }
  // The line as messages show it, which are UTF-8: a file in a 16-bit
  // encoding loses its NULs, one in an 8-bit encoding is read as Western.
  std::string text() && {
    std::string s = std::move(text_);
    s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
    if (!isUtf8(s)) s = rt::fromAnsi(s, 1252);
    return s;
  }

 private:
  long wanted_;
  long current_ = 1;
  bool afterCarriageReturn_ = false;
  std::string text_;
};

std::string lineOf(std::string_view text, long line) {
  if (line <= 0) return "";
  LineFinder finder(line);
  finder.take(text);
  return std::move(finder).text();
}

// The DOCTYPE's external identifiers that a load reads in place of the
// text's own.
struct Identifiers {
  std::string publicId;  // empty: none
  std::string systemId;
};

struct Settings {
  bool validate = false;
  bool resolveExternals = false;
  bool preserveWhiteSpace = false;
  bool prologOnly = false;  // stop at the root element's start tag
  bool keepLayout = true;   // keep the white space taken out aside
  bool dropWhileRead = true;  // where not kept, leave it out as it is read
  const Identifiers* instead = nullptr;
  const std::function<bool(const LoadProgress&)>* progress = nullptr;
};

// The text of a load: in memory, or a file that the parser reads piece by
// piece as it goes, so that its bytes are never held whole.
struct Text {
  std::string_view memory;
  rt::fs::ByteReader* file = nullptr;
  std::string path;  // of the file
  std::size_t size = 0;
  bool utf8 = false;  // read as UTF-8 whatever its declaration says

  // Line `line` (1-based) for a message; a file is read again for it, a
  // piece at a time.
  std::string line(long line) const {
    if (!file || line <= 0) return lineOf(memory, line);
    LineFinder finder(line);
    try {
      rt::fs::ByteReader reader(path);
      std::array<char, 16384> piece{};
      while (const std::size_t n = reader.read(piece.data(), piece.size()))
        if (!finder.take(std::string_view(piece.data(), n))) break;
    } catch (const rt::Error&) {
      return "";
    }
    return std::move(finder).text();
  }
};

// How often a load reports how far it has come.
constexpr std::size_t kProgressBytes = 256 * 1024;
constexpr std::uint64_t kProgressElements = 16 * 1024;

struct Outcome {
  xmlDocPtr doc = nullptr;
  Ghosts ghosts;
  std::unique_ptr<ElementNames> names = std::make_unique<ElementNames>();
  ParseError error;
};

// Names that the document type definitions declare.
class Declarations {
 public:
  explicit Declarations(xmlDocPtr d) : internal_(d->intSubset), external_(d->extSubset) {}

  xmlElementPtr declaration(const xmlChar* name, const xmlChar* prefix) const {
    for (xmlDtdPtr dtd : {internal_, external_})
      if (xmlElementPtr declared = dtd ? xmlGetDtdQElementDesc(dtd, name, prefix) : nullptr) return declared;
    return nullptr;
  }
  xmlElementPtr declaration(xmlNodePtr el) const { return declaration(el->name, el->ns ? el->ns->prefix : nullptr); }
  bool element(const xmlChar* name, const xmlChar* prefix) const { return declaration(name, prefix) != nullptr; }
  bool element(xmlNodePtr el) const { return declaration(el) != nullptr; }
  bool attribute(const xmlChar* elementName, const xmlChar* elementPrefix, const xmlChar* name,
                 const xmlChar* prefix) const {
    // Only a prefixed element needs its qualified name built.
    std::string elem;
    const xmlChar* e = elementName;
    if (elementPrefix) {
      elem = std::string(reinterpret_cast<const char*>(elementPrefix)) + ":" +
             reinterpret_cast<const char*>(elementName);
      e = reinterpret_cast<const xmlChar*>(elem.c_str());
    }
    for (xmlDtdPtr dtd : {internal_, external_})
      if (dtd && xmlGetDtdQAttrDesc(dtd, e, name, prefix)) return true;
    return false;
  }
  bool attribute(xmlNodePtr el, const xmlChar* name, const xmlChar* prefix) const {
    return attribute(el->name, el->ns ? el->ns->prefix : nullptr, name, prefix);
  }

 private:
  xmlDtdPtr internal_;
  xmlDtdPtr external_;
};

bool declaredNamespace(const Declarations& decls, xmlNodePtr el, xmlNsPtr ns) {
  return ns->prefix ? decls.attribute(el, ns->prefix, reinterpret_cast<const xmlChar*>("xmlns"))
                    : decls.attribute(el, reinterpret_cast<const xmlChar*>("xmlns"), nullptr);
}

// The validating load checks the document with everything that the
// definitions do not declare taken out: undeclared elements with their
// content, undeclared attributes and namespace declarations. The root always
// stays, so a wrong root is still reported. Real scores carry vocabulary of
// the format that this system does not know; they pass, while everything the
// definitions do declare is checked. White space alone is no content either:
// an element declared EMPTY and written with its start and end tags on two
// lines (`<print>` LF `</print>`) is empty.
// What is taken out is only unlinked, for the time of the check, and linked
// back where it stood when the check is done (in the reverse order, so every
// neighbour it is linked to is back in place): no copy of the document is
// built or freed, and the check meets the very nodes its errors name.
class SetAside {
 public:
  SetAside(xmlDocPtr d, const Declarations& decls) : doc_(d), decls_(decls) {
    if (xmlNodePtr root = xmlDocGetRootElement(d)) {
      const xmlElementPtr declared = decls_.declaration(root);
      prune(root, declared && declared->etype == XML_ELEMENT_TYPE_EMPTY);
    }
    if (taken_.empty()) return;
    // A check of a document with parts taken out must not meet them through
    // the tables of identifiers and references that the parse made: the
    // identifiers that the parts taken out carry leave the table for the
    // time of the check, and the references are gathered again by the check
    // from what it meets.
    if (doc_->ids)
      for (const Taken& t : taken_) {
        if (t.kind == Kind::Attribute) unregister(reinterpret_cast<xmlAttrPtr>(t.item));
        else if (t.kind == Kind::Node) unregisterBelow(static_cast<xmlNodePtr>(t.item));
      }
    parseRefs_ = doc_->refs;
    doc_->refs = nullptr;
  }
  ~SetAside() {
    for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) restore(*it);
    for (xmlAttrPtr a : ids_) {
      xmlChar* value = xmlNodeListGetString(doc_, a->children, 1);
      if (value) xmlAddID(nullptr, doc_, value, a);
      xmlFree(value);
    }
    if (parseRefs_) xmlFreeRefTable(static_cast<xmlRefTablePtr>(parseRefs_));
  }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

  bool pruned() const { return !taken_.empty(); }

 private:
  enum class Kind { Node, Attribute, Namespace };
  // What was taken out of `parent`, and what stood before it then (null:
  // it was the first).
  struct Taken {
    Kind kind;
    xmlNodePtr parent;
    void* item;
    void* before;
  };

  void prune(xmlNodePtr el, bool declaredEmpty = false) {
    for (xmlAttrPtr a = el->properties; a;) {
      xmlAttrPtr next = a->next;
      if (!decls_.attribute(el, a->name, a->ns ? a->ns->prefix : nullptr)) {
        taken_.push_back({Kind::Attribute, el, a, a->prev});
        if (a->prev) a->prev->next = a->next;
        else el->properties = a->next;
        if (a->next) a->next->prev = a->prev;
      }
      a = next;
    }
    xmlNsPtr before = nullptr;
    for (xmlNsPtr ns = el->nsDef; ns;) {
      xmlNsPtr next = ns->next;
      if (declaredNamespace(decls_, el, ns)) {
        before = ns;
      } else {
        taken_.push_back({Kind::Namespace, el, ns, before});
        if (before) before->next = next;
        else el->nsDef = next;
      }
      ns = next;
    }
    bool pruned = false;
    for (xmlNodePtr c = el->children; c;) {
      xmlNodePtr next = c->next;
      if (c->type == XML_ELEMENT_NODE) {
        if (const xmlElementPtr declared = decls_.declaration(c)) {
          prune(c, declared->etype == XML_ELEMENT_TYPE_EMPTY);
        } else {
          takeChild(el, c);
          pruned = true;
        }
      }
      c = next;
    }
    // The indentation around children that were taken out is no content of
    // the element, nor is white space in an element declared EMPTY: such an
    // element whose only children were undeclared ones or white space is
    // still empty. Text with characters stays.
    if (pruned || declaredEmpty) {
      for (xmlNodePtr c = el->children; c;) {
        xmlNodePtr next = c->next;
        if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) takeChild(el, c);
        c = next;
      }
    }
  }

  void takeChild(xmlNodePtr el, xmlNodePtr c) {
    taken_.push_back({Kind::Node, el, c, c->prev});
    if (c->prev) c->prev->next = c->next;
    else el->children = c->next;
    if (c->next) c->next->prev = c->prev;
    else el->last = c->prev;
  }

  // Puts `item` back into a doubly linked sibling list after `prev` (first
  // when there is none); `last` is the list's tail pointer, if it keeps one.
  template <class T>
  static void linkAfter(T* item, T* prev, T*& first, T** last) {
    T* next = prev ? prev->next : first;
    item->prev = prev;
    item->next = next;
    if (prev) prev->next = item;
    else first = item;
    if (next) next->prev = item;
    else if (last) *last = item;
  }

  void restore(const Taken& t) {
    switch (t.kind) {
      case Kind::Node:
        linkAfter(static_cast<xmlNodePtr>(t.item), static_cast<xmlNodePtr>(t.before), t.parent->children,
                  &t.parent->last);
        break;
      case Kind::Attribute:
        linkAfter(static_cast<xmlAttrPtr>(t.item), static_cast<xmlAttrPtr>(t.before), t.parent->properties,
                  static_cast<xmlAttrPtr*>(nullptr));
        break;
      case Kind::Namespace: {
        auto* ns = static_cast<xmlNsPtr>(t.item);
        auto* prev = static_cast<xmlNsPtr>(t.before);
        ns->next = prev ? prev->next : t.parent->nsDef;
        if (prev) prev->next = ns;
        else t.parent->nsDef = ns;
        break;
      }
    }
  }

  void unregister(xmlAttrPtr a) {
    if (a->atype == XML_ATTRIBUTE_ID && xmlRemoveID(doc_, a) == 0) ids_.push_back(a);
  }
  void unregisterBelow(xmlNodePtr top) {
    // Parent links lead back up, so the walk needs no stack.
    xmlNodePtr n = top;
    while (n) {
      if (n->type == XML_ELEMENT_NODE) {
        for (xmlAttrPtr a = n->properties; a; a = a->next) unregister(a);
        if (n->children) {
          n = n->children;
          continue;
        }
      }
      while (n != top && !n->next) n = n->parent;
      n = n == top ? nullptr : n->next;
    }
  }

  xmlDocPtr doc_;
  const Declarations& decls_;
  std::vector<Taken> taken_;
  std::vector<xmlAttrPtr> ids_;  // identifiers taken out of the table
  void* parseRefs_ = nullptr;
};

}  // namespace

// The definitions' answers for the names met while parsing, so that the
// validating load knows whether anything would be set aside before it walks
// the tree for it. Answers are kept by the addresses of the names: the
// parser hands out each name from its dictionary, at one address, so there
// is one look-up in the definitions per name rather than per element.
class Vocabulary {
 public:
  // Whether everything an element start brings (the element, unless it is
  // the root, its attributes and namespace declarations) is declared, as
  // the set-aside walk would find it in the tree.
  bool declares(xmlParserCtxtPtr ctxt, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                int namespaceCount, const xmlChar** namespaces, int attributeCount, const xmlChar** attributes) {
    xmlDocPtr d = ctxt->myDoc;
    if (!d) return false;
    if (!decls_) decls_.emplace(d);
    // A prefix without a namespace gives the tree a name of another form.
    if (prefix && !uri) return false;
    if (ctxt->node && !known(localname, prefix, nullptr, nullptr, [&] { return decls_->element(localname, prefix); }))
      return false;
    for (int i = 0; i < attributeCount; ++i) {
      const xmlChar* const* a = attributes + 5 * i;
      if (a[1] && !a[2]) return false;
      if (!known(localname, prefix, a[0], a[1], [&] { return decls_->attribute(localname, prefix, a[0], a[1]); }))
        return false;
    }
    static const xmlChar* const kXmlns = reinterpret_cast<const xmlChar*>("xmlns");
    for (int i = 0; i < namespaceCount; ++i) {
      const xmlChar* nsPrefix = namespaces[2 * i];
      const bool declared =
          nsPrefix ? known(localname, prefix, nsPrefix, kXmlns,
                           [&] { return decls_->attribute(localname, prefix, nsPrefix, kXmlns); })
                   : known(localname, prefix, kXmlns, nullptr,
                           [&] { return decls_->attribute(localname, prefix, kXmlns, nullptr); });
      if (!declared) return false;
    }
    return true;
  }

 private:
  struct Slot {
    const xmlChar* key[4] = {};
    bool used = false;
    bool declared = false;
  };
  template <class Ask>
  bool known(const xmlChar* a, const xmlChar* b, const xmlChar* c, const xmlChar* d, Ask ask) {
    const auto h = [](const xmlChar* p) { return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(p)); };
    const std::size_t at = ((h(a) >> 3) ^ (h(b) >> 5) ^ (h(c) >> 2) ^ (h(d) >> 7) ^ (h(c) >> 11)) % kSlots;
    Slot& slot = slots_[at];
    if (slot.used && slot.key[0] == a && slot.key[1] == b && slot.key[2] == c && slot.key[3] == d)
      return slot.declared;
    slot = Slot{{a, b, c, d}, true, ask()};
    return slot.declared;
  }
  static constexpr std::size_t kSlots = 509;
  std::optional<Declarations> decls_;
  std::array<Slot, kSlots> slots_{};
};

namespace {

bool hasGeneralEntities(xmlDocPtr d);

// Whether white space can be left out of the tree as it is read rather than
// taken out after the parse, once the definitions are read (at the root's
// start): not where general entities may bring text that joins it, nor in
// a standalone document, whose check refuses white space in element content.
bool dropsBlanksWhileRead(xmlParserCtxtPtr ctxt) {
  return ctxt->myDoc && ctxt->standalone != 1 && !hasGeneralEntities(ctxt->myDoc);
}

// The white space held back is a text node of its own: it is left out, and
// counted.
void discardBlanks(LoadContext& lc) {
  if (lc.blanks.empty()) return;
  lc.blanksDropped += 1 + lc.blanks.size();
  lc.blanks.clear();
}

// The element start between the default counting and the parser's own.
void noteElement(void* parserContext, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                 int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                 const xmlChar** attributes) {
  LoadContext* lc = currentLoad();
  if (!lc || !lc->parserStartElement) return;
  auto* ctxt = static_cast<xmlParserCtxtPtr>(parserContext);
  if (!ctxt->node) lc->dropBlanks = lc->blanksDroppedWhileRead && dropsBlanksWhileRead(ctxt);
  discardBlanks(*lc);
  const bool noted = fromParser(parserContext, [&] {
    if (lc->elementNames) lc->elementNames->add(localname);
    if (lc->vocabulary && !lc->undeclared)
      lc->undeclared = !lc->vocabulary->declares(ctxt, localname, prefix, uri, namespaceCount, namespaces,
                                                 attributeCount, attributes);
    return true;
  });
  if (!noted) return;
  ++lc->elements;
  lc->parserStartElement(parserContext, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                         defaultedCount, attributes);
  // The root element stands with its attributes: the prolog is read.
  if (lc->stopAtRoot) xmlStopParser(static_cast<xmlParserCtxtPtr>(parserContext));
}

// A text read as `xml()` writes it (`loadXMLOfFile`) declares version
// "1.0", UTF-8 and standalone "no", whatever the file declares: the
// document starts so, before anything of the file's own is read.
void startAsWritten(void* parserContext) {
  LoadContext* lc = currentLoad();
  if (!lc || !lc->parserStartDocument) return;
  lc->parserStartDocument(parserContext);
  auto* ctxt = static_cast<xmlParserCtxtPtr>(parserContext);
  ctxt->standalone = 0;
  if (xmlDocPtr d = ctxt->myDoc) {
    d->standalone = 0;
    xmlFree(const_cast<xmlChar*>(d->version));
    d->version = xmlStrdup(reinterpret_cast<const xmlChar*>("1.0"));
    xmlFree(const_cast<xmlChar*>(d->encoding));
    d->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    if (!d->version || !d->encoding) xmlStopParser(ctxt);
  }
}

// The DOCTYPE as the text would hold it with the identifiers read instead:
// the document's DOCTYPE names them, and the definitions come from them.
// A DOCTYPE naming no external identifiers stands as it is.
const xmlChar* orNull(const std::string* id) {
  return id && !id->empty() ? reinterpret_cast<const xmlChar*>(id->c_str()) : nullptr;
}

// The internal and the external subset alike: `Handler` is the parser's
// own handler of the one.
template <auto Handler>
void subsetInstead(void* parserContext, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId) {
  LoadContext* lc = currentLoad();
  if (!lc || !(lc->*Handler)) return;
  if (publicId || systemId) {
    publicId = orNull(lc->publicInstead);
    systemId = orNull(lc->systemInstead);
  }
  (lc->*Handler)(parserContext, name, publicId, systemId);
}

// The white space held back goes into the tree after all.
void flushBlanks(LoadContext& lc, void* parserContext) {
  if (lc.blanks.empty()) return;
  const std::string held = std::move(lc.blanks);
  lc.blanks.clear();
  lc.parserCharacters(parserContext, reinterpret_cast<const xmlChar*>(held.data()), static_cast<int>(held.size()));
}

// The ends of white space held back: every other thing the parser meets
// after it. White space that stands alone in an element is left out too
// where the element is declared EMPTY: it is no content, as the check of
// the whole tree takes it (`SetAside`).
void noteEndElement(void* parserContext, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  LoadContext* lc = currentLoad();
  if (!lc || !lc->parserEndElement) return;
  discardBlanks(*lc);
  lc->parserEndElement(parserContext, localname, prefix, uri);
}

void noteComment(void* parserContext, const xmlChar* value) {
  LoadContext* lc = currentLoad();
  if (!lc || !lc->parserComment) return;
  discardBlanks(*lc);
  lc->parserComment(parserContext, value);
}

void noteInstruction(void* parserContext, const xmlChar* target, const xmlChar* data) {
  LoadContext* lc = currentLoad();
  if (!lc || !lc->parserInstruction) return;
  discardBlanks(*lc);
  lc->parserInstruction(parserContext, target, data);
}

void noteCData(void* parserContext, const xmlChar* value, int length) {
  LoadContext* lc = currentLoad();
  if (!lc || !lc->parserCData) return;
  discardBlanks(*lc);
  lc->parserCData(parserContext, value, length);
}

void noteReference(void* parserContext, const xmlChar* name) {
  LoadContext* lc = currentLoad();
  if (!lc || !lc->parserReference) return;
  discardBlanks(*lc);
  lc->parserReference(parserContext, name);
}

// Text as the parser hands it over, noting a text node of white space only:
// the parser puts each piece into the last child of the open element,
// adding to the text node there or starting a new one, so a node's pieces
// come one after the other.
// Where white space is dropped as it is read, a piece of white space that
// would start a text node is held back until what follows shows whether the
// node has more than white space: text (the held piece goes in first) or
// anything else (the node was white space only and is left out).
void noteCharacters(void* parserContext, const xmlChar* text, int length) {
  LoadContext* lc = currentLoad();
  if (!lc || !lc->parserCharacters) return;
  bool blank = true;
  for (int i = 0; i < length && blank; ++i)
    blank = text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r';
  auto* ctxt = static_cast<xmlParserCtxtPtr>(parserContext);
  xmlNodePtr holder = ctxt->node ? ctxt->node->last : nullptr;
  if (lc->dropBlanks) {
    if (blank && (!holder || holder->type != XML_TEXT_NODE)) {
      fromParser(parserContext,
                 [&] { lc->blanks.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)); });
      return;
    }
    flushBlanks(*lc, parserContext);
    lc->parserCharacters(parserContext, text, length);
    return;
  }
  lc->parserCharacters(parserContext, text, length);
  if (lc->blankText) return;
  if (!holder || holder->type != XML_TEXT_NODE) {
    lc->blankText = blank;  // where the piece went is not known: look for it
    return;
  }
  if (holder != lc->textNode) {
    lc->blankText = lc->textNode && lc->textBlank;
    lc->textNode = holder;
    lc->textBlank = blank;
  } else {
    lc->textBlank = lc->textBlank && blank;
  }
}

// Whether the definitions declare any general entity: without one, no
// entity's text enters the tree and every reference node stands for its
// own characters of the text.
bool hasGeneralEntities(xmlDocPtr d) {
  for (xmlDtdPtr dtd : {d->intSubset, d->extSubset})
    if (dtd && dtd->entities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0) return true;
  return false;
}

// Column (1-based) of an element's start tag on its line, 1 when not found.
long tagColumn(const std::string& lineText, xmlNodePtr el) {
  if (!el) return 1;
  std::string name = "<";
  if (el->ns && el->ns->prefix) name += std::string(reinterpret_cast<const char*>(el->ns->prefix)) + ":";
  name += reinterpret_cast<const char*>(el->name);
  std::size_t at = lineText.find(name);
  return at == std::string::npos ? 1 : static_cast<long>(at) + 1;
}

// Reports how far the load has come to its listener; false when the load is
// to stop: the listener asked for it, or raised (what it raised is kept
// for the load to raise again once the parser is gone: nothing may be
// thrown through libxml2).
bool report(LoadContext& lc, const LoadProgress& progress) {
  if (!lc.progress || !*lc.progress || lc.stopped) return !lc.stopped;
  try {
    if (!(*lc.progress)(progress)) lc.stopped = true;
  } catch (...) {
    lc.raised = std::current_exception();
    lc.stopped = true;
  }
  return !lc.stopped;
}

// What xmlValidateDocument does, with the tree walked here rather than by
// xmlValidateElement: the same checks of the same nodes in the same order
// (each node before its children; entity references and what XInclude
// marks are passed over with their content), so that the walk can report
// how far it has come. A document whose external subset is still to be read
// is left to libxml2 whole.
int validateDocument(xmlValidCtxtPtr v, xmlDocPtr d, LoadContext& lc) {
  if ((!d->intSubset && !d->extSubset) ||
      (d->intSubset && (d->intSubset->SystemID || d->intSubset->ExternalID) && !d->extSubset))
    return xmlValidateDocument(v, d);
  if (d->ids) {
    xmlFreeIDTable(static_cast<xmlIDTablePtr>(d->ids));
    d->ids = nullptr;
  }
  if (d->refs) {
    xmlFreeRefTable(static_cast<xmlRefTablePtr>(d->refs));
    d->refs = nullptr;
  }
  int ok = xmlValidateDtdFinal(v, d);
  if (!xmlValidateRoot(v, d)) return 0;
  xmlNodePtr root = xmlDocGetRootElement(d);
  if (!root) return 0;
  LoadProgress progress{lc.bytesRead, lc.bytes, 0, lc.elements};
  for (xmlNodePtr n = root; n;) {
    const bool passedOver = n->type == XML_XINCLUDE_START || n->type == XML_XINCLUDE_END ||
                            n->type == XML_NAMESPACE_DECL || n->type == XML_ENTITY_REF_NODE;
    if (!passedOver) {
      ok &= xmlValidateOneElement(v, d, n);
      if (n->type == XML_ELEMENT_NODE) {
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
          xmlChar* value = xmlNodeListGetString(d, a->children, 0);
          ok &= xmlValidateOneAttribute(v, d, n, a, value);
          xmlFree(value);
        }
        for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
          ok &= xmlValidateOneNamespace(v, d, n, n->ns ? n->ns->prefix : nullptr, ns, ns->href);
        if (++progress.elementsChecked % kProgressElements == 0 && !report(lc, progress)) return 0;
      }
      if (n->children) {
        n = n->children;
        continue;
      }
    }
    while (n != root && !n->next) n = n->parent;
    n = n == root ? nullptr : n->next;
  }
  ok &= xmlValidateDocumentFinal(v, d);
  progress.elementsChecked = std::max(progress.elementsChecked, progress.elements);
  report(lc, progress);
  return ok;
}

// Validates a parsed document against its definitions; answers the first
// violation (code 0 when valid).
// `setAside`: the document may hold what the definitions do not declare, or
// white space in an element declared EMPTY.
ParseError validate(xmlDocPtr d, const Text& source, const std::string& url, bool setAside, LoadContext& lc) {
  ParseError pe;
  Declarations decls(d);
  ErrorCapture capture;
  int ok = 0;
  {
    std::optional<SetAside> aside;
    if (setAside) aside.emplace(d, decls);
    xmlValidCtxtPtr v = xmlNewValidCtxt();
    if (!v) throw std::bad_alloc();
    ok = validateDocument(v, d, lc);
    xmlFreeValidCtxt(v);
    capture.raiseIfOutOfMemory();
    if (d->refs) {
      // The check's table of references points at attributes that later
      // edits may free; a load without validation has none either.
      xmlFreeRefTable(static_cast<xmlRefTablePtr>(d->refs));
      d->refs = nullptr;
    }
  }
  const ErrorCapture::Entry* e = capture.first();
  if (ok && !e) return pe;
  pe.errorCode = code::kInvalid;
  pe.url = url;
  if (!e) {
    pe.reason = "The document does not conform to its document type definition.";
    return pe;
  }
  pe.reason = e->message;
  xmlNodePtr orig = nullptr;
  if (e->node && e->node->type == XML_ELEMENT_NODE) orig = e->node;
  if (orig) {
    pe.line = xmlGetLineNo(orig);
    pe.srcText = source.line(pe.line);
    pe.linepos = tagColumn(pe.srcText, orig);
  } else {
    pe.line = e->line;
    pe.srcText = source.line(pe.line);
    pe.linepos = e->line > 0 ? 1 : 0;
  }
  return pe;
}

ParseError unreadable(const std::string& path, const std::string& url, const rt::Error& e) {
  ParseError pe;
  pe.errorCode = code::kFileNotFound;
  pe.reason = "The file '" + path + "' could not be read: " + e.description() + ".";
  pe.url = url;
  return pe;
}

ParseError aborted(const std::string& url) {
  ParseError pe;
  pe.errorCode = code::kAborted;
  pe.reason = "The load was stopped before its end.";
  pe.url = url;
  return pe;
}

Outcome parse(const Text& text, const std::string& url, const Settings& s) {
  Outcome out;
  if (text.size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    out.error.errorCode = code::kNotWellFormed;
    out.error.reason = "The document is too large to be read.";
    out.error.url = url;
    return out;
  }
  LoadContext lc;
  lc.hasBase = !url.empty();
  struct Scope {
    LoadContext* saved;
    explicit Scope(LoadContext* now) : saved(currentLoad()) { currentLoad() = now; }
    ~Scope() { currentLoad() = saved; }
  } scope(&lc);

  bool loadDtd = !s.prologOnly && (s.validate || s.resolveExternals);
  int options = XML_PARSE_NONET | XML_PARSE_BIG_LINES;
  if (loadDtd) options |= XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_NOENT;
  // A document only read keeps short texts inside their nodes.
  if (!s.keepLayout) options |= XML_PARSE_COMPACT;

  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(xmlNewParserCtxt(), &xmlFreeParserCtxt);
  xmlParserCtxtPtr ctxt = parser.get();
  if (!ctxt) throw std::bad_alloc();
  ctxt->sax->resolveEntity = resolveEntity;
  ctxt->sax->entityDecl = entityDecl;
  lc.defaultsBound = expansionBound(text.size);
  Vocabulary vocabulary;
  if (s.validate && !s.prologOnly) lc.vocabulary = &vocabulary;
  lc.elementNames = out.names.get();
  lc.parserStartElement = ctxt->sax->startElementNs;
  lc.addElement = noteElement;
  lc.stopAtRoot = s.prologOnly;
  ctxt->sax->startElementNs = countDefaults;
  if (s.instead) {
    lc.publicInstead = &s.instead->publicId;
    lc.systemInstead = &s.instead->systemId;
    lc.parserStartDocument = ctxt->sax->startDocument;
    lc.parserInternalSubset = ctxt->sax->internalSubset;
    lc.parserExternalSubset = ctxt->sax->externalSubset;
    ctxt->sax->startDocument = startAsWritten;
    ctxt->sax->internalSubset = subsetInstead<&LoadContext::parserInternalSubset>;
    ctxt->sax->externalSubset = subsetInstead<&LoadContext::parserExternalSubset>;
  }
  if (!s.preserveWhiteSpace && ctxt->sax->characters) {
    lc.parserCharacters = ctxt->sax->characters;
    if (ctxt->sax->ignorableWhitespace == ctxt->sax->characters) ctxt->sax->ignorableWhitespace = noteCharacters;
    ctxt->sax->characters = noteCharacters;
    if (!s.keepLayout && s.dropWhileRead) {
      lc.blanksDroppedWhileRead = true;
      lc.parserEndElement = ctxt->sax->endElementNs;
      lc.parserComment = ctxt->sax->comment;
      lc.parserInstruction = ctxt->sax->processingInstruction;
      lc.parserCData = ctxt->sax->cdataBlock;
      lc.parserReference = ctxt->sax->reference;
      ctxt->sax->endElementNs = noteEndElement;
      ctxt->sax->comment = noteComment;
      ctxt->sax->processingInstruction = noteInstruction;
      ctxt->sax->cdataBlock = noteCData;
      ctxt->sax->reference = noteReference;
    }
  } else {
    // Nothing is noted: the passes after the parse look for themselves.
    lc.blankText = true;
  }
  lc.progress = s.progress;
  lc.bytes = text.size;
  ErrorCapture capture;
  // The file's location as a URI, so that relative identifiers resolve
  // against it whatever characters its path holds.
  const std::string base = url.empty() ? std::string() : fileUri(url);
  // The parser pulls the text piece by piece: a file is never held whole,
  // nor is text in memory copied; a CR alone reaches it as the LF it reads
  // it as, so that its lines are the text's.
  struct Feed {
    const Text& text;
    LoadContext& lc;
    const ErrorCapture& capture;
    LineEnds lineEnds;
    std::size_t reported = 0;
    bool unreadable = false;
    static int pull(void* self, char* buffer, int length) {
      auto& f = *static_cast<Feed*>(self);
      // A text found not well formed is read no further: the parser would
      // only look on for more faults (the first is the one told), and some
      // of its messages copy all that was read since, once a fault (a long
      // comment of many "--"). The end of the text is the one safe place
      // to stop it from here.
      if (f.capture.fatal()) return 0;
      // (Nothing answered stops the parse as an unreadable text would.)
      const std::optional<int> got = fromParser(nullptr, [&]() -> std::optional<int> {
        return f.lineEnds.pull(buffer, length, [&f](char* to, int size) { return f.read(to, size); });
      });
      return got.value_or(-1);
    }
    // The text's own bytes, as they come.
    int read(char* buffer, int length) {
      std::size_t n = 0;
      if (text.file) {
        try {
          n = text.file->read(buffer, static_cast<std::size_t>(length));
        } catch (...) {
          unreadable = true;
          return -1;
        }
      } else {
        n = std::min(static_cast<std::size_t>(length), text.memory.size() - lc.bytesRead);
        std::memcpy(buffer, text.memory.data() + lc.bytesRead, n);
      }
      lc.bytesRead += n;
      if (n == 0 || lc.bytesRead - reported >= kProgressBytes) {
        reported = lc.bytesRead;
        if (!report(lc, {lc.bytesRead, lc.bytes, 0, 0})) return -1;
      }
      return static_cast<int>(n);
    }
  } feed{text, lc, capture, LineEnds(text.utf8)};
  // Text handed over in memory is already UTF-8, whatever its declaration says.
  // The tree is freed on every way out but the one that hands it over.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> d(
      xmlCtxtReadIO(ctxt, &Feed::pull, nullptr, &feed, base.empty() ? nullptr : base.c_str(),
                    text.utf8 ? "UTF-8" : nullptr, options),
      &xmlFreeDoc);
  parser.reset();
  // A parse that ran out of memory may hand back part of the tree as if it
  // were all of it, or an error that is none of the text's.
  capture.raiseIfOutOfMemory();

  auto fail = [&](ParseError pe) {
    d.reset();
    pe.srcText = excerptAround(pe.srcText, pe.linepos);
    out.error = std::move(pe);
    return std::move(out);
  };
  if (lc.raised) std::rethrow_exception(lc.raised);
  if (lc.stopped) return fail(aborted(url));
  if (feed.unreadable) return fail(unreadable(text.path, url, rt::runtimeError(rt::err::PathFileAccess)));
  if (const auto* e = capture.tooLongText()) {
    // The parser stopped there and may hand back the tree up to it.
    ParseError pe;
    pe.errorCode = code::kNotWellFormed;
    pe.url = url;
    static_assert(XML_MAX_TEXT_LENGTH == 10000000);
    pe.reason = "A text of the document is longer than the 10,000,000 bytes a text may hold.";
    pe.line = e->line;
    pe.linepos = e->column;
    pe.srcText = text.line(e->line);
    return fail(pe);
  }

  if (loadDtd && !lc.refused.empty()) {
    ParseError pe;
    pe.errorCode = code::kDtdNotLoaded;
    pe.reason = "The document type definition or external entity '" + lc.refused + "' could not be loaded: " + lc.refusedWhy + ".";
    pe.url = url;
    return fail(pe);
  }
  if (lc.overDefaults) {
    ParseError pe;
    pe.errorCode = code::kNotWellFormed;
    pe.url = url;
    pe.reason = "The default attribute values of the document's definitions expand to more than " +
                std::to_string(lc.defaultsBound) + " characters.";
    return fail(pe);
  }
  if (!d) {
    ParseError pe;
    pe.errorCode = code::kNotWellFormed;
    pe.url = url;
    if (const auto* e = capture.first()) {
      pe.reason = e->message;
      pe.line = e->line;
      pe.linepos = e->column;
      if (!e->file.empty() && e->file != base) {
        pe.url = pathOf(e->file);  // the fault lies in a definition file
      } else {
        pe.srcText = text.line(e->line);
      }
    } else {
      pe.reason = "The document is not well formed.";
    }
    return fail(pe);
  }
  // Where the white space left out as it was read would count, the text
  // is read again with it, as a load that keeps its layout reads it (and
  // then it is taken out after the parse).
  const auto readAgainWithBlanks = [&]() -> Outcome {
    d.reset();
    Settings again = s;
    again.dropWhileRead = false;
    if (!text.file) return parse(text, url, again);
    std::optional<rt::fs::ByteReader> file;
    try {
      file.emplace(text.path);
    } catch (const rt::Error& e) {
      Outcome unread;
      unread.error = unreadable(text.path, url, e);
      return unread;
    }
    Text reread = text;
    reread.file = &*file;
    return parse(reread, url, again);
  };
  if (lc.textNode && lc.textBlank) lc.blankText = true;
  const bool entities = hasGeneralEntities(d.get());
  if (s.validate && !s.prologOnly && d->intSubset) {
    if (const auto* e = capture.undeclaredEntity()) {
      ParseError pe;
      pe.errorCode = code::kInvalid;
      pe.url = url;
      pe.reason = e->message;
      pe.line = e->line;
      pe.linepos = e->column;
      pe.srcText = text.line(e->line);
      return fail(pe);
    }
    // White space in the tree may stand alone in an element declared EMPTY,
    // which the check must not take for content.
    ParseError pe = validate(d.get(), text, url, entities || lc.undeclared || lc.blankText, lc);
    if (lc.raised) std::rethrow_exception(lc.raised);
    if (lc.stopped) return fail(aborted(url));
    // A refusal lists the children it met, white space among them.
    if (pe.errorCode != 0 && lc.blanksDropped > 0) return readAgainWithBlanks();
    if (pe.errorCode != 0) return fail(pe);
  }
  // Without general entities every node and character read comes from the
  // text (a node from at least one byte, a character's UTF-8 from at most
  // three bytes of any encoding) or from a default value counted above: a
  // document within that measure cannot pass the bound.
  const bool mayOverExpand = entities || 5 * text.size + lc.defaults > expansionBound(text.size);
  // The measure counts the white space too.
  if (mayOverExpand && lc.blanksDropped > 0) return readAgainWithBlanks();
  if (xmlNodePtr over = mayOverExpand ? overExpanded(d.get(), expansionBound(text.size)) : nullptr) {
    ParseError pe;
    pe.errorCode = code::kNotWellFormed;
    pe.url = url;
    pe.reason = "The document's entity references expand to more than " + std::to_string(expansionBound(text.size)) +
                " characters.";
    pe.line = xmlGetLineNo(over);
    if (pe.line > 0) {
      pe.srcText = text.line(pe.line);
      pe.linepos = 1;
    } else {
      pe.line = 0;
    }
    return fail(pe);
  }
  if (!s.preserveWhiteSpace && (entities || lc.blankText))
    dropWhitespace(asNode(d.get()), s.keepLayout ? &out.ghosts : nullptr);
  // Elements copied from entities are not the parser's own: no names are known.
  if (entities) out.names.reset();
  out.doc = d.release();
  return out;
}

}  // namespace

DocState::DocState() {
  initialise();
  doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!doc) throw std::bad_alloc();
}

DocState::~DocState() {
  // Orphans first: they may hold names from their document's dictionary.
  // Each stands under no parent (inserting a node takes it off the list); a
  // node found with one belongs to the tree it stands in.
  std::vector<xmlNodePtr> roots;
  for (xmlNodePtr n : orphans.nodes())
    if (!n->parent) roots.push_back(n);
  for (xmlNodePtr n : roots) xmlFreeNode(n);
  for (const Ghost& g : ghosts) xmlFreeNode(g.text);
  for (const Ghost& g : retiredGhosts) xmlFreeNode(g.text);
  for (xmlDocPtr d : retired) xmlFreeDoc(d);
  xmlFreeDoc(doc);
}

void DocState::replaceContent(xmlDocPtr fresh, Ghosts freshGhosts, std::unique_ptr<ElementNames> names) {
  retired.push_back(doc);
  retiredGhosts.insert(retiredGhosts.end(), ghosts.begin(), ghosts.end());
  doc = fresh;
  ghosts = std::move(freshGhosts);
  namesInDictionary = names && fresh->dict;
  elementNames = names ? std::move(*names) : ElementNames();
  treeEdited = false;
  sourceBytes = 0;
}

namespace {

// The white space a load set aside goes back where it stood for the time of
// a dump, wherever its neighbours are still in place: only between the very
// neighbours it had, so it can never join text that an edit put there.
class GhostsInPlace {
 public:
  GhostsInPlace(DocState& state, xmlDocPtr d) {
    if (d != state.doc) return;
    relinked_.reserve(state.ghosts.size());
    for (const Ghost& g : state.ghosts) {
      if (g.anchor) {
        if (g.anchor->parent != g.parent || g.anchor->prev != g.before) continue;
        xmlNodePtr a = g.anchor;
        g.text->parent = g.parent;
        g.text->next = a;
        g.text->prev = a->prev;
        if (a->prev)
          a->prev->next = g.text;
        else
          g.parent->children = g.text;
        a->prev = g.text;
      } else {
        bool attached = g.parent->type == XML_DOCUMENT_NODE || g.parent->parent;
        if (!attached || g.parent->last != g.before) continue;
        g.text->parent = g.parent;
        g.text->next = nullptr;
        g.text->prev = g.parent->last;
        if (g.parent->last)
          g.parent->last->next = g.text;
        else
          g.parent->children = g.text;
        g.parent->last = g.text;
      }
      relinked_.push_back(g.text);
    }
  }
  ~GhostsInPlace() {
    for (auto it = relinked_.rbegin(); it != relinked_.rend(); ++it) xmlUnlinkNode(*it);
  }
  GhostsInPlace(const GhostsInPlace&) = delete;
  GhostsInPlace& operator=(const GhostsInPlace&) = delete;

 private:
  std::vector<xmlNodePtr> relinked_;
};

// Every document is written as XML 1.0, standalone "no", in UTF-8.
void setDeclaration(xmlDocPtr d) {
  if (!d->version || xmlStrcmp(d->version, reinterpret_cast<const xmlChar*>("1.0")) != 0) {
    xmlFree(const_cast<xmlChar*>(d->version));
    d->version = xmlStrdup(reinterpret_cast<const xmlChar*>("1.0"));
  }
  d->standalone = 0;
}

// The text of the five entities every parser knows; null for other names.
const char* predefinedText(const xmlChar* name) {
  static constexpr std::pair<const char*, const char*> kPredefined[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"apos", "'"}, {"quot", "\""}};
  for (const auto& [n, text] : kPredefined)
    if (xmlStrEqual(name, reinterpret_cast<const xmlChar*>(n))) return text;
  return nullptr;
}

// A text node that libxml2 writes without escaping (it names such nodes so).
bool unescaped(xmlNodePtr text) { return xmlStrEqual(text->name, reinterpret_cast<const xmlChar*>("textnoenc")); }

bool hasColon(const xmlChar* name) { return name && xmlStrchr(name, ':') != nullptr; }

// Whether an element's name and attributes are written as a load of the text
// would hold them: no namespaces but the "xml" prefix (a load would turn an
// "xmlns" attribute into a declaration and write it first), attribute values
// of plain text.
bool plainElement(xmlNodePtr el) {
  if (el->ns || el->nsDef || hasColon(el->name)) return false;
  for (xmlAttrPtr a = el->properties; a; a = a->next) {
    if (a->ns) {
      if (!a->ns->prefix || !xmlStrEqual(a->ns->prefix, reinterpret_cast<const xmlChar*>("xml")) ||
          !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE))
        return false;
    } else if (hasColon(a->name) || xmlStrEqual(a->name, reinterpret_cast<const xmlChar*>("xmlns"))) {
      return false;
    }
    for (xmlNodePtr c = a->children; c; c = c->next)
      if (c->type != XML_TEXT_NODE || unescaped(c)) return false;
  }
  return true;
}

// Whether a comment is written as one a load reads back: a "--" in it, or a
// "-" at its end, would end it early (the line ends in it come back as a
// parser makes them, which the writer of the broken text does too).
bool commentReloads(xmlNodePtr comment) {
  const auto* text = reinterpret_cast<const char*>(comment->content);
  const std::string_view content = text ? text : "";
  return content.find("--") == std::string_view::npos && !content.ends_with('-');
}

// Whether the tree under `root` (the root included) comes back the same from
// a load of its text; the references to predefined entities, which a load
// turns into text, go to `references`.
bool reloadsAsIs(xmlNodePtr root, std::vector<xmlNodePtr>& references) {
  xmlNodePtr n = root;
  while (n) {
    switch (n->type) {
      case XML_ELEMENT_NODE:
        if (!plainElement(n)) return false;
        break;
      case XML_TEXT_NODE:
        if (unescaped(n)) return false;
        break;
      case XML_ENTITY_REF_NODE:
        if (!predefinedText(n->name)) return false;
        references.push_back(n);
        break;
      case XML_COMMENT_NODE:
        if (!commentReloads(n)) return false;
        break;
      default:
        return false;
    }
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n != root && !n->next) n = n->parent;
    if (n == root) break;
    n = n->next;
  }
  return true;
}

// For the time of a dump, each reference to a predefined entity stands
// aside for a text node of its character: a load of the text would read the
// reference as that character and write it as text.
class ReferencesAsText {
 public:
  ReferencesAsText(xmlDocPtr d, const std::vector<xmlNodePtr>& references) {
    swapped_.reserve(references.size());
    for (xmlNodePtr r : references) {
      xmlNodePtr t = xmlNewDocText(d, reinterpret_cast<const xmlChar*>(predefinedText(r->name)));
      if (!t) throw std::bad_alloc();
      xmlReplaceNode(r, t);
      swapped_.emplace_back(r, t);
    }
  }
  ~ReferencesAsText() {
    for (auto it = swapped_.rbegin(); it != swapped_.rend(); ++it) {
      xmlReplaceNode(it->second, it->first);
      xmlFreeNode(it->second);
    }
  }
  ReferencesAsText(const ReferencesAsText&) = delete;
  ReferencesAsText& operator=(const ReferencesAsText&) = delete;

 private:
  std::vector<std::pair<xmlNodePtr, xmlNodePtr>> swapped_;
};

// Receives the written text and puts a line feed between every ">" and "<"
// that meet; line ends become what a parser makes of them (CR LF and CR:
// LF). Together these are what breaking the text with CR LF and loading it
// again would give.
struct BreakingSink {
  std::string out;
  char previous = 0;
  bool failed = false;

  static int write(void* self, const char* buffer, int length) {
    auto& s = *static_cast<BreakingSink*>(self);
    try {
      if (length > 0 && s.previous != '\r' && !std::memchr(buffer, '\r', static_cast<std::size_t>(length))) {
        // Without a carriage return (the usual piece) only the tags that
        // meet need looking at: each "<" is found at once.
        const char* from = buffer;
        const char* end = buffer + length;
        for (const char* at = from;
             (at = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)))); ++at) {
          if ((at == buffer ? s.previous : at[-1]) != '>') continue;
          s.out.append(from, at);
          s.out += '\n';
          from = at;
        }
        s.out.append(from, end);
        s.previous = end[-1];
        return length;
      }
      int from = 0;
      for (int i = 0; i < length; ++i) {
        const char c = buffer[i];
        if (c == '<' && s.previous == '>') {
          s.out.append(buffer + from, static_cast<std::size_t>(i - from));
          s.out += '\n';
          from = i;
        } else if (c == '\r') {
          s.out.append(buffer + from, static_cast<std::size_t>(i - from));
          s.out += '\n';
          from = i + 1;
        } else if (c == '\n' && s.previous == '\r') {
          s.out.append(buffer + from, static_cast<std::size_t>(i - from));
          from = i + 1;
        }
        s.previous = c;
      }
      s.out.append(buffer + from, static_cast<std::size_t>(length - from));
    } catch (...) {
      s.failed = true;
      return -1;
    }
    return length;
  }
};

}  // namespace

std::string serialiseDocument(DocState& state, xmlDocPtr d) {
  GhostsInPlace ghosts(state, d);
  setDeclaration(d);
  // The writer hands its text over piece by piece into one string made the
  // size of the text the document was read from: no buffer of the whole text
  // is grown, copied and copied again.
  struct Sink {
    std::string out;
    bool failed = false;
    static int write(void* self, const char* buffer, int length) {
      auto& s = *static_cast<Sink*>(self);
      try {
        s.out.append(buffer, static_cast<std::size_t>(length));
      } catch (...) {
        s.failed = true;
        return -1;
      }
      return length;
    }
  } sink;
  if (d == state.doc) sink.out.reserve(state.sourceBytes + 256);
  xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8");
  xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(&Sink::write, nullptr, &sink, utf8);
  if (!buffer) throw std::bad_alloc();
  const int written = xmlSaveFormatFileTo(buffer, d, "UTF-8", 0);  // closes the buffer
  if (sink.failed || written < 0) throw std::bad_alloc();
  return std::move(sink.out);
}

std::optional<std::string> serialiseBrokenAtTags(DocState& state) {
  xmlDocPtr d = state.doc;
  std::vector<xmlNodePtr> references;
  int elements = 0;
  for (xmlNodePtr c = d->children; c; c = c->next) {
    if (c->type == XML_DTD_NODE && !c->children) continue;
    if (c->type != XML_ELEMENT_NODE || ++elements > 1 || !reloadsAsIs(c, references)) return std::nullopt;
  }
  if (elements != 1) return std::nullopt;

  GhostsInPlace ghosts(state, d);
  ReferencesAsText asText(d, references);
  setDeclaration(d);
  // The writer is set up as the one of `serialiseDocument`, so that the two
  // texts differ only by the breaks.
  xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8");
  BreakingSink sink;
  xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(&BreakingSink::write, nullptr, &sink, utf8);
  if (!buffer) throw std::bad_alloc();
  const int written = xmlSaveFormatFileTo(buffer, d, "UTF-8", 0);  // closes the buffer
  if (sink.failed || written < 0) throw std::bad_alloc();
  return std::move(sink.out);
}

}  // namespace detail

using detail::Access;

Document::Document(std::shared_ptr<detail::DocState> s) : Node(s, s.get()) {}

void setCreationFailure(std::int32_t number) { detail::creationFailure() = number; }

Document Document::create() {
  if (std::int32_t n = detail::creationFailure()) rt::raiseRuntime(n);
  return Document(std::make_shared<detail::DocState>());
}

void Document::setProperty(std::string_view name, std::string_view value) {
  if (name == "SelectionLanguage" && value == "XPath") return;
  rt::raiseRuntime(rt::err::InvalidCall, "property " + std::string(name) + " = " + std::string(value));
}

namespace detail {
namespace {

// A parse's outcome made the document's content, or its error kept.
bool settle(DocState& state, Outcome o, std::size_t textBytes) {
  if (!o.doc) {
    state.parseError = o.error;
    return false;
  }
  state.replaceContent(o.doc, std::move(o.ghosts), std::move(o.names));
  state.sourceBytes = textBytes;
  state.parseError = ParseError();
  return true;
}

// Reads the file at `path` as the parser asks for it (a file whose size is
// not known beforehand, such as a pipe, is read whole first); `url` names
// it in errors and is the base of its relative identifiers (none when
// empty).
bool loadFile(DocState& state, const std::string& path, const std::string& url, const Settings& s) {
  std::optional<rt::fs::ByteReader> reader;
  std::string whole;
  Text text;
  text.path = path;
  try {
    reader.emplace(path);
    if (reader->size()) {
      text.file = &*reader;
      text.size = *reader->size();
    } else {
      char buffer[65536];
      while (const std::size_t n = reader->read(buffer, sizeof buffer)) whole.append(buffer, n);
      text.memory = whole;
      text.size = whole.size();
    }
  } catch (const rt::Error& e) {
    state.parseError = unreadable(path, url, e);
    return false;
  }
  return settle(state, parse(text, url, s), text.size);
}

}  // namespace
}  // namespace detail

bool Document::load(const std::string& path) {
  return detail::loadFile(
      *doc_, path, path,
      {validateOnParse, resolveExternals, preserveWhiteSpace, false, keepLayout, true, nullptr, &onProgress});
}

bool Document::loadXML(std::string_view text) {
  detail::Text t;
  t.memory = text;
  t.size = text.size();
  t.utf8 = true;
  return detail::settle(*doc_,
                        detail::parse(t, "",
                                      {validateOnParse, resolveExternals, preserveWhiteSpace, false, keepLayout, true,
                                       nullptr, &onProgress}),
                        text.size());
}

bool Document::loadXMLOfFile(const std::string& path, std::string_view publicId, std::string_view systemId) {
  const detail::Identifiers instead{std::string(publicId), std::string(systemId)};
  return detail::loadFile(
      *doc_, path, "",
      {validateOnParse, resolveExternals, preserveWhiteSpace, false, keepLayout, true, &instead, &onProgress});
}

bool Document::loadProlog(const std::string& path) {
  return detail::loadFile(*doc_, path, path,
                          {false, false, preserveWhiteSpace, true, keepLayout, true, nullptr, nullptr});
}

const ParseError& Document::parseError() const { return doc_->parseError; }

void Document::save(const std::string& path) const {
  rt::fs::WriteAllBytes(path, detail::serialiseDocument(*doc_, doc_->doc));
}

std::optional<std::string> Document::xmlBrokenAtTags() const { return detail::serialiseBrokenAtTags(*doc_); }

Node Document::documentElement() const { return Access::wrap(doc_, xmlDocGetRootElement(doc_->doc)); }

Node Document::doctype() const { return Access::wrap(doc_, reinterpret_cast<xmlNodePtr>(doc_->doc->intSubset)); }

namespace {

const xmlChar* xc(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

}  // namespace

Node Document::createElement(std::string_view name) {
  std::string n(name);
  if (xmlValidateName(xc(n), 0) != 0) rt::raiseRuntime(rt::err::InvalidCall, "invalid element name '" + n + "'");
  xmlNodePtr p = xmlNewDocNode(doc_->doc, nullptr, xc(n), nullptr);
  if (!p) throw std::bad_alloc();
  if (doc_->namesInDictionary) doc_->elementNames.add(p->name);  // counted, though not in the tree yet
  doc_->adopt(p);
  return Access::wrap(doc_, p);
}

Node Document::createTextNode(std::string_view text) {
  requireXmlText(text);
  xmlNodePtr p = xmlNewDocTextLen(doc_->doc, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
  if (!p) throw std::bad_alloc();
  doc_->adopt(p);
  return Access::wrap(doc_, p);
}

Node Document::createComment(std::string_view text) {
  requireXmlText(text);
  std::string t(text);
  xmlNodePtr p = xmlNewDocComment(doc_->doc, xc(t));
  if (!p) throw std::bad_alloc();
  doc_->adopt(p);
  return Access::wrap(doc_, p);
}

Node Document::createEntityReference(std::string_view name) {
  std::string n(name);
  if (xmlValidateName(xc(n), 0) != 0) rt::raiseRuntime(rt::err::InvalidCall, "invalid entity name '" + n + "'");
  xmlNodePtr p = xmlNewReference(doc_->doc, xc(n));
  if (!p) throw std::bad_alloc();
  doc_->adopt(p);
  return Access::wrap(doc_, p);
}

Node Document::createProcessingInstruction(std::string_view target, std::string_view data) {
  requireXmlText(data);
  std::string t(target), d(data);
  if (xmlValidateName(xc(t), 0) != 0) rt::raiseRuntime(rt::err::InvalidCall, "invalid target '" + t + "'");
  xmlNodePtr p = xmlNewDocPI(doc_->doc, xc(t), xc(d));
  if (!p) throw std::bad_alloc();
  doc_->adopt(p);
  return Access::wrap(doc_, p);
}

namespace {

// Frees what a transformation allocates, whatever way it ends.
struct TransformResources {
  xmlDocPtr styleDoc = nullptr;  // owned until the stylesheet takes it
  xsltStylesheetPtr style = nullptr;
  xmlDocPtr source = nullptr;
  xsltTransformContextPtr ctxt = nullptr;
  xmlDocPtr result = nullptr;
  ~TransformResources() {
    if (result) xmlFreeDoc(result);
    if (ctxt) xsltFreeTransformContext(ctxt);
    if (source) xmlFreeDoc(source);
    if (style) xsltFreeStylesheet(style);
    if (styleDoc) xmlFreeDoc(styleDoc);
  }
};

[[noreturn]] void transformFailed(const std::string& why) {
  rt::raise(code::kTransformFailed, std::string(rt::kRuntimeSource), "The transformation failed: " + why);
}

std::string describe(const detail::ErrorCapture& c, const char* fallback) {
  if (c.first()) return c.first()->message;
  std::string g = c.generic();
  while (!g.empty() && (g.back() == '\n' || g.back() == '\r')) g.pop_back();
  return g.empty() ? fallback : g;
}

}  // namespace

void Document::transformNodeToObject(const Node& source, Document& result) const {
  xmlNodePtr src = Access::node(source);
  detail::ErrorCapture capture;
  struct XsltErrors {
    void* ctx;
    xmlGenericErrorFunc fn;
    explicit XsltErrors(void* c) : ctx(xsltGenericErrorContext), fn(xsltGenericError) {
      xsltSetGenericErrorFunc(c, &detail::ErrorCapture::genericChannel);
    }
    ~XsltErrors() { xsltSetGenericErrorFunc(ctx, fn); }
  } xsltErrors(&capture);

  TransformResources r;
  // The stylesheet and the source are copies: libxslt takes the stylesheet's
  // tree as its own and may strip white space from the source in place.
  r.styleDoc = xmlCopyDoc(doc_->doc, 1);
  if (!r.styleDoc) throw std::bad_alloc();
  r.style = xsltParseStylesheetDoc(r.styleDoc);
  capture.raiseIfOutOfMemory();
  if (!r.style) transformFailed(describe(capture, "the stylesheet is not valid"));
  r.styleDoc = nullptr;

  if (src->type == XML_DOCUMENT_NODE) {
    r.source = xmlCopyDoc(reinterpret_cast<xmlDocPtr>(src), 1);
  } else {
    r.source = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (r.source) {
      xmlNodePtr copy = xmlDocCopyNode(src, r.source, 1);
      if (copy) xmlAddChild(reinterpret_cast<xmlNodePtr>(r.source), copy);
    }
  }
  if (!r.source) throw std::bad_alloc();

  r.ctxt = xsltNewTransformContext(r.style, r.source);
  if (!r.ctxt) throw std::bad_alloc();
  xsltSetCtxtSecurityPrefs(detail::securityPrefs(), r.ctxt);
  xsltSetTransformErrorFunc(r.ctxt, &capture, &detail::ErrorCapture::genericChannel);
  detail::LoadContext lc;
  lc.hasBase = true;
  struct Scope {
    detail::LoadContext* saved;
    explicit Scope(detail::LoadContext* now) : saved(detail::currentLoad()) { detail::currentLoad() = now; }
    ~Scope() { detail::currentLoad() = saved; }
  } scope(&lc);
  r.result = xsltApplyStylesheetUser(r.style, r.source, nullptr, nullptr, nullptr, r.ctxt);
  capture.raiseIfOutOfMemory();
  if (lc.raised) std::rethrow_exception(lc.raised);
  if (!r.result || r.ctxt->state != XSLT_STATE_OK) transformFailed(describe(capture, "the stylesheet stopped"));

  // The result must be a document: exactly one element at the top, no text.
  int elements = 0;
  bool strayText = false;
  for (xmlNodePtr c = r.result->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) ++elements;
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      for (const xmlChar* p = c->content; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') strayText = true;
    }
  }
  auto& target = Access::state(result);
  if (elements != 1 || strayText) {
    ParseError pe;
    pe.errorCode = code::kNotWellFormed;
    pe.reason = elements == 0 ? "The transformation result has no document element."
                              : "The transformation result is not a well-formed document.";
    target->parseError = pe;
    return;
  }
  detail::Ghosts ghosts;
  if (!result.preserveWhiteSpace) detail::dropWhitespace(reinterpret_cast<xmlNodePtr>(r.result), &ghosts);
  // Top-level text between the nodes cannot stay in a document.
  for (xmlNodePtr c = r.result->children; c;) {
    xmlNodePtr next = c->next;
    if (c->type == XML_TEXT_NODE) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = next;
  }
  target->replaceContent(r.result, std::move(ghosts));
  r.result = nullptr;
  target->parseError = ParseError();
}

}  // namespace dom
