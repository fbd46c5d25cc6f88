#pragma once
// Articulations: a definition of the symbol that is drawn, with its offsets,
// placement and playback changes (ArticulationDefinition), and a mark on an
// entry that draws a definition (Articulation).
#include <cstdint>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

class ArticulationDefinition : public records::CreateLoadSave<records::data::ArticulationDefinition> {
 public:
  using Record::GetNext;
  static constexpr records::ClassInfo kInfo{
      .className = "ArticulationDefinition",
      .record = "ArticulationDefinition",
      .textName = "ArticulationDefinition",
      .sites = {.createFailed = answers::Code(0x80040366), .loadNewFailed = answers::Code(0x80040367),
                .absent = answers::ArticulationDefinitionAbsent, .saveFailed = answers::Code(0x80040369),
                .noNext = answers::ArticulationDefinitionNoNext},
      .handlers = {.create = answers::Code(0x800402A1), .load = answers::Code(0x800402A2),
                   .save = answers::Code(0x800402A3), .next = answers::Code(0x800403FB)},
      .showCreate = 1,
      .showSave = 1,
      .showRemove = 1,
  };

  // The placement mode from Flag: 0 away from the stem, 1 on the stem side,
  // 2 above, 3 below. Without the bit 0x8 the mark goes above.
  std::int32_t Placement() const;

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class Articulation : public records::CreateLoadSave<records::data::Articulation> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "Articulation",
      .record = "Articulation",
      .textName = "Articulation",
      .sites = {.createFailed = answers::Code(0x80040362), .loadNewFailed = answers::Code(0x80040363),
                .absent = answers::ArticulationAbsent, .saveFailed = answers::Code(0x80040365)},
      .handlers = {.create = answers::Code(0x800402B0), .load = answers::Code(0x800402B1),
                   .save = answers::Code(0x800402B2)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
