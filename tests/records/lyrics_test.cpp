// Lyric syllables and baselines: each failure site, the syllable that Load
// fetches after the record, and the baselines' keys and 32-bit offsets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/services.hpp"
#include "record_engines.hpp"
#include "records/answers.hpp"
#include "records/lyrics.hpp"
#include "runtime/codepage.hpp"

namespace trelmont::test {
namespace {

using Args = std::vector<std::string>;
using engines::ClassSites;
using engines::Make;
using engines::Site;
using engines::Usual;

// A syllable class's sites: GetNext reads with the load function under codes
// of its own, and the entry number beyond 16 bits is written whole.
ClassSites Syllable(std::string name, std::function<std::unique_ptr<engines::Subject>()> make,
                    const std::array<std::uint32_t, 7>& codes, std::uint32_t noNext, std::uint32_t onNext) {
  ClassSites c = Usual(std::move(name), std::move(make), "70000, 3", codes);
  c.noNext = noNext;
  c.onNext = onNext;
  c.nextCall = "Load" + c.record;
  return c;
}

class LyricSites : public engines::RecordEngines {};

TEST_F(LyricSites, EverySiteRaisesItsCodeWithItsLogLineOrNone) {
  CheckAll({
      Syllable("VerseLyric", Make<VerseLyric>(),
               {0x80040386, 0x80040387, 0x80040388, 0x80040389, 0x800402BC, 0x800402BD, 0x800402BE}, 0x800404E0,
               0x800404E1),
      Syllable("ChorusLyric", Make<ChorusLyric>(),
               {0x8004036A, 0x8004036B, 0x8004036C, 0x8004036D, 0x800402BF, 0x800402C0, 0x800402C1}, 0x800404DC,
               0x800404DD),
      Syllable("SectionLyric", Make<SectionLyric>(),
               {0x8004038A, 0x8004038B, 0x8004038C, 0x8004038D, 0x800402C2, 0x800402C3, 0x800402C4}, 0x800404DE,
               0x800404DF),
      Usual("VerseBaseline", Make<VerseBaseline>(), "7, 3, 4",
            {0x80040769, 0x8004076A, 0x8004076B, 0x8004076C, 0x8004076D, 0x8004076E, 0x8004076F}),
      Usual("ChorusBaseline", Make<ChorusBaseline>(), "7, 3, 4",
            {0x80040770, 0x80040771, 0x80040772, 0x80040773, 0x80040774, 0x80040775, 0x80040776}),
      Usual("SectionBaseline", Make<SectionBaseline>(), "7, 3, 4",
            {0x80040777, 0x80040778, 0x80040779, 0x8004077A, 0x8004077B, 0x8004077C, 0x8004077D}),
  });
}

class Lyrics : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    doc.put(*host::findKind("FontInfo"), host::Key{{1, 0, 0}}, FontRecord("Times New Roman"));
    doc.put(*host::findKind("FontInfo"), host::Key{{2, 0, 0}}, FontRecord("Arial"));
  }
  host::Record FontRecord(const char* name) {
    host::Record r = doc.blank(*host::findKind("FontInfo"));
    r.texts[0] = name;
    return r;
  }
  // A syllable record of `kind` on entry 9 at the next incidence.
  template <class C>
  C Tie(std::int16_t text, std::int16_t syll, std::int16_t wext = 0) {
    C c;
    c.Create(9, -1);
    c.RawTextNum(text);
    c.Syll(syll);
    c.Wext(wext);
    c.Save();
    return c;
  }
  host::Services services{module};
};

TEST_F(Lyrics, LoadFetchesTheSyllableAfterTheRecord) {
  doc.setLyricText(0, 1, rt::toAnsi("^font(Arial,0)^efx(bold)Hal-le-lu-jah ^efx(plain)Amen"));
  for (std::int16_t s : {1, 2, 3, 4}) Tie<VerseLyric>(1, s, s == 4 ? 40 : 0);

  struct Want {
    std::int16_t inci;
    std::string text;
    std::int16_t efx, hyphen;
  };
  const Want wants[] = {{0, "Hal", 1, 1}, {1, "le", 1, 1}, {2, "lu", 1, 1}, {3, "jah", 1, 0}};
  VerseLyric v;
  for (const Want& w : wants) {
    SCOPED_TRACE(w.inci);
    v.Load(9, w.inci);
    EXPECT_EQ(v.Text(), w.text);
    EXPECT_EQ(v.Font(), 2);
    EXPECT_EQ(v.Efx(), w.efx);
    EXPECT_EQ(v.IsHyphen(), w.hyphen);
    EXPECT_EQ(v.Syll(), w.inci + 1);
  }
  EXPECT_EQ(v.Wext(), 40);
  // Text number and syllable by value, then the object's own text for the
  // host to replace.
  const Args info = lastArgs("VerseLyricSyllableInfo");
  ASSERT_EQ(info.size(), 9u);
  EXPECT_EQ(Args(info.begin(), info.begin() + 3), (Args{"1", "4", "&\"lu\""}));
  EXPECT_TRUE(log.empty());
}

// The syllable's caret commands as the host may hand them over: formatting
// commands go, value commands are filled in, and a command that the host's
// parser refuses raises the parser's own error through Load unchanged.
TEST_F(Lyrics, SyllableTextHasItsCaretCommandsResolved) {
  std::string syllable;
  module.define("VerseLyricSyllableInfo", *module.signature("VerseLyricSyllableInfo"),
                [&syllable](std::span<host::Arg> a) -> std::int32_t {
                  *std::get<std::string*>(a[2]) = syllable;
                  return 1;
                });
  Tie<VerseLyric>(1, 1);
  VerseLyric v;
  const std::pair<std::string, std::string> cases[] = {
      {"^size(9)^efx(bold)", ""},
      {"B^flat()", "Bb"},
      {"^^x", "^x"},
  };
  for (const auto& [given, text] : cases) {
    syllable = given;
    v.Load(9, 0);
    EXPECT_EQ(v.Text(), text) << given;
  }
  EXPECT_TRUE(log.empty());

  syllable = "^size(9)x";
  module.failCall("FxParseCaretCommand");
  const rt::Error e = Raised([&] { v.Load(9, 0); });
  ExpectOwn(e, static_cast<std::int32_t>(0x800405BA));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Caret command not parsed successfully: tag = 30309, input string = \"^size(9)x\""}));
}

TEST_F(Lyrics, AbsentRecordAndMissingSyllableAreAnswersWithoutLogLines) {
  doc.setLyricText(0, 1, "Hal-lo");
  Tie<VerseLyric>(1, 2);
  Tie<VerseLyric>(1, 7, 40);  // past the end of the text

  VerseLyric v;
  v.Load(9, 0);
  ASSERT_EQ(v.Text(), "lo");
  // One past the last record: the syllable part keeps what it held and the
  // host is not asked for it.
  const int asked = module.callCount("VerseLyricSyllableInfo");
  ExpectOwn(Raised([&] { v.Load(9, 2); }), answers::VerseLyricAbsent);
  EXPECT_EQ(v.Inci(), 2);
  EXPECT_EQ(v.Text(), "lo");
  EXPECT_EQ(module.callCount("VerseLyricSyllableInfo"), asked);

  // The record is there, its syllable is not: the record's values are held.
  ExpectOwn(Raised([&] { v.Load(9, 1); }), answers::VerseLyricNoSyllable);
  EXPECT_EQ(v.Syll(), 7);
  EXPECT_EQ(v.Wext(), 40);
  ExpectOwn(Raised([&] { v.GetNext(9, 1); }), answers::VerseLyricNoSyllable);
  EXPECT_TRUE(log.empty());
}

// TryLoad reads as Load does and answers the code where Load raises one of
// its two answers, leaving what a handler that caught it leaves.
TEST_F(Lyrics, TryLoadAnswersWhatLoadRaises) {
  doc.setLyricText(0, 1, "Hal-lo");
  Tie<VerseLyric>(1, 2);
  Tie<VerseLyric>(1, 7, 40);  // past the end of the text
  const std::pair<std::int16_t, std::int32_t> cases[] = {
      {0, 0}, {1, answers::VerseLyricNoSyllable}, {2, answers::VerseLyricAbsent}};
  for (const auto& c : cases) {
    const std::int16_t inci = c.first;
    const std::int32_t answer = c.second;
    SCOPED_TRACE(inci);
    VerseLyric loaded, tried;
    const ReadTrace viaLoad = Trace([&] {
      return Caught({answers::VerseLyricAbsent, answers::VerseLyricNoSyllable}, [&] { loaded.Load(9, inci); });
    });
    const ReadTrace viaTry = Trace([&] { return tried.TryLoad(9, inci); });
    EXPECT_EQ(viaTry, viaLoad);
    EXPECT_EQ(viaTry.answer, answer);
    EXPECT_EQ(tried.Text(), loaded.Text());
    EXPECT_EQ(tried.Syll(), loaded.Syll());
    EXPECT_EQ(tried.Wext(), loaded.Wext());
  }
  module.raiseOnCall("VerseLyricSyllableInfo");
  const ReadTrace viaLoad = Trace([&] {
    VerseLyric v;
    return Raised([&] { v.Load(9, 0); }).number();
  });
  const ReadTrace viaTry = Trace([&] {
    VerseLyric v;
    return Raised([&] { v.TryLoad(9, 0); }).number();
  });
  EXPECT_EQ(viaTry, viaLoad);
  EXPECT_EQ(viaTry.log.size(), 1u);
}

TEST_F(Lyrics, CreateReadsTheRecordOnlyAndSaveWritesSevenValues) {
  doc.setLyricText(0, 1, "Hal-lo");
  VerseLyric v;
  v.Create(9, -1);
  EXPECT_EQ(lastArgs("CreateVerseLyric"), (Args{"&9", "&-1"}));
  EXPECT_EQ(v.Inci(), 0);
  EXPECT_EQ(module.callCount("VerseLyricSyllableInfo"), 0);
  EXPECT_EQ(v.Text(), "");
  EXPECT_EQ(v.Font() | v.Size() | v.Efx() | v.IsHyphen(), 0);

  v.RawTextNum(1), v.Syll(2), v.Posadd(-3), v.Lineadd(4), v.Wext(40);
  v.Save();
  EXPECT_EQ(lastArgs("SaveVerseLyric"), (Args{"9", "0", "1", "2", "-3", "4", "40"}));
  v.Load(9, 0);
  v.Save();
  EXPECT_EQ(lastArgs("SaveVerseLyric"), (Args{"9", "0", "1", "2", "-3", "4", "40"}));
  EXPECT_EQ(doc.texts().Lyrics[0].at(1), "Hal-lo");

  // GetNext answers the record with the given keys, with its syllable.
  Tie<VerseLyric>(1, 1);
  VerseLyric again;
  again.GetNext(9, 0);
  EXPECT_EQ(again.Inci(), 0);
  EXPECT_EQ(again.Text(), "lo");
  EXPECT_EQ(module.callCount("NextVerseLyric"), 0);
}

// One entry with syllables of all three kinds, walked by incidence through
// the family's interface as the export does; each kind parses its text with
// its own tag.
TEST_F(Lyrics, EachKindReadsItsOwnRecordsAndTexts) {
  doc.setLyricText(0, 1, "one");
  doc.setLyricText(1, 1, "two three");
  doc.setLyricText(2, 1, "four");
  Tie<VerseLyric>(1, 1);
  Tie<ChorusLyric>(1, 1);
  Tie<ChorusLyric>(1, 2);
  Tie<SectionLyric>(1, 1);

  std::vector<std::string> read;
  std::vector<std::unique_ptr<LyricSyllable>> kinds;
  kinds.push_back(std::make_unique<VerseLyric>());
  kinds.push_back(std::make_unique<ChorusLyric>());
  kinds.push_back(std::make_unique<SectionLyric>());
  const std::int32_t ends[] = {answers::VerseLyricAbsent, answers::ChorusLyricAbsent, answers::SectionLyricAbsent};
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    for (std::int16_t inci = 0;; ++inci) {
      const rt::Error e = Raised([&] { kinds[k]->Load(9, inci); });
      if (e.number() != 0) {
        ExpectOwn(e, ends[k]);
        break;
      }
      read.push_back(std::string(kinds[k]->ClassName()) + " " + kinds[k]->Text());
    }
  }
  EXPECT_EQ(read, (std::vector<std::string>{"VerseLyric one", "ChorusLyric two", "ChorusLyric three",
                                            "SectionLyric four"}));
  EXPECT_TRUE(log.empty());
}

class Baselines : public engines::RecordEngines {};

TEST_F(Baselines, KeysAndA32BitOffsetCrossInTheirPlaces) {
  RoundTrip<VerseBaseline>("VerseBaseline", std::int16_t{2}, std::int16_t{0}, std::int16_t{0});
  RoundTrip<ChorusBaseline>("ChorusBaseline", std::int16_t{2}, std::int16_t{0},
                                     std::int16_t{0});
  RoundTrip<SectionBaseline>("SectionBaseline", std::int16_t{2}, std::int16_t{0},
                                      std::int16_t{0});
  // The lyric number goes by value even to the create function.
  EXPECT_EQ(lastArgs("CreateSectionBaseline"), (Args{"2", "&0", "&0"}));
}

TEST_F(Baselines, CreateTextsShowTheKeysAsTheHostLeftThem) {
  module.failCreateAfterKeys("CreateVerseBaseline");
  VerseBaseline b;
  ExpectOwn(Raised([&] { b.Create(3, -1, 0); }), static_cast<std::int32_t>(0x80040769));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale create of VerseBaseline 3, 1, 0 failed"}));

  log.clear();
  module.clearFaults();
  module.failCall("LoadChorusBaseline");
  ChorusBaseline c;
  ExpectOwn(Raised([&] { c.Create(4, -1, 0); }), static_cast<std::int32_t>(0x80040771));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale load of new ChorusBaseline 4, 1, 0 failed"}));
  EXPECT_EQ(c.Number(), 4);
}

// The import's step: baseline 1's offset goes to lines 2..n, created where
// missing, through the family's interface.
TEST_F(Baselines, OffsetOfTheFirstLineCopiedToTheOthers) {
  const host::KindSpec& kind = *host::findKind("VerseBaseline");
  for (std::int16_t n : {1, 2}) {
    host::Record r = doc.blank(kind);
    r.nums[0] = n == 1 ? -100000 : 5;
    doc.put(kind, host::Key{{n, 0, 0}}, r);
  }
  std::unique_ptr<LyricBaseline> b = std::make_unique<VerseBaseline>();
  b->Load(1, 0, 0);
  const std::int32_t offset = b->Offset();
  for (std::int16_t k = 2; k <= 3; ++k) {
    const rt::Error e = Raised([&] { b->Load(k, 0, 0); });
    if (IsCode(e, answers::VerseBaselineAbsent)) b->Create(k, 0, 0);
    b->Offset(offset);
    b->Save();
  }
  for (std::int16_t k = 1; k <= 3; ++k) EXPECT_EQ(doc.find(kind, host::Key{{k, 0, 0}})->nums[0], -100000);
  EXPECT_EQ(module.callCount("CreateVerseBaseline"), 1);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace trelmont::test
