#pragma once
// A staff group: a run of staves with an optional bracket, brace or line and
// a full and an abbreviated name (GroupSpec).
#include <cstdint>
#include <string>
#include <string_view>

#include "records/answers.hpp"
#include "records/name_texts.hpp"
#include "records/record.hpp"

namespace trelmont {

// The record has one host form; FinaleVersion only chooses the form of the
// text blocks that hold the names.
class GroupSpec : public records::Record<records::data::GroupSpec> {
 public:
  // Bits of `Flag`, and of `Auxflag` (2003 on), the import writes in the
  // group of a part's staves; `kNamesHidden` is read on export.
  static constexpr std::int16_t kPartGroup = 0x0400;
  static constexpr std::int16_t kNamesHidden = static_cast<std::int16_t>(0x8000);
  static constexpr std::int16_t kPartGroupAux = 0x0800;
  // Braces (`BracketID`), both drawn as a brace. The export makes the staves
  // under `kBrace` one part where it can; `kBraceOverParts` groups whole
  // parts and is never merged, so the import writes it for a part group:
  // every score part comes back a part of its own.
  static constexpr std::int16_t kBrace = 3;
  static constexpr std::int16_t kBraceOverParts = 5;
  using Record::Delete;
  using Record::Save;
  static constexpr records::ClassInfo kInfo{
      .className = "GroupSpec",
      .record = "GroupSpec",
      .textName = "GroupSpec",
      .sites = {.createFailed = answers::Code(0x80040322), .loadNewFailed = answers::Code(0x80040323),
                .absent = answers::Code(0x80040324), .saveFailed = answers::Code(0x80040325),
                .deleteFailed = answers::Code(0x8004077F), .noNext = answers::GroupSpecNoNext},
      .handlers = {.create = answers::Code(0x8004026E), .load = answers::Code(0x8004026F),
                   .save = answers::Code(0x80040270), .next = answers::Code(0x80040782),
                   .remove = answers::Code(0x80040780)},
      .deleteLead = "Finale delete of ",
  };

  // Each takes another record: both names count as not read.
  void Create(std::int16_t cmper1, std::int16_t cmper2);
  void Load(std::int16_t cmper1, std::int16_t cmper2);
  void GetNext(std::int16_t cmper1, std::int16_t cmper2);

  std::int32_t FinaleVersion() const { return finaleVersion_; }
  void FinaleVersion(std::int32_t v) { finaleVersion_ = v; }

  // The names as plain text. A let makes a new text block, even for an
  // empty name, and changes FullNameID or AbrvNameID; it does not save the
  // group.
  std::string FullNameText();
  void FullNameText(std::string_view value);
  std::string AbrvNameText();
  void AbrvNameText(std::string_view value);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }

 private:
  std::int32_t finaleVersion_ = 2000;
  records::NameText fullName_;
  records::NameText abrvName_;
};

}  // namespace trelmont
