#pragma once
// A record-layer answer inside a procedure: a step that may end with one of
// the plug-in's answer codes (a record absent, a walk at its end). Like every
// handler that tests an error, it first keeps the error as the process-wide
// handled one.
#include <cstdint>
#include <initializer_list>

#include "common/errors.hpp"

namespace trelmont::model {

inline void KeepHandledError(const rt::Error& e) {
  if (Convention().save) Convention().save(e);
}

// Runs `step`; false when it raised one of `codes` as the plug-in's own error.
// Any other error passes on unchanged.
template <class F>
bool Answered(std::initializer_list<std::int32_t> codes, F&& step) {
  try {
    step();
    return true;
  } catch (const rt::Error& e) {
    KeepHandledError(e);
    for (std::int32_t code : codes)
      if (IsCode(e, code)) return false;
    throw;
  }
}

}  // namespace trelmont::model
