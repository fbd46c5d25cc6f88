/*
 * Checks the text form in which frames, raw texts and lyric texts are saved and read back. One
 * test fills the services through module calls, writes them out, reads the text into a second
 * document and compares both sides. The other feeds in malformed texts and expects an error that
 * names the place, with the existing content untouched. Both rely on servicesText giving the same
 * text for the same content.
 */
#include "host/services_file.hpp"

#include <gtest/gtest.h>

#include "host/document_file.hpp"
#include "host_test_util.hpp"
#include "runtime/error.hpp"

namespace host {
namespace {

using test::call;

TEST(ServicesFile, FramesAndTextsRoundTrip) {
  Document doc;
  // The frame loaded below is addressed by slot 1 and measure 1, so a measure and a staff are
  // created first.
  doc.create(*findKind("MeasureSpec"), Key{{-1, 0, 0}});
  doc.create(*findKind("StaffSpec"), Key{{0, 0, 0}});
  DocumentModule module(doc);
  Services services(module);
  const std::int32_t h = call(module, "FxLoadTgf", {val16(0), val16(1), val16(1), val16(0), val16(0)});
  // Two entries are inserted but only the first is filled in, and of its two notes only the
  // second. Entries and notes left as they were inserted must survive the round trip too.
  ASSERT_EQ(call(module, "FxInsertExentry", {val32(h), val16(0), val16(2)}), 1);
  std::int32_t ex = 0;
  call(module, "GetExentry", {val32(h), val16(1), ref32(ex)});
  call(module, "SetEntry", {val32(ex), val16(1024), val16(-3), val32(kEfNote), val16(0x100), val16(2)});
  call(module, "SetNote", {val32(ex), val16(2), val16(-7), val16(1), val16(2), val32(-5)});
  ASSERT_EQ(call(module, "FxSaveTgf", {val32(h)}), 1);
  call(module, "FxFreeTgf", {val32(h)});
  // The length is given because the second byte is zero, which would otherwise end the string
  // after "a".
  std::string bytes("a\0b\"\n\xFF", 6), empty;
  std::int16_t n = -1, m = -1;
  call(module, "SetRawText", {val16(0x7373), ref16(n), text(bytes)});
  call(module, "CreateSectionLyricText", {ref16(m), text(empty)});

  const std::string saved = servicesText(services);
  Document doc2;
  DocumentModule module2(doc2);
  Services other(module2);
  readServicesText(saved, other);
  EXPECT_TRUE(other.sameContent(services));
  EXPECT_EQ(servicesText(other), saved);
  // The next free entry number must also carry over, so that entries added after a read are
  // numbered as they would have been before.
  EXPECT_EQ(other.frames().NextEntnum(), services.frames().NextEntnum());
}

TEST(ServicesFile, BadFilesAreRefusedWholeWithTheirLine) {
  Document doc;
  DocumentModule module(doc);
  Services services(module);
  std::int16_t n = -1;
  std::string keep = "keep";
  call(module, "SetRawText", {val16(1), ref16(n), text(keep)});
  const std::string before = servicesText(services);
  // Each pair is a file's text and a part of the message expected for it. 40000 fails because it
  // is above 32767, and "abc" because bytes take two hex digits each.
  const char* cases[][2] = {
      {"", "the file is empty"},
      {"KestrinHostFrames 2\n", "line 1"},
      {"KestrinHostFrames 1\nEntry 1 0 0 0 0 0\n", "line 2: an entry outside a frame"},
      {"KestrinHostFrames 1\nFrame 1\nEntry 1 0 0 0 0 13\n", "line 3"},
      {"KestrinHostFrames 1\nFrame 1\nEntry 1 0 0 0 0 1\nFrame 2\n", "line 4: the entry has 1 notes more"},
      {"KestrinHostFrames 1\nFrame 1\nEntry 1 0 0 0 0 0\nFrame 2\nEntry 1 0 0 0 0 0\n", "line 5: entry number 1 is not unique"},
      {"KestrinHostFrames 1\nFrame 1\nEntry 1 40000 0 0 0 0\n", "line 3: 40000 is out of range"},
      {"KestrinHostFrames 1\nRawText 1 1 abc\n", "line 2: odd number of hex digits"},
      {"KestrinHostFrames 1\nLyricText 3 1 61\n", "line 2: 3 is out of range"},
      {"KestrinHostFrames 1\nFrame 1\nFrame 1\n", "line 3: a second frame 1"},
      {"KestrinHostFrames 1\nWhat 1\n", "line 2: unknown item"},
      {"KestrinHostFrames 1\nFrame 1\nEntry 1 0 0 0 0 1\n", "the last entry lacks notes"},
  };
  for (const auto& c : cases) {
    try {
      readServicesText(c[0], services, "f.txt");
      // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c[0];
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.number(), kBadDocumentFile);
      EXPECT_NE(e.description().find(c[1]), std::string::npos) << e.description();
      EXPECT_NE(e.description().find("f.txt"), std::string::npos);
    }
    // Compared after every case, so a reader that stored the good lines before meeting the bad one
    // would be caught.
    EXPECT_EQ(servicesText(services), before);
  }
}

}  // namespace
}  // namespace host
