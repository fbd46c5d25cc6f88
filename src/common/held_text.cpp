#include "common/held_text.hpp"

#include <vector>

#include "runtime/codepage.hpp"

namespace trelmont {

bool HostHoldsText(std::string_view text, std::size_t limit) {
  // No character is longer in the code page than in UTF-8.
  if (text.size() <= limit) return true;
  return rt::toAnsi(text).size() <= limit;
}

std::string HostHeldText(std::string_view text, std::size_t limit) {
  if (HostHoldsText(text, limit)) return std::string(text);
  // The ends of the characters; the code-page length of a start grows with
  // it, so the longest that fits is found by halving.
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
  std::size_t fits = 0, tooLong = ends.size();  // counts of characters
  while (tooLong - fits > 1) {
    const std::size_t mid = fits + (tooLong - fits) / 2;
    if (rt::toAnsi(text.substr(0, ends[mid - 1])).size() <= limit)
      fits = mid;
    else
      tooLong = mid;
  }
  return std::string(text.substr(0, fits == 0 ? 0 : ends[fits - 1]));
}

}  // namespace trelmont
