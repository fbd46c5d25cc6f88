// Lyrics: every syllable of the score turned into the host's lyric text,
// gathered per kind (verse, chorus, section) and lyric number into raw text
// blocks before any part is loaded, and the assignments that point an entry
// at its syllable in its block while the parts are loaded.
//
// Parts are taken in the part list's order both when the blocks are filled
// and when the syllables are counted, so that a position always points at
// the part's own syllable.
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.hpp"
#include "common/expression_playback.hpp"
#include "common/finale_com.hpp"
#include "common/skipped_marks.hpp"
#include "common/text_commands.hpp"
#include "import/catalogues.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "records/answers.hpp"
#include "records/fonts.hpp"
#include "records/frames.hpp"
#include "records/lyrics.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;
constexpr std::size_t kBlockLimit = 32000;
constexpr std::string_view kSoftHyphen = "\xC2\xAD";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kUndertie = "\xE2\x80\xBF";

// Characters, not bytes: the host counts the text in its code page, where
// each of them is one byte.
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (const char ch : text) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The longest start of a block's text of at most `limit` characters that
// ends between two of its pieces: a character, a caret ("^^") or a
// formatting command ("^efx(italic)"). A cut inside one would leave half a
// command, which no reader of the block can parse. `kept` is the number of
// characters kept.
std::string FirstCharacters(const std::string& text, std::size_t limit, std::size_t& kept) {
  const std::string_view all = text;
  std::size_t i = 0;
  kept = 0;
  while (i < all.size()) {
    // The block's carets are escaped and its commands closed: each piece
    // ends soon after it starts.
    std::size_t end = all[i] == '^' ? i + CaretPieceLength(all.substr(i)) : i + 1;
    while (end < all.size() && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80) ++end;
    const std::size_t characters = Characters(all.substr(i, end - i));
    if (kept + characters > limit) break;
    kept += characters;
    i = end;
  }
  return text.substr(0, i);
}

// A lyric number counted in a wider type, so that counting up to the
// highest one the host holds (32767) ends.
std::int16_t Number(int i) { return static_cast<std::int16_t>(i); }

// A syllable's own text in the host's syntax: its hyphens and spaces are not
// word breaks, and a caret is not a command. An undertie written into the
// text (the elision of programs that write one text) is the host's elision:
// the code page has no such character.
std::string HostSyllable(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (text.compare(i, kUndertie.size(), kUndertie) == 0) {
      out += kNoBreakSpace;
      i += kUndertie.size() - 1;
    } else if (ch == '-') {
      out += kSoftHyphen;
    } else if (ch == ' ') {
      out += kNoBreakSpace;
    } else if (ch == '^') {
      out += "^^";
    } else {
      out += ch;
    }
  }
  return out;
}

enum class Kind { Verse, Chorus, Section };
constexpr Kind kKinds[] = {Kind::Verse, Kind::Chorus, Kind::Section};

Kind KindOf(const std::string& word) {
  if (word == "chorus") return Kind::Chorus;
  if (word == "section") return Kind::Section;
  return Kind::Verse;
}

LyricTable& Table(Run& run, Kind kind) {
  switch (kind) {
    case Kind::Chorus:
      return run.ChorusTexts;
    case Kind::Section:
      return run.SectionTexts;
    case Kind::Verse:
      break;
  }
  return run.VerseTexts;
}

std::int16_t CreateBlock(Kind kind, const std::string& text) {
  switch (kind) {
    case Kind::Chorus:
      return CreateChorusLyricText(text);
    case Kind::Section:
      return CreateSectionLyricText(text);
    case Kind::Verse:
      break;
  }
  return CreateVerseLyricText(text);
}

constexpr const char* KindWord(Kind kind) {
  return kind == Kind::Chorus ? "chorus" : kind == Kind::Section ? "section" : "verse";
}

// The lyrics of the notes of the part's own element, in document order
// (none for a part without one).
std::vector<dom::Node> PartLyrics(Run& run, std::int16_t part) {
  std::vector<dom::Node> lyrics;
  const dom::Node element = run.Part(part).Part();
  if (!element) return lyrics;
  for (const dom::Node& measure : element.children()) {
    if (!measure.isElement("measure")) continue;
    for (const dom::Node& note : measure.children()) {
      if (!note.isElement("note")) continue;
      for (const dom::Node& lyric : note.children())
        if (lyric.isElement("lyric")) lyrics.push_back(lyric);
    }
  }
  return lyrics;
}

}  // namespace

void LyricTable::Reset(std::int16_t parts, std::int16_t width) {
  width_ = width;
  rows_.assign(static_cast<std::size_t>(parts < 0 ? 0 : parts),
               std::vector<LyricTableEntry>(static_cast<std::size_t>(width)));
}

void LyricTable::Widen(std::int16_t width) {
  if (width <= width_) return;
  width_ = width;
  for (auto& row : rows_) row.resize(static_cast<std::size_t>(width));
}

LyricTableEntry& LyricTable::At(std::int16_t part, std::int16_t number) {
  if (part < 1 || number < 1 || static_cast<std::size_t>(part) > rows_.size() || number > width_)
    rt::raiseRuntime(rt::err::Subscript);
  return rows_[static_cast<std::size_t>(part - 1)][static_cast<std::size_t>(number - 1)];
}

bool GetLyricAttributes(const dom::Node& lyric, std::string& kind, std::int16_t& number) {
  return Guard("FromXml GetLyricAttributes error ", Code(0x80040439), [&] {
    kind = lyric.getAttribute("name").value_or("");
    number = 1;
    const std::optional<std::string> text = lyric.getAttribute("number");
    if (!text) return true;
    // A number past what the host can count names no verse: its lyric is
    // left out, not the score.
    const auto held = [&](double value) {
      number = value >= 1 && value < 32767.5 ? rt::toInt16(value) : std::int16_t{0};
      return number >= 1;
    };
    if (rt::isNumeric(*text)) return held(rt::toDouble(*text));
    // Some programs name a line by part and verse ("part1verse2"): the
    // verse is the number it closes with.
    std::size_t digits = text->size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>((*text)[digits - 1]))) --digits;
    if (digits < text->size()) return held(rt::toDouble(text->substr(digits)));
    return true;
  });
}

std::string GetLyricText(const dom::Node& lyric) {
  return Guard("FromXml GetLyricText error ", Code(0x80040431), [&] {
    if (!HasSyllable(lyric)) return std::string();
    const std::vector<dom::Node> texts = model::childElements(lyric, "text");

    std::string out;
    const std::size_t n = texts.size();
    bool styled = false;
    std::string syllabic;
    for (std::size_t i = 0; i < n; ++i) {
      const dom::Node& t = texts[i];
      const bool bold = t.getAttribute("font-weight") == "bold";
      const bool italic = t.getAttribute("font-style") == "italic";
      styled = bold || italic;
      const dom::Node before = t.previousSibling();
      syllabic = model::isNamed(before, "syllabic") ? before.text() : std::string();
      if (italic) out += "^efx(italic)";
      if (bold) out += "^efx(bold)";
      out += HostSyllable(rt::trim(t.text(), rt::kSpaces));
      if (i + 1 < n) {
        out += kNoBreakSpace;
        if (styled) out += "^efx(plain)";
      }
    }
    out += syllabic == "begin" || syllabic == "middle" ? "-" : " ";
    if (styled) out += "^efx(plain)";
    return out;
  });
}

void AdjustBaselines(const std::string& kind, std::int16_t count) {
  Guard("FromXml AdjustBaselines error ", Code(0x8004077E), [&] {
    std::unique_ptr<LyricBaseline> baseline;
    std::int32_t absent = 0;
    if (kind == "verse") {
      baseline = std::make_unique<VerseBaseline>();
      absent = answers::VerseBaselineAbsent;
    } else if (kind == "chorus") {
      baseline = std::make_unique<ChorusBaseline>();
      absent = answers::ChorusBaselineAbsent;
    } else if (kind == "section") {
      baseline = std::make_unique<SectionBaseline>();
      absent = answers::SectionBaselineAbsent;
    } else {
      return;
    }
    if (!model::Answered({absent}, [&] { baseline->Load(1, 0, 0); })) return;
    const std::int32_t offset = baseline->Offset();
    for (std::int16_t number = 2; number <= count; ++number) {
      if (!model::Answered({absent}, [&] { baseline->Load(number, 0, 0); })) baseline->Create(number, 0, 0);
      baseline->Offset(offset);
      baseline->Save();
    }
  });
}

void InitializeLyrics(Run& run) {
  Guard("FromXml InitializeLyrics error ", Code(0x80040430), [&] {
    const std::int16_t parts = run.Parts;
    for (const Kind kind : kKinds) Table(run, kind).Reset(parts, 1);
    if (!run.Root || !model::firstDescendant(run.Root, "lyric") ||
        !model::findPath(run.Root, {"part", "measure", "note", "lyric"}))
      return;

    struct KindState {
      std::string fontCommands;
      std::int16_t highest = 0;
      bool fits = true;
      std::int16_t blocks = 0;
      std::int16_t highestBlock = 0;
    } state[3];
    const std::int16_t fontPrefs[3] = {9, 10, 11};
    for (std::size_t k = 0; k < 3; ++k) {
      DefaultFontPrefs prefs;
      prefs.Load(fontPrefs[k]);
      state[k].fontCommands = prefs.CaretCommands();
    }
    const auto stateOf = [&](Kind kind) -> KindState& { return state[static_cast<std::size_t>(kind)]; };

    // One walk over the parts' syllables (a lyric numbered below 1 is
    // skipped where it is loaded); the shared texts and, where those do not
    // fit a block, each part's own are made from what it gathered.
    struct Syllable {
      std::int16_t part;
      Kind kind;
      std::int16_t number;
      std::string text;
    };
    std::vector<Syllable> syllables;
    for (std::int16_t p = 1; p <= parts; ++p) {
      for (const dom::Node& lyric : PartLyrics(run, p)) {
        std::string word;
        std::int16_t number = 1;
        if (!GetLyricAttributes(lyric, word, number)) continue;
        std::string text = GetLyricText(lyric);
        if (!text.empty()) syllables.push_back({p, KindOf(word), number, std::move(text)});
      }
    }

    // Every part's syllables into column 1, one text per kind and number.
    for (const Syllable& syllable : syllables) {
      KindState& s = stateOf(syllable.kind);
      LyricTable& table = Table(run, syllable.kind);
      if (syllable.number > s.highest) {
        table.Widen(syllable.number);
        s.highest = syllable.number;
        table.At(1, syllable.number).Text = s.fontCommands;
      }
      table.At(1, syllable.number).Text += syllable.text;
    }
    if (parts < 1) return;

    const auto keepBlock = [](KindState& s, std::int16_t block) {
      ++s.blocks;
      if (block > s.highestBlock) s.highestBlock = block;
    };
    bool allFit = true;
    bool cutReported = false;
    for (const Kind kind : kKinds) {
      KindState& s = stateOf(kind);
      LyricTable& table = Table(run, kind);
      for (int i = 1; i <= s.highest; ++i) s.fits = s.fits && Characters(table.At(1, Number(i)).Text) <= kBlockLimit;
      allFit = allFit && s.fits;
      if (!s.fits) continue;
      for (int i = 1; i <= s.highest; ++i) {
        const std::int16_t block = CreateBlock(kind, table.At(1, Number(i)).Text);
        for (std::int16_t p = 1; p <= parts; ++p) table.At(p, Number(i)).Block = block;
        keepBlock(s, block);
      }
    }

    if (!allFit) {
      // Per part and number, the characters of its text so far, its font
      // commands included, and its syllables that begin before the block's
      // limit: those a cut block still holds.
      struct Fill {
        std::size_t characters = 0;
        std::int16_t held = 0;
        std::size_t lastHeldStart = 0;  // where the last syllable held begins, in characters
      };
      std::vector<Fill> fills[3];
      const auto fillOf = [&](Kind kind, std::int16_t part, std::int16_t number) -> Fill& {
        const auto highest = static_cast<std::size_t>(stateOf(kind).highest);
        return fills[static_cast<std::size_t>(kind)][static_cast<std::size_t>(part - 1) * highest +
                                                     static_cast<std::size_t>(number - 1)];
      };
      for (const Kind kind : kKinds) {
        const KindState& s = stateOf(kind);
        if (s.fits) continue;
        Table(run, kind).Reset(parts, s.highest);
        const std::size_t entries = static_cast<std::size_t>(parts) * static_cast<std::size_t>(s.highest);
        fills[static_cast<std::size_t>(kind)].assign(entries, {Characters(s.fontCommands), 0});
      }
      for (const Syllable& syllable : syllables) {
        if (stateOf(syllable.kind).fits) continue;
        Fill& fill = fillOf(syllable.kind, syllable.part, syllable.number);
        if (fill.characters < kBlockLimit && fill.held < INT16_MAX) {
          ++fill.held;
          fill.lastHeldStart = fill.characters;
        }
        fill.characters += Characters(syllable.text);
        Table(run, syllable.kind).At(syllable.part, syllable.number).Text += syllable.text;
      }
      for (std::int16_t p = 1; p <= parts; ++p) {
        for (const Kind kind : kKinds) {
          KindState& s = stateOf(kind);
          if (s.fits) continue;
          for (int i = 1; i <= s.highest; ++i) {
            LyricTableEntry& entry = Table(run, kind).At(p, Number(i));
            if (entry.Text.empty()) {
              entry.Block = 0;
              continue;
            }
            std::string text = s.fontCommands + entry.Text;
            if (Characters(text) > kBlockLimit) {
              // A block holds no more: the rest of the text is lost, which
              // the log says once for the import.
              if (!cutReported)
                HoldMark({}, "FromXml InitializeLyrics: the " + std::string(KindWord(kind)) + " " + std::to_string(i) +
                                 " text of part " + std::to_string(p) + " is longer than " +
                                 std::to_string(kBlockLimit) + " characters and is cut");
              cutReported = true;
              std::size_t kept = 0;
              text = FirstCharacters(text, kBlockLimit, kept);
              const Fill& fill = fillOf(kind, p, Number(i));
              // A cut that keeps no piece of the last syllable begun before
              // the limit (it begins with a command the limit falls inside)
              // holds one syllable fewer.
              entry.Held = static_cast<std::int16_t>(fill.held - (fill.held > 0 && kept <= fill.lastHeldStart ? 1 : 0));
            }
            entry.Block = CreateBlock(kind, text);
            keepBlock(s, entry.Block);
          }
        }
      }
    }

    for (const Kind kind : kKinds) {
      const KindState& s = stateOf(kind);
      if (!s.fits && s.highest == 1 && s.blocks == s.highestBlock) AdjustBaselines(KindWord(kind), s.blocks);
    }
  });
}

namespace {

// An extend alone on a note continues the extension line of the syllable
// before it (a writer puts one on every note under a melisma). The host
// holds an extension on the syllable only, which comes back from that
// syllable's note alone: the log says so once for each syllable.
void NoteExtendAlone(Run& run, const dom::Node& lyric, const XmlPart& part) {
  if (!model::hasChild(lyric, "extend")) return;
  std::string word;
  std::int16_t number = 1;
  if (!GetLyricAttributes(lyric, word, number)) return;
  const Kind kind = KindOf(word);
  LyricTable& table = Table(run, kind);
  if (number <= table.Width()) {
    LyricTableEntry& slot = table.At(part.Number(), number);
    if (slot.ExtendAloneLogged) return;
    slot.ExtendAloneLogged = true;
  }
  HoldMark(loading::MarkAt(part, {}),
           "the extend of " + std::string(KindWord(kind)) + " " + std::to_string(number) +
               " alone on a note is held as the extension of the syllable before it, which ends at that "
               "syllable's note");
}

// A syllable the score hides, by its note (`print-lyric` "no") or by its
// own `print-object`: the import holds every syllable shown; the
// log names each way of hiding once a part, with the part's count of the
// syllables it hides.
void NameHiddenSyllable(const dom::Node& lyric, const XmlPart& part) {
  if (model::attributeIs(lyric.parentNode(), "print-lyric", "no")) {
    loading::SkipCountedInPart(part, "print-lyric", [](long n) {
                                 return "syllables are held shown: the part's " +
                                        loading::Counted(n, "syllable its note hides (print-lyric \"no\") shows",
                                                         "syllables their notes hide (print-lyric \"no\") show");
                               });
  } else if (model::attributeIs(lyric, "print-object", "no")) {
    loading::SkipCountedInPart(part, "lyric print-object", [](long n) {
          return "syllables are held shown: the part's " +
                 loading::Counted(n, "syllable the score hides (print-object \"no\") shows",
                                  "syllables the score hides (print-object \"no\") show");
        });
  }
}

}  // namespace

void LoadLyric(Run& run, Entry& entry, const dom::Node& lyric, XmlPart& part) {
  Guard("FromXml LoadLyric error ", Code(0x80040438), [&] {
    const std::string text = GetLyricText(lyric);
    if (text.empty()) {
      NoteExtendAlone(run, lyric, part);
      return;
    }
    std::string word;
    std::int16_t number = 1;
    if (!GetLyricAttributes(lyric, word, number)) {
      const std::string named = lyric.getAttribute("number").value_or(std::to_string(number));
      SkipMark(loading::MarkAt(part, "lyric"), "number " + named + " names no verse",
               Many(
                   [](long n) {
                     return "the part's " + std::to_string(n) + " syllables whose number names no verse are left out";
                   },
                   "number " + named, "lyric number that names no verse"));
      return;
    }
    const Kind kind = KindOf(word);
    LyricTableEntry& slot = Table(run, kind).At(part.Number(), number);
    // A syllable past those its block holds costs itself; the first of a
    // verse is logged.
    if (slot.Syll >= slot.Held) {
      if (!slot.LeftOutLogged)
        SkipMark(loading::MarkAt(part, "lyric"), "the " + std::string(KindWord(kind)) + " " + std::to_string(number) +
                                                      " block holds the part's first " + std::to_string(slot.Held) +
                                                      " syllables; this one and those after it are left out");
      slot.LeftOutLogged = true;
      return;
    }
    slot.Syll = static_cast<std::int16_t>(slot.Syll + 1);
    slot.ExtendAloneLogged = false;
    loading::NoteReplacedCharacters(run, part, "lyric", text);
    const bool extend = model::hasChild(lyric, "extend");

    std::unique_ptr<LyricSyllable> record;
    if (kind == Kind::Chorus)
      record = std::make_unique<ChorusLyric>();
    else if (kind == Kind::Section)
      record = std::make_unique<SectionLyric>();
    else
      record = std::make_unique<VerseLyric>();
    record->Create(entry.Entnum(), -1);
    record->RawTextNum(slot.Block);
    record->Syll(slot.Syll);
    if (extend) record->Wext(40);
    record->Save();
    entry.Ef(entry.Ef() | ef::Lyric);
    NameHiddenSyllable(lyric, part);
  });
}

void PassLyric(Run& run, const dom::Node& lyric, XmlPart& part) {
  Guard("FromXml PassLyric error ", Code(0x80040438), [&] {
    std::string word;
    std::int16_t number = 1;
    if (GetLyricText(lyric).empty() || !GetLyricAttributes(lyric, word, number)) return;
    LyricTableEntry& slot = Table(run, KindOf(word)).At(part.Number(), number);
    if (slot.Syll < slot.Held) slot.Syll = static_cast<std::int16_t>(slot.Syll + 1);
  });
}

void CarryLyricPositions(Run& run, std::int16_t partIndex) {
  if (partIndex < 2) return;
  for (const Kind kind : kKinds) {
    LyricTable& table = Table(run, kind);
    for (int i = 1; i <= table.Width(); ++i) {
      LyricTableEntry& here = table.At(partIndex, Number(i));
      const LyricTableEntry& before = table.At(rt::checked16(partIndex - 1), Number(i));
      if (here.Block == before.Block) here.Syll = before.Syll;
    }
  }
}

}  // namespace trelmont::importing
