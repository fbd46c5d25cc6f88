#pragma once
// The converter's own procedures, each over the run it is given. Each runs
// under the plug-in's error convention with the label "FromXml " + name +
// " error " and its own code; the messages about the user's file are raised
// as the plug-in's own errors so that they reach the user unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dom/dom.hpp"
#include "import/run.hpp"

namespace trelmont::importing {

// Codes that the run tells apart.
inline constexpr std::int32_t kUserCancel = static_cast<std::int32_t>(0x80040343);
inline constexpr std::int32_t kQuavrelFileMissing = static_cast<std::int32_t>(0x8004049D);
inline constexpr std::int32_t kMuseDataFileMissing = static_cast<std::int32_t>(0x8004049E);
inline constexpr std::int32_t kNoMatchingPart = static_cast<std::int32_t>(0x80040663);
inline constexpr std::int32_t kImportFailed = static_cast<std::int32_t>(0x800402C7);

// Raises the plug-in's own error `code` with `description`, unlogged.
[[noreturn]] void RaiseOwn(std::int32_t code, const std::string& description);
// The same for a failure the user is told of: `message` first (the string
// table's text), then, on a line of its own after a colon (or after the
// message's closing period), the cause that was logged for it (an element
// and a reason, or a file and its line) where there is one.
[[noreturn]] void RaiseOwn(std::int32_t code, const std::string& message, const std::string& cause);

// The source (source.cpp): a score file, timewise turned partwise, or
// MuseData part files; either sets Document and Root.
void InitializeFromXml(Run& run);
void InitializeFromMuseData(Run& run);
// The message of a failed load: string 176 with the reason, the URL, and
// string 177 with line, position and source text.
std::string ParseErrorMessage(const dom::ParseError& e);

// The header (header.cpp): sets Software, refuses files of the other
// program's beta converter, writes title, composer and rights.
void InitializeHeader(Run& run);
// Whether the file's software texts are those of the other program's beta
// converter: one names that program at no version or one before it wrote
// scores itself, none names a version from then on, and none names Kestrin.
bool WrittenByBetaConverter(const std::vector<std::string>& software);
// The date of an "YYYY-MM-DD" text, months and days past their ends carried
// over; nullopt for any other text.
std::optional<CalendarDate> EncodingDate(const std::string& text);

// Parts, staff slots, groups and default fonts (parts.cpp).
void InitializeParts(Run& run);
// The part's staves, clefs, times and transpositions whose numbers the
// host's 16-bit fields cannot hold are left out of it before anything reads
// them, each with its log line (unreadable_numbers.cpp); InitializeParts
// calls it for every part before it counts the part's staves.
void DropUnreadableNumbers(const Run& run, const XmlPart& part);
// Music that no score-part takes (a part whose id the part list lacks, or a
// later part of an id already taken) is left out: the log names each such
// part by its id and says why.
void LogPartsLeftOut(Run& run);
// A key whose `fifths` is no number is left out of the score before any part
// reads it (key_time.cpp): the key in force goes on, and the log names it.
void DropUnreadableKeys(Run& run);
void DeleteGroups(Run& run);
void DeleteExtraSlots(Run& run);
void InitializeGroups(Run& run);
void InitializeFontPrefs(Run& run);

// Instruments and MIDI set-up (orchestra.cpp).
void InitializeOrchestra(Run& run);

// The host's note-spacing menu commands (from_xml.cpp).
void ApplyNoteSpacing(Run& run);

}  // namespace trelmont::importing
