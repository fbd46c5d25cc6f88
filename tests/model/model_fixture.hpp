#pragma once
// A new document with its module and services in force for each test, the
// error log as a list of lines, and the error a call raises.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "host/current.hpp"
#include "host/document_file.hpp"
#include "host/document_module.hpp"
#include "host/new_document.hpp"
#include "host/record_table.hpp"
#include "host/services.hpp"
#include "runtime/error.hpp"

namespace trelmont::test {

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { log.push_back(line); });
    host::SetCurrentModule(&module);
  }
  void TearDown() override {
    host::SetCurrentModule(nullptr);
    ResetErrorsForTesting();
  }

  // Replaces the document by the fixture file of this folder.
  void UseFixture(const std::string& name) {
    host::loadDocument(std::string(KESTRIN_TEST_DATA) + "/model/" + name, doc);
  }
  // Adds the records of a document text ("Kind keys Field=value" lines).
  void Add(const std::string& lines) {
    host::Document extra;
    host::readDocumentText("KestrinHostDocument 1\nversion " + std::to_string(doc.version()) + "\n" + lines, extra);
    for (const host::KindSpec& kind : host::recordKinds())
      for (const auto& [key, record] : extra.records(kind)) doc.put(kind, key, record);
  }

  void Erase(const char* kind, std::int32_t key1, std::int32_t key2) {
    doc.erase(*host::findKind(kind), host::Key{{key1, key2, 0}});
  }

  host::Document doc;
  host::DocumentModule module{doc};
  host::Services services{module};
  std::vector<std::string> log;
};

// The error that `f` raises (number 0 and empty texts when it raises none).
inline rt::Error Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e;
  }
  return rt::Error(0, "", "");
}

inline std::int32_t Code(std::uint32_t whole) { return static_cast<std::int32_t>(whole); }

// The plug-in's own error with this number and the usual description.
inline void ExpectOwn(const rt::Error& e, std::uint32_t code) {
  EXPECT_EQ(e.number(), Code(code)) << std::hex << e.number();
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(e.description(), "Quavrel internal error");
}

}  // namespace trelmont::test
