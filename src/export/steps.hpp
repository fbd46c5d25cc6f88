#pragma once
// The steps of a run that build the parts: the part list with its
// instruments, the measure skeleton, the measure items of every staff slot
// and the writing of each part. The converter calls them in this order
// (docs/ARCHITECTURE.md, Export). The run's catalogues need no step: they
// are members of the run, made empty with it and filled on first use. Tests
// derive from the class to stand in for a step.
#include <cstdint>

namespace trelmont {
class XmlPart;
}

namespace trelmont::exporting {

struct Run;

class Steps {
 public:
  virtual ~Steps() = default;
  // Writes the part list and its instruments; sets PartCount.
  virtual void InitializeParts(Run& run);
  // Makes every measure of every part, with attributes and barlines.
  virtual void InitializeMeasures(Run& run);
  // Collects the measure-attached items of every staff slot.
  virtual void InitializeMeasureItems(Run& run);
  // Writes part `part` (1-based) and then settles its divisions and voices.
  virtual void LoadPart(Run& run, std::int16_t part);
  // Reduces the divisions of a written part (called by LoadPart).
  virtual void ConvertDurations(Run& run, XmlPart& part);
};

}  // namespace trelmont::exporting
