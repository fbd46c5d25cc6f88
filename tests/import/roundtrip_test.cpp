// Every score the project holds, imported into a new document and exported
// again, as a musician would try it: the import and the export end without
// an error, the written score loads as the import loads it and passes our
// definitions in full, its time stream, beams, lyrics and spanner numbers
// hold, and its notes (then their marks) are those of the source. For
// MuseData the source is the score the converter made of the parts. Then the
// first part goes out as one MuseData part and is read back: its notes are
// those of the first part of the written score.
//
// A difference that a trip through the host is known to make is named in
// the row with its reason; the row then expects that check to complain, so
// a mended difference shows as a stale row.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/to_xml.hpp"
#include "import/import_fixture.hpp"
#include "support/note_comparer.hpp"
#include "support/note_marks_checks.hpp"
#include "support/spanner_pairs.hpp"
#include "support/time_stream.hpp"

namespace trelmont {
namespace {

const std::string kData = KESTRIN_TEST_DATA;
const std::string kExamples = kData + "/../../examples";

struct Trip {
  std::string name;
  std::string folder;               // the score's folder
  std::vector<std::string> files;   // one score, or the MuseData parts
  bool museData = false;
  // Check -> why the trip is known to fail it.
  std::map<std::string, std::string> known;
  // The partwise score to compare a timewise source with ("" the source).
  std::string compareWith;

  Trip(std::string n, std::string in, std::vector<std::string> f, bool md = false,
       std::map<std::string, std::string> k = {}, std::string with = {})
      : name(std::move(n)), folder(std::move(in)), files(std::move(f)), museData(md), known(std::move(k)),
        compareWith(std::move(with)) {}
};

std::vector<Trip> Trips() {
  const std::map<std::string, std::string> kFragment = {
      {"import", "a golden of the export's part writer: no score around the parts"}};
  const std::string dom = kData + "/dom", imp = kData + "/import", model = kData + "/model",
                    exp = kData + "/export", md = kData + "/musedata",
                    real = kData + "/import/realistic";
  const std::string kEmptyMeasures = "empty measures come back with a whole-measure rest";
  std::vector<Trip> trips = {
      // Every element once, not music: a cue-size grace note tied into a
      // chord of a percussion part, which the percussion map shows unpitched.
      {"partwise-full", dom, {"partwise-full.xml"}, false,
       {{"notes", "a pitched note on a percussion part comes back unpitched, and a tie between two notes of one "
                  "chord, whose second note has a duration of its own, cannot be held by the host: the chord is "
                  "one grace entry and its tie ends at the next entry"},
        {"md-notes", "MuseData has no unpitched note (it comes back at its display place) and keeps no rest's "
                     "display position"}}},
      {"timewise-as-partwise", dom, {"timewise-as-partwise.xml"}},
      {"timewise", dom, {"timewise.xml"}, false, {}, dom + "/timewise-as-partwise.xml"},
      {"accidental-mark", dom + "/other-programs", {"accidental-mark.xml"}},
      {"editorial-and-offsets", dom + "/other-programs", {"editorial-and-offsets.xml"}, false,
       {{"notes", "the export fills the empty second staff with a whole-measure rest"}}},
      {"newer-values", dom + "/other-programs", {"newer-values.xml"}},
      {"print-layout", dom + "/other-programs", {"print-layout.xml"}},
      {"slash-style", dom + "/other-programs", {"slash-style.xml"}},
      {"tied-let-ring", dom + "/other-programs", {"tied-let-ring.xml"}},
      {"loading", imp, {"loading.xml"}, false,
       {{"notes", "the host holds twelve notes per chord: the rest of a chord comes back in another voice"},
        {"md-notes", "a rest's display position is not kept in MuseData"}}},
      {"song", imp, {"song.xml"}},
      {"song_definitions", imp, {"song_definitions.xml"}},
      {"spanners", imp, {"spanners.xml"}},
      {"structure_24", imp, {"structure_24.xml"}, false,
       {{"notes", kEmptyMeasures}}},
      {"trio", imp, {"trio.xml"}},
      {"instruments", imp, {"instruments.xml"}},
      {"trio-timewise", imp, {"trio-timewise.xml"}, false, {}, imp + "/trio.xml"},
      {"three_parts", model, {"three_parts.xml"}, false,
       {{"notes", "voice 1 on both staves comes back as two voices: the host's voices are the layers of one "
                  "staff"}}},
      {"two_parts", model, {"two_parts.xml"}, false,
       {{"notes", "not a score: the parts have different measure counts and meters, and the shorter part "
                  "comes back as long as the longer"}}},
      {"export-articulations", exp, {"articulations.xml"}, false, kFragment},
      {"export-beams", exp, {"beams.xml"}, false, kFragment},
      {"export-chord", exp, {"chord.xml"}, false, kFragment},
      // Holds a composite time signature ("3 + 2"), read as its sum.
      {"export-five_staves", exp, {"five_staves.xml"}, false,
       {{"notes", kEmptyMeasures}}},
      {"export-lyrics", exp, {"lyrics.xml"}, false, kFragment},
      {"export-measure_items", exp, {"measure_items.xml"}, false, kFragment},
      {"export-piano", exp, {"piano.xml"}, false, kFragment},
      {"export-slash", exp, {"slash.xml"}, false, kFragment},
      {"export-tablature", exp, {"tablature.xml"}, false, kFragment},
      {"minuet", kExamples, {"minuet.xml"}},
      // Scores as other programs write them, with what real files carry.
      {"sonatina", real, {"sonatina.xml"}},
      {"evening_song", real, {"evening_song.xml"}, false,
       {{"marks", "a lyric without a syllable (the stop of an extend line) has nothing the host can hold"}}},
      // A triplet inside a triplet comes back as tuplets one after another,
      // each note under its own ratio; the outer bracket then ends on its
      // first note.
      {"nocturne", real, {"nocturne.xml"}, false,
       {{"marks", "the host holds one tuplet at a time: the outer tuplet of a nested one ends where the inner "
                  "one starts"}}},
      {"md-continuo", md, {"continuo.md"}, true,
       {{"notes", "the part's durations are twice its note types at Q:2; the import keeps the types"}}},
      {"md-control_characters", md, {"control_characters.md"}, true},
      {"md-group", md, {"group1.md", "group2.md", "group3.md"}, true},
      {"md-marks", md, {"marks.md"}, true,
       {{"marks", "thumb-position is in neither the import's nor the export's vocabulary"}}},
      {"md-misplaced_suggestions", md, {"misplaced_suggestions.md"}, true},
      {"md-piano", md, {"piano.md"}, true,
       {{"notes", "a cue note without duration takes its type's time; the empty second staff gets a rest"},
        {"time", "that cue note and the invisible rest after it overfill measure 2"},
        {"md-notes", "that cue note goes out to MuseData as a cue note again, which takes no time there"}}},
      {"md-song", md, {"song.md"}, true,
       {{"notes", "a dotted half of duration 12 at Q:6; the import keeps the type"}}},
      {"md-song_marks", md, {"song_marks.md"}, true,
       {{"notes", "a dotted half of duration 12 at Q:6; the import keeps the type"}}},
      {"md-wedges_ties", md, {"wedges_ties.md"}, true},
      {"md-key_in_parentheses", md, {"key_in_parentheses.md"}, true},
      {"md-wedge_size_letter", md, {"wedge_size_letter.md"}, true},
      {"md-wedge_position_without_number", md, {"wedge_position_without_number.md"}, true},
      {"md-duet", kExamples + "/duet", {"violin.msd", "cello.msd"}, true},
      {"md-evening_voice", real, {"evening_voice.md"}, true},
  };
  return trips;
}

void PrintTo(const Trip& trip, std::ostream* out) { *out << trip.name; }

class RoundTrip : public test::ImportTest, public ::testing::WithParamInterface<Trip> {};

TEST_P(RoundTrip, KeepsTheScore) {
  const Trip& trip = GetParam();
  doc = host::newDocument();
  const std::string kept = scratch.file("source.xml");
  auto importer = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
  std::string source;
  if (trip.museData) {
    source = trip.folder;
    for (const std::string& f : trip.files) source += std::string(1, '\0') + f;
    importer->FileType(1);
    importer->XmlFileName(kept);
  } else {
    source = trip.folder + "/" + trip.files.front();
  }
  importer->FileName(source);
  importer->SystemIdentifier(testing_support::kDtdDir);

  std::map<std::string, std::string> found;  // check -> complaint
  const Outcome imported = run(*importer);
  if (imported.error) found["import"] = imported.error->description();
  if (!imported.error && !imported.answer) found["import"] = "the import answered false";

  dom::Document written = dom::Document::create();
  if (!found.count("import")) {
    ToXml exporter;
    exporter.FileName(scratch.file("round.xml"));
    exporter.SystemIdentifier(testing_support::kDtdDir);
    try {
      exporter.Invoke(0, 0);
    } catch (const rt::Error& e) {
      found["export"] = e.description();
    }
    if (!found.count("export") && !written.load(scratch.file("round.xml")))
      found["export"] = "not loaded: " + written.parseError().reason;
  }
  if (found.empty()) {
    found["valid"] = testing_support::importLoadError(written);
    found["full"] = testing_support::fullCheckError(written);
    found["time"] = testing_support::timeStreamError(written);
    found["beams"] = testing_support::beamsBalancedError(written);
    found["lyrics"] = testing_support::syllabicError(written);
    found["spanners"] = testing_support::spannerPairsError(written);
    dom::Document expected = dom::Document::create();
    expected.validateOnParse = false;
    const std::string expectedPath = trip.museData ? kept : trip.compareWith.empty() ? source : trip.compareWith;
    if (!expected.load(expectedPath)) {
      found["notes"] = "source not loaded: " + expected.parseError().reason;
    } else {
      const dom::Node from = expected.documentElement();
      found["notes"] = testing_support::CompareNotes(from, written.documentElement(), 20);
      if (found["notes"].empty())
        found["marks"] = testing_support::CompareNotes(from, written.documentElement(), 20, true);
    }
  }
  // The first part as one MuseData part, read back: its notes are those of
  // the first part of the score written above.
  if (found.count("notes")) {
    ToXml museData;
    museData.FileName(scratch.file("round.md"));
    museData.FileType(mftMuseData);
    museData.SystemIdentifier(testing_support::kDtdDir);
    try {
      museData.Invoke(0, 0);
    } catch (const rt::Error& e) {
      found["md-export"] = e.description();
    }
    if (!found.count("md-export")) {
      doc = host::newDocument();
      auto again = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
      again->FileName(scratch.path().string() + std::string(1, '\0') + "round.md");
      again->FileType(1);
      again->XmlFileName(scratch.file("round-md.xml"));
      again->SystemIdentifier(testing_support::kDtdDir);
      const Outcome back = run(*again);
      if (back.error) found["md-import"] = back.error->description();
      dom::Document read = dom::Document::create();
      read.validateOnParse = false;
      if (!back.error && read.load(scratch.file("round-md.xml"))) {
        dom::Document first = dom::Document::create();
        first.validateOnParse = false;
        ASSERT_TRUE(first.load(scratch.file("round.xml")));
        for (const dom::Node& part : first.documentElement().selectNodes("part[position() > 1]"))
          part.parentNode().removeChild(part);
        found["md-notes"] = testing_support::CompareNotes(first.documentElement(), read.documentElement(), 20);
      }
    }
  }
  for (const auto& [check, complaint] : found) {
    const auto known = trip.known.find(check);
    if (known == trip.known.end())
      EXPECT_TRUE(complaint.empty()) << trip.name << ": " << check << ":\n" << complaint;
    else
      EXPECT_FALSE(complaint.empty()) << trip.name << ": " << check << " now passes; known difference ("
                                      << known->second << ") is stale";
  }
}

// Measure numbers come back as the score gave them: the pickup as an
// implicit 0, the counted measures from 1, an implicit measure inside the
// score as an implicit number of the export's own ("8a" is a text the host
// does not keep) and the count going on after it.
class MeasureNumbers : public test::ImportTest {};

TEST_F(MeasureNumbers, APickupAndAnImplicitMeasureKeepTheNumbering) {
  doc = host::newDocument();
  auto importer = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), test::FixedToday);
  importer->FileName(kData + "/import/realistic/sonatina.xml");
  importer->SystemIdentifier(testing_support::kDtdDir);
  const Outcome imported = run(*importer);
  ASSERT_FALSE(imported.error) << imported.error->description();
  const std::optional<dom::Document> written = exportAgain();
  ASSERT_TRUE(written);
  std::string numbers;
  for (const dom::Node& measure : written->documentElement().selectNodes("part/measure"))
    numbers += measure.getAttribute("number").value_or("?") +
               (measure.getAttribute("implicit") == std::optional<std::string>("yes") ? "* " : " ");
  EXPECT_EQ(numbers, "0* 1 2 3 4 5 6 7 8 X1* 9 ");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, ::testing::ValuesIn(Trips()),
                         [](const ::testing::TestParamInfo<Trip>& row) {
                           std::string name;
                           for (char c : row.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace trelmont
