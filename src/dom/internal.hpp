#pragma once
// Shared pieces of the DOM stand-in's implementation (not for callers).
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "dom/dom.hpp"

namespace dom::detail {

// What a document handle and every node handle of it share. libxml2 nodes that
// a handle may still point at stay alive here until the last handle is gone:
// nodes that stand under no parent because they were taken out of the tree or
// created and not inserted (`orphans`), and whole trees that a later load
// replaced (`retired`). A node leaves `orphans` when it is inserted under a
// parent, which from then on frees it with itself, and comes back when it is
// taken out again; so the set holds only the roots of detached subtrees and
// stays small however large a document is built.
// White space that a load took out of the tree, kept aside so that the
// document's text still shows it: `text` stood under `parent` between
// `before` and `anchor` (null: at the start, at the end).
struct Ghost {
  xmlNodePtr text;
  xmlNodePtr parent;
  xmlNodePtr before;
  xmlNodePtr anchor;
};
using Ghosts = std::vector<Ghost>;

// The roots of detached subtrees that a document state owns. Each listed
// node keeps its place in the list (1-based) in its `_private` field, so that
// adding or taking out a node costs the same whatever the document's size and
// touches no memory but the node and the list's end. A node whose field does
// not name its own place is not listed, whatever the field holds.
class Orphans {
 public:
  bool contains(xmlNodePtr n) const {
    const auto at = reinterpret_cast<std::uintptr_t>(n->_private);
    return at != 0 && at <= nodes_.size() && nodes_[at - 1] == n;
  }
  void add(xmlNodePtr n) {
    if (contains(n)) return;
    nodes_.push_back(n);
    n->_private = reinterpret_cast<void*>(static_cast<std::uintptr_t>(nodes_.size()));
  }
  void remove(xmlNodePtr n) {
    if (!contains(n)) return;
    const auto at = reinterpret_cast<std::uintptr_t>(n->_private);
    xmlNodePtr last = nodes_.back();
    nodes_[at - 1] = last;
    last->_private = reinterpret_cast<void*>(at);
    nodes_.pop_back();
    n->_private = nullptr;
  }
  const std::vector<xmlNodePtr>& nodes() const { return nodes_; }

 private:
  std::vector<xmlNodePtr> nodes_;
};

// The names that the elements of a parsed tree carry, as the addresses of
// their entries in the document's dictionary (the parser names every element
// from there, and so does the service for the elements it makes or copies),
// with the number of elements the parse made of each. A name the tree's
// elements do not carry needs no walk to be looked for, and a walk of the
// whole tree that has found all elements of a name can stop.
class ElementNames {
 public:
  void add(const xmlChar* name) { ++slot(name).count; }
  bool contains(const xmlChar* name) const { return find(name) != nullptr; }
  std::size_t count(const xmlChar* name) const {
    const Entry* e = find(name);
    return e ? e->count : 0;
  }

 private:
  // Open addressing over the addresses: the parser adds one name per
  // element, so a look-up must cost little more than a hash.
  struct Entry {
    const xmlChar* name = nullptr;
    std::size_t count = 0;
  };
  static std::size_t hash(const xmlChar* name) {
    auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name));
    v ^= v >> 17;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(v >> 29);
  }
  Entry& slot(const xmlChar* name) {
    if (2 * (used_ + 1) > table_.size()) grow();
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash(name) & mask;; i = (i + 1) & mask) {
      Entry& e = table_[i];
      if (e.name == name) return e;
      if (!e.name) {
        e.name = name;
        ++used_;
        return e;
      }
    }
  }
  const Entry* find(const xmlChar* name) const {
    if (table_.empty()) return nullptr;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash(name) & mask;; i = (i + 1) & mask) {
      const Entry& e = table_[i];
      if (e.name == name) return &e;
      if (!e.name) return nullptr;
    }
  }
  void grow() {
    std::vector<Entry> old = std::move(table_);
    table_.assign(old.empty() ? 64 : 2 * old.size(), Entry{});
    used_ = 0;
    for (const Entry& e : old)
      if (e.name) slot(e.name).count = e.count;
  }
  std::vector<Entry> table_;
  std::size_t used_ = 0;
};

struct DocState {
  xmlDocPtr doc = nullptr;
  Ghosts ghosts;  // of `doc`; those of retired trees are only kept to be freed
  std::vector<Ghost> retiredGhosts;
  std::vector<xmlDocPtr> retired;
  Orphans orphans;
  ParseError parseError;
  // Every element name of `doc` is an entry of its dictionary, and
  // `elementNames` holds those its elements carry (a parsed tree); its
  // counts are those of the tree while `treeEdited` is false.
  bool namesInDictionary = false;
  ElementNames elementNames;
  bool treeEdited = false;
  std::size_t sourceBytes = 0;  // of the text `doc` was read from (0: not read)

  DocState();
  ~DocState();
  DocState(const DocState&) = delete;
  DocState& operator=(const DocState&) = delete;

  // Makes `fresh` the document's content; the former tree stays alive.
  // `names`: the tree is the parser's, its element names all from its
  // dictionary, these among them.
  void replaceContent(xmlDocPtr fresh, Ghosts freshGhosts = {}, std::unique_ptr<ElementNames> names = nullptr);
  // `node` now stands under no parent: the state frees it.
  void adopt(xmlNodePtr node) { orphans.add(node); }
  // `node` now has a parent, which frees it.
  void release(xmlNodePtr node) { orphans.remove(node); }
};

struct ListState {
  std::shared_ptr<DocState> doc;
  std::vector<xmlNodePtr> nodes;
  long cursor = 0;
};

// Process-wide set-up of libxml2 and libxslt (entity loader, no network,
// security preferences); idempotent.
void initialise();

// The security preferences every transformation runs under: no network, no
// file or folder written, files read only from the DTD folder.
xsltSecurityPrefsPtr securityPrefs();

// Whether `path` (absolute or relative to the working folder) names a file
// inside the DTD folder; answers the canonical path in `resolved`.
bool insideDtdFolder(const std::string& path, std::string& resolved);

// Serialisation shared by xml() and save(). The whole current document is
// written with the white space its load set aside, back in its places.
std::string serialiseDocument(DocState& state, xmlDocPtr doc);
std::string serialiseNode(DocState& state, xmlNodePtr node);
// The document's text with a line feed between adjacent tags, or nothing
// when a load of that text might not give the same tree back.
std::optional<std::string> serialiseBrokenAtTags(DocState& state);

// Takes every whitespace-only text node below `node` out of the tree; they go
// to `keep` when given, else they are freed.
void dropWhitespace(xmlNodePtr node, Ghosts* keep);

// A file path as a file URI with its blanks and other bytes escaped, so that
// libxml2 can resolve relative identifiers against it; and back (a text that
// is no file URI comes back as it is).
std::string fileUri(const std::string& path);
std::string pathOf(const std::string& uri);

// Resolves a system identifier the way the loader understands it (paths may
// hold blanks and other characters that are no URI's) and loads it through
// the loader; set as the parser's entity resolver.
xmlParserInputPtr resolveEntity(void* parserContext, const xmlChar* publicId, const xmlChar* systemId);
// The parser's entity declaration, giving a location to external entities
// whose identifier libxml2 could not make one of.
void entityDecl(void* parserContext, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                xmlChar* content);

// Entity references kept in a loaded tree (expansion.cpp). A read of a loaded
// document visits at most `expansionBound(size of its text)` nodes and bytes:
// a load over it is refused (`overExpanded` answers the node where the bound
// was crossed, null within it). Reads gather text in one pass, expanding
// references, without libxml2's copy of the text at every reference.
inline constexpr std::size_t kExpansionFactor = 8;
inline constexpr std::size_t kExpansionAllowance = 64 * 1024;
std::size_t expansionBound(std::size_t documentBytes);
xmlNodePtr overExpanded(xmlDocPtr doc, std::size_t bound);
// The text of a node list as a read gives it: text and CDATA, the content of
// elements and of referenced entities; comments and instructions left out.
void appendContent(xmlNodePtr first, std::string& out);
// The text of one entity reference: what its entity's content reads as, or,
// for a predefined entity (amp, apos, gt, lt, quot), which has no content
// nodes, the character it stands for.
void appendEntityContent(xmlNodePtr ref, std::string& out);
std::string contentOf(xmlNodePtr first);

class Vocabulary;

// Per-load context seen by the external entity loader.
struct LoadContext {
  bool hasBase = false;          // the document came from a file
  std::string refused;           // first resource that could not be loaded
  std::string refusedWhy;
  // Default attribute values that the definitions add to elements, counted
  // as they are added: a document's own definitions could otherwise make
  // every element of a small text carry a long value.
  std::size_t defaultsBound = 0;
  std::size_t defaults = 0;
  bool overDefaults = false;
  startElementNsSAX2Func addElement = nullptr;  // the next element start (the parser's own, or `noteElement`)
  // What the parse met, so that the passes after it can be left out where
  // they would find nothing (document.cpp): text of white space only, and
  // an element, attribute or namespace declaration that the definitions do
  // not declare (or one whose name the check cannot tell apart).
  Vocabulary* vocabulary = nullptr;  // checked while parsing when set
  ElementNames* elementNames = nullptr;  // the names of the elements parsed
  bool undeclared = false;
  bool blankText = false;
  xmlNodePtr textNode = nullptr;  // the text node the last piece of text went into
  bool textBlank = false;         // ... and whether it is white space only so far
  startElementNsSAX2Func parserStartElement = nullptr;
  charactersSAXFunc parserCharacters = nullptr;
  // White space is left out as it is read (`keepLayout` false): wanted,
  // and possible once the definitions are read (`dropBlanks`); what is held
  // back until it is known to be a text node of its own, and how many nodes
  // and bytes were left out.
  bool blanksDroppedWhileRead = false;
  bool dropBlanks = false;
  std::string blanks;
  std::size_t blanksDropped = 0;
  endElementNsSAX2Func parserEndElement = nullptr;
  commentSAXFunc parserComment = nullptr;
  processingInstructionSAXFunc parserInstruction = nullptr;
  cdataBlockSAXFunc parserCData = nullptr;
  referenceSAXFunc parserReference = nullptr;
  // The load reads only up to the root's start tag (`loadProlog`).
  bool stopAtRoot = false;
  // The DOCTYPE's external identifiers read in place of the text's own
  // (`loadXMLOfFile`), and the parser's own handlers that take them.
  const std::string* publicInstead = nullptr;
  const std::string* systemInstead = nullptr;
  // (`xml()` writes no reference to an external parameter entity from the
  // internal subset: such an entity is not read.)
  startDocumentSAXFunc parserStartDocument = nullptr;
  internalSubsetSAXFunc parserInternalSubset = nullptr;
  externalSubsetSAXFunc parserExternalSubset = nullptr;
  // The listener of `onProgress`, and how far the load has come.
  const std::function<bool(const LoadProgress&)>* progress = nullptr;
  std::uint64_t bytesRead = 0;
  std::uint64_t bytes = 0;
  std::uint64_t elements = 0;  // started by the parse
  bool stopped = false;        // the listener stopped the load (or raised)
  // What the listener or a callback of the parse raised (running out of
  // memory), raised again by the load once the parser is gone.
  std::exception_ptr raised;
};
// The parser's element start, counting the default attribute values it adds
// and stopping the parser once they pass `defaultsBound`.
void countDefaults(void* parserContext, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                   int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                   const xmlChar** attributes);
LoadContext*& currentLoad();

// Runs the work of a callback of the parser: nothing may be thrown through
// libxml2, so what the work raises is kept for the current load to raise
// once the parser is gone, the parse stops (`parserContext`, when there is
// one) and the callback answers nothing.
template <class F>
auto fromParser(void* parserContext, F&& work) noexcept -> decltype(work()) {
  try {
    return work();
  } catch (...) {
    if (LoadContext* lc = currentLoad(); lc && !lc->raised) lc->raised = std::current_exception();
    if (parserContext) xmlStopParser(static_cast<xmlParserCtxtPtr>(parserContext));
    if constexpr (!std::is_void_v<decltype(work())>) return {};
  }
}

}  // namespace dom::detail

namespace dom::detail {

// The one door from the implementation into the handles' private parts.
struct Access {
  // The libxml2 node of a handle; runtime error 91 for the null node.
  static xmlNodePtr node(const Node& n);
  static const std::shared_ptr<DocState>& state(const Node& n) { return n.doc_; }
  static Node wrap(const std::shared_ptr<DocState>& s, xmlNodePtr p);
  static NodeList list(std::shared_ptr<DocState> s, std::vector<xmlNodePtr> nodes);
  static Document document(const std::shared_ptr<DocState>& s) { return Document(s); }
};

// Line ends as an XML reader counts them. libxml2 counts a line at each LF
// alone, so to it a file whose lines end in CR alone is one line, and its
// messages would name line 1 and quote the file's start. The parser reads
// such a CR as an LF anyway (XML's rule for line ends), so the text is
// handed to it with that done, and its lines and columns are the file's.
// `pull` fills `buffer` through `read` (up to n bytes; 0 at the end, below
// 0 to stop the load) and answers as `read` does; a CR at the end of what
// has been read waits for what follows it.
class LineEnds {
 public:
  // `utf8`: the text is UTF-8 whatever its first bytes say.
  explicit LineEnds(bool utf8) : width_(utf8 ? 1 : 0) {}
  int pull(char* buffer, int length, const std::function<int(char*, int)>& read);

 private:
  void decide(const unsigned char* bytes, std::size_t n);
  int width_ = 0;  // bytes of a unit of text; 0 not yet known; -1 left alone
  bool bigEndian_ = false;
  bool ended_ = false;
  std::string held_;
};

// Runs a libxml2 call with its error messages collected instead of printed;
// `first` answers the first error (level error or fatal) seen.
//
// libxml2 tells that it ran out of memory as an error like any other and
// may go on, so that a parse ends with part of the tree as if it were the
// whole, and a check or a search with a wrong answer: `outOfMemory` says
// whether it did while the capture was in force (or the capture itself
// could not keep a message), and then what the call made is not to be
// trusted: `raiseIfOutOfMemory` raises std::bad_alloc, which reaches the
// user as "Out of memory". The callbacks never raise through libxml2.
class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  struct Entry {
    int domain = 0;
    int code = 0;
    int level = 0;
    std::string message;
    std::string file;
    long line = 0;
    long column = 0;
    xmlNodePtr node = nullptr;
  };
  const Entry* first() const { return have_ ? &first_ : nullptr; }
  // Whether a fatal error arrived: the text is not well formed.
  bool fatal() const { return (have_ && first_.level == XML_ERR_FATAL) || haveTooLong_; }
  // A text longer than libxml2 lets one text node grow (10,000,000 bytes),
  // which it tells as a want of memory, though it is none.
  const Entry* tooLongText() const { return haveTooLong_ ? &tooLong_ : nullptr; }
  // The first reference to an entity that no declaration names (a warning
  // for libxml2, a validity error for a validating load).
  const Entry* undeclaredEntity() const { return haveUndeclared_ ? &undeclared_ : nullptr; }
  // Messages that arrived through the generic (printf-style) channels.
  const std::string& generic() const { return generic_; }
  bool outOfMemory() const { return outOfMemory_; }
  void raiseIfOutOfMemory() const;

  static void structured(void* self, xmlErrorPtr error);
  static void genericChannel(void* self, const char* fmt, ...);

 private:
  bool have_ = false;
  Entry first_;
  bool haveUndeclared_ = false;
  Entry undeclared_;
  bool haveTooLong_ = false;
  Entry tooLong_;
  std::string generic_;
  bool outOfMemory_ = false;
  xmlStructuredErrorFunc savedStructured_;
  void* savedStructuredCtx_;
  xmlGenericErrorFunc savedGeneric_;
  void* savedGenericCtx_;
};

}  // namespace dom::detail
