// Validating loads against definitions of the DTD folder, and the refusals
// that keep loads and transformations off the network and out of other
// folders.
#include <gtest/gtest.h>

#include "support/scratch.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "dom/dom.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace {

using dom::Document;
using dom::Node;
namespace fs = std::filesystem;

// A small vocabulary: a `song` holds a required `title`, then `verse`s;
// `verse` has an enumerated `kind` with a default.
const char* kSongDtd = R"(<!ELEMENT song (title, verse*)>
<!ATTLIST song xml:lang CDATA #IMPLIED>
<!ELEMENT title (#PCDATA)>
<!ELEMENT verse (#PCDATA | line)*>
<!ATTLIST verse kind (plain | refrain) "plain" number CDATA #IMPLIED>
<!ELEMENT line (#PCDATA)>
)";

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Blanks and a non-ASCII letter in the folder names: paths are no URIs.
    scratch_.emplace("dom validate \xC3\xA9 ");
    root_ = scratch_->path();
    fs::create_directories(root_ / "dtd");
    fs::create_directories(root_ / "user files");
    rt::fs::WriteAllBytes((root_ / "dtd" / "song.dtd").string(), kSongDtd);
    // A file outside the DTD folder that no load may read.
    rt::fs::WriteAllBytes((root_ / "secret.dtd").string(), "<!ENTITY leak \"SECRET\">");
    rt::fs::WriteAllBytes((root_ / "secret.txt").string(), "SECRET");
    rt::fs::WriteAllBytes((root_ / "secret.xml").string(), "<s>SECRET</s>");
    saved_ = dom::dtdFolder();
    dom::setDtdFolder((root_ / "dtd").string());
  }
  void TearDown() override {
    dom::setDtdFolder(saved_);
    scratch_.reset();
  }
  std::string dtdPath() const { return (root_ / "dtd" / "song.dtd").string(); }
  std::string at(const std::string& rel) const { return (root_ / rel).string(); }

  static Document validating() {
    Document d = Document::create();
    d.setProperty("SelectionLanguage", "XPath");
    d.validateOnParse = true;
    d.resolveExternals = true;
    return d;
  }
  static std::string doctype(const std::string& system) {
    return "<!DOCTYPE song SYSTEM \"" + system + "\">\n";
  }

  std::optional<testing_support::ScratchDir> scratch_;
  fs::path root_;
  std::string saved_;
};

TEST_F(Folders, ValidDocumentLoadsWithDefaultsSupplied) {
  Document d = validating();
  ASSERT_TRUE(d.loadXML(doctype(dtdPath()) + "<song><title>T</title><verse>a</verse><verse kind=\"refrain\"/></song>"))
      << d.parseError().reason;
  EXPECT_EQ(d.selectSingleNode("//verse[1]").getAttribute("kind"), "plain");
  EXPECT_EQ(d.selectSingleNode("//verse[2]").getAttribute("kind"), "refrain");
  EXPECT_EQ(d.selectSingleNode("//verse[1]").getAttribute("number"), std::nullopt);

  // Without loading the definitions no default appears.
  Document plain = Document::create();
  ASSERT_TRUE(plain.loadXML(doctype(dtdPath()) + "<song><title>T</title><verse>a</verse></song>"));
  EXPECT_EQ(plain.selectSingleNode("//verse").getAttribute("kind"), std::nullopt);
}

TEST_F(Folders, ViolationsAreRefusedWithReasonLineAndPosition) {
  struct Case {
    const char* name;
    const char* body;
    long line;
    long linepos;
    const char* reasonHas;
  };
  const Case cases[] = {
      {"required child missing", "<song>\n  <verse/>\n</song>", 2, 1, "song"},
      {"children out of order", "<song>\n<verse/>\n<title>T</title></song>", 2, 1, "song"},
      {"wrong root", "<tune>\n<title>T</title></tune>", 2, 1, "root"},
      {"value outside the enumeration", "<song><title>T</title>\n  <verse kind=\"chorus\"/></song>", 3, 3, "kind"},
      {"text where only elements stand", "<song><title>T</title>stray</song>", 2, 1, "song"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = validating();
    EXPECT_FALSE(d.loadXML(doctype(dtdPath()) + c.body));
    const auto& pe = d.parseError();
    EXPECT_EQ(pe.errorCode, dom::code::kInvalid);
    EXPECT_NE(pe.reason.find(c.reasonHas), std::string::npos) << pe.reason;
    if (std::string(c.name) != "wrong root") {
      EXPECT_EQ(pe.line, c.line) << pe.reason;
      EXPECT_EQ(pe.linepos, c.linepos) << pe.srcText;
      EXPECT_FALSE(pe.srcText.empty());
    }
  }
}

// Lines end in LF, CR LF or CR alone, as an XML reader counts them: a
// refusal names the file's line and quotes it, in UTF-8 and UTF-16, from a
// file and from memory; the text read is the same wherever the line ends
// fall among the pieces the parser reads.
TEST_F(Folders, LinesEndInLfCrLfOrCrAlone) {
  const auto song = [&](const std::string& end, std::size_t padding, const std::string& last) {
    std::string text = doctype("../dtd/song.dtd") + "<song" + std::string(padding, ' ') + "><title>T</title>" + end;
    for (int i = 0; i < 300; ++i) text += "<verse>l" + end + "a</verse>" + end;
    return text + last + end + "</song>" + end;
  };
  const std::string path = at("user files/song.xml");
  const auto load = [&](Document& d, const std::string& text) {
    rt::fs::WriteAllBytes(path, text);
    return d.load(path);
  };
  Document lf = validating();
  ASSERT_TRUE(load(lf, song("\n", 0, "<verse/>"))) << lf.parseError().reason;
  const std::string invalid = "<verse kind=\"chorus\"/>";  // refused
  const std::string malformed = "<verse>a<line>b</verse>";  // not well formed
  for (const std::string end : {"\r", "\r\n"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : "CR LF");
    // The text's pieces are some thousand bytes: the padding moves a line
    // end across their first boundary.
    for (std::size_t padding = 0; padding < 21; ++padding) {
      Document d = validating();
      ASSERT_TRUE(load(d, song(end, padding, "<verse/>"))) << d.parseError().reason;
      EXPECT_TRUE(d.xml() == lf.xml()) << "padding " << padding;
    }
    for (const std::string& last : {invalid, malformed}) {
      Document asLf = validating();
      ASSERT_FALSE(load(asLf, song("\n", 0, last)));
      for (const bool fromMemory : {false, true}) {
        Document d = validating();
        // In memory a relative identifier names a file of the DTD folder.
        std::string text = song(end, 0, last);
        text.replace(text.find("../dtd/"), 7, "");
        ASSERT_FALSE(fromMemory ? d.loadXML(text) : load(d, song(end, 0, last)));
        const dom::ParseError& want = asLf.parseError();
        const dom::ParseError& got = d.parseError();
        EXPECT_EQ(got.line, 603) << got.reason;
        EXPECT_EQ(got.linepos, want.linepos);
        EXPECT_EQ(got.srcText, last);
      }
    }
    // A file in UTF-16, its line ends two bytes each.
    std::string wide = "\xFF\xFE";
    for (const char c : song(end, 0, invalid)) wide += std::string{c, '\0'};
    Document d = validating();
    ASSERT_FALSE(load(d, wide));
    EXPECT_EQ(d.parseError().line, 603) << d.parseError().reason;
    EXPECT_EQ(d.parseError().srcText, invalid);
  }
}

TEST_F(Folders, UndeclaredVocabularyIsPassedOverAndKept) {
  Document d = validating();
  const std::string text = doctype(dtdPath()) +
                           "<song xmlns:xlink=\"http://www.w3.org/1999/xlink\" xml:lang=\"en\" extra=\"1\">"
                           "<title xlink:href=\"x\">T</title>"
                           "<credit><who>me</who><verse kind=\"wrong\"/></credit>"
                           "<verse color=\"red\">a<line>l</line><footnote>f</footnote></verse></song>";
  ASSERT_TRUE(d.loadXML(text)) << d.parseError().reason << " @" << d.parseError().line;
  EXPECT_EQ(d.selectSingleNode("//credit/who").text(), "me");
  EXPECT_EQ(d.selectSingleNode("//verse[@color]").getAttribute("color"), "red");
  EXPECT_EQ(d.documentElement().getAttribute("extra"), "1");

  // What the definitions declare is still checked next to extra vocabulary.
  Document bad = validating();
  EXPECT_FALSE(bad.loadXML(doctype(dtdPath()) + "<song><credit/><verse/></song>"));
  EXPECT_EQ(bad.parseError().errorCode, dom::code::kInvalid);
}

// What a validating load passes over is only set aside for the check: the
// loaded document is the same as one read without the check, attribute,
// namespace and child order included, and even where several undeclared
// pieces stand next to each other.
TEST_F(Folders, PassedOverVocabularyStaysWhereItStood) {
  const std::string text = doctype(dtdPath()) +
                           "<song a1=\"1\" xmlns:p=\"urn:p\" xml:lang=\"en\" a2=\"2\" xmlns:q=\"urn:q\" a3=\"3\">\n"
                           "  <x1/><title p:k=\"v\">T</title>\n  <x2><x3/></x2>\n  <x4/>\n"
                           "  <verse number=\"1\" c=\"c\">a<x5/> <line>l</line><x6/></verse>\n  <x7>tail</x7>\n</song>";
  Document checked = validating();
  ASSERT_TRUE(checked.loadXML(text)) << checked.parseError().reason;
  Document plain = Document::create();
  plain.resolveExternals = true;  // the same defaults, no check
  ASSERT_TRUE(plain.loadXML(text)) << plain.parseError().reason;
  EXPECT_EQ(checked.xml(), plain.xml());
  EXPECT_NE(checked.xml().find("<x7>tail</x7>"), std::string::npos);
  // The document can be checked again as it stands after the load.
  Document again = validating();
  ASSERT_TRUE(again.loadXML(checked.xml())) << again.parseError().reason;
  EXPECT_EQ(again.xml(), checked.xml());
}

// Identifiers carried by passed-over elements take no part in the check (a
// declared reference to one is refused) and are found after the load.
TEST_F(Folders, IdentifiersOfPassedOverElements) {
  const std::string subset = "<!DOCTYPE song SYSTEM \"" + dtdPath() +
                             "\" [<!ATTLIST verse ref IDREF #IMPLIED key ID #IMPLIED>]>\n";
  Document d = validating();
  ASSERT_TRUE(d.loadXML(subset + "<song><title>T</title><credit xml:id=\"c1\"/><verse key=\"v1\" ref=\"v1\"/></song>"))
      << d.parseError().reason;
  EXPECT_EQ(d.selectSingleNode("id('c1')").nodeName(), "credit");
  EXPECT_EQ(d.selectSingleNode("id('v1')").nodeName(), "verse");

  Document bad = validating();
  EXPECT_FALSE(bad.loadXML(subset + "<song><title>T</title><credit xml:id=\"c1\"/><verse ref=\"c1\"/></song>"));
  EXPECT_EQ(bad.parseError().errorCode, dom::code::kInvalid);
  EXPECT_NE(bad.parseError().reason.find("c1"), std::string::npos) << bad.parseError().reason;
}

// The load learns while parsing whether anything is undeclared and walks
// the tree for it only then: each piece alone must still be found and
// passed over, whatever kind it is and wherever it stands.
TEST_F(Folders, EachUndeclaredPieceAloneIsPassedOver) {
  const char* cases[] = {
      "<song extra=\"1\"><title>T</title></song>",
      "<song xmlns:p=\"urn:p\"><title>T</title></song>",
      "<song><title xmlns:p=\"urn:p\" p:k=\"v\">T</title></song>",
      "<song><title>T</title><verse color=\"red\"/></song>",
      "<song><title>T</title><x/></song>",
      "<song><title>T</title><verse>a<x>b</x>c</verse></song>",
      "<song><title>T</title><verse><p:line xmlns:p=\"urn:p\"/></verse></song>",
      "<song><title>T</title><p:x/></song>",                 // a prefix never declared
      "<song><title q:k=\"v\">T</title></song>",            // the same on an attribute
      "<song><title>T</title><verse>\n  <x/>\n</verse></song>",
  };
  for (const char* body : cases) {
    Document d = validating();
    EXPECT_TRUE(d.loadXML(doctype(dtdPath()) + body)) << body << ": " << d.parseError().reason;
  }
  // With nothing undeclared the check still refuses what breaks the rules.
  Document bad = validating();
  EXPECT_FALSE(bad.loadXML(doctype(dtdPath()) + "<song><verse/><title>T</title></song>"));
  EXPECT_EQ(bad.parseError().errorCode, dom::code::kInvalid);
}

// Every node of the tree, one a line, indented by depth: type, name, value.
std::string Dump(const Node& n, int depth = 0) {
  std::string out = std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                    std::to_string(static_cast<int>(n.nodeType())) + " " + n.nodeName() + " [" +
                    (n.nodeType() == dom::NodeType::Element ? std::string() : n.nodeValue()) + "]\n";
  for (const Node& c : n.childNodes()) out += Dump(c, depth + 1);
  return out;
}

// A document that forgets its layout (only read) leaves white space out as
// it is read: it holds the tree, and meets the checks and their messages, of
// one that keeps it, wherever white space stands.
TEST_F(Folders, ALoadThatForgetsTheLayoutHoldsTheSameTreeAndMessages) {
  rt::fs::WriteAllBytes((root_ / "dtd" / "lay.dtd").string(),
                        "<!ELEMENT doc (head?, item*)>\n<!ELEMENT head (#PCDATA)>\n"
                        "<!ELEMENT item (#PCDATA | b | br)*>\n<!ELEMENT b (#PCDATA)>\n<!ELEMENT br EMPTY>\n"
                        "<!ATTLIST item id ID #IMPLIED ref IDREF #IMPLIED>\n");
  const std::string head = "<!DOCTYPE doc SYSTEM \"" + (root_ / "dtd" / "lay.dtd").string() + "\"";
  const std::string bodies[] = {
      ">\n<doc>\n  <head>H</head>\n  <item>a <b>x</b> <br/> c</item>\n  <item>\n  </item>\n</doc>\n",
      "><doc><item>  &#65;b</item><item> <b> </b>  y </item><item>\t<!--c-->\n<?p d?> z</item></doc>",
      "><doc><item> <![CDATA[ ]]> </item><item><![CDATA[x]]>  </item><item>&amp;  </item></doc>",
      "><doc><item>a <br> </br></item></doc>",            // EMPTY holding white space
      "><doc><item><br>\n</br></item>\n</doc>",           // ... and only that
      ">\n<doc>\n  <item/>\n  <head>H</head>\n</doc>\n",  // children out of order
      ">\n<doc>\n  <item ref=\"none\"/>\n</doc>\n",       // a reference to no identifier
      " [<!ENTITY sp \" \"><!ENTITY two \"<b>a</b> <b>b</b>\">]><doc>\n <item>&sp;</item><item>&two;</item></doc>",
      ">\n<doc>\n  <item>x</item>\n  stray\n</doc>\n",  // text where only elements stand
  };
  const std::string standalone = "<?xml version=\"1.0\" standalone=\"yes\"?>\n";
  for (const std::string& body : bodies) {
    for (const std::string& prolog : {std::string(), standalone}) {
      const std::string text = prolog + head + body;
      SCOPED_TRACE(text);
      Document kept = validating();
      Document read = validating();
      read.keepLayout = false;
      const bool keptOk = kept.loadXML(text);
      EXPECT_EQ(read.loadXML(text), keptOk);
      const dom::ParseError& a = kept.parseError();
      const dom::ParseError& b = read.parseError();
      EXPECT_EQ(a.errorCode, b.errorCode);
      EXPECT_EQ(a.reason, b.reason);
      EXPECT_EQ(a.line, b.line);
      EXPECT_EQ(a.linepos, b.linepos);
      EXPECT_EQ(a.srcText, b.srcText);
      if (keptOk) {
        EXPECT_EQ(Dump(kept.documentElement()), Dump(read.documentElement()));
      }
    }
  }
  // The file's reading likewise.
  const std::string path = at("user files/lay.xml");
  rt::fs::WriteAllBytes(path, head + bodies[0]);
  Document kept = validating();
  Document read = validating();
  read.keepLayout = false;
  ASSERT_TRUE(kept.load(path)) << kept.parseError().reason;
  ASSERT_TRUE(read.load(path)) << read.parseError().reason;
  EXPECT_EQ(Dump(kept.documentElement()), Dump(read.documentElement()));
}

TEST_F(Folders, DocumentWithoutDoctypeIsNotValidated) {
  Document d = validating();
  EXPECT_TRUE(d.loadXML("<anything><at-all/></anything>"));
}

TEST_F(Folders, UndeclaredEntityFailsAValidatingLoad) {
  Document d = validating();
  EXPECT_FALSE(d.loadXML(doctype(dtdPath()) + "<song><title>caf&eacute;</title></song>"));
  EXPECT_EQ(d.parseError().errorCode, dom::code::kInvalid);
  EXPECT_NE(d.parseError().reason.find("eacute"), std::string::npos);
}

TEST_F(Folders, RelativeIdentifiersResolveByTheDocumentsOrigin) {
  // Text has no folder of its own: a bare name is a file of the DTD folder.
  Document d = validating();
  EXPECT_TRUE(d.loadXML(doctype("song.dtd") + "<song><title>T</title></song>")) << d.parseError().reason;
  // A file's relative identifier names a file next to it, outside the folder.
  std::string user = at("user files/score.xml");
  rt::fs::WriteAllBytes(user, doctype("song.dtd") + "<song><title>T</title></song>");
  Document f = validating();
  EXPECT_FALSE(f.load(user));
  EXPECT_EQ(f.parseError().errorCode, dom::code::kDtdNotLoaded);
  // The same file pointing at the folder's definition loads.
  rt::fs::WriteAllBytes(user, doctype("file://" + dtdPath()) + "<song><title>T</title></song>");
  EXPECT_TRUE(f.load(user)) << f.parseError().reason;
}

TEST_F(Folders, HostileIdentifiersAreRefusedAndNothingIsRead) {
  fs::create_symlink(root_ / "secret.dtd", root_ / "dtd" / "link.dtd");
  struct Case {
    const char* name;
    std::string text;
    const char* namedInReason;
  };
  const std::string body = "<song><title>&leak;</title></song>";
  const Case cases[] = {
      {"web address", doctype("http://example.invalid/song.dtd") + "<song><title>T</title></song>", "song.dtd"},
      {"ftp address", doctype("ftp://example.invalid/song.dtd") + "<song><title>T</title></song>", "song.dtd"},
      {"absolute path elsewhere", doctype(at("secret.dtd")) + body, "secret.dtd"},
      {"file URL elsewhere", doctype("file://" + at("secret.dtd")) + body, "secret.dtd"},
      {"climbing out with ..", doctype("../secret.dtd") + body, "secret.dtd"},
      {"climbing out from inside", doctype(at("dtd/../secret.dtd")) + body, "secret.dtd"},
      {"link leading out", doctype("link.dtd") + body, "link.dtd"},
      {"external entity", "<!DOCTYPE song [<!ENTITY x SYSTEM \"" + at("secret.txt") + "\">]><song>&x;</song>",
       "secret.txt"},
      {"parameter entity", "<!DOCTYPE song [<!ENTITY % p SYSTEM \"http://example.invalid/p.ent\"> %p;]><song/>",
       "p.ent"},
      {"missing file inside the folder", doctype("absent.dtd") + "<song/>", "absent.dtd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool validate : {true, false}) {
      Document d = Document::create();
      d.resolveExternals = true;
      d.validateOnParse = validate;
      EXPECT_FALSE(d.loadXML(c.text));
      EXPECT_EQ(d.parseError().errorCode, dom::code::kDtdNotLoaded);
      EXPECT_NE(d.parseError().reason.find(c.namedInReason), std::string::npos) << d.parseError().reason;
      EXPECT_EQ(d.xml().find("SECRET"), std::string::npos);
    }
  }
}

TEST_F(Folders, WithoutResolvingNothingExternalIsOpened) {
  Document d = Document::create();
  ASSERT_TRUE(d.loadXML("<!DOCTYPE song [<!ENTITY x SYSTEM \"" + at("secret.txt") + "\">]><song>&x;</song>"));
  EXPECT_EQ(d.xml().find("SECRET"), std::string::npos);
  EXPECT_EQ(d.documentElement().text(), "");
}

TEST_F(Folders, EntityExpansionBombIsRefusedQuickly) {
  std::string bomb = "<!DOCTYPE song [<!ENTITY e0 \"lol\">";
  for (int i = 1; i <= 10; ++i) {
    bomb += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&e" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><song>&e10;</song>";
  for (bool resolve : {false, true}) {
    Document d = Document::create();
    d.resolveExternals = resolve;
    EXPECT_FALSE(d.loadXML(bomb));
    EXPECT_EQ(d.parseError().errorCode, dom::code::kNotWellFormed);
  }
}

// A document's own definitions can give every element a long default value;
// the load stops once the added values pass the bound, before they take
// memory out of all proportion to the text. Defaults within it are supplied.
TEST_F(Folders, DefaultValuesBeyondTheBoundStopTheLoad) {
  auto text = [](std::size_t length, int elements) {
    std::string t = "<!DOCTYPE s [<!ELEMENT s (a*)><!ELEMENT a EMPTY><!ATTLIST a x CDATA \"" +
                    std::string(length, 'v') + "\">]><s>";
    for (int i = 0; i < elements; ++i) t += "<a/>";
    return t + "</s>";
  };
  for (bool validate : {true, false}) {
    Document d = Document::create();
    d.resolveExternals = true;
    d.validateOnParse = validate;
    EXPECT_FALSE(d.loadXML(text(10000, 5000)));
    EXPECT_EQ(d.parseError().errorCode, dom::code::kNotWellFormed);
    EXPECT_NE(d.parseError().reason.find("default attribute values"), std::string::npos) << d.parseError().reason;

    ASSERT_TRUE(d.loadXML(text(10, 200))) << d.parseError().reason;
    EXPECT_EQ(d.documentElement().firstChild().getAttribute("x"), std::string(10, 'v'));
  }
}

TEST_F(Folders, NoFolderMeansNothingIsRead) {
  dom::setDtdFolder("");
  Document d = validating();
  EXPECT_FALSE(d.loadXML(doctype(dtdPath()) + "<song><title>T</title></song>"));
  EXPECT_EQ(d.parseError().errorCode, dom::code::kDtdNotLoaded);
}

// --------------------------------------------------------- transformations

Document stylesheet(const std::string& templates) {
  Document s = Document::create();
  EXPECT_TRUE(s.loadXML("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" +
                        templates + "</xsl:stylesheet>"))
      << s.parseError().reason;
  return s;
}

TEST_F(Folders, TransformWritesIntoASecondDocument) {
  Document src = Document::create();
  ASSERT_TRUE(src.loadXML("<song><title>T</title><verse>a</verse><verse>b</verse></song>"));
  Document xsl = stylesheet(
      "<xsl:template match=\"/song\"><lyrics count=\"{count(verse)}\">"
      "<xsl:for-each select=\"verse\"><v><xsl:value-of select=\".\"/></v>\n</xsl:for-each></lyrics></xsl:template>");
  Document out = Document::create();
  ASSERT_TRUE(out.loadXML("<old/>"));
  Node oldRoot = out.documentElement();
  xsl.transformNodeToObject(src, out);
  EXPECT_EQ(out.parseError().errorCode, 0);
  EXPECT_EQ(out.documentElement().xml(), "<lyrics count=\"2\"><v>a</v><v>b</v></lyrics>");
  EXPECT_EQ(oldRoot.tagName(), "old");
  EXPECT_EQ(src.documentElement().tagName(), "song");  // the source is untouched

  // Output that is not a document leaves the result as it was, with a parse error.
  Document text = stylesheet("<xsl:output method=\"text\"/><xsl:template match=\"/\">just text</xsl:template>");
  text.transformNodeToObject(src, out);
  EXPECT_NE(out.parseError().errorCode, 0);
  EXPECT_EQ(out.documentElement().tagName(), "lyrics");

  // A stylesheet that is not one raises.
  Document notXsl = Document::create();
  ASSERT_TRUE(notXsl.loadXML("<plain/>"));
  try {
    notXsl.transformNodeToObject(src, out);
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), dom::code::kTransformFailed);
  }
}

// A path as a file URI (stylesheets take URIs).
std::string uri(const std::string& path) {
  std::string out = "file://";
  for (unsigned char c : path) {
    if (c == ' ' || c >= 0x80) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TEST_F(Folders, StylesheetsCannotReachTheNetworkOrWriteOrReadElsewhere) {
  Document src = Document::create();
  ASSERT_TRUE(src.loadXML("<song/>"));
  Document out = Document::create();
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"read from the web", "<xsl:template match=\"/\"><r><xsl:copy-of select=\"document('http://example.invalid/x.xml')\"/></r></xsl:template>"},
      {"read a file elsewhere", "<xsl:template match=\"/\"><r><xsl:copy-of select=\"document('" + uri(at("secret.xml")) + "')\"/></r></xsl:template>"},
      {"write a file", "<xsl:template match=\"/\"><xsl:document href=\"" + at("written.xml") + "\"><w/></xsl:document><r/></xsl:template>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document xsl = Document::create();
    ASSERT_TRUE(xsl.loadXML("<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" +
                            c.body + "</xsl:stylesheet>"));
    try {
      xsl.transformNodeToObject(src, out);
      ADD_FAILURE() << out.xml();
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), dom::code::kTransformFailed);
      EXPECT_NE(e.description().find("refused"), std::string::npos) << e.description();
    }
    EXPECT_FALSE(fs::exists(at("written.xml")));
  }
}

}  // namespace
