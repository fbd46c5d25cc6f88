#pragma once
// Typed reading of score elements for the part model: children found by a
// walk over the element's own children (no XPath per note), texts compared
// exactly as the score holds them.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dom/dom.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::model {

// The node is an element of that name (the null node is none).
inline bool isNamed(const dom::Node& node, std::string_view name) { return node && node.isElement(name); }

// The first child element of that name, or the null node. The DOM's own
// search passes over the other children without a handle for each.
inline dom::Node childElement(const dom::Node& parent, std::string_view name) {
  if (!parent || name == "*") return {};  // no element is named "*"
  return parent.childElement(name);
}

inline bool hasChild(const dom::Node& parent, std::string_view name) { return bool(childElement(parent, name)); }

// The next sibling element of that name, or the null node.
inline dom::Node nextElement(const dom::Node& node, std::string_view name) {
  for (dom::Node n = node ? node.nextSibling() : dom::Node(); n; n = n.nextSibling())
    if (n.isElement(name)) return n;
  return {};
}

// The number of child elements of that name.
inline std::int32_t countChildren(const dom::Node& parent, std::string_view name) {
  std::int32_t n = 0;
  if (!parent) return 0;
  for (const dom::Node& c : parent.children()) {
    if (c.isElement(name)) ++n;
  }
  return n;
}

// The child elements of that name in document order (a copy: the caller may
// edit the tree while it goes through them).
inline std::vector<dom::Node> childElements(const dom::Node& parent, std::string_view name) {
  std::vector<dom::Node> out;
  if (!parent) return out;
  for (const dom::Node& c : parent.children()) {
    if (c.isElement(name)) out.push_back(c);
  }
  return out;
}

// Every child element, whatever its name, in document order (`*`).
inline std::vector<dom::Node> elementChildren(const dom::Node& parent) {
  std::vector<dom::Node> out;
  if (!parent) return out;
  for (const dom::Node& c : parent.children()) {
    if (c.nodeType() == dom::NodeType::Element) out.push_back(c);
  }
  return out;
}

// The descendant elements with one of the names, in document order: what
// the union `.//a | .//b` selects.
inline std::vector<dom::Node> descendantsNamed(const dom::Node& node, std::initializer_list<std::string_view> names) {
  std::vector<dom::Node> out;
  if (!node) return out;
  for (const dom::Node& d : node.descendants()) {
    for (std::string_view name : names) {
      if (d.isElement(name)) {
        out.push_back(d);
        break;
      }
    }
  }
  return out;
}

// Takes every element a path reaches.
struct AnyElement {
  bool operator()(const dom::Node&) const { return true; }
};

// The first element in document order at the end of a path of child names
// that `accept` takes, every branch of the path tried (`{"notations", "tied"}`
// looks in each `notations` child): what the short relative XPath
// `notations/tied[...]` selects first, found by a walk. The null node when
// none is.
template <class Accept>
dom::Node findPathFrom(const dom::Node& parent, std::span<const std::string_view> path, const Accept& accept) {
  if (!parent || path.empty()) return {};
  for (const dom::Node& c : parent.children()) {
    if (!c.isElement(path.front())) continue;
    if (path.size() == 1) {
      if (accept(c)) return c;
    } else if (dom::Node found = findPathFrom(c, path.subspan(1), accept)) {
      return found;
    }
  }
  return {};
}

template <class Accept = AnyElement>
dom::Node findPath(const dom::Node& parent, std::initializer_list<std::string_view> path, const Accept& accept = {}) {
  return findPathFrom(parent, std::span<const std::string_view>(path.begin(), path.size()), accept);
}

// Every element at the end of the path that `accept` takes, in document
// order: what `a/b[...]` selects.
template <class Accept>
void elementsAtPathFrom(const dom::Node& parent, std::span<const std::string_view> path, const Accept& accept,
                        std::vector<dom::Node>& out) {
  if (!parent || path.empty()) return;
  for (const dom::Node& c : parent.children()) {
    if (!c.isElement(path.front())) continue;
    if (path.size() > 1)
      elementsAtPathFrom(c, path.subspan(1), accept, out);
    else if (accept(c))
      out.push_back(c);
  }
}

template <class Accept = AnyElement>
std::vector<dom::Node> elementsAtPath(const dom::Node& parent, std::initializer_list<std::string_view> path,
                                      const Accept& accept = {}) {
  std::vector<dom::Node> out;
  elementsAtPathFrom(parent, std::span<const std::string_view>(path.begin(), path.size()), accept, out);
  return out;
}

// The attribute has exactly this value (absent is no value).
inline bool attributeIs(const dom::Node& element, std::string_view name, std::string_view value) {
  const std::optional<std::string> v = element.getAttribute(name);
  return v && *v == value;
}

// The first descendant element of that name in document order (`.//name`),
// or the null node.
inline dom::Node firstDescendant(const dom::Node& node, std::string_view name) {
  return node ? node.descendantElement(name) : dom::Node();
}

// `text` is exactly the decimal form of a number 1..limit ("3", never "03"
// or " 3"): what a comparison of the text with that number's text accepts.
inline std::int32_t exactPositive(std::string_view text, std::int32_t limit) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return 0;
  std::int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v <= limit ? v : 0;
}

// The text of the first child element of that name; "" when there is none.
inline std::string childText(const dom::Node& parent, std::string_view name) {
  const dom::Node child = childElement(parent, name);
  return child ? child.text() : std::string();
}

// The integer value of the first child of that name, when it exists and its
// text is a number (a number beyond 16 bits is the runtime's overflow).
inline std::optional<std::int16_t> numericChild(const dom::Node& parent, std::string_view name) {
  const dom::Node child = childElement(parent, name);
  if (!child || !rt::isNumeric(child.text())) return std::nullopt;
  return rt::toInt16(child.text());
}

}  // namespace trelmont::model
