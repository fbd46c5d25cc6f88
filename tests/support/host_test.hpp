#pragma once
// A document and its module in force for each test, the error log as a list
// of lines, and the error a call raises. The fixtures of the record and
// model layers build on this one.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "host/current.hpp"
#include "host/document_module.hpp"
#include "runtime/error.hpp"

namespace trelmont::test {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorsForTesting();
    logKinds.clear();
    SetErrorLogKindObserver([this](LogKind kind, const std::string& line) {
      log.push_back(line);
      logKinds[line] = kind;
    });
    host::SetCurrentModule(&module);
  }
  void TearDown() override {
    host::SetCurrentModule(nullptr);
    ResetErrorsForTesting();
  }

  host::Document doc;
  host::DocumentModule module{doc};
  std::vector<std::string> log;
  // The kind of each line logged since the set-up, by its text.
  std::map<std::string, LogKind> logKinds;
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

// Whether one line of `log` names all of `words`.
inline bool LogNames(const std::vector<std::string>& log, const std::vector<std::string>& words) {
  for (const std::string& line : log) {
    bool all = true;
    for (const std::string& w : words) all = all && line.find(w) != std::string::npos;
    if (all) return true;
  }
  return false;
}

// The log as one text, a line each, for failure messages.
inline std::string LogText(const std::vector<std::string>& log) {
  std::string text;
  for (const std::string& line : log) text += line + "\n";
  return text;
}

// A code written whole (0x8004xxxx) as the signed number errors carry.
inline std::int32_t Code(std::uint32_t whole) { return static_cast<std::int32_t>(whole); }

// The plug-in's own error with this number and the usual description; the
// code may be written whole or as the signed number.
inline void ExpectOwn(const rt::Error& e, std::uint32_t code) {
  EXPECT_EQ(e.number(), Code(code)) << std::hex << e.number();
  EXPECT_EQ(e.source(), "RarureRodoDi");
  EXPECT_EQ(e.description(), "Quavrel internal error");
}

}  // namespace trelmont::test
