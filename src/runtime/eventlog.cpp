#include "runtime/eventlog.hpp"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/error.hpp"
#include "runtime/strings.hpp"

namespace rt {
namespace {

const char* typeName(int type) {
  switch (type) {
    case eventtype::Error: return "Error";
    case eventtype::Warning: return "Warning";
    case eventtype::Run: return "Run";
    // The log's information events are the remarks of the converters' own
    // rules (a value held at its nearest form, definitions read offline):
    // the log calls them what a reader takes them for.
    default: return "Notice";
  }
}

// The log's file, open for appending (and for reading its last byte, where
// the user may) and locked against the other writers until it is closed.
class LockedFile {
 public:
  explicit LockedFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    // A file system without locks still takes the line: a write of one
    // line seldom meets another.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool open() const { return fd_ >= 0; }
  bool stat(struct stat& st) const { return ::fstat(fd_, &st) == 0; }
  // Whether the file ends in a line break (an empty one does, and one that
  // cannot be read is taken to).
  bool endsALine(off_t size) const {
    char last = '\n';
    return size == 0 || ::pread(fd_, &last, 1, size - 1) != 1 || last == '\n';
  }
  bool writeAll(const std::string& bytes) const {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

void EventLog::start(const std::string& path, int /*mode*/) {
  if (path.empty()) raiseRuntime(err::BadFileName);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) raiseRuntime(err::PathFileAccess);
  ::close(fd);
  path_ = path;
  wrote_ = false;
}

void EventLog::setHeading(const std::string& text) {
  if (text == heading_) return;
  heading_ = text;
  wrote_ = false;
}

void EventLog::write(const std::string& text, int type) {
  if (path_.empty()) raiseRuntime(err::BadFileName);
  const LockedFile file(path_);
  struct stat st {};
  if (!file.open() || !file.stat(st)) raiseRuntime(err::PathFileAccess);
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  auto line = [&](const std::string& t, int kind) {
    // The log is read with ordinary text tools: keep it UTF-8, one entry a
    // line.
    return std::string(stamp) + "\t" + typeName(kind) + "\t" + oneLineText(t) + "\r\n";
  };
  std::string bytes;
  const bool ours = wrote_ && st.st_dev == device_ && st.st_ino == inode_ && st.st_size == end_;
  if (!ours) {
    // A writer that stopped inside a line (killed while it wrote) leaves it
    // open: this entry starts a line of its own all the same.
    if (!file.endsALine(st.st_size)) bytes += "\r\n";
    if (!heading_.empty()) bytes += line(heading_, eventtype::Run);
  }
  bytes += line(text, type);
  if (!file.writeAll(bytes)) raiseRuntime(err::PathFileAccess);
  struct stat after {};
  if (!file.stat(after)) raiseRuntime(err::PathFileAccess);
  wrote_ = true;
  device_ = after.st_dev;
  inode_ = after.st_ino;
  end_ = after.st_size;
}

}  // namespace rt
