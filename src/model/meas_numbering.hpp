#pragma once
// The measure numbers that the score shows, from the document's
// measure-number regions: read once, then handed out measure by measure
// from the first. A measure that no region counts gets an implicit "X"
// number ("X1", "X2", ...), or "0" for a pickup before the first region.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records/meas_number_region.hpp"

namespace trelmont {

class XmlMeasNumbering {
 public:
  // Reads the regions and starts the numbering over.
  void Initialize();
  // Numbers the next measure (the first after Initialize is measure 1).
  void NextMeasure(std::string& number, bool& implicit);

  // Each measure is numbered as itself: a region of another base than 10,
  // no region at all, or one region that starts with its own number.
  bool OneToOne() const { return oneToOne_; }
  std::int16_t Regions() const { return static_cast<std::int16_t>(regions_.size()); }
  // A field of region 1..Regions; 0 for any other index.
  std::int16_t StartMeas(std::int32_t region) const;
  std::int16_t EndMeas(std::int32_t region) const;
  std::int16_t Offset(std::int32_t region) const;
  std::int16_t Base(std::int32_t region) const;

 private:
  const MeasNumberRegion* At(std::int32_t region) const;
  // The next implicit number: "X" and the count so far.
  std::string ImplicitNumber(bool& implicit);

  std::vector<std::unique_ptr<MeasNumberRegion>> regions_;
  bool oneToOne_ = false;
  std::int16_t lastNumber_ = 0;
  std::int16_t implicitCount_ = 0;
  std::int16_t measure_ = 0;
  std::int16_t current_ = 0;
};

}  // namespace trelmont
