// Document options read before the score is written, the export-wide tables
// (frozen systems, font locales) and the first measure's tempo, settled
// after every part is written.
#include <string>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/skipped_marks.hpp"
#include "export/elements.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "records/answers.hpp"
#include "records/fonts.hpp"
#include "records/measure_options.hpp"
#include "records/options.hpp"

namespace trelmont::exporting {

using answers::Code;

// Fills the run's settings from the document's records, so that code given the same run can read
// them as plain flags and tables. The loaders share nothing but the run: FinaleVersion must be set
// before the layer preferences are read, and MeasureCount before the frozen systems. The lyric
// query leaves the run alone and returns its answer. The tempo step works on the finished tree
// under ScoreRoot instead of on records, and relies on TempoWritten being settled by then.
void LoadLayerPreferences(Run& run) {
  // Below 2002 the flag bits are not consulted, so no layer is marked as cue or as taking no
  // space.
  const bool layerFlags = run.FinaleVersion >= 2002;
  for (std::int16_t i = 0; i < 4; ++i) {
    LayerPrefs& prefs = run.LayerPreferences[static_cast<std::size_t>(i)];
    prefs.Load(i);
    // The sense is inverted: a clear kPlays bit makes the layer a cue layer.
    run.CueLayers[static_cast<std::size_t>(i)] = layerFlags && (prefs.Flag() & LayerPrefs::kPlays) == 0;
    run.NoSpacingLayers[static_cast<std::size_t>(i)] = layerFlags && (prefs.Flag() & LayerPrefs::kSpaces) == 0;
  }
}

void LoadBeamingOptions(Run& run) {
  Guard("ToXml LoadBeamingOptions error ", Code(0x80040653), [&] {
    Settings41 beaming;
    beaming.Load(-2, 0);
    run.BeamingOption = (beaming.BeamFlags() & Settings41::kBeamingOption) != 0;
  });
}

void LoadDocumentOptions(Run& run) {
  Guard("ToXml LoadDocumentOptions error ", Code(0x8004065B), [&] {
    Settings12 keys;
    keys.Load(-2, 0);
    // Only the exact value 1 switches these options on; another nonzero value counts as off.
    run.KeysigCancelOutgoing = keys.KeysigCancelOutgoing() == 1;
    run.KeysigModeChange = keys.KeysigModeChange() == 1;
    run.DisplayTransposed = keys.DisplayTransposed() == 1;
    Settings44 grace;
    grace.Load(-2, 0);
    run.GraceAlwaysSlash = grace.GraceAlwaysSlash() == 1;
  });
}

std::string FindOnlyLyricType() {
  return Guard("ToXml FindOnlyLyricType error ", Code(0x800404DB), [] {
    int count = 0;
    std::string kind;
    auto note = [&](std::int16_t any, const char* name) {
      if (any == 0) return;
      ++count;
      kind = name;
    };
    note(AnyChorusLyric(), "chorus");
    note(AnySectionLyric(), "section");
    note(AnyVerseLyric(), "verse");
    // With chorus and verse both present, count is 2 and kind holds "verse", so the count decides
    // and the result is empty, as it is with no lyrics.
    return count == 1 ? kind : std::string();
  });
}

void InitializeFreezeMusic(Run& run) {
  Guard("ToXml InitializeFreezeMusic error ", Code(0x8004059E), [&] {
    // Entry measure - 1 stands for a measure; a negative count gives an empty table.
    run.FrozenMeasures.assign(static_cast<std::size_t>(std::max<std::int16_t>(run.MeasureCount, 0)), false);
    FreezeMusic frozen;
    // A record that names measure 0 has no system to mark; it is skipped.
    auto mark = [&](std::int16_t measure) {
      if (measure >= 1) {
        run.FrozenMeasures[static_cast<std::size_t>(measure - 1)] = true;
        return;
      }
      const std::string record = std::to_string(frozen.Cmper()) + ", " + std::to_string(frozen.Inci());
      SkipMark({"", "", "frozen system record " + record}, "it names measure " + std::to_string(measure));
    };
    std::int16_t key = 0, inci = 0;
    for (;;) {
      // The walk moves past the incidence it found too, so that it always
      // advances.
      try {
        frozen.GetNext(key, inci);
      } catch (const rt::Error& e) {
        if (IsCode(e, answers::FreezeMusicNoNext)) break;
        throw;
      }
      key = frozen.Cmper();
      inci = frozen.Inci();
      // This check and the one on NextMeas keep mark within the table. With 10 measures, a record
      // at 5 whose next is 9 sets entries 4 and 8; a next of 11 sets entry 4 and ends the walk.
      if (key > run.MeasureCount) break;
      mark(key);
      if (frozen.NextMeas() > run.MeasureCount) break;
      mark(frozen.NextMeas());
    }
    // Whatever the records say, measure 1 is never left marked.
    if (run.MeasureCount > 0) run.FrozenMeasures[0] = false;
  });
}

void InitializeLocales(Run& run) {
  Guard("ToXml InitializeLocales error ", Code(0x800407C0), [&] {
    run.Locales.clear();
    run.Languages.clear();
    FontName font;
    // The counter is wider than the font number, since a 16-bit one could not pass 32767 to end
    // the loop.
    for (std::int32_t n = 0; n <= 32767; ++n) {
      try {
        font.Load(static_cast<std::int16_t>(n), 0);
      } catch (const rt::Error& e) {
        // The first missing number ends the table, so index n in both lists is font n.
        if (IsCode(e, answers::FontNameAbsent) || IsCode(e, answers::FontNameNoNext)) break;
        throw;
      }
      run.Locales.push_back(font.Locale());
      run.Languages.push_back(font.Language());
    }
    // A table without fonts still has its entry 0.
    if (run.Locales.empty()) {
      run.Locales.push_back(0);
      run.Languages.emplace_back();
    }
  });
}

void CleanupInitialTempo(Run& run) {
  Guard("ToXml CleanupInitialTempo error ", Code(0x80040761), [&] {
    for (const dom::Node& part : run.ScoreRoot.selectNodes("part")) {
      dom::Node placeholder = part.selectSingleNode("measure[1]/sound[@xtempo]");
      if (!placeholder) continue;
      dom::Node measure = placeholder.parentNode();
      // When a tempo is already written the placeholder just goes; otherwise a sound with its
      // xtempo value as tempo takes its exact place.
      if (run.TempoWritten) {
        measure.removeChild(placeholder);
        continue;
      }
      // Made in the measure's own document, whichever the run holds now.
      dom::Document doc = measure.ownerDocument();
      dom::Node sound = NewElement(doc, "sound");
      sound.setAttribute("tempo", placeholder.getAttribute("xtempo").value_or(""));
      measure.replaceChild(sound, placeholder);
    }
  });
}

}  // namespace trelmont::exporting
