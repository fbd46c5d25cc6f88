// System breaks and locked systems. A break in the score either forces a new
// system at its measure or, for a short system, locks the measures before it
// together on one line; how short depends on the program that wrote the
// score.
#include <cstdint>
#include <string>

#include "common/skipped_marks.hpp"
#include "import/measure_pass_state.hpp"
#include "model/answered.hpp"
#include "records/answers.hpp"
#include "records/measure_options.hpp"

namespace trelmont::importing {

namespace {

// Whether a system of the measures SystemStart .. end - 1 is locked.
bool Locks(const MeasurePass& pass, std::int32_t end) {
  const std::int32_t n = std::int32_t{end} - pass.SystemStart;
  if (n < 1) return false;
  return pass.LockAllSystems || n <= 4 || (pass.FromFinale && n <= 8);
}

// The document's own locks go before the first one of the score is written.
void RemoveOldLocks(MeasurePass& pass) {
  FreezeMusic lock;
  std::int16_t k = 0;
  while (pass.LocksMayExist) {
    if (!model::Answered({answers::FreezeMusicNoNext}, [&] { lock.GetNext(k, 0); })) {
      pass.LocksMayExist = false;
      break;
    }
    k = lock.Cmper();
    if (k == 0) {
      pass.LocksMayExist = false;
      break;
    }
    lock.Delete();
  }
}

// Locks the system SystemStart .. end - 1: the lock record, and its first
// measure no longer forces a system of its own.
void WriteLock(MeasurePass& pass, std::int16_t end) {
  FreezeMusic lock;
  lock.Create(pass.SystemStart, 0);
  lock.NextMeas(end);
  lock.Save();
  MeasureSpec first;
  first.Load(pass.SystemStart, 0);
  first.Meflag(static_cast<std::int16_t>(first.Meflag() & ~MeasureSpec::kNewSystem));
  first.Save();
}

}  // namespace

void QueryLocks(MeasurePass& pass) {
  pass.LocksMayExist = true;
  FreezeMusic lock;
  if (!model::Answered({answers::FreezeMusicNoNext}, [&] { lock.GetNext(0, 0); })) pass.LocksMayExist = false;
}

void SystemBreak(MeasurePass& pass) {
  const std::int16_t m = pass.MeasureNumber;
  if (!Locks(pass, m)) {
    pass.Spec.Meflag(static_cast<std::int16_t>(pass.Spec.Meflag() | MeasureSpec::kNewSystem));
    pass.Modified = true;
    pass.SystemStart = m;
    return;
  }
  if (pass.LocksMayExist) RemoveOldLocks(pass);
  // A locked system has at least one measure, so its first measure is an
  // earlier one than the current measure, whose record stays as it is.
  WriteLock(pass, m);
  pass.LockWritten = true;
  pass.SystemStart = m;
}

void LockLastSystem(MeasurePass& pass, std::int32_t end) {
  if (!pass.LockWritten || !Locks(pass, end)) return;
  // A lock names the measure after its system, which the host's last
  // measure has none of: that system is laid out as the host sees fit.
  if (end > kLastHostMeasure) {
    HoldMark(PlaceInPass(pass), "the last system, from measure " + std::to_string(pass.SystemStart) +
                                    ", is not locked: no measure follows the host's last, 32,767");
    return;
  }
  WriteLock(pass, static_cast<std::int16_t>(end));
}

}  // namespace trelmont::importing
