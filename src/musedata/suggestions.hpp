#pragma once
// Print ("P") and sound ("S") suggestion records. Each refines the record
// before it through items "C<column>:<codes>"; the column names the element
// that the codes change.
#include <string>
#include <string_view>

#include "dom/dom.hpp"
#include "musedata/marks_host.hpp"

namespace vannoway {

// Takes a number (an optional leading "-" and digits) off the front of the
// text and answers it. The text is a view that moves on past the number, so
// that a long run of codes reads in one pass.
std::string GetNextNumber(std::string_view& text);

bool ParsePrintSuggestion(MarkHost& host);
bool ParseSoundSuggestion(MarkHost& host);

// The "P" record of a `print` element (nothing for one without attributes).
bool SavePrint(MarkHost& host, const dom::Node& print);
// The "S" record of a `sound` element.
bool SaveSound(MarkHost& host, const dom::Node& sound);

// Adds the position item of a notation element at its column to the pending
// print line; `placement` and `orientation` say which of those attributes
// are written.
void SavePosition(MarkHost& host, const dom::Node& element, int column, bool placement, bool orientation);

// Opens a group "C<column>:" in a pending suggestion line that starts with
// `letter` ("P" or "S") and appends `codes` to it.
void AddSuggestionGroup(std::string& line, char letter, int column, const std::string& codes);

// A vertical offset for the other direction: a numeric text negated as a
// whole number, any other text as it stands.
std::string negatedIfNumeric(const std::string& value);

}  // namespace vannoway
