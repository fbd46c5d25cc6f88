#pragma once
// What every fuzz target shares: message boxes answered at once and never
// kept, a scratch file of this process for readers that take a path, and the
// one rule that a reader may refuse its input only with its own raised error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/fs.hpp"
#include "runtime/msgbox.hpp"

namespace kestrin_fuzz {

// Answers every box with its default button and keeps nothing, so that a long
// run does not grow.
class SilentMessageBoxes : public rt::MessageBoxService {
 public:
  int show(const rt::MessageBoxCall& call) override { return rt::defaultAnswer(call.buttons); }
};

inline void silenceMessageBoxes() {
  static const bool done = [] {
    rt::setMessageBoxService(std::make_shared<SilentMessageBoxes>());
    return true;
  }();
  (void)done;
}

// A folder of this process under the system's temporary folder.
inline const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("kestrin-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

// Writes `bytes` to the scratch file `name` and answers its path.
inline std::string scratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = (scratchFolder() / name).string();
  rt::fs::WriteAllBytes(path, bytes);
  return path;
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kestrin_fuzz
