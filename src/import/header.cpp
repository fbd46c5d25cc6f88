// The document header: the software that wrote the file, the refusal of
// files from the other program's beta converter, and the title, composer,
// rights and the created and modified stamps that the host expects of a
// document of its version.
#include <string>

#include "common/errors.hpp"
#include "common/format.hpp"
#include "import/procedures.hpp"
#include "model/element_access.hpp"
#include "records/answers.hpp"
#include "records/header.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

std::string TextOf(const dom::Node& node) { return node ? rt::trim(node.text(), rt::kWhiteSpace) : std::string(); }

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CalendarDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp + (mp < 10 ? 3 : -9);
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  return {static_cast<std::int32_t>(y), static_cast<std::int32_t>(m), static_cast<std::int32_t>(d)};
}

// The version words the header records for each host version; later
// versions get zeros.
struct VersionWords {
  std::int32_t Year, Enigma, App, File;
};
constexpr VersionWords kVersionWords[] = {
    {2001, 0x06000107, 0x06020402, 0x06000107}, {2002, 0x07000210, 0x07000401, 0x07000210},
    {2003, 0x08000205, 0x08000402, 0x08000205}, {2004, 0x09000216, 0x09000402, 0x09000216},
    {2005, 0x0A00010A, 0x0A000401, 0x0A00010A},
};

VersionWords WordsOf(std::int32_t version) {
  for (const VersionWords& w : kVersionWords)
    if (w.Year == version) return w;
  return {version, 0, 0, 0};
}

}  // namespace

std::optional<CalendarDate> EncodingDate(const std::string& text) {
  if (text.size() != 10) return std::nullopt;
  const std::string_view t(text);
  const std::string_view y = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
  const auto digits = [](std::string_view part) {
    for (char c : part)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
  // Months and days past their ends carry over into the following ones.
  const std::int64_t months = std::int64_t{rt::toInt16(y)} * 12 + rt::toInt16(m) - 1;
  const std::int64_t year = months >= 0 ? months / 12 : (months - 11) / 12;
  const std::int64_t month = months - year * 12 + 1;
  return CivilFromDays(DaysFromCivil(year, month, 1) + rt::toInt16(d) - 1);
}

void InitializeHeader(Run& run) {
  Guard("FromXml InitializeHeader error ", Code(0x8004056A), [&] {
    run.Software.clear();
    run.Identifications.clear();
    // One walk finds every identification; each header field is then a short
    // path below them, taken in document order.
    for (const dom::Node& identification : run.Root.getElementsByTagName("identification"))
      run.Identifications.push_back(identification);
    const std::vector<dom::Node>& identifications = run.Identifications;
    auto firstBelow = [&](std::initializer_list<std::string_view> path, auto accept) {
      for (const dom::Node& identification : identifications)
        if (dom::Node found = model::findPath(identification, path, accept)) return found;
      return dom::Node();
    };
    const model::AnyElement any;
    for (const dom::Node& identification : identifications) {
      for (const dom::Node& encoding : model::childElements(identification, "encoding")) {
        for (const dom::Node& software : model::childElements(encoding, "software")) {
          const std::string text = rt::trim(software.text(), rt::kWhiteSpace);
          if (run.Software.empty())
            run.Software = text;
          else
            run.Software += " " + text;
        }
      }
    }
    if (run.Software.find("Sibelius") != std::string::npos && run.Software.find("Kestrin") == std::string::npos)
      RaiseOwn(Code(0x800407CD), LoadResString(229));

    std::string title = TextOf(model::childElement(run.Root, "movement-title"));
    if (title.empty()) title = TextOf(model::findPath(run.Root, {"work", "work-title"}));
    dom::Node creator =
        firstBelow({"creator"}, [](const dom::Node& c) { return model::attributeIs(c, "type", "composer"); });
    if (!creator) creator = firstBelow({"creator"}, any);
    const std::string composer = TextOf(creator);
    const std::string rights = TextOf(firstBelow({"rights"}, any));
    if ((title.empty() && composer.empty() && rights.empty()) || run.FinaleVersion < 2001) return;

    const std::int32_t version = run.FinaleVersion;
    const VersionWords words = WordsOf(version);
    const CalendarDate created =
        EncodingDate(TextOf(firstBelow({"encoding", "encoding-date"}, any))).value_or(run.Today);
    Header h;
    h.HeaderType("ENIGMA BINARY FILE");
    h.Copyright("Finale(R) " + std::to_string(version) + " Copyright (c) 1987-" + std::to_string(version - 1) +
                (version >= 2004 ? " MakeMusic! Inc." : " Coda Music Technology"));
    h.Status(1, version == 2001 ? 2 : 6);
    h.CreatedYear(rt::checked16(created.Year));
    h.CreatedMonth(rt::checked16(created.Month));
    h.CreatedDay(rt::checked16(created.Day));
    h.CreatedEnigmaVersion(words.Enigma);
    h.CreatedAppVersion(words.App);
    h.CreatedFileVersion(words.File);
    h.CreatedApplication("FIN");
    h.CreatedPlatform("WIN");
    h.ModifiedYear(rt::checked16(run.Today.Year));
    h.ModifiedMonth(rt::checked16(run.Today.Month));
    h.ModifiedDay(rt::checked16(run.Today.Day));
    h.ModifiedEnigmaVersion(words.Enigma);
    h.ModifiedAppVersion(words.App);
    h.ModifiedFileVersion(words.File);
    h.ModifiedApplication("FIN");
    h.ModifiedPlatform("WIN");
    h.Title(title);
    h.Composer(composer);
    h.UserCopyright(rights);
    h.Save();
  });
}

}  // namespace trelmont::importing
