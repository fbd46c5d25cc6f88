// Beam groups: the notes of each of a layer's four groups (notes and grace
// notes of either voice) kept pending until their right neighbour is known,
// then given their `beam` elements.
#include <algorithm>
#include <array>
#include <string>

#include "export/note_marks.hpp"
#include "export/note_stream.hpp"
#include "export/run.hpp"
#include "model/answered.hpp"
#include "records/answers.hpp"
#include "records/entry_mods.hpp"
#include "runtime/numbers.hpp"
#include "model/element_access.hpp"

namespace trelmont::exporting {

namespace {

std::int16_t LevelsOf(const std::string& type) {
  static constexpr std::string_view kTypes[] = {"eighth", "16th", "32nd", "64th", "128th", "256th"};
  for (std::int16_t i = 0; i < 6; ++i)
    if (type == kTypes[i]) return static_cast<std::int16_t>(i + 1);
  return 0;
}

// The note type of the element an entry was written as: a `forward` by its
// duration, a note by its `type`.
std::string TypeOf(const dom::Node& element, bool& restLike) {
  restLike = false;
  if (model::isNamed(element, "forward")) {
    restLike = true;
    const dom::Node duration = model::childElement(element, "duration");
    if (!duration || !rt::isNumeric(duration.text())) return {};
    std::string type;
    std::int16_t dots = 0;
    ParseDuration(rt::toInt32(duration.text()), type, dots);
    return type;
  }
  if (!model::isNamed(element, "note")) return {};
  restLike = static_cast<bool>(model::childElement(element, "rest"));
  const dom::Node type = model::childElement(element, "type");
  return type ? type.text() : std::string();
}

bool BeamsShown(MeasureState& state) {
  const Run::StaffDisplay* display = state.run.DisplayOf(state.staff);
  return !display || display->BeamsShown;
}

void Close(MeasureState& state, BeamGroup& group, bool shown) {
  if (shown) AddBeams(state.run, group.pending, group.leftLink, group.ownLevels, 0);
}

}  // namespace

void BeamEntry(MeasureState& state, const Entry& entry, dom::Node element) {
  const std::int32_t flags = entry.Ef();
  bool restLike = false;
  const std::string type = TypeOf(element, restLike);
  std::int16_t levels = 0;
  std::int16_t link = 0;
  if (!type.empty()) {
    levels = LevelsOf(type);
    link = (flags & ef::BeamStart) ? std::int16_t{0} : levels;
    if ((flags & ef::BeamBreaks) && link > 0) {
      SecondaryBeamBreakMods breaks;
      if (model::Answered({answers::SecondaryBeamBreakModsAbsent}, [&] { breaks.Load(entry.Entnum(), 0); }))
        for (std::int16_t k = 1; k <= levels - 1; ++k)
          if (breaks.Breaks(k)) {
            link = k;
            break;
          }
    }
  }
  const bool voice2 = (flags & ef::Voice2) != 0;
  const bool grace = (flags & ef::Grace) != 0;
  BeamGroup& group = state.beams[static_cast<std::size_t>((voice2 ? Voice2Notes : Voice1Notes) + (grace ? 1 : 0))];
  if (restLike && levels > 0 && link > 0) {
    group.restSeen = true;
    return;
  }
  const bool shown = BeamsShown(state);
  if (group.restSeen && link > 1) link = 1;
  if (shown) AddBeams(state.run, group.pending, group.leftLink, group.ownLevels, link);
  group.pending = element;
  group.leftLink = std::min(group.ownLevels, link);
  group.ownLevels = (!restLike || group.leftLink > 0) ? levels : std::int16_t{0};
  group.restSeen = false;
  if (!grace) {
    BeamGroup& graces = state.beams[static_cast<std::size_t>(voice2 ? Voice2Grace : Voice1Grace)];
    Close(state, graces, shown);
    graces = BeamGroup{};
  }
}

// Voice 1 resuming ends the second voice's groups: the next voice-2 run
// starts a group of its own, so its first note begins a beam rather than
// continuing the one just ended. The pending notes stay, as the notations
// of items that came due inside them still go there.
void BeamVoiceResume(MeasureState& state) {
  const bool shown = BeamsShown(state);
  for (const BeamGroupIndex g : {Voice2Notes, Voice2Grace}) {
    BeamGroup& group = state.beams[static_cast<std::size_t>(g)];
    Close(state, group, shown);
    group.leftLink = 0;
    group.ownLevels = 0;
  }
}

void BeamLayerEnd(MeasureState& state) {
  const bool shown = BeamsShown(state);
  const bool second = state.voice2Mode;
  for (const BeamGroupIndex g : second ? std::array{Voice2Notes, Voice2Grace, Voice1Notes, Voice1Grace}
                                       : std::array{Voice1Notes, Voice1Grace, Voice2Notes, Voice2Grace})
    Close(state, state.beams[static_cast<std::size_t>(g)], shown);
}

}  // namespace trelmont::exporting
