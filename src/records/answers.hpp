#pragma once
// The codes of the record layer that callers compare as answers, not faults:
// a record that is absent, a walk that has reached its end. They are raised
// without a log line and must keep exactly these numbers, because the part
// model, the vocabularies and both converters test for them by value
// (together with the source "RarureRodoDi", see trelmont::IsCode).
#include <cstdint>

namespace trelmont::answers {

// A whole error number given as the unsigned hexadecimal it is written in.
constexpr std::int32_t Code(std::uint32_t whole) { return static_cast<std::int32_t>(whole); }

// Measures.
inline constexpr std::int32_t MeasureSpecAbsent = Code(0x80040300);
inline constexpr std::int32_t MeasureFloatAbsent = Code(0x8004037C);

// Text blocks (older form / 2004 form).
inline constexpr std::int32_t TextBlockAbsent = Code(0x80040308);
inline constexpr std::int32_t TextBlock2004Absent = Code(0x8004079F);

// Expression definitions (older form / 2004 form) and their enclosures.
inline constexpr std::int32_t TextExpressionAbsent = Code(0x8004039C);
inline constexpr std::int32_t TextExpression2004Absent = Code(0x800407AA);
inline constexpr std::int32_t TextExpressionNoNext = Code(0x8004044B);
inline constexpr std::int32_t TextExpression2004NoNext = Code(0x800407AC);
inline constexpr std::int32_t ShapeExpressionAbsent = Code(0x80040394);
inline constexpr std::int32_t ShapeExpression2004Absent = Code(0x800407A5);
inline constexpr std::int32_t TextExpEnclosureAbsent = Code(0x800405D4);

// Expression assignments: no further expression in the measure or on the entry.
inline constexpr std::int32_t ScoreExpressionAbsent = Code(0x80040390);
inline constexpr std::int32_t StaffExpressionAbsent = Code(0x80040398);

// Smart shapes (older form / 2004 form), their measure and entry marks, and
// custom line definitions.
inline constexpr std::int32_t SmartShapeAbsent = Code(0x800403DF);
inline constexpr std::int32_t SmartShape2004Absent = Code(0x800407B6);
inline constexpr std::int32_t MeasureShapeAbsent = Code(0x800403D7);
inline constexpr std::int32_t EntryShapeAbsent = Code(0x800403E9);
inline constexpr std::int32_t CustomLineDefinitionAbsent = Code(0x8004067F);
inline constexpr std::int32_t CustomLineDefinitionNoNext = Code(0x8004074B);

// Staff specifications (older form / 2003 form), and the specification in
// force at a position.
inline constexpr std::int32_t StaffSpecAbsent = Code(0x80040304);
inline constexpr std::int32_t StaffSpec2003Absent = Code(0x80040673);
inline constexpr std::int32_t StaffSpecCurrentAbsent = Code(0x8004062C);
inline constexpr std::int32_t StaffSpec2003CurrentAbsent = Code(0x80040675);

// Staff styles and groups: the end of a walk.
inline constexpr std::int32_t StaffStyleNoNext = Code(0x80040749);
inline constexpr std::int32_t StaffStyle2003NoNext = Code(0x80040762);
inline constexpr std::int32_t GroupSpecNoNext = Code(0x80040781);

// Clef cells (older form / 2004 form) and clef lists.
inline constexpr std::int32_t GfholdAbsent = Code(0x80040348);
inline constexpr std::int32_t Gfhold2004Absent = Code(0x8004079A);
inline constexpr std::int32_t GfholdNoNext = Code(0x8004045C);
inline constexpr std::int32_t Gfhold2004NoNext = Code(0x8004079C);
inline constexpr std::int32_t ClefElementAbsent = Code(0x800403C8);

// Staff usage: a slot past the end of a staff list.
inline constexpr std::int32_t InstrumentUsedAbsent = Code(0x80040374);

// Key and time signature tables.
inline constexpr std::int32_t KeyFormatAbsent = Code(0x80040416);
inline constexpr std::int32_t ToneCenterAbsent = Code(0x80040424);
inline constexpr std::int32_t TimeUpperAbsent = Code(0x80040480);
inline constexpr std::int32_t TimeLowerAbsent = Code(0x80040487);

// The font table.
inline constexpr std::int32_t FontNameAbsent = Code(0x80040442);
inline constexpr std::int32_t FontNameNoNext = Code(0x800406AB);

// The document header: a document that has never been saved has none.
inline constexpr std::int32_t HeaderAbsent = Code(0x80040466);

// Staff lists: the end of a list.
inline constexpr std::int32_t StaffListScoreAbsent = Code(0x800404B4);
inline constexpr std::int32_t StaffListPartsAbsent = Code(0x8004052F);

// Fretted and percussion instruments.
inline constexpr std::int32_t FretInstrumentAbsent = Code(0x80040678);
inline constexpr std::int32_t PercussionNoteNameAbsent = Code(0x800406B7);
inline constexpr std::int32_t PercussionNoteDefAbsent = Code(0x800406C5);
inline constexpr std::int32_t DrumStaffAbsent = Code(0x800406BE);

// Document options whose absence means "no default tempo".
inline constexpr std::int32_t Settings13Absent = Code(0x8004050C);
inline constexpr std::int32_t Settings39Absent = Code(0x800406E4);

}  // namespace trelmont::answers
