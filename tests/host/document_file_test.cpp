// Document files: round trips, the format as people read it, and bad files.
#include <gtest/gtest.h>

#include "support/scratch.hpp"

#include <filesystem>

#include "host/document_file.hpp"
#include "host/new_document.hpp"
#include "host/services.hpp"
#include "host_test_util.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace host {
namespace {

const std::string kData = std::string(KESTRIN_TEST_DATA) + "/host/";

class DocumentFileTest : public ::testing::Test {
 protected:
  testing_support::ScratchDir scratch{"host-file"};
  const std::filesystem::path& dir = scratch.path();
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

// A document with frames and texts made as the import makes them, through the
// module: a 12-note chord, a grace note, a triplet, a rest with negative
// values, an entry whose note count was lowered after its notes were set,
// raw texts with bytes that need escapes, and lyrics of each kind (one empty).
// Entry numbers were taken for a frame that was never saved, so the counter
// is ahead of the highest saved number.
Document wholeDocument() {
  using test::call;
  Document doc = newDocument({2, 1});
  doc.setVersion(2003);
  DocumentModule module(doc);
  Services services(module);
  auto append = [&](std::int32_t h, std::int16_t dura, std::int16_t orgposi, std::int32_t ef, std::int16_t xef,
                    const std::vector<NoteData>& notes) {
    FrameHeader hd;
    services.workspace().GetHeader(h, hd);
    EXPECT_EQ(call(module, "FxInsertExentry", {val32(h), val16(hd.NumEntries), val16(1)}), 1);
    std::int32_t ex = 0, entnum = 0;
    EntryData e;
    services.workspace().GetEntry(h, static_cast<std::int16_t>(hd.NumEntries + 1), ex, e);
    entnum = e.Entnum;
    const auto n = static_cast<std::int16_t>(notes.size());
    EXPECT_EQ(call(module, "SetEntry", {val32(ex), val16(dura), val16(orgposi), val32(ef), val16(xef), val16(n)}), 1);
    for (std::int16_t i = 1; i <= n; ++i) {
      const NoteData& d = notes[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(call(module, "SetNote", {val32(ex), val16(i), val16(d.Tcd), val16(d.Alteration), val16(d.NoteID), val32(d.Flag)}), 1);
    }
    return std::make_pair(ex, entnum);
  };
  auto load = [&](std::int16_t meas, std::int16_t layer) {
    return call(module, "FxLoadTgf", {val16(0), val16(1), val16(meas), val16(layer), val16(0)});
  };

  std::int32_t h = load(1, 0);
  std::vector<NoteData> chord;
  for (std::int16_t i = 0; i < kMaxNotes; ++i)
    chord.push_back(NoteData{static_cast<std::int16_t>(i - 5), static_cast<std::int16_t>(i % 3 - 1),
                             static_cast<std::int16_t>(i + 1), i == 11 ? -2147483647 - 1 : i * 0x1000});
  append(h, 1024, 0, kEfNote, 0, chord);
  append(h, 256, 0, kEfNote | kEfGrace, 0, {NoteData{3, 1, 1, 0}});
  const std::int32_t tupletStart = append(h, 512, 0, kEfNote | kEfTupletStart, 0, {NoteData{0, 0, 1, 0}}).second;
  append(h, 512, 0, kEfNote, 0, {NoteData{1, 0, 1, 0}});
  append(h, 512, 0, kEfNote, 0, {NoteData{2, 0, 1, 0}});
  append(h, 1024, -32768, 0, -1, {});
  const std::int32_t lowered = append(h, 1024, 0, kEfNote, 0, {NoteData{4, 0, 1, 0}, NoteData{6, 0, 2, 0}}).first;
  EXPECT_EQ(call(module, "SetEntry", {val32(lowered), val16(1024), val16(0), val32(kEfNote), val16(0), val16(1)}), 1);
  EXPECT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
  call(module, "FxFreeTgf", {val32(h)});
  const KindSpec& tuplet = *findKind("Tuplet");
  Record t = doc.blank(tuplet);
  t.nums[tuplet.field("Tupnum")->slot] = 3;
  t.nums[tuplet.field("Tupsymdur")->slot] = 512;
  t.nums[tuplet.field("Refnum")->slot] = 2;
  t.nums[tuplet.field("Refdur")->slot] = 512;
  doc.put(tuplet, Key{{tupletStart, 0, 0}}, t);

  h = load(2, 1);
  append(h, 4096, 0, 0, 0, {});
  EXPECT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
  call(module, "FxFreeTgf", {val32(h)});
  h = load(2, 2);
  append(h, 4096, 0, 0, 0, {});  // never saved: its entry number stays taken
  call(module, "FxFreeTgf", {val32(h)});

  std::string raw1("a\0b\"\n\xFF\x81\\", 7), raw2 = "Allegro", empty;
  std::int16_t n = -1;
  call(module, "SetRawText", {val16(0x7373), ref16(n), text(raw1)});
  n = -1;
  call(module, "SetRawText", {val16(0x7373), ref16(n), text(raw2)});
  n = 5;
  call(module, "SetRawText", {val16(-3), ref16(n), text(empty)});
  std::string verse = "Hal-le-lu-jah ", chorus = "^font(Times New Roman,8192)^size(12)Glo-ri-a\xA0x";
  n = -1;
  call(module, "CreateVerseLyricText", {ref16(n), text(verse)});
  n = -1;
  call(module, "CreateChorusLyricText", {ref16(n), text(chorus)});
  n = -1;
  call(module, "CreateSectionLyricText", {ref16(n), text(empty)});
  return doc;
}

TEST_F(DocumentFileTest, TheWholeDocumentSurvivesTheFileByteForByte) {
  const Document original = wholeDocument();
  ASSERT_EQ(original.frames().All().size(), 2u);
  const std::string path = (dir / "score.txt").string();
  saveDocument(original, path);
  Document loaded;
  loadDocument(path, loaded);
  EXPECT_TRUE(loaded.sameContent(original));
  EXPECT_EQ(loaded.frames().NextEntnum(), original.frames().NextEntnum());
  EXPECT_EQ(loaded.texts().Raw.at({0x7373, 1}), std::string("a\0b\"\n\xFF\x81\\", 7));
  const std::string again = (dir / "again.txt").string();
  saveDocument(loaded, again);
  EXPECT_EQ(rt::fs::ReadAllBytes(again), rt::fs::ReadAllBytes(path));

  // The loaded document works as the saved one did: the triplet shares its
  // time, the next entry gets a number never used, the lyrics split.
  DocumentModule module(loaded);
  Services services(module);
  const std::int32_t h = test::call(module, "FxLoadTgf", {val16(0), val16(1), val16(1), val16(0), val16(0)});
  std::int32_t ex, entnum, elldur, actdur, ef, flag32;
  std::int16_t dura, orgposi, xef, notes, clef;
  auto entry = [&](std::int16_t i) {
    return test::call(module, "GetEntry", {val32(h), val16(i), ref32(ex), ref32(entnum), ref16(dura), ref16(orgposi),
                                           ref32(ef), ref16(xef), ref16(notes), ref32(elldur), ref32(actdur), ref16(clef)});
  };
  ASSERT_EQ(entry(1), 1);
  EXPECT_EQ(notes, 12);
  std::int32_t exnote = 0;
  std::int16_t tcd, alter, id;
  ASSERT_EQ(test::call(module, "GetNote", {val32(ex), val16(12), ref32(exnote), ref16(tcd), ref16(alter), ref16(id), ref32(flag32)}), 1);
  EXPECT_EQ(flag32, -2147483647 - 1);
  ASSERT_EQ(entry(2), 1);
  EXPECT_EQ(actdur, 0);  // grace
  const std::int32_t triplet[] = {341, 341, 342};
  for (std::int16_t i = 3; i <= 5; ++i) {
    ASSERT_EQ(entry(i), 1);
    EXPECT_EQ(actdur, triplet[i - 3]) << i;
  }
  ASSERT_EQ(entry(7), 1);
  EXPECT_EQ(notes, 1);
  // Notes past an entry's count are not kept: raising the count shows none.
  ASSERT_EQ(test::call(module, "SetEntry", {val32(ex), val16(1024), val16(0), val32(kEfNote), val16(0), val16(2)}), 1);
  ASSERT_EQ(test::call(module, "GetNote", {val32(ex), val16(2), ref32(exnote), ref16(tcd), ref16(alter), ref16(id), ref32(flag32)}), 1);
  EXPECT_EQ(tcd, 0);
  EXPECT_EQ(id, 0);
  ASSERT_EQ(test::call(module, "FxInsertExentry", {val32(h), val16(0), val16(1)}), 1);
  ASSERT_EQ(entry(1), 1);
  EXPECT_EQ(entnum, original.frames().NextEntnum());
  std::string syllable;
  std::int16_t u1, font, size, efx, hyphen, u2;
  ASSERT_EQ(test::call(module, "ChorusLyricSyllableInfo", {val16(1), val16(2), textRef(syllable), ref16(u1), ref16(font),
                                                          ref16(size), ref16(efx), ref16(hyphen), ref16(u2)}),
            1);
  EXPECT_EQ(syllable, "ri");
  EXPECT_EQ(size, 12);
  EXPECT_EQ(test::call(module, "AnyVerseLyric", {}), 1);
  EXPECT_EQ(test::call(module, "AnySectionLyric", {}), 0);
}

TEST_F(DocumentFileTest, AWholeDocumentReadsAsPeopleWriteIt) {
  // The fixture is written as the writer writes, plus comments and blank
  // lines; reading it and writing it back gives it without them.
  const std::string fixture = rt::fs::ReadAllBytes(kData + "whole_document.txt");
  Document doc;
  readDocumentText(fixture, doc, "whole_document.txt");
  EXPECT_EQ(doc.frames().NextEntnum(), 9);
  const FrameData* frame = doc.frames().Find(1);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->Entries.size(), 3u);
  EXPECT_EQ(frame->Entries[0].NumNotes, 2);
  EXPECT_EQ(frame->Entries[0].Notes[1].Tcd, 2);
  EXPECT_EQ(frame->Entries[1].Ef, kEfNote | kEfGrace);
  EXPECT_EQ(frame->Entries[2].Orgposi, -12);
  EXPECT_EQ(doc.texts().Raw.at({29555, 1}), "Allegro \x93molto\x94");
  EXPECT_EQ(doc.texts().Lyrics[0].at(1), "Hal-le-lu-jah");
  EXPECT_EQ(doc.texts().Lyrics[2].at(3), "");
  std::string canonical;
  std::size_t start = 0;
  while (start < fixture.size()) {
    const std::size_t end = fixture.find('\n', start) + 1;
    const std::string line = fixture.substr(start, end - start);
    if (line[0] != '#' && line != "\n") canonical += line;
    start = end;
  }
  EXPECT_EQ(documentText(doc), canonical);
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

// A saved document holds its header from then on, empty texts and all; a
// later save keeps what the header holds and moves only its modification date.
TEST_F(DocumentFileTest, ASavedDocumentHoldsItsHeader) {
  Document doc = newDocument({1, 1});
  ASSERT_EQ(doc.records(*findKind("Header")).size(), 0u);
  markSaved(doc, {2026, 3, 14});
  EXPECT_NE(documentText(doc).find("\nHeader CreatedYear=2026 CreatedMonth=3 CreatedDay=14 ModifiedYear=2026 "
                                   "ModifiedMonth=3 ModifiedDay=14\n"),
            std::string::npos)
      << documentText(doc);
  const std::string path = (dir / "saved.txt").string();
  saveDocument(doc, path);
  Document loaded;
  loadDocument(path, loaded);
  const KindSpec& kind = *findKind("Header");
  Record titled = *loaded.find(kind, Key{});
  titled.texts[kind.field("Title")->slot] = "Minuet";
  loaded.put(kind, Key{}, titled);
  markSaved(loaded, {2027, 1, 2});
  const Record& header = *loaded.find(kind, Key{});
  EXPECT_EQ(header.text(*kind.field("Title")), "Minuet");
  EXPECT_EQ(header.num(*kind.field("CreatedYear")), 2026);
  EXPECT_EQ(header.num(*kind.field("ModifiedYear")), 2027);
  EXPECT_EQ(header.num(*kind.field("ModifiedDay")), 2);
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
      {head + "MeasureSpec 1 0\nMeasureSpec 2 0\nMeasureSpec 2 0\n", "line 4: a second MeasureSpec record"},
      {head + "MeasureSpec 1 0 Beats=4 Beats=3\n", "line 2: field Beats given twice"},
      {head + "MeasureSpec 1 0 Beats=4 DivBeat=1 Beats=3\n", "line 2: field Beats given twice"},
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
      // Frames, entries and notes.
      {head + "frame\n", "line 2: expected a number for the frame number"},
      {head + "frame 0\n", "line 2: frame number 0 is not from 1 to 32767"},
      {head + "frame 40000\n", "line 2: 40000 is out of the 16-bit range of the frame number"},
      {head + "frame 1 2\n", "line 2: unexpected text after the frame number"},
      {head + "frame 1\nframe 2\nframe 1\n", "line 4: a second frame 1"},
      {head + "entry 1\n", "line 2: an entry outside a frame"},
      {head + "frame 1\nMeasureSpec 1 0\nentry 1\n", "line 4: an entry outside a frame"},
      {head + "frame 1\n  entry 0\n", "line 3: entry number 0 is not positive"},
      {head + "frame 1\n  entry 4\nframe 2\n  entry 4\n", "line 5: entry number 4 is not unique"},
      {head + "frame 1\n  entry 1 Dura=40000\n", "line 3: 40000 is out of the 16-bit range of Dura"},
      {head + "frame 1\n  entry 1 Tcd=3\n", "line 3: entry has no field \"Tcd\""},
      {head + "frame 1\n  entry 1 NumNotes=13\n", "line 3: NumNotes 13 is not from 0 to 12"},
      {head + "note Tcd=1\n", "line 2: a note outside an entry"},
      {head + "frame 1\n  note Tcd=1\n", "line 3: a note outside an entry"},
      {head + "frame 1\n  entry 1\n    note Tcd=1\n", "line 4: a note beyond the 0 of entry 1"},
      {head + "frame 1\n  entry 1 NumNotes=2\n    note\n  entry 2\n", "line 5: entry 1 lacks 1 of its 2 notes"},
      {head + "frame 1\n  entry 1 NumNotes=1\n\n", "line 4: entry 1 lacks 1 of its 1 notes"},
      {head + "frame 1\n  entry 1 NumNotes=1\n    note Flag=x\n", "line 4: expected a number for Flag"},
      {head + "nextentnum 0\n", "line 2: nextentnum 0 is not positive"},
      {head + "nextentnum 2\nnextentnum 3\n", "line 3: a second nextentnum line"},
      {head + "frames 1\n", "line 2: unknown item \"frames\""},
      // Raw and lyric texts.
      {head + "rawtext 1 1 \"\xCE\xA9\"\n", "line 2: the text of the raw text does not decode to code page 1252"},
      {head + "lyric verse 1 \"\xC3\"\n", "line 2: the text of the lyric text does not decode"},
      {head + "rawtext 1 1 abc\n", "line 2: expected a quoted text for the raw text"},
      {head + "rawtext 1 0 \"a\"\n", "line 2: text number 0 is not from 1 to 32767"},
      {head + "rawtext 1 1 \"a\" \"b\"\n", "line 2: unexpected text after the raw text"},
      {head + "rawtext 1 1 \"a\"\nrawtext 1 1 \"b\"\n", "line 3: a second raw text 1 1"},
      {head + "lyric refrain 1 \"a\"\n", "line 2: unknown lyric kind \"refrain\""},
      {head + "lyric chorus 2 \"a\"\nlyric chorus 2 \"a\"\n", "line 3: a second chorus lyric 2"},
  };
  for (const auto& [text, message] : cases) {
    Document doc = wholeDocument();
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
  const KindSpec& measure = *findKind("MeasureSpec");
  EXPECT_EQ(doc.records(measure).size(), 20u);
  for (const auto& [key, r] : doc.records(measure))  // ordinary barlines, not "none"
    EXPECT_EQ(r.num(*measure.field("Meflag")), 0x10) << key.v[0];
  EXPECT_EQ(doc.records(*findKind("InstrumentUsed")).size(), 2u);
  for (int pref : {0, 8, 9, 10, 11, 19, 24, 27})
    EXPECT_NE(doc.find(*findKind("DefaultFontPrefs"), Key{{pref, 0, 0}}), nullptr) << pref;
  for (const char* opt : {"Settings09", "Settings12", "Settings13", "Settings25", "Settings56", "Settings92"})
    EXPECT_NE(doc.find(*findKind(opt), Key{{-2, 0, 0}}), nullptr) << opt;
  EXPECT_NE(doc.find(*findKind("MidiPatch"), Key{}), nullptr);
}

// Every staff the host makes, in the template or when the import adds one,
// has five lines, every layer shown, and its stems, beams, dots, rests and
// ties shown: an imported score exports with its staves and rests visible.
TEST_F(DocumentFileTest, NewStavesHaveFiveLinesAndShowTheirNotes) {
  Document doc = newDocument({4, 1});
  const KindSpec& staff = *findKind("StaffSpec");
  const auto added = doc.create(staff, Key{{-1, 0, 0}});
  ASSERT_TRUE(added);
  EXPECT_EQ(added->v[0], 2);
  for (const Key& key : {Key{{1, 0, 0}}, *added}) {
    const Record* r = doc.find(staff, key);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nums[staff.field("TopLines")->slot], kFiveLines);
    EXPECT_EQ(r->nums[staff.field("AltFlag")->slot], 0x0200);
    EXPECT_EQ(r->nums[staff.field("MoreFlags")->slot], 0x041E);
  }
  EXPECT_EQ(doc.find(staff, Key{{1, 0, 0}})->nums[staff.field("StaffID")->slot], 1);
}

// Font 0 is the default text font; the numbered fonts are the same with or
// without it, so lookups that start at font 1 answer alike in both.
TEST_F(DocumentFileTest, TheTemplatesFontTable) {
  auto fonts = [](const Document& doc) {
    const KindSpec& kind = *findKind("FontInfo");
    std::vector<std::pair<std::int32_t, std::string>> table;
    for (const auto& [key, r] : doc.records(kind)) table.emplace_back(key.v[0], r.text(*kind.field("Text")));
    return table;
  };
  using Table = std::vector<std::pair<std::int32_t, std::string>>;
  const Table numbered{{1, "Times New Roman"}, {2, "Arial"}, {3, "Maestro"}, {4, "EngraverFontSet"}};
  Table withZero{{0, "Times New Roman"}};
  withZero.insert(withZero.end(), numbered.begin(), numbered.end());
  EXPECT_EQ(fonts(newDocument()), withZero);
  EXPECT_EQ(fonts(newDocument({.fontZero = false})), numbered);
}

}  // namespace
}  // namespace host
