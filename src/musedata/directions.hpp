#pragma once
// Musical-direction records ("*"): words, dynamics, wedges, dashes, pedal
// marks, octave shifts, rehearsal marks and segni.
#include <string>

#include "dom/dom.hpp"
#include "musedata/marks_host.hpp"

namespace vannoway {

// Reads the current record into a `direction` appended to the current
// measure. False, with nothing appended, when neither letter names a kind of
// direction: the file ends there.
bool ParseDirection(MarkHost& host);

// The element of one direction letter, or null.
dom::Node CreateDirectionType(MarkHost& host, const std::string& letter);

// 1 when the first letter carries text, plus 2 when the second one does.
int WordDirectionType(const std::string& letter1, const std::string& letter2);

// The child of a `dynamics` element that stands for one run of text.
dom::Node CreateDynamicElement(MarkHost& host, const std::string& run);

// The direction record of one `direction` element, written as one line.
bool SaveDirection(MarkHost& host, const dom::Node& direction);

}  // namespace vannoway
