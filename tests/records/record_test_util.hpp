#pragma once
// A document and its module in force for each test, the error log as a list
// of lines, and helpers to catch the plug-in's raised errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "host/current.hpp"
#include "host/document_module.hpp"
#include "runtime/error.hpp"

namespace trelmont::test {

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { log.push_back(line); });
    host::SetCurrentModule(&module);
    module.startRecording();
  }
  void TearDown() override {
    host::SetCurrentModule(nullptr);
    ResetErrorsForTesting();
  }

  // The arguments of the last recorded call of a function, as they went in.
  std::vector<std::string> lastArgs(std::string_view function) const {
    for (auto it = module.calls().rbegin(); it != module.calls().rend(); ++it) {
      if (it->name == function) return it->in;
    }
    ADD_FAILURE() << "no call of " << function;
    return {};
  }

  host::Document doc;
  host::DocumentModule module{doc};
  std::vector<std::string> log;
};

// The error that `f` raises (number 0 and empty texts when it raises none).
inline rt::Error Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e;
  }
  return rt::Error(0, "", "");
}

// An error of the plug-in's own with this number and the usual description.
inline void ExpectOwn(const rt::Error& e, std::int32_t code) {
  EXPECT_EQ(e.number(), code) << std::hex << e.number();
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(e.description(), "Quavrel internal error");
}

}  // namespace trelmont::test
