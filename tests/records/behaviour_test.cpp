// What the record classes do beyond the shared pattern, and how their
// callers use them: the import's measure and slot handling, the kept fields
// of the option records, the play map, subscripts, fonts and preferences,
// staff-list walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/new_document.hpp"
#include "host/services.hpp"
#include "record_test_util.hpp"
#include "records/answers.hpp"
#include "records/fonts.hpp"
#include "records/header.hpp"
#include "records/instruments.hpp"
#include "records/keys.hpp"
#include "records/logic.hpp"
#include "records/measure.hpp"
#include "records/options.hpp"
#include "records/staff_lists.hpp"
#include "records/time.hpp"
#include "records/usage.hpp"

namespace trelmont::test {
namespace {

using Args = std::vector<std::string>;

class Records : public RecordTest {};

// The import on a new document of five measures and four staves: one more
// measure is appended, a load past the end answers, and the slots of list 0
// from the third on are removed until the load answers that none is left.
TEST_F(Records, ImportAppendsMeasuresAndRemovesSlots) {
  doc.adopt(host::newDocument({.measures = 5, .staves = 4}));

  MeasureSpec appended;
  appended.Create(-1, 0);
  EXPECT_EQ(appended.Cmper(), 6);
  EXPECT_EQ(lastArgs("CreateMeasureSpec"), (Args{"&-1", "&0"}));
  EXPECT_EQ(lastArgs("LoadMeasureSpec").front(), "6");

  MeasureSpec past;
  ExpectOwn(Raised([&] { past.Load(7, 0); }), answers::MeasureSpecAbsent);
  EXPECT_EQ(past.Cmper(), 7);

  int removed = 0;
  const rt::Error end = Raised([&] {
    for (;;) {
      InstrumentUsed slot;
      slot.Load(0, 2);
      slot.Delete();
      ++removed;
    }
  });
  ExpectOwn(end, answers::InstrumentUsedAbsent);
  EXPECT_EQ(removed, 2);
  InstrumentUsed kept;
  kept.Load(0, 1);
  EXPECT_EQ(kept.Inst(), 2);
  EXPECT_TRUE(log.empty());
}

// The host's argument lists in the order of each record's description.
TEST_F(Records, HostArgumentListsFollowTheRecordsOrder) {
  TimeUpper upper;
  upper.Create(5, 1);
  upper.Main(1, 3), upper.Fract(1, 0), upper.Flag(1, 1);
  upper.Main(2, 2), upper.Fract(2, 0), upper.Flag(2, 0);
  upper.Save();
  EXPECT_EQ(lastArgs("SaveCompositeTimeUpper"), (Args{"5", "1", "3", "0", "1", "2", "0", "0"}));

  TimeLower lower;
  lower.Create(5, 0);
  lower.Main(1, 1024), lower.Flag(1, 7), lower.Main(3, 512);
  lower.Save();
  EXPECT_EQ(lastArgs("SaveCompositeTimeLower"), (Args{"5", "0", "1024", "7", "0", "0", "512", "0"}));

  FretInstrument guitar;
  guitar.Create(-1, 0);
  guitar.NoOfStrings(2), guitar.Name("Gitarre"), guitar.StringTuning(1, 64), guitar.StringTuning(2, 59);
  guitar.Save();
  std::string tuning = "&[64,59";
  for (int i = 3; i <= 24; ++i) tuning += ",0";
  EXPECT_EQ(lastArgs("SaveFretInstrument"), (Args{"1", "0", "0", "0", "0", "2", "0", "\"Gitarre\"", tuning + "]"}));

  // A tag goes by value with the keys to the create, the load and the save.
  DrumStaff drums;
  drums.Tag(17491);
  drums.Create(5, 0);
  EXPECT_EQ(lastArgs("CreateDrumStaff"), (Args{"&5", "&0", "17491"}));
  const Args load = lastArgs("LoadDrumStaff");
  EXPECT_EQ(Args(load.begin(), load.begin() + 4), (Args{"5", "0", "17491", "&0"}));
  drums.Tag(99);
  drums.Save();
  EXPECT_EQ(lastArgs("SaveDrumStaff")[2], "99");
  drums.Load(5, 0);
  EXPECT_EQ(drums.Tag(), 99);  // never written back

  // The exposed fields of the option records sit between the kept ones.
  Settings19 abbreviations;
  abbreviations.Create(-2, 0);
  abbreviations.AbbrCommon(1);
  abbreviations.Save();
  EXPECT_EQ(lastArgs("SaveSettings19"), (Args{"-2", "0", "0", "0", "1", "0", "0", "0"}));
  Settings93 lists;
  lists.Create(-2, 0);
  lists.StaffScore(3), lists.StaffParts(5);
  lists.Save();
  EXPECT_EQ(lastArgs("SaveSettings93"), (Args{"-2", "0", "0", "0", "3", "0", "5", "0"}));

  Header header;
  header.Title("Sonate");
  header.Save();
  const Args h = lastArgs("SaveHeader");
  ASSERT_EQ(h.size(), 36u);
  EXPECT_EQ(h[33], "\"Sonate\"");
  EXPECT_TRUE(log.empty());
}

// Where each exposed field of an option record stands among the kept ones:
// every exposed field gets its own field number as its value, so the save's
// argument list shows the host place of each (kept fields stay 0).
TEST_F(Records, OptionRecordsPlaceExposedFieldsAmongTheKeptOnes) {
  auto saved = [this]<class C>(C& record, const std::string& function, auto set) {
    record.Create(-2, 0);
    set(record);
    record.Save();
    return lastArgs(function);
  };
  // The keys, then `count` fields: the listed field numbers hold themselves.
  auto expected = [](int count, std::initializer_list<int> exposed) {
    Args out{"-2", "0"};
    for (int f = 1; f <= count; ++f) {
      out.push_back(std::find(exposed.begin(), exposed.end(), f) != exposed.end() ? std::to_string(f) : "0");
    }
    return out;
  };
  Settings72 endings;
  EXPECT_EQ(saved(endings, "SaveSettings72", [](Settings72& s) { s.FrontHookLength(1), s.Textpos(5), s.Textline(6); }),
            expected(6, {1, 5, 6}));
  Settings76 hooks;
  EXPECT_EQ(saved(hooks, "SaveSettings76", [](Settings76& s) { s.BackHookLength(3); }), expected(6, {3}));
  Settings41 beams;
  EXPECT_EQ(saved(beams, "SaveSettings41", [](Settings41& s) { s.BeamStyle(1), s.BeamFlags(2); }), expected(6, {1, 2}));
  Settings51 slurs;
  EXPECT_EQ(saved(slurs, "SaveSettings51", [](Settings51& s) { s.EngraverSlur(6); }), expected(6, {6}));
  Settings56 tuplets;
  EXPECT_EQ(saved(tuplets, "SaveSettings56",
                  [](Settings56& s) {
                    s.TupOffX(6), s.TupOffY(7), s.BrackOffX(8), s.BrackOffY(9), s.Flag(10);
                    s.LeftHookLen(11), s.LeftHookExt(12), s.RightHookLen(13), s.RightHookExt(14), s.Slope(15);
                  }),
            expected(18, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  Settings09 barline;
  EXPECT_EQ(saved(barline, "SaveSettings09", [](Settings09& s) { s.FinalBarline(6); }), expected(6, {6}));
  Settings27 enclosures;
  EXPECT_EQ(saved(enclosures, "SaveSettings27", [](Settings27& s) { s.EnclosureWidth(4); }), expected(6, {4}));
  Settings39 metronome;
  EXPECT_EQ(saved(metronome, "SaveSettings39", [](Settings39& s) { s.MetronomeSpeed(4); }), expected(6, {4}));
  Settings92 lines;
  EXPECT_EQ(saved(lines, "SaveSettings92",
                  [](Settings92& s) { s.CustomLineStyle(1), s.GlissandoStyle(2), s.TabSlideStyle(3); }),
            expected(6, {1, 2, 3}));
  EXPECT_TRUE(log.empty());
}

// Kept fields: whatever the host holds in them goes back unchanged when an
// exposed field is changed and saved.
TEST_F(Records, OptionRecordsPassKeptFieldsBackUnchanged) {
  doc.adopt(host::newDocument());
  const host::KindSpec& kind = *host::findKind("Settings44");
  host::Record r = doc.blank(kind);
  for (std::size_t i = 0; i < r.nums.size(); ++i) r.nums[i] = 11 + static_cast<std::int32_t>(i);
  doc.put(kind, host::Key{{-2, 0, 0}}, r);

  Settings44 grace;
  grace.Load(-2, 0);
  EXPECT_EQ(grace.GraceAlwaysSlash(), 15);
  grace.GraceAlwaysSlash(1);
  grace.Save();
  EXPECT_EQ(lastArgs("SaveSettings44"), (Args{"-2", "0", "11", "12", "13", "14", "1", "16"}));

  const host::KindSpec& tuplets = *host::findKind("Settings56");
  host::Record t = doc.blank(tuplets);
  for (std::size_t i = 0; i < t.nums.size(); ++i) t.nums[i] = -100 - static_cast<std::int32_t>(i);
  doc.put(tuplets, host::Key{{-2, 0, 0}}, t);
  Settings56 defaults;
  defaults.Load(-2, 0);
  EXPECT_EQ(defaults.TupOffX(), -105);
  EXPECT_EQ(defaults.Slope(), -114);
  defaults.Slope(7);
  defaults.Save();
  t.nums[14] = 7;
  EXPECT_EQ(*doc.find(tuplets, host::Key{{-2, 0, 0}}), t);

  // A fresh object saves zeros in every field, kept ones included.
  Settings09 fresh;
  Raised([&] { fresh.Save(); });  // no record (0, 0): the host refuses it
  EXPECT_EQ(lastArgs("SaveSettings09"), (Args{"0", "0", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(Records, PlayMapPacksIntoEightWordsAndBack) {
  DrumStaff drums;
  drums.Create(4, 0);
  for (int k : {0, 15, 16, 127}) drums.PlayMap(k, -1);
  drums.PlayMap(40, 1);  // any value but 0 counts
  drums.Save();
  EXPECT_EQ(lastArgs("SaveDrumStaff").back(), "&[-32767,1,256,0,0,0,0,-32768]");
  EXPECT_EQ(drums.PlayMap(40), 1);  // a let is not normalised

  DrumStaff loaded;
  loaded.Load(4, 0);
  for (int k = 0; k < 128; ++k) {
    const bool set = k == 0 || k == 15 || k == 16 || k == 40 || k == 127;
    EXPECT_EQ(loaded.PlayMap(k), set ? -1 : 0) << k;
  }

  // A failed load leaves the map as it was.
  ExpectOwn(Raised([&] { loaded.Load(9, 0); }), answers::DrumStaffAbsent);
  EXPECT_EQ(loaded.PlayMap(127), -1);
  EXPECT_TRUE(log.empty());

  const logic::PlayEntries top = logic::UnpackPlayMap({0, 0, 0, 0, 0, 0, 0, -32768});
  EXPECT_EQ(top[127], -1);
  for (int k = 112; k < 127; ++k) EXPECT_EQ(top[static_cast<std::size_t>(k)], 0) << k;
}

// Arrays whose subscripts are checked with a log line: the message, the
// index and the code; the element is neither read nor written.
TEST_F(Records, LoggedSubscriptsRaiseTheirCodes) {
  KeyMap map;
  AccidentalOrder order;
  AccidentalAmount amount;
  ToneCenter tonic;
  struct Case {
    std::function<void()> access;
    std::string line;
    std::uint32_t code;
  };
  const Case cases[] = {
      {[&] { (void)amount.Units(0); }, "Accidental amount get units subscript must be between 1 and 7, not 0",
       0x80040418},
      {[&] { amount.Units(8, 5); }, "Accidental amount let units subscript must be between 1 and 7, not 8", 0x80040418},
      {[&] { (void)order.Units(-3); }, "Accidental order get units subscript must be between 1 and 7, not -3",
       0x80040419},
      {[&] { order.Units(8, 1); }, "Accidental order let units subscript must be between 1 and 7, not 8", 0x80040419},
      {[&] { (void)tonic.Units(0); }, "ToneCenter Get Units subscript must be between 1 and 7, not 0", 0x80040426},
      {[&] { tonic.Units(8, 1); }, "ToneCenter Set Units subscript must be between 1 and 7, not 8", 0x80040426},
      {[&] { (void)map.Steps(12); }, "KeyMap Get Steps subscript must be between 0 and 11, not 12", 0x8004042F},
      {[&] { map.Steps(-1, 1); }, "KeyMap Let Steps subscript must be between 0 and 11, not -1", 0x8004042F},
      {[&] { (void)map.Steps(70000); }, "KeyMap Get Steps subscript must be between 0 and 11, not 70000", 0x8004042F},
  };
  for (const Case& c : cases) {
    log.clear();
    ExpectOwn(Raised(c.access), static_cast<std::int32_t>(c.code));
    EXPECT_EQ(log, std::vector<std::string>{c.line});
  }
  // The bounds themselves are inside; a value with bit 31 set is kept whole.
  map.Steps(0, 1), map.Steps(11, static_cast<std::int32_t>(0x80000003u));
  EXPECT_EQ(map.Steps(11), static_cast<std::int32_t>(0x80000003u));
  amount.Units(7, -1);
  EXPECT_EQ(amount.Units(7), -1);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(amount.Units(i), 0);
}

// The usual wording of a logged check, which later classes keep.
TEST_F(Records, UsualLoggedSubscriptWording) {
  EXPECT_TRUE(records::LoggedSubscriptCheck("Shape", 0x80040999, "Points", 1, 1, 1, false));
  ExpectOwn(Raised([] { records::LoggedSubscriptCheck("Shape", 0x80040999, "Points", 2, 1, 1, true); }),
            static_cast<std::int32_t>(0x80040999));
  EXPECT_EQ(log, std::vector<std::string>{"Shape Let Points subscript must be between 1 and 1, not 2"});
}

// Arrays whose subscripts outside the range are ignored without a word.
TEST_F(Records, SilentSubscriptsIgnoreOtherIndexes) {
  TimeUpper upper;
  TimeLower lower;
  Header header;
  FretInstrument fret;
  DrumStaff drums;
  StaffListScore list;
  for (int i : {0, 3, -1}) {
    upper.Main(i, 9), upper.Fract(i, 9), upper.Flag(i, 9);
    EXPECT_EQ(upper.Main(i) + upper.Fract(i) + upper.Flag(i), 0);
  }
  lower.Flag(0, 9), lower.Flag(4, 9);
  EXPECT_EQ(lower.Flag(-1), 0);
  for (int i : {0, 5, 65537}) {
    header.Status(i, 9);
    EXPECT_EQ(header.Status(i), 0);
  }
  EXPECT_EQ(header.Status(1), 0);
  fret.StringTuning(25, 9);
  EXPECT_EQ(fret.StringTuning(0) + fret.StringTuning(25), 0);
  drums.PlayMap(128, 1), drums.PlayMap(-1, 1);
  EXPECT_EQ(drums.PlayMap(128) + drums.PlayMap(-1), 0);
  list.Staffs(7, 9), list.Staffs(0, 9);
  EXPECT_EQ(list.Staffs(std::int16_t{7}) + list.Staffs(std::int16_t{0}), 0);
  Raised([&] { list.Save(); });  // no such record; the six entries go as they are
  EXPECT_EQ(lastArgs("SaveStaffListScore"), (Args{"0", "0", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(lower.Flag(1) + lower.Flag(3), 0);
}

// The export reads either list kind through the one interface, entry by
// entry and record by record, until an entry 0 or the kind's absent code.
TEST_F(Records, StaffListWalksEndOnTheirCodes) {
  StaffListScore score;
  score.Create(3, 0);
  for (int i = 1; i <= 6; ++i) score.Staffs(i, static_cast<std::int16_t>(i));
  score.Save();
  StaffListParts parts;
  parts.Create(3, 0);
  parts.Staffs(1, -1);
  parts.Save();

  auto walk = [](StaffList& list, std::vector<int>& entries) {
    return Raised([&] {
      for (std::int16_t inci = 0;; ++inci) {
        list.Load(3, inci);
        for (std::int16_t i = 1; i <= 6; ++i) {
          if (list.Staffs(i) == 0) return;
          entries.push_back(list.Staffs(i));
        }
      }
    });
  };
  StaffListScore readScore;
  std::vector<int> fromScore;
  ExpectOwn(walk(readScore, fromScore), answers::StaffListScoreAbsent);
  EXPECT_EQ(fromScore, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  StaffListParts readParts;
  std::vector<int> fromParts;
  EXPECT_EQ(walk(readParts, fromParts).number(), 0);  // ended on its entry 0
  EXPECT_EQ(fromParts, (std::vector<int>{-1}));
  ExpectOwn(Raised([&] { static_cast<StaffList&>(readParts).Load(4, 0); }), answers::StaffListPartsAbsent);
  EXPECT_TRUE(log.empty());
}

TEST_F(Records, LayerStemRules) {
  struct Case {
    std::int16_t flag, count1, count2;
    const char* stem;
  };
  const Case cases[] = {
      {0x0C00, 0, 0, "up"},  {0x0C00, 9, 9, "up"},   {0x0900, 1, 5, ""},    {0x0900, 2, 0, "down"},
      {0x4900, 5, 1, ""},    {0x4900, 1, 2, "down"}, {0x0400, 5, 5, ""},    {0x4D00, 0, 3, "up"},
  };
  const host::KindSpec& kind = *host::findKind("LayerPrefs");
  for (const Case& c : cases) {
    host::Record r = doc.blank(kind);
    r.nums[1] = c.flag;
    doc.put(kind, host::Key{{1, 0, 0}}, r);
    LayerPrefs prefs;
    prefs.Load(1);
    EXPECT_EQ(prefs.DefaultStem(c.count1, c.count2), c.stem) << std::hex << c.flag;
  }
}

TEST_F(Records, FontLocalesAndClasses) {
  const host::KindSpec& kind = *host::findKind("FontInfo");
  auto font = [&](std::int16_t number, std::int32_t charset) {
    host::Record r = doc.blank(kind);
    r.nums[0] = charset;
    doc.put(kind, host::Key{{number, 0, 0}}, r);
  };
  font(1, 0x2000 + 204);
  font(2, 204);
  font(3, 0x2002);
  font(4, 0x1000);
  FontName f;
  f.Load(1, 0);
  EXPECT_EQ(f.Locale(), 1049);
  EXPECT_EQ(f.Language(), "ru");
  f.GetNext(1, 0);  // every successful load starts again from nothing
  EXPECT_EQ(f.Cmper(), 2);
  EXPECT_EQ(f.Locale(), 0);
  EXPECT_EQ(f.Language(), "");
  f.Load(3, 0);
  EXPECT_TRUE(f.SymbolFont());
  EXPECT_TRUE(f.WindowsFont());
  f.CharsetAndOS(0x2003);
  EXPECT_FALSE(f.SymbolFont());
  f.Load(4, 0);
  EXPECT_TRUE(f.WesternFont());
  EXPECT_TRUE(f.MacFont());
  ExpectOwn(Raised([&] { f.GetNext(4, 0); }), answers::FontNameNoNext);
  EXPECT_TRUE(log.empty());
}

TEST_F(Records, DefaultFontPrefsFetchTheFontName) {
  doc.adopt(host::newDocument());
  host::Services services(module);
  DefaultFontPrefs prefs;
  prefs.Load(0);
  EXPECT_EQ(prefs.FontName(), "Maestro");
  EXPECT_EQ(prefs.Size(), 24);
  ExpectOwn(Raised([&] { prefs.Load(5); }), static_cast<std::int32_t>(0x80040647));
  EXPECT_EQ(prefs.FontName(), "Maestro");  // fetched only after a successful load
  EXPECT_TRUE(log.empty());
}

// A walk from below the first record visits each once and ends on the
// no-next answer; a failed load leaves in the fields what the host wrote.
TEST_F(Records, WalksAndFailedLoads) {
  doc.adopt(host::newDocument());
  std::vector<std::string> names;
  FontName font;
  std::int16_t cmper = -1, inci = 0;  // below font 0
  const rt::Error end = Raised([&] {
    for (;;) {
      font.GetNext(cmper, inci);
      names.push_back(font.Text());
      cmper = font.Cmper(), inci = font.Inci();
    }
  });
  ExpectOwn(end, answers::FontNameNoNext);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Times New Roman", "Times New Roman", "Arial", "Maestro", "EngraverFontSet"}));

  FretInstrument guitar;
  guitar.Create(-1, 0);
  guitar.NoOfStrings(6), guitar.Name("Laute \xC3\xA9");
  guitar.Save();
  module.failLoadAfterFields("LoadFretInstrument", 6);
  FretInstrument partial;
  ExpectOwn(Raised([&] { partial.Load(1, 0); }), answers::FretInstrumentAbsent);
  EXPECT_EQ(partial.NoOfStrings(), 6);
  EXPECT_EQ(partial.Name(), "Laute \xC3\xA9");
  EXPECT_EQ(partial.Cmper(), 1);
  EXPECT_TRUE(log.empty());
}

TEST(RecordLogic, CaretCommandsOfTextAndMusicFonts) {
  EXPECT_EQ(logic::CaretCommands("Times New Roman", true, 12, 3),
            "^font(Times New Roman,8192)^size(12)^efx(plain)^efx(bold)^efx(italic)");
  EXPECT_EQ(logic::CaretCommands("Maestro", false, 24, 0), "^font(Maestro,8194)^size(24)^efx(plain)");
  EXPECT_EQ(logic::CaretCommands("Arial", true, 10, 0x7F | 0x80),
            "^font(Arial,8192)^size(10)^efx(plain)^efx(bold)^efx(italic)^efx(underline)^efx(outline)"
            "^efx(shadow)^efx(strikeout)^efx(absolute)");
}

}  // namespace
}  // namespace trelmont::test
