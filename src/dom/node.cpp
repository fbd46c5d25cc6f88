// Nodes, node lists and XPath selection over libxml2.
//
// Tree edits never let libxml2 free a node: libxml2's own insertion calls
// merge adjacent text nodes (freeing one of them) and its content setters free
// the children they replace, either of which would leave a handle dangling.
// Nodes are therefore linked and unlinked here by hand, and everything taken
// out of the tree is handed to the document state, which frees it when the
// last handle is gone.
#include <libxml/entities.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>
#include <unordered_map>

#include "dom/internal.hpp"
#include "runtime/error.hpp"

namespace dom {
namespace detail {

namespace {

xmlNodePtr asNode(xmlDocPtr d) { return reinterpret_cast<xmlNodePtr>(d); }

std::string str(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

std::string take(xmlChar* s) {
  std::string r = str(s);
  xmlFree(s);
  return r;
}

// Whether a libxml2 name (NUL-terminated) is `name`, compared in place.
bool sameName(const xmlChar* s, std::string_view name) {
  if (!s) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (s[i] == 0 || s[i] != static_cast<xmlChar>(name[i])) return false;
  return s[name.size()] == 0;
}

// Whether an element or attribute's qualified name ("prefix:name") is `name`,
// without building it. Without a prefix the qualified name is the local
// name, whatever `name` holds, so only a prefixed node needs `name` searched
// for its colon (a search that cost more than the comparison itself).
bool qualifiedNameIs(xmlNodePtr n, std::string_view name) {
  if (!n->ns || !n->ns->prefix) return sameName(n->name, name);
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return false;
  return sameName(n->ns->prefix, name.substr(0, colon)) && sameName(n->name, name.substr(colon + 1));
}

bool isElementNamed(xmlNodePtr n, std::string_view name) {
  return n->type == XML_ELEMENT_NODE && qualifiedNameIs(n, name);
}

std::string qualifiedName(xmlNodePtr n) {
  std::string name = str(n->name);
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns && n->ns->prefix)
    return str(n->ns->prefix) + ":" + name;
  return name;
}

bool isContainer(xmlNodePtr n) {
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void invalid(std::string_view why) { rt::raiseRuntime(rt::err::InvalidCall, why); }

void linkLast(xmlNodePtr parent, xmlNodePtr child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last)
    parent->last->next = child;
  else
    parent->children = child;
  parent->last = child;
}

void linkBefore(xmlNodePtr ref, xmlNodePtr child) {
  xmlNodePtr parent = ref->parent;
  child->parent = parent;
  child->next = ref;
  child->prev = ref->prev;
  if (ref->prev)
    ref->prev->next = child;
  else
    parent->children = child;
  ref->prev = child;
}

// Takes `n` out of wherever it stands and hands it to the state. The slot in
// the set is made first, so that running out of memory leaves the tree as it
// was.
void detach(DocState& s, xmlNodePtr n) {
  s.adopt(n);
  if (n->parent || n->prev || n->next) xmlUnlinkNode(n);
}

// Takes `child` out of wherever it stands, ready to be linked under a parent
// that will own it.
void unlinkForInsertion(DocState& s, xmlNodePtr child) {
  if (child->parent || child->prev || child->next) xmlUnlinkNode(child);
  s.release(child);
}

// Replaces the children of an element or attribute by one text node (none for
// an empty value).
void replaceChildrenByText(DocState& s, xmlNodePtr n, std::string_view value) {
  while (n->children) detach(s, n->children);
  if (value.empty()) return;
  xmlNodePtr t = xmlNewDocTextLen(n->doc, reinterpret_cast<const xmlChar*>(value.data()), static_cast<int>(value.size()));
  if (!t) throw std::bad_alloc();
  linkLast(n, t);
}

xmlAttrPtr findAttribute(xmlNodePtr el, std::string_view name) {
  if (el->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttrPtr a = el->properties; a; a = a->next)
    if (qualifiedNameIs(reinterpret_cast<xmlNodePtr>(a), name)) return a;
  return nullptr;
}

xmlNodePtr requireElement(const Node& n) {
  xmlNodePtr p = Access::node(n);
  if (p->type != XML_ELEMENT_NODE) invalid("not an element");
  return p;
}

// Inserting `child` under `parent`: same document, not an ancestor, a kind of
// node that may stand there.
void checkInsertion(xmlNodePtr parent, xmlNodePtr child) {
  if (!isContainer(parent)) invalid("this node cannot have children");
  if (child->doc != parent->doc) invalid("the node belongs to another document");
  switch (child->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
      break;
    default:
      invalid("this kind of node cannot be inserted");
  }
  for (xmlNodePtr a = parent; a; a = a->parent)
    if (a == child) invalid("a node cannot be inserted below itself");
  if (parent->type == XML_DOCUMENT_NODE) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE || child->type == XML_ENTITY_REF_NODE)
      invalid("text cannot stand at the top of a document");
    if (child->type == XML_ELEMENT_NODE)
      for (xmlNodePtr c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c != child) invalid("a document has only one root element");
  }
}

// A search of a parsed tree compares names by their addresses in the
// document's dictionary, and a name that no element carries needs no walk
// (searches of a whole score for what it does not hold: harmonies, measure
// styles). `interned`: that address, or null where names are compared by
// their characters (prefixed names, "*", trees that were not parsed).
// A search from the top of an unedited tree knows how many elements of the
// name there are (`total`, 0: not known) and stops when it has them all.
struct NameSearch {
  bool absent = false;
  const xmlChar* interned = nullptr;
  std::size_t total = 0;
};
NameSearch searchFor(const DocState& s, xmlNodePtr from, std::string_view name) {
  xmlDocPtr d = from->doc;
  if (!s.namesInDictionary || d != s.doc || !d->dict || name == "*" || name.find(':') != std::string_view::npos ||
      name.size() > 1024)
    return {};
  const xmlChar* interned =
      xmlDictExists(d->dict, reinterpret_cast<const xmlChar*>(name.data()), static_cast<int>(name.size()));
  if (!interned || !s.elementNames.contains(interned)) return {true, nullptr, 0};
  std::size_t total = 0;
  if (!s.treeEdited) {
    xmlNodePtr root = xmlDocGetRootElement(d);
    if (from == reinterpret_cast<xmlNodePtr>(d)) {
      total = s.elementNames.count(interned);
    } else if (from == root) {
      total = s.elementNames.count(interned);
      // The root is no descendant of itself.
      if (root->name == interned && !(root->ns && root->ns->prefix) && total > 0 && --total == 0)
        return {true, nullptr, 0};
    }
  }
  return {false, interned, total};
}

bool nameAbsent(const DocState& s, xmlNodePtr from, std::string_view name) { return searchFor(s, from, name).absent; }

// Calls `found` with each descendant element of `from` named `name` ("*":
// every element) in document order, until it answers false. The walk
// follows the parent links, so it needs no stack however deep the tree.
template <class Found>
void forEachNamed(const DocState& s, xmlNodePtr from, std::string_view name, Found found) {
  const NameSearch search = searchFor(s, from, name);
  if (search.absent) return;
  const bool all = name == "*";
  const auto named = [&](xmlNodePtr n) {
    if (all) return true;
    if (search.interned) return n->name == search.interned && !(n->ns && n->ns->prefix);
    return qualifiedNameIs(n, name);
  };
  std::size_t left = search.total;  // 0: not known
  xmlNodePtr n = from->children;
  while (n) {
    if (n->type == XML_ELEMENT_NODE) {
      if (named(n) && (!found(n) || (left > 0 && --left == 0))) return;
      if (n->children) {
        // The sibling is needed once the children are done: asked for now,
        // it is less often waited for in a tree larger than the caches.
        if (n->next) __builtin_prefetch(n->next);
        n = n->children;
        continue;
      }
    }
    while (n && n != from && !n->next) n = n->parent;
    if (!n || n == from) break;
    n = n->next;
  }
}

}  // namespace

xmlNodePtr Access::node(const Node& n) {
  if (!n.raw_ || !n.doc_) rt::raiseRuntime(rt::err::ObjectNotSet);
  if (n.raw_ == n.doc_.get()) return asNode(n.doc_->doc);
  return static_cast<xmlNodePtr>(n.raw_);
}

Node Access::wrap(const std::shared_ptr<DocState>& s, xmlNodePtr p) {
  if (!p) return Node();
  if (p == asNode(s->doc)) return Node(s, s.get());
  return Node(s, p);
}

NodeList Access::list(std::shared_ptr<DocState> s, std::vector<xmlNodePtr> nodes) {
  auto l = std::make_shared<ListState>();
  l->doc = std::move(s);
  l->nodes = std::move(nodes);
  return NodeList(std::move(l));
}

std::string serialiseNode(DocState& state, xmlNodePtr n) {
  if (n->type == XML_DOCUMENT_NODE) return serialiseDocument(state, reinterpret_cast<xmlDocPtr>(n));
  if (n->type == XML_ATTRIBUTE_NODE) {
    std::string out = qualifiedName(n) + "=\"";
    const std::string v = contentOf(n->children);
    xmlChar* esc = xmlEncodeSpecialChars(n->doc, reinterpret_cast<const xmlChar*>(v.c_str()));
    out += take(esc);
    return out + "\"";
  }
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) throw std::bad_alloc();
  xmlNodeDump(buf, n->doc, n, 0, 0);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return out;
}

void dropWhitespace(xmlNodePtr node, Ghosts* keep) {
  xmlNodePtr n = node->children;
  while (n) {
    xmlNodePtr next = n->next;
    if (n->type == XML_TEXT_NODE) {
      bool blank = true;
      for (const xmlChar* c = n->content; c && *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') {
          blank = false;
          break;
        }
      if (blank) {
        if (keep) keep->push_back({n, n->parent, n->prev, n->next});
        xmlUnlinkNode(n);
        if (!keep) xmlFreeNode(n);
      }
    } else if (n->type == XML_ELEMENT_NODE) {
      dropWhitespace(n, keep);
    }
    n = next;
  }
}

}  // namespace detail

using detail::Access;

void* Node::raw() const {
  if (!raw_) return nullptr;
  return Access::node(*this);
}

bool Node::isElement(std::string_view name) const { return detail::isElementNamed(Access::node(*this), name); }

NodeType Node::nodeType() const {
  xmlNodePtr n = Access::node(*this);
  switch (n->type) {
    case XML_ELEMENT_NODE: return NodeType::Element;
    case XML_ATTRIBUTE_NODE: return NodeType::Attribute;
    case XML_TEXT_NODE: return NodeType::Text;
    case XML_CDATA_SECTION_NODE: return NodeType::CData;
    case XML_ENTITY_REF_NODE: return NodeType::EntityReference;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL: return NodeType::Entity;
    case XML_PI_NODE: return NodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return NodeType::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return NodeType::Document;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return NodeType::DocumentType;
    case XML_DOCUMENT_FRAG_NODE: return NodeType::DocumentFragment;
    case XML_NOTATION_NODE: return NodeType::Notation;
    default: return NodeType::Element;
  }
}

std::string Node::nodeName() const {
  xmlNodePtr n = Access::node(*this);
  switch (n->type) {
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return "#document";
    case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
    default: return detail::qualifiedName(n);
  }
}

std::string Node::baseName() const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE || n->type == XML_ENTITY_REF_NODE ||
      n->type == XML_PI_NODE)
    return detail::str(n->name);
  return "";
}

std::string Node::tagName() const {
  xmlNodePtr n = Access::node(*this);
  return n->type == XML_ELEMENT_NODE ? detail::qualifiedName(n) : std::string();
}

std::string Node::text() const {
  xmlNodePtr n = Access::node(*this);
  switch (n->type) {
    case XML_DOCUMENT_NODE: {
      xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(n));
      return root ? detail::contentOf(root->children) : std::string();
    }
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_FRAG_NODE: return detail::contentOf(n->children);
    case XML_ENTITY_REF_NODE: {
      std::string out;
      detail::appendEntityContent(n, out);
      return out;
    }
    case XML_DTD_NODE: return "";
    default: return detail::take(xmlNodeGetContent(n));
  }
}

void Node::setText(std::string_view value) {
  xmlNodePtr n = Access::node(*this);
  requireXmlText(value);
  doc_->treeEdited = true;
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      detail::replaceChildrenByText(*doc_, n, value);
      break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      xmlNodeSetContentLen(n, reinterpret_cast<const xmlChar*>(value.data()), static_cast<int>(value.size()));
      break;
    default:
      detail::invalid("this node's text cannot be set");
  }
}

std::string Node::nodeValue() const {
  xmlNodePtr n = Access::node(*this);
  switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return detail::str(n->content);
    case XML_ATTRIBUTE_NODE: return detail::contentOf(n->children);
    default: return "";
  }
}

std::string Node::xml() const { return detail::serialiseNode(*doc_, Access::node(*this)); }

Node Node::parentNode() const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_ATTRIBUTE_NODE) return Node();
  return Access::wrap(doc_, n->parent);
}

Node Node::firstChild() const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_DTD_NODE || n->type == XML_ENTITY_REF_NODE) return Node();
  return Access::wrap(doc_, n->children);
}

Node Node::lastChild() const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_DTD_NODE || n->type == XML_ENTITY_REF_NODE) return Node();
  return Access::wrap(doc_, n->last);
}

Node Node::nextSibling() const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_ATTRIBUTE_NODE) return Node();
  return Access::wrap(doc_, n->next);
}

Node Node::previousSibling() const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_ATTRIBUTE_NODE) return Node();
  return Access::wrap(doc_, n->prev);
}

NodeList Node::childNodes() const {
  xmlNodePtr n = Access::node(*this);
  std::vector<xmlNodePtr> v;
  if (n->type != XML_DTD_NODE && n->type != XML_ENTITY_REF_NODE)
    for (xmlNodePtr c = n->children; c; c = c->next) v.push_back(c);
  return Access::list(doc_, std::move(v));
}

Node::Children Node::children() const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_DTD_NODE || n->type == XML_ENTITY_REF_NODE) return Children(Node());
  return Children(Access::wrap(doc_, n->children));
}

Node::Children::iterator& Node::Children::iterator::operator++() {
  // A child is never the document node, so its handle is the node itself.
  auto* n = static_cast<xmlNodePtr>(node_.raw_);
  node_.raw_ = n->type == XML_ATTRIBUTE_NODE ? nullptr : n->next;
  if (!node_.raw_) node_.doc_.reset();
  return *this;
}

Node::Descendants Node::descendants() const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_DTD_NODE || n->type == XML_ENTITY_REF_NODE) return Descendants(Node(), nullptr);
  return Descendants(Access::wrap(doc_, n->children), n);
}

Node::Descendants::iterator& Node::Descendants::iterator::operator++() {
  auto* n = static_cast<xmlNodePtr>(node_.raw_);
  if (n->type == XML_ELEMENT_NODE && n->children) {
    // The sibling is needed once the children are done: ask for it now, so
    // that a walk of a tree larger than the caches waits less for memory.
    if (n->next) __builtin_prefetch(n->next);
    node_.raw_ = n->children;
    ++depth_;
    return *this;
  }
  while (!n->next) {
    n = n->parent;
    --depth_;
    if (!n || n == top_) {
      node_.raw_ = nullptr;
      node_.doc_.reset();
      return *this;
    }
  }
  node_.raw_ = n->next;
  return *this;
}

Node Node::childElement(std::string_view name) const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_DTD_NODE || n->type == XML_ENTITY_REF_NODE) return Node();
  const bool any = name == "*";
  for (xmlNodePtr c = n->children; c; c = c->next)
    if (any ? c->type == XML_ELEMENT_NODE : detail::isElementNamed(c, name)) return Access::wrap(doc_, c);
  return Node();
}

bool Node::hasChildNodes() const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_DTD_NODE || n->type == XML_ENTITY_REF_NODE) return false;
  return n->children != nullptr;
}

Document Node::ownerDocument() const {
  Access::node(*this);
  return Access::document(doc_);
}

Node Node::appendChild(const Node& newChild) {
  xmlNodePtr parent = Access::node(*this);
  doc_->treeEdited = true;
  xmlNodePtr child = Access::node(newChild);
  detail::checkInsertion(parent, child);
  detail::unlinkForInsertion(*doc_, child);
  detail::linkLast(parent, child);
  return newChild;
}

Node Node::insertBefore(const Node& newChild, const Node& refChild) {
  if (!refChild) return appendChild(newChild);
  xmlNodePtr parent = Access::node(*this);
  doc_->treeEdited = true;
  xmlNodePtr child = Access::node(newChild);
  xmlNodePtr ref = Access::node(refChild);
  if (ref->parent != parent) detail::invalid("the reference node is not a child of this node");
  detail::checkInsertion(parent, child);
  if (child == ref) return newChild;
  detail::unlinkForInsertion(*doc_, child);
  detail::linkBefore(ref, child);
  return newChild;
}

Node Node::removeChild(const Node& oldChild) {
  xmlNodePtr parent = Access::node(*this);
  doc_->treeEdited = true;
  xmlNodePtr child = Access::node(oldChild);
  if (child->parent != parent || child->type == XML_ATTRIBUTE_NODE) detail::invalid("the node is not a child of this node");
  detail::detach(*doc_, child);
  return oldChild;
}

Node Node::replaceChild(const Node& newChild, const Node& oldChild) {
  xmlNodePtr parent = Access::node(*this);
  doc_->treeEdited = true;
  xmlNodePtr child = Access::node(newChild);
  xmlNodePtr old = Access::node(oldChild);
  if (old->parent != parent || old->type == XML_ATTRIBUTE_NODE) detail::invalid("the node is not a child of this node");
  if (child == old) return oldChild;
  if (parent->type == XML_DOCUMENT_NODE && child->type == XML_ELEMENT_NODE && old->type == XML_ELEMENT_NODE) {
    // The root element is being exchanged: the one-root rule holds afterwards.
    if (child->doc != parent->doc) detail::invalid("the node belongs to another document");
  } else {
    detail::checkInsertion(parent, child);
  }
  doc_->adopt(old);  // before anything moves, so that running out of memory changes nothing
  detail::unlinkForInsertion(*doc_, child);
  detail::linkBefore(old, child);
  detail::detach(*doc_, old);
  return oldChild;
}

Node Node::cloneNode(bool deep) const {
  xmlNodePtr n = Access::node(*this);
  if (n->type == XML_DOCUMENT_NODE) {
    Document copy = Document::create();
    auto& s = Access::state(copy);
    xmlDocPtr d = xmlCopyDoc(reinterpret_cast<xmlDocPtr>(n), deep ? 1 : 0);
    if (!d) throw std::bad_alloc();
    s->replaceContent(d);
    return copy;
  }
  xmlNodePtr c = nullptr;
  if (n->type == XML_ATTRIBUTE_NODE)
    c = reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(n)));
  else if (n->type == XML_DTD_NODE)
    detail::invalid("a document type cannot be cloned");
  else
    c = xmlDocCopyNode(n, n->doc, deep ? 1 : 2);
  if (!c) throw std::bad_alloc();
  doc_->adopt(c);
  return Access::wrap(doc_, c);
}

namespace {

// One context serves every evaluation of the thread: making one registers the
// whole function library, which costs more than most of the small
// expressions a conversion asks for. It holds nothing of a document but the
// pointers set for each evaluation. Expressions are compiled once; the
// compiled forms are dropped all together when there are many (expressions
// built from numbers could otherwise grow the cache without end).
class XPathCache {
 public:
  XPathCache() : ctx_(xmlXPathNewContext(nullptr)) {}
  ~XPathCache() {
    clear();
    if (ctx_) xmlXPathFreeContext(ctx_);
  }
  XPathCache(const XPathCache&) = delete;
  XPathCache& operator=(const XPathCache&) = delete;

  xmlXPathContextPtr context() {
    if (!ctx_) throw std::bad_alloc();
    return ctx_;
  }
  // The compiled expression, or null when it does not compile.
  xmlXPathCompExprPtr compiled(const std::string& expr) {
    auto it = compiled_.find(expr);
    if (it != compiled_.end()) return it->second;
    xmlXPathCompExprPtr c = xmlXPathCtxtCompile(ctx_, reinterpret_cast<const xmlChar*>(expr.c_str()));
    if (!c) return nullptr;
    if (compiled_.size() >= kMaxCompiled) clear();
    compiled_.emplace(expr, c);
    return c;
  }

 private:
  static constexpr std::size_t kMaxCompiled = 512;
  void clear() {
    for (auto& [text, c] : compiled_) xmlXPathFreeCompExpr(c);
    compiled_.clear();
  }
  xmlXPathContextPtr ctx_;
  std::unordered_map<std::string, xmlXPathCompExprPtr> compiled_;
};

std::vector<xmlNodePtr> evaluate(xmlNodePtr context, std::string_view xpath) {
  std::string expr(xpath);
  detail::ErrorCapture capture;
  xmlDocPtr d = context->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(context) : context->doc;
  thread_local XPathCache cache;
  xmlXPathContextPtr ctx = cache.context();
  xmlXPathObjectPtr obj = nullptr;
  // A search tells the context of its errors (running out of memory among
  // them) and nothing else: they go to the capture.
  ctx->error = &detail::ErrorCapture::structured;
  ctx->userData = &capture;
  struct Unhooked {
    xmlXPathContextPtr ctx;
    ~Unhooked() {
      ctx->error = nullptr;
      ctx->userData = nullptr;
    }
  } unhooked{ctx};
  if (xmlXPathCompExprPtr c = cache.compiled(expr)) {
    ctx->doc = d;
    ctx->node = context;
    ctx->contextSize = -1;
    ctx->proximityPosition = -1;
    obj = xmlXPathCompiledEval(c, ctx);
    ctx->doc = nullptr;
    ctx->node = nullptr;
  }
  if (capture.outOfMemory()) {
    if (obj) xmlXPathFreeObject(obj);
    throw std::bad_alloc();
  }
  if (!obj) {
    std::string why = capture.first() ? capture.first()->message : std::string("invalid expression");
    rt::raiseRuntime(rt::err::InvalidCall, "XPath \"" + expr + "\": " + why);
  }
  std::vector<xmlNodePtr> out;
  if (obj->type != XPATH_NODESET) {
    xmlXPathFreeObject(obj);
    rt::raiseRuntime(rt::err::InvalidCall, "XPath \"" + expr + "\" does not select nodes");
  }
  if (obj->nodesetval)
    for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
      xmlNodePtr n = obj->nodesetval->nodeTab[i];
      if (n->type != XML_NAMESPACE_DECL) out.push_back(n);
    }
  xmlXPathFreeObject(obj);
  return out;
}

}  // namespace

Node Node::selectSingleNode(std::string_view xpath) const {
  auto v = evaluate(Access::node(*this), xpath);
  return v.empty() ? Node() : Access::wrap(doc_, v.front());
}

NodeList Node::selectNodes(std::string_view xpath) const {
  return Access::list(doc_, evaluate(Access::node(*this), xpath));
}

std::optional<std::string> Node::getAttribute(std::string_view name) const {
  xmlAttrPtr a = detail::findAttribute(Access::node(*this), name);
  if (!a) return std::nullopt;
  return detail::contentOf(a->children);
}

bool Node::hasAttribute(std::string_view name) const {
  return detail::findAttribute(Access::node(*this), name) != nullptr;
}

Node Node::getAttributeNode(std::string_view name) const {
  return Access::wrap(doc_, reinterpret_cast<xmlNodePtr>(detail::findAttribute(Access::node(*this), name)));
}

void Node::setAttribute(std::string_view name, std::string_view value) {
  xmlNodePtr el = detail::requireElement(*this);
  requireXmlText(value);
  if (xmlAttrPtr a = detail::findAttribute(el, name)) {
    detail::replaceChildrenByText(*doc_, reinterpret_cast<xmlNodePtr>(a), value);
    return;
  }
  std::string n(name), v(value);
  if (xmlValidateQName(reinterpret_cast<const xmlChar*>(n.c_str()), 0) != 0) detail::invalid("invalid attribute name");
  if (!xmlSetProp(el, reinterpret_cast<const xmlChar*>(n.c_str()), reinterpret_cast<const xmlChar*>(v.c_str())))
    detail::invalid("the attribute cannot be set");
}

void Node::removeAttribute(std::string_view name) {
  xmlNodePtr el = detail::requireElement(*this);
  if (xmlAttrPtr a = detail::findAttribute(el, name)) detail::detach(*doc_, reinterpret_cast<xmlNodePtr>(a));
}

std::vector<std::pair<std::string, std::string>> Node::attributes() const {
  xmlNodePtr n = Access::node(*this);
  std::vector<std::pair<std::string, std::string>> out;
  if (n->type != XML_ELEMENT_NODE) return out;
  for (xmlAttrPtr a = n->properties; a; a = a->next)
    out.emplace_back(detail::qualifiedName(reinterpret_cast<xmlNodePtr>(a)), detail::contentOf(a->children));
  return out;
}

NodeList Node::getElementsByTagName(std::string_view name) const {
  std::vector<xmlNodePtr> v;
  detail::forEachNamed(*doc_, Access::node(*this), name, [&](xmlNodePtr n) {
    v.push_back(n);
    return true;
  });
  return Access::list(doc_, std::move(v));
}

Node Node::descendantElement(std::string_view name) const {
  xmlNodePtr first = nullptr;
  detail::forEachNamed(*doc_, Access::node(*this), name, [&](xmlNodePtr n) {
    first = n;
    return false;
  });
  return Access::wrap(doc_, first);
}

std::vector<NodeList> Node::getElementsByTagNames(std::initializer_list<std::string_view> names) const {
  std::vector<std::vector<xmlNodePtr>> found(names.size());
  xmlNodePtr from = Access::node(*this);
  bool anyPresent = false;
  for (std::string_view name : names) anyPresent = anyPresent || !detail::nameAbsent(*doc_, from, name);
  for (xmlNodePtr n = anyPresent ? from->children : nullptr; n;) {
    if (n->type == XML_ELEMENT_NODE) {
      std::size_t k = 0;
      for (std::string_view name : names) {
        if (name == "*" || detail::qualifiedNameIs(n, name)) found[k].push_back(n);
        ++k;
      }
      if (n->children) {
        n = n->children;
        continue;
      }
    }
    while (n && n != from && !n->next) n = n->parent;
    if (!n || n == from) break;
    n = n->next;
  }
  std::vector<NodeList> lists;
  lists.reserve(found.size());
  for (auto& v : found) lists.push_back(Access::list(doc_, std::move(v)));
  return lists;
}

long NodeList::length() const { return state_ ? static_cast<long>(state_->nodes.size()) : 0; }

Node NodeList::item(long index) const {
  if (!state_ || index < 0 || index >= static_cast<long>(state_->nodes.size())) return Node();
  return Access::wrap(state_->doc, state_->nodes[static_cast<std::size_t>(index)]);
}

Node NodeList::nextNode() const {
  if (!state_) return Node();
  Node n = item(state_->cursor);
  if (n) ++state_->cursor;
  return n;
}

void NodeList::reset() const {
  if (state_) state_->cursor = 0;
}

}  // namespace dom
