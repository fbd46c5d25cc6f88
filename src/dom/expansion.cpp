// Entity references kept in the tree, read at a cost bounded by the size of
// the document.
//
// A load that reads nothing external keeps references to internal entities
// as nodes; reading a text expands them. Entities that refer to each other
// (or one large entity referred to many times) make that expansion grow far
// beyond the document, and libxml2's own readers also copy the text gathered
// so far at every reference. So a load measures what a read of the whole
// document would visit and refuses a document over the bound, and every read
// gathers its text in one pass.
#include <libxml/entities.h>
#include <libxml/tree.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "dom/internal.hpp"

namespace dom::detail {

namespace {

xmlEntityPtr entityOf(xmlNodePtr ref) {
  if (!ref->doc || !ref->name) return nullptr;
  return xmlGetDocEntity(ref->doc, ref->name);
}

// The character a predefined entity (amp, apos, gt, lt, quot) stands for:
// such an entity has no content nodes to read. Null for any other entity.
const char* predefinedCharacter(xmlEntityPtr e) {
  if (e->etype != XML_INTERNAL_PREDEFINED_ENTITY || !e->content) return nullptr;
  return reinterpret_cast<const char*>(e->content);
}

// The cost of reading node lists: one per node visited plus the bytes of
// text, entities counted as often as they are referred to. Each entity's
// cost is worked out once; an entity met again while its own cost is being
// worked out (which the parser never lets through) counts as over the bound.
class Measure {
 public:
  explicit Measure(std::size_t bound) : bound_(bound) {}

  // Add the cost of reading the list starting at `first`, or of one node;
  // false once the total is over the bound.
  bool addList(xmlNodePtr first) {
    total_ = add(total_, listCost(first, 0));
    return total_ <= bound_;
  }
  bool addNode(xmlNodePtr n) {
    total_ = add(total_, nodeCost(n, 0));
    return total_ <= bound_;
  }
  std::size_t total() const { return total_; }

 private:
  static constexpr std::size_t kOver = static_cast<std::size_t>(-1);
  // Nesting of elements and entities inside entity content that a load can
  // give is limited by the parser; this guards the recursion whatever it is.
  static constexpr int kDepth = 1024;

  static std::size_t add(std::size_t a, std::size_t b) { return a > kOver - b ? kOver : a + b; }

  std::size_t listCost(xmlNodePtr first, int depth) {
    std::size_t cost = 0;
    for (xmlNodePtr n = first; n && cost <= bound_; n = n->next) cost = add(cost, nodeCost(n, depth));
    return cost;
  }

  std::size_t nodeCost(xmlNodePtr n, int depth) {
    if (depth > kDepth) return kOver;
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        return add(1, n->content ? static_cast<std::size_t>(xmlStrlen(n->content)) : 0);
      case XML_ELEMENT_NODE:
        return add(1, listCost(n->children, depth + 1));
      case XML_ENTITY_REF_NODE:
        if (xmlEntityPtr e = entityOf(n)) return add(1, entityCost(e, depth + 1));
        return 1;
      default:
        return 1;
    }
  }

  std::size_t entityCost(xmlEntityPtr e, int depth) {
    auto [it, fresh] = entities_.try_emplace(e, kOver);
    if (!fresh) return it->second;  // known, or being worked out (a loop)
    const std::size_t cost = listCost(e->children, depth);
    entities_[e] = cost;
    return cost;
  }

  std::size_t bound_;
  std::size_t total_ = 0;
  std::unordered_map<xmlEntityPtr, std::size_t> entities_;
};

}  // namespace

std::size_t expansionBound(std::size_t documentBytes) {
  return kExpansionFactor * documentBytes + kExpansionAllowance;
}

xmlNodePtr overExpanded(xmlDocPtr doc, std::size_t bound) {
  Measure m(bound);
  // The whole document's text once (every text and reference below the
  // root, each reference with all it expands to) and every attribute value:
  // no single read gives more. The walk follows the parent links, so it
  // needs no stack however deep the tree.
  const xmlNodePtr top = reinterpret_cast<xmlNodePtr>(doc);
  xmlNodePtr n = doc->children;
  while (n) {
    if (n->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr a = n->properties; a; a = a->next)
        if (!m.addList(a->children)) return n;
    } else if (n->type == XML_ENTITY_REF_NODE || n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (!m.addNode(n)) return n->type == XML_ENTITY_REF_NODE || !n->parent ? n : n->parent;
    }
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n && n != top && !n->next) n = n->parent;
    n = n && n != top ? n->next : nullptr;
  }
  return nullptr;
}

void appendContent(xmlNodePtr first, std::string& out) {
  // Most reads are of plain text (one text node): that needs no list.
  while (first && (first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE)) {
    if (first->content) out.append(reinterpret_cast<const char*>(first->content));
    first = first->next;
  }
  if (!first) return;
  // The lists still to read, innermost last: a node's children, or the
  // content of an entity in place of its reference.
  std::vector<xmlNodePtr> pending{first};
  while (!pending.empty()) {
    xmlNodePtr n = pending.back();
    if (!n) {
      pending.pop_back();
      continue;
    }
    pending.back() = n->next;
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (n->content) out.append(reinterpret_cast<const char*>(n->content));
        break;
      case XML_ELEMENT_NODE:
        pending.push_back(n->children);
        break;
      case XML_ENTITY_REF_NODE:
        if (xmlEntityPtr e = entityOf(n)) {
          if (const char* c = predefinedCharacter(e)) out.append(c);
          else pending.push_back(e->children);
        }
        break;
      default:
        break;
    }
  }
}

void countDefaults(void* parserContext, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                   int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                   const xmlChar** attributes) {
  LoadContext* lc = currentLoad();
  if (lc && defaultedCount > 0) {
    // Five pointers an attribute (name, prefix, URI, value, value end); the
    // defaulted ones come last.
    for (int i = attributeCount - defaultedCount; i < attributeCount; ++i) {
      const xmlChar* const* a = attributes + 5 * i;
      lc->defaults += 1 + static_cast<std::size_t>(a[4] - a[3]);
    }
    if (lc->defaults > lc->defaultsBound && !lc->overDefaults) {
      lc->overDefaults = true;
      xmlStopParser(static_cast<xmlParserCtxtPtr>(parserContext));
    }
  }
  if (lc && lc->addElement)
    lc->addElement(parserContext, localname, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                   attributes);
}

void appendEntityContent(xmlNodePtr ref, std::string& out) {
  xmlEntityPtr e = entityOf(ref);
  if (!e) return;
  if (const char* c = predefinedCharacter(e)) out.append(c);
  else appendContent(e->children, out);
}

std::string contentOf(xmlNodePtr first) {
  std::string out;
  appendContent(first, out);
  return out;
}

}  // namespace dom::detail
