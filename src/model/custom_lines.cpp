/*
 * Turns a host custom line definition into a text key and a key back into a definition. Reading,
 * FromFinale looks at the line's ends, type and texts, forms a base key with BracketKey or a
 * letter label, then passes start and end text through ParseShapeText, which may add words tokens,
 * change the key to a trill or empty it. Writing, FromXml splits the key with ParseKey, picks a
 * branch by its core and lets the helpers fill one record before saving it. The setters' values
 * for hooks, arrows and labels are those FromFinale tests for, so change both together.
 */
#include "model/custom_lines.hpp"

#include <algorithm>
#include <optional>

#include "common/errors.hpp"
#include "common/music_font.hpp"
#include "common/text_commands.hpp"
#include "model/element_access.hpp"
#include "model/vocabulary.hpp"
#include "records/answers.hpp"
#include "records/custom_lines.hpp"
#include "runtime/strings.hpp"

namespace trelmont {
namespace {

using vocabulary::AnsiChar;
using vocabulary::StartsWith;

using answers::Code;

constexpr std::string_view kEndWords = "-endwords";
constexpr std::string_view kLabelFont = "^font(Arial,8192)^size(8)^efx(plain)";

// ParseKey uses this to tell a token's end from "-endwords" inside its text, so a key form that
// may follow start words has to be listed here. In "words-a-endwords-b-endwords-dashes" the first
// "-endwords" is followed by "b", which is no part, and the text becomes "a-endwords-b".
bool startsPart(std::string_view s) {
  for (const std::string_view p : {"words", "bracket", "dashes", "trill", "hammer-on", "pull-off"})
    if (StartsWith(s, p)) return true;
  return false;
}

// The head of a words token ("words", style letters, "-"): fills the style
// and answers where its text starts, or npos when `s` is no token.
std::size_t tokenHead(std::string_view s, lines::Words& w) {
  if (!StartsWith(s, "words")) return std::string_view::npos;
  std::size_t p = 5;
  // The style letters are read in the order WordsToken writes them: "wordsbi-x" sets both and
  // answers 8, while "wordsib-x" fails at the "-" test below.
  w.bold = p < s.size() && s[p] == 'b';
  if (w.bold) ++p;
  w.italic = p < s.size() && s[p] == 'i';
  if (w.italic) ++p;
  if (p >= s.size() || s[p] != '-') return std::string_view::npos;
  return p + 1;
}

// Reads the end of a key whole as words tokens joined by "-". A token's
// text may itself hold "-endwords": a token ends at the first "-endwords"
// after its head that is the end of the key or is followed by "-" and
// further tokens that read whole. That is worked out once for every position
// of the key, from its end backwards, so a key of any length costs one pass
// and no call per token (a file's words can make keys of any length).
class TokenReader {
 public:
  // The reader keeps only a view, so the key's characters must outlive it. The table has one slot
  // more than the key, for the position just past the last character.
  explicit TokenReader(std::string_view key) : key_(key), tokenEnd_(key.size() + 1, kNone) {
    const std::size_t n = key.size();
    // The first "-endwords" at or after a position that ends a token whole.
    std::vector<std::size_t> firstEnd(n + 2, kNone);
    // Going backwards means that tokenEnd_[after + 1] and firstEnd[i + text], both further right,
    // are settled before they are read. For "words-a-endwords" (16 characters) firstEnd[7] becomes
    // 7, since 7 + 9 is the key's end; tokenEnd_[0] then takes firstEnd[6], also 7, and the text
    // is the one character at 6.
    for (std::size_t i = n + 1; i-- > 0;) {
      firstEnd[i] = firstEnd[i + 1];
      if (key.substr(i).starts_with(kEndWords)) {
        const std::size_t after = i + kEndWords.size();
        if (after == n || (key[after] == '-' && tokenEnd_[after + 1] != kNone)) firstEnd[i] = i;
      }
      lines::Words w;
      const std::size_t text = tokenHead(key.substr(std::min(i, n)), w);
      if (text != std::string_view::npos) tokenEnd_[i] = firstEnd[i + text];
    }
  }

  // The tokens from `from` to the end of the key; false when they do not
  // read whole.
  bool read(std::size_t from, std::vector<lines::Words>& out) const {
    // A failed read leaves `out` as it was; it is cleared only once the whole tail is known to
    // read.
    if (from >= tokenEnd_.size() || tokenEnd_[from] == kNone) return false;
    out.clear();
    for (std::size_t at = from;;) {
      lines::Words w;
      // The head needs no npos test here: tokenEnd_ is set only where a head was found, and an end
      // followed by more was accepted only if a readable token starts after its "-".
      const std::size_t text = at + tokenHead(key_.substr(at), w);
      const std::size_t end = tokenEnd_[at];
      w.text = std::string(key_.substr(text, end - text));
      out.push_back(std::move(w));
      const std::size_t after = end + kEndWords.size();
      if (after == key_.size()) return true;
      at = after + 1;
    }
  }

 private:
  static constexpr std::size_t kNone = std::string_view::npos;
  std::string_view key_;
  // Per position where a token starts: where its "-endwords" begins.
  std::vector<std::size_t> tokenEnd_;
};

std::string wordsText(const std::vector<lines::Words>& words, const std::string& fontCommand) {
  std::string text;
  for (const lines::Words& w : words) {
    // The font command is repeated for each token because it ends in "^efx(plain)", which keeps
    // one token's bold or italic from running on into the next.
    text += fontCommand;
    if (w.bold) text += "^efx(bold)";
    if (w.italic) text += "^efx(italic)";
    text += vocabulary::CaretLiteral(w.text);
  }
  return text;
}

std::string fontCommand(const DefaultFontPrefs* prefs, std::string_view fallback, int fontFlags) {
  // Without preferences the fallback is used whole, so it must carry its own font flags;
  // `fontFlags` counts only when the command is built below.
  if (!prefs) return std::string(fallback);
  return "^font(" + prefs->FontName() + "," + std::to_string(fontFlags) + ")^size(" + std::to_string(prefs->Size()) +
         ")^efx(plain)";
}

// The accidental character of a trill's key part, or 0.
int accidentalCode(std::string_view name) {
  if (name == "sharp") return 73;
  if (name == "flat") return 105;
  if (name == "natural") return 233;
  return 0;
}

// The text after `marker` in `key` up to the next "-", or nothing.
std::optional<std::string> partAfter(std::string_view key, std::string_view marker) {
  // For "trill-above-sharp-below-flat", "-above-" gives "sharp" and "-below-" gives "flat". A
  // marker with nothing after it gives an empty string, not nullopt, so TrillText still counts
  // that part as present.
  const auto at = key.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = key.substr(at + marker.size());
  return std::string(rest.substr(0, rest.find('-')));
}

// Wavy and dotted share line type 2 and differ only in the character. Any name not tested for
// falls to the last branch and gets line type 0.
void applyLineType(CustomLineDefinition& d, std::string_view type) {
  if (type == "dashed") {
    d.LineType(1);
    d.Linetypeinfo(224);
    d.FontIDLength(1152);
    d.FontsizeSpace(1152);
  } else if (type == "wavy" || type == "dotted") {
    d.LineType(2);
    d.Linetypeinfo(type == "wavy" ? '~' : '.');
    d.FontsizeSpace(24);
  } else {
    d.LineType(0);
    d.Linetypeinfo(224);
  }
}

// A tablature label line (hammer-on, pull-off): its letter, or `fallback`
// when the key has none past `prefix`.
void LabelLine(CustomLineDefinition& d, const std::string& rest, std::string_view fallback, std::size_t prefix) {
  // `prefix` includes the dash before the letter: 10 for "hammer-on-". "hammer-on-h" has 11
  // characters and yields "h"; "hammer-on" has 9 and yields the fallback.
  const std::string letter = rest.size() > prefix ? rest.substr(prefix) : std::string(fallback);
  // FromFinale accepts a center text as a label only with line type 2 and a space here, so both
  // values are needed for the line to be recognised again.
  d.LineType(2);
  d.Linetypeinfo(' ');
  d.CenterFullTextID(-1);
  d.CenterFullText(std::string(kLabelFont) + vocabulary::CaretLiteral(letter));
  d.CenterFullTextVert(7);
  d.BaselineadjustHi(-1);
  d.BaselineadjustLo(-88);
}

// The words at the line's start and end, before any text already there.
void AddWords(CustomLineDefinition& d, const std::string& startWords, const std::string& endWords) {
  // Text already present here comes from a "both" hook, whose setter has filled in the id, offset
  // and flag, so only the words are put in front. Without it the else branch must set all of them
  // itself.
  if (!startWords.empty()) {
    if (!d.LeftStartText().empty()) {
      d.LeftStartText(startWords + "  " + d.LeftStartText());
    } else {
      d.LeftStartTextID(-1);
      d.LeftStartText(startWords);
      d.LeftStartTextVert(-4);
      d.LineadjustStartHoriz(6);
      d.Flag(static_cast<std::int16_t>(d.Flag() | CustomLineDefinition::kLeftStartText));
    }
  }
  if (!endWords.empty()) {
    if (!d.RightEndText().empty()) {
      d.RightEndText(endWords + "  " + d.RightEndText());
    } else {
      d.RightEndTextID(-1);
      d.RightEndText(endWords);
      d.RightEndTextVert(-4);
      // The flag is OR-ed in to keep bits set earlier, such as the one for start text.
      d.Flag(static_cast<std::int16_t>(d.Flag() | CustomLineDefinition::kRightEndText));
    }
  }
}

// A bracket's start: an arrow, a hook up or down, or a plain end ("both"
// draws a hook as text).
void SetBracketStart(CustomLineDefinition& d, std::string_view start) {
  // The style numbers are the ones endPart in FromFinale maps back: 1 for an arrow, 3 for a hook,
  // 0 for "none" or "both".
  if (start == "arrow") {
    d.EndpointstyleStart(1);
    d.StartarrowdataLo(1);
  } else if (start == "up") {
    d.EndpointstyleStart(3);
    d.StartarrowdataLo(1536);
  } else if (start == "down") {
    d.EndpointstyleStart(3);
    d.StartarrowdataLo(-1536);
    // The high part carries the direction: endPart answers "down" only when it is negative, so
    // with -1536 in the low part alone this hook would read back as "up".
    d.StartarrowdataHi(-1);
  } else {
    d.EndpointstyleStart(0);
    if (start == "both") {
      d.LeftStartTextID(-1);
      // FromFinale recognises "both" by end style 0 together with a text that trims to "|", so
      // this text must hold nothing else visible.
      d.LeftStartText(std::string(kLabelFont) + "|");
      d.LeftStartTextVert(-8);
      d.Flag(static_cast<std::int16_t>(d.Flag() | CustomLineDefinition::kLeftStartText));
    }
  }
}

// A bracket's stop, as its start.
void SetBracketStop(CustomLineDefinition& d, std::string_view stop) {
  if (stop == "arrow") {
    d.EndpointstyleEnd(1);
    d.EndarrowdataLo(1);
  } else if (stop == "up") {
    d.EndpointstyleEnd(3);
    d.EndarrowdataLo(1536);
  } else if (stop == "down") {
    d.EndpointstyleEnd(3);
    d.EndarrowdataLo(-1536);
    d.EndarrowdataHi(-1);
  } else {
    d.EndpointstyleEnd(0);
    if (stop == "both") {
      d.RightEndTextID(-1);
      d.RightEndText(std::string(kLabelFont) + "|");
      d.RightEndTextVert(-8);
      d.Flag(static_cast<std::int16_t>(d.Flag() | CustomLineDefinition::kRightEndText));
    }
  }
}

// The text of a trill line: the trill sign with the accidentals above and
// below it; `vert` is the text's vertical offset.
std::string TrillText(const std::string& rest, const DefaultFontPrefs* musicPrefs, std::int16_t& vert) {
  const auto above = partAfter(rest, "-above-");
  const auto below = partAfter(rest, "-below-");
  // Code 0 covers both a missing part and an unknown accidental name. An unknown name above adds
  // no accidental line, yet the trill sign is still shifted because `above` is set.
  const int firstCode = above ? accidentalCode(*above) : 0;
  const int secondCode = below ? accidentalCode(*below) : 0;
  std::string text = fontCommand(musicPrefs, "^font(Maestro,8194)^size(24)^efx(plain)", 8194);
  vert = 0;
  if (above) {
    if (firstCode != 0) {
      text += "  ^baseline(-96)" + AnsiChar(firstCode) + "^baseline(0)\r\n";
      vert = 117;
    }
    text += "^baseline(108)" + AnsiChar(217);
  } else {
    text += below ? "^baseline(-96)" + AnsiChar(217) : AnsiChar(217);
  }
  // "trill-above-sharp-below-flat" becomes three lines: character 73, the sign 217, then character
  // 105. `vert` is first 117 and ends as 88, since an accidental below has the last word on the
  // offset.
  if (secondCode != 0) {
    text += "^baseline(0)\r\n";
    // The last line's shift depends on whether the sign itself was shifted for a part above: 300
    // then, 108 otherwise.
    text += above ? "  ^baseline(300)" : "  ^baseline(108)";
    text += AnsiChar(secondCode);
    vert = 88;
  }
  return text;
}

}  // namespace

namespace lines {

std::string WordsToken(std::string_view text, bool bold, bool italic) {
  std::string token = "words";
  // The letters must stay in this order for tokenHead to read them. The text goes in unescaped,
  // even if it holds "-endwords"; finding the real end is left to the parser.
  if (bold) token += 'b';
  if (italic) token += 'i';
  return token + "-" + std::string(text) + std::string(kEndWords);
}

std::string BracketKey(std::string_view lineType, std::string_view start, std::string_view stop) {
  std::string key = "bracket";
  // Empty parts are left out together with their marker, which happens when endPart meets an end
  // style it has no name for. FromXml builds a bracket only from a key that has type, start and
  // stop.
  if (!lineType.empty()) key += "-" + std::string(lineType);
  if (!start.empty()) key += "-start-" + std::string(start);
  if (!stop.empty()) key += "-stop-" + std::string(stop);
  // The short form replaces just this one combination; a dashed line with a hook or an arrow keeps
  // its long key.
  return key == "bracket-dashed-start-none-stop-none" ? "dashes" : key;
}

std::string TrillKey(std::string_view above, std::string_view below) {
  std::string key = "trill";
  if (!above.empty()) key += "-above-" + std::string(above);
  if (!below.empty()) key += "-below-" + std::string(below);
  return key;
}

std::string WithWords(std::string_view startWords, std::string_view key, std::string_view endWords) {
  std::string out;
  if (!startWords.empty()) out = std::string(startWords) + "-";
  out += key;
  if (!endWords.empty()) out += "-" + std::string(endWords);
  return out;
}

// "words-Ped-endwords-dashes-wordsi-x-endwords" comes apart as start "Ped", core "dashes" and end
// "x" in italic. Start tokens are taken off the front first, and the end words are then sought in
// what remains.
ParsedKey ParseKey(std::string_view key) {
  ParsedKey parsed;
  std::string_view rest = key;
  while (StartsWith(rest, "words")) {
    Words w;
    const std::size_t text = tokenHead(rest, w);
    if (text == std::string_view::npos) break;
    bool found = false;
    for (std::size_t p = rest.find(kEndWords, text); p != std::string_view::npos; p = rest.find(kEndWords, p + 1)) {
      const std::size_t after = p + kEndWords.size();
      // The first "-endwords" that passes this test ends the token; one that fails is kept as part
      // of the text and the search goes on behind it.
      if (after == rest.size() || (rest[after] == '-' && startsPart(rest.substr(after + 1)))) {
        w.text = std::string(rest.substr(text, p - text));
        parsed.start.push_back(w);
        rest = after == rest.size() ? std::string_view{} : rest.substr(after + 1);
        found = true;
        break;
      }
    }
    // A token without a proper end stays in `rest` and so lands in the core, where it matches no
    // form that FromXml builds.
    if (!found) break;
  }
  TokenReader reader(rest);
  // The leftmost "-words" from which the tail reads whole wins. In
  // "dashes-words-a-words-b-endwords" that is the first one, giving a single end token with the
  // text "a-words-b".
  for (std::size_t q = rest.find("-words"); q != std::string_view::npos; q = rest.find("-words", q + 1)) {
    std::vector<Words> end;
    // With q at 0 the core would be empty, so a leading "-words" is not taken as end words.
    if (q > 0 && reader.read(q + 1, end)) {
      parsed.end = std::move(end);
      rest = rest.substr(0, q);
      break;
    }
  }
  parsed.core = std::string(rest);
  return parsed;
}

}  // namespace lines

void XmlCustomLine::FromFinale(std::int16_t number) {
  GuardSaving(
      "XmlCustomLineFromFinale error ", Code(0x80040757),
      [&] {
        // The Name is emptied before anything is loaded, so each early return below leaves the
        // line unclassified and not under an older Name.
        name_.clear();
        number_ = number;
        CustomLineDefinition d;
        d.Load(number, 0);
        std::string left = d.LeftStartText();
        std::string right = d.RightEndText();
        const std::string center = d.CenterFullText();

        const bool startHook = !left.empty() && d.EndpointstyleStart() == 0 &&
                               rt::trim(SmartShapeText(left), rt::kWhiteSpace) == "|";
        // A hook's "|" is dropped here, or ParseShapeText would later be handed it as if it were
        // the line's words.
        if (startHook) left.clear();
        const bool stopHook =
            !right.empty() && d.EndpointstyleEnd() == 0 && rt::trim(SmartShapeText(right), rt::kWhiteSpace) == "|";
        if (stopHook) right.clear();

        auto endPart = [](std::int16_t style, bool hook, std::int16_t hi, std::int16_t lo) -> std::string {
          switch (style) {
            case 0:
              return hook ? "both" : "none";
            case 1:
              return "arrow";
            case 3:
              // Style 3 with both parts 0 has no length and counts as "none"; otherwise the sign
              // of the high part decides.
              return hi == 0 && lo == 0 ? "none" : hi < 0 ? "down" : "up";
            default:
              return {};
          }
        };
        if (center.empty()) {
          // A line with end style 2 at either end gets no Name, whatever its other end looks like.
          if (d.EndpointstyleStart() == 2 || d.EndpointstyleEnd() == 2) return;
          name_ = lines::BracketKey(
              d.XmlLineType(), endPart(d.EndpointstyleStart(), startHook, d.StartarrowdataHi(), d.StartarrowdataLo()),
              endPart(d.EndpointstyleEnd(), stopHook, d.EndarrowdataHi(), d.EndarrowdataLo()));
        } else {
          // A center text is accepted only as a tablature label, which has no other text and a
          // line drawn with spaces; anything else stays without a Name.
          if (!left.empty() || !right.empty() || d.LineType() != 2 || d.Linetypeinfo() != ' ') return;
          const std::string letter = rt::trim(SmartShapeText(center), rt::kWhiteSpace);
          if (letter == "H" || letter == "h") {
            name_ = "hammer-on-" + letter;
          } else if (letter == "P" || letter == "p") {
            name_ = "pull-off-" + letter;
          }
        }
        // The start goes first so that the end's words are added to a key that already holds the
        // start's words or trill. If the start text cannot be expressed the Name is empty and the
        // end is skipped.
        if (!name_.empty() && !left.empty()) name_ = ParseShapeText(left, name_, true);
        if (!name_.empty() && !right.empty()) name_ = ParseShapeText(right, name_, false);
      },
      [&](const rt::Error& e) {
        // Only an absent definition is answered with an empty Name; for other errors the handler
        // returns false.
        if (IsCode(e, answers::CustomLineDefinitionAbsent)) {
          name_.clear();
          return true;
        }
        return false;
      });
}

std::string XmlCustomLine::ParseShapeText(const std::string& text, const std::string& key, bool atStart) {
  return Guard("XmlCustomLine ParseShapeText error ", Code(0x8004075E), [&]() -> std::string {
    std::vector<TextPortion> portions;
    std::int16_t texts = 0, symbols = 0;
    ParseTextPortions(portions, text, kShapeTextTag, texts, symbols, nullptr);
    bool anyText = false;
    for (const TextPortion& p : portions) anyText = anyText || !p.Text.empty();
    // Portions without characters, such as bare formatting, leave the key as it came in.
    if (!anyText) return key;

    bool trill = false;
    bool symbolPortion = false;
    std::string first, second;
    std::string startWords, endWords;
    for (const TextPortion& p : portions) {
      if (p.Text.empty()) continue;
      if (p.IsMusic || p.IsMusicText) symbolPortion = true;
      if (p.IsMusic) {
        std::int16_t count = 0;
        std::vector<std::string> parts;
        ParseMusicFont(p.Text, p.FontName, "", count, parts);
        for (std::int16_t i = 0; i < count && i < static_cast<std::int16_t>(parts.size()); ++i) {
          const std::string& part = parts[static_cast<std::size_t>(i)];
          if (part == "trill-mark" && atStart) trill = true;
          // Position decides the meaning: an accidental met before the trill mark is the one
          // above, one met after it is the one below. This matches the order in which TrillText
          // writes them.
          if (part == "flat" || part == "sharp" || part == "natural") (trill ? second : first) = part;
        }
      } else if (p.IsText) {
        std::string words = p.Text;
        if (p.FontName == "JazzText") {
          bool symbol = false;
          words = JazzTextStrip(words, symbol);
        } else if (p.FontName == "JazzTextExtended") {
          words = JazzTextExtendedStrip(words);
        }
        std::string& side = atStart ? startWords : endWords;
        if (!side.empty()) side += "-";
        // Bit 1 of Efx is taken as bold and bit 2 as italic.
        side += lines::WordsToken(words, (p.Efx & 1) != 0, (p.Efx & 2) != 0);
      }
    }
    // Start words win even beside music symbols, which are then dropped. End words count only when
    // no portion was a symbol; otherwise the result is empty and the line gets no Name.
    if (!startWords.empty() || (!endWords.empty() && !symbolPortion))
      return lines::WithWords(startWords, key, endWords);
    // A trill is a plain wavy line with the sign in its start text, so the key must still be the
    // bare bracket form, without words.
    if (key == "bracket-wavy-start-none-stop-none" && trill) return lines::TrillKey(first, second);
    return {};
  });
}

void XmlCustomLine::FromXml(const std::string& key, const DefaultFontPrefs* musicPrefs,
                            const DefaultFontPrefs* textPrefs) {
  Guard("XmlCustomLine FromXml error ", Code(0x8004075C), [&] {
    name_ = key;
    const lines::ParsedKey parsed = lines::ParseKey(key);
    const std::string wordsFont =
        fontCommand(textPrefs, "^font(Times New Roman,8192)^size(12)^efx(plain)", 8192);
    const std::string startWords = wordsText(parsed.start, wordsFont);
    const std::string endWords = wordsText(parsed.end, wordsFont);
    const bool words = !parsed.start.empty() || !parsed.end.empty();
    const std::string& rest = parsed.core;

    CustomLineDefinition d;
    // Creation is left to the branches, so a key found unusable returns before any record has been
    // made.
    auto create = [&] { d.Create(-1, 0); };
    if (StartsWith(rest, "hammer-on") && !words) {
      create();
      LabelLine(d, rest, "H", 10);
    } else if (StartsWith(rest, "pull-off") && !words) {
      create();
      LabelLine(d, rest, "P", 9);
    } else if (StartsWith(rest, "bracket-")) {
      // For "bracket-solid-start-none-stop-down" the body is "solid-start-none-stop-down":
      // "-start-" is found at 5, leaving "none-stop-down", which splits into start "none" and stop
      // "down". The offsets 8, 7 and 6 are the marker lengths.
      const std::string_view body = std::string_view(rest).substr(8);
      const auto startAt = body.find("-start-");
      if (startAt == std::string_view::npos) return;
      const std::string_view type = body.substr(0, startAt);
      const std::string_view ends = body.substr(startAt + 7);
      const auto stopAt = ends.find("-stop-");
      if (stopAt == std::string_view::npos) return;
      const std::string_view start = ends.substr(0, stopAt);
      const std::string_view stop = ends.substr(stopAt + 6);
      if (type.empty() || start.empty() || stop.empty()) return;
      create();
      applyLineType(d, type);
      SetBracketStart(d, start);
      SetBracketStop(d, stop);
      // The words must come after both ends are set, because a "both" hook overwrites the text
      // field and AddWords puts the words before it.
      AddWords(d, startWords, endWords);
    } else if (rest == "dashes" && words) {
      // Dashes are built only with words at one end or the other; a bare "dashes" key falls
      // through to the last branch and creates nothing.
      create();
      d.LineType(1);
      d.Linetypeinfo(224);
      d.FontIDLength(1152);
      d.FontsizeSpace(1152);
      if (!startWords.empty()) d.Flag(static_cast<std::int16_t>(d.Flag() | CustomLineDefinition::kWithStartText));
      AddWords(d, startWords, endWords);
    } else if (StartsWith(rest, "trill") && !words) {
      std::int16_t vert = 0;
      const std::string text = TrillText(rest, musicPrefs, vert);
      create();
      d.LineType(2);
      d.Linetypeinfo('~');
      d.FontsizeSpace(24);
      d.LeftStartTextID(-1);
      d.LeftStartText(text);
      d.Flag(static_cast<std::int16_t>(d.Flag() | CustomLineDefinition::kWithStartText |
                                       CustomLineDefinition::kLeftStartText));
      d.BaselineadjustHi(-1);
      d.BaselineadjustLo(-88);
      d.LeftStartTextVert(vert);
    } else {
      return;
    }
    d.Save();
    // The number is taken after Save, and only on this path, so it changes only when a definition
    // was made.
    number_ = d.Cmper();
  });
}

}  // namespace trelmont
