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
  // An element of another document made again in `d`, with its attributes,
  // child elements and texts.
  static dom::Node Copy(dom::Document& d, const dom::Node& e) {
    dom::Node copy = d.createElement(e.nodeName());
    for (const auto& [name, value] : e.attributes()) copy.setAttribute(name, value);
    for (dom::Node c = e.firstChild(); c; c = c.nextSibling()) {
      if (c.nodeType() == dom::NodeType::Element)
        copy.appendChild(Copy(d, c));
      else if (c.nodeType() == dom::NodeType::Text)
        copy.appendChild(d.createTextNode(c.text()));
    }
    return copy;
  }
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

// The skeleton's placeholder becomes the document's tempo in the first
// measure of every part, which plays until the first tempo mark: it goes
// only where a tempo stands at the very start of the score, in any part (in
// any voice, a backup taking the time back to the start).
TEST_F(Options, InitialTempo) {
  struct Case {
    const char* name;
    std::int16_t part;  // the part whose first measure gets `tempo`, 0 for none
    const char* tempo;  // put after the part's whole note
    bool before;        // put before the note instead
    std::size_t defaults;
  };
  const Case cases[] = {
      {"no tempo mark", 0, "", false, 2},
      {"a mark at the start", 2, "<direction><direction-type><words>Allegro</words></direction-type>"
                                 "<sound tempo=\"120\"/></direction>", true, 0},
      {"a bare sound at the start", 1, "<sound tempo=\"120\"/>", true, 0},
      {"a mark at the start of a voice after a backup", 1,
       "<backup><duration>4096</duration></backup><direction><direction-type><words>Allegro</words>"
       "</direction-type><sound tempo=\"120\"/></direction>", false, 0},
      {"a mark after the first note", 1, "<direction><direction-type><words>Allegro</words></direction-type>"
                                         "<sound tempo=\"120\"/></direction>", false, 2},
      {"a mark with an offset", 2, "<direction><direction-type><words>Allegro</words></direction-type>"
                                   "<offset>512</offset><sound tempo=\"120\"/></direction>", true, 2},
      {"a mark without a tempo", 1, "<direction><direction-type><words>Allegro</words></direction-type>"
                                    "<sound dynamics=\"80\"/></direction>", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.setVersion(2004);
    saveHeader("", "", "");
    auto x = converter();
    steps->onPart = [&](exporting::Run& r, std::int16_t p) {
      if (p != c.part) return;
      dom::Document d = dom::Document::create();
      ASSERT_TRUE(d.loadXML(std::string("<m>") + c.tempo + "</m>"));
      dom::Node measure = r.ScoreRoot.selectSingleNode("part[" + std::to_string(p) + "]/measure");
      const dom::Node note = measure.selectSingleNode("note");
      dom::Document& score = r.Score();
      for (const dom::Node& e : d.documentElement().selectNodes("*")) {
        dom::Node copy = Copy(score, e);
        if (c.before)
          measure.insertBefore(copy, note);
        else
          measure.appendChild(copy);
      }
      r.TempoWritten = true;
    };
    ASSERT_FALSE(run(*x));
    const std::string text = fileText(out);
    EXPECT_EQ(text.find("xtempo"), std::string::npos);
    std::size_t count = 0;
    for (std::size_t at = text.find("<sound tempo=\"96\"/>"); at != std::string::npos;
         at = text.find("<sound tempo=\"96\"/>", at + 1))
      ++count;
    EXPECT_EQ(count, c.defaults);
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
