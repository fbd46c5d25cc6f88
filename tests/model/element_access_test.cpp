// The walks that stand for short XPath selections select what the XPath
// does: the first match in document order, every branch of a path tried,
// names compared with their prefix, wrapped and nested elements found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/dom.hpp"
#include "model/element_access.hpp"

namespace trelmont::test {
namespace {

// The second `notations` holds the matches; an unknown wrapper hides an
// accidental before the note's own; a prefixed `tied` is not `tied`.
constexpr const char* kNote = R"(<note>
  <pitch><step>C</step><octave>4</octave></pitch>
  <notations>
    <tied type="stop" orientation="over"/><x:tied xmlns:x="urn:x" type="start" orientation="under"/>
  </notations>
  <!-- between -->
  <notations>
    <tied type="start"/>
    <tied type="start" orientation="over" placement="below"/>
    <tuplet type="start" bracket="no"/>
  </notations>
  <rest><display-step>E</display-step></rest>
  <wrapper><accidental>flat</accidental></wrapper>
  <accidental>sharp</accidental>
  <lyric number="1"><text>a</text></lyric>
  <type size="cue">eighth</type>
  <lyric number="2"><text>b</text></lyric>
</note>)";

// Holds one parsed note on which every walk is compared with the selection its XPath makes, so the
// expected nodes are never written out by hand.
class ElementAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The selections below are written as XPath, so the language is set before any of them runs.
    doc.setProperty("SelectionLanguage", "XPath");
    // A fatal assertion, so that `note` is not taken from a document that failed to parse.
    ASSERT_TRUE(doc.loadXML(kNote)) << doc.parseError().reason;
    note = doc.documentElement();
  }
  dom::Document doc = dom::Document::create();
  dom::Node note;
};

TEST_F(ElementAccessTest, WalksSelectWhatTheirXPathSelects) {
  // Builds the equivalent of [@type='start'][@name]: the attribute only has to be present,
  // whatever its value. The inner lambda captures the name by value because it outlives this
  // call's parameter.
  auto startWith = [](std::string attribute) {
    return [attribute](const dom::Node& n) {
      return model::attributeIs(n, "type", "start") && n.hasAttribute(attribute);
    };
  };
  auto typed = [](std::string type) {
    return [type](const dom::Node& n) { return model::attributeIs(n, "type", type); };
  };
  struct Case {
    const char* xpath;
    dom::Node walked;
  };
  // For the first row the walk finds no match in the first `notations`, goes on to the second,
  // passes its first `tied` for want of an orientation and stops at the next one. The rows for
  // `continue`, `display-octave` and `beam` match nothing, so there both sides must be empty.
  const Case cases[] = {
      {"notations/tied[@type='start'][@orientation]",
       model::findPath(note, {"notations", "tied"}, startWith("orientation"))},
      {"notations/tied[@type='start'][@placement]",
       model::findPath(note, {"notations", "tied"}, startWith("placement"))},
      {"notations/tied[@type='stop']", model::findPath(note, {"notations", "tied"}, typed("stop"))},
      {"notations/tied[@type='continue']", model::findPath(note, {"notations", "tied"}, typed("continue"))},
      {"notations/tuplet[@type='start']", model::findPath(note, {"notations", "tuplet"}, typed("start"))},
      {"rest/display-step", model::findPath(note, {"rest", "display-step"})},
      {"rest/display-octave", model::findPath(note, {"rest", "display-octave"})},
      {"type[@size='cue']",
       model::findPath(note, {"type"}, [](const dom::Node& n) { return model::attributeIs(n, "size", "cue"); })},
      {".//accidental", model::firstDescendant(note, "accidental")},
      {".//text", model::firstDescendant(note, "text")},
      {".//beam", model::firstDescendant(note, "beam")},
  };
  for (const Case& c : cases) {
    const dom::Node selected = note.selectSingleNode(c.xpath);
    // Either side can be empty, so the message tests each node before asking for its markup.
    EXPECT_TRUE(c.walked == selected) << c.xpath << ": walked to " << (c.walked ? c.walked.xml() : "nothing")
                                      << ", selected " << (selected ? selected.xml() : "nothing");
  }
}

TEST_F(ElementAccessTest, ListWalksSelectWhatTheirXPathSelectsInDocumentOrder) {
  struct Case {
    const char* xpath;
    std::vector<dom::Node> walked;
  };
  // The first row must give nine elements, leaving out the comment and any whitespace between
  // them. In the row for text, tuplet and tied the names are passed in that order, yet the three
  // `tied` come first, then the tuplet, then the two texts: the order of the result is the
  // document's, not that of the name list.
  const Case cases[] = {
      {"*", model::elementChildren(note)},
      {"notations/*",
       [&] {
         // Two walks are joined here to stand for one path: two children from the first
         // `notations` and three from the second. The prefixed `tied` counts, since `*` takes an
         // element of any name.
         std::vector<dom::Node> out;
         for (const dom::Node& n : model::childElements(note, "notations"))
           for (const dom::Node& c : model::elementChildren(n)) out.push_back(c);
         return out;
       }()},
      {"notations/tied", model::elementsAtPath(note, {"notations", "tied"})},
      {"notations/tied[@type='start']",
       model::elementsAtPath(note, {"notations", "tied"},
                             [](const dom::Node& n) { return model::attributeIs(n, "type", "start"); })},
      {"rest/display-octave", model::elementsAtPath(note, {"rest", "display-octave"})},
      {".//accidental | .//text", model::descendantsNamed(note, {"accidental", "text"})},
      {".//text | .//tuplet | .//tied", model::descendantsNamed(note, {"text", "tuplet", "tied"})},
      {".//beam", model::descendantsNamed(note, {"beam"})},
  };
  for (const Case& c : cases) {
    const dom::NodeList selected = note.selectNodes(c.xpath);
    // Fatal, because the loop below uses the walked size to index the selection and needs both
    // lengths to agree.
    ASSERT_EQ(static_cast<long>(c.walked.size()), selected.length()) << c.xpath;
    for (std::size_t i = 0; i < c.walked.size(); ++i)
      EXPECT_TRUE(c.walked[i] == selected.item(static_cast<long>(i))) << c.xpath << " #" << i;
  }
  // An empty node is a valid start for the list walks and gives an empty list, so callers need not
  // test for it first.
  EXPECT_TRUE(model::elementChildren(dom::Node()).empty());
  EXPECT_TRUE(model::descendantsNamed(dom::Node(), {"text"}).empty());
  EXPECT_TRUE(model::elementsAtPath(dom::Node(), {"lyric"}).empty());
}

TEST_F(ElementAccessTest, ChildElementsKeepDocumentOrderAndSurviveEdits) {
  // The result is a vector of nodes, not a live view of the tree, which is what lets the loop
  // below remove elements while it iterates. A walk from sibling to sibling would lose its place
  // once the current node was detached.
  const std::vector<dom::Node> lyrics = model::childElements(note, "lyric");
  const dom::NodeList selected = note.selectNodes("lyric");
  ASSERT_EQ(static_cast<long>(lyrics.size()), selected.length());
  for (std::size_t i = 0; i < lyrics.size(); ++i) EXPECT_TRUE(lyrics[i] == selected.item(static_cast<long>(i)));
  // Removing the elements one by one while going through the list loses none.
  for (const dom::Node& lyric : lyrics) note.removeChild(lyric);
  // The two lyrics have a `type` between them, so this also shows that the list did not end at the
  // first element of another name.
  EXPECT_FALSE(model::hasChild(note, "lyric"));
  EXPECT_TRUE(model::childElements(dom::Node(), "lyric").empty());
  // The single-node walks answer an empty start with an empty node, which tests as false.
  EXPECT_FALSE(model::findPath(dom::Node(), {"lyric"}));
  EXPECT_FALSE(model::firstDescendant(dom::Node(), "lyric"));
}

}  // namespace
}  // namespace trelmont::test
