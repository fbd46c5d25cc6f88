#pragma once
// The staff record in force at a position: the staff's own record
// with the staff styles assigned there applied, and the stretch over which
// that result holds.
#include <cstdint>
#include <optional>

#include "host/document.hpp"

namespace host {

// Nothing when the staff has no staff record. The stretch fields
// (RangeStartMeas/Edu, RangeEndMeas/Edu) of the answer hold the largest run
// of positions around (meas, edu) that give the same staff record; an open
// end is measure 32767 and EDU 0x7FFFFFFF, an open start measure 1, EDU 0.
std::optional<Record> currentStaffSpec(const Document& doc, std::int16_t staff, std::int16_t meas, std::int32_t edu);

}  // namespace host
