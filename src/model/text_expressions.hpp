#pragma once
// The text-expression vocabulary: one host text expression definition paired
// with the direction it stands for (one direction-type child and an optional
// sound element) under a Name. Export classifies a definition with
// FromFinale; import forms the same Name from a direction with
// TextExpressionName and, on a miss, makes the definition with FromXml.
//
// Name grammar (parts in this order, brackets optional):
//   words        "words-" text ["-bold"] ["-italic"] ["-position-2004"]; a
//                measure's directive and a printed other-direction too
//   rehearsal    "rehearsal-" text ["-bold"] ["-italic"] ["-position-2004"]
//   dynamics, ornaments, articulations   tag "-" child ["-position-2004"]
//   fermata, pedal, eyeglasses, segno, coda
//                the symbol's name ("fermata-upright", "pedal-start", "segno")
//                ["-position-2004"]
//   metronome    "metronome-" unit {"-dot"} "-" per-minute, or
//                "metronome-" unit {"-dot"} "-" unit {"-dot"}, each unit
//                with its own dots; then ["-paren"] ["-position-2004"]; a
//                mark written as notes that the host holds has the Name of
//                the same mark written with beat units
//   marks        "marks-" then, for each of the words and metronome marks of
//                a direction held as one text, its Name's length ":" its Name
//   playback only "sound" ["-position-2004"]
//   hidden text  the text
// The sound part: SoundName = Name "-" playback key ("tempo-120",
// "dynamics-71", ...). A metronome mark whose sound gives no playback plays
// the tempo it shows: its Name takes the "-tempo-" part too.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dom/dom.hpp"
#include "model/keyed_collection.hpp"
#include "records/expressions.hpp"

namespace trelmont {

class XmlTextExpression {
 public:
  std::int16_t Number() const { return number_; }
  const std::shared_ptr<TextExpression>& Expression() const { return expression_; }
  dom::Node Element() const { return element_; }
  dom::Node Sound() const { return sound_; }
  const std::string& Name() const { return name_; }
  const std::string& SoundName() const { return soundName_; }
  const std::string& Text() const { return text_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }
  bool MusicFont() const { return musicFont_; }
  std::int16_t FontSize() const { return fontSize_; }

  // Fonts of the texts that FromXml makes. Until set: the document's first
  // music font at size 24 and its first text font at size 14.
  std::int16_t MusicFontNumber();
  void MusicFontNumber(std::int16_t v) { musicFontNumber_ = v; }
  std::int16_t MusicFontSize() const { return musicFontSize_; }
  void MusicFontSize(std::int16_t v) { musicFontSize_ = v; }
  std::int16_t TextFontNumber();
  void TextFontNumber(std::int16_t v) { textFontNumber_ = v; }
  std::int16_t TextFontSize() const { return textFontSize_; }
  void TextFontSize(std::int16_t v) { textFontSize_ = v; }

  // Classifies the document's text expression `number`; elements are made in
  // `score` and not attached.
  void FromFinale(std::int16_t number, dom::Document& score, std::int32_t finaleVersion);

  // Creates a definition for a direction: its direction-type child (may be
  // null), its sound element (may be null) and the Name the import formed
  // for them. Nothing is created (Number stays 0) when the pair gives no text
  // and no playback.
  void FromXml(const dom::Node& element, const dom::Node& sound, const std::string& key, std::int32_t finaleVersion,
               std::int16_t enclosureLineWidth);

 private:
  void Reset(std::int16_t number);
  void ClassifyMusicText(const std::string& text, const std::string& fontName, bool musicTextFont,
                         dom::Document& score);
  // The expression's text as stored, with its font and the kind of font.
  struct SourceText;
  bool ReadTextBlock(SourceText& source, std::int32_t finaleVersion);
  void ReadOwnText(SourceText& source);
  bool Enclosed(std::int16_t number) const;
  std::int32_t StripFontText(const SourceText& source, bool& rehearsal, std::int32_t finaleVersion);
  std::string ShownText(std::int32_t finaleVersion) const;
  void CreateWords(dom::Document& score, const std::string& shown, bool rehearsal, std::int32_t locale,
                   std::string language, std::int32_t finaleVersion);
  void ReadPlayback(dom::Document& score);

  std::int16_t number_ = 0;
  std::shared_ptr<TextExpression> expression_;
  dom::Node element_;
  dom::Node sound_;
  std::string name_;
  std::string soundName_;
  std::string text_;
  bool bold_ = false;
  bool italic_ = false;
  bool musicFont_ = false;
  std::int16_t fontSize_ = 0;
  std::optional<std::int16_t> musicFontNumber_;
  std::int16_t musicFontSize_ = 24;
  std::optional<std::int16_t> textFontNumber_;
  std::int16_t textFontSize_ = 14;
};

// The Name of a direction as the import reads it: its direction-type child
// (or null) and its sound element (or null). Empty when the pair stands for
// no text expression.
std::string TextExpressionName(const dom::Node& element, const dom::Node& sound);

// The tempo a metronome mark shows, as the host plays it: `perMinute` beats
// of `beat` EDU a minute, `quarters` quarter notes a minute as the playback
// is written back (a dotted quarter at 140 is 210).
struct MetronomeTempo {
  std::int16_t perMinute = 0;
  std::int16_t beat = 0;
  std::int16_t quarters = 0;
};

// The tempo of a metronome mark with a number of beats a minute ("140",
// "c. 80", a range "80-92" at its first number) and a beat the host plays
// (a note value of whole EDU within 16 bits). None for a mark without a
// number or a metric modulation (a beat unit for a beat unit), which show
// no tempo, nor for a number or beat the host cannot play: `why` then says
// why (empty when the mark shows no tempo). `held` says in what form a
// range or a fraction plays, empty when the mark plays as it shows;
// `heldValue` the same short, as one of a part's values ("80-92 at 80",
// "52.5 as 52").
std::optional<MetronomeTempo> TempoOfMetronome(const dom::Node& metronome, std::string* held = nullptr,
                                               std::string* why = nullptr, std::string* heldValue = nullptr);

// What the host does not show of a metronome mark written as notes
// (`metronome-note`). It holds one plain or dotted note a side of "equals"
// (♩ = ♪) as the same mark written with beat units, and a note alone as a
// beat unit without a number; `leftOut` says why a mark it cannot hold (a
// tuplet note, more than one note a side, another relation, a number or
// beat unit beside the notes) is left out, `nearer` what a mark it holds
// does not show (arrows, the beam or tie of a note alone on its side).
// Both are empty for a mark held as written and for a mark of beat units.
struct MetronomeLoss {
  std::string leftOut;
  std::string nearer;
};
MetronomeLoss LossOfMetronome(const dom::Node& metronome);

// Whether a direction's `sound` element gives its expression a playback of
// its own: a tempo, a dynamics value, a channel or a program that is a
// number. A metronome mark beside a sound that gives none plays its own
// tempo.
bool SoundPlays(const dom::Node& sound);

// The words and metronome marks of a direction, in order, that the host
// holds as one text expression (from host version 2004, each mark in its own
// font): those of a direction whose metronome mark has no number, a beat
// unit alone that the words around it explain ("Tempo (", the quarter,
// " ca. 80)"); held apart, they would show a number or an equal sign the
// score never showed. Empty for any other direction. With such a
// direction as its element, FromXml makes that one text, and
// TextExpressionName gives its "marks-" Name.
std::vector<dom::Node> MarksOfOneText(const dom::Node& direction);

// A direction's text the score does not print (an `other-direction` with
// print-object "no"): FromXml makes it a definition whose text is hidden,
// under a Name of its own ("hidden-" and the text).
bool HiddenText(const dom::Node& element);

// The text of a `dynamics` element that the music font has no sign for (an
// `other-dynamics` such as "sfzp", or named dynamics no sign combines): its
// children in order, an `other-dynamics` by its text, any other by its name.
// The expression shows it in the text font; empty when the music font shows
// the dynamics or there is nothing to show.
std::string DynamicsWithoutSign(const dom::Node& dynamics);

struct XmlTextExpressionsTraits {
  static constexpr model::CollectionInfo kInfo{
      .className = "XmlTextExpressions", .codes = {0x80040445, 0x80040446, 0x80040447, 0x80040448, 0x80040449}};
  static std::string Key(const XmlTextExpression& e) { return std::to_string(e.Number()); }
  static std::string AddWords(const XmlTextExpression& e, const std::string& key) {
    return " for TextExpression " + key + ", \"" + e.Text() + "\"";
  }
};

// The catalogue of one conversion, keyed by the expression number.
using XmlTextExpressions = model::KeyedCollection<XmlTextExpression, XmlTextExpressionsTraits>;

}  // namespace trelmont
