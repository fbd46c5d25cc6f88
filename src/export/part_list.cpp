// The part list: which staff slots make one part (a brace group whose staves
// can be written together becomes one part of several staves), the parts'
// conversion states, `part-list` with its score parts and groups, and one
// empty `part` a part.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "export/elements.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "model/document_defaults.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/groups.hpp"
#include "records/measure.hpp"
#include "records/staff_spec.hpp"
#include "records/usage.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont::exporting {

using answers::Code;

namespace {

constexpr std::int16_t kEndOfPiece = 32767;
constexpr std::int32_t kEndOfMeasure = 0x7FFFFFFF;

bool blank(const std::string& text) { return text.find_first_not_of(rt::kBlanksAndTabs) == std::string::npos; }

struct Names {
  std::string full, abbreviated;
  bool named() const { return !blank(full) || !blank(abbreviated); }
};

struct Slot {
  std::shared_ptr<StaffSpec> spec;
  std::int16_t staves = 1;  // staves of the part starting here; 0: merged into an earlier slot's part
  Names names;              // of the part starting here
  std::int16_t owner = 0;   // the part that holds the slot
  std::int16_t level = 0;   // the highest group number given over the slot
  // The part's names are hidden: written, but not printed.
  bool hidden = false;
  bool ownNamesHidden() const { return (spec->Instflag() & StaffSpec::kNamesHidden) != 0; }
  // Names for the grouping: none when the staff's names are hidden.
  Names grouping() const { return ownNamesHidden() ? Names{} : names; }
};

struct Group {
  std::unique_ptr<GroupSpec> spec;
  Names texts;
  std::int16_t first = 0, last = 0;  // slots
  bool inScore = false;             // its staves lie in the score's slots
  bool written = false;
  bool namesHidden() const { return (spec->Flag() & GroupSpec::kNamesHidden) != 0; }
  // The group's own names take part in the grouping unless hidden.
  Names own() const { return namesHidden() ? Names{} : texts; }
};

bool loadCurrent(StaffSpec& spec, std::int16_t staff, std::int16_t measure, std::int32_t edu) {
  return model::Answered({answers::StaffSpecCurrentAbsent, answers::StaffSpec2003CurrentAbsent},
                         [&] { spec.LoadCurrent(staff, measure, edu); });
}

std::uint16_t floatingBits(const StaffSpec& spec) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(spec.Instflag()) &
                                    static_cast<std::uint16_t>(StaffSpec::kFloatingKeys | StaffSpec::kFloatingTime));
}

// A staff's own key and time in one measure, as the part writer reads them
// (it reads the part's first staff for all its staves); none when absent.
struct OwnSignatures {
  std::int16_t flag = 0, key = 0, beats = 0, divbeat = 0, displayBeats = 0, displayDivbeat = 0;
  bool operator==(const OwnSignatures&) const = default;
};

OwnSignatures ownSignatures(std::int16_t staff, std::int16_t measure) {
  MeasureFloat record;
  if (!model::Answered({answers::MeasureFloatAbsent}, [&] { record.Load(staff, measure); })) return {};
  OwnSignatures own;
  own.flag = static_cast<std::int16_t>(record.Flag() & (MeasureFloat::kOwnKey | MeasureFloat::kOwnTime));
  if (record.Flag() & MeasureFloat::kOwnKey) own.key = record.Key();
  if (record.Flag() & MeasureFloat::kOwnTime) {
    // The time's other bits (its display, composite and length) count too.
    own.flag = record.Flag();
    own.beats = record.Bts();
    own.divbeat = record.Div();
    own.displayBeats = record.DispBeats();
    own.displayDivbeat = record.DispDivbeat();
  }
  return own;
}

// Whether every staff holds, in every measure, the key and time of its own
// that the first holds.
bool sameOwnSignatures(const Run& run, const std::vector<std::int16_t>& staves) {
  for (std::int16_t m = 1; m >= 1 && m <= run.MeasureCount; ++m) {
    const OwnSignatures first = ownSignatures(staves.front(), m);
    for (std::size_t k = 1; k < staves.size(); ++k)
      if (!(ownSignatures(staves[k], m) == first)) return false;
  }
  return true;
}

// Merges a brace group's slots into one part when it can; false when the
// group is to be written as a part group instead.
bool merge(Run& run, std::vector<Slot>& slots, Group& group, std::int16_t& mergedAway) {
  if (!RangeCheck(run, group.first, group.last)) return false;
  auto at = [&](std::int16_t s) -> Slot& { return slots[static_cast<std::size_t>(s - 1)]; };
  // A slot already merged into another part stays there: no slot belongs
  // to two parts.
  for (std::int16_t s = group.first; s <= group.last; ++s)
    if (at(s).staves != 1) return false;
  Names running = group.own();
  for (std::int16_t s = group.first; s <= group.last; ++s) {
    const Names staff = at(s).grouping();
    if (running.named() && staff.named()) return false;
    if (blank(running.full)) running.full = staff.full;
    if (blank(running.abbreviated)) running.abbreviated = staff.abbreviated;
  }
  Slot& first = at(group.first);
  first.staves = static_cast<std::int16_t>(group.last - group.first + 1);
  for (std::int16_t s = static_cast<std::int16_t>(group.first + 1); s <= group.last; ++s) at(s).staves = 0;
  mergedAway = static_cast<std::int16_t>(mergedAway + group.last - group.first);
  // A name shown by the group or a staff names the part shown; else the
  // group's hidden names name it hidden, or the first staff's own.
  if (running.named())
    first.hidden = false;
  else if (group.namesHidden() && group.texts.named())
    first.hidden = true;
  if (!blank(running.full))
    first.names.full = running.full;
  else if (!blank(group.texts.full))
    first.names.full = group.texts.full;
  if (!blank(running.abbreviated))
    first.names.abbreviated = running.abbreviated;
  else if (!blank(group.texts.abbreviated))
    first.names.abbreviated = group.texts.abbreviated;
  return true;
}

void classify(Run& run, std::vector<Slot>& slots, std::vector<Group>& groups, std::int16_t& mergedAway) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    Group& group = groups[g];
    // A group over staves the score does not show has nothing to group.
    if (!group.inScore) continue;
    const GroupSpec& spec = *group.spec;
    if (spec.BracketID() == GroupSpec::kBrace) {
      const bool duplicate = std::any_of(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(g), [&](const Group& o) {
        return o.spec->StartInst() == spec.StartInst() && o.spec->EndInst() == spec.EndInst() &&
               o.spec->BracketID() == spec.BracketID();
      });
      group.written = duplicate || !merge(run, slots, group, mergedAway);
    } else if (spec.BracketID() == 0) {
      if (!group.texts.named()) continue;
      if (spec.StartInst() != spec.EndInst()) {
        group.written = true;
        continue;
      }
      // A one-staff group without a bracket names its unnamed staff.
      Slot& slot = slots[static_cast<std::size_t>(group.first - 1)];
      const Names own = group.own();
      if (!slot.grouping().named() && !blank(own.full)) {
        slot.hidden = false;
        slot.names.full = own.full;
        if (!blank(own.abbreviated)) slot.names.abbreviated = own.abbreviated;
      } else {
        group.written = true;
      }
    } else {
      group.written = true;
    }
  }
}

std::string groupSymbol(std::int16_t bracket) {
  if (bracket == GroupSpec::kBrace || bracket == GroupSpec::kBraceOverParts) return "brace";
  if (bracket == 1) return "line";
  return "bracket";
}

void writeGroups(Run& run, std::vector<Slot>& slots, const std::vector<Group>& groups, dom::Node list) {
  for (const Group& group : groups) {
    if (!group.written) continue;
    std::int16_t level = 0;
    for (std::int16_t s = group.first; s <= group.last; ++s)
      level = std::max(level, slots[static_cast<std::size_t>(s - 1)].level);
    const std::string number = std::to_string(level + 1);
    for (std::int16_t s = group.first; s <= group.last; ++s)
      slots[static_cast<std::size_t>(s - 1)].level = static_cast<std::int16_t>(level + 1);

    dom::Node start = NewElement(run.Score(), "part-group");
    start.setAttribute("type", "start");
    start.setAttribute("number", number);
    if (!group.texts.full.empty()) AppendElement(start, "group-name", group.texts.full);
    if (!group.texts.abbreviated.empty()) AppendElement(start, "group-abbreviation", group.texts.abbreviated);
    if (group.spec->BracketID() > 0) AppendElement(start, "group-symbol", groupSymbol(group.spec->BracketID()));
    dom::Node first = run.Part(slots[static_cast<std::size_t>(group.first - 1)].owner).ScorePart();
    list.insertBefore(start, first);

    dom::Node stop = NewElement(run.Score(), "part-group");
    stop.setAttribute("type", "stop");
    stop.setAttribute("number", number);
    dom::Node last = run.Part(slots[static_cast<std::size_t>(group.last - 1)].owner).ScorePart();
    list.insertBefore(stop, last.nextSibling());
  }
}

// MIDI devices that all name the same device and port say nothing.
void removeSameDevices(Run& run) {
  const dom::NodeList devices = run.ScoreRoot.selectNodes(".//midi-device");
  dom::Node first;
  for (dom::Node device : devices) {
    if (!first) {
      first = device;
      continue;
    }
    if (device.text() != first.text() ||
        device.getAttribute("port").value_or("") != first.getAttribute("port").value_or(""))
      return;
  }
  for (dom::Node device : devices) device.parentNode().removeChild(device);
}

}  // namespace

void ReloadStaffStyle(XmlPart& part, std::int16_t staff, std::int16_t measure, std::int32_t edu) {
  std::shared_ptr<StaffSpec> spec = part.StaffSpecs(staff);
  spec->LoadCurrent(spec->Cmper(), measure, edu);
  part.InitializeFromStaffStyle(staff);
  part.NextStyleChange(staff);
}

void InitializeParts(Run& run) {
  Guard("ToXml InitializeParts error ", Code(0x80040320), [&] {
    std::vector<Slot> slots(static_cast<std::size_t>(std::max<std::int16_t>(run.SlotCount, 0)));
    for (std::size_t i = 0; i < slots.size(); ++i) {
      InstrumentUsed used;
      used.Load(0, static_cast<std::int16_t>(i));
      Slot& slot = slots[i];
      slot.spec = std::make_shared<StaffSpec>();
      slot.spec->FinaleVersion(run.FinaleVersion);
      slot.spec->Load(used.Inst(), 0);
      slot.names = {slot.spec->FullNameText(), slot.spec->AbbrvNameText()};
      slot.hidden = slot.ownNamesHidden();
    }

    std::vector<Group> groups;
    const std::int16_t count = CountGroups();
    std::int16_t key = 0;
    for (std::int16_t g = 0; g < count; ++g) {
      auto spec = std::make_unique<GroupSpec>();
      spec->FinaleVersion(run.FinaleVersion);
      if (!model::Answered({answers::GroupSpecNoNext}, [&] { spec->GetNext(0, key); })) break;
      key = spec->Cmper2();
      Group group;
      group.texts = {spec->FullNameText(), spec->AbrvNameText()};
      group.first = FxInstToSlot(spec->StartInst(), 0);
      group.last = FxInstToSlot(spec->EndInst(), 0);
      group.inScore = group.first >= 1 && group.last <= run.SlotCount && group.first <= group.last;
      group.spec = std::move(spec);
      groups.push_back(std::move(group));
    }

    std::int16_t mergedAway = 0;
    classify(run, slots, groups, mergedAway);

    run.PartCount = static_cast<std::int16_t>(run.SlotCount - mergedAway);
    run.Parts.clear();
    std::int16_t s = 1;
    for (std::int16_t p = 1; p <= run.PartCount; ++p) {
      Slot& slot = slots[static_cast<std::size_t>(s - 1)];
      auto part = std::make_unique<XmlPart>();
      part->FinaleVersion(run.FinaleVersion);
      part->Number(p);
      part->StartSlot(s);
      part->StartStaff(FxSlotToInst(s, 0));
      part->Staves(slot.staves);
      part->Measure(1);
      part->MeasureNumber("1");
      for (std::int16_t k = 1; k <= slot.staves; ++k) {
        Slot& staff = slots[static_cast<std::size_t>(s + k - 2)];
        staff.owner = p;
        part->StaffSpecs(k, staff.spec);
        ReloadStaffStyle(*part, k, 1, 0);
      }
      run.Parts.push_back(std::move(part));
      s = static_cast<std::int16_t>(s + slot.staves);
    }

    dom::Node list = AppendElement(run.ScoreRoot, "part-list");
    PartIds ids(run.ScoreRoot);
    for (std::int16_t p = 1; p <= run.PartCount; ++p) {
      XmlPart& part = run.Part(p);
      const std::string id = "P" + std::to_string(p);
      dom::Node scorePart = AppendElement(list, "score-part");
      scorePart.setAttribute("id", id);
      ids.Add(scorePart);
      part.ScorePart(scorePart, ids);
      const Slot& first = slots[static_cast<std::size_t>(part.StartSlot() - 1)];
      const Names& names = first.names;
      // A part without a name gets the format's required one, not printed:
      // it names nothing on the page (the import reads it as no name).
      dom::Node name =
          AppendElement(scorePart, "part-name", blank(names.full) ? std::string("Quavrel Part") : names.full);
      if (first.hidden || blank(names.full)) name.setAttribute("print-object", "no");
      if (!blank(names.abbreviated)) {
        dom::Node abbreviation = AppendElement(scorePart, "part-abbreviation", names.abbreviated);
        if (first.hidden) abbreviation.setAttribute("print-object", "no");
      }
      LoadScoreInstruments(run, scorePart, part);
      dom::Node partElement = AppendElement(run.ScoreRoot, "part");
      partElement.setAttribute("id", id);
      ids.Add(partElement);
      part.Part(partElement, ids);
    }
    writeGroups(run, slots, groups, list);
    removeSameDevices(run);
    TimeSignatureAbbreviations(run.AbbreviateCommonTime, run.AbbreviateCutTime);
  });
}

bool RangeCheck(Run& run, std::int16_t first, std::int16_t last) {
  return Guard("ToXml RangeCheck error ", Code(0x800406F9), [&] {
    if (first > last) return false;
    const auto count = static_cast<std::size_t>(last - first + 1);
    std::vector<StaffSpec> specs(count);
    std::vector<std::int16_t> staves(count);
    std::vector<bool> done(count, false), tablature(count, false);
    for (std::size_t k = 0; k < count; ++k) {
      staves[k] = FxSlotToInst(static_cast<std::int16_t>(first + static_cast<std::int16_t>(k)), 0);
      specs[k].FinaleVersion(run.FinaleVersion);
      if (!loadCurrent(specs[k], staves[k], 1, 0)) done[k] = true;
    }
    // Walk the staff-style stretches of all staves together, from one
    // earliest end to the next.
    bool failed = false, floating = false;
    std::int16_t atMeasure = 1;
    std::int32_t atEdu = 0;
    for (;;) {
      std::int16_t endMeasure = kEndOfPiece;
      std::int32_t endEdu = kEndOfMeasure;
      for (std::size_t k = 0; k < count; ++k) {
        const StaffSpec& spec = specs[k];
        // Staves with keys or times of their own make one part only when
        // they all have them alike (a piano in another key than the voice
        // beside it); what each holds is compared after the walk.
        const std::uint16_t own = floatingBits(spec);
        floating = floating || own != 0;
        if (own != floatingBits(specs[0]) || (spec.Flag() & StaffSpec::kPercussion) ||
            spec.Transposition() != specs[0].Transposition()) {
          failed = true;
        } else if ((spec.Flag() & StaffSpec::kTablature) && spec.FretInstID() > 0) {
          tablature[k] = true;
        }
        if (done[k]) continue;
        if (spec.RangeEndMeas() == kEndOfPiece) {
          done[k] = true;
        } else if (spec.RangeEndMeas() < endMeasure ||
                   (spec.RangeEndMeas() == endMeasure && spec.RangeEndEdu() < endEdu)) {
          endMeasure = spec.RangeEndMeas();
          endEdu = spec.RangeEndEdu();
        }
      }
      if (failed || std::all_of(done.begin(), done.end(), [](bool d) { return d; })) break;
      std::int16_t nextMeasure = endMeasure;
      std::int32_t nextEdu = 0;
      if (endEdu == kEndOfMeasure)
        nextMeasure = static_cast<std::int16_t>(endMeasure + 1);
      else
        nextEdu = endEdu + 1;
      // A stretch that ends before the point already reached would be read
      // again and again: the walk ends there.
      if (nextMeasure < atMeasure || (nextMeasure == atMeasure && nextEdu <= atEdu)) break;
      atMeasure = nextMeasure;
      atEdu = nextEdu;
      for (std::size_t k = 0; k < count; ++k)
        if (!done[k] && !loadCurrent(specs[k], staves[k], atMeasure, atEdu)) done[k] = true;
    }
    if (failed || std::count(tablature.begin(), tablature.end(), true) > 1) return false;
    return !floating || sameOwnSignatures(run, staves);
  });
}

}  // namespace trelmont::exporting
