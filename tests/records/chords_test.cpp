// Chord symbols, suffix playback keys and learned chords: each failure site,
// every field in its place, the silent Keys subscripts and the reporting
// handler of Chord.Create.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_engines.hpp"
#include "records/answers.hpp"
#include "records/chords.hpp"

namespace trelmont::test {
namespace {

using Args = std::vector<std::string>;
using engines::ClassSites;
using engines::Make;
using engines::Usual;

class ChordSites : public engines::RecordEngines {};

TEST_F(ChordSites, EverySiteRaisesItsCodeWithItsLogLineOrNone) {
  // An entry number beyond 16 bits is written whole.
  ClassSites chord = Usual("Chord", Make<Chord>(), "70000, 3",
                           {0x80040358, 0x80040359, 0x8004035A, 0x8004035B, 0x800402B3, 0x800402B4, 0x800402B5});
  chord.onCreate = 0;  // its own test below
  ClassSites playback = Usual("ChordPlayback", Make<ChordPlayback>(), "7, 3",
                              {0x8004035C, 0x8004035D, 0x8004035E, 0x8004035F, 0x800402A4, 0x800402A5, 0x800402A6});
  playback.noNext = 0x80040644;
  playback.onNext = 0x80040645;
  CheckAll({
      chord,
      playback,
      Usual("LearnedChord", Make<LearnedChord>(), "7, 3, 4",
            {0x80040376, 0x80040377, 0x80040378, 0x80040379, 0x800402B6, 0x800402B7, 0x800402B8}),
  });
}

// A foreign error inside Chord.Create is reported in the error itself, not
// in the log; the same error inside Load is logged as usual. Failures that
// Create detects itself are logged as usual.
TEST_F(ChordSites, ChordCreateReportsForeignErrorsWithoutLogging) {
  module.raiseOnCall("LoadChord");
  Chord c;
  const rt::Error e = Raised([&] { c.Create(7, -1); });
  EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x800402B3));
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(e.description(), "Finale CreateChord error 453: Host call failed");
  EXPECT_TRUE(log.empty());

  ExpectOwn(Raised([&] { c.Load(7, 0); }), static_cast<std::int32_t>(0x800402B4));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale LoadChord error 453: Host call failed"}));

  log.clear();
  module.clearFaults();
  module.failCall("CreateChord");
  ExpectOwn(Raised([&] { c.Create(7, -1); }), static_cast<std::int32_t>(0x80040358));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale create of Chord 7, -1 failed"}));
}

class Chords : public engines::RecordEngines {};

TEST_F(Chords, EveryFieldCrossesInItsPlaceAndComesBack) {
  RoundTrip<Chord>("Chord", std::int32_t{70001}, std::int16_t{0});
  RoundTrip<ChordPlayback>("ChordPlayback", std::int16_t{5}, std::int16_t{1});
  RoundTrip<LearnedChord>("LearnedChord", std::int16_t{1}, std::int16_t{2}, std::int16_t{0});

  module.failCall("CreateLearnedChord");
  LearnedChord refused;
  ExpectOwn(Raised([&] { refused.Create(1, 2, -1); }), static_cast<std::int32_t>(0x80040376));
  EXPECT_EQ(log, (std::vector<std::string>{"Finale create of LearnedChord 1, 2, -1 failed"}));
}

TEST_F(Chords, KeysOutsideOneToSixAreSilent) {
  ChordPlayback p;
  p.Create(4, 0);
  for (int i = 1; i <= 6; ++i) p.Keys(i, static_cast<std::int16_t>(i));
  p.Keys(0, 50);
  p.Keys(7, 70);
  EXPECT_EQ(p.Keys(0), 0);
  EXPECT_EQ(p.Keys(7), 0);
  p.Save();
  EXPECT_EQ(lastArgs("SaveChordPlayback"), (Args{"4", "0", "1", "2", "3", "4", "5", "6"}));
  EXPECT_TRUE(log.empty());
}

// The vocabulary reads a suffix's keys in order up to the first 0, going on
// to the next incidence only when all six were read; the import walks every
// playback record with GetNext.
TEST_F(Chords, SuffixKeysAndTheWalkOverSuffixes) {
  const std::vector<std::vector<std::int16_t>> records = {{4, 7, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {-14, 0, 0, 0, 0, 0}};
  const std::pair<std::int16_t, std::int16_t> keys[] = {{3, 0}, {8, 0}, {8, 1}};
  for (std::size_t r = 0; r < records.size(); ++r) {
    ChordPlayback p;
    p.Create(keys[r].first, keys[r].second);
    for (int i = 1; i <= 6; ++i) p.Keys(i, records[r][static_cast<std::size_t>(i - 1)]);
    p.Save();
  }

  auto read = [](std::int16_t suffix) {
    std::vector<std::int16_t> out;
    ChordPlayback p;
    for (std::int16_t inci = 0; inci <= 2; ++inci) {
      const rt::Error e = Raised([&] { p.Load(suffix, inci); });
      if (IsCode(e, answers::ChordPlaybackAbsent)) break;
      int i = 1;
      for (; i <= 6 && p.Keys(i) != 0; ++i) out.push_back(p.Keys(i));
      if (i <= 6) break;
    }
    return out;
  };
  module.resetCounts();
  EXPECT_EQ(read(3), (std::vector<std::int16_t>{4, 7}));
  EXPECT_EQ(module.callCount("LoadChordPlayback"), 1);
  EXPECT_EQ(read(8), (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6, -14}));
  EXPECT_EQ(read(9), (std::vector<std::int16_t>{}));

  std::vector<std::string> walked;
  ChordPlayback walk;
  const rt::Error end = Raised([&] {
    for (std::int16_t c = 0, i = 0;; c = walk.Cmper(), i = walk.Inci()) {
      walk.GetNext(c, i);
      walked.push_back(std::to_string(walk.Cmper()) + "/" + std::to_string(walk.Inci()));
    }
  });
  ExpectOwn(end, answers::ChordPlaybackNoNext);
  EXPECT_EQ(walked, (std::vector<std::string>{"3/0", "8/0", "8/1"}));
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace trelmont::test
