#include "model/text_expressions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "common/dom_utilities.hpp"
#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/expression_playback.hpp"
#include "common/finale_com.hpp"
#include "common/fonts.hpp"
#include "common/held_text.hpp"
#include "common/music_font.hpp"
#include "common/skipped_marks.hpp"
#include "common/text_commands.hpp"
#include "model/document_defaults.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "model/vocabulary.hpp"
#include "records/answers.hpp"
#include "records/fonts.hpp"
#include "records/text_blocks.hpp"
#include "runtime/codepage.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont {
namespace {

using vocabulary::AnsiChar;
using vocabulary::StartsWith;

using answers::Code;
// The wrapper's error for a font number that the host does not know.

// The metronome letter of a beat unit in "EngraverTextT", or 0.
char unitLetter(const std::string& unit) {
  static const std::pair<const char*, char> kLetters[] = {{"quarter", 'q'}, {"eighth", 'e'}, {"half", 'h'},
                                                          {"16th", 'x'},    {"whole", 'w'},  {"breve", 'u'},
                                                          {"long", 'v'}};
  for (const auto& [name, letter] : kLetters)
    if (unit == name) return letter;
  return 0;
}

// Characters of the music font for the dynamics of a key.
std::vector<int> dynamicCodes(const std::string& dynamic) {
  static const std::pair<const char*, std::vector<int>> kCodes[] = {
      {"mf", {70}},         {"mp", {80}},          {"sf", {83}},        {"fz", {90}},          {"f", {102}},
      {"p", {112}},         {"sfp", {130}},        {"sffz", {141}},     {"sfz", {167}},        {"pppp", {175}},
      {"sfpp", {182}},      {"ppp", {184}},        {"pp", {185}},       {"ff", {196}},         {"fp", {234}},
      {"ffff", {235}},      {"fff", {236}},        {"ppppp", {184, 185}}, {"pppppp", {184, 184}},
      {"fffff", {236, 196}}, {"ffffff", {236, 236}}, {"rfz", {142, 90}}, {"rf", {142, 102}}};
  for (const auto& [name, codes] : kCodes)
    if (dynamic == name) return codes;
  return {};
}

// The children of a `dynamics` element in order: an `other-dynamics` by its
// text, any other by its name.
std::string DynamicsChildren(const dom::Node& dynamics) {
  std::string text;
  for (const dom::Node& child : dynamics.childNodes()) {
    if (child.nodeType() != dom::NodeType::Element) continue;
    text += child.tagName() == "other-dynamics" ? child.text() : child.tagName();
  }
  return text;
}

// The per-minute text of a metronome mark in the music-text font.
std::string perMinuteText(const std::string& text) {
  if (rt::isNumeric(text)) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == ' ' || c == ',' || c == '+') {
      out += c;
      ++i;
    } else if (text.compare(i, 3, "\xE2\x80\x93") == 0 || text.compare(i, 3, "\xE2\x80\x94") == 0) {
      // A range's dash: the font's hyphen, not the two numbers run together.
      out += '-';
      i += 3;
    } else if (c == 'c') {
      if (text.compare(i, 3, "ca.") == 0) {
        out += AnsiChar(130);
        i += 3;
      } else if (text.compare(i, 2, "ca") == 0) {
        out += ',';
        i += 2;
      } else if (text.compare(i, 2, "c.") == 0) {
        out += 'c';
        i += 2;
      } else {
        out += 'c';
        ++i;
      }
    } else {
      ++i;
    }
  }
  return out;
}

// A number read from the file, held in 16 bits between `low` and `high`; a
// value outside them is clamped and the clamping logged.
std::int16_t clamped16(double value, const char* what, std::int16_t low = std::numeric_limits<std::int16_t>::min(),
                       std::int16_t high = std::numeric_limits<std::int16_t>::max()) {
  bool clamped = false;
  std::int16_t held = rt::clampedInt16(value, clamped);
  if (held < low || held > high) {
    held = held < low ? low : high;
    clamped = true;
  }
  if (clamped)
    HoldMark({}, std::string("XmlTextExpressionFromXml ") + what + " out of range, held as " + std::to_string(held));
  return held;
}

// The text of the child element `name` of the sound's `midi-instrument`.
std::string instrumentText(const dom::Node& sound, std::string_view name) {
  const dom::Node n = model::childElement(model::childElement(sound, "midi-instrument"), name);
  return n ? n.text() : std::string();
}

// A beat unit of a metronome mark with the dots written after it.
struct BeatUnit {
  std::string name;
  std::int32_t dots = 0;
};

// A metronome mark's beat units in order, each with its own dots (♩ = ♩.
// is a plain quarter for a dotted one), and its per-minute text, or none.
// A mark written as notes (`metronome-note`) that the host holds reads as
// the same mark written with beat units: one note a side of "equals" as a
// beat unit for a beat unit, a note alone as a beat unit with an empty
// per-minute; `leftOut` says why one the host cannot hold is not read (no
// beat units), `nearer` what a mark read in a nearer form leaves out.
struct MetronomeMark {
  std::vector<BeatUnit> units;
  std::optional<std::string> perMinute;
  std::string leftOut;
  std::string nearer;
};

// The children of a metronome mark written as notes: the notes of each
// side of its relations, and the notes' children that draw them.
void ReadNotes(const dom::Node& metronome, MetronomeMark& mark) {
  std::vector<std::vector<dom::Node>> sides(1);
  std::vector<std::string> relations;
  std::vector<std::string> leftOut;
  std::vector<std::string> nearer;
  for (const dom::Node& n : model::elementChildren(metronome)) {
    const std::string name = n.nodeName();
    if (name == "metronome-note") {
      sides.back().push_back(n);
    } else if (name == "metronome-relation") {
      relations.push_back(rt::trim(n.text(), rt::kWhiteSpace));
      sides.emplace_back();
    } else if (name == "metronome-arrows") {
      nearer.emplace_back("its arrows");
    } else if (name == "beat-unit" || name == "beat-unit-dot" || name == "per-minute") {
      leftOut.emplace_back("a " + name + " beside its notes");
    }
  }
  if (relations.size() > 1) leftOut.emplace_back(std::to_string(relations.size()) + " relations");
  if (!relations.empty() && relations.front() != "equals")
    leftOut.emplace_back("the relation \"" + relations.front() + "\" (it shows \"=\" alone)");
  for (const std::vector<dom::Node>& side : sides)
    if (side.size() > 1) {
      leftOut.emplace_back("more than one note a side");
      break;
    }
  for (const std::vector<dom::Node>& side : sides) {
    if (side.empty()) continue;
    BeatUnit unit{rt::trim(model::childText(side.front(), "metronome-type"), rt::kWhiteSpace), 0};
    for (const dom::Node& c : model::elementChildren(side.front())) {
      const std::string name = c.nodeName();
      if (name == "metronome-dot") {
        ++unit.dots;
      } else if (name == "metronome-tuplet") {
        leftOut.emplace_back("a tuplet note");
      } else if (name == "metronome-beam" || name == "metronome-tied") {
        // A note alone on its side has no other to be beamed or tied to.
        const std::string drawn =
            std::string(name == "metronome-beam" ? "the beam" : "the tie") + " of a note alone on its side";
        if (std::find(nearer.begin(), nearer.end(), drawn) == nearer.end()) nearer.push_back(drawn);
      }
    }
    mark.units.push_back(std::move(unit));
  }
  if (mark.units.size() != relations.size() + 1) leftOut.emplace_back("a side without a note");
  // The log names one reason a mark.
  if (!leftOut.empty()) {
    mark.units.clear();
    mark.leftOut = leftOut.front();
    return;
  }
  if (relations.empty()) mark.perMinute = std::string();
  for (const std::string& part : nearer) mark.nearer += (mark.nearer.empty() ? "" : " and ") + part;
}

MetronomeMark ReadMetronome(const dom::Node& metronome) {
  MetronomeMark mark;
  if (model::hasChild(metronome, "metronome-note")) {
    ReadNotes(metronome, mark);
    return mark;
  }
  std::int32_t leading = 0;  // dots before any beat unit: the first unit's
  for (dom::Node n = metronome.firstChild(); n; n = n.nextSibling()) {
    if (n.nodeType() != dom::NodeType::Element) continue;
    const std::string name = n.nodeName();
    if (name == "beat-unit") {
      mark.units.push_back({n.text(), mark.units.empty() ? leading : 0});
    } else if (name == "beat-unit-dot") {
      if (mark.units.empty())
        ++leading;
      else
        ++mark.units.back().dots;
    } else if (name == "per-minute" && !mark.perMinute) {
      mark.perMinute = n.text();
    }
  }
  return mark;
}

// A beat unit as the Name writes it: its name, then "-dot" for each dot.
std::string UnitName(const BeatUnit& unit) {
  std::string name = unit.name;
  for (std::int32_t i = 0; i < unit.dots; ++i) name += "-dot";
  return name;
}

// A beat unit in the music-text font: its letter and a "d" for each dot,
// or nothing when the font has no letter for it.
std::optional<std::string> UnitText(const BeatUnit& unit) {
  const char letter = unitLetter(unit.name);
  if (letter == 0) return std::nullopt;
  return std::string(1, letter) + std::string(static_cast<std::size_t>(std::max(unit.dots, 0)), 'd');
}

// A metronome mark of one beat unit whose `per-minute` is empty: it shows
// the note alone, the words around it saying the rest ("Tempo (♩ ca. 80)").
bool WithoutNumber(const MetronomeMark& mark) {
  return mark.perMinute && mark.units.size() == 1 && rt::trim(*mark.perMinute, rt::kWhiteSpace).empty();
}
bool WithoutNumber(const dom::Node& metronome) { return WithoutNumber(ReadMetronome(metronome)); }

// The metronome mark as the text font writes it ("{q = 120}", "q" for one
// without a number, "q = qd" for a quarter equal to a dotted quarter), or
// nothing when its beat units have no character.
std::optional<std::string> MetronomeText(const dom::Node& element) {
  const bool paren = element.getAttribute("parentheses") == std::optional<std::string>("yes");
  const MetronomeMark metronome = ReadMetronome(element);
  const std::optional<std::string> first =
      !metronome.units.empty() ? UnitText(metronome.units[0]) : std::nullopt;
  if (!first) return std::nullopt;
  std::string mark = paren ? "{" : "";
  mark += *first;
  if (!WithoutNumber(metronome)) mark += " = ";
  if (!metronome.perMinute) {
    const std::optional<std::string> second =
        metronome.units.size() > 1 ? UnitText(metronome.units[1]) : std::nullopt;
    if (!second) return std::nullopt;
    mark += *second;
  } else {
    mark += perMinuteText(*metronome.perMinute);
  }
  if (paren) mark += "}";
  return mark;
}

// The text after an approximation that a per-minute may begin with ("c.
// 80", "ca. 80", "circa 80", "~80"), or the whole text.
std::string_view WithoutApproximation(std::string_view text) {
  static constexpr std::string_view kApproximations[] = {"circa", "approx.", "approx", "ca.", "ca", "c.", "c",
                                                         "~",     "\xE2\x89\x88"};
  const std::string lowered = rt::lower(text);
  for (const std::string_view a : kApproximations)
    if (std::string_view(lowered).starts_with(a)) return text.substr(a.size());
  return text;
}

// The number at the front of `text` (digits, with a fraction after a
// point), with the rest of the text after it; none without a digit.
std::optional<double> LeadingNumber(std::string_view& text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == 0) return std::nullopt;
  if (end + 1 < text.size() && text[end] == '.' && text[end + 1] >= '0' && text[end + 1] <= '9') {
    ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  }
  const double value = rt::toDouble(text.substr(0, end));
  text.remove_prefix(end);
  return value;
}

// The beats a minute of a per-minute text: a number, after an
// approximation or not, or the first number of a range ("80-92", "80–92",
// "80 to 92"), which `range` then tells. None for any other text.
std::optional<double> BeatsAMinute(std::string_view text, bool& range) {
  range = false;
  const std::string trimmed = rt::trim(text, rt::kWhiteSpace);
  std::string rest = rt::trim(WithoutApproximation(trimmed), rt::kWhiteSpace);
  std::string_view at = rest;
  const std::optional<double> first = LeadingNumber(at);
  if (!first) return std::nullopt;
  const std::string tail = rt::trim(at, rt::kWhiteSpace);
  if (tail.empty()) return first;
  static constexpr std::string_view kRangeMarks[] = {"-", "\xE2\x80\x93", "\xE2\x80\x94", "to"};
  for (const std::string_view mark : kRangeMarks) {
    if (!std::string_view(tail).starts_with(mark)) continue;
    const std::string second = rt::trim(std::string_view(tail).substr(mark.size()), rt::kWhiteSpace);
    std::string_view last = second;
    if (!LeadingNumber(last) || !last.empty()) return std::nullopt;
    range = true;
    return first;
  }
  return std::nullopt;
}

// The EDU of a beat unit with its dots, 0 where it is no note value of
// whole EDU within 16 bits (a dot that would halve an odd length).
std::int16_t BeatEdu(const BeatUnit& unit) {
  const std::int32_t base = GetSymbolicDuration(unit.name, 0);
  if (base == 0 || unit.dots < 0) return 0;
  std::int32_t total = base;
  std::int32_t increment = base;
  for (std::int32_t i = 0; i < unit.dots; ++i) {
    if (increment % 2 != 0) return 0;
    increment /= 2;
    total += increment;
  }
  return total <= std::numeric_limits<std::int16_t>::max() ? static_cast<std::int16_t>(total) : std::int16_t{0};
}

// Which playback a `sound` element gives an expression: a tempo, else a
// dynamics value, else a channel, else a program with its bank; each only
// when it is a number (a channel of 1 is the value 0 and still counts).
enum class SoundPlayback { None, Tempo, Dynamics, Channel, Program };

SoundPlayback PlaybackOf(const dom::Node& sound) {
  if (!sound) return SoundPlayback::None;
  const auto numeric = [&](std::string_view attribute) {
    const auto value = sound.getAttribute(attribute);
    return value && rt::isNumeric(*value);
  };
  if (numeric("tempo")) return SoundPlayback::Tempo;
  if (numeric("dynamics")) return SoundPlayback::Dynamics;
  if (rt::isNumeric(instrumentText(sound, "midi-channel"))) return SoundPlayback::Channel;
  if (rt::isNumeric(instrumentText(sound, "midi-program"))) return SoundPlayback::Program;
  return SoundPlayback::None;
}

// The definition's playback from the `sound` element.
void SetPlayback(TextExpression& expression, const dom::Node& sound) {
  switch (PlaybackOf(sound)) {
    case SoundPlayback::Tempo:
      expression.Value(clamped16(std::stod(*sound.getAttribute("tempo")), "tempo"));
      expression.Auxdata1(1024);
      expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kSecondValue | playback::kTempo));
      break;
    case SoundPlayback::Dynamics:
      // The export gives the percentage back from the value times 100 in
      // 16 bits: a value past 327 could not be exported.
      expression.Value(clamped16(std::stod(*sound.getAttribute("dynamics")) * 0.9, "dynamics", -327, 327));
      expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kDynamics));
      break;
    case SoundPlayback::Channel:
      // The export writes the value plus 1 in 16 bits.
      expression.Value(clamped16(std::stod(instrumentText(sound, "midi-channel")) - 1, "channel", -32768, 32766));
      expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kChannel));
      break;
    case SoundPlayback::Program: {
      std::int16_t value = clamped16(std::stod(instrumentText(sound, "midi-program")) - 1, "program");
      const std::string bank = instrumentText(sound, "midi-bank");
      expression.Auxdata1(0);
      if (rt::isNumeric(bank)) {
        expression.Auxdata1(clamped16(std::stod(bank), "bank"));
        value = static_cast<std::int16_t>(value | playback::kProgramWithBank);
        expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kSecondValue));
      }
      expression.Value(value);
      expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kProgram));
      break;
    }
    case SoundPlayback::None:
      break;
  }
}

// The frame drawn around a rehearsal mark's definition.
void CreateRehearsalFrame(std::int16_t number, std::int16_t lineWidth) {
  TextExpEnclosure enclosure;
  enclosure.Create(number, 0);
  enclosure.XAdd(0);
  enclosure.YAdd(0);
  enclosure.XMargin(18);
  enclosure.YMargin(18);
  enclosure.LineWidth(lineWidth);
  enclosure.Flag(TextExpEnclosure::kImportedFrame);
  enclosure.Save();
}

}  // namespace

std::int16_t XmlTextExpression::MusicFontNumber() {
  if (!musicFontNumber_) musicFontNumber_ = FirstMusicFont();
  return *musicFontNumber_;
}

std::int16_t XmlTextExpression::TextFontNumber() {
  if (!textFontNumber_) textFontNumber_ = FirstTextFont();
  return *textFontNumber_;
}

void XmlTextExpression::Reset(std::int16_t number) {
  name_.clear();
  text_.clear();
  soundName_.clear();
  element_ = {};
  sound_ = {};
  number_ = number;
}

void XmlTextExpression::ClassifyMusicText(const std::string& text, const std::string& fontName, bool musicTextFont,
                                          dom::Document& score) {
  text_ = text;
  std::int16_t count = 0;
  std::vector<std::string> parts;
  const std::string value = std::to_string(expression_->Value());
  const std::string element = musicTextFont ? ParseMusicTextFont(text, fontName, value, count, parts)
                                            : ParseMusicFont(text, fontName, value, count, parts);
  if (count == 1) {
    name_ = parts[0];
    if (element == "dynamics" || element == "ornaments" || element == "articulations") {
      element_ = score.createElement(element);
      element_.appendChild(score.createElement(parts[0]));
      name_ = element + "-" + parts[0];
    } else if (element == "fermata") {
      element_ = score.createElement("fermata");
      if (parts[0] == "fermata-inverted") element_.setAttribute("type", "inverted");
      if (parts[0] == "fermata-upright") element_.setAttribute("type", "upright");
    } else if (element == "pedal") {
      element_ = score.createElement("pedal");
      if (parts[0] == "pedal-start") element_.setAttribute("type", "start");
      if (parts[0] == "pedal-stop") element_.setAttribute("type", "stop");
    } else if (element == "eyeglasses" || element == "segno" || element == "coda") {
      element_ = score.createElement(element);
    }
  } else if (count >= 3) {
    // Each beat unit with its own dots: a second unit's dots follow it.
    element_ = score.createElement("metronome");
    auto appendUnit = [&](const std::string& unit, const std::string& dotsText) {
      dom::Node beatUnit = score.createElement("beat-unit");
      beatUnit.setText(unit);
      element_.appendChild(beatUnit);
      const std::int16_t dots = rt::isNumeric(dotsText) ? rt::toInt16(dotsText) : std::int16_t{0};
      for (std::int16_t i = 0; i < dots; ++i) element_.appendChild(score.createElement("beat-unit-dot"));
      return UnitName({unit, dots});
    };
    name_ = "metronome-" + appendUnit(parts[0], parts[1]) + "-";
    if (IsMetronomeUnit(parts[2])) {
      name_ += appendUnit(parts[2], count >= 5 && parts.size() > 4 ? parts[4] : std::string());
    } else {
      dom::Node perMinute = score.createElement("per-minute");
      perMinute.setText(parts[2]);
      element_.appendChild(perMinute);
      name_ += parts[2];
    }
    if (count >= 4 && parts.size() > 3 && parts[3] == "paren") {
      element_.setAttribute("parentheses", "yes");
      name_ += "-paren";
    }
  } else {
    name_.clear();
    text_.clear();
  }
}

struct XmlTextExpression::SourceText {
  std::string text;
  std::string fontName;
  std::int16_t fontNumber = 0;
  bool isMusic = false, isMusicText = false, isText = false;
  std::string language;
  std::int32_t defaultX = 0, defaultY = 0;
};

// The text block of a newer document; false unless it holds one portion.
bool XmlTextExpression::ReadTextBlock(SourceText& source, std::int32_t finaleVersion) {
  TextBlock block;
  block.FinaleVersion(finaleVersion);
  block.Load(expression_->TextIDKey(), 0);
  std::vector<TextPortion> portions;
  std::int16_t textPortions = 0, symbolPortions = 0;
  const std::int16_t count =
      ParseTextPortions(portions, block.Text(), block.TextTag(), textPortions, symbolPortions, expression_.get());
  if (count != 1) return false;
  const TextPortion& portion = portions[0];
  source.fontNumber = portion.Font;
  source.fontName = portion.FontName;
  fontSize_ = portion.Size;
  source.isMusic = portion.IsMusic;
  source.isMusicText = portion.IsMusicText;
  source.isText = portion.IsText;
  if (textPortions == 1) {
    bool rehearsalSymbol = false;
    TextPortionData(portion, source.text, bold_, italic_, source.language, rehearsalSymbol);
  } else {
    source.text = portion.Text;
    italic_ = (portion.Efx & 2) != 0;
    bold_ = (portion.Efx & 1) != 0;
  }
  source.defaultX = expression_->GetDefaultMeasX(0, 0, 0);
  source.defaultY = expression_->GetDefaultMeasY();
  return true;
}

// The text an older document keeps in the expression record itself.
void XmlTextExpression::ReadOwnText(SourceText& source) {
  source.text = expression_->Text();
  const std::int16_t sizefont = expression_->Sizefont();
  source.fontNumber = static_cast<std::int16_t>(sizefont % 256);
  fontSize_ = static_cast<std::int16_t>(sizefont / 256);
  italic_ = (expression_->Efx() & 2) != 0;
  bold_ = (expression_->Efx() & 1) != 0;
  // A font number missing from the font table is classed as an unnamed
  // font (a text font); the lookup has logged it.
  if (!model::Answered({kFontNotFound}, [&] {
        source.fontName = FxFontNumToName(source.fontNumber);
        CheckFont(source.fontNumber, source.isMusic, source.isMusicText, source.isText);
      })) {
    source.fontName.clear();
    source.isMusic = source.isMusicText = false;
    source.isText = true;
  }
}

// An enclosure drawn with a line makes the text a rehearsal mark.
bool XmlTextExpression::Enclosed(std::int16_t number) const {
  if ((expression_->Flag() & TextExpression::kEnclosed) == 0) return false;
  TextExpEnclosure enclosure;
  if (model::Answered({answers::TextExpEnclosureAbsent}, [&] { enclosure.Load(number, 0); }))
    return enclosure.LineWidth() > 0;
  return false;
}

// Sets the text without the marks of the fonts that carry symbols in text
// (a symbol of one makes the text a rehearsal mark); answers the locale of
// the font of an older document, 0 if none.
std::int32_t XmlTextExpression::StripFontText(const SourceText& source, bool& rehearsal,
                                              std::int32_t finaleVersion) {
  std::int32_t locale = 0;
  if (finaleVersion < 2004) {
    if (source.fontName == "JazzText") {
      bool symbol = false;
      text_ = JazzTextStrip(source.text, symbol);
      rehearsal = rehearsal || symbol;
    } else if (source.fontName == "JazzTextExtended") {
      text_ = JazzTextExtendedStrip(source.text);
    } else {
      text_ = source.text;
      FontName record;
      if (model::Answered({answers::FontNameAbsent}, [&] { record.Load(source.fontNumber, 0); }))
        locale = record.Locale();
      else
        LogError("Finale load of FontName " + std::to_string(source.fontNumber) + " failed");
    }
  } else {
    text_ = source.text;
  }
  return locale;
}

// The text as shown: none when hidden, except the part outside "<...>" in
// documents of the versions that hid only that.
std::string XmlTextExpression::ShownText(std::int32_t finaleVersion) const {
  if ((expression_->Flag() & TextExpression::kTextHidden) == 0) return text_;
  if (finaleVersion >= 2002 && finaleVersion < 2004) {
    const auto open = text_.find('<');
    const auto close = text_.find('>');
    if (open != std::string::npos && close != std::string::npos && open < close)
      return text_.substr(0, open) + text_.substr(close + 1);
    return text_;
  }
  return {};
}

// The `words` or `rehearsal` element of the shown text, and its Name.
void XmlTextExpression::CreateWords(dom::Document& score, const std::string& shown, bool rehearsal,
                                    std::int32_t locale, std::string language, std::int32_t finaleVersion) {
  element_ = score.createElement(rehearsal ? "rehearsal" : "words");
  name_ = (rehearsal ? "rehearsal-" : "words-") + name_;
  AddTextNodes(score, element_, shown, locale);
  if (bold_) {
    element_.setAttribute("font-weight", "bold");
    name_ += "-bold";
  }
  if (italic_) {
    element_.setAttribute("font-style", "italic");
    name_ += "-italic";
  }
  if (!rehearsal) {
    if (locale > 0)
      language.clear();
    else if (finaleVersion < 2004)
      language = LanguageCheckWestern(shown);
    if (!language.empty()) element_.setAttribute("xml:lang", language);
  }
}

// The sound of an expression that plays back.
void XmlTextExpression::ReadPlayback(dom::Document& score) {
  if ((expression_->Flag() & playback::kOff) != 0) return;
  std::string key;
  sound_ = CreateExpressionPlayback(expression_->Flag(), expression_->Value(), expression_->Auxdata1(), score, key);
  if (sound_) {
    if (name_.empty()) name_ = "sound";
    soundName_ = name_ + "-" + key;
  }
}

void XmlTextExpression::FromFinale(std::int16_t number, dom::Document& score, std::int32_t finaleVersion) {
  Guard("XmlTextExpression FromFinale error ", Code(0x80040444), [&] {
    Reset(number);
    expression_ = std::make_shared<TextExpression>();
    expression_->FinaleVersion(finaleVersion);
    expression_->Load(number, 0);

    SourceText source;
    if (finaleVersion >= 2004) {
      if (!ReadTextBlock(source, finaleVersion)) return;
    } else {
      ReadOwnText(source);
    }
    musicFont_ = source.isMusic || source.isMusicText;

    bool rehearsal = Enclosed(number);
    if (musicFont_) {
      ClassifyMusicText(source.text, source.fontName, source.isMusicText, score);
    } else if (source.isText) {
      const std::int32_t locale = StripFontText(source, rehearsal, finaleVersion);
      name_ = text_;
      const std::string shown = ShownText(finaleVersion);
      if (!shown.empty()) CreateWords(score, shown, rehearsal, locale, source.language, finaleVersion);
    }

    ReadPlayback(score);
    if (finaleVersion >= 2004 && (source.defaultX != 0 || source.defaultY != 0)) {
      name_ += "-position-2004";
      soundName_ += "-position-2004";
    }
  });
}

void XmlTextExpression::FromXml(const dom::Node& element, const dom::Node& sound, const std::string& key,
                                std::int32_t finaleVersion, std::int16_t enclosureLineWidth) {
  // No message box here: the error reaches the user once, through the
  // import's own report.
  Guard("XmlTextExpressionFromXml error ", Code(0x8004053D), [&] {
    name_ = key;
    text_.clear();
    const bool playback = sound && (sound.hasAttribute("tempo") || sound.hasAttribute("dynamics"));
    std::string kind;
    if (element) {
      kind = element.tagName();
    } else if (playback) {
      kind = "sound";
    } else {
      return;
    }

    std::string plain;  // the text as the user's file has it
    bool rehearsal = false;
    musicFont_ = true;
    // A direction's words and metronome marks held as one text.
    const std::vector<dom::Node> marks = kind == "direction" ? MarksOfOneText(element) : std::vector<dom::Node>{};
    const bool hidden = kind == "other-direction" && HiddenText(element);
    if (kind == "words" || kind == "directive" || kind == "rehearsal" || kind == "other-direction") {
      plain = HostHeldText(element.text());
      text_ = plain;
      musicFont_ = false;
      rehearsal = kind == "rehearsal";
      // The host hides a definition's text whole, except 2002 and 2003,
      // which hide only its part in angle brackets.
      if (hidden && finaleVersion >= 2002 && finaleVersion < 2004) {
        if (plain.find_first_of("<>") != std::string::npos) return;
        text_ = "<" + plain + ">";
        plain = text_;
      }
    } else if (kind == "dynamics") {
      if (key.size() < 10) return;
      // Without a sign of the music font the dynamic is kept as its text.
      plain = HostHeldText(DynamicsWithoutSign(element));
      if (!plain.empty()) {
        text_ = plain;
        musicFont_ = false;
      } else {
        std::string dynamic = key.substr(9);
        const auto dash = dynamic.find('-');
        if (dash != std::string::npos) dynamic.resize(dash);
        for (const int c : dynamicCodes(dynamic)) text_ += AnsiChar(c);
      }
    } else if (kind == "ornaments") {
      if (key == "ornaments-delayed-turn") text_ = AnsiChar(84);
    } else if (kind == "pedal") {
      if (key == "pedal-start") text_ = AnsiChar(161);
      if (key == "pedal-stop") text_ = AnsiChar(42);
    } else if (kind == "eyeglasses") {
      text_ = AnsiChar(174);
    } else if (kind == "fermata") {
      if (key == "fermata-upright") text_ = AnsiChar(85);
      if (key == "fermata-inverted") text_ = AnsiChar(117);
    } else if (kind == "metronome") {
      const std::optional<std::string> mark = MetronomeText(element);
      if (!mark) return;
      text_ = *mark;
    } else if (kind == "direction") {
      // Words and metronome marks as one text, each in its own font: only a
      // text block holds more than one font.
      if (finaleVersion < 2004) return;
      for (const dom::Node& mark : marks)
        text_ += mark.tagName() == "metronome" ? MetronomeText(mark).value_or("") : HostHeldText(mark.text());
      musicFont_ = false;
    } else if (kind == "coda") {
      text_ = AnsiChar(222);
    } else if (kind == "segno") {
      text_ = AnsiChar(37);
    }
    if (text_.empty() && !playback) return;

    auto expression = std::make_shared<TextExpression>();
    expression->FinaleVersion(finaleVersion);
    expression->Create(-1, 0, rt::checked16(static_cast<std::int64_t>(rt::toAnsi(text_).size())));
    expression->Text(text_);
    expression->MeasAlign(3);
    expression->MeasExprAlign(0);
    expression->VertMeasAlign(2);
    expression->NoteAlign(1);
    expression->NoteExprAlign(0);
    expression->VertNoteAlign(3);

    bold_ = italic_ = false;
    if (element) {
      italic_ = element.getAttribute("font-style") == std::optional<std::string>("italic");
      bold_ = element.getAttribute("font-weight") == std::optional<std::string>("bold");
      if (italic_) expression->Efx(static_cast<std::int16_t>(expression->Efx() | 2));
      if (bold_) expression->Efx(static_cast<std::int16_t>(expression->Efx() | 1));
    }

    std::int16_t fontNumber = 0;
    std::string command;
    const std::string metronomeFont = "^font(EngraverTextT,8194)";
    if (kind == "metronome") {
      fontNumber = FxFontNameToNum("EngraverTextT");
      command = metronomeFont;
      fontSize_ = TextFontSize();
    } else if (kind == "eyeglasses") {
      fontNumber = FxFontNameToNum("Jazz");
      command = "^font(Jazz,8194)";
      fontSize_ = MusicFontSize();
    } else if (musicFont_) {
      fontNumber = MusicFontNumber();
      command = "^font(" + FxFontNumToName(fontNumber) + ",8194)";
      fontSize_ = MusicFontSize();
    } else {
      fontNumber = TextFontNumber();
      command = "^font(" + FxFontNumToName(fontNumber) + ",8192)";
      fontSize_ = TextFontSize();
    }
    if (fontSize_ > 127 || fontSize_ < 0) {
      const std::int16_t held = fontSize_ > 127 ? std::int16_t{127} : std::int16_t{1};
      HoldMark({}, "XmlTextExpressionFromXml font size " + std::to_string(fontSize_) + " out of range, held as " +
                       std::to_string(held));
      fontSize_ = held;
    }
    auto styled = [&](const std::string& font, bool bold, bool italic) {
      std::string style = font + "^size(" + std::to_string(fontSize_) + ")^efx(plain)";
      if (bold) style += "^efx(bold)";
      if (italic) style += "^efx(italic)";
      return style;
    };
    // A text from the file stays text: its carets are doubled.
    std::string formatted;
    if (kind == "direction") {
      for (const dom::Node& mark : marks) {
        if (mark.tagName() == "metronome") {
          formatted += styled(metronomeFont, false, false) + MetronomeText(mark).value_or("");
        } else {
          formatted += styled(command, mark.getAttribute("font-weight") == std::optional<std::string>("bold"),
                              mark.getAttribute("font-style") == std::optional<std::string>("italic")) +
                       vocabulary::CaretLiteral(HostHeldText(mark.text()));
        }
      }
    } else {
      formatted = styled(command, bold_, italic_) + (musicFont_ ? text_ : vocabulary::CaretLiteral(plain));
    }
    expression->Sizefont(static_cast<std::int16_t>(fontSize_ * 256 + fontNumber));
    expression->Flag(rehearsal ? static_cast<std::int16_t>(TextExpression::kImported | TextExpression::kEnclosed)
                     : hidden  ? static_cast<std::int16_t>(TextExpression::kImported | TextExpression::kTextHidden)
                               : TextExpression::kImported);

    if (sound) SetPlayback(*expression, sound);
    // A metronome mark plays the tempo it shows, where its sound gives no
    // playback: beats of its unit, as the host keeps a metronome's beat.
    if (kind == "metronome" && !SoundPlays(sound)) {
      if (const std::optional<MetronomeTempo> tempo = TempoOfMetronome(element)) {
        expression->Value(tempo->perMinute);
        expression->Auxdata1(tempo->beat);
        expression->Flag(static_cast<std::int16_t>(expression->Flag() | playback::kSecondValue | playback::kTempo));
      }
    }

    if (finaleVersion >= 2004) {
      TextBlock block;
      block.FinaleVersion(finaleVersion);
      block.Create(-1, 0);
      block.TextTag(tags::Expression);
      block.TextID(-1);
      block.Text(formatted);
      block.Save();
      expression->TextIDKey(block.Cmper());
    }
    expression->Save();
    number_ = expression->Cmper();
    expression_ = expression;
    if (rehearsal) CreateRehearsalFrame(number_, enclosureLineWidth);
  });
}

bool HiddenText(const dom::Node& element) {
  return element && element.getAttribute("print-object") == std::optional<std::string>("no");
}

std::string DynamicsWithoutSign(const dom::Node& dynamics) {
  const std::string text = DynamicsChildren(dynamics);
  if (rt::trim(text, rt::kWhiteSpace).empty() || !dynamicCodes(text).empty()) return {};
  return text;
}

std::vector<dom::Node> MarksOfOneText(const dom::Node& direction) {
  std::vector<dom::Node> marks;
  bool withoutNumber = false;
  for (const dom::Node& mark : model::descendantsNamed(direction, {"words", "rehearsal", "dynamics", "metronome"})) {
    const std::string tag = mark.tagName();
    if (tag == "metronome") {
      if (!MetronomeText(mark)) return {};
      withoutNumber = withoutNumber || WithoutNumber(mark);
    } else if (tag != "words") {
      return {};
    } else if (rt::trim(mark.text(), rt::kWhiteSpace).empty()) {
      continue;
    }
    marks.push_back(mark);
  }
  if (!withoutNumber || marks.size() < 2) return {};
  return marks;
}

std::optional<MetronomeTempo> TempoOfMetronome(const dom::Node& metronome, std::string* held, std::string* why,
                                               std::string* heldValue) {
  auto answer = [&](std::string* out, std::string text) {
    if (out) *out = std::move(text);
  };
  answer(held, {});
  answer(why, {});
  answer(heldValue, {});
  const MetronomeMark mark = ReadMetronome(metronome);
  // No number: a note alone, or a beat unit for a beat unit.
  if (mark.units.empty() || !mark.perMinute) return std::nullopt;
  const std::string text = rt::trim(*mark.perMinute, rt::kWhiteSpace);
  if (text.empty()) return std::nullopt;
  bool range = false;
  const std::optional<double> beats = BeatsAMinute(text, range);
  if (!beats) {
    answer(why, "its number \"" + text + "\" is no count of beats a minute");
    return std::nullopt;
  }
  const BeatUnit& unit = mark.units[0];
  const std::int16_t beat = BeatEdu(unit);
  if (beat == 0) {
    answer(why, "the host plays no beat of a " + UnitName(unit));
    return std::nullopt;
  }
  bool clamped = false;
  const std::int16_t perMinute = rt::clampedInt16(*beats, clamped);
  // The tempo as the playback is written back: quarters a minute in 16 bits.
  const double quarters = (static_cast<double>(beat) / 1024.0) * perMinute;
  bool past = false;
  const std::int16_t held16 = rt::clampedInt16(quarters, past);
  if (clamped || past || perMinute < 1 || held16 < 1) {
    answer(why, "a tempo of " + text + " is past what the host plays");
    return std::nullopt;
  }
  if (range) {
    answer(held, "the metronome mark's range " + text + " plays at its first number, " + std::to_string(perMinute));
    answer(heldValue, text + " at " + std::to_string(perMinute));
  } else if (*beats != perMinute) {
    answer(held, "the metronome mark's " + text + " beats a minute play as " + std::to_string(perMinute));
    answer(heldValue, text + " as " + std::to_string(perMinute));
  }
  return MetronomeTempo{perMinute, beat, held16};
}

MetronomeLoss LossOfMetronome(const dom::Node& metronome) {
  MetronomeMark mark = ReadMetronome(metronome);
  return {std::move(mark.leftOut), std::move(mark.nearer)};
}

bool SoundPlays(const dom::Node& sound) { return PlaybackOf(sound) != SoundPlayback::None; }

namespace {

// The Name of a direction's element and sound; `ownTempo`: a metronome mark
// beside a sound that gives no playback plays the tempo it shows, as a
// definition made for it does (not so a mark inside one text of marks,
// whose definition plays its direction's sound only).
std::string KeyOf(const dom::Node& element, const dom::Node& sound, bool ownTempo) {
  if (!element && !sound) return {};
  const std::string tag = element ? element.tagName() : "sound";
  std::string key;
  if (tag == "words" || tag == "rehearsal" || tag == "other-direction" || tag == "directive") {
    const std::string text = element.text();
    if (rt::trim(text, rt::kWhiteSpace).empty() && !sound) return {};
    // A shown text of another kind, and a measure's directive (a tempo
    // heading, "Trio"), is held as words; one not printed as the host's
    // hidden text (a key of its own: the Names of the document's hidden
    // definitions are their bare texts, which may be any other kind's
    // key).
    key = tag == "rehearsal"                                ? "rehearsal-" + text
          : tag == "other-direction" && HiddenText(element) ? "hidden-" + text
                                                            : "words-" + text;
    if (element.getAttribute("font-weight") == std::optional<std::string>("bold")) key += "-bold";
    if (element.getAttribute("font-style") == std::optional<std::string>("italic")) key += "-italic";
  } else if (tag == "dynamics") {
    key = "dynamics-" + DynamicsChildren(element);
  } else if (tag == "pedal") {
    key = "pedal-" + element.getAttribute("type").value_or("");
  } else if (tag == "eyeglasses") {
    key = "eyeglasses";
  } else if (tag == "fermata") {
    const auto type = element.getAttribute("type");
    key = type ? "fermata-" + *type : "fermata-upright";
  } else if (tag == "metronome") {
    const MetronomeMark mark = ReadMetronome(element);
    if (mark.units.empty()) return {};
    key = "metronome-" + UnitName(mark.units[0]);
    if (mark.perMinute) {
      key += "-" + *mark.perMinute;
    } else if (mark.units.size() > 1) {
      key += "-" + UnitName(mark.units[1]);
    } else {
      return {};
    }
    if (element.getAttribute("parentheses") == std::optional<std::string>("yes")) key += "-paren";
  } else if (tag == "direction") {
    // Each mark's Name in order, with its length: no mark's text can run
    // into the next.
    for (const dom::Node& mark : MarksOfOneText(element)) {
      const std::string part = KeyOf(mark, dom::Node(), false);
      key += std::to_string(part.size()) + ":" + part;
    }
    if (key.empty()) return {};
    key = "marks-" + key;
  } else if (tag == "coda" || tag == "segno") {
    key = tag;
  } else if (tag == "sound") {
    key = "sound";
  }
  if (sound && !key.empty()) {
    const auto tempo = sound.getAttribute("tempo");
    const auto dynamics = sound.getAttribute("dynamics");
    if (tempo) {
      if (rt::isNumeric(*tempo)) key += "-tempo-" + *tempo;
    } else if (dynamics) {
      if (rt::isNumeric(*dynamics)) key += "-dynamics-" + *dynamics;
    } else if (tag == "sound") {
      key.clear();
    }
  }
  if (ownTempo && tag == "metronome" && !key.empty() && !SoundPlays(sound))
    if (const std::optional<MetronomeTempo> tempo = TempoOfMetronome(element))
      key += "-tempo-" + std::to_string(tempo->quarters);
  return key;
}

}  // namespace

std::string TextExpressionName(const dom::Node& element, const dom::Node& sound) {
  return Guard("FromXml TextExpressionName error ", Code(0x8004053C),
               [&]() -> std::string { return KeyOf(element, sound, true); });
}

}  // namespace trelmont
