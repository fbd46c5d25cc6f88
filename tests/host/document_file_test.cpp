// Document files: round trips, the format as people read it, and bad files.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/document_file.hpp"
#include "host/new_document.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace host {
namespace {

const std::string kData = std::string(KESTRIN_TEST_DATA) + "/host/";

class DocumentFileTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("host_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

// A document with what is hard to write: every number width at its ends,
// texts with quotes, escapes and bytes without a character, arrays, lists,
// hidden fields and negative keys.
Document awkwardDocument() {
  Document doc = newDocument({3, 2});
  doc.setVersion(2004);
  auto put = [&](std::string_view kindName, Key key, auto&& fill) {
    const KindSpec& kind = *findKind(kindName);
    Record r = doc.blank(kind);
    fill(kind, r);
    doc.put(kind, key, std::move(r));
  };
  put("TextBlock", Key{{5, 0, 0}}, [](const KindSpec& k, Record& r) {
    r.texts[k.field("Text")->slot] = std::string("a\"b\\c\nd\re\tf\x81g\x00h\xDE\xAD\xA0\x80", 16);
    r.nums[k.field("TextID")->slot] = -32768;
    r.nums[k.field("TextTag")->slot] = 32767;
  });
  put("StaffSpec", Key{{-7, 0, 0}}, [](const KindSpec& k, Record& r) {
    r.nums[k.field("LineSpace")->slot] = -2147483647 - 1;
    r.nums[k.field("RangeEndEdu")->slot] = 0x7FFFFFFF;
  });
  put("SmartShapeEntMark", Key{{-2147483647 - 1, 3, 0}}, [](const KindSpec& k, Record& r) {
    r.nums[k.field("ShapeNum")->slot] = 1;
  });
  put("KeyMap", Key{{2, 0, 0}}, [](const KindSpec& k, Record& r) { r.nums[k.field("Steps")->slot + 11] = -1; });
  put("TextRepeatStyle", Key{{1, 0, 0}}, [](const KindSpec& k, Record& r) {
    r.nums[k.field("NumTotalPasses")->slot] = 3;
    r.lists[k.field("MultiTotalPasses")->slot] = {0, 2, 0};
  });
  put("Settings76", Key{{-2, 0, 0}}, [](const KindSpec& k, Record& r) { r.nums[k.field("K5")->slot] = 0x1234; });
  return doc;
}

TEST_F(DocumentFileTest, LoadSaveLoadGivesTheSameDocumentAndBytes) {
  for (const Document& original : {newDocument(), newDocument({1, 1}), awkwardDocument(), Document()}) {
    const std::string path = (dir / "score.txt").string();
    saveDocument(original, path);
    Document loaded;
    loadDocument(path, loaded);
    EXPECT_TRUE(loaded.sameContent(original));
    const std::string again = (dir / "again.txt").string();
    saveDocument(loaded, again);
    EXPECT_EQ(rt::fs::ReadAllBytes(again), rt::fs::ReadAllBytes(path));
  }
}

TEST_F(DocumentFileTest, AFileReadsAsPeopleWriteIt) {
  Document doc;
  loadDocument(kData + "small_document.txt", doc);
  EXPECT_EQ(doc.version(), 2003);
  EXPECT_EQ(doc.size(), 8u);
  const KindSpec& block = *findKind("TextBlock");
  EXPECT_EQ(doc.find(block, Key{{1, 0, 0}})->text(*block.field("Text")),
            "^font(Times New Roman)\xDE\xDE \"x\"\nsoft\xAD");
  const KindSpec& meas = *findKind("MeasureSpec");
  EXPECT_EQ(doc.find(meas, Key{{2, 0, 0}})->num(*meas.field("Meflag")), -32768);
  const KindSpec& map = *findKind("KeyMap");
  EXPECT_EQ(doc.find(map, Key{{1, 0, 0}})->num(*map.field("Steps"), 2), 4);
  EXPECT_EQ(doc.find(map, Key{{1, 0, 0}})->num(*map.field("Steps"), 3), 0);
  EXPECT_NE(doc.find(*findKind("Articulation"), Key{{70000, -1, 0}}), nullptr);
  // Written back: records in table and key order, comments gone, the text
  // shown as UTF-8 with its escapes.
  const std::string text = documentText(doc);
  EXPECT_NE(text.find("TextBlock 1 0 TextID=1 Text=\"^font(Times New Roman)\xC3\x9E\xC3\x9E \\\"x\\\"\\nsoft\xC2\xAD\"\n"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("MeasureSpec 1 0"), text.find("MeasureSpec 2 0"));
  EXPECT_EQ(text.find('#'), std::string::npos);
}

TEST_F(DocumentFileTest, BadFilesAreRefusedWithTheLineAndTheReason) {
  const std::string head = "KestrinHostDocument 1\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", "line 1: not a host document"},
      {"Kestrin 2\nMeasureSpec 1 0\n", "line 1: not a host document"},
      {head + "version 1999\n", "line 2: the version must be a year from 2000 to 2005"},
      {head + "version 2000\nversion 2001\n", "line 3: a second version line"},
      {head + "\nMeasureSpek 1 0\n", "line 3: unknown record kind \"MeasureSpek\""},
      {head + "MeasureSpec 1 0 Beat=4\n", "line 2: MeasureSpec has no field \"Beat\""},
      {head + "MeasureSpec 1 0 Beats=40000\n", "line 2: 40000 is out of the 16-bit range of Beats"},
      {head + "StaffSpec 1 0 LineSpace=2147483648\n", "line 2: 2147483648 is out of the 32-bit range of LineSpace"},
      {head + "MeasureSpec 70000 0\n", "line 2: 70000 is out of the 16-bit range of Cmper"},
      {head + "MeasureSpec 1\n", "line 2: MeasureSpec needs 2 keys"},
      {head + "MeasureSpec 1 0\nMeasureSpec 2 0\nMeasureSpec 1 0\n", "line 4: a second MeasureSpec record"},
      {head + "MeasureSpec 1 0 Beats=4 Beats=3\n", "line 2: field Beats given twice"},
      {head + "MeasureSpec 1 0 Beats=four\n", "line 2: expected a number for Beats"},
      {head + "MeasureSpec 1 0 Beats\n", "line 2: expected name=value"},
      {head + "FontInfo 1 0 Text=\"\xCE\xA9\"\n", "line 2: the text of Text does not decode to code page 1252"},
      {head + "FontInfo 1 0 Text=\"\xFF\xFE\"\n", "line 2: the text of Text does not decode"},
      {head + "FontInfo 1 0 Text=\"abc\n", "line 2: the text of Text has no closing quote"},
      {head + "FontInfo 1 0 Text=\"a\\q\"\n", "line 2: bad escape \\q"},
      {head + "FontInfo 1 0 Text=\"a\\x4\"\n", "line 2: bad \\x escape"},
      {head + "FontInfo 1 0 Text=\"a\"b\n", "line 2: unexpected text after Text"},
      {head + "KeyMap 1 0 Steps=[1,2,3,4,5,6,7,8,9,10,11,12,13]\n", "line 2: Steps has 12 elements, not 13"},
      {head + "KeyMap 1 0 Steps=[1,2\n", "line 2: expected , or ] in Steps"},
  };
  for (const auto& [text, message] : cases) {
    Document doc = newDocument({1, 1});
    const Document before = doc;
    try {
      readDocumentText(text, doc, "bad.txt");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), kBadDocumentFile);
      EXPECT_NE(e.description().find("bad.txt, " + message), std::string::npos)
          << e.description() << "\n  wanted: " << message;
    }
    EXPECT_TRUE(doc.sameContent(before)) << "half-loaded: " << text;
  }
}

TEST_F(DocumentFileTest, AMissingFileIsAFileError) {
  Document doc;
  try {
    loadDocument((dir / "none.txt").string(), doc);
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), rt::err::FileNotFound);
  }
}

TEST_F(DocumentFileTest, TheTemplateCountsAsEmptyAndHoldsWhatTheImportReads) {
  const Document doc = newDocument({20, 2});
  EXPECT_TRUE(doc.records(*findKind("Gfhold")).empty());
  EXPECT_TRUE(doc.records(*findKind("Header")).empty());  // never saved
  EXPECT_EQ(doc.records(*findKind("MeasureSpec")).size(), 20u);
  EXPECT_EQ(doc.records(*findKind("InstrumentUsed")).size(), 2u);
  for (int pref : {0, 8, 9, 10, 11, 19, 24, 27})
    EXPECT_NE(doc.find(*findKind("DefaultFontPrefs"), Key{{pref, 0, 0}}), nullptr) << pref;
  for (const char* opt : {"Settings09", "Settings12", "Settings13", "Settings25", "Settings56", "Settings92"})
    EXPECT_NE(doc.find(*findKind(opt), Key{{-2, 0, 0}}), nullptr) << opt;
  EXPECT_NE(doc.find(*findKind("MidiPatch"), Key{}), nullptr);
  EXPECT_NE(doc.find(*findKind("FontInfo"), Key{{1, 0, 0}}), nullptr);
}

}  // namespace
}  // namespace host
