// What the MuseData reader makes is a score the import accepts: each of our
// part files, read by the converter and written out, passes the validating
// load against our own definitions, with its DOCTYPE pointed at the local
// file exactly as the import points it.
//
// That load passes over whatever the definitions do not declare, so it alone
// would never notice the definitions falling behind the reader. The reader's
// documents are therefore also checked in full: every element and attribute
// the reader writes must be declared.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/valid.h>

#include <string>
#include <vector>

#include "common/dom_utilities.hpp"
#include "dom/dom.hpp"
#include "helpers.hpp"

namespace vannoway::test {
namespace {

const std::string kDtdDir = KESTRIN_DTD_DIR;

// The converter's document as the import would load it; answers the parse
// error ("" when it validates) with its line.
std::string validationError(const dom::Document& converted) {
  std::string text = converted.xml();
  dom::Document copy = converted;
  std::string docType, replacement;
  trelmont::GetXmlDocType(copy, kDtdDir, true, docType, replacement);
  EXPECT_FALSE(replacement.empty()) << "the converter's DOCTYPE is not the partwise one: " << docType;
  const std::size_t at = text.find(docType);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) text.replace(at, docType.size(), replacement);

  dom::Document d = dom::Document::create();
  d.setProperty("SelectionLanguage", "XPath");
  d.validateOnParse = true;
  d.resolveExternals = true;
  if (d.loadXML(text)) return "";
  const dom::ParseError& e = d.parseError();
  return e.reason + " (line " + std::to_string(e.line) + ": " + e.srcText + ")";
}

// Full validation against partwise.dtd, nothing passed over; answers the
// first complaint ("" when valid).
std::string strictError(const dom::Document& converted) {
  const std::string text = converted.xml();
  const std::string dtdPath = kDtdDir + "/partwise.dtd";
  std::string first;
  struct Collect {
    static void error(void* self, const xmlError* e) {
      auto& out = *static_cast<std::string*>(self);
      if (out.empty() && e && e->message) out = e->message;
    }
  };
  xmlDocPtr d = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  if (!d) return "not well formed";
  xmlDtdPtr dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(dtdPath.c_str()));
  if (!dtd) {
    xmlFreeDoc(d);
    return "definitions not loaded";
  }
  xmlValidCtxtPtr v = xmlNewValidCtxt();
  xmlSetStructuredErrorFunc(&first, reinterpret_cast<xmlStructuredErrorFunc>(&Collect::error));
  const int ok = xmlValidateDtd(v, d, dtd);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  xmlFreeValidCtxt(v);
  xmlFreeDtd(dtd);
  xmlFreeDoc(d);
  if (ok) return "";
  return first.empty() ? "invalid" : first;
}

class ReaderOutputValidates : public ConverterTest {
 protected:
  void SetUp() override {
    ConverterTest::SetUp();
    saved_ = dom::dtdFolder();
    dom::setDtdFolder(kDtdDir);
  }
  void TearDown() override {
    dom::setDtdFolder(saved_);
    ConverterTest::TearDown();
  }
  std::string saved_;
};

TEST_F(ReaderOutputValidates, EachFixture) {
  for (const char* name : {"song", "piano", "marks", "song_marks"}) {
    MuseData m;
    ASSERT_TRUE(m.Load(kFixtures + name + ".md")) << name;
    EXPECT_EQ(validationError(*m.XML()), "") << name;
    EXPECT_EQ(strictError(*m.XML()), "") << name;
  }
}

TEST_F(ReaderOutputValidates, GroupOfParts) {
  for (const char* group : {"score", "sound"}) {
    MuseData m;
    m.setGroupType(group);
    for (int n : {1, 2, 3}) ASSERT_TRUE(m.Load(kFixtures + "group" + std::to_string(n) + ".md")) << n;
    ASSERT_EQ(m.XML()->documentElement().selectNodes("part").length(), 3) << group;
    EXPECT_EQ(validationError(*m.XML()), "") << group;
    EXPECT_EQ(strictError(*m.XML()), "") << group;
  }
}

// The checks themselves catch faults: a note without its pitch or rest fails
// both; an attribute the definitions do not know fails the full check only.
TEST_F(ReaderOutputValidates, BrokenScoreIsRefused) {
  MuseData m;
  ASSERT_TRUE(m.Load(kFixtures + "song.md"));
  dom::Document doc = *m.XML();
  dom::Node note = doc.documentElement().selectSingleNode("part/measure/note");
  ASSERT_TRUE(note);
  dom::Node first = note.selectSingleNode("pitch|rest");
  ASSERT_TRUE(first);
  note.setAttribute("unknown-attribute", "1");
  EXPECT_EQ(validationError(doc), "");
  EXPECT_NE(strictError(doc), "");
  note.removeChild(first);
  EXPECT_NE(validationError(doc), "");
  EXPECT_NE(strictError(doc), "");
}

}  // namespace
}  // namespace vannoway::test
