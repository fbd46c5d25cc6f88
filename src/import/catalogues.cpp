// The catalogues of the definitions that the document already holds, each
// indexed by Name, and the lookups that create a definition at the first use
// of a Name the document lacks (articulations, text expressions). Staff
// styles are looked up by measure_styles.cpp, chord suffixes by chords.cpp.
#include <cstdint>
#include <memory>
#include <string>

#include "common/errors.hpp"
#include "import/catalogues.hpp"
#include "import/loading_support.hpp"
#include "import/run.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "records/answers.hpp"
#include "records/articulations.hpp"
#include "records/chords.hpp"
#include "records/custom_lines.hpp"
#include "records/expressions.hpp"
#include "records/staff_styles.hpp"

namespace trelmont::importing {

namespace {

using answers::Code;

bool StartsWith(const std::string& text, std::string_view lead) { return text.rfind(lead, 0) == 0; }

}  // namespace

// Each call rebuilds its own part of run.Definitions. This belongs before the lookups below: they
// would find empty indexes and create definitions that the document already has.
void InitializeCatalogues(Run& run) {
  InitializeArticulations(run);
  InitializeExpressions(run);
  InitializeHarmonies(run);
  InitializeStaffStyles(run);
  InitializeCustomLines(run);
}

// Walks the definitions by asking for the one after the last number, starting from 0, until
// Answered gives false; the no-next code is passed to it for that. Both the catalogue and its name
// index are made anew first, so nothing of an earlier filling remains.
void InitializeArticulations(Run& run) {
  Guard("FromXml InitializeArticulations error ", Code(0x800403FA), [&] {
    Catalogues& c = run.Definitions;
    c.Articulations = std::make_unique<XmlArticulations>();
    c.ArticulationNames = NameIndex();
    ArticulationDefinition definition;
    std::int16_t cmper = 0;
    while (model::Answered({answers::ArticulationDefinitionNoNext}, [&] { definition.GetNext(cmper, 0); })) {
      // Moves on before the skips below; otherwise a skipped definition would be asked for again
      // and the walk would not advance.
      cmper = definition.Cmper();
      auto entry = std::make_shared<XmlArticulation>();
      entry->Create(cmper, *run.Document);
      if (!entry->Element()) continue;
      // A definition with content but no name cannot be found by any element:
      // it is left out rather than ending the import.
      if (entry->Name().empty()) {
        SkipMark({"", "", "articulation definition " + std::to_string(cmper)}, "it has content but no name");
        continue;
      }
      c.Articulations->Add(entry);
      c.ArticulationNames.Add(entry->Name(), entry->Number());
    }
  });
}

void InitializeExpressions(Run& run) {
  Guard("FromXml InitializeExpressions error ", Code(0x8004044F), [&] {
    Catalogues& c = run.Definitions;
    c.Expressions = std::make_unique<XmlTextExpressions>();
    c.ExpressionNames = NameIndex();
    TextExpression expression;
    expression.FinaleVersion(run.FinaleVersion);
    std::int16_t cmper = 0;
    // Either of the two no-next codes can end this walk.
    while (model::Answered({answers::TextExpressionNoNext, answers::TextExpression2004NoNext},
                           [&] { expression.GetNext(cmper, 0); })) {
      cmper = expression.Cmper();
      auto entry = std::make_shared<XmlTextExpression>();
      entry->FromFinale(cmper, *run.Document, run.FinaleVersion);
      // Unlike a nameless articulation, a nameless expression is passed over without a mark.
      if (entry->Name().empty()) continue;
      c.Expressions->Add(entry);
      c.ExpressionNames.Add(entry->Name(), entry->Number());
      // An expression with a sound name is indexed twice under one number, so LoadTextExpression
      // finds it by either name.
      if (!entry->SoundName().empty()) c.ExpressionNames.Add(entry->SoundName(), entry->Number());
    }
  });
}

// Leaves both the catalogue and its index null when the score has no harmony element, so their
// users must allow for null. The reset comes before that test, so that an earlier catalogue does
// not survive it.
void InitializeHarmonies(Run& run) {
  Guard("FromXml InitializeHarmonies error ", Code(0x80040643), [&] {
    Catalogues& c = run.Definitions;
    c.Harmonies.reset();
    c.HarmonyNames.reset();
    if (!run.Root || !model::firstDescendant(run.Root, "harmony")) return;
    c.Harmonies = std::make_unique<XmlHarmonies>();
    c.HarmonyNames = std::make_unique<NameIndex>();
    const auto keep = [&](const std::shared_ptr<XmlHarmony>& entry) {
      if (entry->Name().empty()) return;
      c.Harmonies->Add(entry);
      c.HarmonyNames->Add(entry->Name(), entry->Number());
    };
    // Suffix 0 is read directly, because the walk below asks only for what follows it.
    auto first = std::make_shared<XmlHarmony>();
    first->Create(0, *run.Document);
    keep(first);
    // One suffix spans several playback incidences: the walk goes on after
    // the last incidence of the suffix just read.
    std::int16_t cmper = 0;
    std::int16_t inci = first->LastInci();
    ChordPlayback playback;
    while (model::Answered({answers::ChordPlaybackNoNext}, [&] { playback.GetNext(cmper, inci); })) {
      cmper = playback.Cmper();
      auto entry = std::make_shared<XmlHarmony>();
      entry->Create(cmper, *run.Document);
      // If suffix 4 ends at incidence 2, the next request is for what follows (4, 2). Passing 0
      // instead could answer with suffix 4 again.
      inci = entry->LastInci();
      keep(entry);
    }
  });
}

// The catalogue stays null unless the score has a measure-style or a transpose element. No
// separate name index is filled here, and each entry is made from the record the walk has just
// read, not from its number.
void InitializeStaffStyles(Run& run) {
  Guard("FromXml InitializeStaffStyles error ", Code(0x8004074E), [&] {
    Catalogues& c = run.Definitions;
    c.StaffStyles.reset();
    if (!run.Root) return;
    if (!model::firstDescendant(run.Root, "measure-style") && !model::firstDescendant(run.Root, "transpose")) return;
    c.StaffStyles = std::make_unique<XmlStaffStyles>();
    StaffStyle style;
    style.FinaleVersion(run.FinaleVersion);
    std::int16_t cmper = 0;
    while (model::Answered({answers::StaffStyleNoNext, answers::StaffStyle2003NoNext},
                           [&] { style.GetNext(cmper, 0); })) {
      cmper = style.Cmper();
      auto entry = std::make_shared<XmlStaffStyle>();
      entry->FinaleVersion(run.FinaleVersion);
      entry->Create(style);
      if (!entry->Name().empty()) c.StaffStyles->Add(entry);
    }
  });
}

void InitializeCustomLines(Run& run) {
  Guard("FromXml InitializeCustomLines error ", Code(0x80040758), [&] {
    Catalogues& c = run.Definitions;
    c.CustomLines = std::make_unique<XmlCustomLines>();
    // Zero means that no line of that kind has been found, which the slot test below relies on.
    c.SolidLine = c.DashedLine = c.WavyLine = c.DottedLine = c.HammerOnLine = c.PullOffLine = 0;
    c.GlissandoLineName.clear();
    c.TabSlideLineName.clear();
    c.LineSettings = std::make_unique<Settings92>();
    // Loaded before the walk, since each definition's number is compared with the glissando and
    // tab slide styles held here.
    c.LineSettings->Load(-2, 0);
    CustomLineDefinition definition;
    std::int16_t cmper = 0;
    while (model::Answered({answers::CustomLineDefinitionNoNext}, [&] { definition.GetNext(cmper, 0); })) {
      cmper = definition.Cmper();
      auto entry = std::make_shared<XmlCustomLine>();
      entry->FromFinale(cmper);
      const std::string& name = entry->Name();
      if (!name.empty()) {
        c.CustomLines->Add(entry);
        const auto slot = [&](std::int16_t& line, bool matches) {
          if (matches && line == 0) line = cmper;
        };
        slot(c.SolidLine, name == "bracket-solid-start-none-stop-none");
        slot(c.DashedLine, name == "dashes");
        slot(c.WavyLine, name == "bracket-wavy-start-none-stop-none");
        slot(c.DottedLine, name == "bracket-dotted-start-none-stop-none");
        // These two match by the start of the name, so variants with a longer name count too; the
        // four above need the exact name.
        slot(c.HammerOnLine, StartsWith(name, "hammer-on"));
        slot(c.PullOffLine, StartsWith(name, "pull-off"));
      }
      // Stands outside the name test, so a line without a name can still supply the glissando or
      // tab slide type. With no matching definition the text stays empty.
      if (cmper == c.LineSettings->GlissandoStyle()) c.GlissandoLineName = definition.XmlLineType();
      if (cmper == c.LineSettings->TabSlideStyle()) c.TabSlideLineName = definition.XmlLineType();
    }
  });
}

// Answers the definition's number as decimal text, or an empty text when neither name is known nor
// can be created. Creating a definition also catalogues it, so the next request for its name is
// met from the index.
std::string GetArticulation(Run& run, const std::string& name, const std::string& alternative) {
  return Guard("FromXml GetArticulation error ", Code(0x80040760), [&] {
    Catalogues& c = run.Definitions;
    if (!c.Articulations) c.Articulations = std::make_unique<XmlArticulations>();
    const auto find = [&](const std::string& wanted) -> std::string {
      if (const auto number = c.ArticulationNames.Find(wanted)) return std::to_string(*number);
      auto entry = std::make_shared<XmlArticulation>();
      // A failed creation leaves the catalogue and the index as they were.
      if (!entry->CreateDefinition(wanted, Prefs(run.ArticulationFontPrefs), run.FinaleVersion)) return {};
      c.Articulations->Add(entry);
      c.ArticulationNames.Add(entry->Name(), entry->Number());
      return std::to_string(entry->Number());
    };
    std::string answer = find(name);
    // The alternative is tried only after the first name could be neither found nor created, so a
    // new definition of the first name is preferred to an existing one of the alternative.
    if (answer.empty() && !alternative.empty()) answer = find(alternative);
    return answer;
  });
}

// Answers the number of the expression for a mark, or 0 when there is none. The name made from the
// element and the sound is the key: it is looked up first, and only a miss builds a new expression
// and catalogues it.
std::int16_t LoadTextExpression(Run& run, const dom::Node& element, const dom::Node& sound, const XmlPart& part) {
  return Guard("FromXml LoadTextExpression error ", Code(0x80040450), [&]() -> std::int16_t {
    const std::string key = TextExpressionName(element, sound);
    if (key.empty()) return 0;
    const bool oneText = element && element.tagName() == "direction";
    // These notes come before the lookup, so that a repeated mark is noted too, although its
    // expression already exists. A direction is examined as several marks; otherwise the list
    // holds the element alone, which may be null when only a sound is given, hence the tests on
    // text.
    for (const dom::Node& text : oneText ? MarksOfOneText(element) : std::vector<dom::Node>{element}) {
      if (text && (text.tagName() == "words" || text.tagName() == "directive" || text.tagName() == "other-direction"))
        loading::NoteReplacedCharacters(run, part, text.tagName(), text.text());
      // Rehearsal marks are checked for cut text but not for replaced characters.
      if (text && (text.tagName() == "words" || text.tagName() == "rehearsal" || text.tagName() == "directive" ||
                   text.tagName() == "other-direction"))
        loading::NoteCutText(part, text.tagName(), text.text());
    }
    if (element && element.tagName() == "dynamics") {
      if (const std::string held = DynamicsWithoutSign(element); !held.empty()) {
        // Kept, in the nearest form the host shows: the export writes it
        // back as words.
        HoldMark(loading::MarkAt(part, {}),
                 "the dynamics \"" + held + "\" have no sign in the music font and are kept as text",
                 Many(
                     [](long n) {
                       return "the part's " + std::to_string(n) +
                              " text dynamics have no sign in the music font and are kept as text";
                     },
                     "\"" + held + "\""));
        loading::NoteReplacedCharacters(run, part, "dynamics", held);
        loading::NoteCutText(part, "dynamics", held);
      }
    }
    Catalogues& c = run.Definitions;
    if (!c.Expressions) c.Expressions = std::make_unique<XmlTextExpressions>();
    if (const auto number = c.ExpressionNames.Find(key)) return *number;
    auto entry = std::make_shared<XmlTextExpression>();
    const DefaultFontPrefs& music = Prefs(run.MusicFontPrefs);
    const DefaultFontPrefs& text = Prefs(run.TextFontPrefs);
    // The font numbers and sizes are set before FromXml, which builds the expression from the
    // element.
    entry->MusicFontNumber(music.Font());
    entry->MusicFontSize(music.Size());
    entry->TextFontNumber(text.Font());
    entry->TextFontSize(text.Size());
    entry->FromXml(element, sound, key, run.FinaleVersion, run.EnclosureLineWidth);
    if (entry->Number() == 0) {
      // Nothing the host can show (a pedal change, an unknown dynamic): the
      // mark is left out; catalogued, a second such mark would collide.
      SkipMark(loading::MarkAt(part, element ? element.tagName() : std::string("sound")),
               "no expression can be made for \"" + key + "\"",
               Many(
                   [](long n) {
                     return "the part's " + std::to_string(n) + " marks no expression can be made for are left out";
                   },
                   "\"" + key + "\""));
      return 0;
    }
    c.Expressions->Add(entry);
    c.ExpressionNames.Add(entry->Name(), entry->Number());
    // Indexed under the sound name as well, in the same way as the expressions read from the
    // document, so a later mark whose key is that name reuses this number.
    if (!entry->SoundName().empty()) c.ExpressionNames.Add(entry->SoundName(), entry->Number());
    return entry->Number();
  });
}

}  // namespace trelmont::importing
