/*
 * Checks the font classes, the percussion font that goes with a music font, and the language
 * guessed from accented letters, each against a table of inputs and expected answers.
 */
#include "common/fonts.hpp"

#include "notation_support.hpp"

namespace trelmont {
namespace {

class Fonts : public testing::LoggedTest {};

TEST_F(Fonts, ClassesByExactName) {
  struct Case {
    const char* name;
    bool music, musicText, text;
  };
  // Matching is exact: a lower-case first letter, a trailing space or an added word puts a name in
  // no class. Text fonts are not simply the remainder, since Courier New is in no class, and
  // JazzText counts as text, not as music text.
  const Case cases[] = {
      {"Maestro", true, false, false},          {"Maestro Wide", true, false, false},
      {"Jazz", true, false, false},             {"Petrucci", true, false, false},
      {"EngraverFontSet", true, false, false},  {"GoldenAgeMusic", true, false, false},
      {"EngraverTextT", false, true, false},    {"EngraverTextH", false, true, false},
      {"EngraverTextNCS", false, true, false},  {"Times New Roman", false, false, true},
      {"Arial", false, false, true},            {"JazzText", false, false, true},
      {"JazzTextExtended", false, false, true}, {"maestro", false, false, false},
      {"Maestro ", false, false, false},        {"Courier New", false, false, false},
      {"", false, false, false},                {"Maestro Percussion", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMusicFont(c.name), c.music) << '"' << c.name << '"';
    EXPECT_EQ(IsMusicTextFont(c.name), c.musicText) << '"' << c.name << '"';
    EXPECT_EQ(IsTextFont(c.name), c.text) << '"' << c.name << '"';
  }
}

TEST_F(Fonts, PercussionFontOfAMusicFont) {
  // Unlisted names, among them the empty one and lower-case jazz, get EngraverFontExtras.
  const std::pair<const char*, const char*> cases[] = {
      {"Maestro", "Maestro Percussion"}, {"Maestro Wide", "Maestro Percussion"}, {"Jazz", "JazzPerc"},
      {"Petrucci", "Tamburo"},           {"GoldenAgeMusic", "EngraverFontExtras"},
      {"EngraverFontSet", "EngraverFontExtras"}, {"", "EngraverFontExtras"}, {"jazz", "EngraverFontExtras"}};
  for (const auto& [music, percussion] : cases) EXPECT_EQ(PercussionFont(music), percussion) << music;
}

TEST_F(Fonts, LanguageGuessFromSmallAccentedLetters) {
  // Small ä, ö, ü and ß mean German, é, è and ç French, and ñ Spanish, while ë and the capitals Ü
  // and Ñ decide nothing. German wins over French even when the French letter comes first, as in
  // Été für.
  const std::pair<const char*, const char*> cases[] = {
      {"Stra\u00DFe", "de"},   {"sch\u00F6n", "de"},      {"M\u00E4rz", "de"},    {"f\u00FCr", "de"},
      {"\u00DCber", ""},       {"caf\u00E9", "fr"},       {"tr\u00E8s", "fr"},    {"gar\u00E7on", "fr"},
      {"Se\u00F1or", "es"},    {"No\u00EBl", ""},         {"\u00C9t\u00E9 f\u00FCr", "de"},
      {"plain", ""},           {"", ""},                  {"\u00D1", ""},
  };
  for (const auto& [text, language] : cases) EXPECT_EQ(LanguageCheckWestern(text), language) << text;
}

}  // namespace
}  // namespace trelmont
