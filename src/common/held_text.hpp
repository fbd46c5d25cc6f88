#pragma once
// The longest text the host holds: a text it stores is counted in bytes of
// the code page, and a text past the limit is kept cut to what fits rather
// than failing the conversion. The cut falls between characters, never
// inside one (a UTF-8 sequence, or a character the code page writes in two
// bytes).
#include <cstddef>
#include <string>
#include <string_view>

namespace trelmont {

// Bytes of a host text, in the code page.
inline constexpr std::size_t kHostTextBytes = 32767;

// Whether the host holds `text` (UTF-8) whole.
bool HostHoldsText(std::string_view text, std::size_t limit = kHostTextBytes);

// The longest start of `text` (UTF-8), ending between characters, that the
// host holds; the whole text when it fits.
std::string HostHeldText(std::string_view text, std::size_t limit = kHostTextBytes);

}  // namespace trelmont
