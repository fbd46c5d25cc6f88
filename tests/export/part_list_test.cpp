// The part list: which staves make one part, the names, the part groups and
// their numbers, and the score and MIDI instruments of each part.
#include <gtest/gtest.h>

#include <fstream>

#include "export_fixture.hpp"
#include "model/xml_part.hpp"

namespace trelmont::test {
namespace {

// An absent node gives an empty string, so a test can expect "" for an element that must not be
// written.
std::string text(const dom::Node& n) { return n ? n.xml() : std::string(); }

// A part without a name (`name` empty) is written the format's required
// name, not printed.
std::string scorePart(int p, const std::string& name = "", const std::string& abbreviated = "",
                      bool hidden = false) {
  // The leading space belongs to the constant because it is joined straight onto the tag name.
  const std::string notPrinted = " print-object=\"no\"";
  // An empty name hides only the name element: scorePart(2, "", "Fl.") expects the required name
  // unprinted and the abbreviation printed. Only `hidden` puts the attribute on both.
  return "<score-part id=\"P" + std::to_string(p) + "\"><part-name" + (hidden || name.empty() ? notPrinted : "") +
         ">" + (name.empty() ? "Quavrel Part" : name) + "</part-name>" +
         (abbreviated.empty() ? ""
                              : "<part-abbreviation" + (hidden ? notPrinted : "") + ">" + abbreviated +
                                    "</part-abbreviation>") +
         "</score-part>";
}
// A part whose names are written but not printed.
std::string hiddenPart(int p, const std::string& name, const std::string& abbreviated = "") {
  return scorePart(p, name, abbreviated, true);
}
// An empty name or symbol leaves its element out altogether. The texts are compared literally, so
// the name has to stay before the symbol.
std::string start(int number, const std::string& symbol, const std::string& name = "") {
  return "<part-group type=\"start\" number=\"" + std::to_string(number) + "\">" +
         (name.empty() ? "" : "<group-name>" + name + "</group-name>") +
         (symbol.empty() ? "" : "<group-symbol>" + symbol + "</group-symbol>") + "</part-group>";
}
std::string stop(int number) { return "<part-group type=\"stop\" number=\"" + std::to_string(number) + "\"/>"; }

// Expected part lists are compared as XML text. A test sets up its records first and then calls
// partList, which builds the run that later checks read.
class PartListTest : public ExportTest {
 protected:
  // The part list of the document, and the staves of each part.
  std::string partList(std::vector<std::int16_t>* staves = nullptr) {
    // Each call replaces the run of the call before, so a reference taken from run_->Part(n) must
    // not be kept across calls.
    run_ = directRun();
    // Four slots give four one-staff parts when nothing merges. A group that reaches past staff 4
    // therefore lies outside the score.
    run_->SlotCount = 4;
    // The cases place their key, time and style changes in measures 1 to 3, so a smaller count
    // would leave the later ones out of the score.
    run_->MeasureCount = 3;
    // The channels are set up before the parts, because building the parts also writes their MIDI
    // channels and devices.
    run_->FinaleChannels.Initialize();
    exporting::InitializeParts(*run_);
    if (staves) {
      staves->clear();
      for (auto& p : run_->Parts) staves->push_back(p->Staves());
    }
    return text(run_->ScoreRoot.selectSingleNode("part-list"));
  }
  // Each table case starts from a new document, so names, groups and staff records of the case
  // before do not carry over. The log is not emptied here.
  void fresh(int version = 2004) {
    doc = host::newDocument({3, 4});
    doc.setVersion(version);
  }
  // The run of the last partList call, kept so that tests can look into its parts after the part
  // list has been compared.
  std::unique_ptr<exporting::Run> run_;
};

// The addGroup arguments after the first are the first staff, the last staff and the bracket: 3
// for a brace, 2 for a bracket, 1 for a line, 0 for none and 5 for a brace over whole parts. A
// brace over two staves either merges them into one part, and then writes no group, or stays a
// group around separate parts.
TEST_F(PartListTest, StavesGroupsAndNames) {
  using Staves = std::vector<std::int16_t>;
  struct Case {
    const char* name;
    // Runs on the new document, before the run is made. The fixture comes in as an argument
    // because the lambdas capture nothing.
    std::function<void(PartListTest&)> arrange;
    // Only the content of the part list; the loop adds the enclosing element.
    std::string expected;
    // Staves in each part, in part order. The counts add up to the four slots: {2, 1, 1} puts
    // staves 1 and 2 in P1, staff 3 in P2 and staff 4 in P3.
    Staves staves;
  };
  // Staves 3 and 4 as parts of their own, for cases without a merge. After a merge the numbers
  // move down by one, so staff 4 is then scorePart(3).
  const std::string p3 = scorePart(3), p4 = scorePart(4);
  const Case cases[] = {
      {"no groups", [](PartListTest&) {}, scorePart(1) + scorePart(2) + p3 + p4, {1, 1, 1, 1}},
      {"piano brace named on its upper staff",
       [](PartListTest& t) {
         // One visible name under the brace can name the whole part, so the staves merge.
         t.nameStaff(1, "Piano", "Pno.");
         t.addGroup(1, 1, 2, 3);
       },
       scorePart(1, "Piano", "Pno.") + scorePart(2) + scorePart(3), {2, 1, 1}},
      {"brace over two named staves stays a group",
       [](PartListTest& t) {
         // Two visible names mean two players. One part could carry only one of them, so the brace
         // is written as a group.
         t.nameStaff(1, "Violin");
         t.nameStaff(2, "Viola");
         t.addGroup(1, 1, 2, 3);
       },
       start(1, "brace") + scorePart(1, "Violin") + scorePart(2, "Viola") + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"a named group and a named staff stay a group",
       [](PartListTest& t) {
         // The visible group name and the staff name would compete for the single part name, so
         // nothing merges and both are written.
         t.nameStaff(2, "Left");
         t.addGroup(1, 1, 2, 3, "Harp");
       },
       start(1, "brace", "Harp") + scorePart(1) + scorePart(2, "Left") + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"hidden group name names the part, hidden",
       [](PartListTest& t) { t.addGroup(1, 1, 2, 3, "Organ", "Org.", static_cast<std::int16_t>(0x8000)); },
       hiddenPart(1, "Organ", "Org.") + scorePart(2) + scorePart(3), {2, 1, 1}},
      {"a named staff wins over the hidden group name",
       [](PartListTest& t) {
         // The name that shows is taken although it stands on the second staff. The hidden group
         // name, which names the part in the case before, is dropped.
         t.nameStaff(2, "Pedal");
         t.addGroup(1, 1, 2, 3, "Organ", "", static_cast<std::int16_t>(0x8000));
       },
       scorePart(1, "Pedal") + scorePart(2) + scorePart(3), {2, 1, 1}},
      {"hidden staff names",
       [](PartListTest& t) {
         // Instflag=256 hides the names of staff 2: they are still written, with both name and
         // abbreviation marked as not printed.
         t.Add("StaffSpec 2 0 Instflag=256");
         t.nameStaff(1, "Upper");
         t.nameStaff(2, "Lower", "Lo.");
       },
       scorePart(1, "Upper") + hiddenPart(2, "Lower", "Lo.") + p3 + p4, {1, 1, 1, 1}},
      // Hidden names do not count in the grouping: the brace merges, and a
      // name that shows names the part shown.
      {"a brace over a staff of hidden names",
       [](PartListTest& t) {
         // Only "Upper" counts as a visible name, so this is the same situation as one named
         // staff, and "Lower" is not written.
         t.Add("StaffSpec 2 0 Instflag=256");
         t.nameStaff(1, "Upper");
         t.nameStaff(2, "Lower");
         t.addGroup(1, 1, 2, 3);
       },
       scorePart(1, "Upper") + scorePart(2) + scorePart(3), {2, 1, 1}},
      {"a brace over a first staff of hidden names",
       [](PartListTest& t) {
         // With no visible name left, the hidden one still names the merged part and stays hidden.
         t.Add("StaffSpec 1 0 Instflag=256");
         t.nameStaff(1, "Celesta", "Cel.");
         t.addGroup(1, 1, 2, 3);
       },
       hiddenPart(1, "Celesta", "Cel.") + scorePart(2) + scorePart(3), {2, 1, 1}},
      // The brace the import writes for a part group holds whole parts:
      // never one part, whatever its staves' names.
      {"a brace over whole parts",
       [](PartListTest& t) {
         // With bracket 3 these two hidden names would not stand in the way of a merge. Bracket 5
         // alone keeps the parts separate.
         for (std::int16_t s : {1, 2}) {
           t.Add("StaffSpec " + std::to_string(s) + " 0 Instflag=256");
           t.nameStaff(s, "Voice");
         }
         t.addGroup(1, 1, 2, 5);
       },
       start(1, "brace") + hiddenPart(1, "Voice") + hiddenPart(2, "Voice") + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"independent key signatures",
       [](PartListTest& t) {
         // Independent keys on one staff are enough to prevent the merge, even with no key record
         // for that staff.
         t.Add("StaffSpec 2 0 Instflag=-32768");
         t.addGroup(1, 1, 2, 3);
       },
       start(1, "brace") + scorePart(1) + scorePart(2) + stop(1) + p3 + p4, {1, 1, 1, 1}},
      // A piano in another key or meter than the part beside it: both its
      // staves hold the same keys and times of their own, measure by
      // measure, and it stays one part.
      {"the same keys of their own",
       [](PartListTest& t) {
         // Both staves carry the independent key flag and equal keys in measures 1 and 3, so
         // nothing differs between them and the brace merges.
         t.Add("StaffSpec 1 0 Instflag=-32768\nStaffSpec 2 0 Instflag=-32768\n"
               "MeasureFloatX 1 1 Flag=2048 Key=253\nMeasureFloatX 2 1 Flag=2048 Key=253\n"
               "MeasureFloatX 1 3 Flag=2048 Key=0\nMeasureFloatX 2 3 Flag=2048 Key=0");
         t.addGroup(1, 1, 2, 3, "Piano");
       },
       scorePart(1, "Piano") + scorePart(2) + scorePart(3), {2, 1, 1}},
      {"the same keys and times of their own",
       [](PartListTest& t) {
         // As a 16-bit value, -16384 has both the key bit (-32768) and the time bit (16384) of the
         // neighbouring cases. Flag=3584 likewise contains 2048, used with keys, and 1024, used
         // with times.
         t.Add("StaffSpec 1 0 Instflag=-16384\nStaffSpec 2 0 Instflag=-16384\n"
               "MeasureFloatX 1 2 Flag=3584 Key=253 Bts=12 Div=512 DispBeats=12 DispDivbeat=512\n"
               "MeasureFloatX 2 2 Flag=3584 Key=253 Bts=12 Div=512 DispBeats=12 DispDivbeat=512");
         t.addGroup(1, 1, 2, 3, "Piano");
       },
       scorePart(1, "Piano") + scorePart(2) + scorePart(3), {2, 1, 1}},
      {"keys of their own that part in a later measure",
       [](PartListTest& t) {
         // The keys agree in measure 1 and differ only in measure 3 (1 against 2). Comparing just
         // the opening keys would merge these staves wrongly.
         t.Add("StaffSpec 1 0 Instflag=-32768\nStaffSpec 2 0 Instflag=-32768\n"
               "MeasureFloatX 1 1 Flag=2048 Key=253\nMeasureFloatX 2 1 Flag=2048 Key=253\n"
               "MeasureFloatX 1 3 Flag=2048 Key=1\nMeasureFloatX 2 3 Flag=2048 Key=2");
         t.addGroup(1, 1, 2, 3, "Piano");
       },
       start(1, "brace", "Piano") + scorePart(1) + scorePart(2) + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"a time of its own on one staff only",
       [](PartListTest& t) {
         // Both staves may have their own times, but only staff 2 has a record in measure 2. A
         // record missing on one side counts as a difference.
         t.Add("StaffSpec 1 0 Instflag=16384\nStaffSpec 2 0 Instflag=16384\n"
               "MeasureFloatX 2 2 Flag=1024 Bts=12 Div=512");
         t.addGroup(1, 1, 2, 3);
       },
       start(1, "brace") + scorePart(1) + scorePart(2) + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"percussion",
       [](PartListTest& t) {
         // Only staff 1 is percussion; a percussion staff and a pitched one do not share a part.
         t.Add("StaffSpec 1 0 Flag=8192");
         t.addGroup(1, 1, 2, 3);
       },
       start(1, "brace") + scorePart(1) + scorePart(2) + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"different transpositions",
       [](PartListTest& t) {
         t.Add("StaffSpec 2 0 Transposition=66");
         t.addGroup(1, 1, 2, 3);
       },
       start(1, "brace") + scorePart(1) + scorePart(2) + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"a transposition from a later staff style",
       [](PartListTest& t) {
         // The style touches staff 2 in the last measure only, and that already keeps the staves
         // apart. EndEdu is the largest 32-bit value, so the style holds to the end of measure 3.
         t.Add("StaffStyle 1 0 Transposition=66 Mask1=256\nStaffStyleAssign 2 0 Style=1 StartMeas=3 EndMeas=3 "
               "EndEdu=2147483647");
         t.addGroup(1, 1, 2, 3);
       },
       start(1, "brace") + scorePart(1) + scorePart(2) + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"a staff style the other staff shares",
       [](PartListTest& t) {
         // The same style over the same measure on both staves: the transposition changes, but the
         // two never differ from each other.
         t.Add("StaffStyle 1 0 Transposition=66 Mask1=256\n"
               "StaffStyleAssign 1 0 Style=1 StartMeas=2 EndMeas=2 EndEdu=2147483647\n"
               "StaffStyleAssign 2 0 Style=1 StartMeas=2 EndMeas=2 EndEdu=2147483647");
         t.addGroup(1, 1, 2, 3);
       },
       scorePart(1) + scorePart(2) + scorePart(3), {2, 1, 1}},
      {"two tablature staves",
       [](PartListTest& t) {
         // Two tablature staves with different fret instruments stay separate, while the next case
         // lets one tablature staff join an ordinary staff.
         t.Add("StaffSpec 1 0 Flag=512 FretInstID=1\nStaffSpec 2 0 Flag=512 FretInstID=2");
         t.addGroup(1, 1, 2, 3);
       },
       start(1, "brace") + scorePart(1) + scorePart(2) + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"one tablature staff",
       [](PartListTest& t) {
         t.Add("StaffSpec 2 0 Flag=512 FretInstID=2");
         t.addGroup(1, 1, 2, 3);
       },
       scorePart(1) + scorePart(2) + scorePart(3), {2, 1, 1}},
      {"the same brace twice",
       [](PartListTest& t) {
         // The first brace is used up by the merge. The second finds its staves already in one
         // part and is written as a group around P1 instead of being dropped.
         t.addGroup(1, 1, 2, 3);
         t.addGroup(2, 1, 2, 3);
       },
       start(1, "brace") + scorePart(1) + stop(1) + scorePart(2) + scorePart(3), {2, 1, 1}},
      {"a one-staff group names its unnamed staff",
       [](PartListTest& t) { t.addGroup(1, 2, 2, 0, "Flute", "Fl."); },
       scorePart(1) + scorePart(2, "Flute", "Fl.") + p3 + p4, {1, 1, 1, 1}},
      {"a one-staff group over a named staff is written",
       [](PartListTest& t) {
         // The staff already has a visible name, so the group name cannot become the part name as
         // in the case before. It is kept by writing a group without a symbol.
         t.nameStaff(2, "Oboe");
         t.addGroup(1, 2, 2, 0, "Flute");
       },
       scorePart(1) + start(1, "", "Flute") + scorePart(2, "Oboe") + stop(1) + p3 + p4, {1, 1, 1, 1}},
      {"a group without bracket and names", [](PartListTest& t) { t.addGroup(1, 1, 3, 0); },
       scorePart(1) + scorePart(2) + p3 + p4, {1, 1, 1, 1}},
      {"an abbreviation without a name",
       [](PartListTest& t) { t.nameStaff(2, "", "Fl."); },
       scorePart(1) + scorePart(2, "", "Fl.") + p3 + p4, {1, 1, 1, 1}},
      {"blank and padded names",
       [](PartListTest& t) {
         // Names made only of blanks count as no name, for the abbreviation too. A name with other
         // characters keeps its padding exactly.
         t.nameStaff(1, "   ", "  ");
         t.nameStaff(2, " Horn ");
       },
       scorePart(1) + scorePart(2, " Horn ") + p3 + p4, {1, 1, 1, 1}},
      {"nested groups",
       [](PartListTest& t) {
         // The two names keep the inner brace from merging. Group numbers are nesting levels and
         // not the first addGroup argument: the brace takes 2 inside the bracket, frees it after
         // P2, and the line, added as group 3, takes 2 again.
         t.nameStaff(1, "A");
         t.nameStaff(2, "B");
         t.addGroup(1, 1, 4, 2);
         t.addGroup(2, 1, 2, 3);
         t.addGroup(3, 3, 4, 1);
       },
       start(1, "bracket") + start(2, "brace") + scorePart(1, "A") + scorePart(2, "B") + stop(2) + start(2, "line") +
           p3 + p4 + stop(2) + stop(1),
       {1, 1, 1, 1}},
      // A second merge over a slot already merged is refused: the group is
      // written over the parts that hold its slots.
      {"overlapping braces",
       [](PartListTest& t) {
         // Slot 2 already belongs to P1, so the second brace covers P1 and P2, which hold staves 1
         // to 3, and closes before P3.
         t.addGroup(1, 1, 2, 3);
         t.addGroup(2, 2, 3, 3);
       },
       start(1, "brace") + scorePart(1) + scorePart(2) + stop(1) + scorePart(3), {2, 1, 1}},
      {"a group over staves the score does not hold",
       [](PartListTest& t) {
         // A group that begins inside the score but ends at staff 9 is dropped whole, not
         // shortened to staves 3 and 4.
         t.addGroup(1, 3, 9, 3);
         t.addGroup(2, 9, 9, 0, "Ghost");
       },
       scorePart(1) + scorePart(2) + p3 + p4, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.arrange(*this);
    Staves staves;
    // This call fills both `staves` and run_, so it has to come before the other checks of the
    // case.
    EXPECT_EQ(partList(&staves), "<part-list>" + c.expected + "</part-list>");
    EXPECT_EQ(staves, c.staves);
    EXPECT_EQ(run_->PartCount, static_cast<std::int16_t>(c.staves.size()));
    // One empty part a part, linked to its score part.
    const dom::NodeList parts = run_->ScoreRoot.selectNodes("part");
    // A fatal check, because the loop below reaches for parts by number. A failure here also ends
    // the remaining cases.
    ASSERT_EQ(parts.length(), static_cast<long>(c.staves.size()));
    // Parts are numbered from 1, and the same number makes the id on both elements, which is what
    // links them.
    for (std::int16_t p = 1; p <= run_->PartCount; ++p) {
      EXPECT_EQ(run_->Part(p).Part().getAttribute("id"), "P" + std::to_string(p));
      EXPECT_EQ(run_->Part(p).ScorePart().getAttribute("id"), "P" + std::to_string(p));
    }
  }
}

// A host whose style ranges never reach past the point asked about: the walk
// over the stretches ends instead of asking again and again.
TEST_F(PartListTest, RangeCheckEndsWhenTheRangesDoNotMoveOn) {
  fresh();
  // A second module over the same document. The replacement below forwards to it, since calling
  // the replaced function by name in `module` would lead back into itself.
  host::DocumentModule original{doc};
  const std::string name = "LoadCurrentStaffSpec2003";
  // The replacement keeps the original signature, so the argument positions stay valid. It holds
  // references to locals and may be called only while this test body runs.
  module.define(name, *module.signature(name), [&](std::span<host::Arg> args) -> std::int32_t {
    const std::int32_t answer = original.call(name, args);
    // The range fields come last: its end measure and end EDU.
    *std::get<std::int16_t*>(args[args.size() - 2]) = 1;
    *std::get<std::int32_t*>(args[args.size() - 1]) = 0;
    return answer;
  });
  run_ = directRun();
  // Calls made while the run was set up are not counted against the limit below.
  module.resetCounts();
  // The two plain staves do not differ, so the answer has to be true even though the walk is cut
  // short.
  EXPECT_TRUE(exporting::RangeCheck(*run_, 1, 2));
  // An upper limit for both staves together, not an exact count: the point is that the number of
  // calls stays small.
  EXPECT_LE(module.callCount(name), 6);
}

// Adds the playback side to the part list fixture. Records and the device file have to be in place
// before partList, since the instruments are written while the parts are built.
class InstrumentsTest : public PartListTest {
 protected:
  // Channel slots 1-16 on one device, 17-32 on another.
  void twoDevices(const std::string& second = "Synth") {
    // Binary mode keeps the written line ends exactly as given. The stream is a temporary, so the
    // file is closed before the function returns.
    std::ofstream(scratch.file("FinMidi.ini"), std::ios::binary)
        << "[MMEDRVR]\r\n1OutName=Piano Out\r\n1OutBase=1\r\n2OutName=" << second << "\r\n2OutBase=17\r\n";
  }
  // Selects by position, counted from 1, and not by id. A position past the last part gives an
  // empty string.
  std::string scorePartOf(int p) {
    return text(run_->ScoreRoot.selectSingleNode("part-list/score-part[" + std::to_string(p) + "]"));
  }
};

TEST_F(InstrumentsTest, OneInstrumentPerOrchestraEntry) {
  fresh();
  // Layers and Expressions count orchestra entries from 0: 0 is entry 1 and 3 is entry 4, hence
  // the ids I1 and I4 with none between. PatchInfo counts channel slots from 0, three to a patch
  // record: 4 is slot 5, in record 1 at index 1. There 256 has low byte 0, written as program 1,
  // and bank 258 has bytes 1 and 2, so 1 * 128 + 2 + 1 gives 131.
  Add("PatchList 1 0 Layers=[0,0,0,0] Expressions=3\n"
      "PatchList 2 0 Layers=[0,0,0,0]\n"
      "Orchestra 1 0 PatchInfo=0\nOrchestraText 1 0 Text=\"Flute\"\n"
      "Orchestra 4 0 PatchInfo=4\nOrchestraText 4 0 Text=\"Flute FX\"\n"
      "MidiPatch 0 0 PatchAndPatchType=[73] BankData=[0]\n"
      "MidiPatch 0 1 PatchAndPatchType=[0,256] BankData=[0,258]\n");
  // Merges staves 1 and 2, so one part draws on two playback lists. Entry 1 serves both staves and
  // is still written once.
  addGroup(1, 1, 2, 3);
  partList();
  EXPECT_EQ(scorePartOf(1),
            "<score-part id=\"P1\"><part-name print-object=\"no\">Quavrel Part</part-name>"
            "<score-instrument id=\"P1-I1\"><instrument-name>Flute</instrument-name></score-instrument>"
            "<score-instrument id=\"P1-I4\"><instrument-name>Flute FX</instrument-name></score-instrument>"
            "<midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel><midi-program>74</midi-program>"
            "</midi-instrument>"
            "<midi-instrument id=\"P1-I4\"><midi-channel>5</midi-channel><midi-bank>131</midi-bank>"
            "<midi-program>1</midi-program></midi-instrument></score-part>");
  XmlPart& part = run_->Part(1);
  EXPECT_EQ(part.Instruments(), 2);
  for (std::int16_t staff = 1; staff <= 2; ++staff)
    for (std::int16_t layer = 0; layer <= 3; ++layer) EXPECT_EQ(part.LayerInstruments(layer, staff), "P1-I1");
  // Staff 1 sends its expressions to entry 4. Staff 2 names no entry for them and falls back to 0,
  // which is entry 1.
  EXPECT_EQ(part.ExpressionInstruments(1), "P1-I4");
  EXPECT_EQ(part.ExpressionInstruments(2), "P1-I1");
  // Staves without a playback list have no instruments, and the export
  // goes on.
  EXPECT_EQ(scorePartOf(2), scorePart(2));
  EXPECT_EQ(run_->Part(2).Instruments(), 0);
  EXPECT_EQ(run_->Part(2).LayerInstruments(0, 1), "");
}

TEST_F(InstrumentsTest, MidiDevices) {
  // PatchInfo 0, 1 and 17 are channel slots 1, 2 and 18. The first two lie on the device that
  // begins at slot 1, the third on the one that begins at 17. Slot 18 reads index 2 of patch
  // record 5, as 17 = 5 * 3 + 2.
  const std::string common =
      "Orchestra 1 0 PatchInfo=0\nOrchestraText 1 0 Text=\"A\"\nOrchestra 2 0 PatchInfo=1\n"
      "OrchestraText 2 0 Text=\"B\"\nOrchestra 3 0 PatchInfo=17\nOrchestraText 3 0 Text=\"C\"\n"
      "MidiPatch 0 0 PatchAndPatchType=[0,0,0]\nMidiPatch 0 5 PatchAndPatchType=[0,0,0]\n";
  struct Case {
    const char* name;
    std::string patches;
    std::vector<std::string> devices;  // per part, "" for none
  };
  // A device is named only when the score uses more than one. In the first case the parts use
  // different channels of the same device, so neither names it.
  const Case cases[] = {
      {"all on one device: none written",
       "PatchList 1 0 Layers=[0,0,0,0] Expressions=0\nPatchList 2 0 Layers=[1,1,1,1] Expressions=1\n",
       {"", ""}},
      {"two devices: each part names its first",
       "PatchList 1 0 Layers=[0,0,0,0] Expressions=0\nPatchList 2 0 Layers=[2,2,2,2] Expressions=2\n",
       {"<midi-device port=\"1\">Piano Out</midi-device>", "<midi-device port=\"2\">Synth</midi-device>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // Written before partList, which sets up the channels for the run.
    twoDevices();
    Add(common + c.patches);
    partList();
    for (std::size_t p = 0; p < c.devices.size(); ++p)
      EXPECT_EQ(text(run_->ScoreRoot.selectSingleNode("part-list/score-part[" + std::to_string(p + 1) +
                                                       "]/midi-device")),
                c.devices[p]);
  }
}

// A drum staff: the layer instrument, then one instrument for each entry of
// the part's percussion map, playing on the layer instrument's channel.
TEST_F(InstrumentsTest, PercussionInstruments) {
  fresh();
  // The Play bits run through 16-bit words: 64 is bit 6 of word 2, and 2 * 16 + 6 = 38. Only that
  // key has a note definition in map 4. PatchInfo=9 is channel slot 10, read from patch record 9 /
  // 3 = 3.
  Add("StaffSpec 1 0 StaffID=1 Flag=8192 DrumStaffCmper=1 DrumStaffTag=17491\n"
      "DrumStaff 1 0 Tag=17491 PercMap=4 Play=[0,0,64,0,0,0,0,0]\n"  // key 38
      "PercussionNoteDef 4 38 MidiNote=37 StaffPos=4\n"
      "PatchList 1 0 Layers=[0,0,0,0]\nOrchestra 1 0 PatchInfo=9\nOrchestraText 1 0 Text=\"Drums\"\n"
      "MidiPatch 0 3 PatchAndPatchType=[0,0,0]\n");
  partList();
  const dom::Node sp = run_->ScoreRoot.selectSingleNode("part-list/score-part[1]");
  const dom::NodeList instruments = sp.selectNodes("score-instrument");
  const dom::NodeList midi = sp.selectNodes("midi-instrument");
  // One layer instrument and 128 map entries, fatal because the items are read by index below.
  ASSERT_EQ(instruments.length(), 1 + 128);
  ASSERT_EQ(midi.length(), 1 + 128);
  EXPECT_EQ(text(instruments.item(0)),
            "<score-instrument id=\"P1-I1\"><instrument-name>Drums</instrument-name></score-instrument>");
  EXPECT_EQ(text(midi.item(0)),
            "<midi-instrument id=\"P1-I1\"><midi-channel>10</midi-channel><midi-program>1</midi-program>"
            "</midi-instrument>");
  // Item 0 is the layer instrument, so key k stands at 1 + k. The defined key 38 gets an X id and
  // is named by its number counted from 1, hence 39.
  EXPECT_EQ(text(instruments.item(1 + 38)),
            "<score-instrument id=\"P1-X1\"><instrument-name>Quavrel Note 39</instrument-name></score-instrument>");
  // The unpitched value comes from MidiNote=37, not from the key, and is written counted from 1:
  // 38.
  EXPECT_EQ(text(midi.item(1 + 38)),
            "<midi-instrument id=\"P1-X1\"><midi-channel>10</midi-channel><midi-program>1</midi-program>"
            "<midi-unpitched>38</midi-unpitched></midi-instrument>");
  // Key 0 has no definition in the map, so it gets an M id and a plain MIDI name instead of an X
  // id.
  EXPECT_EQ(text(instruments.item(1)),
            "<score-instrument id=\"P1-M1\"><instrument-name>MIDI 1</instrument-name></score-instrument>");
  // Every score instrument comes before the MIDI elements.
  EXPECT_EQ(text(sp.selectSingleNode("score-instrument[last()]/following-sibling::*[1]")), text(midi.item(0)));

  XmlPart& part = run_->Part(1);
  // The key argument counts from 1, so 39 finds the entry of key 38.
  EXPECT_EQ(text(exporting::CreatePercussionInstrument(*run_, 39, part)), "<instrument id=\"P1-X1\"/>");
  EXPECT_EQ(text(exporting::CreatePercussionInstrument(*run_, 1, part)), "<instrument id=\"P1-M1\"/>");
  // A key past the 128 entries gives no element.
  EXPECT_EQ(text(exporting::CreatePercussionInstrument(*run_, 200, part)), "");
}

// An orchestra entry on a channel slot past the 64 the table has: the
// instrument is written without a channel and the export goes on.
TEST_F(InstrumentsTest, ChannelSlotPastTheTable) {
  fresh();
  // PatchInfo=70 is slot 71. Its patch is index 70 % 3 = 1 of record 70 / 3 = 23, which holds 5
  // and is written as program 6, so the program survives although the channel does not.
  Add("PatchList 1 0 Layers=[0,0,0,0] Expressions=0\nOrchestra 1 0 PatchInfo=70\nOrchestraText 1 0 Text=\"Far\"\n"
      "MidiPatch 0 23 PatchAndPatchType=[0,5,0]\n");
  partList();
  EXPECT_EQ(scorePartOf(1),
            "<score-part id=\"P1\"><part-name print-object=\"no\">Quavrel Part</part-name>"
            "<score-instrument id=\"P1-I1\"><instrument-name>Far</instrument-name></score-instrument>"
            "<midi-instrument id=\"P1-I1\"><midi-program>6</midi-program></midi-instrument></score-part>");
  // Exactly one line is expected, and the check is fatal because log[0] is read next.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Skipped midi-channel in part 1: channel slot 71"), std::string::npos) << log[0];
}

// What the playback records cannot give is skipped with a log line naming
// the part and the record: a missing orchestra entry or MIDI patch record
// ends the part's instruments there, a patch word without a program (the
// value of a slot never programmed) loses only its program and bank. A
// staff without a playback list has no set-up at all and is passed quietly.
TEST_F(InstrumentsTest, WhatTheRecordsCannotGiveIsLogged) {
  struct Case {
    const char* name;
    std::string records;
    std::string instruments;  // the score-part's children after its name
    std::string logged;       // "" for no log line
  };
  const std::string list = "PatchList 1 0 Layers=[0,0,0,0] Expressions=0\n";
  const std::string drums = "Orchestra 1 0 PatchInfo=9\nOrchestraText 1 0 Text=\"Drums\"\n";
  // The cases go one record further each time: no list, a list without its entry, an entry without
  // its patch record (slot 10 needs record 9 / 3 = 3), and a patch word of -1, whose low byte 255
  // counted from 1 is the 256 in the log line.
  const Case cases[] = {
      {"no playback list", "", "", ""},
      {"no orchestra entry", list, "",
       "Skipped score-instrument and midi-instrument in part 1: the orchestra entry 1 of staff 1 (slot 1) is "
       "missing"},
      {"no patch record for slot 10", list + drums, "",
       "Skipped score-instrument and midi-instrument in part 1: the MIDI patch record (0, 3) of channel slot 10, "
       "played by staff 1 (slot 1) is missing"},
      {"an unprogrammed patch word", list + drums + "MidiPatch 0 3 PatchAndPatchType=[-1]\n",
       "<score-instrument id=\"P1-I1\"><instrument-name>Drums</instrument-name></score-instrument>"
       "<midi-instrument id=\"P1-I1\"><midi-channel>10</midi-channel></midi-instrument>",
       "Skipped midi-program and midi-bank in part 1: channel slot 10 of staff 1 (slot 1) holds program 256, past "
       "the 128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // A new document does not empty the log, and lines left by an earlier case would spoil the
    // count.
    log.clear();
    Add(c.records);
    partList();
    EXPECT_EQ(scorePartOf(1), "<score-part id=\"P1\"><part-name print-object=\"no\">Quavrel Part</part-name>" + c.instruments +
                                  "</score-part>");
    // An empty expectation asks for a silent export and not for a line with empty text.
    if (c.logged.empty()) {
      EXPECT_TRUE(log.empty()) << log.front();
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
    }
  }
}

// Works on a score written by hand, without a run, so pruning is checked apart from the building
// of instruments.
TEST_F(InstrumentsTest, PruneInstruments) {
  struct Case {
    const char* name;
    int instruments;
    std::string music;  // the part's measure content
    std::string count;  // the `instruments` element before
    std::vector<std::string> kept;
    std::string countAfter;  // "" for removed
  };
  // An instrument counts as named by a note or by a MIDI instrument inside a sound. The count
  // element goes when pruning leaves one instrument, as in the first case, but a part that had one
  // from the start is not touched and keeps its "1".
  const Case cases[] = {
      {"none named keeps the first", 3, "<note/>", "3", {"P1-I1"}, ""},
      {"named ones are kept", 5, "<note><instrument id=\"P1-I2\"/></note><sound><midi-instrument id=\"P1-I4\"/></sound>"
       "<note><instrument id=\"P1-I5\"/></note>", "5", {"P1-I2", "P1-I4", "P1-I5"}, "3"},
      {"one instrument is left alone", 1, "<note/>", "1", {"P1-I1"}, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string instruments;
    for (int i = 1; i <= c.instruments; ++i)
      instruments += "<score-instrument id=\"P1-I" + std::to_string(i) + "\"/>";
    for (int i = 1; i <= c.instruments; ++i)
      instruments += "<midi-instrument id=\"P1-I" + std::to_string(i) + "\"/>";
    // All score instruments are written before the MIDI ones, the order the export itself uses.
    dom::Document score = dom::Document::create();
    ASSERT_TRUE(score.loadXML("<score-partwise><part-list><score-part id=\"P1\"><part-name>X</part-name>" +
                              instruments + "</score-part></part-list><part id=\"P1\"><measure number=\"1\">"
                              "<attributes><instruments>" + c.count + "</instruments></attributes>" + c.music +
                              "</measure></part></score-partwise>"));
    dom::Node sp = score.documentElement().selectSingleNode("part-list/score-part");
    dom::Node partElement = score.documentElement().selectSingleNode("part");
    XmlPart part;
    // Only the part element is handed over. The score part, where the instruments are removed, is
    // not set here.
    part.Part(partElement);
    exporting::PruneInstruments(part);
    // Pruning changes the tree in place, so the nodes selected before the call show the result.
    std::vector<std::string> kept, midi;
    for (dom::Node n : sp.selectNodes("score-instrument")) kept.push_back(*n.getAttribute("id"));
    for (dom::Node n : sp.selectNodes("midi-instrument")) midi.push_back(*n.getAttribute("id"));
    EXPECT_EQ(kept, c.kept);
    // The MIDI instruments must be pruned to the same ids in the same order, or one would be left
    // without its score instrument.
    EXPECT_EQ(midi, c.kept);
    EXPECT_EQ(text(partElement.selectSingleNode(".//instruments")),
              c.countAfter.empty() ? "" : "<instruments>" + c.countAfter + "</instruments>");
  }
}

}  // namespace
}  // namespace trelmont::test
