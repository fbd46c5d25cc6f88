#pragma once
// One percussion instrument of a part and the part's list of them. On export
// the list holds an entry for every MIDI key of the staff's percussion map,
// keyed by the decimal text of MidiIndex; on import it holds the part's
// unpitched instruments, keyed by their InstrumentID.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/keyed_collection.hpp"

namespace trelmont {

class XmlPercussion {
 public:
  static constexpr std::int16_t kClosedNotehead = 207;
  static constexpr std::int16_t kOpenNotehead = 250;

  // Export: key + 1 (1 to 128). Import: the key chosen (0 to 127; 0 = none yet).
  std::int16_t MidiIndex() const { return midiIndex_; }
  void MidiIndex(std::int16_t v) { midiIndex_ = v; }
  const std::string& InstrumentID() const { return instrumentId_; }
  void InstrumentID(std::string_view v) { instrumentId_ = v; }
  const std::string& InstrumentName() const { return instrumentName_; }
  void InstrumentName(std::string_view v) { instrumentName_ = v; }
  // The MIDI note played, plus 1 (1 to 128).
  std::int16_t MidiNote() const { return midiNote_; }
  void MidiNote(std::int16_t v) { midiNote_ = v; }
  // Export: the host's staff position. Import: diatonic steps from the
  // staff's reference line.
  std::int16_t StaffStep() const { return staffStep_; }
  void StaffStep(std::int16_t v) { staffStep_ = v; }
  std::int16_t ClosedNotehead() const { return closedNotehead_; }
  void ClosedNotehead(std::int16_t v) { closedNotehead_ = v; }
  std::int16_t OpenNotehead() const { return openNotehead_; }
  void OpenNotehead(std::int16_t v) { openNotehead_ = v; }
  bool Active() const { return active_; }
  void Active(bool v) { active_ = v; }

 private:
  std::int16_t midiIndex_ = 0;
  std::string instrumentId_;
  std::string instrumentName_;
  std::int16_t midiNote_ = 0;
  std::int16_t staffStep_ = 0;
  std::int16_t closedNotehead_ = kClosedNotehead;
  std::int16_t openNotehead_ = kOpenNotehead;
  bool active_ = false;
};

struct XmlPercussionsTraits {
  static constexpr model::CollectionInfo kInfo{
      .className = "XmlPercussions",
      .codes = {0x800406E9, 0x800406EA, 0x800406EB, 0x800406EC, 0x800406ED},
      .keys = model::Keys::FromCaller};
  static std::string AddWords(const XmlPercussion&, const std::string& key) { return " for percussion index " + key; }
};

class XmlPercussions : public model::KeyedCollection<XmlPercussion, XmlPercussionsTraits> {
 public:
  XmlPercussions() = default;
  ~XmlPercussions();
  // Removes every item, the last first.
  void RemoveAll();
};

}  // namespace trelmont
