#pragma once
// The cell of one staff in one measure (Gfhold): its clef and, per layer
// slot, the frame that holds the layer's entries. A cell whose clef changes
// within the measure points to a clef list instead: a run of ClefElement
// records, each a clef and the EDU position where it starts. Gfhold offers
// the cell's clefs as one list either way.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

// The host keeps the start position in 16 bits; the object holds it as 0 to
// 65535.
class ClefElement : public records::CreateLoadSave<records::data::ClefElement> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "ClefElement",
      .record = "ClefElement",
      .textName = "ClefElement",
      .sites = {.createFailed = answers::Code(0x800403C6), .loadNewFailed = answers::Code(0x800403C7),
                .absent = answers::ClefElementAbsent, .saveFailed = answers::Code(0x800403C9)},
      .handlers = {.create = answers::Code(0x800403C3), .load = answers::Code(0x800403C4),
                   .save = answers::Code(0x800403C5)},
  };

  std::int32_t ClefEdu() const { return clefEdu_; }
  void ClefEdu(std::int32_t v) { clefEdu_ = v; }

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  void beforeLoadCall() override { ClefEdu_ = 0; }
  void afterLoadCall() override;
  void beforeSave() override;

 private:
  std::int32_t clefEdu_ = 0;
};

class Gfhold : public records::Record<records::data::Gfhold> {
 public:
  using Record::Save;
  static constexpr records::ClassInfo kOlder{
      .className = "Gfhold",
      .record = "Gfhold",
      .textName = "Gfhold",
      .sites = {.createFailed = answers::Code(0x80040346), .loadNewFailed = answers::Code(0x80040347),
                .absent = answers::GfholdAbsent, .saveFailed = answers::Code(0x80040349),
                .noNext = answers::GfholdNoNext},
      .handlers = {.create = answers::Code(0x80040271), .load = answers::Code(0x80040272),
                   .save = answers::Code(0x80040273), .next = answers::Code(0x8004045D)},
  };
  static constexpr records::ClassInfo kNewer{
      .className = "Gfhold",
      .record = "Gfhold2004",
      .textName = "Gfhold2004",
      .sites = {.createFailed = answers::Code(0x80040798), .loadNewFailed = answers::Code(0x80040799),
                .absent = answers::Gfhold2004Absent, .saveFailed = answers::Code(0x8004079B),
                .noNext = answers::Gfhold2004NoNext},
      .handlers = kOlder.handlers,
  };
  static constexpr std::int32_t kSetClefsHandler = answers::Code(0x80040524);
  // Flag bit: Clef is the number of a clef list.
  static constexpr std::int16_t kClefList = 0x400;

  // Each takes another record and forgets the clef list built so far.
  void Create(std::int16_t cmper1, std::int16_t cmper2);
  void Load(std::int16_t cmper1, std::int16_t cmper2);
  void GetNext(std::int16_t cmper1, std::int16_t cmper2);

  // The frame of layer slot `index`, 0 to FrameMax; outside, a get answers
  // 0 and a let does nothing.
  std::int16_t Frame(std::int32_t index) const;
  void Frame(std::int32_t index, std::int16_t value);

  // The cell's clefs: one at position 0 for a plain cell, the entries of its
  // clef list otherwise. Built at the first read after the object took its
  // record; a list without entries is asked for again at every read.
  std::int16_t ClefMax();
  std::int16_t Clefs(std::int32_t index);
  std::int32_t ClefEdus(std::int32_t index);

  // From 2004 on the frame array has one slot per layer of the host, and
  // keeps the values of the slots it had.
  std::int32_t FinaleVersion() const { return finaleVersion_; }
  void FinaleVersion(std::int32_t value);

 protected:
  bool newerForm() const override { return finaleVersion_ >= 2004; }
  const records::ClassInfo& info() const override { return newerForm() ? kNewer : kOlder; }
  std::span<std::int16_t> ArrayStorage(std::string_view property, std::span<std::int16_t> fixed) override;

 private:
  void ResetClefs();
  void SetClefs();

  std::int32_t finaleVersion_ = 2000;
  std::int32_t frameMax_ = 3;
  std::vector<std::int16_t> frames_ = std::vector<std::int16_t>(4);
  std::int16_t clefMax_ = 0;
  std::vector<std::int16_t> clefs_;
  std::vector<std::int32_t> clefEdus_;
};

}  // namespace trelmont
