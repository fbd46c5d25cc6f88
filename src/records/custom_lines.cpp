/*
 * Keeps five strings in step with the raw-text numbers of a line-style record. Loading fetches the
 * strings through the numbers, and saving sends the marked strings back ahead of the record. The
 * line type is also translated to a name.
 */
#include "records/custom_lines.hpp"

#include "common/finale_com.hpp"

namespace trelmont {

// The order must match indexes 0 to 4 of texts_ and marks_, or a text would go out under another
// text's number.
std::array<std::int16_t*, 5> CustomLineDefinition::textNumbers() {
  return {&LeftStartTextID_, &LeftContTextID_, &RightEndTextID_, &CenterFullTextID_, &CenterAbbrTextID_};
}

void CustomLineDefinition::ReadTexts() {
  const std::array<std::int16_t*, 5> numbers = textNumbers();
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    // Without this, a number of 0 or below would leave the previous record's text in place.
    texts_[i].clear();
    if (*numbers[i] > 0) texts_[i] = GetRawText(kTextTag, *numbers[i]);
  }
}

void CustomLineDefinition::Create(std::int16_t cmper, std::int16_t inci) {
  Record::Create(cmper, inci);
  ClearMarks();
}

void CustomLineDefinition::Load(std::int16_t cmper, std::int16_t inci) {
  Guard(records::Label("Load", kInfo.className), kInfo.handlers.load, [&] {
    Record::Load(cmper, inci);
    ReadTexts();
  });
  ClearMarks();
}

void CustomLineDefinition::GetNext(std::int16_t cmper, std::int16_t inci) {
  Guard(records::Label(kInfo.nextVerb, kInfo.className), kInfo.handlers.next, [&] {
    Record::GetNext(cmper, inci);
    ReadTexts();
  });
}

void CustomLineDefinition::beforeSave() {
  const std::array<std::int16_t*, 5> numbers = textNumbers();
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    // Negative numbers pass here although ReadTexts skips them: a marked text with number -1 is
    // sent, one with 0 is not.
    if (marks_[i] && *numbers[i] != 0) SetRawText(kTextTag, *numbers[i], texts_[i]);
  }
}

void CustomLineDefinition::Save() {
  Record::Save();
  ClearMarks();
}

std::string CustomLineDefinition::XmlLineType() {
  return Guard("Finale CustomLineDefinition XmlLineType error ", answers::Code(0x8004075D), [&]() -> std::string {
    // Linetypeinfo matters only for type 2, where it is compared as a character code.
    switch (LineType()) {
      case 0:
        return "solid";
      case 1:
        return "dashed";
      case 2:
        switch (Linetypeinfo()) {
          case '~':
            return "wavy";
          case ' ':
            return "none";
          case '.':
            return "dotted";
          default:
            return {};
        }
      default:
        return {};
    }
  });
}

}  // namespace trelmont
