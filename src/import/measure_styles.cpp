// Measure styles (slashes, beat repeats, measure repeats) and transposition
// changes inside a part, written as staff-style assignments. One run is open
// per staff and kind: a measure style's from its start to its stop (or the
// part's end), a transposition's from its measure to the next change.
#include <cstdint>
#include <memory>
#include <string>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "import/catalogues.hpp"
#include "import/run.hpp"
#include "model/staff_styles.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/staff_styles.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;
// Stored as the end position in the last measure when a run covers that measure through to its
// end, so no measure length has to be worked out here.
constexpr std::int32_t kEndOfMeasure = 0x7FFFFFFF;
// Largest 16-bit measure number, marking a transposition whose end is not known yet; LoadTranspose
// looks for this value to find the record it must shorten.
constexpr std::int16_t kOpenEnd = 32767;

// The style of `element` under `key`, created at the key's first use.
std::int16_t StyleNumber(Run& run, const dom::Node& element, const std::string& key, std::int16_t word) {
  auto& styles = run.Definitions.StaffStyles;
  if (!styles) styles = std::make_unique<XmlStaffStyles>();
  std::shared_ptr<XmlStaffStyle> style = styles->Item(key);
  if (!style) {
    style = std::make_shared<XmlStaffStyle>();
    style->FinaleVersion(run.FinaleVersion);
    // Filled before Add, which receives the style alone and no separate key.
    style->FromXml(element, word);
    styles->Add(style);
  }
  return style->Number();
}

// Staves count from 1 and the table from 0; a number outside the part raises a subscript error
// instead of reaching a neighbour's run.
StyleRun& RunOf(std::vector<StyleRun>& table, std::int16_t staff) {
  if (staff < 1 || static_cast<std::size_t>(staff) > table.size()) rt::raiseRuntime(rt::err::Subscript);
  return table[static_cast<std::size_t>(staff - 1)];
}

}  // namespace

// Must run for each part before its styles are read, since it sizes both tables to the part's
// staves. It also discards runs still open, so the previous part's closing stop has to come first.
void BeginStyleRuns(Run& run, XmlPart& part) {
  const auto staves = static_cast<std::size_t>(part.Staves());
  run.PendingStyles.assign(staves, StyleRun{});
  run.PendingTransposes.assign(staves, StyleRun{});
}

void LoadStyleUsage(StyleRun& r) {
  Guard("FromXml LoadStyleUsage error ", Code(0x80040751), [&] {
    // A stop with no run open arrives here with the cleared style and staff and writes nothing.
    if (r.Style < 1 || r.Staff < 1) return;
    StaffStyleAssign assign;
    assign.Create(r.Staff, -1);
    assign.Style(r.Style);
    assign.StartMeas(r.StartMeas);
    assign.StartEdu(r.StartEdu);
    assign.EndMeas(r.EndMeas);
    assign.EndEdu(r.EndEdu);
    assign.Save();
    // Kept after the save so that LoadTranspose can load this same record again and change its
    // end.
    r.Inci = assign.Inci();
  });
}

// A start only fills the staff's run; the record is written at the stop. An empty `style` node
// acts as a stop on all the part's staves.
void LoadMeasureStyle(Run& run, const dom::Node& style, XmlPart& part, std::int32_t position) {
  Guard("FromXml LoadMeasureStyle error ", Code(0x8004074F), [&] {
    std::string action = "stop";
    std::int16_t first = 1;
    std::int16_t last = part.Staves();
    bool measureRepeat = false;
    std::int16_t number = 0;
    if (style) {
      const dom::Node child = style.selectSingleNode("measure-repeat | beat-repeat | slash");
      if (!child) return;
      const std::optional<std::string> staff = style.getAttribute("number");
      // Without a numeric staff number the range stays at all the part's staves.
      if (staff && rt::isNumeric(*staff)) first = last = rt::toInt16(*staff);
      action = child.getAttribute("type").value_or("");
      measureRepeat = child.tagName() == "measure-repeat";
      number = StyleNumber(run, child, StaffStyleName(child, 0), 0);
    }
    for (std::int16_t n = first; n <= last; ++n) {
      StyleRun& r = RunOf(run.PendingStyles, n);
      if (action == "start") {
        r.Staff = FxSlotToInst(rt::checked16(part.StartSlot() + n - 1), 0);
        r.StartMeas = part.Measure();
        r.StartEdu = measureRepeat ? 0 : position;
        r.EndMeas = 0;
        r.EndEdu = 0;
        r.Style = number;
      } else if (action == "stop") {
        // A stop at position 0 of measure 9 ends the run with the whole of measure 8. At position
        // 2048 it ends in measure 9 at 2047, or at that measure's end for a measure repeat.
        if (position == 0) {
          r.EndMeas = rt::checked16(part.Measure() - 1);
          r.EndEdu = kEndOfMeasure;
        } else {
          r.EndMeas = part.Measure();
          r.EndEdu = measureRepeat ? kEndOfMeasure : rt::checkedSubtract32(position, 1);
        }
        LoadStyleUsage(r);
        r.Style = -1;
        r.Staff = 0;
      }
    }
  });
}

void LoadTranspose(Run& run, const dom::Node& transpose, XmlPart& part) {
  Guard("FromXml LoadTranspose error ", Code(0x80040756), [&] {
    // Comes before the measure check because the part needs the first measure's transposition too,
    // though that one gets no assignment.
    const std::int16_t word = part.SetTransposeStaffStyle(transpose);
    if (part.Measure() <= 1) return;
    const std::int16_t number = StyleNumber(run, transpose, StaffStyleName(transpose, word), word);
    for (std::int16_t n = 1; n <= part.Staves(); ++n) {
      StyleRun& r = RunOf(run.PendingTransposes, n);
      // The open record is closed before the run is overwritten, as its staff and Inci are the key
      // to it. With changes in measures 5 and 9, the first record becomes 5 to 8.
      if (r.EndMeas == kOpenEnd && r.Staff >= 1 && r.Style >= 1) {
        StaffStyleAssign open;
        open.Load(r.Staff, r.Inci);
        open.EndMeas(rt::checked16(part.Measure() - 1));
        open.EndEdu(kEndOfMeasure);
        open.Save();
      }
      r.StartMeas = part.Measure();
      r.StartEdu = 0;
      r.EndMeas = kOpenEnd;
      r.EndEdu = kEndOfMeasure;
      r.Style = number;
      r.Staff = FxSlotToInst(rt::checked16(part.StartSlot() + n - 1), 0);
      // Written at once with an open end, so the last transposition needs no closing call.
      LoadStyleUsage(r);
    }
  });
}

}  // namespace trelmont::importing
