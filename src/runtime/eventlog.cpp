#include "runtime/eventlog.hpp"

#include <cstdio>
#include <ctime>

#include "runtime/error.hpp"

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

}  // namespace

void EventLog::start(const std::string& path, int /*mode*/) {
  if (path.empty()) raiseRuntime(err::BadFileName);
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) raiseRuntime(err::PathFileAccess);
  std::fclose(f);
  path_ = path;
}

void EventLog::write(const std::string& text, int type) {
  if (path_.empty()) raiseRuntime(err::BadFileName);
  std::FILE* f = std::fopen(path_.c_str(), "ab");
  if (!f) raiseRuntime(err::PathFileAccess);
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const std::string line = std::string(stamp) + "\t" + typeName(type) + "\t" + text + "\r\n";
  // The log is read with ordinary text tools: keep it UTF-8.
  const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) raiseRuntime(err::PathFileAccess);
}

}  // namespace rt
