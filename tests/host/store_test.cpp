// What the callers rely on of the store, through the module's functions.
#include <gtest/gtest.h>

#include "host/document_module.hpp"
#include "host_test_util.hpp"
#include "runtime/error.hpp"

namespace host {
namespace {

using test::call;
using test::Fields16;
using test::join;

// Fixture that gives each test its own empty document with a module over it, so record numbers
// start afresh every time. Tests act through named module calls and look into the document
// directly where they need to see what was stored.
class StoreTest : public ::testing::Test {
 protected:
  Document doc;
  // Built from doc, so it has to be declared after it.
  DocumentModule m{doc};

  // Create with keys by reference; answers the flag and leaves the keys.
  std::int32_t create2(std::string_view name, std::int16_t& a, std::int16_t& b) {
    return call(m, name, {ref16(a), ref16(b)});
  }
  // Takes the keys by value and hands back the pair as the call left it, so a test can compare the
  // numbers chosen without keeping variables. A refused create is reported but doesn't stop the
  // test.
  std::pair<std::int16_t, std::int16_t> created(std::string_view name, std::int16_t a, std::int16_t b) {
    EXPECT_EQ(create2(name, a, b), 1) << name;
    return {a, b};
  }
  const KindSpec& kind(std::string_view name) { return *findKind(name); }
};

TEST_F(StoreTest, CreateWithMinusOneAsksForANumber) {
  using P = std::pair<std::int16_t, std::int16_t>;
  // A new record number in the first key, counted from 1.
  EXPECT_EQ(created("CreateMeasureSpec", -1, 0), P(1, 0));
  // The same request again gives 2, because 1 is now taken.
  EXPECT_EQ(created("CreateMeasureSpec", -1, 0), P(2, 0));
  EXPECT_EQ(created("CreateTextBlock", -1, 0), P(1, 0));
  // Both forms number the same set of records, so this one continues after the block made by the
  // older name.
  EXPECT_EQ(created("CreateTextBlock2004", -1, 0), P(2, 0));
  EXPECT_EQ(created("CreateFretInstrument", 7, 0), P(7, 0));
  // The new number follows the highest one in use: with only 7 present it is 8, not the free 1.
  EXPECT_EQ(created("CreateFretInstrument", -1, 0), P(8, 0));
  // The next incidence of an owner in the second key, counted from 0.
  EXPECT_EQ(created("CreateStaffStyleAssign", 3, -1), P(3, 0));
  EXPECT_EQ(created("CreateStaffStyleAssign", 3, -1), P(3, 1));
  // Incidences are counted per owner, so owner 4 starts at 0 although owner 3 already has two.
  EXPECT_EQ(created("CreateStaffStyleAssign", 4, -1), P(4, 0));
  // A group number counts from 1.
  EXPECT_EQ(created("CreateGroupSpec", 0, -1), P(0, 1));
  EXPECT_EQ(created("CreateGroupSpec", 0, -1), P(0, 2));
  // Both: a new clef list at its first position; then appending to it.
  EXPECT_EQ(created("CreateClefElement", -1, -1), P(1, 0));
  EXPECT_EQ(created("CreateClefElement", 1, -1), P(1, 1));
  // With -1 in both keys a further list is started, numbered 2, instead of a third element being
  // added to list 1.
  EXPECT_EQ(created("CreateClefElement", -1, -1), P(2, 0));
  // A centre piece of a shape counts from 1.
  EXPECT_EQ(created("CreateCenterShape", 5, -1), P(5, 1));
  // Option records live at -2: a -1 elsewhere still starts at 1.
  EXPECT_EQ(created("CreateSettings12", -2, 0), P(-2, 0));

  // An entry number too large for 16 bits, which is why this key goes by 32-bit reference. It must
  // come back whole.
  std::int32_t entnum = 70000;
  std::int16_t inci = -1;
  ASSERT_EQ(call(m, "CreateArticulation", {ref32(entnum), ref16(inci)}), 1);
  EXPECT_EQ(entnum, 70000);
  EXPECT_EQ(inci, 0);
  // The first call wrote 0 here. Without the reset the second would ask for incidence 0, which
  // exists.
  inci = -1;
  ASSERT_EQ(call(m, "CreateArticulation", {ref32(entnum), ref16(inci)}), 1);
  EXPECT_EQ(inci, 1);

  // Of the three keys only the last is -1, so only that one may be changed by the call.
  std::int16_t inst = 2, meas = 9, mi = -1;
  ASSERT_EQ(call(m, "CreateMeasureText", {ref16(inst), ref16(meas), ref16(mi)}), 1);
  EXPECT_EQ(mi, 0);
  EXPECT_EQ(inst, 2);
  EXPECT_EQ(meas, 9);

  std::int16_t c1 = 0, c2 = 0;
  ASSERT_EQ(call(m, "CreateVerseBaseline", {val16(1), ref16(c1), ref16(c2)}), 1);
  EXPECT_NE(doc.find(kind("VerseBaseline"), Key{{1, 0, 0}}), nullptr);
}

TEST_F(StoreTest, CreateRefusesKeysThatExistOrNumbersThatRunOut) {
  std::int16_t a = 4, b = 0;
  EXPECT_EQ(create2("CreateFreezeMeasures", a, b), 1);
  // Both keys are set again so that the second create asks for exactly the record made by the
  // first.
  a = 4;
  b = 0;
  EXPECT_EQ(create2("CreateFreezeMeasures", a, b), 0);
  // 32767 is the largest 16-bit key. Once it is in use, a request for the next number can't be met
  // and answers 0 instead of wrapping round to a negative key.
  a = 32767;
  EXPECT_EQ(create2("CreateTextBlock", a, b), 1);
  a = -1;
  EXPECT_EQ(create2("CreateTextBlock", a, b), 0);
}

TEST_F(StoreTest, ANewStaffTakesTheNextSlotOfTheScoreList) {
  using P = std::pair<std::int16_t, std::int16_t>;
  // For a staff, 0 in the first key asks for a number just as -1 does in the next call.
  EXPECT_EQ(created("CreateStaffSpec", 0, 0), P(1, 0));
  EXPECT_EQ(created("CreateStaffSpec2003", -1, 0), P(2, 0));
  EXPECT_EQ(created("CreateStaffSpec", 7, 0), P(7, 0));  // explicit: no slot
  const KindSpec& used = kind("InstrumentUsed");
  const FieldSpec& inst = *used.field("Inst");
  // Three staves but two slots: staff 7 was named explicitly and took none. The slot is the second
  // key, counted from 0, and its Inst field holds the staff number.
  ASSERT_EQ(doc.records(used).size(), 2u);
  EXPECT_EQ(doc.find(used, Key{{0, 0, 0}})->num(inst), 1);
  EXPECT_EQ(doc.find(used, Key{{0, 1, 0}})->num(inst), 2);
}

TEST_F(StoreTest, NewRecordsHoldTheKindsDefaults) {
  // Defaults are set before the create, since a new record takes its values from them at that
  // moment. EndEnt comes back as the fifth output, and a field without a default of its own reads
  // 0.
  doc.setDefault(kind("Tuplet"), "EndEnt", 99);
  doc.setDefaultText(kind("FontInfo"), "Text", "Times");
  std::int32_t e = 12;
  std::int16_t i = -1;
  ASSERT_EQ(call(m, "CreateTuplet", {ref32(e), ref16(i)}), 1);
  Fields16 f(15);
  ASSERT_EQ(call(m, "LoadTuplet", join({val32(e), val16(i)}, f.refs())), 1);
  EXPECT_EQ(f.v[4], 99);
  EXPECT_EQ(f.v[0], 0);

  // The 5s and the "stale" text are there to be overwritten: a load that skipped an output would
  // leave them visible.
  std::int16_t c = -1, ci = 0, cs = 5, pf = 5;
  std::string name = "stale";
  ASSERT_EQ(create2("CreateFontInfo", c, ci), 1);
  ASSERT_EQ(call(m, "LoadFontInfo", {val16(c), val16(ci), ref16(cs), ref16(pf), textRef(name)}), 1);
  EXPECT_EQ(name, "Times");
  EXPECT_EQ(cs, 0);
}

// A measure the host makes carries on the key and time of the measure before
// it, or common time in an empty score; never a measure of 0 beats. Its
// barline is the ordinary one (flag word 0x10), not the barline of the
// measure before and not "none".
TEST_F(StoreTest, ANewMeasureTakesTheKeyAndTimeBeforeIt) {
  const KindSpec& spec = kind("MeasureSpec");
  // Reads the stored record directly and doesn't check for null, so the measure must have been
  // created first.
  auto field = [&](std::int16_t measure, std::string_view name) {
    return doc.find(spec, Key{{measure, 0, 0}})->nums[spec.field(name)->slot];
  };
  created("CreateMeasureSpec", -1, 0);
  EXPECT_EQ(field(1, "Beats"), 4);
  EXPECT_EQ(field(1, "DivBeat"), 1024);
  EXPECT_EQ(field(1, "Meflag"), 0x10);
  // Works on a copy and puts it back under the same key, giving measure 1 values that differ from
  // those of an empty score. Otherwise carrying on and falling back to common time would look
  // alike in measure 2.
  Record three = *doc.find(spec, Key{{1, 0, 0}});
  three.nums[spec.field("Beats")->slot] = 3;
  three.nums[spec.field("Key")->slot] = 254;
  three.nums[spec.field("Meflag")->slot] = 0x0054;  // final bar with a backward repeat
  doc.put(spec, Key{{1, 0, 0}}, three);
  created("CreateMeasureSpec", -1, 0);
  EXPECT_EQ(field(2, "Beats"), 3);
  EXPECT_EQ(field(2, "Key"), 254);
  EXPECT_EQ(field(2, "DivBeat"), 1024);
  // Measure 1 now holds 0x0054, so an inherited flag word would show here as 0x54.
  EXPECT_EQ(field(2, "Meflag"), 0x10);
}

TEST_F(StoreTest, LoadAndSaveOfAnAbsentRecordAnswerZero) {
  Fields16 f(11);
  EXPECT_EQ(call(m, "LoadMeasureSpec", join({val16(1), val16(0)}, f.refs())), 0);
  EXPECT_EQ(call(m, "SaveMeasureSpec", join({val16(1), val16(0)}, f.vals())), 0);
  // The refused save must not have made the record as a side effect. The header, tested further
  // down, behaves differently.
  EXPECT_EQ(doc.size(), 0u);
  EXPECT_EQ(call(m, "DeleteMeasureSpec", {val16(1), val16(0)}), 0);
}

TEST_F(StoreTest, SaveWritesWhatLoadReads) {
  created("CreateMeasureSpec", -1, 0);
  Fields16 f(11);
  // Runs from -300 to 700 in steps of 100, so the fields differ from one another and swapped
  // positions would be noticed. Both signs occur.
  for (std::size_t k = 0; k < f.v.size(); ++k) f.v[k] = static_cast<std::int16_t>(k * 100 - 300);
  // Has the top bit set, so as a signed 16-bit value it is negative. It must survive the round
  // trip without being clipped.
  f.v[5] = static_cast<std::int16_t>(0x8001);  // flag words whole
  ASSERT_EQ(call(m, "SaveMeasureSpec", join({val16(1), val16(0)}, f.vals())), 1);
  Fields16 g(11);
  ASSERT_EQ(call(m, "LoadMeasureSpec", join({val16(1), val16(0)}, g.refs())), 1);
  EXPECT_EQ(g.v, f.v);
}

TEST_F(StoreTest, TheHeaderExistsOnceSavedAndASaveMakesIt) {
  std::vector<std::string> texts(14);
  // The three sizes have to cover the number of arguments of each type in the header signatures,
  // because the lambda below indexes without a check.
  std::vector<std::int16_t> n16(13);
  std::vector<std::int32_t> n32(9);
  // Builds the list from the signature, with a separate counter for each type, so save and load
  // use the same vector element for the same field. The reference arguments point into the
  // vectors, so the list is rebuilt for each call.
  auto args = [&](bool byRef) {
    std::vector<Arg> a;
    std::size_t t = 0, s = 0, w = 0;
    for (ArgKind k : *m.signature(byRef ? "LoadHeader" : "SaveHeader")) {
      switch (k) {
        case ArgKind::TextRef: a.push_back(textRef(texts[t++])); break;
        case ArgKind::Text: a.push_back(text(texts[t++])); break;
        case ArgKind::I16Ref: a.push_back(ref16(n16[s++])); break;
        case ArgKind::I16: a.push_back(val16(n16[s++])); break;
        case ArgKind::I32Ref: a.push_back(ref32(n32[w++])); break;
        case ArgKind::I32: a.push_back(val32(n32[w++])); break;
        default: ADD_FAILURE();
      }
    }
    return a;
  };
  EXPECT_EQ(call(m, "LoadHeader", args(true)), 0);  // never saved
  texts[13] = "Title";  // positions of texts: ..., Title, Composer, UserCopyright
  texts[11] = "\xA9 2003";
  ASSERT_EQ(call(m, "SaveHeader", args(false)), 1);
  // Clears what was saved, so the titles checked below can only come from the load.
  texts.assign(14, "");
  ASSERT_EQ(call(m, "LoadHeader", args(true)), 1);
  EXPECT_EQ(texts[13], "Title");
  EXPECT_EQ(texts[11], "\xA9 2003");
}

TEST_F(StoreTest, NextFindsTheRecordAfterTheKeysEvenWhenTheyAreGone) {
  const std::int16_t measures[] = {2, 5, 9, 12};
  for (std::int16_t meas : measures) created("CreateFreezeMeasures", meas, 0);
  std::vector<std::int16_t> seen;
  // No record exists at 0/0. The walk starts from a position, not from a record, and so finds
  // measure 2 first.
  std::int16_t c = 0, i = 0, next = 0, flag = 0;
  // The first two arguments are both the position to search after and the place where the found
  // keys are written, so the loop moves on without further bookkeeping. After 2 is deleted, the
  // search from 2 still finds 5.
  while (call(m, "NextFreezeMeasures", {ref16(c), ref16(i), ref16(next), ref16(flag)}) == 1) {
    seen.push_back(c);
    // The import deletes each record as it walks.
    ASSERT_EQ(call(m, "DeleteFreezeMeasures", {val16(c), val16(i)}), 1);
  }
  EXPECT_EQ(seen, std::vector<std::int16_t>(std::begin(measures), std::end(measures)));
  EXPECT_EQ(doc.records(kind("FreezeMeasures")).size(), 0u);
}

TEST_F(StoreTest, NextWalksInSignedKeyOrderAcrossTheFirstKey) {
  // Created out of order on purpose. Compared as unsigned numbers, -5 would come last instead of
  // first.
  const std::pair<std::int16_t, std::int16_t> keys[] = {{3, 1}, {0, 2}, {-5, 4}, {0, 1}, {3, 0}};
  for (auto [a, b] : keys) created("CreateGroupSpec", a, b);
  std::vector<std::pair<std::int16_t, std::int16_t>> seen;
  // The smallest 16-bit value in both keys puts the start before all the records made here, the
  // negative one included.
  std::int16_t c1 = -32768, c2 = -32768;
  Fields16 f(15);
  while (call(m, "NextGroupSpec", join({ref16(c1), ref16(c2)}, f.refs())) == 1) seen.emplace_back(c1, c2);
  using P = std::pair<std::int16_t, std::int16_t>;
  EXPECT_EQ(seen, (std::vector<P>{{-5, 4}, {0, 1}, {0, 2}, {3, 0}, {3, 1}}));
  // From (0, 0): the groups of the score and on.
  c1 = 0;
  c2 = 0;
  ASSERT_EQ(call(m, "NextGroupSpec", join({ref16(c1), ref16(c2)}, f.refs())), 1);
  EXPECT_EQ(P(c1, c2), P(0, 1));
}

TEST_F(StoreTest, DeletingAStaffSlotMovesTheLaterSlotsDown) {
  for (int s = 0; s < 4; ++s) created("CreateStaffSpec", 0, 0);  // staves 1-4 in slots 0-3
  // The import's removal loop: delete slot 1 until the load there fails.
  std::vector<std::int16_t> removed;
  // The key stays at 1 throughout: deleting staff 2 there brings staff 3 down into slot 1, then
  // staff 4, until the slot is empty and the load answers 0. If slots stayed put, the loop would
  // end after removing only staff 2.
  for (;;) {
    std::int16_t inst = 0, mm = 0, em = 0;
    std::int32_t separ = 0, me = 0, ee = 0;
    if (call(m, "LoadInstrumentUsed",
             {val16(0), val16(1), ref16(inst), ref32(separ), ref16(mm), ref32(me), ref16(em), ref32(ee)}) == 0)
      break;
    removed.push_back(inst);
    ASSERT_EQ(call(m, "DeleteInstrumentUsed", {val16(0), val16(1)}), 1);
  }
  EXPECT_EQ(removed, (std::vector<std::int16_t>{2, 3, 4}));
  const KindSpec& used = kind("InstrumentUsed");
  ASSERT_EQ(doc.records(used).size(), 1u);
  // Slot 0 lies before the deleted ones, so it keeps staff 1.
  EXPECT_EQ(doc.find(used, Key{{0, 0, 0}})->num(*used.field("Inst")), 1);
}

TEST_F(StoreTest, EachVersionFormReadsAndWritesItsOwnFields) {
  created("CreateStaffSpec2003", 1, 0);
  // Gives the 32-bit outputs of the older form a place to land. It is sized up front for as many
  // as 41 fields, so the references into it stay valid.
  std::vector<std::int32_t> wide(41, 0);
  std::vector<Arg> saveArgs{val16(1), val16(0)};
  const Signature& sig = *m.signature("SaveStaffSpec2003");
  // Each field gets a value made from its argument index: k for 16-bit fields, 100000 + k for
  // 32-bit ones, which a cut to 16 bits would change. Field n sits at index n + 1, after the two
  // keys.
  for (std::size_t k = 2; k < sig.size(); ++k)
    saveArgs.push_back(sig[k] == ArgKind::I32 ? val32(static_cast<std::int32_t>(100000 + k)) : val16(static_cast<std::int16_t>(k)));
  ASSERT_EQ(call(m, "SaveStaffSpec2003", saveArgs), 1);

  // The older form sees fields 1-17 and 29-41 and leaves 18-28 alone.
  Fields16 old(30);
  std::vector<Arg> loadOld{val16(1), val16(0)};
  const Signature& oldSig = *m.signature("LoadStaffSpec");
  std::size_t o16 = 0, o32 = 0;
  for (std::size_t k = 2; k < oldSig.size(); ++k)
    loadOld.push_back(oldSig[k] == ArgKind::I32Ref ? ref32(wide[o32++]) : ref16(old.v[o16++]));
  ASSERT_EQ(call(m, "LoadStaffSpec", loadOld), 1);
  EXPECT_EQ(old.v[0], 2);    // BotBarlineOffset
  EXPECT_EQ(old.v[16], 18);  // AbbrvName
  EXPECT_EQ(old.v[17], 30);  // StaffID, field 29 (argument 30), right after field 17
  // One field is changed through the older form, while the others go back exactly as they were
  // loaded.
  old.v[0] = 77;
  std::vector<Arg> saveOld{val16(1), val16(0)};
  // The counters start over so that the save takes the values in the order in which the load
  // filled them.
  o16 = o32 = 0;
  for (std::size_t k = 2; k < oldSig.size(); ++k)
    saveOld.push_back(oldSig[k] == ArgKind::I32Ref ? val32(wide[o32++]) : val16(old.v[o16++]));
  ASSERT_EQ(call(m, "SaveStaffSpec", saveOld), 1);

  const KindSpec& spec = kind("StaffSpec");
  const Record& r = *doc.find(spec, Key{{1, 0, 0}});
  EXPECT_EQ(r.num(*spec.field("BotBarlineOffset")), 77);
  // Argument 20 is field 19, one of those the older form doesn't carry. Its value from the 2003
  // save must outlast the older save.
  EXPECT_EQ(r.num(*spec.field("LineSpace")), 100000 + 20);  // 2003 field kept
  EXPECT_EQ(r.num(*spec.field("RepeatDotsOff")), 19);
}

TEST_F(StoreTest, GfholdFramesCrossOneByOneOrAsABlock) {
  created("CreateGfhold", 3, 7);
  // This form takes the four frames as separate arguments, 11 to 14. The 2004 load below gets them
  // back as one block, in the same order.
  ASSERT_EQ(call(m, "SaveGfhold", {val16(3), val16(7), val16(1), val16(0x400), val16(11), val16(12), val16(13), val16(14)}), 1);
  std::int16_t clef = 0, flag = 0, pct = 0;
  std::int32_t extra = 0;
  std::int16_t frames[4] = {};
  ASSERT_EQ(call(m, "LoadGfhold2004", {val16(3), val16(7), ref16(clef), ref16(flag), ref16(pct), ref32(extra), block(frames)}), 1);
  EXPECT_EQ(flag, 0x400);
  EXPECT_EQ(frames[0], 11);
  EXPECT_EQ(frames[3], 14);
  // The empty-document test.
  Document empty;
  // A second module over its own document, since the fixture's already holds a frame record. With
  // no records at all, the first step of a walk answers 0.
  DocumentModule em(empty);
  std::int16_t c1 = 0, c2 = 0, f[6] = {};
  EXPECT_EQ(call(em, "NextGfhold", {ref16(c1), ref16(c2), ref16(f[0]), ref16(f[1]), ref16(f[2]), ref16(f[3]), ref16(f[4]), ref16(f[5])}), 0);
}

TEST_F(StoreTest, InterleavedArraysCrossElementByElement) {
  created("CreateMidiPatch", 0, 0);
  // PatchAndPatchType[1], BankData[1], PatchAndPatchType[2], ...
  ASSERT_EQ(call(m, "SaveMidiPatch", {val16(0), val16(0), val16(1), val16(2), val16(3), val16(4), val16(5), val16(6)}), 1);
  const KindSpec& k = kind("MidiPatch");
  const Record& r = *doc.find(k, Key{});
  // Of the values 1 to 6, the odd positions go to PatchAndPatchType (1, 3, 5) and the even ones to
  // BankData (2, 4, 6). Elements count from 0 here, so element 1 of the patches is 3.
  EXPECT_EQ(r.num(*k.field("PatchAndPatchType"), 0), 1);
  EXPECT_EQ(r.num(*k.field("PatchAndPatchType"), 1), 3);
  EXPECT_EQ(r.num(*k.field("BankData"), 0), 2);
  EXPECT_EQ(r.num(*k.field("BankData"), 2), 6);
}

TEST_F(StoreTest, PassListsCrossThroughTheirFirstElement) {
  created("CreateEndingRepeat", 4, 0);
  Fields16 f(11);
  // Has to agree with the length of the list passed along with it, which is three passes here.
  f.v[10] = 3;  // NumTotalPasses
  std::vector<std::int16_t> passes{1, 2, 5};
  ASSERT_EQ(call(m, "SaveEndingRepeat", join(join({val16(4), val16(0)}, f.vals()), {block(passes)})), 1);
  // Room for one element only: LoadEndingRepeat hands over just the first pass, while
  // LoadEndingRepeatArray fills a buffer for the whole list.
  std::vector<std::int16_t> one{0};
  Fields16 g(11);
  ASSERT_EQ(call(m, "LoadEndingRepeat", join(join({val16(4), val16(0)}, g.refs()), {block(one)})), 1);
  EXPECT_EQ(g.v[10], 3);
  EXPECT_EQ(one, std::vector<std::int16_t>{1});
  std::vector<std::int16_t> all(3, 0);
  ASSERT_EQ(call(m, "LoadEndingRepeatArray", {val16(4), val16(0), block(all)}), 1);
  EXPECT_EQ(all, passes);
  // There is no ending at measure 5, so the array form answers 0 as well.
  EXPECT_EQ(call(m, "LoadEndingRepeatArray", {val16(5), val16(0), block(all)}), 0);
}

TEST_F(StoreTest, TextsAreKeptAsTheBytesTheHostWasGiven) {
  created("CreateTextBlock", -1, 0);
  // Passed by reference because the save writes the number it chose back into it.
  std::int16_t id = -1;
  Fields16 f(11);
  std::vector<Arg> save{val16(1), val16(0), ref16(id)};
  for (auto a : f.vals()) save.push_back(a);
  // The bytes above 0x7F must come back unchanged, with no conversion between character sets on
  // the way in or out.
  const std::string bytes = "^font(Times)\xDE\xAD\xA0";
  save.push_back(text(bytes));
  ASSERT_EQ(call(m, "SaveTextBlock", save), 1);
  EXPECT_EQ(id, 1);  // TextID -1: the host numbers the text
  std::string back;
  std::int16_t id2 = 0;
  std::vector<Arg> load{val16(1), val16(0), ref16(id2)};
  for (auto a : f.refs()) load.push_back(a);
  load.push_back(textRef(back));
  ASSERT_EQ(call(m, "LoadTextBlock", load), 1);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(id2, 1);
}

TEST_F(StoreTest, DrumStaffKeepsItsTagAndPlayBlock) {
  std::int16_t c = 9, i = 0;
  ASSERT_EQ(call(m, "CreateDrumStaff", {ref16(c), ref16(i), val32(17491)}), 1);
  // Eight words passed as a block. The fourth has its top bit set, to show that the words are kept
  // whole.
  std::int16_t play[8] = {0, 0, 0, static_cast<std::int16_t>(0x8001), 0, 0, 0, 1};
  ASSERT_EQ(call(m, "SaveDrumStaff", {val16(9), val16(0), val32(17491), val16(3), block(play)}), 1);
  std::int16_t map = 0, back[8] = {};
  // The tag is given as 0 here and the record is still found by its two keys, so the load doesn't
  // match on the tag. The stored one is checked directly in the document below.
  ASSERT_EQ(call(m, "LoadDrumStaff", {val16(9), val16(0), val32(0), ref16(map), block(back)}), 1);
  EXPECT_EQ(map, 3);
  EXPECT_EQ(back[3], static_cast<std::int16_t>(0x8001));
  EXPECT_EQ(doc.find(kind("DrumStaff"), Key{{9, 0, 0}})->num(*kind("DrumStaff").field("Tag")), 17491);
}

}  // namespace
}  // namespace host
