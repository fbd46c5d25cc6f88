// The DOM stand-in: loading and the parse result, white space, navigation,
// XPath, node lists, attributes, tree edits, entity references, handles that
// outlive their tree, saving.
#include <gtest/gtest.h>

#include "support/scratch.hpp"

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <libxml/xmlmemory.h>
#include <libxml/xpathInternals.h>
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_LEAK_CHECKER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_LEAK_CHECKER
#endif
#endif
#ifdef KESTRIN_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <cstring>
#include <new>

#include "dom/dom.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace {

using dom::Document;
using dom::Node;
using dom::NodeType;

Document fresh() {
  Document d = Document::create();
  d.async = false;
  d.preserveWhiteSpace = false;
  d.setProperty("SelectionLanguage", "XPath");
  return d;
}

Document parsed(const std::string& text) {
  Document d = fresh();
  EXPECT_TRUE(d.loadXML(text)) << d.parseError().reason;
  return d;
}

std::string names(const dom::NodeList& l) {
  std::string s;
  for (Node n : l) {
    if (!s.empty()) s += ",";
    s += n.nodeName();
    if (auto id = n.nodeType() == NodeType::Element ? n.getAttribute("id") : std::nullopt) s += "#" + *id;
  }
  return s;
}

class TempDir : public ::testing::Test {
 protected:
  testing_support::ScratchDir scratch_{"dom"};
  const std::filesystem::path& dir_ = scratch_.path();
  std::string path(const std::string& name) const { return scratch_.file(name); }
  std::string write(const std::string& name, const std::string& text) const {
    rt::fs::WriteAllBytes(path(name), text);
    return path(name);
  }
};

// ---------------------------------------------------------------- parsing

struct ParseCase {
  const char* name;
  const char* text;
  std::int32_t code;
  long line;
  long linepos;
  const char* srcText;
  const char* reasonHas;
};

TEST(DomParse, ErrorsCarryCodeReasonLineAndSource) {
  const ParseCase cases[] = {
      {"unclosed", "<a>\n  <b>\n</a>", dom::code::kNotWellFormed, 3, 5, "</a>", "mismatch"},
      {"two roots", "<a/><b/>", dom::code::kNotWellFormed, 1, 5, "<a/><b/>", "Extra content"},
      {"empty", "", dom::code::kNotWellFormed, 1, 1, "", "empty"},
      {"bad attribute", "<a x=1/>", dom::code::kNotWellFormed, 1, 6, "<a x=1/>", "AttValue"},
      {"undeclared entity, no doctype", "<a>&eacute;</a>", dom::code::kNotWellFormed, 1, 12, "<a>&eacute;</a>",
       "eacute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = fresh();
    EXPECT_FALSE(d.loadXML(c.text));
    const auto& pe = d.parseError();
    EXPECT_EQ(pe.errorCode, c.code);
    EXPECT_EQ(pe.line, c.line);
    EXPECT_EQ(pe.linepos, c.linepos);
    EXPECT_EQ(pe.srcText, c.srcText);
    EXPECT_NE(pe.reason.find(c.reasonHas), std::string::npos) << pe.reason;
  }
}

// A text found not well formed is read no further than the fault: the
// parser would only look on for more faults (some of its messages copy all
// that was read since, once a fault), and the first is the one told.
TEST(DomParse, ATextNotWellFormedIsReadNoFurtherThanItsFault) {
  const std::string rest = "<!--" + std::string(4 * 1024 * 1024, 'x') + "-->";
  const std::string dashes = "<!--" + std::string(20000, '-') + "-->";
  struct Case {
    const char* name;
    std::string text;
    long line, linepos;
    const char* reasonHas;
  };
  const Case cases[] = {
      {"a fault, then more text", "<a>\n<b>&</b>" + rest + "</a>", 2, 5, "EntityRef"},
      {"a comment of many dashes", "<a>\n" + dashes + rest + "</a>", 2, 5, "Double hyphen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = fresh();
    std::uint64_t furthest = 0;
    d.onProgress = [&](const dom::LoadProgress& p) {
      furthest = std::max(furthest, p.bytesRead);
      return true;
    };
    EXPECT_FALSE(d.loadXML(c.text));
    const auto& pe = d.parseError();
    EXPECT_EQ(pe.errorCode, dom::code::kNotWellFormed);
    EXPECT_EQ(pe.line, c.line);
    EXPECT_EQ(pe.linepos, c.linepos);
    EXPECT_NE(pe.reason.find(c.reasonHas), std::string::npos) << pe.reason;
    EXPECT_LT(furthest, c.text.size() / 2);
  }
}

// A text longer than the parser lets one text grow is told as that, not as
// a want of memory (the parser's own word for it), and the load fails: the
// parser stops there and would hand back the tree up to it.
TEST(DomParse, ATextPastTheParsersLimitIsToldAsSuch) {
  Document d = fresh();
  EXPECT_FALSE(d.loadXML("<a>\n<b>" + std::string(10000001, 'x') + "</b></a>"));
  const auto& pe = d.parseError();
  EXPECT_EQ(pe.errorCode, dom::code::kNotWellFormed);
  EXPECT_EQ(pe.reason, "A text of the document is longer than the 10,000,000 bytes a text may hold.");
  EXPECT_EQ(pe.line, 2);
  // One byte less is read whole.
  EXPECT_TRUE(d.loadXML("<a>\n<b>" + std::string(10000000, 'x') + "</b></a>")) << d.parseError().reason;
  EXPECT_EQ(d.documentElement().text().size(), 10000000u);
}

// A long line (a score written on one line, a binary file) is quoted around
// the fault, cut between characters, never whole.
TEST(DomParse, ALongLineIsQuotedAroundItsFault) {
  std::string notes;
  for (int i = 0; i < 60; ++i) notes += "<n>e</n>";
  const std::string line = "<a>" + notes + "</b>" + notes + "</a>";
  Document d = fresh();
  EXPECT_FALSE(d.loadXML(line));
  EXPECT_EQ(d.parseError().line, 1);
  EXPECT_EQ(d.parseError().linepos, 488);
  // 40 characters before the fault and 40 from it on.
  EXPECT_EQ(d.parseError().srcText, "..." + line.substr(447, 80) + "...");

  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  EXPECT_FALSE(d.loadXML("<a>" + accents + "</b></a>"));
  EXPECT_EQ(d.parseError().srcText, "..." + accents.substr(0, 72) + "</b></a>");
  EXPECT_FALSE(d.loadXML(std::string("PK\x03\x04") + std::string(2000, 'x')));
  EXPECT_EQ(d.parseError().srcText, "PK\x03\x04" + std::string(36, 'x') + "...");
  // A line of 100 characters is quoted whole.
  EXPECT_FALSE(d.loadXML("<a>" + std::string(93, 'x') + "</b>"));
  EXPECT_EQ(d.parseError().srcText, "<a>" + std::string(93, 'x') + "</b>");
}

TEST(DomParse, FailedLoadKeepsFormerContentAndSuccessClearsError) {
  Document d = parsed("<keep/>");
  EXPECT_FALSE(d.loadXML("<broken"));
  EXPECT_NE(d.parseError().errorCode, 0);
  EXPECT_EQ(d.documentElement().tagName(), "keep");
  EXPECT_TRUE(d.loadXML("<next/>"));
  EXPECT_EQ(d.parseError().errorCode, 0);
  EXPECT_EQ(d.parseError().reason, "");
  EXPECT_EQ(d.documentElement().tagName(), "next");
}

TEST_F(TempDir, LoadFromFileReportsUrlAndMissingFile) {
  Document d = fresh();
  std::string p = write("bad.xml", "<?xml version=\"1.0\"?>\n<a>\n<b></c>\n</a>\n");
  EXPECT_FALSE(d.load(p));
  EXPECT_EQ(d.parseError().errorCode, dom::code::kNotWellFormed);
  EXPECT_EQ(d.parseError().url, p);
  EXPECT_EQ(d.parseError().line, 3);
  EXPECT_EQ(d.parseError().srcText, "<b></c>");

  EXPECT_FALSE(d.load(path("missing.xml")));
  EXPECT_EQ(d.parseError().errorCode, dom::code::kFileNotFound);
  EXPECT_NE(d.parseError().reason.find("missing.xml"), std::string::npos);

  // A file in another encoding is decoded by its declaration; its faulty
  // line still reaches the message as UTF-8.
  std::string latin = write("latin.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>");
  ASSERT_TRUE(d.load(latin));
  EXPECT_EQ(d.documentElement().text(), "caf\xC3\xA9");
  EXPECT_FALSE(d.load(write("latin-bad.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>caf\xE9</b>")));
  EXPECT_EQ(d.parseError().srcText, "<a>caf\xC3\xA9</b>");
}

TEST(DomParse, LoadXmlTakesTextAsUtf8WhateverTheDeclarationSays) {
  Document d = parsed("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xC3\xA9</a>");
  EXPECT_EQ(d.documentElement().text(), "caf\xC3\xA9");
}

TEST(DomParse, WhitespaceOnlyTextIsDroppedUnlessPreserved) {
  const char* text = "<a>\n  <b> x </b>\n  <!-- c -->\n  <d>  </d>\r\n\t<e/>\n</a>";
  Document d = parsed(text);
  Node a = d.documentElement();
  std::string seq;
  for (Node n = a.firstChild(); n; n = n.nextSibling()) seq += n.nodeName() + ";";
  EXPECT_EQ(seq, "b;#comment;d;e;");
  EXPECT_EQ(a.selectSingleNode("b").text(), " x ");  // mixed text stays whole
  EXPECT_FALSE(a.selectSingleNode("d").hasChildNodes());
  // The document's text still shows the layout it was read with (line ends
  // as the parser normalised them), also after edits around it.
  EXPECT_EQ(d.documentElement().xml(), "<a><b> x </b><!-- c --><d/><e/></a>");
  EXPECT_EQ(d.xml(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n") +
                         "<a>\n  <b> x </b>\n  <!-- c -->\n  <d>  </d>\n\t<e/>\n</a>\n");
  a.removeChild(a.selectSingleNode("d"));
  a.appendChild(d.createElement("f"));
  // Only where both neighbours are unchanged does the white space go back.
  EXPECT_EQ(d.xml(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n") +
                         "<a>\n  <b> x </b>\n  <!-- c --><e/><f/></a>\n");
  EXPECT_EQ(names(a.childNodes()), "b,#comment,e,f");
  // Kept-aside white space never joins text that is there now.
  a.appendChild(d.createTextNode("t"));
  a.selectSingleNode("b").setText("y");
  EXPECT_EQ(d.xml(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n") +
                         "<a>\n  <b>y</b>\n  <!-- c --><e/><f/>t</a>\n");
  Document fresh2 = parsed("<a>\n</a>");
  fresh2.documentElement().setText("x");
  EXPECT_EQ(fresh2.documentElement().xml(), "<a>x</a>");
  EXPECT_NE(fresh2.xml().find("<a>x</a>"), std::string::npos);

  Document keep = fresh();
  keep.preserveWhiteSpace = true;
  ASSERT_TRUE(keep.loadXML(text));
  EXPECT_EQ(keep.documentElement().childNodes().length(), 9);
}

// The load learns while parsing whether any text node is white space only
// and walks the tree to set them aside only then: text that arrives in
// pieces (character references, a comment between) must be judged whole.
TEST(DomParse, WhiteSpaceInPiecesIsJudgedByTheWholeNode) {
  struct Case {
    const char* text;
    const char* children;  // of the root after the load
  };
  const Case cases[] = {
      {"<a><b/>&#32;&#10;<c/></a>", "b;c;"},
      {"<a><b/>x&#13;\n<c/></a>", "b;#text;c;"},
      {"<a><b/>&#13;\nx<c/></a>", "b;#text;c;"},
      {"<a><b/> <!-- k --> <c/></a>", "b;#comment;c;"},
      {"<a>&#9;</a>", ""},
      {"<a>&amp; </a>", "#text;"},
      {"<a><b>\n</b>y</a>", "b;#text;"},
      {"<a><b/> <c/>x</a>", "b;c;#text;"},
      {"<a> &#65;<b/></a>", "#text;b;"},
  };
  for (const Case& c : cases) {
    Document d = parsed(c.text);
    std::string seq;
    for (Node n = d.documentElement().firstChild(); n; n = n.nextSibling()) seq += n.nodeName() + ";";
    EXPECT_EQ(seq, c.children) << c.text;
    EXPECT_FALSE(d.documentElement().selectSingleNode("b") && d.documentElement().selectSingleNode("b").hasChildNodes())
        << c.text;
    // Set aside, the white space still comes back in the document's text.
    Document keep = fresh();
    keep.preserveWhiteSpace = true;
    ASSERT_TRUE(keep.loadXML(c.text));
    EXPECT_EQ(d.xml(), keep.xml()) << c.text;
  }
}

// -------------------------------------------------------------- navigation

const char* kScore = R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise>
  <part-list>
    <score-part id="P1"><part-name>Flute</part-name></score-part>
    <score-part id="P2"><part-name>Oboe</part-name></score-part>
  </part-list>
  <!-- first part -->
  <part id="P1">
    <measure number="1"><note><pitch><step>C</step></pitch></note><note><rest/></note></measure>
    <measure number="2" implicit="yes"><note><pitch><step>D</step></pitch><beam number="1">begin</beam></note></measure>
    <measure number="3"><barline location="right"><ending number="1" type="stop"/></barline></measure>
  </part>
  <!-- second part -->
  <part id="P2">
    <measure number="1"><note><unpitched/></note></measure>
  </part>
</score-partwise>)";

TEST(DomNavigate, TreeWalkAndNodeKinds) {
  Document d = parsed(kScore);
  Node root = d.documentElement();
  EXPECT_EQ(root.tagName(), "score-partwise");
  EXPECT_EQ(root.nodeType(), NodeType::Element);
  EXPECT_TRUE(root.parentNode() == d);
  EXPECT_EQ(d.nodeType(), NodeType::Document);
  EXPECT_EQ(d.nodeName(), "#document");
  EXPECT_FALSE(d.doctype());

  Node list = root.firstChild();
  EXPECT_EQ(list.tagName(), "part-list");
  Node comment = list.nextSibling();
  EXPECT_EQ(comment.nodeType(), NodeType::Comment);
  EXPECT_EQ(comment.nodeValue(), " first part ");
  EXPECT_EQ(comment.tagName(), "");
  EXPECT_TRUE(comment.nextSibling().previousSibling() == comment);
  EXPECT_EQ(root.lastChild().getAttribute("id"), "P2");
  EXPECT_FALSE(root.lastChild().nextSibling());
  EXPECT_FALSE(root.previousSibling());
  EXPECT_TRUE(root.ownerDocument() == d);

  Node step = root.selectSingleNode("part/measure/note/pitch/step");
  EXPECT_EQ(step.firstChild().nodeType(), NodeType::Text);
  EXPECT_EQ(step.firstChild().nodeName(), "#text");
  EXPECT_EQ(root.selectSingleNode("part-list").text(), "FluteOboe");
  EXPECT_EQ(d.text(), root.text());
}

// isElement compares the name as nodeName gives it, prefix included, and
// answers false for every other kind of node.
TEST(DomNavigate, IsElementMatchesTheQualifiedName) {
  Document d = parsed("<a xmlns:x=\"urn:x\"><x:b/><b/>text<!--c--></a>");
  Node a = d.documentElement();
  Node prefixed = a.firstChild();
  Node plain = prefixed.nextSibling();
  struct Case {
    Node node;
    const char* name;
    bool expected;
  } cases[] = {{a, "a", true},           {prefixed, "x:b", true},  {prefixed, "b", false},
               {prefixed, "x:", false},  {prefixed, "y:b", false}, {prefixed, "x:bb", false},
               {plain, "b", true},       {plain, "x:b", false},    {plain, "", false},
               {plain.nextSibling(), "#text", false},              {a.lastChild(), "#comment", false},
               {d, "#document", false}};
  for (const Case& c : cases) EXPECT_EQ(c.node.isElement(c.name), c.expected) << c.node.nodeName() << " vs " << c.name;
}

// The walk over children meets what childNodes lists, in order; the node it
// yields is one handle re-pointed at each step, so a copy is what keeps a
// child. childElement finds the first child element by its qualified name.
TEST(DomNavigate, ChildrenWalkAndChildElement) {
  Document d = parsed("<a xmlns:x=\"urn:x\"><!--c--><x:b n=\"1\"/>t<b n=\"2\"/><b n=\"3\"/></a>");
  Node a = d.documentElement();
  std::string walked;
  std::vector<Node> kept;
  for (const Node& c : a.children()) {
    walked += c.nodeName() + ",";
    kept.push_back(c);
  }
  EXPECT_EQ(walked, "#comment,x:b,#text,b,b,");
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept[3].getAttribute("n"), "2");
  EXPECT_TRUE(kept[4] == a.lastChild());

  EXPECT_EQ(a.childElement("b").getAttribute("n"), "2");
  EXPECT_EQ(a.childElement("x:b").getAttribute("n"), "1");
  EXPECT_EQ(a.childElement("*").getAttribute("n"), "1");
  EXPECT_FALSE(a.childElement("c"));
  EXPECT_FALSE(a.childElement("#comment"));
  EXPECT_FALSE(a.childElement("bb"));
  EXPECT_TRUE(d.childElement("a") == a);

  // Nodes without children walk nothing; a document walks its top level.
  Node text = kept[2];
  EXPECT_TRUE(text.children().begin() == text.children().end());
  EXPECT_FALSE(text.childElement("*"));
  std::string top;
  for (const Node& c : d.children()) top += c.nodeName();
  EXPECT_EQ(top, "a");
  Node none;
  EXPECT_THROW((void)none.children(), rt::Error);
  EXPECT_THROW((void)none.childElement("a"), rt::Error);
}

// The walk over descendants meets every node below its start in document
// order, each before its children, at its depth, and stops at the end of
// the start's subtree (also after climbing several levels at once); its
// elements are what getElementsByTagName("*") lists.
TEST(DomNavigate, DescendantsWalkInDocumentOrder) {
  Document d = parsed("<r><a><!--c--><b><c>t</c><d/></b>u<e/></a><f><g/></f></r>");
  Node a = d.documentElement().firstChild();
  std::string walked;
  for (auto it = a.descendants().begin(); it != a.descendants().end(); ++it)
    walked += it->nodeName() + std::to_string(it.depth()) + ",";
  EXPECT_EQ(walked, "#comment1,b1,c2,#text3,d2,#text1,e1,");
  for (const Node& from : {d.documentElement(), a, a.firstChild().nextSibling()}) {
    std::string elements, listed;
    for (const Node& n : from.descendants())
      if (n.nodeType() == NodeType::Element) elements += n.nodeName() + ",";
    for (const Node& n : from.getElementsByTagName("*")) listed += n.nodeName() + ",";
    EXPECT_EQ(elements, listed);
  }
  std::string all;
  for (const Node& n : d.descendants()) all += n.nodeName();
  EXPECT_EQ(all, "ra#commentbc#textd#textefg");
  Node leaf = a.firstChild();
  EXPECT_TRUE(leaf.descendants().begin() == leaf.descendants().end());
  Node none;
  EXPECT_THROW((void)none.descendants(), rt::Error);
}

TEST(DomNavigate, NullNodeRaisesObjectNotSet) {
  Node none;
  EXPECT_FALSE(none);
  try {
    (void)none.tagName();
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), rt::err::ObjectNotSet);
  }
}

struct XPathCase {
  const char* context;  // XPath from the root to the context node
  const char* xpath;
  const char* expected;
};

TEST(DomXPath, SelectionsFromATable) {
  Document d = parsed(kScore);
  const XPathCase cases[] = {
      {".", "part", "part#P1,part#P2"},
      {".", "//part", "part#P1,part#P2"},
      {".", "part[position()=2]", "part#P2"},
      {".", "part[2]/@id", "id"},
      {".", "part-list/score-part[@id='P2']/part-name", "part-name"},
      {".", "//beam | //accidental | //ending", "beam,ending"},
      {".", "//ending | //beam", "beam,ending"},  // unions come in document order
      {".", "part/measure/note/pitch | part/measure/note/unpitched", "pitch,pitch,unpitched"},
      {".", "part/measure[@implicit='yes']", "measure"},
      {"part[1]/measure[1]", "following-sibling::measure", "measure,measure"},
      {"part[1]/measure[3]", "preceding-sibling::measure[1]", "measure"},
      {"part[1]", "preceding-sibling::comment()", "#comment"},
      {"part[2]", "preceding-sibling::comment()", "#comment,#comment"},
      {"part[1]/measure[1]", "barline[@location='left']", ""},
      {"part[1]/measure[3]", "barline/ending[@type='stop'][@number='1']", "ending"},
      {"part[1]/measure[1]/note[2]", "rest | chord | grace", "rest"},
      {"part[1]/measure[2]/note", "*", "pitch,beam"},
      {".", "//note[rest]", "note"},
      {".", "/score-partwise/part[last()]/measure", "measure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.context) + " : " + c.xpath);
    Node ctx = d.documentElement().selectSingleNode(c.context);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(names(ctx.selectNodes(c.xpath)), c.expected);
    Node first = ctx.selectSingleNode(c.xpath);
    if (*c.expected)
      EXPECT_TRUE(first == ctx.selectNodes(c.xpath).item(0));
    else
      EXPECT_FALSE(first);
  }
  EXPECT_EQ(d.selectSingleNode("score-partwise/part[2]/@id").text(), "P2");
  EXPECT_EQ(d.selectNodes("//score-part").length(), 2);
}

TEST(DomXPath, BadExpressionsRaiseInvalidCall) {
  Document d = parsed(kScore);
  for (const char* bad : {"part[", "count(part)", "//", "@@x"}) {
    SCOPED_TRACE(bad);
    try {
      (void)d.documentElement().selectNodes(bad);
      FAIL();
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), rt::err::InvalidCall);
    }
  }
}

TEST(DomNodeList, CursorIsSharedByCopiesAndResets) {
  Document d = parsed(kScore);
  dom::NodeList measures = d.selectNodes("//measure");
  dom::NodeList reader = measures;  // a second reader of the same list
  EXPECT_EQ(measures.length(), 4);
  EXPECT_EQ(measures.nextNode().getAttribute("number"), "1");
  EXPECT_EQ(reader.nextNode().getAttribute("number"), "2");
  EXPECT_EQ(measures.nextNode().getAttribute("number"), "3");
  EXPECT_TRUE(reader.nextNode());
  EXPECT_FALSE(measures.nextNode());
  EXPECT_FALSE(reader.nextNode());
  reader.reset();
  EXPECT_EQ(measures.nextNode().getAttribute("number"), "1");
  // item and range-for leave the cursor alone
  EXPECT_TRUE(measures.item(3));
  EXPECT_FALSE(measures.item(4));
  EXPECT_FALSE(measures.item(-1));
  long count = 0;
  for (Node n : measures) count += n ? 1 : 0;
  EXPECT_EQ(count, 4);
  EXPECT_EQ(measures.nextNode().getAttribute("number"), "2");
  // a new selection has a cursor of its own
  EXPECT_EQ(d.selectNodes("//measure").nextNode().getAttribute("number"), "1");
  dom::NodeList empty;
  EXPECT_EQ(empty.length(), 0);
  EXPECT_FALSE(empty.nextNode());
}

TEST(DomNodeList, ChildNodesIsASnapshot) {
  Document d = parsed("<a><b/><c/></a>");
  Node a = d.documentElement();
  dom::NodeList kids = a.childNodes();
  a.appendChild(d.createElement("x"));
  EXPECT_EQ(kids.length(), 2);
  EXPECT_EQ(a.childNodes().length(), 3);
  EXPECT_EQ(names(a.getElementsByTagName("*")), "b,c,x");
}

TEST(DomNodeList, ElementsOfSeveralNamesInOneWalk) {
  Document d = parsed(R"(<a><b id="1"><c id="2"><b id="3"/></c></b><p:c xmlns:p="u" id="4"/><c id="5"/></a>)");
  const std::vector<dom::NodeList> lists = d.documentElement().getElementsByTagNames({"b", "c", "p:c", "a", "*"});
  ASSERT_EQ(lists.size(), 5u);
  EXPECT_EQ(names(lists[0]), "b#1,b#3");
  EXPECT_EQ(names(lists[1]), "c#2,c#5");
  EXPECT_EQ(names(lists[2]), "p:c#4");
  EXPECT_EQ(lists[3].length(), 0);  // descendants only
  EXPECT_EQ(names(lists[4]), names(d.documentElement().getElementsByTagName("*")));
}

// The first descendant of a name is the first element the full list holds,
// also for names the document lacks (found without a walk in a parsed
// document), names it gains by edits, prefixed names and documents built
// without a parse.
TEST(DomNodeList, FirstDescendantIsTheFirstOfTheList) {
  Document d = parsed(R"(<a><b id="1"><c id="2"><b id="3"/></c></b><p:c xmlns:p="u" id="4"/><c id="5"/>t</a>)");
  Node root = d.documentElement();
  Node added = d.createElement("new");
  root.selectSingleNode("c").appendChild(added);
  added.appendChild(d.createElement("b"));
  Document built = fresh();
  built.appendChild(built.createElement("r")).appendChild(built.createElement("s"));
  const std::vector<Node> from = {d, root, root.firstChild(), root.selectSingleNode("c"), built,
                                  built.documentElement()};
  for (const Node& f : from) {
    for (const char* name : {"a", "b", "c", "p:c", "new", "none", "t", "id", "r", "s", "*"}) {
      const dom::NodeList all = f.getElementsByTagName(name);
      EXPECT_EQ(f.descendantElement(name), all.item(0)) << name << " below " << f.nodeName();
      if (all.length() > 0) {
        EXPECT_TRUE(f.descendantElement(name).isElement(name) || std::string(name) == "*");
      }
    }
  }
  EXPECT_EQ(names(root.getElementsByTagName("b")), "b#1,b#3,b");
  EXPECT_EQ(root.getElementsByTagName("none").length(), 0);
  EXPECT_FALSE(root.descendantElement("none"));
}

// A search of a whole parsed tree stops once it has every element of the
// name the parse made: edits, a root of the same name and elements copied
// from entities must not make it stop short.
TEST(DomNodeList, SearchesOfTheWholeTreeFindEverything) {
  Document d = parsed(R"(<a><b id="1"/><a id="2"><b id="3"/></a><c/></a>)");
  Node root = d.documentElement();
  EXPECT_EQ(names(root.getElementsByTagName("a")), "a#2");
  EXPECT_EQ(names(d.getElementsByTagName("a")), "a,a#2");
  EXPECT_EQ(names(d.getElementsByTagName("b")), "b#1,b#3");
  Node made = d.createElement("b");
  made.setAttribute("id", "4");
  EXPECT_EQ(names(root.getElementsByTagName("b")), "b#1,b#3");
  root.selectSingleNode("c").appendChild(made);
  EXPECT_EQ(names(root.getElementsByTagName("b")), "b#1,b#3,b#4");
  Node copy = made.cloneNode(true);
  copy.setAttribute("id", "5");
  root.appendChild(copy);
  EXPECT_EQ(names(d.getElementsByTagName("b")), "b#1,b#3,b#4,b#5");
  root.removeChild(root.firstChild());
  EXPECT_EQ(names(root.getElementsByTagName("b")), "b#3,b#4,b#5");
  // A reload counts afresh.
  ASSERT_TRUE(d.loadXML("<a><b/><c><b/></c></a>"));
  EXPECT_EQ(d.documentElement().getElementsByTagName("b").length(), 2);
  d.documentElement().selectSingleNode("c").setText("t");
  EXPECT_EQ(d.documentElement().getElementsByTagName("b").length(), 1);

  Document expanded = fresh();
  expanded.resolveExternals = true;
  ASSERT_TRUE(expanded.loadXML(R"(<!DOCTYPE a [<!ENTITY e "<b/>">]><a>&e;&e;<b/></a>)"))
      << expanded.parseError().reason;
  EXPECT_EQ(expanded.documentElement().getElementsByTagName("b").length(), 3);
  EXPECT_TRUE(expanded.documentElement().descendantElement("b"));
}

TEST(DomElement, AttributesAbsentEmptyAndSet) {
  Document d = parsed(R"(<a x="1" empty="" xml:lang="de" q="&lt;&amp;"/>)");
  Node a = d.documentElement();
  EXPECT_EQ(a.getAttribute("x"), "1");
  EXPECT_EQ(a.getAttribute("empty"), "");
  EXPECT_EQ(a.getAttribute("missing"), std::nullopt);
  EXPECT_TRUE(a.hasAttribute("empty"));
  EXPECT_FALSE(a.hasAttribute("missing"));
  EXPECT_EQ(a.getAttribute("xml:lang"), "de");
  EXPECT_EQ(a.getAttribute("q"), "<&");
  a.setAttribute("x", "2");
  a.setAttribute("new", "a\"b<");
  a.removeAttribute("empty");
  a.removeAttribute("never-there");
  auto attrs = a.attributes();
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_EQ(attrs[0], (std::pair<std::string, std::string>("x", "2")));
  EXPECT_EQ(attrs[1].first, "xml:lang");
  EXPECT_EQ(attrs[3], (std::pair<std::string, std::string>("new", "a\"b<")));
  EXPECT_EQ(a.xml(), R"(<a x="2" xml:lang="de" q="&lt;&amp;" new="a&quot;b&lt;"/>)");
  Node attr = a.selectSingleNode("@x");
  EXPECT_EQ(attr.nodeType(), NodeType::Attribute);
  EXPECT_EQ(attr.nodeValue(), "2");
  EXPECT_EQ(attr.xml(), "x=\"2\"");
  attr.setText("3");
  EXPECT_EQ(a.getAttribute("x"), "3");
  EXPECT_TRUE(a.getAttributeNode("x") == attr);
  EXPECT_EQ(a.getAttributeNode("xml:lang").text(), "de");
  EXPECT_FALSE(a.getAttributeNode("missing"));
}

TEST(DomEdit, BuildMoveRemoveAndReplace) {
  Document d = fresh();
  Node root = d.appendChild(d.createElement("score-partwise"));
  EXPECT_TRUE(d.documentElement() == root);
  Node part = root.appendChild(d.createElement("part"));
  Node m1 = part.appendChild(d.createElement("measure"));
  Node m3 = part.appendChild(d.createElement("measure"));
  Node m2 = part.insertBefore(d.createElement("measure"), m3);
  m1.setAttribute("number", "1");
  m2.setAttribute("number", "2");
  m3.setAttribute("number", "3");
  root.insertBefore(d.createComment(" c "), part);
  EXPECT_EQ(root.xml(),
            "<score-partwise><!-- c --><part><measure number=\"1\"/><measure number=\"2\"/><measure "
            "number=\"3\"/></part></score-partwise>");
  part.appendChild(m1);  // moving
  EXPECT_EQ(names(part.childNodes()), "measure,measure,measure");
  EXPECT_EQ(part.firstChild().getAttribute("number"), "2");
  Node gone = part.removeChild(m2);
  EXPECT_TRUE(gone == m2);
  EXPECT_FALSE(m2.parentNode());
  Node repl = d.createElement("measure");
  repl.setAttribute("number", "X");
  part.replaceChild(repl, m3);
  EXPECT_EQ(part.xml(), "<part><measure number=\"X\"/><measure number=\"1\"/></part>");
  Node copy = part.cloneNode(true);
  Node shallow = part.firstChild().cloneNode(false);
  EXPECT_EQ(shallow.xml(), "<measure number=\"X\"/>");
  EXPECT_FALSE(copy.parentNode());
  root.appendChild(copy);
  EXPECT_EQ(d.selectNodes("//part").length(), 2);
  EXPECT_EQ(d.selectNodes("//measure").length(), 4);
}

TEST(DomEdit, RefusedEditsRaiseInvalidCall) {
  Document d = parsed("<a><b/></a>");
  Document other = parsed("<z/>");
  Node a = d.documentElement();
  Node b = a.firstChild();
  auto expect5 = [](auto f) {
    try {
      f();
      ADD_FAILURE();
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), rt::err::InvalidCall);
    }
  };
  expect5([&] { b.appendChild(a); });                            // below itself
  expect5([&] { a.appendChild(other.documentElement()); });      // other document
  expect5([&] { d.replaceChild(other.documentElement(), a); });  // other document's root
  expect5([&] { d.appendChild(d.createElement("second")); });    // second root
  expect5([&] { d.appendChild(d.createTextNode("x")); });        // text at the top
  expect5([&] { a.removeChild(d.createElement("stranger")); });  // not a child
  expect5([&] { (void)d.createElement("bad name"); });
  expect5([&] { d.setProperty("SelectionLanguage", "XSLPattern"); });
}

TEST(DomText, GetAndSetText) {
  Document d = parsed("<a>one<b>two</b><!-- no -->three</a>");
  Node a = d.documentElement();
  EXPECT_EQ(a.text(), "onetwothree");
  Node b = a.selectSingleNode("b");
  Node oldText = b.firstChild();
  b.setText("2 & <2>");
  EXPECT_EQ(b.xml(), "<b>2 &amp; &lt;2&gt;</b>");
  EXPECT_EQ(oldText.nodeValue(), "two");  // still usable after it left the tree
  b.setText("");
  EXPECT_EQ(b.xml(), "<b/>");
  // Adjacent text nodes stay separate nodes: no handle is lost to merging.
  Node t1 = b.appendChild(d.createTextNode("x"));
  Node t2 = b.appendChild(d.createTextNode("y"));
  EXPECT_EQ(b.childNodes().length(), 2);
  t1.setText("X");
  EXPECT_EQ(b.text(), "Xy");
  EXPECT_EQ(t2.nodeValue(), "y");
}

// Whatever a writer hands over, the document's text stays well-formed: a
// value with a character XML cannot hold is refused on every way in, and
// the document is left as it was; the filter for readers drops exactly those.
TEST(DomText, CharactersXmlCannotHoldAreRefusedEverywhere) {
  Document d = parsed("<a k=\"v\">text<!--c--></a>");
  Node a = d.documentElement();
  const std::string before = d.xml();
  const std::string refused[] = {std::string("x\x01" "y"), std::string(1, '\0'), "\x1B[0m", "\xEF\xBF\xBE",
                                 "\xED\xA0\x80", "bad \xC3 utf-8"};
  for (const std::string& v : refused) {
    const std::function<void()> ways[] = {
        [&] { a.setAttribute("k", v); },
        [&] { a.setAttribute("new", v); },
        [&] { a.setText(v); },
        [&] { a.firstChild().setText(v); },
        [&] { a.lastChild().setText(v); },
        [&] { (void)d.createTextNode(v); },
        [&] { (void)d.createComment(v); },
        [&] { (void)d.createProcessingInstruction("pi", v); },
    };
    for (const auto& way : ways) {
      try {
        way();
        ADD_FAILURE() << "accepted: " << v;
      } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), rt::err::InvalidCall) << v;
      }
    }
  }
  EXPECT_EQ(d.xml(), before);
  // Tab, line ends and every character from U+0020 up (C1 controls included)
  // are text like any other.
  const std::string held = "t\tl\nr\r \xC2\x81 \xE2\x82\xAC \xF0\x9D\x84\x9E";
  a.setAttribute("k", held);
  a.firstChild().setText(held);
  Document again = parsed(d.xml());
  EXPECT_EQ(again.documentElement().getAttribute("k"), held);
  EXPECT_EQ(dom::xmlCharactersOnly("a\x01" "b\x1F\tc\xEF\xBF\xBF\xC3" "d\xE2\x82\xAC"), "ab\tcd\xE2\x82\xAC");
}

TEST(DomEntities, UndeclaredEntityWithoutDtdBecomesAReference) {
  // The DOCTYPE names a definition that is not read: the reference stays a node.
  Document d = parsed(
      "<!DOCTYPE score-partwise PUBLIC \"-//X//Y//EN\" \"http://example.invalid/partwise.dtd\">"
      "<score-partwise><words>caf&eacute; &amp; &lt;bar&gt;</words></score-partwise>");
  Node words = d.selectSingleNode("//words");
  dom::NodeList kids = words.childNodes();
  ASSERT_EQ(kids.length(), 3);
  EXPECT_EQ(kids.item(0).nodeValue(), "caf");
  EXPECT_EQ(kids.item(1).nodeType(), NodeType::EntityReference);
  EXPECT_EQ(kids.item(1).nodeName(), "eacute");
  EXPECT_EQ(kids.item(1).xml(), "&eacute;");
  EXPECT_EQ(kids.item(2).nodeValue(), " & <bar>");  // predefined ones expand
  Node ref = d.createEntityReference("uuml");
  words.appendChild(ref);
  EXPECT_EQ(words.xml(), "<words>caf&eacute; &amp; &lt;bar&gt;&uuml;</words>");
}

// References to the five predefined entities, made by hand (a load turns
// them into text), read as their characters, in the element's text and in
// the reference's own; they read as nothing, so "copyist's" read back as
// "copyists".
TEST(DomEntities, PredefinedReferencesReadAsTheirCharacters) {
  Document d = parsed("<words/>");
  Node words = d.documentElement();
  words.appendChild(d.createTextNode("copyist"));
  for (const char* entity : {"apos", "amp", "quot", "lt", "gt"}) words.appendChild(d.createEntityReference(entity));
  words.appendChild(d.createTextNode("s"));
  EXPECT_EQ(words.text(), "copyist'&\"<>s");
  EXPECT_EQ(d.text(), "copyist'&\"<>s");
  EXPECT_EQ(words.childNodes().item(1).text(), "'");
  EXPECT_EQ(words.xml(), "<words>copyist&apos;&amp;&quot;&lt;&gt;s</words>");
}

// Internal entities that a plain load keeps as references are expanded by
// every read: in element text, in attribute values, through the reference
// node itself, and nested. Comments in an entity are not text.
TEST(DomEntities, InternalEntitiesExpandWhenRead) {
  Document d = parsed(
      "<!DOCTYPE song [<!ENTITY who \"Anna\"><!ENTITY by \"by &who; <!--c-->&amp; <i>friends</i>\">"
      "<!ENTITY plain \"by &who; &amp; \">]>"
      "<song title=\"Lied &plain;\"><credit>Words &by;.</credit></song>");
  Node credit = d.selectSingleNode("//credit");
  EXPECT_EQ(credit.text(), "Words by Anna & friends.");
  EXPECT_EQ(d.text(), "Words by Anna & friends.");
  EXPECT_EQ(d.documentElement().getAttribute("title"), "Lied by Anna & ");
  EXPECT_EQ(d.documentElement().attributes().at(0).second, "Lied by Anna & ");
  EXPECT_EQ(d.documentElement().getAttributeNode("title").xml(), "title=\"Lied by Anna &amp; \"");
  Node ref = credit.childNodes().item(1);
  ASSERT_EQ(ref.nodeType(), NodeType::EntityReference);
  EXPECT_EQ(ref.text(), "by Anna & friends");
  EXPECT_EQ(credit.xml(), "<credit>Words &by;.</credit>");
}

// Nested entities that expand far beyond the text (a small "billion laughs",
// references to one large entity many times over, many references in one
// attribute) are refused by the load itself, whether external resources are
// read or not, so no read can cost more than a small multiple of the text.
TEST(DomEntities, ExpansionBeyondTheBoundIsRefusedByTheLoad) {
  auto entities = [](int depth, int fan) {
    std::string s = "<!DOCTYPE song [<!ENTITY e0 \"lol\">";
    for (int i = 1; i <= depth; ++i) {
      s += "<!ENTITY e" + std::to_string(i) + " \"";
      for (int k = 0; k < fan; ++k) s += "&e" + std::to_string(i - 1) + ";";
      s += "\">";
    }
    return s + "]>";
  };
  auto refs = [](const std::string& name, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "&" + name + ";";
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
    bool parserLetsItThrough;  // so the refusal is the bound's own
  };
  const Case cases[] = {
      {"nested in an attribute", entities(2, 10) + "<song a=\"" + refs("e2", 300) + "\"/>", true},
      {"one large entity, many references", entities(1, 1000) + "<song>" + refs("e1", 200) + "</song>", true},
      {"spread over many elements", entities(2, 12) + "<song>" + [&] {
         std::string s;
         for (int i = 0; i < 400; ++i) s += "<v>&e2;</v>";
         return s;
       }() + "</song>", false},
  };
  for (const Case& c : cases) {
    for (bool resolve : {false, true}) {
      Document d = fresh();
      d.resolveExternals = resolve;
      EXPECT_FALSE(d.loadXML(c.text)) << c.what;
      EXPECT_EQ(d.parseError().errorCode, dom::code::kNotWellFormed) << c.what;
      if (!resolve && c.parserLetsItThrough) {
        EXPECT_NE(d.parseError().reason.find("entity references expand"), std::string::npos) << c.what;
      }
    }
  }
  // Within the bound: many references to a small entity read back whole.
  Document ok = parsed(entities(1, 2) + "<song a=\"" + refs("e1", 3000) + "\">" + refs("e0", 3000) + "</song>");
  EXPECT_EQ(ok.documentElement().getAttribute("a")->size(), 18000u);
  EXPECT_EQ(ok.text().size(), 9000u);
}

// Depth: a loaded text nests no deeper than the parser allows (refused with
// its message); a tree built deeper by hand is read and written whole.
TEST(DomText, DeepTreesAreRefusedOnLoadAndReadWhenBuilt) {
  const int depth = 10000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</a>";
  Document d = fresh();
  EXPECT_FALSE(d.loadXML(text));
  EXPECT_EQ(d.parseError().errorCode, dom::code::kNotWellFormed);
  EXPECT_FALSE(d.parseError().reason.empty());

  Document built = parsed("<a/>");
  Node at = built.documentElement();
  for (int i = 0; i < depth; ++i) at = at.appendChild(built.createElement("a"));
  at.appendChild(built.createTextNode("deep"));
  EXPECT_EQ(built.text(), "deep");
  EXPECT_EQ(built.documentElement().text(), "deep");
}

TEST(DomLifetime, HandlesOutliveTreesTheyCameFrom) {
  Node orphan;
  Node removed;
  Node fromOldContent;
  dom::NodeList list;
  {
    Document d = parsed("<a><b>keep</b><c/></a>");
    orphan = d.createElement("never-inserted");
    removed = d.documentElement().removeChild(d.documentElement().firstChild());
    fromOldContent = d.documentElement().lastChild();
    list = d.selectNodes("//c");
    ASSERT_TRUE(d.loadXML("<other/>"));  // replaces the content
    EXPECT_EQ(d.documentElement().tagName(), "other");
  }
  // The document handle is gone; its state lives on through the nodes.
  EXPECT_EQ(orphan.tagName(), "never-inserted");
  EXPECT_EQ(removed.text(), "keep");
  EXPECT_EQ(fromOldContent.tagName(), "c");
  EXPECT_EQ(list.item(0).tagName(), "c");
  EXPECT_EQ(orphan.ownerDocument().documentElement().tagName(), "other");
  orphan.appendChild(removed);
  EXPECT_EQ(orphan.xml(), "<never-inserted><b>keep</b></never-inserted>");
}

// A node goes in and out of the tree many times and in every way; each time
// it is owned either by its parent or by the document state, never by both
// (freed twice) and never by neither (leaked): the sanitizers watch the end.
TEST(DomLifetime, NodesMovedInAndOutOfTheTreeAreFreedOnce) {
  Node moved, holder, replaced, clearedText, attribute, clone;
  {
    Document d = parsed("<a><b>text</b><c x=\"1\"/></a>");
    Node a = d.documentElement();
    moved = d.createElement("moved");
    for (int round = 0; round < 3; ++round) {
      a.appendChild(moved);
      a.removeChild(moved);
      a.insertBefore(moved, a.firstChild());
      a.removeChild(moved);
    }
    // Into a detached subtree, which then goes in and out with it.
    holder = d.createElement("holder");
    holder.appendChild(moved);
    a.appendChild(holder);
    a.removeChild(holder);
    a.appendChild(holder);
    // Straight from one detached parent into another, then into the tree.
    Node second = d.createElement("second");
    second.appendChild(moved);
    a.appendChild(second);
    // Exchanged with a child, and that child brought back.
    replaced = a.selectSingleNode("c");
    attribute = replaced.getAttributeNode("x");
    replaced.removeAttribute("x");
    a.replaceChild(d.createElement("instead"), replaced);
    a.appendChild(replaced);
    a.replaceChild(holder, replaced);
    // Children dropped by setText, a copy inserted and taken out again.
    clearedText = a.selectSingleNode("b").firstChild();
    a.selectSingleNode("b").setText("new");
    clone = a.cloneNode(true);
    d.appendChild(d.createComment("c"));
    a.appendChild(clone);
    a.removeChild(clone);
    // The root exchanged for a fresh element and put back.
    Node root = d.createElement("root");
    d.replaceChild(root, a);
    d.replaceChild(a, root);
    EXPECT_EQ(a.xml(), "<a><b>new</b><instead/><second><moved/></second><holder/></a>");
  }
  // Every handle still reads its node after the document handle is gone.
  EXPECT_EQ(moved.parentNode().tagName(), "second");
  EXPECT_EQ(holder.parentNode().tagName(), "a");
  EXPECT_FALSE(replaced.parentNode());
  EXPECT_EQ(replaced.xml(), "<c/>");
  EXPECT_EQ(clearedText.nodeValue(), "text");
  EXPECT_EQ(attribute.nodeValue(), "1");
  EXPECT_EQ(clone.xml(), "<a><b>new</b><instead/><second><moved/></second><holder/></a>");
}

TEST(DomCreate, CreationFailureHookRaisesItsNumber) {
  for (std::int32_t n : {rt::err::CannotCreateObject, rt::err::NoAutomation}) {
    dom::setCreationFailure(n);
    try {
      (void)Document::create();
      ADD_FAILURE();
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), n);
    }
  }
  dom::setCreationFailure(0);
  EXPECT_NO_THROW((void)Document::create());
}

// ------------------------------------------------------------------ saving

TEST_F(TempDir, SaveAndXmlRoundTrip) {
  const char* text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Partwise//EN\"\n"
      "   \"http://example.invalid/partwise.dtd\">\n"
      "<score-partwise><movement-title>Caf\xC3\xA9 &amp; Ж</movement-title><part id=\"P1\"><measure "
      "number=\"1\"></measure></part><!-- end --></score-partwise>\n";
  Document d = parsed(text);
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Partwise//EN\" "
      "\"http://example.invalid/partwise.dtd\">\n"
      "<score-partwise><movement-title>Caf\xC3\xA9 &amp; Ж</movement-title><part id=\"P1\"><measure "
      "number=\"1\"/></part><!-- end --></score-partwise>\n";
  EXPECT_EQ(d.xml(), expected);
  EXPECT_EQ(d.doctype().nodeType(), NodeType::DocumentType);
  EXPECT_EQ(d.doctype().xml(),
            "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Partwise//EN\" "
            "\"http://example.invalid/partwise.dtd\">");
  std::string file = path("out.xml");
  d.save(file);
  EXPECT_EQ(rt::fs::ReadAllBytes(file), expected);
  Document again = fresh();
  ASSERT_TRUE(again.load(file));
  EXPECT_EQ(again.xml(), expected);
  // A built document gets the same declaration.
  Document built = fresh();
  built.appendChild(built.createElement("x"));
  EXPECT_EQ(built.xml(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<x/>\n");
}

// What breaking every "><" of a document's text with CR LF, loading the
// result and writing it again gives: the long way the one-pass text must match.
std::string reloadedBrokenAtTags(const Document& d) {
  const std::string text = d.xml();
  std::string broken;
  for (std::size_t i = 0; i < text.size(); ++i) {
    broken += text[i];
    if (text[i] == '>' && i + 1 < text.size() && text[i + 1] == '<') broken += "\r\n";
  }
  Document again = fresh();
  EXPECT_TRUE(again.loadXML(broken)) << again.parseError().reason;
  return again.xml();
}

TEST(DomSave, TextBrokenAtTagsIsWhatAReloadGives) {
  const std::vector<std::pair<const char*, std::function<Document()>>> cases = {
      {"loaded with its layout, then edited",
       [] {
         Document d = parsed(
             "<?xml version=\"1.0\"?>\r\n<!DOCTYPE score-partwise PUBLIC \"-//X//Y\" \"partwise.dtd\">\r\n"
             "<score-partwise>\r\n  <part id=\"P1\">\r\n    <measure/>\r\n  </part>\r\n</score-partwise>\r\n");
         Node part = d.documentElement().firstChild();
         part.appendChild(d.createElement("measure")).setAttribute("number", "2");
         d.documentElement().appendChild(d.createElement("part"));
         return d;
       }},
      {"texts, references and attributes built by hand",
       [] {
         Document d = fresh();
         Node root = d.appendChild(d.createElement("score"));
         root.appendChild(d.createElement("empty")).appendChild(d.createTextNode(""));
         root.appendChild(d.createElement("blank")).appendChild(d.createTextNode(" \t "));
         Node words = root.appendChild(d.createElement("words"));
         words.setAttribute("xml:lang", "de");
         words.setAttribute("a", "\"'<>&\t\n\r x");
         for (const char* entity : {"apos", "amp"}) words.appendChild(d.createEntityReference(entity));
         words.appendChild(d.createTextNode("Caf\xC3\xA9 ><]]>\r\n"));
         for (const char* entity : {"quot", "lt", "gt"}) words.appendChild(d.createEntityReference(entity));
         words.appendChild(d.createTextNode("end"));
         root.appendChild(d.createElement("only")).appendChild(d.createEntityReference("quot"));
         Node mixed = root.appendChild(d.createElement("mixed"));
         mixed.appendChild(d.createTextNode("a"));
         mixed.appendChild(d.createElement("b"));
         mixed.appendChild(d.createTextNode(" "));
         mixed.appendChild(d.createElement("c"));
         return d;
       }},
      {"comments between tags, beside text and holding tags and line ends",
       [] {
         Document d = parsed("<score><!-- read --><part/></score>");
         Node root = d.documentElement();
         root.insertBefore(d.createComment("first"), root.firstChild());
         Node measure = root.appendChild(d.createElement("measure"));
         measure.appendChild(d.createComment(" a><b <x/> \r\n c\rd - e "));
         measure.appendChild(d.createTextNode(" "));
         measure.appendChild(d.createComment(""));
         measure.appendChild(d.createTextNode("words"));
         measure.appendChild(d.createComment("-x"));
         root.appendChild(d.createComment("last"));
         return d;
       }},
      {"long enough to be written in many pieces, a carriage return among them",
       [] {
         Document d = fresh();
         Node root = d.appendChild(d.createElement("score"));
         for (int i = 0; i < 3000; ++i) {
           Node m = root.appendChild(d.createElement("measure"));
           m.setAttribute("number", std::to_string(i));
           if (i % 7 == 0) m.appendChild(d.createElement("note")).appendChild(d.createTextNode("x"));
           if (i == 1500) m.appendChild(d.createComment("a\r\nb\r"));
         }
         return d;
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    Document d = make();
    const std::string before = d.xml();
    const std::optional<std::string> text = d.xmlBrokenAtTags();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, reloadedBrokenAtTags(d));
    EXPECT_NE(*text, before);
    EXPECT_EQ(d.xml(), before);  // the tree is as it was
  }
}

TEST(DomSave, TextBrokenAtTagsLeavesWhatAReloadMightChangeToTheLongWay) {
  const std::vector<std::pair<const char*, std::function<void(Document&, Node&)>>> cases = {
      {"comment holding --", [](Document& d, Node& r) { r.appendChild(d.createComment("x -- y")); }},
      {"comment ending with -", [](Document& d, Node& r) { r.appendChild(d.createComment("x-")); }},
      {"comment at the top", [](Document& d, Node&) { d.appendChild(d.createComment("x")); }},
      {"instruction", [](Document& d, Node& r) { r.appendChild(d.createProcessingInstruction("p", "x")); }},
      {"other entity", [](Document& d, Node& r) { r.appendChild(d.createEntityReference("nbsp")); }},
      {"xmlns attribute", [](Document&, Node& r) { r.setAttribute("xmlns", "urn:x"); }},
      {"prefixed attribute", [](Document&, Node& r) { r.setAttribute("x:y", "1"); }},
      {"prefixed element", [](Document& d, Node& r) { r.appendChild(d.createElement("x:y")); }},
      {"instruction at the top", [](Document& d, Node&) { d.appendChild(d.createProcessingInstruction("p", "x")); }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    Document d = parsed("<a><b/></a>");
    Node root = d.documentElement();
    edit(d, root);
    EXPECT_FALSE(d.xmlBrokenAtTags().has_value());
  }
  for (const char* text : {"<a><![CDATA[x]]></a>", "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parsed(text).xmlBrokenAtTags().has_value());
  }
  EXPECT_FALSE(fresh().xmlBrokenAtTags().has_value());  // no element
}

// ------------------------------------------------------ running out of memory

// libxml2's allocations refused from the n-th on, for the life of the object.
// libxml2 2.9 reads through a null pointer when the two blocks a search
// starts with (its evaluation context and value stack) are refused: a fault
// of the library that no caller can mend; a real allocator hands them the
// blocks the previous search freed. `sparing` lets such blocks through.
class RefusedAfter {
 public:
  explicit RefusedAfter(long n, bool sparing = false) {
    xmlMemGet(&free_, &malloc_, &realloc_, &strdup_);
    left() = n;
    spare() = sparing;
    xmlMemSetup(free_, &Malloc, &Realloc, &Strdup);
  }
  ~RefusedAfter() { xmlMemSetup(free_, malloc_, realloc_, strdup_); }
  RefusedAfter(const RefusedAfter&) = delete;
  RefusedAfter& operator=(const RefusedAfter&) = delete;
  // Whether a request was refused.
  static bool refused() { return left() < 0; }

 private:
  static long& left() {
    static long n = 0;
    return n;
  }
  static bool& spare() {
    static bool on = false;
    return on;
  }
  static bool give(std::size_t size) {
    if (spare() && (size == sizeof(xmlXPathParserContext) || size == 10 * sizeof(xmlXPathObjectPtr))) return true;
    return --left() >= 0;
  }
  static void* Malloc(std::size_t size) { return give(size) ? std::malloc(size) : nullptr; }
  static void* Realloc(void* p, std::size_t size) { return give(size) ? std::realloc(p, size) : nullptr; }
  static char* Strdup(const char* text) { return give(std::strlen(text) + 1) ? ::strdup(text) : nullptr; }
  xmlFreeFunc free_ = nullptr;
  xmlMallocFunc malloc_ = nullptr;
  xmlReallocFunc realloc_ = nullptr;
  xmlStrdupFunc strdup_ = nullptr;
};

// libxml2 2.9 leaks part of a search it gives up for want of memory (node
// sets it was filling): not ours to mend, and not reported while this
// object lives, under the leak checker.
struct LibraryLeaksUnreported {
#ifdef KESTRIN_LEAK_CHECKER
  LibraryLeaksUnreported() { __lsan_disable(); }
  ~LibraryLeaksUnreported() { __lsan_enable(); }
#endif
};

// A load or a search that runs out of memory part way raises std::bad_alloc
// (the user reads "Out of memory"): never part of the tree as if it were all
// of it, a wrong answer, or an error that is none of the text's, whichever
// request is refused.
TEST_F(TempDir, RunningOutOfMemoryRaisesAndNeverAnswersWrong) {
  std::string text = "<!DOCTYPE score [<!ELEMENT score (part+)><!ELEMENT part (note+)><!ELEMENT note (#PCDATA)>"
                     "<!ATTLIST part id ID #REQUIRED>]>\n<score>\n";
  for (int p = 1; p <= 3; ++p) {
    text += "<part id=\"P" + std::to_string(p) + "\">";
    for (int n = 0; n < 20; ++n) text += "<note>c</note>\n";
    text += "</part>\n";
  }
  text += "</score>\n";
  const std::string file = write("score.xml", text);
  struct Use {
    const char* name;
    bool search;
    std::function<bool(Document&, long)> under;  // with requests refused
  };
  const Use uses[] = {
      {"load", false, [&](Document& d, long) { return d.load(file); }},
      {"load text", false, [&](Document& d, long) { return d.loadXML(text); }},
      // An expression of its own each time, compiled with requests refused.
      {"search", true, [](Document& d, long n) {
         return d.selectNodes("score/part/note[" + std::to_string(n) + " >= 0]").length() == 60;
       }},
  };
  (void)parsed(text).selectNodes("//note");  // what every search shares is made
  for (const Use& use : uses) {
    SCOPED_TRACE(use.name);
    bool whole = false, raised = false;
    for (long n = 0; !whole; ++n) {
      ASSERT_LT(n, 100000);
      Document d = fresh();
      d.validateOnParse = true;
      if (use.search) {
        ASSERT_TRUE(d.loadXML(text));
      }
      bool answer = false;
      {
        std::optional<LibraryLeaksUnreported> leaks;
        if (use.search) leaks.emplace();
        RefusedAfter limit(n, use.search);
        try {
          answer = use.under(d, n);
        } catch (const std::bad_alloc&) {
          raised = true;
          continue;
        }
        whole = !RefusedAfter::refused();
      }
      // A request refused without a raise is one libxml2 did without.
      ASSERT_TRUE(answer) << "requests given: " << n << "; " << d.parseError().reason;
      EXPECT_EQ(d.selectNodes("//note").length(), 60) << "requests given: " << n;
    }
    EXPECT_TRUE(raised);
  }
}

// A faulty line is found in the file read again a piece at a time, its line
// end (CR LF, in one or two bytes a character) wherever the pieces cut it.
TEST_F(TempDir, TheQuotedLineIsFoundInTheFileWhereverItsPiecesEnd) {
  for (const bool wide : {false, true}) {
    for (std::size_t padding = 0; padding < 12; ++padding) {
      SCOPED_TRACE((wide ? "UTF-16, padding " : "UTF-8, padding ") + std::to_string(padding));
      std::string text = "<a" + std::string(padding, ' ') + ">\r\n";
      for (int i = 0; i < 2000; ++i) text += "<b>note</b>\r\n";
      text += "<b>fault</c>\r\n</a>\r\n";
      std::string bytes = text;
      if (wide) {
        bytes = "\xFF\xFE";
        for (const char c : text) bytes += std::string{c, '\0'};
      }
      Document d = fresh();
      ASSERT_FALSE(d.load(write("long.xml", bytes)));
      EXPECT_EQ(d.parseError().line, 2002);
      EXPECT_EQ(d.parseError().srcText, "<b>fault</c>");
    }
  }
}

TEST_F(TempDir, SaveIntoMissingFolderRaisesAndWritesNothing) {
  Document d = parsed("<x/>");
  EXPECT_THROW(d.save(path("no/such/folder/out.xml")), rt::Error);
  EXPECT_FALSE(std::filesystem::exists(path("no")));
}

}  // namespace
