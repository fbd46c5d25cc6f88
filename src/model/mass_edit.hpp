#pragma once
// One progress job of the host: the host shows the job's progress, the
// converter reports its steps, and the host's answer to each report says
// whether the user lets the job go on.
#include <cstdint>

namespace trelmont {

class MassEdit {
 public:
  MassEdit() = default;
  MassEdit(const MassEdit&) = delete;
  MassEdit& operator=(const MassEdit&) = delete;
  // A job still running is a usage error: the release logs it and ends the
  // host's job with cancel, so the host is never left with an open job.
  ~MassEdit();

  // Starts a job of `jobSize` steps. When the host refuses the job (handle
  // 0) the job runs without host calls: Progress answers true.
  void StartEdit(std::int32_t region, std::int32_t jobSize);
  // Reports `increment` steps; false once the user has stopped the job.
  bool Progress(std::int16_t increment, std::int16_t instrument, std::int16_t measure, std::int16_t layer);
  // Ends the job (cancel: the work was abandoned) and resets every field.
  void EndEdit(bool cancel);
  // The owner's release check: a job started and not ended logs the usage
  // error and raises 0x800404AE. Silent otherwise.
  void Release();

  std::int32_t JobSize() const { return jobSize_; }
  bool Cancelled() const { return cancelled_; }
  std::int32_t Region() const { return region_; }
  std::int16_t Instrument() const { return instrument_; }
  std::int16_t Measure() const { return measure_; }
  std::int16_t Layer() const { return layer_; }
  std::int16_t Increment() const { return increment_; }
  std::int32_t CurrentSize() const { return currentSize_; }
  bool Started() const { return started_; }
  bool Stopped() const { return stopped_; }

 private:
  void Reset();
  bool Dangling() const { return started_ && !stopped_; }

  std::int32_t jobSize_ = 0;
  bool cancelled_ = false;
  std::int32_t region_ = 0;
  std::int16_t instrument_ = 0;
  std::int16_t measure_ = 0;
  std::int16_t layer_ = 0;
  std::int16_t increment_ = 0;
  std::int32_t currentSize_ = 0;
  bool started_ = false;
  bool stopped_ = false;
  std::int32_t handle_ = 0;
  // The host refused the job: no progress or end call reaches it.
  bool refused_ = false;
};

}  // namespace trelmont
