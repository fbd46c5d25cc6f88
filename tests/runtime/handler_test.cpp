// The handler mechanism with a convention like the converter library's: no
// fixed description (the label and the cause become the description).
#include "runtime/handler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;

const rt::Convention kLabelled{"Converter", nullptr, {}, nullptr, nullptr};
const rt::Convention kLogged{"Plugin", [](const std::string& l) { gLog.push_back(l); }, "internal", nullptr, nullptr};

TEST(Handler, ForeignErrorGetsTheProcedureCodeAndLabel) {
  try {
    rt::guard(kLabelled, "Converter Load error ", 0x80041000, [] { rt::raiseRuntime(rt::err::Subscript); });
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80041000));
    EXPECT_EQ(e.source(), "Converter");
    EXPECT_EQ(e.description(), "Converter Load error 9: Subscript out of range");
  }
}

TEST(Handler, OwnErrorPassesUnchangedThroughEveryLevel) {
  gLog.clear();
  auto inner = [] { rt::failAt(kLogged, 0x80040123, "site failed"); };
  auto middle = [&] { rt::guard(kLogged, "Middle error ", 0x80040002, inner); };
  try {
    rt::guard(kLogged, "Outer error ", 0x80040001, middle);
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), 0x80040123);
    EXPECT_EQ(e.description(), "internal");
    EXPECT_EQ(e.cause(), "site failed");  // what the log says travels with it
  }
  EXPECT_EQ(gLog, std::vector<std::string>{"site failed"});
}

// The log line written where a foreign error was replaced is the replacement's
// cause, through every level above.
TEST(Handler, TheLoggedLineTravelsAsTheCause) {
  gLog.clear();
  auto inner = [] { rt::guard(kLogged, "Inner error ", 0x80040003, [] { rt::raiseRuntime(rt::err::Overflow); }); };
  try {
    rt::guard(kLogged, "Outer error ", 0x80040001, inner);
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), 0x80040003);
    EXPECT_EQ(e.description(), "internal");
    EXPECT_EQ(e.cause(), "Inner error 6: Overflow");
  }
  EXPECT_EQ(gLog, std::vector<std::string>{"Inner error 6: Overflow"});
}

TEST(Handler, StandardLibraryExceptionsBecomeRuntimeErrors) {
  gLog.clear();
  EXPECT_THROW(rt::guard(kLogged, "P error ", 0x80040005, [] { throw std::runtime_error("boom"); }), rt::Error);
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_EQ(gLog[0], "P error 51: Internal error (boom)");
}

TEST(Handler, SavingFormMayEndNormally) {
  auto tolerant = [](bool fail) {
    return rt::guardSaving(
        kLabelled, "X error ", 0x80040010,
        [&]() -> std::string {
          if (fail) rt::raise(0x800404F1, "Converter", "x");
          return "value";
        },
        [](const rt::Error& e) -> std::optional<std::string> {
          if (e.number() == static_cast<std::int32_t>(0x800404F1)) return std::string();
          return std::nullopt;
        });
  };
  EXPECT_EQ(tolerant(false), "value");
  EXPECT_EQ(tolerant(true), "");
  // A code it does not name still gets the standard steps.
  EXPECT_THROW(rt::guardSaving(
                   kLabelled, "X error ", 0x80040010, [] { rt::raiseRuntime(rt::err::Overflow); },
                   [](const rt::Error&) { return false; }),
               rt::Error);
}

}  // namespace
