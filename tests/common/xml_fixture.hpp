#pragma once
// Small XML fixtures for the notation tests: each text becomes the document
// element of a document of its own.
#include <gtest/gtest.h>

#include <string_view>

#include "dom/dom.hpp"

namespace trelmont::testing {

struct XmlFixture {
  dom::Node element(std::string_view xml) const {
    dom::Document doc = dom::Document::create();
    doc.setProperty("SelectionLanguage", "XPath");
    EXPECT_TRUE(doc.loadXML(xml)) << xml << ": " << doc.parseError().reason;
    return doc.documentElement();
  }
};

}  // namespace trelmont::testing
