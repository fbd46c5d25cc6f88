/*
 * Picks the user's language: an override if one is set, otherwise the first non-empty locale
 * variable, otherwise English.
 */
#include "runtime/language.hpp"

#include <cstdlib>
#include <string>

namespace rt {
namespace {
std::optional<int> gOverride;
}

int languageFromLocale(std::string_view locale) {
  // Cuts at the first underscore, dot or at sign, so de_DE.UTF-8 becomes de; without one, npos
  // keeps the whole name.
  const std::string_view lang = locale.substr(0, locale.find_first_of("_.@"));
  if (lang == "de") return kGerman;
  if (lang == "it") return kItalian;
  if (lang == "ja") return kJapanese;
  return kEnglish;
}

std::optional<int> languageFromName(std::string_view name) {
  if (name == "de" || name == "1031") return kGerman;
  if (name == "en" || name == "1033") return kEnglish;
  if (name == "it" || name == "1040") return kItalian;
  if (name == "ja" || name == "1041") return kJapanese;
  return std::nullopt;
}

void setLanguageOverride(std::optional<int> language) { gOverride = language; }

int userLanguage() {
  if (gOverride) return *gOverride;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // The first non-empty variable decides even when its language is unknown: with LC_ALL set to C
    // the answer is English, whatever LANG says.
    if (value && *value) return languageFromLocale(value);
  }
  return kEnglish;
}

}  // namespace rt
