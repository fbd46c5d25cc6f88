#pragma once
// Small helpers for calling the stand-in's functions from tests.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "host/document_module.hpp"

namespace host::test {

inline std::int32_t call(Module& m, std::string_view name, std::vector<Arg> args) { return m.call(name, args); }

// A record call with n fields of 16 bits by reference after two keys.
struct Fields16 {
  std::vector<std::int16_t> v;
  explicit Fields16(std::size_t n) : v(n, 0) {}
  std::vector<Arg> refs() {
    std::vector<Arg> a;
    for (auto& x : v) a.push_back(ref16(x));
    return a;
  }
  std::vector<Arg> vals() const {
    std::vector<Arg> a;
    for (auto x : v) a.push_back(val16(x));
    return a;
  }
};

inline std::vector<Arg> join(std::vector<Arg> a, const std::vector<Arg>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace host::test
