#pragma once
// Calls of the host's frame and metrics functions, which are not record
// functions: their arguments are given one by one, and some answer a handle
// rather than a flag. Also the handler form that these classes keep in force
// even in the development environment, so that a failure inside a frame is
// always numbered and logged where it happened.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "common/errors.hpp"
#include "host/current.hpp"
#include "host/module.hpp"

namespace trelmont::records {

// One call of the module in force, arguments in the host's order; the answer
// as the host gave it.
template <class... A>
std::int32_t CallHost(std::string_view name, A... args) {
  std::array<host::Arg, sizeof...(A)> a{args...};
  return host::CurrentModule().call(name, a);
}

// A success flag: only its low 16 bits count.
inline bool Succeeded(std::int32_t answer) { return static_cast<std::int16_t>(answer) != 0; }

// True goes to the host as 1, false as 0.
inline std::int16_t HostFlag(bool b) { return b ? std::int16_t{1} : std::int16_t{0}; }

// The plug-in's convention without the development-environment switch.
const rt::Convention& AlwaysInForce();

template <class F>
auto GuardAlways(std::string_view label, std::int32_t code, F&& body) -> decltype(body()) {
  return rt::guard(AlwaysInForce(), label, code, std::forward<F>(body));
}

}  // namespace trelmont::records
