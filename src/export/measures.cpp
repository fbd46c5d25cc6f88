// The measure skeleton: every measure of every part before any note is
// written, with its number and breaks, the first measure's attributes, the
// later key, time and transposition changes, multiple rests and barlines.
// The writers of the parts find each measure by its place and fill it.
#include <string>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "common/skipped_marks.hpp"
#include "export/barlines.hpp"
#include "export/elements.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "model/meas_numbering.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/measure.hpp"
#include "records/measure_options.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

constexpr std::int32_t kUserCancel = Code(0x80040343);

// What a part remembers of the signatures it last handled.
struct PartState {
  std::int16_t lastKey = 0;
  // The time the part's previous measure was read with: a part that follows
  // the measures compares with its own, never with another part's (a later
  // part with a time of its own would hide this part's changes).
  TimeSignature previousTime;
  TimeSignature lastTime;
  std::string lastBeatsText, lastBeatTypeText;
  std::int16_t lastInterval = 0, lastKeySig = 0;
  std::int16_t lastSimplified = 0;
};

bool sameTime(const TimeSignature& a, const TimeSignature& b) { return a.beats == b.beats && a.divbeat == b.divbeat; }

void progressStep(Run& run) {
  if (!run.MassEdit.Progress(1, 0, 0, -1)) throw rt::Error(kUserCancel, std::string(kSource), "User cancelled");
}

// The key word a part shows in the measure: its first staff's own key where
// the part follows it, else the measure's.
std::int16_t keyWord(XmlPart& part, MeasureSpec& spec, std::int16_t measure) {
  if (!part.FloatKeys()) return spec.Key();
  MeasureFloat own;
  if (model::Answered({answers::MeasureFloatAbsent}, [&] { own.Load(part.StartStaff(), measure); }) &&
      (own.Flag() & MeasureFloat::kOwnKey))
    return own.Key();
  return spec.Key();
}

// One measure of one part as it is being built.
struct MeasureBuild {
  Run& run;
  dom::Node attributes;
  dom::Node sound;
  dom::Node& Attributes() {
    if (!attributes) attributes = NewElement(run.Score(), "attributes");
    return attributes;
  }
};

class Skeleton {
 public:
  explicit Skeleton(Run& run) : run_(run), states_(static_cast<std::size_t>(run.PartCount)) {}

  void Build() {
    numbering_.Initialize();
    MultimeasureRest rest;
    if (model::Answered({answers::MultimeasureRestNoNext}, [&] { rest.GetNext(0, 0); })) {
      nextRest_ = rest.Cmper();
      restStopBefore_ = rest.StopBefore();
      restSymbols_ = rest.SymbolMeasures();
      restFlag_ = rest.Flag();
    }
    for (std::int32_t m = 1;; ++m) {
      MeasureSpec spec;
      if (m > run_.MeasureCount) {
        // A record past the counted measures has no row in the measure tables.
        if (m <= 32767 && model::Answered({answers::MeasureSpecAbsent},
                                          [&] { spec.Load(static_cast<std::int16_t>(m), 0); }))
          rt::raiseRuntime(rt::err::Subscript, "measure " + std::to_string(m) + " beyond the measure count");
        break;
      }
      const auto measure = static_cast<std::int16_t>(m);
      if (!model::Answered({answers::MeasureSpecAbsent}, [&] { spec.Load(measure, 0); })) break;
      if (measure >= 2) progressStep(run_);
      Measure(spec, measure);
    }
    for (auto& part : run_.Parts) {
      part->Measure(1);
      for (std::int16_t s = 1; s <= part->Staves(); ++s) ReloadStaffStyle(*part, s, 1, 0);
    }
    FinalBarline(run_);
    progressStep(run_);
  }

 private:
  void Measure(MeasureSpec& spec, std::int16_t m) {
    barlines_.ReadMeasure(spec);
    const bool newPage = run_.FinaleVersion >= 2001 && (spec.Newflag() & MeasureSpec::kNewPage) != 0;
    if (!run_.Frozen(m) && (spec.Meflag() & MeasureSpec::kNewSystem)) run_.FrozenMeasures[static_cast<std::size_t>(m - 1)] = true;
    std::string number;
    bool implicit = false;
    numbering_.NextMeasure(number, implicit);

    for (std::int16_t p = 1; p <= run_.PartCount; ++p) {
      XmlPart& part = run_.Part(p);
      PartState& state = states_[static_cast<std::size_t>(p - 1)];
      part.Measure(m);
      dom::Node measure = NewElement(run_.Score(), "measure");
      measure.setAttribute("number", number);
      if (implicit) measure.setAttribute("implicit", "yes");
      if (newPage)
        AppendElement(measure, "print").setAttribute("new-page", "yes");
      else if (run_.Frozen(m))
        AppendElement(measure, "print").setAttribute("new-system", "yes");

      MeasureBuild build{run_, {}, {}};
      if (m == 1)
        FirstAttributes(build, part, state, spec);
      else
        Changes(build, part, state, spec, m);
      if (m == nextRest_) MultipleRest(build);

      dom::Node left, right;
      barlines_.Build(run_, left, right);
      if (left) {
        left.setAttribute("location", "left");
        measure.appendChild(left);
      }
      if (build.attributes) measure.appendChild(build.attributes);
      if (build.sound) measure.appendChild(build.sound);
      if (right) {
        right.setAttribute("location", "right");
        measure.appendChild(right);
      }
      part.Part().appendChild(measure);
    }
    if (m == nextRest_) NextRest();
    previousKey_ = spec.Key();
  }

  // A time signature whose beat lies outside the beat table cannot be
  // written: it is skipped (null), and the measures keep their notes.
  dom::Node TimeOrSkip(const XmlPart& part, const TimeSignature& time, std::int16_t m) {
    try {
      return CreateTime(run_, time);
    } catch (const rt::Error& e) {
      if (!IsCode(e, kUnknownBeatDivision) && !IsCode(e, kUnknownCompositeBeat)) throw;
      SkipMark({std::to_string(part.Number()), std::to_string(m), "time"},
               IsCode(e, kUnknownBeatDivision) ? e.description() : "a composite beat is outside the beat table");
      return dom::Node();
    }
  }

  // Whether a part writes the time signature `element`: not where there is
  // none to write, nor for a part that shows no times. A time the measure
  // hides is written not printed, so that its meter stays.
  static bool WritesTime(const XmlPart& part, const MeasureSpec& spec, dom::Node& element) {
    if (!element || part.NoTime()) return false;
    if (spec.Auxflag() & MeasureSpec::kTimeHidden) element.setAttribute("print-object", "no");
    return true;
  }

  void FirstAttributes(MeasureBuild& build, XmlPart& part, PartState& state, MeasureSpec& spec) {
    dom::Node attributes = build.Attributes();
    AppendElement(attributes, "divisions", "1024");

    const std::int16_t key = keyWord(part, spec, 1);
    if (part.FloatKeys()) state.lastKey = key;
    if (dom::Node element = CreateKey(run_, key, part, std::nullopt)) {
      part.FinaleKey(key);
      attributes.appendChild(element);
    }

    const TimeSignature time = ParseTimeSignature(run_, spec, part.FloatTime() ? part.StartStaff() : std::int16_t{0});
    state.previousTime = time;
    dom::Node element = TimeOrSkip(part, time, 1);
    if (WritesTime(part, spec, element)) attributes.appendChild(element);
    if (part.FloatTime()) Remember(state, time, element);

    const std::int16_t staves = part.Staves();
    if (staves > 1) AppendElement(attributes, "staves", std::to_string(staves));
    if (part.Instruments() > 1) AppendElement(attributes, "instruments", std::to_string(part.Instruments()));
    for (std::int16_t s = 1; s <= staves; ++s) {
      dom::Node clef = CreateClef(run_, part.Clefs(s));
      if (staves != 1) clef.setAttribute("number", std::to_string(s));
      attributes.appendChild(clef);
    }
    state.lastInterval = part.TransposeInterval();
    state.lastKeySig = part.TransposeKeySig();
    if (dom::Node transpose = CreateTranspose(run_, part, true)) attributes.appendChild(transpose);
    state.lastSimplified = part.TransposeKeyOptInterval();
    if (run_.DefaultTempo > 0) {
      build.sound = NewElement(run_.Score(), "sound");
      build.sound.setAttribute("xtempo", std::to_string(run_.DefaultTempo));
    }
  }

  static void Remember(PartState& state, const TimeSignature& time, const dom::Node& element) {
    state.lastTime = time;
    state.lastBeatsText = element ? model::childText(element, "beats") : std::string();
    state.lastBeatTypeText = element ? model::childText(element, "beat-type") : std::string();
  }

  void Changes(MeasureBuild& build, XmlPart& part, PartState& state, MeasureSpec& spec, std::int16_t m) {
    for (std::int16_t s = 1; s <= part.Staves(); ++s)
      if (part.StyleChangeMeasure(s) == m) ReloadStaffStyle(part, s, m, 0);

    bool transposed = false;
    // The key before a change of transposition was written with the old one.
    const std::int16_t keySigBefore = state.lastKeySig;
    if (part.TransposeInterval() != state.lastInterval || part.TransposeKeySig() != state.lastKeySig) {
      state.lastInterval = part.TransposeInterval();
      state.lastKeySig = part.TransposeKeySig();
      state.lastSimplified = part.TransposeKeyOptInterval();
      transposed = true;
    }

    const std::int16_t key = keyWord(part, spec, m);
    const std::int16_t before = part.FloatKeys() ? state.lastKey : previousKey_;
    if (key != before || transposed) {
      if (dom::Node element = CreateKey(run_, key, part, before, keySigBefore)) {
        part.FinaleKey(key);
        build.Attributes().appendChild(element);
      }
    }
    if (part.FloatKeys()) state.lastKey = key;

    if (!part.FloatTime()) {
      const TimeSignature time = ParseTimeSignature(run_, spec, 0);
      const TimeSignature previous = std::exchange(state.previousTime, time);
      if (!sameTime(time, previous)) {
        dom::Node element = TimeOrSkip(part, time, m);
        if (WritesTime(part, spec, element)) build.Attributes().appendChild(element);
      }
    } else {
      const TimeSignature time = ParseTimeSignature(run_, spec, part.StartStaff());
      state.previousTime = time;
      if (!sameTime(time, state.lastTime)) {
        dom::Node element = TimeOrSkip(part, time, m);
        if (WritesTime(part, spec, element)) {
          const bool composite = time.compositeUpper || time.compositeLower;
          if (!composite || model::childText(element, "beats") != state.lastBeatsText ||
              model::childText(element, "beat-type") != state.lastBeatTypeText)
            build.Attributes().appendChild(element);
        }
        Remember(state, time, element);
      }
    }

    if (part.TransposeKeyOptInterval() != state.lastSimplified || transposed) {
      if (dom::Node element = CreateTranspose(run_, part, false)) build.Attributes().appendChild(element);
      state.lastSimplified = part.TransposeKeyOptInterval();
    }
  }

  void MultipleRest(MeasureBuild& build) {
    const std::int16_t count = rt::checked16(std::int32_t{restStopBefore_} - nextRest_);
    dom::Node style = AppendElement(build.Attributes(), "measure-style");
    dom::Node rest = AppendElement(style, "multiple-rest", std::to_string(count));
    if ((restFlag_ & MultimeasureRest::kUsesSymbols) && count < restSymbols_) rest.setAttribute("use-symbols", "yes");
  }

  void NextRest() {
    MultimeasureRest rest;
    if (model::Answered({answers::MultimeasureRestNoNext}, [&] { rest.GetNext(nextRest_, 0); })) {
      nextRest_ = rest.Cmper();
      restStopBefore_ = rest.StopBefore();
      restSymbols_ = rest.SymbolMeasures();
      restFlag_ = rest.Flag();
    } else {
      nextRest_ = 0;
    }
  }

  Run& run_;
  std::vector<PartState> states_;
  XmlMeasNumbering numbering_;
  Barlines barlines_;
  std::int16_t previousKey_ = 0;
  std::int16_t nextRest_ = 0;
  std::int16_t restStopBefore_ = 0, restSymbols_ = 0, restFlag_ = 0;
};

}  // namespace

void InitializeMeasures(Run& run) {
  Guard("ToXml InitializeMeasures error ", Code(0x8004032E), [&] { Skeleton(run).Build(); });
}

}  // namespace trelmont::exporting
