#pragma once
// Messages with numbered placeholders "%1", "%2", ... and the localised
// string table they come from.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trelmont {

// Fills "%1", "%2", ... in order from args (args[0] fills "%1"); filling
// stops at the first placeholder missing from the text.
std::string FormatString(std::string_view text, std::span<const std::string> args);
inline std::string FormatString(std::string_view text, std::initializer_list<std::string> args) {
  return FormatString(text, std::span<const std::string>(args.begin(), args.size()));
}

// The string-table entry in the user's language; an entry that language lacks
// comes from the English table. Runtime error 326 when no table has it.
std::string LoadResString(std::int32_t id);
// The entry in a given language (1031, 1033, 1040, 1041), with the same fallback.
std::string LoadResString(std::int32_t id, int language);

// LoadResString then FormatString.
std::string FormatResString(std::int32_t id, std::span<const std::string> args);
inline std::string FormatResString(std::int32_t id, std::initializer_list<std::string> args = {}) {
  return FormatResString(id, std::span<const std::string>(args.begin(), args.size()));
}

}  // namespace trelmont
