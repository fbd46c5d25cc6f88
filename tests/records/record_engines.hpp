#pragma once
// Table-driven checks shared by the record tests of the notation classes:
//  - RoundTrip: each field of one host form set to a distinct value goes to
//    the save function in its place and comes back into a new object;
//  - the failure sites of a class: the code, source and description raised
//    at each site and the log line written (none for the answers).
// A class with two host forms is checked once per form; `prepare` gives a
// new object its version before anything else.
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
#include "host/record_table.hpp"
#include "record_test_util.hpp"
#include "runtime/codepage.hpp"

namespace trelmont::test::engines {

// ---- Round trip --------------------------------------------------------------

struct Filled {
  const host::FieldSpec* field;
  int element;
  Value value;
};

// Distinct values for the fields of one form: 16-bit ones alternate in sign,
// 32-bit ones lie beyond 16 bits, texts hold a character that the code page
// has (é) and one that it lacks (☃).
inline std::vector<Filled> Distinct(const host::KindSpec& kind, bool newer) {
  std::vector<Filled> out;
  int n = 1;
  for (const host::FieldSpec& f : kind.fields) {
    if (!host::inForm(f, newer)) continue;
    for (int e = 0; e < f.count; ++e, ++n) {
      Value v;
      if (f.type == host::FieldType::Text) {
        v = "T" + std::to_string(n) + "\xC3\xA9\xE2\x98\x83";
      } else if (f.type == host::FieldType::I32) {
        v = (n % 2 ? -1 : 1) * (70000 + 7 * n);
      } else {
        v = (n % 2 ? -1 : 1) * (100 + n);
      }
      out.push_back({&f, e, v});
    }
  }
  return out;
}

inline std::string Rendered(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return "\"" + rt::toAnsi(*s) + "\"";
  return std::to_string(std::get<std::int32_t>(v));
}

// The save function's arguments: keys, then the fields in table order, single
// values and arrays element by element, interleaved arrays slot by slot.
inline std::vector<std::string> ExpectedSave(std::vector<std::string> keys, const std::vector<Filled>& values) {
  std::vector<std::string> out = std::move(keys);
  std::size_t i = 0;
  while (i < values.size()) {
    const host::FieldSpec& f = *values[i].field;
    if (f.pass == host::Pass::Ilv) {
      std::vector<std::size_t> starts;
      while (i < values.size() && values[i].field->pass == host::Pass::Ilv) {
        starts.push_back(i);
        i += static_cast<std::size_t>(values[i].field->count);
      }
      for (int e = 0; e < f.count; ++e) {
        for (std::size_t s : starts) out.push_back(Rendered(values[s + static_cast<std::size_t>(e)].value));
      }
    } else {
      out.push_back(Rendered(values[i++].value));
    }
  }
  return out;
}

inline Value Carried(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return rt::throughAnsi(*s);
  return v;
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

struct Subject {
  virtual ~Subject() = default;
  virtual void Create() = 0;
  virtual void Load() = 0;
  virtual void Save() = 0;
  virtual void GetNext() = 0;
};

// The keys 7 and 3, or 70000 and 3 for an entry number (which must reach the
// texts whole).
template <class Tuple>
Tuple SiteKeys() {
  if constexpr (std::tuple_size_v<Tuple> == 2) {
    using First = std::tuple_element_t<0, Tuple>;
    return Tuple{static_cast<First>(sizeof(First) == 4 ? 70000 : 7), static_cast<std::int16_t>(3)};
  } else {
    return Tuple{7, 3, 4};
  }
}

template <class C>
struct SubjectOf : Subject {
  using Keys = typename C::Fields::KeyTypes;
  explicit SubjectOf(const std::function<void(C&)>& prepare) { prepare(obj); }
  C obj;
  Keys keys = SiteKeys<Keys>();
  void Create() override;
  void Load() override {
    std::apply([this](auto... k) { obj.Load(k...); }, keys);
  }
  void Save() override { obj.Save(); }
  void GetNext() override {
    std::apply([this](auto... k) {
      if constexpr (requires { obj.GetNext(k...); }) obj.GetNext(k...);
    }, keys);
  }
};

struct Site {
  std::uint32_t code;
  std::string log;
};

// A class's sites; 0 / nullopt where it has none. `record` is the host name
// of the form, `name` the class name of the handler labels.
struct ClassSites {
  std::string name;
  std::string record;
  std::function<std::unique_ptr<Subject>()> make;
  std::optional<Site> createFailed, loadNewFailed;
  std::uint32_t absent = 0;
  std::optional<Site> saveFailed;
  std::uint32_t noNext = 0;
  std::uint32_t onCreate = 0, onLoad = 0, onSave = 0, onNext = 0;
  std::string nextVerb = "GetNext";
};

template <class C>
std::function<std::unique_ptr<Subject>()> Make(std::function<void(C&)> prepare = [](C&) {}) {
  return [prepare] { return std::make_unique<SubjectOf<C>>(prepare); };
}

// The usual sites: the texts name `textName` and show `keys`; the seven codes
// in the order create, load of new, absent, save, and the handlers of
// Create, Load and Save.
inline ClassSites Usual(std::string name, std::string record, std::string textName,
                        std::function<std::unique_ptr<Subject>()> make, const std::string& keys,
                        const std::uint32_t (&codes)[7]) {
  ClassSites c;
  c.name = std::move(name);
  c.record = std::move(record);
  c.make = std::move(make);
  c.createFailed = Site{codes[0], "Finale create of " + textName + " " + keys + " failed"};
  c.loadNewFailed = Site{codes[1], "Finale load of new " + textName + " " + keys + " failed"};
  c.absent = codes[2];
  c.saveFailed = Site{codes[3], "Finale save of " + textName + " " + keys + " failed"};
  c.onCreate = codes[4];
  c.onLoad = codes[5];
  c.onSave = codes[6];
  return c;
}

template <class C>
void SubjectOf<C>::Create() {
  std::apply([this](auto... k) { CreateWith(obj, k...); }, keys);
}

class RecordEngines : public RecordTest {
 protected:
  // Create with `keys`, fill every field of the form, save, and load the same
  // record into a new object. `record` is the host name of the form in use.
  template <class C, class... K>
  void RoundTrip(std::string_view kindName, std::string_view record, bool newer,
                 const std::function<void(C&)>& prepare, K... keys) {
    SCOPED_TRACE(std::string(record));
    const host::KindSpec& kind = *host::findKind(kindName);
    const std::vector<Filled> values = Distinct(kind, newer);
    C saved;
    prepare(saved);
    CreateWith(saved, keys...);
    typename C::Fields& data = saved;
    for (const Filled& v : values) SetField(data, v.field->name, v.element, v.value);
    saved.Save();
    EXPECT_EQ(lastArgs("Save" + std::string(record)), ExpectedSave({std::to_string(keys)...}, values));
    C loaded;
    prepare(loaded);
    loaded.Load(keys...);
    const typename C::Fields& back = loaded;
    for (const Filled& v : values) {
      EXPECT_EQ(GetField(back, v.field->name, v.element), Carried(v.value))
          << v.field->name << "(" << v.element << ")";
    }
    EXPECT_TRUE(log.empty()) << log.front();
  }

  void Expect(const ClassSites& c, const std::string& what, const std::function<void(Subject&)>& op,
              const std::function<void()>& fault, std::uint32_t code, const std::string& logLine) {
    SCOPED_TRACE(c.record + " " + what);
    doc.adopt(host::Document{});
    module.clearFaults();
    std::unique_ptr<Subject> s = c.make();
    if (what.starts_with("Save")) Raised([&] { s->Load(); });  // the keys that the save text shows
    log.clear();
    fault();
    ExpectOwn(Raised([&] { op(*s); }), static_cast<std::int32_t>(code));
    if (logLine.empty()) {
      EXPECT_TRUE(log.empty()) << log.front();
    } else {
      EXPECT_EQ(log, std::vector<std::string>{logLine});
    }
  }

  void CheckAll(const std::vector<ClassSites>& classes) {
    const auto create = [](Subject& s) { s.Create(); };
    const auto load = [](Subject& s) { s.Load(); };
    const auto save = [](Subject& s) { s.Save(); };
    const auto next = [](Subject& s) { s.GetNext(); };
    const auto none = [] {};
    const auto answer0 = [this](std::string fn) { return [this, fn] { module.failCall(fn); }; };
    const auto foreign = [this](std::string fn) { return [this, fn] { module.raiseOnCall(fn); }; };
    const auto label = [](const std::string& op, const std::string& name) {
      return "Finale " + op + name + " error 453: Host call failed";
    };
    for (const ClassSites& c : classes) {
      const std::string& r = c.record;
      if (c.createFailed) Expect(c, "Create", create, answer0("Create" + r), c.createFailed->code, c.createFailed->log);
      if (c.loadNewFailed) {
        Expect(c, "Create then Load", create, answer0("Load" + r), c.loadNewFailed->code, c.loadNewFailed->log);
      }
      if (c.absent) Expect(c, "Load", load, none, c.absent, "");
      if (c.saveFailed) Expect(c, "Save", save, answer0("Save" + r), c.saveFailed->code, c.saveFailed->log);
      if (c.noNext) Expect(c, "GetNext", next, none, c.noNext, "");
      if (c.onCreate) Expect(c, "Create handler", create, foreign("Create" + r), c.onCreate, label("Create", c.name));
      if (c.onLoad) Expect(c, "Load handler", load, foreign("Load" + r), c.onLoad, label("Load", c.name));
      if (c.onSave) Expect(c, "Save handler", save, foreign("Save" + r), c.onSave, label("Save", c.name));
      if (c.onNext) Expect(c, "GetNext handler", next, foreign("Next" + r), c.onNext, label(c.nextVerb, c.name));
    }
  }
};

}  // namespace trelmont::test::engines
