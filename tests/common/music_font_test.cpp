/*
 * Checks how characters of music fonts are read into notation names, and how noteheads are written
 * back as characters. The parsers take a text or a code together with a font name, since the same
 * code can mean different things, or nothing, in different fonts. ParseMusicFont and
 * ParseMusicTextFont return the name of a parent element and give a count and a list of values
 * through references, so the tests look at all three. ParseNotehead and GetNotehead are checked
 * against tables of their own and then against each other in a round trip.
 */
#include "common/music_font.hpp"

#include <string>
#include <vector>

#include "notation_support.hpp"
#include "runtime/codepage.hpp"
#include "xml_fixture.hpp"

namespace trelmont {
namespace {

// A text made of characters given by their code in the system code page.
std::string chars(std::initializer_list<int> codes) {
  std::string bytes;
  // One byte is added for each code, so a code has to fit in 0 to 255. What a code above 127 turns
  // into depends on the code page in force when rt::fromAnsi runs.
  for (const int c : codes) bytes += static_cast<char>(c);
  return rt::fromAnsi(bytes);
}

// Takes the error log's reset before and after each test from LoggedTest. Inside trelmont the
// plain name testing means trelmont::testing, which is why the fixture is found without a leading
// "::".
class MusicFont : public testing::LoggedTest {};

TEST_F(MusicFont, SingleCharactersToDynamicsOrnamentsFermatasPedalsAndSigns) {
  struct Case {
    int code;
    const char* font;
    const char* parent;
    const char* child;  // nullptr: count 0
  };
  // Several codes appear twice with different fonts to pin down that the font decides: 141 is
  // "sffz" in Maestro and nothing in GoldenAgeMusic, and 174 is eyeglasses in Jazz and nothing in
  // Maestro. Rows without a child expect an empty parent.
  const Case cases[] = {
      {102, "Maestro", "dynamics", "f"},            {112, "Petrucci", "dynamics", "p"},
      {70, "Maestro", "dynamics", "mf"},            {80, "Maestro", "dynamics", "mp"},
      {83, "Maestro", "dynamics", "sf"},            {90, "Maestro", "dynamics", "fz"},
      {130, "Maestro", "dynamics", "sfp"},          {141, "Maestro", "dynamics", "sffz"},
      {141, "GoldenAgeMusic", "", nullptr},         {167, "Maestro", "dynamics", "sfz"},
      {175, "Maestro", "dynamics", "pppp"},         {182, "Maestro", "dynamics", "sfpp"},
      {184, "Maestro", "dynamics", "ppp"},          {185, "Maestro", "dynamics", "pp"},
      {196, "Maestro", "dynamics", "ff"},           {234, "Maestro", "dynamics", "fp"},
      {235, "Maestro", "dynamics", "ffff"},         {236, "Maestro", "dynamics", "fff"},
      {35, "Maestro", "accidental-mark", "sharp"},  {73, "Maestro", "accidental-mark", "sharp"},
      {98, "Maestro", "accidental-mark", "flat"},   {105, "Maestro", "accidental-mark", "flat"},
      {110, "Maestro", "accidental-mark", "natural"}, {233, "Maestro", "accidental-mark", "natural"},
      {42, "Maestro", "pedal", "pedal-stop"},       {161, "Maestro", "pedal", "pedal-start"},
      {44, "Maestro", "articulations", "breath-mark"},
      {84, "Maestro", "ornaments", "delayed-turn"}, {84, "Jazz", "", nullptr},
      {217, "Maestro", "ornaments", "trill-mark"},  {85, "Maestro", "fermata", "fermata-upright"},
      {117, "Jazz", "fermata", "fermata-inverted"}, {174, "Jazz", "eyeglasses", "eyeglasses"},
      {174, "Maestro", "", nullptr},                {218, "GoldenAgeMusic", "eyeglasses", "eyeglasses"},
      {218, "Maestro", "", nullptr},                {65, "Maestro", "", nullptr},
      {37, "Maestro", "segno", "segno"},            {222, "Petrucci", "coda", "coda"},
  };
  for (const Case& c : cases) {
    std::int16_t count = -1;
    // The old entry tells two outcomes apart. On a match the list must hold the child alone, so it
    // is replaced and not added to; without a match it must stay untouched while the count still
    // changes from -1 to 0.
    std::vector<std::string> values{"old"};
    const std::string parent = ParseMusicFont(chars({c.code}), c.font, "", count, values);
    EXPECT_EQ(parent, c.parent) << c.code << " in " << c.font;
    if (c.child) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(values, std::vector<std::string>{c.child}) << c.code;
    } else {
      EXPECT_EQ(count, 0);
      EXPECT_EQ(values, std::vector<std::string>{"old"}) << "left as it was";
    }
  }
}

TEST_F(MusicFont, PairsOfCharactersAreCombinedDynamics) {
  struct Case {
    int first, second;
    const char* child;
  };
  // The pair is read as a whole and in order. 83 alone is "sf" and 112 alone is "p", together
  // "sfp"; 184 then 185 joins "ppp" and "pp" to "ppppp", but 185 then 184 gives nothing. Two
  // single "p" characters are not taken as "pp" either.
  const Case cases[] = {{83, 112, "sfp"},   {83, 185, "sfpp"},  {184, 184, "pppppp"}, {184, 185, "ppppp"},
                        {236, 196, "fffff"}, {236, 236, "ffffff"}, {142, 90, "rfz"},    {142, 102, "rf"},
                        {112, 112, nullptr}, {185, 184, nullptr}};
  for (const Case& c : cases) {
    std::int16_t count = -1;
    std::vector<std::string> values;
    const std::string parent = ParseMusicFont(chars({c.first, c.second}), "Maestro", "", count, values);
    if (c.child) {
      EXPECT_EQ(parent, "dynamics");
      EXPECT_EQ(count, 1);
      EXPECT_EQ(values, std::vector<std::string>{c.child});
    } else {
      EXPECT_EQ(parent, "");
      EXPECT_EQ(count, 0);
    }
  }
}

// A metronome mark here is a note, its dots and a number written in the font's own characters, and
// it comes back as three values: beat unit, count of dots, number. A text that does not fit the
// pattern to its end is no mark at all, so the count is 0 and the old values stay.
TEST_F(MusicFont, MetronomeMarksInMusicFonts) {
  struct Case {
    std::string text;
    const char* font;
    std::vector<std::string> values;  // empty: count 0
  };
  // After a note these four characters read as the number 100. The first, 200, stands between the
  // note with its dots and the digits in each accepted row.
  const std::string digits100 = chars({200, 193, 188, 188});
  // The dot's character depends on the font: "qk" has one dot in Petrucci but is refused in Jazz,
  // which takes "q." instead. Maestro takes both, so "h.k" is a half with 2 dots. The refused rows
  // include a missing number, a second note and a "w", which the music text fonts do read as a
  // whole note.
  const Case cases[] = {
      {"qk" + digits100, "Petrucci", {"quarter", "1", "100"}},
      {"qk" + digits100, "Jazz", {}},
      {"q." + digits100, "Jazz", {"quarter", "1", "100"}},
      {"h.k" + chars({200, 170, 163, 162, 176, 164, 166, 165, 187}), "Maestro", {"half", "2", "23456789"}},
      {chars({169, 200, 176, 188}), "GoldenAgeMusic", {"quarter", "0", "50"}},
      {"e" + chars({200, 166, 170}), "EngraverFontSet", {"eighth", "0", "72"}},
      {"x" + chars({200, 193}) + "2", "Maestro", {}},
      {"w" + digits100, "Maestro", {}},
      {"q" + chars({200}) + "k", "Maestro", {}},
      {"qq" + digits100, "Maestro", {}},
  };
  for (const Case& c : cases) {
    std::int16_t count = -1;
    std::vector<std::string> values{"old"};
    const std::vector<std::string>& expected = c.values;
    const std::string parent = ParseMusicFont(c.text, c.font, "", count, values);
    if (expected.empty()) {
      EXPECT_EQ(parent, "") << c.text;
      EXPECT_EQ(count, 0);
      EXPECT_EQ(values, std::vector<std::string>{"old"});
    } else {
      EXPECT_EQ(parent, "metronome");
      EXPECT_EQ(count, 3);
      EXPECT_EQ(values, expected);
    }
  }
}

// Music text fonts write the number in ordinary digits, or a second note in its place. The list
// then grows by position: beat unit, dots, number or second unit, "paren" when brackets enclose
// the mark, and the second unit's dots. A later value needs the earlier places filled, so "q = qd"
// without brackets has an empty fourth value before the "1".
TEST_F(MusicFont, MetronomeMarksInMusicTextFonts) {
  struct Case {
    std::string text;
    const char* hash;
    std::vector<std::string> values;  // empty: count 0
  };
  // With a number, text after it is dropped but the blank before that text stays, so "q = 60 bpm"
  // gives "60 " with its blank. Brackets that do not match lose only "paren" around a number, as
  // in "{q = 60]", yet refuse the whole mark when a second note follows, as in "{h = q]". A "#" is
  // replaced by the hash argument, here "72".
  const Case cases[] = {
      {"q = 120", "", {"quarter", "0", "120"}},
      {"(q. = " + chars({130}) + " 96)", "", {"quarter", "1", "ca. 96", "paren"}},
      {"h = q", "", {"half", "0", "quarter"}},
      {"{h = q}", "", {"half", "0", "quarter", "paren"}},
      // A second beat unit keeps its own dots.
      {"q = qd", "", {"quarter", "0", "quarter", "", "1"}},
      {"(qd = e.)", "", {"quarter", "1", "eighth", "paren", "1"}},
      {"q = qdx", "", {}},
      {"{h = q]", "", {}},
      // The breve and the long the import writes.
      {"u = 30", "", {"breve", "0", "30"}},
      {"q = v", "", {"quarter", "0", "long"}},
      {"q = #", "72", {"quarter", "0", "72"}},
      {"q = #", "", {"quarter", "0", "#"}},
      {"q=", "", {}},
      {"q=60", "", {"quarter", "0", "60"}},
      {"e= 60-72", "", {"eighth", "0", "60-72"}},
      {"xdd =   88", "", {"16th", "2", "88"}},
      {"w =e", "", {"whole", "0", "eighth"}},
      {"{q = 60}", "", {"quarter", "0", "60", "paren"}},
      {"{q = 60]", "", {"quarter", "0", "60"}},
      {"q = 60 bpm", "", {"quarter", "0", "60 "}},
      {"q = c 60", "", {"quarter", "0", "c. 60"}},
      {"h. = , 72", "", {"half", "1", "ca 72"}},
      {"q = 60 c", "", {"quarter", "0", "60 "}},
      {"Q = 60", "", {}},
      {"q - 60", "", {}},
      {"q = x1", "", {}},
      // A note alone: a metronome mark without a number.
      {"q", "", {"quarter", "0", ""}},
      {"{hd}", "", {"half", "1", "", "paren"}},
      {"xd", "", {"16th", "1", ""}},
      {"{", "", {}},
      {"k", "", {}},
  };
  for (const Case& c : cases) {
    std::int16_t count = -1;
    std::vector<std::string> values{"old"};
    const std::string parent = ParseMusicTextFont(c.text, "EngraverTextT", c.hash, count, values);
    if (c.values.empty()) {
      EXPECT_EQ(parent, "") << c.text;
      EXPECT_EQ(count, 0) << c.text;
      EXPECT_EQ(values, std::vector<std::string>{"old"});
    } else {
      EXPECT_EQ(parent, "metronome") << c.text;
      // The count is the full length of the list, from 3 for a plain mark to 5 when the second
      // unit has dots, and an empty place counts too.
      EXPECT_EQ(count, static_cast<std::int16_t>(c.values.size())) << c.text;
      EXPECT_EQ(values, c.values) << c.text;
    }
  }
}

TEST_F(MusicFont, QuarterToneAccidentalsOfPercussionFonts) {
  struct Case {
    std::int16_t code;
    const char* font;
    const char* accidental;
  };
  // The same sign sits at different codes: three-quarters-sharp is 229 in EngraverFontExtras but
  // 247 in Maestro Percussion and JazzPerc. Each of the two codes is also tried in a font where it
  // must give an empty name, and 66 is refused in plain Maestro.
  const Case cases[] = {
      {66, "Maestro Percussion", "quarter-flat"},   {66, "EngraverFontExtras", "quarter-flat"},
      {73, "JazzPerc", "three-quarters-flat"},      {181, "Tamburo", "quarter-sharp"},
      {229, "EngraverFontExtras", "three-quarters-sharp"}, {229, "Tamburo", ""},
      {247, "Maestro Percussion", "three-quarters-sharp"}, {247, "JazzPerc", "three-quarters-sharp"},
      {247, "EngraverFontExtras", ""},              {66, "Maestro", ""},
      {67, "Tamburo", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAccidental(c.code, c.font), c.accidental) << c.code << " " << c.font;
}

TEST_F(MusicFont, PlainNoteheadsOnlyWhereTheDurationDoesNotShowThem) {
  struct Case {
    std::int16_t code, duration, forced;
    const char* head;
    const char* filled;
  };
  // A head is named only when it differs from what the duration already implies, or when it is
  // forced. The filled 207 is silent at 1024 and named at 2048; the open 250 is silent at 4096 and
  // named at 1024. Forcing works with 1 and with -1, so the test is for not zero.
  const Case cases[] = {{207, 1024, 0, "", ""},       {207, 2048, 0, "normal", "yes"}, {207, 1024, 1, "normal", "yes"},
                        {250, 4096, 0, "", ""},        {250, 1024, 0, "normal", "no"},  {250, 4096, -1, "normal", "no"},
                        {207, 4096, 0, "normal", "yes"}};
  for (const Case& c : cases) {
    for (const char* font : {"Maestro", "Jazz", "Tamburo", "Arial"}) {
      // Both outputs start at values no row expects, which shows that they are reset even when no
      // head is named.
      std::string filled = "old";
      bool paren = true;
      EXPECT_EQ(ParseNotehead(c.code, font, c.duration, c.forced, filled, paren), c.head) << c.code << font;
      EXPECT_EQ(filled, c.filled);
      EXPECT_FALSE(paren);
    }
  }
}

// These codes are heads of a special shape or with parentheses, so they are named at duration 1024
// without being forced. The fill is empty for shapes that have none, such as slash and cross, and
// also when the font has no head at the code: 121 is a parenthesised normal head in
// EngraverFontSet but an open triangle in Maestro Wide.
TEST_F(MusicFont, NoteheadsFontByFont) {
  struct Case {
    std::int16_t code;
    const char* font;
    const char* head;
    const char* filled;
    bool paren;
  };
  const Case cases[] = {
      {79, "GoldenAgeMusic", "", "", false},     {79, "Petrucci", "diamond", "no", false},
      {88, "EngraverFontSet", "circle-x", "", false}, {88, "Maestro", "", "", false},
      {108, "EngraverFontSet", "normal", "yes", true}, {108, "Maestro", "", "", false},
      {121, "EngraverFontSet", "normal", "yes", true}, {121, "Maestro Wide", "triangle", "no", false},
      {173, "Petrucci", "", "", false},          {180, "EngraverFontSet", "", "", false},
      {180, "Maestro", "diamond", "no", false},  {202, "GoldenAgeMusic", "", "", false},
      {203, "Petrucci", "", "", false},          {203, "Maestro Wide", "slash", "", false},
      {227, "GoldenAgeMusic", "circle-x", "", false}, {227, "Petrucci", "square", "yes", false},
      {246, "Maestro", "cross", "", false},      {213, "Maestro", "slash", "", false},
      {253, "Jazz", "diamond", "no", false},     {208, "Jazz", "slash", "", false},
      {89, "Tamburo", "circle-x", "", false},    {89, "EngraverFontExtras", "", "", false},
      {122, "JazzPerc", "x", "", false},         {122, "EngraverFontExtras", "", "", false},
      {69, "EngraverFontExtras", "normal", "no", true}, {37, "Maestro Percussion", "normal", "no", false},
      {63, "Tamburo", "slash", "", false},       {116, "JazzPerc", "diamond", "yes", false},
      {43, "Arial", "", "", false},              {43, "maestro", "", "", false},
  };
  for (const Case& c : cases) {
    std::string filled = "old";
    bool paren = false;
    EXPECT_EQ(ParseNotehead(c.code, c.font, 1024, 0, filled, paren), c.head) << c.code << " " << c.font;
    EXPECT_EQ(filled, c.filled) << c.code << " " << c.font;
    EXPECT_EQ(paren, c.paren) << c.code << " " << c.font;
  }
}

// Every notehead value with each fill and parenthesis, written for a font by
// GetNotehead and read back by ParseNotehead: either the font has no character
// for it (0), or the character reads back as the same notehead.
TEST_F(MusicFont, NoteheadRoundTripForEveryFontGroup) {
  testing::XmlFixture xml;
  const char* values[] = {"normal", "slash", "triangle", "diamond", "square", "cross", "x", "circle-x", "none"};
  const char* fonts[] = {"Maestro", "Maestro Wide", "Petrucci", "EngraverFontSet", "GoldenAgeMusic", "Jazz",
                         "Maestro Percussion", "Tamburo", "JazzPerc", "EngraverFontExtras"};
  for (const char* font : fonts) {
    for (const char* value : values) {
      for (const bool filled : {true, false}) {
        for (const bool paren : {false, true}) {
          const std::string text = std::string("<notehead filled='") + (filled ? "yes" : "no") + "' parentheses='" +
                                   (paren ? "yes" : "no") + "'>" + value + "</notehead>";
          // The default fill passed is the opposite of the element's own attribute. If the
          // attribute were ignored, the wrong character would be chosen and the fill read back
          // below would not match.
          const std::int16_t code = GetNotehead(xml.element(text), font, !filled);
          if (code == 0) continue;
          std::string readFilled;
          bool readParen = false;
          // Forcing is needed because a normal head that suits its duration is otherwise left
          // unnamed: 207 at 1024 would read back as an empty name and fail the comparison.
          const std::string head = ParseNotehead(code, font, filled ? 1024 : 2048, 1, readFilled, readParen);
          const std::string what = std::string(font) + " " + text + " -> " + std::to_string(code);
          // Slash, cross, x, circle-x and none carry no fill of their own.
          const std::string v = value;
          const bool fillless = v == "slash" || v == "cross" || v == "x" || v == "circle-x" || v == "none";
          // A blank written for "none" in a percussion font is not read back
          // as a notehead: the percussion table has no blank.
          const std::string f = font;
          const bool percussion =
              f == "Maestro Percussion" || f == "Tamburo" || f == "JazzPerc" || f == "EngraverFontExtras";
          if (percussion && v == "none") {
            EXPECT_EQ(head, "") << what;
            continue;
          }
          EXPECT_EQ(head, v) << what;
          if (!fillless) {
            EXPECT_EQ(readFilled, filled ? "yes" : "no") << what;
          }
          // Only a normal head has to keep its parentheses; for the other shapes the character may
          // stand for the head without them.
          if (v == "normal") {
            EXPECT_EQ(readParen, paren) << what;
          }
        }
      }
    }
  }
}

TEST_F(MusicFont, GetNoteheadTable) {
  testing::XmlFixture xml;
  struct Case {
    const char* xml;  // nullptr: no element
    const char* font;
    bool defaultFilled;
    std::int16_t code;
  };
  // The element's own fill goes before the default, so filled='no' gives the open 250 although the
  // default is filled. Without an element the default decides between 250 and 207, even for Arial.
  // A fill or parentheses the font cannot show give 0 and not the nearest head: a parenthesised
  // normal head is 108 in EngraverFontSet when filled, but 0 when open and 0 in Maestro.
  const Case cases[] = {
      {nullptr, "Maestro", false, 250},                       {nullptr, "Arial", true, 207},
      {"<notehead>diamond</notehead>", "Jazz", true, 0},      {"<notehead filled='yes'>diamond</notehead>", "Jazz", false, 0},
      {"<notehead>diamond</notehead>", "Maestro", true, 226}, {"<notehead>diamond</notehead>", "Maestro", false, 225},
      {"<notehead filled='no'>normal</notehead>", "Petrucci", true, 250},
      {"<notehead parentheses='yes'>normal</notehead>", "EngraverFontSet", true, 108},
      {"<notehead parentheses='yes'>normal</notehead>", "EngraverFontSet", false, 0},
      {"<notehead parentheses='yes'>normal</notehead>", "Maestro", true, 0},
      {"<notehead parentheses='yes'>normal</notehead>", "Tamburo", false, 69},
      {"<notehead>square</notehead>", "Jazz", true, 227},     {"<notehead>square</notehead>", "Petrucci", false, 0},
      {"<notehead>square</notehead>", "GoldenAgeMusic", false, 173},
      {"<notehead>circle-x</notehead>", "Maestro", true, 0},  {"<notehead>circle-x</notehead>", "JazzPerc", true, 88},
      {"<notehead>arrow-down</notehead>", "Maestro", true, 0}, {"<notehead>x</notehead>", "Arial", true, 0},
      {"<notehead filled='maybe'>triangle</notehead>", "Maestro", true, 177},
  };
  for (const Case& c : cases) {
    // An empty node stands for a note without a notehead element, a case GetNotehead has to
    // accept.
    const dom::Node head = c.xml ? xml.element(c.xml) : dom::Node{};
    EXPECT_EQ(GetNotehead(head, c.font, c.defaultFilled), c.code) << (c.xml ? c.xml : "null") << " " << c.font;
  }
}

}  // namespace
}  // namespace trelmont
