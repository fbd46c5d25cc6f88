// The record table and the signatures derived from it, checked against the
// host's declarations as the record classes call them.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

#include "host/document_module.hpp"
#include "host/record_table.hpp"
#include "runtime/error.hpp"

namespace host {
namespace {

using K = ArgKind;

// Each test gets a fresh document and module. The document must stay declared before the module,
// because members are initialized in declaration order and the module is built on it.
class TableTest : public ::testing::Test {
 protected:
  Document doc;
  DocumentModule module{doc};
};

TEST_F(TableTest, ArgumentCountsMatchTheHostDeclarations) {
  // The counts include the keys. LoadMeasureSpec, for instance, has 13 arguments, two of them
  // keys, which leaves 11 for the fields. A block or a text counts as one argument however much it
  // holds, so LoadEndingRepeatArray has 3: two keys and one block.
  const std::pair<const char*, std::size_t> cases[] = {
      {"LoadMeasureSpec", 13},        {"SaveMeasureSpec", 13},          {"LoadMeasureFloatX", 8},
      {"LoadTextBlock", 15},          {"LoadTextBlock2004", 16},        {"SaveTextBlock2004", 16},
      {"LoadStaffSpec", 32},          {"LoadStaffSpec2003", 43},        {"SaveStaffSpec2003", 43},
      {"LoadStaffStyle", 23},         {"NextStaffStyle2003", 35},       {"LoadStaffStyleAssign", 7},
      {"NextGroupSpec", 17},          {"LoadGfhold", 8},                {"LoadGfhold2004", 7},
      {"LoadClefElement", 6},         {"LoadInstrumentUsed", 8},        {"LoadTempo", 6},
      {"LoadKeyFormat", 4},           {"LoadKeyMap", 14},               {"LoadToneCenter", 9},
      {"LoadCompositeTimeUpper", 8},  {"LoadCompositeTimeLower", 8},    {"NextFontInfo", 5},
      {"LoadLayerPrefs", 3},          {"LoadDefaultFontPrefs", 4},      {"LoadTupletPrefs", 16},
      {"LoadHeader", 36},             {"SaveHeader", 36},               {"LoadStaffListScore", 8},
      {"LoadStaffListText", 3},       {"LoadFretInstrument", 9},        {"LoadPercussionNoteDef", 6},
      {"CreateDrumStaff", 3},         {"LoadDrumStaff", 5},             {"LoadSettings56", 20},
      {"LoadSettings25", 12},         {"CreateTextExpression", 3},      {"CreateTextExpression2004", 3},
      {"LoadTextExpression", 9},      {"LoadTextExpression2004", 19},   {"LoadShapeExpression", 7},
      {"LoadShapeExpression2004", 18}, {"LoadTextExpEnclosure", 8},     {"LoadScoreExpression", 8},
      {"LoadStaffExpression", 7},     {"LoadSeparateTextRepeatPlacement", 8}, {"LoadSmartShape", 41},
      {"LoadSmartShape2004", 45},     {"LoadSmartShapeMeasMark", 4},    {"LoadSmartShapeEntMark", 3},
      {"LoadCenterShape", 13},        {"LoadCustomLineDefinition", 36}, {"LoadVerseLyric", 7},
      {"CreateVerseBaseline", 3},     {"LoadSectionBaseline", 4},       {"LoadBackwardRepeat", 10},
      {"LoadEndingRepeat", 14},       {"SaveEndingRepeat", 14},         {"LoadEndingRepeatArray", 3},
      {"LoadTextRepeat", 7},          {"LoadTextRepeatStyle", 10},      {"LoadTextRepeatStyleArray", 3},
      {"LoadRepeatEnclosure", 8},     {"LoadArticulationDefinition", 22}, {"LoadArticulation", 7},
      {"LoadChord", 12},              {"NextChordPlayback", 8},         {"LoadLearnedChord", 13},
      {"CreateLearnedChord", 3},      {"LoadSecondaryBeamBreakMods", 3}, {"LoadTablatureMods", 4},
      {"LoadTuplet", 17},             {"LoadCrossStaff", 4},            {"LoadNoteheadMods", 7},
      {"LoadNoteheadMods2002", 11},   {"LoadAlter", 7},                 {"LoadAccidentalMods", 11},
      {"LoadTieMods", 4},             {"LoadPerformanceData", 7},       {"LoadMeasureText", 7},
      {"CreateMeasureText", 3},       {"LoadPageText", 10},             {"NextFreezeMeasures", 4},
      {"DeleteFreezeMeasures", 2},    {"LoadFieldInfo", 8},             {"NextMultimeasureRest", 13},
      {"NextMeasNumberRegion", 24},   {"LoadMidiExpression", 6},        {"LoadOrchestraText", 3},
      {"LoadMidiPatch", 8},           {"LoadOrchestra", 3},             {"LoadPatchList", 9},
  };
  for (const auto& [name, count] : cases) {
    const Signature* sig = module.signature(name);
    // This must be an ASSERT, since the next line dereferences the pointer. It ends the test at
    // the first name the module does not offer.
    ASSERT_NE(sig, nullptr) << name;
    EXPECT_EQ(sig->size(), count) << name;
  }
}

TEST_F(TableTest, ArgumentKindsOfTheDepartures) {
  // Each row gives the whole signature in call order, keys first. A row can therefore fail on the
  // number of arguments, their order, their width, or whether they pass by value or by reference,
  // where the counts above would notice only the first of these.
  const std::pair<const char*, Signature> cases[] = {
      // Keys by reference to create and next, by value to load, save and delete.
      {"CreateMeasureSpec", {K::I16Ref, K::I16Ref}},
      {"DeleteMeasureSpec", {K::I16, K::I16}},
      {"CreateArticulation", {K::I32Ref, K::I16Ref}},
      {"NextChorusLyric", {K::I32Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref, K::I16Ref}},
      {"LoadTieMods", {K::I32, K::I16, K::I16Ref, K::I16Ref}},
      {"SaveTieMods", {K::I32, K::I16, K::I16, K::I16}},
      // Extra arguments of create.
      {"CreateTextExpression", {K::I16Ref, K::I16Ref, K::I16}},
      {"CreateVerseBaseline", {K::I16, K::I16Ref, K::I16Ref}},
      {"CreateMeasureText", {K::I16Ref, K::I16Ref, K::I16Ref}},
      {"CreateDrumStaff", {K::I16Ref, K::I16Ref, K::I32}},
      // DrumStaff's tag by value even to load; its play map as a block.
      {"LoadDrumStaff", {K::I16, K::I16, K::I32, K::I16Ref, K::Block}},
      {"SaveDrumStaff", {K::I16, K::I16, K::I32, K::I16, K::Block}},
      // Frames: one by one in the older form, a block in the newer.
      {"SaveGfhold", {K::I16, K::I16, K::I16, K::I16, K::I16, K::I16, K::I16, K::I16}},
      {"LoadGfhold2004", {K::I16, K::I16, K::I16Ref, K::I16Ref, K::I16Ref, K::I32Ref, K::Block}},
      {"LoadSecondaryBeamBreakMods", {K::I32, K::I16, K::Block}},
      {"SaveSecondaryBeamBreakMods", {K::I32, K::I16, K::Block}},
      // Texts in/out for load and next, by value for save.
      {"LoadFontInfo", {K::I16, K::I16, K::I16Ref, K::I16Ref, K::TextRef}},
      {"SaveStaffListText", {K::I16, K::I16, K::Text}},
      {"LoadEndingRepeatArray", {K::I16, K::I16, K::Block}},
  };
  for (const auto& [name, want] : cases) {
    const Signature* sig = module.signature(name);
    if (want.empty()) {
      EXPECT_EQ(sig, nullptr) << name;
      continue;
    }
    ASSERT_NE(sig, nullptr) << name;
    EXPECT_EQ(*sig, want) << name;
  }
  // TextBlock's TextID crosses by reference even to save; its text last.
  const Signature& saveBlock = *module.signature("SaveTextBlock");
  EXPECT_EQ(saveBlock[2], K::I16Ref);
  EXPECT_EQ(saveBlock[3], K::I16);
  EXPECT_EQ(saveBlock.back(), K::Text);
  // The pass list goes by reference also to save.
  EXPECT_EQ(module.signature("SaveEndingRepeat")->back(), K::Block);
  EXPECT_EQ(module.signature("SaveTextRepeatStyle")->back(), K::Block);
  // Entnum is the one 32-bit key; the header has none.
  EXPECT_EQ((*module.signature("NextGroupSpec"))[0], K::I16Ref);
  // The index counts from 0 and includes the keys.
  EXPECT_EQ((*module.signature("LoadSmartShape"))[3], K::I32Ref);  // Flag
}

// Where a field crosses among the arguments of a save: the place that the
// field tables give (1 = the first argument after the keys), for the orders
// that are not simply the order of the properties.
TEST_F(TableTest, FieldsCrossInTheHostsArgumentPlaces) {
  struct Case {
    const char* function;
    const char* field;
    // Elements count from 0 but places count from 1, so the first element of a field that crosses
    // first is written as element 0, place 1.
    int element;  // 0-based
    int place;
  };
  // For fields that cross slot by slot, the place is the element times the fields per slot, plus
  // the field's position within the slot. CompositeTimeUpper has three fields per slot, so Main of
  // element 1 is at 1 * 3 + 1 = 4 and Flag of element 1 at 1 * 3 + 3 = 6. CompositeTimeLower has
  // two, so Flag of element 2 is at 2 * 2 + 2 = 6.
  const Case cases[] = {
      // Slot by slot, each slot's fields in property order.
      {"SaveCompositeTimeUpper", "Main", 0, 1},     {"SaveCompositeTimeUpper", "Fract", 0, 2},
      {"SaveCompositeTimeUpper", "Flag", 0, 3},     {"SaveCompositeTimeUpper", "Main", 1, 4},
      {"SaveCompositeTimeUpper", "Flag", 1, 6},     {"SaveCompositeTimeLower", "Flag", 0, 2},
      {"SaveCompositeTimeLower", "Main", 2, 5},     {"SaveCompositeTimeLower", "Flag", 2, 6},
      // Control points X(1), Y(1), X(2), Y(2), between single fields.
      {"SaveSmartShape", "StartControlX", 0, 9},    {"SaveSmartShape", "StartControlY", 0, 10},
      {"SaveSmartShape", "StartControlX", 1, 11},   {"SaveSmartShape", "StartControlY", 1, 12},
      {"SaveSmartShape", "StartControlFlag", 0, 13}, {"SaveSmartShape", "StopEntryEdu", 0, 19},
      {"SaveSmartShape", "StopControlY", 1, 26},    {"SaveSmartShape", "FullCtrlY", 1, 34},
      {"SaveSmartShape", "Flag2", 0, 39},           {"SaveSmartShape2004", "LyricNum", 1, 41},
      {"SaveSmartShape2004", "LyricTag", 0, 42},    {"SaveSmartShape2004", "LyricTag", 1, 43},
      {"SaveCenterShape", "CtlPtAdjY", 0, 8},       {"SaveCenterShape", "CtlPtAdjX", 1, 9},
      {"SaveCenterShape", "CtlPtAdjFlag", 0, 11},   {"SaveMidiPatch", "BankData", 0, 2},
      {"SaveMidiPatch", "PatchAndPatchType", 2, 5},
      // Kept fields between the exposed ones.
      {"SaveSettings76", "BackHookLength", 0, 3},   {"SaveSettings51", "EngraverSlur", 0, 6},
      {"SaveSettings44", "GraceAlwaysSlash", 0, 5}, {"SaveSettings72", "Textpos", 0, 5},
      {"SaveSettings56", "TupOffX", 0, 6},          {"SaveSettings56", "Slope", 0, 15},
      {"SaveSettings19", "AbbrCommon", 0, 3},       {"SaveSettings27", "EnclosureWidth", 0, 4},
      {"SaveSettings39", "MetronomeSpeed", 0, 4},   {"SaveSettings93", "StaffScore", 0, 3},
      {"SaveSettings93", "StaffParts", 0, 5},       {"SaveAlter", "Percent", 0, 2},
      // A field placed elsewhere than among the properties, or left out by a form.
      {"SaveStaffSpec2003", "StaffID", 0, 29},      {"SaveStaffSpec", "StaffID", 0, 18},
      {"SaveStaffSpec", "RangeEndEdu", 0, 30},      {"SaveStaffStyle", "Mask1", 0, 18},
      {"SaveStaffStyle", "Sfflag", 0, 20},          {"SaveStaffStyle2003", "Sfflag", 0, 32},
      {"SaveTextExpression2004", "TextIDKey", 0, 1}, {"SaveTextExpression2004", "NoteYadjustEntry", 0, 16},
      {"SaveTextExpression", "Flag", 0, 6},         {"SaveGfhold", "Frame", 3, 6},
      {"SaveGfhold2004", "Extra2004", 0, 4},        {"SaveMeasNumberRegion", "DefEnclosureXAdd", 0, 14},
      {"SaveMeasNumberRegion", "Region", 0, 22},    {"SaveTextBlock2004", "TextTag", 0, 13},
      // The header: two texts, the four status words, then three stamps.
      {"SaveHeader", "Status", 0, 3},               {"SaveHeader", "CreatedYear", 0, 7},
      {"SaveHeader", "CreatedEnigmaVersion", 0, 11}, {"SaveHeader", "ModifiedFileVersion", 0, 24},
      {"SaveHeader", "PrintedYear", 0, 25},
  };
  // Each number argument is given its own place as its value. After the save, the number found in
  // a field of the stored record therefore tells which argument the module took it from.
  for (const Case& c : cases) {
    const std::string fn = c.function;
    // Drops the four letters of "Save", so the table above may hold only save functions.
    std::string kindName = fn.substr(4);
    // A year at the end names a newer form of a kind and is cut off, but only when no kind has the
    // full name. SaveStaffSpec2003 thus leads to the kind StaffSpec, while the signature is still
    // looked up under the full function name.
    for (const char* year : {"2002", "2003", "2004"})
      if (kindName.ends_with(year) && !findKind(kindName)) kindName.resize(kindName.size() - 4);
    // The results of this lookup and the next are dereferenced at once, so a new row must name a
    // kind in the table and a function the module offers.
    const KindSpec& kind = *findKind(kindName);
    const Signature& sig = *module.signature(fn);
    // Every number argument after the keys carries its place; texts and
    // blocks take the place of one argument.
    std::vector<Arg> args;
    // Blocks carry no place number; one zeroed buffer serves for all block arguments of the call.
    std::vector<std::int16_t> block16(8, 0);
    // A deque keeps references to its elements valid while it grows at the end. With a vector, a
    // later emplace_back could move the values and leave the references already held in args
    // dangling.
    std::deque<std::int16_t> byRef;
    for (std::size_t i = 0; i < sig.size(); ++i) {
      // With two keys, argument 0 gets place -1, argument 1 gets 0 and argument 2 gets 1, so a
      // place below 1 marks a key.
      const int place = static_cast<int>(i) - kind.keyCount() + 1;
      // Keys are passed as 1 to match the key built after this loop. If the two differed, the save
      // would address another record than the one read back below.
      const std::int32_t v = place < 1 ? 1 : place;  // keys (1, 1, ...)
      switch (sig[i]) {
        case K::I16: args.push_back(val16(static_cast<std::int16_t>(v))); break;
        case K::I32: args.push_back(val32(v)); break;
        case K::I16Ref: args.push_back(ref16(byRef.emplace_back(static_cast<std::int16_t>(v)))); break;  // TextID
        case K::Text: args.push_back(text("")); break;
        case K::Block: args.push_back(block(block16)); break;
        // Only the kinds handled above are expected in the saves listed here. Any other kind ends
        // the test and names the argument, rather than shifting the places of those that follow.
        default: FAIL() << fn << " argument " << i;
      }
    }
    Key key;
    for (int k = 0; k < kind.keyCount(); ++k) key.v[static_cast<std::size_t>(k)] = 1;
    // Puts a blank record under the key that the arguments name, so that the save addresses a
    // record that is already there.
    doc.put(kind, key, doc.blank(kind));
    ASSERT_EQ(module.call(fn, args), 1) << fn;
    // For SaveGfhold, element 3 of Frame is the last of eight arguments. Its index is 7, and with
    // two keys its place is 7 - 2 + 1 = 6, which is the number that must be read back.
    EXPECT_EQ(doc.find(kind, key)->num(*kind.field(c.field), c.element), c.place) << fn << " " << c.field;
  }
}

TEST_F(TableTest, NextAndDeleteExistExactlyWhereTheHostHasThem) {
  std::set<std::string> next, del;
  for (const std::string& name : module.functionNames()) {
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test.
    if (name.rfind("Next", 0) == 0) next.insert(name);
    if (name.rfind("Delete", 0) == 0) del.insert(name);
  }
  // Whole sets are compared, so the test fails on a function that is offered unexpectedly as well
  // as on one that is absent. Adding a next or delete form to the table means extending these
  // lists.
  EXPECT_EQ(next, (std::set<std::string>{
                      "NextStaffStyle", "NextStaffStyle2003", "NextGroupSpec", "NextGfhold", "NextGfhold2004",
                      "NextFontInfo", "NextFretInstrument", "NextTextExpression", "NextTextExpression2004",
                      "NextShapeExpression", "NextShapeExpression2004", "NextScoreExpression",
                      "NextSmartShapeMeasMark", "NextCustomLineDefinition", "NextArticulationDefinition",
                      "NextChordPlayback", "NextFreezeMeasures", "NextMultimeasureRest", "NextMeasNumberRegion",
                      // Offered by the host although the syllable classes never call them.
                      "NextVerseLyric", "NextChorusLyric", "NextSectionLyric"}));
  EXPECT_EQ(del, (std::set<std::string>{"DeleteMeasureSpec", "DeleteGroupSpec", "DeleteInstrumentUsed",
                                        "DeleteFreezeMeasures"}));
  // Font information and preferences have no save.
  EXPECT_EQ(module.signature("SaveFontInfo"), nullptr);
  EXPECT_EQ(module.signature("SaveLayerPrefs"), nullptr);
  // The header can be loaded and saved, as the counts above show, but not created.
  EXPECT_EQ(module.signature("CreateHeader"), nullptr);
}

TEST_F(TableTest, FieldNamesAreUniqueWithinAKindAndListsNameTheirCount) {
  for (const KindSpec& kind : recordKinds()) {
    std::set<std::string_view> names;
    for (const FieldSpec& f : kind.fields) {
      // insert answers false in second when the name is already in the set, which is how a
      // duplicate field shows up.
      EXPECT_TRUE(names.insert(f.name).second) << kind.name << "." << f.name;
      if (f.type == FieldType::List16) {
        // The count is looked up by name within the same kind, so a list cannot refer to a field
        // of another record.
        const FieldSpec* count = kind.field(f.countField);
        ASSERT_NE(count, nullptr) << kind.name;
        // Both pointers lead into kind.fields, so subtracting its start turns them into positions
        // that can be compared.
        EXPECT_LT(count - kind.fields.data(), &f - kind.fields.data()) << "the count must cross before the list";
      }
    }
    // Comparing addresses demands the very entry of the table, not merely an equal one. It also
    // catches two kinds with the same name, since the lookup can answer only one of them.
    EXPECT_EQ(findKind(kind.name), &kind);
  }
  EXPECT_EQ(findKind("NoSuchRecord"), nullptr);
}

TEST_F(TableTest, AFunctionTheModuleLacksRaisesAForeignError) {
  std::vector<Arg> none;
  try {
    module.call("FxNoSuchService", none);
    // Reached only if the call returns normally. Without it, a module that quietly accepted the
    // unknown name would pass the test.
    FAIL() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), kMissingFunctionError);
    // The check is only that the source differs from this name; any other source passes.
    EXPECT_NE(e.source(), "RarureRodoDi");
  }
}

// The three calls are wrong in one way each: the number of arguments, value against reference, and
// width.
TEST_F(TableTest, AMismatchedCallIsAProgrammingError) {
  std::int16_t c = 1, i = 0;
  // Two references are right for CreateMeasureSpec, but LoadMeasureSpec takes 13 arguments.
  std::vector<Arg> tooFew{ref16(c), ref16(i)};
  EXPECT_THROW(module.call("LoadMeasureSpec", tooFew), SignatureMismatch);
  // The count and the width are right for create here, but create hands keys back and so needs
  // references.
  std::vector<Arg> byValue{val16(c), val16(i)};
  EXPECT_THROW(module.call("CreateMeasureSpec", byValue), SignatureMismatch);
  std::int32_t wide = 0;
  // Only the first argument is wrong: a reference to 32 bits where the signature has one to 16.
  // Writing through a reference of the wrong width would touch the wrong number of bytes.
  std::vector<Arg> wrongWidth{ref32(wide), ref16(i)};
  EXPECT_THROW(module.call("CreateMeasureSpec", wrongWidth), SignatureMismatch);
}

}  // namespace
}  // namespace host
