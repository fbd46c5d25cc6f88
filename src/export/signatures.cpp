// Key and time signature elements: a host key word as a `key` with the
// part's transposition and the document's cancel rules, and the time
// signature a measure (or one staff) shows as a `time`, simple or composite.
#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "export/elements.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/key_non_linear.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/measure.hpp"
#include "records/time.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

// The fifths of a linear key word with the part's key change, simplified
// when the transposition asks for it.
std::int16_t transposedFifths(std::int16_t key, std::int16_t keySig, bool simplify) {
  // The low byte holds the fifths as a signed number, so a key word of 0x00FD reads as -3, and
  // with a key change of 2 it becomes -1. The high byte (the mode) is masked off first; the sum is
  // taken in 32 bits before it is narrowed.
  std::int16_t fifths = rt::checked16(std::int32_t{static_cast<std::int8_t>(key & 0xFF)} + keySig);
  // Twelve fifths lead to the enharmonic key, so 5 + 3 = 8 sharps becomes 4 flats (-4), and -7
  // becomes 5. The first shift yields -2 to 5, which the second test cannot catch again. Sums
  // beyond 14 either way stay as they are, and so does a key without a transposition.
  if (simplify && keySig != 0) {
    if (fifths >= -14 && fifths <= -7) fifths = static_cast<std::int16_t>(fifths + 12);
    if (fifths >= 7 && fifths <= 14) fifths = static_cast<std::int16_t>(fifths - 12);
  }
  return fifths;
}

// Both keys are compared as written, after transposition. A signature without accidentals has
// nothing to cancel, and an unchanged one is left to the document option. Otherwise the cancel is
// due when signs disappear: -4 to -2 or 3 to -1 cancels, while 2 to 4 only adds sharps and does
// not.
bool cancels(std::int16_t previous, std::int16_t fifths, bool modeChange) {
  if (previous == 0) return false;
  if (previous == fifths) return modeChange;
  if (previous < 0) return fifths >= 0 || previous < fifths;
  return fifths <= 0 || previous > fifths;
}

// The error carries `kSource`, the same source that `GuardList` tests for.
[[noreturn]] void unknownBeatDivision(std::int16_t divbeat) {
  throw rt::Error(kUnknownBeatDivision, std::string(kSource),
                  "Unknown time signature beat division " + std::to_string(divbeat));
}

// The log line of the composite list procedures names the list.
template <class F>
std::vector<std::string> GuardList(const char* label, std::int32_t code, std::int16_t list, F&& body) {
  return GuardSaving(label, code, std::forward<F>(body),
                     [&](const rt::Error& e) -> std::optional<std::vector<std::string>> {
                       // An error that already bears this source gets no list wording here; any
                       // other is raised anew with its number, the list and its description.
                       if (e.source() == kSource) return std::nullopt;
                       Fail(code, label + std::to_string(e.number()) + " at cmper " + std::to_string(list) + ": " +
                                      e.description());
                     });
}

}  // namespace

dom::Node CreateKey(Run& run, std::int16_t key, XmlPart& part, std::optional<std::int16_t> previous,
                    std::optional<std::int16_t> previousKeySig) {
  return Guard("ToXml CreateKey error ", Code(0x8004033B), [&]() -> dom::Node {
    const std::int16_t keySig = part.TransposeKeySig();
    const bool simplify = part.TransposeKeyOpt();
    // Words from 0x4000 up are non-linear keys. They leave before the bytes are split into mode
    // and fifths, so neither the part's transposition nor the cancel rules touch them.
    if (key >= 0x4000) return CreateKeyNonLinear(key, run.Score());
    // These zeros stand for a part that ignores keys: it is written as 0 fifths, major.
    std::int16_t fifths = 0, mode = 0;
    if (!part.IgnoreKey()) {
      // For example, 0x01FD gives mode 1 and fifths -3, which is C minor.
      mode = static_cast<std::int16_t>(key / 256);
      fifths = transposedFifths(key, keySig, simplify);
    }
    dom::Node element = NewElement(run.Score(), "key");
    // A non-linear previous key has no count of fifths to cancel, so it is passed over.
    if (previous && run.KeysigCancelOutgoing && *previous < 0x4000 && !part.IgnoreKey()) {
      // The previous key is transposed by the key change it was written with, which may differ
      // from the present one; without it the present one serves.
      const std::int16_t before = transposedFifths(*previous, previousKeySig.value_or(keySig), simplify);
      if (cancels(before, fifths, run.KeysigModeChange)) AppendElement(element, "cancel", std::to_string(before));
    }
    // MusicXML wants `cancel`, `fifths` and `mode` in this order.
    AppendElement(element, "fifths", std::to_string(fifths));
    // Modes other than 0 and 1 write no `mode` element.
    if (mode == 0) AppendElement(element, "mode", "major");
    if (mode == 1) AppendElement(element, "mode", "minor");
    return element;
  });
}

TimeSignature ParseTimeSignature(Run& run, MeasureSpec& measure, std::int16_t instrument) {
  return Guard("ToXml ParseTimeSignature error ", Code(0x8004048C), [&] {
    TimeSignature t;
    bool documentRule = false;
    MeasureFloat staff;
    // The order of the tests matters: the flag may be read only after the load has found a record.
    // A staff number of 0 or less, an absent record or a clear flag falls through to the measure's
    // time.
    const bool own = instrument > 0 &&
                     model::Answered({answers::MeasureFloatAbsent}, [&] { staff.Load(instrument, measure.Cmper()); }) &&
                     (staff.Flag() & MeasureFloat::kOwnTime) != 0;
    if (own) {
      const std::int16_t flag = staff.Flag();
      // A display time brings its own abbreviation flag, while a time taken from the plain fields
      // follows the document's options below.
      if (flag & MeasureFloat::kShowsDisplayTime) {
        t = {staff.DispBeats(), staff.DispDivbeat(), (flag & MeasureFloat::kDisplayCompositeUpper) != 0,
             (flag & MeasureFloat::kDisplayCompositeLower) != 0, (flag & MeasureFloat::kAbbreviatedTime) != 0};
      } else {
        t = {staff.Bts(), staff.Div(), (flag & MeasureFloat::kCompositeUpper) != 0,
             (flag & MeasureFloat::kCompositeLower) != 0, false};
        documentRule = true;
      }
    } else if (measure.Newflag() & MeasureSpec::kShowsDisplayTime) {
      const std::int16_t flag = measure.Newflag();
      t = {measure.DispBeats(), measure.DispDivbeat(), (flag & MeasureSpec::kDisplayCompositeUpper) != 0,
           (flag & MeasureSpec::kDisplayCompositeLower) != 0, (flag & MeasureSpec::kAbbreviatedTime) != 0};
    } else {
      const std::int16_t flag = measure.Auxflag();
      t = {measure.Beats(), measure.DivBeat(), (flag & MeasureSpec::kCompositeUpper) != 0,
           (flag & MeasureSpec::kCompositeLower) != 0, false};
      documentRule = true;
    }
    if (documentRule) {
      // A beat of 1024 is a quarter and one of 2048 a half, so these are 4/4 and 2/2.
      if (t.beats == 4 && t.divbeat == 1024) t.abbreviate = run.AbbreviateCommonTime;
      if (t.beats == 2 && t.divbeat == 2048) t.abbreviate = run.AbbreviateCutTime;
    }
    // With a composite flag set, the number is a list to look up, not a count or duration, so a
    // match with the values above would mean nothing.
    if (t.compositeUpper || t.compositeLower) t.abbreviate = false;
    return t;
  });
}

// A duration that fits no beat type is reported as `beatType` 0 without raising; callers must test
// for it.
void ConvertTime(std::int16_t beats, std::int16_t divbeat, std::int16_t& xmlBeats, std::int16_t& beatType) {
  Guard("ToXml ConvertTime error ", Code(0x8004048F), [&] {
    xmlBeats = beats;
    beatType = 0;
    // A plain beat is 4096 / t: 1024 matches at t = 4. A dotted one is three times that: 1536
    // matches at t = 8 and triples the count, so 2 beats become 6/8.
    for (std::int32_t t = 1; t <= 256; t *= 2) {
      if (divbeat == 4096 / t) {
        beatType = static_cast<std::int16_t>(t);
      } else if (divbeat == 3 * 4096 / t) {
        beatType = static_cast<std::int16_t>(t);
        xmlBeats = rt::checked16(3 * std::int32_t{beats});
      } else {
        continue;
      }
      return;
    }
  });
}

dom::Node CreateTime(Run& run, const TimeSignature& time) {
  return Guard("ToXml CreateTime error ", Code(0x8004033C), [&] {
    // The composite form must branch off before `ConvertTime`, since its beats or division may be
    // list numbers.
    if (time.compositeUpper || time.compositeLower)
      return CreateCompositeTimeSignature(run, time.beats, time.divbeat, time.compositeUpper, time.compositeLower);
    std::int16_t beats = 0, beatType = 0;
    ConvertTime(time.beats, time.divbeat, beats, beatType);
    if (beatType == 0) unknownBeatDivision(time.divbeat);
    dom::Node element = NewElement(run.Score(), "time");
    AppendElement(element, "beats", std::to_string(beats));
    AppendElement(element, "beat-type", std::to_string(beatType));
    if (time.abbreviate) {
      // The flag alone is not enough: a 3/4 marked as abbreviated keeps its figures.
      if (time.beats == 4 && beatType == 4) element.setAttribute("symbol", "common");
      if (time.beats == 2 && beatType == 2) element.setAttribute("symbol", "cut");
    }
    return element;
  });
}

dom::Node CreateCompositeTimeSignature(Run& run, std::int16_t beats, std::int16_t divbeat, bool upper, bool lower) {
  return Guard("ToXml CreateCompositeTimeSignature error ", Code(0x80040493), [&] {
    std::vector<std::string> types;
    if (lower) {
      types = CreateTimeLower(divbeat);
    } else {
      // One beat of the duration, as the simple form reads it: a duration
      // outside the table is the same error there and here.
      std::int16_t unused = 0, beatType = 0;
      ConvertTime(1, divbeat, unused, beatType);
      if (beatType == 0) unknownBeatDivision(divbeat);
      types.push_back(std::to_string(beatType));
    }
    const std::vector<std::string> counts = upper ? CreateTimeUpper(beats) : std::vector{std::to_string(beats)};
    // Counts and types pair up by position, and the shorter list sets the number of pairs, which
    // keeps both indexes in range. An absent or empty list leaves no pair and ends in the error
    // below.
    const std::size_t groups = std::min(types.size(), counts.size());
    if (groups < 1) Fail(Code(0x80040494), "Cannot create composite time signature");
    dom::Node element = NewElement(run.Score(), "time");
    for (std::size_t g = 0; g < groups; ++g) {
      AppendElement(element, "beats", counts[g]);
      AppendElement(element, "beat-type", types[g]);
    }
    return element;
  });
}

std::vector<std::string> CreateTimeUpper(std::int16_t list) {
  return GuardList("ToXml CreateTimeUpper error ", Code(0x8004048E), list, [&] {
    std::vector<std::string> groups;
    TimeUpper record;
    // The counter is wider than the 16-bit record index so that it can pass 32767 and end the
    // loop.
    for (std::int32_t inci = 0; inci <= 32767; ++inci) {
      if (!model::Answered({answers::TimeUpperAbsent},
                           [&] { record.Load(list, static_cast<std::int16_t>(inci)); }))
        break;
      for (std::int32_t i = 1; i <= 2; ++i) {
        const std::int16_t main = record.Main(i);
        // A zero ends the whole list, not just this record; a missing record ends it too.
        if (main == 0) return groups;
        // Entries 3 (new group), 2 (no flag), 2 (new group) give "3 + 2" and "2".
        if (record.Flag(i) & TimeUpper::kNewGroup) {
          groups.push_back(std::to_string(main));
        } else {
          // An entry that adds to a group needs one to add to.
          if (groups.empty()) rt::raiseRuntime(rt::err::Subscript);
          groups.back() += " + " + std::to_string(main);
        }
      }
    }
    return groups;
  });
}

std::vector<std::string> CreateTimeLower(std::int16_t list) {
  return GuardList("ToXml CreateTimeLower error ", Code(0x8004048D), list, [&] {
    std::vector<std::string> groups;
    TimeLower record;
    for (std::int32_t inci = 0; inci <= 32767; ++inci) {
      if (!model::Answered({answers::TimeLowerAbsent},
                           [&] { record.Load(list, static_cast<std::int16_t>(inci)); }))
        break;
      // Each entry forms a group of its own, with no adding up as in the upper list: 1024 and 512
      // give "4" and "8".
      for (std::int32_t i = 1; i <= 3; ++i) {
        const std::int16_t main = record.Main(i);
        if (main == 0) return groups;
        std::int16_t unused = 0, beatType = 0;
        ConvertTime(1, main, unused, beatType);
        if (beatType == 0)
          Fail(kUnknownCompositeBeat, "Unknown time signature composite beat division " + std::to_string(main));
        groups.push_back(std::to_string(beatType));
      }
    }
    return groups;
  });
}

}  // namespace trelmont::exporting
