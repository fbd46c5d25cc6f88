#pragma once
// The custom-line vocabulary: one host custom line definition paired with the
// notation it draws under a Name. Import classifies every definition with
// FromFinale, forms the Name of a bracket, dashes, trill, hammer-on or
// pull-off with the builders below, and makes a missing one with FromXml.
//
// Name grammar:
//   bracket     "bracket" ["-" line type] ["-start-" end] ["-stop-" end];
//               line types "solid", "dashed", "wavy", "none", "dotted"; ends
//               "both", "none", "arrow", "up", "down"
//   dashes      a dashed bracket with plain ends: "dashes"
//   hammer-on   "hammer-on-H", "hammer-on-h"; pull-off "pull-off-P", "pull-off-p"
//   trill       "trill" ["-above-" accidental] ["-below-" accidental]
//   with words  [start words "-"] key ["-" end words]; a words token is
//               "words" ["b"] ["i"] "-" text "-endwords", several joined by "-"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/keyed_collection.hpp"
#include "records/fonts.hpp"

namespace trelmont {

namespace lines {

// "words" ["b"] ["i"] "-" text "-endwords".
std::string WordsToken(std::string_view text, bool bold, bool italic);
// "bracket" and the parts that are not empty; a dashed line with plain ends
// is "dashes".
std::string BracketKey(std::string_view lineType, std::string_view start, std::string_view stop);
std::string TrillKey(std::string_view above, std::string_view below);
// The start words (or empty), the key, the end words (or empty).
std::string WithWords(std::string_view startWords, std::string_view key, std::string_view endWords);

struct Words {
  std::string text;
  bool bold = false;
  bool italic = false;
};

// A key taken apart: its words at either end and the key between them.
struct ParsedKey {
  std::vector<Words> start;
  std::string core;
  std::vector<Words> end;
};

// Takes a key apart. A words text may itself hold "-endwords" or "-words":
// a token ends only where what follows is the end of the key or the start
// of another part, and end words count only where all that follows them is
// words.
ParsedKey ParseKey(std::string_view key);

}  // namespace lines

class XmlCustomLine {
 public:
  std::int16_t Number() const { return number_; }
  void Number(std::int16_t v) { number_ = v; }
  const std::string& Name() const { return name_; }
  void Name(std::string_view v) { name_ = v; }

  // Classifies the document's custom line `number`; a missing definition
  // leaves the Name empty.
  void FromFinale(std::int16_t number);

  // Creates a definition for `key` (fonts from the preferences, either of
  // which may be null) and sets Number; a key of no buildable form creates
  // nothing and leaves Number as it was. Name becomes the key either way.
  void FromXml(const std::string& key, const DefaultFontPrefs* musicPrefs, const DefaultFontPrefs* textPrefs);

 private:
  std::string ParseShapeText(const std::string& text, const std::string& key, bool atStart);

  std::int16_t number_ = 0;
  std::string name_;
};

struct XmlCustomLinesTraits {
  static constexpr model::CollectionInfo kInfo{
      .className = "XmlCustomLines", .codes = {0x8004073F, 0x80040740, 0x80040741, 0x80040742, 0x80040743},
      .duplicates = model::Duplicates::KeepFirst};
  static std::string Key(const XmlCustomLine& line) { return line.Name(); }
  static std::string AddWords(const XmlCustomLine&, const std::string& key) { return " for line " + key; }
};

// The catalogue of one import, keyed by Name. A user's document may hold two
// alike definitions: the first one catalogued stands for the Name and a later
// one of the same Name is passed over without a word.
using XmlCustomLines = model::KeyedCollection<XmlCustomLine, XmlCustomLinesTraits>;

}  // namespace trelmont
