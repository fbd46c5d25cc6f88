#pragma once
// The table-driven checks of the record tests, shared by every record class:
//  - the round trip: each field of one host form set to a distinct value goes
//    to the save function in its place and comes back into a new object
//    (texts as the code page carries them);
//  - the read-only load: a record put straight into the document arrives in
//    every field of a new object;
//  - the failure sites of a class, driven without knowing the class: the
//    code, source and description raised at each site and the log line
//    written (none for the answers that callers compare).
// A class with two host forms is checked once per form; `prepare` gives a
// new object its version before anything else.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "field_access.hpp"
#include "host/record_table.hpp"
#include "record_test_util.hpp"
#include "runtime/codepage.hpp"

namespace trelmont::test::engines {

// A new object's version, set before its first operation.
template <class C>
std::function<void(C&)> Version(std::int32_t year) {
  return [year](C& c) { c.FinaleVersion(year); };
}
template <class C>
void Plain(C&) {}

// ---- Round trip --------------------------------------------------------------

// One value per field element, in the host table's order.
struct Filled {
  const host::FieldSpec* field;
  int element;
  Value value;
};

// Distinct values for the fields of one form: 16-bit ones alternate in sign,
// 32-bit ones lie beyond 16 bits, texts hold a character that the code page
// has (é) and one that it lacks (☃). Kept fields are left at 0 (no property
// sets them); pass lists are left to the tests of their classes.
inline std::vector<Filled> Distinct(const host::KindSpec& kind, bool newer = false) {
  std::vector<Filled> out;
  int n = 1;
  for (const host::FieldSpec& f : kind.fields) {
    if (f.type == host::FieldType::List16 || !host::inForm(f, newer)) continue;
    for (int e = 0; e < f.count; ++e, ++n) {
      Value v;
      if (f.hidden) {
        v = 0;
      } else if (f.type == host::FieldType::Text) {
        v = "T" + std::to_string(n) + "\xC3\xA9\xE2\x98\x83";
      } else if (f.type == host::FieldType::I32) {
        v = (n % 2 ? -1 : 1) * (70000 + 7 * n);
      } else if (f.type == host::FieldType::B16) {
        v = n % 2;
      } else {
        v = (n % 2 ? -1 : 1) * (100 + n);
      }
      out.push_back({&f, e, v});
    }
  }
  return out;
}

// The pass lists of a form: each goes to the save function as one trailing
// block that the round trip does not fill.
inline std::size_t ListCount(const host::KindSpec& kind) {
  std::size_t lists = 0;
  for (const host::FieldSpec& f : kind.fields) lists += f.type == host::FieldType::List16 ? 1 : 0;
  return lists;
}

inline std::string Rendered(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return "\"" + rt::toAnsi(*s) + "\"";
  return std::to_string(std::get<std::int32_t>(v));
}

// What the object should read after a trip through the host.
inline Value Carried(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return rt::throughAnsi(*s);
  return v;
}

// The argument list of the save function as the host should see it: the
// keys, then the fields in table order, arrays element by element,
// interleaved arrays slot by slot, blocks whole.
inline std::vector<std::string> ExpectedSave(std::vector<std::string> keys, const std::vector<Filled>& values,
                                             bool newer = false) {
  std::vector<std::string> out = std::move(keys);
  std::size_t i = 0;
  while (i < values.size()) {
    const host::FieldSpec& f = *values[i].field;
    const auto count = static_cast<std::size_t>(f.count);
    if (f.pass == host::Pass::Block || (f.pass == host::Pass::EachOldBlockNew && newer)) {
      std::string block = "&[";
      for (std::size_t e = 0; e < count; ++e) block += (e ? "," : "") + Rendered(values[i + e].value);
      out.push_back(block + "]");
      i += count;
    } else if (f.pass == host::Pass::Ilv) {
      std::vector<std::size_t> starts;
      while (i < values.size() && values[i].field->pass == host::Pass::Ilv) {
        starts.push_back(i);
        i += static_cast<std::size_t>(values[i].field->count);
      }
      for (std::size_t e = 0; e < count; ++e) {
        for (std::size_t s : starts) out.push_back(Rendered(values[s + e].value));
      }
    } else if (f.pass == host::Pass::Ref) {
      out.push_back("&" + Rendered(values[i++].value));
    } else {
      out.push_back(Rendered(values[i++].value));
    }
  }
  return out;
}

// Fields that a class keeps in its own width or storage rather than through
// the generated properties. A test file specialises OwnFields for such a
// class: `Hand` gives the class the distinct values that the generated
// properties took before the save, `Read` reads a field as the object holds
// it.
template <class C>
struct GeneratedFields {
  static void Hand(C&) {}
  static Value Read(const C& c, std::string_view field, int element) {
    return GetField(static_cast<const typename C::Fields&>(c), field, element);
  }
};
template <class C>
struct OwnFields : GeneratedFields<C> {};

// Sets every field of `d` through its properties.
template <class D>
void Apply(D& d, const std::vector<Filled>& values) {
  for (const Filled& v : values) {
    if (!v.field->hidden) SetField(d, v.field->name, v.element, v.value);
  }
}

// A field that goes by value even to the load (a tag handed over with the
// keys) is never written back: a new object keeps its own.
template <class C>
void ExpectFields(const C& c, const std::vector<Filled>& values, const std::string& where, bool loaded) {
  for (const Filled& v : values) {
    if (v.field->hidden) continue;
    const Value read = OwnFields<C>::Read(c, v.field->name, v.element);
    if (loaded && v.field->pass == host::Pass::Val) {
      EXPECT_EQ(read, Value{0}) << where << ": " << v.field->name;
      continue;
    }
    EXPECT_EQ(read, Carried(v.value)) << where << ": " << v.field->name << " element " << v.element;
  }
}

// Puts a record straight into the document (for the kinds that have no save).
inline void Put(host::Document& doc, const host::KindSpec& kind, host::Key key, const std::vector<Filled>& values) {
  host::Record r = doc.blank(kind);
  for (const Filled& v : values) {
    if (auto* s = std::get_if<std::string>(&v.value)) {
      r.texts[static_cast<std::size_t>(v.field->slot)] = rt::toAnsi(*s);
    } else {
      r.nums[static_cast<std::size_t>(v.field->slot + v.element)] = std::get<std::int32_t>(v.value);
    }
  }
  doc.put(kind, key, std::move(r));
}

// Creates an object's record, passing 0 for a create's further value.
template <class C, class... K>
void CreateWith(C& obj, K... keys) {
  if constexpr (requires { obj.Create(keys...); }) {
    obj.Create(keys...);
  } else {
    obj.Create(keys..., std::int16_t{0});
  }
}

// ---- Failure sites ------------------------------------------------------------

// One record object, driven without knowing its class.
struct Subject {
  virtual ~Subject() = default;
  virtual void Create() = 0;
  virtual void Load() = 0;
  virtual void Save() = 0;
  virtual void GetNext() = 0;
  virtual void Delete() = 0;
};

// The keys 7, 3 (and 4 for a third), as many as the class has; an entry
// number is 70000, which must reach the texts whole.
template <class Tuple, std::size_t... I>
Tuple SiteKeys(std::index_sequence<I...>) {
  return Tuple{static_cast<std::tuple_element_t<I, Tuple>>(
      I == 0 ? (sizeof(std::tuple_element_t<I, Tuple>) == 4 ? 70000 : 7) : I == 1 ? 3 : 4)...};
}

template <class C>
struct SubjectOf : Subject {
  using Keys = typename C::Fields::KeyTypes;
  explicit SubjectOf(const std::function<void(C&)>& prepare) { prepare(obj); }
  C obj;
  Keys keys = SiteKeys<Keys>(std::make_index_sequence<std::tuple_size_v<Keys>>{});
  // Operations that a class does not offer do nothing, and its table lists
  // no site for them.
  void Create() override {
    // Captured by default: a class without the operation leaves the lambda
    // body empty, and an explicit capture would then be unused.
    std::apply([&](auto... k) {
      if constexpr (requires { obj.Create(k...); } || requires { obj.Create(k..., std::int16_t{0}); }) {
        CreateWith(obj, k...);
      }
    }, keys);
  }
  void Load() override {
    std::apply([this](auto... k) { obj.Load(k...); }, keys);
  }
  void Save() override {
    if constexpr (requires { obj.Save(); }) obj.Save();
  }
  void GetNext() override {
    std::apply([&](auto... k) {
      if constexpr (requires { obj.GetNext(k...); }) obj.GetNext(k...);
    }, keys);
  }
  void Delete() override {
    if constexpr (requires { obj.Delete(); }) obj.Delete();
  }
};

struct Site {
  std::uint32_t code;
  std::string log;
};

// A class's sites; 0 / nullopt where it has none. `name` is the class name
// of the handler labels, `record` the host name of the form.
struct ClassSites {
  ClassSites() = default;
  ClassSites(std::string n, std::string r, std::function<std::unique_ptr<Subject>()> m)
      : name(std::move(n)), record(std::move(r)), make(std::move(m)) {}
  std::string name;
  std::string record;
  std::function<std::unique_ptr<Subject>()> make;
  std::optional<Site> createFailed, loadNewFailed;
  std::uint32_t absent = 0;
  std::string absentLog;  // a load whose failure is a logged fault
  std::optional<Site> saveFailed, deleteFailed;
  std::uint32_t noNext = 0;
  std::uint32_t onCreate = 0, onLoad = 0, onSave = 0, onNext = 0, onDelete = 0;
  std::string nextVerb = "GetNext";  // the operation that GetNext's handler label names
  std::string nextCall;              // the host function GetNext calls first, when not Next<record>
};

template <class C>
std::function<std::unique_ptr<Subject>()> Make(std::function<void(C&)> prepare = Plain<C>) {
  return [prepare] { return std::make_unique<SubjectOf<C>>(prepare); };
}

// The usual sites: the texts name `textName` and show `keys`; the seven codes
// in the order create, load of new, absent, save, and the handlers of
// Create, Load and Save.
inline ClassSites Usual(std::string name, std::string record, std::string textName,
                        std::function<std::unique_ptr<Subject>()> make, const std::string& keys,
                        const std::array<std::uint32_t, 7>& codes) {
  ClassSites c{std::move(name), std::move(record), std::move(make)};
  c.createFailed = Site{codes[0], "Finale create of " + textName + " " + keys + " failed"};
  c.loadNewFailed = Site{codes[1], "Finale load of new " + textName + " " + keys + " failed"};
  c.absent = codes[2];
  c.saveFailed = Site{codes[3], "Finale save of " + textName + " " + keys + " failed"};
  c.onCreate = codes[4];
  c.onLoad = codes[5];
  c.onSave = codes[6];
  return c;
}

// The same for a class whose host record and texts carry its own name.
inline ClassSites Usual(const std::string& name, std::function<std::unique_ptr<Subject>()> make,
                        const std::string& keys, const std::array<std::uint32_t, 7>& codes) {
  return Usual(name, name, name, std::move(make), keys, codes);
}

// ---- The fixture ----------------------------------------------------------------

class RecordEngines : public RecordTest {
 protected:
  // Create with `keys` (none for a record without keys), fill every field of
  // the form, save, and load the same record into a new object. `kindName`
  // is the table's name, `record` the host name of the form in use.
  template <class C, class... K>
  void RoundTrip(std::string_view kindName, std::string_view record, bool newer,
                 const std::function<void(C&)>& prepare, K... keys) {
    SCOPED_TRACE(std::string(record));
    const host::KindSpec& kind = *host::findKind(kindName);
    const std::vector<Filled> values = Distinct(kind, newer);
    C saved;
    prepare(saved);
    if constexpr (sizeof...(K) > 0) CreateWith(saved, keys...);
    Apply<typename C::Fields>(saved, values);
    OwnFields<C>::Hand(saved);
    saved.Save();
    const std::vector<std::string> expected = ExpectedSave({std::to_string(keys)...}, values, newer);
    const std::vector<std::string> args = lastArgs("Save" + std::string(record));
    // Pass lists trail the fields, one argument each, and are not filled.
    ASSERT_EQ(args.size(), expected.size() + ListCount(kind));
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    ExpectFields(saved, values, "after save", false);
    C loaded;
    prepare(loaded);
    loaded.Load(keys...);
    ExpectFields(loaded, values, "after load", true);
    EXPECT_TRUE(log.empty()) << log.front();
  }

  // A class with one host form under the table's name.
  template <class C, std::integral... K>
  void RoundTrip(std::string_view record, K... keys) {
    RoundTrip<C>(record, record, false, Plain<C>, keys...);
  }

  // One host form of a class that has two: `version` is set before the first
  // operation, and the newer form's functions carry the year of the table's
  // newer form.
  template <class C, class... K>
  void RoundTripIn(std::string_view kindName, std::int32_t version, K... keys) {
    const host::KindSpec& kind = *host::findKind(kindName);
    const bool newer = version != 0 && version >= kind.newForm;
    const std::string record = std::string(kindName) + (newer ? std::to_string(kind.newForm) : "");
    SCOPED_TRACE(std::to_string(version));
    RoundTrip<C>(kindName, record, newer, Version<C>(version), keys...);
  }

  // For the kinds that the classes only read: `key` is where the record is
  // put, `keys` what the load is given.
  template <class C, class... K>
  void LoadOnly(std::string_view record, host::Key key, K... keys) {
    SCOPED_TRACE(std::string(record));
    const host::KindSpec& kind = *host::findKind(record);
    const std::vector<Filled> values = Distinct(kind);
    Put(doc, kind, key, values);
    C loaded;
    loaded.Load(keys...);
    ExpectFields(loaded, values, "after load", true);
    EXPECT_TRUE(log.empty()) << log.front();
  }

  // Runs `op` on a new object in an empty document with `fault` in force and
  // checks what is raised and logged.
  void Expect(const ClassSites& c, const std::string& what, const std::function<void(Subject&)>& op,
              const std::function<void()>& fault, std::uint32_t code, const std::string& logLine) {
    SCOPED_TRACE(c.record + " " + what);
    doc.adopt(host::Document{});
    module.clearFaults();
    std::unique_ptr<Subject> s = c.make();
    // Where the keys matter to a text, an absent load sets them first.
    if (what.starts_with("Save") || what.starts_with("Delete")) Raised([&] { s->Load(); });
    log.clear();
    fault();
    ExpectOwn(Raised([&] { op(*s); }), static_cast<std::int32_t>(code));
    if (logLine.empty()) {
      EXPECT_TRUE(log.empty()) << log.front();
    } else {
      EXPECT_EQ(log, std::vector<std::string>{logLine});
    }
  }

  // Every site of every class of the table.
  void CheckAll(const std::vector<ClassSites>& classes) {
    const auto create = [](Subject& s) { s.Create(); };
    const auto load = [](Subject& s) { s.Load(); };
    const auto save = [](Subject& s) { s.Save(); };
    const auto next = [](Subject& s) { s.GetNext(); };
    const auto remove = [](Subject& s) { s.Delete(); };
    const auto none = [] {};
    const auto answer0 = [this](std::string fn) { return [this, fn] { module.failCall(fn); }; };
    const auto foreign = [this](std::string fn) { return [this, fn] { module.raiseOnCall(fn); }; };
    const auto label = [](const std::string& op, const std::string& name) {
      return "Finale " + op + name + " error 453: Host call failed";
    };
    for (const ClassSites& c : classes) {
      const std::string& r = c.record;
      const std::string nextCall = c.nextCall.empty() ? "Next" + r : c.nextCall;
      if (c.createFailed) Expect(c, "Create", create, answer0("Create" + r), c.createFailed->code, c.createFailed->log);
      if (c.loadNewFailed) {
        Expect(c, "Create then Load", create, answer0("Load" + r), c.loadNewFailed->code, c.loadNewFailed->log);
      }
      if (c.absent) Expect(c, "Load", load, none, c.absent, c.absentLog);
      if (c.saveFailed) Expect(c, "Save", save, answer0("Save" + r), c.saveFailed->code, c.saveFailed->log);
      if (c.deleteFailed) {
        Expect(c, "Delete", remove, answer0("Delete" + r), c.deleteFailed->code, c.deleteFailed->log);
      }
      if (c.noNext) Expect(c, "GetNext", next, none, c.noNext, "");
      if (c.onCreate) Expect(c, "Create handler", create, foreign("Create" + r), c.onCreate, label("Create", c.name));
      if (c.onLoad) Expect(c, "Load handler", load, foreign("Load" + r), c.onLoad, label("Load", c.name));
      if (c.onSave) Expect(c, "Save handler", save, foreign("Save" + r), c.onSave, label("Save", c.name));
      if (c.onNext) Expect(c, "GetNext handler", next, foreign(nextCall), c.onNext, label(c.nextVerb, c.name));
      if (c.onDelete) Expect(c, "Delete handler", remove, foreign("Delete" + r), c.onDelete, label("Delete", c.name));
    }
  }
};

}  // namespace trelmont::test::engines
