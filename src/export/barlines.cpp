// Barlines, repeats and endings of the measure skeleton.
#include "export/barlines.hpp"

#include <string>

#include "common/errors.hpp"
#include "export/elements.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "records/answers.hpp"
#include "records/measure.hpp"
#include "records/options.hpp"
#include "records/repeats.hpp"
#include "runtime/strings.hpp"

namespace trelmont::exporting {

namespace {

std::string barStyle(std::int16_t meflag) {
  switch (meflag & MeasureSpec::kBarlineStyle) {
    case MeasureSpec::kBarNone: return "none";
    case MeasureSpec::kBarLightLight: return "light-light";
    case MeasureSpec::kBarDotted: return "dotted";
    case MeasureSpec::kBarHeavy: return "heavy";
    case MeasureSpec::kBarLightHeavy: return "light-heavy";
    case MeasureSpec::kBarAlsoDotted: return "dotted";
    default: return {};
  }
}

// The repeat count a backward repeat shows: only a count above 2 that the
// record says applies.
std::string repeatTimes(const BackwardRepeat& repeat) {
  if ((repeat.Flag() & BackwardRepeat::kShowsCount) != 0 && repeat.Actuate() > 2)
    return std::to_string(repeat.Actuate());
  return {};
}

// Whether measure `m` holds the repeat back that closes an ending: one in a
// measure where an ending starts closes that ending, not the one before.
bool closedBackIn(std::int16_t m) {
  MeasureSpec spec;
  if (!model::Answered({answers::MeasureSpecAbsent}, [&] { spec.Load(m, 0); })) return false;
  if ((spec.Meflag() & MeasureSpec::kRepeatRecords) == 0) return false;
  BackwardRepeat repeat;
  if (!model::Answered({answers::BackwardRepeatAbsent}, [&] { repeat.Load(m, 0); })) return false;
  EndingRepeat starting;
  return !model::Answered({answers::EndingRepeatAbsent}, [&] { starting.Load(m, 0); });
}

// Whether the ending that starts in measure `m` with a repeat back there
// runs on past that repeat back: its record names a measure after the next
// as the one after it (`next`), and no other ending starts before the host
// ends it, by a later measure's stop or its open end in the measure before
// `next`. The look ahead stops at the first measure with ending records, so
// the look aheads of a score's endings read no measure twice.
bool runsPastItsRepeatBack(std::int16_t m, std::int16_t next) {
  for (std::int32_t k = m + 1; k < next; ++k) {
    MeasureSpec spec;
    const auto measure = static_cast<std::int16_t>(k);
    if (!model::Answered({answers::MeasureSpecAbsent}, [&] { spec.Load(measure, 0); })) return false;
    if ((spec.Meflag() & MeasureSpec::kRepeatRecords) == 0) continue;
    EndingRepeat starting;
    return !model::Answered({answers::EndingRepeatAbsent}, [&] { starting.Load(measure, 0); });
  }
  return next > m + 1;
}

dom::Node& made(Run& run, dom::Node& barline) {
  if (!barline) barline = NewElement(run.Score(), "barline");
  return barline;
}

}  // namespace

void Barlines::ReadMeasure(MeasureSpec& measure) {
  const std::int16_t meflag = measure.Meflag();
  style_ = barStyle(meflag);
  forward_ = (meflag & MeasureSpec::kForwardRepeat) != 0;
  backward_ = (meflag & MeasureSpec::kBackwardRepeat) != 0;
  const bool records = (meflag & MeasureSpec::kRepeatRecords) != 0;
  start_ = stop_ = discontinue_ = false;
  times_.clear();
  const std::int16_t m = measure.Cmper();

  BackwardRepeat repeat;
  bool repeatExists = false;
  if (records) {
    EndingRepeat ending;
    EndingRepeatText text;
    const bool endingExists = model::Answered({answers::EndingRepeatAbsent}, [&] { ending.Load(m, 0); });
    const bool textExists = model::Answered({answers::EndingRepeatTextAbsent}, [&] { text.Load(m, 0); });
    repeatExists = model::Answered({answers::BackwardRepeatAbsent}, [&] { repeat.Load(m, 0); });
    // The ending's number: its passes, where it has any; else its text,
    // which then stands for its number. The text shows in place of the
    // passes, so the ending writes it where it says more than the number.
    shown_.clear();
    const std::string shown = textExists ? rt::trim(text.Text(), rt::kSpaces) : std::string();
    if (endingExists && ending.NumTotalPasses() >= 1) {
      number_.clear();
      for (std::int32_t i = 1; i <= ending.NumTotalPasses(); ++i) {
        if (i > 1) number_ += ", ";
        number_ += std::to_string(ending.MultiTotalPasses(i));
      }
      if (shown != number_) shown_ = shown;
    } else if (textExists) {
      number_ = shown;
      if (number_.size() >= 2 && number_.back() == '.') number_.pop_back();
    } else if (endingExists) {
      number_.clear();
    }
    start_ = endingExists;
    if (start_) {
      open_ = true;
      openNumber_ = number_;
      openEnd_ = ending.Nextend();
    }
    // A stop closes the ending that is open, under its own number; with
    // none open there is nothing to stop. A repeat back in the measure where
    // an ending starts that the host holds over later measures is no stop
    // of it: the ending ends where the host ends it, the repeat back stands
    // where it is.
    if (repeatExists) {
      if (!start_ || !runsPastItsRepeatBack(m, ending.Nextend())) {
        stop_ = open_;
        stopNumber_ = openNumber_;
      }
    } else if (endingExists && (ending.Nextend() == 0 || ending.Nextend() == ending.Cmper())) {
      discontinue_ = true;
      stopNumber_ = number_;
    }
    if (stop_ || discontinue_) open_ = false;
  }
  // An ending that no repeat back closes by the measure its record names as
  // the one after it ends open in its last measure: it keeps its length.
  if (open_ && !stop_ && !discontinue_ && openEnd_ > 0 && m + 1 == openEnd_ && !closedBackIn(openEnd_)) {
    discontinue_ = true;
    stopNumber_ = openNumber_;
    open_ = false;
  }
  if (backward_) {
    if (!records) repeatExists = model::Answered({answers::BackwardRepeatAbsent}, [&] { repeat.Load(m, 0); });
    if (repeatExists) times_ = repeatTimes(repeat);
  }
}

void Barlines::Build(Run& run, dom::Node& left, dom::Node& right) const {
  left = dom::Node();
  right = dom::Node();
  if (style_.empty()) {
    if (forward_) AppendElement(made(run, left), "bar-style", "heavy-light");
    if (backward_) AppendElement(made(run, right), "bar-style", "light-heavy");
  } else {
    AppendElement(made(run, right), "bar-style", backward_ ? "light-heavy" : style_);
  }
  auto ending = [&](dom::Node& barline, const char* type, const std::string& number, const std::string& text = {}) {
    dom::Node e = AppendElement(made(run, barline), "ending", text);
    e.setAttribute("type", type);
    e.setAttribute("number", number);
  };
  if (start_) ending(left, "start", number_, shown_);
  if (stop_) ending(right, "stop", stopNumber_);
  if (discontinue_) ending(right, "discontinue", stopNumber_);
  if (forward_) AppendElement(made(run, left), "repeat").setAttribute("direction", "forward");
  if (backward_) {
    dom::Node repeat = AppendElement(made(run, right), "repeat");
    repeat.setAttribute("direction", "backward");
    if (!times_.empty()) repeat.setAttribute("times", times_);
  }
}

void FinalBarline(Run& run) {
  Settings09 options;
  options.Load(-2, 0);
  if (options.FinalBarline() == 0) return;
  for (const auto& part : run.Parts) {
    dom::Node last = part->Part().selectSingleNode("measure[position()=last()]");
    if (!last) continue;
    bool hasRight = false;
    for (dom::Node n = last.firstChild(); n && !hasRight; n = n.nextSibling())
      hasRight = n.nodeType() == dom::NodeType::Element && n.nodeName() == "barline" &&
                 n.getAttribute("location").value_or("") == "right";
    if (hasRight) continue;
    dom::Node barline = AppendElement(last, "barline");
    barline.setAttribute("location", "right");
    AppendElement(barline, "bar-style", "light-heavy");
  }
}

}  // namespace trelmont::exporting
