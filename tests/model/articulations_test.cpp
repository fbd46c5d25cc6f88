// The articulation vocabulary: classifying definitions, creating them from
// Names, and placing assignments on entries.
#include "model/articulations.hpp"

#include <map>
#include <string>
#include <vector>

#include "records/answers.hpp"
#include "vocabulary_fixture.hpp"

namespace trelmont::test {
namespace {

// The fixture's helpers build the two inputs the tests start from: a saved definition, known to
// the tests by its number, and a set of font preferences. The tests then go one of two ways, from
// a stored definition to a Name with Create, or from a Name to a stored definition with
// CreateDefinition.
class Articulations : public VocabularyTest {
 protected:
  // Saves a definition and returns its number, which is what XmlArticulation::Create takes with
  // the score. The definition must be saved before that, since Create is handed the number and not
  // the object.
  std::int16_t define(const std::string& fontName, int character, std::int16_t xoffset = 0, std::int16_t flag2 = 0) {
    ArticulationDefinition d;
    d.Create(-1, 0);
    // The high byte holds the size and the low byte the font number: 0x1800 is 24 * 256, so font 5
    // would give 0x1805. The OR equals a sum as long as the font number does not reach bit 0x800.
    d.SizefontMain(static_cast<std::int16_t>(0x1800 | font(fontName)));
    d.EfxsymbolMain(static_cast<std::int16_t>(character));
    d.Xoffset(xoffset);
    d.Flag2(flag2);
    d.Save();
    return d.Cmper();
  }
  DefaultFontPrefs prefs(const std::string& fontName) {
    DefaultFontPrefs p;
    p.Font(font(fontName));
    p.Size(24);
    p.Efx(0);
    p.FontName(fontName);
    return p;
  }
};

// A null node gives an empty string, so a case that expects "" checks that no element was made.
std::string xmlOf(const dom::Node& n) { return n ? n.xml() : std::string(); }

// The same character can mean different things by font: 84 is a turn in Maestro and nothing in
// Jazz. In a text font the digit's own character code counts, so 51, the code of '3', gives
// fingering-3, while 46 gives nothing there. Flag2 matters too: Maestro 46 is a staccato with
// Flag2 0 and has no Name with Flag2 2.
TEST_F(Articulations, DefinitionsClassifyByFontAndCharacter) {
  struct Case {
    std::string font;
    int character;
    std::int16_t xoffset, flag2;
    std::string name, parent;
    std::int16_t posadd;
    std::string element, element2;
  };
  const Case cases[] = {
      {"Maestro", 46, 0, 0, "staccato", "articulations", 7, "<staccato/>", ""},
      {"Maestro", 137, 0, 0, "accent tenuto", "articulations", -3, "<accent/>", "<tenuto/>"},
      {"Maestro", 84, 0, 0, "turn", "ornaments", -14, "<turn/>", ""},
      {"Jazz", 84, 0, 0, "", "", 0, "", ""},
      {"GoldenAgeMusic", 100, 0, 0, "accent tenuto", "articulations", -3, "<accent/>", "<tenuto/>"},
      {"GoldenAgeMusic", 181, 0, 0, "", "", 0, "", ""},
      {"Maestro", 181, 0, 0, "inverted-mordent long", "ornaments", -22, "<inverted-mordent long=\"yes\"/>", ""},
      {"Petrucci", 137, 0, 0, "", "", 0, "", ""},
      {"Times New Roman", 51, 0, 0, "fingering-3", "technical", 4, "<fingering>3</fingering>", ""},
      {"Times New Roman", 46, 0, 0, "", "", 0, "", ""},
      {"EngraverTextT", 73, 10, 0, "arpeggiate up", "notations", -46, "<arpeggiate direction=\"up\"/>", ""},
      {"Maestro", 103, 4, 0, "arpeggiate", "notations", -40, "<arpeggiate/>", ""},
      {"Maestro", 46, 0, 2, "", "", 0, "", ""},
      {"Maestro", 126, 0, 0, "wavy-line", "ornaments", -1, "<wavy-line type=\"start\"/>", ""},
      {"Maestro", 161, 0, 0, "pedal start", "direction-type", -22, "<pedal type=\"start\"/>", ""},
      {"Maestro", 233, 0, 0, "natural", "accidental-mark", 5, "<accidental-mark>natural</accidental-mark>", ""},
      {"Maestro", 196, 0, 0, "ff", "dynamics", 0, "<ff/>", ""},
      {"EngraverFontSet", 253, 0, 0, "snap-pizzicato down", "technical", 0, "<snap-pizzicato/>", ""},
      {"Jazz", 107, 0, 0, "tenuto", "articulations", 1, "<tenuto/>", ""},
      {"Maestro", 50, 0, 0, "fingering-2", "technical", 4, "<fingering>2</fingering>", ""},
  };
  for (const Case& c : cases) {
    XmlArticulation a;
    a.Create(define(c.font, c.character, c.xoffset, c.flag2), score);
    SCOPED_TRACE(c.font + " " + std::to_string(c.character));
    EXPECT_EQ(a.Name(), c.name);
    EXPECT_EQ(a.Parent(), c.parent);
    // Posadd is compared only when a Name is expected; the 0 in the nameless rows is a filler and
    // is not checked.
    if (!c.name.empty()) {
      EXPECT_EQ(a.Posadd(), c.posadd);
    }
    EXPECT_EQ(xmlOf(a.Element()), c.element);
    EXPECT_EQ(xmlOf(a.Element2()), c.element2);
    // The definition is kept even when it could not be classified, so a caller tells "found but
    // unknown" from "not found" by Definition and not by Name.
    EXPECT_TRUE(a.Definition());
  }
  // An unclassifiable definition is an ordinary result and must not be logged as an error.
  EXPECT_TRUE(log.empty());
}

TEST_F(Articulations, AMissingDefinitionOrNamelessFontGivesNothing) {
  XmlArticulation missing;
  missing.Create(77, score);
  EXPECT_FALSE(missing.Definition());
  EXPECT_EQ(missing.Name(), "");
  EXPECT_FALSE(missing.Element());

  // A font whose name is empty counts as a text font.
  const host::KindSpec& kind = *host::findKind("FontInfo");
  // The font record gets key 9 and no name is set on it. The definition below refers to it by that
  // number with a size byte of 0, and 53 is the character code of '5', hence fingering-5.
  ASSERT_TRUE(doc.create(kind, host::Key{{9, 0, 0}}));
  ArticulationDefinition d;
  d.Create(-1, 0);
  d.SizefontMain(9);
  d.EfxsymbolMain(53);
  d.Save();
  XmlArticulation nameless;
  nameless.Create(d.Cmper(), score);
  EXPECT_EQ(nameless.Name(), "fingering-5");
  EXPECT_EQ(nameless.Posadd(), 5);
  EXPECT_TRUE(log.empty());
}

// Every Name a definition can be made for.
const std::vector<std::string> kCreatableNames = {
    "staccato", "accent", "strong-accent", "tenuto", "detached-legato", "strong-accent staccato",
    "accent staccato", "caesura", "breath-mark", "staccatissimo", "accent tenuto", "trill-mark",
    "inverted-mordent", "inverted-mordent long", "mordent", "turn", "fermata", "arpeggiate", "arpeggiate up",
    "arpeggiate down", "up-bow", "down-bow", "harmonic", "stopped", "fingering-0", "fingering-1", "fingering-2",
    "fingering-3", "fingering-4", "fingering-5", "snap-pizzicato up", "snap-pizzicato down", "sharp", "flat",
    "natural"};

// Every Name that can be created, in every preference font, classifies back
// to itself, apart from the combinations listed here.
TEST_F(Articulations, EveryCreatableNameRoundTripsInEveryPreferenceFont) {
  const std::vector<std::string>& names = kCreatableNames;
  const std::vector<std::string> musicFonts = {"Maestro", "Maestro Wide", "Jazz", "Petrucci", "EngraverFontSet",
                                               "GoldenAgeMusic"};
  // What a definition made for the Name in the font classifies as instead.
  const std::map<std::pair<std::string, std::string>, std::string> exceptions = {
      // The same characters as strong-accent.
      {{"EngraverFontSet", "staccatissimo"}, "strong-accent"},
      // The font has no turn: the symbol gets no character.
      {{"Jazz", "turn"}, ""},
      // The font's character 181 is not the long mordent.
      {{"GoldenAgeMusic", "inverted-mordent long"}, ""},
  };
  for (const std::string& fontName : musicFonts) {
    const DefaultFontPrefs p = prefs(fontName);
    for (const std::string& name : names) {
      XmlArticulation made;
      // Creation must succeed for the exceptions as well; they differ only when the definition is
      // read back. A second XmlArticulation does the reading, so the Name comes from the stored
      // definition and not from what the first object remembers.
      ASSERT_TRUE(made.CreateDefinition(name, p, 2004)) << fontName << " " << name;
      XmlArticulation back;
      back.Create(made.Number(), score);
      const auto ex = exceptions.find({fontName, name});
      EXPECT_EQ(back.Name(), ex == exceptions.end() ? name : ex->second) << fontName;
      // The parent is compared only where the Name survives, because an exception reads back as
      // another Name or none and need not share the parent.
      if (ex == exceptions.end()) {
        EXPECT_EQ(back.Parent(), made.Parent()) << fontName << " " << name;
      }
    }
  }
  // A text font makes fingerings only.
  for (const std::string& fontName : {std::string("Times New Roman"), std::string("Arial")}) {
    for (const std::string& name : names) {
      XmlArticulation made;
      const bool fingering = name.rfind("fingering-", 0) == 0;
      // The prefix test is the expected return value itself, so this checks both that fingerings
      // are made and that the other Names are refused.
      ASSERT_EQ(made.CreateDefinition(name, prefs(fontName), 2004), fingering) << fontName << " " << name;
      if (!fingering) continue;
      XmlArticulation back;
      back.Create(made.Number(), score);
      EXPECT_EQ(back.Name(), name);
    }
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(Articulations, CreatedDefinitionsCarryTheirSymbolsAndSettings) {
  XmlArticulation stacc2001, stacc2002;
  ASSERT_TRUE(stacc2001.CreateDefinition("staccato", prefs("Maestro"), 2001));
  ASSERT_TRUE(stacc2002.CreateDefinition("staccato", prefs("Maestro"), 2002));
  // 24 is 0x18. The same Name and font get the extra bit 0x200 when the version argument is 2002
  // and not when it is 2001.
  EXPECT_EQ(stacc2001.Definition()->Flag(), 24);
  EXPECT_EQ(stacc2002.Definition()->Flag(), 24 | 0x200);
  EXPECT_EQ(stacc2002.Definition()->Flag2(), 97);
  EXPECT_EQ(stacc2002.Definition()->SizefontMain(), 24 * 256 + font("Maestro"));
  EXPECT_EQ(stacc2002.Posadd(), 7);
  EXPECT_EQ(stacc2002.Parent(), "articulations");
  // CreateDefinition fills in the Name's offset and parent but leaves the element null; the tests
  // above get elements from Create.
  EXPECT_FALSE(stacc2002.Element());

  XmlArticulation petrucci;
  ASSERT_TRUE(petrucci.CreateDefinition("staccatissimo", prefs("Petrucci"), 2004));
  // The symbol's font need not be the preferred one: with Petrucci preferred, this Name takes its
  // characters from Maestro and keeps the preferred size of 24. The main and flipped symbols are
  // different characters.
  EXPECT_EQ(petrucci.Definition()->SizefontMain(), 24 * 256 + font("Maestro"));
  EXPECT_EQ(petrucci.Definition()->EfxsymbolMain(), 171);
  EXPECT_EQ(petrucci.Definition()->EfxsymbolFlipped(), 216);

  XmlArticulation fingering;
  ASSERT_TRUE(fingering.CreateDefinition("fingering-2", prefs("Times New Roman"), 2004));
  EXPECT_EQ(fingering.Definition()->EfxsymbolMain(), 50);
  EXPECT_EQ(fingering.Posadd(), 4);

  XmlArticulation up;
  ASSERT_TRUE(up.CreateDefinition("arpeggiate up", prefs("Maestro"), 2004));
  // 3072 is 12 * 256, so this symbol has size 12 in its own font, whatever the preferences' 24 and
  // Maestro say.
  EXPECT_EQ(up.Definition()->SizefontMain(), font("EngraverTextT") + 3072);
  EXPECT_EQ(up.Definition()->EfxsymbolMain(), 73);
  EXPECT_EQ(up.Definition()->Flag(), 0x10);

  // Names and fonts that cannot be made write nothing.
  const auto before = doc.records(*host::findKind("ArticulationDefinition")).size();
  XmlArticulation none;
  // The refusals have different grounds: a text font makes no staccato, wavy-line can be
  // classified but not created, and fingering-7 is beyond the fingerings 0 to 5. The record count
  // and the Number of 0 show that a refusal leaves nothing half made.
  EXPECT_FALSE(none.CreateDefinition("staccato", prefs("Times New Roman"), 2004));
  EXPECT_FALSE(none.CreateDefinition("wavy-line", prefs("Maestro"), 2004));
  EXPECT_FALSE(none.CreateDefinition("staccato", prefs("Courier New"), 2004));
  EXPECT_FALSE(none.CreateDefinition("fingering-7", prefs("Times New Roman"), 2004));
  EXPECT_EQ(doc.records(*host::findKind("ArticulationDefinition")).size(), before);
  EXPECT_EQ(none.Number(), 0);
}

// A fixed rule for turning a placement mode, flip and stem direction into a side. Modes 0 and 1
// follow the stem in opposite ways and give "" without one; modes 2 and 3 ignore the stem. Any
// other mode gives "".
struct FixedSide : PlacementSide {
  std::string ConvertPlacement(std::int16_t mode, bool flip, const std::string& stem) override {
    calls.push_back(std::to_string(mode) + (flip ? "f" : "") + stem);
    // A flip is done by swapping the two words once, so the mode rules below need no flipped
    // variants. Mode 0 with stem up returns the variable below, which reads "above" when flipped.
    const std::string above = flip ? "below" : "above", below = flip ? "above" : "below";
    if (mode == 0) return stem == "up" ? below : stem == "down" ? above : "";
    if (mode == 1) return stem == "up" ? above : stem == "down" ? below : "";
    return mode == 2 ? above : mode == 3 ? below : "";
  }
  std::vector<std::string> calls;
};

TEST_F(Articulations, AssignmentsAreFlippedWhereThePlacementDisagrees) {
  XmlArticulations catalogue;
  // Makes a definition, overwrites its flag to force a placement mode, saves it and returns its
  // number as the catalogue's text key. The check is an EXPECT because gtest's ASSERT macros
  // return without a value and cannot be used in a lambda that returns one.
  auto add = [&](const std::string& name, std::int16_t flag) {
    auto a = std::make_shared<XmlArticulation>();
    EXPECT_TRUE(a->CreateDefinition(name, prefs("Maestro"), 2004));
    a->Definition()->Flag(flag);
    a->Definition()->Save();
    catalogue.Add(a);
    return std::to_string(a->Number());
  };
  const std::string accentBelowNote = add("accent", 0x18);  // mode 0
  const std::string above = add("tenuto", 0x1A);            // mode 2
  const std::string wavy = add("trill-mark", 0x1B);         // mode 3
  FixedSide side;
  struct Case {
    std::string key, placement, stem;
    std::int16_t noteadd;
  };
  // A flip negates the offset and moves it 100 further out. The accent's 14 becomes -14 - 100 =
  // -114 and the tenuto's 13 becomes -113. In mode 3 the offset is already negated to -36, so its
  // flip gives 36 + 100 = 136. An empty placement asks for no side and leaves the offset as it is.
  const Case cases[] = {
      {accentBelowNote, "above", "up", -114},  // default below, asked above: flipped
      {accentBelowNote, "below", "up", 14},
      {accentBelowNote, "above", "", 14},  // no stem: no default side
      {above, "", "up", 13},
      {above, "below", "up", -113},
      {wavy, "above", "down", 136},  // mode 3 negates, then the flip
      {wavy, "below", "down", -36},
  };
  for (const Case& c : cases) {
    const auto mark = catalogue.CreateForFinale(70001, c.key, side, c.placement, c.stem);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->Noteadd(), c.noteadd) << c.key << " " << c.placement << " " << c.stem;
    EXPECT_EQ(mark->Imrkdef(), std::stoi(c.key));
  }
  // An empty key means no articulation: it yields null and neither raises nor logs. The log count
  // of one below depends on that.
  EXPECT_FALSE(catalogue.CreateForFinale(70001, "", side, "above", "up"));

  // A key that is not in the catalogue raises an error and also logs one entry naming the key.
  const rt::Error e = Raised([&] { catalogue.CreateForFinale(70001, "99", side, "", "up"); });
  // The literal does not fit a signed 32-bit integer, so it is cast to the negative value that
  // number() returns.
  EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x8004052C));
  EXPECT_EQ(e.source(), "RarureRodoDi");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("XmlArticulations CreateForFinale error 5 for articulation \"99\": "), std::string::npos)
      << log[0];
}

// Every assignment the import makes reads back on the side it was asked
// for: its place with the symbol's own offset (Noteadd + Yoffset) is read
// as flipped or not by the rule the export reads it with. The made
// definitions of every Name (a caesura's symbol lies below its vertical
// position; an accent tenuto has none), and definitions of the document
// with an offset past the flip's 100 in each placement mode.
TEST_F(Articulations, EveryAssignmentReadsBackOnTheSideAsked) {
  XmlArticulations catalogue;
  std::vector<std::string> keys;
  for (const std::string& name : kCreatableNames) {
    if (name.rfind("arpeggiate", 0) == 0) continue;  // no side
    auto a = std::make_shared<XmlArticulation>();
    ASSERT_TRUE(a->CreateDefinition(name, prefs("Maestro"), 2004)) << name;
    catalogue.Add(a);
    keys.push_back(std::to_string(a->Number()));
  }
  // flag (its placement mode), vertical position, symbol offset
  const std::int16_t defined[][3] = {{0x18, 10, -150}, {0x19, 10, 150}, {0x1A, 0, -300}, {0x1B, 20, 250}};
  // The flags 0x18 to 0x1B select modes 0 to 3. The symbol offsets are larger than 100 so that a
  // flip of fixed size could not change the side. In the first row 10 - 150 is -140, and flipping
  // 10 to -110 would give -260, still negative. The offset therefore has to be counted in when the
  // assignment is placed.
  for (const auto& [flag, vert, yoffset] : defined) {
    ArticulationDefinition d;
    d.Create(-1, 0);
    d.SizefontMain(static_cast<std::int16_t>(0x1800 | font("Maestro")));
    d.EfxsymbolMain(46);
    d.Flag(flag);
    d.DefVertPos(vert);
    d.Yoffset(yoffset);
    d.Save();
    auto a = std::make_shared<XmlArticulation>();
    // Create reads the stored definition by number, so it has to come after Save.
    a->Create(d.Cmper(), score);
    catalogue.Add(a);
    keys.push_back(std::to_string(a->Number()));
  }
  FixedSide side;
  for (const std::string& key : keys) {
    const auto& definition = *catalogue.Item(key)->Definition();
    const auto mode = static_cast<std::int16_t>(definition.Placement());
    // Both stems are tried with both sides, so each key is placed once where its default already
    // agrees and once where it has to be flipped. An empty stem is left out because modes 0 and 1
    // have no side without one.
    for (const char* stem : {"up", "down"})
      for (const char* placement : {"above", "below"}) {
        const auto mark = catalogue.CreateForFinale(70001, key, side, placement, stem);
        ASSERT_TRUE(mark);
        // The flip is worked out from the finished position alone, not from what was asked for,
        // and is then turned back into a side by the same FixedSide that placed the mark. The sum
        // is taken in 32 bits because two 16-bit offsets can exceed 16 bits.
        const bool flipped = ArticulationFlipped(mode, std::int32_t{mark->Noteadd()} + definition.Yoffset());
        EXPECT_EQ(side.ConvertPlacement(mode, flipped, stem), placement)
            << catalogue.Item(key)->Name() << " mode " << mode << " stem " << stem << " Noteadd " << mark->Noteadd();
      }
  }
  EXPECT_TRUE(log.empty());
}

// These marks are made by the articulation itself, without the catalogue and its choice of side.
TEST_F(Articulations, SpecialAssignments) {
  XmlArticulation wavy;
  ArticulationDefinition d;
  d.Create(-1, 0);
  // The size byte is left at 0 here, and the definition still classifies by its font and
  // character.
  d.SizefontMain(font("Maestro"));
  d.EfxsymbolMain(126);
  d.DefVertPos(20);
  d.Save();
  wavy.Create(d.Cmper(), score);
  // The offsets below belong to a wavy-line, so the test stops here if the definition classifies
  // as anything else.
  ASSERT_EQ(wavy.Name(), "wavy-line");
  auto mark = wavy.CreateForFinale(70001, 0, true);
  EXPECT_EQ(mark->Posadder(), 41);
  EXPECT_EQ(mark->Noteadd(), -148);
  EXPECT_EQ(mark->Lonoadd(), -148);

  XmlArticulation arpeggio;
  ASSERT_TRUE(arpeggio.CreateDefinition("arpeggiate", prefs("Maestro"), 2004));
  mark = arpeggio.CreateForFinale(70001, 0, true);
  // Unlike the wavy-line, whose two offsets are equal, the arpeggio gets different values for
  // Noteadd and Lonoadd.
  EXPECT_EQ(mark->Noteadd(), -7);
  EXPECT_EQ(mark->Lonoadd(), -31);
}

// ArticulationElements and ArticulationName must undo each other. Names such as "pedal stop" and
// "mf" are included although they are not in the list of creatable Names, since a Name can have an
// element without having a definition that can be made.
TEST_F(Articulations, NamesOfElementsMatchTheElementsOfNames) {
  const std::vector<std::string> names = {"staccato", "fingering-4", "pedal stop", "arpeggiate down",
                                          "inverted-mordent long", "flat", "wavy-line", "mf"};
  for (const std::string& name : names) {
    dom::Node element, element2;
    ArticulationElements(name, score, element, element2);
    EXPECT_EQ(ArticulationName(element), name);
    // A Name of two words is not always a compound: "inverted-mordent long" is one element with an
    // attribute, so the second node stays null.
    EXPECT_FALSE(element2);
  }
  dom::Node element, element2;
  ArticulationElements("accent staccato", score, element, element2);
  // A true compound fills both nodes, and its Name is put together from the two single ones. The
  // order counts: accent then staccato is known, and the reverse gives an empty Name.
  EXPECT_EQ(CompoundArticulationName(ArticulationName(element), ArticulationName(element2)), "accent staccato");
  EXPECT_EQ(CompoundArticulationName("staccato", "accent"), "");
}

}  // namespace
}  // namespace trelmont::test
