#pragma once
// The XML DOM service: documents, nodes and node lists with XPath 1.0
// selection, DTD validation, XSLT 1.0 transformation and saving.
//
// Handles: `Document`, `Node` and `NodeList` are cheap handles that share the
// document they belong to (reference counted), so a document lives as long as
// any handle to it or to one of its nodes. A default-constructed `Node` is the
// null node (what a failed selection or a missing sibling gives); test it with
// `if (node)`.
//
// Texts are UTF-8. Whitespace: with `preserveWhiteSpace` false (the setting
// every caller uses) a load drops every text node that holds only whitespace,
// so that stepping from a node to `nextSibling` meets elements and comments
// only. The dropped white space is kept aside and put back between the same
// two neighbours, if nothing changed there, when the whole document is
// written (`xml()` of the document, `save`), so a document keeps the layout
// it was read with (line breaks between tags survive a reload, error lines
// match the text).
//
// Tree edits never free a node a handle may point at: removed nodes, nodes
// created and never inserted and trees replaced by a later load live until
// the document state dies with its last handle. Adjacent text nodes are never
// merged.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dom {

enum class NodeType : int {
  Element = 1,
  Attribute = 2,
  Text = 3,
  CData = 4,
  EntityReference = 5,
  Entity = 6,
  ProcessingInstruction = 7,
  Comment = 8,
  Document = 9,
  DocumentType = 10,
  DocumentFragment = 11,
  Notation = 12,
};

namespace detail {
struct DocState;
struct ListState;
struct Access;
}  // namespace detail

class Document;
class NodeList;

class Node {
 public:
  Node() = default;
  explicit operator bool() const { return raw_ != nullptr; }
  bool operator==(const Node& other) const { return raw_ == other.raw_; }

  NodeType nodeType() const;
  // Element and attribute names with their prefix ("xml:lang"); "#text",
  // "#comment", "#document" for the others, as the DOM names them.
  std::string nodeName() const;
  // Whether this is an element whose nodeName is `name`; compares in place,
  // without building the name.
  bool isElement(std::string_view name) const;
  // The name without a namespace prefix.
  std::string baseName() const;
  // The element's name (empty for other nodes).
  std::string tagName() const;

  // All descendant text in document order, entity references expanded, not
  // trimmed. Setting it replaces the children by one text node (on an
  // element) or the node's value (text, comment, attribute).
  std::string text() const;
  void setText(std::string_view value);
  // The node's own value: text of a text or comment node, value of an
  // attribute; empty for elements.
  std::string nodeValue() const;

  // The node serialised as XML text (the document's form for a document).
  std::string xml() const;

  Node parentNode() const;
  Node firstChild() const;
  Node lastChild() const;
  Node nextSibling() const;
  Node previousSibling() const;
  // A snapshot of the children, taken now (later edits do not show in it).
  NodeList childNodes() const;
  // A walk over the children as they stand, for reading: one handle serves
  // the whole walk and is re-pointed at each child, so a step costs no
  // reference count. Copy the node to keep it past its step. Edits under
  // this node during the walk may end it early; walk `childNodes()` to edit.
  class Cursor;
  class Children;
  Children children() const;
  // A walk over everything below this node in document order, each node
  // before its children, for reading as `children()` (one handle re-pointed
  // at each node); only elements are entered, as getElementsByTagName does.
  // The iterator's `depth()` is 1 for a child, 2 for a grandchild.
  class Descendants;
  Descendants descendants() const;
  // The first child element whose nodeName is `name` ("*": any element;
  // null when none), found without a handle for the children passed over.
  Node childElement(std::string_view name) const;
  bool hasChildNodes() const;
  Document ownerDocument() const;

  // Tree edits. The new child must belong to the same document; a node that
  // is already in the tree is moved. Each answers the node inserted/removed.
  Node appendChild(const Node& newChild);
  Node insertBefore(const Node& newChild, const Node& refChild);  // null ref: append
  Node removeChild(const Node& oldChild);
  Node replaceChild(const Node& newChild, const Node& oldChild);
  Node cloneNode(bool deep) const;

  // XPath 1.0, relative to this node.
  Node selectSingleNode(std::string_view xpath) const;
  NodeList selectNodes(std::string_view xpath) const;

  // Elements. getAttribute answers nullopt for an absent attribute and ""
  // for an empty one.
  std::optional<std::string> getAttribute(std::string_view name) const;
  bool hasAttribute(std::string_view name) const;  // getAttributeNode presence test
  // The attribute as a node (null when absent).
  Node getAttributeNode(std::string_view name) const;
  void setAttribute(std::string_view name, std::string_view value);
  void removeAttribute(std::string_view name);
  // The attributes in document order (name, value).
  std::vector<std::pair<std::string, std::string>> attributes() const;
  // Descendant elements of that name ("*" for all), document order.
  NodeList getElementsByTagName(std::string_view name) const;
  // The first of them (null when there is none), found without walking
  // past it.
  Node descendantElement(std::string_view name) const;
  // The same for several names in one walk: one list per name, in order.
  std::vector<NodeList> getElementsByTagNames(std::initializer_list<std::string_view> names) const;

  // The libxml2 node (for the stand-in's own code and tests); for a document,
  // its current libxml2 document.
  void* raw() const;

 protected:
  friend class Document;
  friend class NodeList;
  friend struct detail::DocState;
  friend struct detail::Access;
  Node(std::shared_ptr<detail::DocState> doc, void* raw) : doc_(std::move(doc)), raw_(raw) {}
  std::shared_ptr<detail::DocState> doc_;
  void* raw_ = nullptr;
};

// What the walks' iterators share: one handle, re-pointed at each step.
class Node::Cursor {
 public:
  const Node& operator*() const { return node_; }
  const Node* operator->() const { return &node_; }
  bool operator==(const Cursor& o) const { return node_.raw_ == o.node_.raw_; }
  bool operator!=(const Cursor& o) const { return node_.raw_ != o.node_.raw_; }

 protected:
  Cursor() = default;
  explicit Cursor(Node at) : node_(std::move(at)) {}
  Node node_;
};

class Node::Children {
 public:
  class iterator : public Cursor {
   public:
    iterator& operator++();

   private:
    friend class Node::Children;
    iterator() = default;
    explicit iterator(Node first) : Cursor(std::move(first)) {}
  };
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(); }

 private:
  friend class Node;
  explicit Children(Node first) : first_(std::move(first)) {}
  Node first_;
};

class Node::Descendants {
 public:
  class iterator : public Cursor {
   public:
    iterator& operator++();
    int depth() const { return depth_; }

   private:
    friend class Node::Descendants;
    iterator() = default;
    iterator(Node first, void* top) : Cursor(std::move(first)), top_(top), depth_(1) {}
    void* top_ = nullptr;
    int depth_ = 0;
  };
  iterator begin() const { return iterator(first_, top_); }
  iterator end() const { return iterator(); }

 private:
  friend class Node;
  Descendants(Node first, void* top) : first_(std::move(first)), top_(top) {}
  Node first_;
  void* top_ = nullptr;
};

// A list of nodes with the DOM's stateful cursor: copies of a list share the
// cursor, so two readers of one list see each other's `nextNode` calls.
class NodeList {
 public:
  NodeList() = default;
  long length() const;
  Node item(long index) const;  // 0-based; null outside the range
  Node nextNode() const;        // null after the last one
  void reset() const;

  // Range-for support (does not touch the cursor).
  class iterator {
   public:
    iterator(const NodeList* list, long i) : list_(list), i_(i) {}
    Node operator*() const { return list_->item(i_); }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }

   private:
    const NodeList* list_;
    long i_;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, length()}; }

 private:
  friend class Node;
  friend class Document;
  friend struct detail::Access;
  explicit NodeList(std::shared_ptr<detail::ListState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::ListState> state_;
};

// The result of the last load. `line` and `linepos` are 1-based; for a text
// that is not well formed `linepos` is where the parser stopped, for a
// validation error the column of the offending element's start tag. `srcText`
// is that line of the document (empty when the fault lies in a definition
// file, which `url` then names); of a line longer than 100 characters, the 80
// around `linepos`, with "..." where the line goes on. `url` is the path given to `load`, empty for
// `loadXML`.
struct ParseError {
  std::int32_t errorCode = 0;  // 0: no error
  std::string reason;
  std::string url;
  long line = 0;
  long linepos = 0;
  std::string srcText;
};

// Error codes of parseError. A DTD or external entity that cannot be loaded
// (missing, or refused because it lies outside the DTD folder) gives
// kDtdNotLoaded and a reason that names it; the others are ours: the text is
// not well formed, it breaks its definitions, the file cannot be read, the
// transformation failed (raised by transformNodeToObject).
namespace code {
inline constexpr std::int32_t kAborted = static_cast<std::int32_t>(0x80004004);  // onProgress answered false
inline constexpr std::int32_t kDtdNotLoaded = static_cast<std::int32_t>(0x800C0005);
inline constexpr std::int32_t kNotWellFormed = static_cast<std::int32_t>(0xC00CE500);
inline constexpr std::int32_t kInvalid = static_cast<std::int32_t>(0xC00CE600);  // fails validation
inline constexpr std::int32_t kFileNotFound = static_cast<std::int32_t>(0x800C0006);
inline constexpr std::int32_t kTransformFailed = static_cast<std::int32_t>(0xC00CE700);
}  // namespace code

// How far a load has come: the bytes of its text read so far, of `bytes`
// (0 when the size is not known before the end), then the elements checked
// against the definitions so far, of `elements` (0 while nothing is checked).
struct LoadProgress {
  std::uint64_t bytesRead = 0;
  std::uint64_t bytes = 0;
  std::uint64_t elementsChecked = 0;
  std::uint64_t elements = 0;
};

class Document : public Node {
 public:
  // A new, empty document. Raises runtime error 429 or 430 when the creation
  // hook says the service is missing (tests).
  static Document create();

  bool async = false;
  bool validateOnParse = false;
  bool resolveExternals = false;
  bool preserveWhiteSpace = false;
  // With `preserveWhiteSpace` false, the white space a load takes out is
  // kept aside for `xml()` and `save` to write back where it stood (the
  // document keeps its layout). False forgets it: for a document that is
  // only read, which then holds less and is read faster (the white space
  // is mostly left out as it is read, short texts are held in their nodes).
  bool keepLayout = true;
  // Only "SelectionLanguage" = "XPath" is known; anything else is runtime error 5.
  void setProperty(std::string_view name, std::string_view value);

  // Parse; answer false on failure with the details in parseError(). The
  // document keeps its former content when a load fails.
  // - `resolveExternals` or `validateOnParse`: the document's DTD and external
  //   entities are read (from the DTD folder only) and entities expanded;
  //   default attribute values of the DTD are supplied.
  // - `validateOnParse` and a DOCTYPE: the document is checked against its
  //   definitions. Elements and attributes that the definitions do not
  //   declare are passed over with their content (set aside for the check
  //   and put back where they stood: the loaded document holds them);
  //   everything declared is checked, the root included.
  // - Neither: nothing external is read; a reference to an undeclared entity
  //   (in a document whose DOCTYPE names an external DTD) stays an
  //   EntityReference node.
  // `loadXML` takes the text as UTF-8 whatever its declaration says; there a
  // relative system identifier names a file of the DTD folder.
  bool load(const std::string& path);
  bool loadXML(std::string_view text);
  // `loadXML` of the text the file at `path` holds, with its DOCTYPE naming
  // `publicId` (none when empty) and `systemId` in place of its own external
  // identifiers: the same document, definitions and messages, but the file
  // is read once, as it is parsed, in the encoding it declares, and the
  // lines of errors are the file's. As with `loadXML`, errors name no file,
  // relative identifiers name files of the DTD folder, and the document is
  // read as standalone "no", version "1.0" in UTF-8, whatever its
  // declaration says. A file whose DOCTYPE names no external identifiers is
  // read as it stands.
  bool loadXMLOfFile(const std::string& path, std::string_view publicId, std::string_view systemId);
  // Reads the file only as far as the start tag of its root element: the
  // document holds what comes before it (the DOCTYPE with its internal
  // subset, comments, instructions) and the root element with its
  // attributes but no content. Nothing external is read, whatever the
  // settings; a fault after the root's start tag goes unnoticed.
  bool loadProlog(const std::string& path);
  // Hears every load while it reads and checks; answering false stops the
  // load, which fails with kAborted and leaves the document as it was.
  std::function<bool(const LoadProgress&)> onProgress;
  const ParseError& parseError() const;

  // Writes the document as `xml()` gives it: the declaration
  // <?xml version="1.0" encoding="UTF-8" standalone="no"?>, the DOCTYPE as
  // held, empty elements as <x/>. Raises a runtime error when the file cannot
  // be written; never leaves half a file.
  void save(const std::string& path) const;

  // The document's text as `xml()` gives it, with a line feed between every
  // two adjacent tags: the very text that putting a line end into each "><",
  // loading the result and writing it again would give, made in one pass
  // without a second tree. Answers nothing when the document holds what such
  // a load might not give back the same (a comment holding "--" or ending
  // with "-", processing instructions, CDATA, entity references but the
  // five predefined ones, namespace prefixes but "xml", declarations inside
  // the DOCTYPE, anything but one element at the top): there the caller
  // takes the long way.
  std::optional<std::string> xmlBrokenAtTags() const;

  Node documentElement() const;
  Node doctype() const;  // null when the document has none; its xml() is the DOCTYPE text

  Node createElement(std::string_view name);
  Node createTextNode(std::string_view text);
  Node createComment(std::string_view text);
  Node createEntityReference(std::string_view name);
  Node createProcessingInstruction(std::string_view target, std::string_view data);

  // Runs this document as an XSLT 1.0 stylesheet over `source` and puts the
  // result into `result` (replacing its content, white space dropped as by a
  // load). Raises kTransformFailed when the stylesheet is broken or stops
  // (also when it tries to read outside the DTD folder, to reach the network
  // or to write a file). Output that is not a document (no or several root
  // elements, text) leaves `result` as it was, with kNotWellFormed in its
  // parseError.
  void transformNodeToObject(const Node& source, Document& result) const;

  // Compatibility: the document as a node of itself.
  Node asNode() const { return *this; }

 private:
  friend struct detail::Access;
  explicit Document(std::shared_ptr<detail::DocState> s);
};

// The one rule for the characters of a document: XML 1.0 holds tab, line
// feed, carriage return and U+0020 up, less the surrogates, U+FFFE and
// U+FFFF. Every text and attribute value handed to the service (setText,
// setAttribute, createTextNode, createComment, createProcessingInstruction)
// must be UTF-8 of such characters, else it is refused with runtime error 5
// and the document is left as it was; so no writer can make a document whose
// text is not well-formed. A reader of outside text that would rather drop
// what XML cannot hold than fail filters it with `xmlCharactersOnly`.
bool isXmlCharacter(char32_t c);
// The text without the characters XML cannot hold and without bytes that are
// not well-formed UTF-8.
std::string xmlCharactersOnly(std::string_view utf8);
// Runtime error 5 for a text that the rule refuses.
void requireXmlText(std::string_view utf8);

// Process-wide settings of the service.
// The only folder from which external DTDs and entities may be read; any
// other system identifier (another folder, "..", a URL) is refused as
// kDtdNotLoaded, and nothing is read. Empty: nothing is read.
void setDtdFolder(const std::string& folder);
const std::string& dtdFolder();

// Test hook: make Document::create fail with runtime error `number` (429 or
// 430); 0 restores normal creation.
void setCreationFailure(std::int32_t number);

}  // namespace dom
