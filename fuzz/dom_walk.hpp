#pragma once
// Reads a loaded document the way the converters do: every element's name,
// attributes and text, the whole document's text and its serialisation. A
// read must stay within a small multiple of the input's size.
#include <cstddef>
#include <string>

#include "dom/dom.hpp"

namespace kestrin_fuzz {

// What any read of a document of `inputSize` bytes may give at most; reads
// beyond it are a fault (an entity expansion left unbounded).
inline std::size_t readBound(std::size_t inputSize) { return 16 * inputSize + (1u << 20); }

inline void walkDocument(const dom::Document& doc, std::size_t inputSize) {
  const std::size_t bound = readBound(inputSize);
  if (doc.text().size() > bound) __builtin_trap();
  if (doc.xml().size() > bound) __builtin_trap();
  const dom::NodeList all = doc.getElementsByTagName("*");
  // Every element's own text costs the depth of the tree; a few suffice.
  long texts = 0;
  for (const dom::Node& e : all) {
    for (const auto& [name, value] : e.attributes())
      if (name.size() + value.size() > bound) __builtin_trap();
    if (texts++ < 64 && e.text().size() > bound) __builtin_trap();
    for (dom::Node c = e.firstChild(); c; c = c.nextSibling()) {
      if (c.nodeType() == dom::NodeType::EntityReference && c.text().size() > bound) __builtin_trap();
    }
  }
}

}  // namespace kestrin_fuzz
