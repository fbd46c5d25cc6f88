/*
 * Translates between MuseData font numbers and the font attributes of a score element, and cuts
 * direction text at its font switches. Reading and writing are not mirror images: AddFontNumber
 * knows every number in the table, while ConvertFontNumber answers only 1, 21, 31, 32, 33 or
 * nothing. DivideFonts hands back the numbers it finds as plain digits, the form that
 * AddFontNumber takes.
 */
#include "musedata/fonts.hpp"

#include <array>
#include <string_view>

#include "musedata/columns.hpp"
#include "musedata/errors.hpp"

namespace vannoway {

namespace {

constexpr std::uint32_t kAddFontNumber = 0x17C0;
constexpr std::uint32_t kConvertFontNumber = 0x17C1;
constexpr std::uint32_t kDivideFonts = 0x1780;

struct FontRow {
  std::string_view number;
  std::string_view family;
  std::string_view weight;
  std::string_view style;
};

// An empty weight or style means that the attribute is not set. The count must match the rows: a
// larger one would add blank rows at the end, and an empty number would then match one of them.
constexpr std::array<FontRow, 23> kFonts{{
    {"1", "music", "", ""},        {"21", "sans-serif", "", ""}, {"22", "serif", "", ""},
    {"25", "serif", "", ""},       {"31", "serif", "", ""},      {"34", "serif", "", ""},
    {"37", "serif", "", ""},       {"43", "serif", "", ""},      {"46", "serif", "", ""},
    {"61", "serif", "", ""},       {"67", "serif", "", ""},      {"76", "serif", "", ""},
    {"23", "serif", "bold", ""},   {"32", "serif", "bold", ""},  {"38", "serif", "bold", ""},
    {"44", "serif", "bold", ""},   {"68", "serif", "bold", ""},  {"77", "serif", "bold", ""},
    {"24", "serif", "", "italic"}, {"33", "serif", "", "italic"}, {"39", "serif", "", "italic"},
    {"45", "serif", "", "italic"}, {"69", "serif", "", "italic"},
}};

}  // namespace

void AddFontNumber(dom::Node& element, const std::string& number) {
  Guard("MuseData AddFontNumber error ", kAddFontNumber, [&] {
    for (const FontRow& row : kFonts) {
      if (row.number != number) continue;
      element.setAttribute("font-family", row.family);
      if (!row.weight.empty()) element.setAttribute("font-weight", row.weight);
      if (!row.style.empty()) element.setAttribute("font-style", row.style);
      return;
    }
  });
}

std::string ConvertFontNumber(const dom::Node& element) {
  return Guard("MuseData ConvertFontNumber error ", kConvertFontNumber, [&]() -> std::string {
    const std::string family = element.getAttribute("font-family").value_or("");
    if (family == "music") return "1";
    if (family == "sans-serif") return "21";
    if (family != "serif") return "";
    // Italic is tested before bold, so bold italic text becomes 33. Numbers fold together on a
    // round trip: 45 is read as serif italic and written back as 33.
    if (element.getAttribute("font-style").value_or("") == "italic") return "33";
    if (element.getAttribute("font-weight").value_or("") == "bold") return "32";
    return "31";
  });
}

// Example: "!33dolce !31p" gives the runs "dolce " and "p" with the fonts "33" and "31", and the
// answer 2.
int DivideFonts(const std::string& text, std::vector<std::string>& runs, std::vector<std::string>& fonts) {
  return Guard("MuseData DivideFonts error ", kDivideFonts, [&]() -> int {
    runs.assign(1, text);
    fonts.assign(1, "");
    // Read by position: a text of many escapes costs in line with its length.
    std::string_view rest = text;
    std::string pending;
    std::size_t index = 0;
    bool firstPass = true;
    for (;;) {
      const std::size_t bang = rest.find('!');
      if (bang == std::string_view::npos) {
        runs[index] = std::move(pending.append(rest));
        return static_cast<int>(index + 1);
      }
      std::size_t end = bang + 1;
      while (end < rest.size() && isDigit(rest[end])) ++end;
      if (end > bang + 1) {
        // An escape at the very start of the text opens the first run itself.
        if (!(firstPass && bang == 0)) {
          runs[index] = std::move(pending.append(rest.substr(0, bang)));
          ++index;
          runs.resize(index + 1);
          fonts.resize(index + 1);
        }
        fonts[index] = rest.substr(bang + 1, end - bang - 1);
        // The branch above may have moved from `pending`, which leaves its content unspecified
        // until it is cleared.
        pending.clear();
        rest.remove_prefix(end);
      } else {
        // A "!" without digits is ordinary text. It waits in `pending` for the rest of its run, so
        // "a!b" stays one run.
        pending.append(rest.substr(0, bang + 1));
        rest.remove_prefix(bang + 1);
      }
      firstPass = false;
    }
  });
}

}  // namespace vannoway
