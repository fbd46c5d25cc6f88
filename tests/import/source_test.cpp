// Reading and validating the source: the messages about the user's file,
// definitions read only from the definitions folder, the timewise road and
// the MuseData road.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "import_fixture.hpp"

namespace trelmont::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::int32_t kParseFailed = Code(0x800402C9);
const std::int32_t kStylesheetFailed = Code(0x8004045E);
const std::int32_t kNotPartwise = Code(0x80040460);
const std::int32_t kMuseDataFailed = Code(0x80040660);

const std::string kPublicDocType =
    "<!DOCTYPE score-partwise PUBLIC \"-//Velorin//DTD Quavrel 1.0 Partwise//EN\" "
    "\"http://www.velorin.example/dtds/partwise.dtd\"";

std::string Body(const std::string& title = "Song") {
  return "<score-partwise version=\"1.0\"><movement-title>" + title + "</movement-title>" + "<part-list>" +
         ScorePart("P1") + "</part-list>" + PartOf("P1") + "</score-partwise>\n";
}

// A missing source is shown in a plain box; the run answers False and the
// document is as it was (the edit block ended).
TEST_F(ImportTest, AMissingSourceIsShownAndEndsQuietly) {
  struct Case {
    std::string name;
    std::int32_t type;
    std::string fileName;
    std::string shown;
  };
  const std::string folder = scratch.path().string();
  const std::vector<Case> cases = {
      {"score file", 0, folder + "/absent.xml", "Quavrel file " + folder + "/absent.xml not found"},
      {"one MuseData file", 1, folder + "/absent.md", "MuseData file " + folder + "/absent.md not found"},
      {"MuseData list", 1, kMuseData + std::string(1, '\0') + "group1.md" + std::string(1, '\0') + "absent.md",
       "MuseData file " + kMuseData + "/absent.md not found"},
  };
  const std::string before = documentFile();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    boxes->clear();
    module.resetCounts();
    auto c = converter(k.fileName, k.type);
    const Outcome o = run(*c);
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_FALSE(o.answer);
    ASSERT_EQ(boxes->calls().size(), 1u);
    EXPECT_EQ(boxes->calls()[0].text, k.shown);
    EXPECT_EQ(boxes->calls()[0].buttons, rt::mb::OKOnly);
    EXPECT_EQ(count("FxEndFinaleEdit"), 1);
    EXPECT_EQ(documentFile(), before);
  }
}

// Every other message about the file reaches the caller as raised, with the
// document untouched.
TEST_F(ImportTest, FileMessages) {
  // Definitions without the stylesheet.
  const std::filesystem::path noSheet = scratch.path() / "nosheet";
  std::filesystem::create_directories(noSheet);
  for (const char* f : {"partwise.dtd", "timewise.dtd", "score.mod"})
    std::filesystem::copy_file(testing_support::kDtdDir + "/" + f, noSheet / f);
  // Definitions whose stylesheet makes no document.
  const std::filesystem::path textSheet = scratch.path() / "textsheet";
  std::filesystem::create_directories(textSheet);
  for (const char* f : {"partwise.dtd", "timewise.dtd", "score.mod"})
    std::filesystem::copy_file(testing_support::kDtdDir + "/" + f, textSheet / f);
  std::ofstream(textSheet / "timepart.xsl")
      << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
         "<xsl:output method=\"text\"/><xsl:template match=\"/\">plain</xsl:template></xsl:stylesheet>";
  const std::string localSystem =
      "<!DOCTYPE score-partwise SYSTEM \"" + testing_support::kDtdDir + "/partwise.dtd\">\n";
  struct Case {
    std::string name;
    std::string text;
    std::int32_t number;
    std::vector<std::string> parts;  // the description holds each, the first at its start
    std::string folder = testing_support::kDtdDir;
  };
  const std::vector<Case> cases = {
      {"not well formed",
       "<score-partwise><part-list>\n",
       kParseFailed,
       {"Error in XML file: ", "\r\nLine 2, position"}},
      // The rewritten DOCTYPE finds the fault; the second reading fails only
      // for want of the file's own definitions, so the first message stands.
      // Its line is the file's own, which has no XML declaration.
      {"invalid, first message",
       kPublicDocType + ">\n<score-partwise version=\"1.0\">\n<part id=\"P1\"><measure number=\"1\"/></part>\n"
                        "</score-partwise>\n",
       kParseFailed,
       {"Error in XML file: ", "score.xml\r\nLine 2, position 1: <score-partwise"}},
      // A prolog of several lines (a comment, a DOCTYPE broken over lines,
      // blank lines) is read as the user wrote it: the line is the file's.
      {"invalid after a prolog of several lines",
       "<?xml version=\"1.0\"?>\n<!-- a comment\n  over two lines -->\n\n" + kPublicDocType +
           "\n  >\n\n<score-partwise version=\"1.0\">\n<part id=\"P1\"><measure number=\"1\"/></part>\n"
           "</score-partwise>\n",
       kParseFailed,
       {"Error in XML file: ", "score.xml\r\nLine 8, position 1: <score-partwise"}},
      // Lines that end in CR alone are lines too, as they are to an XML
      // reader: the message names the file's line and quotes it.
      {"invalid, lines ending in CR",
       "<?xml version=\"1.0\"?>\r<!-- a comment\r  over two lines -->\r\r" + kPublicDocType +
           "\r  >\r\r<score-partwise version=\"1.0\">\r<part id=\"P1\"><measure number=\"1\"/></part>\r"
           "</score-partwise>\r",
       kParseFailed,
       {"Error in XML file: ", "score.xml\r\nLine 8, position 1: <score-partwise version=\"1.0\">"}},
      {"not well formed, lines ending in CR",
       "<score-partwise>\r<part-list>\r<score-part id=\"P1\"></score-parts>\r",
       kParseFailed,
       {"Error in XML file: ", "\r\nLine 3, position 35: <score-part id=\"P1\"></score-parts>"}},
      // Definitions named directly: one reading, its own message and file.
      {"invalid, last message",
       localSystem + "<score-partwise version=\"1.0\">\n<part id=\"P1\"><measure number=\"1\"/></part>\n"
                     "</score-partwise>\n",
       kParseFailed,
       {"Error in XML file: ", "score.xml\r\nLine 2, position 1: <score-partwise"}},
      // White space alone in a print is no content; a fault after it is the
      // one the message names.
      {"invalid after a print written on two lines",
       kPublicDocType + ">\n<score-partwise version=\"4.0\">" + "<part-list>" + ScorePart("P1") +
           "</part-list>\n<part id=\"P1\"><measure number=\"1\"><print>\n</print>\n"
           "<note><pitch><step>C</step></pitch><duration>1</duration></note></measure></part>\n</score-partwise>\n",
       kParseFailed,
       {"Error in XML file: ", "score.xml\r\nLine 6, position 7: <note><pitch>"}},
      {"not a score",
       "<opus><title>x</title></opus>\n",
       kNotPartwise,
       {"File is not Quavrel format - document type opus"}},
      {"timewise without its stylesheet",
       fileText(kImportData + "/trio-timewise.xml"),
       kStylesheetFailed,
       {"Problem using XSL stylesheet:\r\n"},
       noSheet.string()},
      {"timewise with a stylesheet that makes no document",
       fileText(kImportData + "/trio-timewise.xml"),
       Code(0x8004045F),
       {"Error in transformed XML document:\r\n"},
       textSheet.string()},
      {"no definitions folder",
       kPublicDocType + ">\n" + Body(),
       kParseFailed,
       {"Error in XML file: ", "partwise.dtd", "no DTD folder is set"},
       ""},
  };
  const std::string before = documentFile();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Outcome o = importText(k.text, [&](FromXml& c) { c.SystemIdentifier(k.folder); });
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->number(), k.number);
    EXPECT_EQ(o.error->source(), "RarureRodoDi");
    EXPECT_THAT(o.error->description(), StartsWith(k.parts[0]));
    for (const std::string& part : k.parts) EXPECT_THAT(o.error->description(), HasSubstr(part));
    EXPECT_TRUE(boxes->calls().empty());
    EXPECT_EQ(documentFile(), before);
  }
}

// A DOCTYPE or entity that points anywhere but the definitions folder is
// never read, and the score is not imported. (A score's own definitions
// named elsewhere give way to ours, which do not declare what they would.)
TEST_F(ImportTest, HostileDocTypesReadNothing) {
  const std::string secret = write("secret.ent", "Leaked");
  const std::string outsideDtd = write("outside.dtd", "<!ELEMENT score-partwise ANY><!ENTITY secret \"Leaked\">");
  const std::string outsideEntities = write("entities.dtd", "<!ENTITY secret \"Leaked\">");
  struct Case {
    std::string name;
    std::string docType;
    std::string reason = "only files in the DTD folder are read";
  };
  const std::string undefined = "Entity 'secret' not defined";
  const std::vector<Case> cases = {
      {"local file outside the folder", "<!DOCTYPE score-partwise SYSTEM \"" + outsideDtd + "\">", undefined},
      {"escape by ..",
       "<!DOCTYPE score-partwise SYSTEM \"" + testing_support::kDtdDir + "/../../" +
           std::filesystem::relative(outsideDtd, "/").string() + "\">",
       undefined},
      {"web address", "<!DOCTYPE score-partwise SYSTEM \"http://127.0.0.1:9/partwise.dtd\">", undefined},
      {"not a score, outside the folder", "<!DOCTYPE opus SYSTEM \"" + outsideDtd + "\">"},
      {"external entity", kPublicDocType + " [<!ENTITY secret SYSTEM \"" + secret + "\">]>"},
      {"external parameter entity",
       kPublicDocType + " [<!ENTITY % outside SYSTEM \"" + outsideEntities + "\"> %outside;]>",
       "Entity 'secret' not defined"},
  };
  const std::string before = documentFile();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Outcome o = importText("<?xml version=\"1.0\"?>\n" + k.docType + "\n" + Body("&secret;"));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->number(), kParseFailed);
    EXPECT_THAT(o.error->description(), HasSubstr(k.reason));
    EXPECT_THAT(o.error->description(), ::testing::Not(HasSubstr("Leaked")));
    EXPECT_EQ(documentFile(), before);
  }
}

// Sources far beyond real files end with the file's message and leave the
// document as it was: nesting deeper than the reader takes, and entities
// that would expand to gigabytes (in the text and in an attribute). Nesting
// that the reader takes, in an element the import does not know, imports.
TEST_F(ImportTest, ExtremeSourcesEndWithTheFilesMessage) {
  const auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<extra>";
      close += "</extra>";
    }
    return open + "x" + close;
  };
  std::string bomb = " [<!ENTITY e0 \"lol\">";
  for (int i = 1; i <= 10; ++i) {
    bomb += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&e" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb += "]>\n";
  const std::string measure = "<measure number=\"1\">";
  const auto withInMeasure = [&](const std::string& inside) {
    std::string body = Body();
    body.insert(body.find(measure) + measure.size(), inside);
    return body;
  };
  struct Case {
    std::string name;
    std::string text;
    std::string reason;  // empty: the score imports
  };
  const std::vector<Case> cases = {
      {"10,000 nested elements", kPublicDocType + ">\n" + withInMeasure(nested(10000)), "Error in XML file: "},
      {"entity bomb in the text", kPublicDocType + bomb + Body("&e10;"), "Error in XML file: "},
      {"entity bomb in an attribute",
       kPublicDocType + bomb + withInMeasure("<direction><direction-type><words font-family=\"&e10;\">w</words>"
                                             "</direction-type></direction>"),
       "Error in XML file: "},
      {"200 nested unknown elements", kPublicDocType + ">\n" + withInMeasure(nested(200)), ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    const std::string before = documentFile();
    const Outcome o = load("<?xml version=\"1.0\"?>\n" + k.text);
    if (k.reason.empty()) {
      ASSERT_FALSE(o.error) << o.error->description();
      EXPECT_TRUE(o.answer);
      EXPECT_THAT(documentFile(), HasSubstr("Title=\"Song\""));
      continue;
    }
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->number(), kParseFailed);
    EXPECT_THAT(o.error->description(), StartsWith(k.reason));
    EXPECT_EQ(documentFile(), before);
  }
}

// A MuseData part whose title and lyric lines are a megabyte each goes
// through the converter and every step: the title is kept whole, the lyric
// is cut to what the host's block holds (one log line), and the run ends
// with a result.
TEST_F(ImportTest, MuseDataLinesOfAMegabyteImport) {
  const std::string mega(1 << 20, 'x');
  std::string text;
  for (const std::string& line :
       {std::string("Rights"), std::string(), std::string(), std::string("03/15/96 X"), std::string("WK#:1 MV#:1"),
        std::string("Source"), std::string("Work"), mega, std::string("Violin"), std::string(),
        std::string("Group memberships: score"), std::string("score: part 1 of 1"),
        std::string("$  K:0 Q:4 T:4/4 C:4"), "C4     4        q     u" + std::string(20, ' ') + mega,
        std::string("/END")})
    text += line + "\r\n";
  doc.setVersion(2004);
  auto c = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), FixedToday);
  c->FileName(write("mega.md", text));
  c->FileType(1);
  c->SystemIdentifier(testing_support::kDtdDir);
  const Outcome o = run(*c);
  ASSERT_FALSE(o.error) << o.error->description().substr(0, 300);
  EXPECT_TRUE(o.answer);
  EXPECT_EQ(c->LastRun()->Parts, 1);
  EXPECT_THAT(documentFile(), HasSubstr(std::string(1000, 'x')));
  // The document's header holds none of the work's title and numbers; the
  // log quotes the title's start only.
  EXPECT_THAT(log, ::testing::ElementsAre(
                       HasSubstr("The work title \"Work\" is not held: the title is the movement title \"" +
                                 std::string(80, 'x') + "...\""),
                       HasSubstr("The work number \"1\""), HasSubstr("The movement number \"1\""),
                       HasSubstr("longer than 32000 characters and is cut")));
}

TEST_F(ImportTest, AMissingXmlComponentIsTheUsersMessage) {
  dom::setCreationFailure(429);
  const Outcome o = importText(Body());
  dom::setCreationFailure(0);
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->number(), Code(0x800407CE));
  EXPECT_EQ(o.error->description(), "Quavrel requires MSXML 3 to be installed");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("Error 429 starting MSXML: "));
}

// A score whose DOCTYPE names its definitions by another identifier, a
// web address or a file beside it is validated against our own definitions
// for its root, offline, and the log says so; what our definitions refuse
// is reported with the file and the line.
TEST_F(ImportTest, ForeignDocTypesAreValidatedAgainstOurDefinitions) {
  write("partwise.dtd", "<!ELEMENT score-partwise ANY>");  // beside the score, never read
  struct Case {
    std::string name;
    std::string docType;
  };
  const std::vector<Case> cases = {
      {"another public identifier",
       "<!DOCTYPE score-partwise PUBLIC \"-//Someone Else//DTD Score 3.1 Partwise//EN\" "
       "\"http://127.0.0.1:9/dtds/partwise.dtd\">"},
      {"a web address", "<!DOCTYPE score-partwise SYSTEM 'http://127.0.0.1:9/score/partwise'>"},
      {"a file beside the score", "<!DOCTYPE score-partwise SYSTEM \"partwise.dtd\">"},
      {"an internal subset kept", "<!DOCTYPE score-partwise SYSTEM \"partwise.dtd\" [<!ENTITY t \"Subset\">]>"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    log.clear();
    const std::string title = k.name.find("subset") != std::string::npos ? "&t;" : "Song";
    const Outcome o = importText("<?xml version=\"1.0\"?>\n" + k.docType + "\n" + Body(title));
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_TRUE(o.answer);
    EXPECT_THAT(documentFile(), HasSubstr(title == "Song" ? "Title=\"Song\"" : "Title=\"Subset\""));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("score.xml: its DOCTYPE names definitions that are never read here"));
    EXPECT_THAT(log[0], HasSubstr(testing_support::kDtdDir + "/partwise.dtd instead"));
  }
  // Invalid by our definitions: that message, with the file and the line.
  const Outcome o = importText("<?xml version=\"1.0\"?>\n" + cases[0].docType +
                               "\n<score-partwise version=\"1.0\">\n<part id=\"P1\"/>\n</score-partwise>\n");
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->number(), kParseFailed);
  EXPECT_THAT(o.error->description(), StartsWith("Error in XML file: "));
  EXPECT_THAT(o.error->description(), HasSubstr("score.xml\r\nLine 3, position 1: <score-partwise"));
  // A root that is no score keeps its DOCTYPE, whose definitions are not
  // read; the message says which, and names no line where there is none.
  log.clear();
  const Outcome opus = importText("<!DOCTYPE opus SYSTEM \"partwise.dtd\">\n<opus/>\n");
  ASSERT_TRUE(opus.error);
  EXPECT_THAT(opus.error->description(), HasSubstr("partwise.dtd"));
  EXPECT_THAT(opus.error->description(), ::testing::Not(HasSubstr("Line 0")));
  EXPECT_TRUE(log.empty());
}

TEST_F(ImportTest, AFileWithoutDocTypeIsReadWhenWellFormed) {
  const Outcome o = importText(Body("Plain"));
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(o.answer);
  EXPECT_THAT(documentFile(), HasSubstr("Title=\"Plain\""));
}

// Two part files of one group, read from a folder and two names, and the
// converted score kept with the format's public DOCTYPE, one tag a line.
TEST_F(ImportTest, MuseDataPartsOfOneGroupImportAndTheScoreIsKept) {
  const std::string kept = scratch.file("kept.xml");
  auto c = converter(kMuseData + std::string(1, '\0') + "group1.md" + std::string(1, '\0') + "group2.md", 1);
  c->MuseDataType("score");
  c->XmlFileName(kept);
  const Outcome o = run(*c);
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(o.answer);
  EXPECT_EQ(c->LastRun()->Parts, 2);
  EXPECT_THAT(steps->loadedParts, ::testing::ElementsAre(1, 2));
  const std::string text = fileText(kept);
  EXPECT_THAT(text, HasSubstr("\"http://www.velorin.example/dtds/partwise.dtd\""));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("><")));
  // What was validated names the local definitions.
  EXPECT_THAT(c->LastRun()->Document->doctype().xml(), HasSubstr(testing_support::kDtdDir + "/partwise.dtd"));
}

// Whatever the MuseData converter makes of our fixtures passes our own
// validation on the import road.
TEST_F(ImportTest, EveryMuseDataFixtureImports) {
  for (const char* name : {"group1.md", "piano.md", "song.md", "marks.md", "song_marks.md"}) {
    SCOPED_TRACE(name);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    auto c = converter(kMuseData + "/" + name, 1);
    const Outcome o = run(*c);
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_TRUE(o.answer);
    EXPECT_GE(c->LastRun()->Parts, 1);
  }
}

TEST_F(ImportTest, MuseDataMessages) {
  const std::string broken = write("broken.md", [] {
    std::string t = fileText(kMuseData + "/group1.md");
    const std::size_t at = t.find("score: part 1 of 3");
    t.replace(at, 18, "score: part x of 3");
    return t;
  }());
  const std::string nul(1, '\0');
  struct Case {
    std::string name;
    std::string fileName;
    std::string group;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"a score file chosen as MuseData", kImportData + "/trio.xml", "",
       "Error reading from MuseData. Please make sure you are\r\nreading a MuseData file and not a Quavrel file."
       "\r\nMuseData file trio.xml, line 5 not understood; file may be in XML format"},
      {"a broken MuseData file", broken, "",
       "Error reading from MuseData. Please make sure you are\r\nreading from valid MuseData files as documented "
       "in\r\nBeyond MIDI (MIT Press, 1997).\r\nMuseData file broken.md, line 13: MuseData ParseInitialLine error "
       "13: Type mismatch"},
      // Where the rest of a file cannot be read: the file and the line.
      {"a comment block never closed", kMuseData + "/refused/comment_block_open.md", "",
       "Error reading from MuseData. Please make sure you are\r\nreading from valid MuseData files as documented "
       "in\r\nBeyond MIDI (MIT Press, 1997).\r\nMuseData file comment_block_open.md: the comment block that line 15 "
       "opens is never closed"},
      // Where the time of what follows a record cannot be known.
      {"a backspace without its duration", kMuseData + "/refused/back_without_duration.md", "",
       "Error reading from MuseData. Please make sure you are\r\nreading from valid MuseData files as documented "
       "in\r\nBeyond MIDI (MIT Press, 1997).\r\nMuseData file back_without_duration.md, line 16: the backspace's "
       "duration columns (6 to 8) hold no number: the time of what follows cannot be known"},
      // The line counts the comment lines above the header.
      {"a group line after a comment block", kMuseData + "/refused/group_number_after_comment.md", "",
       "Error reading from MuseData. Please make sure you are\r\nreading from valid MuseData files as documented "
       "in\r\nBeyond MIDI (MIT Press, 1997).\r\nMuseData file group_number_after_comment.md, line 15: MuseData "
       "ParseInitialLine error 13: Type mismatch"},
      {"no file of the group", kMuseData + nul + "group1.md" + nul + "group2.md" + nul + "group3.md", "parts",
       "No MuseData files of type parts found."},
      {"no file at all", kMuseData + nul, "", "No MuseData files selected."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    log.clear();
    auto c = converter(k.fileName, 1);
    c->MuseDataType(k.group);
    const Outcome o = run(*c);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->number(), kMuseDataFailed);
    EXPECT_EQ(o.error->description(), k.description);
  }
}

TEST_F(ImportTest, MuseDataFailuresAreLoggedWithTheConvertersNumber) {
  auto c = converter(kImportData + "/trio.xml", 1);
  ASSERT_TRUE(run(*c).error);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("Error 6082 reading from MuseData: MuseData file trio.xml, line 5 not understood"));
}

// A whole import of MuseData part files with the real steps.
class MuseDataImport : public ImportTest {
 protected:
  Outcome import(const std::vector<std::string>& files, const std::string& group = "") {
    std::string source = kMuseData;
    for (const std::string& f : files) source += std::string(1, '\0') + f;
    auto c = std::make_unique<FromXml>(std::make_unique<importing::Steps>(), FixedToday);
    c->FileName(source);
    c->FileType(1);
    c->MuseDataType(group);
    c->SystemIdentifier(testing_support::kDtdDir);
    return run(*c);
  }
  // Imports one file into a new document (2004, four staves, six measures):
  // it imports, its notes export again with these pitches, and the log holds
  // these lines.
  void expectImported(const std::string& file, const std::string& expectedPitches,
                      const std::vector<std::string>& lines) {
    SCOPED_TRACE(file);
    doc = host::newDocument({4, 6});
    doc.setVersion(2004);
    log.clear();
    const Outcome o = import({file});
    ASSERT_FALSE(o.error) << o.error->description();
    EXPECT_TRUE(o.answer);
    EXPECT_EQ(pitches(), expectedPitches);
    EXPECT_EQ(readerLog(), lines);
  }
  // The log without the header's notices: a MuseData part's work title and
  // numbers, which no document holds, are the header tests' concern.
  std::vector<std::string> readerLog() const {
    std::vector<std::string> lines;
    for (const std::string& line : log)
      if (line.rfind("The work ", 0) != 0 && line.rfind("The movement number ", 0) != 0) lines.push_back(line);
    return lines;
  }
  // The pitches of the document's notes, exported again ("C4 D4").
  std::string pitches() {
    const std::optional<dom::Document> written = exportAgain();
    if (!written) return {};
    std::string out;
    for (const dom::Node& p : written->documentElement().selectNodes("//note/pitch"))
      out += (out.empty() ? "" : " ") + p.selectSingleNode("step").text() + p.selectSingleNode("octave").text();
    return out;
  }
};

// A record the reader cannot use costs that record: the import goes on and
// the log names the file and the line of each.
TEST_F(MuseDataImport, RecordsThatCannotBeUsedAreSkippedWithTheirLines) {
  const Outcome o = import({"unusable_records.md"});
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(o.answer);
  EXPECT_EQ(pitches(), "C4 D4 E4 F4 G4 A4");
  const std::string file = " of MuseData file unusable_records.md: ";
  EXPECT_EQ(readerLog(), (std::vector<std::string>{
                     "Skipped line 15" + file + "its type columns (17 and 18) name no direction",
                     "Skipped line 18" + file + "the line is empty",
                     "Skipped line 21" + file + "no record begins with its first character",
                 }));
}

// A code of an attribute record that the reader cannot take costs that code
// (a clef that is no number, a time without its slash: the measures keep
// their notes' time), and a value it takes from the note's written value
// keeps the time of what follows; the log names the file and the line of
// each.
TEST_F(MuseDataImport, CodesAndDurationsTheReaderCannotTakeAreLogged) {
  struct Case {
    const char* file;
    std::string pitches;
    std::vector<std::string> lines;
  };
  const std::string codes = " on line 19 of MuseData file attribute_codes_without_numbers.md: ";
  const std::string kept = "; it is kept as a comment";
  const std::string durations = " of MuseData file durations_from_written_values.md: ";
  const Case cases[] = {
      {"attribute_codes_without_numbers.md", "C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5 G5 A5",
       {"Skipped clef \"C:x\"" + codes + "its clef digits are no number" + kept,
        "Skipped key \"K:x\"" + codes + "its value is no number" + kept,
        "Skipped staves \"S:y\"" + codes + "its value is no number" + kept,
        "Skipped instruments \"I:z\"" + codes + "its value is no number" + kept,
        "Skipped transpose \"X:2\"" + codes + "its value names no interval" + kept,
        "Skipped transpose \"X:abc\"" + codes + "its value is no number" + kept,
        "Skipped clef \"C0:22\"" + codes + "its clef number is no number from 1 up" + kept,
        "Skipped key \"K\"" + codes + "its value is no number" + kept,
        "Skipped time \"T:34\" on line 24 of MuseData file attribute_codes_without_numbers.md: its value is no "
        "number of beats over a beat type" + kept,
        "Skipped directive \"D0:Allegro  molto\" on line 24 of MuseData file attribute_codes_without_numbers.md: its "
        "number is no number from 1 up" + kept}},
      {"durations_from_written_values.md", "C4 D4 E4 F4 G4 A4 C5 B4",
       {"Line 14" + durations + "no note before it gave a duration; it takes the duration 6 that its written value "
                                "gives",
        "Line 15" + durations + "its duration columns (6 to 8) hold no number; it takes the duration 2 that its "
                                "written value gives",
        "Line 18" + durations + "its duration columns (6 to 8) hold no number; it takes the duration 6 that its "
                                "written value gives",
        "Line 21" + durations + "its duration columns (6 to 8) hold no number; the chord tone takes its chord's "
                                "duration 9"}},
  };
  for (const Case& c : cases) expectImported(c.file, c.pitches, c.lines);
}

// The group still selects its files; each file it leaves out is logged with
// the reason.
TEST_F(MuseDataImport, FilesTheGroupLeavesOutAreLogged) {
  const Outcome o = import({"group1.md", "group_misspelt.md", "group_blank.md", "group_unplaced.md"}, "Score");
  ASSERT_FALSE(o.error) << o.error->description();
  EXPECT_TRUE(o.answer);
  EXPECT_EQ(pitches(), "C4");
  EXPECT_EQ(readerLog(), (std::vector<std::string>{
                     "Skipped MuseData file group_misspelt.md: its group memberships (line 11) are \"scroe\", which "
                     "do not include \"score\"",
                     "Skipped MuseData file group_blank.md: its group memberships (line 11) name no group, so it is "
                     "not of the group \"score\"",
                     "Skipped MuseData file group_unplaced.md: its group memberships name \"score\", but none of its "
                     "group lines gives its part in that group",
                 }));
}

// Numbers past what the host holds cost their mark, not the part.
TEST_F(MuseDataImport, NumbersPastTheHostCostTheirMark) {
  struct Case {
    const char* file;
    std::string pitches;
    std::string line;
    LogKind kind;  // the staves are left out; the words are kept
  };
  const Case cases[] = {
      {"staves_past_the_host.md", "C5 D5 E5 F5",
       "Skipped staves in part 1, measure X1: staves \"4294967296\" is out of range", LogKind::Warning},
      {"direction_offset_past_the_host.md", "C5 D5 E5 F5",
       "Part 1, measure X1 (the host's 1): the vertical offset of the words is past what the host holds; it is "
       "placed at its default height",
       LogKind::Notice},
  };
  for (const Case& c : cases) {
    expectImported(c.file, c.pitches, {c.line});
    EXPECT_EQ(logKinds[c.line], c.kind) << c.file;
  }
}

}  // namespace
}  // namespace trelmont::test
