#pragma once
// The record table at run time: what record_kinds.def declares, as data the
// store, the function surface and the document file walk over.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class KeyShape : std::uint8_t { CI, C1C2, EI, C1C2I, NC1C2, P, NONE };
enum Op : unsigned { OpC = 1, OpL = 2, OpS = 4, OpN = 8, OpD = 16 };
enum class FieldType : std::uint8_t { I16, I32, B16, Text, List16 };
enum class Forms : std::uint8_t { Both, Old, New };
enum class Pass : std::uint8_t { Each, Ilv, Block, EachOldBlockNew, Val, Ref };
enum class CreateExtra : std::uint8_t { NoExtra, ExtraI16, ExtraFields };

struct FieldSpec {
  std::string_view name;
  FieldType type;
  int lo;     // lowest array index (0 for a single value)
  int count;  // number of elements (1 for a single value, 0 for a list)
  Forms forms;
  Pass pass;
  bool hidden;            // kept by the record class without a property
  std::string_view countField;  // for a list: the field that holds its length
  // Where the values live in a stored record (see Record).
  int slot;
};

struct KindSpec {
  std::string_view name;
  KeyShape keys;
  unsigned ops;
  int newForm;  // 0, 2003 or 2004
  CreateExtra createExtra;
  std::span<const FieldSpec> fields;
  int numSlots;   // 32-bit slots for the numbers (one per array element)
  int textSlots;
  int listSlots;
  int index;      // place in the table

  int keyCount() const;
  std::string_view keyName(int i) const;
  // Key widths: only Entnum (EI, key 0) is 32-bit.
  bool keyIs32(int i) const { return keys == KeyShape::EI && i == 0; }
  bool has(Op op) const { return (ops & op) != 0; }
  const FieldSpec* field(std::string_view fieldName) const;
};

// Every record kind, in table order.
std::span<const KindSpec> recordKinds();
// The kind of a host record name ("StaffSpec"), or null.
const KindSpec* findKind(std::string_view name);

// True when the field takes part in the given form (newer = the year form).
inline bool inForm(const FieldSpec& f, bool newer) {
  return f.forms == Forms::Both || (newer ? f.forms == Forms::New : f.forms == Forms::Old);
}

}  // namespace host
