// The staff-style vocabulary: the styles made for measure repeats, slashes
// and transposition changes, and their classification.
#include "model/staff_styles.hpp"

#include <string>
#include <vector>

#include "vocabulary_fixture.hpp"

namespace trelmont::test {
namespace {

// Builds staff styles in both directions, from MusicXML elements to saved styles and from hand-set
// style records back to names, and checks that the two agree. In the round trip, FromXml yields a
// number, a StaffStyle is loaded by that number, and Create classifies the loaded record again.
// The remaining tests cover records that get no name, elements that make no style, and a catalogue
// given two styles of one name.
class StaffStyles : public VocabularyTest {
 protected:
  // Parses one element per call and returns its root; a parse failure is reported with the XML but
  // does not stop the test.
  dom::Node element(const std::string& xml) {
    dom::Document d = dom::Document::create();
    EXPECT_TRUE(d.loadXML(xml)) << xml;
    keep.push_back(d);
    return d.documentElement();
  }
  // Holds every parsed document for the life of the fixture, so the nodes handed out do not
  // outlast their documents.
  std::vector<dom::Document> keep;
};

// Each element's style classifies back to the Name the element gives, in
// both host forms.
TEST_F(StaffStyles, ElementsRoundTripThroughTheirStyles) {
  struct Case {
    std::string xml;
    std::int16_t word;
    std::string name;
    std::int16_t altFlag;
    std::string styleName;
  };
  // Counts 2 and 4 share the two-bar style, while 3 and an empty count fall to the one-bar style.
  // Stems win when a slash asks for both stems and dots, and "YES" in capitals does not count as
  // yes.
  const Case cases[] = {
      {"<measure-repeat type=\"start\">2</measure-repeat>", 0, "measure-style-measure-repeat-2", 0x6004,
       "Quavrel Two Bar Repeat"},
      {"<measure-repeat type=\"start\">4</measure-repeat>", 0, "measure-style-measure-repeat-2", 0x6004,
       "Quavrel Two Bar Repeat"},
      {"<measure-repeat type=\"start\">3</measure-repeat>", 0, "measure-style-measure-repeat-1", 0x6003,
       "Quavrel One Bar Repeat"},
      {"<measure-repeat type=\"start\"/>", 0, "measure-style-measure-repeat-1", 0x6003, "Quavrel One Bar Repeat"},
      {"<slash type=\"start\" use-stems=\"yes\" use-dots=\"yes\"/>", 0, "measure-style-slash-stems", 0x2102,
       "Quavrel Slash"},
      {"<slash type=\"start\" use-stems=\"YES\"/>", 0, "measure-style-slash-nodots", 0x2101, "Quavrel Slash"},
      {"<beat-repeat type=\"start\" use-dots=\"yes\"/>", 0, "measure-style-slash-dots", 0x3001,
       "Quavrel Dotted Slash"},
      {"<transpose><diatonic>1</diatonic><chromatic>2</chromatic></transpose>", 66, "transpose-66", 0x6700,
       "Quavrel Transpose 1, 2"},
      {"<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose>", 4094, "transpose-4094", 0x6700,
       "Quavrel Transpose -1, -2"},
  };
  for (const std::int32_t version : {2002, 2003, 2004}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(version) + " " + c.xml);
      const dom::Node e = element(c.xml);
      EXPECT_EQ(StaffStyleName(e, c.word), c.name);
      XmlStaffStyle made;
      made.FinaleVersion(version);
      made.FromXml(e, c.word);
      EXPECT_EQ(made.Name(), c.name);
      // Stops here on 0, since the load below needs the number of a real style.
      ASSERT_NE(made.Number(), 0);

      StaffStyle style;
      style.FinaleVersion(version);
      style.Load(made.Number(), 0);
      EXPECT_EQ(style.AltFlag(), c.altFlag);
      EXPECT_EQ(style.StyleName(), c.styleName);
      XmlStaffStyle back;
      back.Create(style);
      EXPECT_EQ(back.Name(), c.name);
      // An equal number shows that classification points at the very record that was loaded, not
      // merely at one with the same name.
      EXPECT_EQ(back.Number(), made.Number());
    }
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(StaffStyles, StylesOfOtherMasksStayUnnamed) {
  struct Case {
    std::int16_t mask1, mask2, mask3, altFlag, transposition;
    std::string name;
  };
  // With Mask2 at 0x1000, bit 0x1000 of the flag picks dots: 0x3101 has it and 0x2001 does not,
  // while bit 0x0100 changes nothing. A further mask beside the expected one leaves the style
  // unnamed. The transposition keeps its sign after the hyphen, so -3 gives "transpose--3".
  const Case cases[] = {
      {0, 0x1000, 0, 0x3101, 0, "measure-style-slash-dots"},
      {0, 0x1000, 0, 0x2001, 0, "measure-style-slash-nodots"},
      {0, 0x1000, 0, 0x0005, 0, ""},
      {0, 0x1000, 1, 0x0001, 0, ""},
      {0x0100, 0, 0, 0, -3, "transpose--3"},
      {0x0100, 0x1000, 0, 0, 5, ""},
      {0, 0, 0, 1, 0, ""},
  };
  for (const Case& c : cases) {
    StaffStyle style;
    style.FinaleVersion(2003);
    style.Create(-1, 0);
    style.Mask1(c.mask1);
    style.Mask2(c.mask2);
    style.Mask3(c.mask3);
    style.AltFlag(c.altFlag);
    style.Transposition(c.transposition);
    XmlStaffStyle s;
    s.Create(style);
    EXPECT_EQ(s.Name(), c.name) << c.altFlag;
    // A style without a name reports number 0 instead of its own Cmper.
    EXPECT_EQ(s.Number(), c.name.empty() ? 0 : style.Cmper());
  }
}

TEST_F(StaffStyles, ElementsWithoutAStyle) {
  const auto styles = [&] { return doc.records(*host::findKind("StaffStyle")).size(); };
  // Taken first because the check is that the count stays the same, whatever the document already
  // holds.
  const auto before = styles();
  XmlStaffStyle s;
  s.FinaleVersion(2003);
  // Preset values tell an untouched object from one that was cleared.
  s.Number(7);
  s.Name("kept");
  s.FromXml(element("<directive>x</directive>"), 0);
  EXPECT_EQ(s.Number(), 7);
  EXPECT_EQ(s.Name(), "kept");

  // A repeat count beyond 16 bits fails before any style is made.
  ExpectOwn(Raised([&] { s.FromXml(element("<measure-repeat>70000</measure-repeat>"), 0); }), 0x80040750);
  EXPECT_EQ(styles(), before);
  EXPECT_EQ(s.Name(), "kept");
}

// Two alike styles in a user's document: the first one catalogued stands for
// the Name, so the import reuses it instead of ending.
TEST_F(StaffStyles, TheCatalogueKeepsTheFirstStyleOfOneName) {
  XmlStaffStyles catalogue;
  // Style 9 arrives second under the same name, so it must neither replace style 4 nor raise the
  // count.
  for (std::int16_t number : {4, 9}) {
    auto style = std::make_shared<XmlStaffStyle>();
    style->Name("slash");
    style->Number(number);
    catalogue.Add(style);
  }
  EXPECT_EQ(catalogue.Count(), 1);
  EXPECT_EQ(catalogue.Item("slash")->Number(), 4);
}

}  // namespace
}  // namespace trelmont::test
