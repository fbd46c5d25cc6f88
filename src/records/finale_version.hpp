#pragma once
// Record kinds that the host offers in an older form and a 2004 form. The
// object keeps the host version as a year; from 2004 on every operation calls
// the 2004 functions with the 2004 field list. Fields of the form not in use
// are neither sent nor read, so they keep whatever the object holds.
#include <cstdint>

#include "records/record.hpp"

namespace trelmont::records {

template <class Data>
class TwoFormRecord : public Record<Data> {
 public:
  std::int32_t FinaleVersion() const { return finaleVersion_; }
  void FinaleVersion(std::int32_t year) { finaleVersion_ = year; }

 protected:
  bool newerForm() const override { return finaleVersion_ >= 2004; }

 private:
  std::int32_t finaleVersion_ = 2000;
};

}  // namespace trelmont::records
