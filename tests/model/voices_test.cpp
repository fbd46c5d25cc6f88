// The part-wide voice map of an import and the renumbering of exported
// voices.
#include <gtest/gtest.h>

#include <string>

#include "model/xml_part.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"

namespace trelmont::test {
namespace {

class VoicesTest : public ModelTest {
 protected:
  // A part of `staves` staves from note and forward elements.
  XmlPart& part(const std::string& content, int staves = 1) {
    score = OnePart("<measure><attributes><staves>" + std::to_string(staves) + "</staves></attributes>" + content +
                    "</measure>");
    p.ScorePart(score.selectSingleNode("//score-part"));
    p.Staves();
    return p;
  }
  static std::string notes(int count, const std::string& voice, const std::string& staff = "") {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>";
      if (!voice.empty()) text += "<voice>" + voice + "</voice>";
      if (!staff.empty()) text += "<staff>" + staff + "</staff>";
      text += "</note>";
    }
    return text;
  }
  static std::string repeated(int count, const std::string& marks) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration>" + marks + "</note>";
    return text;
  }
  // Staff and layer of voices 1..n ("s/l", "-" for a voice not in use).
  std::string map(int n) {
    std::string text;
    for (std::int16_t v = 1; v <= n; ++v) {
      if (!text.empty()) text += " ";
      text += p.VoicesUsed(v) ? std::to_string(p.VoiceStaff(v)) + "/" + std::to_string(p.VoiceLayer(v)) : "-";
      if (!p.VoicesUsed(v)) {
        EXPECT_EQ(p.VoiceLayer(v), -1) << v;
      }
    }
    return text;
  }
  dom::Document score = dom::Document::create();
  // The part reads the document's default fonts when it is made: the
  // module is put in force first.
  bool moduleInForce_ = (host::SetCurrentModule(&module), true);
  XmlPart p;
};

TEST_F(VoicesTest, PartsWithoutVoicesOrWithSomeUnvoicedNotes) {
  part("");
  p.AssignVoices();
  EXPECT_EQ(p.MaxVoices(), 0);
  EXPECT_FALSE(p.VoicesAssigned());

  XmlPart mixed;
  score = OnePart("<measure>" + notes(2, "1") + notes(1, "") + "</measure>");
  mixed.ScorePart(score.selectSingleNode("//score-part"));
  mixed.AssignVoices();
  EXPECT_EQ(mixed.MaxVoices(), 8);
  EXPECT_FALSE(mixed.VoicesAssigned());
}

TEST_F(VoicesTest, EachVoiceTakesTheNextLayerOfItsStaff) {
  struct Case {
    const char* name;
    std::string content;
    int staves;
    bool assigned;
    std::int16_t maxVoices;
    const char* map;
  };
  const Case cases[] = {
      {"two voices", notes(2, "1") + notes(2, "2"), 1, true, 2, "1/0 1/1"},
      {"a fifth voice", notes(1, "1") + notes(1, "2") + notes(1, "3") + notes(1, "4") + notes(1, "5"), 1, false, 5,
       "- - - - -"},
      {"85 percent on one staff", notes(17, "1", "1") + notes(3, "1", "2"), 2, true, 1, "1/0"},
      {"84 percent", notes(16, "1", "1") + notes(3, "1", "2"), 2, false, 1, "-"},
      {"a tie goes to the lower staff, and fails", notes(10, "1", "1") + notes(10, "1", "2"), 2, false, 1, "-"},
      {"a voice number left out", notes(1, "1") + notes(1, "3"), 1, true, 3, "1/0 - 1/1"},
      // Counted twice, voice 1 would stand at 17 of 23 on staff 1.
      {"a voice and a staff named twice count once",
       notes(17, "1", "1") + repeated(3, "<voice>1</voice><voice>1</voice><staff>2</staff><staff>2</staff>"), 2, true,
       1, "1/0"},
      {"voices by staff", notes(2, "1", "1") + notes(2, "5", "2") + notes(2, "2", "1") + notes(2, "6", "2"), 2, true, 6,
       "1/0 1/1 - - 2/0 2/1"},
  };
  for (const Case& c : cases) {
    XmlPart fresh;
    score = OnePart("<measure><attributes><staves>" + std::to_string(c.staves) + "</staves></attributes>" + c.content +
                    "</measure>");
    fresh.ScorePart(score.selectSingleNode("//score-part"));
    fresh.AssignVoices();
    EXPECT_EQ(fresh.VoicesAssigned(), c.assigned) << c.name;
    EXPECT_EQ(fresh.MaxVoices(), c.maxVoices) << c.name;
    std::string text;
    for (std::int16_t v = 1; v <= c.maxVoices; ++v) {
      if (!text.empty()) text += " ";
      text += fresh.VoicesUsed(v) ? std::to_string(fresh.VoiceStaff(v)) + "/" + std::to_string(fresh.VoiceLayer(v))
                                  : "-";
    }
    EXPECT_EQ(text, c.map) << c.name;
  }
}

// A voice's own staff, kept whether or not the map holds: where its rests
// and forwards are (a crossing figure carries notes only), else where most
// of its notes are, the first of equals. Nothing moves by it (each measure
// places a voice where its rests of the measure are, and notes keep their
// staves), so the log says nothing.
TEST_F(VoicesTest, EachVoiceHasAStaffOfItsOwn) {
  const std::string rest = "<note><rest/><duration>1</duration><voice>1</voice><staff>1</staff></note>";
  struct Case {
    const char* name;
    std::string content;
    int staves;
    bool assigned;
    const char* homes;  // voices 1 and 5
  };
  const Case cases[] = {
      {"crossing now and then", notes(9, "1", "1") + notes(1, "1", "2") + notes(4, "5", "2"), 2, true, "1 2"},
      {"crossing more than it stays, with a rest at home",
       rest + notes(5, "1", "1") + notes(8, "1", "2") + notes(4, "5", "2"), 2, false, "1 2"},
      {"a forward at home, nearly every note across",
       notes(19, "5", "1") + "<forward><duration>1</duration><voice>5</voice><staff>2</staff></forward>" +
           notes(4, "1", "1"),
       2, false, "1 2"},
      {"without rests, where most notes are", notes(3, "1", "1") + notes(5, "1", "2") + notes(4, "5", "2"), 2, false,
       "2 2"},
      {"without rests, half and half", notes(4, "1", "1") + notes(4, "1", "2") + notes(4, "5", "2"), 2, false, "1 2"},
      {"no staff named on two staves", notes(2, "1") + notes(2, "5"), 2, false, "0 0"},
      {"one staff", notes(2, "1") + notes(2, "5"), 1, true, "1 1"},
  };
  for (const Case& c : cases) {
    log.clear();
    XmlPart fresh;
    fresh.Number(3);
    score = OnePart("<measure><attributes><staves>" + std::to_string(c.staves) + "</staves></attributes>" + c.content +
                    "</measure>");
    fresh.ScorePart(score.selectSingleNode("//score-part"));
    fresh.AssignVoices();
    EXPECT_EQ(fresh.VoicesAssigned(), c.assigned) << c.name;
    EXPECT_EQ(std::to_string(fresh.VoiceHomeStaff(1)) + " " + std::to_string(fresh.VoiceHomeStaff(5)), c.homes)
        << c.name;
    EXPECT_TRUE(log.empty()) << c.name << ": " << (log.empty() ? "" : log[0]);
  }
}

// Forwards count in the total as in each voice's count: a voice of forwards
// before the last voices does not end the map early.
TEST_F(VoicesTest, ForwardsDoNotLeaveLaterVoicesUnmapped) {
  part(notes(1, "1") + "<forward><duration>3</duration><voice>1</voice></forward>" +
       "<forward><duration>2</duration><voice>1</voice></forward>" + notes(2, "2"));
  p.AssignVoices();
  EXPECT_TRUE(p.VoicesAssigned());
  EXPECT_EQ(p.MaxVoices(), 2);
  EXPECT_EQ(map(2), "1/0 1/1");
}

TEST_F(VoicesTest, DetectedFailures) {
  XmlPart none;
  ExpectOwn(Raised([&] { none.AssignVoices(); }), 0x80040503);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("No XML part to use to assign voices"), std::string::npos);
}

TEST_F(VoicesTest, OptimizeRenumbersUsedVoicesInOrder) {
  part(notes(1, "1", "1") + notes(1, "4", "1") + notes(1, "9", "2") + notes(1, "4", "1") +
           "<forward><duration>1</duration><voice>9</voice></forward>",
       2);
  p.VoicesUsed(1, true);
  p.VoicesUsed(4, true);
  p.VoicesUsed(9, true);
  p.Voices(3);
  p.OptimizeVoices();
  std::string voices;
  for (dom::Node v : score.selectNodes("//voice")) voices += v.text() + " ";
  EXPECT_EQ(voices, "1 2 3 2 3 ");

  // Nothing used: nothing changes.
  XmlPart idle;
  idle.ScorePart(score.selectSingleNode("//score-part"));
  idle.OptimizeVoices();
  voices.clear();
  for (dom::Node v : score.selectNodes("//voice")) voices += v.text() + " ";
  EXPECT_EQ(voices, "1 2 3 2 3 ");
}

}  // namespace
}  // namespace trelmont::test
