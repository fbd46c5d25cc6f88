#pragma once
// Finale texts carry their formatting as caret commands: "^font(Arial,8192)",
// "^size(12)", "^efx(plain)" set the font, size and effects of what follows;
// value commands such as "^flat()" or "^value()" stand for a character or a
// number; "^^" is a caret. Formatting commands are read by the host's parser;
// value commands are filled in here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trelmont {

// The two numbers of a text expression that its text can show: "^value()"
// gives `Value`, "^control()" gives `Auxdata1`. The text-expression record
// provides them.
class TextExpressionValues {
 public:
  virtual ~TextExpressionValues() = default;
  virtual std::int16_t Value() const = 0;
  virtual std::int16_t Auxdata1() const = 0;
};

// The tag under which the host parser reads the texts of smart shapes and
// custom lines ("ss").
inline constexpr std::int32_t kShapeTextTag = 29555;

// The document's "EngraverFontSet" font number, read when caret texts are
// parsed: after a command that selects it, an "I" is a no-break space. Both
// converters set it when they start (-1 when the document has no such font),
// so that no value from an earlier document is used.
std::int16_t EngraverFontNumber();
void SetEngraverFontNumber(std::int16_t fontNumber);

// One stretch of a Finale text in one font, size and style.
struct TextPortion {
  std::int16_t Font = 0;
  std::string FontName;
  std::int16_t Size = 0;
  // 1 bold, 2 italic; with 128 set the portion's text is dropped.
  std::int16_t Efx = 0;
  // Further attributes of the host parser, carried from portion to portion.
  std::int32_t Attr1 = 0;
  std::int32_t Attr2 = 0;
  std::int32_t Attr3 = 0;
  std::int32_t Attr4 = 0;
  std::string Text;
  bool IsText = false;
  bool IsMusic = false;
  bool IsMusicText = false;
};

// The length of the caret piece at the start of `text`, which begins with
// "^": "^^" (a caret), or a command up to its first ")", where every command
// the host reads ends (the whole text where no ")" follows).
std::size_t CaretPieceLength(std::string_view text);

// Reads the value command at the start of `text`. `consumed` is its length
// (0 when the text does not begin with a value command), which also tells a
// value that yields nothing ("^value()" without an expression) from no value.
std::string InsertValue(std::string_view text, std::int16_t& consumed, const TextExpressionValues* expression);

// The plain text of a Finale text: formatting commands dropped, value
// commands filled in ("^value()" and "^control()" yield nothing), "^^" as "^".
std::string ParseCaretCommands(std::int32_t tag, std::string_view text);

// Splits a Finale text into portions of one format each. `portions` is
// replaced: element 0 is portion 1, and there are as many elements as the
// result. A portion that has text counts as a text portion when its font is
// a text font and as a symbol portion otherwise. A text whose font was
// never set is in font 0; where the document has no font 0 it is in a text
// font with no name (logged once per text).
std::int16_t ParseTextPortions(std::vector<TextPortion>& portions, std::string_view text, std::int32_t tag,
                               std::int16_t& textPortionCount, std::int16_t& symbolPortionCount,
                               const TextExpressionValues* expression);

// What the export writes of one portion: its text (jazz fonts reduced to
// plain letters), bold, italic, the language guess and whether the text is a
// symbol.
void TextPortionData(const TextPortion& portion, std::string& text, bool& bold, bool& italic, std::string& language,
                     bool& symbol);

// The plain text of a smart shape's text, or empty when it is not plain text
// in a text font; a text whose font was never set is classed as in
// `ParseTextPortions`.
std::string SmartShapeText(std::string_view text);

// The letters of a text in the JazzText font; a lone symbol character for a
// letter comes back as that letter with `symbol` set.
std::string JazzTextStrip(std::string_view text, bool& symbol);

// The letters of a text in the JazzTextExtended font.
std::string JazzTextExtendedStrip(std::string_view text);

}  // namespace trelmont
