/*
 * Reads the document's measure-number regions into a list and then walks them in step with the
 * measures. Initialize must run before NextMeasure, which takes no measure index: it counts its
 * own calls in measure_ and keeps the 1-based current region in current_, 0 meaning none reached
 * yet. lastNumber_ holds the last counted number and implicitCount_ the last "X" number, so the
 * measures have to be asked for in score order, once each.
 */
#include "model/meas_numbering.hpp"

#include "common/errors.hpp"
#include "model/answered.hpp"
#include "records/answers.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {
void XmlMeasNumbering::Initialize() {
  Guard("XmlMeasNumbering Initialize error ", answers::Code(0x80040688), [&] {
    regions_.clear();
    lastNumber_ = implicitCount_ = measure_ = current_ = 0;
    oneToOne_ = false;
    bool otherBase = false;
    std::int16_t cmper = 0;
    std::int16_t inci = 0;
    for (;;) {
      auto region = std::make_unique<MeasNumberRegion>();
      // The keys of the region just read are the starting point for the next read; the "no next"
      // answer ends the loop.
      if (!model::Answered({answers::MeasNumberRegionNoNext}, [&] { region->GetNext(cmper, inci); })) break;
      cmper = region->Cmper();
      inci = region->Inci();
      if (region->Base() != 10) otherBase = true;
      regions_.push_back(std::move(region));
      // Regions() and current_ are 16 bits wide, so a longer list has to fail here.
      rt::checked16(static_cast<std::int64_t>(regions_.size()));
    }
    // A single region with StartMeas equal to Offset + 1 would give m for measure m anyway. An
    // empty list must count as one-to-one too, because NextMeasure takes regions_.front()
    // otherwise.
    oneToOne_ = otherBase || regions_.empty() ||
                (regions_.size() == 1 && regions_[0]->StartMeas() == regions_[0]->Offset() + 1);
  });
}

// The count runs on through the whole score; a new region does not restart it.
std::string XmlMeasNumbering::ImplicitNumber(bool& implicit) {
  implicitCount_ = rt::checked16(implicitCount_ + 1);
  implicit = true;
  return "X" + std::to_string(implicitCount_);
}

void XmlMeasNumbering::NextMeasure(std::string& number, bool& implicit) {
  Guard("XmlMeasNumbering NextMeasure error ", answers::Code(0x80040689), [&] {
    const bool first = measure_ == 0;
    measure_ = rt::checked16(measure_ + 1);
    const std::int16_t m = measure_;
    implicit = false;
    if (oneToOne_) {
      lastNumber_ = m;
      number = std::to_string(m);
      return;
    }
    if (current_ == 0) {
      const MeasNumberRegion& region = *regions_.front();
      if (m < region.StartMeas()) {
        // Only measure 1 gets "0", and it uses up no "X" number. With a first region starting at
        // measure 3, measures 1 and 2 become "0" and "X1".
        if (first) {
          number = "0";
          implicit = true;
        } else {
          number = ImplicitNumber(implicit);
        }
        return;
      }
      current_ = 1;
      // With Offset 4 and StartMeas 3, measure 3 gets 4 + 1 + 3 - 3 = 5.
      lastNumber_ = rt::checked16(std::int64_t{region.Offset()} + 1 + m - region.StartMeas());
      number = std::to_string(lastNumber_);
      return;
    }
    const MeasNumberRegion& region = *regions_[static_cast<std::size_t>(current_ - 1)];
    // EndMeas is exclusive: the measure with that index is already outside the region. The last
    // region has no such limit and counts on to the end of the score.
    if (m < region.EndMeas() || current_ == Regions()) {
      lastNumber_ = rt::checked16(lastNumber_ + 1);
      number = std::to_string(lastNumber_);
      return;
    }
    const MeasNumberRegion& next = *regions_[static_cast<std::size_t>(current_)];
    if (m < next.StartMeas()) {
      number = ImplicitNumber(implicit);
      return;
    }
    ++current_;
    const std::int16_t n = rt::checked16(std::int64_t{next.Offset()} + 1 + m - next.StartMeas());
    // Counted numbers must keep rising. If the last one was 10 and the new region would start at
    // 1, its first measure becomes an "X" number, lastNumber_ stays 10 and the next measure inside
    // the region gets 11.
    if (n > lastNumber_) {
      lastNumber_ = n;
      number = std::to_string(n);
    } else {
      number = ImplicitNumber(implicit);
    }
  });
}

// The list keeps ownership, so the pointer is good only until the next Initialize.
const MeasNumberRegion* XmlMeasNumbering::At(std::int32_t region) const {
  if (region < 1 || region > Regions()) return nullptr;
  return regions_[static_cast<std::size_t>(region - 1)].get();
}

std::int16_t XmlMeasNumbering::StartMeas(std::int32_t region) const {
  return Guard("XmlMeasNumbering GetStartMeas error ", answers::Code(0x80040684), [&]() -> std::int16_t {
    const MeasNumberRegion* r = At(region);
    return r ? r->StartMeas() : 0;
  });
}

std::int16_t XmlMeasNumbering::EndMeas(std::int32_t region) const {
  return Guard("XmlMeasNumbering GetEndMeas error ", answers::Code(0x80040685), [&]() -> std::int16_t {
    const MeasNumberRegion* r = At(region);
    return r ? r->EndMeas() : 0;
  });
}

std::int16_t XmlMeasNumbering::Offset(std::int32_t region) const {
  return Guard("XmlMeasNumbering GetOffset error ", answers::Code(0x80040686), [&]() -> std::int16_t {
    const MeasNumberRegion* r = At(region);
    return r ? r->Offset() : 0;
  });
}

std::int16_t XmlMeasNumbering::Base(std::int32_t region) const {
  return Guard("XmlMeasNumbering GetBase error ", answers::Code(0x80040687), [&]() -> std::int16_t {
    const MeasNumberRegion* r = At(region);
    return r ? r->Base() : 0;
  });
}

}  // namespace trelmont
