#include "model/document_defaults.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include "common/errors.hpp"
#include "common/fonts.hpp"
#include "common/skipped_marks.hpp"
#include "model/answered.hpp"
#include "records/answers.hpp"
#include "records/clefs.hpp"
#include "records/fonts.hpp"
#include "records/groups.hpp"
#include "records/measure_options.hpp"
#include "records/options.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

// The first key under which the Settings records below are loaded, always with 0 as the second.
constexpr std::int16_t kOptions = -2;

// The first font numbered 1 or more whose name `accepts`, walking the font
// table in key order; raises the table's own no-next answer at its end.
std::int16_t FirstFont(const std::function<bool(const std::string&)>& accepts) {
  // The loop has no end test of its own: it stops at a match or when GetNext raises, so callers
  // must handle that error. The last key found is fed back in to move on, and only rows with inci
  // 0 are offered to `accepts`.
  FontName font;
  std::int16_t cmper = 0;
  std::int16_t inci = 0;
  for (;;) {
    font.GetNext(cmper, inci);
    cmper = font.Cmper();
    inci = font.Inci();
    if (cmper >= 1 && inci == 0 && accepts(font.Text())) return cmper;
  }
}

// The two first-font answers have a handler that turns every error into 0.
std::int16_t FirstFontOrZero(bool (*accepts)(std::string_view)) {
  try {
    return FirstFont([accepts](const std::string& name) { return accepts(name); });
  } catch (...) {
    // The error is recorded before it is turned into 0, which cannot be mistaken for a font since
    // FirstFont returns 1 or more.
    model::KeepHandledError(rt::currentError());
    return 0;
  }
}

}  // namespace

std::int16_t CountGroups() {
  // The count lives outside both lambdas so that the error handler can still return what was
  // tallied when the table ends.
  std::int16_t count = 0;
  return GuardSaving(
      "CountGroups error ", answers::Code(0x80040321),
      [&] {
        GroupSpec group;
        std::int16_t previous = 0;
        for (;;) {
          group.GetNext(0, previous);
          // The walk may end in two ways: by reaching a group under another first key, or by the
          // no-next answer handled below. Both give the count so far.
          if (group.Cmper1() != 0) return count;
          previous = group.Cmper2();
          count = rt::checked16(count + 1);
        }
      },
      [&](const rt::Error& e) -> std::optional<std::int16_t> {
        if (IsCode(e, answers::GroupSpecNoNext)) return count;
        return std::nullopt;
      });
}

void DefaultClefChange(std::int16_t& percent, std::int16_t& offset) {
  // Plain Guard has no handler, so an absent record is not turned into zeros here; the outputs are
  // written only after Load has succeeded.
  Guard("DefaultClefChange error ", answers::Code(0x80040509), [&] {
    Settings13 options;
    options.Load(kOptions, 0);
    percent = options.ClefPercent();
    offset = options.ClefOffset();
  });
}

void DefaultEndingTextOffsets(std::int16_t& horizontal, std::int16_t& line) {
  Guard("DefaultEndingTextOffsets error ", answers::Code(0x80040511), [&] {
    Settings72 options;
    options.Load(kOptions, 0);
    horizontal = options.Textpos();
    line = options.Textline();
  });
}

std::int16_t DefaultEnclosureLineWidth() {
  return Guard("DefaultEnclosureLineWidth error ", answers::Code(0x800405E0), [] {
    Settings27 options;
    options.Load(kOptions, 0);
    return options.EnclosureWidth();
  });
}

std::int16_t DefaultTempo() {
  return GuardSaving(
      "DefaultTempo error ", answers::Code(0x80040703),
      [] {
        Settings13 beat;
        beat.Load(kOptions, 0);
        Settings39 speed;
        speed.Load(kOptions, 0);
        // Dividing by 1024.0 keeps fractions: a beat of 512 at speed 120 gives 60, where integer
        // division would give 0.
        const double tempo = beat.MetronomeBeat() / 1024.0 * speed.MetronomeSpeed();
        bool clamped = false;
        const std::int16_t held = rt::clampedInt16(tempo, clamped);
        // A product beyond 16 bits, such as beat 4096 at speed 10000 making 40000, is held to the
        // range and reported with both values.
        if (clamped)
          HoldMark({}, "DefaultTempo " + std::to_string(static_cast<std::int64_t>(std::nearbyint(tempo))) +
                           " is out of range; " + std::to_string(held) + " is used");
        return held;
      },
      [](const rt::Error& e) -> std::optional<std::int16_t> {
        // Both records are needed, so the absence of either one gives tempo 0.
        if (IsCode(e, answers::Settings13Absent) || IsCode(e, answers::Settings39Absent)) return std::int16_t{0};
        return std::nullopt;
      });
}

std::int16_t DefaultWedgeSpread() {
  return GuardSaving(
      "DefaultWedgeSpread error ", answers::Code(0x800405CA),
      [] {
        FieldInfo field;
        field.Load(11, 0);
        return field.Field1();
      },
      [](const rt::Error& e) -> std::optional<std::int16_t> {
        if (IsCode(e, answers::FieldInfoAbsent)) return std::int16_t{0};
        return std::nullopt;
      });
}

bool EmptyFile() {
  return GuardSaving(
      "EmptyFile error ", answers::Code(0x80040569),
      [] {
        Gfhold holder;
        // The search starts from 0, 0, and one record found is enough to call the file not empty;
        // its contents are not looked at.
        holder.GetNext(0, 0);
        return false;
      },
      [](const rt::Error& e) -> std::optional<bool> {
        if (IsCode(e, answers::GfholdNoNext)) return true;
        return std::nullopt;
      });
}

std::int16_t FindFont(const std::string& name) {
  return GuardSaving(
      "FindFont error ", answers::Code(0x800406D5),
      [&] { return FirstFont([&](const std::string& text) { return text == name; }); },
      [](const rt::Error& e) -> std::optional<std::int16_t> {
        if (IsCode(e, answers::FontNameAbsent) || IsCode(e, answers::FontNameNoNext)) return std::int16_t{-1};
        return std::nullopt;
      });
}

std::int16_t FirstMusicFont() { return FirstFontOrZero(&IsMusicFont); }
std::int16_t FirstTextFont() { return FirstFontOrZero(&IsTextFont); }

void TimeSignatureAbbreviations(bool& common, bool& cut) {
  Guard("TimeSignatureAbbreviations error ", answers::Code(0x80040491), [&] {
    Settings19 options;
    options.Load(kOptions, 0);
    // Only the value 1 switches an abbreviation on; any other stored value reads as false.
    common = options.AbbrCommon() == 1;
    cut = options.AbbrCut() == 1;
  });
}

}  // namespace trelmont
