#pragma once
// The two table-driven engines of the record tests, for test files that
// bring their own tables:
//   - the round trip: every field set to a distinct value goes to the host in
//     its place of the save's argument list and comes back into a new object
//     unchanged (texts as the code page carries them);
//   - the failure sites: each site of a class raises its code with its log
//     line, or none for the answers that callers compare.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "field_access.hpp"
#include "record_test_util.hpp"
#include "runtime/codepage.hpp"

namespace trelmont::test::engines {

// ---- Round trip ------------------------------------------------------------

struct Filled {
  const host::FieldSpec* field;
  int element;
  Value value;
};

// Distinct values: 16-bit ones alternate in sign, 32-bit ones lie beyond 16
// bits, texts hold a character that the code page has (é) and one that it
// lacks (☃). Kept fields stay 0 (no property sets them).
inline std::vector<Filled> Distinct(const host::KindSpec& kind) {
  std::vector<Filled> out;
  int n = 1;
  for (const host::FieldSpec& f : kind.fields) {
    if (f.type == host::FieldType::List16) continue;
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

inline Value Carried(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return rt::throughAnsi(*s);
  return v;
}

inline std::string Rendered(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return "\"" + rt::toAnsi(*s) + "\"";
  return std::to_string(std::get<std::int32_t>(v));
}

// The save's arguments as the host should see them: the keys, then the
// fields in table order, arrays element by element, interleaved arrays slot
// by slot, blocks whole.
inline std::vector<std::string> ExpectedSave(std::vector<std::string> keys, const std::vector<Filled>& values) {
  std::vector<std::string> out = std::move(keys);
  std::size_t i = 0;
  while (i < values.size()) {
    const host::FieldSpec& f = *values[i].field;
    if (f.pass == host::Pass::Block) {
      std::string block = "&[";
      for (int e = 0; e < f.count; ++e) block += (e ? "," : "") + Rendered(values[i + e].value);
      out.push_back(block + "]");
      i += f.count;
    } else if (f.pass == host::Pass::Ilv) {
      std::vector<std::size_t> starts;
      while (i < values.size() && values[i].field->pass == host::Pass::Ilv) {
        starts.push_back(i);
        i += values[i].field->count;
      }
      for (int e = 0; e < f.count; ++e) {
        for (std::size_t s : starts) out.push_back(Rendered(values[s + e].value));
      }
    } else {
      out.push_back(Rendered(values[i++].value));
    }
  }
  return out;
}

class Engines : public RecordTest {
 protected:
  // Create with the keys, fill, save; the save's arguments follow the table;
  // a new object loads the same values back.
  template <class C, class... K>
  void RoundTrip(std::string_view record, K... keys) {
    SCOPED_TRACE(std::string(C::kInfo.className));
    const host::KindSpec& kind = *host::findKind(record);
    const std::vector<Filled> values = Distinct(kind);
    C saved;
    saved.Create(keys...);
    for (const Filled& v : values) {
      if (!v.field->hidden) SetField<typename C::Fields>(saved, v.field->name, v.element, v.value);
    }
    saved.Save();
    EXPECT_EQ(lastArgs("Save" + std::string(record)), ExpectedSave({std::to_string(keys)...}, values));
    C loaded;
    loaded.Load(keys...);
    for (const Filled& v : values) {
      if (v.field->hidden) continue;
      EXPECT_EQ(GetField<typename C::Fields>(loaded, v.field->name, v.element), Carried(v.value))
          << v.field->name << " element " << v.element;
    }
    EXPECT_TRUE(log.empty()) << log.front();
  }

  template <class D>
  static void SetField(D& d, std::string_view f, int e, const Value& v) {
    test::SetField(d, f, e, v);
  }
  template <class D>
  static Value GetField(const D& d, std::string_view f, int e) {
    return test::GetField(d, f, e);
  }
};

// ---- Failure sites ---------------------------------------------------------

// One record object, driven without knowing its class.
struct Subject {
  virtual ~Subject() = default;
  virtual void Create() = 0;
  virtual void Load() = 0;
  virtual void Save() = 0;
  virtual void GetNext() = 0;
  virtual void Delete() = 0;
};

// The keys 7, 3 (and 4 for a third), as many as the class has.
template <class Tuple, std::size_t... I>
Tuple KeysOf(std::index_sequence<I...>) {
  return Tuple{static_cast<std::tuple_element_t<I, Tuple>>(I == 0 ? 7 : I == 1 ? 3 : 4)...};
}

template <class C, class Tuple>
struct CanGetNext;
template <class C, class... K>
struct CanGetNext<C, std::tuple<K...>> {
  static constexpr bool value = requires(C& c, K... k) { c.GetNext(k...); };
};

template <class C>
struct SubjectOf : Subject {
  using Keys = typename C::Fields::KeyTypes;
  C obj;
  Keys keys = KeysOf<Keys>(std::make_index_sequence<std::tuple_size_v<Keys>>{});
  void Create() override {
    std::apply([this](auto... k) { obj.Create(k...); }, keys);
  }
  void Load() override {
    std::apply([this](auto... k) { obj.Load(k...); }, keys);
  }
  void Save() override { obj.Save(); }
  void GetNext() override {
    if constexpr (CanGetNext<C, Keys>::value) {
      std::apply([this](auto... k) { obj.GetNext(k...); }, keys);
    }
  }
  void Delete() override {
    if constexpr (requires { obj.Delete(); }) obj.Delete();
  }
};

struct Site {
  std::uint32_t code;
  std::string log;
};

// A class's sites; 0 / nullopt where it has none. `label` is the name in the
// handler labels, `record` the host record name.
struct ClassSites {
  ClassSites(std::string l, std::string r, std::function<std::unique_ptr<Subject>()> m)
      : label(std::move(l)), record(std::move(r)), make(std::move(m)) {}
  std::string label;
  std::string record;
  std::function<std::unique_ptr<Subject>()> make;
  std::optional<Site> createFailed, loadNewFailed;
  std::uint32_t absent = 0;
  std::optional<Site> saveFailed, deleteFailed;
  std::uint32_t noNext = 0;
  std::uint32_t onCreate = 0, onLoad = 0, onSave = 0, onNext = 0, onDelete = 0;
};

template <class C>
std::function<std::unique_ptr<Subject>()> Make() {
  return [] { return std::make_unique<SubjectOf<C>>(); };
}

// The usual sites of a class with Create, Load and Save: the texts name
// `text` and show `keys`; `codes` are create failed, load of new failed,
// absent, save failed, then the handlers of Create, Load and Save.
inline ClassSites Usual(std::string label, std::string record, std::function<std::unique_ptr<Subject>()> make,
                        const std::string& text, const std::string& keys, const std::uint32_t (&codes)[7]) {
  ClassSites c{std::move(label), std::move(record), std::move(make)};
  c.createFailed = Site{codes[0], "Finale create of " + text + " " + keys + " failed"};
  c.loadNewFailed = Site{codes[1], "Finale load of new " + text + " " + keys + " failed"};
  c.absent = codes[2];
  c.saveFailed = Site{codes[3], "Finale save of " + text + " " + keys + " failed"};
  c.onCreate = codes[4];
  c.onLoad = codes[5];
  c.onSave = codes[6];
  return c;
}

class FailureSiteTest : public RecordTest {
 protected:
  // Every site of every class in the table, each on a new object in an empty
  // document with its fault in force.
  void ExpectAll(const std::vector<ClassSites>& table) {
    const auto create = [](Subject& s) { s.Create(); };
    const auto load = [](Subject& s) { s.Load(); };
    const auto save = [](Subject& s) { s.Save(); };
    const auto next = [](Subject& s) { s.GetNext(); };
    const auto remove = [](Subject& s) { s.Delete(); };
    const auto none = [] {};
    for (const ClassSites& c : table) {
      const std::string& r = c.record;
      if (c.createFailed) Expect(c, "Create", create, Answer0("Create" + r), *c.createFailed);
      if (c.loadNewFailed) Expect(c, "Create then Load", create, Answer0("Load" + r), *c.loadNewFailed);
      if (c.absent) Expect(c, "Load", load, none, {c.absent, ""});
      if (c.saveFailed) Expect(c, "Save", save, Answer0("Save" + r), *c.saveFailed);
      if (c.deleteFailed) Expect(c, "Delete", remove, Answer0("Delete" + r), *c.deleteFailed);
      if (c.noNext) Expect(c, "GetNext", next, none, {c.noNext, ""});
      if (c.onCreate) Expect(c, "Create handler", create, Foreign("Create" + r), {c.onCreate, Label("Create", c)});
      if (c.onLoad) Expect(c, "Load handler", load, Foreign("Load" + r), {c.onLoad, Label("Load", c)});
      if (c.onSave) Expect(c, "Save handler", save, Foreign("Save" + r), {c.onSave, Label("Save", c)});
      if (c.onNext) Expect(c, "GetNext handler", next, Foreign("Next" + r), {c.onNext, Label("GetNext", c)});
      if (c.onDelete) Expect(c, "Delete handler", remove, Foreign("Delete" + r), {c.onDelete, Label("Delete", c)});
    }
  }

 private:
  void Expect(const ClassSites& c, const std::string& what, const std::function<void(Subject&)>& op,
              const std::function<void()>& fault, const Site& site) {
    SCOPED_TRACE(c.label + " " + what);
    doc.adopt(host::Document{});
    module.clearFaults();
    std::unique_ptr<Subject> s = c.make();
    // Where the keys matter to a text, an absent load sets them first.
    if (what.starts_with("Save") || what.starts_with("Delete")) Raised([&] { s->Load(); });
    log.clear();
    fault();
    ExpectOwn(Raised([&] { op(*s); }), static_cast<std::int32_t>(site.code));
    if (site.log.empty()) {
      EXPECT_TRUE(log.empty()) << log.front();
    } else {
      EXPECT_EQ(log, std::vector<std::string>{site.log});
    }
  }
  std::function<void()> Answer0(const std::string& fn) {
    return [this, fn] { module.failCall(fn); };
  }
  std::function<void()> Foreign(const std::string& fn) {
    return [this, fn] { module.raiseOnCall(fn); };
  }
  static std::string Label(const std::string& op, const ClassSites& c) {
    return "Finale " + op + c.label + " error 453: Host call failed";
  }
};

}  // namespace trelmont::test::engines
