// XmlPart: keys, time signatures and transposition words. Every write of a
// key, time or transposition value keeps the derived values (tonic, octave,
// key alterations, bar length, applied interval) consistent.
#include <array>
#include <cstdint>
#include <string>

#include "common/clefs.hpp"
#include "common/durations.hpp"
#include "common/errors.hpp"
#include "common/pitches.hpp"
#include "model/element_access.hpp"
#include "model/xml_part.hpp"
#include "records/answers.hpp"
#include "records/keys.hpp"
#include "records/staff_spec.hpp"
#include "records/measure.hpp"
#include "runtime/error.hpp"
#include "runtime/numbers.hpp"
#include "runtime/strings.hpp"

namespace trelmont {

namespace {

// The integer value of a child's text; runtime error 13 when it is no number.
std::int16_t childValue(const dom::Node& parent, std::string_view name) {
  return rt::toInt16(model::childElement(parent, name).text());
}
}  // namespace

// ---- Time ----

void XmlPart::Divisions(std::int32_t v) {
  // Stored before the bar length is worked out, because SetDivisionsPerBar reads the member and
  // takes no argument. The two setters below follow the same order.
  divisions_ = v;
  SetDivisionsPerBar();
}
void XmlPart::XmlBeats(std::int16_t v) {
  xmlBeats_ = v;
  SetDivisionsPerBar();
}
void XmlPart::XmlBeatType(std::int16_t v) {
  xmlBeatType_ = v;
  SetDivisionsPerBar();
}

// Beats times divisions per quarter times 4, over the beat type: 6/8 with 2 divisions gives 6 * 2
// * 4 / 8 = 6. The division comes last and drops a remainder.
void XmlPart::SetDivisionsPerBar() {
  Guard("XmlPart SetDivisionsPerBar error ", answers::Code(0x80040461), [&] {
    // Until a beat type is set there is no bar length, and the 0 also keeps the division below
    // from dividing by zero.
    if (xmlBeatType_ == 0) {
      divisionsPerBar_ = 0;
      return;
    }
    // Counted in 64 bits: a bar past 32 bits is one that no measure's
    // notes (summed in 32 bits) can fill, never an error.
    divisionsPerBar_ = static_cast<std::int64_t>(xmlBeats_) * divisions_ * 4 / xmlBeatType_;
  });
}

// Looks for the coarsest beat, starting at the current beat type and halving its length, that
// divides the length evenly. In 4/4 with 2 divisions, a length of 3 fails on quarters (2
// divisions) and fits eighths (1 division), giving 3 beats. The result is also false when no beat
// fits, and then beats and divbeat are left untouched.
bool XmlPart::ActualTimeSignature(std::int32_t length, std::int16_t& beats, std::int16_t& divbeat) {
  return GuardSaving(
      "XmlPart ActualTimeSignature error ", answers::Code(0x80040462),
      [&]() -> bool {
        if (length == divisionsPerBar_) return false;
        // Compound means that the Finale beat spans three units of the written beat type, such as
        // a dotted quarter in 6/8.
        const bool compound = finaleDivbeat_ == 3 * static_cast<std::int32_t>(EdusPerBeatType(xmlBeatType_));
        std::int32_t b = xmlBeatType_;
        std::int32_t newBeats = 0;
        std::int32_t newDivbeat = 0;
        for (;;) {
          const std::int64_t q = 4 * static_cast<std::int64_t>(divisions_);
          // q is the number of divisions in a whole note. A beat finer than one division, or not a
          // whole number of divisions, ends the search; the first test also keeps d from being 0
          // in the remainder below.
          if (b > q || q % b != 0) return false;
          const std::int64_t d = q / b;
          if (length % d == 0) {
            // A measure whose beats a measure record cannot count cannot be
            // held at its length.
            if (length / d > INT16_MAX || length / d < INT16_MIN)
              Fail(kDurationOverflow, "Part " + std::to_string(Number()) + ", measure " + MeasureNumber() +
                                          ": a measure of " + std::to_string(length) +
                                          " divisions is longer than the host holds");
            newBeats = static_cast<std::int16_t>(length / d);
            newDivbeat = EdusPerBeatType(rt::checked16(b));
            break;
          }
          b *= 2;
          // The result is dropped; the call is there for its error on a beat type it does not
          // know, which the handler below turns into false.
          EdusPerBeatType(rt::checked16(b));
        }
        // Regroups into dotted beats: in 6/8 with 2 divisions, a length of 3 is 3 eighths and
        // becomes 1 beat of three eighths. A length of 4 eighths does not split by three and keeps
        // the plain beat.
        if (compound && newBeats % 3 == 0) {
          newBeats /= 3;
          newDivbeat *= 3;
        }
        beats = static_cast<std::int16_t>(newBeats);
        divbeat = rt::checked16(newDivbeat);
        return true;
      },
      [](const rt::Error& e) -> std::optional<bool> {
        if (IsCode(e, kUnknownBeatType)) return false;
        return std::nullopt;
      });
}

// ---- Keys ----

void XmlPart::Key(const dom::Node& key) {
  key_ = key;
  SetKey();
}

void XmlPart::FinaleKey(std::int16_t v) {
  finaleKey_ = v;
  // The order matters: SetOctave reads the transposeKeyOptInterval_ that SetKeySimplification
  // sets.
  SetKeySimplification();
  SetOctave();
}

void XmlPart::SetKey() {
  Guard("XmlPart SetKey error ", answers::Code(0x8004034D), [&] {
    if (!key_) {
      tonic_.clear();
      fifths_ = 0;
      nonLinear_ = false;
    } else if (dom::Node fifths = model::childElement(key_, "fifths"); !fifths) {
      // A key without fifths is non-linear. Its tonic comes from the record of measure_, so the
      // measure must be set before the key. fifths_ keeps its earlier value, which
      // KeySignatureAlter does not read while nonLinear_ is set.
      nonLinear_ = true;
      tonic_ = NonLinearTonic(measure_);
    } else {
      nonLinear_ = false;
      fifths_ = rt::toInt16(fifths.text());
      dom::Node mode = model::childElement(key_, "mode");
      const bool minor = mode && rt::lower(rt::trim(mode.text(), rt::kWhiteSpace)) == "minor";
      tonic_ = GetTonic(fifths_, minor);
    }
    SetKeySimplification();
    SetOctave();
  });
}

std::string XmlPart::GetTonic(std::int16_t fifths, bool minor) {
  return Guard("XmlPart GetTonic error ", answers::Code(0x800402E9), [&]() -> std::string {
    // Letters only, in order of fifths and without accidentals: 3 fifths in minor gives F for F
    // sharp. A negative count wraps round, so -1 becomes index 6, which is F major or D minor.
    static constexpr std::array<const char*, 7> kMajor{"C", "G", "D", "A", "E", "B", "F"};
    static constexpr std::array<const char*, 7> kMinor{"A", "E", "B", "F", "C", "G", "D"};
    // Every seventh fifth comes back to the same letter, however many sharps
    // or flats the key has: 15 fifths is G with three sharps on F.
    const auto r = static_cast<std::size_t>(((fifths % 7) + 7) % 7);
    return minor ? kMinor[r] : kMajor[r];
  });
}

std::string XmlPart::NonLinearTonic(std::int16_t measure) {
  return GuardSaving(
      "XmlPart NonLinearTonic error ", answers::Code(0x8004041D),
      [&]() -> std::string {
        // The measure record names the key, the key finds the tone center, and its first unit
        // gives the step. When the tone center is absent, the handler answers C.
        MeasureSpec spec;
        spec.Load(measure, 0);
        ToneCenter centre;
        centre.Load(spec.Key(), 0);
        return StepFinaleToXml(centre.Units(1));
      },
      [](const rt::Error& e) -> std::optional<std::string> {
        if (IsCode(e, answers::ToneCenterAbsent)) return std::string("C");
        return std::nullopt;
      });
}

std::int16_t XmlPart::KeySignatureAlter(std::string_view step) {
  return Guard("XmlPart KeySignatureAlter error ", answers::Code(0x8004030B), [&]() -> std::int16_t {
    if (nonLinear_) {
      if (!key_) return 0;
      for (dom::Node n = key_.firstChild(); n; n = n.nextSibling()) {
        if (n.nodeType() != dom::NodeType::Element || n.nodeName() != "key-step" || n.text() != step) continue;
        // MusicXML puts the alteration right after its key-step, so the next sibling is read. The
        // first matching step decides, and a step the key does not list is unaltered.
        dom::Node alter = n.nextSibling();
        return alter ? rt::toInt16(alter.text()) : std::int16_t{0};
      }
      return 0;
    }
    return KeyStepAlter(fifths_, step);
  });
}

void XmlPart::SetKeySimplification() {
  Guard("XmlPart SetKeySimplification error ", answers::Code(0x800406FE), [&] {
    // Starts again from the plain interval on each call, so that an earlier adjustment does not
    // add up.
    transposeKeyOptInterval_ = transposeInterval_;
    if (finaleKey_ >= 0x4000) return;
    // The low byte is a signed count of fifths: 0xFF is -1.
    const std::int32_t k = static_cast<std::int8_t>(finaleKey_ & 0xFF);
    const std::int32_t s = k + transposeKeySig_;
    if (!transposeKeyOpt_ || transposeKeySig_ == 0) return;
    // A transposed key of seven or more accidentals is respelled one step away. With key 5, key
    // change 2 and interval 1 the sum is 7, so the interval becomes 2; sums from -6 to 6 leave it
    // alone.
    if (s >= -14 && s <= -7) transposeKeyOptInterval_ = rt::checked16(transposeInterval_ - 1);
    if (s >= 7 && s <= 14) transposeKeyOptInterval_ = rt::checked16(transposeInterval_ + 1);
  });
}

void XmlPart::SetOctave() {
  Guard("XmlPart SetOctave error ", answers::Code(0x80040661), [&] {
    octave_ = 4;
    if (transposeKeyOptInterval_ == 0 || transposeChromatic_) return;
    std::int32_t t = tonic_.empty() ? 0 : StepXmlToFinale(tonic_);
    if (t < 0) t = 0;
    // Each wrap of seven steps moves the octave by one. With the tonic at step 0, interval 1 gives
    // -1 and so octave 5, while interval -7 gives 7 and so octave 3.
    std::int32_t d = t - transposeKeyOptInterval_;
    std::int32_t octave = 4;
    while (d < 0) {
      ++octave;
      d += 7;
    }
    while (d >= 7) {
      --octave;
      d -= 7;
    }
    octave_ = rt::checked16(octave);
  });
}

bool XmlPart::NonTransposing() {
  return Guard("XmlPart NonTransposing error ", answers::Code(0x800402DE), [&] {
    // Without a part element nothing can be told, and the answer is false.
    if (!part_) return false;
    if (model::findPath(part_, {"measure", "attributes", "transpose"})) return false;
    // A percussion clef is known by its sign, whatever else the clef holds.
    for (dom::Node clef : part_.getElementsByTagName("clef")) {
      if (rt::lower(rt::trim(model::childElement(clef, "sign").text(), rt::kWhiteSpace)) == "percussion") return false;
    }
    return true;
  });
}

// ---- Transposition ----

void XmlPart::Transpose(const dom::Node& transpose) {
  transpose_ = transpose;
  SetTranspose();
}

void XmlPart::InitializeTransposition(std::int16_t word) {
  Guard("XmlPart InitializeTransposition error ", answers::Code(0x80040339), [&] {
    const auto w = static_cast<std::uint16_t>(word);
    // The key option is read first: the simplification below depends on it.
    transposeKeyOpt_ = (w & StaffSpec::kKeyOption) != 0;
    if (w & StaffSpec::kChromatic) {
      // This branch writes only the chromatic values; the interval and key change of the other
      // branch stay as they were.
      transposeChromatic_ = true;
      std::int32_t interval = w & StaffSpec::kChromaticIntervalField;
      if (interval > 63) interval -= 256;  // the host's threshold
      std::int32_t alter = (w & StaffSpec::kChromaticAlterField) >> 8;
      // Sign extension of a four-bit field: 15 becomes -1.
      if (alter > 7) alter -= 16;
      transposeChromaticInterval_ = static_cast<std::int16_t>(interval);
      transposeChromaticAlter_ = static_cast<std::int16_t>(alter);
      transposeChromaticSteps_ = ChromaticTranspositionSteps(transposeChromaticInterval_, transposeChromaticAlter_);
    } else {
      transposeChromatic_ = false;
      std::int32_t interval = (w & StaffSpec::kIntervalField) >> 6;
      // Six-bit signed fields, here and for the key change below: 63 becomes -1, and 31 is the
      // largest positive value.
      if (interval > 31) interval -= 64;
      std::int32_t keySig = w & StaffSpec::kKeySigField;
      if (keySig > 31) keySig -= 64;
      transposeInterval_ = static_cast<std::int16_t>(interval);
      transposeKeySig_ = static_cast<std::int16_t>(keySig);
      // Both fields must be stored before this call, which reads them, and SetOctave then needs
      // its result.
      SetKeySimplification();
      SetOctave();
      transposeKeyOptKeySig_ = transposeKeySig_;
    }
  });
}

void XmlPart::SetTranspose() {
  Guard("XmlPart SetTranspose error ", answers::Code(0x800406FF), [&] {
    if (transpose_) {
      if (dom::Node diatonic = model::childElement(transpose_, "diatonic")) {
        // The sign turns round because the element leads from written to sounding pitch: diatonic
        // -1 gives 1, and an octave-change of -1 adds 7 to make 8.
        std::int32_t interval = -static_cast<std::int32_t>(rt::toInt16(diatonic.text()));
        if (dom::Node octave = model::childElement(transpose_, "octave-change")) {
          std::int32_t change = rt::toInt16(octave.text());
          if (change != 0) interval -= change * 7;
        }
        // Only the applied interval is written. SetKeySimplification starts from
        // transposeInterval_, so a later key write replaces this value. Without a diatonic child
        // the previous interval stays.
        transposeKeyOptInterval_ = rt::checked16(interval);
      }
    }
    SetOctave();
  });
}

std::int16_t XmlPart::TransposeValue(const dom::Node& transpose) {
  return Guard("XmlPart TransposeValue error ", answers::Code(0x800402DD), [&]() -> std::int16_t {
    dom::Node chromaticNode = model::childElement(transpose, "chromatic");
    // The chromatic child is required; a missing diatonic is derived from it, and a missing
    // octave-change counts as 0.
    if (!chromaticNode) rt::raiseRuntime(rt::err::ObjectNotSet, "transpose without chromatic");
    const std::int16_t chromatic = rt::toInt16(chromaticNode.text());
    const std::int16_t diatonic = model::hasChild(transpose, "diatonic") ? childValue(transpose, "diatonic")
                                                                         : TransposeDefaultDiatonic(chromatic);
    const std::int16_t octave = model::hasChild(transpose, "octave-change") ? childValue(transpose, "octave-change")
                                                                             : std::int16_t{0};
    const std::int16_t word = SpelledTransposition(chromatic, diatonic, octave, transposeKeySig_, transposeInterval_);
    // Copied after the word is built and without key simplification. octave_ is not recomputed
    // here.
    transposeKeyOptKeySig_ = transposeKeySig_;
    transposeKeyOptInterval_ = transposeInterval_;
    return word;
  });
}

}  // namespace trelmont
