#pragma once
// The file-system pieces the system uses: path parts, existence tests, and
// 8-bit text files read and written line by line in an ANSI code page.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::fs {

std::string BuildPath(std::string_view folder, std::string_view name);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
std::string GetParentFolderName(std::string_view path);
std::string GetFileName(std::string_view path);
std::string GetBaseName(std::string_view path);
std::string GetExtensionName(std::string_view path);

// Reads a whole file's bytes; runtime error 53 when it is missing, 76 when its
// folder is, 70 when it cannot be read.
std::string ReadAllBytes(const std::string& path);

// A file's bytes read piece by piece, for a reader that needs no more of the
// file at once than it is working on. Opening raises what ReadAllBytes
// raises; a failed read raises runtime error 70.
class ByteReader {
 public:
  explicit ByteReader(const std::string& path);
  ~ByteReader();
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // Up to `size` bytes into `out`; 0 at the end of the file.
  std::size_t read(char* out, std::size_t size);
  // The size of a regular file when it was opened; nothing for another kind
  // of file, whose end is known only when it is met.
  std::optional<std::size_t> size() const { return size_; }

 private:
  std::FILE* file_ = nullptr;
  std::optional<std::size_t> size_;
};

// Writes bytes through a temporary file renamed over the target, so that a
// failed write leaves what was there before.
void WriteAllBytes(const std::string& path, std::string_view bytes);

// An 8-bit text file read line by line; lines end in LF, CR LF or CR alone
// (any CRs in front of an LF count with it) and come back as UTF-8.
class LineReader {
 public:
  LineReader(const std::string& path, int codePage);
  explicit LineReader(const std::string& path);
  bool atEnd() const { return next_ >= lines_.size(); }
  // Runtime error 62 past the last line.
  std::string readLine();
  std::size_t lineNumber() const { return next_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// An 8-bit text file written line by line (each line ends in CR LF). Nothing
// reaches the target until `close`; a writer dropped without it leaves the
// target as it was.
class LineWriter {
 public:
  LineWriter(const std::string& path, int codePage, bool overwrite = true);
  explicit LineWriter(const std::string& path, bool overwrite = true);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void write(std::string_view utf8);
  // Bytes as they are, without the code page.
  void writeBytes(std::string_view bytes);
  void writeLine(std::string_view utf8);
  void close();

 private:
  std::string path_;
  std::string temp_;
  int codePage_;
  std::FILE* file_ = nullptr;
};

}  // namespace rt::fs
