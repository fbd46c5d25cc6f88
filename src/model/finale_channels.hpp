#pragma once
// The host's 64 MIDI playback channels as numbered slots 1 to 64, each tied
// to an output device, a port and a channel 1 to 16, with the bank and
// program chosen for it. The output devices come from the host's MIDI
// settings file "FinMidi.ini" (next to its INI file); slots the file leaves
// free get a default layout of four ports of 16 channels.
#include <array>
#include <cstdint>
#include <string>

namespace trelmont {

class FinaleChannels {
 public:
  static constexpr std::int16_t kMaxChannel = 64;

  // Fills the slots from the settings file, then gives defaults to the free
  // ones. Slots assigned by an earlier call stay.
  void Initialize();
  // The first slot of the named device, else the first of the port, else 1.
  std::int16_t First(const std::string& deviceName, std::int16_t port);

  // Indexed by slot 1..64; any other index logs and raises 0x80040617.
  bool Assigned(std::int32_t slot) const;
  std::string DeviceName(std::int32_t slot) const;
  std::int16_t Port(std::int32_t slot) const;
  std::int16_t Channel(std::int32_t slot) const;
  std::int16_t Bank(std::int32_t slot) const;
  void Bank(std::int32_t slot, std::int16_t value);
  std::int16_t Program(std::int32_t slot) const;
  // Also raises LastChannelProgrammed to the slot.
  void Program(std::int32_t slot, std::int16_t value);

  std::int16_t MaxChannel() const { return kMaxChannel; }
  bool MultiDevice() const { return multiDevice_; }
  std::int16_t LastChannelProgrammed() const { return lastProgrammed_; }

 private:
  struct Slot {
    bool assigned = false;
    std::string deviceName;
    std::int16_t port = 0;
    std::int16_t channel = 0;
    std::int16_t bank = 0;
    std::int16_t program = 0;
  };
  const Slot& At(std::int32_t slot, const char* property, bool isLet) const;
  Slot& At(std::int32_t slot, const char* property, bool isLet);
  void InitializeDefault(bool force);
  void ReadDevices();

  std::array<Slot, kMaxChannel> slots_{};
  bool multiDevice_ = false;
  std::int16_t lastProgrammed_ = 0;
};

}  // namespace trelmont
