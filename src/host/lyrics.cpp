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
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '^') {
      std::string rest;
      std::size_t used = 0;
      if (ParseCaretCommand(text.substr(i), rest, state, fontNumber)) {
        used = text.size() - i - rest.size();
      } else {
        // A command this reader cannot apply (an unknown font) is kept as
        // written; any other caret is a character, so the words after it
        // are not taken for a command's arguments.
        std::size_t j = i + 1;
        while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
        const std::size_t close = j > i + 1 && j < text.size() && text[j] == '(' ? text.find(')', j) : std::string_view::npos;
        used = close == std::string_view::npos ? 1 : close - i + 1;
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
