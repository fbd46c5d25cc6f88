// The run of an export: what it writes at the head of the score, the edit
// block and the progress job on every way out, and how failures reach the
// user.
#include <gtest/gtest.h>

#include "export/procedures.hpp"
#include "export_fixture.hpp"
#include "support/spanner_pairs.hpp"
#include "support/time_stream.hpp"

namespace trelmont::test {
namespace {

using testing_support::fullCheckError;
using testing_support::importLoadError;

// The parse check is a non-fatal EXPECT, because a fatal gtest assertion cannot be used in a
// function that returns a value. After a failed load the caller still gets the document back, and
// its own checks then run on it.
dom::Document loaded(const std::string& path) {
  dom::Document d = dom::Document::create();
  EXPECT_TRUE(d.load(path)) << d.parseError().reason;
  return d;
}

// The flag picks the root element and its DTD: true gives partwise, false timewise. This starting
// text has CRLF line ends, a DOCTYPE spread over several lines and no encoding. The head of a
// written file differs in all three, so HeadAndIdentification keeps a text of its own.
TEST_F(ExportTest, InitialTextOfTheScoreDocument) {
  EXPECT_EQ(exporting::InitialScoreText(true),
            "<?xml version=\"1.0\" standalone=\"no\"?>\r\n"
            "<!DOCTYPE score-partwise PUBLIC \r\n"
            "\t\"-//Velorin//DTD Quavrel 1.0 Partwise//EN\"\r\n"
            "\t\"http://www.velorin.example/dtds/partwise.dtd\">\r\n"
            "<score-partwise>\r\n"
            "</score-partwise>\r\n");
  EXPECT_EQ(exporting::InitialScoreText(false),
            "<?xml version=\"1.0\" standalone=\"no\"?>\r\n"
            "<!DOCTYPE score-timewise PUBLIC \r\n"
            "\t\"-//Velorin//DTD Quavrel 1.0 Timewise//EN\"\r\n"
            "\t\"http://www.velorin.example/dtds/timewise.dtd\">\r\n"
            "<score-timewise>\r\n"
            "</score-timewise>\r\n");
}

// The head of the written file and the identification, host by host. The
// DOM keeps line ends as its parser normalises them, so the break between
// two tags is a line feed.
TEST_F(ExportTest, HeadAndIdentification) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Partwise//EN\" "
      "\"http://www.velorin.example/dtds/partwise.dtd\">\n"
      "<score-partwise>\n";
  const std::string software = "<software>Kestrin for Finale 1.5</software>\n";
  struct Case {
    int version;
    bool saved;
    std::string title, composer, rights;
    std::string expected;  // the file from the root's first child to part-list
  };
  // What is written depends on the version as well as on the saved header. The 2000 row saves a
  // title, composer and rights, yet expects none of them and no encoding date; the 2002 row
  // expects both its rights and a date. The ampersand in "Sonata & Fugue" checks that header text
  // is escaped on its way into the file.
  const Case cases[] = {
      {2000, true, "Sonata", "A. Composer", "(c) 2004",
       "<identification>\n<encoding>\n<software>Finale 2000 for Windows</software>\n" + software +
           "</encoding>\n</identification>\n"},
      {2004, true, "Sonata & Fugue", "A. Composer", "(c) 2004",
       "<movement-title>Sonata &amp; Fugue</movement-title>\n<identification>\n"
       "<creator type=\"composer\">A. Composer</creator>\n<rights>(c) 2004</rights>\n"
       "<encoding>\n<software>Finale 2004 for Windows</software>\n" +
           software + "<encoding-date>2004-03-07</encoding-date>\n</encoding>\n</identification>\n"},
      {2002, true, "", "", "All rights kept",
       "<identification>\n<rights>All rights kept</rights>\n<encoding>\n"
       "<software>Finale 2002 for Windows</software>\n" +
           software + "<encoding-date>2004-03-07</encoding-date>\n</encoding>\n</identification>\n"},
      // Never saved, and the user goes on: no title, a date of zeros.
      {2004, false, "", "", "",
       "<identification>\n<encoding>\n<software>Finale 2004 for Windows</software>\n" + software +
           "<encoding-date>0000-00-00</encoding-date>\n</encoding>\n</identification>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    doc = host::newDocument({3, 2});
    doc.setVersion(c.version);
    if (c.saved) saveHeader(c.title, c.composer, c.rights);
    // The answer is queued in every round, but only the unsaved document should ask for it. The
    // count of boxes further down proves this: none for a saved document, one for the other.
    boxes->queueAnswer(rt::mb::Yes);
    auto x = converter();
    ASSERT_FALSE(run(*x));
    const std::string text = fileText(out);
    // This has to be fatal: on a file shorter than the head, the later substr from head.size()
    // would throw out_of_range instead of reporting a mismatch.
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::size_t end = text.find("<part-list>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(head.size(), end - head.size()), c.expected);
    EXPECT_EQ(boxes->calls().size(), c.saved ? 0u : 1u);
    const dom::Document written = loaded(out);
    EXPECT_EQ(importLoadError(written), "");
    EXPECT_EQ(fullCheckError(written), "");
    EXPECT_EQ(testing_support::timeStreamError(written), "");
    EXPECT_EQ(testing_support::spannerPairsError(written), "");
    boxes->clear();
  }
}

TEST_F(ExportTest, LaterHostNamesNoYear) {
  // The version is replaced at the host function itself, so the exporter reads 2006 whatever the
  // document holds. The expected software line then drops the year that 2000, 2002 and 2004 get.
  module.define("FtxFinaleVersion", {}, [](std::span<host::Arg>) -> std::int32_t { return 2006; });
  saveHeader("", "", "");
  auto x = converter();
  ASSERT_FALSE(run(*x));
  EXPECT_NE(fileText(out).find("<software>Finale for Windows</software>"), std::string::npos);
}

// No two tags share a line: an element with one empty child takes three.
TEST_F(ExportTest, OneTagALine) {
  doc.setVersion(2000);
  auto x = converter();
  ASSERT_FALSE(run(*x));
  const std::string text = fileText(out);
  EXPECT_EQ(text.find("><"), std::string::npos);
  EXPECT_NE(text.find("<barline location=\"right\">\n<bar-style>light-heavy</bar-style>\n</barline>"), std::string::npos);
}

TEST_F(ExportTest, UnsavedDocumentDeclinedEndsQuietly) {
  doc.setVersion(2003);
  boxes->queueAnswer(rt::mb::No);
  auto x = converter();
  // Declining is not an error: run returns nothing, and the only traces are the box and a job
  // ended as cancelled, with no file and no log entry.
  EXPECT_FALSE(run(*x));
  ASSERT_EQ(boxes->calls().size(), 1u);
  const rt::MessageBoxCall& box = boxes->calls()[0];
  EXPECT_EQ(box.caption, "Finale File Not Yet Saved");
  EXPECT_EQ(box.buttons, rt::mb::YesNo | rt::mb::Question);
  EXPECT_EQ(box.text,
            "The title, composer, and copyright will not be exported\r\n"
            "to Quavrel unless you save the Finale file first.\r\n"
            "Do you wish to continue exporting to Quavrel?");
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(progress->ends, std::vector<bool>{true});
  EXPECT_FALSE(services.editOpen());
  EXPECT_TRUE(log.empty());
}

// The document is the same, byte for byte, after every way out; the edit
// block is opened once and cancelled, never ended.
TEST_F(ExportTest, DocumentUnchangedOnEveryWayOut) {
  // `fails` says whether run hands back an error. A cancel counts as not failing, even when a step
  // raises it as an exception.
  struct Case {
    const char* name;
    std::function<void(ExportTest&)> arrange;
    bool fails;
  };
  const Case cases[] = {
      {"written", [](ExportTest&) {}, false},
      {"cancelled at the slots",
       [](ExportTest& t) { t.services.setProgressListener(std::make_shared<host::ScriptedProgress>(1)); }, false},
      {"cancelled inside a part",
       [](ExportTest& t) {
         // A step cancels by throwing this number, which run swallows. The overflow thrown from
         // the same hook in the next case comes back as an error, so the hook alone does not
         // decide the outcome.
         t.steps->onPart = [](exporting::Run&, std::int16_t) {
           throw rt::Error(static_cast<std::int32_t>(0x80040343), "RarureRodoDi", "User cancelled");
         };
       },
       false},
      {"failed in a part",
       [](ExportTest& t) {
         t.steps->onPart = [](exporting::Run&, std::int16_t) { rt::raiseRuntime(rt::err::Overflow); };
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc = host::newDocument({3, 2});
    doc.setVersion(2004);
    saveHeader("Title", "", "");
    // A fresh listener replaces the stopping one an earlier case may have installed. It must be
    // set before `arrange`, which would otherwise lose its own listener to this one.
    services.setProgressListener(std::make_shared<host::ScriptedProgress>());
    const std::string before = scratch.file("before.doc"), after = scratch.file("after.doc");
    host::saveDocument(doc, before);
    auto x = converter();
    c.arrange(*this);
    // Recording starts after the setup and stops before the second save, so the counts below cover
    // the run alone.
    module.startRecording();
    const std::optional<rt::Error> e = run(*x);
    module.stopRecording();
    EXPECT_EQ(e.has_value(), c.fails);
    host::saveDocument(doc, after);
    EXPECT_EQ(fileText(after), fileText(before));
    int starts = 0, cancels = 0, ends = 0;
    for (const host::RecordedCall& call : module.calls()) {
      if (call.name == "FxStartFinaleEdit") {
        ++starts;
        EXPECT_EQ(call.in, std::vector<std::string>{"\"Update Layout\""});
      }
      // The comparison adds 1 or 0, so each counter ends as the number of calls with that name.
      cancels += call.name == "FxCancelFinaleEdit";
      ends += call.name == "FxEndFinaleEdit";
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(services.editOpen());
    module.clearCalls();
  }
}

TEST_F(ExportTest, HostsBefore2003OpenNoEditBlock) {
  for (int version : {2000, 2001, 2002}) {
    doc.setVersion(version);
    saveHeader("", "", "");
    // Counts are reset for each version after the header is saved, so calls made by the setup or
    // an earlier round cannot hide in the zeros expected below.
    module.resetCounts();
    auto x = converter();
    ASSERT_FALSE(run(*x));
    EXPECT_EQ(module.callCount("FxStartFinaleEdit"), 0);
    EXPECT_EQ(module.callCount("FxCancelFinaleEdit"), 0);
  }
}

// The job covers the skeleton, the parts and the one report after the part
// list; a stop there writes nothing and ends the job as cancelled.
TEST_F(ExportTest, CancelAtTheSlotCheckpoint) {
  doc = host::newDocument({5, 3});
  doc.setVersion(2004);
  saveHeader("", "", "");
  auto stop = std::make_shared<host::ScriptedProgress>(1);
  services.setProgressListener(stop);
  auto x = converter();
  EXPECT_FALSE(run(*x));
  // With 5 measures and 3 staves the job's length is 5 for the skeleton, 5 * 3 for the measures of
  // the parts and 3 for the staff slots, 23 in all. The first report comes once the 3 slots are
  // done, and the listener stops there.
  EXPECT_EQ(stop->starts, std::vector<std::int32_t>{5 + 5 * 3 + 3});
  ASSERT_EQ(stop->reports.size(), 1u);
  EXPECT_EQ(stop->reports[0].done, 3);
  EXPECT_EQ(stop->ends, std::vector<bool>{true});
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_TRUE(boxes->calls().empty());
}

TEST_F(ExportTest, WrittenRunEndsTheJobNormally) {
  doc.setVersion(2004);
  saveHeader("", "", "");
  auto x = converter();
  ASSERT_FALSE(run(*x));
  // The flag is true only for a cancel. A failed run also ends its job with false, as the failure
  // test below shows, so false alone does not mean that a file was written.
  EXPECT_EQ(progress->ends, std::vector<bool>{false});
}

// What reaches the user from a failing step.
TEST_F(ExportTest, FailuresReachTheUserAsTheirMessages) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::int32_t number;
    std::string description;
  };
  // Three ways an error is passed on: 0x80040777 keeps its number but has its text replaced by the
  // general message, 0x80040778 keeps both number and text, and a foreign error gets the number
  // 0x8004031B with the general message.
  const Case cases[] = {
      {"internal error of a procedure",
       [] { throw rt::Error(static_cast<std::int32_t>(0x80040777), "RarureRodoDi", "Quavrel internal error"); },
       static_cast<std::int32_t>(0x80040777), "Error while exporting Quavrel file"},
      {"message composed for the user",
       [] {
         throw rt::Error(static_cast<std::int32_t>(0x80040778), "RarureRodoDi",
                         "Error while exporting Quavrel file at part 1, measure 1");
       },
       static_cast<std::int32_t>(0x80040778), "Error while exporting Quavrel file at part 1, measure 1"},
      {"foreign error", [] { rt::raiseRuntime(rt::err::Overflow); }, static_cast<std::int32_t>(0x8004031B),
       "Error while exporting Quavrel file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.setVersion(2004);
    saveHeader("", "", "");
    auto x = converter();
    steps->onPart = [&](exporting::Run&, std::int16_t) { c.fault(); };
    const std::optional<rt::Error> e = run(*x);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), c.number);
    EXPECT_EQ(e->source(), "RarureRodoDi");
    EXPECT_EQ(e->description(), c.description);
    EXPECT_FALSE(std::filesystem::exists(out));
    // When the foreign error is renumbered, the original overflow code is still kept in ErrNumber;
    // for the other two cases it equals the number handed back.
    EXPECT_EQ(Errors().ErrNumber, c.number == static_cast<std::int32_t>(0x8004031B) ? rt::err::Overflow : c.number);
  }
  // One listener serves all three rounds, so it collects one end for each failure, none of them
  // marked as cancelled.
  EXPECT_EQ(progress->ends, (std::vector<bool>{false, false, false}));
}

// A document option record that is missing ends the export with its own
// code.
TEST_F(ExportTest, MissingOptionRecordEndsTheExport) {
  // The erase must succeed, or the run would be an ordinary export and say nothing about a missing
  // record.
  ASSERT_TRUE(doc.erase(*host::findKind("Settings12"), host::Key{{-2, 0, 0}}));
  auto x = converter();
  const std::optional<rt::Error> e = run(*x);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->source(), "RarureRodoDi");
  EXPECT_EQ(e->description(), "Error while exporting Quavrel file");
  EXPECT_FALSE(services.editOpen());
}

TEST_F(ExportTest, MissingDomServiceEndsBeforeAnything) {
  dom::setCreationFailure(rt::err::CannotCreateObject);
  doc.setVersion(2004);
  auto x = converter();
  module.startRecording();
  const std::optional<rt::Error> e = run(*x);
  // The failure setting outlives the run, so it is cleared before the first fatal assertion. An
  // early return at that point would otherwise leave document creation failing for later tests.
  dom::setCreationFailure(0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->number(), static_cast<std::int32_t>(0x800407CE));
  EXPECT_EQ(e->description(), "Quavrel requires MSXML 3 to be installed");
  EXPECT_TRUE(progress->starts.empty());
  EXPECT_EQ(module.callCount("FxStartFinaleEdit"), 0);
  ASSERT_EQ(log.size(), 1u);
  // The log keeps the cause, error 429, while the user gets a different number and a message
  // naming what to install.
  EXPECT_NE(log[0].find("Error 429 starting MSXML: "), std::string::npos);
}

}  // namespace
}  // namespace trelmont::test
