// The call recorder and failure injection that the record classes' tests use.
#include <gtest/gtest.h>

#include "host/document_module.hpp"
#include "host_test_util.hpp"
#include "runtime/error.hpp"

namespace host {
namespace {

using test::call;
using test::Fields16;
using test::join;

// Checks the document module's test hooks: recorded calls, call counts, and calls made to answer 0
// or raise. Each test starts from three measure specs, the second holding 4 and 1024, with the
// counts at zero. Faults are armed first; a function is then called by name, and its result comes
// back as the answer and through the reference arguments.
class SupportTest : public ::testing::Test {
 protected:
  Document doc;
  DocumentModule m{doc};
  void SetUp() override {
    // Three creates with -1 take the numbers 1 to 3, so one more create in a test gives 4.
    for (int i = 0; i < 3; ++i) {
      std::int16_t c = -1, n = 0;
      ASSERT_EQ(call(m, "CreateMeasureSpec", {ref16(c), ref16(n)}), 1);
    }
    Fields16 f(11);
    f.v[2] = 4;
    f.v[3] = 1024;
    ASSERT_EQ(call(m, "SaveMeasureSpec", join({val16(2), val16(0)}, f.vals())), 1);
    // Drops the three creates and the save from the counts; otherwise callCount() in the
    // any-function test would be 8, not 4.
    m.resetCounts();
  }
};

TEST_F(SupportTest, TheRecorderKeepsNamesAndArgumentsInOrder) {
  m.startRecording();
  std::int16_t c = -1, i = 0;
  call(m, "CreateMeasureSpec", {ref16(c), ref16(i)});
  Fields16 f(11);
  call(m, "LoadMeasureSpec", join({val16(2), val16(0)}, f.refs()));
  std::string name;
  std::int16_t cs = 0, pf = 0;
  call(m, "LoadFontInfo", {val16(1), val16(0), ref16(cs), ref16(pf), textRef(name)});
  m.stopRecording();
  call(m, "LoadMeasureSpec", join({val16(2), val16(0)}, f.refs()));

  const auto& calls = m.calls();
  ASSERT_EQ(calls.size(), 3u);
  // A reference the call changed shows both values, before and after; one left alone shows a
  // single value.
  EXPECT_EQ(calls[0].format(), "CreateMeasureSpec(&-1>4, &0)");
  EXPECT_EQ(calls[0].result, 1);
  EXPECT_EQ(calls[1].name, "LoadMeasureSpec");
  // Two key values come before the 11 fields, so argument 4 is field 2 of the spec.
  ASSERT_EQ(calls[1].in.size(), 13u);
  EXPECT_EQ(calls[1].in[0], "2");
  EXPECT_EQ(calls[1].in[4], "&0");
  EXPECT_EQ(calls[1].out[4], "&4");     // Beats
  EXPECT_EQ(calls[1].out[5], "&1024");  // DivBeat
  EXPECT_EQ(calls[2].format(), "LoadFontInfo(1, 0, &0, &0, &\"\")");
  EXPECT_EQ(calls[2].result, 0);
}

TEST_F(SupportTest, TheKthCallOfAFunctionAnswersZero) {
  m.failCall("LoadMeasureSpec", 2);
  Fields16 f(11);
  std::vector<std::int32_t> answers;
  // Only the second call fails, and the failed call is counted too.
  for (int k = 0; k < 3; ++k) answers.push_back(call(m, "LoadMeasureSpec", join({val16(1), val16(0)}, f.refs())));
  EXPECT_EQ(answers, (std::vector<std::int32_t>{1, 0, 1}));
  EXPECT_EQ(m.callCount("LoadMeasureSpec"), 3);
  m.clearFaults();
  // With no call number the fault stays on, so both saves answer 0.
  m.failCall("SaveMeasureSpec");
  EXPECT_EQ(call(m, "SaveMeasureSpec", join({val16(1), val16(0)}, f.vals())), 0);
  EXPECT_EQ(call(m, "SaveMeasureSpec", join({val16(1), val16(0)}, f.vals())), 0);
}

TEST_F(SupportTest, ACreateCanChangeTheKeysAndThenFail) {
  m.failCreateAfterKeys("CreateMeasureSpec");
  std::int16_t c = -1, i = 0;
  EXPECT_EQ(call(m, "CreateMeasureSpec", {ref16(c), ref16(i)}), 0);
  // The key reference is already 4 although the create failed and no record 4 exists, so a caller
  // must go by the answer.
  EXPECT_EQ(c, 4);
  EXPECT_EQ(doc.find(*findKind("MeasureSpec"), Key{{4, 0, 0}}), nullptr);
}

TEST_F(SupportTest, ALoadCanFillSomeFieldsAndThenFail) {
  m.failLoadAfterFields("LoadMeasureSpec", 3);
  Fields16 f(11);
  // -9 marks a field the load did not write; three written fields means indices 0 to 2.
  f.v.assign(11, -9);
  EXPECT_EQ(call(m, "LoadMeasureSpec", join({val16(2), val16(0)}, f.refs())), 0);
  EXPECT_EQ(f.v[0], 0);
  EXPECT_EQ(f.v[2], 4);   // Beats: the third field, written
  EXPECT_EQ(f.v[3], -9);  // DivBeat: left as it was
}

TEST_F(SupportTest, ACallCanRaiseAForeignError) {
  m.raiseOnCall("SaveMeasureSpec", 1, 48, "KestrinHostTest", "Error in loading DLL");
  m.startRecording();
  Fields16 f(11);
  try {
    call(m, "SaveMeasureSpec", join({val16(2), val16(0)}, f.vals()));
    FAIL() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_EQ(e.number(), 48);
    EXPECT_EQ(e.source(), "KestrinHostTest");
  }
  ASSERT_EQ(m.calls().size(), 1u);
  EXPECT_TRUE(m.calls()[0].raised);
  // The record was not touched; the second call goes through.
  EXPECT_EQ(doc.find(*findKind("MeasureSpec"), Key{{2, 0, 0}})->nums[2], 4);
  // f still holds zeros, so this save replaces the 4 and has to follow the check above.
  EXPECT_EQ(call(m, "SaveMeasureSpec", join({val16(2), val16(0)}, f.vals())), 1);
}

// The sweeps fail the k-th host call whatever its name: the count runs over
// every function, and a named fault keeps its own count beside it.
TEST_F(SupportTest, TheKthCallOfAnyFunctionFailsOrRaises) {
  Fields16 f(11);
  std::string font;
  std::int16_t cs = 0, pf = 0;
  auto load = [&] { return call(m, "LoadMeasureSpec", join({val16(1), val16(0)}, f.refs())); };
  auto save = [&] { return call(m, "SaveMeasureSpec", join({val16(1), val16(0)}, f.vals())); };
  m.failCall(std::string(DocumentModule::kAnyFunction), 3);
  m.failCall("LoadMeasureSpec", 1);
  // A braced list runs left to right: call 1 meets the load fault and call 3 the any-function
  // fault, while call 4 is only the second load and passes.
  std::vector<std::int32_t> answers = {load(), save(), save(), load()};
  EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(m.callCount(), 4);
  EXPECT_EQ(m.callCount("SaveMeasureSpec"), 2);

  m.clearFaults();
  m.resetCounts();
  m.raiseOnCall(std::string(DocumentModule::kAnyFunction), 2);
  EXPECT_EQ(load(), 1);
  bool raised = false;
  try {
    call(m, "LoadFontInfo", {val16(1), val16(0), ref16(cs), ref16(pf), textRef(font)});
  } catch (const rt::Error& e) {
    raised = true;
    EXPECT_EQ(e.number(), kMissingFunctionError);
    EXPECT_EQ(e.source(), "KestrinHost");
  }
  EXPECT_TRUE(raised);
  // The raise hit call 2 alone; that call still counts, which makes three in all.
  EXPECT_EQ(save(), 1);
  EXPECT_EQ(m.callCount(), 3);
}

}  // namespace
}  // namespace host
