#pragma once
// The application event log: once started with a target file, each event is
// appended to it as one line with a time stamp and its type.
//
// Several processes may append to one log at once (two conversions run side
// by side). Each write holds the file's lock, and a log given a heading (the
// line that names the run) writes it again before its entry wherever another
// writer has written since its own last line, all in one write: every line
// follows the heading of the run that wrote it.
#include <string>
#include <sys/types.h>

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
  // The text of the line, of the type Run, that names the run whose events
  // follow it; empty: none. A new text is written before the next event.
  void setHeading(const std::string& text);
  // Appends "YYYY-MM-DD HH:MM:SS<TAB>type<TAB>text" (CR LF), the type written
  // "Error", "Warning", "Notice" (the information type) or "Run", after the
  // heading where it is due (above). The text is written on one line
  // (`oneLineText`: line breaks and other control characters escaped).
  // Raises on failure.
  void write(const std::string& text, int type);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string heading_;
  // Where this log's last write left the file (its identity and its end):
  // an end elsewhere means another writer came in between.
  bool wrote_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t end_ = 0;
};

}  // namespace rt
