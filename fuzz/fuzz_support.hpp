#pragma once
// What every fuzz target shares: message boxes answered at once and never
// kept, a scratch file of this process for readers that take a path, and the
// one rule that a reader may refuse its input only with its own raised error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

// A folder of this process in memory where the system has one (the
// converters' writers flush every file to its disk), else under the
// temporary folder.
inline const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    std::error_code ignored;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::filesystem::path p = base / ("kestrin-fuzz-" + std::to_string(::getpid()));
    // libFuzzer ends without running exit handlers, so each run clears the
    // folders of runs whose process is gone.
    for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
      const std::string name = entry.path().filename().string();
      const std::string prefix = "kestrin-fuzz-";
      if (name.rfind(prefix, 0) != 0) continue;
      if (!std::filesystem::exists("/proc/" + name.substr(prefix.size()), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    }
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

// Writes `bytes` to the scratch file `name` and answers its path. Plainly,
// without the system's safe writer: its flush to the disk would cost more
// than the reading under test.
inline std::string scratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = (scratchFolder() / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) __builtin_trap();
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) __builtin_trap();
  std::fclose(f);
  return path;
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A finding that no sanitizer sees: what went wrong, then the crash that
// libFuzzer keeps.
[[noreturn]] inline void finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

}  // namespace kestrin_fuzz
