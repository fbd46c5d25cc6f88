#pragma once
// Shared helpers of the notation tests: the error log as a list of lines,
// raised errors caught for inspection, and small XML fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.hpp"
#include "runtime/error.hpp"

namespace trelmont::testing {

class LoggedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    SetErrorLogObserver([this](const std::string& line) { log.push_back(line); });
  }
  void TearDown() override { ResetErrorsForTesting(); }
  std::vector<std::string> log;
};

// The error that `f` raises; a failed expectation when it raises nothing.
inline rt::Error raisedBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e;
  }
  ADD_FAILURE() << "nothing was raised";
  return rt::Error(0, "", "");
}

inline std::int32_t code(std::uint32_t full) { return static_cast<std::int32_t>(full); }

// The plug-in's own error with this code and the internal-error description.
#define EXPECT_OWN_ERROR(error, fullCode)                            \
  do {                                                               \
    const rt::Error& e_ = (error);                                   \
    EXPECT_EQ(e_.number(), ::trelmont::testing::code(fullCode));     \
    EXPECT_EQ(e_.source(), "RarureRodoDi");                          \
    EXPECT_EQ(e_.description(), "Quavrel internal error");           \
  } while (0)

}  // namespace trelmont::testing
