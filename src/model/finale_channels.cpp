/*
 * Builds and serves a table of 64 playback slots, each with a device name, port, channel, bank and
 * program. Initialize first lets ReadDevices claim slots for the output devices listed in the
 * settings file, then has InitializeDefault fill those still unassigned, so the two must run in
 * that order. First turns a device name or port into a slot number. The per-slot readers and
 * writers share At, which checks the index before touching the table.
 */
#include "model/finale_channels.hpp"

#include <cstddef>
#include <optional>

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "common/win_api.hpp"
#include "model/answered.hpp"
#include "records/answers.hpp"
#include "records/record.hpp"
#include "runtime/fs.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

constexpr std::string_view kSettingsFile = "FinMidi.ini";
constexpr std::string_view kSection = "MMEDRVR";
// Passed as the fallback when a key is read, so getting it back tells a missing entry from a
// device name.
constexpr std::string_view kNoData = "CannotFindTheData";
constexpr std::int32_t kSubscriptCode = static_cast<std::int32_t>(0x80040617);

// Characters (not bytes) of a UTF-8 text.
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::int32_t count) {
  std::size_t at = 0;
  for (std::int32_t k = 0; k < count && at < text.size(); ++k) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// A value of the settings file, or the "no data" text. The answer is the
// part of the buffer that the reader says it filled.
std::string Profile(const std::string& file, const std::string& key, std::int32_t room) {
  std::string buffer(static_cast<std::size_t>(room), ' ');
  const std::int32_t count =
      GetPrivateProfileString(std::string(kSection), key, std::string(kNoData), buffer, room, file);
  return FirstCharacters(buffer, count);
}

// A device's first slot as written in the file; none when the text is not a
// number. A number beyond 16 bits lies outside 1..64 like any other.
std::optional<std::int16_t> Base(const std::string& text) {
  if (!rt::isNumeric(text)) return std::nullopt;
  // Only the runtime's own overflow counts as no base; another error goes on to the caller.
  try {
    return rt::toInt16(text);
  } catch (const rt::Error& e) {
    if (e.number() == rt::err::Overflow && e.source() == rt::kRuntimeSource) return std::nullopt;
    throw;
  }
}

// The settings file next to the host's INI file; the bare name when the host
// cannot say where its INI file is.
std::string SettingsPath() {
  std::string folder;
  model::Answered({answers::Code(0x800404F0), answers::Code(0x800404F1), answers::Code(0x800404F4)},
                  [&] { folder = rt::fs::GetParentFolderName(FtxGetIniFileName()); });
  return folder.empty() ? std::string(kSettingsFile) : rt::fs::BuildPath(folder, kSettingsFile);
}

}  // namespace

void FinaleChannels::Initialize() {
  Guard("FinaleChannels Initialize error ", answers::Code(0x80040618), [&] {
    multiDevice_ = false;
    ReadDevices();
    // False keeps the slots ReadDevices has just filled; true would overwrite them and clear their
    // bank and program.
    InitializeDefault(false);
    lastProgrammed_ = 0;
  });
}

void FinaleChannels::ReadDevices() {
  const std::string file = SettingsPath();
  std::int16_t devices = 0;
  for (int d = 1; d <= 8; ++d) {
    const std::string name = Profile(file, std::to_string(d) + "OutName", 256);
    // A missing name ends the scan, while an unusable entry only passes to the next number.
    if (name == kNoData) break;
    if (name == "(none)" || Characters(name) < 2) continue;
    // The fallback text may not fit in 8 characters, but the part that does is still no number, so
    // a missing base skips the device.
    const std::string baseText = Profile(file, std::to_string(d) + "OutBase", 8);
    const std::optional<std::int16_t> base = Base(baseText);
    if (!base || *base < 1 || *base > kMaxChannel) continue;
    const std::int16_t b = *base;
    // Counts accepted devices, not entry numbers: if only entries 1 and 3 are usable, they become
    // ports 1 and 2.
    ++devices;
    for (std::int16_t c = 1; c <= 16; ++c) {
      const int s = b + c - 1;
      // A base of 60 leaves room for channels 1 to 5 only, in slots 60 to 64.
      if (s > kMaxChannel) break;
      Slot& slot = slots_[static_cast<std::size_t>(s - 1)];
      // The earlier device keeps a contested slot: with bases 1 and 9, the second device gets
      // slots 17 to 24 as its channels 9 to 16.
      if (slot.assigned) continue;
      slot = Slot{true, name, devices, c, 0, 0};
    }
  }
  multiDevice_ = devices >= 2;
}

void FinaleChannels::InitializeDefault(bool force) {
  Guard("FinaleChannels InitializeDefault error ", answers::Code(0x80040619), [&] {
    for (int s = 1; s <= kMaxChannel; ++s) {
      Slot& slot = slots_[static_cast<std::size_t>(s - 1)];
      if (slot.assigned && !force) continue;
      // Slot 16 gives remainder 0 and so channel 16 of port 0; slot 17 starts port 1 at channel 1.
      const int channel = s % 16;
      slot = Slot{
          true, {}, static_cast<std::int16_t>((s - 1) / 16), static_cast<std::int16_t>(channel == 0 ? 16 : channel),
          0,    0};
    }
  });
}

std::int16_t FinaleChannels::First(const std::string& deviceName, std::int16_t port) {
  return Guard("FinaleChannels First error ", answers::Code(0x80040638), [&]() -> std::int16_t {
    // Default slots have an empty device name, so an empty request must skip this search or it
    // could match one of them.
    if (!deviceName.empty()) {
      for (int s = 1; s <= kMaxChannel; ++s)
        if (slots_[static_cast<std::size_t>(s - 1)].deviceName == deviceName) return static_cast<std::int16_t>(s);
    }
    for (int s = 1; s <= kMaxChannel; ++s)
      if (slots_[static_cast<std::size_t>(s - 1)].port == port) return static_cast<std::int16_t>(s);
    return 1;
  });
}

const FinaleChannels::Slot& FinaleChannels::At(std::int32_t slot, const char* property, bool isLet) const {
  records::LoggedSubscriptCheck("FinaleChannels", kSubscriptCode, property, slot, 1, kMaxChannel, isLet);
  return slots_[static_cast<std::size_t>(slot - 1)];
}

FinaleChannels::Slot& FinaleChannels::At(std::int32_t slot, const char* property, bool isLet) {
  records::LoggedSubscriptCheck("FinaleChannels", kSubscriptCode, property, slot, 1, kMaxChannel, isLet);
  return slots_[static_cast<std::size_t>(slot - 1)];
}

bool FinaleChannels::Assigned(std::int32_t slot) const { return At(slot, "Assigned", false).assigned; }
std::string FinaleChannels::DeviceName(std::int32_t slot) const { return At(slot, "DeviceName", false).deviceName; }
std::int16_t FinaleChannels::Port(std::int32_t slot) const { return At(slot, "Port", false).port; }
std::int16_t FinaleChannels::Channel(std::int32_t slot) const { return At(slot, "Channel", false).channel; }
std::int16_t FinaleChannels::Bank(std::int32_t slot) const { return At(slot, "Bank", false).bank; }
void FinaleChannels::Bank(std::int32_t slot, std::int16_t value) { At(slot, "Bank", true).bank = value; }
std::int16_t FinaleChannels::Program(std::int32_t slot) const { return At(slot, "Program", false).program; }

void FinaleChannels::Program(std::int32_t slot, std::int16_t value) {
  At(slot, "Program", true).program = value;
  // At raises on a bad index before the mark can move. The mark keeps the highest slot:
  // programming 5 and then 3 leaves it at 5.
  if (slot > lastProgrammed_) lastProgrammed_ = static_cast<std::int16_t>(slot);
}

}  // namespace trelmont
