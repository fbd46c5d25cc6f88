// Instruments and MIDI: channel slots, orchestra entries, the staves' patch
// lists and the patch records of the programmed slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "import_fixture.hpp"

namespace trelmont::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string kData = KESTRIN_TEST_DATA;

// Builds the part-list fragment of one instrument in a fixed order: the score-instrument, the
// device text as given, then a midi-instrument under the same id. An empty `midi` writes no
// midi-instrument at all, which is how the tests make a part without MIDI.
std::string Instrument(const std::string& id, const std::string& name, const std::string& midi = {},
                       const std::string& device = {}) {
  std::string text =
      "<score-instrument id=\"" + id + "\"><instrument-name>" + name + "</instrument-name></score-instrument>";
  text += device;
  if (!midi.empty()) text += "<midi-instrument id=\"" + id + "\">" + midi + "</midi-instrument>";
  return text;
}

// Each case imports a part list into a new document and compares three kinds of records. Orchestra
// entry 1 is the default one, so the first instrument read lands in entry 2.
TEST_F(ImportTest, OrchestraOfTheParts) {
  struct Case {
    std::string name;
    std::string list;
    std::vector<std::string> orchestra;
    // Only the leading MidiPatch records are listed here; the other two lists must match the
    // document's records in full.
    std::vector<std::string> patches;
    std::vector<std::string> patchLists;
  };
  // PatchInfo is -32768 plus the slot, counted from zero: channel 5 gives -32764 (4), channel 10
  // gives -32759 (9), and port 2 with channel 1 gives -32736 (32). The second flute names no
  // channel but has program 10 like the first, so both entries hold -32764. Programs are stored
  // from zero too, 10 as 9. Layers counts entries from zero, so 1 is Orchestra 2; a part without
  // an instrument, like P3, has a PatchList without Layers.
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
       {"MidiPatch 0 0", "MidiPatch 0 1 PatchAndPatchType=[0,9]"},
       {"PatchList 1 0 Layers=[1,1,1,1] Chords=1 Expressions=1 Flag=20565",
        "PatchList 2 0 Layers=[2,2,2,2] Chords=2 Expressions=2 Flag=20565"}},
      {"a device's port, and parts without MIDI or instrument",
       ScorePart("P1", Instrument("I1", "Oboe", "<midi-channel>1</midi-channel><midi-program>69</midi-program>",
                                  "<device-name port=\"2\">Out</device-name>")) +
           ScorePart("P2", Instrument("I2", "")) + ScorePart("P3"),
       {"Orchestra 1 0 PatchInfo=-32768", "Orchestra 2 0 PatchInfo=-32736", "Orchestra 3 0 PatchInfo=-32768"},
       {"MidiPatch 0 0"},
       {"PatchList 1 0 Layers=[1,1,1,1] Chords=1 Expressions=1 Flag=20565",
        "PatchList 2 0 Layers=[2,2,2,2] Chords=2 Expressions=2 Flag=20565", "PatchList 3 0 Flag=20565"}},
      // The kit names no program: its slot is still written, so that the
      // export finds the record of slot 10.
      {"a drum kit on channel 10 without a program",
       ScorePart("P1", Instrument("I1", "Kit", "<midi-channel>10</midi-channel>")),
       {"Orchestra 1 0 PatchInfo=-32768", "Orchestra 2 0 PatchInfo=-32759"},
       {"MidiPatch 0 0", "MidiPatch 0 1", "MidiPatch 0 2", "MidiPatch 0 3"},
       {"PatchList 1 0 Layers=[1,1,1,1] Chords=1 Expressions=1 Flag=20565"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh document for each case keeps the records of one case out of the next.
    doc = host::newDocument({4, 6});
    // The version matters: a document of version 2000 gets no playback set-up, and the lists below
    // would come back empty.
    doc.setVersion(2004);
    std::string parts;
    // Writes a part for each score-part the list declares. The id is searched with its quotes, so
    // that it matches the whole attribute value and not a piece of a longer id.
    for (const char* id : {"P1", "P2", "P3"})
      if (k.list.find(std::string("\"") + id + "\"") != std::string::npos) parts += PartOf(id);
    const Outcome o = importText(Partwise("", k.list, parts));
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_THAT(records("Orchestra"), ElementsAreArray(k.orchestra));
    auto patches = records("MidiPatch");
    // Cuts the records to the expected count, so later ones are not compared. Taking the smaller
    // size keeps resize from padding a short list with empty strings; a missing record then shows
    // as a difference in length.
    patches.resize(std::min(patches.size(), k.patches.size()));
    EXPECT_THAT(patches, ElementsAreArray(k.patches));
    EXPECT_THAT(records("PatchList"), ElementsAreArray(k.patchLists));
  }
}

// An instrument with an empty name and no MIDI still gets an entry of its own, which carries the
// default entry's text.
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

// Either condition alone is enough to leave the set-up out: the old version although the part has
// a MIDI instrument, then the newer version with an instrument that has none.
TEST_F(ImportTest, NoPlaybackSetUpFor2000OrWithoutMidiInstruments) {
  const std::string midi = ScorePart("P1", Instrument("I1", "Harp", "<midi-channel>1</midi-channel>"));
  doc.setVersion(2000);
  Outcome o = importText(Partwise("", midi, PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("OrchestraText"), IsEmpty());

  doc.setVersion(2004);
  // This goes into the same document as the import above, so the empty lists below also depend on
  // that import having left no such records.
  o = importText(Partwise("", ScorePart("P1", Instrument("I1", "Harp")), PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("OrchestraText"), IsEmpty());
  EXPECT_THAT(records("PatchList"), IsEmpty());
}

// A document without the first patch record gets one.
TEST_F(ImportTest, TheFirstPatchRecordIsMadeWhenMissing) {
  // With the record in place, a part's program can go into the next one, as in the flute case
  // above (0 0 bare, 0 1 holding the program). With it removed, program 47 is expected in 0 0,
  // stored as 46.
  editDocument("MidiPatch 0 0\n", "");
  const Outcome o = importText(Partwise(
      "", ScorePart("P1", Instrument("I1", "Harp", "<midi-channel>2</midi-channel><midi-program>47</midi-program>")),
      PartOf("P1")));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_THAT(records("MidiPatch"), ElementsAre("MidiPatch 0 0 PatchAndPatchType=[0,46]"));
}

// Answers an empty node when no midi-instrument has the id; the caller tests for that before
// reading it.
dom::Node MidiInstrumentFor(const dom::Node& scorePart, const std::string& id) {
  for (const dom::Node& midi : scorePart.selectNodes("midi-instrument"))
    if (midi.getAttribute("id").value_or("") == id) return midi;
  return {};
}

// A part's instruments by name: the channel, bank, program and unpitched
// note of each (ids are the writer's own and are not compared).
std::map<std::string, std::string> InstrumentsOf(const dom::Node& scorePart) {
  // The key is the name, so two instruments of one name in a part would leave only the last. The
  // value reads like "midi-channel=2 midi-program=47 ": a child that is absent adds nothing, so
  // one lost or gained on the way shows as a difference, and an instrument without MIDI has an
  // empty value.
  std::map<std::string, std::string> out;
  for (const dom::Node& instrument : scorePart.selectNodes("score-instrument")) {
    const std::string id = instrument.getAttribute("id").value_or("");
    std::string playback;
    if (dom::Node midi = MidiInstrumentFor(scorePart, id))
      for (const char* child : {"midi-channel", "midi-bank", "midi-program", "midi-unpitched"})
        if (dom::Node value = midi.selectSingleNode(child)) playback += std::string(child) + "=" + value.text() + " ";
    out[instrument.selectSingleNode("instrument-name").text()] = playback;
  }
  return out;
}

// Each note of a part as its instrument's name, its shown place and its
// notehead ("normal" when it has none).
std::vector<std::string> NotesOf(const dom::Node& part, const dom::Node& scorePart) {
  // Ids are resolved through the score-part given, so it must come from the same document as the
  // part.
  std::map<std::string, std::string> names;
  for (const dom::Node& instrument : scorePart.selectNodes("score-instrument"))
    names[instrument.getAttribute("id").value_or("")] = instrument.selectSingleNode("instrument-name").text();
  std::vector<std::string> out;
  for (const dom::Node& note : part.selectNodes("measure/note")) {
    const dom::Node instrument = note.selectSingleNode("instrument");
    const dom::Node head = note.selectSingleNode("notehead");
    const dom::Node shown = note.selectSingleNode("unpitched");
    // A note without an instrument reads "-", and one with a pitch reads "pitched" whatever the
    // pitch is, so pitches are not compared here.
    out.push_back((instrument ? names[instrument.getAttribute("id").value_or("")] : std::string("-")) + " " +
                  (shown ? shown.selectSingleNode("display-step").text() +
                               shown.selectSingleNode("display-octave").text()
                         : std::string("pitched")) +
                  " " + (head ? head.text() : std::string("normal")));
  }
  return out;
}

// A score of sixteen parts, one on each channel, the drum kit on 10 without
// a first clef: every part's instruments with their channel, bank and
// program, the kit's percussion instruments, and each note's instrument,
// place and notehead come back.
TEST_F(ImportTest, InstrumentsOnEveryChannelComeBack) {
  const Outcome o = load(fileText(kData + "/import/instruments.xml"));
  ASSERT_FALSE(o.error) << o.error->description();
  // The file is read a second time as plain XML, without validation, to have the original to
  // compare with.
  dom::Document source = dom::Document::create();
  source.validateOnParse = false;
  ASSERT_TRUE(source.load(kData + "/import/instruments.xml"));
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  const dom::NodeList from = source.documentElement().selectNodes("part-list/score-part");
  const dom::NodeList to = written->documentElement().selectNodes("part-list/score-part");
  // The loop below indexes both lists by the source's length, so a different count has to stop the
  // test here.
  ASSERT_EQ(to.length(), from.length());
  for (int p = 0; p < from.length(); ++p) {
    SCOPED_TRACE("part " + std::to_string(p + 1));
    EXPECT_EQ(InstrumentsOf(to.item(p)), InstrumentsOf(from.item(p)));
    // XPath counts parts from 1, while item() counts from 0.
    const std::string part = "part[" + std::to_string(p + 1) + "]";
    EXPECT_EQ(NotesOf(written->documentElement().selectSingleNode(part), to.item(p)),
              NotesOf(source.documentElement().selectSingleNode(part), from.item(p)));
  }
  EXPECT_EQ(InstrumentsOf(to.item(9)).size(), 3u);  // the kit's three, no more
}

// A part without MIDI instruments plays the default instrument on the first
// slot, which no part programmed: it comes back on the first program, not on
// a program past the 128 there are.
TEST_F(ImportTest, TheDefaultInstrumentComesBackOnTheFirstProgram) {
  // The harp's MIDI instrument is needed: a score with none gets no playback set-up, and the
  // default instrument would not be put to the test. Its program 47 must also come back unchanged
  // beside the default's 1.
  const std::string harp = Instrument("I2", "Harp", "<midi-channel>2</midi-channel><midi-program>47</midi-program>");
  const Outcome o = load(Partwise("", ScorePart("P1") + ScorePart("P2", harp), PartOf("P1") + PartOf("P2")));
  ASSERT_FALSE(o.error) << o.error->description();
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  const dom::Node list = written->documentElement().selectSingleNode("part-list");
  EXPECT_EQ(list.selectSingleNode("score-part[1]/midi-instrument/midi-program").text(), "1");
  EXPECT_EQ(list.selectSingleNode("score-part[2]/midi-instrument/midi-program").text(), "47");
}

}  // namespace
}  // namespace trelmont::test
