#pragma once
// The events of one measure of one part on import: every child element of
// the `measure` (and the hidden rests that close gaps) placed on a staff, a
// staff slot and a Finale layer, with its start and duration in EDU and the
// flags that tell the measure loader what to make of it. Also the entries
// counted per staff and layer and the measure's length in divisions.
//
// `Assign` places the events by voice when the part has voices (following
// the part's voice map, or giving each voice the next free layer of its
// staff), and by the timing of backups and forwards otherwise or when that
// fails. Implemented in xml_events.cpp (the list, Assign) and assign.cpp
// (the two placements).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/skipped_marks.hpp"
#include "dom/dom.hpp"
#include "model/keyed_collection.hpp"

namespace trelmont {

class XmlPart;

class XmlEvent {
 public:
  // The measure child, or null for a hidden rest that closes a gap (the
  // loader treats it as a `forward`).
  const dom::Node& Element() const { return element_; }
  void Element(const dom::Node& e) { element_ = e; }
  std::int16_t Staff() const { return staff_; }
  void Staff(std::int16_t v) { staff_ = v; }
  std::int16_t Slot() const { return slot_; }
  void Slot(std::int16_t v) { slot_ = v; }
  // The staff that shows the event (its `staff` child).
  std::int16_t DisplayStaff() const { return displayStaff_; }
  void DisplayStaff(std::int16_t v) { displayStaff_ = v; }
  // 0 to 3; 4 for an event that found no free layer.
  std::int16_t Layer() const { return layer_; }
  void Layer(std::int16_t v) { layer_ = v; }
  std::int32_t Start() const { return start_; }
  void Start(std::int32_t v) { start_ = v; }
  std::int16_t Duration() const { return duration_; }
  void Duration(std::int16_t v) { duration_ = v; }
  std::int32_t XmlDuration() const { return xmlDuration_; }
  void XmlDuration(std::int32_t v) { xmlDuration_ = v; }
  bool NewEntry() const { return newEntry_; }
  void NewEntry(bool v) { newEntry_ = v; }
  bool NewNote() const { return newNote_; }
  void NewNote(bool v) { newNote_ = v; }
  bool NoOutput() const { return noOutput_; }
  void NoOutput(bool v) { noOutput_ = v; }
  // A note without a time modification whose duration is a tuplet's share
  // of its type (an eighth lasting a third of a quarter): `Duration` is the
  // type's value, which the loader times by a tuplet of the note's own.
  bool TupletShare() const { return tupletShare_; }
  void TupletShare(bool v) { tupletShare_ = v; }

 private:
  dom::Node element_;
  std::int16_t staff_ = 0;
  std::int16_t slot_ = 0;
  std::int16_t displayStaff_ = 0;
  std::int16_t layer_ = 0;
  std::int32_t start_ = 0;
  std::int16_t duration_ = 0;
  std::int32_t xmlDuration_ = 0;
  bool newEntry_ = false;
  bool newNote_ = false;
  bool noOutput_ = false;
  bool tupletShare_ = false;
};

struct XmlEventsTraits {
  static constexpr model::CollectionInfo kInfo{
      .className = "XmlEvents",
      .codes = {0x800404EB, 0x800404EC, 0x800404ED, 0x800404EE, 0x800404EF},
      .keys = model::Keys::None};
};

// The warning raised (after all events are in the list) when a staff needed
// more than four layers; its description is the text for the user.
inline constexpr std::int32_t kLayerOverflow = static_cast<std::int32_t>(0x800404FD);

class XmlEvents : public model::KeyedCollection<XmlEvent, XmlEventsTraits> {
 public:
  // Builds the events of `measure` for `part`. Raises kLayerOverflow when a
  // staff needed more than four layers; the list, the counts, ByVoice and the
  // part's divisions are then complete and consistent as after a normal end.
  void Assign(const dom::Node& measure, XmlPart& part);

  bool ByVoice() const { return byVoice_; }
  std::int16_t Entries(std::int16_t staff, std::int16_t layer) const;
  std::int16_t Layers(std::int16_t staff) const;
  std::int16_t VisibleEntries(std::int16_t staff, std::int16_t layer) const;
  std::int16_t VisibleLayers(std::int16_t staff) const;
  std::int32_t MaxDivisions() const { return maxDivisions_; }
  std::int16_t Staves() const { return staves_; }

 private:
  struct Walk;
  struct Counts {
    std::array<std::int16_t, 4> entries{};
    std::array<std::int16_t, 4> visibleEntries{};
    std::int16_t layers = 0;
    std::int16_t visibleLayers = 0;
  };

  void Reset(std::int16_t staves);
  void AddEntryCount(std::int16_t staff, std::int16_t layer, bool visible);
  // Each answers the overflow text when a staff needed more than four
  // layers (empty otherwise); the caller raises it.
  std::string AssignByNote(const dom::Node& measure, XmlPart& part);
  // False when placement by voice must be given up for this measure.
  bool AssignByVoice(const dom::Node& measure, XmlPart& part, std::string& overflow);
  std::int32_t MatchingForward(const dom::Node& backup, std::int32_t duration, const XmlEvent& event,
                               XmlPart& part);

  bool byVoice_ = false;
  std::int16_t staves_ = 0;
  std::int32_t maxDivisions_ = 0;
  std::vector<Counts> counts_;  // index 0 is staff 1
  bool divisionsMessageShown_ = false;
  // The notices of values held, logged once the placement is settled (a
  // placement by voice given up places every note again).
  std::vector<std::pair<std::string, ManyMarks>> held_;
};

}  // namespace trelmont
