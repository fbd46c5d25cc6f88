/*
 * Small stateless text helpers: they double carets, test how a text begins or ends, and convert
 * one ANSI byte to UTF-8.
 */
#include "model/vocabulary.hpp"

#include "runtime/codepage.hpp"

namespace trelmont::vocabulary {

std::string CaretLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '^') out += '^';
  }
  return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view text, std::string_view suffix) {
  // The size test must come first, since the subtraction would wrap for a text shorter than the
  // suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string AnsiChar(int code) { return rt::fromAnsi(std::string(1, static_cast<char>(code))); }

}  // namespace trelmont::vocabulary
