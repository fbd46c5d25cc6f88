// Parts, staff slots and staff groups: slots in part-list order, groups from
// the part-group starts and stops, old groups and surplus slots removed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "import_fixture.hpp"
#include "records/staff_spec.hpp"

namespace trelmont::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string Start(int number, const std::string& inside = {}) {
  return "<part-group type=\"start\" number=\"" + std::to_string(number) + "\">" + inside + "</part-group>";
}
std::string Stop(int number) { return "<part-group type=\"stop\" number=\"" + std::to_string(number) + "\"/>"; }
std::string Symbol(const std::string& s) { return "<group-symbol>" + s + "</group-symbol>"; }

struct Group {
  std::int16_t start, end, symbol;
  bool operator==(const Group&) const = default;
};
void PrintTo(const Group& g, std::ostream* os) { *os << "{" << g.start << "," << g.end << "," << g.symbol << "}"; }

TEST_F(ImportTest, SlotsAndGroupsOfThePartList) {
  struct Case {
    std::string name;
    std::string list;
    std::vector<int> startSlots;
    std::int16_t staves;
    std::vector<Group> groups;
    std::vector<std::string> written;  // StartInst and EndInst of each group written
  };
  const std::vector<Case> cases = {
      {"one group over a two-staff part and the next",
       Start(1) + ScorePart("P1") + ScorePart("P2") + Stop(1) + ScorePart("P3"),
       {1, 3, 4},
       4,
       {{1, 3, 0}},
       {"StartInst=1 EndInst=3"}},
      {"nested groups",
       Start(1, Symbol("bracket")) + Start(2, Symbol("brace")) + ScorePart("P1") + Stop(2) + ScorePart("P2") +
           ScorePart("P3") + Stop(1),
       {1, 3, 4},
       4,
       {{1, 4, 6}, {1, 2, 5}},
       {"StartInst=1 EndInst=4", "StartInst=1 EndInst=2"}},
      {"a stop closes the later of two open groups of one number",
       Start(1, Symbol("line")) + ScorePart("P1") + Start(1, Symbol("other")) + ScorePart("P2") + Stop(1) +
           ScorePart("P3") + Stop(1),
       {1, 3, 4},
       4,
       {{1, 4, 1}, {3, 3, 6}},
       {"StartInst=1 EndInst=4", "StartInst=3 EndInst=3"}},
      {"never stopped, or stopped before any part",
       Start(1) + Stop(1) + Start(2) + ScorePart("P1") + ScorePart("P2") + ScorePart("P3"),
       {1, 3, 4},
       4,
       {{1, 0, 0}, {1, 0, 0}},
       {}},
      {"no start: stops are passed over",
       ScorePart("P1") + Stop(1) + ScorePart("P2") + ScorePart("P3"),
       {1, 3, 4},
       4,
       {},
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    const Outcome o = importText(Partwise("", k.list, PartOf("P1", 1, 2) + PartOf("P2") + PartOf("P3")));
    ASSERT_FALSE(o.error) << o.error->description();
    const importing::Run& r = *last->LastRun();
    std::vector<int> slots;
    for (const auto& part : r.XmlParts) slots.push_back(part->StartSlot());
    EXPECT_EQ(slots, k.startSlots);
    EXPECT_EQ(r.Staves, k.staves);
    std::vector<Group> groups;
    for (const auto& g : r.Groups) groups.push_back({g.StartSlot, g.EndSlot, g.Symbol});
    EXPECT_EQ(groups, k.groups);
    // The two-staff part's own group comes first, with its staves.
    const auto written = records("GroupSpec");
    ASSERT_EQ(written.size(), k.written.size() + 1);
    EXPECT_THAT(written[0], HasSubstr("StartInst=1 EndInst=2"));
    for (std::size_t i = 0; i < k.written.size(); ++i) EXPECT_THAT(written[i + 1], HasSubstr(k.written[i]));
    // Slots from position Staves on are gone.
    EXPECT_EQ(records("InstrumentUsed").size(), static_cast<std::size_t>(k.staves));
  }
}

TEST_F(ImportTest, EveryGroupGetsItsOwnNameTexts) {
  const std::string named = "<group-name>Strings</group-name><group-abbreviation>Str.</group-abbreviation>";
  const Outcome o =
      importText(Partwise("", Start(1, named) + ScorePart("P1") + Stop(1) + Start(2, named) + ScorePart("P2") + Stop(2),
                          PartOf("P1") + PartOf("P2")));
  ASSERT_FALSE(o.error) << o.error->description();
  // Two groups, two name blocks and two abbreviation blocks.
  const auto groups = records("GroupSpec");
  ASSERT_EQ(groups.size(), 2u);
  const auto nameId = [](const std::string& line) {
    const std::size_t at = line.find("FullNameID=");
    return at == std::string::npos ? std::string() : line.substr(at, line.find(' ', at) - at);
  };
  EXPECT_NE(nameId(groups[0]), "");
  EXPECT_NE(nameId(groups[0]), nameId(groups[1]));
  int names = 0, abbreviations = 0;
  for (const std::string& text : records("TextBlock")) {
    names += text.find("Strings\"") != std::string::npos;
    abbreviations += text.find("Str.\"") != std::string::npos;
  }
  EXPECT_EQ(names, 2);
  EXPECT_EQ(abbreviations, 2);
}

// The host holds names in its code page: a character it lacks becomes "?",
// and the log says so once for each name, naming the part where there is
// one. A character the code page holds ("ö") says nothing.
TEST_F(ImportTest, NamesOutsideTheCodePageAreHeldWithQuestionMarksAndSaidSo) {
  const std::string list =
      Start(1, "<group-name>Bläser ♭</group-name><group-abbreviation>Bl.</group-abbreviation>") +
      "<score-part id=\"P1\"><part-name>B♭ Trumpet</part-name><part-abbreviation>Tpt.</part-abbreviation></score-part>"
      "<score-part id=\"P2\"><part-name>Flöte</part-name><part-abbreviation>F♯ Fl.</part-abbreviation></score-part>" +
      Stop(1);
  const Outcome o = importText(Partwise("", list, PartOf("P1") + PartOf("P2", 1, 2)));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(log, ElementsAre("Part 1: characters of the part name outside code page 1252 are held as \"?\"",
                               "Part 2: characters of the part abbreviation outside code page 1252 are held as \"?\"",
                               "Characters of the name of part group 1 outside code page 1252 are held as \"?\""));
  std::string texts;
  for (const std::string& text : records("TextBlock")) texts += text + "\n";
  for (const char* held : {"B? Trumpet\"", "Flöte\"", "F? Fl.\"", "Bläser ?\""}) EXPECT_THAT(texts, HasSubstr(held));
}

// Scores as other programs write them, imported into a new document and
// exported again.
class ScoreParts : public ImportTest {
 protected:
  std::optional<dom::Document> trip(const std::string& fixture) {
    doc = host::newDocument();
    const Outcome o = load(fileText(kImportData + "/other_programs/" + fixture));
    if (o.error) {
      ADD_FAILURE() << o.error->description();
      return std::nullopt;
    }
    return exportAgain();
  }
};

// A piano of two staves in another key and meter than the voice beside it,
// as MuseScore writes a song: its staves get keys and times of their own,
// and it comes back from import and export as one part of two staves with
// its name, not as two unnamed parts under a brace.
TEST_F(ScoreParts, APianoInAnotherKeyAndMeterStaysOnePart) {
  const std::optional<dom::Document> written = trip("piano_in_another_key_and_meter.xml");
  ASSERT_TRUE(written);
  // The parts' MIDI volume is the one a channel plays without one: the
  // log says nothing.
  EXPECT_THAT(log, IsEmpty());
  const dom::Node root = written->documentElement();
  std::vector<std::string> names;
  for (const dom::Node& name : root.selectNodes("part-list/score-part/part-name")) names.push_back(name.text());
  EXPECT_THAT(names, ElementsAre("Voice", "Piano"));
  EXPECT_FALSE(root.selectSingleNode("part-list/part-group"));
  EXPECT_EQ(root.selectSingleNode("part[2]/measure[1]/attributes/staves").text(), "2");
  EXPECT_EQ(root.selectSingleNode("part[2]/measure[1]/attributes/key/fifths").text(), "-3");
  EXPECT_EQ(root.selectSingleNode("part[1]/measure[1]/attributes/key/fifths").text(), "0");
  EXPECT_EQ(root.selectSingleNode("part[2]/measure[2]/attributes/time/beats").text(), "12");
  EXPECT_FALSE(root.selectSingleNode("part[1]/measure[2]/attributes/time"));
}

// Names a part does not print (print-object="no"), as other programs write
// them: the host hides a part's two names only together. Both hidden come
// back hidden, texts kept; a hidden abbreviation beside a printed name is
// left out; a printed abbreviation beside a hidden name is hidden with it.
// The log names the two the host cannot show as the score does.
TEST_F(ImportTest, HiddenPartNames) {
  doc = host::newDocument();
  const Outcome o = load(fileText(kImportData + "/other_programs/hidden_part_names.xml"));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(log, ElementsAre("Skipped part-abbreviation in part 2: the hidden abbreviation \"Fl.\" is not written: "
                               "the host hides a part's two names only together, and the part name shows",
                               "Part 3: the abbreviation \"Pno.\" is held hidden with the hidden part name: the host "
                               "hides a part's two names only together"));
  EXPECT_EQ(logKinds[log[0]], LogKind::Warning);
  EXPECT_EQ(logKinds[log[1]], LogKind::Notice);
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::vector<std::string> names;
  for (const dom::Node& name :
       written->documentElement().selectNodes("part-list/score-part/part-name | part-list/score-part/part-abbreviation"))
    names.push_back(name.xml());
  EXPECT_THAT(names, ElementsAre("<part-name print-object=\"no\">Voice</part-name>",
                                 "<part-abbreviation print-object=\"no\">Vo.</part-abbreviation>",
                                 "<part-name>Flute</part-name>", "<part-name print-object=\"no\">Piano</part-name>",
                                 "<part-abbreviation print-object=\"no\">Pno.</part-abbreviation>"));
  EXPECT_FALSE(written->documentElement().selectSingleNode("part-list/part-group"));
}

// A duet as MuseScore writes it: two one-staff parts of hidden names under
// a part group's brace, then a piano of two staves. Each score part comes
// back a part of its own: the singers two parts with their names hidden and
// their brace a part group, the piano one part of two staves.
TEST_F(ScoreParts, EveryScorePartComesBackAPartOfItsOwn) {
  const std::optional<dom::Document> written = trip("duet_of_hidden_names_under_a_brace.xml");
  ASSERT_TRUE(written);
  EXPECT_THAT(log, ::testing::IsEmpty());
  std::vector<std::string> list;
  for (const dom::Node& child : written->documentElement().selectNodes("part-list/*")) {
    std::string line = child.nodeName() + " " + child.getAttribute("type").value_or("");
    for (const dom::Node& name : child.selectNodes("part-name | part-abbreviation | group-symbol"))
      line += " " + name.xml();
    list.push_back(line);
  }
  EXPECT_THAT(list, ElementsAre("part-group start <group-symbol>brace</group-symbol>",
                                "score-part  <part-name print-object=\"no\">Voice</part-name> "
                                "<part-abbreviation print-object=\"no\">Vo.</part-abbreviation>",
                                "score-part  <part-name print-object=\"no\">Voice</part-name> "
                                "<part-abbreviation print-object=\"no\">Vo.</part-abbreviation>",
                                "part-group stop", "score-part  <part-name>Piano</part-name>"));
  EXPECT_FALSE(written->documentElement().selectSingleNode("part[position() < 3]/measure/attributes/staves"));
  EXPECT_EQ(written->documentElement().selectSingleNode("part[3]/measure[1]/attributes/staves").text(), "2");
}

// Parts without names, as other programs write them: the export writes the
// format's required name not printed, which the import reads back as no
// name, and an abbreviation beside it still shows.
TEST_F(ScoreParts, APartWithoutANameComesBackWithNoNamePrinted) {
  std::optional<dom::Document> written = trip("parts_without_names.xml");
  EXPECT_THAT(log, ::testing::IsEmpty());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(written);
    std::vector<std::string> names;
    for (const dom::Node& name : written->documentElement().selectNodes(
             "part-list/score-part/part-name | part-list/score-part/part-abbreviation"))
      names.push_back(name.xml());
    EXPECT_THAT(names, ElementsAre("<part-name print-object=\"no\">Quavrel Part</part-name>",
                                   "<part-name print-object=\"no\">Quavrel Part</part-name>",
                                   "<part-abbreviation>Vc.</part-abbreviation>"));
    // What the export wrote reads back as the same names.
    doc = host::newDocument();
    const Outcome again = importText(written->xml());
    ASSERT_FALSE(again.error) << again.error->description();
    written = exportAgain();
  }
}

// A staff the import reuses takes the part's hidden names or printed ones
// afresh, whatever the document held before.
TEST_F(ImportTest, AReusedStaffShowsOrHidesItsNamesAsThePartDoes) {
  const auto list = [](const std::string& shown) {
    return "<score-part id=\"P1\"><part-name" + shown + ">Oboe</part-name></score-part>";
  };
  for (const bool hidden : {true, false}) {
    SCOPED_TRACE(hidden ? "hidden" : "printed");
    const Outcome o = importText(Partwise("", list(hidden ? " print-object=\"no\"" : ""), PartOf("P1")));
    ASSERT_FALSE(o.error) << o.error->description();
    StaffSpec spec;
    spec.Load(1, 0);
    EXPECT_EQ((spec.Instflag() & StaffSpec::kNamesHidden) != 0, hidden);
    EXPECT_EQ(spec.FullNameText(), "Oboe");
  }
}

TEST_F(ImportTest, ADocumentWithFewerSlotsKeepsThemAll) {
  doc = host::newDocument({4, 1});
  doc.setVersion(2004);
  const Outcome o = importText(Partwise("", ScorePart("P1") + ScorePart("P2"), PartOf("P1") + PartOf("P2")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(count("DeleteInstrumentUsed"), 0);
  EXPECT_EQ(records("InstrumentUsed").size(), 2u);  // the second part's staff was added
}

TEST_F(ImportTest, AMusicArticulationFontIsKept) {
  editDocument("DefaultFontPrefs 27 Font=1 Size=12", "DefaultFontPrefs 27 Font=4 Size=20");
  const Outcome o = importText(Partwise("", ScorePart("P1"), PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_EQ(last->LastRun()->ArticulationFontPrefs->FontName(), "EngraverFontSet");
  EXPECT_EQ(last->LastRun()->ArticulationFontPrefs->Size(), 20);
}

}  // namespace
}  // namespace trelmont::test
