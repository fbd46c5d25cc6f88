#pragma once
// The model tests' fixture: the host fixture with the services in force and
// the document files of tests/data/model.
#include <cstdint>
#include <string>

#include "host/document_file.hpp"
#include "host/new_document.hpp"
#include "host/record_table.hpp"
#include "host/services.hpp"
#include "support/host_test.hpp"

namespace trelmont::test {

class ModelTest : public HostTest {
 protected:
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

  host::Services services{module};
};

}  // namespace trelmont::test
