#pragma once
// A slot of a staff list (InstrumentUsed: which staff stands at a place of
// the list, and over which stretch) and a tempo record (Tempo).
#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

class InstrumentUsed : public records::CreateLoadSave<records::data::InstrumentUsed> {
 public:
  using Record::Delete;
  static constexpr records::ClassInfo kInfo{
      .className = "InstrumentUsed",
      .record = "InstrumentUsed",
      .textName = "InstrumentUsed",
      .sites = {.createFailed = answers::Code(0x80040372), .loadNewFailed = answers::Code(0x80040373),
                .absent = answers::InstrumentUsedAbsent, .saveFailed = answers::Code(0x80040375),
                .deleteFailed = answers::Code(0x800406F6)},
      .handlers = {.create = answers::Code(0x80040274), .load = answers::Code(0x80040275),
                   .save = answers::Code(0x80040276), .remove = answers::Code(0x800406F7)},
      .showRemove = 1,  // the list number alone
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class Tempo : public records::CreateLoadSave<records::data::Tempo> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "Tempo",
      .record = "Tempo",
      .textName = "Tempo",
      .sites = {.createFailed = answers::Code(0x8004039E), .loadNewFailed = answers::Code(0x8004039F),
                .absent = answers::Code(0x800403A0), .saveFailed = answers::Code(0x800403A1)},
      .handlers = {.create = answers::Code(0x80040277), .load = answers::Code(0x80040278),
                   .save = answers::Code(0x80040279)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
