#pragma once
// The score document as the converter makes and fills it: the empty partwise
// document, the MuseData text codes in both directions, and small helpers for
// walking elements by name.
#include <string>
#include <string_view>
#include <vector>

#include "dom/dom.hpp"
#include "formats/score_doctype.hpp"

namespace vannoway {

// The public identifier and system location written into every new score.
inline constexpr std::string_view kPublicId = quavrel::kPartwisePublicId;
inline constexpr std::string_view kPartwiseLocation = quavrel::kPartwiseLocation;

// A new score document: declaration, DOCTYPE and an empty `score-partwise`
// root. Nothing is fetched for the DOCTYPE. The system identifier argument
// (the folder of the local document type definitions) does not enter it.
dom::Document InitializeXML(const std::string& systemIdentifier);

// Adds a MuseData text (8-bit) to an element as text and entity-reference
// children, decoding backslash codes; on a comment node it sets the cleansed
// text. A null node is error 6079.
bool AddText(const dom::Node& node, std::string_view text);
// A MuseData text as the score shows it once `AddText` has read it: its
// codes decoded, in the document's UTF-8. What a message quotes of a
// MuseData text goes through it, never the raw codes.
std::string shownText(std::string_view text);
// The MuseData text (8-bit) of an element's direct text and entity-reference
// children; empty for a null node.
std::string GetText(const dom::Node& element);

// First child element of that name (null when none).
dom::Node childElement(const dom::Node& parent, std::string_view name);
std::vector<dom::Node> childElements(const dom::Node& parent, std::string_view name);
// Every child element, in document order.
std::vector<dom::Node> childElements(const dom::Node& parent);
// A new element, appended to parent, with an optional plain text.
dom::Node appendElement(const dom::Node& parent, std::string_view name);
dom::Node appendElement(const dom::Node& parent, std::string_view name, std::string_view utf8Text);
// The text of a node, empty for a null node.
std::string textOf(const dom::Node& node);
// The 8-bit text of a child element that the writer cannot do without:
// runtime error 91 when the child is missing.
std::string requiredText(const dom::Node& parent, std::string_view name);
// Runtime error 91 for a null node.
dom::Node required(const dom::Node& node);

}  // namespace vannoway
