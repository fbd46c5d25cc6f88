/*
 * Expands the record declarations into a table of kinds and their fields, then answers lookups by
 * name. The table is built on the first request and kept for the rest of the program, so the
 * pointers and spans handed out stay valid. Building first collects every declaration, then
 * assigns storage slots and links the parts together.
 */
#include "host/record_table.hpp"

#include <map>

namespace host {

int KindSpec::keyCount() const {
  switch (keys) {
    case KeyShape::CI:
    case KeyShape::C1C2:
    case KeyShape::EI: return 2;
    case KeyShape::C1C2I:
    case KeyShape::NC1C2: return 3;
    case KeyShape::P: return 1;
    case KeyShape::NONE: return 0;
  }
  return 0;
}

// Rows follow the order of KeyShape, so the two must change together; `i` must be 0 to 2, and
// unused places are empty.
std::string_view KindSpec::keyName(int i) const {
  static constexpr std::string_view names[][3] = {
      {"Cmper", "Inci", ""},          {"Cmper1", "Cmper2", ""},       {"Entnum", "Inci", ""},
      {"Cmper1", "Cmper2", "Inci"},   {"Number", "Cmper1", "Cmper2"}, {"PrefNumber", "", ""},
      {"", "", ""}};
  return names[static_cast<int>(keys)][i];
}

const FieldSpec* KindSpec::field(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

namespace {

// `kinds` holds spans into `fields`, and `byName` points into `kinds`. Moving the table keeps
// those links, but a copy would still refer to the original's elements.
struct Table {
  std::vector<std::vector<FieldSpec>> fields;
  std::vector<KindSpec> kinds;
  std::map<std::string, const KindSpec*, std::less<>> byName;
};

Table build() {
  Table t;
// Opens a field list along with the kind; the field macros append to the last list, so a kind must
// be declared before its fields.
#define HOST_KIND(Name, Keys, Ops, NewForm, Extra)                                                 \
  t.kinds.push_back(KindSpec{#Name, KeyShape::Keys, static_cast<unsigned>(Ops), NewForm,            \
                             CreateExtra::Extra, {}, 0, 0, 0, 0});                                 \
  t.fields.emplace_back();
#define HOST_FIELD(Name, Type, FormsV, PassV) \
  t.fields.back().push_back(FieldSpec{#Name, FieldType::Type, 0, 1, Forms::FormsV, Pass::PassV, false, {}, 0});
#define HOST_ARRAY(Name, Type, Lo, Count, FormsV, PassV) \
  t.fields.back().push_back(FieldSpec{#Name, FieldType::Type, Lo, Count, Forms::FormsV, Pass::PassV, false, {}, 0});
#define HOST_HIDDEN(Name) \
  t.fields.back().push_back(FieldSpec{#Name, FieldType::I16, 0, 1, Forms::Both, Pass::Each, true, {}, 0});
#define HOST_HIDDEN_FIELD(Name, Type, FormsV, PassV) \
  t.fields.back().push_back(FieldSpec{#Name, FieldType::Type, 0, 1, Forms::FormsV, Pass::PassV, true, {}, 0});
#define HOST_LIST(Name, CountField) \
  t.fields.back().push_back(FieldSpec{#Name, FieldType::List16, 1, 0, Forms::Both, Pass::Ref, false, #CountField, 0});
#define HOST_END(Name)
#include "host/record_kinds.def"

  // Spans and pointers are taken only once the vectors have stopped growing, as reallocation would
  // leave them dangling.
  for (std::size_t k = 0; k < t.kinds.size(); ++k) {
    KindSpec& kind = t.kinds[k];
    kind.index = static_cast<int>(k);
    for (FieldSpec& f : t.fields[k]) {
      switch (f.type) {
        case FieldType::Text: f.slot = kind.textSlots++; break;
        case FieldType::List16: f.slot = kind.listSlots++; break;
        // An array takes one slot per element: a single number, an array of four and another
        // number get slots 0, 1 and 5, making numSlots 6. Texts and lists count separately.
        default: f.slot = kind.numSlots; kind.numSlots += f.count; break;
      }
    }
    kind.fields = t.fields[k];
  }
  for (const KindSpec& kind : t.kinds) t.byName.emplace(std::string(kind.name), &kind);
  return t;
}

const Table& table() {
  static const Table t = build();
  return t;
}

}  // namespace

std::span<const KindSpec> recordKinds() { return table().kinds; }

const KindSpec* findKind(std::string_view name) {
  const auto& m = table().byName;
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

}  // namespace host
