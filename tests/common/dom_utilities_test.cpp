// The DOM utilities: line breaks between tags, text in a font's code page,
// and the DOCTYPE that points at the local definitions.
#include "common/dom_utilities.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/fs.hpp"
#include "support/scratch.hpp"

#include "common/errors.hpp"

namespace trelmont {
namespace {

class DomUtilities : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { lines_.push_back(line); });
  }
  void TearDown() override { ResetErrorsForTesting(); }
  static dom::Document parsed(const std::string& text) {
    dom::Document d = dom::Document::create();
    d.setProperty("SelectionLanguage", "XPath");
    EXPECT_TRUE(d.loadXML(text)) << d.parseError().reason;
    return d;
  }
  std::vector<std::string> lines_;
};

const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

TEST_F(DomUtilities, AddNewLinesBreaksEveryAdjacentTagPairAndKeepsTheTreeClean) {
  dom::Document d = parsed("<a><b>x</b><!--p><q--><![CDATA[m><n]]><c/></a>");
  AddNewLines(d);
  // Inside the comment and the character data the break stays as content
  // (the parser reads CR LF as LF).
  EXPECT_EQ(d.xml(), std::string(kDecl) + "<a>\n<b>x</b>\n<!--p>\n<q-->\n<![CDATA[m>\n<n]]>\n<c/>\n</a>\n");
  dom::Node a = d.documentElement();
  EXPECT_EQ(a.firstChild().tagName(), "b");
  EXPECT_EQ(a.firstChild().nextSibling().nodeType(), dom::NodeType::Comment);
  EXPECT_EQ(a.lastChild().tagName(), "c");
  EXPECT_TRUE(lines_.empty());
}

TEST_F(DomUtilities, AddNewLinesReportsATextThatNoLongerParses) {
  // A comment holding "--" can be put into a tree but not read back from text.
  dom::Document d = parsed("<a><b/></a>");
  d.documentElement().firstChild().appendChild(d.createComment("x--y"));
  try {
    AddNewLines(d);
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x8004031F));
    EXPECT_EQ(e.source(), "RarureRodoDi");
    EXPECT_EQ(e.description(), "Quavrel internal error");
  }
  ASSERT_EQ(lines_.size(), 1u);
  const dom::ParseError& pe = d.parseError();
  EXPECT_EQ(lines_[0], "AddNewLines XML parsing error:\r" + pe.reason + "\r\rLine 4, position " +
                           std::to_string(pe.linepos) + ": <!--x--y-->");
  EXPECT_FALSE(pe.reason.empty());
  EXPECT_EQ(d.documentElement().tagName(), "a");  // the document keeps its content
}

TEST_F(DomUtilities, SaveWithNewLinesWritesWhatAddNewLinesAndSavingWrite) {
  testing_support::ScratchDir dir("dom-utilities");
  // One score the one pass writes, one with an entity the reload would read
  // differently, one whose text no longer parses.
  auto score = [] {
    dom::Document d = parsed("<!DOCTYPE s PUBLIC \"-//X//Y\" \"s.dtd\">\r\n<s>\r\n  <p/>\r\n</s>");
    dom::Node w = d.documentElement().appendChild(d.createElement("words"));
    w.appendChild(d.createTextNode("a"));
    w.appendChild(d.createEntityReference("apos"));
    w.appendChild(d.createElement("b"));
    return d;
  };
  for (const std::string extra : {"", "entity", "comment"}) {
    SCOPED_TRACE(extra);
    dom::Document longWay = score();
    dom::Document onePass = score();
    for (dom::Document* d : {&longWay, &onePass}) {
      if (extra == "entity") d->documentElement().appendChild(d->createEntityReference("nbsp"));
      if (extra == "comment") d->documentElement().appendChild(d->createComment("x--y"));
    }
    if (extra == "comment") {
      EXPECT_THROW(AddNewLines(longWay), rt::Error);
      const std::vector<std::string> longWayLog = lines_;
      try {
        SaveWithNewLines(onePass, dir.file("broken.xml"));
        FAIL();
      } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x8004031F));
      }
      ASSERT_EQ(lines_.size(), 2u);
      EXPECT_EQ(lines_[1], longWayLog[0]);
      EXPECT_FALSE(rt::fs::FileExists(dir.file("broken.xml")));
      continue;
    }
    AddNewLines(longWay);
    longWay.save(dir.file("long.xml"));
    SaveWithNewLines(onePass, dir.file("one.xml"));
    EXPECT_EQ(rt::fs::ReadAllBytes(dir.file("one.xml")), rt::fs::ReadAllBytes(dir.file("long.xml")));
    EXPECT_TRUE(lines_.empty());
  }
}

std::vector<std::string> texts(const dom::Node& n) {
  std::vector<std::string> out;
  for (dom::Node c : n.childNodes()) {
    EXPECT_EQ(c.nodeType(), dom::NodeType::Text);
    out.push_back(c.nodeValue());
  }
  return out;
}

TEST_F(DomUtilities, AddTextNodesWithoutLocaleAppendsOneNode) {
  dom::Document d = parsed("<w/>");
  dom::Node w = d.documentElement();
  AddTextNodes(d, w, "", 0);
  EXPECT_EQ(texts(w), std::vector<std::string>{""});
  AddTextNodes(d, w, "Caf\xC3\xA9 \xE2\x80\x94 \xD0\x96", 0);
  EXPECT_EQ(texts(w), (std::vector<std::string>{"", "Caf\xC3\xA9 \xE2\x80\x94 \xD0\x96"}));
  // A control character of a host text is left out, not refused.
  AddTextNodes(d, w, "a\x01" "b\x1F", 0);
  EXPECT_EQ(texts(w).back(), "ab");
}

TEST_F(DomUtilities, AddTextNodesReadsTheTextAgainInTheLocalesCodePage) {
  struct Case {
    const char* name;
    const char* text;
    std::int32_t locale;
    std::vector<std::string> nodes;
  };
  const Case cases[] = {
      {"empty text", "", 1049, {}},
      // "Mup" in cp1251 bytes C8 EC F0, decoded by the system as Latin-1: "Èìð"
      {"three Western characters read as Cyrillic", "\xC3\x88\xC3\xAC\xC3\xB0", 1049,
       {"\xD0\x98", "\xD0\xBC", "\xD1\x80"}},
      {"plain ASCII", "Ab", 1049, {"A", "b"}},
      // Above 255: the em dash is byte 97 in both code pages, the euro sign is
      // byte 88 in 1251 ("€" is byte 80 in 1252 and stands for "Ђ" in 1251).
      {"code-page characters above 255", "\xE2\x80\x94\xE2\x82\xAC", 1049, {"\xE2\x80\x94", "\xD0\x82"}},
      // Already Cyrillic: not a system-code-page character, kept as it is.
      {"characters the system code page lacks", "\xD0\x96\xD0\xB4", 1049, {"\xD0\x96", "\xD0\xB4"}},
      {"Greek locale", "\xC3\x81", 1032, {"\xCE\x91"}},
      {"control characters are left out", "a\x01\x07" "b", 1049, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dom::Document d = parsed("<w/>");
    dom::Node w = d.documentElement();
    AddTextNodes(d, w, c.text, c.locale);
    EXPECT_EQ(texts(w), c.nodes);
  }
}

constexpr const char* kPublicPartwise = "-//Velorin//DTD Quavrel 1.0 Partwise//EN";
constexpr const char* kDtdDir = "C:/Program Files/Kestrin/dtd";

std::string doc(const std::string& root, const std::string& ids) {
  return "<!DOCTYPE " + root + " PUBLIC " + ids + "><" + root + "/>";
}

TEST_F(DomUtilities, GetXmlDocTypeFromATable) {
  const std::string pub = std::string("\"") + kPublicPartwise + "\"";
  const std::string local = std::string(kDtdDir) + "/partwise.dtd";
  const std::string web = "\"http://www.example.invalid/dtds/partwise.dtd\"";
  struct Case {
    const char* name;
    std::string text;
    bool strict;
    std::string replacement;  // "" expected; "=docType" is never used
  };
  const Case cases[] = {
      {"web address", doc("score-partwise", pub + " " + web), false,
       "<!DOCTYPE score-partwise PUBLIC " + pub + " \"" + local + "\">"},
      {"line break and blanks between the identifiers", doc("score-partwise", pub + "\n      " + web), false,
       "<!DOCTYPE score-partwise PUBLIC " + pub + " \"" + local + "\">"},
      {"already local", doc("score-partwise", pub + " \"" + local + "\""), true, ""},
      {"already local, other letter case", doc("score-partwise", pub + " \"c:/program files/KESTRIN/dtd/partwise.dtd\""),
       true, ""},
      {"// form, not strict", doc("score-partwise", pub + " \"//" + local + "\""), false, ""},
      {"// form, strict", doc("score-partwise", pub + " \"//" + local + "\""), true,
       "<!DOCTYPE score-partwise PUBLIC " + pub + " \"" + local + "\">"},
      {"timewise", doc("score-timewise", "\"-//Velorin//DTD Quavrel 1.0 Timewise//EN\" " + web), false,
       "<!DOCTYPE score-timewise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Timewise//EN\" \"" + std::string(kDtdDir) +
           "/timewise.dtd\">"},
      {"other public identifier", doc("score-partwise", "\"-//Other//DTD Score//EN\" " + web), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dom::Document d = parsed(c.text);
    std::string docType = "stale", replacement = "stale";
    GetXmlDocType(d, kDtdDir, c.strict, docType, replacement);
    EXPECT_EQ(docType, d.doctype().xml());
    EXPECT_FALSE(docType.empty());
    EXPECT_EQ(replacement, c.replacement);
  }
}

TEST_F(DomUtilities, GetXmlDocTypeKeepsAnInternalSubsetAndIgnoresDocumentsWithoutDoctype) {
  dom::Document d = parsed(std::string("<!DOCTYPE score-partwise PUBLIC \"") + kPublicPartwise +
                           "\" \"http://x.invalid/partwise.dtd\" [<!ENTITY c \"Copyright\">]><score-partwise>&c;</score-partwise>");
  std::string docType, replacement;
  GetXmlDocType(d, kDtdDir, false, docType, replacement);
  EXPECT_NE(replacement.find("[\n<!ENTITY c \"Copyright\">\n]>"), std::string::npos) << replacement;
  std::string text = d.xml();
  text.replace(text.find(docType), docType.size(), replacement);
  dom::Document again = parsed(text);
  EXPECT_EQ(again.documentElement().text(), "Copyright");

  dom::Document none = parsed("<score-partwise/>");
  docType = replacement = "stale";
  GetXmlDocType(none, kDtdDir, true, docType, replacement);
  EXPECT_EQ(docType, "");
  EXPECT_EQ(replacement, "");
}

// The import's validating read, step by step, with our definitions: the
// DOCTYPE naming the public location is pointed at the DTD folder; the file
// itself, validated against its own DOCTYPE, cannot reach that location.
TEST_F(DomUtilities, ImportReadsValidateAgainstTheLocalDefinitions) {
  const std::string dtdDir = KESTRIN_DTD_DIR;
  const std::string saved = dom::dtdFolder();
  dom::setDtdFolder(dtdDir);
  const std::string score = std::string(KESTRIN_TEST_DATA) + "/dom/partwise-full.xml";
  std::string text = rt::fs::ReadAllBytes(score);
  text.replace(text.find("\"partwise.dtd\""), 14, "\n  \"http://www.example.invalid/dtds/partwise.dtd\"");
  const std::string file = ::testing::TempDir() + "/import_read.xml";
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "broken" : "valid");
    std::string body = text;
    if (broken) body.replace(body.find("<octave>5</octave>"), 18, "");
    rt::fs::WriteAllBytes(file, body);

    dom::Document d = dom::Document::create();
    d.setProperty("SelectionLanguage", "XPath");
    ASSERT_TRUE(d.load(file)) << d.parseError().reason;  // first reading: nothing external
    std::string current, replacement;
    GetXmlDocType(d, dtdDir, false, current, replacement);
    ASSERT_FALSE(replacement.empty());
    EXPECT_NE(replacement.find(dtdDir + "/partwise.dtd"), std::string::npos);
    d.resolveExternals = true;
    d.validateOnParse = true;
    std::string rewritten = d.xml();
    rewritten.replace(rewritten.find(current), current.size(), replacement);
    EXPECT_EQ(d.loadXML(rewritten), !broken) << d.parseError().reason;
    if (broken) {
      EXPECT_EQ(d.parseError().errorCode, dom::code::kInvalid);
      EXPECT_NE(d.parseError().srcText.find("<pitch>"), std::string::npos);
      // The second attempt, against the file's own DOCTYPE, is refused unread.
      EXPECT_FALSE(d.load(file));
      EXPECT_EQ(d.parseError().errorCode, dom::code::kDtdNotLoaded);
      EXPECT_NE(d.parseError().reason.find(".dtd"), std::string::npos);
    } else {
      EXPECT_EQ(d.selectSingleNode("//slur").getAttribute("number"), "1");
      GetXmlDocType(d, dtdDir, false, current, replacement);
      EXPECT_EQ(replacement, "");  // now local
    }
  }
  dom::setDtdFolder(saved);
}

// The import's reading of a score whose DOCTYPE names a file outside the
// definitions folder, a URL or a climbing path: the format's own DOCTYPE is
// pointed at the local definitions (its identifier is never read); any other
// is left as it is and the validating load refuses it unread.
TEST_F(DomUtilities, ImportReadsNeverFollowAForeignIdentifier) {
  const std::string dtdDir = KESTRIN_DTD_DIR;
  const std::string saved = dom::dtdFolder();
  dom::setDtdFolder(dtdDir);
  const std::string body =
      "<score-partwise><part-list><score-part id=\"P1\"><part-name>x</part-name></score-part></part-list>"
      "<part id=\"P1\"><measure number=\"1\"/></part></score-partwise>";
  const std::string ours = "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Partwise//EN\" ";
  struct Case {
    std::string doctype;
    bool rewritten;
  };
  const Case cases[] = {
      {ours + "\"../../../../etc/passwd\">", true},
      {ours + "\"http://example.invalid/partwise.dtd\">", true},
      {ours + "\"/etc/passwd\">", true},
      {"<!DOCTYPE score-partwise SYSTEM \"../partwise.dtd\">", false},
      {"<!DOCTYPE score-partwise SYSTEM \"http://example.invalid/partwise.dtd\">", false},
      {"<!DOCTYPE score-partwise PUBLIC \"-//Other//DTD//EN\" \"/etc/passwd\">", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doctype);
    std::string text = c.doctype + body;
    dom::Document d = parsed(text);
    std::string current, replacement;
    GetXmlDocType(d, dtdDir, true, current, replacement);
    EXPECT_EQ(!replacement.empty(), c.rewritten);
    if (!replacement.empty()) text.replace(text.find(current), current.size(), replacement);
    dom::Document v = dom::Document::create();
    v.resolveExternals = true;
    v.validateOnParse = true;
    EXPECT_EQ(v.loadXML(text), c.rewritten) << v.parseError().reason;
    if (!c.rewritten) {
      EXPECT_EQ(v.parseError().errorCode, dom::code::kDtdNotLoaded);
    }
  }
  dom::setDtdFolder(saved);
}

}  // namespace
}  // namespace trelmont
