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

// Staff records (older form / 2003 form), and the staff record in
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

// Lyric syllables: no record at the incidence (the walk of a kind ends), or
// no syllable in the host's text for the record (that syllable is skipped).
inline constexpr std::int32_t VerseLyricAbsent = Code(0x80040388);
inline constexpr std::int32_t ChorusLyricAbsent = Code(0x8004036C);
inline constexpr std::int32_t SectionLyricAbsent = Code(0x8004038C);
inline constexpr std::int32_t VerseLyricNoSyllable = Code(0x800403F1);
inline constexpr std::int32_t ChorusLyricNoSyllable = Code(0x800403EF);
inline constexpr std::int32_t SectionLyricNoSyllable = Code(0x800403F0);

// Lyric baselines of a lyric number.
inline constexpr std::int32_t VerseBaselineAbsent = Code(0x8004076B);
inline constexpr std::int32_t ChorusBaselineAbsent = Code(0x80040772);
inline constexpr std::int32_t SectionBaselineAbsent = Code(0x80040779);

// Repeat bars, endings and text repeats.
inline constexpr std::int32_t BackwardRepeatAbsent = Code(0x80040340);
inline constexpr std::int32_t EndingRepeatAbsent = Code(0x80040331);
inline constexpr std::int32_t EndingRepeatTextAbsent = Code(0x80040335);
inline constexpr std::int32_t TextRepeatAbsent = Code(0x800403A4);
inline constexpr std::int32_t TextRepeatStyleAbsent = Code(0x800403A9);
inline constexpr std::int32_t TextRepeatStyleTextAbsent = Code(0x800403AE);
inline constexpr std::int32_t RepeatEnclosureAbsent = Code(0x800405E3);

// Articulations and chord symbols.
inline constexpr std::int32_t ArticulationDefinitionAbsent = Code(0x80040368);
inline constexpr std::int32_t ArticulationDefinitionNoNext = Code(0x800403FC);
inline constexpr std::int32_t ArticulationAbsent = Code(0x80040364);
inline constexpr std::int32_t ChordAbsent = Code(0x8004035A);
inline constexpr std::int32_t ChordPlaybackAbsent = Code(0x8004035E);
inline constexpr std::int32_t ChordPlaybackNoNext = Code(0x80040644);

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
