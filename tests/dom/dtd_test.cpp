// Our score definitions and the timewise-to-partwise stylesheet, checked
// through the DOM service the converters use.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "dom/dom.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace {

using dom::Document;

// Loads fixture scores, whole or with pieces of their text swapped, into validating documents and
// asserts on the tree or the parse error that comes out. The DTD folder is a setting outside any
// single document, so the fixture class switches it before each test and restores it afterwards.
// Edits are plain text searches, which ties the tests to the exact spacing and attribute order of
// the fixture files. One test goes further and runs the stylesheet, then validates its output; the
// last one points the folder elsewhere and expects the load to fail.
const std::string kDtdDir = KESTRIN_DTD_DIR;
const std::string kData = std::string(KESTRIN_TEST_DATA) + "/dom";

class Definitions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the folder is changed, or the restore would only put the test's own folder back.
    saved_ = dom::dtdFolder();
    dom::setDtdFolder(kDtdDir);
  }
  // Runs after a failed ASSERT too, and also undoes the folder change the last test makes in its
  // body.
  void TearDown() override { dom::setDtdFolder(saved_); }

  // Both flags are needed: resolving brings in the external definitions, validating turns a breach
  // of them into a failed load. Each call gives a fresh document, so no parse error carries over
  // between cases.
  static Document validating() {
    Document d = Document::create();
    d.setProperty("SelectionLanguage", "XPath");
    d.validateOnParse = true;
    d.resolveExternals = true;
    return d;
  }
  // Searches that span lines expect a bare \n as the line end, so a fixture saved with CR LF would
  // no longer match them.
  static std::string fixture(const std::string& name) { return rt::fs::ReadAllBytes(kData + "/" + name); }
  // Every occurrence replaced.
  static std::string replaced(std::string text, const std::string& find, const std::string& by) {
    std::size_t at = text.find(find);
    // A search text that is absent fails the test but does not stop it; the text then comes back
    // unchanged.
    EXPECT_NE(at, std::string::npos) << find;
    // The search goes on behind the inserted text, so a replacement may contain what it replaces:
    // "<part-list>" can become "<defaults>...<part-list>" without looping for ever.
    for (; at != std::string::npos; at = text.find(find, at + by.size())) text.replace(at, find.size(), by);
    return text;
  }
  // Element names declared in the definition files.
  static std::set<std::string> declared(std::initializer_list<const char*> files) {
    std::set<std::string> names;
    // The name must stand literally in the declaration: the character class has no percent sign,
    // so a name given through a parameter entity is not collected.
    std::regex decl("<!ELEMENT\\s+([A-Za-z0-9._:-]+)");
    for (const char* f : files) {
      // Kept in a named variable because the regex iterators point into it for the whole loop.
      std::string text = rt::fs::ReadAllBytes(kDtdDir + "/" + f);
      for (std::sregex_iterator it(text.begin(), text.end(), decl), end; it != end; ++it) names.insert((*it)[1]);
    }
    return names;
  }

  std::string saved_;
};

// The fixture names its definitions by a bare file name: loaded from text,
// that is a file of the DTD folder.
TEST_F(Definitions, FixtureUsingEveryDeclaredElementValidates) {
  Document d = validating();
  ASSERT_TRUE(d.loadXML(fixture("partwise-full.xml"))) << d.parseError().reason << " line " << d.parseError().line;
  std::set<std::string> names = declared({"score.mod", "partwise.dtd"});
  // Guards the loop below, which would pass without checking anything if the pattern stopped
  // matching and the set came out empty.
  EXPECT_GT(names.size(), 200u);
  for (const std::string& name : names) EXPECT_TRUE(d.selectSingleNode("//" + name)) << name << " is not in the fixture";
}

TEST_F(Definitions, ValidatingLoadSuppliesTheDefaultsTheImportRelieson) {
  // Both edits take out an attribute the test then reads, so the load has to supply it from the
  // definitions.
  std::string text = replaced(fixture("partwise-full.xml"), "<slur type=\"start\" number=\"1\"", "<slur type=\"start\"");
  text = replaced(text, "<barline location=\"right\">", "<barline>");
  Document d = validating();
  ASSERT_TRUE(d.loadXML(text)) << d.parseError().reason;
  EXPECT_EQ(d.selectSingleNode("//slur").getAttribute("number"), "1");
  // The default must be a real attribute of the tree, since the XPath condition has to match on
  // it.
  EXPECT_EQ(d.selectNodes("//barline[@location='right']").length(), 1);
}

TEST_F(Definitions, BrokenScoresAreRefusedWithReasonAndLine) {
  struct Case {
    const char* name;
    const char* find;
    const char* replaceBy;
    const char* lineHas;  // the source line reported
  };
  // Each row makes one fault and leaves the text well formed, so the refusal comes from the
  // definitions. That is why "part-list>" is searched without its "<": it matches the opening and
  // the closing tag alike. Where a child is missing, the line expected is that of its parent, such
  // as "<pitch>" for a lost octave.
  const Case cases[] = {
      {"no part list", "part-list>", "part-listing>", "<score-partwise>"},
      {"wrong root", "score-partwise>", "score-timewise>", "<score-timewise>"},
      {"score instrument without its name", "<instrument-name>Flute</instrument-name>", "", "<score-instrument"},
      {"ending without number", "<ending number=\"1\" type=\"start\">", "<ending type=\"start\">", "<ending"},
      {"time with beats only", "<beat-type>4</beat-type>", "", "<time symbol"},
      {"time modification without normal notes", "<normal-notes>2</normal-notes>", "", "<time-modification>"},
      {"pitch without octave", "<octave>5</octave>", "", "<pitch>"},
      {"rest display step without octave",
       "<display-step>B</display-step>\n          <display-octave>4</display-octave>", "<display-step>B</display-step>",
       "<rest>"},
      {"degree without its type", "<degree-type>add</degree-type>", "", "<degree>"},
      {"barline in an unknown place", "<barline location=\"left\">", "<barline location=\"top\">", "<barline"},
      {"note children out of order", "<voice>1</voice>\n        <type>quarter</type>",
       "<type>quarter</type>\n        <voice>1</voice>", "<note>"},
      {"score part without id", "<score-part id=\"P1\">", "<score-part>", "<score-part>"},
      {"unknown wedge", "type=\"crescendo\"", "type=\"louder\"", "<wedge"},
  };
  const std::string original = fixture("partwise-full.xml");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = validating();
    // Every case edits the untouched original, so faults do not add up.
    EXPECT_FALSE(d.loadXML(replaced(original, c.find, c.replaceBy)));
    const dom::ParseError& pe = d.parseError();
    EXPECT_EQ(pe.errorCode, dom::code::kInvalid);
    EXPECT_FALSE(pe.reason.empty());
    if (*c.lineHas) {
      EXPECT_GT(pe.line, 0);
      EXPECT_NE(pe.srcText.find(c.lineHas), std::string::npos) << pe.reason << " | " << pe.srcText;
      // linepos counts from 1: for a tag behind two blanks it is 3, and index 2 holds the "<". A
      // position of 0 would wrap to a huge index and make substr throw.
      EXPECT_EQ(pe.srcText.substr(static_cast<std::size_t>(pe.linepos - 1), 1), "<");
    }
  }
}

TEST_F(Definitions, ExtraVocabularyOfOtherProgramsPasses) {
  std::string text = replaced(fixture("partwise-full.xml"), "<part-list>",
                              "<defaults><scaling><millimeters>7</millimeters></scaling></defaults>\n"
                              "  <credit page=\"1\"><credit-words>Title</credit-words></credit>\n  <part-list>");
  text = replaced(text, "<measure number=\"1\"", "<measure width=\"300\" number=\"1\"");
  text = replaced(text, "<stem>up</stem>", "<stem default-y=\"20\">up</stem>\n        <play><mute>on</mute></play>");
  // The search text includes the line break and indentation, so it picks only a direction-type
  // with segno on the next line.
  text = replaced(text, "<direction-type>\n          <segno/>",
                  "<direction-type><image source=\"x.png\"/></direction-type>\n        <direction-type>\n          <segno/>");
  Document d = validating();
  ASSERT_TRUE(d.loadXML(text)) << d.parseError().reason << " line " << d.parseError().line;
  // Passing is not enough: the extra elements and attributes must still be in the loaded tree.
  EXPECT_EQ(d.selectSingleNode("//credit-words").text(), "Title");
  EXPECT_EQ(d.selectSingleNode("//measure").getAttribute("width"), "300");
}

// Scores as other programs write them, valid in the format: each carries
// something our definitions once refused.
TEST_F(Definitions, ScoresOfOtherProgramsPass) {
  // EXPECT rather than ASSERT in the loop, so one refused file does not hide the others.
  for (const char* name : {"print-layout.xml", "slash-style.xml", "accidental-mark.xml", "tied-let-ring.xml",
                           "newer-values.xml", "editorial-and-offsets.xml", "print-on-two-lines.xml"}) {
    Document d = validating();
    EXPECT_TRUE(d.loadXML(fixture(std::string("other-programs/") + name)))
        << name << ": " << d.parseError().reason << " line " << d.parseError().line;
  }
}

// White space alone in an element declared EMPTY is no content, however
// the document is loaded (keeping its layout, forgetting it as it is read,
// keeping every blank); the element comes out empty where blanks are not
// kept. A score refused in earnest elsewhere keeps its message.
TEST_F(Definitions, WhiteSpaceAloneInAnEmptyElementIsNoContent) {
  const std::string text = fixture("other-programs/print-on-two-lines.xml");
  // Drops the octave from notes that go on with these exact lines. The blank-filled elements stay
  // in the text, so the refusal must name the pitch and not one of them.
  const std::string broken = replaced(text, "<octave>4</octave>\n        </pitch>\n        <duration>2</duration>\n"
                                            "        <voice>1</voice>\n        <type>half</type>\n        <stem>down",
                                      "</pitch>\n        <duration>2</duration>\n        <voice>1</voice>\n"
                                      "        <type>half</type>\n        <stem>down");
  struct Form {
    const char* name;
    bool keepLayout;
    bool preserveWhiteSpace;
  };
  for (const Form& form : {Form{"layout kept", true, false}, Form{"layout forgotten", false, false},
                           Form{"every blank kept", true, true}}) {
    SCOPED_TRACE(form.name);
    Document d = validating();
    d.keepLayout = form.keepLayout;
    d.preserveWhiteSpace = form.preserveWhiteSpace;
    ASSERT_TRUE(d.loadXML(text)) << d.parseError().reason << " line " << d.parseError().line;
    // With every blank kept, the white space may remain as a child, so emptiness is not asserted
    // for that form.
    if (!form.preserveWhiteSpace) {
      for (const dom::Node& print : d.selectNodes("//print")) EXPECT_FALSE(print.firstChild());
    }
    Document refused = validating();
    refused.keepLayout = form.keepLayout;
    refused.preserveWhiteSpace = form.preserveWhiteSpace;
    EXPECT_FALSE(refused.loadXML(broken));
    const dom::ParseError& pe = refused.parseError();
    EXPECT_EQ(pe.errorCode, dom::code::kInvalid);
    EXPECT_NE(pe.srcText.find("<pitch>"), std::string::npos) << pe.reason << " | " << pe.srcText;
  }
}

// Only white space, whether alone or left by undeclared children, is passed
// over: text with characters in an element declared EMPTY is still content.
TEST_F(Definitions, TextInAnEmptyElementIsStillRefused) {
  struct Case {
    const char* file;
    const char* find;
    const char* replaceBy;
    const char* lineHas;
  };
  // The third row puts a child element in place of bare text and is refused as well. The blank
  // ending "<slash " keeps it from matching "<slash-dot".
  const Case cases[] = {
      {"print-layout.xml", "<print new-system=\"yes\">", "<print new-system=\"yes\">x", "<print"},
      {"slash-style.xml", "<slash-dot/>", "<slash-dot/>.", "<slash "},
      {"print-layout.xml", "<print new-system=\"yes\">", "<print new-system=\"yes\"><syllabic>single</syllabic>",
       "<print"},
      {"print-on-two-lines.xml", "<print>\n", "<print>\n        x\n", "<print"},
  };
  for (const Case& c : cases) {
    // Traced by the replacement, as the same file serves more than one row.
    SCOPED_TRACE(c.replaceBy);
    Document d = validating();
    EXPECT_FALSE(d.loadXML(replaced(fixture(std::string("other-programs/") + c.file), c.find, c.replaceBy)));
    const dom::ParseError& pe = d.parseError();
    EXPECT_EQ(pe.errorCode, dom::code::kInvalid);
    // Ties the refusal to the EMPTY declaration, so another breach caused by the edit would not
    // pass for it.
    EXPECT_NE(pe.reason.find("EMPTY"), std::string::npos) << pe.reason;
    EXPECT_NE(pe.srcText.find(c.lineHas), std::string::npos) << pe.srcText;
  }
}

TEST_F(Definitions, TimewiseFixtureValidatesAndTransformsToItsPartwiseForm) {
  Document timewise = validating();
  ASSERT_TRUE(timewise.loadXML(fixture("timewise.xml"))) << timewise.parseError().reason;

  Document xsl = Document::create();
  xsl.setProperty("SelectionLanguage", "XPath");
  xsl.validateOnParse = true;
  ASSERT_TRUE(xsl.load(kDtdDir + "/timepart.xsl")) << xsl.parseError().reason;

  Document result = Document::create();
  result.setProperty("SelectionLanguage", "XPath");
  result.validateOnParse = true;
  // The stylesheet is the object called; the source comes first and the document to fill second.
  xsl.transformNodeToObject(timewise, result);
  // Output that is no document is reported here and not thrown, so this has to hold before the
  // tree is read.
  ASSERT_EQ(result.parseError().errorCode, 0);
  EXPECT_EQ(result.documentElement().tagName(), "score-partwise");

  Document expected = Document::create();
  ASSERT_TRUE(expected.loadXML(fixture("timewise-as-partwise.xml")));
  // Only the root elements are compared, which leaves out whatever stands before them.
  EXPECT_EQ(result.documentElement().xml(), expected.documentElement().xml());

  // The result is a score our partwise definition accepts.
  Document check = validating();
  std::string text = result.xml();
  // A document without a doctype is not validated at all, so the check would prove nothing unless
  // one is put in. Its bare "partwise.dtd" resolves to the DTD folder, as the text is loaded from
  // memory.
  text = replaced(text, "<score-partwise>",
                  "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Partwise//EN\" \"partwise.dtd\">\n"
                  "<score-partwise>");
  EXPECT_TRUE(check.loadXML(text)) << check.parseError().reason;
}

TEST_F(Definitions, DefinitionsComeFromTheFolderOnly) {
  // The definitions reach their shared vocabulary through the folder too: a
  // folder without it cannot validate.
  dom::setDtdFolder(kData);
  Document d = validating();
  EXPECT_FALSE(d.loadXML(fixture("timewise.xml")));
  // The code tells a definition that could not be loaded from a score that breaks one, which would
  // give kInvalid.
  EXPECT_EQ(d.parseError().errorCode, dom::code::kDtdNotLoaded);
  EXPECT_NE(d.parseError().reason.find("timewise.dtd"), std::string::npos);
}

}  // namespace
