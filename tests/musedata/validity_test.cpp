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

#include <string>

#include "dom/dom.hpp"
#include "helpers.hpp"
#include "support/score_validity.hpp"

namespace vannoway::test {
namespace {

using testing_support::fullCheckError;
using testing_support::importLoadError;

class ReaderOutputValidates : public ConverterTest {
 protected:
  testing_support::LocalDefinitions definitions_;
};

TEST_F(ReaderOutputValidates, EachFixture) {
  for (const char* name : {"song", "piano", "marks", "song_marks"}) {
    MuseData m;
    ASSERT_TRUE(m.Load(kFixtures + name + ".md")) << name;
    EXPECT_EQ(importLoadError(*m.XML()), "") << name;
    EXPECT_EQ(fullCheckError(*m.XML()), "") << name;
  }
}

TEST_F(ReaderOutputValidates, GroupOfParts) {
  for (const char* group : {"score", "sound"}) {
    MuseData m;
    m.setGroupType(group);
    for (int n : {1, 2, 3}) ASSERT_TRUE(m.Load(kFixtures + "group" + std::to_string(n) + ".md")) << n;
    ASSERT_EQ(m.XML()->documentElement().selectNodes("part").length(), 3) << group;
    EXPECT_EQ(importLoadError(*m.XML()), "") << group;
    EXPECT_EQ(fullCheckError(*m.XML()), "") << group;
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
  EXPECT_EQ(importLoadError(doc), "");
  EXPECT_NE(fullCheckError(doc), "");
  note.removeChild(first);
  EXPECT_NE(importLoadError(doc), "");
  EXPECT_NE(fullCheckError(doc), "");
}

}  // namespace
}  // namespace vannoway::test
