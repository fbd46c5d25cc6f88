// The characters an XML 1.0 document can hold, checked wherever a text or an
// attribute value enters a document, and filtered by readers of outside text.
#include <cstdio>

#include "dom/dom.hpp"
#include "runtime/error.hpp"

namespace dom {

namespace {

// Decodes the UTF-8 sequence at `at`; answers its length, 0 when malformed.
std::size_t decode(std::string_view s, std::size_t at, char32_t& c) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(at);
  std::size_t n = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) n = 2, c = lead & 0x1F, min = 0x80;
  else if ((lead & 0xF0) == 0xE0) n = 3, c = lead & 0x0F, min = 0x800;
  else if ((lead & 0xF8) == 0xF0) n = 4, c = lead & 0x07, min = 0x10000;
  else return 0;
  if (at + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(at + i) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool isXmlCharacter(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

std::string xmlCharactersOnly(std::string_view utf8) {
  // Printable ASCII, tabs and line ends (nearly every text) pass as they are.
  bool plain = true;
  for (char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 || (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D)) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    const std::size_t n = decode(utf8, at, c);
    if (n == 0) {
      ++at;
      continue;
    }
    if (isXmlCharacter(c)) out.append(utf8.substr(at, n));
    at += n;
  }
  return out;
}

void requireXmlText(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    const std::size_t n = decode(utf8, at, c);
    if (n == 0) rt::raiseRuntime(rt::err::InvalidCall, "the text is not UTF-8, which an XML document must hold");
    if (!isXmlCharacter(c)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      rt::raiseRuntime(rt::err::InvalidCall, std::string("the text holds ") + code + ", which XML cannot hold");
    }
    at += n;
  }
}

}  // namespace dom
