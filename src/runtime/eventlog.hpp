#pragma once
// The application event log: once started with a target file, each event is
// appended to it as one line with a time stamp and its type.
#include <string>

namespace rt {

namespace eventtype {
inline constexpr int Error = 1, Warning = 2, Information = 4;
// Not an event: the line that names the run whose events follow it.
inline constexpr int Run = 0;
}

class EventLog {
 public:
  // Starts logging to `path` (mode 0: the runtime's automatic mode, which for
  // us means a file). Raises when the target cannot be opened for appending.
  void start(const std::string& path, int mode);
  bool started() const { return !path_.empty(); }
  // Appends "YYYY-MM-DD HH:MM:SS<TAB>type<TAB>text" (CR LF), the type written
  // "Error", "Warning", "Notice" (the information type) or "Run". Raises on
  // failure.
  void write(const std::string& text, int type);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace rt
