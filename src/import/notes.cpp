// Notes and pitches: a pitch of the score as a position in diatonic steps
// from the key's tonic (or a percussion staff's reference line) and an
// alteration against the key signature, and the notes of entries.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/errors.hpp"
#include "common/pitches.hpp"
#include "import/loading_support.hpp"
#include "import/part_loading.hpp"
#include "import/run.hpp"
#include "model/xml_events.hpp"
#include "model/xml_part.hpp"
#include "model/xml_percussion.hpp"
#include "records/answers.hpp"
#include "records/frames.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::importing {

using namespace loading;

namespace {

// The octaves a note is written in: those of the score's octave digit and of
// MuseData's single octave column, C0 to B9, which hold every key the host
// plays. A written octave beyond them is held at the nearest one, with a log
// line: the host would keep it, but no export could write it back.
constexpr std::int16_t kLowestOctave = 0;
constexpr std::int16_t kHighestOctave = 9;

// An octave that is no number at all keeps the note, in the middle of the
// octaves, with its log line.
constexpr std::int16_t kMiddleOctave = 4;

// The middle line of a five-line staff, in diatonic steps above its clef's
// reference position (the first ledger line below the staff).
constexpr std::int16_t kMiddleLineSteps = 6;

// The line of an octave held otherwise than written (`held`: the middle
// octave where `text` is no number). Kept out of the note's path, which
// every note takes.
[[gnu::cold, gnu::noinline]] void HoldOctave(const XmlPart& part, const std::string& text, std::int16_t held,
                                            bool numeric) {
  const MarkPlace place = MarkAt(part, {});
  if (!numeric) {
    HoldMark(place,
             "the octave \"" + text + "\" is not a number; the note is held in octave " + std::to_string(kMiddleOctave),
             Many(
                 [](long n) {
                   return "the part's " + std::to_string(n) + " notes whose octave is not a number are held in octave " +
                          std::to_string(kMiddleOctave);
                 },
                 "\"" + text + "\""));
    return;
  }
  const std::string written = rt::trim(text, rt::kBlanksAndTabs);
  const std::string range = std::to_string(kLowestOctave) + " to " + std::to_string(kHighestOctave);
  HoldMark(place, "the octave " + written + " is outside " + range + " and is held as " + std::to_string(held),
           Many(
               [range](long n) {
                 return "the part's " + std::to_string(n) + " octaves outside " + range +
                        " are held at the nearest of them";
               },
               written + " held as " + std::to_string(held), "octave outside the range"));
}

std::int16_t WrittenOctave(const XmlPart& part, const std::string& text) {
  if (!rt::isNumeric(text)) {
    HoldOctave(part, text, kMiddleOctave, false);
    return kMiddleOctave;
  }
  const double octave = std::nearbyint(rt::toDouble(text));  // halves to even, as toInt16 rounds
  const std::int16_t held = octave < kLowestOctave    ? kLowestOctave
                            : octave > kHighestOctave ? kHighestOctave
                                                      : rt::toInt16(octave);
  if (held != octave) HoldOctave(part, text, held, true);
  return held;
}

// The alter as the host holds it (`HoldAlter`): the nearest it holds, each
// with a log line naming what was written and what is held; one past a
// double sharp or flat (alter 12 on a C, or 2.5 past the quarter tones) is
// spelled from the nearest step instead, which keeps its pitch: the host
// would keep it, but MuseData's pitch columns could not write it back. Only
// an octave beyond 0 to 9 that this gives is then held as above.
void HoldWrittenAlter(const Run& run, const XmlPart& part, const std::string& text, std::string& step,
                      std::int32_t& alter, std::int16_t& octave) {
  const std::int16_t found = StepXmlToFinale(step);
  if (found < 0) return;
  const bool quarterTones = run.FinaleVersion >= 2001;
  const HeldAlter held = HoldAlter(found, rt::toDouble(text), quarterTones);
  const std::string given = QuarterToneText(held.given);
  if (held.nearest) {
    const std::string written = rt::trim(text, rt::kBlanksAndTabs);
    const std::string nearest = quarterTones ? "the nearest the host holds (half steps and quarter tones)"
                                             : "the nearest half step: this host version holds no quarter tone";
    HoldMark(MarkAt(part, {}), "the alter " + written + " is held as " + given + ", " + nearest,
             Many(
                 [nearest](long n) {
                   return "the part's " + std::to_string(n) + " alters are held as " + nearest;
                 },
                 written + " held as " + given, "alter held as the nearest"));
  }
  alter = held.halfSteps;
  if (!held.respelt) return;
  const std::string before = "the alter " + given + " of " + step + " in octave " + std::to_string(octave);
  step = StepFinaleToXml(held.step);
  const std::int32_t octaves = octave + held.octaves;
  const std::string spelled =
      step + (held.quarters == 0 ? "" : " alter " + QuarterToneText(held.quarters)) + " in octave " + std::to_string(octaves);
  const std::string past = held.given % 2 != 0 ? "past the three quarters of a tone the host's quarter tones reach"
                                               : "past a double sharp or flat";
  HoldMark(MarkAt(part, {}), before + " is " + past + "; the note is spelled " + spelled,
           Many(
               [past](long n) {
                 return "the part's " + std::to_string(n) + " notes whose alter is " + past +
                        " are spelled from the nearest step";
               },
               before.substr(4) + " spelled " + spelled, "alter spelled from the nearest step, " + past));
  octave = WrittenOctave(part, std::to_string(octaves));
}

// Whether `displayStep`, the display position of an unpitched note or a
// rest (`what`), names a note letter. One that does not is layout the host
// cannot place: the note or rest stands at its default place, its time
// unchanged, and the log names it.
bool DisplayStepKnown(const XmlPart& part, const dom::Node& displayStep, const char* what) {
  if (StepXmlToFinale(StepLetter(displayStep.text())) >= 0) return true;
  const std::string rest = what;
  SkipMark(MarkAt(part, "display-step"),
           "\"" + displayStep.text() + "\" is no note letter (A to G); the " + rest + " stands at its default place",
           Many(
               [rest](long n) {
                 return "the part's " + std::to_string(n) + " " + rest +
                        "s whose display-step is no note letter (A to G) stand at their default places";
               },
               "\"" + displayStep.text() + "\""));
  return false;
}

// How an accidental is shown beyond the sign itself, which a note of the
// host does not hold (it holds a shown accidental, and an editorial one):
// the attribute, the kind of mark, what it shows and the kind for many.
struct AccidentalShape {
  std::string_view attribute;
  std::string_view kind;
  std::string_view shown;
  std::string_view kinds;
};
constexpr AccidentalShape kAccidentalShapes[] = {
    {"cautionary", "cautionary accidental", "a cautionary accidental", "cautionary accidentals"},
    {"parentheses", "accidental in parentheses", "an accidental in parentheses", "accidentals in parentheses"},
    {"bracket", "accidental in brackets", "an accidental in brackets", "accidentals in brackets"},
};

// An accidental drawn cautionary, in parentheses or in brackets is kept as
// a plain shown one: the part's line of each kind names every measure. A
// score may carry them by the hundred; the line is made off the note's path.
[[gnu::cold, gnu::noinline]] void HoldAccidentalPlain(const XmlPart& part, const AccidentalShape& shape) {
  const std::string why = "a note of the host holds no " + std::string(shape.kind);
  HoldMark(MarkAt(part, {}), std::string(shape.shown) + " is held as a plain accidental: " + why,
           Many([kinds = std::string(shape.kinds), why](long n) {
             return "the part's " + std::to_string(n) + " " + kinds + " are held as plain accidentals: " + why;
           }));
}

void NameAccidentalShownPlain(const XmlPart& part, const dom::Node& accidental) {
  for (const AccidentalShape& shape : kAccidentalShapes)
    if (Attribute(accidental, shape.attribute) == "yes") HoldAccidentalPlain(part, shape);
}

}  // namespace

namespace {

[[gnu::cold, gnu::noinline]] void SkipAlterNotANumber(const XmlPart& part, const std::string& text) {
  SkipMark(MarkAt(part, "alter"), "alter \"" + text + "\" is not a number; the note is written without it",
           Many(
               [](long n) {
                 return "the part's " + std::to_string(n) +
                        " alters that are not numbers are left out, their notes written without them";
               },
               "\"" + text + "\""));
}

}  // namespace

void CreateFinalePitch(Run& run, const dom::Node& element, XmlPart& part, const dom::Node& instrument,
                       std::int16_t staff, std::int32_t start, std::int16_t& tcd, std::int16_t& alteration) {
  Guard("FromXml CreateFinalePitch error ", answers::Code(0x80040642), [&] {
    tcd = 0;
    alteration = 0;
    if (!element) return;
    const std::string tag = element.tagName();
    std::string step;
    std::int16_t alter = 0;
    std::int16_t octave = 0;
    bool harmony = false;
    if (tag == "pitch") {
      step = StepLetter(childText(element, "step"));
      // A step that is no note letter leaves the pitch unknown: the note
      // would sound as another.
      if (StepXmlToFinale(step) < 0)
        Fail(answers::Code(0x80040642), "Part " + std::to_string(part.Number()) + ", measure " +
                                            part.MeasureNumber() + ", step: \"" + childText(element, "step") +
                                            "\" is no note letter (A to G); the pitch of the note cannot be known");
      std::int32_t wide = 0;
      const std::int16_t shift = OctaveShiftOf(run, staff, part, start);
      std::int16_t written = WrittenOctave(part, childText(element, "octave"));
      if (dom::Node a = childElement(element, "alter")) {
        const std::string text = a.text();
        if (!rt::isNumeric(text))
          SkipAlterNotANumber(part, text);
        else
          HoldWrittenAlter(run, part, text, step, wide, written);
      }
      alter = rt::clamped16(wide);  // only a step that is no letter keeps a wide alteration
      octave = rt::checked16(shift + written);
    } else if (tag == "unpitched") {
      if (instrument && part.PercussionStaff()) {
        if (auto percussion = part.Percussion(Attribute(instrument, "id"))) {
          FromMidi(percussion->MidiIndex(), tcd, alteration);
          return;
        }
      }
      const dom::Node displayStep = childElement(element, "display-step");
      const dom::Node displayOctave = childElement(element, "display-octave");
      if (displayStep && displayOctave && DisplayStepKnown(part, displayStep, "unpitched note")) {
        step = StepLetter(displayStep.text());
        octave = rt::checked16(OctaveShiftOf(run, staff, part, start) + WrittenOctave(part, displayOctave.text()));
      } else {
        // Without a display position the note stands on the middle line of
        // its staff, in the clef it is read in (B4 in the treble clef, D3 in
        // the bass clef), as if that line were its display position.
        std::int16_t middleOctave = 0;
        PitchAndOctave(part.StaffStepPitch(staff), part.StaffStepOctave(staff), kMiddleLineSteps, step,
                       middleOctave);
        octave = rt::checked16(OctaveShiftOf(run, staff, part, start) + middleOctave);
      }
    } else if (tag == "root" || tag == "bass") {
      step = StepLetter(childText(element, tag + "-step"));
      if (dom::Node a = childElement(element, tag + "-alter")) alter = rt::toInt16(a.text());
      octave = part.Octave();
      harmony = true;
    } else {
      return;
    }
    if (part.PercussionStaff())
      tcd = WholeSteps(part.StaffLinePitch(staff), part.StaffLineOctave(staff), step, octave);
    else
      tcd = WholeSteps(part.Tonic(), part.Octave(), step, octave);
    if (harmony && tcd < 0) tcd = static_cast<std::int16_t>(tcd + 7);
    alteration = part.PercussionStaff() ? std::int16_t{0}
                                        : rt::checked16(alter - part.KeySignatureAlter(step));
  });
}

bool LoadNote(Run& run, Note& note, Entry& entry, XmlPart& part, XmlEvent& event) {
  return Guard("FromXml LoadNote error ", answers::Code(0x8004030A), [&] {
    const dom::Node element = event.Element();
    dom::Node pitch = childElement(element, "pitch");
    if (!pitch) pitch = childElement(element, "unpitched");
    if (!pitch) return false;
    std::int16_t tcd = 0, alteration = 0;
    CreateFinalePitch(run, pitch, part, childElement(element, "instrument"), event.Staff(), event.Start(), tcd,
                      alteration);
    note.Tcd(tcd);
    note.Alteration(alteration);

    std::int32_t flag = nf::Base;
    // A tie (`tie`, or `notations/tied`) of either type, in one walk of
    // the note's children: this runs once a note.
    bool tieStart = false, tieStop = false;
    auto tied = [&](const dom::Node& tie) {
      const std::optional<std::string> type = tie.getAttribute("type");
      if (!type) return;
      tieStart = tieStart || *type == "start";
      tieStop = tieStop || *type == "stop";
    };
    for (const dom::Node& c : element.children()) {
      if (c.isElement("tie")) {
        tied(c);
      } else if (c.isElement("notations")) {
        for (const dom::Node& t : c.children())
          if (t.isElement("tied")) tied(t);
      }
    }
    if (tieStart) flag |= nf::TieStart;
    if (tieStop) flag |= nf::TieEnd;

    if (dom::Node accidental = childElement(element, "accidental")) {
      flag |= nf::WrittenAccidental;
      if (std::string_view(Attribute(accidental, "editorial")) == "yes") flag |= nf::Editorial;
      NameAccidentalShownPlain(part, accidental);
    } else if (run.NoAccidentals && alteration != 0 && !part.PercussionStaff() && !tieStop) {
      flag |= nf::Accidental;
    }

    if (dom::Node stem = childElement(element, "stem")) {
      // Compared as views: these run once a note, and a view's equality
      // against a literal costs no call.
      const std::string text = stem.text();
      const std::string_view s = text;
      if (run.StemChecked) {
        if (s == "up") flag |= nf::UpStem;
      } else if ((s == "up" && run.StemText == "down") || (s == "down" && run.StemText == "up")) {
        run.StemChecked = true;
        entry.Ef(entry.Ef() | ef::SplitStem);
        if (s == "up") flag |= nf::UpStem;
      }
    }

    if ((entry.Ef() & ef::Hidden) && std::string_view(Attribute(element, "print-object")) != "no")
      entry.Ef(entry.Ef() & ~ef::Hidden);

    if (run.FinaleVersion >= 2002) {
      if (hasChild(element, "cue"))
        flag |= nf::Cue;
      else
        entry.Xef(static_cast<std::int16_t>(entry.Xef() & ~xef::Cue));
      if (std::string_view(Attribute(element, "print-spacing")) == "no")
        flag |= nf::NoSpace;
      else
        entry.Xef(static_cast<std::int16_t>(entry.Xef() & ~xef::NoSpacing));
    }
    note.Flag(flag);
    return true;
  });
}

bool LoadRestNote(Run& run, Note& note, Entry&, XmlPart& part, XmlEvent& event) {
  return Guard("FromXml LoadRestNote error ", answers::Code(0x8004057B), [&] {
    const dom::Node rest = childElement(event.Element(), "rest");
    const dom::Node displayStep = childElement(rest, "display-step");
    if (!rest || !displayStep || !DisplayStepKnown(part, displayStep, "rest")) return false;
    const std::string step = StepLetter(displayStep.text());
    const std::int16_t octave =
        rt::checked16(OctaveShiftOf(run, event.Staff(), part, event.Start()) +
                      WrittenOctave(part, childText(rest, "display-octave")));
    note.Tcd(WholeSteps(part.Tonic(), part.Octave(), step, octave));
    note.Flag(nf::Base);
    return true;
  });
}

}  // namespace trelmont::importing
