#pragma once
// The record tests' fixture: the host fixture with the module recording its
// calls.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/host_test.hpp"

namespace trelmont::test {

// What one read left behind: whether it found the record (or the code it
// answered), the host calls it made, the handled error kept process-wide,
// the new log lines.
struct ReadTrace {
  std::int32_t answer = 0;
  std::vector<std::string> calls;
  std::int32_t errNumber = 0;
  std::string errSource;
  std::string errDescription;
  std::vector<std::string> log;
  bool operator==(const ReadTrace&) const = default;
};

class RecordTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    module.startRecording();
  }

  // The arguments of the last recorded call of a function, as they went in.
  std::vector<std::string> lastArgs(std::string_view function) const {
    for (auto it = module.calls().rbegin(); it != module.calls().rend(); ++it) {
      if (it->name == function) return it->in;
    }
    ADD_FAILURE() << "no call of " << function;
    return {};
  }

  // Runs `read` from a clean kept error and an empty call list, and says
  // what it left.
  ReadTrace Trace(const std::function<std::int32_t()>& read) {
    Errors().ErrNumber = 0;
    Errors().ErrSource.clear();
    Errors().ErrDescription.clear();
    module.clearCalls();
    const std::size_t logged = log.size();
    ReadTrace t;
    t.answer = read();
    for (const auto& c : module.calls()) t.calls.push_back(c.format());
    t.errNumber = Errors().ErrNumber;
    t.errSource = Errors().ErrSource;
    t.errDescription = Errors().ErrDescription;
    t.log.assign(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end());
    return t;
  }

  // A Load whose raised answers (any of `answers`) are caught as a handler
  // that takes them catches them: the answer's code, or 0 when it read.
  template <class F>
  static std::int32_t Caught(std::initializer_list<std::int32_t> answers, F&& load) {
    try {
      load();
      return 0;
    } catch (const rt::Error& e) {
      SaveError(e);
      for (std::int32_t code : answers)
        if (IsCode(e, code)) return code;
      throw;
    }
  }
};

}  // namespace trelmont::test
