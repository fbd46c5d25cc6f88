#pragma once
// The model fixture on a new host document, with a score document for the
// elements that the vocabularies build.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/text_commands.hpp"
#include "dom/dom.hpp"
#include "host/new_document.hpp"
#include "host/record_table.hpp"
#include "model_fixture.hpp"
#include "runtime/codepage.hpp"

namespace trelmont::test {

class VocabularyTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    doc.adopt(host::newDocument({.measures = 2, .staves = 1}));
    SetEngraverFontNumber(-1);
  }
  void TearDown() override {
    SetEngraverFontNumber(-1);
    ModelTest::TearDown();
  }

  std::int16_t font(const std::string& name) { return services.FontNameToNum(rt::toAnsi(name)); }

  dom::Document score = dom::Document::create();
};

// Characters of the Windows ANSI code page as UTF-8 text.
inline std::string Chars(std::initializer_list<int> codes) {
  std::string bytes;
  for (const int c : codes) bytes += static_cast<char>(c);
  return rt::fromAnsi(bytes);
}

}  // namespace trelmont::test
