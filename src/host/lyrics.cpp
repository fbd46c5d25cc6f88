#include "host/lyrics.hpp"

#include <cctype>

#include "host/caret.hpp"

namespace host {

std::vector<Syllable> SplitSyllables(std::string_view text,
                                     const std::function<std::int16_t(const std::string&)>& fontNumber) {
  std::vector<Syllable> out;
  CaretState state;
  Syllable current;
  bool hasText = false;  // the syllable has a character of its own
  auto finish = [&](bool hyphen) {
    if (hasText) {
      current.hyphen = hyphen;
      out.push_back(std::move(current));
    }
    // Commands gathered without text carry over to the next syllable.
    if (hasText) current = Syllable{};
    hasText = false;
  };
  // The first ")" from where it was last looked for: a command ends there,
  // so the reader is handed the text up to it, and a text of many carets is
  // searched once, not to its end at each.
  std::size_t close = std::string_view::npos;
  bool closeFound = false;
  auto closeFrom = [&](std::size_t from) {
    if (!closeFound || (close != std::string_view::npos && close < from)) {
      close = text.find(')', from);
      closeFound = true;
    }
    return close;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '^') {
      const std::size_t last = text.substr(i).starts_with("^^") ? i + 1 : closeFrom(i);
      std::size_t used =
          last == std::string_view::npos ? 0 : ReadCaretCommand(text.substr(i, last + 1 - i), state, fontNumber);
      if (used == 0) {
        // A command this reader cannot apply (an unknown font) is kept as
        // written; any other caret is a character, so the words after it
        // are not taken for a command's arguments.
        std::size_t j = i + 1;
        while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
        const std::size_t argsEnd = j > i + 1 && j < text.size() && text[j] == '(' ? closeFrom(j) : std::string_view::npos;
        used = argsEnd == std::string_view::npos ? 1 : argsEnd - i + 1;
        state.literalCaret = used == 1 ? 1 : 0;
      }
      const bool literal = state.literalCaret != 0;
      if (literal && !hasText) {
        current.font = state.font;
        current.size = state.size;
        current.efx = state.effects;
      }
      current.text.append(text.substr(i, used));
      if (literal) hasText = true;
      i += used;
      continue;
    }
    if (c == ' ' || c == '-') {
      finish(c == '-');
      ++i;
      continue;
    }
    if (!hasText) {
      current.font = state.font;
      current.size = state.size;
      current.efx = state.effects;
    }
    current.text.push_back(c);
    hasText = true;
    ++i;
  }
  finish(false);
  return out;
}

}  // namespace host
