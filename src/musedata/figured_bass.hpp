#pragma once
// Figured-bass records ("f"): the figures under a bass note and their
// duration.
#include "dom/dom.hpp"
#include "musedata/marks_host.hpp"

namespace vannoway {

// Appends one `figured-bass` to the current measure; it becomes the element
// that a following print suggestion of column 1 addresses.
bool ParseFiguredBass(MarkHost& host);

// Writes the record of one `figured-bass`, and its print suggestion as a
// "P" line of its own when it has position or print attributes.
bool SaveFiguredBass(MarkHost& host, const dom::Node& figuredBass);

}  // namespace vannoway
