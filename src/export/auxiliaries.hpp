#pragma once
// What the run needs of the host auxiliaries and the document defaults: the
// host's progress job, the MIDI channel table and three document-wide
// answers. The run reaches them only through these names, so that the part
// model's own classes can stand behind them.
#include <cstdint>
#include <string>

namespace trelmont::exporting {

// One progress job of the host: a job size, steps reported as the run goes,
// and the host's answer whether to go on.
class ProgressJob {
 public:
  void StartEdit(std::int32_t region, std::int32_t jobSize);
  // False when the host asks the job to stop.
  bool Progress(std::int16_t increment, std::int16_t instrument, std::int16_t measure, std::int16_t layer);
  void EndEdit(bool cancel);
  bool Started() const { return started_; }

 private:
  std::int32_t handle_ = 0;
  bool started_ = false;
};

// The MIDI channel table; the instrument writer reads it.
class Channels {
 public:
  void Initialize();
};

// The document's default tempo in quarters a minute (0: none).
std::int16_t DocumentDefaultTempo();
// The document's default wedge opening in page units (0: none).
std::int16_t DocumentDefaultWedgeSpread();
// The number of the first document font (from 1) with exactly that name; -1
// when none has it.
std::int16_t DocumentFindFont(const std::string& name);

}  // namespace trelmont::exporting
