#pragma once
// The converter's error convention as these units use it: the one handler
// mechanism (rt::guard) with the converter's convention.
#include <cstdint>
#include <string_view>
#include <utility>

#include "runtime/handler.hpp"

namespace vannoway {

inline constexpr std::string_view kMarkSource = "MuseDataQuavrel";

inline const rt::Convention& markConvention() {
  static const rt::Convention c{kMarkSource, nullptr, {}, nullptr, nullptr};
  return c;
}

template <class F>
auto markGuard(std::string_view label, std::int32_t code, F&& body) -> decltype(body()) {
  return rt::guard(markConvention(), label, code, std::forward<F>(body));
}

// A failure the converter detects itself: raised with its own source, so
// every handler on the way passes it on and the load or save ends.
[[noreturn]] inline void markFail(std::int32_t code, std::string_view description) {
  rt::failAt(markConvention(), code, description);
}

// True for an error the converter raised itself.
inline bool isOwnError(const rt::Error& e) { return e.source() == kMarkSource; }

// Runs one step of a procedure that skips a step failing with a foreign error
// and goes on; the converter's own errors pass on.
template <class F>
void skipForeignFailure(F&& step) {
  try {
    step();
  } catch (...) {
    rt::Error e = rt::currentError();
    if (isOwnError(e)) throw e;
  }
}

}  // namespace vannoway
