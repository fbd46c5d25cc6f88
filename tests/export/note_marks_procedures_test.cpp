// The builders of note marks over elements made in the test: beams, time
// modifications, lyrics, staff tunings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.hpp"
#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/xml_part.hpp"
#include "records/frames.hpp"
#include "records/lyrics.hpp"
#include "records/tuplets.hpp"

namespace trelmont::test {
namespace {

class NoteMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { log.push_back(line); });
    run.ScoreDocument = dom::Document::create();
    run.VerseWordOpen.assign(1, false);
    run.ChorusWordOpen.assign(1, false);
    run.SectionWordOpen.assign(1, false);
  }
  void TearDown() override { ResetErrorsForTesting(); }

  // An element of the run's score document (each load replaces the tree;
  // the nodes of earlier ones stay alive).
  dom::Node Element(const std::string& xml) {
    EXPECT_TRUE(run.Score().loadXML(xml));
    return run.Score().documentElement();
  }
  static std::string Children(const dom::Node& e) {
    std::string out;
    for (dom::Node n = e.firstChild(); n; n = n.nextSibling()) out += n.xml();
    return out;
  }

  exporting::Run run{exporting::Settings{}};
  XmlPart part;
  std::vector<std::string> log;
};

// prev, cur, next -> the beams of a note; each level's type follows its
// links left and right, hooks point to the side with more levels.
TEST_F(NoteMarks, BeamTypesFromTheLinks) {
  struct Case {
    std::int16_t prev, cur, next;
    const char* beams;
  };
  const Case cases[] = {
      {0, 1, 1, "<beam number=\"1\">begin</beam>"},
      {1, 2, 0, "<beam number=\"1\">end</beam><beam number=\"2\">backward hook</beam>"},
      {0, 2, 1, "<beam number=\"1\">begin</beam><beam number=\"2\">forward hook</beam>"},
      {2, 2, 2, "<beam number=\"1\">continue</beam><beam number=\"2\">continue</beam>"},
      {1, 3, 2,
       "<beam number=\"1\">continue</beam><beam number=\"2\">begin</beam><beam number=\"3\">forward hook</beam>"},
      {0, 1, 0, ""},
      {1, 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.prev) + " " + std::to_string(c.cur) + " " + std::to_string(c.next));
    dom::Node note = Element("<note><type>eighth</type><stem>up</stem><notations/><lyric/></note>");
    exporting::AddBeams(run, note, c.prev, c.cur, c.next);
    EXPECT_EQ(Children(note), std::string("<type>eighth</type><stem>up</stem>") + c.beams + "<notations/><lyric/>");
  }
}

// A rest, a note that has beams, an element that is no note: unchanged,
// also by the grace slash; a lone grace note gets the slash.
TEST_F(NoteMarks, BeamsLeaveOtherElementsAlone) {
  run.GraceAlwaysSlash = true;
  for (const char* xml : {"<note><grace/><rest/></note>", "<note><grace/><beam number=\"1\">end</beam></note>",
                          "<forward><duration>4</duration></forward>"}) {
    dom::Node e = Element(xml);
    exporting::AddBeams(run, e, 1, 1, 1);
    exporting::AddBeams(run, e, 0, 1, 0);
    EXPECT_EQ(e.xml(), xml);
  }
  dom::Node grace = Element("<note><grace slash=\"no\"/><type>eighth</type></note>");
  exporting::AddBeams(run, grace, 0, 1, 0);
  EXPECT_EQ(Children(grace), "<grace slash=\"yes\"/><type>eighth</type>");
  run.GraceAlwaysSlash = false;
  dom::Node plain = Element("<note><grace/><type>eighth</type></note>");
  exporting::AddBeams(run, plain, 1, 0, 1);
  EXPECT_EQ(Children(plain), "<grace/><type>eighth</type>");
}

// T, S, R, D and the entry's value -> actual, normal and the normal type.
TEST_F(NoteMarks, TimeModificationCases) {
  struct Case {
    std::int16_t t, s, r, d, dura;
    const char* expected;
  };
  const Case cases[] = {
      {3, 512, 2, 512, 512, "<actual-notes>3</actual-notes><normal-notes>2</normal-notes>"},
      {3, 512, 1, 2048, 512, "<actual-notes>3</actual-notes><normal-notes>4</normal-notes>"},
      {4, 512, 1, 1536, 512, "<actual-notes>4</actual-notes><normal-notes>3</normal-notes>"},
      {4, 512, 1, 768, 512,
       "<actual-notes>8</actual-notes><normal-notes>3</normal-notes><normal-type>16th</normal-type>"},
      // S a multiple of D: the normal value is D.
      {3, 1024, 2, 512, 1024,
       "<actual-notes>6</actual-notes><normal-notes>2</normal-notes><normal-type>eighth</normal-type>"},
      // 2S a multiple of D: doubled, the normal value D / 2 with its dot.
      {2, 1536, 3, 1024, 1536,
       "<actual-notes>6</actual-notes><normal-notes>6</normal-notes><normal-type>eighth</normal-type>"},
      // A normal value outside the table: an empty type.
      {5, 1024, 4, 700, 1024,
       "<actual-notes>5</actual-notes><normal-notes>4</normal-notes><normal-type/>"},
      // The entry's own value equals the normal value: no type.
      {3, 512, 2, 512, 256, "<actual-notes>3</actual-notes><normal-notes>2</normal-notes><normal-type>eighth</normal-type>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + ":" + std::to_string(c.s) + " " + std::to_string(c.r) + ":" +
                 std::to_string(c.d));
    Tuplet tuplet;
    tuplet.Tupnum(c.t);
    tuplet.Tupsymdur(c.s);
    tuplet.Refnum(c.r);
    tuplet.Refdur(c.d);
    Entry entry;
    entry.Dura(c.dura);
    EXPECT_EQ(Children(exporting::CreateTimeModification(run, tuplet, entry)), c.expected);
  }
}

TEST_F(NoteMarks, ParseDurationTable) {
  std::string type = "x";
  std::int16_t dots = 9;
  EXPECT_TRUE(exporting::ParseDuration(1536, type, dots));
  EXPECT_EQ(type + std::to_string(dots), "quarter1");
  EXPECT_TRUE(exporting::ParseDuration(31, type, dots));
  EXPECT_EQ(type + std::to_string(dots), "256th4");
  EXPECT_FALSE(exporting::ParseDuration(1000, type, dots));
  EXPECT_EQ(type + std::to_string(dots), "256th4");
}

// A syllable record of the test's own.
class Syllable : public LyricSyllable {
 public:
  Syllable(std::string kind, std::int16_t number, std::string text, bool hyphen, std::int16_t wext = 0,
           std::int16_t efx = 0)
      : kind_(std::move(kind)), number_(number), text_(std::move(text)), hyphen_(hyphen), wext_(wext), efx_(efx) {}
  std::string_view ClassName() const override { return kind_; }
  std::int32_t Entnum() const override { return 7; }
  std::int16_t Inci() const override { return 0; }
  std::int16_t RawTextNum() const override { return number_; }
  void RawTextNum(std::int16_t) override {}
  std::int16_t Syll() const override { return 1; }
  void Syll(std::int16_t) override {}
  std::int16_t Posadd() const override { return 0; }
  void Posadd(std::int16_t) override {}
  std::int16_t Lineadd() const override { return 0; }
  void Lineadd(std::int16_t) override {}
  std::int16_t Wext() const override { return wext_; }
  void Wext(std::int16_t) override {}
  std::string Text() const override { return text_; }
  std::int16_t Font() const override { return 0; }
  std::int16_t Size() const override { return 12; }
  std::int16_t Efx() const override { return efx_; }
  std::int16_t IsHyphen() const override { return hyphen_ ? 1 : 0; }
  void Create(std::int32_t, std::int16_t) override {}
  void Load(std::int32_t, std::int16_t) override {}
  void Save() override {}
  void GetNext(std::int32_t, std::int16_t) override {}

 private:
  std::string kind_;
  std::int16_t number_;
  std::string text_;
  bool hyphen_;
  std::int16_t wext_, efx_;
};

// Syllables in order -> their syllabic values; each line (kind and number)
// keeps its own state.
TEST_F(NoteMarks, SyllabicFollowsEachLine) {
  run.OnlyLyricType = "";
  const std::vector<std::pair<Syllable, const char*>> steps = {
      {{"VerseLyric", 1, "Hal", true}, "begin"},
      {{"VerseLyric", 2, "one", false}, "single"},
      {{"ChorusLyric", 1, "la", false}, "single"},
      {{"VerseLyric", 1, "le", true}, "middle"},
      {{"VerseLyric", 1, "lu", true}, "middle"},
      {{"VerseLyric", 1, "jah", false}, "end"},
      {{"VerseLyric", 1, "Amen", false}, "single"},
      {{"SectionLyric", 3, "hey", true}, "begin"},
  };
  for (const auto& [record, expected] : steps) {
    SCOPED_TRACE(record.Text());
    dom::Node lyric = exporting::CreateLyric(run, record, part);
    ASSERT_TRUE(lyric);
    EXPECT_EQ(lyric.selectSingleNode("syllabic").text(), expected);
  }
  EXPECT_EQ(run.SectionWordOpen.size(), 3U);
}

TEST_F(NoteMarks, LyricElementsAndNames) {
  run.OnlyLyricType = "verse";
  const std::string nbsp = "\xC2\xA0";
  struct Case {
    Syllable record;
    std::string xml;
  };
  const Case cases[] = {
      {{"VerseLyric", 1, "  a&b ", false, 0, 3},
       "<lyric number=\"1\"><syllabic>single</syllabic><text font-weight=\"bold\" font-style=\"italic\">a&amp;b</text></lyric>"},
      {{"VerseLyric", 1, "to" + nbsp + "you", true, 5},
       // The elision is the no-break space it stands for, drawn as a space.
       "<lyric number=\"1\"><syllabic>single</syllabic><text>to</text><elision>" + nbsp +
           "</elision><syllabic>begin</syllabic><text>you</text><extend/></lyric>"},
      // A lone no-break space: no syllable, the line stays open.
      {{"VerseLyric", 1, nbsp, false, 5}, "<lyric number=\"1\"><extend/></lyric>"},
      {{"VerseLyric", 1, "ends", false}, "<lyric number=\"1\"><syllabic>end</syllabic><text>ends</text></lyric>"},
      {{"ChorusLyric", 2, "x", false}, "<lyric number=\"2\" name=\"chorus\"><syllabic>single</syllabic><text>x</text></lyric>"},
      // A hyphen inside a syllable, which the host holds as a soft hyphen.
      {{"VerseLyric", 1, "so\xC2\xAD" "called", false},
       "<lyric number=\"1\"><syllabic>single</syllabic><text>so-called</text></lyric>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record.Text());
    EXPECT_EQ(exporting::CreateLyric(run, c.record, part).xml(), c.xml);
  }
}

// A lyric number below 1 is left out with a log line; a record of another
// class is refused.
TEST_F(NoteMarks, LyricNumberBelowOneIsSkipped) {
  part.Number(2);
  part.Measure(5);
  EXPECT_FALSE(exporting::CreateLyric(run, Syllable("VerseLyric", 0, "x", false), part));
  EXPECT_FALSE(exporting::CreateLyric(run, Syllable("ChorusLyric", -3, "x", false), part));
  ASSERT_EQ(log.size(), 2U);
  EXPECT_NE(log[0].find("Skipped lyric in part 2, measure 5: the verse syllable of entry"), std::string::npos)
      << log[0];
  EXPECT_NE(log[0].find("lyric number 0"), std::string::npos) << log[0];
  try {
    exporting::CreateLyric(run, Syllable("Baseline", 1, "x", false), part);
    FAIL() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.number()), 0x800403F3U);
    EXPECT_EQ(e.description(), "CreateLyric passed a Baseline, not a Lyric");
  }
}

TEST_F(NoteMarks, StaffTuningSpellsSharps) {
  struct Case {
    std::int16_t note;
    const char* xml;
  };
  const Case cases[] = {
      {61, "<tuning-step>C</tuning-step><tuning-alter>1</tuning-alter><tuning-octave>4</tuning-octave>"},
      {0, "<tuning-step>C</tuning-step><tuning-octave>-1</tuning-octave>"},
      {40, "<tuning-step>E</tuning-step><tuning-octave>2</tuning-octave>"},
      {70, "<tuning-step>A</tuning-step><tuning-alter>1</tuning-alter><tuning-octave>4</tuning-octave>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Children(exporting::CreateStaffTuning(run, c.note)), c.xml) << c.note;
}

}  // namespace
}  // namespace trelmont::test
