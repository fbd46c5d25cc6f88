// Entries: duration, rest or first note, grace, cue and visibility, the
// open tuplet, beam groups and stems (LoadEntry); the records attached to an
// entry's note and the appoggiatura timing (LoadEntryDetails); tuplet
// records, secondary beam breaks and notes shown on another staff.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/pitches.hpp"
#include "import/loading_support.hpp"
#include "import/part_loading.hpp"
#include "import/procedures.hpp"
#include "import/run.hpp"
#include "model/stemming.hpp"
#include "model/xml_events.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/clefs.hpp"
#include "records/entry_mods.hpp"
#include "records/fonts.hpp"
#include "records/frames.hpp"
#include "records/note_mods.hpp"
#include "records/options.hpp"
#include "records/tuplets.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

using namespace loading;

namespace {

// The clef of the holder's list in force at `edu` (the last that starts at
// or before it), `otherwise` where none does.
std::int16_t ClefInForce(Gfhold& holder, std::int32_t edu, std::int16_t otherwise) {
  for (std::int16_t i = holder.ClefMax(); i >= 1; --i)
    if (holder.ClefEdus(i) <= edu) return holder.Clefs(i);
  return otherwise;
}

// Stem bits of an entry in a cross-staff beam.
std::int32_t CrossStaffStemBits(const std::string& direction, const std::string& stem) {
  const bool up = direction == "up";
  if (stem == "up") return up ? ef::StemFixed | ef::StemUp : ef::StemFixed | ef::CrossBeamDown;
  if (stem == "down") return up ? ef::StemFixed | ef::CrossBeamUp | ef::StemUp : ef::StemFixed;
  if (stem == "double") return ef::StemFixed | ef::DoubleStem;
  return 0;
}

// Writes the last entry of the tuplet that starts at `entnum`: the position
// of that entry in its frame, counted from 0.
void SetTupletEnd(std::int32_t entnum, std::int16_t last, bool halve) {
  Tuplet tuplet;
  tuplet.Load(entnum, 0);
  tuplet.EndEnt(last);
  if (halve) {
    tuplet.Refdur(static_cast<std::int16_t>(tuplet.Refdur() / 2));
    tuplet.Tupsymdur(static_cast<std::int16_t>(tuplet.Tupsymdur() / 2));
  }
  tuplet.Save();
}

// The number of a tuplet notation ("1" where it gives none, as for a
// tuplet whose start is not written).
std::string TupletNumber(const dom::Node& tuplet) {
  const std::string number = rt::trim(Attribute(tuplet, "number"), rt::kWhiteSpace);
  return number.empty() ? std::string("1") : number;
}

// The note stops the tuplet of `number` (a tuplet of a single note has its
// start and stop on it).
bool StopsTuplet(const dom::Node& element, const std::string& number) {
  return bool(findPath(element, {"notations", "tuplet"}, [&](const dom::Node& tuplet) {
    return attributeIs(tuplet, "type", "stop") && TupletNumber(tuplet) == number;
  }));
}

// The tuplet open on the staff and layer is full: it ends. Where the entry
// that filled it does not carry the file's stop (`stops`), nor had the file
// stopped it before, the file's tuplet goes on past the host's (the time
// other voices take between its notes counts in the host): the entries of
// its ratio that follow, up to the stop, form a further tuplet like it.
// The tuplet `ended` (its record written) leaves the layer's state with
// none open, its ratio, number, voice and waiting bracket kept for a
// further tuplet of the notes of its ratio that follow.
void AwaitFurtherTuplet(Run::TupletState& t, const Run::TupletState& ended) {
  t = ended;
  t.Total = 0;
  t.Elapsed = 0;
  t.Entry = 0;
  t.Last = 0;
  t.Filled = ended.Entry;
}

void FillTuplet(Run& run, std::int16_t staff, std::int16_t layer, bool stops) {
  Run::TupletState& t = TupletOf(run, staff, layer);
  const Run::TupletState filled = t;
  EndTuplet(run, staff, layer);
  if (stops || filled.Stopped || filled.Grace || filled.Entry == 0) return;
  AwaitFurtherTuplet(t, filled);
}

// A shown entry joins a further tuplet whose entries were hidden rests: its
// bracket shows from here on.
void ShowWaitingBracket(Run::TupletState& t) {
  Tuplet tuplet;
  tuplet.Load(t.Entry, 0);
  const std::uint32_t flag = Unsigned(tuplet.Flag()) | Unsigned(t.WaitingBracket);
  tuplet.Flag(Bits16(flag & ~Unsigned(Tuplet::kStartShowsNothing)));
  tuplet.Save();
  t.WaitingBracket = 0;
}

// Whether a time modification's ratio is `actual` in the time of `normal`
// in value (3:2 and 6:4 alike).
bool OfRatio(const dom::Node& timeModification, std::int64_t actual, std::int64_t normal) {
  const std::optional<std::int32_t> a = rt::int32Of(childText(timeModification, "actual-notes"));
  const std::optional<std::int32_t> n = rt::int32Of(childText(timeModification, "normal-notes"));
  return a && n && *a > 0 && *n > 0 && *a * normal == actual * *n;
}

// The value, to the nearest EDU, that lasts `duration` at `divisions` a
// quarter under a ratio of `actual` notes in the time of `normal` of one
// value.
std::int64_t ValueUnderRatio(std::int64_t duration, std::int64_t divisions, std::int64_t actual, std::int64_t normal) {
  const std::int64_t played = duration * 1024 * actual;
  const std::int64_t per = divisions * normal;
  return (2 * played + per) / (2 * per);
}

// Whether a note of `value` EDU lasting `duration` at `divisions` a quarter
// disagrees with a ratio of `actual` in the time of `normal` by a division
// or more. Less is a writer's rounding where the divisions cannot hold the
// ratio's time (85, 85 and 86 of 256 for three triplet eighths).
bool AgainstRatio(std::int64_t value, std::int64_t duration, std::int64_t divisions, std::int64_t actual,
                  std::int64_t normal) {
  // In divisions times actual x 1024: what the ratio times the note as,
  // and what its duration says.
  const std::int64_t byRatio = value * normal * divisions;
  const std::int64_t byDuration = duration * actual * 1024;
  return std::abs(byRatio - byDuration) >= actual * 1024;
}

// Whether the note's duration says another time than its entry's value
// under a ratio of `actual` in the time of `normal` by a division or more
// (a grace note's type is its only value).
bool DurationAgainstRatio(const Entry& entry, const XmlEvent& event, const XmlPart& part, std::int64_t actual,
                          std::int64_t normal) {
  const std::int64_t value = entry.Dura();
  const std::int64_t duration = event.XmlDuration();
  const std::int64_t divisions = part.Divisions();
  return !(entry.Ef() & ef::Grace) && value > 0 && duration > 0 && divisions > 0 && actual > 0 && normal > 0 &&
         hasChild(event.Element(), "duration") && AgainstRatio(value, duration, divisions, actual, normal);
}

// Whether a value an entry holds lasts `duration` at `divisions` a quarter
// exactly under a ratio of `actual` in the time of `normal`.
bool WholeValueUnderRatio(std::int64_t duration, std::int64_t divisions, std::int64_t actual, std::int64_t normal) {
  const std::int64_t played = duration * 1024 * actual;
  const std::int64_t per = divisions * normal;
  return played % per == 0 && played / per >= 1 && played / per <= INT16_MAX;
}

// How a note whose duration no value lasts under its tuplet's ratio keeps
// its time outside the tuplet: where the time is a whole number of EDU, as
// a plain entry of that value (ratio 1:1); else as a tuplet of its own of
// its type's value, under the ratio its duration gives.
struct OwnTime {
  std::int16_t value = 0;
  TimeRatio ratio;
};

std::optional<OwnTime> OwnTimeOf(std::int16_t typed, std::int32_t duration, std::int32_t divisions) {
  if (typed <= 0 || duration <= 0 || divisions <= 0) return std::nullopt;
  const std::int64_t time = std::int64_t{duration} * 1024;
  if (time % divisions == 0) {
    if (time / divisions > INT16_MAX) return std::nullopt;
    return OwnTime{static_cast<std::int16_t>(time / divisions), {1, 1}};
  }
  const std::optional<TimeRatio> share = ShareOfItsValue(typed, duration, divisions);
  if (!share) return std::nullopt;
  return OwnTime{typed, *share};
}

// Whether the note leaves the tuplet of ratio `actual`:`normal` that would
// time it: its duration is against the ratio, no value lasts it there, and
// a form of its own does.
bool LeavesTuplet(const Entry& entry, const XmlEvent& event, const XmlPart& part, std::int64_t actual,
                  std::int64_t normal) {
  return DurationAgainstRatio(entry, event, part, actual, normal) &&
         !WholeValueUnderRatio(event.XmlDuration(), part.Divisions(), actual, normal) &&
         OwnTimeOf(entry.Dura(), event.XmlDuration(), part.Divisions());
}

// The log's words for a time `num`/`den` EDU off the note's duration: "1/2048
// of a quarter less" (a positive time is more).
std::string OffItsDuration(std::int64_t num, std::int64_t den) {
  const std::int64_t quarters = den * 1024;
  const std::int64_t whole = std::gcd(num, quarters);
  return std::to_string(std::abs(num) / whole) + "/" + std::to_string(quarters / whole) + " of a quarter " +
         (num < 0 ? "less" : "more");
}

// A note of a tuplet whose duration says another time than its type under
// the ratio that times it: the duration is the note's time, so its entry
// takes the value that lasts that long under the ratio (a triplet eighth
// lasting a triplet quarter is drawn as a quarter), and the log names the
// disagreement. Where no value lasts it exactly (and no form outside the
// tuplet does, `LeavesTuplet`), the entry takes the nearest, and the log
// says by how much the note and those after it move.
void KeepDurationUnderRatio(Entry& entry, const XmlEvent& event, const XmlPart& part, std::int64_t actual,
                            std::int64_t normal) {
  if (!DurationAgainstRatio(entry, event, part, actual, normal)) return;
  const std::int64_t duration = event.XmlDuration();
  const std::int64_t divisions = part.Divisions();
  const std::int64_t held = ValueUnderRatio(duration, divisions, actual, normal);
  const std::string against = DurationAgainstType(event.Element(), event.XmlDuration(), part.Divisions()) +
                              " under its tuplet's ratio " + std::to_string(actual) + ":" + std::to_string(normal);
  const MarkPlace place = MarkAt(part, {});
  // What the value kept lasts under the ratio against the duration, in EDU
  // times actual x divisions.
  const auto moved = [&](std::int64_t value) {
    return OffItsDuration(value * normal * divisions - duration * 1024 * actual, actual * divisions) +
           " than its duration, and the notes after it in its voice move by as much";
  };
  const std::string ratio = std::to_string(actual) + ":" + std::to_string(normal);
  // A part's notes that move so are a line of their own for each form, each
  // note with its type, duration, ratio and how far it is off.
  const auto off = [&](std::int64_t value, const char* words, const char* kind) {
    return Many(
        [words](long n) { return "the part's " + std::to_string(n) + " " + words; },
        TypeAndDuration(event.Element(), event.XmlDuration(), part.Divisions()) + " under " + ratio + ", " +
            OffItsDuration(value * normal * divisions - duration * 1024 * actual, actual * divisions),
        kind);
  };
  if (held < 1 || held > INT16_MAX) {
    HoldMark(place,
             against + "; no value an entry holds lasts it there: it keeps its type, which lasts " +
                 moved(entry.Dura()),
             off(entry.Dura(),
                 "notes whose duration says another time than their type under their tuplet's ratio, which no value "
                 "an entry holds lasts there, keep their types, and the notes after each in its voice move by as "
                 "much as it is off",
                 "duration under a ratio kept as its type"));
    return;
  }
  entry.Dura(static_cast<std::int16_t>(held));
  if (!WholeValueUnderRatio(duration, divisions, actual, normal)) {
    HoldMark(place,
             against + "; no form the host holds lasts that time: it is held at the nearest value under the ratio (" +
                 std::to_string(held) + " EDU), which lasts " + moved(held),
             off(held,
                 "notes whose duration says another time than their type under their tuplet's ratio, which no form "
                 "the host holds lasts, are held at the nearest value under the ratio, and the notes after each in "
                 "its voice move by as much as it is off",
                 "duration under a ratio held at the nearest"));
    return;
  }
  HoldMark(place,
           against + "; it keeps the time of its duration (" + std::to_string(held) + " EDU under the ratio) and " +
               DrawnAs(static_cast<std::int32_t>(held)),
           OfAnotherTime(event.Element(), event.XmlDuration(), part.Divisions(),
                         DrawnForm(static_cast<std::int32_t>(held)) + " under its tuplet's ratio " + ratio));
}

// The entry, the `entryNumber`th of its frame, whose duration no value
// lasts under the ratio `left` of the tuplet it was written in
// (`LeavesTuplet`), keeps its time outside that tuplet: as a plain entry
// where its time is a whole number of EDU, else as a tuplet of its own of
// its type's value, showing nothing, as a note lasting a share of its type
// is; the log says which.
void HoldOwnTime(Run& run, Entry& entry, std::int16_t entryNumber, const XmlEvent& event, const std::string& stem,
                 bool beamed, const XmlPart& part, TimeRatio left);

// The note lasts no whole value under the ratio of the open tuplet it would
// join (`LeavesTuplet`): the tuplet ends before it, and its details hold it
// outside (`HoldOwnTime`). Unless it carries the file's stop (or the tuplet
// is one of grace notes), the notes of the ratio after it go on as a
// further tuplet with the bracket and without the number (`FurtherTuplet`;
// the note's log line says why the bracket is split).
void LeaveTuplet(Run& run, const XmlEvent& event) {
  Run::TupletState& t = TupletOf(run, event.Staff(), event.Layer());
  const Run::TupletState open = t;
  // Cut before its end, it keeps its value (the halving repair is for a
  // tuplet whose notes end at half of it).
  SetTupletEnd(open.Entry, open.Last, false);
  t = Run::TupletState{};
  if (!open.Grace && !StopsTuplet(event.Element(), open.Number)) {
    AwaitFurtherTuplet(t, open);
    t.Split = true;
  }
  t.LeftActual = open.HeldActual;
  t.LeftNormal = open.HeldNormal;
}

// The entry, the `entryNumber`th of its frame (`shown` unless a hidden
// one), starts a further tuplet like the one its layer's entries filled
// before the file's stop: the same ratio, value, placement and bracket,
// but no number, which the file shows once for its whole tuplet. Its
// bracket waits while its entries are hidden rests (over them alone it
// would mark nothing); a start the file wrote that shows nothing here is
// still written back. The log names the first split of each tuplet.
void FurtherTuplet(Run& run, Entry& entry, std::int16_t entryNumber, const XmlEvent& event, const XmlPart& part,
                   bool shown) {
  Guard("FromXml LoadTuplet error ", answers::Code(0x80040456), [&] {
    Run::TupletState& t = TupletOf(run, event.Staff(), event.Layer());
    Tuplet filled;
    filled.Load(t.Filled, 0);
    Tuplet tuplet;
    tuplet.Create(entry.Entnum(), -1);
    tuplet.Tupnum(filled.Tupnum());
    tuplet.Refnum(filled.Refnum());
    tuplet.Tupsymdur(filled.Tupsymdur());
    tuplet.Refdur(filled.Refdur());
    tuplet.TupOffX(filled.TupOffX());
    tuplet.TupOffY(filled.TupOffY());
    tuplet.BrackOffX(filled.BrackOffX());
    tuplet.BrackOffY(filled.BrackOffY());
    tuplet.LeftHookLen(filled.LeftHookLen());
    tuplet.LeftHookExt(filled.LeftHookExt());
    tuplet.RightHookLen(filled.RightHookLen());
    tuplet.RightHookExt(filled.RightHookExt());
    tuplet.Slope(filled.Slope());
    constexpr std::uint32_t kNumber = Unsigned(Tuplet::kNumberField);
    constexpr std::uint32_t kShape = Unsigned(Tuplet::kBracketField) | Unsigned(Tuplet::kBracketByDefault);
    constexpr std::uint32_t kHidden = Unsigned(Tuplet::kStartShowsNothing);
    const std::uint32_t from = Unsigned(filled.Flag());
    const bool written = (from & (kNumber | kShape | kHidden)) != 0;  // the file wrote its start
    // The file's bracket, or the one that still waits for a shown entry.
    const std::uint32_t shape = (from & kShape) | Unsigned(t.WaitingBracket);
    std::uint32_t flag = from & ~(kNumber | kShape | kHidden);
    if (shown) flag |= shape;
    if (written && (flag & kShape) == 0) flag |= kHidden;
    tuplet.Flag(Bits16(flag));
    const std::int16_t position = rt::checked16(entryNumber - 1);
    tuplet.EndEnt(position);
    tuplet.Save();
    entry.Ef(entry.Ef() | ef::TupletStart);
    entry.Xef(static_cast<std::int16_t>(entry.Xef() | xef::InTuplet));

    if (written && !t.Split) {
      const std::string which = std::to_string(t.Actual) + ":" + std::to_string(t.Normal) +
                                (t.Voice.empty() ? std::string() : " of voice " + t.Voice);
      HoldMark(MarkAt(part, {}),
               "the tuplet " + which +
                   " reaches its value before its stop (counting the time other voices take between its "
                   "notes); its later notes are held as a further tuplet of that ratio without its number, so "
                   "its bracket is split where the value is reached",
               Many(
                   [](long n) {
                     return "the part's " + std::to_string(n) +
                            " tuplets that reach their value before their stop (counting the time other voices take "
                            "between their notes) have their later notes held as a further tuplet of their ratio "
                            "without its number, so their brackets are split where the value is reached";
                   },
                   which, "tuplet split where its value is reached"));
    }
    t.Total = std::int32_t{tuplet.Tupsymdur()} * tuplet.Tupnum();
    t.Entry = entry.Entnum();
    t.Last = position;
    t.Filled = 0;
    t.Split = written;
    t.WaitingBracket = shown ? std::int16_t{0} : Bits16(shape);
    if (event.Element()) KeepDurationUnderRatio(entry, event, part, t.HeldActual, t.HeldNormal);
    t.Elapsed = entry.Dura();
  });
}

// The tuplet that is open on the event's staff and layer goes on (or ends)
// with this entry, the `entryNumber`th of its frame (`shown` unless a hidden
// one).
void ContinueTuplet(Run& run, Entry& entry, std::int16_t entryNumber, const XmlEvent& event, const XmlPart& part,
                    const dom::Node& timeModification, bool isGrace, bool shown, std::int16_t& xef) {
  Run::TupletState& t = TupletOf(run, event.Staff(), event.Layer());
  // A plain note ends the open tuplet, as any note ends a stopped one (a
  // tuplet note then starts a tuplet of its own).
  if (!timeModification || t.Stopped) {
    if (t.Total >= 1 && (!isGrace || t.Grace)) {
      // The halving repair makes a tuplet of half the value complete.
      const bool cutShort = t.Elapsed < t.Total && t.Elapsed * 2 != t.Total;
      EndTuplet(run, event.Staff(), event.Layer());
      t.CutShort = cutShort && !isGrace;
    } else if (t.Total < 1 && !isGrace) {
      // No further tuplet follows a plain note, nor a tuplet's waiting start.
      t.Filled = 0;
      t.DeferredStart = dom::Node();
    }
    return;
  }
  if (t.Total < 1) return;
  // A note of another ratio is a tuplet inside the open one (the format
  // writes a nested tuplet's notes with the product of both ratios). The
  // host keeps one tuplet at a time: the open one ends before this note,
  // which starts its own with its own ratio, so every note keeps its time.
  const std::string actual = childText(timeModification, "actual-notes");
  const std::string normal = childText(timeModification, "normal-notes");
  if (rt::isNumeric(actual) && rt::isNumeric(normal) &&
      std::int64_t{rt::toInt16(actual)} * t.Normal != std::int64_t{t.Actual} * rt::toInt16(normal)) {
    if (!isGrace || t.Grace) EndTuplet(run, event.Staff(), event.Layer());
    return;
  }
  if (!isGrace || t.Grace) {
    if (LeavesTuplet(entry, event, part, t.HeldActual, t.HeldNormal)) {
      LeaveTuplet(run, event);
      return;
    }
    KeepDurationUnderRatio(entry, event, part, t.HeldActual, t.HeldNormal);
    t.Elapsed = rt::checkedAdd32(t.Elapsed, entry.Dura());
    t.Last = rt::checked16(entryNumber - 1);
    xef = static_cast<std::int16_t>(xef | xef::InTuplet);
    if (shown && t.WaitingBracket != 0) ShowWaitingBracket(t);
  }
  if (t.Elapsed >= t.Total) {
    FillTuplet(run, event.Staff(), event.Layer(), StopsTuplet(event.Element(), t.Number));
    t.Closed = true;
  }
}

// A feathered beam (`fan` "accel" or "rit" on any of a note's beams) is
// held as an ordinary beam: the host draws no fan. The part's are named on
// one line with their count, each group once: at the note whose first beam
// begins it, or at the group's first fanned note where its beginning shows
// no fan. Grace notes beamed inside a group are part of it: their own beam's
// beginning neither ends the group nor starts another count.
void NameFeatheredBeams(Run& run, const std::vector<dom::Node>& beams, const XmlPart& part, bool isGrace) {
  bool fanned = false;
  for (const dom::Node& beam : beams) {
    if (!beam.hasAttribute("fan")) continue;
    const std::string fan = Attribute(beam, "fan");
    fanned = fanned || fan == "accel" || fan == "rit";
  }
  // A group named already ends where the next one begins; the question is
  // asked only then, a score's ordinary beams costing one look a beam.
  auto begins = [&] {
    for (const dom::Node& beam : beams) {
      const std::string number = rt::trim(Attribute(beam, "number"), rt::kWhiteSpace);
      if ((number.empty() || number == "1") && rt::lower(rt::trim(beam.text(), rt::kWhiteSpace)) == "begin")
        return true;
    }
    return false;
  };
  if (run.FeatheredGroup && !isGrace && begins()) run.FeatheredGroup = false;
  if (!fanned || run.FeatheredGroup) return;
  run.FeatheredGroup = true;
  Tally(run, "feathered beam", part, {}, 1, false, [](long n) {
    return "the part's " +
           Counted(n, "feathered beam is held as an ordinary beam", "feathered beams are held as ordinary beams") +
           ": the host draws no feathered beam";
  });
}

// Where beam groups start; answers whether this entry starts one.
bool BeamState(Run& run, const Entry& entry, const XmlEvent& event, std::int16_t entryNumber, bool isRest,
               bool isGrace, const XmlPart& part) {
  const dom::Node element = event.Element();
  const std::vector<dom::Node> beams = childElements(element, "beam");
  if (!beams.empty()) NameFeatheredBeams(run, beams, part, isGrace);
  if (!run.UseBeams) {
    run.BeamStart = 0;
    run.BeamDirectionSet = false;
    run.BeamCount = 0;
    return false;
  }
  bool startsGroup = !isGrace;
  const std::int16_t count = rt::checked16(static_cast<std::int64_t>(beams.size()));
  if (count == 0) {
    if (entry.Dura() < 1024 && isRest) {
      startsGroup = false;  // a short rest inside a beamed group
    } else {
      run.BeamStart = 0;
      run.BeamDirectionSet = false;
    }
  } else {
    bool firstContinues = false;
    for (std::int16_t i = 1; i <= count; ++i) {
      const std::string t = rt::lower(beams[static_cast<std::size_t>(i - 1)].text());
      if (t == "end" || t == "continue" || t == "backward hook") {
        startsGroup = false;
        if (t == "continue" && i == 1) firstContinues = true;
      }
      if (t == "begin" && firstContinues && run.BeamBreakLevel == 0 && i <= run.BeamCount) {
        run.BeamBreakLevel = static_cast<std::int16_t>(i - 1);
        break;
      }
    }
    if (startsGroup) {
      run.BeamStart = entryNumber;
      run.BeamStartStaff = event.DisplayStaff();
      run.BeamDirectionSet = false;
      if (run.CrossStaffEntry < run.BeamStart) run.BeamDirection = "down";
    }
  }
  run.BeamCount = count;
  return startsGroup;
}

void MoveEarlierStems(Run& run, Tgf& frame, std::int16_t entryNumber, bool up) {
  for (std::int16_t i = run.BeamStart; i < entryNumber; ++i) {
    auto earlier = frame.Entries(i);
    if (!earlier)
      RaiseOwn(kCrossStemLogic, up ? "Cross stem up beam logic error" : "Cross stem down beam logic error");
    if (up)
      earlier->Ef(earlier->Ef() | ef::CrossBeamUp | ef::StemUp);
    else
      earlier->Ef((earlier->Ef() & ~ef::StemUp) | ef::CrossBeamDown);
    earlier->Save();
  }
}

// The direction the layer's preferences give its stems ("up", "down" or
// empty) with `layers` layers of the staff holding entries and
// `visibleLayers` holding entries shown.
std::string LayerStemOf(const Run& run, std::int16_t layer, std::int16_t layers, std::int16_t visibleLayers) {
  const LayerPrefs* prefs =
      layer >= 0 && layer <= 3 ? run.LayerPreferences[static_cast<std::size_t>(layer)].get() : nullptr;
  return prefs ? prefs->DefaultStem(layers, visibleLayers) : std::string();
}

// A note without a stem (slashes, tablature) keeps the stem the host's
// rules give it: the part's one line names every measure. Made off the
// note's path.
[[gnu::cold, gnu::noinline]] void HoldStemless(const XmlPart& part) {
  HoldMark(MarkAt(part, "stem"), "a note without a stem (stem none) is held with the stem the host gives it",
           Many([](long n) {
             // A chord's stem is its first note's: one a chord.
             return "the part's " + std::to_string(n) +
                    " notes and chords without a stem (stem none) are held with the stems the host gives them";
           }));
}

void Stems(Run& run, Tgf& frame, const XmlEvent& event, const XmlPart& part, std::int16_t entryNumber,
           bool startsGroup, std::int16_t layers, std::int16_t visibleLayers, std::int32_t& ef) {
  run.StemChecked = false;
  run.LayerStem = LayerStemOf(run, frame.Layer(), layers, visibleLayers);
  const dom::Node stem = childElement(event.Element(), "stem");
  if (!stem) {
    run.StemText.clear();
    return;
  }
  run.StemText = stem.text();
  // The host draws a stem on every note shorter than a whole one: a note
  // without one (slashes, tablature) keeps the stem its rules give.
  if (run.StemText == "none") HoldStemless(part);
  if (startsGroup) run.BeamStem = run.StemText;
  const bool keepsGroupStem = run.StemText == run.BeamStem || startsGroup || run.BeamStart <= 0;
  if (run.BeamStartStaff == event.DisplayStaff() || keepsGroupStem) {
    if (run.BeamDirectionSet) {
      ef |= CrossStaffStemBits(run.BeamDirection, run.StemText);
      return;
    }
    // A stem its layer gives is left to the layer, so the document keeps
    // the layer's own stems; the measure's end fixes it where the layer's
    // direction does not reach it (`KeepGivenStems`).
    const bool leftToLayer = (run.StemText == "up" || run.StemText == "down") && run.StemText == run.LayerStem;
    if (leftToLayer) StemsLeftToLayerOf(run, event.Staff(), frame.Layer()).push_back({entryNumber, run.StemText});
    if (run.StemText == "up") {
      ef |= ef::StemUp;
      if (!leftToLayer) ef |= ef::StemFixed;
    } else if (run.StemText == "down") {
      if (!leftToLayer) ef |= ef::StemFixed;
    } else if (run.StemText == "double") {
      ef |= ef::DoubleStem;
    }
    return;
  }
  // Shown on another staff than the group's first entry, with the other
  // stem: the group is a cross-staff beam.
  if (!run.BeamDirectionSet) {
    if (run.BeamDirection != run.BeamStem) MoveEarlierStems(run, frame, entryNumber, run.BeamDirection == "up");
    run.BeamDirectionSet = true;
  }
  ef |= CrossStaffStemBits(run.BeamDirection, run.StemText);
}

// The entry ends its tuplet, filled or not: it carries the tuplet's stop
// (a tuplet of a single note has its start and stop on it), or it is the
// tuplet's first note and fills its value. A tuplet filled (the halving
// repair fills one of half the value), or one of grace notes, which times
// nothing, ends here. One short of its value is stopped: no note joins it
// (a plain note after it is timed as written by a plain tuplet, a tuplet
// note starts a tuplet of its own), but the hidden rests of a `forward` that
// fit what is left of its value keep its timing, as a writer hides the
// tuplet's last rests.
void StopTuplet(Run& run, std::int16_t staff, std::int16_t layer) {
  Run::TupletState& t = TupletOf(run, staff, layer);
  if (t.Elapsed >= t.Total || t.Elapsed * 2 == t.Total || t.Grace)
    EndTuplet(run, staff, layer);
  else
    t.Stopped = true;
}

// Whether the next note of the element's voice in the measure has the same
// ratio and a duration that ratio gives its type.
bool NextNoteAgrees(const dom::Node& element, std::int64_t actual, std::int64_t normal, std::int64_t divisions) {
  const std::string voice = childText(element, "voice");
  for (dom::Node n = element.nextSibling(); n; n = n.nextSibling()) {
    if (!n.isElement("note") || hasChild(n, "chord") || hasChild(n, "grace") || childText(n, "voice") != voice)
      continue;
    const dom::Node tm = childElement(n, "time-modification");
    const std::optional<std::int32_t> duration = rt::int32Of(childText(n, "duration"));
    if (!tm || !duration || rt::int32Of(childText(tm, "actual-notes")) != actual ||
        rt::int32Of(childText(tm, "normal-notes")) != normal)
      return false;
    const std::int16_t value =
        GetSymbolicDuration(childText(n, "type"), rt::checked16(countChildren(n, "dot")));
    return value > 0 && !AgainstRatio(value, *duration, divisions, actual, normal);
  }
  return false;
}

// The host times a tuplet's entries by its ratio; the file's durations
// give their time. Where the first note's duration and the ratio disagree
// by a division or more (more than a writer's rounding), the tuplet takes
// the ratio the duration implies: the shown number stays where the
// normal notes can be scaled to it, and the measure keeps its length.
void TimedByDurations(std::int16_t& heldActual, std::int16_t& heldNormal, const Entry& entry, const XmlEvent& event,
                      const XmlPart& part) {
  const std::int64_t actual = heldActual;
  const std::int64_t normal = heldNormal;
  const std::int64_t value = entry.Dura();
  const std::int64_t duration = event.XmlDuration();
  const std::int64_t divisions = part.Divisions();
  if ((entry.Ef() & ef::Grace) || value <= 0 || duration <= 0 || divisions <= 0) return;
  if (!AgainstRatio(value, duration, divisions, actual, normal)) return;
  // The next note of the tuplet agrees with the ratio: the first note alone
  // is against its type, and keeps its duration under the ratio.
  if (NextNoteAgrees(event.Element(), actual, normal, divisions)) return;
  // time / value = duration x 1024 / (divisions x value)
  const std::int64_t time = duration * 1024;
  const std::int64_t notated = divisions * value;
  const std::int64_t whole = std::gcd(time, notated);
  std::int64_t newActual = actual;
  std::int64_t newNormal = actual * time / notated;
  if (actual * time % notated != 0) {
    newActual = notated / whole;
    newNormal = time / whole;
  }
  const std::string read = std::to_string(actual) + ":" + std::to_string(normal);
  const MarkPlace place = MarkAt(part, {});
  if (newActual < 1 || newActual > INT16_MAX || newNormal < 1 || newNormal > INT16_MAX) {
    HoldMark(place,
             "the tuplet " + read +
                 " disagrees with its notes' durations; no ratio the host holds times them, and the ratio stands",
             Many(
                 [](long n) {
                   return "the part's " + std::to_string(n) +
                          " tuplets disagree with their notes' durations; no ratio the host holds times them, and "
                          "their ratios stand";
                 },
                 read, "tuplet against its durations kept"));
    return;
  }
  heldActual = static_cast<std::int16_t>(newActual);
  heldNormal = static_cast<std::int16_t>(newNormal);
  const std::string given = std::to_string(newActual) + ":" + std::to_string(newNormal);
  HoldMark(place, "the tuplet " + read + " disagrees with its notes' durations; it is held as " + given +
                      ", the time they give",
           Many(
               [](long n) {
                 return "the part's " + std::to_string(n) +
                        " tuplets that disagree with their notes' durations are held at the ratio their durations give";
               },
               read + " held as " + given, "tuplet held at its durations' ratio"));
}

}  // namespace

void LoadEntry(Run& run, Entry* entry, XmlPart* part, XmlEvent* event, Tgf& frame, std::int16_t entryNumber,
               std::int16_t layers, std::int16_t visibleLayers) {
  run.BeamBreakLevel = 0;
  if (!entry)
    Fail(answers::Code(0x80040315), "No entry " + std::to_string(entryNumber) + " to load in staff slot " +
                                        std::to_string(event ? event->Slot() : 0) + ", measure " +
                                        std::to_string(part ? part->Measure() : 0));
  if (!part) Fail(answers::Code(0x80040316), "No part to load entry to");
  if (!event) Fail(answers::Code(0x80040312), "No event to load into entry");
  if (!event->Element()) Fail(answers::Code(0x80040317), "No element to load into entry");

  GuardSaving(
      "FromXml LoadEntry error ", answers::Code(0x8004030C),
      [&] {
        const dom::Node element = event->Element();
        const bool isRest = !event->NewNote();
        if (isRest) entry->NumNotes(findPath(element, {"rest", "display-step"}) ? 1 : 0);
        entry->Dura(event->Duration());
        std::int32_t ef = ef::Base;
        if (isRest && entry->NumNotes() == 0) ef |= ef::FloatingRest;
        std::int16_t xef = xef::Base;

        if (Attribute(element, "print-object") != "no") {
          const std::string relativeX = Attribute(element, "relative-x");
          if (element.hasAttribute("relative-x") && rt::isNumeric(relativeX))
            entry->Orgposi(rt::toInt16(rt::toInt16(relativeX) * 2.4));
        } else {
          ef |= ef::Hidden;
        }

        const dom::Node grace = childElement(element, "grace");
        const bool isGrace = bool(grace);
        if (isGrace) {
          ef |= ef::Grace;
          if (Attribute(grace, "slash") == "yes") xef = static_cast<std::int16_t>(xef | xef::GraceSlash);
        }
        // A cue note without duration (as MuseData writes one, with an
        // invisible rest after it for its time) takes no time: held as a
        // grace note, so the time after it does not move.
        if (!isGrace && hasChild(element, "cue") && !hasChild(element, "duration")) ef |= ef::Grace;
        bool isCue = false;
        if (run.FinaleVersion >= 2002) {
          if (hasChild(element, "cue")) {
            isCue = true;
            xef = static_cast<std::int16_t>(xef | xef::Cue);
          }
          if (Attribute(element, "print-spacing") == "no") xef = static_cast<std::int16_t>(xef | xef::NoSpacing);
        }

        // A first note is never on the far side of a split stem: nothing of
        // the entry before may decide it.
        run.StemText.clear();
        run.StemChecked = false;
        if (isRest) {
          if (entry->NumNotes() == 1) {
            auto note = entry->Notes(1);
            if (LoadRestNote(run, *note, *entry, *part, *event)) {
              note->NoteID(31);
            } else {
              // Without a display position the rest floats at its default
              // place.
              entry->NumNotes(0);
              ef |= ef::FloatingRest;
            }
          }
        } else {
          auto note = entry->Notes(1);
          const bool loaded = LoadNote(run, *note, *entry, *part, *event);
          entry->NumNotes(loaded ? 1 : 0);
          if (loaded) {
            note->NoteID(1);
            ef |= ef::Note;
          }
        }

        ContinueTuplet(run, *entry, entryNumber, *event, *part, childElement(element, "time-modification"), isGrace,
                       !(ef & ef::Hidden), xef);
        const bool startsGroup = BeamState(run, *entry, *event, entryNumber, isRest, isGrace, *part);
        if (startsGroup) ef |= ef::BeamStart;
        Stems(run, frame, *event, *part, entryNumber, startsGroup, layers, visibleLayers, ef);

        if (isCue || isGrace || isRest) {
          run.StealTimeFollowing = 0;
          run.StealTimeDone = true;
        }
        // A run of grace notes ends at the first entry that is none.
        if (!isGrace) run.StealTimeBefore = 0;
        run.GraceTimed = false;
        entry->Ef(ef);
        entry->Xef(xef);
      },
      [&](const rt::Error& e) {
        if (e.source() != kSource)
          Fail(answers::Code(0x8004030C), "FromXml LoadEntry error " + std::to_string(e.number()) +
                                              " in instrument " + std::to_string(frame.Inst()) + ", slot " +
                                              std::to_string(frame.StaffSlot()) + ", measure " +
                                              std::to_string(frame.Meas()) + ", entry " +
                                              std::to_string(entryNumber) + ": \r\n" + e.description());
        return false;
      });
}

namespace {

// The notes one entry holds; a longer chord goes on in another entry.
constexpr std::int32_t kChordNotes = 12;

// The staff step of a pitched or unpitched note as written (octave times
// seven plus the step), nothing for a rest or a place that is no step.
std::optional<std::int32_t> WrittenStep(const dom::Node& note) {
  const dom::Node pitch = childElement(note, "pitch");
  const dom::Node place = pitch ? pitch : childElement(note, "unpitched");
  if (!place) return std::nullopt;
  const std::int16_t step = StepXmlToFinale(StepLetter(childText(place, pitch ? "step" : "display-step")));
  const std::optional<std::int32_t> octave = rt::int32Of(childText(place, pitch ? "octave" : "display-octave"));
  if (step < 0 || !octave) return std::nullopt;
  return std::clamp(*octave, 0, 9) * 7 + step;
}

// The notes that join `element`'s chord after it in the file, in staff
// steps from it, as many as the entry has room for: the host stems the
// whole chord, and a mark's side of the stem is read before they are in
// the entry.
std::vector<std::int16_t> LaterChordSteps(const dom::Node& element, std::int16_t notesHeld) {
  std::vector<std::int16_t> steps;
  const std::optional<std::int32_t> from = WrittenStep(element);
  if (!from) return steps;
  for (dom::Node n = element.nextSibling(); n && notesHeld + static_cast<std::int32_t>(steps.size()) < kChordNotes;
       n = n.nextSibling()) {
    if (n.nodeType() != dom::NodeType::Element) continue;
    if (!n.isElement("note") || !hasChild(n, "chord")) break;
    if (const std::optional<std::int32_t> step = WrittenStep(n)) steps.push_back(rt::clamped16(*step - *from));
  }
  return steps;
}

}  // namespace

void LoadEntryDetails(Run& run, Tgf& frame, std::int16_t entryNumber, Gfhold& frameHold, std::int16_t noteNumber,
                      XmlEvent& event, XmlPart& part) {
  Guard("FromXml LoadEntryDetails error ", answers::Code(0x80040402), [&] {
    const dom::Node element = event.Element();
    const std::int16_t staff = event.Staff();
    auto entry = frame.Entries(entryNumber);
    if (!entry) rt::raiseRuntime(rt::err::ObjectNotSet);
    auto note = noteNumber > 0 ? entry->Notes(noteNumber) : nullptr;

    // A stem the file leaves free points as the export gives it: the way the
    // layer's preferences fix (where several layers hold notes; not for a
    // grace note, a note shown on another staff or a whole note or longer,
    // which shows no stem), else by the notes of its beam group (of a
    // whole note, of its chord).
    std::string defaultStem;
    if (entry->NumNotes() > 0 && !run.LayerStem.empty() && !(entry->Ef() & ef::Grace) &&
        entry->Dura() < kWholeEdu && run.CrossStaffEntry != entryNumber) {
      defaultStem = run.LayerStem;
    } else if (entry->NumNotes() > 0) {
      std::int16_t counter = 0;
      defaultStem = run.Stems.DefaultStem(frame, entryNumber, frameHold, part, staff, false, counter,
                                          LaterChordSteps(element, entry->NumNotes()));
    }
    const dom::Node stemElement = childElement(element, "stem");
    const std::string stem = stemElement ? stemElement.text() : defaultStem;
    const bool beamed = hasChild(element, "beam");

    auto startingTieWith = [](std::string_view attribute) {
      return [attribute](const dom::Node& tied) {
        return attributeIs(tied, "type", "start") && tied.hasAttribute(attribute);
      };
    };
    const std::string orientation =
        Attribute(findPath(element, {"notations", "tied"}, startingTieWith("orientation")), "orientation");
    const std::string placement =
        Attribute(findPath(element, {"notations", "tied"}, startingTieWith("placement")), "placement");
    if (!orientation.empty() || !placement.empty())
      run.Later->LoadTieAlteration(run, *entry, note.get(), orientation, placement);

    if (noteNumber <= 1) {
      Run::TupletState& t = TupletOf(run, staff, event.Layer());
      const bool isGrace = (entry->Ef() & ef::Grace) != 0;
      // A tuplet cut short before this entry would time it by its ratio; a
      // grace note takes no time and leaves that to the next entry.
      const bool afterCutShort = t.CutShort && !isGrace;
      if (afterCutShort) t.CutShort = false;
      if (dom::Node timeModification = childElement(element, "time-modification")) {
        if (t.LeftActual != 0) {
          // The entry left the tuplet it was written in (its duration no
          // value lasts under the ratio): it is held outside it.
          const TimeRatio left{t.LeftActual, t.LeftNormal};
          t.LeftActual = 0;
          t.LeftNormal = 0;
          HoldOwnTime(run, *entry, entryNumber, event, stem, beamed, part, left);
        } else if (t.Total != 0) {
          // The entry belongs to the open tuplet; its stop ends it here,
          // filled or not.
          if ((!isGrace || t.Grace) && StopsTuplet(element, t.Number)) StopTuplet(run, staff, event.Layer());
        } else if (t.Closed) {
          t.Closed = false;
          t.Entry = 0;
        } else {
          dom::Node start = findPath(element, {"notations", "tuplet"},
                                     [](const dom::Node& tuplet) { return attributeIs(tuplet, "type", "start"); });
          // The start of a tuplet whose first note was held outside it
          // begins the tuplet at the next note of its ratio.
          if (!start && !isGrace && t.DeferredStart && OfRatio(timeModification, t.Actual, t.Normal))
            start = t.DeferredStart;
          // A note of the ratio of a tuplet filled before the file's stop (or
          // left by a note it could not time) goes on with that tuplet's
          // bracket, in a further tuplet.
          const bool further = !start && !isGrace && t.Filled != 0 && OfRatio(timeModification, t.Actual, t.Normal);
          if (further && LeavesTuplet(*entry, event, part, t.HeldActual, t.HeldNormal)) {
            // Another note no value lasts under the ratio is held outside
            // too; the file's stop on it ends the tuplet.
            const TimeRatio left{t.HeldActual, t.HeldNormal};
            if (StopsTuplet(element, t.Number)) t = Run::TupletState{};
            HoldOwnTime(run, *entry, entryNumber, event, stem, beamed, part, left);
          } else if (further) {
            FurtherTuplet(run, *entry, entryNumber, event, part, !(entry->Ef() & ef::Hidden));
          } else {
            LoadTuplet(run, *entry, entryNumber, timeModification, event, start, stem, beamed, part);
          }
          if (t.Total != 0) {
            const bool stops = (start || further) && StopsTuplet(element, t.Number);
            if (t.Elapsed >= t.Total && !stops)
              FillTuplet(run, staff, event.Layer(), false);
            else if (t.Elapsed >= t.Total || stops)
              StopTuplet(run, staff, event.Layer());
          }
        }
      } else if (event.TupletShare() && !isGrace) {
        // A tuplet's share of its type without a time modification: a
        // tuplet of its own times it, so its time (and its part's
        // divisions) stay exact.
        LoadShareTuplet(run, *entry, entryNumber, event, stem, beamed, part);
        if (t.Total != 0) StopTuplet(run, staff, event.Layer());
      }
      // A tuplet of its own ends that timing, as a plain tuplet does.
      if (afterCutShort && !(entry->Ef() & ef::TupletStart)) LoadPlainTuplet(*entry, entryNumber);
    }

    const std::string typeSize = Attribute(childElement(element, "type"), "size");
    // A grace note's own size is what a cue note's is ("cue"): it is drawn
    // smaller only at the size of a grace note in a cue passage. Only a note
    // typed smaller is asked whether it is a grace note: each ask walks the
    // note's children, and most notes are neither.
    const bool small = hasChild(element, "cue") ? typeSize != "full"
                       : typeSize == "cue"      ? !hasChild(element, "grace")
                                                : typeSize == "grace-cue" && hasChild(element, "grace");
    const std::string instrumentId = Attribute(childElement(element, "instrument"), "id");
    const dom::Node notehead = childElement(element, "notehead");
    if (notehead || small) run.Later->LoadNoteAlterations(run, *entry, note.get(), small, part, notehead, instrumentId);

    // Playback timing needs a note; a rest takes no time from its neighbour.
    if (hasChild(element, "grace")) {
      // A grace chord's later notes play as its first.
      if (note && hasChild(element, "chord") && run.GraceTimed)
        LoadPerformanceData(*entry, *note, run.GraceStart, run.GraceEnd, 0, 0);
      else if (note && !hasChild(element, "chord"))
        GraceTiming(run, *entry, *note, element, part);
    } else if (run.StealTimeFollowing > 0) {
      if (note) LoadPerformanceData(*entry, *note, run.StealTimeFollowing, 0, 0, 0);
    }

    for (const dom::Node& notations : childElements(element, "notations"))
      run.Later->LoadNotations(run, *entry, notations, part, staff, stem, noteNumber);
    for (const dom::Node& lyric : childElements(element, "lyric")) run.Later->LoadLyric(run, *entry, lyric, part);
  });
}

namespace {

// The note that grace note `element` and the grace notes right after it
// (with their chord notes) stand before: the next sibling that is no grace
// note, none when that is no element; `last`: no grace note comes between.
dom::Node NoteAfterGraces(const dom::Node& element, bool& last) {
  last = true;
  for (dom::Node next = element.nextSibling();; next = next.nextSibling()) {
    if (!next || next.nodeType() != dom::NodeType::Element) return {};
    if (!model::isNamed(next, "note") || !hasChild(next, "grace")) return next;
    if (!hasChild(next, "chord")) last = false;
  }
}

}  // namespace

// Each grace note of a run before a note plays its own share of that note's
// time, after the shares of the grace notes before it: its playback starts
// where theirs ends and ends where the next one's (the last one's where the
// note's) starts, as the host times a grace note by its start and end.
void GraceTiming(Run& run, Entry& entry, Note& note, const dom::Node& element, XmlPart& part) {
  bool last = true;
  NoteAfterGraces(element, last);
  const std::int32_t start = run.StealTimeBefore;
  std::int32_t end = start + CheckAppoggiatura(element, part);
  if (end > std::numeric_limits<std::int16_t>::max()) {
    SkipMark(MarkAt(part, "steal-time-following"), "the time it steals passes what the host holds");
    end = start;
  }
  if (end > start) {
    LoadPerformanceData(entry, note, static_cast<std::int16_t>(start), static_cast<std::int16_t>(end), 0, 0);
    run.GraceTimed = true;
    run.GraceStart = static_cast<std::int16_t>(start);
    run.GraceEnd = static_cast<std::int16_t>(end);
  }
  if (!last) {
    run.StealTimeBefore = static_cast<std::int16_t>(end);
    return;
  }
  run.StealTimeBefore = 0;
  if (end > 0) {
    run.StealTimeFollowing = static_cast<std::int16_t>(end);
    run.StealTimeDone = false;
  }
}

std::int16_t CheckAppoggiatura(const dom::Node& element, XmlPart& part) {
  return Guard("FromXml CheckAppoggiatura error ", answers::Code(0x800405B8), [&]() -> std::int16_t {
    const dom::Node grace = childElement(element, "grace");
    const std::string percentText = Attribute(grace, "steal-time-following");
    if (!grace || !grace.hasAttribute("steal-time-following") || !rt::isNumeric(percentText)) return 0;
    bool last = true;
    const dom::Node next = NoteAfterGraces(element, last);
    const dom::Node duration = childElement(next, "duration");
    if (!next || !model::isNamed(next, "note") || hasChild(next, "rest") || hasChild(next, "cue") ||
        hasChild(next, "chord") || !duration || !rt::isNumeric(duration.text())) {
      SkipMark(MarkAt(part, "steal-time-following"), "no plain note follows it to take the time from");
      return 0;
    }
    if (part.Divisions() == 0) {
      SkipMark(MarkAt(part, "steal-time-following"),
               "the score gives no divisions before the note it steals from, so the time it steals cannot be known");
      return std::int16_t{0};
    }
    // Time stolen past what an entry's playback offset holds is skipped: the
    // notes keep their written times.
    try {
      const std::int32_t percent = rt::toInt32(percentText);
      const double e = GetActualDuration(rt::toInt32(duration.text()), part.Divisions(), dom::Node());
      if (percent == 33) return rt::toInt16(e / 3);
      if (percent == 66 || percent == 67) return rt::toInt16(e * 2 / 3);
      return rt::toInt16(e * percent / 100);
    } catch (const rt::Error& e) {
      if (!IsDurationOverflow(e)) throw;
    }
    SkipMark(MarkAt(part, "steal-time-following"), "the time it steals passes what the host holds");
    return std::int16_t{0};
  });
}

void LoadPerformanceData(Entry& entry, Note& note, std::int16_t startOffset, std::int16_t endOffset,
                         std::int16_t keyOffset, std::int16_t velocity) {
  Guard("FromXml LoadPerformanceData error ", answers::Code(0x800405B7), [&] {
    PerformanceData data;
    data.Create(entry.Entnum(), -1);
    data.NoteID(note.NoteID());
    data.Stadd(startOffset);
    data.Enadd(endOffset);
    data.Keyadd(keyOffset);
    data.Velocity(velocity);
    data.Save();
    entry.Ef(entry.Ef() | ef::PerformanceData);
  });
}

namespace {

// A tuplet of `actual` values of `unit` in the time of `normal` begins at
// `entry`, the `entryNumber`th of its frame; `tupletStart` (or none) shapes
// its number and bracket. A note's tuplet weighs its ratio against the
// note's duration, which may change it (and the note's value); the tuplet
// of a note lasting a share of its type (`share`) has the ratio of its
// duration, and a start showing nothing, which keeps readers from drawing
// a number the file did not show.
void OpenTuplet(Run& run, Entry& entry, std::int16_t entryNumber, std::int16_t actual, std::int16_t normal,
                std::int16_t unit, const XmlEvent& event, const dom::Node& tupletStart, const std::string& stem,
                bool beamed, const XmlPart& part, bool share) {
  const std::string placement = Attribute(tupletStart, "placement");
  const std::string bracket = Attribute(tupletStart, "bracket");
  const std::string showNumber = Attribute(tupletStart, "show-number");

  std::int16_t heldActual = actual;
  std::int16_t heldNormal = normal;
  if (!share) {
    TimedByDurations(heldActual, heldNormal, entry, event, part);
    // A first note that no value lasts under the ratio is held outside the
    // tuplet, which begins with this start at the next note of its ratio.
    if (LeavesTuplet(entry, event, part, heldActual, heldNormal)) {
      Run::TupletState& t = TupletOf(run, event.Staff(), event.Layer());
      t = Run::TupletState{};
      if (!StopsTuplet(event.Element(), tupletStart ? TupletNumber(tupletStart) : std::string("1"))) {
        t.DeferredStart = tupletStart;
        t.Actual = actual;
        t.Normal = normal;
      }
      HoldOwnTime(run, entry, entryNumber, event, stem, beamed, part, {heldActual, heldNormal});
      return;
    }
    KeepDurationUnderRatio(entry, event, part, heldActual, heldNormal);
  }
  Tuplet tuplet;
  tuplet.Create(entry.Entnum(), -1);
  tuplet.Tupnum(heldActual);
  tuplet.Refnum(heldNormal);
  tuplet.Tupsymdur(unit);
  tuplet.Refdur(unit);
  // Its last entry so far is this one; the entries that join it move the
  // end on (the export writes the tuplet's stop there).
  const std::int16_t position = rt::checked16(entryNumber - 1);
  tuplet.EndEnt(position);

  Run::TupletState& t = TupletOf(run, event.Staff(), event.Layer());
  t = Run::TupletState{};  // no tuplet filled before goes on past this one
  t.Total = std::int32_t{unit} * tuplet.Tupnum();
  t.Elapsed = entry.Dura();
  t.Entry = tuplet.Entnum();
  t.Grace = (entry.Ef() & ef::Grace) != 0;
  // The ratio as read: the notes that join the tuplet carry it too.
  t.Actual = actual;
  t.Normal = normal;
  t.HeldActual = tuplet.Tupnum();
  t.HeldNormal = tuplet.Refnum();
  t.Number = tupletStart ? TupletNumber(tupletStart) : std::string("1");
  t.Voice = rt::trim(childText(event.Element(), "voice"), rt::kWhiteSpace);
  t.Last = position;

  const Settings56& d = *run.TupletSettings;
  const bool noteheadSide = (placement == "above" && stem == "down") ||
                            (!placement.empty() && placement != "above" && stem == "up");
  const std::int32_t mode = (!stem.empty() && beamed && !noteheadSide) ? Tuplet::kOnBeamedStemSide : 0;
  bool flip = false;
  if (mode != Tuplet::kOnBeamedStemSide && !placement.empty()) flip = placement == "above" ? d.TupOffY() < 0 : d.TupOffY() >= 1;

  tuplet.TupOffY(flip ? rt::checked16(-(d.TupOffY() + (stem.empty() ? 100 : 150))) : d.TupOffY());
  tuplet.TupOffX(d.TupOffX());
  tuplet.BrackOffX(d.BrackOffX());
  tuplet.BrackOffY(d.BrackOffY());
  tuplet.LeftHookExt(d.LeftHookExt());
  tuplet.RightHookExt(d.RightHookExt());
  tuplet.Slope(d.Slope());
  tuplet.LeftHookLen(flip ? rt::checked16(-d.LeftHookLen()) : d.LeftHookLen());
  tuplet.RightHookLen(flip ? rt::checked16(-d.RightHookLen()) : d.RightHookLen());

  const auto placementBits = static_cast<std::uint32_t>(mode);
  std::uint32_t flag = static_cast<std::uint16_t>(d.Flag());
  constexpr std::uint32_t kPlacement = Unsigned(Tuplet::kPlacementField);
  constexpr std::uint32_t kNumber = Unsigned(Tuplet::kNumberField);
  constexpr std::uint32_t kShape = Unsigned(Tuplet::kBracketField);
  constexpr std::uint32_t kByDefault = Unsigned(Tuplet::kBracketByDefault);
  constexpr std::uint32_t kHidden = Unsigned(Tuplet::kStartShowsNothing);
  if ((flag & kPlacement) != placementBits) flag = (flag & ~kPlacement) | placementBits;
  if (tupletStart) {
    if (showNumber == "none")
      flag &= ~kNumber;
    else if (showNumber == "both")
      flag = (flag & ~kNumber) | 2u;
    else if ((flag & kNumber) == 0)
      flag |= 1u;
    if (bracket == "no") {
      flag &= ~(kByDefault | kShape);
    } else if (bracket == "yes") {
      flag &= ~kByDefault;
      if ((flag & kShape) != Unsigned(Tuplet::kOtherBracket)) flag = (flag & ~kShape) | Unsigned(Tuplet::kBracket);
    } else if ((flag & kShape) == 0) {
      flag |= kByDefault | Unsigned(Tuplet::kBracket);
    }
    // A start that shows neither number nor bracket is still written back.
    flag = (flag & (kNumber | kShape)) == 0 ? flag | kHidden : flag & ~kHidden;
  } else {
    flag &= ~(kNumber | kShape | kByDefault | kHidden);
    if (share) flag |= kHidden;
  }
  tuplet.Flag(Bits16(flag));
  tuplet.Save();
  entry.Ef(entry.Ef() | ef::TupletStart);
  entry.Xef(static_cast<std::int16_t>(entry.Xef() | xef::InTuplet));
}

void HoldOwnTime(Run& run, Entry& entry, std::int16_t entryNumber, const XmlEvent& event, const std::string& stem,
                 bool beamed, const XmlPart& part, TimeRatio left) {
  const std::optional<OwnTime> own = OwnTimeOf(entry.Dura(), event.XmlDuration(), part.Divisions());
  if (!own) return;
  const std::string against = DurationAgainstType(event.Element(), event.XmlDuration(), part.Divisions()) +
                              " under its tuplet's ratio " + std::to_string(left.actual) + ":" +
                              std::to_string(left.normal) + ", and no value lasts that time under the ratio";
  if (own->ratio.actual == own->ratio.normal) {
    entry.Dura(own->value);
    LoadPlainTuplet(entry, entryNumber);
    HoldMark(MarkAt(part, {}),
             against + "; it keeps the time of its duration outside the tuplet (" + std::to_string(own->value) +
                 " EDU) and " + DrawnAs(own->value),
             OfAnotherTime(event.Element(), event.XmlDuration(), part.Divisions(),
                           DrawnForm(own->value) + " outside its tuplet " + std::to_string(left.actual) + ":" +
                               std::to_string(left.normal)));
    return;
  }
  // A tuplet of its own that one entry does not fill: the next entry, unless
  // it starts a tuplet, takes a plain one (the state of the tuplet it left
  // stays for the notes of that ratio after it).
  Run::TupletState& t = TupletOf(run, event.Staff(), event.Layer());
  const Run::TupletState kept = t;
  OpenTuplet(run, entry, entryNumber, static_cast<std::int16_t>(own->ratio.actual),
             static_cast<std::int16_t>(own->ratio.normal), own->value, event, dom::Node(), stem, beamed, part, true);
  t = kept;
  t.CutShort = true;
  const std::string tuplet = "tuplet " + std::to_string(own->ratio.actual) + ":" + std::to_string(own->ratio.normal);
  HoldMark(MarkAt(part, {}),
           against + "; it keeps the time of its duration outside the tuplet, as a " + tuplet +
               " of its own, its number and bracket hidden",
           OfAnotherTime(event.Element(), event.XmlDuration(), part.Divisions(),
                         "held outside its tuplet " + std::to_string(left.actual) + ":" + std::to_string(left.normal) +
                             " as a " + tuplet + " of its own"));
}

// The log line for a hidden rest of `duration` divisions held at the
// nearest time the host gives it: `held` says how.
void GapHeldNearest(const XmlPart& part, std::int64_t duration, const std::string& held) {
  HoldMark(MarkAt(part, {}),
           "a gap of duration " + std::to_string(duration) + " at " + std::to_string(part.Divisions()) +
               " divisions a quarter lasts " + held +
               ", and the later notes of its voice move by less than 1/1024 of a quarter");
}

// A hidden rest (a `forward`, or a gap the event assignment closes) whose
// time is no whole EDU and that no tuplet of its layer takes (a voice's gap
// under another voice's triplet before its own first tuplet) is a tuplet
// of its own, as a note lasting a share of its type is: the note value
// nearest above its time, at least a 256th (the shortest the export names),
// under the ratio that makes it last that time, showing nothing, so the
// later entries of its voice keep their times. Answers whether it is one;
// where no ratio of 16 bits gives its time, it keeps the nearest EDU and
// the log says so.
bool LoadGapTuplet(Run& run, Entry& entry, std::int16_t entryNumber, const XmlEvent& event, const XmlPart& part) {
  return Guard("FromXml LoadTuplet error ", answers::Code(0x80040456), [&] {
    const std::int64_t divisions = part.Divisions();
    const std::int64_t duration = event.XmlDuration();
    if (divisions < 1 || duration < 1 || duration * 1024 % divisions == 0) return false;
    constexpr std::int64_t kShortest = 16;
    constexpr std::int64_t kLongest = 16384;
    std::int64_t value = kShortest;
    while (value < kLongest && value * divisions < duration * 1024) value *= 2;
    const std::optional<TimeRatio> ratio =
        ShareOfItsValue(static_cast<std::int32_t>(value), event.XmlDuration(), part.Divisions());
    if (!ratio) {
      GapHeldNearest(part, duration,
                     "no whole 1024th of a quarter, and no tuplet the host holds gives its time; it is held at the "
                     "nearest (" + std::to_string(entry.Dura()) + " EDU)");
      return false;
    }
    entry.Dura(static_cast<std::int16_t>(value));
    OpenTuplet(run, entry, entryNumber, static_cast<std::int16_t>(ratio->actual),
               static_cast<std::int16_t>(ratio->normal), static_cast<std::int16_t>(value), event, dom::Node(),
               std::string(), false, part, true);
    StopTuplet(run, event.Staff(), event.Layer());
    return true;
  });
}

}  // namespace

void LoadTuplet(Run& run, Entry& entry, std::int16_t entryNumber, const dom::Node& timeModification, XmlEvent& event,
                const dom::Node& tupletStart, const std::string& stem, bool beamed, const XmlPart& part) {
  Guard("FromXml LoadTuplet error ", answers::Code(0x80040456), [&] {
    const std::int16_t actual = rt::toInt16(childText(timeModification, "actual-notes"));
    const std::int16_t normal = rt::toInt16(childText(timeModification, "normal-notes"));
    // A ratio with no notes on a side is no tuplet: the host times the entries
    // as if it were absent, and the export could not write it back.
    if (actual <= 0 || normal <= 0) return;
    const dom::Node normalType = childElement(timeModification, "normal-type");
    const std::int16_t unit =
        normalType ? GetSymbolicDuration(normalType.text(),
                                         rt::checked16(countChildren(timeModification, "normal-dot")))
                   : entry.Dura();
    OpenTuplet(run, entry, entryNumber, actual, normal, unit, event, tupletStart, stem, beamed, part, false);
  });
}

void LoadShareTuplet(Run& run, Entry& entry, std::int16_t entryNumber, const XmlEvent& event, const std::string& stem,
                     bool beamed, const XmlPart& part) {
  Guard("FromXml LoadTuplet error ", answers::Code(0x80040456), [&] {
    const std::optional<TimeRatio> ratio = ShareOfItsValue(entry.Dura(), event.XmlDuration(), part.Divisions());
    if (!ratio) return;
    OpenTuplet(run, entry, entryNumber, static_cast<std::int16_t>(ratio->actual),
               static_cast<std::int16_t>(ratio->normal), entry.Dura(), event, dom::Node(), stem, beamed, part, true);
    const std::string tuplet = "tuplet " + std::to_string(ratio->actual) + ":" + std::to_string(ratio->normal);
    HoldMark(MarkAt(part, {}),
             DurationAgainstType(event.Element(), event.XmlDuration(), part.Divisions()) +
                 "; it keeps the time of its duration as a " + tuplet + " of its own, its number and bracket hidden",
             OfAnotherTime(event.Element(), event.XmlDuration(), part.Divisions(),
                           "held as a " + tuplet + " of its own"));
  });
}

void LoadPlainTuplet(Entry& entry, std::int16_t entryNumber) {
  Guard("FromXml LoadTuplet error ", answers::Code(0x80040456), [&] {
    if (entry.Dura() <= 0) return;
    Tuplet tuplet;
    tuplet.Create(entry.Entnum(), -1);
    tuplet.Tupnum(1);
    tuplet.Refnum(1);
    tuplet.Tupsymdur(entry.Dura());
    tuplet.Refdur(entry.Dura());
    tuplet.EndEnt(rt::checked16(entryNumber - 1));
    tuplet.Flag(0);
    tuplet.Save();
    entry.Ef(entry.Ef() | ef::TupletStart);
  });
}

void TimeHiddenRest(Run& run, Entry& entry, std::int16_t entryNumber, const XmlEvent& event, const XmlPart& part) {
  Run::TupletState& t = TupletOf(run, event.Staff(), event.Layer());
  if (t.CutShort) {
    t.CutShort = false;
    if (!LoadGapTuplet(run, entry, entryNumber, event, part)) LoadPlainTuplet(entry, entryNumber);
    return;
  }
  const std::int64_t divisions = part.Divisions();
  const std::int64_t duration = event.XmlDuration();
  if (duration < 1) return;
  if (t.Total >= 1) {
    const std::int64_t value =
        divisions > 0 && !t.Grace ? ValueUnderRatio(duration, divisions, t.HeldActual, t.HeldNormal) : 0;
    if (value < 1 || t.Elapsed + value > t.Total) {
      // A tuplet of grace notes times nothing; one the rest runs past ends
      // before it, and the rest is timed as written.
      const bool cutShort = !t.Grace && t.Elapsed * 2 != t.Total;
      EndTuplet(run, event.Staff(), event.Layer());
      if (!LoadGapTuplet(run, entry, entryNumber, event, part) && cutShort) LoadPlainTuplet(entry, entryNumber);
      return;
    }
    if (duration * 1024 * t.HeldActual % (divisions * t.HeldNormal) != 0)
      GapHeldNearest(part, duration,
                     "no whole value under its tuplet's ratio " + std::to_string(t.HeldActual) + ":" +
                         std::to_string(t.HeldNormal) + "; it is held at the nearest (" + std::to_string(value) +
                         " EDU under the ratio)");
    entry.Dura(static_cast<std::int16_t>(value));
    entry.Xef(static_cast<std::int16_t>(entry.Xef() | xef::InTuplet));
    t.Elapsed = rt::checkedAdd32(t.Elapsed, entry.Dura());
    if (!t.Stopped) t.Last = rt::checked16(entryNumber - 1);  // the bracket ends at the stop
    if (t.Elapsed >= t.Total) FillTuplet(run, event.Staff(), event.Layer(), false);
    return;
  }
  // A gap that lasts no whole EDU after a tuplet filled before the file's
  // stop: a further tuplet of its ratio holds it where that ratio gives it
  // a value (a whole gap needs none, and the tuplet goes on after it).
  if (t.Filled != 0 && divisions > 0 && duration * 1024 % divisions != 0) {
    const std::int64_t played = duration * 1024 * t.HeldActual;
    const std::int64_t per = divisions * t.HeldNormal;
    if (per > 0 && played % per == 0 && played / per <= INT16_MAX) {
      entry.Dura(static_cast<std::int16_t>(played / per));
      FurtherTuplet(run, entry, entryNumber, event, part, false);
      if (t.Elapsed >= t.Total) FillTuplet(run, event.Staff(), event.Layer(), false);
      return;
    }
  }
  LoadGapTuplet(run, entry, entryNumber, event, part);
}

void EndTuplet(Run& run, std::int16_t staff, std::int16_t layer) {
  Run::TupletState& t = TupletOf(run, staff, layer);
  SetTupletEnd(t.Entry, t.Last, t.Elapsed * 2 == t.Total);
  t = Run::TupletState{};
}

void KeepGivenStems(Run& run, Tgf& frame, Gfhold& holder, XmlPart& part, std::int16_t staff) {
  std::vector<Run::GivenStem>& left = StemsLeftToLayerOf(run, staff, frame.Layer());
  if (left.empty()) return;
  const std::string layerStem = LayerStemOf(run, frame.Layer(), run.StaffLayers[static_cast<std::size_t>(staff - 1)],
                                            run.StaffVisibleLayers[static_cast<std::size_t>(staff - 1)]);
  StemPart view = StemPartOf(part, staff);
  GroupStems groups;
  std::string text;
  std::string direction;
  auto next = left.begin();
  for (std::int16_t e = 1; e <= frame.NumEntries() && next != left.end(); ++e) {
    const std::shared_ptr<Entry> entry = frame.Entries(e);
    if (!entry) break;
    // The export writes no entry without time but a grace note (or a rest
    // alone in its layer, which has no stem).
    if (entry->Actdur() <= 0 && !(entry->Ef() & ef::Grace)) continue;
    if (view.ClefChange) view.Clef = ClefInForce(holder, entry->Elldur(), view.Clef);
    const GroupStems before = groups;
    run.Stems.EntryStem(frame, e, holder, view, layerStem, {}, groups, text, direction);
    if (e != next->Entry) continue;
    if (direction != next->Stem || (!text.empty() && text != next->Stem)) {
      entry->Ef(entry->Ef() | ef::StemFixed);
      groups = before;
      run.Stems.EntryStem(frame, e, holder, view, layerStem, {}, groups, text, direction);
    }
    ++next;
  }
  left.clear();
}

void LoadSecondaryBeamBreakMods(Entry& entry, std::int16_t level) {
  Guard("FromXml LoadSecondaryBeamBreakMods error ", answers::Code(0x8004064B), [&] {
    SecondaryBeamBreakMods mods;
    mods.Create(entry.Entnum(), -1);
    for (std::int16_t i = 1; i <= 9; ++i) mods.Breaks(i, i >= level ? 1 : 0);
    mods.Save();
    entry.Ef(entry.Ef() | ef::BeamBreaks);
  });
}

void LoadCrossStaff(Entry& entry, std::int16_t instrument) {
  Guard("FromXml LoadCrossStaff error ", answers::Code(0x80040475), [&] {
    auto note = entry.Notes(entry.NumNotes());
    if (!note) return;
    CrossStaff cross;
    cross.Create(entry.Entnum(), -1);
    cross.NoteID(entry.NumNotes());
    cross.Instrument(instrument);
    cross.Save();
    entry.Ef(entry.Ef() | ef::CrossStaff);
    note->Flag(note->Flag() | nf::Crossed);
    entry.Save();
  });
}

}  // namespace trelmont::importing
