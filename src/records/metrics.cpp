/*
 * Reads layout measurements from the host into plain fields by passing those fields by reference
 * to host calls. An entry can be read through a handle of its own, which is deleted again at once,
 * or through one borrowed from an array. The batch path allocates that array, has the host fill it
 * from the frame handle, and lets the measure and entry objects read their parts before the
 * handles go. Handles are released on the error paths too, and the first error is the one that
 * reaches the caller.
 */
#include "records/metrics.hpp"

#include <initializer_list>
#include <limits>
#include <utility>

#include "records/answers.hpp"
#include "records/host_functions.hpp"
#include "runtime/error.hpp"

namespace trelmont {
namespace {

using answers::Code;
using records::CallHost;
using records::GuardAlways;
using records::Succeeded;

// Deletes a host handle on the way out of a call that raised; a failure here
// must not hide the error that is already on its way.
void DeleteQuietly(std::string_view function, std::int32_t handle) noexcept {
  // The function is noexcept, so an exception that left it would end the program; hence the catch
  // of everything.
  try {
    CallHost(function, host::val32(handle));
  } catch (...) {
  }
}

}  // namespace

// ---- NoteMetrics ---------------------------------------------------------------

void NoteMetrics::Load(std::int32_t first, std::int32_t second) {
  GuardAlways("NoteMetrics Load error ", Code(0x8004046E), [&] {
    if (!Succeeded(CallHost("GetNoteMetrics", host::val32(first), host::val32(second), host::ref32(Hval_),
                            host::ref32(NoteStart_), host::ref16(NoteWidth_), host::ref16(NoteID_)))) {
      Fail(Code(0x8004046B), "COM GetNoteMetrics call failed");
    }
  });
}

// ---- EntryMetrics --------------------------------------------------------------

std::shared_ptr<NoteMetrics> EntryMetrics::NoteReports(std::int16_t index) const {
  return GuardAlways("EntryMetrics NoteReports property get error ", Code(0x8004046A),
                     [&]() -> std::shared_ptr<NoteMetrics> {
                       // Indexes count from 1 and the array holds 12 places: 12 reads element 11,
                       // while 0 and 13 give null.
                       if (index < 1 || index > static_cast<std::int16_t>(noteReports_.size())) return nullptr;
                       return noteReports_[static_cast<std::size_t>(index - 1)];
                     });
}

// Needs a live metrics handle in `handle_`. It returns failure instead of raising, so that each
// caller can report it under its own error code.
bool EntryMetrics::ReadFields() {
  return Succeeded(CallHost("GetEntryMetrics", host::val32(handle_), host::ref16(Layer_), host::ref32(Edu_),
                            host::ref16(SymDur_), host::ref16(NumNotes_), host::ref32(EntryFlags_),
                            host::ref32(HeadRectLeft_), host::ref32(HeadRectTop_), host::ref32(HeadRectRight_),
                            host::ref32(HeadRectBottom_), host::ref32(StemRectLeft_), host::ref32(StemRectTop_),
                            host::ref32(StemRectRight_), host::ref32(StemRectBottom_), host::ref16(SecondsDivider_),
                            host::ref32(LastDot_), host::ref32(FirstAcci_)));
}

void EntryMetrics::Load(std::int16_t inst, std::int16_t meas, std::int32_t entnum, bool flag) {
  GuardAlways("EntryMetrics Load error ", Code(0x8004046F), [&] {
    const std::int16_t f = records::HostFlag(flag);
    // Set before any host call, so that whichever way the load ends early, StemDirection answers
    // with an empty string instead of judging old rectangles.
    notLoaded_ = true;
    handle_ = CallHost("NewEntryMetrics");
    bool reported = false;
    // Kept apart from `reported` because the outcomes differ: no report is a quiet return, but a
    // report that cannot be read is an error. Both are judged only after the handle is deleted.
    bool read = false;
    try {
      reported = Succeeded(CallHost("FxGetEntryMetrics", host::val16(inst), host::val16(meas), host::val32(entnum),
                                    host::val32(handle_), host::val32(0), host::val16(f)));
      if (reported) read = ReadFields();
    } catch (...) {
      // The handle is this call's own: it does not outlive the call.
      DeleteQuietly("DeleteEntryMetrics", handle_);
      throw;
    }
    // Stands outside the try, so a failure here does not lead to a second delete of the same
    // handle.
    CallHost("DeleteEntryMetrics", host::val32(handle_));
    // An entry without metrics is no error: the object stays not loaded.
    if (!reported) return;
    if (!read) Fail(Code(0x8004046C), "COM GetEntryMetrics call failed");
    notLoaded_ = false;
  });
}

void EntryMetrics::GetFromArray(std::int32_t array, std::int16_t index) {
  GuardAlways("EntryMetrics GetFromArray error ", Code(0x8004073E), [&] {
    notLoaded_ = true;
    // This handle belongs to the array, so it is not deleted here and must be read while the array
    // still exists.
    handle_ = CallHost("EntryMetricsIndex", host::val32(array), host::val16(index));
    if (!ReadFields()) Fail(Code(0x8004073D), "COM GetEntryMetrics call from array failed");
    notLoaded_ = false;
  });
}

std::string EntryMetrics::StemDirection() const {
  return Guard("EntryMetrics StemDirection error ", Code(0x80040739), [&]() -> std::string {
    if (notLoaded_) return {};
    // Widened to 64 bits so the subtraction itself cannot overflow. The loop below then raises
    // Overflow for a difference outside 32 bits, such as 2000000000 - (-2000000000) = 4000000000.
    const std::int64_t top = std::int64_t{HeadRectTop_} - StemRectTop_;
    const std::int64_t bottom = std::int64_t{StemRectBottom_} - HeadRectBottom_;
    for (std::int64_t d : {top, bottom}) {
      if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max()) rt::raiseRuntime(rt::err::Overflow);
    }
    // The larger difference decides, and it must be above zero. With a head top of 120 and bottom
    // of 100, a stem top of 110 and bottom of 30 give 10 and -70, so "down"; a stem top of 190 and
    // bottom of 110 give -70 and 10, so "up". Equal differences give an empty string.
    if (bottom < top && top > 0) return "down";
    if (top < bottom && bottom > 0) return "up";
    return {};
  });
}

// ---- MeasureMetrics ------------------------------------------------------------

void MeasureMetrics::Load(std::int32_t handle) {
  // The handle stays the caller's: it is read here but not deleted.
  GuardAlways("MeasureMetrics Load error ", Code(0x80040470), [&] {
    if (!Succeeded(CallHost("GetMeasureMetrics", host::val32(handle), host::ref16(Ssys_), host::ref16(Iu_),
                            host::ref16(Slot_), host::ref32(HorzPercent_), host::ref16(Mewidth_),
                            host::ref16(Scalewidth_), host::ref32(Percent_), host::ref32(Lperc_),
                            host::ref32(SsysTop_), host::ref32(FipTop_), host::ref32(FipBottom_),
                            host::ref32(FipTopStaffLine_), host::ref32(Meposadj_), host::ref16(FrontRepWidth_),
                            host::ref16(BackRepWidth_), host::ref16(BarWidth_), host::ref32(Top_), host::ref32(Left_),
                            host::ref32(Bottom_), host::ref32(Right_), host::ref32(TopStaffLine_)))) {
      Fail(Code(0x8004046D), "COM GetMeasureMetrics call failed");
    }
  });
}

// ---- TgfEntryMetrics -----------------------------------------------------------

TgfEntryMetrics::TgfEntryMetrics() : measure_(std::make_shared<trelmont::MeasureMetrics>()) {}

void TgfEntryMetrics::NumEntries(std::int16_t n) {
  Guard("TgfEntryMetrics SetNumEntries error ", Code(0x8004073B), [&] {
    numEntries_ = n;
    // The test for `n > 0` comes first because a negative count cast to size_t would be huge and
    // the loop would keep adding. Going from 5 to 3 adds nothing, and then to 6 adds one.
    while (n > 0 && static_cast<std::size_t>(n) > entries_.size()) {
      entries_.push_back(std::make_shared<trelmont::EntryMetrics>());
    }
  });
}

std::shared_ptr<EntryMetrics> TgfEntryMetrics::EntryMetrics(std::int16_t index) const {
  // Bounded by the current count and not by the vector's size, so objects kept from a larger count
  // stay out of reach.
  if (index < 1 || index > numEntries_) return nullptr;
  return entries_[static_cast<std::size_t>(index - 1)];
}

void TgfEntryMetrics::Load(bool withMeasure, bool flag) {
  Guard("TgfEntryMetrics Load error ", Code(0x8004073C), [&] {
    const std::int16_t f = records::HostFlag(flag);
    // The host wants room for at least one entry.
    const std::int32_t array =
        CallHost("NewEntryMetricsArray", host::val16(numEntries_ > 0 ? numEntries_ : std::int16_t{1}));
    // Zero means there is no measure handle for the catch block to delete.
    std::int32_t measure = 0;
    try {
      // The host's answer is not a report of its own: a failure shows in the reads.
      if (withMeasure) {
        measure = CallHost("NewMeasureMetrics");
        CallHost("FxGetTgfEntryMetrics", host::val32(tgf_), host::val32(array), host::val32(measure),
                 host::val16(f));
        measure_->Load(measure);
        // The exchange zeroes `measure` before the delete runs, so if the delete raises, the catch
        // block does not try it again.
        CallHost("DeleteMeasureMetrics", host::val32(std::exchange(measure, 0)));
      } else {
        CallHost("FxGetTgfEntryMetrics", host::val32(tgf_), host::val32(array), host::val32(0), host::val16(f));
      }
      // An int counter can pass 32767, the largest possible count, where a 16-bit one could not,
      // and so the loop ends.
      for (int i = 1; i <= numEntries_; ++i) {
        // Objects are refilled in place, so pointers handed out earlier show the new values.
        entries_[static_cast<std::size_t>(i - 1)]->GetFromArray(array, static_cast<std::int16_t>(i));
      }
    } catch (...) {
      // No handle outlives the call, whatever failed.
      if (measure != 0) DeleteQuietly("DeleteMeasureMetrics", measure);
      DeleteQuietly("DeleteEntryMetricsArray", array);
      throw;
    }
    CallHost("DeleteEntryMetricsArray", host::val32(array));
  });
}

}  // namespace trelmont
