// Finale texts as direction types and notations: a text's runs in text
// fonts become `words`, its music-font runs the symbols they show
// (dynamics, pedal marks, fermatas, metronome marks); a trill line's text
// becomes a trill mark with its accidentals.
#include <string>
#include <vector>

#include "common/dom_utilities.hpp"
#include "common/music_font.hpp"
#include "common/text_commands.hpp"
#include "export/elements.hpp"
#include "export/texts.hpp"
#include "model/answered.hpp"
#include "records/answers.hpp"
#include "records/expressions.hpp"
#include "records/measure_texts.hpp"
#include "runtime/codepage.hpp"
#include "records/text_blocks.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

// A font number outside the table, negative or too large, gives locale 0, which Words treats as no
// locale.
std::int32_t LocaleOf(const Run& run, std::int16_t font) {
  return font >= 0 && static_cast<std::size_t>(font) < run.Locales.size() ? run.Locales[static_cast<std::size_t>(font)]
                                                                          : 0;
}

dom::Node Words(Run& run, const TextPortion& portion) {
  std::string text, language;
  bool bold = false, italic = false, symbol = false;
  TextPortionData(portion, text, bold, italic, language, symbol);
  dom::Node words = NewElement(run.Score(), "words");
  const std::int32_t locale = LocaleOf(run, portion.Font);
  AddTextNodes(run.Score(), words, text, locale);
  // A positive locale drops the language that TextPortionData reported, so such words carry no
  // xml:lang. This has to happen before the attribute is set below.
  if (locale > 0) language.clear();
  if (bold) words.setAttribute("font-weight", "bold");
  if (italic) words.setAttribute("font-style", "italic");
  if (!language.empty()) words.setAttribute("xml:lang", language);
  return words;
}

// The element of a music-font run, or null.
dom::Node Symbol(Run& run, const TextPortion& portion) {
  std::int16_t count = 0;
  std::vector<std::string> values;
  // The parser's count decides what is built: one value makes a simple element called by the
  // returned name, three or more make a metronome mark, and any other count gives null.
  const std::string name = portion.IsMusic ? ParseMusicFont(portion.Text, portion.FontName, "", count, values)
                                           : ParseMusicTextFont(portion.Text, portion.FontName, "", count, values);
  if (count == 1) {
    // MusicXML keeps these under notations, not direction-type, so the run gives null and
    // LoadTextDirectionTypes skips it.
    if (name.empty() || name == "articulations" || name == "ornaments" || name == "accidental-mark") return {};
    dom::Node element = NewElement(run.Score(), name);
    const std::string& value = values[0];
    if (name == "dynamics") {
      // A dynamic is written as a child element: the value p becomes an empty p element inside
      // dynamics.
      AppendElement(element, value);
    } else if (name == "fermata") {
      if (value == "fermata-inverted") element.setAttribute("type", "inverted");
      if (value == "fermata-upright") element.setAttribute("type", "upright");
    } else if (name == "pedal") {
      if (value == "pedal-start") element.setAttribute("type", "start");
      if (value == "pedal-stop") element.setAttribute("type", "stop");
    }
    return element;
  }
  // The values are, by position: 0 the beat unit, 1 its dots, 2 a second unit or the tempo figure,
  // 3 the parenthesis marker, 4 the second unit's dots. The first three are read on the strength
  // of count alone, so the parser must have filled them.
  if (count >= 3) {
    dom::Node metronome = NewElement(run.Score(), "metronome");
    if (count >= 4 && values.size() > 3 && values[3] == "paren") metronome.setAttribute("parentheses", "yes");
    // Each beat unit is followed by its own dots.
    auto appendDots = [&](const std::string& text) {
      std::int32_t dots = 0;
      try {
        // Text that does not begin with a number, or one too large, makes stoi throw and counts as
        // no dots. The loop below stops at four: "2" adds two dots, "7" adds four and "-1" adds
        // none.
        dots = std::stoi(text);
      } catch (const std::exception&) {
        dots = 0;
      }
      for (std::int32_t d = 0; d < dots && d < 4; ++d) AppendElement(metronome, "beat-unit-dot");
    };
    AppendElement(metronome, "beat-unit", values[0]);
    appendDots(values[1]);
    const std::string& third = values[2];
    const bool unit = IsMetronomeUnit(third);
    // The values quarter, 1 and 120 give a beat unit, one dot and a per-minute of 120. A third
    // value that IsMetronomeUnit accepts becomes a second beat unit instead, and only then can its
    // own dots follow.
    AppendElement(metronome, unit ? "beat-unit" : "per-minute", third);
    if (unit && count >= 5 && values.size() > 4) appendDots(values[4]);
    return metronome;
  }
  return {};
}

void InsertBefore(dom::Node parent, dom::Node child, dom::Node before) {
  if (before)
    parent.insertBefore(child, before);
  else
    parent.appendChild(child);
}

}  // namespace

std::int16_t LoadTextDirectionTypes(Run& run, dom::Node direction, const std::string& text, std::int32_t tag,
                                    dom::Node before, const TextExpression* expression) {
  return Guard("ToXml LoadTextDirectionTypes error ", Code(0x800406DE), [&]() -> std::int16_t {
    std::vector<TextPortion> portions;
    std::int16_t textCount = 0, musicCount = 0;
    const TextExpressionValues* values = expression;
    const std::int16_t n = ParseTextPortions(portions, text, tag, textCount, musicCount, values);
    // Leaving here keeps the direction untouched; LoadMeasureText reads the 0 as nothing to show.
    if (musicCount == 0 && textCount == 0) return 0;
    if (musicCount == 0) {
      // Text without music runs shares one direction-type, since MusicXML lets several words
      // elements stand together there. The answer is 1 however many runs there are, because it
      // counts direction types.
      dom::Node directionType = NewElement(run.Score(), "direction-type");
      for (std::int16_t i = 0; i < n; ++i)
        if (!portions[static_cast<std::size_t>(i)].Text.empty())
          directionType.appendChild(Words(run, portions[static_cast<std::size_t>(i)]));
      InsertBefore(direction, directionType, before);
      return 1;
    }
    std::int16_t added = 0;
    for (std::int16_t i = 0; i < n; ++i) {
      const TextPortion& portion = portions[static_cast<std::size_t>(i)];
      if (portion.Text.empty()) continue;
      dom::Node element;
      if (portion.IsText)
        element = Words(run, portion);
      else if (portion.IsMusic || portion.IsMusicText)
        element = Symbol(run, portion);
      if (!element) continue;
      // Once music is present each run gets its own direction-type, as MusicXML does not let words
      // and dynamics share one. Inserting each before the same node keeps the text's order: runs A
      // and B before X end as A, B, X.
      dom::Node directionType = NewElement(run.Score(), "direction-type");
      directionType.appendChild(element);
      InsertBefore(direction, directionType, before);
      ++added;
    }
    return added;
  });
}

std::int16_t LoadTextNotations(Run&, dom::Node notations, const std::string& text, std::int32_t tag) {
  return Guard("ToXml LoadTextNotations error ", Code(0x800406E0), [&]() -> std::int16_t {
    std::vector<TextPortion> portions;
    std::int16_t textCount = 0, musicCount = 0;
    ParseTextPortions(portions, text, tag, textCount, musicCount, nullptr);
    if (musicCount == 0 && textCount == 0) return 0;
    bool trill = false;
    // The trill mark divides the accidentals, across portions too: one met before it goes above,
    // one met after it goes below, and a later one on the same side replaces the earlier. The
    // values flat, trill-mark, sharp give a flat above, a sharp below and an answer of 3.
    std::string above, below;
    for (const TextPortion& portion : portions) {
      if (!portion.IsMusic) continue;
      std::int16_t count = 0;
      std::vector<std::string> values;
      ParseMusicFont(portion.Text, portion.FontName, "", count, values);
      for (std::int16_t k = 0; k < count && static_cast<std::size_t>(k) < values.size(); ++k) {
        const std::string& v = values[static_cast<std::size_t>(k)];
        if (v == "trill-mark")
          trill = true;
        else if (v == "flat" || v == "sharp" || v == "natural")
          (trill ? below : above) = v;
      }
    }
    // Accidentals without a trill mark add nothing, and notations stays as it was.
    if (!trill) return 0;
    dom::Node ornaments = notations.selectSingleNode("ornaments");
    if (!ornaments) ornaments = AppendElement(notations, "ornaments");
    std::int16_t added = 1;
    // In MusicXML an accidental mark belongs to the ornament it follows, so the trill mark goes in
    // first.
    AppendElement(ornaments, "trill-mark");
    if (!above.empty()) {
      AppendElement(ornaments, "accidental-mark", above).setAttribute("placement", "above");
      ++added;
    }
    if (!below.empty()) {
      AppendElement(ornaments, "accidental-mark", below).setAttribute("placement", "below");
      ++added;
    }
    return added;
  });
}

// The direction is built unattached. A missing text block, or a text that yields no direction
// type, gives null, so callers must test the node before inserting it.
dom::Node LoadMeasureText(Run& run, const MeasureText& text, std::int16_t staff) {
  return Guard("ToXml LoadMeasureText error ", Code(0x800405BD), [&]() -> dom::Node {
    TextBlock block;
    block.FinaleVersion(run.FinaleVersion);
    if (!model::Answered({answers::TextBlockAbsent, answers::TextBlock2004Absent},
                         [&] { block.Load(text.Block(), 0); }))
      return {};
    dom::Node direction = NewElement(run.Score(), "direction");
    if (LoadTextDirectionTypes(run, direction, block.Text(), block.TextTag(), dom::Node(), nullptr) == 0) return {};
    direction.setAttribute("placement", text.Ydisp() >= 0 ? "above" : "below");
    // MusicXML places staff after the direction types, so it is appended last; a staff of 0 or
    // less writes none.
    if (staff > 0) AppendElement(direction, "staff", std::to_string(staff));
    return direction;
  });
}

// Scans byte by byte, which suits UTF-8 because the markup characters are ASCII and never occur
// inside a longer sequence. With a space as stop, "a&b c" appends "a", a reference to amp and "b",
// then returns "c".
std::string AddText(Run& run, dom::Node element, const std::string& text, const std::string& stop,
                    std::int32_t locale) {
  return Guard("ToXml AddText error ", Code(0x800403EE), [&]() -> std::string {
    // The stop acts only when it is one character (the no-break space is
    // two bytes in UTF-8).
    const bool stopActs = !stop.empty() && rt::utf8ToCodePoints(stop).size() == 1;
    std::string pending;
    // Plain characters gather in pending and must be written before a reference is appended or the
    // scan ends; otherwise the nodes would be out of order or the tail lost.
    auto flush = [&] {
      if (!pending.empty()) AddTextNodes(run.Score(), element, pending, locale);
      pending.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
      // The stop is tested before the markup characters, so a stop that is itself one of them ends
      // the text and is not written.
      if (stopActs && text.compare(i, stop.size(), stop) == 0) {
        flush();
        return text.substr(i + stop.size());
      }
      const char c = text[i];
      const char* entity = c == '&' ? "amp" : c == '\'' ? "apos" : c == '"' ? "quot" : c == '>' ? "gt" : c == '<' ? "lt" : nullptr;
      if (entity) {
        flush();
        element.appendChild(run.Score().createEntityReference(entity));
      } else {
        pending += c;
      }
      ++i;
    }
    flush();
    // An empty answer means either that no stop was found or that nothing followed it.
    return std::string();
  });
}

}  // namespace trelmont::exporting
