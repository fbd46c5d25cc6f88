// The chord-symbol vocabulary: chord suffixes named from their playback keys,
// and the same Names formed from harmony elements.
#include "model/harmonies.hpp"

#include <string>
#include <vector>

#include "records/chords.hpp"
#include "vocabulary_fixture.hpp"

namespace trelmont::test {
namespace {

class Harmonies : public VocabularyTest {
 protected:
  // The tests write their own suffixes from 1, so the new document's
  // library goes (LibraryOfTheNewDocument reads it in a document of its own).
  void SetUp() override {
    VocabularyTest::SetUp();
    const host::KindSpec& playback = *host::findKind("ChordPlayback");
    std::vector<host::Key> keys;
    for (const auto& [key, record] : doc.records(playback)) keys.push_back(key);
    for (const host::Key& key : keys) doc.erase(playback, key);
  }
  // A suffix whose playback keys are `keys`, six to an incidence, and an
  // empty incidence after them when asked.
  std::int16_t suffix(const std::vector<std::int16_t>& keys, bool emptyAfter = false) {
    ++last;
    if (emptyAfter) {
      ChordPlayback empty;
      empty.Create(last, static_cast<std::int16_t>(keys.size() / 6));
      empty.Save();
    }
    for (std::size_t at = 0; at < keys.size() || at == 0; at += 6) {
      ChordPlayback p;
      p.Create(last, static_cast<std::int16_t>(at / 6));
      for (std::size_t i = at; i < keys.size() && i < at + 6; ++i)
        p.Keys(static_cast<std::int32_t>(i - at + 1), keys[i]);
      p.Save();
    }
    return last;
  }
  std::int16_t last = 0;
};

// The suffix table, read from playback keys and formed again from the harmony
// element that the export writes for the suffix.
TEST_F(Harmonies, SuffixesByTheirKeysInBothDirections) {
  struct Case {
    std::vector<std::int16_t> keys;
    std::string name;
  };
  const Case cases[] = {
      {{4, 7}, "major"},
      {{-12, -8, -5}, "major"},
      {{3, 7}, "minor"},
      {{3, 7, 9}, "minor-sixth"},
      {{3, 7, 9, 14}, "minor-sixth-degrees-add-9-0"},
      {{-8, -6}, "major-degrees-alter-5--1"},
      {{-5, -2, 4}, "dominant"},
      {{-5, -1, 4}, "major-seventh"},
      {{-9, -5, -1}, "major-minor"},
      {{-9, -6, -3}, "diminished-seventh"},
      {{-9, -6, -2}, "half-diminished"},
      {{-8, -4}, "augmented"},
      {{-8, -4, -2}, "dominant-degrees-alter-5-1"},
      {{-10, -5}, "suspended-second"},
      {{-7, -5}, "suspended-fourth"},
      {{-7, -5, -2}, "suspended-fourth-degrees-add-7-0"},
      {{-7, -5, -2, 2}, "suspended-fourth-degrees-add-7-0-add-9-0"},
      {{-7, -5, -2, 9}, "suspended-fourth-degrees-add-7-0-add-13-0"},
      {{-8, -5, -3}, "major-sixth"},
      {{-8, -5, -10}, "major-degrees-add-2-0"},
      {{-8, -5, 2}, "major-degrees-add-9-0"},
      {{-9, -5, -3, 2}, "minor-sixth-degrees-add-9-0"},
      {{-8, -5, -2, 2}, "dominant-ninth"},
      {{-9, -5, -2, 2}, "minor-ninth"},
      {{-8, -5, -1, 2}, "major-ninth"},
      {{-8, -5, -2, 1}, "dominant-degrees-add-9--1"},
      {{-8, -5, -1, 3}, "major-seventh-degrees-add-9-1"},
      {{-8, -5, -2, 2, 5}, "dominant-11th"},
      {{-8, -5, -2, 2, 5, 9}, "dominant-13th"},
      {{-8, -5, -2, 1, 6}, "dominant-11th-degrees-alter-11-1-alter-9--1"},
      {{-8, -5, -2, 5}, "dominant-degrees-add-11-0"},
      {{-9, -5, -2, 5}, "minor-seventh-degrees-add-11-0"},
      {{-8, -5, -2, 6}, "dominant-11th-degrees-alter-11-1"},
      {{-8, -5, -2, 9}, "dominant-13th-degrees-subtract-9-0-subtract-11-0"},
      {{-8, -5, -2, 2, 9}, "dominant-13th-degrees-subtract-11-0"},
      {{-14, -10, -8, -3}, "dominant-13th-degrees-subtract-5-0-subtract-11-0"},
      {{-2, 3, 8, 10}, "minor-seventh-degrees-alter-5-1"},
  };
  for (const Case& c : cases) {
    XmlHarmony h;
    h.Create(suffix(c.keys), score);
    EXPECT_EQ(h.Name(), c.name);
    // The kind is a value of the format: no trailing hyphen.
    EXPECT_NE(h.Kind().back(), '-') << c.name;

    dom::Node harmony = score.createElement("harmony");
    dom::Node kind = score.createElement("kind");
    kind.setText(" " + h.Kind() + " ");
    harmony.appendChild(kind);
    for (std::int16_t i = 1; i <= h.DegreeCount(); ++i) harmony.appendChild(h.Degrees(i).cloneNode(true));
    EXPECT_EQ(HarmonyName(harmony), c.name);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(Harmonies, ReadingThePlaybackRecords) {
  XmlHarmony plain;
  plain.Create(0, score);
  EXPECT_EQ(plain.Name(), "major");
  EXPECT_EQ(plain.KeyCount(), 0);

  XmlHarmony missing;
  missing.Create(40, score);
  EXPECT_EQ(missing.Name(), "");
  EXPECT_EQ(missing.LastInci(), 0);

  struct Case {
    std::vector<std::int16_t> keys;
    std::int16_t keyCount, lastInci;
    std::string name;
    bool emptyAfter = false;
  };
  const Case cases[] = {
      {{4, 4, 7}, 3, 0, "major"},                     // a key twice counts once
      {{15, 15}, 2, 0, ""},                           // beyond 14 every one counts
      {{4}, 1, 0, ""},                                // fewer than two keys
      {{-8, -5, -2, 2, 5, 9}, 6, 0, "dominant-13th"},  // one full incidence
      {{-8, -5, -2, 2, 5, 9, 15, 16}, 8, 1, ""},
      {{-8, -5, -2, 2, 5, 9, 15, 16, 17, 18, 19, 20}, 12, 1, ""},
      {{-8, -5, -2, 2, 5, 9, 15, 16, 17, 18, 19, 20}, 12, 2, "", true},  // the third is empty
      // Eighteen keys: all counted, sixteen kept, and no failure.
      {{-8, -5, -2, 2, 5, 9, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}, 18, 2, ""},
  };
  for (const Case& c : cases) {
    XmlHarmony h;
    h.Create(suffix(c.keys, c.emptyAfter), score);
    EXPECT_EQ(h.KeyCount(), c.keyCount);
    EXPECT_EQ(h.LastInci(), c.lastInci);
    EXPECT_EQ(h.Name(), c.name);
    EXPECT_EQ(h.Keys(1), c.keys[0]);
    EXPECT_EQ(h.Keys(17), 0);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(Harmonies, HarmonyElementsAndTheCatalogue) {
  dom::Document d = dom::Document::create();
  ASSERT_TRUE(d.loadXML("<harmony><kind>dominant</kind><degree><degree-value>9</degree-value>"
                        "<degree-alter>0</degree-alter><degree-type>add</degree-type></degree></harmony>"));
  EXPECT_EQ(HarmonyName(d.documentElement()), "dominant-degrees-add-9-0");
  EXPECT_EQ(HarmonyName(dom::Node{}), "");
  ASSERT_TRUE(d.loadXML("<harmony><kind>major</kind><degree><degree-value>9</degree-value></degree></harmony>"));
  ExpectOwn(Raised([&] { HarmonyName(d.documentElement()); }), 0x80040646);

  // Two suffixes with the same keys share their Name; the catalogue keys
  // them by number and refuses a number twice.
  XmlHarmonies catalogue;
  auto first = std::make_shared<XmlHarmony>();
  first->Create(suffix({4, 7}), score);
  auto second = std::make_shared<XmlHarmony>();
  second->Create(suffix({4, 7}), score);
  EXPECT_EQ(first->Name(), second->Name());
  catalogue.Add(first);
  catalogue.Add(second);
  auto again = std::make_shared<XmlHarmony>();
  again->Create(first->Number(), score);
  log.clear();
  ExpectOwn(Raised([&] { catalogue.Add(again); }), 0x8004063C);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("XmlHarmonies Add error 457 for harmony " + std::to_string(first->Number()) + ": ", 0), 0u);
  EXPECT_EQ(catalogue.Count(), 2);
}

// The chord suffixes of a new document: every kind that a set of playback
// keys can be read as, and the degrees that lead sheets add and alter most,
// each once, so that the import finds each by the Name a score gives.
TEST_F(Harmonies, LibraryOfTheNewDocument) {
  doc.adopt(host::newDocument({.measures = 2, .staves = 1}));
  const std::vector<std::string> expected = {
      "minor", "augmented", "diminished", "dominant", "major-seventh", "minor-seventh", "diminished-seventh",
      "half-diminished", "major-minor", "major-sixth", "minor-sixth", "dominant-ninth", "major-ninth",
      "minor-ninth", "dominant-11th", "major-11th", "minor-11th", "dominant-13th", "major-13th", "minor-13th",
      "suspended-second", "suspended-fourth",
      "major-degrees-add-9-0", "minor-degrees-add-9-0", "major-sixth-degrees-add-9-0",
      "minor-sixth-degrees-add-9-0", "dominant-degrees-add-9--1", "dominant-degrees-add-9-1",
      "dominant-11th-degrees-alter-11-1", "major-degrees-alter-5--1", "dominant-degrees-alter-5--1",
      "dominant-degrees-alter-5-1", "suspended-fourth-degrees-add-7-0"};
  // Walked as the import's catalogue walks them: suffix 0, then from each
  // suffix's last incidence to the next.
  std::vector<std::string> names;
  std::int16_t number = 0, inci = 0;
  for (;;) {
    const auto* next = doc.next(*host::findKind("ChordPlayback"), host::Key{{number, inci, 0}});
    if (!next) break;
    XmlHarmony h;
    h.Create(static_cast<std::int16_t>(next->first.v[0]), score);
    names.push_back(h.Name());
    number = h.Number();
    inci = h.LastInci();
  }
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace trelmont::test
