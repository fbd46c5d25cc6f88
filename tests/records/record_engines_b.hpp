#pragma once
// The two table-driven engines of the record tests, for test files that
// bring their own tables:
//   - the round trip: every field set to a distinct value goes to the host's
//     save function in its place and comes back into a new object;
//   - the failure sites: each site of a class, driven without knowing the
//     class, raises its code with its log line or none.
#include <gtest/gtest.h>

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

// ---- Round trip --------------------------------------------------------------

struct Filled {
  const host::FieldSpec* field;
  int element;
  Value value;
};

// Distinct values: 16-bit ones alternate in sign, 32-bit ones lie beyond 16
// bits, texts hold a character that the code page has and one that it lacks.
// Pass lists are left to the tests of their classes.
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

inline std::string Rendered(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return "\"" + rt::toAnsi(*s) + "\"";
  return std::to_string(std::get<std::int32_t>(v));
}

// Sets every field of `d` through its properties, and checks them after a
// trip through the host (texts as the code page carries them).
template <class D>
void Apply(D& d, const std::vector<Filled>& values) {
  for (const Filled& v : values) {
    if (!v.field->hidden) SetField(d, v.field->name, v.element, v.value);
  }
}
template <class D>
void ExpectFields(const D& d, const std::vector<Filled>& values, const std::string& where) {
  for (const Filled& v : values) {
    if (v.field->hidden) continue;
    Value carried = v.value;
    if (auto* s = std::get_if<std::string>(&v.value)) carried = rt::throughAnsi(*s);
    EXPECT_EQ(GetField(d, v.field->name, v.element), carried)
        << where << ": " << v.field->name << " element " << v.element;
  }
}

// The save function's arguments: the keys, then one per field element (the
// classes here pass no blocks and no interleaved arrays).
inline std::vector<std::string> ExpectedSave(std::vector<std::string> keys, const std::vector<Filled>& values) {
  for (const Filled& v : values) keys.push_back(Rendered(v.value));
  return keys;
}

// Create with `keys`, fill, save; a new object loads the same values back.
// The save's trailing arguments (a pass list) are not compared.
template <class C, class... K>
void RoundTrip(host::DocumentModule& module, const std::vector<std::string>& log,
               std::string_view record, K... keys) {
  SCOPED_TRACE(std::string(C::kInfo.className));
  const host::KindSpec& kind = *host::findKind(record);
  const std::vector<Filled> values = Distinct(kind);
  C saved;
  saved.Create(keys...);
  Apply<typename C::Fields>(saved, values);
  saved.Save();
  const std::vector<std::string> expected = ExpectedSave({std::to_string(keys)...}, values);
  const host::RecordedCall* call = nullptr;
  for (auto it = module.calls().rbegin(); it != module.calls().rend() && !call; ++it) {
    if (it->name == "Save" + std::string(record)) call = &*it;
  }
  ASSERT_NE(call, nullptr);
  ASSERT_GE(call->in.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(call->in.begin(), call->in.begin() + static_cast<long>(expected.size())),
            expected);
  ExpectFields<typename C::Fields>(saved, values, "after save");
  C loaded;
  loaded.Load(keys...);
  ExpectFields<typename C::Fields>(loaded, values, "after load");
  EXPECT_TRUE(log.empty()) << log.front();
}

// ---- Failure sites -----------------------------------------------------------

// One record object, driven without knowing its class.
struct Subject {
  virtual ~Subject() = default;
  virtual void Create() = 0;
  virtual void Load() = 0;
  virtual void Save() = 0;
  virtual void GetNext() = 0;
};

// The keys 7, 3 (and 4 for a third), as many as the class has.
template <class Tuple, std::size_t... I>
Tuple KeysOf(std::index_sequence<I...>) {
  return Tuple{static_cast<std::tuple_element_t<I, Tuple>>(I == 0 ? 7 : I == 1 ? 3 : 4)...};
}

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
    if constexpr (requires { obj.GetNext(std::get<0>(keys), std::get<1>(keys)); }) {
      std::apply([this](auto... k) { obj.GetNext(k...); }, keys);
    }
  }
};

struct Site {
  std::uint32_t code;
  std::string log;
};

// A class's sites; 0 / nullopt where it has none.
struct ClassSites {
  std::string name;
  std::string record;
  std::function<std::unique_ptr<Subject>()> make;
  std::optional<Site> createFailed, loadNewFailed;
  std::uint32_t absent = 0;
  std::optional<Site> saveFailed;
  std::uint32_t noNext = 0;
  std::uint32_t onCreate = 0, onLoad = 0, onSave = 0, onNext = 0;
};

template <class C>
std::function<std::unique_ptr<Subject>()> Make() {
  return [] { return std::make_unique<SubjectOf<C>>(); };
}

// The usual texts with the keys shown as given; codes in the order create,
// load of new, absent, save, and the handlers of Create, Load and Save.
inline ClassSites Usual(std::string name, std::function<std::unique_ptr<Subject>()> make, const std::string& keys,
                        const std::array<std::uint32_t, 7>& codes) {
  ClassSites c;
  c.name = name;
  c.record = name;
  c.make = std::move(make);
  c.createFailed = Site{codes[0], "Finale create of " + name + " " + keys + " failed"};
  c.loadNewFailed = Site{codes[1], "Finale load of new " + name + " " + keys + " failed"};
  c.absent = codes[2];
  c.saveFailed = Site{codes[3], "Finale save of " + name + " " + keys + " failed"};
  c.onCreate = codes[4];
  c.onLoad = codes[5];
  c.onSave = codes[6];
  return c;
}

class FailureSites : public RecordTest {
 protected:
  // Runs `op` on a new object in an empty document with `fault` in force and
  // checks what is raised and logged.
  void Expect(const ClassSites& c, const std::string& what, const std::function<void(Subject&)>& op,
              const std::function<void()>& fault, std::uint32_t code, const std::string& logLine) {
    SCOPED_TRACE(c.name + " " + what);
    doc.adopt(host::Document{});
    module.clearFaults();
    std::unique_ptr<Subject> s = c.make();
    // Where the keys matter to a text, an absent load sets them first.
    if (what.starts_with("Save")) Raised([&] { s->Load(); });
    log.clear();
    fault();
    const rt::Error e = Raised([&] { op(*s); });
    ExpectOwn(e, static_cast<std::int32_t>(code));
    if (logLine.empty()) {
      EXPECT_TRUE(log.empty()) << log.front();
    } else {
      EXPECT_EQ(log, std::vector<std::string>{logLine});
    }
  }

  // Every site of every class of the table.
  void ExpectAll(const std::vector<ClassSites>& classes) {
    const auto create = [](Subject& s) { s.Create(); };
    const auto load = [](Subject& s) { s.Load(); };
    const auto save = [](Subject& s) { s.Save(); };
    const auto next = [](Subject& s) { s.GetNext(); };
    const auto none = [] {};
    for (const ClassSites& c : classes) {
      const std::string& r = c.record;
      if (c.createFailed) Expect(c, "Create", create, Answer0("Create" + r), c.createFailed->code, c.createFailed->log);
      if (c.loadNewFailed) {
        Expect(c, "Create then Load", create, Answer0("Load" + r), c.loadNewFailed->code, c.loadNewFailed->log);
      }
      if (c.absent) Expect(c, "Load", load, none, c.absent, "");
      if (c.saveFailed) Expect(c, "Save", save, Answer0("Save" + r), c.saveFailed->code, c.saveFailed->log);
      if (c.noNext) Expect(c, "GetNext", next, none, c.noNext, "");
      if (c.onCreate) Expect(c, "Create handler", create, Foreign("Create" + r), c.onCreate, Label("Create", c.name));
      if (c.onLoad) Expect(c, "Load handler", load, Foreign("Load" + r), c.onLoad, Label("Load", c.name));
      if (c.onSave) Expect(c, "Save handler", save, Foreign("Save" + r), c.onSave, Label("Save", c.name));
      if (c.onNext) Expect(c, "GetNext handler", next, Foreign(nextFunction(c)), c.onNext, Label("GetNext", c.name));
    }
  }

  std::function<void()> Answer0(const std::string& fn) {
    return [this, fn] { module.failCall(fn); };
  }
  std::function<void()> Foreign(const std::string& fn) {
    return [this, fn] { module.raiseOnCall(fn); };
  }
  static std::string Label(const std::string& op, const std::string& name) {
    return "Finale " + op + name + " error 453: Host call failed";
  }
  // The function that a class's GetNext calls first (the syllable classes
  // read with their load function).
  std::function<std::string(const ClassSites&)> nextFunction = [](const ClassSites& c) { return "Next" + c.record; };
};

}  // namespace trelmont::test::engines
