// A lead sheet from elsewhere imported into the host's new document of each
// version the plug-in knows, then exported: its chord symbols (root, kind,
// degrees, bass), noteheads, and glissandos and slides with their line types
// come back, but for the losses named here.
// A loss that goes away fails its row as stale, as does a new one.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/to_xml.hpp"
#include "host/new_document.hpp"
#include "import/import_fixture.hpp"
#include "support/note_comparer.hpp"

namespace trelmont {
namespace {

const std::string kData = KESTRIN_TEST_DATA;

// What a note carries of the marks looked at here: the chord symbols before
// it, its notehead ("normal" when it has none) and its glissando and slide
// halves, a start with its line type (the kind's own when it names none).
struct Marks {
  std::string chords, notehead, glides;
};
std::string Glides(const dom::Node& note) {
  std::string glides;
  for (const dom::Node& g : note.selectNodes("notations/glissando | notations/slide")) {
    const std::string type = g.getAttribute("type").value_or("");
    glides += " " + g.nodeName() + " " + type;
    if (type != "start") continue;
    const std::string line = g.getAttribute("line-type").value_or("");
    glides += " " + (line.empty() ? (g.nodeName() == "glissando" ? "wavy" : "solid") : line);
  }
  return glides;
}
std::vector<Marks> ChordsAndNoteheads(const dom::Node& root) {
  std::vector<Marks> notes;
  std::string harmonies;
  for (const dom::Node& n : root.selectNodes("part/measure/harmony | part/measure/note")) {
    if (n.nodeName() == "harmony") {
      harmonies += testing_support::detail::HarmonyText(n);
      continue;
    }
    const std::string head = testing_support::detail::childText(n, "notehead", "normal");
    notes.push_back({harmonies, "notehead " + testing_support::detail::Trim(head), Glides(n)});
    harmonies.clear();
  }
  return notes;
}

// Lost in every version: chord symbols that no suffix can stand for (a
// suffix is known by its playback keys alone, and no set of keys is read as
// these kinds, nor as a dominant chord with an added sharp 11 or flat 13),
// and notehead shapes that the converters do not know.
const std::map<std::string, std::string> kEveryYear = {
    {" harmony D0 augmented-seventh", "read back from its keys as dominant with a sharp fifth"},
    {" harmony C0 power", "two keys, root and fifth, name no chord"},
    {" harmony D0 pedal", "no keys name it"},
    {" harmony D-1 Neapolitan", "no keys name it"},
    {" harmony A-1 Italian", "no keys name it"},
    {" harmony A-1 French", "no keys name it"},
    {" harmony A-1 German", "no keys name it"},
    {" harmony F0 Tristan", "no keys name it"},
    {" harmony E0 dominant add11/1", "a sharp eleventh is read as the altered eleventh of an eleventh chord"},
    {" harmony D0 dominant add13/-1", "no keys name a flat thirteenth"},
    {"notehead inverted triangle", "not in the vocabulary of noteheads"},
    {"notehead arrow down", "not in the vocabulary of noteheads"},
    {"notehead arrow up", "not in the vocabulary of noteheads"},
    {"notehead slashed", "not in the vocabulary of noteheads"},
    {"notehead back slashed", "not in the vocabulary of noteheads"},
    {"notehead cluster", "not in the vocabulary of noteheads"},
};

// Losses of one version over those of every year.
const std::string kMusicFontOnly =
    "before 2002 a notehead is looked for in the music font alone, which has no circled x";
const std::map<int, std::map<std::string, std::string>> kByYear = {
    {2000, {{"notehead circle-x", kMusicFontOnly}}},
    {2001, {{"notehead circle-x", kMusicFontOnly}}},
};

class NewDocument : public test::ImportTest, public ::testing::WithParamInterface<int> {};

TEST_P(NewDocument, KeepsEveryChordSymbolNoteheadAndGlideLineItsVersionCanHold) {
  const int year = GetParam();
  doc = host::newDocument({.version = year});
  auto importer = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
  const std::string source = kData + "/import/lead_sheet.xml";
  importer->FileName(source);
  importer->SystemIdentifier(testing_support::kDtdDir);
  const Outcome imported = run(*importer);
  ASSERT_FALSE(imported.error) << imported.error->description();
  ASSERT_TRUE(imported.answer);
  ASSERT_EQ(doc.version(), year);
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);

  dom::Document expected = dom::Document::create();
  expected.validateOnParse = false;
  ASSERT_TRUE(expected.load(source));
  const std::vector<Marks> from = ChordsAndNoteheads(expected.documentElement());
  const std::vector<Marks> back = ChordsAndNoteheads(written->documentElement());
  ASSERT_EQ(from.size(), back.size());

  std::map<std::string, std::string> named = kEveryYear;
  if (const auto y = kByYear.find(year); y != kByYear.end()) named.insert(y->second.begin(), y->second.end());
  std::set<std::string> lost;
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (from[i].chords != back[i].chords) lost.insert(from[i].chords);
    if (from[i].notehead != back[i].notehead) lost.insert(from[i].notehead);
    if (from[i].glides != back[i].glides) lost.insert(from[i].glides);
    if ((from[i].chords != back[i].chords && !named.count(from[i].chords)) ||
        (from[i].notehead != back[i].notehead && !named.count(from[i].notehead)) ||
        (from[i].glides != back[i].glides && !named.count(from[i].glides)))
      ADD_FAILURE() << year << ": note " << i + 1 << " lost what no row names: " << from[i].chords << " "
                    << from[i].notehead << from[i].glides << " came back as" << back[i].chords << " "
                    << back[i].notehead << back[i].glides;
  }
  for (const auto& [item, why] : named)
    EXPECT_TRUE(lost.count(item)) << year << ": " << item << " now comes back; the named loss (" << why
                                  << ") is stale";
}

INSTANTIATE_TEST_SUITE_P(HostVersions, NewDocument, ::testing::Range(host::kOldestVersion, host::kNewestVersion + 1),
                         [](const ::testing::TestParamInfo<int>& year) { return std::to_string(year.param); });

}  // namespace
}  // namespace trelmont
