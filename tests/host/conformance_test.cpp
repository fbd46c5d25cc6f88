// Every record kind of the table, through its own functions: explicit
// create, load and save of absent records, and a save/load round trip of
// every argument of every form.
#include <gtest/gtest.h>

#include <deque>

#include "host/document_module.hpp"

namespace host {
namespace {

// Arguments built from a signature, with storage that outlives the call.
struct Args {
  std::deque<std::int16_t> n16;
  std::deque<std::int32_t> n32;
  std::deque<std::string> texts;
  std::deque<std::vector<std::int16_t>> blocks;
  std::vector<Arg> args;

  // Keys first (explicit values), then each argument a value of its own made
  // from `seed` and its position.
  Args(const Signature& sig, const KindSpec& kind, const Key& key, int seed, bool keysOnly = false) {
    for (std::size_t i = 0; i < sig.size(); ++i) {
      const bool isKey = static_cast<int>(i) < kind.keyCount();
      const std::int32_t v = isKey ? key.v[i] : seed * 100 + static_cast<std::int32_t>(i);
      if (keysOnly && !isKey) break;
      switch (sig[i]) {
        case ArgKind::I16: args.push_back(val16(static_cast<std::int16_t>(v))); break;
        case ArgKind::I32: args.push_back(val32(isKey ? v : v * 70000)); break;
        case ArgKind::I16Ref: args.push_back(ref16(n16.emplace_back(static_cast<std::int16_t>(isKey ? v : -7)))); break;
        case ArgKind::I32Ref: args.push_back(ref32(n32.emplace_back(isKey ? v : -7))); break;
        case ArgKind::Text: args.push_back(text(texts.emplace_back("t" + std::to_string(v) + "\xE9"))); break;
        case ArgKind::TextRef: args.push_back(textRef(texts.emplace_back("stale"))); break;
        case ArgKind::Block: {
          auto& b = blocks.emplace_back(24, -7);
          for (std::size_t e = 0; e < b.size(); ++e) b[e] = static_cast<std::int16_t>(v + static_cast<int>(e));
          args.push_back(block(b));
          break;
        }
      }
    }
  }
};

std::string render(const Arg& a) {
  switch (kindOf(a)) {
    case ArgKind::I16: return std::to_string(std::get<0>(a));
    case ArgKind::I32: return std::to_string(std::get<1>(a));
    case ArgKind::I16Ref: return std::to_string(*std::get<2>(a));
    case ArgKind::I32Ref: return std::to_string(*std::get<3>(a));
    case ArgKind::Text: return std::string(std::get<4>(a));
    case ArgKind::TextRef: return *std::get<5>(a);
    case ArgKind::Block: return std::to_string(std::get<6>(a)[0]);
  }
  return {};
}

Key keyFor(const KindSpec& kind) { return Key{{kind.keyIs32(0) ? 123456 : 3, 4, 5}}; }

TEST(Conformance, EveryKindRefusesAbsentRecordsAndTakenKeys) {
  for (const KindSpec& kind : recordKinds()) {
    Document doc;
    DocumentModule m(doc);
    Key key = keyFor(kind);
    for (int i = kind.keyCount(); i < 3; ++i) key.v[i] = 0;
    for (int form = 0; form < (kind.newForm ? 2 : 1); ++form) {
      const std::string suffix = std::string(kind.name) + (form ? std::to_string(kind.newForm) : "");
      if (kind.has(OpL)) {
        Args load(*m.signature("Load" + suffix), kind, key, 1);
        EXPECT_EQ(m.call("Load" + suffix, load.args), 0) << suffix;
      }
      if (kind.has(OpS) && kind.keys != KeyShape::NONE) {
        Args save(*m.signature("Save" + suffix), kind, key, 1);
        EXPECT_EQ(m.call("Save" + suffix, save.args), 0) << suffix;
      }
      if (kind.has(OpD)) {
        Args del(*m.signature("Delete" + suffix), kind, key, 1);
        EXPECT_EQ(m.call("Delete" + suffix, del.args), 0) << suffix;
      }
      if (kind.has(OpN)) {
        Args next(*m.signature("Next" + suffix), kind, key, 1);
        EXPECT_EQ(m.call("Next" + suffix, next.args), 0) << suffix << " on an empty kind";
      }
    }
    // Then create: the first form makes the record, the other finds it taken.
    for (int form = 0; form < (kind.newForm ? 2 : 1) && kind.has(OpC); ++form) {
      const std::string suffix = std::string(kind.name) + (form ? std::to_string(kind.newForm) : "");
      Args create(*m.signature("Create" + suffix), kind, key, 1);
      EXPECT_EQ(m.call("Create" + suffix, create.args), form == 0 ? 1 : 0) << suffix;
      for (int i = 0; i < kind.keyCount(); ++i) EXPECT_EQ(std::stoi(render(create.args[i])), key.v[i]) << suffix;
      EXPECT_EQ(doc.size(), 1u) << suffix;
    }
  }
}

TEST(Conformance, EveryArgumentOfEveryFormSurvivesASaveAndALoad) {
  for (const KindSpec& kind : recordKinds()) {
    if (!kind.has(OpL) || !kind.has(OpS)) continue;
    for (int form = 0; form < (kind.newForm ? 2 : 1); ++form) {
      const std::string suffix = std::string(kind.name) + (form ? std::to_string(kind.newForm) : "");
      Document doc;
      DocumentModule m(doc);
      Key key = keyFor(kind);
      for (int i = kind.keyCount(); i < 3; ++i) key.v[i] = 0;
      if (kind.keys != KeyShape::NONE) doc.put(kind, key, doc.blank(kind));
      const Signature& saveSig = *m.signature("Save" + suffix);
      const Signature& loadSig = *m.signature("Load" + suffix);
      ASSERT_EQ(saveSig.size(), loadSig.size()) << suffix;
      Args save(saveSig, kind, key, 2);
      ASSERT_EQ(m.call("Save" + suffix, save.args), 1) << suffix;
      Args load(loadSig, kind, key, 3);
      ASSERT_EQ(m.call("Load" + suffix, load.args), 1) << suffix;
      for (std::size_t i = 0; i < saveSig.size(); ++i) {
        if (loadSig[i] == ArgKind::I16 || loadSig[i] == ArgKind::I32) continue;  // by value: not returned
        EXPECT_EQ(render(load.args[i]), render(save.args[i])) << suffix << " argument " << i + 1;
      }
      // The one stored record keeps the fields of the other form.
      if (kind.keys != KeyShape::NONE) {
        EXPECT_EQ(doc.size(), 1u) << suffix;
      }
    }
  }
}

}  // namespace
}  // namespace host
