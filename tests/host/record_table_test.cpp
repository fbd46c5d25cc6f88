// The record table and the signatures derived from it, checked against the
// host's declarations as the record classes call them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/document_module.hpp"
#include "host/record_table.hpp"
#include "runtime/error.hpp"

namespace host {
namespace {

using K = ArgKind;

class TableTest : public ::testing::Test {
 protected:
  Document doc;
  DocumentModule module{doc};
};

TEST_F(TableTest, ArgumentCountsMatchTheHostDeclarations) {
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
    ASSERT_NE(sig, nullptr) << name;
    EXPECT_EQ(sig->size(), count) << name;
  }
}

TEST_F(TableTest, ArgumentKindsOfTheDepartures) {
  const std::pair<const char*, Signature> cases[] = {
      // Keys by reference to create and next, by value to load, save and delete.
      {"CreateMeasureSpec", {K::I16Ref, K::I16Ref}},
      {"DeleteMeasureSpec", {K::I16, K::I16}},
      {"CreateArticulation", {K::I32Ref, K::I16Ref}},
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
  EXPECT_EQ((*module.signature("LoadSmartShape"))[3], K::I32Ref);  // Flag
}

TEST_F(TableTest, NextAndDeleteExistExactlyWhereTheHostHasThem) {
  std::set<std::string> next, del;
  for (const std::string& name : module.functionNames()) {
    if (name.rfind("Next", 0) == 0) next.insert(name);
    if (name.rfind("Delete", 0) == 0) del.insert(name);
  }
  EXPECT_EQ(next, (std::set<std::string>{
                      "NextStaffStyle", "NextStaffStyle2003", "NextGroupSpec", "NextGfhold", "NextGfhold2004",
                      "NextFontInfo", "NextFretInstrument", "NextTextExpression", "NextTextExpression2004",
                      "NextShapeExpression", "NextShapeExpression2004", "NextScoreExpression",
                      "NextSmartShapeMeasMark", "NextCustomLineDefinition", "NextArticulationDefinition",
                      "NextChordPlayback", "NextFreezeMeasures", "NextMultimeasureRest", "NextMeasNumberRegion"}));
  EXPECT_EQ(del, (std::set<std::string>{"DeleteMeasureSpec", "DeleteGroupSpec", "DeleteInstrumentUsed",
                                        "DeleteFreezeMeasures"}));
  // Font information and preferences have no save.
  EXPECT_EQ(module.signature("SaveFontInfo"), nullptr);
  EXPECT_EQ(module.signature("SaveLayerPrefs"), nullptr);
  EXPECT_EQ(module.signature("CreateHeader"), nullptr);
}

TEST_F(TableTest, FieldNamesAreUniqueWithinAKindAndListsNameTheirCount) {
  for (const KindSpec& kind : recordKinds()) {
    std::set<std::string_view> names;
    for (const FieldSpec& f : kind.fields) {
      EXPECT_TRUE(names.insert(f.name).second) << kind.name << "." << f.name;
      if (f.type == FieldType::List16) {
        const FieldSpec* count = kind.field(f.countField);
        ASSERT_NE(count, nullptr) << kind.name;
        EXPECT_LT(count - kind.fields.data(), &f - kind.fields.data()) << "the count must cross before the list";
      }
    }
    EXPECT_EQ(findKind(kind.name), &kind);
  }
  EXPECT_EQ(findKind("NoSuchRecord"), nullptr);
}

TEST_F(TableTest, AFunctionTheModuleLacksRaisesAForeignError) {
  std::vector<Arg> none;
  try {
    module.call("FxNoSuchService", none);
    FAIL() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), kMissingFunctionError);
    EXPECT_NE(e.source(), "RarureRodoDi");
  }
}

TEST_F(TableTest, AMismatchedCallIsAProgrammingError) {
  std::int16_t c = 1, i = 0;
  std::vector<Arg> tooFew{ref16(c), ref16(i)};
  EXPECT_THROW(module.call("LoadMeasureSpec", tooFew), SignatureMismatch);
  std::vector<Arg> byValue{val16(c), val16(i)};
  EXPECT_THROW(module.call("CreateMeasureSpec", byValue), SignatureMismatch);
  std::int32_t wide = 0;
  std::vector<Arg> wrongWidth{ref32(wide), ref16(i)};
  EXPECT_THROW(module.call("CreateMeasureSpec", wrongWidth), SignatureMismatch);
}

}  // namespace
}  // namespace host
