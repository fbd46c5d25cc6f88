// Staff styles: the `staff-details` and `measure-style` elements that
// describe a staff's look under its staff style, and the switch that brings
// a staff up to the style in force at a position of the current measure and
// writes what changed.
#include <string>

#include "export/elements.hpp"
#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/staff_spec.hpp"
#include "model/element_access.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

// Spelling of one pitch class; a sharp one gets a `tuning-alter` of 1, a natural one none.
struct Tuning {
  const char* step;
  bool sharp;
};
// Black keys are spelled as sharps.
constexpr Tuning kTunings[12] = {{"C", false}, {"C", true},  {"D", false}, {"D", true},  {"E", false}, {"F", false},
                                 {"F", true},  {"G", false}, {"G", true},  {"A", false}, {"A", true},  {"B", false}};

// Rounds toward minus infinity, where C++ division truncates toward zero: -1 / 12 gives 0 with
// remainder -1, the signs differ, so the result is -1. This keeps the table index in
// CreateStaffTuning within 0 to 11 for negative notes too.
std::int32_t FloorDiv(std::int32_t a, std::int32_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

dom::Node CreateStaffTuning(Run& run, std::int16_t note) {
  return GuardSaving(
      "ToXml CreateStaffTuning error ", Code(0x800406A3),
      [&] {
        // Note 40 gives 3 - 1 = octave 2 and index 40 - 36 = 4, so E2; note 60 gives C4.
        const std::int32_t octave = FloorDiv(note, 12) - 1;
        const Tuning& t = kTunings[static_cast<std::size_t>(note - FloorDiv(note, 12) * 12)];
        dom::Node tuning = NewElement(run.Score(), "staff-tuning");
        AppendElement(tuning, "tuning-step", t.step);
        if (t.sharp) AppendElement(tuning, "tuning-alter", "1");
        AppendElement(tuning, "tuning-octave", std::to_string(octave));
        return tuning;
      },
      [&](const rt::Error& e) -> std::optional<dom::Node> {
        // An error that already carries this source passes on unchanged, so its code is not
        // replaced; others are wrapped in this function's code with their number and text kept.
        if (e.source() == kSource) throw e;
        throw rt::Error(Code(0x800406A3), std::string(kSource),
                        "ToXml CreateStaffTuning error " + std::to_string(e.number()) + ": " + e.description());
      });
}

dom::Node CreateStaffDetails(Run& run, XmlPart& part, std::int16_t staff) {
  return Guard("ToXml CreateStaffDetails error ", Code(0x80040699), [&] {
    dom::Node details = NewElement(run.Score(), "staff-details");
    if (part.Staves() > 1) details.setAttribute("number", std::to_string(staff));
    if (part.UseTabLetters()) details.setAttribute("show-frets", "letters");
    // Only the tablature staff goes on to tunings and capo.
    if (staff != part.TabStaff()) {
      AppendElement(details, "staff-lines", std::to_string(part.StaffLines(staff)));
      return details;
    }
    const std::int16_t strings = part.Strings();
    AppendElement(details, "staff-lines", std::to_string(strings));
    for (std::int16_t i = strings; i >= 1; --i) {
      dom::Node tuning = CreateStaffTuning(run, part.StringTuning(i));
      tuning.setAttribute("line", std::to_string(strings - i + 1));
      details.appendChild(tuning);
    }
    if (part.Capo() >= 1) AppendElement(details, "capo", std::to_string(part.Capo()));
    return details;
  });
}

// Returns only the content; SwitchStaffStyle wraps it in a `measure-style`. Null means that no
// alternate notation starts.
dom::Node CreateMeasureStyleElement(Run& run, XmlPart& part, std::int16_t staff) {
  return Guard("ToXml CreateMeasureStyleElement error ", Code(0x80040702), [&]() -> dom::Node {
    dom::Node element;
    switch (part.AlternateNotation(staff)) {
      case 1: {
        element = NewElement(run.Score(), "slash");
        element.setAttribute("use-stems", "no");
        const auto spec = part.StaffSpecs(staff);
        if (spec && (spec->AltFlag() & StaffSpec::kSlashDots)) element.setAttribute("use-dots", "yes");
        break;
      }
      case 2:
        element = NewElement(run.Score(), "slash");
        element.setAttribute("use-stems", "yes");
        break;
      case 3:
        element = NewElement(run.Score(), "measure-repeat", "1");
        break;
      case 4:
        element = NewElement(run.Score(), "measure-repeat", "2");
        element.setAttribute("slashes", "2");
        break;
      default:
        return {};
    }
    element.setAttribute("type", "start");
    return element;
  });
}

void SwitchStaffStyle(Run& run, dom::Node measure, XmlPart& part, std::int16_t staff, std::int32_t edu, bool first) {
  GuardLogging(
      "ToXml SwitchStaffStyle error ", Code(0x800406FB),
      [&](const rt::Error& e) {
        return "ToXml SwitchStaffStyle error " + std::to_string(e.number()) + " at part " +
               std::to_string(part.StartSlot()) + ", measure " + std::to_string(part.Measure()) + ": " +
               e.description();
      },
      [&] {
        const auto spec = part.StaffSpecs(staff);
        if (!spec) return;
        // These values must be taken before LoadCurrent and InitializeFromStaffStyle bring in the
        // style at `edu`, since the comparisons below need the old state.
        const std::int16_t fretInstrument = spec->FretInstID();
        const std::int16_t altFlag = spec->AltFlag();
        const std::int16_t lines = part.StaffLines(staff);
        spec->LoadCurrent(spec->Cmper(), part.Measure(), edu);
        part.InitializeFromStaffStyle(staff);

        bool details = false;
        bool notation = false;
        if (first) {
          // At the first call there is nothing to compare with, so only a plain five-line staff
          // goes without details; a tablature staff gets them even with five lines, for its
          // tunings.
          details = !(staff != part.TabStaff() && part.StaffLines(staff) == 5);
          notation = true;
        } else {
          details = spec->FretInstID() != fretInstrument || part.StaffLines(staff) != lines;
          // Compares the whole flag word, so a change in any of its bits ends the open style and
          // starts it again.
          notation = spec->AltFlag() != altFlag;
        }
        if (!details && !notation) return;

        // A later switch gets its own `attributes`, appended at the end of the measure, so it
        // takes effect after whatever the measure holds at the time of the call.
        dom::Node attributes = first ? measure.selectSingleNode("attributes") : dom::Node();
        const bool made = !attributes;
        if (made) attributes = NewElement(run.Score(), "attributes");

        if (details) {
          // MusicXML fixes the order of children: `staff-details` must come before these three.
          // With none present, `ref` stays null and the element goes last.
          dom::Node ref;
          for (dom::Node n = attributes.firstChild(); n && !ref; n = n.nextSibling())
            if (model::isNamed(n, "transpose") || model::isNamed(n, "directive") || model::isNamed(n, "measure-style")) ref = n;
          attributes.insertBefore(CreateStaffDetails(run, part, staff), ref);
        }
        if (notation) {
          const auto s = static_cast<std::size_t>(staff - 1);
          // Slots are indexed from staff 1; the resize must precede taking the reference `open`,
          // which it could invalidate.
          if (run.OpenMeasureStyle.size() <= s) run.OpenMeasureStyle.resize(s + 1);
          std::string& open = run.OpenMeasureStyle[s];
          auto style = [&](dom::Node content) {
            dom::Node measureStyle = AppendElement(attributes, "measure-style");
            if (part.Staves() > 1) measureStyle.setAttribute("number", std::to_string(staff));
            measureStyle.appendChild(content);
          };
          // The stop reuses the element name stored at the start and is written first, in its own
          // `measure-style`, so the old style closes before a new one opens.
          if (!open.empty()) {
            dom::Node stop = NewElement(run.Score(), open);
            stop.setAttribute("type", "stop");
            style(stop);
          }
          dom::Node start = CreateMeasureStyleElement(run, part, staff);
          // An empty name records that nothing is open, so the next switch writes no stop.
          open = start ? start.nodeName() : std::string();
          if (start) style(start);
        }
        // A flag change with no style to stop or start leaves a new element empty, and it is then
        // dropped.
        if (made && attributes.hasChildNodes()) measure.appendChild(attributes);
      });
}

}  // namespace trelmont::exporting
