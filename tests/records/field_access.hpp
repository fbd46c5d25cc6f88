/*
 * Expands the host's record table twice, into one SetField and one GetField overload for each
 * record kind. Both compare the given name with the kind's properties in turn and add a test
 * failure when none matches. Values travel as a 32-bit integer or a string: As converts one to the
 * type that the setter takes, and Of turns a getter's result back, so a caller need not know the
 * C++ type of a field.
 */
#pragma once
// Test access to every field of a record object by the host table's field
// name, through the properties that the table generates. The conformance
// tests walk the host table at run time and use these to set and read each
// field without naming it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "records/record_data.hpp"

namespace trelmont::test {

using Value = std::variant<std::int32_t, std::string>;

// std::get throws if v holds the other alternative. For I16 the cast keeps the low 16 bits, so
// 70000 becomes 4464; for B16 each non-zero number becomes true.
template <host::FieldType T>
auto As(const Value& v) {
  if constexpr (T == host::FieldType::Text) {
    return std::get<std::string>(v);
  } else if constexpr (T == host::FieldType::B16) {
    return std::get<std::int32_t>(v) != 0;
  } else if constexpr (T == host::FieldType::I16) {
    return static_cast<std::int16_t>(std::get<std::int32_t>(v));
  } else {
    return std::get<std::int32_t>(v);
  }
}

template <class V>
Value Of(const V& v) {
  if constexpr (std::is_same_v<V, std::string>) {
    return v;
  } else {
    return static_cast<std::int32_t>(v);
  }
}

namespace data = records::data;

#define HOST_KIND(N, K, O, NF, X)                                                            \
  [[maybe_unused]] inline void SetField(data::N& d, std::string_view f, int e, const Value& v) { \
    (void)d;                                                                                 \
    (void)e;                                                                                 \
    (void)v;
#define HOST_FIELD(N, T, F, P)                \
  if (f == #N) {                              \
    d.N(As<host::FieldType::T>(v));           \
    return;                                   \
  }
// The index e counts from 0 and the property from Lo: with a Lo of 1, e = 0 reaches element 1.
#define HOST_ARRAY(N, T, Lo, C, F, P)         \
  if (f == #N) {                              \
    d.N(e + (Lo), As<host::FieldType::T>(v)); \
    return;                                   \
  }
#define HOST_HIDDEN(N)
#define HOST_HIDDEN_FIELD(N, T, F, P)
#define HOST_LIST(N, C)
#define HOST_END(N)                        \
  ADD_FAILURE() << "no property " << f;    \
  }
#include "host/record_kinds.def"

#define HOST_KIND(N, K, O, NF, X)                                                          \
  [[maybe_unused]] inline Value GetField(const data::N& d, std::string_view f, int e) {    \
    (void)d;                                                                               \
    (void)e;
#define HOST_FIELD(N, T, F, P) \
  if (f == #N) return Of(d.N());
#define HOST_ARRAY(N, T, Lo, C, F, P) \
  if (f == #N) return Of(d.N(e + (Lo)));
#define HOST_HIDDEN(N)
#define HOST_HIDDEN_FIELD(N, T, F, P)
#define HOST_LIST(N, C)
// The recorded failure does not stop the test; the caller goes on with a Value that holds the
// integer 0.
#define HOST_END(N)                     \
  ADD_FAILURE() << "no property " << f; \
  return Value{};                       \
  }
#include "host/record_kinds.def"

}  // namespace trelmont::test
