// Print ("P") and sound ("S") suggestion records: reading them onto the
// elements of the records before, and writing them.
#include <gtest/gtest.h>

#include <memory>

#include "marks_fake_host.hpp"
#include "musedata/directions.hpp"
#include "musedata/suggestions.hpp"
#include "runtime/error.hpp"
#include "runtime/msgbox.hpp"

namespace vannoway::testing {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class Suggestions : public ::testing::Test {
 protected:
  void SetUp() override {
    boxes = std::make_shared<rt::RecordingMessageBoxes>();
    rt::setMessageBoxService(boxes);
  }
  void TearDown() override { rt::setMessageBoxService(nullptr); }

  void print(const std::string& rec) {
    host.current = rec;
    EXPECT_TRUE(ParsePrintSuggestion(host));
  }
  void sound(const std::string& rec) {
    host.current = rec;
    EXPECT_TRUE(ParseSoundSuggestion(host));
  }
  dom::Node file(const std::string& column, const std::string& name) {
    dom::Node e = host.document().createElement(name);
    host.state.NotationColumns.add(column, e);
    return e;
  }

  FakeHost host;
  std::shared_ptr<rt::RecordingMessageBoxes> boxes;
};

TEST_F(Suggestions, GetNextNumber) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"-12x", "-12", "x"}, {"x12", "", "x12"}, {"--5", "-", "-5"}, {"", "", ""}, {"80", "80", ""}};
  for (const auto& [text, number, rest] : cases) {
    std::string_view t = text;
    EXPECT_EQ(GetNextNumber(t), number) << text;
    EXPECT_EQ(t, rest) << text;
  }
}

TEST_F(Suggestions, PrintColumnOneChangesTheLastNote) {
  const std::pair<std::string, std::string> cases[] = {
      {"P C1:X-15Y20", "<note default-x=\"-15\" default-y=\"-20\"/>"},
      // A code without its number leaves the attribute out.
      {"P C1:X", "<note/>"},
      {"P C1:x-Y5", "<note default-y=\"-5\"/>"},
      {"P C1:Y", "<note/>"},
      {"P C1:Y-", "<note/>"},
      {"P   C1:y-4x3", "<note relative-y=\"4\" relative-x=\"3\"/>"},
      {"P C1:p2", "<note print-object=\"no\" print-dot=\"yes\"/>"},
      {"P C1:p1", "<note print-object=\"no\" print-dot=\"no\"/>"},
      {"P C1:p7", "<note print-object=\"yes\" print-dot=\"no\"/>"},
      {"P C1:p9", "<note/>"},
      {"P C1:q5X1", "<note default-x=\"1\"/>"},
      {"P c1:X5", "<note/>"},
      {"P C1X5", "<note/>"},
      {"P C1:X1 junk C1:Y1", "<note default-x=\"1\"/>"},
      // Negated in 64 bits: the smallest 32-bit number is no exception.
      {"P C1:Y-2147483648", "<note default-y=\"2147483648\"/>"},
      {"P C1:y99999999999", "<note relative-y=\"-99999999999\"/>"},
      // A number that cannot be converted skips its code, not the record.
      {"P C1:Y99999999999999999999X5", "<note default-x=\"5\"/>"},
  };
  for (const auto& [rec, expected] : cases) {
    host.newNote();
    print(rec);
    EXPECT_EQ(shape(host.note()), expected) << rec;
  }
}

TEST_F(Suggestions, PrintColumnZeroMakesPrintElements) {
  print("P C0:s80");
  print("P C0:s");
  // One long item, read code by code in one pass: its last code holds.
  std::string codes;
  for (int i = 0; i < 20000; ++i) codes += "s" + std::to_string(i % 90 + 10);
  print("P C0:" + codes);
  EXPECT_EQ(childrenShape(host.measure()),
            "<print staff-spacing=\"80\"/><print/><print staff-spacing=\"" + std::to_string(19999 % 90 + 10) + "\"/>");
}

TEST_F(Suggestions, PrintNotationColumns) {
  dom::Node slur = file("32", "slur");
  dom::Node fermata = file("33", "fermata");
  dom::Node staccato = file("34", "staccato");
  print("P C32:o C33:o C34:uX5Y-6");
  EXPECT_EQ(shape(slur), "<slur orientation=\"over\"/>");
  EXPECT_EQ(shape(fermata), "<fermata placement=\"above\"/>");
  EXPECT_EQ(shape(staccato), "<staccato placement=\"below\" default-x=\"5\" default-y=\"6\"/>");
  print("P C32:a C34:b");
  EXPECT_EQ(shape(slur), "<slur orientation=\"over\" placement=\"above\"/>");
  EXPECT_TRUE(boxes->calls().empty());

  // A column without a notation stops the record with a message.
  print("P C35:a C32:u");
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text,
            "No notation found at column 35 for print suggestion at File x.msd, measure 3\r\n\"P C35:a C32:u\"");
  EXPECT_EQ(boxes->calls()[0].buttons, rt::mb::OKOnly);
  EXPECT_EQ(shape(slur), "<slur orientation=\"over\" placement=\"above\"/>");
}

TEST_F(Suggestions, PrintDirectionColumns) {
  print("P C17:Y10");
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text,
            "Print direction to non-existent direction: \r\nFile x.msd, measure 3\r\nP C17:Y10");

  dom::Node direction = fragment(host,
                                 "<direction><direction-type><words>a</words></direction-type>"
                                 "<direction-type><wedge type=\"stop\"/></direction-type></direction>");
  host.state.CurrentDirection = direction;
  print("P C17:f31X4 C18:y2 C19:X1");
  EXPECT_EQ(childrenShape(direction),
            "<direction-type><words font-family=\"serif\" default-x=\"4\">a</words></direction-type>"
            "<direction-type><wedge type=\"stop\" relative-y=\"-2\"/></direction-type>");
  EXPECT_EQ(boxes->calls().size(), 1u);
}

// After a direction record, columns 25 on are the direction's text: a font
// where one of its runs begins is that run's, and what the score cannot hold
// is told (the item, or where its font is read only the codes left out, and
// the text quoted as the score shows it), never shown in a box nor set on
// the mark an earlier note made at that column.
TEST_F(Suggestions, PrintAfterADirectionAddressesItsText) {
  using Told = std::pair<std::string, std::string>;  // what, why
  struct Case {
    std::string letters, text, suggestion;
    std::string expected;    // the direction's children
    std::vector<Told> told;  // one for each item told
  };
  const std::string italic = " font-family=\"serif\" font-style=\"italic\"";
  const std::string inside = " falls inside the direction's text ";
  const std::string onlyFont = "only a font (\"f\") is read at a column of a direction's text";
  const Case cases[] = {
      // A real edition's "sempre f": the whole text's font, and one for its
      // last letter that the score cannot hold apart.
      {"D", "sempre f", "P C25:f33 C32:f14Y-6",
       "<direction-type><words" + italic + ">sempre f</words></direction-type>",
       {{"print suggestion \"C32:f14Y-6\"", "column 32" + inside + "\"sempre f\", whose font the score holds as a whole"}}},
      // The text is quoted as the score shows it; its columns are the
      // record's, codes and all.
      {"D", "pi\\u8 p", "P C25:f33 C31:f1", "<direction-type><words" + italic + ">pi\\u8 p</words></direction-type>",
       {{"print suggestion \"C31:f1\"", "column 31" + inside + "\"più p\", whose font the score holds as a whole"}}},
      {"D", "dolce", "P C25:f33 C32:f14",
       "<direction-type><words" + italic + ">dolce</words></direction-type>",
       {{"print suggestion \"C32:f14\"", "the direction's text ends before column 32"}}},
      // Each run begins at its escape or at its first letter; blanks before
      // a letter are no text of their own.
      {"D", "Allegro !32molto", "P C33:f31 C36:f33 C30:f31",
       "<direction-type><words>Allegro </words><words font-family=\"serif\" font-weight=\"bold\" "
       "font-style=\"italic\">molto</words></direction-type>",
       {{"print suggestion \"C30:f31\"", "column 30" + inside + "\"Allegro\", whose font the score holds as a whole"}}},
      // The text starts after the record's spacing; its columns stay the
      // record's.
      {"D", "  dolce", "P C27:f31", "<direction-type><words font-family=\"serif\">dolce</words></direction-type>",
       {}},
      {"D", "  dolce", "P C25:f31", "<direction-type><words font-family=\"serif\">dolce</words></direction-type>",
       {}},
      {"BG", "cresc. !1p", "P C25:f33 C32:f21",
       "<direction-type><words justify=\"right\"" + italic + ">cresc. </words></direction-type>"
       "<direction-type><dynamics font-family=\"sans-serif\"><p/></dynamics></direction-type>",
       {}},
      // Only the font is read at a column of the text: where it is, the
      // shift or the codes left out are named, not the whole item.
      {"G", "p", "P C25:Y5f1", "<direction-type><dynamics font-family=\"music\"><p/></dynamics></direction-type>",
       {{"print suggestion shift \"Y5\" at column 25", onlyFont + "; the font of the same item is read"}}},
      {"D", "dolce", "P C25:f33y-5o", "<direction-type><words" + italic + ">dolce</words></direction-type>",
       {{"print suggestion code \"y-5o\" at column 25", onlyFont + "; the font of the same item is read"}}},
      {"D", "dolce", "P C25:y-5", "<direction-type><words>dolce</words></direction-type>",
       {{"print suggestion \"C25:y-5\"", onlyFont}}},
      {"E", "xx", "P C25:f31", "<direction-type><wedge type=\"crescendo\"/></direction-type>",
       {{"print suggestion \"C25:f31\"", "the direction's letters take no text"}}},
      {"E", "", "P C25:f31", "<direction-type><wedge type=\"crescendo\"/></direction-type>",
       {{"print suggestion \"C25:f31\"", "the direction record has no text"}}},
      // Columns before the text keep their meaning.
      {"D", "a", "P C17:f31 C25:", "<direction-type><words font-family=\"serif\">a</words></direction-type>", {}},
      // One long item, read code by code in one pass.
      {"D", "dolce", "P C25:" + repeated("f31", 20000) + "f33",
       "<direction-type><words" + italic + ">dolce</words></direction-type>", {}},
  };
  for (const Case& c : cases) {
    FakeHost h;
    dom::Node slur = h.document().createElement("slur");
    h.state.NotationColumns.add("32", slur);
    std::string rec = at("*", 17, c.letters);
    h.current = at(rec, 25, c.text);
    ASSERT_TRUE(ParseDirection(h)) << c.text;
    h.current = c.suggestion;
    EXPECT_TRUE(ParsePrintSuggestion(h));
    EXPECT_EQ(childrenShape(h.state.CurrentDirection), c.expected) << c.suggestion;
    EXPECT_EQ(shape(slur), "<slur/>") << c.suggestion;
    EXPECT_EQ(h.skipped, c.told) << c.suggestion;
  }
  EXPECT_TRUE(boxes->calls().empty());

  // The item names itself; a direction that was read over takes its
  // suggestion with it, untold; once a note follows, its marks are the
  // columns' again.
  FakeHost h;
  h.current = at(at("*", 17, "D"), 25, "dolce");
  ParseDirection(h);
  h.current = "P C25:f31 C40:f14";
  ParsePrintSuggestion(h);
  ASSERT_EQ(h.skipped.size(), 1u);
  EXPECT_EQ(h.skipped[0].first, "print suggestion \"C40:f14\"");
  h.skipped.clear();
  h.current = at(at("*", 17, "R"), 25, "dolce");
  EXPECT_FALSE(ParseDirection(h));
  h.current = "P C25:f31 C40:f14";
  ParsePrintSuggestion(h);
  EXPECT_TRUE(h.skipped.empty());
  dom::Node staccato = h.document().createElement("staccato");
  h.state.NotationColumns.add("33", staccato);
  h.state.FollowsDirection = false;
  h.current = "P C33:a";
  ParsePrintSuggestion(h);
  EXPECT_EQ(shape(staccato), "<staccato placement=\"above\"/>");
  EXPECT_TRUE(boxes->calls().empty());
}

TEST_F(Suggestions, TremoloFlags) {
  const std::tuple<std::string, bool, bool, bool> cases[] = {
      {"P C26:a", true, true, true},
      {"P C27:A", true, false, false},
      {"P C27:b", false, false, false},
      {"P C26:A", true, true, false},
  };
  for (const auto& [rec, repeater, first, one] : cases) {
    print(rec);
    EXPECT_EQ(host.tremolo[0], repeater) << rec;
    EXPECT_EQ(host.tremolo[1], first) << rec;
    EXPECT_EQ(host.tremolo[2], one) << rec;
  }
}

TEST_F(Suggestions, SoundColumnsZeroTwoAndEight) {
  const std::pair<std::string, std::string> cases[] = {
      {"S C0:W120", "<sound tempo=\"120\"/>"},
      {"S C0:W96.5", "<sound tempo=\"96\"/>"},
      {"S C0:d|>", "<sound dacapo=\"yes\" forward-repeat=\"yes\"/>"},
      {"S C0:|V80", "<sound dynamics=\"80\"/>"},
      {"S C0:F1", "<sound/>"},
      {"S C8:F1S2", "<sound fine=\"1\" segno=\"2\"/>"},
      {"S C0:W120 C8:Fyes", "<sound tempo=\"120\"/><sound/>"},
      {"S C2:A", "<sound pizzicato=\"yes\"/>"},
      {"S C2:b", "<sound pizzicato=\"no\"/>"},
      // The writer's letter for "no", which the reader takes too.
      {"S C2:B", "<sound pizzicato=\"no\"/>"},
      {"S C5:W1", ""},
      {"S X0:W1", ""},
      // One long item, read code by code in one pass.
      {"S C0:" + repeated("W96", 20000) + "V80|>", "<sound tempo=\"96\" dynamics=\"80\" forward-repeat=\"yes\"/>"},
  };
  for (const auto& [rec, expected] : cases) {
    FakeHost fresh;
    fresh.current = rec;
    EXPECT_TRUE(ParseSoundSuggestion(fresh));
    EXPECT_EQ(childrenShape(fresh.measure()), expected) << rec;
  }
}

TEST_F(Suggestions, SoundGraceTimingAndPizzicato) {
  dom::Node note = host.newNote();
  dom::Node grace = note.appendChild(host.document().createElement("grace"));
  sound("S C1:pt25");
  sound("S C1:t10");
  sound("S C1:m");
  EXPECT_EQ(shape(grace), "<grace steal-time-previous=\"25\" steal-time-following=\"10\" make-time=\"0\"/>");
  // A code of another column forgets the name that "t" would set.
  dom::Node grace2 = host.newNote().appendChild(host.document().createElement("grace"));
  sound("S C1:p C0:W1 C1:t5");
  EXPECT_EQ(shape(grace2), "<grace steal-time-previous=\"0\" steal-time-following=\"5\"/>");

  dom::Node plain = host.newNote();
  plain.appendChild(host.document().createElement("pitch"));
  sound("S C1:pt25 C2:a");
  EXPECT_EQ(shape(plain), "<note pizzicato=\"yes\"><pitch/></note>");

  // Before any note of the file the grace and pizzicato codes are skipped.
  host.setNote({});
  sound("S C1:pt25 C2:a");
}

TEST_F(Suggestions, SoundNotationColumns) {
  dom::Node trill = file("33", "trill-mark");
  sound("S C33:uw");
  EXPECT_EQ(shape(trill), "<trill-mark start-note=\"upper\" trill-step=\"whole\"/>");
  dom::Node turn = file("34", "turn");
  sound("S C34:ajefn3s25t75q9b");
  EXPECT_EQ(shape(turn),
            "<turn accelerate=\"yes\" trill-step=\"unison\" two-note-turn=\"half\" beats=\"3\" second-beat=\"25\" "
            "last-beat=\"75\" start-note=\"below\"/>");
  sound("S C40:u");
  ASSERT_EQ(boxes->calls().size(), 1u);
  EXPECT_EQ(boxes->calls()[0].text,
            "No notation found at column 40 for sound suggestion at File x.msd, measure 3\r\n\"S C40:u\"");
}

TEST_F(Suggestions, WritePrintAndSound) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"<print staff-spacing=\"80\" new-page=\"yes\"/>", {"P C0:s80"}},
      {"<print new-system=\"yes\"/>", {"P C0:"}},
      {"<print/>", {}},
      {"<sound tempo=\"96\" dynamics=\"80\" fine=\"yes\"/>", {"S C0:W96V80 C8:Fyes"}},
      {"<sound pizzicato=\"no\" dacapo=\"no\" forward-repeat=\"no\" segno=\"s\"/>", {"S C2:B C0:|>Ss"}},
      {"<sound divisions=\"4\"/>", {"S"}},
      // A record line never ends in blanks.
      {"<sound segno=\"2\" tempo=\"96 \"/>", {"S C0:S2W96"}},
      {"<sound/>", {}},
  };
  for (const auto& [xml, expected] : cases) {
    FakeHost h;
    dom::Node e = fragment(h, xml);
    if (e.nodeName() == "print") SavePrint(h, e);
    else SaveSound(h, e);
    EXPECT_EQ(h.lines, expected) << xml;
  }
}

TEST_F(Suggestions, WrittenSoundReadsBack) {
  FakeHost h;
  SaveSound(h, fragment(h, "<sound tempo=\"120\" dacapo=\"yes\" segno=\"3\" fine=\"4\" pizzicato=\"yes\"/>"));
  ASSERT_EQ(h.lines.size(), 1u);
  EXPECT_EQ(h.lines[0], "S C0:W120dS3 C8:F4 C2:A");
  h.current = h.lines[0];
  ParseSoundSuggestion(h);
  EXPECT_EQ(childrenShape(h.measure()),
            "<sound tempo=\"120\" dacapo=\"yes\" segno=\"3\"/><sound fine=\"4\"/><sound pizzicato=\"yes\"/>");
}

TEST_F(Suggestions, PositionItems) {
  const std::tuple<std::string, bool, bool, std::string> cases[] = {
      {"<slur placement=\"below\"/>", true, true, "P C35:u"},
      {"<tied placement=\"above\" orientation=\"under\"/>", true, true, "P C35:ou"},
      {"<tuplet default-y=\"10\" placement=\"above\"/>", true, false, "P C35:Y-10"},
      {"<tuplet default-y=\"2147483648\"/>", false, false, "P C35:Y-2147483648"},
      {"<accent placement=\"above\" relative-y=\"x\" default-x=\"3\"/>", true, false, "P C35:ayxX3"},
      {"<fermata placement=\"above\" orientation=\"over\"/>", false, false, ""},
      {"<staccato type=\"x\"/>", true, true, ""},
  };
  for (const auto& [xml, placement, orientation, expected] : cases) {
    FakeHost h;
    SavePosition(h, fragment(h, xml), 35, placement, orientation);
    EXPECT_EQ(h.print, expected) << xml;
  }
  FakeHost h;
  h.print = "P C1:X2";
  SavePosition(h, fragment(h, "<slur placement=\"above\"/>"), 32, true, true);
  EXPECT_EQ(h.print, "P C1:X2 C32:o");
}

}  // namespace
}  // namespace vannoway::testing
