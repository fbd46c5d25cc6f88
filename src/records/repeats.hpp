#pragma once
// Repeat bars and endings of a measure (BackwardRepeat, EndingRepeat and its
// label EndingRepeatText), and text repeats: the assignment that places a
// definition in a measure (TextRepeat) and the definition's style with its
// pass list, text and enclosure (TextRepeatStyle, TextRepeatStyleText,
// RepeatEnclosure).
#include <cstdint>
#include <string_view>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

namespace records {

// What a pass-list record adds to its ClassInfo.
struct PassListInfo {
  std::string_view arrayFunction;  // fills the whole list ("LoadEndingRepeatArray")
  std::int32_t arrayNewFailed;     // the array load in Create failed (logged)
  std::int32_t arrayFailed;        // the array load in Load failed (logged)
  // A refused host create raises its code unlogged, the create text being
  // the error's description.
  bool createFailUnlogged = false;
};

// A record that carries a list of passes whose length is its own field,
// NumTotalPasses. The record's load function fills element 1 only; a list
// longer than one is read by a further array function. The list is at least
// NumTotalPasses long and may be longer: elements past NumTotalPasses are not
// part of the record, but a later let of NumTotalPasses keeps them.
template <class Data>
class PassListRecord : public Record<Data> {
 public:
  using Record<Data>::Save;

  std::int16_t NumTotalPasses() const { return this->NumTotalPasses_; }
  // A value above 0 resizes the list, keeping the elements both sizes share.
  void NumTotalPasses(std::int16_t v) {
    this->NumTotalPasses_ = v;
    if (v > 0) this->MultiTotalPasses_.resize(static_cast<std::size_t>(v));
  }
  // Silent outside 1 .. NumTotalPasses: the get answers 0, the let does nothing.
  std::int16_t MultiTotalPasses(std::int32_t index) const {
    return inList(index) ? this->MultiTotalPasses_[static_cast<std::size_t>(index - 1)] : std::int16_t{0};
  }
  void MultiTotalPasses(std::int32_t index, std::int16_t v) {
    if (inList(index)) this->MultiTotalPasses_[static_cast<std::size_t>(index - 1)] = v;
  }

  void Create(std::int16_t cmper, std::int16_t inci);
  void Load(std::int16_t cmper, std::int16_t inci);

 protected:
  virtual const PassListInfo& passList() const = 0;

 private:
  bool inList(std::int32_t index) const {
    return index >= 1 && index <= this->NumTotalPasses_ &&
           static_cast<std::size_t>(index) <= this->MultiTotalPasses_.size();
  }
  bool loadArray();
};

// The facts of a repeat record whose texts show the given number of keys.
constexpr ClassInfo RepeatInfo(std::string_view name, int keys, std::uint32_t create, std::uint32_t loadNew,
                               std::int32_t absent, std::uint32_t save, std::uint32_t onCreate, std::uint32_t onLoad,
                               std::uint32_t onSave) {
  ClassInfo i = SequentialInfo(name, 0, keys);
  i.sites = {.createFailed = answers::Code(create), .loadNewFailed = answers::Code(loadNew), .absent = absent,
             .saveFailed = answers::Code(save)};
  i.handlers = {.create = answers::Code(onCreate), .load = answers::Code(onLoad), .save = answers::Code(onSave)};
  return i;
}

}  // namespace records

// The backward repeat bar at the end of a measure.
class BackwardRepeat : public records::CreateLoadSave<records::data::BackwardRepeat> {
 public:
  // Bit of `Flag`: the bar shows `Actuate` as its count of times.
  static constexpr std::int16_t kShowsCount = 0x0800;

  static constexpr records::ClassInfo kInfo =
      records::RepeatInfo("BackwardRepeat", 1, 0x8004033E, 0x8004033F, answers::BackwardRepeatAbsent, 0x80040341,
                          0x8004028F, 0x80040290, 0x80040291);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// An ending bracket that begins in the measure, with the passes it is played on.
class EndingRepeat : public records::PassListRecord<records::data::EndingRepeat> {
 public:
  // Bits of `Flag`: set on an ending the import writes with its passes (an
  // ending shown by its text has none), and when it counts several passes.
  static constexpr std::int16_t kPassesWritten = 0x0400;
  static constexpr std::int16_t kSeveralPasses = 0x0008;

  static constexpr records::ClassInfo kInfo =
      records::RepeatInfo("EndingRepeat", 1, 0x8004032F, 0x80040330, answers::EndingRepeatAbsent, 0x80040332,
                          0x80040292, 0x80040293, 0x80040294);
  static constexpr records::PassListInfo kPassList{"LoadEndingRepeatArray", answers::Code(0x80040337),
                                                   answers::Code(0x80040338), true};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  const records::PassListInfo& passList() const override { return kPassList; }
};

// The label an ending shows in place of its passes.
class EndingRepeatText : public records::CreateLoadSave<records::data::EndingRepeatText> {
 public:
  static constexpr records::ClassInfo kInfo =
      records::RepeatInfo("EndingRepeatText", 1, 0x80040333, 0x80040334, answers::EndingRepeatTextAbsent, 0x80040336,
                          0x80040295, 0x80040296, 0x80040297);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// A text repeat placed in a measure: which definition it shows (Repnum) and
// where its jump goes.
class TextRepeat : public records::CreateLoadSave<records::data::TextRepeat> {
 public:
  // Fields and bits of `Flag`.
  static constexpr std::int16_t kAtMeasureStart = 0x4000;  // marks a place (segno, coda), else at the end
  static constexpr std::int16_t kJumpField = 0x0C00;  // both bits: a fine; else which jumps sound
  static constexpr std::int16_t kFine = 0x0C00;
  static constexpr std::int16_t kJumpWhenActuated = 0x0400;
  static constexpr std::int16_t kTargetIsDefinition = 0x0200;  // else `Target` is a measure
  static constexpr std::int16_t kRelativeTarget = 0x1000;  // a measure counted from the assignment's
  static constexpr std::int16_t kSilentJump = 0x0008;      // with kJumpWhenActuated alone: no jump sound

  static constexpr records::ClassInfo kInfo =
      records::RepeatInfo("TextRepeat", 2, 0x800403A2, 0x800403A3, answers::TextRepeatAbsent, 0x800403A5, 0x80040298,
                          0x80040299, 0x8004029A);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// A text repeat definition's position, font and options, with a pass list.
class TextRepeatStyle : public records::PassListRecord<records::data::TextRepeatStyle> {
 public:
  // Bits of `Flag`: what a "#" in the text stands for, and the enclosure.
  static constexpr std::int16_t kJumpText = 0x0001;  // a jump's text, not a target's
  static constexpr std::int16_t kHashInOwnFont = 0x0020;
  static constexpr std::int16_t kHashIsTargetText = 0x0040;
  static constexpr std::int16_t kHashIsMeasureNumber = 0x0080;
  static constexpr std::int16_t kEnclosed = 0x0800;

  static constexpr records::ClassInfo kInfo =
      records::RepeatInfo("TextRepeatStyle", 1, 0x800403A6, 0x800403A7, answers::TextRepeatStyleAbsent, 0x800403AB,
                          0x8004029B, 0x8004029C, 0x8004029D);
  static constexpr records::PassListInfo kPassList{"LoadTextRepeatStyleArray", answers::Code(0x800403A8),
                                                   answers::Code(0x800403AA)};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  const records::PassListInfo& passList() const override { return kPassList; }
};

// A text repeat definition's text.
class TextRepeatStyleText : public records::CreateLoadSave<records::data::TextRepeatStyleText> {
 public:
  static constexpr records::ClassInfo kInfo =
      records::RepeatInfo("TextRepeatStyleText", 1, 0x800403AC, 0x800403AD, answers::TextRepeatStyleTextAbsent,
                          0x800403AF, 0x8004029E, 0x8004029F, 0x800402A0);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// The enclosure drawn around a text repeat definition's text.
class RepeatEnclosure : public records::CreateLoadSave<records::data::RepeatEnclosure> {
 public:
  // The `Flag` of the frame the import draws around a rehearsal mark.
  static constexpr std::int16_t kImportedFrame = 0x1001;

  static constexpr records::ClassInfo kInfo =
      records::RepeatInfo("RepeatEnclosure", 1, 0x800405E1, 0x800405E2, answers::RepeatEnclosureAbsent, 0x800405E4,
                          0x800405E5, 0x800405E6, 0x800405E7);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
