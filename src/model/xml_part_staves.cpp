// XmlPart: the staves of a part on import. Each staff of the part takes the
// staff that occupies its slot (cleared first) or a new one, and its record
// is filled from the part's first measure: clef, names, staff lines,
// tablature, fonts. A part of several staves gets a braced group that
// carries its names.
#include <string>

#include "common/clefs.hpp"
#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/pitches.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/fonts.hpp"
#include "records/groups.hpp"
#include "records/staff_spec.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont {
namespace {

constexpr std::string_view kDefaultPartName = "Quavrel Part";

std::int16_t Bits(std::int16_t field, std::int32_t set, std::int32_t clear = 0) {
  return static_cast<std::int16_t>((field | set) & ~clear);
}

bool Blank(const std::string& text) { return text.find_first_not_of(rt::kWhiteSpace) == std::string::npos; }

bool NotPrinted(const dom::Node& element) { return element && element.getAttribute("print-object") == "no"; }

// The staff's names, which reach the record's name setters as plain text:
// those of the part for a part of one staff, none for the staves of a larger
// one (their group carries them). The staff's names are hidden as the part's
// are.
void SetStaffNames(StaffSpec& spec, const dom::Node& scorePart, std::int16_t staves) {
  const PartNameDisplay display = PartNamesShown(scorePart);
  const bool own = staves == 1;
  spec.FullNameText(own ? HeldPartName(scorePart) : std::string());
  spec.AbbrvNameText(own && !display.AbbreviationLeftOut ? model::childText(scorePart, "part-abbreviation")
                                                          : std::string());
  spec.Instflag(Bits(spec.Instflag(), own && display.Hidden ? StaffSpec::kNamesHidden : 0,
                     own && display.Hidden ? 0 : StaffSpec::kNamesHidden));
}

// The lines of a staff of other than five lines (not tablature); answers the
// offset of its bottom line from a five-line staff's, in steps.
std::int16_t SetLineCount(StaffSpec& spec, std::int16_t lines) {
  switch (lines) {
    case 1:
      spec.TopLines(1);
      spec.BotLines(4);
      spec.TopBarlineOffset(48);
      spec.BotBarlineOffset(-48);
      spec.Dw_wRest(-1285);
      return -4;
    case 2:
      spec.TopLines(1);
      spec.BotLines(10);
      return -6;
    case 3:
      spec.TopLines(1);
      spec.BotLines(14);
      return -4;
    default:
      spec.TopLines(0);
      spec.BotLines(lines);
      return rt::checked16((std::int32_t{lines} - 5) * 2);
  }
}

// What a tablature staff shows (its `MoreFlags`), from the staff details and
// from what the part's notes carry.
std::int16_t TablatureShows(std::int16_t more, const dom::Node& detail, const dom::Node& part) {
  constexpr std::int32_t kStemsDots = StaffSpec::kStemsShown | StaffSpec::kDotsShown;
  constexpr std::int32_t kStemsBeamsDots = kStemsDots | StaffSpec::kBeamsShown;
  more = Bits(more, StaffSpec::kTablatureMore, StaffSpec::kTiesShown | StaffSpec::kRestsShown);
  if (detail.getAttribute("show-frets") == std::optional<std::string>("letters"))
    more = Bits(more, StaffSpec::kLetters);
  if (!part.selectSingleNode(".//stem")) {
    more = Bits(more, 0, kStemsBeamsDots);
  } else {
    more = Bits(more, part.selectSingleNode(".//beam") ? kStemsDots : kStemsBeamsDots);
    const bool up = bool(part.selectSingleNode(".//stem[. = 'up']"));
    const bool down = bool(part.selectSingleNode(".//stem[. = 'down']"));
    if (up && !down) more = Bits(more, StaffSpec::kStemsUp);
    if (down && !up) more = Bits(more, StaffSpec::kStemsDown);
  }
  if (part.selectSingleNode(".//tie"))
    more = part.selectSingleNode(".//tied") ? Bits(more, StaffSpec::kTiesShown) : Bits(more, 0, StaffSpec::kTiesShown);
  // Rests the score prints stay shown; a part whose rests are all
  // unprinted keeps them hidden.
  if (part.selectSingleNode(".//note[rest][not(@print-object='no')]")) more = Bits(more, StaffSpec::kRestsShown);
  if (part.selectSingleNode(".//tuplet[@type='start']")) {
    const bool shown = bool(part.selectSingleNode(
        ".//tuplet[@type='start'][(not (@bracket='no')) and (not (@show-number='none'))]"));
    more = shown ? Bits(more, StaffSpec::kTabTuplets) : Bits(more, 0, StaffSpec::kTabTuplets);
  }
  return more;
}

// The spacing of a tablature staff's repeat dots, numbers and stems.
void SetTablatureSpacing(StaffSpec& spec) {
  spec.RepeatDotsOff(-519);
  spec.LineSpace(2304);
  spec.VertTabNumOff(-1024);
  spec.HorzStemOffUp(0);
  spec.HorzStemOffDown(0);
  spec.VertStemStartOffUp(1600);
  spec.VertStemStartOffDown(-1600);
  spec.VertStemEndOffUp(7360);
  spec.VertStemEndOffDown(-7360);
}

// The selection of measure 1's attribute children of one staff: all of them
// for a part of one staff, else those numbered for the staff.
std::string MeasureOneSelection(std::string_view child, std::int16_t staves, std::int16_t staff) {
  std::string path = "measure[1]/attributes/" + std::string(child);
  if (staves > 1) path += "[@number='" + std::to_string(staff) + "']";
  return path;
}

}  // namespace

std::string HeldPartName(const dom::Node& scorePart) {
  const dom::Node name = model::childElement(scorePart, "part-name");
  return name && name.text() != kDefaultPartName ? name.text() : std::string();
}

PartNameDisplay PartNamesShown(const dom::Node& scorePart) {
  const dom::Node name = model::childElement(scorePart, "part-name");
  const dom::Node abbreviation = model::childElement(scorePart, "part-abbreviation");
  const bool named = !Blank(HeldPartName(scorePart));
  const bool nameHidden = named && NotPrinted(name), abbreviationHidden = NotPrinted(abbreviation);
  if (!nameHidden && !abbreviationHidden) return {};
  const bool abbreviationShows = abbreviation && !abbreviationHidden && !Blank(abbreviation.text());
  if (!nameHidden && named)
    return {.AbbreviationLeftOut = abbreviationHidden && !Blank(abbreviation.text())};
  return {.Hidden = true, .AbbreviationHiddenToo = abbreviationShows};
}

void XmlPart::InitializeStaffSpecs() {
  Guard("XmlPart InitializeStaffSpecs error ", answers::Code(0x800402D8), [&] {
    const std::int16_t staves = Staves();
    DefaultFontPrefs noteheads;
    noteheads.Load(24);
    DefaultFontPrefs accidentals;
    accidentals.Load(19);

    noTime_ = !part_ || !model::firstDescendant(part_, "beats");
    if (noTime_) {
      XmlBeats(4);
      XmlBeatType(4);
      finaleBeats_ = 4;
      finaleDivbeat_ = 1024;
      useDisplayTimeSig_ = false;
      abbreviateTime_ = false;
    }

    const dom::Node transpose = model::findPath(model::childElement(part_, "measure"), {"attributes", "transpose"});
    for (std::int16_t s = 1; s <= staves; ++s) {
      StaffState& state = *staffAt(s);
      if (!state.spec) {
        state.spec = std::make_shared<StaffSpec>();
        state.spec->FinaleVersion(finaleVersion_);
      }
      StaffSpec& spec = *state.spec;
      const std::int16_t inst = FxSlotToInst(rt::checked16(std::int32_t{startSlot_} + s - 1), 0);
      bool reused = false;
      if (inst != 0) {
        try {
          spec.LoadCurrent(inst, 1, 0);
          reused = true;
        } catch (const rt::Error& e) {
          if (!IsCode(e, answers::StaffSpecCurrentAbsent) && !IsCode(e, answers::StaffSpec2003CurrentAbsent)) throw;
        }
      }
      if (reused)
        ClearStaffSpec(spec);
      else
        spec.Create(0, 0);
      // The staff's reference pitches follow its record's clef from here on,
      // so that a first measure without a clef (it is optional) still gives
      // unpitched notes and the percussion map a line to count from.
      SetStaffStep(s);
      if (s == 1) startStaff_ = spec.Cmper();
      EditStaffSpec(s);
      TransposeStaffSpec(s, transpose);
      state.noteheadFont = noteheads.FontName();
      state.accidentalFont = accidentals.FontName();
    }

    if (staves == 1) {
      bool percussion = false;
      if (model::firstDescendant(scorePart_, "midi-unpitched")) {
        percussion = true;
      } else if (part_ && !model::firstDescendant(part_, "pitch")) {
        const dom::NodeList signs = part_.getElementsByTagName("sign");
        percussion = signs.length() > 0;
        for (const dom::Node& sign : signs)
          if (rt::lower(rt::trim(sign.text(), rt::kWhiteSpace)) != "percussion") percussion = false;
      }
      if (percussion) CreatePercussionMap();
    }
    InitializeGroupSpec();
  });
}

void XmlPart::ClearStaffSpec(StaffSpec& spec) {
  Guard("XmlPart ClearStaffSpec error ", answers::Code(0x8004078B), [&] {
    spec.AltFlag(static_cast<std::int16_t>(spec.AltFlag() & ~StaffSpec::kAltNotationField));
    spec.Mfont(0);
    spec.Flag(static_cast<std::int16_t>(spec.Flag() & ~(StaffSpec::kOwnNoteheadFont | StaffSpec::kTablature |
                                                        StaffSpec::kPercussion | StaffSpec::kFlagClearedOnSetUp)));
    spec.Clefs(0);
    spec.Transposition(0);
    spec.Instflag(static_cast<std::int16_t>(spec.Instflag() & ~(StaffSpec::kFloatingKeys | StaffSpec::kFloatingTime |
                                                                StaffSpec::kTablatureInst | StaffSpec::kNoTime |
                                                                StaffSpec::kInstClearedOnSetUp)));
  });
}

void XmlPart::TransposeStaffSpec(std::int16_t staff, const dom::Node& transpose) {
  Guard("XmlPart TransposeStaffSpec error ", answers::Code(0x800402E2), [&] {
    if (!part_ || !transpose) return;
    StaffSpec& spec = *staffAt(staff)->spec;
    spec.Transposition(TransposeValue(transpose));
    spec.Save();
  });
}

// The brace runs from the part's first staff to its last. The staves stand
// in consecutive slots, but a reused staff keeps its own number, so the
// group names the staves the part holds rather than assuming numbers that
// follow on from the first.
void XmlPart::InitializeGroupSpec() {
  Guard("XmlPart InitializeGroupSpec error ", answers::Code(0x8004031A), [&] {
    const std::int16_t staves = Staves();
    if (staves <= 1) return;
    GroupSpec group;
    group.FinaleVersion(finaleVersion_);
    group.Create(0, -1);
    group.StartInst(StaffInstrument(1));
    group.EndInst(StaffInstrument(staves));
    group.BracketID(GroupSpec::kBrace);
    group.BracketBracpos(-12);
    group.Flag(GroupSpec::kPartGroup);
    if (finaleVersion_ >= 2003) group.Auxflag(GroupSpec::kPartGroupAux);
    const PartNameDisplay display = PartNamesShown(scorePart_);
    if (display.Hidden) group.Flag(static_cast<std::int16_t>(group.Flag() | GroupSpec::kNamesHidden));
    if (const std::string name = HeldPartName(scorePart_); !name.empty()) {
      group.FullNameText(name);
      group.FullNameXadj(-48);
    }
    const dom::Node abbreviation = model::childElement(scorePart_, "part-abbreviation");
    if (abbreviation && !abbreviation.text().empty() && !display.AbbreviationLeftOut) {
      group.AbrvNameText(abbreviation.text());
      group.AbrvNameXadj(-48);
    }
    group.Save();
  });
}

std::int16_t XmlPart::SetTransposeStaffStyle(const dom::Node& transpose) {
  return Guard("XmlPart SetTransposeStaffStyle error ", answers::Code(0x80040755), [&] {
    const std::int16_t result = TransposeValue(transpose);
    std::int16_t diatonic = 0;
    if (transpose && model::hasChild(transpose, "diatonic")) {
      diatonic = rt::toInt16(model::childText(transpose, "diatonic"));
      std::int32_t interval = -std::int32_t{diatonic};
      if (model::hasChild(transpose, "octave-change")) {
        const std::int16_t octaves = rt::toInt16(model::childText(transpose, "octave-change"));
        interval -= std::int32_t{octaves} * 7;
      }
      transposeKeyOptInterval_ = rt::checked16(interval);
    }
    SetOctave();
    return result;
  });
}

void XmlPart::EditStaffSpec(std::int16_t staff) {
  Guard("XmlPart EditStaffSpec error ", answers::Code(0x800402DA), [&] {
    const std::int16_t staves = Staves();
    StaffState& state = *staffAt(staff);
    StaffSpec& spec = *state.spec;

    if (part_) {
      const dom::Node clef = part_.selectSingleNode(MeasureOneSelection("clef", staves, staff));
      if (clef) {
        spec.Clefs(rt::checked16(ClefValue(clef, finaleVersion_)));
        Clefs(staff, spec.Clefs());
      }
    }

    SetStaffNames(spec, scorePart_, staves);

    bool tabSetUp = false;
    const dom::NodeList details =
        part_ ? part_.selectNodes(MeasureOneSelection("staff-details", staves, staff)) : dom::NodeList();
    if (details.length() == 1) {
      const dom::Node detail = details.item(0);
      const std::int16_t lines = model::numericChild(detail, "staff-lines").value_or(0);
      bool isTab = false;

      // Tablature needs lines: a staff-details without lines and tunings
      // says nothing about the staff.
      if (tabStaff_ == 0) {
        const dom::NodeList tunings = detail.selectNodes("staff-tuning");
        if (lines > 0 && tunings.length() == lines) {
          bool ownStaff = staves == 1;
          if (!ownStaff) {
            const auto number = detail.getAttribute("number");
            ownStaff = number && rt::isNumeric(*number) && rt::toInt16(*number) == staff;
          }
          if (ownStaff) {
            isTab = true;
            if (finaleVersion_ >= 2003) {
              tabStaff_ = staff;
              tabSetUp = true;
            }
          }
        }
        if (tabSetUp) {
          if (spec.Clefs() < 15 || spec.Clefs() > 17) {
            tabStaff_ = 0;
            tabSetUp = false;
          } else {
            spec.Flag(Bits(spec.Flag(), StaffSpec::kTablature));
            spec.FretInstID(FindFretInst(tunings));
            spec.TopLines(0);
            spec.BotLines(lines);
          }
        }
        if (finaleVersion_ >= 2003) {
          if (const auto capo = model::numericChild(detail, "capo")) spec.CapoLowFret(*capo);
        }
      }

      if (!isTab && lines > 0 && lines != 5) {
        const std::int16_t offset = SetLineCount(spec, lines);
        state.lineOffset = offset;
        PitchAndOctave(state.stepPitch, state.stepOctave, offset, state.linePitch, state.lineOctave);
      }

      if (tabSetUp) {
        const std::int16_t more = spec.MoreFlags();
        spec.Instflag(Bits(spec.Instflag(), StaffSpec::kTablatureInst | StaffSpec::kNoTime));
        spec.MoreFlags(TablatureShows(more, detail, part_));
      }
    }

    if (noTime_) spec.Instflag(Bits(spec.Instflag(), StaffSpec::kNoTime));
    spec.AltFlag(StaffSpec::kAltSetUp);

    DefaultFontPrefs font;
    font.Load(tabSetUp ? 28 : 24);
    if (tabSetUp) SetTablatureSpacing(spec);
    spec.Mfont(font.Font());
    spec.Sizeefx(rt::checked16(std::int32_t{font.Size()} * 256 + font.Efx()));
    if (staff > 1) spec.Instflag(Bits(spec.Instflag(), StaffSpec::kNotFirstStaff));
    spec.Save();
  });
}

void XmlPart::CountLines(std::int16_t topLines, std::int16_t botLines, std::int16_t& topPosition,
                         std::int16_t& count) {
  Guard("XmlPart CountLines error ", answers::Code(0x80040715), [&] {
    if (topLines == 0) {
      count = botLines;
      topPosition = rt::checked16(2 - std::int32_t{botLines});
      return;
    }
    if ((topLines & 1) == 0) {
      topPosition = -3;
      count = 5;
      return;
    }
    // Positions -15 to 0 in the bottom mask (0x8000 down to 0x0001), then 1
    // to 11 in the top mask (0x8000 down to 0x0020).
    std::int16_t found = 0;
    std::int16_t first = 0;
    std::int16_t second = 0;
    auto visit = [&](std::uint16_t mask, std::uint16_t lowest, std::int16_t position) {
      for (std::uint32_t bit = 0x8000; bit >= lowest; bit >>= 1, ++position) {
        if ((mask & bit) == 0) continue;
        ++found;
        if (found == 1) first = position;
        if (found == 2) second = position;
      }
    };
    visit(static_cast<std::uint16_t>(botLines), 0x0001, -15);
    visit(static_cast<std::uint16_t>(topLines), 0x0020, 1);
    count = found;
    topPosition = found == 1 ? static_cast<std::int16_t>(first + 1) : second;
  });
}

}  // namespace trelmont
