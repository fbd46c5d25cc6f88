// Lyrics: one syllable record of a verse, chorus or section as a `lyric`
// element. Whether a syllable begins, continues or ends a word follows from
// its hyphen and from whether the last syllable of the same kind and number
// left a word open (Run's word-open tables, cleared for every part).
#include <string>
#include <string_view>
#include <vector>

#include "common/dom_utilities.hpp"
#include "common/skipped_marks.hpp"
#include "export/elements.hpp"
#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/lyrics.hpp"
#include "runtime/strings.hpp"

namespace trelmont::exporting {

namespace {

using answers::Code;

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kSoftHyphen = "\xC2\xAD";

struct Kind {
  std::string_view name;
  std::vector<bool> Run::*open;
};

Kind KindOf(const LyricSyllable& record) {
  const std::string_view cls = record.ClassName();
  if (cls == "VerseLyric") return {"verse", &Run::VerseWordOpen};
  if (cls == "ChorusLyric") return {"chorus", &Run::ChorusWordOpen};
  if (cls == "SectionLyric") return {"section", &Run::SectionWordOpen};
  throw rt::Error(Code(0x800403F3), std::string(kSource),
                  "CreateLyric passed a " + std::string(cls) + ", not a Lyric");
}

}  // namespace

dom::Node CreateLyric(Run& run, const LyricSyllable& record, const XmlPart& part) {
  const Kind kind = KindOf(record);
  return Guard("ToXml CreateLyric error ", Code(0x800403F2), [&]() -> dom::Node {
    std::string text = rt::trim(record.Text(), rt::kSpaces);
    if (text == kNoBreakSpace) text.clear();
    const bool hyphen = record.IsHyphen() != 0;
    const bool extend = record.Wext() > 0;
    const std::int16_t n = record.RawTextNum();
    if (n < 1) {
      SkipMark({std::to_string(part.Number()), std::to_string(part.Measure()), "lyric"},
               "the " + std::string(kind.name) + " syllable of entry " + std::to_string(record.Entnum()) +
                   " has lyric number " + std::to_string(n));
      return {};
    }
    std::vector<bool>& open = run.*kind.open;
    if (static_cast<std::size_t>(n) > open.size()) open.resize(static_cast<std::size_t>(n), false);
    std::vector<bool>::reference wordOpen = open[static_cast<std::size_t>(n - 1)];

    dom::Node lyric = NewElement(run.Score(), "lyric");
    lyric.setAttribute("number", std::to_string(n));
    if (kind.name != run.OnlyLyricType) lyric.setAttribute("name", std::string(kind.name));
    const std::int16_t font = record.Font();
    const std::int32_t locale =
        font >= 0 && static_cast<std::size_t>(font) < run.Locales.size() ? run.Locales[static_cast<std::size_t>(font)] : 0;
    while (!text.empty()) {
      // Syllables joined by a no-break space are elided into one lyric.
      const std::size_t stop = text.find(kNoBreakSpace);
      // A hyphen inside a syllable is held as a soft hyphen, so that the
      // host does not break the word there: it is a hyphen again.
      std::string piece = text.substr(0, stop);
      for (std::size_t at = piece.find(kSoftHyphen); at != std::string::npos; at = piece.find(kSoftHyphen, at + 1))
        piece.replace(at, kSoftHyphen.size(), "-");
      text = stop == std::string::npos ? std::string() : text.substr(stop + kNoBreakSpace.size());
      dom::Node textElement = NewElement(run.Score(), "text");
      if (!piece.empty()) {
        dom::Document doc = run.Score();
        AddTextNodes(doc, textElement, piece, locale);
      }
      const bool leavesOpen = text.empty() ? hyphen : false;
      if (record.Efx() & 1) textElement.setAttribute("font-weight", "bold");
      if (record.Efx() & 2) textElement.setAttribute("font-style", "italic");
      const char* syllabic = wordOpen ? (leavesOpen ? "middle" : "end") : (leavesOpen ? "begin" : "single");
      wordOpen = leavesOpen;
      AppendElement(lyric, "syllabic", syllabic);
      lyric.appendChild(textElement);
      // The elision is the no-break space it stands for: an empty one is
      // drawn as nothing, the syllables run together ("1.Süs").
      if (!text.empty()) AppendElement(lyric, "elision", kNoBreakSpace);
    }
    if (extend) AppendElement(lyric, "extend");
    return lyric;
  });
}

}  // namespace trelmont::exporting
