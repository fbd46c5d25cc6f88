#pragma once
// The host's reader of caret commands, the formatting commands that texts
// carry inside them ("^font(Times New Roman,8192)", "^size(12)",
// "^efx(bold)", "^^"). One call reads the one command at the start of a text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace host {

// Effect bits of "^efx(...)".
inline constexpr std::int16_t kEfxBold = 1, kEfxItalic = 2, kEfxUnderline = 4, kEfxOutline = 8, kEfxShadow = 16,
                              kEfxStrikeout = 32, kEfxAbsolute = 64, kEfxHidden = 128;

struct CaretState {
  std::int16_t literalCaret = 0;
  std::int16_t font = 0;
  std::int16_t size = 0;
  std::int16_t effects = 0;
  // Attr1: the second number of "^font(name,n)"; Attr2: the "^baseline(n)"
  // offset. Attr3 and Attr4 are kept as they come.
  std::int32_t attr1 = 0, attr2 = 0, attr3 = 0, attr4 = 0;
};

// Reads the caret command at the start of `text` (ANSI bytes). On success
// answers true, puts the text after the command in `rest` (always shorter
// than `text`), sets `literalCaret` (1 for "^^", else 0) and changes only
// the attributes that the command sets. Font names become numbers through
// `fontNumber` (which adds names the document lacks; a negative answer
// means the name cannot be had). Value commands such as
// "^flat()" and commands this host does not know are read and change
// nothing. Answers false, changing nothing, for a text that does not begin
// with a well-formed command.
bool ParseCaretCommand(std::string_view text, std::string& rest, CaretState& state,
                       const std::function<std::int16_t(const std::string& name)>& fontNumber);

// The same, answering the length of the command read (0: not parsed) and
// copying nothing, for a reader that walks a text command by command. A
// command ends at its first ")": a reader that hands over the text only up
// to there reads the same.
std::size_t ReadCaretCommand(std::string_view text, CaretState& state,
                             const std::function<std::int16_t(const std::string& name)>& fontNumber);

}  // namespace host
