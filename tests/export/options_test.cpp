// What the run reads once from the document: layer and document options,
// the frozen systems, the font locales, the only lyric kind, and the first
// measure's tempo.
#include <gtest/gtest.h>

#include <map>

#include "export/procedures.hpp"
#include "export_fixture.hpp"

namespace trelmont::test {
namespace {

class Options : public ExportTest {
 protected:
  // Puts a record with the given fields (others as a new record has them).
  void put(std::string_view kind, std::array<std::int32_t, 3> keys, const std::map<std::string, int>& fields,
           const std::string& text = {}) {
    const host::KindSpec& k = *host::findKind(kind);
    host::Record r = doc.blank(k);
    for (const auto& [name, value] : fields) r.nums[static_cast<std::size_t>(k.field(name)->slot)] = value;
    if (!text.empty()) r.texts[static_cast<std::size_t>(k.field("Text")->slot)] = text;
    doc.put(k, host::Key{keys}, std::move(r));
  }
  // The run's options as the parts see them, after one export.
  struct Seen {
    std::array<bool, 4> CueLayers{}, NoSpacingLayers{};
    std::int16_t DefaultWedgeSpread = 0;
    bool StemsFromMetrics = false, KeysigCancelOutgoing = false, KeysigModeChange = false, GraceAlwaysSlash = false,
         BeamingOption = false;
  };
  Seen seenByParts() {
    saveHeader("", "", "");
    Seen seen;
    auto x = converter();
    steps->onPart = [&](exporting::Run& r, std::int16_t) {
      seen = {r.CueLayers,        r.NoSpacingLayers,  r.DefaultWedgeSpread, r.StemsFromMetrics,
              r.KeysigCancelOutgoing, r.KeysigModeChange, r.GraceAlwaysSlash,   r.BeamingOption};
    };
    EXPECT_FALSE(run(*x));
    return seen;
  }
};

TEST_F(Options, LayerFlagsCountFrom2002) {
  put("LayerPrefs", {0, 0, 0}, {{"Flag", 0x1000}});
  put("LayerPrefs", {1, 0, 0}, {{"Flag", 0x2000}});
  put("LayerPrefs", {2, 0, 0}, {{"Flag", 0x3000}});
  put("LayerPrefs", {3, 0, 0}, {{"Flag", 0}});
  doc.setVersion(2001);
  const Seen before = seenByParts();
  EXPECT_EQ(before.CueLayers, (std::array<bool, 4>{false, false, false, false}));
  EXPECT_EQ(before.NoSpacingLayers, (std::array<bool, 4>{false, false, false, false}));
  doc.setVersion(2002);
  const Seen after = seenByParts();
  EXPECT_EQ(after.CueLayers, (std::array<bool, 4>{false, true, false, true}));
  EXPECT_EQ(after.NoSpacingLayers, (std::array<bool, 4>{true, false, false, true}));
}

TEST_F(Options, WedgeSpreadInTenthsHalvesToEven) {
  const std::pair<int, int> cases[] = {{30, 12}, {18, 8}, {6, 2}, {0, 0}};
  for (const auto& [pageUnits, tenths] : cases) {
    put("FieldInfo", {11, 0, 0}, {{"Field1", pageUnits}});
    EXPECT_EQ(seenByParts().DefaultWedgeSpread, tenths) << pageUnits;
  }
}

TEST_F(Options, DocumentOptionsAndMetrics) {
  put("Settings12", {-2, 0, 0}, {{"DisplayTransposed", 1}, {"KeysigCancelOutgoing", 1}, {"KeysigModeChange", -1}});
  put("Settings44", {-2, 0, 0}, {{"GraceAlwaysSlash", 1}});
  put("Settings41", {-2, 0, 0}, {{"BeamFlags", 0x100}});
  doc.setVersion(2003);
  const Seen r = seenByParts();
  EXPECT_TRUE(r.KeysigCancelOutgoing);
  EXPECT_FALSE(r.KeysigModeChange);  // only 1 counts
  EXPECT_TRUE(r.GraceAlwaysSlash);
  EXPECT_TRUE(r.BeamingOption);
  EXPECT_FALSE(r.StemsFromMetrics);  // not before 2004
  doc.setVersion(2004);
  EXPECT_TRUE(seenByParts().StemsFromMetrics);
}

// Each frozen system marks its first measure and the one after it; the
// first measure never; a system running past the end stops the scan.
TEST_F(Options, FrozenSystems) {
  put("FreezeMeasures", {1, 0, 0}, {{"NextMeas", 3}});
  put("FreezeMeasures", {5, 0, 0}, {{"NextMeas", 6}});
  put("FreezeMeasures", {9, 0, 0}, {{"NextMeas", 12}});
  put("FreezeMeasures", {10, 0, 0}, {{"NextMeas", 4}});
  // Incidences of one measure must not hold the walk in place.
  put("FreezeMeasures", {5, 1, 0}, {{"NextMeas", 7}});
  // A record naming measure 0 is passed over with a line in the log.
  put("FreezeMeasures", {8, 0, 0}, {{"NextMeas", 0}});
  exporting::Run r{exporting::Settings{}};
  r.MeasureCount = 10;
  exporting::InitializeFreezeMusic(r);
  std::vector<int> marked;
  for (std::int16_t m = 1; m <= 10; ++m)
    if (r.Frozen(m)) marked.push_back(m);
  EXPECT_EQ(marked, (std::vector<int>{3, 5, 6, 7, 8, 9}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Skipped frozen system record 8, 0: it names measure 0"), std::string::npos) << log[0];
  r.MeasureCount = 0;
  exporting::InitializeFreezeMusic(r);
  EXPECT_TRUE(r.FrozenMeasures.empty());
}

TEST_F(Options, FontLocales) {
  exporting::Run r{exporting::Settings{}};
  // Without a font 0: one entry, holding nothing.
  doc.erase(*host::findKind("FontInfo"), host::Key{{0, 0, 0}});
  exporting::InitializeLocales(r);
  EXPECT_EQ(r.Locales, std::vector<std::int32_t>{0});
  EXPECT_EQ(r.Languages, std::vector<std::string>{""});
  for (int n = 0; n < 250; ++n) put("FontInfo", {n, 0, 0}, {{"CharsetAndOS", n == 7 ? 0x2000 | 204 : 0}}, "Font");
  exporting::InitializeLocales(r);
  ASSERT_EQ(r.Locales.size(), 250u);
  EXPECT_EQ(r.Locales[7], 1049);
  EXPECT_EQ(r.Languages[7], "ru");
  EXPECT_EQ(r.Locales[8], 0);
  EXPECT_EQ(r.Languages[249], "");
}

TEST_F(Options, OnlyLyricType) {
  struct Case {
    bool verse, chorus, section;
    const char* expected;
  };
  const Case cases[] = {{true, true, false, ""},     {false, false, true, "section"}, {true, false, false, "verse"},
                        {false, true, false, "chorus"}, {false, false, false, ""}, {true, true, true, ""}};
  for (const Case& c : cases) {
    doc.setLyricText(0, 1, c.verse ? "la" : "");
    doc.setLyricText(1, 1, c.chorus ? "la" : "");
    doc.setLyricText(2, 1, c.section ? "la" : "");
    EXPECT_EQ(exporting::FindOnlyLyricType(), c.expected);
  }
}

// The skeleton's placeholder becomes the default tempo, or goes when an
// expression wrote a tempo.
TEST_F(Options, InitialTempo) {
  for (bool written : {false, true}) {
    doc.setVersion(2004);
    saveHeader("", "", "");
    auto x = converter();
    steps->onPart = [&](exporting::Run& r, std::int16_t) { r.TempoWritten = written; };
    ASSERT_FALSE(run(*x));
    const std::string text = fileText(out);
    EXPECT_EQ(text.find("xtempo"), std::string::npos);
    std::size_t count = 0;
    for (std::size_t at = text.find("<sound tempo=\"96\"/>"); at != std::string::npos;
         at = text.find("<sound tempo=\"96\"/>", at + 1))
      ++count;
    EXPECT_EQ(count, written ? 0u : 2u);
  }
}

// The engraver font number is set at every run, -1 without the font.
TEST_F(Options, EngraverFontNumberSetEachRun) {
  saveHeader("", "", "");
  SetEngraverFontNumber(9);
  auto x = converter();
  ASSERT_FALSE(run(*x));
  EXPECT_EQ(EngraverFontNumber(), 4);  // the template's fourth font
  ASSERT_TRUE(doc.erase(*host::findKind("FontInfo"), host::Key{{4, 0, 0}}));
  auto y = converter();
  ASSERT_FALSE(run(*y));
  EXPECT_EQ(EngraverFontNumber(), -1);
}

}  // namespace
}  // namespace trelmont::test
