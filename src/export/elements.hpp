#pragma once
// The few helpers through which the export writes the score document, so
// that a writer reads like the element tree it produces.
#include <string_view>

#include "dom/dom.hpp"

namespace trelmont::exporting {

// Sets the text of an element; characters XML cannot hold (a control
// character in a host text) are left out rather than ending the export.
inline void SetText(dom::Node element, std::string_view text) { element.setText(dom::xmlCharactersOnly(text)); }

// A new element of the document, not yet attached, with an optional text.
inline dom::Node NewElement(dom::Document& doc, std::string_view name, std::string_view text = {}) {
  dom::Node e = doc.createElement(name);
  if (!text.empty()) SetText(e, text);
  return e;
}

// A new element appended as the last child of `parent`.
inline dom::Node AppendElement(dom::Node parent, std::string_view name, std::string_view text = {}) {
  dom::Document doc = parent.ownerDocument();
  return parent.appendChild(NewElement(doc, name, text));
}

}  // namespace trelmont::exporting
