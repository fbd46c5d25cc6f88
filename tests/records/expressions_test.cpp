// Expression definitions and assignments: every field in its place for each
// host form, every failure site, and the behaviour of their own members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/new_document.hpp"
#include "host/services.hpp"
#include "record_engines.hpp"
#include "records/expressions.hpp"

namespace trelmont::test {
namespace {

using engines::ClassSites;
using engines::Make;
using engines::Usual;

using engines::Plain;
using engines::Version;

class Expressions : public engines::RecordEngines {};

TEST_F(Expressions, EveryFieldOfEachFormCrossesInItsPlace) {
  const std::int16_t zero = 0;
  // The two versions sit directly on either side of the change of form: 2003 still uses
  // "TextExpression", 2004 uses "TextExpression2004".
  RoundTrip<TextExpression>("TextExpression", "TextExpression", false, Version<TextExpression>(2003),
                            std::int16_t{5}, zero);
  RoundTrip<TextExpression>("TextExpression", "TextExpression2004", true, Version<TextExpression>(2004),
                            std::int16_t{6}, zero);
  RoundTrip<ShapeExpression>("ShapeExpression", "ShapeExpression", false, Version<ShapeExpression>(2000),
                             std::int16_t{5}, zero);
  // Passing 2005 shows that versions after 2004 use the newer form too.
  RoundTrip<ShapeExpression>("ShapeExpression", "ShapeExpression2004", true, Version<ShapeExpression>(2005),
                             std::int16_t{6}, zero);
  RoundTrip<TextExpEnclosure>("TextExpEnclosure", "TextExpEnclosure", false, Plain<TextExpEnclosure>,
                              std::int16_t{5}, zero);
  RoundTrip<ScoreExpression>("ScoreExpression", "ScoreExpression", false, Plain<ScoreExpression>, std::int16_t{5},
                             std::int16_t{2});
  // The first key is 32 bits wide. 70000 is above 32767, so a key cut to 16 bits on the way would
  // not match.
  RoundTrip<StaffExpression>("StaffExpression", "StaffExpression", false, Plain<StaffExpression>,
                             std::int32_t{70000}, std::int16_t{2});
}

TEST_F(Expressions, EveryFailureSite) {
  std::vector<ClassSites> all;
  // The seven codes go in the order create, load of new, absent, save, then the handlers of
  // Create, Load and Save. GetNext is not among them, so its two codes are set on the result
  // afterwards.
  ClassSites text = Usual("TextExpression", "TextExpression", "TextExpression", Make<TextExpression>(), "7",
                          {0x8004039A, 0x8004039B, 0x8004039C, 0x8004039D, 0x80040289, 0x8004028A, 0x8004028B});
  text.noNext = 0x8004044B, text.onNext = 0x8004044C;
  all.push_back(text);
  ClassSites text04 = Usual("TextExpression", "TextExpression2004", "TextExpression2004",
                            Make<TextExpression>(Version<TextExpression>(2004)), "7",
                            {0x800407A8, 0x800407A9, 0x800407AA, 0x800407AB, 0x80040289, 0x8004028A, 0x8004028B});
  // The form decides the first four codes and noNext, while the handlers are shared: 0x80040289 to
  // 0x8004028B and onNext 0x8004044C are the same as in the entry above.
  text04.noNext = 0x800407AC, text04.onNext = 0x8004044C;
  all.push_back(text04);
  ClassSites shape = Usual("ShapeExpression", "ShapeExpression", "ShapeExpression", Make<ShapeExpression>(), "7",
                           {0x80040392, 0x80040393, 0x80040394, 0x80040395, 0x8004028C, 0x8004028D, 0x8004028E});
  shape.noNext = 0x8004044D, shape.onNext = 0x8004044E;
  all.push_back(shape);
  ClassSites shape04 = Usual("ShapeExpression", "ShapeExpression2004", "ShapeExpression2004",
                             Make<ShapeExpression>(Version<ShapeExpression>(2004)), "7",
                             {0x800407A3, 0x800407A4, 0x800407A5, 0x800407A6, 0x8004028C, 0x8004028D, 0x8004028E});
  shape04.noNext = 0x800407A7, shape04.onNext = 0x8004044E;
  all.push_back(shape04);
  all.push_back(Usual("TextExpEnclosure", "TextExpEnclosure", "TextExpEnclosure", Make<TextExpEnclosure>(), "7",
                      {0x800405D2, 0x800405D3, 0x800405D4, 0x800405D5, 0x800405D6, 0x800405D7, 0x800405D8}));
  ClassSites score = Usual("ScoreExpression", "ScoreExpression", "ScoreExpression", Make<ScoreExpression>(), "7, 3",
                           {0x8004038E, 0x8004038F, 0x80040390, 0x80040391, 0x8004027A, 0x8004027B, 0x8004027C});
  // The handler's number is one below that of the no-next answer here, the reverse of the older
  // text and shape forms, so neither can be worked out from the other.
  score.noNext = 0x800403CC, score.onNext = 0x800403CB;
  all.push_back(score);
  // An entry number beyond 16 bits is written whole.
  all.push_back(Usual("StaffExpression", "StaffExpression", "StaffExpression", Make<StaffExpression>(), "70000, 3",
                      {0x80040396, 0x80040397, 0x80040398, 0x80040399, 0x800402AA, 0x800402AB, 0x800402AC}));
  CheckAll(all);
}

TEST_F(Expressions, CreateOfATextExpressionPassesTheLengthOfItsForm) {
  TextExpression older;
  // With no version set the older form is used, and the caller's length of 12 is passed on
  // unchanged. The recorded keys are those sent; the key that the host chose is read from the
  // object.
  older.Create(-1, 0, 12);
  EXPECT_EQ(lastArgs("CreateTextExpression"), (std::vector<std::string>{"&-1", "&0", "12"}));
  EXPECT_EQ(older.Cmper(), 1);
  EXPECT_EQ(older.DescText(), "");

  TextExpression newer;
  newer.FinaleVersion(2004);
  // The newer form does not pass the caller's 12 but 21, the number of characters in the
  // description that it gives the definition.
  newer.Create(-1, 0, 12);
  EXPECT_EQ(lastArgs("CreateTextExpression2004"), (std::vector<std::string>{"&-1", "&0", "21"}));
  EXPECT_EQ(newer.Cmper(), 2);
  EXPECT_EQ(newer.DescText(), "Imported from Quavrel");
  // The description reaches the document with the caller's save.
  newer.Save();
  // A second object is read because newer would show the text even if nothing had been saved. Its
  // version is set first, since that picks the form that Load uses.
  TextExpression back;
  back.FinaleVersion(2004);
  back.Load(2, 0);
  EXPECT_EQ(back.DescText(), "Imported from Quavrel");
}

TEST_F(Expressions, AFailedReadOfANewDefinitionStillSetsTheDescription) {
  // Only the load fails, so the create has already succeeded when the error is raised. The log
  // line shows the -1 that was passed, not a key from the host.
  module.failCall("LoadTextExpression2004");
  TextExpression e;
  e.FinaleVersion(2004);
  ExpectOwn(Raised([&] { e.Create(-1, 0, 3); }), static_cast<std::int32_t>(0x800407A9));
  EXPECT_EQ(e.DescText(), "Imported from Quavrel");
  EXPECT_EQ(log, std::vector<std::string>{"Finale load of new TextExpression2004 -1 failed"});
}

// The fields that the form in use does not carry are neither sent nor read:
// they keep what the object holds.
TEST_F(Expressions, FieldsOfTheOtherFormKeepTheirValues) {
  TextExpression made;
  made.Create(-1, 0, 0);
  made.Sizefont(0x0C01);
  made.Save();

  TextExpression e;
  // Neither field belongs to the older form. Setting them before the load proves that Load leaves
  // them alone rather than resetting them.
  e.MeasAlign(6);
  e.TextIDKey(9);
  e.Load(1, 0);
  EXPECT_EQ(e.Sizefont(), 0x0C01);
  EXPECT_EQ(e.MeasAlign(), 6);
  EXPECT_EQ(e.TextIDKey(), 9);

  e.FinaleVersion(2004);
  e.Load(1, 0);  // the record's 2004 fields are 0; the older ones stay
  EXPECT_EQ(e.MeasAlign(), 0);
  EXPECT_EQ(e.Sizefont(), 0x0C01);
}

TEST_F(Expressions, ATextExpressionGivesItsValuesToTheTextCommands) {
  TextExpression e;
  e.Value(64);
  e.Auxdata1(-3);
  const TextExpressionValues& values = e;
  EXPECT_EQ(values.Value(), 64);
  EXPECT_EQ(values.Auxdata1(), -3);
}

TEST_F(Expressions, TheImportWalksTheDefinitionsUntilNoneFollows) {
  for (int i = 0; i < 3; ++i) TextExpression().Create(-1, 0, 0);
  std::vector<int> found;
  TextExpression e;
  // The loop has no exit of its own: each call continues from the key just read, and GetNext(3, 0)
  // raises the error that ends it. Each key is stored before the next step, so 3 is not lost.
  const rt::Error end = Raised([&] {
    e.GetNext(0, 0);
    for (;;) {
      found.push_back(e.Cmper());
      e.GetNext(e.Cmper(), 0);
    }
  });
  EXPECT_TRUE(IsCode(end, answers::TextExpressionNoNext));
  EXPECT_EQ(found, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(log.empty());
}

TEST_F(Expressions, AssignmentsTakeTheIncidenceThatTheHostGives) {
  ScoreExpression first, second;
  first.Create(12, -1);
  second.Create(12, -1);
  EXPECT_EQ(second.Inci(), 1);
  StaffExpression onEntry;
  onEntry.Create(70000, -1);
  EXPECT_EQ(lastArgs("CreateStaffExpression"), (std::vector<std::string>{"&70000", "&-1"}));
  EXPECT_EQ(onEntry.Entnum(), 70000);
  EXPECT_EQ(onEntry.Inci(), 0);

  // The create succeeds and the load fails, yet the text must show 12, -1 as passed and not the
  // incidence that the host gave.
  module.failCall("LoadScoreExpression");
  ScoreExpression third;
  ExpectOwn(Raised([&] { third.Create(12, -1); }), static_cast<std::int32_t>(0x8004038F));
  EXPECT_EQ(log, std::vector<std::string>{"Finale load of new ScoreExpression 12, -1 failed"});
}

// The export reads a measure's expressions by incidence until the load
// answers that there is none.
TEST_F(Expressions, AWalkOfAMeasureEndsWithTheAbsentAnswer) {
  // The records take the incidences 0, 1 and 2 but hold the values 1, 2 and 3, so the order of the
  // walk shows in the values.
  for (std::int16_t d = 1; d <= 3; ++d) {
    ScoreExpression e;
    e.Create(4, -1);
    e.Dynumber(d);
    e.Save();
  }
  std::vector<int> placed;
  ScoreExpression e;
  // Declared outside the lambda to be readable afterwards. Load raises at incidence 3 before
  // ++inci runs, so it ends as the number of records found.
  std::int16_t inci = 0;
  const rt::Error end = Raised([&] {
    for (;; ++inci) {
      e.Load(4, inci);
      placed.push_back(e.Dynumber());
    }
  });
  EXPECT_TRUE(IsCode(end, answers::ScoreExpressionAbsent));
  EXPECT_EQ(inci, 3);
  EXPECT_EQ(placed, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(log.empty());
}

// ---- Default placement --------------------------------------------------------

struct Placement {
  // Members down to measure are inputs, those after it expected results. The cases fill them by
  // position, so their order must not change.
  std::int16_t measAlign, vertMeasAlign, vertNoteAlign;
  std::int16_t measYadjust, noteYadjustBaseline, noteYadjustEntry;
  std::int32_t x;
  std::int16_t instrument, measure;
  // Text expression / shape expression answers.
  std::int32_t measX[2];
  std::int16_t measY[2];
  std::int16_t noteY[2];
};

// Both classes have setters of these names. NoteXadjust is fixed at -7 because GetDefaultNoteX is
// expected to return it unaltered in each case.
template <class E>
void Fill(E& e, const Placement& p) {
  e.MeasAlign(p.measAlign);
  e.VertMeasAlign(p.vertMeasAlign);
  e.VertNoteAlign(p.vertNoteAlign);
  e.MeasYadjust(p.measYadjust);
  e.NoteYadjustBaseline(p.noteYadjustBaseline);
  e.NoteYadjustEntry(p.noteYadjustEntry);
  e.NoteXadjust(-7);
}

TEST_F(Expressions, TheDefaultPlacementFollowsTheAlignments) {
  doc.adopt(host::newDocument({.measures = 12, .staves = 3}));  // 4/4: 4096 EDU
  host::Services services(module);
  // MeasYadjust 10 gives 46 under VertMeasAlign 0, which is 36 more, and -170 under 1, which is
  // 180 less. VertNoteAlign 1 starts from NoteYadjustBaseline, 10 + 36 = 46, but 5 from
  // NoteYadjustEntry, 20 + 36 = 56. Under VertNoteAlign 8 the classes part: 10 - 36 = -26 for the
  // text, 10 - 180 = -170 for the shape.
  const Placement cases[] = {
      // measure start: the catalogue's call (0, 0, 0) answers -50 for a text
      {1, 0, 1, 10, 10, 20, 0, 0, 0, {-50, 0}, {46, 46}, {46, 46}},
      {7, 1, 7, 10, 10, 20, 480, 3, 12, {-480, -480}, {-170, -170}, {46, 46}},
      // measure end
      {6, 5, 5, 10, 10, 20, 0, 0, 0, {1000, 0}, {10, 0}, {56, 56}},
      {6, 2, 8, 10, 10, 20, 480, 3, 12, {4096 - 480, 4096 - 480}, {10, 0}, {-26, -170}},
      {3, 9, 6, 10, 10, 20, 480, 3, 12, {0, 0}, {10, 0}, {-26, -170}},
      {0, 0, 4, 10, 10, 20, 0, 0, 1, {0, 0}, {46, 46}, {20, 20}},
      {2, 0, 3, 10, 10, 20, 0, 1, 0, {0, 0}, {46, 46}, {20, 20}},
      {5, 0, 0, 10, 10, 20, 0, 0, 0, {0, 0}, {46, 46}, {10, 10}},
  };
  for (const Placement& p : cases) {
    SCOPED_TRACE(::testing::Message() << "MeasAlign " << p.measAlign << " VertNoteAlign " << p.vertNoteAlign);
    TextExpression t;
    ShapeExpression s;
    t.FinaleVersion(2004);
    s.FinaleVersion(2004);
    Fill(t, p);
    Fill(s, p);
    // A measure start gives x negated, so 480 gives -480. A measure end gives the length less x,
    // 4096 - 480 = 3616.
    EXPECT_EQ(t.GetDefaultMeasX(p.x, p.instrument, p.measure), p.measX[0]);
    EXPECT_EQ(s.GetDefaultMeasX(p.x, p.instrument, p.measure), p.measX[1]);
    EXPECT_EQ(t.GetDefaultMeasY(), p.measY[0]);
    EXPECT_EQ(s.GetDefaultMeasY(), p.measY[1]);
    EXPECT_EQ(t.GetDefaultNoteX(), -7);
    EXPECT_EQ(s.GetDefaultNoteX(), -7);
    EXPECT_EQ(t.GetDefaultNoteY(), p.noteY[0]);
    EXPECT_EQ(s.GetDefaultNoteY(), p.noteY[1]);

    // Below 2004 there is no default placement.
    t.FinaleVersion(2003);
    s.FinaleVersion(2003);
    EXPECT_EQ(t.GetDefaultMeasX(p.x, p.instrument, p.measure), 0);
    EXPECT_EQ(s.GetDefaultMeasX(p.x, p.instrument, p.measure), 0);
    // The OR is 0 only if all four results are 0, so one check covers them. The next line does the
    // same for the value that was -7 above.
    EXPECT_EQ(t.GetDefaultMeasY() | s.GetDefaultMeasY() | t.GetDefaultNoteY() | s.GetDefaultNoteY(), 0);
    EXPECT_EQ(t.GetDefaultNoteX() | s.GetDefaultNoteX(), 0);
  }
}

TEST_F(Expressions, OnlyTheShapeAsksTheHostForTheCataloguesMeasureEnd) {
  host::Services services(module);
  TextExpression t;
  ShapeExpression s;
  t.FinaleVersion(2004);
  s.FinaleVersion(2004);
  t.MeasAlign(6);
  s.MeasAlign(6);
  // The text answers 1000 without a host call. The count is checked before the shape runs, because
  // both would add to the same counter.
  EXPECT_EQ(t.GetDefaultMeasX(0, 0, 0), 1000);
  EXPECT_EQ(module.callCount("FxGetMeasureDuration"), 0);
  EXPECT_EQ(s.GetDefaultMeasX(0, 0, 0), 0);  // no measure 0
  EXPECT_EQ(module.callCount("FxGetMeasureDuration"), 1);
}

TEST_F(Expressions, APlacementOutsideItsWidthIsAnOverflow) {
  TextExpression t;
  t.FinaleVersion(2004);
  t.VertNoteAlign(2);
  // This is the lowest 16-bit value, so anything that the alignment takes off it leaves the range.
  t.NoteYadjustBaseline(-32768);
  ExpectOwn(Raised([&] { t.GetDefaultNoteY(); }), static_cast<std::int32_t>(0x800407C9));
  EXPECT_EQ(log, std::vector<std::string>{"Finale TextExpression GetDefaultNoteY error 6: Overflow"});

  log.clear();
  ShapeExpression s;
  s.FinaleVersion(2004);
  s.MeasAlign(1);
  // Negating INT32_MIN gives 2147483648, one above the 32-bit maximum. Instrument and measure are
  // 1 to keep clear of the catalogue's call with zeros.
  ExpectOwn(Raised([&] { s.GetDefaultMeasX(INT32_MIN, 1, 1); }), static_cast<std::int32_t>(0x800407C6));
  EXPECT_EQ(log, std::vector<std::string>{"Finale ShapeExpression GetDefaultMeasX error 6: Overflow"});

  log.clear();
  s.VertMeasAlign(0);
  // Alignment 0 adds 36, and 32760 + 36 = 32796 exceeds 32767.
  s.MeasYadjust(32760);
  ExpectOwn(Raised([&] { s.GetDefaultMeasY(); }), static_cast<std::int32_t>(0x800407C7));
  EXPECT_EQ(log, std::vector<std::string>{"Finale ShapeExpression GetDefaultMeasY error 6: Overflow"});
}

}  // namespace
}  // namespace trelmont::test
