#pragma once
// The data part of every record class, generated from the host's record
// table (host/record_kinds.def): for each host record kind a struct
// `records::data::<Kind>` with
//   - the keys of its key shape, each with a get property;
//   - one private field per record field, in host order, with a get and a
//     let property of the field's name (an array field: get and let by
//     index); fields the table marks as kept have no property;
//   - `passFields`, which hands the fields to a host call in the host's
//     argument order for either host form (arrays one element at a time,
//     interleaved slot by slot, or as one block, as the table says; a class
//     that sizes an array itself hands its own storage through
//     `ArrayStorage`).
// The record class (records/record.hpp) adds the operations and its own
// codes and texts.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "host/record_table.hpp"
#include "records/host_call.hpp"

namespace trelmont::records {

// The first `count` of the key values in signed decimal, joined by ", ".
std::string KeysText(std::initializer_list<std::int64_t> keys, int count);

// What `passFields` does with the fields.
enum class Fill {
  Fields,        // every field of the form, in host order
  CreateExtras,  // only the fields that the create function takes after the keys
  ClearNewForm,  // no call: set to 0 the fields that only the newer form carries
};

namespace detail {
struct ArrayAccess;
// The bounds of a fixed array, checked whatever a class's subscript policy
// answers, so that no policy can reach outside the storage.
constexpr bool inArray(std::int32_t index, int lo, int count) { return index >= lo && index - lo < count; }
}  // namespace detail

class DataBase {
 public:
  virtual ~DataBase() = default;

 protected:
  DataBase() = default;
  DataBase(const DataBase&) = default;
  DataBase& operator=(const DataBase&) = default;

  // Whether `index` lies in lo .. lo + count - 1. This is the silent check: a
  // get outside the range answers 0 and a let does nothing. A class whose
  // array checks are logged overrides it to log and raise its own code.
  virtual bool Subscript(std::string_view property, std::int32_t index, int lo, int count, bool let) const;

  // The words that cross for an array field of 16-bit values: the table's
  // fixed array unless the class keeps the array itself, sized at run time.
  // Passed element by element, the first `count` words cross; passed as a
  // block, all of them.
  virtual std::span<std::int16_t> ArrayStorage(std::string_view property, std::span<std::int16_t> fixed) {
    (void)property;
    return fixed;
  }

 private:
  friend struct detail::ArrayAccess;
};

// How a field of each type is held and shown.
template <host::FieldType T>
struct FieldTraits;
template <>
struct FieldTraits<host::FieldType::I16> {
  using Storage = std::int16_t;
  using Value = std::int16_t;
  static Value get(Storage s) { return s; }
  static Storage set(Value v) { return v; }
};
template <>
struct FieldTraits<host::FieldType::I32> {
  using Storage = std::int32_t;
  using Value = std::int32_t;
  static Value get(Storage s) { return s; }
  static Storage set(Value v) { return v; }
};
// True/false crossing as a 16-bit number: any value other than 0 is true;
// true goes to the host as 1, false as 0.
template <>
struct FieldTraits<host::FieldType::B16> {
  using Storage = std::int16_t;
  using Value = bool;
  static Value get(Storage s) { return s != 0; }
  static Storage set(Value v) { return v ? 1 : 0; }
};
template <>
struct FieldTraits<host::FieldType::Text> {
  using Storage = std::string;
  using Value = std::string;
  static Value get(const Storage& s) { return s; }
  static Storage set(std::string_view v) { return Storage(v); }
};

// ---- Keys ------------------------------------------------------------------
// Each key shape: the key fields, their get properties, and what the pattern
// needs: store the arguments, pass the keys, show them in a log text.

class KeysCI : public DataBase {
 public:
  using KeyTypes = std::tuple<std::int16_t, std::int16_t>;
  std::int16_t Cmper() const { return Cmper_; }
  std::int16_t Inci() const { return Inci_; }

 protected:
  void setKeys(std::int16_t cmper, std::int16_t inci) {
    Cmper_ = cmper;
    Inci_ = inci;
  }
  void passKeys(HostCall& c, Pass p) {
    c.key(Cmper_, p);
    c.key(Inci_, p);
  }
  std::string keysText(int n) const { return KeysText({Cmper_, Inci_}, n); }
  std::int16_t Cmper_ = 0;
  std::int16_t Inci_ = 0;
};

class KeysC1C2 : public DataBase {
 public:
  using KeyTypes = std::tuple<std::int16_t, std::int16_t>;
  std::int16_t Cmper1() const { return Cmper1_; }
  std::int16_t Cmper2() const { return Cmper2_; }

 protected:
  void setKeys(std::int16_t cmper1, std::int16_t cmper2) {
    Cmper1_ = cmper1;
    Cmper2_ = cmper2;
  }
  void passKeys(HostCall& c, Pass p) {
    c.key(Cmper1_, p);
    c.key(Cmper2_, p);
  }
  std::string keysText(int n) const { return KeysText({Cmper1_, Cmper2_}, n); }
  std::int16_t Cmper1_ = 0;
  std::int16_t Cmper2_ = 0;
};

class KeysEI : public DataBase {
 public:
  using KeyTypes = std::tuple<std::int32_t, std::int16_t>;
  std::int32_t Entnum() const { return Entnum_; }
  std::int16_t Inci() const { return Inci_; }

 protected:
  void setKeys(std::int32_t entnum, std::int16_t inci) {
    Entnum_ = entnum;
    Inci_ = inci;
  }
  void passKeys(HostCall& c, Pass p) {
    c.key(Entnum_, p);
    c.key(Inci_, p);
  }
  std::string keysText(int n) const { return KeysText({Entnum_, Inci_}, n); }
  std::int32_t Entnum_ = 0;
  std::int16_t Inci_ = 0;
};

class KeysC1C2I : public DataBase {
 public:
  using KeyTypes = std::tuple<std::int16_t, std::int16_t, std::int16_t>;
  std::int16_t Cmper1() const { return Cmper1_; }
  std::int16_t Cmper2() const { return Cmper2_; }
  std::int16_t Inci() const { return Inci_; }

 protected:
  void setKeys(std::int16_t cmper1, std::int16_t cmper2, std::int16_t inci) {
    Cmper1_ = cmper1;
    Cmper2_ = cmper2;
    Inci_ = inci;
  }
  void passKeys(HostCall& c, Pass p) {
    c.key(Cmper1_, p);
    c.key(Cmper2_, p);
    c.key(Inci_, p);
  }
  std::string keysText(int n) const { return KeysText({Cmper1_, Cmper2_, Inci_}, n); }
  std::int16_t Cmper1_ = 0;
  std::int16_t Cmper2_ = 0;
  std::int16_t Inci_ = 0;
};

// `Number` goes by value even to the create and next functions.
class KeysNC1C2 : public DataBase {
 public:
  using KeyTypes = std::tuple<std::int16_t, std::int16_t, std::int16_t>;
  std::int16_t Number() const { return Number_; }
  std::int16_t Cmper1() const { return Cmper1_; }
  std::int16_t Cmper2() const { return Cmper2_; }

 protected:
  void setKeys(std::int16_t number, std::int16_t cmper1, std::int16_t cmper2) {
    Number_ = number;
    Cmper1_ = cmper1;
    Cmper2_ = cmper2;
  }
  void passKeys(HostCall& c, Pass p) {
    c.value(Number_);
    c.key(Cmper1_, p);
    c.key(Cmper2_, p);
  }
  std::string keysText(int n) const { return KeysText({Number_, Cmper1_, Cmper2_}, n); }
  std::int16_t Number_ = 0;
  std::int16_t Cmper1_ = 0;
  std::int16_t Cmper2_ = 0;
};

class KeysP : public DataBase {
 public:
  using KeyTypes = std::tuple<std::int16_t>;
  std::int16_t PrefNumber() const { return PrefNumber_; }

 protected:
  void setKeys(std::int16_t prefNumber) { PrefNumber_ = prefNumber; }
  void passKeys(HostCall& c, Pass p) { c.key(PrefNumber_, p); }
  std::string keysText(int n) const { return KeysText({PrefNumber_}, n); }
  std::int16_t PrefNumber_ = 0;
};

class KeysNONE : public DataBase {
 public:
  using KeyTypes = std::tuple<>;

 protected:
  void setKeys() {}
  void passKeys(HostCall&, Pass) {}
  std::string keysText(int) const { return {}; }
};

// ---- Passing fields --------------------------------------------------------

namespace detail {

// Whether a field takes part in a host form (newer = the year form).
constexpr bool InForm(host::Forms f, bool newer) {
  return f == host::Forms::Both || (newer ? f == host::Forms::New : f == host::Forms::Old);
}

// Arrays that interleave: consecutive arrays whose elements go slot by slot
// (slot 1 of each, then slot 2 of each, ...).
class Interleave {
 public:
  explicit Interleave(HostCall& c) : c_(c) {}
  ~Interleave() = default;
  Interleave(const Interleave&) = delete;
  Interleave& operator=(const Interleave&) = delete;
  void add(std::span<std::int16_t> a) { arrays_.push_back(a); }
  void flush() {
    if (arrays_.empty()) return;
    for (std::size_t i = 0; i < arrays_.front().size(); ++i) {
      for (auto& a : arrays_) c_.field(a[i]);
    }
    arrays_.clear();
  }

 private:
  HostCall& c_;
  std::vector<std::span<std::int16_t>> arrays_;
};

template <host::Pass P, class S>
void passOne(HostCall& c, S& v, Fill fill) {
  if constexpr (P == host::Pass::Val) {
    c.value(v);  // by value even to the load and next functions
  } else if constexpr (P == host::Pass::Ref) {
    if (fill == Fill::Fields) c.ref(v);  // by reference even to the save function
  } else {
    if (fill == Fill::Fields) c.field(v);
  }
}

struct ArrayAccess {
  static std::span<std::int16_t> storage(DataBase& d, std::string_view name, std::span<std::int16_t> fixed) {
    return d.ArrayStorage(name, fixed);
  }
};

template <host::Pass P, class S, std::size_t N>
void passArray(HostCall& c, DataBase& d, std::string_view name, std::array<S, N>& a, Fill fill, Interleave& ilv,
               bool newer) {
  if (fill != Fill::Fields) return;
  if constexpr (P == host::Pass::Ilv) {
    ilv.add(std::span<S>(a));
    return;
  } else {
    ilv.flush();
    const bool asBlock = P == host::Pass::Block || (P == host::Pass::EachOldBlockNew && newer);
    if constexpr (std::is_same_v<S, std::int16_t>) {
      std::span<std::int16_t> words = ArrayAccess::storage(d, name, std::span<std::int16_t>(a));
      if (asBlock) {
        c.block(words);
      } else {
        for (std::size_t i = 0; i < N; ++i) c.field(i < words.size() ? words[i] : a[i]);
      }
      return;
    }
    for (auto& e : a) c.field(e);
  }
}

}  // namespace detail

}  // namespace trelmont::records

// ---- The generated data structs --------------------------------------------

namespace trelmont::records::data {

#define HOST_KIND(N, K, Ops, NewForm, X)                                                              \
  class N : public ::trelmont::records::Keys##K {                                                     \
   public:                                                                                            \
    static constexpr int kNewForm = NewForm;                                                          \
    friend void passFields(N& d, HostCall& c, Fill fill, bool newer);

#define KESTRIN_FIELD_PROPERTY(N, T)                                                     \
 public:                                                                                 \
  FieldTraits<host::FieldType::T>::Value N() const { return FieldTraits<host::FieldType::T>::get(N##_); } \
  void N(const FieldTraits<host::FieldType::T>::Value& v) { N##_ = FieldTraits<host::FieldType::T>::set(v); }

#define HOST_FIELD(N, T, F, P)                   \
  KESTRIN_FIELD_PROPERTY(N, T)                   \
 protected:                                      \
  FieldTraits<host::FieldType::T>::Storage N##_{};

#define HOST_HIDDEN(N) \
 protected:            \
  std::int16_t N##_{};

#define HOST_HIDDEN_FIELD(N, T, F, P) \
 protected:                           \
  FieldTraits<host::FieldType::T>::Storage N##_{};

#define HOST_ARRAY(N, T, Lo, Count, F, P)                                                                  \
 public:                                                                                                   \
  FieldTraits<host::FieldType::T>::Value N(std::int32_t index) const {                                     \
    if (!Subscript(#N, index, Lo, Count, false) || !detail::inArray(index, Lo, Count)) return {};             \
    return FieldTraits<host::FieldType::T>::get(N##_[static_cast<std::size_t>(index - (Lo))]);           \
  }                                                                                                        \
  void N(std::int32_t index, const FieldTraits<host::FieldType::T>::Value& v) {                            \
    if (Subscript(#N, index, Lo, Count, true) && detail::inArray(index, Lo, Count)) {                     \
      N##_[static_cast<std::size_t>(index - (Lo))] = FieldTraits<host::FieldType::T>::set(v);             \
    }                                                                                                      \
  }                                                                                                        \
                                                                                                           \
 protected:                                                                                                \
  std::array<FieldTraits<host::FieldType::T>::Storage, Count> N##_{};

// A list whose length another field holds (at least one element, indexed
// from 1); passed as one block, sized by that field.
#define HOST_LIST(N, CountField)                                                                  \
 public:                                                                                          \
  std::int16_t N(std::int32_t index) const {                                                      \
    if (index < 1 || static_cast<std::size_t>(index) > N##_.size()) return 0;                     \
    return N##_[static_cast<std::size_t>(index - 1)];                                             \
  }                                                                                               \
  void N(std::int32_t index, std::int16_t v) {                                                    \
    if (index >= 1 && static_cast<std::size_t>(index) <= N##_.size()) N##_[static_cast<std::size_t>(index - 1)] = v; \
  }                                                                                               \
                                                                                                  \
 protected:                                                                                       \
  std::vector<std::int16_t> N##_ = std::vector<std::int16_t>(1);

#define HOST_END(N) \
  }                 \
  ;

#include "host/record_kinds.def"
#undef KESTRIN_FIELD_PROPERTY

// passFields of every kind: the fields in host order.
#define HOST_KIND(N, K, Ops, NewForm, X)                                                      \
  inline void passFields(N& d, HostCall& c, Fill fill, bool newer) {                          \
    [[maybe_unused]] constexpr bool extras = host::CreateExtra::X == host::CreateExtra::ExtraFields; \
    if (fill == Fill::CreateExtras && !extras) return;                      \
    detail::Interleave ilv(c);

#define KESTRIN_IN_FORM(F) \
  (fill == Fill::ClearNewForm ? host::Forms::F == host::Forms::New : detail::InForm(host::Forms::F, newer))

#define HOST_FIELD(N, T, F, P)                                      \
  if (KESTRIN_IN_FORM(F)) {                                         \
    if (fill == Fill::ClearNewForm) {                               \
      d.N##_ = {};                                                  \
    } else {                                                        \
      ilv.flush();                                                  \
      detail::passOne<host::Pass::P>(c, d.N##_, fill);              \
    }                                                               \
  }

#define HOST_HIDDEN(N)                 \
  if (fill == Fill::Fields) {          \
    ilv.flush();                       \
    c.field(d.N##_);                   \
  }

#define HOST_HIDDEN_FIELD(N, T, F, P) HOST_FIELD(N, T, F, P)

#define HOST_ARRAY(N, T, Lo, Count, F, P)                                 \
  if (KESTRIN_IN_FORM(F)) {                                               \
    if (fill == Fill::ClearNewForm) {                                     \
      d.N##_ = {};                                                        \
    } else {                                                              \
      detail::passArray<host::Pass::P>(c, d, #N, d.N##_, fill, ilv, newer); \
    }                                                                     \
  }

#define HOST_LIST(N, CountField)                                     \
  if (fill == Fill::Fields) {                                        \
    ilv.flush();                                                     \
    /* grown to hold the count, never shrunk: elements past it stay the object's */ \
    if (const std::size_t n = d.CountField##_ > 1 ? static_cast<std::size_t>(d.CountField##_) : 1u; \
        d.N##_.size() < n)                                           \
      d.N##_.resize(n);                                              \
    c.block(std::span<std::int16_t>(d.N##_));                        \
  }

#define HOST_END(N) \
  ilv.flush();      \
  }

#include "host/record_kinds.def"
#undef KESTRIN_IN_FORM

}  // namespace trelmont::records::data
