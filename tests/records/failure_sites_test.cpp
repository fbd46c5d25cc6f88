// Every failure site of every record class: the number, source and
// description raised, and the log line written (or none for the answers that
// callers compare). Keys are passed as 7 and 3 wherever a class has them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame_fixture.hpp"
#include "record_engines.hpp"
#include "host/services.hpp"
#include "records/clefs.hpp"
#include "records/fonts.hpp"
#include "records/frames.hpp"
#include "records/groups.hpp"
#include "records/header.hpp"
#include "records/instruments.hpp"
#include "records/keys.hpp"
#include "records/measure.hpp"
#include "records/metrics.hpp"
#include "records/options.hpp"
#include "records/staff_lists.hpp"
#include "records/staff_spec.hpp"
#include "records/staff_styles.hpp"
#include "records/text_blocks.hpp"
#include "records/time.hpp"
#include "records/usage.hpp"

namespace trelmont::test {
namespace {

using engines::ClassSites;
using engines::Make;
using engines::Site;
using engines::Usual;
using engines::Version;

// Lists the classes with the codes and log lines expected of them. Usual builds the entry where a
// class has the common seven sites; where it has fewer, or texts of its own, the fields are set by
// hand and the sites it lacks are left unset.
std::vector<ClassSites> AllClasses() {
  std::vector<ClassSites> all;
  ClassSites m{"MeasureSpec", "MeasureSpec", Make<MeasureSpec>()};
  // A Site pairs a code with its exact log line, whereas absent is a bare code because nothing is
  // logged for that answer. The texts show only the first key, 7, although Create takes two.
  m.createFailed = Site{0x800402FE, "Finale creation of new MeasureSpec 7 failed"};
  m.loadNewFailed = Site{0x800402FF, "Finale load of new MeasureSpec 7 failed"};
  m.absent = 0x80040300;
  m.saveFailed = Site{0x80040301, "Finale save of MeasureSpec 7 failed"};
  m.deleteFailed = Site{0x800403C1, "Finale deletion of MeasureSpec 7 failed"};
  // These codes belong to the handlers. They apply when the host raises an error of its own inside
  // the method, instead of answering that the call failed.
  m.onCreate = 0x8004025F, m.onLoad = 0x80040260, m.onSave = 0x80040261, m.onDelete = 0x800403C2;
  all.push_back(m);
  // The names can differ: the second is MeasureFloatX here, while the first and third are
  // MeasureFloat. Classes whose names agree use the shorter form of Usual.
  all.push_back(Usual("MeasureFloat", "MeasureFloatX", "MeasureFloat", Make<MeasureFloat>(), "7, 3",
      {0x8004037A, 0x8004037B, 0x8004037C, 0x8004037D, 0x8004026B, 0x8004026C, 0x8004026D}));
  ClassSites iu = Usual("InstrumentUsed", Make<InstrumentUsed>(), "7, 3",
      {0x80040372, 0x80040373, 0x80040374, 0x80040375, 0x80040274, 0x80040275, 0x80040276});
  // Deletion is not among the seven codes of Usual, so it is added to the result. Its text shows 7
  // alone, though the other texts of this class show 7, 3.
  iu.deleteFailed = Site{0x800406F6, "Finale deletion of InstrumentUsed 7 failed"};
  iu.onDelete = 0x800406F7;
  all.push_back(iu);
  all.push_back(Usual("Tempo", Make<Tempo>(), "7, 3",
      {0x8004039E, 0x8004039F, 0x800403A0, 0x800403A1, 0x80040277, 0x80040278, 0x80040279}));
  all.push_back(Usual("KeyFormat", Make<KeyFormat>(), "7, 3",
      {0x80040414, 0x80040415, 0x80040416, 0x80040417, 0x80040411, 0x80040412, 0x80040413}));
  all.push_back(Usual("KeyMap", Make<KeyMap>(), "7, 3",
      {0x8004042B, 0x8004042C, 0x8004042D, 0x8004042E, 0x80040428, 0x80040429, 0x8004042A}));
  all.push_back(Usual("AccidentalOrder", Make<AccidentalOrder>(), "7, 3",
      {0x8004040D, 0x8004040E, 0x8004040F, 0x80040410, 0x8004040A, 0x8004040B, 0x8004040C}));
  all.push_back(Usual("AccidentalAmount", Make<AccidentalAmount>(), "7, 3",
      {0x80040406, 0x80040407, 0x80040408, 0x80040409, 0x80040403, 0x80040404, 0x80040405}));
  all.push_back(Usual("ToneCenter", Make<ToneCenter>(), "7, 3",
      {0x80040422, 0x80040423, 0x80040424, 0x80040425, 0x8004041F, 0x80040420, 0x80040421}));
  all.push_back(Usual("TimeUpper", "CompositeTimeUpper", "TimeUpper", Make<TimeUpper>(), "7, 3",
      {0x8004047E, 0x8004047F, 0x80040480, 0x80040481, 0x80040482, 0x80040483, 0x80040484}));
  all.push_back(Usual("TimeLower", "CompositeTimeLower", "TimeLower", Make<TimeLower>(), "7, 3",
      {0x80040485, 0x80040486, 0x80040487, 0x80040488, 0x80040489, 0x8004048A, 0x8004048B}));

  ClassSites font{"FontName", "FontInfo", Make<FontName>()};
  // The wording has to match to the letter and is not uniform: "create of" here, "creation of" for
  // MeasureSpec. The second name above, FontInfo, does not appear in the texts.
  font.createFailed = Site{0x80040440, "Finale create of FontName 7 failed"};
  font.loadNewFailed = Site{0x80040441, "Finale load of new FontName 7 failed"};
  font.absent = 0x80040442;
  font.noNext = 0x800406AB;
  font.onCreate = 0x8004043D, font.onLoad = 0x8004043E, font.onNext = 0x800406AC;
  all.push_back(font);
  ClassSites layer{"LayerPrefs", "LayerPrefs", Make<LayerPrefs>()};
  layer.absent = 0x8004049A, layer.onLoad = 0x8004049B;
  all.push_back(layer);
  ClassSites fonts{"DefaultFontPrefs", "DefaultFontPrefs", Make<DefaultFontPrefs>()};
  fonts.absent = 0x80040647, fonts.onLoad = 0x80040648;
  all.push_back(fonts);
  ClassSites tuplets{"TupletPrefs", "TupletPrefs", Make<TupletPrefs>()};
  tuplets.absent = 0x80040649, tuplets.onLoad = 0x8004064A;
  all.push_back(tuplets);

  ClassSites header{"Header", "Header", Make<Header>()};
  // The text for Header shows no key. Each handler's number comes just before that of its failure,
  // 0x80040465 before 0x80040466 for the load, while in the lists of seven the handlers come last.
  header.absent = 0x80040466;
  header.saveFailed = Site{0x80040468, "Finale save of Header failed"};
  header.onLoad = 0x80040465, header.onSave = 0x80040467;
  all.push_back(header);

  all.push_back(Usual("StaffListScore", Make<StaffListScore>(), "7",
      {0x800404B2, 0x800404B3, 0x800404B4, 0x800404B5, 0x800404B6, 0x800404B7, 0x800404B8}));
  all.push_back(Usual("StaffListParts", Make<StaffListParts>(), "7",
      {0x8004052D, 0x8004052E, 0x8004052F, 0x80040530, 0x80040531, 0x80040532, 0x80040533}));
  all.push_back(Usual("StaffListText", Make<StaffListText>(), "7",
      {0x800404B9, 0x800404BA, 0x800404BB, 0x800404BC, 0x800404BD, 0x800404BE, 0x800404BF}));

  ClassSites fret = Usual("FretInstrument", Make<FretInstrument>(), "7",
      {0x80040676, 0x80040677, 0x80040678, 0x80040679, 0x8004067A, 0x8004067B, 0x8004067C});
  // The GetNext codes lie well away from the others of this class, 0x800406A1 against 0x80040676
  // to 0x8004067C, so they cannot be counted on from them.
  fret.noNext = 0x800406A1, fret.onNext = 0x800406A2;
  all.push_back(fret);
  all.push_back(Usual("PercussionMapTitle", Make<PercussionMapTitle>(), "7",
      {0x800406AE, 0x800406AF, 0x800406B0, 0x800406B1, 0x800406B2, 0x800406B3, 0x800406B4}));
  all.push_back(Usual("PercussionNoteName", Make<PercussionNoteName>(), "7, 3",
      {0x800406B5, 0x800406B6, 0x800406B7, 0x800406B8, 0x800406B9, 0x800406BA, 0x800406BB}));
  all.push_back(Usual("PercussionNoteDef", Make<PercussionNoteDef>(), "7, 3",
      {0x800406C3, 0x800406C4, 0x800406C5, 0x800406C6, 0x800406C7, 0x800406C8, 0x800406C9}));
  all.push_back(Usual("DrumStaff", Make<DrumStaff>(), "7",
      {0x800406BC, 0x800406BD, 0x800406BE, 0x800406BF, 0x800406C0, 0x800406C1, 0x800406C2}));

  // Text blocks, staves, styles, groups and clefs, in each host form.
  all.push_back(Usual("TextBlock", "TextBlock", "TextBlock", Make<TextBlock>(Version<TextBlock>(2003)), "7",
      {0x80040306, 0x80040307, 0x80040308, 0x80040309, 0x800402CC, 0x800402CD, 0x800402CE}));
  // The 2004 form has its own codes for the first four sites but shares the handlers 0x800402CC to
  // 0x800402CE with the 2003 form.
  all.push_back(Usual("TextBlock", "TextBlock2004", "TextBlock2004", Make<TextBlock>(Version<TextBlock>(2004)), "7",
      {0x8004079D, 0x8004079E, 0x8004079F, 0x800407A0, 0x800402CC, 0x800402CD, 0x800402CE}));
  all.push_back(Usual("StaffSpec", "StaffSpec", "StaffSpec", Make<StaffSpec>(Version<StaffSpec>(2002)), "7",
      {0x80040302, 0x80040303, 0x80040304, 0x80040305, 0x80040262, 0x80040263, 0x80040264}));
  // StaffSpec changes form between 2002 and 2003, one version earlier than TextBlock, and
  // StaffStyle below does the same. The versions passed sit directly on either side of that step.
  all.push_back(Usual("StaffSpec", "StaffSpec2003", "StaffSpec2003", Make<StaffSpec>(Version<StaffSpec>(2003)), "7",
      {0x80040671, 0x80040672, 0x80040673, 0x80040674, 0x80040262, 0x80040263, 0x80040264}));
  ClassSites style = Usual("StaffStyle", Make<StaffStyle>(Version<StaffStyle>(2002)), "7",
      {0x8004071B, 0x8004071C, 0x8004071D, 0x8004071E, 0x80040723, 0x80040724, 0x80040725});
  style.noNext = 0x80040749, style.onNext = 0x8004074A;
  all.push_back(style);
  ClassSites style3 = Usual("StaffStyle", "StaffStyle2003", "StaffStyle2003",
      Make<StaffStyle>(Version<StaffStyle>(2003)), "7",
      {0x8004071F, 0x80040720, 0x80040721, 0x80040722, 0x80040723, 0x80040724, 0x80040725});
  // The no-next answer goes with the form, 0x80040762 here against 0x80040749 before, while onNext
  // is one handler for both.
  style3.noNext = 0x80040762, style3.onNext = 0x8004074A;
  all.push_back(style3);
  ClassSites assign = Usual("StaffStyleAssign", Make<StaffStyleAssign>(), "7, 3",
      {0x80040625, 0x80040626, 0x80040627, 0x80040628, 0x80040629, 0x8004062A, 0x8004062B});
  // The absent answer does write a log line for this class, the only entry in this list to have
  // one, and in a wording unlike the other texts.
  assign.absentLog = "Could not load staff style assign cmper = 7, inci = 3";
  all.push_back(assign);
  ClassSites group = Usual("GroupSpec", Make<GroupSpec>(), "7, 3",
      {0x80040322, 0x80040323, 0x80040324, 0x80040325, 0x8004026E, 0x8004026F, 0x80040270});
  // This text names both keys and says "delete", where InstrumentUsed names 7 alone and says
  // "deletion".
  group.deleteFailed = Site{0x8004077F, "Finale delete of GroupSpec 7, 3 failed"};
  group.noNext = 0x80040781, group.onNext = 0x80040782, group.onDelete = 0x80040780;
  all.push_back(group);
  ClassSites cell = Usual("Gfhold", Make<Gfhold>(), "7, 3",
      {0x80040346, 0x80040347, 0x80040348, 0x80040349, 0x80040271, 0x80040272, 0x80040273});
  cell.noNext = 0x8004045C, cell.onNext = 0x8004045D;
  all.push_back(cell);
  // Of the codes, only the first four and noNext differ from the entry above; the handlers, onNext
  // among them, are the same in both forms.
  ClassSites cell4 = Usual("Gfhold", "Gfhold2004", "Gfhold2004", Make<Gfhold>(Version<Gfhold>(2004)), "7, 3",
      {0x80040798, 0x80040799, 0x8004079A, 0x8004079B, 0x80040271, 0x80040272, 0x80040273});
  cell4.noNext = 0x8004079C, cell4.onNext = 0x8004045D;
  all.push_back(cell4);
  all.push_back(Usual("ClefElement", Make<ClefElement>(), "7, 3",
      {0x800403C6, 0x800403C7, 0x800403C8, 0x800403C9, 0x800403C3, 0x800403C4, 0x800403C5}));

  // The option records: seven codes each, in the order create, load of new,
  // absent, save, and the handlers of Create, Load and Save.
  struct Option {
    std::string name;
    std::function<std::unique_ptr<engines::Subject>()> make;
    // A row with fewer than seven numbers still compiles and leaves the rest 0, so count them when
    // adding one. More than seven are rejected by the compiler.
    std::array<std::uint32_t, 7> codes;
  };
  // The numbers are not always consecutive: Settings25 goes from 0x8004070F to 0x80040711, so a
  // row cannot be worked out from its first code.
  const Option options[] = {
      {"Settings12", Make<Settings12>(), {0x8004068D, 0x8004068E, 0x8004068F, 0x80040690, 0x80040691, 0x80040692, 0x80040693}},
      {"Settings13", Make<Settings13>(), {0x8004050A, 0x8004050B, 0x8004050C, 0x8004050D, 0x8004050E, 0x8004050F, 0x80040510}},
      {"Settings72", Make<Settings72>(), {0x80040512, 0x80040513, 0x80040514, 0x80040515, 0x80040516, 0x80040517, 0x80040518}},
      {"Settings76", Make<Settings76>(), {0x8004069A, 0x8004069B, 0x8004069C, 0x8004069D, 0x8004069E, 0x8004069F, 0x800406A0}},
      {"Settings41", Make<Settings41>(), {0x8004064C, 0x8004064D, 0x8004064E, 0x8004064F, 0x80040650, 0x80040651, 0x80040652}},
      {"Settings44", Make<Settings44>(), {0x80040654, 0x80040655, 0x80040656, 0x80040657, 0x80040658, 0x80040659, 0x8004065A}},
      {"Settings51", Make<Settings51>(), {0x80040541, 0x80040542, 0x80040543, 0x80040544, 0x80040545, 0x80040546, 0x80040547}},
      {"Settings56", Make<Settings56>(), {0x8004054D, 0x8004054E, 0x8004054F, 0x80040550, 0x80040551, 0x80040552, 0x80040553}},
      {"Settings25", Make<Settings25>(), {0x8004070D, 0x8004070E, 0x8004070F, 0x80040711, 0x80040712, 0x80040713, 0x80040714}},
      {"Settings09", Make<Settings09>(), {0x80040582, 0x80040583, 0x80040584, 0x80040585, 0x80040586, 0x80040587, 0x80040588}},
      {"Settings19", Make<Settings19>(), {0x80040477, 0x80040478, 0x80040479, 0x8004047A, 0x8004047B, 0x8004047C, 0x8004047D}},
      {"Settings27", Make<Settings27>(), {0x800405D9, 0x800405DA, 0x800405DB, 0x800405DC, 0x800405DD, 0x800405DE, 0x800405DF}},
      {"Settings39", Make<Settings39>(), {0x800406E2, 0x800406E3, 0x800406E4, 0x800406E5, 0x800406E6, 0x800406E7, 0x800406E8}},
      {"Settings92", Make<Settings92>(), {0x8004061C, 0x8004061D, 0x8004061E, 0x8004061F, 0x80040620, 0x80040621, 0x80040622}},
      {"Settings93", Make<Settings93>(), {0x800405CB, 0x800405CC, 0x800405CD, 0x800405CE, 0x800405CF, 0x800405D0, 0x800405D1}},
  };
  for (const Option& o : options) {
    // Settings25 shows the first key only.
    const std::string keys = o.name == "Settings25" ? "7" : "7, 3";
    all.push_back(Usual(o.name, o.make, keys, o.codes));
  }
  return all;
}

class FailureSites : public engines::RecordEngines {
 protected:
  // The base class, and module with it, is constructed before this member and destroyed after it,
  // so services never outlives the module it was given.
  host::Services services{module};  // the layer count of the newer clef cells
};

TEST_F(FailureSites, EverySiteRaisesItsCodeWithItsLogLineOrNone) { CheckAll(AllClasses()); }

// The host may change the keys of a create that it then refuses: the texts
// show the arguments as the caller passed them.
TEST_F(FailureSites, CreateTextsShowTheArgumentsAsPassed) {
  // The host overwrites the keys and then refuses, so a text built from them after the call would
  // no longer show -1. Create has to keep the passed values for its messages.
  module.failCreateAfterKeys("CreateMeasureSpec");
  MeasureSpec m;
  ExpectOwn(Raised([&] { m.Create(-1, 0); }), static_cast<std::int32_t>(0x800402FE));
  EXPECT_EQ(log, std::vector<std::string>{"Finale creation of new MeasureSpec -1 failed"});

  log.clear();
  module.clearFaults();
  // This covers the other text of Create: the record is made, then its load fails. The line must
  // still show -2, 0.
  module.failCall("LoadSettings56");
  Settings56 s;
  ExpectOwn(Raised([&] { s.Create(-2, 0); }), static_cast<std::int32_t>(0x8004054E));
  EXPECT_EQ(log, std::vector<std::string>{"Finale load of new Settings56 -2, 0 failed"});
}

}  // namespace
}  // namespace trelmont::test

namespace trelmont::test {
namespace {

// The frame and metrics classes: every detected site and every handler that
// a host failure can reach, on a frame of one entry with one note (staff 1,
// measure 1). `before` runs without faults; the fault then holds for `op`.
class FrameFailureSites : public FrameTest {};

TEST_F(FrameFailureSites, EverySiteRaisesItsCodeWithItsLogLine) {
  // One row is one failure: function names the host call that goes wrong, op runs the method under
  // test, and code and log are the number raised and the single line written. The label in what
  // only marks a failed check.
  struct Row {
    const char* what;
    std::function<void(Tgf&)> before;
    std::string function;
    bool raise;  // a foreign error from the host rather than an answer of 0
    std::function<void(Tgf&)> op;
    std::uint32_t code;
    std::string log;
  };
  const auto none = [](Tgf&) {};
  const auto loaded = [](Tgf& t) { t.Load(0, 1, 1, 0, false); };
  // The save rows need something to write: the entry gets a new duration for SetEntry, and the
  // note goes from the 0 it was written with to 3 for SetNote.
  const auto changed = [](Tgf& t) {
    t.Load(0, 1, 1, 0, false);
    t.Entries(1)->Dura(512);
    t.Entries(1)->Notes(1)->Tcd(3);
  };
  // The arguments reappear in the text of the first row, in this order; the last, true, is the one
  // shown as "mirror OK = 1".
  const auto load = [](Tgf& t) { t.Load(0, 1, 1, 0, true); };
  const auto save = [](Tgf& t) { t.Save(); };
  const auto insert = [](Tgf& t) { t.InsertEntry(1, 1); };
  const auto entryMetrics = [](Tgf& t) { EntryMetrics().Load(1, 1, t.Entries(1)->Entnum(), false); };
  // Returns the op itself, and captures withMeasure by value because the outer call has ended
  // before the op runs. Passing true makes the load reach GetMeasureMetrics as well, which the two
  // rows for that function need.
  const auto frameMetrics = [](bool withMeasure) {
    return [withMeasure](Tgf& t) {
      TgfEntryMetrics m;
      m.Tgf(t.Handle());
      m.NumEntries(1);
      m.Load(withMeasure, false);
    };
  };
  const auto noteMetrics = [](Tgf&) { NoteMetrics().Load(1, 2); };
  // 453 is the number of the host's own error. It shows only in the log line; the error that the
  // caller gets carries the handler's code.
  const std::string foreign = " error 453: Host call failed";
  // The code depends on the site, not on the host function: a failing GetTgf gives 0x800402F4
  // during Load but 0x80040319 after an insertion. An inner method's error keeps its number on the
  // way out: when GetEntry raises during a frame's Load, the result is 0x800402EC with the one
  // line for "Entry Load", and the frame's own handler adds no second line.
  const Row rows[] = {
      {"FxLoadTgf", none, "FxLoadTgf", false, load, 0x800402F6,
       "COM FxLoadTgf call failed for iuList = 0, slot = 1, meas = 1, layer = 0, mirror OK = 1"},
      {"GetTgf", none, "GetTgf", false, load, 0x800402F4, "COM GetTgf call failed"},
      {"GetEntry", none, "GetEntry", false, load, 0x800402EF, "COM GetEntry call failed"},
      {"GetNote", none, "GetNote", false, load, 0x800402F2, "COM GetNote call failed"},
      {"Load handler", none, "FxLoadTgf", true, load, 0x800402FB, "TGF Load" + foreign},
      {"Entry Load handler", none, "GetEntry", true, load, 0x800402EC, "Entry Load" + foreign},
      {"Note Load handler", none, "GetNote", true, load, 0x800402F7, "Note Load" + foreign},
      {"SetEntry", changed, "SetEntry", false, save, 0x800402F1, "COM SetEntry call failed"},
      {"SetNote", changed, "SetNote", false, save, 0x800402F3, "COM SetNote call failed"},
      {"FxSaveTgf", changed, "FxSaveTgf", false, save, 0x800402F5, "COM SaveTgf call failed"},
      {"Save handler", changed, "FxSaveTgf", true, save, 0x800402FC, "TGF Save" + foreign},
      {"Entry Save handler", changed, "SetEntry", true, save, 0x800402EE, "Entry Save" + foreign},
      {"Note Save handler", changed, "SetNote", true, save, 0x800402F8, "Note Save" + foreign},
      {"Free handler", loaded, "FxFreeTgf", true, [](Tgf& t) { t.Free(); }, 0x800402FD, "TGF Free" + foreign},
      {"FxInsertExentry", loaded, "FxInsertExentry", false, insert, 0x80040318,
       "COM InsertExentry call failed for offset = 1, number = 1"},
      {"GetTgf after insertion", loaded, "GetTgf", false, insert, 0x80040319,
       "COM GetTgf call failed for offset = 1, number = 1"},
      {"GetExentry", loaded, "GetExentry", false, insert, 0x800402F0, "COM GetExentry call failed"},
      {"InsertEntry handler", loaded, "FxInsertExentry", true, insert, 0x8004043A, "TGF InsertEntry" + foreign},
      {"Entry LoadPtr handler", loaded, "GetExentry", true, insert, 0x800402ED, "Entry LoadPtr" + foreign},
      {"GetEntryMetrics", loaded, "GetEntryMetrics", false, entryMetrics, 0x8004046C,
       "COM GetEntryMetrics call failed"},
      {"EntryMetrics Load handler", loaded, "NewEntryMetrics", true, entryMetrics, 0x8004046F,
       "EntryMetrics Load" + foreign},
      {"GetEntryMetrics from array", loaded, "GetEntryMetrics", false, frameMetrics(false), 0x8004073D,
       "COM GetEntryMetrics call from array failed"},
      {"GetFromArray handler", loaded, "EntryMetricsIndex", true, frameMetrics(false), 0x8004073E,
       "EntryMetrics GetFromArray" + foreign},
      {"TgfEntryMetrics Load handler", loaded, "FxGetTgfEntryMetrics", true, frameMetrics(false), 0x8004073C,
       "TgfEntryMetrics Load" + foreign},
      {"GetMeasureMetrics", loaded, "GetMeasureMetrics", false, frameMetrics(true), 0x8004046D,
       "COM GetMeasureMetrics call failed"},
      {"MeasureMetrics Load handler", loaded, "GetMeasureMetrics", true, frameMetrics(true), 0x80040470,
       "MeasureMetrics Load" + foreign},
      {"GetNoteMetrics", none, "GetNoteMetrics", false, noteMetrics, 0x8004046B, "COM GetNoteMetrics call failed"},
      {"NoteMetrics Load handler", none, "GetNoteMetrics", true, noteMetrics, 0x8004046E,
       "NoteMetrics Load" + foreign},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    doc.adopt(host::newDocument({.measures = 2, .staves = 1}));
    // Faults are cleared first because the preparation works on the same host and must succeed.
    module.clearFaults();
    Write(1, {{.tcds = {0}}});
    Tgf t;
    r.before(t);
    // Drops whatever the preparation logged, so that the comparison below sees only the lines of
    // op.
    log.clear();
    // The two kinds take different paths: an answer of 0 is found by the check on that call, while
    // a raised error ends in the handler of the method.
    if (r.raise) {
      module.raiseOnCall(r.function);
    } else {
      module.failCall(r.function);
    }
    ExpectOwn(Raised([&] { r.op(t); }), static_cast<std::int32_t>(r.code));
    EXPECT_EQ(log, std::vector<std::string>{r.log});
    // The fault has to go before the clean-up, otherwise the row for the Free handler would meet
    // its error a second time.
    module.clearFaults();
    // A frame may still be held after a failure. Raised catches what Free throws and its result is
    // dropped, so a failed clean-up does not stop the remaining rows.
    if (t.Handle() != 0) Raised([&] { t.Free(); });
  }
}

}  // namespace
}  // namespace trelmont::test
