// Percussion maps made on import from a part's unpitched instruments: which
// parts get one, which key each instrument takes, the noteheads and the
// staff's font; and the string tunings of fret instruments.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/finale_com.hpp"
#include "model/xml_part.hpp"
#include "model/xml_percussion.hpp"
#include "model_fixture.hpp"
#include "part_fixture.hpp"
#include "records/instruments.hpp"
#include "records/staff_spec.hpp"

namespace trelmont::test {
namespace {

// An unpitched instrument of the part and the note positions it shows.
struct Instrument {
  std::string id;
  std::string midi = "<midi-channel>10</midi-channel><midi-program>1</midi-program>";
  std::string unpitched = "38";
  std::vector<std::string> shown;  // "C5": a quarter at that position; "-": a note without display-step
  bool described = true;           // has a score-instrument
};

class PercussionTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    doc.adopt(host::newDocument({.measures = 2, .staves = 1}));
  }

  XmlPart& Import(const std::vector<Instrument>& instruments, const std::string& clef = "percussion",
                  const std::string& extraScorePart = "", const std::string& extraNotes = "") {
    std::string scorePart = R"(<score-part id="P1"><part-name>Kit</part-name>)";
    for (const Instrument& i : instruments)
      if (i.described)
        scorePart += R"(<score-instrument id=")" + i.id + R"("><instrument-name>)" + i.id +
                     "</instrument-name></score-instrument>";
    for (const Instrument& i : instruments)
      scorePart += R"(<midi-instrument id=")" + i.id + R"(">)" + i.midi + "<midi-unpitched>" + i.unpitched +
                   "</midi-unpitched></midi-instrument>";
    scorePart += extraScorePart + "</score-part>";
    std::string notes;
    for (const Instrument& i : instruments)
      for (const std::string& at : i.shown) {
        notes += "<note><unpitched>";
        if (at != "-") notes += "<display-step>" + at.substr(0, 1) + "</display-step><display-octave>" + at.substr(1) +
                                "</display-octave>";
        notes += R"(</unpitched><duration>1</duration><instrument id=")" + i.id + R"("/><type>quarter</type></note>)";
      }
    score = Score("<part-list>" + scorePart + R"(</part-list><part id="P1"><measure number="1"><attributes>)" +
                  "<time><beats>4</beats><beat-type>4</beat-type></time>" +
                  (clef.empty() ? std::string() : "<clef><sign>" + clef + "</sign></clef>") +
                  "</attributes>" + notes + extraNotes + "</measure></part>");
    part = std::make_unique<XmlPart>();
    part->FinaleVersion(2004);
    part->ScorePart(score.documentElement().selectSingleNode("part-list/score-part"));
    part->StartSlot(1);
    part->InitializeStaffSpecs();
    return *part;
  }

  std::int16_t Key(const std::string& id) {
    const auto p = part->Percussion(id);
    return p ? p->MidiIndex() : std::int16_t{-1};
  }
  bool HasMap() { return doc.records(*host::findKind("PercussionMapTitle")).size() > 0; }
  std::int16_t Played() {
    DrumStaff drum;
    drum.Load(1, 0);
    std::int16_t n = 0;
    for (int k = 0; k < 128; ++k) n = static_cast<std::int16_t>(n + (drum.PlayMap(k) != 0));
    return n;
  }

  dom::Document score = dom::Document::create();
  std::unique_ptr<XmlPart> part;
};

TEST_F(PercussionTest, WhichPartsGetAMap) {
  const std::string other = "<midi-channel>10</midi-channel><midi-program>2</midi-program>";
  struct C {
    const char* what;
    std::vector<Instrument> instruments;
    bool map;
  };
  const std::vector<C> cases = {
      {"two instruments alike", {{.id = "A", .shown = {"C5"}}, {.id = "B", .shown = {"F4"}}}, true},
      {"programs differ", {{.id = "A", .shown = {"C5"}}, {.id = "B", .midi = other, .shown = {"F4"}}}, false},
      {"no channel", {{.id = "A", .midi = "<midi-program>1</midi-program>", .shown = {"C5"}}}, false},
      {"a MIDI note of 0", {{.id = "A", .shown = {"C5"}}, {.id = "B", .unpitched = "0", .shown = {}}}, false},
      {"a MIDI note of 129", {{.id = "A", .unpitched = "129", .shown = {"C5"}}}, false},
      {"a MIDI note that is no number", {{.id = "A", .unpitched = "x", .shown = {"C5"}}}, false},
      // Instruments that no score-instrument describes get no map at all.
      {"no score-instrument", {{.id = "A", .shown = {"C5"}, .described = false}}, false},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Import(c.instruments);
    EXPECT_EQ(HasMap(), c.map);
    EXPECT_EQ(part->PercussionStaff(), c.map);
    EXPECT_EQ(part->StaffSpecs(1)->DrumStaffCmper() != 0, c.map);
    EXPECT_TRUE(log.empty()) << log.front();
  }
}

TEST_F(PercussionTest, KeysNearTheShownPosition) {
  // C5 is key 72, F4 key 65.
  struct C {
    const char* what;
    std::vector<Instrument> instruments;
    std::vector<std::int16_t> keys;
    std::string pitchedShown = "";  // positions shown by a pitched-playback instrument
  };
  const std::vector<C> cases = {
      {"own keys", {{.id = "A", .shown = {"C5"}}, {.id = "B", .shown = {"F4"}}}, {72, 65}},
      {"the same position: one above", {{.id = "A", .shown = {"C5"}}, {.id = "B", .shown = {"C5"}}}, {72, 73}},
      {"above taken: one below",
       {{.id = "A", .shown = {"C5"}}, {.id = "B", .shown = {"C5"}}, {.id = "C", .shown = {"C5"}}},
       {72, 73, 71}},
      {"a key shown by a pitched instrument is skipped", {{.id = "A", .shown = {"C5"}}}, {73}, "C5"},
      {"no display-step: above the highest key given",
       {{.id = "A", .shown = {"C5"}}, {.id = "B", .shown = {"-"}}},
       {72, 73}},
      {"nothing shown at all: from key 1 up", {{.id = "A", .shown = {"-"}}, {.id = "B", .shown = {"-"}}}, {1, 2}},
      {"no note: no key", {{.id = "A", .shown = {"C5"}}, {.id = "B", .shown = {}}}, {72, 0}},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::string extraScorePart, extraNotes;
    if (!c.pitchedShown.empty()) {
      extraScorePart = R"(<midi-instrument id="Q"><midi-channel>1</midi-channel></midi-instrument>)";
      extraNotes = R"(<note><unpitched><display-step>C</display-step><display-octave>5</display-octave></unpitched>)"
                   R"(<duration>1</duration><instrument id="Q"/></note>)";
    }
    Import(c.instruments, "percussion", extraScorePart, extraNotes);
    ASSERT_TRUE(part->PercussionStaff());
    for (std::size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(Key(c.instruments[i].id), c.keys[i]) << i;
  }
  // The part with no note for B: B is kept inactive, without a definition.
  EXPECT_FALSE(part->Percussion("B")->Active());
  EXPECT_EQ(Played(), 1);
}

// Every instrument holds one key and no key is held twice, even when the
// instruments outnumber the keys near the positions they show.
// The clef of the first measure is optional: without one the staff's
// record still gives the line the shown positions are counted from, so the
// instruments keep their own lines.
TEST_F(PercussionTest, ShownPositionsWithAndWithoutAFirstClef) {
  for (const std::string clef : {"percussion", ""}) {
    SCOPED_TRACE("clef \"" + clef + "\"");
    SetUp();
    Import({{.id = "A", .shown = {"C5"}}, {.id = "B", .unpitched = "36", .shown = {"F4"}}}, clef);
    ASSERT_TRUE(part->PercussionStaff());
    EXPECT_EQ(part->Percussion("A")->StaffStep(), 7);
    EXPECT_EQ(part->Percussion("B")->StaffStep(), 3);
    DrumStaff drum;
    drum.Load(1, 0);
    PercussionNoteDef shown;
    shown.Load(drum.PercMap(), 72);  // C5, the key of A
    EXPECT_EQ(shown.StaffPos(), 7);
  }
}

TEST_F(PercussionTest, KeysAreUniqueAndBounded) {
  std::vector<Instrument> many;
  for (int i = 0; i < 130; ++i) many.push_back({.id = "I" + std::to_string(i), .shown = {"G9"}});  // key 127
  many.push_back({.id = "Z", .shown = {"-"}});
  Import(many);
  ASSERT_TRUE(part->PercussionStaff());
  EXPECT_EQ(Played(), 128);
  EXPECT_EQ(Key("I0"), 127);
  EXPECT_EQ(Key("I1"), 126);
  // Each key names the instrument holding it: 128 keys, 128 instruments.
  std::set<std::string> holders;
  for (const auto& [key, record] : doc.records(*host::findKind("PercussionNoteName")))
    holders.insert(record.texts.front());
  EXPECT_EQ(holders.size(), 128u);
  EXPECT_EQ(part->PercussionMap().Count(), 131);  // all listed, three without a key
}

TEST_F(PercussionTest, FontsNoteheadsAndTheDefaultMap) {
  struct C {
    const char* musicFont;
    const char* percussionFont;
  };
  for (const C& c : {C{"Maestro", "Maestro Percussion"}, C{"Maestro Wide", "Maestro Percussion"},
                     C{"Jazz", "JazzPerc"}, C{"EngraverFontSet", "EngraverFontExtras"}, C{"Petrucci", "Tamburo"}}) {
    SetUp();
    Add(std::string("FontInfo 3 0 Text=\"") + c.musicFont + "\"\n");
    Import({{.id = "A", .shown = {"C5"}}});
    EXPECT_EQ(part->PercussionMap().Count(), 1);
    EXPECT_EQ(FxFontNumToName(part->StaffSpecs(1)->Mfont()), c.percussionFont) << c.musicFont;
  }

  // Clef signs alone mark a percussion part: a map of 128 plain definitions,
  // none played.
  SetUp();
  Import({}, " Percussion ");
  ASSERT_TRUE(part->PercussionStaff());
  EXPECT_EQ(doc.records(*host::findKind("PercussionNoteDef")).size(), 128u);
  EXPECT_EQ(doc.records(*host::findKind("PercussionNoteName")).size(), 0u);
  PercussionNoteDef def;
  def.Load(1, 40);
  EXPECT_EQ(def.MidiNote(), 40);
  EXPECT_EQ(def.ClosedNotehead(), 207);
  EXPECT_EQ(Played(), 0);
  PercussionMapTitle title;
  title.Load(1, 0);
  EXPECT_EQ(title.Text(), "Kit");

  // One pitch among percussion clefs: no map.
  SetUp();
  Import({}, "percussion", "", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>");
  EXPECT_FALSE(part->PercussionStaff());
  // No sign and no pitch: no map either.
  SetUp();
  score = Score(R"(<part-list><score-part id="P1"><part-name>Kit</part-name></score-part></part-list>)"
                R"(<part id="P1"><measure number="1"><note><rest/><duration>1</duration></note></measure></part>)");
  part = std::make_unique<XmlPart>();
  part->FinaleVersion(2004);
  part->ScorePart(score.documentElement().selectSingleNode("part-list/score-part"));
  part->StartSlot(1);
  part->InitializeStaffSpecs();
  EXPECT_FALSE(part->PercussionStaff());
  EXPECT_FALSE(HasMap());
}

TEST_F(PercussionTest, ExportOfAPlayMapWithAKeyWithoutDefinition) {
  Add("StaffSpec 1 0 Flag=8192 DrumStaffCmper=1 DrumStaffTag=17491 StaffID=1\n"
      "DrumStaff 1 0 Tag=17491 PercMap=4 Play=[0,0,96,0,0,0,0,0]\n"  // keys 37 and 38
      "PercussionNoteDef 4 38 MidiNote=38 StaffPos=-2\n"
      "PercussionNoteDef 4 36 MidiNote=36\n");  // not played
  XmlPart p;
  p.FinaleVersion(2004);
  p.Staves(1);
  auto spec = std::make_shared<StaffSpec>();
  spec->Load(1, 0);
  p.StaffSpecs(1, spec);
  p.InitializePercussion("P1");
  ASSERT_EQ(p.PercussionMap().Count(), 128);
  const auto missing = p.Percussion("38");  // played, not defined: counted all the same
  EXPECT_FALSE(missing->Active());
  EXPECT_EQ(missing->InstrumentID(), "P1-M38");
  const auto snare = p.Percussion("39");
  EXPECT_TRUE(snare->Active());
  EXPECT_EQ(snare->InstrumentID(), "P1-X2");
  EXPECT_EQ(snare->InstrumentName(), "Quavrel Note 39");
  EXPECT_EQ(snare->MidiNote(), 39);
  EXPECT_EQ(snare->StaffStep(), -2);
  EXPECT_FALSE(p.Percussion("37")->Active());
  EXPECT_EQ(p.Percussion("99"), p.PercussionMap().Item(99));

  // Rebuilt from scratch; without a drum staff nothing is played.
  Erase("DrumStaff", 1, 0);
  p.InitializePercussion("P1");
  EXPECT_EQ(p.PercussionMap().Count(), 128);
  EXPECT_FALSE(p.Percussion("39")->Active());
  EXPECT_EQ(p.Instruments(), 1 + 128 + 128);
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PercussionTest, TheListsOwnMembers) {
  XmlPercussions list;
  auto a = std::make_shared<XmlPercussion>();
  list.Add(a, "A");
  ExpectOwn(Raised([&] { list.Add(std::make_shared<XmlPercussion>(), "A"); }), 0x800406E9);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("XmlPercussions Add error 457 for percussion index A: ", 0), 0u) << log[0];
  list.Add(std::make_shared<XmlPercussion>(), "B");
  list.RemoveAll();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Item("A"), nullptr);
  EXPECT_EQ(a->ClosedNotehead(), 207);
  EXPECT_EQ(a->OpenNotehead(), 250);
}

}  // namespace
}  // namespace trelmont::test
