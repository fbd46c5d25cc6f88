/*
 * Classifies a chord suffix by its playback keys and writes the result as a kind, a list of
 * degrees and a single name. Create gathers the keys into presence flags and a distinct count, and
 * Classify passes these through stages that set the kind and add degrees. The triad stage must
 * come first, because its flags tell the later stages which chord they extend. The two HarmonyName
 * functions build the same form of name, one from classified data and one from a harmony element,
 * so their texts can be compared.
 */
#include "model/harmonies.hpp"

#include <initializer_list>

#include "common/errors.hpp"
#include "model/answered.hpp"
#include "model/element_access.hpp"
#include "model/vocabulary.hpp"
#include "records/answers.hpp"
#include "records/chords.hpp"
#include "runtime/error.hpp"
#include "runtime/strings.hpp"

namespace trelmont {
namespace {

using answers::Code;
constexpr std::size_t kMaxKeys = 16;
constexpr std::size_t kMaxDegrees = 16;

// The children go in the order value, alter, type that MusicXML sets for a degree; the name uses
// type, value, alter instead.
dom::Node createDegree(dom::Document& score, const HarmonyDegree& d) {
  return Guard("XmlHarmony CreateDegree error ", Code(0x8004063B), [&] {
    dom::Node degree = score.createElement("degree");
    for (const auto& [tag, text] : {std::pair<const char*, std::string>{"degree-value", std::to_string(d.value)},
                                    {"degree-alter", std::to_string(d.alter)},
                                    {"degree-type", d.type}}) {
      dom::Node child = score.createElement(tag);
      child.setText(text);
      degree.appendChild(child);
    }
    return degree;
  });
}

}  // namespace

std::string HarmonyName(const std::string& kind, const std::vector<HarmonyDegree>& degrees) {
  std::string name = kind;
  if (!degrees.empty()) name += "-degrees";
  for (const HarmonyDegree& d : degrees)
    name += "-" + d.type + "-" + std::to_string(d.value) + "-" + std::to_string(d.alter);
  return name;
}

std::string HarmonyName(const dom::Node& harmony) {
  return Guard("FromXml HarmonyName error ", Code(0x80040646), [&]() -> std::string {
    if (!harmony) return {};
    const dom::Node kind = model::childElement(harmony, "kind");
    if (!kind) return {};
    std::string name = rt::trim(kind.text(), rt::kWhiteSpace);
    if (model::hasChild(harmony, "degree")) name += "-degrees";
    for (dom::Node degree = harmony.firstChild(); degree; degree = degree.nextSibling()) {
      if (degree.nodeType() != dom::NodeType::Element || degree.nodeName() != "degree") continue;
      // The parts are taken in the name's order, whatever their order in the element, and stay
      // text: a value of "05" does not match "5".
      for (const char* part : {"degree-type", "degree-value", "degree-alter"}) {
        const dom::Node child = model::childElement(degree, part);
        if (!child) rt::raiseRuntime(rt::err::ObjectNotSet, part);
        name += "-" + rt::trim(child.text(), rt::kWhiteSpace);
      }
    }
    return name;
  });
}

dom::Node XmlHarmony::Degrees(std::int16_t i) const {
  if (i < 1 || i > DegreeCount()) return {};
  return degreeElements_[static_cast<std::size_t>(i - 1)];
}

std::int16_t XmlHarmony::Keys(std::int16_t i) const {
  if (i < 1 || i > static_cast<std::int16_t>(keys_.size())) return 0;
  return keys_[static_cast<std::size_t>(i - 1)];
}

void XmlHarmony::Create(std::int16_t number, dom::Document& score) {
  Guard("XmlHarmonyCreate error ", Code(0x8004063A), [&] {
    kind_.clear();
    name_.clear();
    degreeElements_.clear();
    keys_.clear();
    degrees_.clear();
    for (bool& flag : present_) flag = false;
    distinct_ = 0;
    keyCount_ = 0;
    number_ = number;
    if (number == 0) {
      kind_ = name_ = "major";
      return;
    }
    // Holds unless a record is absent or short: eight keys, six and then two, end at inci 1.
    lastInci_ = 2;
    for (std::int16_t inci = 0; inci <= 2; ++inci) {
      ChordPlayback playback;
      if (!model::Answered({answers::ChordPlaybackAbsent}, [&] { playback.Load(number, inci); })) {
        lastInci_ = inci == 0 ? std::int16_t{0} : static_cast<std::int16_t>(inci - 1);
        if (inci == 0) return;
        break;
      }
      for (std::int32_t i = 1; i <= 6; ++i) {
        const std::int16_t key = playback.Keys(i);
        // Zero ends the record's keys, so the root itself is never flagged or counted.
        if (key == 0) break;
        // Every key counts; the list keeps the first sixteen.
        if (keys_.size() < kMaxKeys) keys_.push_back(key);
        ++keyCount_;
        // Repeated keys in this range count once as distinct. A key outside it has no flag, so
        // each occurrence adds to the count and can keep an exact-count rule from matching.
        if (key >= -14 && key <= 14) {
          bool& flag = present_[static_cast<std::size_t>(key + 14)];
          if (!flag) ++distinct_;
          flag = true;
        } else {
          ++distinct_;
        }
      }
      if (keyCount_ % 6 != 0) {
        lastInci_ = inci;
        break;
      }
    }
    if (distinct_ < 2) return;
    Classify();
    if (kind_.empty()) {
      // A stage can add a degree without settling on a kind, as the flat-fifth triad does, so such
      // leftovers are dropped.
      degrees_.clear();
      return;
    }
    name_ = HarmonyName(kind_, degrees_);
    for (const HarmonyDegree& d : degrees_) degreeElements_.push_back(createDegree(score, d));
  });
}

struct XmlHarmony::ChordTraits {
  bool major = false, minor = false, augmented = false, diminished = false, sus4 = false;
  bool dominant = false, majorSeventh = false, minorSeventh = false;
};

bool XmlHarmony::AllPresent(std::initializer_list<int> keys) const {
  for (const int k : keys)
    if (!Present(k)) return false;
  return true;
}

void XmlHarmony::AddDegree(std::int16_t value, std::int16_t alter, const char* type) {
  if (degrees_.size() >= kMaxDegrees) rt::raiseRuntime(rt::err::Subscript, "chord degrees");
  degrees_.push_back({value, alter, type});
}

// Later stages depend on what earlier ones left. Added tones and extensions are tried only while
// the kind is empty, and an empty degree list is a condition in many rules, so moving a stage
// changes results.
void XmlHarmony::Classify() {
  ChordTraits traits;
  ClassifyTriads(traits);
  ClassifyRootPosition();
  if (kind_.empty()) ClassifyAddedTones(traits);
  if (kind_.empty()) ClassifyExtended(traits);
  if (distinct_ == 4 && degrees_.empty()) ClassifyFourKeyVoicings();
}

// Triads on the lower root.
void XmlHarmony::ClassifyTriads(ChordTraits& traits) {
  struct Triad {
    int a, b;
    bool ChordTraits::*flag;
    const char* kind;
  };
  // Keys count semitones from the root, so -8 and -5 lie 4 and 7 above the root an octave lower: a
  // major third and a fifth.
  const Triad triads[] = {{-8, -5, &ChordTraits::major, "major"},
                          {-9, -5, &ChordTraits::minor, "minor"},
                          {-8, -4, &ChordTraits::augmented, "augmented"},
                          {-9, -6, &ChordTraits::diminished, "diminished"},
                          {-10, -5, nullptr, "suspended-second"},
                          {-7, -5, &ChordTraits::sus4, "suspended-fourth"},
                          {-8, -6, &ChordTraits::major, "major"}};
  for (const Triad& t : triads) {
    if (!AllPresent({t.a, t.b})) continue;
    if (t.flag) traits.*t.flag = true;
    // The flag is set in any case, but the kind only if nothing beyond the triad and the lower
    // root sounds: -8, -5 and -2 count 3, and ClassifyAddedTones makes them dominant.
    if (CountIs(2)) kind_ = t.kind;
    if (t.a == -8 && t.b == -6) AddDegree(5, -1, "alter");
  }
}

// Root-position chords by their exact count.
void XmlHarmony::ClassifyRootPosition() {
  struct Root {
    int n;
    std::initializer_list<int> keys;
    const char* kind;
    bool addNinth;
  };
  const Root roots[] = {
      {2, {3, 7}, "minor", false},
      {2, {4, 7}, "major", false},
      {3, {3, 7, 9}, "minor-sixth", false},
      {3, {4, 7, 9}, "major-sixth", false},
      {3, {-5, -2, 3}, "minor-seventh", false},
      {3, {-5, -2, 4}, "dominant", false},
      {3, {-5, -1, 4}, "major-seventh", false},
      {3, {-6, -3, 3}, "diminished-seventh", false},
      {4, {3, 7, 9, 14}, "minor-sixth", true},
      {4, {4, 7, 9, 14}, "major-sixth", true},
  };
  for (const Root& r : roots) {
    // The count must equal the row's number of keys, so a match leaves no other key, and the lower
    // octave, -12, is not excused as in CountIs.
    if (r.n != distinct_ || !AllPresent(r.keys)) continue;
    kind_ = r.kind;
    if (r.addNinth) AddDegree(9, 0, "add");
    break;
  }
}

// Sixths, sevenths and added tones over the triads found; notes which
// seventh chords are present for the extended chords.
void XmlHarmony::ClassifyAddedTones(ChordTraits& traits) {
  if (traits.major) {
    // A lowered fifth rules out the sixth but not the sevenths below: -8, -6 and -2 give dominant
    // with the fifth altered by -1.
    if (Present(-3) && degrees_.empty()) {
      if (CountIs(3)) kind_ = "major-sixth";
      if (Present(2) && CountIs(4)) {
        kind_ = "major-sixth";
        AddDegree(9, 0, "add");
      }
    }
    if (Present(-2)) {
      // Noted whatever the count, because ClassifyExtended builds ninths and higher chords on it.
      traits.dominant = true;
      if (CountIs(3)) kind_ = "dominant";
    }
    if (Present(-1)) {
      traits.majorSeventh = true;
      if (CountIs(3)) kind_ = "major-seventh";
    }
    if (CountIs(3) && degrees_.empty()) {
      // The same tone is a second below the root and a ninth above it: -10 adds degree 2, key 2
      // adds degree 9.
      if (Present(-10)) {
        kind_ = "major";
        AddDegree(2, 0, "add");
      } else if (Present(2)) {
        kind_ = "major";
        AddDegree(9, 0, "add");
      }
    }
  }
  if (traits.minor && degrees_.empty()) {
    if (Present(-3)) {
      if (CountIs(3)) kind_ = "minor-sixth";
      if (Present(2) && CountIs(4)) {
        kind_ = "minor-sixth";
        AddDegree(9, 0, "add");
      }
    }
    if (Present(-2)) {
      traits.minorSeventh = true;
      if (CountIs(3)) kind_ = "minor-seventh";
    }
    if (Present(-1)) {
      if (CountIs(3)) {
        kind_ = "major-minor";
      } else if (CountIs(4) && Present(2)) {
        kind_ = "major-minor";
        AddDegree(9, 0, "add");
      }
    }
    if (CountIs(3)) {
      if (Present(-10)) {
        kind_ = "minor";
        AddDegree(2, 0, "add");
      } else if (Present(2)) {
        kind_ = "minor";
        AddDegree(9, 0, "add");
      }
    }
  }
  if (traits.diminished && degrees_.empty()) {
    if (Present(-3) && CountIs(3)) kind_ = "diminished-seventh";
    if (Present(-2) && CountIs(3)) kind_ = "half-diminished";
  }
  if (traits.sus4 && degrees_.empty() && Present(-2)) {
    if (CountIs(3) || (CountIs(4) && (Present(2) || Present(9)))) {
      kind_ = "suspended-fourth";
      // The kind covers only the triad, so the seventh is written as an added degree: -7, -5, -2
      // and 2 give suspended-fourth with added 7 and 9.
      AddDegree(7, 0, "add");
      if ((distinct_ == 4 && !Present(-12)) || (distinct_ == 5 && Present(-12))) {
        // Key 9 above a suspended seventh chord is its thirteenth.
        if (Present(2)) {
          AddDegree(9, 0, "add");
        } else if (Present(9)) {
          AddDegree(13, 0, "add");
        }
      }
    }
  }
  if (traits.augmented && degrees_.empty() && Present(-2)) {
    traits.dominant = true;
    if (CountIs(3)) kind_ = "dominant";
    // Added even when a further key leaves the kind open: -8, -4, -2 and 2 go on to
    // ClassifyExtended and become dominant-ninth with a raised fifth.
    AddDegree(5, 1, "alter");
  }
}

// Ninths, elevenths and thirteenths over a seventh chord.
void XmlHarmony::ClassifyExtended(const ChordTraits& traits) {
  const char* base = traits.dominant       ? "dominant-"
                     : traits.majorSeventh ? "major-"
                     : traits.minorSeventh ? "minor-"
                                           : nullptr;
  if (!base) return;
  const std::string b = base;
  // The seventh chord of the base, by the format's own kind values.
  const std::string seventh = traits.dominant ? "dominant" : b + "seventh";
  const int odd = static_cast<int>(Present(2)) + static_cast<int>(Present(1)) + static_cast<int>(Present(3));
  // True for one form of the ninth or all three; two at once cancel out and skip the block.
  if (odd % 2 == 1) {
    bool seventhWithNinth = false;
    if (CountIs(4)) {
      // Key 2 is the plain ninth and has its own kind; -8, -5, -2 and 1 instead give dominant with
      // an added ninth lowered by 1.
      if (Present(2)) {
        kind_ = b + "ninth";
      } else {
        kind_ = seventh;
        AddDegree(9, Present(1) ? std::int16_t{-1} : std::int16_t{1}, "add");
        seventhWithNinth = true;
      }
    }
    if (Present(5)) {
      if (CountIs(5)) kind_ = b + "11th";
      if (Present(9) && CountIs(6)) kind_ = b + "13th";
    }
    if (Present(6)) {
      if (CountIs(5)) {
        kind_ = b + "11th";
        AddDegree(11, 1, "alter");
      }
      if (Present(9) && CountIs(6)) {
        kind_ = b + "13th";
        AddDegree(11, 1, "alter");
      }
    }
    // The altered ninth of an extended chord (a seventh chord has had it
    // added above).
    if (!kind_.empty() && !seventhWithNinth) {
      if (Present(1)) {
        AddDegree(9, -1, "alter");
      } else if (Present(3)) {
        AddDegree(9, 1, "alter");
      }
    }
  }
  if (Present(5) && CountIs(4)) {
    // The fourth above a seventh chord: the chord with an added eleventh.
    kind_ = seventh;
    AddDegree(11, 0, "add");
  }
  if (Present(6) && CountIs(4)) {
    kind_ = b + "11th";
    AddDegree(11, 1, "alter");
  }
  if (Present(9)) {
    if (Present(2) && CountIs(5)) {
      // The kind implies tones that are absent, so they are subtracted: -8, -5, -2, 2 and 9 lack
      // only the eleventh; without 2 the ninth goes too.
      kind_ = b + "13th";
      AddDegree(11, 0, "subtract");
    }
    if (CountIs(4)) {
      kind_ = b + "13th";
      AddDegree(9, 0, "subtract");
      AddDegree(11, 0, "subtract");
    }
  }
}

// Two four-key voicings the rules above do not reach.
void XmlHarmony::ClassifyFourKeyVoicings() {
  if (AllPresent({-14, -10, -8, -3})) {
    // Key -14 is the seventh, -10 the ninth, -8 the third and -3 the thirteenth, each brought
    // below the root, so the fifth and eleventh are subtracted.
    kind_ = "dominant-13th";
    AddDegree(5, 0, "subtract");
    AddDegree(11, 0, "subtract");
  } else if (AllPresent({-2, 3, 8, 10})) {
    kind_ = "minor-seventh";
    AddDegree(5, 1, "alter");
  }
}

}  // namespace trelmont
