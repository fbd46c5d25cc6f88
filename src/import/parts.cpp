// The part list turned into the document's staff structure: one XmlPart per
// score-part with its first staff slot, the staff groups of the part-group
// elements, the removal of the document's old groups and surplus slots, the
// new groups, and the default fonts that the loaders need.
#include <set>
#include <string>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/fonts.hpp"
#include "common/skipped_marks.hpp"
#include "import/loading_support.hpp"
#include "import/procedures.hpp"
#include "model/answered.hpp"
#include "model/document_defaults.hpp"
#include "records/answers.hpp"
#include "records/groups.hpp"
#include "records/usage.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

// A part group's brace groups whole parts, whatever the names of their
// staves: the export must not make them one part.
std::int16_t SymbolOf(const std::string& text) {
  if (text == "brace") return GroupSpec::kBraceOverParts;
  if (text == "line") return 1;
  return 6;
}

void StartGroup(GroupEntry& group, const dom::Node& element, std::int16_t slot) {
  group.Number = element.getAttribute("number").value_or("");
  group.StartSlot = slot;
  for (dom::Node child : element.childNodes()) {
    const std::string tag = child.tagName();
    if (tag == "group-name")
      group.Name = child.text();
    else if (tag == "group-abbreviation")
      group.Abbreviation = child.text();
    else if (tag == "group-symbol")
      group.Symbol = SymbolOf(child.text());
    else if (tag == "group-barline")
      group.Barline = true;
  }
}

// The latest open group of that number takes the stop; a stop that matches
// none is passed over.
void StopGroup(std::vector<GroupEntry>& groups, std::size_t started, const std::string& number, std::int16_t slot) {
  for (std::size_t i = started; i-- > 0;) {
    if (groups[i].Number == number && groups[i].EndSlot == 0) {
      groups[i].EndSlot = rt::checked16(slot - 1);
      return;
    }
  }
}

// A part's name as the score displays it (`part-name-display`: "Clarinet
// in B" with a flat sign), which the host does not hold: the part shows its
// `part-name` (or `part-abbreviation`). A display of plain text that reads
// as that name shows nothing else and says nothing.
void NameDisplayLeftOut(const MarkPlace& place, const dom::Node& scorePart, const std::string& name) {
  const dom::Node display = model::childElement(scorePart, name + "-display");
  if (!display) return;
  std::string text;
  bool plain = true;
  for (const dom::Node& child : model::elementChildren(display)) {
    plain = plain && child.isElement("display-text");
    text += child.text();
  }
  if (plain && !model::attributeIs(display, "print-object", "no") && text == model::childText(scorePart, name))
    return;
  const std::string what = name == "part-name" ? "name" : "abbreviation";
  SkipMark({place.part, {}, name + "-display"},
           "the part's " + name + " is held as written; the " + what + " as the score displays it is left out");
}

// The part's names reach the host in its code page, and hidden only both
// together (`PartNamesShown`): the log names a name the host cannot show or
// hide as the score does.
void NoteNameCharacters(const XmlPart& part, const dom::Node& scorePart) {
  const MarkPlace place{std::to_string(part.Number()), {}, {}};
  const std::string abbreviation = model::childText(scorePart, "part-abbreviation");
  loading::NoteReplacedCharacters(place, "part name", model::childText(scorePart, "part-name"));
  loading::NoteReplacedCharacters(place, "part abbreviation", abbreviation);
  const PartNameDisplay display = PartNamesShown(scorePart);
  if (display.AbbreviationLeftOut)
    SkipMark({place.part, {}, "part-abbreviation"},
             "the hidden abbreviation \"" + abbreviation +
                 "\" is not written: the host hides a part's two names only together, and the part name shows");
  if (display.AbbreviationHiddenToo)
    HoldMark(place, "the abbreviation \"" + abbreviation +
                        "\" is held hidden with the hidden part name: the host hides a part's two names only together");
  NameDisplayLeftOut(place, scorePart, "part-name");
  NameDisplayLeftOut(place, scorePart, "part-abbreviation");
}

std::unique_ptr<DefaultFontPrefs> LoadedFontPrefs(std::int16_t preference) {
  auto prefs = std::make_unique<DefaultFontPrefs>();
  prefs->Load(preference);
  return prefs;
}

}  // namespace

void InitializeParts(Run& run) {
  Guard("FromXml InitializeParts error ", Code(0x800404D9), [&] {
    dom::Node list = run.Root.selectSingleNode("part-list");
    if (!list) rt::raiseRuntime(rt::err::ObjectNotSet);
    run.Parts = rt::checked16(list.selectNodes("score-part").length());
    run.XmlParts.clear();
    run.XmlParts.reserve(static_cast<std::size_t>(run.Parts));
    const long groupCount = list.selectNodes("part-group[@type='start']").length();
    run.Groups.assign(static_cast<std::size_t>(groupCount), GroupEntry{});

    std::int16_t nextSlot = 1;
    std::size_t started = 0;
    const PartIds ids(run.Root);
    for (dom::Node child : list.selectNodes("*")) {
      if (child.tagName() == "score-part") {
        auto part = std::make_unique<XmlPart>();
        part->FinaleVersion(run.FinaleVersion);
        part->Number(rt::checked16(static_cast<std::int32_t>(run.XmlParts.size()) + 1));
        part->ScorePart(child, ids);
        NoteNameCharacters(*part, child);
        DropUnreadableNumbers(run, *part);
        part->StartSlot(nextSlot);
        nextSlot = rt::checked16(std::int32_t{nextSlot} + part->Staves());
        run.XmlParts.push_back(std::move(part));
      } else if (groupCount >= 1) {
        if (child.getAttribute("type").value_or("") == "start") {
          // Counted by the same test, so there is an entry for every start.
          StartGroup(run.Groups[started++], child, nextSlot);
        } else {
          StopGroup(run.Groups, started, child.getAttribute("number").value_or(""), nextSlot);
        }
      }
    }
    run.Staves = rt::checked16(nextSlot - 1);
  });
}

void LogPartsLeftOut(Run& run) {
  Guard("FromXml LogPartsLeftOut error ", Code(0x800404D9), [&] {
    std::set<std::string> listed;
    for (const auto& part : run.XmlParts) listed.insert(part->ScorePart().getAttribute("id").value_or(""));
    std::set<std::string> taken;
    for (const dom::Node& part : run.Root.selectNodes("part")) {
      const std::string id = part.getAttribute("id").value_or("");
      std::string why;
      if (!listed.contains(id))
        why = "it is not in the part list";
      else if (!taken.insert(id).second)
        why = "an earlier part has the same id";
      else
        continue;
      const long measures = part.selectNodes("measure").length();
      SkipMark({"", "", "part " + id},
               why + "; its " + std::to_string(measures) + (measures == 1 ? " measure is" : " measures are") +
                   " left out");
    }
  });
}

void DeleteGroups(Run& run) {
  Guard("FromXml DeleteGroups error ", Code(0x80040783), [&] {
    GroupSpec group;
    group.FinaleVersion(run.FinaleVersion);
    std::int16_t cmper1 = 0, cmper2 = 0;
    while (model::Answered({answers::GroupSpecNoNext}, [&] { group.GetNext(cmper1, cmper2); })) {
      cmper1 = group.Cmper1();
      cmper2 = group.Cmper2();
      group.Delete();
    }
  });
}

void DeleteExtraSlots(Run& run) {
  Guard("FromXml DeleteExtraSlots error ", Code(0x800406F8), [&] {
    InstrumentUsed slot;
    while (model::Answered({answers::InstrumentUsedAbsent}, [&] { slot.Load(0, run.Staves); })) slot.Delete();
  });
}

void InitializeGroups(Run& run) {
  Guard("FromXml InitializeGroups error ", Code(0x800404DA), [&] {
    long barlines = 0;
    for (const GroupEntry& entry : run.Groups) {
      if (entry.StartSlot < 1 || entry.EndSlot < 1) continue;
      GroupSpec group;
      group.FinaleVersion(run.FinaleVersion);
      group.Create(0, -1);
      group.StartInst(FxSlotToInst(entry.StartSlot, 0));
      group.EndInst(FxSlotToInst(entry.EndSlot, 0));
      group.BracketID(entry.Symbol);
      group.BracketBracpos(-12);
      const std::string number = entry.Number.empty() ? std::string() : " " + entry.Number;
      loading::NoteReplacedCharacters(MarkPlace{}, "name of part group" + number, entry.Name);
      loading::NoteReplacedCharacters(MarkPlace{}, "abbreviation of part group" + number, entry.Abbreviation);
      if (!entry.Name.empty()) {
        group.FullNameText(entry.Name);
        group.FullNameXadj(-48);
      }
      if (!entry.Abbreviation.empty()) {
        group.AbrvNameText(entry.Abbreviation);
        group.AbrvNameXadj(-48);
      }
      group.Save();
      if (entry.Barline) ++barlines;
    }
    if (barlines > 0)
      SkipMark({{}, {}, "group-barline"},
               "the staff groups are written without a barline setting of their own; that of " +
                   loading::Counted(barlines, "part group", "part groups") + " is left out");
  });
}

void InitializeFontPrefs(Run& run) {
  Guard("FromXml InitializeFontPrefs error ", Code(0x80040734), [&] {
    run.MusicFontPrefs = LoadedFontPrefs(0);
    run.TextFontPrefs = LoadedFontPrefs(8);
    run.ArticulationFontPrefs = LoadedFontPrefs(27);
    if (!IsMusicFont(run.ArticulationFontPrefs->FontName())) run.ArticulationFontPrefs->Load(0);
    run.NoteheadFontPrefs = LoadedFontPrefs(24);
    run.AccidentalFontPrefs = LoadedFontPrefs(19);
    run.NoteheadFontPrefs->FontName(PercussionFont(run.NoteheadFontPrefs->FontName()));
    run.AccidentalFontPrefs->FontName(PercussionFont(run.AccidentalFontPrefs->FontName()));
    run.NoteheadFontPrefs->Font(FindFont(run.NoteheadFontPrefs->FontName()));
    run.AccidentalFontPrefs->Font(FindFont(run.AccidentalFontPrefs->FontName()));
  });
}

}  // namespace trelmont::importing
