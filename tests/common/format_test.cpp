/*
 * Checks how numbered placeholders are filled, how texts are looked up by language with English as
 * the substitute, and how the user's language is chosen. Plain substitution and lookup come first,
 * then the call that joins them. The language override and the environment belong to the process,
 * so a test that changes them can affect later ones.
 */
#include "common/format.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "common/errors.hpp"
#include "runtime/language.hpp"

namespace trelmont {
namespace {

// Arguments go in one after another, and filling stops at the first number the text lacks: without
// %2, %3 stays. Text inserted for %1 can bring in a %2 that is then filled, but a %1 inside it is
// left alone. %10 is read as %1 followed by 0.
TEST(FormatString, Table) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {"plain", {"a"}, "plain"},
      {"no first %2 here", {"a", "b"}, "no first %2 here"},
      {"%1 and %3", {"a", "b", "c"}, "a and %3"},
      {"%1 %2 %3", {"a"}, "a %2 %3"},
      {"%1/%1", {"x"}, "x/x"},
      {"[%1]", {"%2", "two"}, "[two]"},
      {"[%1]", {"%1"}, "[%1]"},
      {"%10", {"a"}, "a0"},
      {"%3 %2 %1", {"a", "b", "c"}, "c b a"},
      {"", {"a"}, ""},
      {"%1", {}, "%1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatString(c.text, c.args), c.expected) << c.text;
}

TEST(StringTable, LanguagesAndTheEnglishFallback) {
  EXPECT_EQ(LoadResString(149, rt::kEnglish), "Untitled");
  EXPECT_EQ(LoadResString(149, rt::kGerman), "Unbenannt");
  EXPECT_EQ(LoadResString(149, rt::kItalian), "Senza nome");
  EXPECT_EQ(LoadResString(149, rt::kJapanese), "\xE5\x90\x8D\xE7\xA7\xB0\xE6\x9C\xAA\xE8\xA8\xAD\xE5\xAE\x9A");
  EXPECT_EQ(LoadResString(102, rt::kJapanese), "MuseData(&M)");
  EXPECT_EQ(LoadResString(226, rt::kJapanese), "MS UI Gothic");
  // Entries a language lacks come from the English table.
  EXPECT_EQ(LoadResString(216, rt::kItalian), "Quavrel One Bar Repeat");
  EXPECT_EQ(LoadResString(229, rt::kGerman), LoadResString(229, rt::kEnglish));
  EXPECT_EQ(LoadResString(231, rt::kJapanese), "Quavrel requires MSXML 3 to be installed");
}

TEST(StringTable, EveryLanguageKeepsTheEnglishPlaceholders) {
  for (int id = 101; id <= 231; ++id) {
    std::string en;
    try {
      en = LoadResString(id, rt::kEnglish);
    } catch (const rt::Error&) {
      // A number without an English entry is a gap, with nothing to compare.
      continue;
    }
    for (int lang : {rt::kGerman, rt::kItalian, rt::kJapanese}) {
      const std::string t = LoadResString(id, lang);
      for (const char* ph : {"%1", "%2", "%3"})
        EXPECT_EQ(en.find(ph) == std::string::npos, t.find(ph) == std::string::npos) << id << " " << lang << " " << ph;
    }
  }
}

TEST(StringTable, LanguageFollowsTheLocale) {
  EXPECT_EQ(rt::languageFromLocale("de_DE.UTF-8"), rt::kGerman);
  EXPECT_EQ(rt::languageFromLocale("it_IT"), rt::kItalian);
  EXPECT_EQ(rt::languageFromLocale("ja_JP.eucJP"), rt::kJapanese);
  EXPECT_EQ(rt::languageFromLocale("C"), rt::kEnglish);
  EXPECT_EQ(rt::languageFromLocale("fr_FR"), rt::kEnglish);
  ::setenv("LC_ALL", "", 1);
  ::setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  // The empty LC_ALL counts as unset, and LC_MESSAGES then wins over LANG.
  EXPECT_EQ(rt::userLanguage(), rt::kItalian);
  rt::setLanguageOverride(rt::kJapanese);
  EXPECT_EQ(rt::userLanguage(), rt::kJapanese);
  rt::setLanguageOverride(std::nullopt);
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(rt::userLanguage(), rt::kEnglish);
}

TEST(FormatResString, FillsTheEntryAndNumbersAMissingOne) {
  // Fixes the language, so the expected text does not depend on the machine's locale.
  rt::setLanguageOverride(rt::kEnglish);
  EXPECT_EQ(FormatResString(157, {"2", "14"}), "Error while exporting Quavrel file at part 2, measure 14");
  std::vector<std::string> lines;
  SetErrorLogObserver([&](const std::string& l) { lines.push_back(l); });
  try {
    // Entry 230 does not exist: the log shows runtime error 326, while the caller gets the
    // function's own code.
    FormatResString(230, {});
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_TRUE(IsCode(e, static_cast<std::int32_t>(0x80040697)));
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("FormatResString error 326: ", 0), 0u);
  ResetErrorsForTesting();
  rt::setLanguageOverride(std::nullopt);
}

}  // namespace
}  // namespace trelmont
