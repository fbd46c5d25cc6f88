#pragma once
// The barline step of the measure skeleton: once a measure, the barline
// style, repeat signs and ending brackets from the measure's record and its
// ending and repeat records; for every part the left and right barlines they
// make. The ending number and whether an ending is open run through the
// whole score.
#include <cstdint>
#include <string>

#include "dom/dom.hpp"

namespace trelmont {
class MeasureSpec;
}

namespace trelmont::exporting {

struct Run;

class Barlines {
 public:
  // Reads what the measure shows; called once per measure, in order.
  void ReadMeasure(MeasureSpec& measure);
  // The measure's barlines for one part (null when it has none), without
  // their `location`; the caller places them.
  void Build(Run& run, dom::Node& left, dom::Node& right) const;

  const std::string& EndingNumber() const { return number_; }

 private:
  std::string style_;
  bool forward_ = false;
  bool backward_ = false;
  // Ending brackets of this measure: a start on the left, a stop or a
  // discontinue on the right, each with its number.
  bool start_ = false;
  bool stop_ = false;
  bool discontinue_ = false;
  std::string stopNumber_;
  std::string shown_;  // the text the starting ending shows, empty for its number
  std::string times_;  // the backward repeat's count, empty when none is shown

  // Carried from measure to measure.
  std::string number_;
  bool open_ = false;
  std::string openNumber_;
  std::int16_t openEnd_ = 0;  // the measure after the open ending's last, 0 when not known
};

// After the last measure: a final light-heavy barline on each part's last
// measure when the document asks for one and the measure has no right
// barline.
void FinalBarline(Run& run);

}  // namespace trelmont::exporting
