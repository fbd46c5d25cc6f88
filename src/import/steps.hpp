#pragma once
// The steps of an import run: the staves of each part, the measure records,
// the catalogues of the document's definitions, the lyric texts and the
// loading of each part. The converter calls them in the run's order
// (docs/ARCHITECTURE.md, Import); each default calls the procedure of its
// concern (the staves are the part model's). Tests derive from the class to
// stand in for a step (a fault, a cancel).
#include <cstdint>

#include "dom/dom.hpp"

namespace trelmont {
class XmlPart;
}

namespace trelmont::importing {

struct Run;

class Steps {
 public:
  virtual ~Steps() = default;
  // Creates or loads the staves of `part` from its first staff slot on
  // (XmlPart::InitializeStaffSpecs).
  virtual void InitializeStaffSpecs(Run& run, XmlPart& part);
  // Writes one measure record per measure of `measures` (the structure
  // part's); `currentMeasures` is the host's measure count before. By
  // default the measure structure pass (measure_pass.hpp).
  virtual void InitializeMeasures(Run& run, const dom::NodeList& measures, std::int16_t currentMeasures,
                                  XmlPart& structurePart);
  // Catalogues the articulation, expression, chord-suffix, staff-style and
  // custom-line definitions the document already holds, in that order.
  virtual void InitializeCatalogues(Run& run);
  // Writes the lyric texts of every part.
  virtual void InitializeLyrics(Run& run);
  // Loads part `part` (1-based) measure by measure.
  virtual void LoadPart(Run& run, std::int16_t part);
};

}  // namespace trelmont::importing
