/*
 * Reads a name out of its text block as plain text and writes a changed name into a new block,
 * with both directions sharing one cached copy.
 */
#include "records/name_texts.hpp"

#include <optional>

#include "common/errors.hpp"
#include "common/text_commands.hpp"
#include "records/answers.hpp"
#include "records/text_blocks.hpp"

namespace trelmont::records {

std::string NameText::Get(std::string_view label, std::int32_t code, std::int32_t version, std::int16_t number) {
  return GuardSaving(
      label, code,
      [&] {
        // Once loaded, the number and version passed in are ignored, so an object that takes
        // another record needs Reset first.
        if (!loaded_) {
          TextBlock block;
          block.FinaleVersion(version);
          block.Load(number, 0);
          cache_ = ParseCaretCommands(block.TextTag(), block.Text());
          loaded_ = true;
        }
        return cache_;
      },
      [](const rt::Error& e) -> std::optional<std::string> {
        if (IsCode(e, answers::TextBlockAbsent) || IsCode(e, answers::TextBlock2004Absent)) return std::string();
        return std::nullopt;
      });
}

void NameText::Let(std::string_view label, std::int32_t code, std::int32_t version, std::int16_t& number,
                   std::string_view value, bool emptyIsNone) {
  Guard(label, code, [&] {
    // After Reset(true) an empty value matches the empty cache, so no block is made even without
    // emptyIsNone.
    if (loaded_ && value == cache_) return;
    if (value.empty() && emptyIsNone) {
      number = 0;
    } else {
      TextBlock block;
      block.FinaleVersion(version);
      block.Create(-1, 0);
      block.TextTag(tags::Names);
      block.TextID(-1);
      // The name is plain text: a caret in it is doubled so that it stays a
      // caret and never starts a command.
      std::string text(kNameFontPrefix);
      // The value "A^B" is stored as the prefix followed by "A^^B".
      for (char c : value) {
        text += c;
        if (c == '^') text += '^';
      }
      block.Text(text);
      block.Save();
      // Set only after Save returns, so an error raised earlier leaves number and cache as they
      // were.
      number = block.Cmper();
    }
    cache_ = value;
    loaded_ = true;
  });
}

}  // namespace trelmont::records
