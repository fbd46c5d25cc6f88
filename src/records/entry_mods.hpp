#pragma once
// Records that change one entry of a frame: where its secondary beams break
// (SecondaryBeamBreakMods) and the string on which one of its notes is
// played (TablatureMods).
#include <array>
#include <cstdint>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

// The nine flags cross the host boundary as one block of nine 16-bit words
// holding 1 or 0. The object keeps its own flags apart from that block, so a
// load that the host refuses leaves them as they were, and a let keeps the
// value it was given until a save reduces it to 1 or 0 for the host.
class SecondaryBeamBreakMods : public records::CreateLoadSave<records::data::SecondaryBeamBreakMods> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("SecondaryBeamBreakMods", 0x80040534);

  // Flag i (1 to 9): not 0 when secondary beam i breaks at this entry; a load
  // gives -1 for a break. Outside 1 to 9 a get answers 0 and a let does
  // nothing; a let stores the value as it is.
  std::int16_t Breaks(std::int32_t index) const;
  void Breaks(std::int32_t index, std::int16_t value);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  void afterLoad() override;
  void beforeSave() override;

 private:
  std::array<std::int16_t, 9> breaks_{};
};

class TablatureMods : public records::CreateLoadSave<records::data::TablatureMods> {
 public:
  static constexpr records::ClassInfo kInfo = records::SequentialInfo("TablatureMods", 0x80040669);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
