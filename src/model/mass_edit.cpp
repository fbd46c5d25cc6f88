/*
 * Runs one progress job with the host through FxStartMassEdit, FxMassEditProgress and
 * FxEndMassEdit, keeping the last reported position as it goes. The calls go StartEdit, then
 * Progress for the steps, then EndEdit. The started and stopped flags tell whether a job is still
 * open; Release raises an error for one, while the destructor logs it and closes it.
 */
#include "model/mass_edit.hpp"

#include "common/errors.hpp"
#include "common/finale_com.hpp"
#include "records/answers.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
namespace {

constexpr std::string_view kDangling = "Mass edit object deleted without ending mass edit first";

}  // namespace

MassEdit::~MassEdit() {
  if (!Dangling()) return;
  LogError(kDangling);
  try {
    if (!refused_) FxEndMassEdit(handle_, 1);
  } catch (...) {
    // Nothing can be reported from a release.
  }
}

void MassEdit::Release() {
  if (!Dangling()) return;
  Fail(answers::Code(0x800404AE), kDangling);
}

void MassEdit::StartEdit(std::int32_t region, std::int32_t jobSize) {
  Guard("FxStartMassEdit error ", answers::Code(0x800402D3), [&] {
    region_ = region;
    jobSize_ = jobSize;
    handle_ = FxStartMassEdit(region, jobSize);
    refused_ = handle_ == 0;
    stopped_ = false;
    // Set only after the host call has returned, so a start that throws does not by itself mark a
    // job as open.
    started_ = true;
    cancelled_ = false;
  });
}

bool MassEdit::Progress(std::int16_t increment, std::int16_t instrument, std::int16_t measure, std::int16_t layer) {
  return Guard("FxMassEditProgress error ", answers::Code(0x800402D2), [&] {
    increment_ = increment;
    instrument_ = instrument;
    measure_ = measure;
    layer_ = layer;
    // Added in 64 bits so that checked32 sees an overflow instead of a wrapped sum. Steps of a
    // refused job are counted too.
    currentSize_ = rt::checked32(std::int64_t{currentSize_} + increment);
    // The host's window messages are its own business here: this stand-in
    // has no message queue to run between the reports.
    if (refused_) return true;
    const bool goOn = FxMassEditProgress(handle_, increment, instrument, measure, layer) != 0;
    if (!goOn) cancelled_ = true;
    return goOn;
  });
}

void MassEdit::EndEdit(bool cancel) {
  Guard("FxEndMassEdit error ", answers::Code(0x800402D1), [&] {
    if (!refused_) FxEndMassEdit(handle_, cancel ? 1 : 0);
    // Reset has to come before the flags below, since it clears them: stopped_ and cancelled_
    // still answer for the ended job afterwards.
    Reset();
    started_ = false;
    stopped_ = true;
    cancelled_ = cancel;
  });
}

void MassEdit::Reset() {
  jobSize_ = 0;
  cancelled_ = false;
  region_ = 0;
  instrument_ = 0;
  measure_ = 0;
  layer_ = 0;
  increment_ = 0;
  currentSize_ = 0;
  started_ = false;
  stopped_ = false;
  handle_ = 0;
  refused_ = false;
}

}  // namespace trelmont
