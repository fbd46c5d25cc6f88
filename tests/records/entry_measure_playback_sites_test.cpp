// Every failure site of the entry, measure and playback record classes, and
// every field of theirs in its place of the host's argument list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "record_engines.hpp"
#include "records/entry_mods.hpp"
#include "records/meas_number_region.hpp"
#include "records/measure_options.hpp"
#include "records/measure_texts.hpp"
#include "records/note_mods.hpp"
#include "records/placements.hpp"
#include "records/playback.hpp"
#include "records/tuplets.hpp"

namespace trelmont::test {
namespace {

using engines::ClassSites;
using engines::Make;
using engines::Site;
using engines::Usual;

// Builds one row for each class whose failure sites are checked, pairing the class with its host
// record name, its error codes and the keys its log texts show. Usual places the seven codes by
// position: create refused, load of the new record refused, record absent, save refused, then the
// handlers of Create, Load and Save. Sites beyond those seven are set on a named row before it is
// pushed. The order of the rows carries no meaning, but the order of the codes within a row does.
std::vector<ClassSites> Table() {
  std::vector<ClassSites> all;
  // In this row 0x80040537, the fourth code, belongs to a refused save and expects "Finale save of
  // SecondaryBeamBreakMods 70000, 3 failed", while 0x80040536, the third, is the absent answer and
  // expects no log line. The entry number 70000 does not fit in 16 bits: cut down, it would show
  // as 4464.
  all.push_back(Usual("SecondaryBeamBreakMods", "SecondaryBeamBreakMods", "SecondaryBeamBreakMods",
                      Make<SecondaryBeamBreakMods>(), "70000, 3",
                      {0x80040534, 0x80040535, 0x80040536, 0x80040537, 0x80040538, 0x80040539, 0x8004053A}));
  all.push_back(Usual("TablatureMods", "TablatureMods", "TablatureMods", Make<TablatureMods>(), "70000, 3",
                      {0x80040669, 0x8004066A, 0x8004066B, 0x8004066C, 0x8004066D, 0x8004066E, 0x8004066F}));
  // The handler codes come from another range than the first four, so a row's codes cannot be
  // worked out by counting up from the first and each is written out.
  all.push_back(Usual("Tuplet", "Tuplet", "Tuplet", Make<Tuplet>(), "70000, 3",
                      {0x80040382, 0x80040383, 0x80040384, 0x80040385, 0x800402AD, 0x800402AE, 0x800402AF}));
  all.push_back(Usual("CrossStaff", "CrossStaff", "CrossStaff", Make<CrossStaff>(), "70000, 3",
                      {0x8004036E, 0x8004036F, 0x80040370, 0x80040371, 0x800402A7, 0x800402A8, 0x800402A9}));
  all.push_back(Usual("NoteheadMods", "NoteheadMods", "NoteheadMods", Make<NoteheadMods>(), "70000, 3",
                      {0x8004037E, 0x8004037F, 0x80040380, 0x80040381, 0x800402B9, 0x800402BA, 0x800402BB}));
  // The second argument is the host's record name and the other two are the names used in
  // messages. Faults are therefore set on calls such as CreateNoteheadMods2002, while the expected
  // texts say NoteAlterations.
  all.push_back(Usual("NoteAlterations", "NoteheadMods2002", "NoteAlterations", Make<NoteAlterations>(), "70000, 3",
                      {0x800405A1, 0x800405A2, 0x800405A3, 0x800405A4, 0x800405A5, 0x800405A6, 0x800405A7}));
  // The unlogged Create handler of NoteMods has a test of its own.
  ClassSites noteMods = Usual("NoteMods", "Alter", "NoteMods", Make<NoteMods>(), "70000, 3",
                              {0x800405A8, 0x800405A9, 0x800405AA, 0x800405AB, 0, 0x800405AD, 0x800405AE});
  // The 0 in the fifth place stands for "no such site", so this row expects nothing of a Create
  // handler. The Load and Save handlers keep their places after it.
  all.push_back(noteMods);
  all.push_back(Usual("AcciAlterations", "AccidentalMods", "AcciAlterations", Make<AcciAlterations>(), "70000, 3",
                      {0x8004072B, 0x8004072C, 0x8004072D, 0x8004072E, 0x8004072F, 0x80040730, 0x80040731}));
  all.push_back(Usual("TieAlteration", "TieMods", "TieAlteration", Make<TieAlteration>(), "70000, 3",
                      {0x8004051A, 0x8004051B, 0x8004051C, 0x8004051D, 0x8004051E, 0x8004051F, 0x80040520}));
  all.push_back(Usual("PerformanceData", "PerformanceData", "PerformanceData", Make<PerformanceData>(), "70000, 3",
                      {0x8004058C, 0x8004058D, 0x8004058E, 0x8004058F, 0x80040590, 0x80040591, 0x80040592}));
  // This class has three keys, so its texts show three numbers; the keys string must match the
  // logged text character for character.
  all.push_back(Usual("MeasureText", "MeasureText", "MeasureText", Make<MeasureText>(), "7, 3, 4",
                      {0x800404D2, 0x800404D3, 0x800404D4, 0x800404D5, 0x800404D6, 0x800404D7, 0x800404D8}));
  all.push_back(Usual("PageText", "PageText", "PageText", Make<PageText>(), "7, 3",
                      {0x800404CB, 0x800404CC, 0x800404CD, 0x800404CE, 0x800404CF, 0x800404D0, 0x800404D1}));
  ClassSites freeze = Usual("FreezeMusic", "FreezeMeasures", "FreezeMusic", Make<FreezeMusic>(), "7, 3",
                            {0x80040598, 0x80040599, 0x8004059A, 0x8004059B, 0x80040595, 0x80040596, 0x80040597});
  // Running out of records is an answer that callers compare, so noNext is a bare code without a
  // text. The handler code onNext does come with a log line, built from the row's label.
  freeze.noNext = 0x8004059C, freeze.onNext = 0x8004059D;
  // The deletion text shows the first key only, 7, although the create, load and save texts of the
  // same class show "7, 3".
  freeze.deleteFailed = Site{0x80040666, "Finale deletion of FreezeMusic 7 failed"}, freeze.onDelete = 0x80040667;
  all.push_back(freeze);
  all.push_back(Usual("FieldInfo", "FieldInfo", "FieldInfo", Make<FieldInfo>(), "7, 3",
                      {0x800405C6, 0x800405C7, 0x800405C8, 0x800405C9, 0x800405C3, 0x800405C4, 0x800405C5}));
  ClassSites rest = Usual("MultimeasureRest", "MultimeasureRest", "MultimeasureRest", Make<MultimeasureRest>(), "7",
                          {0x80040704, 0x80040705, 0x80040706, 0x80040707, 0x80040709, 0x8004070A, 0x8004070B});
  // The no-next code 0x80040708 lies between the save code 0x80040707 and the Create handler's
  // 0x80040709, which is why the list above skips a number.
  rest.noNext = 0x80040708, rest.onNext = 0x8004070C;
  all.push_back(rest);
  ClassSites region = Usual("MeasNumberRegion", "MeasNumberRegion", "MeasNumberRegion", Make<MeasNumberRegion>(), "7",
                            {0x8004062E, 0x8004062F, 0x80040630, 0x80040631, 0x80040632, 0x80040633, 0x80040634});
  region.noNext = 0x80040635, region.onNext = 0x80040636;
  all.push_back(region);
  all.push_back(Usual("SeparateScoreExpressionPlacement", "SeparateScoreExpressionPlacement",
                      "SeparateScoreExpressionPlacement", Make<SepScoreExpressionPlac>(), "7, 3",
                      {0x800403BC, 0x800403BD, 0x800403BE, 0x800403BF, 0x8004027D, 0x8004027E, 0x8004027F}));
  all.push_back(Usual("SeparateBackwardRepeatPlacement", "SeparateBackwardRepeatPlacement",
                      "SeparateBackwardRepeatPlacement", Make<SepBackwardRepeatPlac>(), "7, 3",
                      {0x800403B0, 0x800403B1, 0x800403B2, 0x800403B3, 0x80040280, 0x80040281, 0x80040282}));
  all.push_back(Usual("SeparateEndingRepeatPlacement", "SeparateEndingRepeatPlacement", "SeparateEndingRepeatPlacement",
                      Make<SepEndingRepeatPlac>(), "7, 3",
                      {0x800403B4, 0x800403B5, 0x800403B6, 0x800403B7, 0x80040283, 0x80040284, 0x80040285}));
  // The label and the record name have "Text" before "Placement", but the create, load and save
  // texts have it last. The two spellings must stay different here, because the log lines are
  // compared whole.
  all.push_back(Usual("SeparateEndingRepeatTextPlacement", "SeparateEndingRepeatTextPlacement",
                      "SeparateEndingRepeatPlacementText", Make<SepEndingRepeatTextPlac>(), "7, 3",
                      {0x800403B8, 0x800403B9, 0x800403BA, 0x800403BB, 0x80040286, 0x80040287, 0x80040288}));
  all.push_back(Usual("SeparateTextRepeatPlacement", "SeparateTextRepeatPlacement", "SeparateTextRepeatPlacement",
                      Make<SepTextRepeatPlac>(), "7, 3",
                      {0x800404C3, 0x800404C4, 0x800404C5, 0x800404C6, 0x800404C0, 0x800404C1, 0x800404C2}));
  all.push_back(Usual("MidiEvent", "MidiExpression", "MidiEvent", Make<MidiEvent>(), "7, 3",
                      {0x8004060E, 0x8004060F, 0x80040610, 0x80040611, 0x80040612, 0x80040613, 0x80040614}));
  all.push_back(Usual("OrchestraText", "OrchestraText", "OrchestraText", Make<OrchestraText>(), "7",
                      {0x800405F6, 0x800405F7, 0x800405F8, 0x800405F9, 0x800405FA, 0x800405FB, 0x800405FC}));
  all.push_back(Usual("MidiPatch", "MidiPatch", "MidiPatch", Make<MidiPatch>(), "7, 3",
                      {0x800405E8, 0x800405E9, 0x800405EA, 0x800405EB, 0x800405EC, 0x800405ED, 0x800405EE}));
  all.push_back(Usual("Orchestra", "Orchestra", "Orchestra", Make<Orchestra>(), "7, 3",
                      {0x800405EF, 0x800405F0, 0x800405F1, 0x800405F2, 0x800405F3, 0x800405F4, 0x800405F5}));
  // The codes jump from 0x800405FD to 0x80040608 after the first one.
  all.push_back(Usual("PatchList", "PatchList", "PatchList", Make<PatchList>(), "7, 3",
                      {0x800405FD, 0x80040608, 0x80040609, 0x8004060A, 0x8004060B, 0x8004060C, 0x8004060D}));
  return all;
}

class Sites : public engines::RecordEngines {};

// A class is covered by this test only through its row in Table().
TEST_F(Sites, EverySiteRaisesItsCodeWithItsLogLineOrNone) { CheckAll(Table()); }

class Fields : public engines::RecordEngines {};

// The entry-size record's kept values and the beam-break block have tests of
// their own.
TEST_F(Fields, EveryFieldCrossesInItsPlaceAndComesBack) {
  // The entry number lies beyond 16 bits, so a key narrowed on its way to the host would arrive as
  // 4465 and not match.
  const std::int32_t entry = 70001;
  // A definite 0 and not -1: with -1 the host picks the incidence, and the save would then carry
  // the picked number instead of the one passed in.
  const std::int16_t inci = 0;
  RoundTrip<TablatureMods>("TablatureMods", entry, inci);
  RoundTrip<Tuplet>("Tuplet", entry, inci);
  RoundTrip<CrossStaff>("CrossStaff", entry, inci);
  RoundTrip<NoteheadMods>("NoteheadMods", entry, inci);
  RoundTrip<NoteAlterations>("NoteheadMods2002", entry, inci);
  RoundTrip<AcciAlterations>("AccidentalMods", entry, inci);
  RoundTrip<TieAlteration>("TieMods", entry, inci);
  RoundTrip<PerformanceData>("PerformanceData", entry, inci);
  // Two different values, so that the first two keys of MeasureText cannot change places
  // unnoticed: its save must begin with 5, 6, 0.
  const std::int16_t five = 5, six = 6;
  RoundTrip<MeasureText>("MeasureText", five, six, inci);
  RoundTrip<PageText>("PageText", five, inci);
  RoundTrip<FreezeMusic>("FreezeMeasures", five, inci);
  RoundTrip<FieldInfo>("FieldInfo", five, inci);
  // Both keys go to the host here, even though the failure texts of this class and of
  // MeasNumberRegion show only the first.
  RoundTrip<MultimeasureRest>("MultimeasureRest", five, inci);
  RoundTrip<MeasNumberRegion>("MeasNumberRegion", five, inci);
  RoundTrip<SepScoreExpressionPlac>("SeparateScoreExpressionPlacement", five, inci);
  RoundTrip<SepBackwardRepeatPlac>("SeparateBackwardRepeatPlacement", five, inci);
  RoundTrip<SepEndingRepeatPlac>("SeparateEndingRepeatPlacement", five, inci);
  RoundTrip<SepEndingRepeatTextPlac>("SeparateEndingRepeatTextPlacement", five, inci);
  RoundTrip<SepTextRepeatPlac>("SeparateTextRepeatPlacement", five, inci);
  RoundTrip<MidiEvent>("MidiExpression", five, six);
  RoundTrip<OrchestraText>("OrchestraText", five, inci);
  RoundTrip<MidiPatch>("MidiPatch", five, inci);
  RoundTrip<Orchestra>("Orchestra", five, inci);
  RoundTrip<PatchList>("PatchList", five, inci);
}

// The host may choose keys for a create and then fail to read the new record
// back, or refuse after working the keys out: the texts show the arguments
// as the caller passed them, as many as the class shows.
TEST_F(Sites, CreateTextsShowTheArgumentsAsPassed) {
  // One Create call with the host function that is made to fail, and the code and single log line
  // it must give.
  struct Case {
    std::string failing;
    bool afterKeys;  // the create itself fails after assigning the keys
    std::function<void()> create;
    std::uint32_t code;
    std::string log;
  };
  // Each case passes -1 for a key the host is to choose. In an empty document MeasNumberRegion(-1,
  // 0) would be given key 1, so a text built from the keys after the call would show 1 where -1 is
  // expected. MultimeasureRest shows just its 9, as its texts leave out the second key.
  const Case cases[] = {
      {"LoadMeasureText", false, [] { MeasureText().Create(2, 5, -1); }, 0x800404D3,
       "Finale load of new MeasureText 2, 5, -1 failed"},
      {"CreateCrossStaff", true, [] { CrossStaff().Create(70001, -1); }, 0x8004036E,
       "Finale create of CrossStaff 70001, -1 failed"},
      {"CreateMultimeasureRest", true, [] { MultimeasureRest().Create(9, -1); }, 0x80040704,
       "Finale create of MultimeasureRest 9 failed"},
      {"CreateMeasNumberRegion", true, [] { MeasNumberRegion().Create(-1, 0); }, 0x8004062E,
       "Finale create of MeasNumberRegion -1 failed"},
      {"LoadSeparateEndingRepeatTextPlacement", false, [] { SepEndingRepeatTextPlac().Create(4, -1); }, 0x800403B9,
       "Finale load of new SeparateEndingRepeatPlacementText 4, -1 failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    // Every case starts from an empty document, since a create whose read-back fails may already
    // have put its record there.
    doc.adopt(host::Document{});
    // Faults are cleared before the next one is set, so that only this case's fault is in force.
    module.clearFaults();
    log.clear();
    if (c.afterKeys) {
      // The host has already written its chosen keys back when it refuses, which is what could
      // leak them into the text; a plain refusal would not exercise that.
      module.failCreateAfterKeys(c.failing);
    } else {
      // The failing call is the load that follows a successful create, so the host's keys are
      // known by then as well.
      module.failCall(c.failing);
    }
    // The codes are written unsigned for legibility but compared as signed 32-bit numbers; with
    // the top bit set they are negative.
    ExpectOwn(Raised(c.create), static_cast<std::int32_t>(c.code));
    // Comparing the whole log also catches a second line, for instance one added by a handler on
    // the way out.
    EXPECT_EQ(log, std::vector<std::string>{c.log});
  }
}

}  // namespace
}  // namespace trelmont::test
