// Text repeats: a repeat instruction drawn as text or as segno and coda
// signs, with the `sound` that carries its playback meaning.
#include <string>
#include <vector>

#include "common/dom_utilities.hpp"
#include "common/finale_com.hpp"
#include "common/fonts.hpp"
#include "common/text_commands.hpp"
#include "export/elements.hpp"
#include "export/texts.hpp"
#include "model/answered.hpp"
#include "records/answers.hpp"
#include "records/repeats.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

struct FontClass {
  bool music = false, musicText = false, text = false;
  // Equality leaves out musicText, which the drawing loop in LoadTextRepeat does not read either.
  // Classes that compare equal are therefore drawn through the same branch.
  bool operator==(const FontClass& o) const { return music == o.music && text == o.text; }
};

FontClass ClassOf(std::int16_t font) {
  FontClass c;
  CheckFont(font, c.music, c.musicText, c.text);
  return c;
}

struct Piece {
  std::string text;
  FontClass font;
};

// The signs a piece draws: "segno" or "coda" and how many, or no count.
int Signs(const std::string& text, bool jazz, std::string& name) {
  // Music fonts: "%" segno, "Þ" coda; JazzText: "ô"/"ö" segno, "ó"/"õ" coda.
  static const struct {
    const char* text;
    bool jazz;
    const char* name;
    int count;
  } kSigns[] = {{"%", false, "segno", 1},        {"%%", false, "segno", 2},       {"\u00DE", false, "coda", 1},
                {"\u00DE\u00DE", false, "coda", 2}, {"\u00F4", true, "segno", 1},  {"\u00F6", true, "segno", 1},
                {"\u00F6\u00F6", true, "segno", 2}, {"\u00F3", true, "coda", 1},   {"\u00F5", true, "coda", 1},
                {"\u00F5\u00F5", true, "coda", 2}};
  // The whole piece has to match a row: "%%" gives two segnos, while "% " matches nothing, returns
  // 0 and leaves name unchanged.
  for (const auto& s : kSigns)
    if (s.jazz == jazz && text == s.text) {
      name = s.name;
      return s.count;
    }
  return 0;
}

std::int32_t LocaleOf(const Run& run, std::int16_t font) {
  return font >= 0 && static_cast<std::size_t>(font) < run.Locales.size() ? run.Locales[static_cast<std::size_t>(font)]
                                                                          : 0;
}

// The `sound` that plays a text repeat, or null: a sign that marks a place
// (at the measure's start) names itself; a jump names its target.
dom::Node RepeatSound(Run& run, const TextRepeat& repeat, bool segno, bool coda) {
  const std::int16_t number = repeat.Repnum();
  dom::Node sound;
  auto newSound = [&](const char* name, const std::string& value) {
    sound = NewElement(run.Score(), "sound");
    sound.setAttribute(name, value);
  };
  if (repeat.Flag() & TextRepeat::kAtMeasureStart) {
    // A target drawn as text takes its kind from the jumps that name it,
    // so that the score holds what their sounds name.
    std::string kind = segno ? "segno" : coda ? "coda" : "";
    // A drawn sign takes precedence over the map. For a target drawn as words, run.JumpTargets
    // must already hold the jumps' entries, or no sound results.
    if (kind.empty())
      if (const auto named = run.JumpTargets.find(number); named != run.JumpTargets.end()) kind = named->second;
    if (!kind.empty()) {
      // The repeat's own number serves as the name, which is what a jump writes from Target().
      // Repeat 3 drawn as a segno gives segno "3", and a dal segno aimed at it gives dalsegno "3".
      newSound(kind.c_str(), std::to_string(number));
      sound.setAttribute("divisions", "1024");
    }
  } else if (const std::string_view jump = JumpSound(repeat); !jump.empty()) {
    // These two jumps name their target by number; dacapo and fine need no target and take "yes".
    const bool named = jump == "dalsegno" || jump == "tocoda";
    newSound(std::string(jump).c_str(), named ? std::to_string(repeat.Target()) : std::string("yes"));
  }
  return sound;
}

}  // namespace

// The views returned point at string literals or are empty, so they stay valid after the repeat is
// gone.
std::string_view JumpSound(const TextRepeat& repeat) {
  const std::int16_t flag = repeat.Flag();
  if (flag & TextRepeat::kAtMeasureStart) return {};
  // The jump kind is a field within the flags, so it is masked out and compared as a whole value.
  const std::int16_t jump = static_cast<std::int16_t>(flag & TextRepeat::kJumpField);
  const std::int16_t target = repeat.Target();
  const std::int16_t actuate = repeat.Actuate();
  if (jump == TextRepeat::kFine) return actuate >= 2 ? "fine" : "";
  // A target relative to the measure gives no sound.
  if (target <= 0 || !(jump == 0 || (jump == TextRepeat::kJumpWhenActuated && !(flag & TextRepeat::kSilentJump))))
    return {};
  // A plain jump (field 0) is a dal segno whatever its actuate count, because that test comes
  // first. With kJumpWhenActuated, a count of 1 gives dalsegno, 2 gives tocoda and 3 gives no
  // sound.
  if (flag & TextRepeat::kTargetIsDefinition) {
    if (actuate == 1 || jump == 0) return "dalsegno";
    if (actuate == 2) return "tocoda";
    return {};
  }
  // Here the target is a measure rather than another repeat, and only an absolute target of 1, the
  // beginning, has a sound.
  if (!(flag & TextRepeat::kRelativeTarget) && target == 1) return "dacapo";
  return {};
}

// Splits the text into pieces by font class, draws each as signs or words, then adds staff and
// sound. The answer is null when a needed style record is absent or nothing could be drawn, so
// callers must test it.
dom::Node LoadTextRepeat(Run& run, const TextRepeat& repeat, std::int16_t staff) {
  return Guard("ToXml LoadTextRepeat error ", Code(0x800404C8), [&]() -> dom::Node {
    const std::int16_t number = repeat.Repnum();
    const std::int16_t flag = repeat.Flag();
    const std::initializer_list<std::int32_t> absent = {answers::TextRepeatStyleAbsent,
                                                        answers::TextRepeatStyleTextAbsent};
    TextRepeatStyle style;
    TextRepeatStyleText styleText;
    if (!model::Answered(absent, [&] {
          style.Load(number, 0);
          styleText.Load(number, 0);
        }))
      return {};
    const std::string text = styleText.Text();
    const std::int16_t font = style.Font();
    const std::string fontName = FxFontNumToName(font);
    const FontClass own = ClassOf(font);
    const std::int16_t styleFlag = style.Flag();

    // The "#" stands for the measure number or the target's text.
    std::vector<Piece> pieces;
    // Only the first "#" is replaced; later ones remain in the text after it.
    const std::size_t hash = text.find('#');
    // Kept apart from the replacement text because that may be empty: a "#" for a target's text is
    // still removed when the target is not a definition.
    bool replaced = false;
    Piece replacement{"", own};
    if (hash != std::string::npos) {
      if (styleFlag & TextRepeatStyle::kHashIsMeasureNumber) {
        replaced = true;
        replacement.text = std::to_string(repeat.Cmper());
      } else if (styleFlag & TextRepeatStyle::kHashIsTargetText) {
        replaced = true;
        if (flag & TextRepeat::kTargetIsDefinition) {
          TextRepeatStyle target;
          TextRepeatStyleText targetText;
          if (!model::Answered(absent, [&] {
                target.Load(repeat.Target(), 0);
                targetText.Load(repeat.Target(), 0);
              }))
            return {};
          replacement.text = targetText.Text();
          // Only the font class comes from the target's style. The font name, locale, bold and
          // italic used below remain those of this repeat's own style.
          if (!(styleFlag & TextRepeatStyle::kHashInOwnFont)) replacement.font = ClassOf(target.Font());
        }
      }
    }
    bool enclosed = false;
    if (styleFlag & TextRepeatStyle::kEnclosed) {
      RepeatEnclosure enclosure;
      // A missing enclosure record, or one with a line width of 0, counts as not enclosed.
      if (model::Answered({answers::RepeatEnclosureAbsent}, [&] { enclosure.Load(number, 0); }))
        enclosed = enclosure.LineWidth() > 0;
    }
    if (!replaced) {
      pieces.push_back({text, own});
    } else {
      if (hash > 0) pieces.push_back({text.substr(0, hash), own});
      if (!replacement.text.empty()) pieces.push_back(replacement);
      if (hash + 1 < text.size()) pieces.push_back({text.substr(hash + 1), own});
      // With one font class throughout, the pieces are joined again: "To #" with "Coda" becomes
      // the single piece "To Coda" and so one words element. It also lets Signs, which needs a
      // whole match, see the full text.
      if (replacement.font == own) {
        std::string joined;
        for (const Piece& p : pieces) joined += p.text;
        pieces = {{joined, own}};
      }
    }

    dom::Node direction = NewElement(run.Score(), "direction");
    // segno and coda collect over all pieces, so RepeatSound can be called only after the loop.
    bool drawn = false, segno = false, coda = false;
    for (const Piece& piece : pieces) {
      dom::Node directionType = NewElement(run.Score(), "direction-type");
      bool above = false;
      std::string sign;
      auto drawSigns = [&](int count) {
        for (int i = 0; i < count; ++i) AppendElement(directionType, sign);
        if (count > 0) (sign == "segno" ? segno : coda) = true;
      };
      if (piece.font.music) {
        // Signs fills sign while the argument is evaluated, before drawSigns reads it.
        drawSigns(Signs(piece.text, false, sign));
      } else if (piece.font.text) {
        // MusicXML frames a rehearsal mark by default, so an enclosed text uses that element
        // instead of words.
        dom::Node element = NewElement(run.Score(), enclosed ? "rehearsal" : "words");
        above = true;
        bool keep = true;
        if (fontName == "JazzText") {
          bool symbol = false;
          const std::string stripped = JazzTextStrip(piece.text, symbol);
          if (!stripped.empty()) {
            if (symbol && !enclosed) element = NewElement(run.Score(), "rehearsal");
            SetText(element, stripped);
          } else {
            // Nothing is left after stripping, so the piece is tried as signs and the empty text
            // element is not attached.
            keep = false;
            const int count = Signs(piece.text, true, sign);
            if (count > 0) above = false;
            drawSigns(count);
          }
        } else if (fontName == "JazzTextExtended") {
          SetText(element, JazzTextExtendedStrip(piece.text));
        } else {
          AddTextNodes(run.Score(), element, piece.text, LocaleOf(run, font));
        }
        if (keep) {
          // The two bits are independent: an effect value of 3 gives both bold and italic.
          if (style.Efx() & 1) element.setAttribute("font-weight", "bold");
          if (style.Efx() & 2) element.setAttribute("font-style", "italic");
          directionType.appendChild(element);
        }
      }
      // A piece that drew nothing leaves its direction-type empty, and MusicXML does not allow
      // that, so it is dropped.
      if (directionType.firstChild()) {
        direction.appendChild(directionType);
        drawn = true;
        if (above) direction.setAttribute("placement", "above");
      }
    }
    if (!drawn) return {};

    dom::Node sound = RepeatSound(run, repeat, segno, coda);
    if (sound) direction.appendChild(sound);
    if (staff > 0) {
      dom::Node staffElement = NewElement(run.Score(), "staff", std::to_string(staff));
      // MusicXML orders staff before sound, so the staff goes in front of a sound already
      // appended.
      if (sound)
        direction.insertBefore(staffElement, sound);
      else
        direction.appendChild(staffElement);
    }
    return direction;
  });
}

}  // namespace trelmont::exporting
