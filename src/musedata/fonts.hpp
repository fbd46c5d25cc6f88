#pragma once
// MuseData font numbers: a number names a family and, for serif text, bold
// or italic. Direction text switches fonts with "!" and digits.
#include <string>
#include <vector>

#include "dom/dom.hpp"

namespace vannoway {

// Sets the font attributes of a number on the element; an unknown number
// (also an empty one) sets nothing.
void AddFontNumber(dom::Node& element, const std::string& number);

// The font number of the element's font attributes, empty when none fits.
std::string ConvertFontNumber(const dom::Node& element);

// Splits direction text at its font escapes into runs and their font numbers
// (empty where a run has no escape of its own). Both lists are filled from
// their first entry; the answer is the number of runs, at least 1.
int DivideFonts(const std::string& text, std::vector<std::string>& runs, std::vector<std::string>& fonts);

}  // namespace vannoway
