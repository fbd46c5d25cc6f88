#pragma once
// The record tests' fixture: the host fixture with the module recording its
// calls.
#include <string>
#include <string_view>
#include <vector>

#include "support/host_test.hpp"

namespace trelmont::test {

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
};

}  // namespace trelmont::test
