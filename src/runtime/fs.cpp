/*
 * Splits and joins paths, tests for files and folders, and reads and writes 8-bit files, raising
 * runtime errors when an open, read or write fails. Reading goes through ByteReader: ReadAllBytes
 * drains one, and LineReader splits and converts that result in its constructor, so the file is
 * closed before the first readLine. Writing goes through LineWriter, which fills a temporary file
 * and renames it over the target in close. A non-null file_ marks a writer as open; writes need
 * it, and the destructor discards the temporary file while it is set.
 */
#include "runtime/fs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/codepage.hpp"
#include "runtime/error.hpp"

namespace rt::fs {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::size_t lastSeparator(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (isSeparator(path[i - 1])) return i - 1;
  return std::string_view::npos;
}

[[noreturn]] void raiseForErrno(int e, const std::string& path) {
  switch (e) {
    // ENOENT does not tell a missing file from a missing folder, so the parent is looked up: for
    // data/in.txt the error is FileNotFound if data exists and PathNotFound if not. A bare name
    // has an empty parent and counts as FileNotFound.
    case ENOENT: raiseRuntime(FolderExists(GetParentFolderName(path)) || GetParentFolderName(path).empty()
                                  ? err::FileNotFound
                                  : err::PathNotFound);
    case ENOTDIR: raiseRuntime(err::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS: raiseRuntime(err::PermissionDenied);
    case EISDIR: raiseRuntime(err::PathFileAccess);
    case ENAMETOOLONG: raiseRuntime(err::BadFileName);
    case ENOMEM: throw std::bad_alloc();  // out of memory, as for a refused allocation
    default: raiseRuntime(err::PathFileAccess);
  }
}

}  // namespace

std::string BuildPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string p(folder);
  if (!isSeparator(p.back())) p += '/';
  std::string_view n = name;
  while (!n.empty() && isSeparator(n.front())) n.remove_prefix(1);
  p += n;
  return p;
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Trailing separators go first, so a/b/ has the parent a, not a/b. One character is left so that /
// stays its own parent. A bare name gives an empty string, which the callers here take as the
// current folder.
std::string GetParentFolderName(std::string_view path) {
  while (path.size() > 1 && isSeparator(path.back())) path.remove_suffix(1);
  const std::size_t at = lastSeparator(path);
  if (at == std::string_view::npos) return {};
  if (at == 0) return "/";
  return std::string(path.substr(0, at));
}

std::string GetFileName(std::string_view path) {
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  const std::size_t at = lastSeparator(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string GetBaseName(std::string_view path) {
  std::string name = GetFileName(path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string GetExtensionName(std::string_view path) {
  std::string name = GetFileName(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string ReadAllBytes(const std::string& path) {
  ByteReader reader(path);
  std::string bytes;
  if (reader.size()) bytes.reserve(*reader.size());
  char buf[65536];
  while (const std::size_t n = reader.read(buf, sizeof buf)) bytes.append(buf, n);
  return bytes;
}

ByteReader::ByteReader(const std::string& path) {
  if (path.empty()) raiseRuntime(err::BadFileName);
  // fopen can open a folder for reading on some systems and fail only at the first read, so
  // folders are refused here.
  if (FolderExists(path)) raiseRuntime(err::PathFileAccess);
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) raiseForErrno(errno, path);
  struct stat st {};
  if (::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::size_t>(st.st_size);
}

ByteReader::~ByteReader() { std::fclose(file_); }

std::size_t ByteReader::read(char* out, std::size_t size) {
  const std::size_t n = std::fread(out, 1, size, file_);
  // A read that fails after delivering some bytes returns those first; the stream's error flag
  // stays set, so a later call that gets none raises instead of looking like the end of the file.
  if (n == 0 && std::ferror(file_)) raiseRuntime(err::PathFileAccess);
  return n;
}

void WriteAllBytes(const std::string& path, std::string_view bytes) {
  LineWriter w(path, 1252, true);
  w.writeBytes(bytes);
  w.close();
}

LineReader::LineReader(const std::string& path) : LineReader(path, systemCodePage()) {}

LineReader::LineReader(const std::string& path, int codePage) {
  const std::string bytes = ReadAllBytes(path);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines_.push_back(fromAnsi(std::string_view(bytes).substr(start, end - start), codePage));
    if (end == bytes.size()) break;
    // CRs in front of an LF belong to its line end (a file converted twice
    // carries CR CR LF); every other CR ends a line of its own.
    std::size_t next = end;
    while (next < bytes.size() && bytes[next] == '\r') ++next;
    if (next < bytes.size() && bytes[next] == '\n') {
      start = next + 1;
      continue;
    }
    // No LF follows the run, so each CR ends a line: for a CR CR b, end is 1 and next is 3, which
    // gives a, one empty line and then b.
    for (std::size_t cr = end + 1; cr < next; ++cr) lines_.emplace_back();
    start = next;
  }
}

std::string LineReader::readLine() {
  if (atEnd()) raiseRuntime(err::InputPastEnd);
  return lines_[next_++];
}

LineWriter::LineWriter(const std::string& path, bool overwrite) : LineWriter(path, systemCodePage(), overwrite) {}

LineWriter::LineWriter(const std::string& path, int codePage, bool overwrite) : path_(path), codePage_(codePage) {
  if (path.empty()) raiseRuntime(err::BadFileName);
  if (FolderExists(path)) raiseRuntime(err::PathFileAccess);
  if (!overwrite && FileExists(path)) raiseRuntime(err::FileAlreadyExists);
  const std::string folder = GetParentFolderName(path);
  if (!folder.empty() && !FolderExists(folder)) raiseRuntime(err::PathNotFound);
  // The rename below would replace a file the user may not write (read-only,
  // in a folder that may be written): refused as writing it in place would be.
  if (FileExists(path) && ::access(path.c_str(), W_OK) != 0) raiseRuntime(err::PermissionDenied);
  // The temporary file sits in the target's own folder because rename cannot cross file systems;
  // for out/a.txt it is out/.a.txt. followed by six characters that mkstemp picks.
  std::string pattern = BuildPath(folder.empty() ? "." : folder, "." + GetFileName(path) + ".XXXXXX");
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());
  if (fd < 0) raiseForErrno(errno, path);
  temp_.assign(buf.data());
  file_ = ::fdopen(fd, "wb");
  // The destructor does not run for a constructor that throws, so the descriptor and the file are
  // released by hand.
  if (!file_) {
    ::close(fd);
    ::unlink(temp_.c_str());
    raiseRuntime(err::PathFileAccess);
  }
}

LineWriter::~LineWriter() {
  if (file_) {
    std::fclose(file_);
    ::unlink(temp_.c_str());
  }
}

void LineWriter::write(std::string_view utf8) {
  if (!file_) raiseRuntime(err::BadFileName);
  const std::string bytes = toAnsi(utf8, codePage_);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) raiseRuntime(err::PathFileAccess);
}

void LineWriter::writeBytes(std::string_view bytes) {
  if (!file_) raiseRuntime(err::BadFileName);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) raiseRuntime(err::PathFileAccess);
}

void LineWriter::writeLine(std::string_view utf8) {
  write(utf8);
  write("\r\n");
}

void LineWriter::close() {
  if (!file_) return;
  std::FILE* f = file_;
  // Cleared before anything can fail: a second close does nothing, and the destructor will not
  // close the stream again. From here each failure path removes the temporary file itself.
  file_ = nullptr;
  // The data is forced to disk before the rename, so that the target's name does not come to point
  // at unwritten contents. fwrite may have filled just a buffer, so a full disk can first show
  // here. fclose below runs even after a failure, to free the stream.
  const bool flushed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!flushed || !closed) {
    ::unlink(temp_.c_str());
    raiseRuntime(err::PathFileAccess);
  }
  // A replaced file keeps its permissions (a private score stays private); a
  // new one gets the usual ones rather than mkstemp's private ones.
  struct stat existing {};
  if (::stat(path_.c_str(), &existing) == 0) {
    ::chmod(temp_.c_str(), existing.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp_.c_str(), 0666 & ~mask);
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    // Kept because unlink may change errno.
    const int e = errno;
    ::unlink(temp_.c_str());
    raiseForErrno(e, path_);
  }
}

}  // namespace rt::fs
