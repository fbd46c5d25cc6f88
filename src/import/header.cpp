// The document header: the software that wrote the file, the refusal of
// files from the other program's beta converter, and the title, composer,
// rights and the created and modified stamps that the host expects of a
// document of its version.
#include <string>

#include "common/errors.hpp"
#include "common/format.hpp"
#include "common/skipped_marks.hpp"
#include "import/loading_support.hpp"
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

// The other program writes scores itself from its version 7 on, naming
// itself and its version ("Sibelius 7.1.3", "Sibelius 2019.12", "Sibelius
// Ultimate 2023.5"); the beta converter ran in the versions before it. A
// text names a version the beta could have run in where no number follows
// the name, or the first number after it is below 7.
constexpr int kFirstVersionWritingScores = 7;

bool NamesVersionBeforeOwnExport(std::string_view text, std::string_view name) {
  const std::size_t at = text.find(name);
  const std::size_t digit = text.find_first_of("0123456789", at + name.size());
  if (digit == std::string_view::npos) return true;
  int version = 0;
  for (std::size_t i = digit; i < text.size() && text[i] >= '0' && text[i] <= '9' && version < 1000; ++i)
    version = version * 10 + (text[i] - '0');
  return version < kFirstVersionWritingScores;
}

}  // namespace

bool WrittenByBetaConverter(const std::vector<std::string>& software) {
  constexpr std::string_view kOtherProgram = "Sibelius";
  bool namesBetaHost = false;
  for (const std::string& text : software) {
    if (text.find("Kestrin") != std::string::npos) return false;
    if (text.find(kOtherProgram) == std::string::npos) continue;
    // A text naming a version that exports on its own vouches for the file.
    if (!NamesVersionBeforeOwnExport(text, kOtherProgram)) return false;
    namesBetaHost = true;
  }
  return namesBetaHost;
}

namespace {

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

// A text of the file's header as a log line quotes it: its runs of white
// space (line breaks in a page text) as one blank, and past its first 80
// characters cut off ("...").
std::string Quoted(const std::string& text) {
  constexpr std::size_t kShown = 80;
  std::string out = "\"";
  bool blank = false;
  std::size_t characters = 0;
  for (const char c : rt::trim(text, rt::kWhiteSpace)) {
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (space && blank) continue;
    // A character starts at any byte but a UTF-8 continuation byte.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > kShown) return out + "...\"";
    out += space ? ' ' : c;
    blank = space;
  }
  return out + "\"";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// The header texts the document holds once the header is written.
struct HeldHeader {
  bool written = false;
  std::string title, composer, rights;
  bool holds(const std::string& text) const {
    return written && !text.empty() && (text == title || text == composer || text == rights);
  }
};

// A text of the file's header that the document does not hold at all: a
// notice, since the music loses nothing (a text held in another form is a
// value held, `HoldMark`).
void NotHeld(const std::string& line) { LogLine(LogKind::Notice, line); }

// The document's header holds a title, a composer and the rights; what else
// the file's header says is named in the log, one line for each kind, and so
// are the header's characters that the code page does not hold.
void NoteWhatTheHeaderLeaves(const Run& run, const HeldHeader& held, const dom::Node& creator,
                             const dom::Node& rights) {
  const std::string kHolds = " (the document's header holds the title, the composer and the rights)";
  if (!held.written) {
    std::vector<std::string> lost;
    if (!held.title.empty()) lost.push_back("the title " + Quoted(held.title));
    if (!held.composer.empty()) lost.push_back("the composer " + Quoted(held.composer));
    if (!held.rights.empty()) lost.push_back("the rights " + Quoted(held.rights));
    if (!lost.empty())
      NotHeld("A document of Finale " + std::to_string(run.FinaleVersion) + " holds no header; not held: " +
              Joined(lost));
  }

  const std::string movementTitle = TextOf(model::childElement(run.Root, "movement-title"));
  const dom::Node work = model::childElement(run.Root, "work");
  const std::string workTitle = TextOf(model::childElement(work, "work-title"));
  if (!movementTitle.empty() && !workTitle.empty() && workTitle != movementTitle)
    NotHeld("The work title " + Quoted(workTitle) + " is not held: the title is the movement title " +
            Quoted(movementTitle));
  if (const std::string number = TextOf(model::childElement(work, "work-number")); !number.empty())
    NotHeld("The work number " + Quoted(number) + " is not held" + kHolds);
  if (const std::string number = TextOf(model::childElement(run.Root, "movement-number")); !number.empty())
    NotHeld("The movement number " + Quoted(number) + " is not held" + kHolds);

  std::vector<std::string> creators, otherRights;
  for (const dom::Node& identification : run.Identifications) {
    for (const dom::Node& c : model::childElements(identification, "creator")) {
      const std::string text = TextOf(c);
      if (text.empty() || c == creator) continue;
      const std::string type = rt::trim(c.getAttribute("type").value_or(""), rt::kWhiteSpace);
      creators.push_back((type.empty() ? "creator" : type) + " " + Quoted(text));
    }
    for (const dom::Node& r : model::childElements(identification, "rights"))
      if (r != rights && !TextOf(r).empty()) otherRights.push_back(Quoted(TextOf(r)));
  }
  if (held.written && creator && !held.composer.empty() && !model::attributeIs(creator, "type", "composer")) {
    const std::string type = rt::trim(creator.getAttribute("type").value_or(""), rt::kWhiteSpace);
    HoldMark({}, "The " + (type.empty() ? std::string("creator") : type) + " " + Quoted(held.composer) +
                     " is held as the composer");
  }
  if (!creators.empty()) NotHeld("Creators not held" + kHolds + ": " + Joined(creators));
  if (!otherRights.empty()) NotHeld("Rights after the first not held: " + Joined(otherRights));

  // Page texts: one that shows a text the header holds (the title, as a
  // program writes it on the first page) comes back as that text.
  std::vector<std::string> credits;
  for (const dom::Node& credit : model::childElements(run.Root, "credit")) {
    std::string text;
    for (const dom::Node& words : model::childElements(credit, "credit-words")) text += words.text();
    text = rt::trim(text, rt::kWhiteSpace);
    if (text.empty() || held.holds(text)) continue;
    credits.push_back(Quoted(text));
  }
  if (!credits.empty()) NotHeld("Page texts (credit) not held" + kHolds + ": " + Joined(credits));

  if (!held.written) return;
  loading::NoteReplacedCharacters(MarkPlace{}, "title", held.title);
  loading::NoteReplacedCharacters(MarkPlace{}, "composer", held.composer);
  loading::NoteReplacedCharacters(MarkPlace{}, "rights", held.rights);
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
    std::vector<std::string> texts;
    for (const dom::Node& identification : identifications) {
      for (const dom::Node& encoding : model::childElements(identification, "encoding")) {
        for (const dom::Node& software : model::childElements(encoding, "software")) {
          texts.push_back(rt::trim(software.text(), rt::kWhiteSpace));
          if (run.Software.empty())
            run.Software = texts.back();
          else
            run.Software += " " + texts.back();
        }
      }
    }
    if (WrittenByBetaConverter(texts)) RaiseOwn(Code(0x800407CD), LoadResString(229));

    std::string title = TextOf(model::childElement(run.Root, "movement-title"));
    if (title.empty()) title = TextOf(model::findPath(run.Root, {"work", "work-title"}));
    dom::Node creator =
        firstBelow({"creator"}, [](const dom::Node& c) { return model::attributeIs(c, "type", "composer"); });
    if (!creator) creator = firstBelow({"creator"}, any);
    const std::string composer = TextOf(creator);
    const dom::Node rightsNode = firstBelow({"rights"}, any);
    const std::string rights = TextOf(rightsNode);
    const bool found = !title.empty() || !composer.empty() || !rights.empty();
    NoteWhatTheHeaderLeaves(run, {found && run.FinaleVersion >= 2001, title, composer, rights}, creator, rightsNode);
    if (!found || run.FinaleVersion < 2001) return;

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
