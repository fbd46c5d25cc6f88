/*
 * Spreads one slur value over the paired control settings of the start, the stop and the whole
 * shape, and keeps it for the get.
 */
#include "records/shapes.hpp"

namespace trelmont {

void SmartShape::SlurX(std::int16_t v) {
  slurX_ = v;
  // Two's-complement negation in 16 bits: -32768 stays -32768.
  const auto minus = static_cast<std::int16_t>(-static_cast<std::int32_t>(v));
  // A v of 12 gives 12 at index 1 and -12 at index 2.
  StartControlX(1, v);
  StartControlX(2, minus);
  StopControlX(1, v);
  StopControlX(2, minus);
  FullCtrlX(1, v);
  FullCtrlX(2, minus);
}

void SmartShape::SlurY(std::int16_t v) {
  slurY_ = v;
  StartControlY(1, v);
  StartControlY(2, v);
  StopControlY(1, v);
  StopControlY(2, v);
  FullCtrlY(2, v);
}

void SmartShape::SlurFlag(std::int16_t v) {
  slurFlag_ = v;
  StartControlFlag(v);
  StopControlFlag(v);
}

}  // namespace trelmont
