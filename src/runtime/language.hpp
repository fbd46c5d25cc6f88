#pragma once
// The user's language, as Windows language identifiers: German 1031, English
// 1033, Italian 1040, Japanese 1041. It follows the locale (LC_ALL, then
// LC_MESSAGES, then LANG); an explicit choice overrides it.
#include <optional>
#include <string_view>

namespace rt {

inline constexpr int kGerman = 1031, kEnglish = 1033, kItalian = 1040, kJapanese = 1041;

int userLanguage();
// From a locale name ("de_DE.UTF-8", "ja", "C"): the language, English for any other.
int languageFromLocale(std::string_view locale);
// From "de", "en", "it", "ja" or a number; nullopt for anything else.
std::optional<int> languageFromName(std::string_view name);
void setLanguageOverride(std::optional<int> language);

}  // namespace rt
