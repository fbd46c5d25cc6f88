/*
 * Reads one caret command at the start of a text and applies it to a set of text attributes.
 * ReadCaretCommand does the parsing and answers the length read; ParseCaretCommand wraps it and
 * hands back the remaining text. Changes are gathered in a copy of the state that replaces the
 * caller's once the whole command has proved well formed.
 */
#include "host/caret.hpp"

#include <cctype>
#include <charconv>

#include "runtime/strings.hpp"

namespace host {
namespace {

// A whole signed decimal number that fits the type.
template <class T>
bool number(std::string_view text, T& out) {
  const std::string trimmed = rt::trim(text, rt::kBlanksAndTabs);
  std::string_view s = trimmed;
  // std::from_chars takes a minus sign but no plus sign, so the plus is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // "12x" fails because characters are left over, yet `out` may already hold 12; callers therefore
  // pass a scratch variable or the copied state.
  return ec == std::errc() && p == s.data() + s.size();
}

// A number replaces the whole set of effects. Words work on `current`: with underline (4) in
// force, "plain,bold,italic" goes 0, 1, 3. One unknown word rejects the list and leaves `out`
// alone.
bool effectBits(std::string_view args, std::int16_t current, std::int16_t& out) {
  std::int16_t n = 0;
  if (number(args, n)) {
    out = n;
    return true;
  }
  struct Word {
    std::string_view name;
    std::int16_t bit;
  };
  static constexpr Word kWords[] = {{"bold", kEfxBold},           {"italic", kEfxItalic},
                                    {"underline", kEfxUnderline}, {"outline", kEfxOutline},
                                    {"shadow", kEfxShadow},       {"strikeout", kEfxStrikeout},
                                    {"absolute", kEfxAbsolute},   {"hidden", kEfxHidden}};
  // "plain" clears the effects; each other word adds its bit to what is in
  // force, so "^efx(plain)^efx(bold)^efx(italic)" ends bold and italic.
  std::int16_t bits = current;
  bool any = false;
  while (true) {
    const std::size_t comma = args.find(',');
    const std::string word = rt::trim(args.substr(0, comma), rt::kBlanksAndTabs);
    if (word == "plain") {
      bits = 0;
    } else {
      bool known = false;
      for (const Word& w : kWords) {
        if (word == w.name) {
          bits = static_cast<std::int16_t>(bits | w.bit);
          known = true;
        }
      }
      if (!known) return false;
    }
    any = true;
    if (comma == std::string_view::npos) break;
    args.remove_prefix(comma + 1);
  }
  if (!any) return false;
  out = bits;
  return true;
}

}  // namespace

bool ParseCaretCommand(std::string_view text, std::string& rest, CaretState& state,
                       const std::function<std::int16_t(const std::string& name)>& fontNumber) {
  const std::size_t read = ReadCaretCommand(text, state, fontNumber);
  if (read == 0) return false;
  rest.assign(text.substr(read));
  return true;
}

// For "^size(12)abc" the bracket opens at 5 and closes at 8, the argument is "12" and the answer
// is 9.
std::size_t ReadCaretCommand(std::string_view text, CaretState& state,
                             const std::function<std::int16_t(const std::string& name)>& fontNumber) {
  if (text.size() < 2 || text[0] != '^') return 0;
  if (text[1] == '^') {
    state.literalCaret = 1;
    return 2;
  }
  std::size_t i = 1;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  // The name needs at least one letter and must be followed directly by the bracket.
  if (i == 1 || i >= text.size() || text[i] != '(') return 0;
  const std::size_t close = text.find(')', i);
  if (close == std::string_view::npos) return 0;
  const std::string_view name = text.substr(1, i - 1);
  const std::string_view args = text.substr(i + 1, close - i - 1);

  CaretState next = state;
  next.literalCaret = 0;
  if (name == "font") {
    // Splitting at the last comma lets a font name contain commas: "A,B,0" is font "A,B" with
    // number 0.
    const std::size_t comma = args.rfind(',');
    const std::string fontName = rt::trim(args.substr(0, comma), rt::kBlanksAndTabs);
    if (fontName.empty()) return 0;
    // The number is checked before `fontNumber` is called, since that call may add the font to the
    // document.
    if (comma != std::string_view::npos && !number(args.substr(comma + 1), next.attr1)) return 0;
    const std::int16_t n = fontNumber(std::string(fontName));
    if (n < 0) return 0;
    next.font = n;
  } else if (name == "size") {
    if (!number(args, next.size)) return 0;
  } else if (name == "efx") {
    if (!effectBits(args, state.effects, next.effects)) return 0;
  } else if (name == "baseline") {
    if (!number(args, next.attr2)) return 0;
  }
  // Any other command (the value commands, and those this host does not
  // format) is read over without changing the attributes.
  state = next;
  return close + 1;
}

}  // namespace host
