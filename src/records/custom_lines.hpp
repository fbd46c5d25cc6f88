#pragma once
// Custom line definitions: the style of the line that a custom-line smart
// shape draws (SsLineStyleID names it). Up to five texts stand along the
// line; the record holds only their numbers, and the class reads and writes
// the texts themselves as the host's raw texts of the shape tag.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

class CustomLineDefinition : public records::Record<records::data::CustomLineDefinition> {
 public:
  // Bits of `Flag`: a text at the line's start or its end is shown;
  // `kWithStartText` the import sets on dashes with words and on a trill.
  static constexpr std::int16_t kWithStartText = 0x0001;
  static constexpr std::int16_t kLeftStartText = 0x0002;
  static constexpr std::int16_t kRightEndText = 0x0004;

  static constexpr records::ClassInfo kInfo{
      .className = "CustomLineDefinition",
      .record = "CustomLineDefinition",
      .textName = "CustomLineDefinition",
      .sites = {.createFailed = answers::Code(0x8004067D), .loadNewFailed = answers::Code(0x8004067E),
                .absent = answers::CustomLineDefinitionAbsent, .saveFailed = answers::Code(0x80040680),
                .noNext = answers::CustomLineDefinitionNoNext},
      .handlers = {.create = answers::Code(0x80040681), .load = answers::Code(0x80040682),
                   .save = answers::Code(0x80040683), .next = answers::Code(0x8004074C)},
      .showCreate = 1,
      .showSave = 1,
      .nextVerb = "Next",
  };
  // The raw-text tag of the line texts ("ss").
  static constexpr std::int16_t kTextTag = 0x7373;

  // The five texts, as the host stores them (caret commands, then the
  // characters). A let marks the text for the next Save, and so does a let of
  // its number. A text is written only while its number is not 0; a caller
  // that adds a text sets its number to -1 and the host assigns one.
#define KESTRIN_LINE_TEXT(Name, Index)                                                     \
  const std::string& Name() const { return texts_[Index]; }                                \
  void Name(std::string_view text) {                                                       \
    texts_[Index] = std::string(text);                                                     \
    marks_[Index] = true;                                                                  \
  }                                                                                        \
  std::int16_t Name##ID() const { return Fields::Name##ID(); }                             \
  void Name##ID(std::int16_t number) {                                                     \
    Fields::Name##ID(number);                                                              \
    marks_[Index] = true;                                                                  \
  }
  KESTRIN_LINE_TEXT(LeftStartText, 0)
  KESTRIN_LINE_TEXT(LeftContText, 1)
  KESTRIN_LINE_TEXT(RightEndText, 2)
  KESTRIN_LINE_TEXT(CenterFullText, 3)
  KESTRIN_LINE_TEXT(CenterAbbrText, 4)
#undef KESTRIN_LINE_TEXT

  // Create reads the new record's fields, not its texts.
  void Create(std::int16_t cmper, std::int16_t inci);
  // Load and GetNext read the texts of the numbers above 0 and empty the
  // others; GetNext keeps the marks that the object had.
  void Load(std::int16_t cmper, std::int16_t inci);
  // Writes the marked texts first, so that the numbers the host assigns go
  // into the record. When a text cannot be written the record is not saved
  // and every mark stays.
  void Save();
  void GetNext(std::int16_t cmper, std::int16_t inci);

  // The line kind by its name in the score format: "solid", "dashed",
  // "wavy", "none" or "dotted"; empty for any other kind.
  std::string XmlLineType();

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  void beforeSave() override;

 private:
  std::array<std::int16_t*, 5> textNumbers();
  void ReadTexts();
  void ClearMarks() { marks_ = {}; }

  std::array<std::string, 5> texts_;
  std::array<bool, 5> marks_{};
};

}  // namespace trelmont
