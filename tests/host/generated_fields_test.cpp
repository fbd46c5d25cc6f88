// The record table expands at compile time into typed field holders with a
// getter and setter per field, the way the record classes are generated.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/record_table.hpp"

namespace gen {

// The primary template is declared but never defined, so a table field whose type has no
// specialization below stops the build instead of getting a wrong holder.
template <host::FieldType> struct Cpp;
template <> struct Cpp<host::FieldType::I16> { using type = std::int16_t; };
template <> struct Cpp<host::FieldType::B16> { using type = std::int16_t; };
template <> struct Cpp<host::FieldType::I32> { using type = std::int32_t; };
template <> struct Cpp<host::FieldType::Text> { using type = std::string; };

#define HOST_KIND(Name, Keys, Ops, NewForm, Extra) \
  class Name {                                     \
   public:                                         \
    static constexpr const char* hostName = #Name;
#define HOST_FIELD(F, Type, Forms, Pass)                               \
  const Cpp<host::FieldType::Type>::type& F() const { return F##_; }  \
  void set##F(Cpp<host::FieldType::Type>::type v) { F##_ = std::move(v); } \
  Cpp<host::FieldType::Type>::type F##_{};
// The index follows the table's numbering, which starts at Lo, while the storage starts at 0. An
// index outside Lo to Lo + Count - 1 reads as 0: for Steps, Steps(11) reads Steps_[11], and
// Steps(12) is already past the end.
#define HOST_ARRAY(F, Type, Lo, Count, Forms, Pass)                         \
  Cpp<host::FieldType::Type>::type F(int i) const {                         \
    return i >= Lo && i < Lo + Count ? F##_[i - Lo] : 0;                     \
  }                                                                          \
  std::array<Cpp<host::FieldType::Type>::type, Count> F##_{};
#define HOST_HIDDEN(F) std::int16_t F##_{};
#define HOST_LIST(F, CountField) std::vector<std::int16_t> F##_;
#define HOST_END(Name) \
  }                    \
  ;
#include "host/record_kinds.def"

}  // namespace gen

namespace {

TEST(GeneratedFields, EveryKindExpandsIntoATypedClass) {
  gen::MeasureSpec m;
  m.setBeats(4);
  EXPECT_EQ(m.Beats(), 4);
  gen::TextBlock t;
  t.setText("abc");
  EXPECT_EQ(t.Text(), "abc");
  gen::StaffSpec s;
  // 100000 is above 32767, so a 16-bit holder could not give it back unchanged.
  s.setLineSpace(100000);  // a 32-bit field of the newer form
  EXPECT_EQ(s.LineSpace(), 100000);
  gen::KeyMap k;
  // Arrays get a getter but no setter from the macros, so the test writes the public storage
  // directly.
  k.Steps_[11] = 7;
  EXPECT_EQ(k.Steps(11), 7);
  EXPECT_EQ(k.Steps(12), 0);
  gen::EndingRepeat e;
  e.MultiTotalPasses_ = {1, 2};
  EXPECT_EQ(e.MultiTotalPasses_.size(), 2u);
  EXPECT_STREQ(gen::MeasureFloatX::hostName, "MeasureFloatX");
  // hostName is the kind's name turned into a string by the macro, so it must also work as a
  // lookup key in the run-time table.
  EXPECT_NE(host::findKind(gen::Settings56::hostName), nullptr);
}

}  // namespace
