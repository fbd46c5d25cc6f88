// The measure structure pass: one host measure per `measure` element of the
// structure part, and one per measure a longer part has past its last, with
// everything the host keeps per measure rather than per staff. The steps
// with rules of their own live beside it (system_locks.cpp, repeats.cpp,
// measure_regions.cpp, key_time.cpp, text_repeats.cpp).
#include "import/measure_pass.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "import/loading_support.hpp"
#include "import/measure_pass_state.hpp"
#include "import/run.hpp"
#include "model/document_defaults.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/measure_options.hpp"
#include "records/options.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

std::int16_t WithBit(std::int16_t word, std::uint16_t bit, bool on) {
  const auto w = static_cast<std::uint16_t>(word);
  return static_cast<std::int16_t>(on ? (w | bit) : (w & static_cast<std::uint16_t>(~bit)));
}

// A measure's time: what counts and what is shown, and its two flags.
void WriteTime(MeasureSpec& spec, std::int16_t beats, std::int16_t divBeat, bool useDisplay, bool abbreviate) {
  spec.Beats(beats);
  spec.DispBeats(beats);
  spec.DivBeat(divBeat);
  spec.DispDivbeat(divBeat);
  spec.Newflag(WithBit(spec.Newflag(), MeasureSpec::kShowsDisplayTime, useDisplay));
  spec.Newflag(WithBit(spec.Newflag(), MeasureSpec::kAbbreviatedTime, abbreviate));
}

// Marks measure `m` in a table of the run's measures; a measure past the
// table is an error of the pass.
void SetFlag(std::vector<bool>& flags, std::int16_t m) {
  if (m < 1 || static_cast<std::size_t>(m) > flags.size())
    rt::raiseRuntime(rt::err::Subscript, "measure " + std::to_string(m) + " past the score's measure count");
  flags[static_cast<std::size_t>(m - 1)] = true;
}

// What the pass carries from one pre-existing host measure to the next one
// that the score gives no key or time.
struct Running {
  std::int16_t Key = 0;
  std::int16_t Beats = 4;
  std::int16_t DivBeat = 1024;
  bool Abbreviate = false;
  bool UseDisplay = false;
};

// The key and time in force from measure to measure, and what a measure's
// own key and time write on its record.
class Signatures {
 public:
  explicit Signatures(Run& run) : run_(run), from2003_(run.FinaleVersion >= 2003) {}

  // Writes the key and time that `measure` (of a part of `staves` staves
  // whose transposition takes `keyOffset` from its fifths; null for none)
  // gives the pass's record, and where it gives none and `inForce`, those
  // in force. Log lines name `place`.
  void Write(MeasurePass& pass, const dom::Node& measure, std::int16_t keyOffset, std::int16_t staves, bool inForce,
             const MarkPlace& place) {
    MeasureSpec& spec = pass.Spec;
    const std::int16_t m = pass.MeasureNumber;
    // The measure's key is the one at its start for the first staff or for
    // every staff, else a change during the measure before, as the part
    // loading holds it; another staff's own key is not the measure's.
    const MeasureKeys keys = measure ? KeysOfMeasure(measure, keyInForce_, staves, keyInForce_, m == 1) : MeasureKeys{};
    const dom::Node key = keys.Start ? keys.Start : carriedKey_;
    const std::int16_t offset = keys.Start ? keyOffset : carriedOffset_;
    keyInForce_ = keys.Change ? keys.Change : key ? key : keyInForce_;
    carriedKey_ = keys.Change;
    carriedOffset_ = keyOffset;
    if (key) {
      spec.Key(KeyValue(run_, key, offset));
      SetFlag(run_.KeyChanged, m);
      pass.Modified = true;
      if (from2003_) {
        if (m > 1) LaterKeySeen = true;
        // A key of steps and alterations has no fifths: it does not count
        // as cancelling.
        if (model::hasChild(key, "cancel")) {
          const dom::Node fifths = model::childElement(key, "fifths");
          if (fifths && fifths.text() != "0") KeyCancelSeen = true;
        }
      }
    } else if (inForce) {
      spec.Key(running_.Key);
      pass.Modified = true;
    }

    // A time without meter keeps the time in force until the part loading
    // gives the measure its own length.
    const dom::Node time = model::findPath(measure, {"attributes", "time"});
    if (time && !WithoutMeter(time)) {
      if (TimeValue(run_, time, latest_)) {
        NameCompositeTime(run_, time, latest_, place, m);
        WriteTime(spec, latest_.FinaleBeats, latest_.FinaleDivbeat, latest_.UseDisplayTimeSig, latest_.AbbreviateTime);
        SetFlag(run_.TimeChanged, m);
        pass.Modified = true;
      }
    } else if (inForce) {
      WriteTime(spec, running_.Beats, running_.DivBeat, running_.UseDisplay, running_.Abbreviate);
      pass.Modified = true;
    }
  }

  // The measure's record as written is what is in force in the next.
  void Keep(const MeasureSpec& spec) {
    running_ = {spec.Key(), spec.Beats(), spec.DivBeat(), latest_.AbbreviateTime, latest_.UseDisplayTimeSig};
  }

  bool KeyCancelSeen = false;
  bool LaterKeySeen = false;

 private:
  Run& run_;
  bool from2003_;
  Running running_;
  // The key in force, and a change during the last measure, shown from
  // this one (with the key offset of its part).
  dom::Node keyInForce_;
  dom::Node carriedKey_;
  std::int16_t carriedOffset_ = 0;
  TimeValues latest_;
};

// The multimeasure rest that starts in the current measure; a count that is
// no number, or that reaches past the host's last measure, is skipped, and
// so is every one of a score of several parts.
void MultimeasureRestHere(MeasurePass& pass, const Settings25& defaults) {
  const dom::Node rest = model::findPath(pass.Measure, {"attributes", "measure-style", "multiple-rest"});
  if (!rest) return;
  const MarkPlace place = PlaceInPass(pass, "multiple-rest");
  if (pass.run.Parts != 1) {
    SkipMark(place, "a score of several parts shows every measure; the rests keep their time",
             Many([](long n) {
               return "a score of several parts shows every measure: the part's " + std::to_string(n) +
                      " multimeasure rests are left out, their measures keeping their rests";
             }));
    return;
  }
  const std::optional<std::int16_t> count = MarkNumber(rest.text(), place, "count");
  if (!count) return;
  const std::int16_t n = *count;
  if (std::int32_t{n} + pass.MeasureNumber > kLastHostMeasure) {
    SkipMark(place, "it reaches past measure 32,767, the host's last; the measures keep their rests");
    return;
  }
  const bool symbols = rest.getAttribute("use-symbols") == "yes";
  MultimeasureRest record;
  record.Create(pass.MeasureNumber, -1);
  record.MeasureWidth(defaults.MeasureWidth());
  record.VertNumberAdjust(defaults.VertNumberAdjust());
  record.Shape(defaults.Shape());
  record.StartNumbering(defaults.StartNumbering());
  record.SpaceBetween(defaults.SpaceBetween());
  record.HorizNumberAdjust(defaults.HorizNumberAdjust());
  record.AdjustStartPoint(defaults.AdjustStartPoint());
  record.AdjustEndPoint(defaults.AdjustEndPoint());
  record.StopBefore(static_cast<std::int16_t>(n + pass.MeasureNumber));
  if (symbols) {
    record.Flag(1);
    record.SymbolMeasures(static_cast<std::int16_t>(n + 1));
  } else {
    record.Flag(0);
    record.SymbolMeasures(n);
    if (n < record.StartNumbering()) record.StartNumbering(n);
  }
  record.Save();
}

// Shows or hides the measure's time signature; answers whether that
// changed the record.
bool HideTime(MeasureSpec& spec, bool hidden) {
  if (((spec.Auxflag() & MeasureSpec::kTimeHidden) != 0) == hidden) return false;
  spec.Auxflag(WithBit(spec.Auxflag(), MeasureSpec::kTimeHidden, hidden));
  return true;
}

// The later measure of the part in which it prints the meter that `measure`
// hides, before any other change of its meter (a time without meter is
// one); null where it prints none. A walk from one change of meter to the
// next, so a part's walks together take each measure once.
dom::Node PrintedAgain(const dom::Node& measure, const std::string& meter) {
  for (dom::Node m = model::nextElement(measure, "measure"); m; m = model::nextElement(m, "measure")) {
    const dom::Node time = model::findPath(m, {"attributes", "time"});
    if (WithoutMeter(time)) return {};
    const std::string text = MeterText(time);
    if (text.empty()) continue;
    if (text != meter) return {};
    if (!model::attributeIs(time, "print-object", "no")) return m;
  }
  return {};
}

// The host shows or hides a measure's time signature on all its staves at
// once. A measure hides it where a part hides its change of meter there
// (`print-object="no"`: early music hides its changes of meter) and no part
// shows one; where another part shows its change, the hidden one shows
// too, which the log names once for each part. A time that restates the
// part's meter changes nothing shown and counts for neither; but where the
// part prints the meter it hid before it changes it again, the hidden
// change shows (the host has no time shown where the meter stays), which
// the log names there. A time of senza-misura shows no meter: a hidden
// change, and a part without meter hides each measure after it until its
// next meter.
class HiddenTimes {
 public:
  explicit HiddenTimes(std::size_t parts) : meters_(parts) {}

  // Whether the current measure of the pass hides its time.
  bool Next(const MeasurePass& pass) {
    const auto index = static_cast<std::size_t>(pass.MeasureNumber - 1);
    std::vector<std::pair<std::int16_t, dom::Node>> hiding;  // part number and measure
    bool shown = false;
    unmetered_ = false;
    for (std::size_t p = 0; p < pass.JumpParts.size(); ++p) {
      const dom::Node measure = pass.MeasureOf(pass.JumpParts[p], index);
      const dom::Node time = model::findPath(measure, {"attributes", "time"});
      const std::string meter = WithoutMeter(time) ? std::string(kNoMeter) : MeterText(time);
      if (meter.empty() || meter == meters_[p]) {
        if (meters_[p] == kNoMeter) {
          hiding.emplace_back(pass.JumpParts[p].Number, measure);
          unmetered_ = true;
        }
        continue;
      }
      meters_[p] = meter;
      unmetered_ = unmetered_ || meter == kNoMeter;
      const bool hidden = model::attributeIs(time, "print-object", "no") || model::hasChild(time, "senza-misura");
      if (!hidden) {
        shown = true;
      } else if (const dom::Node printed = meter == kNoMeter ? dom::Node() : PrintedAgain(measure, meter)) {
        // The host shows a time only where the meter changes: the time the
        // part prints later shows from its hidden change.
        shown = true;
        const std::string number = std::to_string(pass.JumpParts[p].Number);
        const std::string text = rt::trim(meter, rt::kSpaces);
        HoldMark({number, measure.getAttribute("number").value_or(std::to_string(index + 1)), {}},
                 "the change of time to " + text + ", which the part hides here and prints at measure " +
                     printed.getAttribute("number").value_or("") +
                     ", shows here: the host shows a time signature only where the meter changes");
      } else {
        hiding.emplace_back(pass.JumpParts[p].Number, measure);
      }
    }
    if (!shown) return !hiding.empty();
    for (const auto& [part, measure] : hiding) {
      const std::string number = std::to_string(part);
      loading::HoldOnce(pass.run, "hidden time of part " + number,
                        {number, measure.getAttribute("number").value_or(std::to_string(index + 1)), {}},
                        "the time signature the part hides shows: another part shows its change of time in the "
                        "measure, and the host shows or hides a measure's time signature on all its staves (named "
                        "once for the part)");
    }
    return false;
  }

  // Whether a part has no meter in the measure of the last `Next`.
  bool Unmetered() const { return unmetered_; }

 private:
  static constexpr std::string_view kNoMeter = "senza-misura";  // no meter's text
  std::vector<std::string> meters_;  // each part's last, by its place in `JumpParts`
  bool unmetered_ = false;
};

// The measures past the structure part's last, named in the log once for
// each part that reaches them first, as a range: the parts that end before
// them have nothing there.
class ExtraMeasures {
 public:
  void Add(const std::string& part, const std::string& number) {
    if (part != part_) {
      Name();
      part_ = part;
      first_ = number;
    }
    last_ = number;
  }
  void Name() {
    if (!part_.empty()) {
      const bool one = first_ == last_;
      HoldMark({part_, {}, {}}, (one ? "measure " + first_ + " goes" : "measures " + first_ + " to " + last_ + " go") +
                                    " on past the end of the shorter parts, which have nothing there: " +
                                    (one ? "it keeps" : "they keep") +
                                    " the key and time in force, and the part's own changes");
    }
    part_.clear();
  }

 private:
  std::string part_, first_, last_;
};

// A right barline of a style the host has no barline for (dashed, tick,
// short, heavy-light, heavy-heavy) is drawn as the ordinary one: named once
// a part and style, at its first measure, with how many of the measures
// that part gives end so, after the pass has seen them all. Only the style
// the measure holds counts: a repeat back's own barline, a second style and
// another part's style have lines of their own, and a heavy-light one
// before a forward repeat shows as the repeat's.
class UnheldBarStyles {
 public:
  void Add(const MeasurePass& pass) {
    const auto index = static_cast<std::size_t>(pass.MeasureNumber - 1);
    const std::size_t giving = pass.Plan.measures[index].giving;
    const MeasureMarks& marks = pass.Marks[giving].measures[index];
    if (marks.right.styles.empty()) return;
    if (pass.BackwardRepeatHere) {
      // The repeat back draws its own light-heavy barline, whatever style
      // the score gives it; the first other than that is named.
      for (const std::string& style : marks.right.styles)
        if (style != "regular" && style != "light-heavy" && !style.empty()) {
          Count(pass, index, style, true);
          return;
        }
      return;
    }
    // `LastBarStyle` is this measure's own style where no repeat back
    // draws its barline.
    const std::string& style = pass.LastBarStyle;
    // The ordinary barline, an empty style, and the styles the host holds.
    static constexpr std::string_view kHeld[] = {"regular", "", "none", "light-light", "dotted", "heavy", "light-heavy"};
    if (std::find(std::begin(kHeld), std::end(kHeld), style) != std::end(kHeld)) return;
    // Before a forward repeat the host draws the repeat's own heavy-light
    // barline there.
    if (style == "heavy-light" && index + 1 < pass.Plan.measures.size() && pass.Plan.measures[index + 1].forward.from)
      return;
    Count(pass, index, style, false);
  }

  void Name() const {
    for (const Named& n : named_) {
      const std::string& style = n.style;
      for (const MarkPlace& place : n.places) {
        if (n.atRepeat) {
          // As a left barline's style at a forward repeat is: held in the
          // repeat's own barline.
          HoldMark(place, "the right barline's style " + style + " shows as the repeat back's own light-heavy barline",
                   Many([style](long count) {
                     return "the right barline's style " + style +
                            " shows as the repeat back's own light-heavy barline, at the part's " +
                            std::to_string(count) + " repeat backs of that style";
                   }));
          continue;
        }
        SkipMark(place,
                 "the host has no barline of style " + style +
                     "; the part's one right barline of that style comes back as an ordinary one",
                 Many([style](long count) {
                   return "the host has no barline of style " + style + "; the part's " + std::to_string(count) +
                          " right barlines of that style come back as ordinary ones";
                 }));
      }
    }
  }

 private:
  struct Named {
    std::string style;
    bool atRepeat;
    std::vector<MarkPlace> places;  // every measure, in the order of the pass
  };

  void Count(const MeasurePass& pass, std::size_t index, const std::string& style, bool atRepeat) {
    const std::size_t giving = pass.Plan.measures[index].giving;
    const std::string part = std::to_string(pass.Marks[giving].part);
    const auto [at, added] = index_.try_emplace({part, style, atRepeat}, named_.size());
    // Named after the pass, each at its measure's place in the music.
    if (added) named_.push_back({style, atRepeat, {}});
    named_[at->second].places.push_back(
        {part, pass.Marks[giving].measures[index].number, "bar-style", pass.MeasureNumber});
  }

  std::vector<Named> named_;  // in the order each first comes
  std::map<std::tuple<std::string, std::string, bool>, std::size_t> index_;  // part, style, at a repeat back
};

// The record of one host measure from the measure that gives it (the
// structure part's, or past its last a longer part's): one step per
// concern, the same for every measure.
class MeasureRecords {
 public:
  MeasureRecords(Run& run, std::size_t parts) : signatures_(run), hiddenTimes_(parts) {
    restDefaults_.Load(-2, 0);
  }

  // Writes the record of the pass's current measure from `pass.Measure` (of
  // part `pass.Part`, `from`), made first where the document has none
  // (`preexisting`): the key and time (those in force where it gives none
  // and `inForce`), the hidden time, breaks, barlines, repeats, endings,
  // jumps, the numbering and the multimeasure rest.
  void Write(MeasurePass& pass, const MeasurePass::JumpPart& from, bool preexisting, bool inForce) {
    const std::int16_t m = pass.MeasureNumber;
    const dom::Node& measure = pass.Measure;
    pass.Spec = MeasureSpec();
    if (!preexisting) pass.Spec.Create(-1, 0);
    pass.Spec.Load(m, 0);
    pass.Modified = false;
    pass.BackwardRepeatHere = false;
    MeasureSpec& spec = pass.Spec;

    signatures_.Write(pass, measure, from.KeyOffset, from.Staves, inForce, PlaceInPass(pass));
    const bool timeHidden = hiddenTimes_.Next(pass);
    if (HideTime(spec, timeHidden)) pass.Modified = true;
    if (timeHidden && hiddenTimes_.Unmetered()) SetFlag(pass.run.Unmetered, m);

    const auto printed = [&](std::string_view attribute) {
      return model::findPath(measure, {"print"},
                             [&](const dom::Node& p) { return model::attributeIs(p, attribute, "yes"); });
    };
    const dom::Node newPage = printed("new-page");
    if (newPage) {
      if (pass.run.FinaleVersion < 2001) {
        spec.Meflag(WithBit(spec.Meflag(), MeasureSpec::kNewSystem, true));
      } else {
        spec.Newflag(WithBit(spec.Newflag(), MeasureSpec::kNewPage, true));
      }
      pass.Modified = true;
    }
    if (newPage || printed("new-system")) SystemBreak(pass);

    BarlinesAndJumps(pass);
    barStyles_.Add(pass);

    if (pass.Modified) spec.Save();
    if (spec.Newflag() & MeasureSpec::kShowsDisplayTime) SetFlag(pass.run.ShowsDisplayTime, m);
    NumberMeasure(pass);
    MultimeasureRestHere(pass, restDefaults_);
    signatures_.Keep(spec);
  }

  const Signatures& signatures() const { return signatures_; }
  // Names what the measures' right barlines showed that the host does not.
  void NameUnheldBarStyles() const { barStyles_.Name(); }

 private:
  Signatures signatures_;
  HiddenTimes hiddenTimes_;
  UnheldBarStyles barStyles_;
  Settings25 restDefaults_;
};

// The document options that follow from the score: no automatic final
// barline unless the score ends with one, and outgoing keys cancelled as the
// score's key changes show them.
void AdjustOptions(const MeasurePass& pass, bool keyCancelSeen, bool laterKeySeen) {
  if (pass.LastBarStyle != "light-heavy") {
    Settings09 barline;
    barline.Load(-2, 0);
    if (barline.FinalBarline() == 1) {
      barline.FinalBarline(0);
      barline.Save();
    }
  }
  if (!keyCancelSeen && !laterKeySeen) return;
  Settings12 keys;
  keys.Load(-2, 0);
  if (keys.KeysigCancelOutgoing() == 1) {
    if (laterKeySeen && !keyCancelSeen) {
      keys.KeysigCancelOutgoing(0);
      keys.Save();
    }
  } else if (keyCancelSeen) {
    keys.KeysigCancelOutgoing(1);
    keys.Save();
  }
}

}  // namespace

MarkPlace PlaceInPass(const MeasurePass& pass, std::string element) {
  return PlaceInPass(pass, pass.Part, pass.Measure, std::move(element));
}

MarkPlace PlaceInPass(const MeasurePass& pass, std::int16_t part, const dom::Node& measure, std::string element) {
  return {std::to_string(part), measure.getAttribute("number").value_or(std::to_string(pass.MeasureNumber)),
          std::move(element)};
}

void InitializeMeasures(Run& run, const dom::NodeList& measures, std::int16_t hostMeasureCount,
                        const XmlPart& structurePart) {
  Guard("FromXml InitializeMeasures error ", Code(0x800402E7), [&] {
    MeasurePass pass(run, measures, structurePart.Number());
    // A part's marks the pass names fold with the part's own lines.
    PartLines lines{PartLines::EveryPart{}};
    // Sized like the run's other measure tables, by the part with the most
    // measures, so that the structure part's measures all fit.
    run.KeyChanged.assign(static_cast<std::size_t>(std::max<std::int16_t>({run.Measures, run.MaxMeasures, 0})), false);
    run.TimeChanged.assign(run.KeyChanged.size(), false);
    run.ShowsDisplayTime.assign(run.KeyChanged.size(), false);
    run.Unmetered.assign(run.KeyChanged.size(), false);

    pass.FromFinale = run.Software.find("Finale") != std::string::npos;
    pass.LockAllSystems = !pass.FromFinale && (run.Software.find("SharpEye") != std::string::npos ||
                                               rt::upper(rt::trim(run.Software, rt::kSpaces)) == "ABC2XML");
    TimeSignatureAbbreviations(run.AbbreviateCommon, run.AbbreviateCut);
    QueryLocks(pass);
    QueryRegions(pass);
    DefaultEndingTextOffsets(pass.EndingTextpos, pass.EndingTextline);

    // Jumps may stand in any part: every part's measures, in part order.
    const dom::Node structureElement = measures.length() > 0 ? measures.item(0).parentNode() : dom::Node();
    bool structureListed = false;
    for (const auto& part : run.XmlParts) {
      if (!part || !part->Part()) continue;
      MeasurePass::JumpPart& jumps = pass.JumpParts.emplace_back();
      jumps.Number = part->Number();
      jumps.KeyOffset = part->TransposeKeyOptKeySig();
      jumps.Staves = part->Staves();
      if (part->Part() == structureElement) {
        structureListed = true;
        continue;
      }
      std::vector<dom::Node>& own = jumps.Measures.emplace();
      for (dom::Node m = part->Part().firstChild(); m; m = m.nextSibling())
        if (m.isElement("measure")) own.push_back(m);
    }
    if (!structureListed) {
      MeasurePass::JumpPart structure;
      structure.Number = structurePart.Number();
      structure.KeyOffset = structurePart.TransposeKeyOptKeySig();
      pass.JumpParts.insert(pass.JumpParts.begin(), std::move(structure));
    }
    PlanRepeats(pass);
    MeasureRecords records(run, pass.JumpParts.size());
    const MeasurePass::JumpPart& structure =
        *std::find_if(pass.JumpParts.begin(), pass.JumpParts.end(), [](const auto& p) { return !p.Measures; });

    // The host measure after the last one written: past the host's last
    // measure once the score fills the document.
    std::int32_t end = 1;
    measures.reset();
    while (const dom::Node measure = measures.nextNode()) {
      pass.MeasureNumber = rt::checked16(end);
      const std::int16_t m = pass.MeasureNumber;
      lines.At(m);
      const bool preexisting = m <= hostMeasureCount;
      pass.Measure = measure;
      records.Write(pass, structure, preexisting, preexisting);
      lines.Shows(pass.Shown);
      if (!run.ProgressJob.Progress(1, 0, m, -1))
        throw rt::Error(kUserCancel, std::string(kSource), "User cancelled operation");
      end = std::int32_t{m} + 1;
    }

    // A later part may have more measures than the structure part: the
    // document keeps (or gets) as many measures as the longest part, so
    // that part loads whole. Such a measure's record is read from the first
    // part that reaches it, as the structure part's are (its key and time
    // where that part writes them, else those in force: the part's notes
    // are spelled in its key, and the export writes no change there).
    pass.PastStructurePart = true;
    ExtraMeasures extra;
    for (; end <= run.MaxMeasures; ++end) {
      pass.MeasureNumber = rt::checked16(end);
      lines.At(end);
      const auto index = static_cast<std::size_t>(end - 1);
      const MeasurePass::JumpPart* first = pass.FirstReaching(index);
      if (!first) rt::raiseRuntime(rt::err::InvalidCall, "no part reaches measure " + std::to_string(end));
      pass.Part = first->Number;
      pass.Measure = (*first->Measures)[index];
      records.Write(pass, *first, end <= hostMeasureCount, true);
      lines.Shows(pass.Shown);
      extra.Add(std::to_string(first->Number), pass.Measure.getAttribute("number").value_or(std::to_string(end)));
    }
    extra.Name();
    records.NameUnheldBarStyles();

    LockLastSystem(pass, end);
    WriteTextRepeats(pass);
    CloseRegions(pass, end);
    if (run.FinaleVersion >= 2003)
      AdjustOptions(pass, records.signatures().KeyCancelSeen, records.signatures().LaterKeySeen);
    for (std::int32_t m = end; m <= hostMeasureCount; ++m) {
      MeasureSpec surplus;
      surplus.Load(static_cast<std::int16_t>(m), 0);
      surplus.Delete();
    }
  });
}

}  // namespace trelmont::importing
