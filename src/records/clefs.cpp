#include "records/clefs.hpp"

#include "common/finale_com.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

// The host value read as unsigned, also after a failed load (then the 0 it
// started with).
void ClefElement::afterLoadCall() { clefEdu_ = ClefEdu_ < 0 ? ClefEdu_ + 65536 : ClefEdu_; }

// 32768 to 65535 go as the same 16 bits; values that 16 bits cannot carry
// are clamped: above 65535 to -1 (65535), below -32768 to -32768.
void ClefElement::beforeSave() {
  if (clefEdu_ > 65535) {
    ClefEdu_ = -1;
  } else if (clefEdu_ >= 32768) {
    ClefEdu_ = static_cast<std::int16_t>(clefEdu_ - 65536);
  } else if (clefEdu_ >= -32768) {
    ClefEdu_ = static_cast<std::int16_t>(clefEdu_);
  } else {
    ClefEdu_ = -32768;
  }
}

void Gfhold::ResetClefs() {
  clefMax_ = 0;
  clefs_.assign(1, 0);
  clefEdus_.assign(1, 0);
}

void Gfhold::Create(std::int16_t cmper1, std::int16_t cmper2) {
  ResetClefs();
  Record::Create(cmper1, cmper2);
}

void Gfhold::Load(std::int16_t cmper1, std::int16_t cmper2) {
  ResetClefs();
  Record::Load(cmper1, cmper2);
}

void Gfhold::GetNext(std::int16_t cmper1, std::int16_t cmper2) {
  ResetClefs();
  Record::GetNext(cmper1, cmper2);
}

std::span<std::int16_t> Gfhold::ArrayStorage(std::string_view property, std::span<std::int16_t> fixed) {
  if (property == "Frame") return frames_;
  return fixed;
}

std::int16_t Gfhold::Frame(std::int32_t index) const {
  if (index < 0 || index > frameMax_) return 0;
  return frames_[static_cast<std::size_t>(index)];
}

void Gfhold::Frame(std::int32_t index, std::int16_t value) {
  if (index < 0 || index > frameMax_) return;
  frames_[static_cast<std::size_t>(index)] = value;
}

void Gfhold::FinaleVersion(std::int32_t value) {
  records::PassThrough([&] {
    finaleVersion_ = value;
    if (value < 2004) return;
    const std::int32_t layers = FxGetMaxLayers();
    // An array of no slot cannot be made.
    if (layers < 1) rt::raiseRuntime(rt::err::Subscript);
    frameMax_ = layers - 1;
    frames_.resize(static_cast<std::size_t>(layers), 0);
  });
}

std::int16_t Gfhold::ClefMax() {
  return records::PassThrough([&] {
    if (clefMax_ == 0) SetClefs();
    return clefMax_;
  });
}

std::int16_t Gfhold::Clefs(std::int32_t index) {
  return records::PassThrough([&]() -> std::int16_t {
    if (clefMax_ == 0) SetClefs();
    if (index < 1 || index > clefMax_) return 0;
    return clefs_[static_cast<std::size_t>(index - 1)];
  });
}

std::int32_t Gfhold::ClefEdus(std::int32_t index) {
  return records::PassThrough([&]() -> std::int32_t {
    if (clefMax_ == 0) SetClefs();
    if (index < 1 || index > clefMax_) return 0;
    return clefEdus_[static_cast<std::size_t>(index - 1)];
  });
}

// The entries are taken in the host's order from Inci 0 until the first that
// is absent; the list is neither sorted nor checked.
void Gfhold::SetClefs() {
  GuardSaving(
      "Gfhold SetClefs error ", kSetClefsHandler,
      [&] {
        if ((Flag_ & kClefList) == 0) {
          clefs_.assign(1, Clef_);
          clefEdus_.assign(1, 0);
          clefMax_ = 1;
          return;
        }
        ClefElement element;
        for (std::int32_t n = 0;;) {
          element.Load(Clef_, rt::checked16(n));
          const std::int16_t count = rt::checked16(n + 1);
          clefs_.resize(static_cast<std::size_t>(count));
          clefEdus_.resize(static_cast<std::size_t>(count));
          clefs_[static_cast<std::size_t>(n)] = element.Clef();
          clefEdus_[static_cast<std::size_t>(n)] = element.ClefEdu();
          clefMax_ = count;
          n = count;
        }
      },
      [](const rt::Error& e) { return IsCode(e, answers::ClefElementAbsent); });
}

}  // namespace trelmont
