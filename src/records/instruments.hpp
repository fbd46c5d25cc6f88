#pragma once
// How a staff sounds when it is not an ordinary pitched staff: fretted
// instruments for tablature (FretInstrument), the percussion map (its title,
// and per MIDI key a definition and a name) and a staff's percussion
// settings (DrumStaff).
#include <array>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

// Its string tuning crosses the host boundary as one block of 24 words.
class FretInstrument : public records::CreateLoadSave<records::data::FretInstrument> {
 public:
  using Record::GetNext;
  static constexpr records::ClassInfo kInfo{
      .className = "FretInstrument",
      .record = "FretInstrument",
      .textName = "FretInstrument",
      .sites = {.createFailed = answers::Code(0x80040676), .loadNewFailed = answers::Code(0x80040677),
                .absent = answers::FretInstrumentAbsent, .saveFailed = answers::Code(0x80040679),
                .noNext = answers::Code(0x800406A1)},
      .handlers = {.create = answers::Code(0x8004067A), .load = answers::Code(0x8004067B),
                   .save = answers::Code(0x8004067C), .next = answers::Code(0x800406A2)},
      .showCreate = 1,
      .showSave = 1,
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class PercussionMapTitle : public records::CreateLoadSave<records::data::PercussionMapTitle> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "PercussionMapTitle",
      .record = "PercussionMapTitle",
      .textName = "PercussionMapTitle",
      .sites = {.createFailed = answers::Code(0x800406AE), .loadNewFailed = answers::Code(0x800406AF),
                .absent = answers::Code(0x800406B0), .saveFailed = answers::Code(0x800406B1)},
      .handlers = {.create = answers::Code(0x800406B2), .load = answers::Code(0x800406B3),
                   .save = answers::Code(0x800406B4)},
      .showCreate = 1,
      .showSave = 1,
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class PercussionNoteName : public records::CreateLoadSave<records::data::PercussionNoteName> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "PercussionNoteName",
      .record = "PercussionNoteName",
      .textName = "PercussionNoteName",
      .sites = {.createFailed = answers::Code(0x800406B5), .loadNewFailed = answers::Code(0x800406B6),
                .absent = answers::PercussionNoteNameAbsent, .saveFailed = answers::Code(0x800406B8)},
      .handlers = {.create = answers::Code(0x800406B9), .load = answers::Code(0x800406BA),
                   .save = answers::Code(0x800406BB)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class PercussionNoteDef : public records::CreateLoadSave<records::data::PercussionNoteDef> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "PercussionNoteDef",
      .record = "PercussionNoteDef",
      .textName = "PercussionNoteDef",
      .sites = {.createFailed = answers::Code(0x800406C3), .loadNewFailed = answers::Code(0x800406C4),
                .absent = answers::PercussionNoteDefAbsent, .saveFailed = answers::Code(0x800406C6)},
      .handlers = {.create = answers::Code(0x800406C7), .load = answers::Code(0x800406C8),
                   .save = answers::Code(0x800406C9)},
  };

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

// A staff's percussion settings: the map it uses and which of the 128 MIDI
// keys it plays. `Tag` goes to the host by value with the keys on every call
// and is never written back. The host keeps the play map packed into eight
// 16-bit words; the object unpacks it after every successful load and packs
// it again before every save.
class DrumStaff : public records::CreateLoadSave<records::data::DrumStaff> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "DrumStaff",
      .record = "DrumStaff",
      .textName = "DrumStaff",
      .sites = {.createFailed = answers::Code(0x800406BC), .loadNewFailed = answers::Code(0x800406BD),
                .absent = answers::DrumStaffAbsent, .saveFailed = answers::Code(0x800406BF)},
      .handlers = {.create = answers::Code(0x800406C0), .load = answers::Code(0x800406C1),
                   .save = answers::Code(0x800406C2)},
      .showCreate = 1,
      .showSave = 1,
  };

  // Entry k (0 to 127): not 0 when the staff plays MIDI key k. Outside the
  // range a get answers 0 and a let does nothing; a let stores the value as
  // it is (any value but 0 counts as played).
  std::int16_t PlayMap(std::int32_t index) const;
  void PlayMap(std::int32_t index, std::int16_t value);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  void afterLoad() override { PlayMapIntoToBool(); }
  void beforeSave() override { PlayMapBoolToInt(); }

 private:
  using Record::Play;  // the packed block is the host's side of PlayMap
  void PlayMapBoolToInt();
  void PlayMapIntoToBool();
  std::array<std::int16_t, 128> playMap_{};
};

}  // namespace trelmont
