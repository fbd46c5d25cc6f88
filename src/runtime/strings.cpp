/*
 * Trims, changes case and makes text printable, byte by byte and without the locale. The trimming
 * and case functions return new strings and treat bytes outside ASCII as plain data. The two
 * printing functions share one loop, which measures a UTF-8 sequence at a time and then copies or
 * escapes it; they differ only in whether line feeds and tabs are kept.
 */
#include "runtime/strings.hpp"

#include <cstdio>

namespace rt {
namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is
// not one.
std::size_t utf8Length(std::string_view text) {
  // The text must not be empty, as byte 0 is read without a test.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t n = 0;
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF; they leave
  // `n` at 0.
  if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  if (lead >= 0xE0 && lead <= 0xEF) n = 3;
  if (lead >= 0xF0 && lead <= 0xF4) n = 4;
  if (n == 0 || text.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  // Overlong forms and surrogates are not UTF-8 either.
  if (lead == 0xE0 && byte(1) < 0xA0) return 0;
  // ED A0 to ED BF would encode the surrogates U+D800 to U+DFFF.
  if (lead == 0xED && byte(1) >= 0xA0) return 0;
  if (lead == 0xF0 && byte(1) < 0x90) return 0;
  // F4 90 would start at U+110000, past the last code point.
  if (lead == 0xF4 && byte(1) >= 0x90) return 0;
  return n;
}

// "\xHH" for a byte, "\u00HH" for a C1 character.
std::string escaped(unsigned char value, bool c1) {
  char buf[16];
  if (c1)
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(value));
  else
    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(value));
  return buf;
}

char lowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string trim(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // A first kept character means there is a last one too. For "  a b " they are at 2 and 4, so the
  // length is 3.
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string trimLeft(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trimRight(std::string_view text, std::string_view blanks) {
  const std::size_t last = text.find_last_not_of(blanks);
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerChar(c);
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperChar(c);
  return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerChar(a[i]) != lowerChar(b[i])) return false;
  return true;
}

namespace {

std::string escapedControls(std::string_view text, bool keepLineFeedsAndTabs) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t n = utf8Length(text);
    if (n == 0) {
      out += escaped(lead, false);
      // Only one byte is dropped, so reading picks up again at the next character: the bytes C3 41
      // give \xC3 and then A.
      text.remove_prefix(1);
      continue;
    }
    const bool kept = keepLineFeedsAndTabs && (lead == '\n' || lead == '\t');
    if (n == 1 && (lead < 0x20 || lead == 0x7F) && !kept) {
      out += escaped(lead, false);
    } else if (n == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
      out += escaped(static_cast<unsigned char>(text[1]), true);
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return out;
}

}  // namespace

std::string printableText(std::string_view text) { return escapedControls(text, true); }

std::string oneLineText(std::string_view text) { return escapedControls(text, false); }

}  // namespace rt
