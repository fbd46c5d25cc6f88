/*
 * Turns the alignment codes and adjustments of a text or shape expression definition into default
 * offsets. Both classes share the templates below and pass a flag for the cases where text
 * differs; in the older form their methods answer 0 without reaching the templates. Creating a
 * text expression also hands the host a text length.
 */
#include "records/expressions.hpp"

#include "common/finale_com.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

namespace {

// The default placement of both definition kinds: they agree except where a
// text expression has answers of its own (`text`), and sums that leave the
// answer's width are overflow errors.
template <class D>
std::int32_t DefaultMeasX(const D& d, bool text, std::int32_t x, std::int16_t instrument, std::int16_t measure) {
  // With neither instrument nor measure given, text gets fixed answers and no measure duration is
  // asked for.
  const bool catalogue = instrument == 0 && measure == 0;
  switch (d.MeasAlign()) {
    case 0:
    case 1:
    case 2:
    case 7:
      if (text && catalogue) return -50;
      // Cancels x when added to it: 512 gives -512. Widening first lets the lowest 32-bit value
      // reach the range check instead of overflowing in the negation.
      return rt::checked32(-static_cast<std::int64_t>(x));
    case 6:
      if (text && catalogue) return 1000;
      // The distance from x to the measure's end: duration 4096 and x 1024 give 3072.
      return rt::checked32(static_cast<std::int64_t>(FxGetMeasureDuration(instrument, measure)) - x);
    default:
      return 0;
  }
}

template <class D>
std::int16_t DefaultMeasY(const D& d, bool text) {
  // An adjustment of 12 gives 48 for code 0 and -168 for code 1. For other codes text keeps the
  // adjustment, while a shape drops it.
  switch (d.VertMeasAlign()) {
    case 0:
      return rt::checked16(d.MeasYadjust() + 36);
    case 1:
      return rt::checked16(d.MeasYadjust() - 180);
    default:
      return text ? d.MeasYadjust() : std::int16_t{0};
  }
}

template <class D>
std::int16_t DefaultNoteY(const D& d, bool text) {
  // The code chooses both the adjustment field, baseline or entry, and the shift. For codes 2, 6
  // and 8 a baseline adjustment of 10 gives -26 for text and -170 for a shape.
  switch (d.VertNoteAlign()) {
    case 1:
    case 7:
      return rt::checked16(d.NoteYadjustBaseline() + 36);
    case 5:
      return rt::checked16(d.NoteYadjustEntry() + 36);
    case 2:
    case 8:
    case 6:
      return rt::checked16(d.NoteYadjustBaseline() - (text ? 36 : 180));
    case 4:
    case 3:
      return d.NoteYadjustEntry();
    default:
      return d.NoteYadjustBaseline();
  }
}

}  // namespace

// ---- TextExpression ---------------------------------------------------------

void TextExpression::Create(std::int16_t cmper, std::int16_t inci, std::int16_t textLength) {
  // Must be set before Record::Create, because passCreateExtra gets no length argument and reads
  // this member.
  textLength_ = textLength;
  Record::Create(cmper, inci);
}

void TextExpression::passCreateExtra(records::HostCall& call) {
  // The newer form announces the length of the same constant that afterCreateRead puts into
  // DescText_, so the two must change together.
  call.value(newerForm() ? static_cast<std::int16_t>(kDescription.size()) : textLength_);
}

void TextExpression::afterCreateRead() {
  if (newerForm()) DescText_ = std::string(kDescription);
}

std::int32_t TextExpression::GetDefaultMeasX(std::int32_t x, std::int16_t instrument, std::int16_t measure) {
  return Guard("Finale TextExpression GetDefaultMeasX error ", answers::Code(0x800407C4), [&]() -> std::int32_t {
    return newerForm() ? DefaultMeasX(*this, true, x, instrument, measure) : 0;
  });
}

std::int16_t TextExpression::GetDefaultMeasY() {
  return Guard("Finale TextExpression GetDefaultMeasY error ", answers::Code(0x800407C5),
               [&]() -> std::int16_t { return newerForm() ? DefaultMeasY(*this, true) : std::int16_t{0}; });
}

std::int32_t TextExpression::GetDefaultNoteX() {
  // No alignment code is consulted here, unlike the other three defaults.
  return Guard("Finale TextExpression GetDefaultNoteX error ", answers::Code(0x800407C8),
               [&]() -> std::int32_t { return newerForm() ? NoteXadjust() : 0; });
}

std::int16_t TextExpression::GetDefaultNoteY() {
  return Guard("Finale TextExpression GetDefaultNoteY error ", answers::Code(0x800407C9),
               [&]() -> std::int16_t { return newerForm() ? DefaultNoteY(*this, true) : std::int16_t{0}; });
}

// ---- ShapeExpression --------------------------------------------------------

std::int32_t ShapeExpression::GetDefaultMeasX(std::int32_t x, std::int16_t instrument, std::int16_t measure) {
  return Guard("Finale ShapeExpression GetDefaultMeasX error ", answers::Code(0x800407C6), [&]() -> std::int32_t {
    // Passing false means that alignment code 6 asks for the measure duration even when instrument
    // and measure are both 0.
    return newerForm() ? DefaultMeasX(*this, false, x, instrument, measure) : 0;
  });
}

std::int16_t ShapeExpression::GetDefaultMeasY() {
  return Guard("Finale ShapeExpression GetDefaultMeasY error ", answers::Code(0x800407C7),
               [&]() -> std::int16_t { return newerForm() ? DefaultMeasY(*this, false) : std::int16_t{0}; });
}

std::int32_t ShapeExpression::GetDefaultNoteX() {
  return Guard("Finale ShapeExpression GetDefaultNoteX error ", answers::Code(0x800407CA),
               [&]() -> std::int32_t { return newerForm() ? NoteXadjust() : 0; });
}

std::int16_t ShapeExpression::GetDefaultNoteY() {
  return Guard("Finale ShapeExpression GetDefaultNoteY error ", answers::Code(0x800407CB),
               [&]() -> std::int16_t { return newerForm() ? DefaultNoteY(*this, false) : std::int16_t{0}; });
}

}  // namespace trelmont
