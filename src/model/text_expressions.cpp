#include "model/text_expressions.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "common/dom_utilities.hpp"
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

bool isUnit(const std::string& v) {
  return v == "quarter" || v == "eighth" || v == "16th" || v == "half" || v == "whole";
}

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

// The texts of the `beat-unit` children, in order.
std::vector<std::string> beatUnits(const dom::Node& metronome) {
  std::vector<std::string> units;
  for (dom::Node n = metronome.firstChild(); n; n = n.nextSibling())
    if (n.nodeType() == dom::NodeType::Element && n.nodeName() == "beat-unit") units.push_back(n.text());
  return units;
}

// A metronome mark of one beat unit whose `per-minute` is empty: it shows
// the note alone, the words around it saying the rest ("Tempo (♩ ca. 80)").
bool WithoutNumber(const dom::Node& metronome) {
  const dom::Node perMinute = model::childElement(metronome, "per-minute");
  return perMinute && beatUnits(metronome).size() == 1 && rt::trim(perMinute.text(), rt::kWhiteSpace).empty();
}

// The metronome mark as the text font writes it ("{q = 120}", "q" for one
// without a number), or nothing when its beat units have no character.
std::optional<std::string> MetronomeText(const dom::Node& element) {
  const bool paren = element.getAttribute("parentheses") == std::optional<std::string>("yes");
  const std::vector<std::string> units = beatUnits(element);
  const char first = !units.empty() ? unitLetter(units[0]) : 0;
  if (first == 0) return std::nullopt;
  std::string mark = paren ? "{" : "";
  mark += first;
  const std::int32_t dots = model::countChildren(element, "beat-unit-dot");
  for (std::int32_t i = 0; i < dots; ++i) mark += 'd';
  const dom::Node perMinute = model::childElement(element, "per-minute");
  if (!WithoutNumber(element)) mark += " = ";
  if (!perMinute) {
    const char second = units.size() > 1 ? unitLetter(units[1]) : 0;
    if (second == 0) return std::nullopt;
    mark += second;
  } else {
    mark += perMinuteText(perMinute.text());
  }
  if (paren) mark += "}";
  return mark;
}

// The definition's playback from the `sound` element: a tempo, else a
// dynamics value, else a channel, else a program with its bank.
void SetPlayback(TextExpression& expression, const dom::Node& sound) {
  // Each step is tried only while no earlier one applied (a channel of 1
  // is the value 0 and still counts).
  bool applied = false;
  const auto tempo = sound.getAttribute("tempo");
  if (tempo && rt::isNumeric(*tempo)) {
    expression.Value(clamped16(std::stod(*tempo), "tempo"));
    expression.Auxdata1(1024);
    expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kSecondValue | playback::kTempo));
    applied = true;
  }
  const auto dynamics = sound.getAttribute("dynamics");
  if (!applied && dynamics && rt::isNumeric(*dynamics)) {
    // The export gives the percentage back from the value times 100 in
    // 16 bits: a value past 327 could not be exported.
    expression.Value(clamped16(std::stod(*dynamics) * 0.9, "dynamics", -327, 327));
    expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kDynamics));
    applied = true;
  }
  const std::string channel = instrumentText(sound, "midi-channel");
  if (!applied && rt::isNumeric(channel)) {
    // The export writes the value plus 1 in 16 bits.
    expression.Value(clamped16(std::stod(channel) - 1, "channel", -32768, 32766));
    expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kChannel));
    applied = true;
  }
  const std::string program = instrumentText(sound, "midi-program");
  if (!applied && rt::isNumeric(program)) {
    std::int16_t value = clamped16(std::stod(program) - 1, "program");
    const std::string bank = instrumentText(sound, "midi-bank");
    expression.Auxdata1(0);
    if (rt::isNumeric(bank)) {
      expression.Auxdata1(clamped16(std::stod(bank), "bank"));
      value = static_cast<std::int16_t>(value | playback::kProgramWithBank);
      expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kSecondValue));
    }
    expression.Value(value);
    expression.Flag(static_cast<std::int16_t>(expression.Flag() | playback::kProgram));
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
    element_ = score.createElement("metronome");
    dom::Node unit = score.createElement("beat-unit");
    unit.setText(parts[0]);
    element_.appendChild(unit);
    std::string name = parts[0];
    const std::int16_t dots = rt::isNumeric(parts[1]) ? rt::toInt16(parts[1]) : std::int16_t{0};
    for (std::int16_t i = 0; i < dots; ++i) {
      element_.appendChild(score.createElement("beat-unit-dot"));
      name += "-dot";
    }
    dom::Node second = score.createElement(isUnit(parts[2]) ? "beat-unit" : "per-minute");
    second.setText(parts[2]);
    element_.appendChild(second);
    name_ = "metronome-" + name + "-" + parts[2];
    if (count == 4 && parts.size() > 3 && parts[3] == "paren") {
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

std::string TextExpressionName(const dom::Node& element, const dom::Node& sound) {
  return Guard("FromXml TextExpressionName error ", Code(0x8004053C), [&]() -> std::string {
    if (!element && !sound) return {};
    const std::string tag = element ? element.tagName() : "sound";
    std::string key;
    if (tag == "words" || tag == "rehearsal" || tag == "other-direction") {
      const std::string text = element.text();
      if (rt::trim(text, rt::kWhiteSpace).empty() && !sound) return {};
      // A shown text of another kind is held as words, one not printed as
      // the host's hidden text (a key of its own: the Names of the
      // document's hidden definitions are their bare texts, which may be
      // any other kind's key).
      key = tag != "other-direction" ? tag + "-" + text
            : HiddenText(element)    ? "hidden-" + text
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
      const std::vector<std::string> units = beatUnits(element);
      if (units.empty()) return {};
      key = "metronome-" + units[0];
      const std::int32_t dots = model::countChildren(element, "beat-unit-dot");
      for (std::int32_t i = 0; i < dots; ++i) key += "-dot";
      const dom::Node perMinute = model::childElement(element, "per-minute");
      if (perMinute) {
        key += "-" + perMinute.text();
      } else if (units.size() > 1) {
        key += "-" + units[1];
      } else {
        return {};
      }
      if (element.getAttribute("parentheses") == std::optional<std::string>("yes")) key += "-paren";
    } else if (tag == "direction") {
      // Each mark's Name in order, with its length: no mark's text can run
      // into the next.
      for (const dom::Node& mark : MarksOfOneText(element)) {
        const std::string part = TextExpressionName(mark, dom::Node());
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
    return key;
  });
}

}  // namespace trelmont
