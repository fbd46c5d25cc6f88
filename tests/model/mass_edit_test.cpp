/*
 * Checks the life of a MassEdit job against a recorded host: StartEdit opens it, Progress adds to
 * a running total and reports it, and EndEdit closes it. The host's handle from the start goes
 * into the later calls, and the listener's answer comes back through Progress to stop the job. A
 * job has to be ended before it is released. The tests compare the exact host calls, the object's
 * state, and the codes raised when a call fails.
 */
#include "model/mass_edit.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/model_fixture.hpp"

namespace trelmont {
namespace {

using test::ExpectOwn;
using test::Raised;

class MassEditTest : public test::ModelTest {
 protected:
  // Recording starts here so that the very first host call is seen; the listener must be in place
  // before a job reports progress.
  void SetUp() override {
    ModelTest::SetUp();
    services.setProgressListener(listener);
    module.startRecording();
  }
  // Each recorded host call with its answer.
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    for (const auto& c : module.calls()) out.push_back(c.format() + " = " + std::to_string(c.result));
    return out;
  }
  // Lets two reports pass and refuses the third, which is what the first test relies on.
  std::shared_ptr<host::ScriptedProgress> listener = std::make_shared<host::ScriptedProgress>(3);
};

TEST_F(MassEditTest, StoppedAtTheThirdReportAndEndedWithCancel) {
  MassEdit job;
  job.StartEdit(0, 26);
  EXPECT_TRUE(job.Started());
  EXPECT_EQ(job.JobSize(), 26);
  EXPECT_TRUE(job.Progress(5, 1, 0, -1));
  EXPECT_TRUE(job.Progress(3, 1, 1, -1));
  // The refusal makes Progress answer false and marks the job cancelled, yet the step still
  // counts: 5 + 3 + 2 gives the 10 below.
  EXPECT_FALSE(job.Progress(2, 2, 1, -1));
  EXPECT_TRUE(job.Cancelled());
  EXPECT_EQ(job.CurrentSize(), 10);
  EXPECT_EQ(job.Instrument(), 2);
  EXPECT_EQ(job.Measure(), 1);
  EXPECT_EQ(job.Layer(), -1);
  EXPECT_EQ(job.Increment(), 2);
  job.EndEdit(true);

  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 5u);
  // The handle is the host's choice, so it is read from the recorded start. A 0 would mean a
  // refused start and is turned into an empty text that fails the next check.
  const std::string handle = module.calls()[0].result == 0 ? "" : std::to_string(module.calls()[0].result);
  ASSERT_FALSE(handle.empty());
  EXPECT_EQ(calls[0], "FxStartMassEdit(0, 26) = " + handle);
  EXPECT_EQ(calls[1], "FxMassEditProgress(" + handle + ", 5, 1, 0, -1) = 1");
  EXPECT_EQ(calls[2], "FxMassEditProgress(" + handle + ", 3, 1, 1, -1) = 1");
  EXPECT_EQ(calls[3], "FxMassEditProgress(" + handle + ", 2, 2, 1, -1) = 0");
  EXPECT_EQ(calls[4], "FxEndMassEdit(" + handle + ", 1) = 1");
  EXPECT_EQ(listener->ends, std::vector<bool>{true});

  // Ending clears the sizes and the started state but keeps the cancelled mark, so a caller can
  // still ask afterwards why the job stopped.
  EXPECT_TRUE(job.Cancelled());
  EXPECT_FALSE(job.Started());
  EXPECT_TRUE(job.Stopped());
  EXPECT_EQ(job.CurrentSize(), 0);
  EXPECT_EQ(job.JobSize(), 0);
  job.Release();  // ended: silent
  EXPECT_TRUE(log.empty());
}

TEST_F(MassEditTest, NormalEndAndARefusedStart) {
  MassEdit job;
  job.StartEdit(0, 4);
  EXPECT_TRUE(job.Progress(1, 0, 1, -1));
  job.EndEdit(false);
  EXPECT_FALSE(job.Cancelled());
  EXPECT_TRUE(job.Stopped());
  EXPECT_EQ(module.calls().back().in.back(), "0");

  // The same object runs a second job; this time the host refuses it.
  module.failCall("FxStartMassEdit");
  module.startRecording();
  const std::size_t before = module.calls().size();
  job.StartEdit(0, 30);
  // A refused start is no error: the job counts as started, Progress goes on counting and answers
  // true, and neither Progress nor EndEdit calls the host. The start is therefore the only call
  // recorded.
  EXPECT_TRUE(job.Started());
  EXPECT_TRUE(job.Progress(1, 1, 1, -1));
  EXPECT_TRUE(job.Progress(1, 1, 2, -1));
  EXPECT_EQ(job.CurrentSize(), 2);
  job.EndEdit(false);
  ASSERT_EQ(module.calls().size(), before + 1);
  EXPECT_EQ(module.calls().back().name, "FxStartMassEdit");
  EXPECT_TRUE(job.Stopped());
  EXPECT_TRUE(log.empty());
}

TEST_F(MassEditTest, EndWithoutStartAndReleaseChecks) {
  {
    MassEdit never;
    never.EndEdit(false);  // still tells the host, with handle 0
    ASSERT_EQ(module.calls().size(), 1u);
    EXPECT_EQ(Calls()[0], "FxEndMassEdit(0, 0) = 0");
    never.Release();
  }
  EXPECT_TRUE(log.empty());

  {
    MassEdit running;
    running.StartEdit(0, 3);
    // Releasing a running job raises and logs. Leaving the scope then releases it again, which
    // adds the second line counted below.
    ExpectOwn(Raised([&] { running.Release(); }), 0x800404AE);
    EXPECT_EQ(log, std::vector<std::string>{"Mass edit object deleted without ending mass edit first"});
  }
  // The release of the running job also closed the host's job.
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(module.calls().back().name, "FxEndMassEdit");
  EXPECT_EQ(module.calls().back().in.back(), "1");
  EXPECT_EQ(listener->ends.back(), true);
}

TEST_F(MassEditTest, FailuresCarryTheOperationCodes) {
  MassEdit job;
  module.raiseOnCall("FxStartMassEdit");
  ExpectOwn(Raised([&] { job.StartEdit(0, 1); }), 0x800402D3);
  module.clearFaults();
  job.StartEdit(0, 1);
  // Recording is switched off so that the loop does not store 65538 calls.
  module.stopRecording();
  // 65538 times 32767 is 2147483646, one below the largest 32-bit number, so the next report must
  // overflow.
  for (int i = 0; i < 65538; ++i) job.Progress(32767, 0, 0, -1);
  EXPECT_EQ(job.CurrentSize(), 65538 * 32767);
  ExpectOwn(Raised([&] { job.Progress(32767, 0, 0, -1); }), 0x800402D2);
  module.raiseOnCall("FxEndMassEdit");
  ExpectOwn(Raised([&] { job.EndEdit(true); }), 0x800402D1);
  EXPECT_EQ(log[0], "FxStartMassEdit error 453: Host call failed");
  EXPECT_EQ(log[1], "FxMassEditProgress error 6: " + rt::runtimeDescription(6));
  EXPECT_EQ(log[2], "FxEndMassEdit error 453: Host call failed");
  module.clearFaults();
  // Ended again without the fault, because a job still running when it is released logs a line.
  job.EndEdit(true);
}

}  // namespace
}  // namespace trelmont
