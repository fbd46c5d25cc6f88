/*
 * Looks up localised messages by number and fills their numbered placeholders. The embedded text
 * tables are parsed into maps once, on the first lookup, and kept for the life of the program. A
 * lookup goes to the map of the requested language, then to the English one, and raises a runtime
 * error if both fail; FormatResString passes the entry it finds on to FormatString.
 */
#include "common/format.hpp"

#include <map>
#include <string_view>

#include "common/errors.hpp"
#include "runtime/error.hpp"
#include "runtime/language.hpp"

namespace trelmont {
namespace resources {
extern const std::string_view strings_de;
extern const std::string_view strings_en;
extern const std::string_view strings_it;
extern const std::string_view strings_ja;
}  // namespace resources

namespace {

using Table = std::map<std::int32_t, std::string>;

// Reads one entry a line: decimal id, tab, text. Blank lines, lines starting with # and lines
// without a tab are skipped. The id must be plain digits, since its characters are not checked.
Table parse(std::string_view text) {
  Table t;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::int32_t id = 0;
    for (char c : line.substr(0, tab)) id = id * 10 + (c - '0');
    // emplace keeps the first entry when an id appears twice.
    t.emplace(id, std::string(line.substr(tab + 1)));
  }
  return t;
}

const Table& table(int language) {
  static const Table de = parse(resources::strings_de);
  static const Table en = parse(resources::strings_en);
  static const Table it = parse(resources::strings_it);
  static const Table ja = parse(resources::strings_ja);
  switch (language) {
    case rt::kGerman: return de;
    case rt::kItalian: return it;
    case rt::kJapanese: return ja;
    default: return en;
  }
}

}  // namespace

std::string FormatString(std::string_view text, std::span<const std::string> args) {
  return Guard("FormatString error ", 0x80040696, [&] {
    std::string work(text);
    for (std::size_t i = 1; i <= args.size(); ++i) {
      const std::string key = "%" + std::to_string(i);
      std::size_t at = work.find(key);
      if (at == std::string::npos) break;
      const std::string& value = args[i - 1];
      while (at != std::string::npos) {
        work.replace(at, key.size(), value);
        // The search resumes behind the inserted value, so an argument that itself contains "%1"
        // is not replaced again without end.
        at = work.find(key, at + value.size());
      }
    }
    return work;
  });
}

std::string LoadResString(std::int32_t id, int language) {
  const Table& chosen = table(language);
  if (auto it = chosen.find(id); it != chosen.end()) return it->second;
  const Table& english = table(rt::kEnglish);
  if (auto it = english.find(id); it != english.end()) return it->second;
  rt::raiseRuntime(rt::err::ResourceNotFound);
}

std::string LoadResString(std::int32_t id) { return LoadResString(id, rt::userLanguage()); }

std::string FormatResString(std::int32_t id, std::span<const std::string> args) {
  return Guard("FormatResString error ", 0x80040697, [&] { return FormatString(LoadResString(id), args); });
}

}  // namespace trelmont
