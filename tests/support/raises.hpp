#pragma once
// The number of the error a call raises, 0 when it raises none.
#include <cstdint>

#include "runtime/error.hpp"

namespace testing_support {

template <class F>
std::int32_t errorOf(F&& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.number();
  }
  return 0;
}

}  // namespace testing_support
