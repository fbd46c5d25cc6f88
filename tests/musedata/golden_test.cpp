// Our hand-made MuseData part files: each loads to its golden score document
// and saves back to its golden MuseData text; a round trip keeps the music.
#include <sstream>

#include "helpers.hpp"

namespace vannoway::test {
namespace {

// What a round trip must keep: per measure its number and, per note, pitch or
// rest, duration, ties, beams and lyrics.
std::string music(const dom::Document& doc) {
  std::ostringstream s;
  for (const dom::Node& part : doc.documentElement().selectNodes("part")) {
    s << "part\n";
    for (const dom::Node& m : part.selectNodes("measure")) {
      s << " measure " << m.getAttribute("number").value_or("?") << "\n";
      for (const dom::Node& n : m.selectNodes("note|backup|forward")) {
        s << "  " << n.nodeName();
        for (const dom::Node& x : n.selectNodes("chord|pitch/*|rest|duration|tie/@type|beam|type|voice|staff"))
          s << " " << x.nodeName() << "=" << x.text();
        for (const dom::Node& l : n.selectNodes("lyric"))
          s << " lyric(" << l.selectNodes("syllabic").length() << ":" << l.text() << ")";
        s << "\n";
      }
    }
  }
  return s.str();
}

class Golden : public ConverterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Golden, LoadsAndSavesToItsGoldenFiles) {
  const std::string name = GetParam();
  MuseData m;
  ASSERT_TRUE(m.Load(kFixtures + name + ".md"));
  const dom::Document doc = *m.XML();
  expectGoldenDocument(name + ".xml", doc);
  expectGolden(name + ".out.md", save(doc));
}

TEST_P(Golden, RoundTripKeepsTheMusic) {
  const std::string name = GetParam();
  MuseData first;
  ASSERT_TRUE(first.Load(kFixtures + name + ".md"));
  const std::string written = save(*first.XML());
  MuseData second;
  ASSERT_TRUE(readBack(second, written, "the part written"));
  EXPECT_EQ(music(*second.XML()), music(*first.XML()));
  // Written again, the text no longer changes.
  EXPECT_EQ(save(*second.XML()), written);
}

// The last three carry numbers that are none (a key with the key in
// parentheses after it, a wedge's size of a letter, a position code without
// its digits): each number is written as one or left out.
INSTANTIATE_TEST_SUITE_P(Fixtures, Golden,
                         ::testing::Values("song", "piano", "key_in_parentheses", "wedge_size_letter",
                                           "wedge_position_without_number", "chorale1", "chorale2", "sonata"));

}  // namespace
}  // namespace vannoway::test
