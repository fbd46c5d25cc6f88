// Instruments and MIDI: channel slots, orchestra entries, the staves' patch
// lists and the patch records of the programmed slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "import_fixture.hpp"

namespace trelmont::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::string Instrument(const std::string& id, const std::string& name, const std::string& midi = {},
                       const std::string& device = {}) {
  std::string text =
      "<score-instrument id=\"" + id + "\"><instrument-name>" + name + "</instrument-name></score-instrument>";
  text += device;
  if (!midi.empty()) text += "<midi-instrument id=\"" + id + "\">" + midi + "</midi-instrument>";
  return text;
}

TEST_F(ImportTest, OrchestraOfTheParts) {
  struct Case {
    std::string name;
    std::string list;
    std::vector<std::string> orchestra;
    std::vector<std::string> patches;
    std::vector<std::string> patchLists;
  };
  const std::vector<Case> cases = {
      {"a bank above 128",
       ScorePart("P1", Instrument("I1", "Horn",
                                  "<midi-channel>1</midi-channel><midi-bank>129</midi-bank>"
                                  "<midi-program>1</midi-program>")),
       {"Orchestra 1 0 PatchInfo=-32768", "Orchestra 2 0 PatchInfo=-32768"},
       {"MidiPatch 0 0 PatchAndPatchType=[256] BankData=[256]"},
       {"PatchList 1 0 Layers=[1,1,1,1] Chords=1 Expressions=1 Flag=20565"}},
      {"without a channel: the slot of the same program",
       ScorePart("P1", Instrument("I1", "Flute", "<midi-channel>5</midi-channel><midi-program>10</midi-program>")) +
           ScorePart("P2", Instrument("I2", "Flute 2", "<midi-program>10</midi-program>")),
       {"Orchestra 1 0 PatchInfo=-32768", "Orchestra 2 0 PatchInfo=-32764", "Orchestra 3 0 PatchInfo=-32764"},
       {"MidiPatch 0 0 PatchAndPatchType=[-1,-1,-1]", "MidiPatch 1 0 PatchAndPatchType=[-1,9]"},
       {"PatchList 1 0 Layers=[1,1,1,1] Chords=1 Expressions=1 Flag=20565",
        "PatchList 2 0 Layers=[2,2,2,2] Chords=2 Expressions=2 Flag=20565"}},
      {"a device's port, and parts without MIDI or instrument",
       ScorePart("P1", Instrument("I1", "Oboe", "<midi-channel>1</midi-channel><midi-program>69</midi-program>",
                                  "<device-name port=\"2\">Out</device-name>")) +
           ScorePart("P2", Instrument("I2", "")) + ScorePart("P3"),
       {"Orchestra 1 0 PatchInfo=-32768", "Orchestra 2 0 PatchInfo=-32736", "Orchestra 3 0 PatchInfo=-32768"},
       {"MidiPatch 0 0 PatchAndPatchType=[-1,-1,-1]"},
       {"PatchList 1 0 Layers=[1,1,1,1] Chords=1 Expressions=1 Flag=20565",
        "PatchList 2 0 Layers=[2,2,2,2] Chords=2 Expressions=2 Flag=20565", "PatchList 3 0 Flag=20565"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    std::string parts;
    for (const char* id : {"P1", "P2", "P3"})
      if (k.list.find(std::string("\"") + id + "\"") != std::string::npos) parts += PartOf(id);
    const Outcome o = importText(Partwise("", k.list, parts));
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_THAT(records("Orchestra"), ElementsAreArray(k.orchestra));
    auto patches = records("MidiPatch");
    patches.resize(std::min(patches.size(), k.patches.size()));
    EXPECT_THAT(patches, ElementsAreArray(k.patches));
    EXPECT_THAT(records("PatchList"), ElementsAreArray(k.patchLists));
  }
}

TEST_F(ImportTest, EntriesAreNamedByTheirInstruments) {
  const Outcome o = importText(Partwise("",
                                        ScorePart("P1", Instrument("I1", "Harp", "<midi-channel>1</midi-channel>")) +
                                            ScorePart("P2", Instrument("I2", "")),
                                        PartOf("P1") + PartOf("P2")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("OrchestraText"),
              ElementsAre("OrchestraText 1 0 Text=\"Quavrel Default\"", "OrchestraText 2 0 Text=\"Harp\"",
                          "OrchestraText 3 0 Text=\"Quavrel Default\""));
}

TEST_F(ImportTest, NoPlaybackSetUpFor2000OrWithoutMidiInstruments) {
  const std::string midi = ScorePart("P1", Instrument("I1", "Harp", "<midi-channel>1</midi-channel>"));
  doc.setVersion(2000);
  Outcome o = importText(Partwise("", midi, PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("OrchestraText"), IsEmpty());

  doc.setVersion(2004);
  o = importText(Partwise("", ScorePart("P1", Instrument("I1", "Harp")), PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("OrchestraText"), IsEmpty());
  EXPECT_THAT(records("PatchList"), IsEmpty());
}

// A document without the first patch record gets one.
TEST_F(ImportTest, TheFirstPatchRecordIsMadeWhenMissing) {
  editDocument("MidiPatch 0 0\n", "");
  const Outcome o = importText(Partwise(
      "", ScorePart("P1", Instrument("I1", "Harp", "<midi-channel>2</midi-channel><midi-program>47</midi-program>")),
      PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("MidiPatch"), ElementsAre("MidiPatch 0 0 PatchAndPatchType=[-1,46]"));
}

}  // namespace
}  // namespace trelmont::test
