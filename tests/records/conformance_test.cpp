// Every record class against the host's record table: each field set to a
// distinct value goes to the host in its place of the argument list and comes
// back into a new object unchanged (texts as the code page carries them).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame_fixture.hpp"
#include "record_engines.hpp"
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
#include "host/services.hpp"
#include "runtime/codepage.hpp"

namespace trelmont::test::engines {

// Fields that a class holds in its own width or storage: hand it the
// distinct values that the generated properties took.
template <>
struct OwnFields<TextBlock> : GeneratedFields<TextBlock> {
  // The class's own TextTag hides the generated one, so the cast to Fields is what reaches the
  // distinct value the generated setter stored. The outer call then puts that value through the
  // class's setter. Without this step the save would send whatever the class holds itself, not the
  // value the table check expects.
  static void Hand(TextBlock& t) { t.TextTag(static_cast<const TextBlock::Fields&>(t).TextTag()); }
};
template <>
struct OwnFields<ClefElement> : GeneratedFields<ClefElement> {
  // The class takes a position as 32 bits while the host's argument is 16 bits wide, so the
  // generated field and the class's own value are separate. Setting 40000, for example, sends
  // -25536 and still reads 40000 on the object. The cast reads the generated field, and the class
  // setter makes its value the one that is saved.
  static void Hand(ClefElement& c) { c.ClefEdu(static_cast<const ClefElement::Fields&>(c).ClefEdu()); }
};
// A cell keeps its frames itself.
template <>
struct OwnFields<Gfhold> : GeneratedFields<Gfhold> {
  static void Hand(Gfhold& g) {
    // Slots 0 to 3 exist in both forms of the cell, so this copy works whichever version the
    // object is set to. The class ignores a slot outside its array without raising, so a wrong
    // bound here would show only as a missing value later.
    for (int i = 0; i < 4; ++i) g.Frame(i, static_cast<const Gfhold::Fields&>(g).Frame(i));
  }
  // The comparison after the load has to look where the class keeps its frames, with element as
  // the slot number. The other fields have no storage of their own and go on to the generated
  // reader.
  static Value Read(const Gfhold& c, std::string_view field, int element) {
    if (field == "Frame") return Of(c.Frame(element));
    return GeneratedFields<Gfhold>::Read(c, field, element);
  }
};
// The play map is what the class packs into its block at a save: give it
// the bits of the block's distinct values.
template <>
struct OwnFields<DrumStaff> : GeneratedFields<DrumStaff> {
  static void Hand(DrumStaff& d) {
    // Reading through the base type gives the packed block as the generated properties filled it,
    // before the class rebuilds it from the play map at the save.
    const records::data::DrumStaff& data = d;
    // The 128 flags lie in eight words of 16 bits, lowest bit first. Flag 37 is word 37 / 16 = 2,
    // bit 37 % 16 = 5. A set bit is handed over as -1 and a clear one as 0. All 128 must be handed
    // over, or the block packed at the save would differ from the distinct values.
    for (int k = 0; k < 128; ++k) d.PlayMap(k, (data.Play(k / 16) >> (k % 16)) & 1 ? -1 : 0);
  }
};

}  // namespace trelmont::test::engines

namespace trelmont::test {
namespace {

// Create (5, 0) or (5, 6), fill, save; the save's arguments follow the
// table; a new object loads the same values back.
class Conformance : public engines::RecordEngines {};

TEST_F(Conformance, EveryFieldCrossesInItsPlaceAndComesBack) {
  // The text is the host's name for the record, which need not match the class: MeasureFloat goes
  // by MeasureFloatX and TimeUpper by CompositeTimeUpper. The keys are written as 16-bit values
  // because a bare 5 would be an int.
  RoundTrip<MeasureSpec>("MeasureSpec", std::int16_t{5}, std::int16_t{0});
  RoundTrip<MeasureFloat>("MeasureFloatX", std::int16_t{5}, std::int16_t{6});
  RoundTrip<InstrumentUsed>("InstrumentUsed", std::int16_t{5}, std::int16_t{0});
  RoundTrip<Tempo>("Tempo", std::int16_t{5}, std::int16_t{6});
  RoundTrip<KeyFormat>("KeyFormat", std::int16_t{5}, std::int16_t{0});
  RoundTrip<KeyMap>("KeyMap", std::int16_t{5}, std::int16_t{0});
  RoundTrip<AccidentalOrder>("AccidentalOrder", std::int16_t{5}, std::int16_t{0});
  RoundTrip<AccidentalAmount>("AccidentalAmount", std::int16_t{5}, std::int16_t{0});
  RoundTrip<ToneCenter>("ToneCenter", std::int16_t{5}, std::int16_t{0});
  RoundTrip<TimeUpper>("CompositeTimeUpper", std::int16_t{5}, std::int16_t{1});
  RoundTrip<TimeLower>("CompositeTimeLower", std::int16_t{5}, std::int16_t{2});
  RoundTrip<StaffListScore>("StaffListScore", std::int16_t{5}, std::int16_t{1});
  RoundTrip<StaffListParts>("StaffListParts", std::int16_t{5}, std::int16_t{1});
  RoundTrip<StaffListText>("StaffListText", std::int16_t{5}, std::int16_t{0});
  RoundTrip<FretInstrument>("FretInstrument", std::int16_t{5}, std::int16_t{0});
  RoundTrip<PercussionMapTitle>("PercussionMapTitle", std::int16_t{5}, std::int16_t{0});
  RoundTrip<PercussionNoteName>("PercussionNoteName", std::int16_t{5}, std::int16_t{36});
  RoundTrip<PercussionNoteDef>("PercussionNoteDef", std::int16_t{5}, std::int16_t{36});
  RoundTrip<DrumStaff>("DrumStaff", std::int16_t{5}, std::int16_t{0});
  // The header is passed without keys, unlike the records before it.
  RoundTrip<Header>("Header");
  host::Services services(module);  // the layer count of the newer clef cells
  // Typed constants stand in for the int16_t braces used above. The services object just before is
  // a named local so that it lives through the loop and the calls after it.
  const std::int16_t five = 5, six = 6, zero16 = 0;
  // Each form on a record of its own.
  for (std::int16_t c : {5, 6}) {
    // Key 5 takes the older form and key 6 the newer, with the two years chosen right at the
    // switch: 2003 and 2004 for text blocks and cells, 2002 and 2003 for staff specs and styles.
    // With separate keys, a value left by the older form cannot make the newer form's load pass.
    RoundTripIn<TextBlock>("TextBlock", c == 5 ? 2003 : 2004, c, zero16);
    RoundTripIn<Gfhold>("Gfhold", c == 5 ? 2003 : 2004, c, six);
    RoundTripIn<StaffSpec>("StaffSpec", c == 5 ? 2002 : 2003, c, zero16);
    RoundTripIn<StaffStyle>("StaffStyle", c == 5 ? 2002 : 2003, c, zero16);
  }
  RoundTrip<StaffStyleAssign>("StaffStyleAssign", five, zero16);
  RoundTrip<GroupSpec>("GroupSpec", five, six);
  RoundTrip<ClefElement>("ClefElement", five, six);
  // The settings classes all use the same pair of keys. They do not overwrite each other, because
  // the document files a record under its kind as well as its key.
  const std::int16_t options = -2, zero = 0;
  RoundTrip<Settings12>("Settings12", options, zero);
  RoundTrip<Settings13>("Settings13", options, zero);
  RoundTrip<Settings72>("Settings72", options, zero);
  RoundTrip<Settings76>("Settings76", options, zero);
  RoundTrip<Settings41>("Settings41", options, zero);
  RoundTrip<Settings44>("Settings44", options, zero);
  RoundTrip<Settings51>("Settings51", options, zero);
  RoundTrip<Settings56>("Settings56", options, zero);
  RoundTrip<Settings25>("Settings25", options, zero);
  RoundTrip<Settings09>("Settings09", options, zero);
  RoundTrip<Settings19>("Settings19", options, zero);
  RoundTrip<Settings27>("Settings27", options, zero);
  RoundTrip<Settings39>("Settings39", options, zero);
  RoundTrip<Settings92>("Settings92", options, zero);
  RoundTrip<Settings93>("Settings93", options, zero);
}

TEST_F(Conformance, ReadOnlyKindsLoadEveryField) {
  // These kinds are checked by loading alone. The host key always has three parts, with 0 for
  // those a load does not take: the font's load passes 5 and 0, while the layer's passes just 2.
  LoadOnly<FontName>("FontInfo", host::Key{{5, 0, 0}}, std::int16_t{5}, std::int16_t{0});
  LoadOnly<LayerPrefs>("LayerPrefs", host::Key{{2, 0, 0}}, std::int16_t{2});
  LoadOnly<TupletPrefs>("TupletPrefs", host::Key{{0, 0, 0}}, std::int16_t{0});

  // The default font's name comes from the font table after the load.
  host::Services services(module);
  // The font record has to be in the document before the preferences load, because that load looks
  // the name up by the number in its Font field.
  const host::KindSpec& fonts = *host::findKind("FontInfo");
  host::Record font = doc.blank(fonts);
  // The three escaped bytes are one UTF-8 character that the code page lacks. The conversion turns
  // it into a single question mark, which is why the name is expected as "Garamond ?" below.
  font.texts[0] = rt::toAnsi("Garamond \xE2\x98\x83");
  doc.put(fonts, host::Key{{-101, 0, 0}}, font);  // the distinct value of the Font field
  LoadOnly<DefaultFontPrefs>("DefaultFontPrefs", host::Key{{8, 0, 0}}, std::int16_t{8});
  DefaultFontPrefs prefs;
  // This reads the record that LoadOnly left under key 8, now to check the looked-up name, which
  // is not a field of that record.
  prefs.Load(8);
  EXPECT_EQ(prefs.Font(), -101);
  EXPECT_EQ(prefs.FontName(), "Garamond ?");
}

}  // namespace
}  // namespace trelmont::test

namespace trelmont::test {
namespace {

// The pattern's version forms, on a class made for the test over a kind with
// a 2003 form: each form calls its own functions with its own fields, the
// older form's loads leave the newer form's fields at 0, and the texts of a
// form name it with its year while the handler labels do not.
class TwoForms : public records::Record<records::data::StaffStyle> {
 public:
  using Record::Load;
  using Record::Save;
  // Both overrides below depend on this value. A new object starts in the older form, and a test
  // may change the value between calls on the same object.
  std::int32_t FinaleVersion = 2000;
  // The numbers 1 to 8 across the two forms are all different, so the number of a raised error
  // tells both the form and the place it came from. Sites number a refusal reported by the host;
  // handlers number an error raised during the call.
  static constexpr records::ClassInfo kOlder{.className = "StaffStyle",
                                        .record = "StaffStyle",
                                        .textName = "StaffStyle",
                                        .sites = {.absent = 1, .saveFailed = 2},
                                        .handlers = {.load = 3, .save = 4},
                                        .showSave = 1};
  // Only record and textName carry the year. The handler's log line is built from className, so it
  // reads LoadStaffStyle even when LoadStaffStyle2003 was called.
  static constexpr records::ClassInfo kNewer{.className = "StaffStyle",
                                        .record = "StaffStyle2003",
                                        .textName = "StaffStyle2003",
                                        .sites = {.absent = 5, .saveFailed = 6},
                                        .handlers = {.load = 7, .save = 8},
                                        .showSave = 1};

 protected:
  bool newerForm() const override { return FinaleVersion >= 2003; }
  // The choice is made at each call rather than stored, so a changed FinaleVersion takes effect at
  // the next load or save.
  const records::ClassInfo& info() const override { return newerForm() ? kNewer : kOlder; }
};

class VersionForms : public RecordTest {};

// A class whose failed load is a logged fault rather than an answer.
class LoggedLoad : public records::CreateLoadSave<records::data::StaffStyleAssign> {
 public:
  static constexpr records::ClassInfo kInfo{.className = "StaffStyleAssign",
                                       .record = "StaffStyleAssign",
                                       .textName = "StaffStyleAssign",
                                       .sites = {.absent = 9},
                                       .handlers = {.load = 10}};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  // The text is built after the load has put the requested keys into the object, so a failed
  // Load(3, 1) is logged with cmper = 3 and inci = 1.
  std::string absentLogText() const override {
    return "Could not load staff style assign cmper = " + std::to_string(Cmper()) + ", inci = " +
           std::to_string(Inci());
  }
};

// A create that takes a further value after the keys.
class CreateWithExtra : public records::Record<records::data::TextExpression> {
 public:
  using Record::Load;
  void Create(std::int16_t cmper, std::int16_t inci, std::int16_t length) {
    // The length must be stored before the base create runs, because that create calls
    // passCreateExtra while it builds the arguments. In the other order the host would get the
    // length of the previous create, or 0 the first time.
    length_ = length;
    Record::Create(cmper, inci);
  }
  static constexpr records::ClassInfo kInfo{.className = "TextExpression",
                                       .record = "TextExpression",
                                       .textName = "TextExpression",
                                       .sites = {},
                                       .handlers = {}};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  // The value is added after the two keys and passed by value, so it appears as 12 without the
  // ampersand that marks the keys.
  void passCreateExtra(records::HostCall& call) override { call.value(length_); }

 private:
  std::int16_t length_ = 0;
};

TEST_F(VersionForms, ACreateMayTakeAFurtherValue) {
  CreateWithExtra expression;
  expression.Create(-1, 0, 12);
  EXPECT_EQ(lastArgs("CreateTextExpression"), (std::vector<std::string>{"&-1", "&0", "12"}));
  // The keys cross by reference: -1 went in, and the number the host chose comes back into the
  // object.
  EXPECT_EQ(expression.Cmper(), 1);
}

TEST_F(VersionForms, ALoadMayLogItsFailure) {
  LoggedLoad assign;
  // No such record exists, so the error has the number 9 of the absent site. The load handler lets
  // it through without giving it its own number 10.
  ExpectOwn(Raised([&] { assign.Load(3, 1); }), 9);
  EXPECT_EQ(log, std::vector<std::string>{"Could not load staff style assign cmper = 3, inci = 1"});
}

TEST_F(VersionForms, EachFormCallsItsOwnFunctionsWithItsOwnFields) {
  const host::KindSpec& kind = *host::findKind("StaffStyle");
  host::Record r = doc.blank(kind);
  // Every numeric field gets 9, including those that only the newer form reads, so a 0 after a
  // load can only come from the class.
  for (auto& n : r.nums) n = 9;
  doc.put(kind, host::Key{{4, 0, 0}}, r);

  TwoForms style;
  style.FinaleVersion = 2003;
  // The newer form loads first on purpose. LineSpace and Mask3 then hold 9, and the older load has
  // to clear them; on a new object they would be 0 anyway.
  style.Load(4, 0);
  EXPECT_EQ(lastArgs("LoadStaffStyle2003").size(), 35u);
  EXPECT_EQ(style.LineSpace(), 9);
  EXPECT_EQ(style.Mask3(), 9);

  style.FinaleVersion = 2000;
  style.Load(4, 0);
  EXPECT_EQ(lastArgs("LoadStaffStyle").size(), 23u);
  EXPECT_EQ(style.LineSpace(), 0);
  EXPECT_EQ(style.Mask3(), 0);
  // Mask2 belongs to both forms, so it still comes from the record while its neighbour Mask3 is
  // cleared.
  EXPECT_EQ(style.Mask2(), 9);
  EXPECT_EQ(module.callCount("LoadStaffStyle2003"), 1);

  style.FinaleVersion = 2004;
  // A save the host refuses takes the saveFailed number, 6 in the newer form, and its text names
  // the record with the year. The version 2004 shows that the newer form covers later years too.
  module.failCall("SaveStaffStyle2003");
  ExpectOwn(Raised([&] { style.Save(); }), 6);
  EXPECT_EQ(log, std::vector<std::string>{"Finale save of StaffStyle2003 4 failed"});
  module.raiseOnCall("LoadStaffStyle2003");
  log.clear();
  // A raised error goes to the load handler and gets 7; a record reported absent would have given
  // 5.
  ExpectOwn(Raised([&] { style.Load(4, 0); }), 7);
  EXPECT_EQ(log, std::vector<std::string>{"Finale LoadStaffStyle error 453: Host call failed"});
}

}  // namespace
}  // namespace trelmont::test

namespace trelmont::test {
namespace {

// The frame and metrics functions are not in the record table: their fields
// are checked here, each with a distinct value, in the host's order.
class FrameConformance : public FrameTest {};

TEST_F(FrameConformance, EntryAndNoteFieldsCrossInTheirPlacesAndComeBack) {
  Tgf t;
  t.Load(0, 1, 2, 3, false);
  EXPECT_EQ(t.Layer(), 3);
  EXPECT_EQ(t.NumEntries(), 0);
  // The frame starts empty, so the insert must come before Entries(1). Entries and notes are both
  // counted from 1.
  t.InsertEntry(0, 1);
  const auto e = t.Entries(1);
  e->Dura(1101);
  e->Orgposi(-102);
  // Values beyond 16 bits show that this field crosses at full width: 70003 cut to 16 bits would
  // come back as 4467. The note's flag below does the same with a negative number.
  e->Ef(70003);
  e->Xef(-104);
  e->NumNotes(1);
  const auto n = e->Notes(1);
  n->Tcd(-105);
  n->Alteration(106);
  n->NoteID(-107);
  n->Flag(-70008);
  t.Save();
  // The test does not choose the entry's number, so it is taken from the entry and must lead the
  // arguments of both calls. In SetNote the note's place within the entry follows it.
  const std::string ex = std::to_string(e->Exentry());
  EXPECT_EQ(lastArgs("SetEntry"), (std::vector<std::string>{ex, "1101", "-102", "70003", "-104", "1"}));
  EXPECT_EQ(lastArgs("SetNote"), (std::vector<std::string>{ex, "1", "-105", "106", "-107", "-70008"}));
  t.Free();

  Tgf again;
  again.Load(0, 1, 2, 3, false);
  EXPECT_EQ(again.Inst(), 1);
  EXPECT_EQ(again.Meas(), 2);
  EXPECT_EQ(again.StaffSlot(), 1);
  ASSERT_EQ(again.NumEntries(), 1);
  const auto back = again.Entries(1);
  EXPECT_EQ(back->Dura(), 1101);
  EXPECT_EQ(back->Orgposi(), -102);
  EXPECT_EQ(back->Ef(), 70003);
  EXPECT_EQ(back->Xef(), -104);
  EXPECT_EQ(back->NumNotes(), 1);
  // Nothing above sets Actdur; for this entry it reads the same as Dura.
  EXPECT_EQ(back->Actdur(), 1101);
  EXPECT_EQ(back->Notes(1)->Tcd(), -105);
  EXPECT_EQ(back->Notes(1)->Alteration(), 106);
  EXPECT_EQ(back->Notes(1)->NoteID(), -107);
  EXPECT_EQ(back->Notes(1)->Flag(), -70008);
  again.Free();
}

TEST_F(FrameConformance, EveryMetricsFieldComesFromItsPlace) {
  // Each value has its own magnitude and the signs vary, so two swapped fields, a lost sign or a
  // cut to 16 bits would all change the result. The narrower fields get small values such as -3
  // and 14.
  host::EntryMetricsData d{-1, 70002, -3, 4, -70005, 70006, -70007, 70008, -70009, 70010, -70011, 70012, -70013,
                           14, -70015, 70016};
  // The fixture is found by these three numbers, so they must match the first three arguments of
  // the Load below.
  services.metrics().entryFixtures[{1, 1, 9}] = d;
  EntryMetrics m;
  m.Load(1, 1, 9, false);
  const std::vector<std::int64_t> entry{m.Layer(),         m.Edu(),           m.SymDur(),         m.NumNotes(),
                                        m.EntryFlags(),    m.HeadRectLeft(),  m.HeadRectTop(),    m.HeadRectRight(),
                                        m.HeadRectBottom(), m.StemRectLeft(), m.StemRectTop(),    m.StemRectRight(),
                                        m.StemRectBottom(), m.SecondsDivider(), m.LastDot(),      m.FirstAcci()};
  EXPECT_EQ(entry, (std::vector<std::int64_t>{-1, 70002, -3, 4, -70005, 70006, -70007, 70008, -70009, 70010, -70011,
                                              70012, -70013, 14, -70015, 70016}));

  host::MeasureMetricsData mm{-1,     2,      -3,     70004, -5,     6,      -70007, 70008, -70009, 70010, -70011,
                              70012,  -70013, 14,     -15,   16,     -70017, 70018,  -70019, 70020, -70021};
  services.metrics().measureFixture = mm;
  Write(1, {{.tcds = {0}}});
  Tgf t;
  t.Load(0, 1, 1, 0, false);
  TgfEntryMetrics frame;
  // The frame metrics work on the handle of a loaded frame and need the entry count, so both are
  // set before Load. The frame t must stay loaded meanwhile and is freed only at the end.
  frame.Tgf(t.Handle());
  frame.NumEntries(1);
  frame.Load(true, false);
  const auto& x = *frame.MeasureMetrics();
  // The getters are listed in the order of the fixture's values, widened to 64 bits so that fields
  // of different widths compare without loss.
  const std::vector<std::int64_t> measure{
      x.Ssys(),     x.Iu(),      x.Slot(),           x.HorzPercent(), x.Mewidth(),       x.Scalewidth(),
      x.Percent(),  x.Lperc(),   x.SsysTop(),        x.FipTop(),      x.FipBottom(),     x.FipTopStaffLine(),
      x.Meposadj(), x.FrontRepWidth(), x.BackRepWidth(), x.BarWidth(), x.Top(),           x.Left(),
      x.Bottom(),   x.Right(),   x.TopStaffLine()};
  EXPECT_EQ(measure, (std::vector<std::int64_t>{-1, 2, -3, 70004, -5, 6, -70007, 70008, -70009, 70010, -70011, 70012,
                                                -70013, 14, -15, 16, -70017, 70018, -70019, 70020, -70021}));
  t.Free();
}

}  // namespace
}  // namespace trelmont::test
