// Note types and tuplets: the type and dots of a duration, the
// `time-modification` that every note of a tuplet carries and the `tuplet`
// notation of its first note.
#include <array>
#include <cmath>
#include <string>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "export/elements.hpp"
#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/tuplets.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

namespace {

// `value` is in the duration units of the records, where a quarter is 1024.
struct Base {
  std::int32_t value;
  const char* name;
};
// Ordered from longest to shortest. With up to four dots a base stays below twice its value, so
// the ranges do not overlap and at most one base can match a duration.
constexpr std::array<Base, 11> kBases{{{16384, "long"},
                                       {8192, "breve"},
                                       {4096, "whole"},
                                       {2048, "half"},
                                       {1024, "quarter"},
                                       {512, "eighth"},
                                       {256, "16th"},
                                       {128, "32nd"},
                                       {64, "64th"},
                                       {32, "128th"},
                                       {16, "256th"}}};

}  // namespace

// Fills `typeName` and `dots` only when a match is found; a false answer leaves both as the caller
// set them.
bool ParseDuration(std::int32_t value, std::string& typeName, std::int16_t& dots) {
  for (const Base& base : kBases) {
    // A base with n dots is base x (2 - 2^-n): each dot adds half the last
    // addition.
    std::int32_t total = base.value;
    std::int32_t addition = base.value;
    // 1536 passes the larger bases, which already exceed it, and meets 1024 + 512 at n = 1: a
    // quarter with one dot. 1920 is 1024 + 512 + 256 + 128, a quarter with three.
    for (std::int16_t n = 0; n <= 4; ++n) {
      if (total == value) {
        typeName = base.name;
        dots = n;
        return true;
      }
      // The halving stays exact down to the smallest base: 16 adds 8, 4, 2 and 1.
      addition /= 2;
      total += addition;
    }
  }
  return false;
}

namespace {

using answers::Code;

// The nearest 16-bit integer of a quotient, halves to even.
std::int16_t Quotient(std::int32_t a, std::int32_t b) { return rt::toInt16(static_cast<double>(a) / b); }
std::int16_t Twice(std::int16_t v) { return rt::checked16(2 * std::int32_t{v}); }

// The element names are parameters because `time-modification` uses `normal-type` and `normal-dot`
// where the `tuplet` notation uses `tuplet-type` and `tuplet-dot`. One empty dot element follows
// the type for every dot.
void AppendNoteType(dom::Node parent, std::string_view typeName, std::string_view dotName, std::int32_t value) {
  std::string type;
  std::int16_t dots = 0;
  ParseDuration(value, type, dots);
  AppendElement(parent, typeName, type);
  for (std::int16_t d = 0; d < dots; ++d) AppendElement(parent, dotName);
}

// A tuplet of a zero value cannot be written: it is skipped (once per
// tuplet) and its notes keep their plain durations.
bool Writable(const Tuplet& tuplet, const XmlPart& part) {
  // Both durations serve as divisors in CreateTimeModification, so this test has to come before
  // that call.
  if (tuplet.Tupsymdur() != 0 && tuplet.Refdur() != 0) return true;
  SkipMark({std::to_string(part.Number()), std::to_string(part.Measure()), "tuplet"},
           "the tuplet of entry " + std::to_string(tuplet.Entnum()) + " has a zero duration");
  return false;
}

}  // namespace

// The record says "t notes of value s in the time of r notes of value d", but the element has room
// for one note value. The branches below bring both sides to a common value. Precondition: s and d
// are not zero.
dom::Node CreateTimeModification(Run& run, const Tuplet& tuplet, const Entry& entry) {
  return Guard("ToXml CreateTimeModification error ", Code(0x800403EC), [&] {
    const std::int16_t t = tuplet.Tupnum(), s = tuplet.Tupsymdur(), r = tuplet.Refnum(), d = tuplet.Refdur();
    std::int16_t actual = t, normal = r, value = d;
    if (d > s) {
      // Three eighths in the time of one quarter (t 3, s 512, r 1, d 1024): the quarter counts as
      // 1024 / 512 = 2 eighths, giving 3 to 2 in eighths.
      if (d % s == 0) {
        normal = rt::checked16(std::int32_t{Quotient(d, s)} * r);
        value = s;
      } else if ((2 * std::int32_t{d}) % s == 0) {
        // When d is a multiple of half of s, both sides are counted in halves of s. Two quarters
        // in one dotted quarter (s 1024, d 1536) become 4 to 3 in eighths.
        actual = Twice(t);
        normal = rt::checked16(std::int32_t{Quotient(2 * std::int32_t{d}, s)} * r);
        value = Quotient(s, 2);
      } else {
        normal = rt::checked16(std::int32_t{Quotient(d, s)} * r);
        value = s;
      }
    } else if (d < s) {
      // The mirror case counts the tuplet's own notes in units of d: three quarters in the time of
      // four eighths become 6 to 4 in eighths.
      if (s % d == 0) {
        actual = rt::checked16(std::int32_t{Quotient(s, d)} * t);
      } else if ((2 * std::int32_t{s}) % d == 0) {
        // Two dotted quarters in the time of two quarters (s 1536, d 1024) are counted in halves
        // of d and become 6 to 4 in eighths.
        actual = rt::checked16(std::int32_t{Quotient(2 * std::int32_t{s}, d)} * t);
        normal = Twice(r);
        value = Quotient(d, 2);
      } else {
        actual = rt::checked16(std::int32_t{Quotient(s, d)} * t);
      }
    }
    dom::Node element = NewElement(run.Score(), "time-modification");
    AppendElement(element, "actual-notes", std::to_string(actual));
    AppendElement(element, "normal-notes", std::to_string(normal));
    // The normal type is written only where it differs from the entry's own duration. An eighth
    // triplet that opens with a quarter needs it (512 against 1024); one that opens with an eighth
    // does not.
    if (value != entry.Dura()) AppendNoteType(element, "normal-type", "normal-dot", value);
    return element;
  });
}

namespace {

// Compares total written length with total sounding length: 3 x 512 against 2 x 512 differs, while
// 2 x 512 against 1 x 1024 is equal and changes nothing.
bool ChangesTime(const Tuplet& tuplet) {
  return std::int32_t{tuplet.Tupnum()} * tuplet.Tupsymdur() != std::int32_t{tuplet.Refnum()} * tuplet.Refdur();
}

}  // namespace

// Looks at the entry's tuplet number 0 and answers false when there is none.
bool TupletChangesTime(const Entry& entry) {
  Tuplet tuplet;
  return model::Answered({answers::TupletAbsent}, [&] { tuplet.Load(entry.Entnum(), 0); }) && ChangesTime(tuplet);
}

// The first note of a tuplet builds the element and keeps it in `run.TimeModificationTemplate`;
// the notes after it copy that template, so entries must come in order.
void LoadTimeModification(Run& run, dom::Node note, const Entry& entry, bool tupletStart, bool inTuplet,
                          std::int16_t, const XmlPart& part) {
  Guard("ToXml LoadTimeModification error ", Code(0x800403ED), [&] {
    if (tupletStart) {
      Tuplet tuplet;
      if (!model::Answered({answers::TupletAbsent}, [&] { tuplet.Load(entry.Entnum(), 0); })) return;
      // A tuplet of its notes' own value (the import's stop to a tuplet cut
      // short) changes no time: no time modification.
      if (!Writable(tuplet, part) || !ChangesTime(tuplet)) {
        // Clearing the template also keeps the following notes of this tuplet from copying the one
        // of an earlier tuplet.
        run.TimeModificationTemplate = dom::Node();
        return;
      }
      run.TimeModificationTemplate = CreateTimeModification(run, tuplet, entry);
      if (!run.TimeModificationTemplate) return;
      // One past the tuplet's last entry number.
      run.TupletEndEntry = rt::checked16(std::int32_t{tuplet.EndEnt()} + 1);
      // A DOM node has one parent, so appending the template itself would move it from note to
      // note; a deep clone leaves it free for the next one.
      note.appendChild(run.TimeModificationTemplate.cloneNode(true));
    } else if (inTuplet && run.TimeModificationTemplate) {
      note.appendChild(run.TimeModificationTemplate.cloneNode(true));
    }
  });
}

// Builds the start notation, or answers an empty node when there is nothing to write.
// `run.TupletOpen` records which of the two happened once the durations have passed.
dom::Node LoadTuplet(Run& run, const Entry& entry, const Tgf& frame, std::int16_t staff, std::int16_t index) {
  return Guard("ToXml LoadTuplet error ", Code(0x800406E1), [&]() -> dom::Node {
    Tuplet tuplet;
    if (!model::Answered({answers::TupletAbsent}, [&] { tuplet.Load(entry.Entnum(), 0); })) return {};
    // Its notes were written without a time modification: no bracket either.
    if (tuplet.Tupsymdur() == 0 || tuplet.Refdur() == 0) return {};
    const std::int16_t flag = tuplet.Flag();
    const std::int16_t number = flag & Tuplet::kNumberField;
    const std::int16_t bracket = flag & Tuplet::kBracketField;
    // Differing note values must be spelled out, so they call for the element even without a
    // bracket or number.
    const bool values = tuplet.Tupsymdur() != tuplet.Refdur();
    run.TupletOpen = bracket != 0 || number != 0 || values || (flag & Tuplet::kStartShowsNothing);
    if (!run.TupletOpen) return {};

    dom::Node element = NewElement(run.Score(), "tuplet");
    element.setAttribute("type", "start");
    // A staff without display data counts as showing its tuplets. Where they are hidden the start
    // is still written, with bracket and number switched off.
    const Run::StaffDisplay* display = run.DisplayOf(staff);
    if (!display || display->TupletsShown) {
      // Mode 1 needs both the placement flag and a beamed note; otherwise mode 2 is used.
      const std::int16_t mode = (flag & Tuplet::kPlacementField) == Tuplet::kOnBeamedStemSide && IsBeamed(frame, index) ? 1 : 2;
      const std::string placement = run.Stemming.ConvertPlacement(mode, tuplet.TupOffY() < 0, run.ResolvedStem);
      if (!placement.empty()) element.setAttribute("placement", placement);
      // A bracket that is there merely by default gets no attribute.
      if (bracket == 0)
        element.setAttribute("bracket", "no");
      else if (bracket == Tuplet::kBracket && !(flag & Tuplet::kBracketByDefault))
        element.setAttribute("bracket", "yes");
      if (number == 2)
        element.setAttribute("show-number", "both");
      else if (number == 0)
        element.setAttribute("show-number", "none");
    } else {
      element.setAttribute("bracket", "no");
      element.setAttribute("show-number", "none");
    }
    // Here the record's own values are kept: three eighths for one quarter stay 3 eighths against
    // 1 quarter, though the time modification says 3 to 2.
    if (values) {
      dom::Node actual = AppendElement(element, "tuplet-actual");
      AppendElement(actual, "tuplet-number", std::to_string(tuplet.Tupnum()));
      AppendNoteType(actual, "tuplet-type", "tuplet-dot", tuplet.Tupsymdur());
      dom::Node normal = AppendElement(element, "tuplet-normal");
      AppendElement(normal, "tuplet-number", std::to_string(tuplet.Refnum()));
      AppendNoteType(normal, "tuplet-type", "tuplet-dot", tuplet.Refdur());
    }
    return element;
  });
}

}  // namespace trelmont::exporting
