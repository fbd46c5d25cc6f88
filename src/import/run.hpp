#pragma once
// The state of one import run that the measure structure pass and the key
// and time procedures read and write: the score document, what the run has
// learned of the source and the host, the progress job, the per-measure
// flags the pass leaves for the part loading, and the fonts the text repeats
// are set in.
//
// Tables that the host numbers from 1 (measures) are vectors whose element 0
// is number 1.
#include <cstdint>
#include <string>
#include <vector>

#include "dom/dom.hpp"
#include "model/mass_edit.hpp"
#include "records/fonts.hpp"

namespace trelmont::importing {

struct Run {
  // The score document (`score-partwise`).
  dom::Document Document = dom::Document::create();

  // The texts of the score's `encoding/software` elements, joined by a blank.
  std::string Software;
  std::int32_t FinaleVersion = 0;
  std::int16_t Parts = 0;
  // `measure` elements of the first part that has any.
  std::int16_t Measures = 0;

  trelmont::MassEdit ProgressJob;

  // Per measure 1..Measures: a key / time change was written there.
  std::vector<bool> KeyChanged;
  std::vector<bool> TimeChanged;
  bool KeyChangedAt(std::int16_t measure) const { return FlagAt(KeyChanged, measure); }
  bool TimeChangedAt(std::int16_t measure) const { return FlagAt(TimeChanged, measure); }

  // The document shows common and cut time as symbols.
  bool AbbreviateCommon = false;
  bool AbbreviateCut = false;
  // Key definitions of the host's own kind made by this import (0x4000 + n).
  std::int16_t NonLinearKeys = 0;

  // Default fonts 0 (music) and 8 (text).
  DefaultFontPrefs MusicFontPrefs;
  DefaultFontPrefs TextFontPrefs;
  std::int16_t EnclosureLineWidth = 0;

 private:
  static bool FlagAt(const std::vector<bool>& flags, std::int16_t measure) {
    return measure >= 1 && static_cast<std::size_t>(measure) <= flags.size() &&
           flags[static_cast<std::size_t>(measure - 1)];
  }
};

}  // namespace trelmont::importing
