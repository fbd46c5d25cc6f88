#pragma once
// Smart shapes (slurs, wedges, octave shifts, trills, brackets and custom
// lines running from a start anchor to a stop anchor) and the records that
// place them: marks in the measures a shape touches (MeasureShape), marks on
// the entries where an entry-attached shape starts or stops (EntryShape, and
// LyricShape for lyrics), and the centre pieces of a shape in the measures
// strictly between its ends (CenterShape). Every attachment names its shape
// by number.
#include <cstdint>

#include "records/answers.hpp"
#include "records/finale_version.hpp"
#include "records/record.hpp"

namespace trelmont {

// The pair properties (control points, lyric numbers and tags) answer 0
// outside the indexes 1 and 2 and ignore a let there. The 2004 form adds the
// lyric pairs; the older form leaves them as the object holds them.
class SmartShape : public records::TwoFormRecord<records::data::SmartShape> {
 public:
  // Bits of `Flag`. The import writes `kWritten` in every shape, with
  // `kNotNotehead` in all but the shapes between noteheads.
  static constexpr std::int32_t kEntryAttached = 1 << 30;  // attached to entries, not measures
  static constexpr std::int32_t kSlur = 1 << 29;
  static constexpr std::int32_t kWritten = 0x8200;
  static constexpr std::int32_t kTabSlide = 0x0400;  // a hammer-on or pull-off between noteheads
  static constexpr std::int32_t kNotNotehead = 0x0001;
  // Bit of `FullCtrlFlag`.
  static constexpr std::int16_t kWedgeSpreadGiven = 0x4000;  // `FullCtrlY(1)` is the wedge's opening
  // Bits of `SlurFlag` (before 2002, copied into `FullCtrlFlag`, where
  // `kSlurDirectionGiven` is the bit of `kWedgeSpreadGiven`).
  static constexpr std::int16_t kSlurOver = 0x0200;
  static constexpr std::int16_t kSlurUnder = 0x0100;
  static constexpr std::int16_t kSlurDirectionGiven = 0x4000;

  static constexpr records::ClassInfo kOlder{
      .className = "SmartShape",
      .record = "SmartShape",
      .textName = "SmartShape",
      .sites = {.createFailed = answers::Code(0x800403DD), .loadNewFailed = answers::Code(0x800403DE),
                .absent = answers::SmartShapeAbsent, .saveFailed = answers::Code(0x800403E0)},
      .handlers = {.create = answers::Code(0x800403DA), .load = answers::Code(0x800403DB),
                   .save = answers::Code(0x800403DC)},
      .keepsOtherForm = true,
  };
  static constexpr records::ClassInfo kNewer{
      .className = "SmartShape",
      .record = "SmartShape2004",
      .textName = "SmartShape2004",
      .sites = {.createFailed = answers::Code(0x800407B4), .loadNewFailed = answers::Code(0x800407B5),
                .absent = answers::SmartShape2004Absent, .saveFailed = answers::Code(0x800407B7)},
      .handlers = kOlder.handlers,
      .keepsOtherForm = true,
  };

  using Record::Create;
  using Record::Load;
  using Record::Save;
  using Record::TryLoad;

  // Shape a slur with three values: each let fills the matching control
  // points of the start, the stop and the whole shape (X as v and -v, Y as v
  // except FullCtrlY(1), which holds a wedge's opening; the flag into the
  // start and stop control flags). The gets answer the value last let; a
  // load does not change them and a save does not send them.
  std::int16_t SlurX() const { return slurX_; }
  void SlurX(std::int16_t v);
  std::int16_t SlurY() const { return slurY_; }
  void SlurY(std::int16_t v);
  std::int16_t SlurFlag() const { return slurFlag_; }
  void SlurFlag(std::int16_t v);

  // A measure-attached shape's end at a time where grace notes stand before
  // their note is drawn at that note; an end drawn this far left of it per
  // grace note (page units, about a grace note and its space) stands over
  // the grace notes before it. `EndOverGraces` gives the horizontal
  // position of an end over the `graces`-th grace note counted back from
  // the note (0: the note itself), `GracesBefore` reads the count back.
  static constexpr std::int16_t kGraceNoteSpace = 24;
  static constexpr std::int16_t EndOverGraces(std::int16_t graces) {
    return static_cast<std::int16_t>(graces > 0 ? -graces * kGraceNoteSpace : 0);
  }
  static constexpr std::int16_t GracesBefore(std::int16_t x) {
    return static_cast<std::int16_t>(x < 0 ? (-x + kGraceNoteSpace / 2) / kGraceNoteSpace : 0);
  }

  // The side a shape stands on, read from an end's vertical position: a
  // measure-attached shape below 0 stands below its staff, a hammer-on's or
  // pull-off's letter below its notes; at 0 and above, above. The export
  // writes a line's placement by it, and the import draws every line placed
  // to read back on its side. `kBelowNotes` is where the import draws both
  // ends of a hammer-on or pull-off placed below its notes.
  static constexpr bool PlacedBelow(std::int16_t y) { return y < 0; }
  static constexpr std::int16_t kBelowNotes = -48;

 protected:
  const records::ClassInfo& info() const override { return newerForm() ? kNewer : kOlder; }

 private:
  std::int16_t slurX_ = 0;
  std::int16_t slurY_ = 0;
  std::int16_t slurFlag_ = 0;
};

// A mark in a measure that a smart shape touches; Inci counts the marks of
// the measure from 0. CenterShapeNum names the shape's centre piece here.
class MeasureShape : public records::CreateLoadSave<records::data::SmartShapeMeasMark> {
 public:
  using Record::GetNext;
  using Record::TryLoad;
  static constexpr records::ClassInfo kInfo{
      .className = "MeasureShape",
      .record = "SmartShapeMeasMark",
      .textName = "MeasureShape",
      .sites = {.createFailed = answers::Code(0x800403D5), .loadNewFailed = answers::Code(0x800403D6),
                .absent = answers::MeasureShapeAbsent, .saveFailed = answers::Code(0x800403D8),
                .noNext = answers::Code(0x800403D9)},
      .handlers = {.create = answers::Code(0x800403D1), .load = answers::Code(0x800403D2),
                   .save = answers::Code(0x800403D3), .next = answers::Code(0x800403D4)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// A mark on the entry where an entry-attached shape starts or stops.
class EntryShape : public records::CreateLoadSave<records::data::SmartShapeEntMark> {
 public:
  using Record::TryLoad;
  static constexpr records::ClassInfo kInfo{
      .className = "EntryShape",
      .record = "SmartShapeEntMark",
      .textName = "EntryShape",
      .sites = {.createFailed = answers::Code(0x800403E7), .loadNewFailed = answers::Code(0x800403E8),
                .absent = answers::EntryShapeAbsent, .saveFailed = answers::Code(0x800403EA)},
      .handlers = {.create = answers::Code(0x800403E4), .load = answers::Code(0x800403E5),
                   .save = answers::Code(0x800403E6)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// EntryShape's twin for lyrics.
class LyricShape : public records::CreateLoadSave<records::data::SmartShapeLyrMark> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "LyricShape",
      .record = "SmartShapeLyrMark",
      .textName = "LyricShape",
      .sites = {.createFailed = answers::Code(0x80040794), .loadNewFailed = answers::Code(0x80040795),
                .absent = answers::Code(0x80040796), .saveFailed = answers::Code(0x80040797)},
      .handlers = {.create = answers::Code(0x80040791), .load = answers::Code(0x80040792),
                   .save = answers::Code(0x80040793)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// A centre piece of shape Cmper1 in a measure strictly between its ends;
// Cmper2 numbers the pieces of the shape. The control-point adjustments are
// pairs like SmartShape's.
class CenterShape : public records::CreateLoadSave<records::data::CenterShape> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "CenterShape",
      .record = "CenterShape",
      .textName = "CenterShape",
      .sites = {.createFailed = answers::Code(0x80040787), .loadNewFailed = answers::Code(0x80040788),
                .absent = answers::Code(0x80040789), .saveFailed = answers::Code(0x8004078A)},
      .handlers = {.create = answers::Code(0x80040784), .load = answers::Code(0x80040785),
                   .save = answers::Code(0x80040786)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
