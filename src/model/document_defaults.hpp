#pragma once
// Document-wide answers read from the open document's records: staff-group
// count, option defaults, the empty-document test and the font lookups.
// Distances are in page units and durations in EDU, as the records hold them.
#include <cstdint>
#include <string>

namespace trelmont {

// The score's own staff groups (those filed under Cmper1 0).
std::int16_t CountGroups();
void DefaultClefChange(std::int16_t& percent, std::int16_t& offset);
void DefaultEndingTextOffsets(std::int16_t& horizontal, std::int16_t& line);
std::int16_t DefaultEnclosureLineWidth();
// Quarter notes per minute, halves to even; 0 when the document keeps no
// metronome option. A tempo beyond 16 bits is clamped (with a log line).
std::int16_t DefaultTempo();
// 0 when the document has no field record 11.
std::int16_t DefaultWedgeSpread();
// True when the document holds no frame of entries.
bool EmptyFile();
// Font lookups over the document's fonts numbered 1 and up (font 0 is never
// looked at), in the order of their numbers, gaps in the numbering included.
// FindFont compares exactly (case matters) and answers -1 for no such font;
// the other two answer 0 when no font qualifies or anything fails.
std::int16_t FindFont(const std::string& name);
std::int16_t FirstMusicFont();
std::int16_t FirstTextFont();
// Whether common time and cut time are shown as symbols (exactly 1 in the
// option record).
void TimeSignatureAbbreviations(bool& common, bool& cut);

}  // namespace trelmont
