#pragma once
// Record kinds that the host offers in an older form and a newer one (2003 or
// 2004). The object keeps the host version as a year, 2000 until a caller
// sets it; from `NewFormYear` on every operation calls the newer functions
// with the newer field list. What an older-form load does with the fields it
// lacks is the class's `ClassInfo::keepsOtherForm`.
#include <cstdint>

#include "records/record.hpp"

namespace trelmont::records {

template <class Data, std::int32_t NewFormYear = 2004, class Base = Record<Data>>
class TwoFormRecord : public Base {
 public:
  std::int32_t FinaleVersion() const { return finaleVersion_; }
  void FinaleVersion(std::int32_t year) { finaleVersion_ = year; }

 protected:
  bool newerForm() const override { return finaleVersion_ >= NewFormYear; }

 private:
  std::int32_t finaleVersion_ = 2000;
};

}  // namespace trelmont::records
