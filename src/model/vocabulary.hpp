#pragma once
// What the five vocabularies (articulations, text expressions, chord
// symbols, custom lines, staff styles) share: small text helpers of their
// key grammars.
#include <cstdint>
#include <string>
#include <string_view>

namespace trelmont::vocabulary {

// A text from a user's file made safe for a caret text: every "^" doubled,
// so the host reads it as a caret and not as the start of a command.
std::string CaretLiteral(std::string_view text);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// One character of the Windows ANSI code page as UTF-8 text.
std::string AnsiChar(int code);

}  // namespace trelmont::vocabulary
