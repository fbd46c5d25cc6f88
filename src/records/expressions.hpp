#pragma once
// Expression definitions: text expressions (words, dynamics, tempo and
// rehearsal marks), shape expressions and the enclosure drawn around a text
// expression; and the assignments that place a definition in a measure
// (ScoreExpression) or on an entry (StaffExpression), naming it by Dynumber.
#include <cstdint>
#include <string>

#include "common/text_commands.hpp"
#include "records/answers.hpp"
#include "records/finale_version.hpp"
#include "records/record.hpp"

namespace trelmont {

// A definition's number is its Cmper; users pass Inci 0. From 2004 on the
// text lives in a text block (TextIDKey) and the definition carries a
// description and a default placement relative to its measure or note.
class TextExpression : public records::TwoFormRecord<records::data::TextExpression>, public TextExpressionValues {
 public:
  static constexpr records::ClassInfo kOlder{
      .className = "TextExpression",
      .record = "TextExpression",
      .textName = "TextExpression",
      .sites = {.createFailed = answers::Code(0x8004039A), .loadNewFailed = answers::Code(0x8004039B),
                .absent = answers::TextExpressionAbsent, .saveFailed = answers::Code(0x8004039D),
                .noNext = answers::TextExpressionNoNext},
      .handlers = {.create = answers::Code(0x80040289), .load = answers::Code(0x8004028A),
                   .save = answers::Code(0x8004028B), .next = answers::Code(0x8004044C)},
      .showCreate = 1,
      .showSave = 1,
      .keepsOtherForm = true,
  };
  static constexpr records::ClassInfo kNewer{
      .className = "TextExpression",
      .record = "TextExpression2004",
      .textName = "TextExpression2004",
      .sites = {.createFailed = answers::Code(0x800407A8), .loadNewFailed = answers::Code(0x800407A9),
                .absent = answers::TextExpression2004Absent, .saveFailed = answers::Code(0x800407AB),
                .noNext = answers::TextExpression2004NoNext},
      .handlers = kOlder.handlers,
      .showCreate = 1,
      .showSave = 1,
      .keepsOtherForm = true,
  };
  // What a 2004 definition made here says about itself.
  static constexpr std::string_view kDescription = "Imported from Quavrel";

  // Bits of `Flag` besides its playback bits, which common/expression_playback.hpp
  // names (`playback::`) for the layers below this one.
  static constexpr std::int16_t kTextHidden = 0x0200;  // no text shown (2002-2003: all but its <...> part)
  static constexpr std::int16_t kEnclosed = 0x0800;    // a frame record may enclose it (a rehearsal mark)
  // Set in every definition the import writes.
  static constexpr std::int16_t kImported = static_cast<std::int16_t>(0xC000);

  // The value commands of the expression's text show these two numbers.
  using Fields::Auxdata1;
  using Fields::Value;
  std::int16_t Value() const override { return Fields::Value(); }
  std::int16_t Auxdata1() const override { return Fields::Auxdata1(); }
  // The description is the host's: get only.
  std::string DescText() const { return Fields::DescText(); }

  // `textLength` is the length of the text the caller is about to store; the
  // 2004 form takes the description's length instead and sets the
  // description, which the caller's next Save writes.
  void Create(std::int16_t cmper, std::int16_t inci, std::int16_t textLength);
  using Record::GetNext;
  using Record::Load;
  using Record::Save;

  // The 2004 default placement, added by the export to an assignment's own
  // position and offsets; 0 below 2004.
  std::int32_t GetDefaultMeasX(std::int32_t x, std::int16_t instrument, std::int16_t measure);
  std::int16_t GetDefaultMeasY();
  std::int32_t GetDefaultNoteX();
  std::int16_t GetDefaultNoteY();

 protected:
  const records::ClassInfo& info() const override { return newerForm() ? kNewer : kOlder; }
  void passCreateExtra(records::HostCall& call) override;
  void afterCreateRead() override;

 private:
  std::int16_t textLength_ = 0;
};

// An expression drawn as a shape (Shapedef); no text, no description.
class ShapeExpression : public records::TwoFormRecord<records::data::ShapeExpression> {
 public:
  static constexpr records::ClassInfo kOlder{
      .className = "ShapeExpression",
      .record = "ShapeExpression",
      .textName = "ShapeExpression",
      .sites = {.createFailed = answers::Code(0x80040392), .loadNewFailed = answers::Code(0x80040393),
                .absent = answers::ShapeExpressionAbsent, .saveFailed = answers::Code(0x80040395),
                .noNext = answers::Code(0x8004044D)},
      .handlers = {.create = answers::Code(0x8004028C), .load = answers::Code(0x8004028D),
                   .save = answers::Code(0x8004028E), .next = answers::Code(0x8004044E)},
      .showCreate = 1,
      .showSave = 1,
      .keepsOtherForm = true,
  };
  static constexpr records::ClassInfo kNewer{
      .className = "ShapeExpression",
      .record = "ShapeExpression2004",
      .textName = "ShapeExpression2004",
      .sites = {.createFailed = answers::Code(0x800407A3), .loadNewFailed = answers::Code(0x800407A4),
                .absent = answers::ShapeExpression2004Absent, .saveFailed = answers::Code(0x800407A6),
                .noNext = answers::Code(0x800407A7)},
      .handlers = kOlder.handlers,
      .showCreate = 1,
      .showSave = 1,
      .keepsOtherForm = true,
  };

  using Record::Create;
  using Record::GetNext;
  using Record::Load;
  using Record::Save;

  // As TextExpression's, with the shape's own answers for the cases where
  // they differ.
  std::int32_t GetDefaultMeasX(std::int32_t x, std::int16_t instrument, std::int16_t measure);
  std::int16_t GetDefaultMeasY();
  std::int32_t GetDefaultNoteX();
  std::int16_t GetDefaultNoteY();

 protected:
  const records::ClassInfo& info() const override { return newerForm() ? kNewer : kOlder; }
};

// The frame around a text expression, numbered as the expression it encloses.
// It counts on export only when its LineWidth is above 0.
class TextExpEnclosure : public records::CreateLoadSave<records::data::TextExpEnclosure> {
 public:
  // The `Flag` of the frame the import draws around a rehearsal mark.
  static constexpr std::int16_t kImportedFrame = 0x1001;

  static constexpr records::ClassInfo kInfo{
      .className = "TextExpEnclosure",
      .record = "TextExpEnclosure",
      .textName = "TextExpEnclosure",
      .sites = {.createFailed = answers::Code(0x800405D2), .loadNewFailed = answers::Code(0x800405D3),
                .absent = answers::TextExpEnclosureAbsent, .saveFailed = answers::Code(0x800405D5)},
      .handlers = {.create = answers::Code(0x800405D6), .load = answers::Code(0x800405D7),
                   .save = answers::Code(0x800405D8)},
      .showCreate = 1,
      .showSave = 1,
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// A definition placed in a measure: Cmper is the measure, Inci the place
// among its expressions. Flag bit 0x2000 means Dynumber names a shape
// expression, otherwise a text expression.
class ScoreExpression : public records::CreateLoadSave<records::data::ScoreExpression> {
 public:
  // Fields and bits of `Flag`.
  static constexpr std::int16_t kStaffField = 0x03FF;  // an instrument, a staff list, or 0 for every staff
  static constexpr std::int16_t kAfterMeasureStart = 0x0400;
  static constexpr std::int16_t kSeparatePlacements = 0x0800;  // placed again on some staves
  static constexpr std::int16_t kOneStaff = 0x1000;  // the field is an instrument, not a staff list
  static constexpr std::int16_t kShape = 0x2000;     // a shape expression (else a text expression)

  using Record::GetNext;
  using Record::TryLoad;
  static constexpr records::ClassInfo kInfo{
      .className = "ScoreExpression",
      .record = "ScoreExpression",
      .textName = "ScoreExpression",
      .sites = {.createFailed = answers::Code(0x8004038E), .loadNewFailed = answers::Code(0x8004038F),
                .absent = answers::ScoreExpressionAbsent, .saveFailed = answers::Code(0x80040391),
                .noNext = answers::Code(0x800403CC)},
      .handlers = {.create = answers::Code(0x8004027A), .load = answers::Code(0x8004027B),
                   .save = answers::Code(0x8004027C), .next = answers::Code(0x800403CB)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// A definition placed on an entry. Note the other sense of the kind bit:
// Flag bit 0x8000 means Dynumber names a text expression, otherwise a shape
// expression.
class StaffExpression : public records::CreateLoadSave<records::data::StaffExpression> {
 public:
  // Bits of `Flag`. Unlike a score expression's, the bit that tells the
  // kinds apart is set for a text expression.
  static constexpr std::int16_t kText = static_cast<std::int16_t>(0x8000);  // else a shape expression
  static constexpr std::int16_t kPlacedBelow = 0x0800;  // below the staff at a position of its own

  static constexpr records::ClassInfo kInfo{
      .className = "StaffExpression",
      .record = "StaffExpression",
      .textName = "StaffExpression",
      .sites = {.createFailed = answers::Code(0x80040396), .loadNewFailed = answers::Code(0x80040397),
                .absent = answers::StaffExpressionAbsent, .saveFailed = answers::Code(0x80040399)},
      .handlers = {.create = answers::Code(0x800402AA), .load = answers::Code(0x800402AB),
                   .save = answers::Code(0x800402AC)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
