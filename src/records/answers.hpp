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

// Entry modifications: beam breaks and tablature strings.
inline constexpr std::int32_t SecondaryBeamBreakModsAbsent = Code(0x80040536);
inline constexpr std::int32_t TablatureModsAbsent = Code(0x8004066B);

// Tuplets, and the cross-staff notes of an entry (the end of their walk).
inline constexpr std::int32_t TupletAbsent = Code(0x80040384);
inline constexpr std::int32_t CrossStaffAbsent = Code(0x80040370);

// Note modifications: no notehead or size change, no alternate accidental,
// no tie direction, no playback change.
inline constexpr std::int32_t NoteheadModsAbsent = Code(0x80040380);
inline constexpr std::int32_t NoteAlterationsAbsent = Code(0x800405A3);
inline constexpr std::int32_t NoteModsAbsent = Code(0x800405AA);
inline constexpr std::int32_t AcciAlterationsAbsent = Code(0x8004072D);
inline constexpr std::int32_t TieAlterationAbsent = Code(0x8004051C);
inline constexpr std::int32_t PerformanceDataAbsent = Code(0x8004058E);

// Measure texts: the end of one staff's texts in one measure.
inline constexpr std::int32_t MeasureTextAbsent = Code(0x800404D4);

// Measure options: the end of the walks over frozen systems and multimeasure
// rests, and an absent option field record.
inline constexpr std::int32_t FreezeMusicNoNext = Code(0x8004059C);
inline constexpr std::int32_t FieldInfoAbsent = Code(0x800405C8);
inline constexpr std::int32_t MultimeasureRestNoNext = Code(0x80040708);

// Measure number regions: no further region (from (0, 0): none at all).
inline constexpr std::int32_t MeasNumberRegionNoNext = Code(0x80040635);

// Separate placements of a score expression: the end of the search.
inline constexpr std::int32_t SepScoreExpressionPlacAbsent = Code(0x800403BE);

// Playback records that the import creates when they are absent.
inline constexpr std::int32_t MidiPatchAbsent = Code(0x800405EA);
inline constexpr std::int32_t OrchestraAbsent = Code(0x800405F1);
inline constexpr std::int32_t PatchListAbsent = Code(0x80040609);

}  // namespace trelmont::answers
