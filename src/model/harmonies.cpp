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
        if (key == 0) break;
        // Every key counts; the list keeps the first sixteen.
        if (keys_.size() < kMaxKeys) keys_.push_back(key);
        ++keyCount_;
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
      degrees_.clear();
      return;
    }
    name_ = HarmonyName(kind_, degrees_);
    for (const HarmonyDegree& d : degrees_) degreeElements_.push_back(createDegree(score, d));
  });
}

void XmlHarmony::Classify() {
  const int n = distinct_;
  auto all = [&](std::initializer_list<int> keys) {
    for (const int k : keys)
      if (!Present(k)) return false;
    return true;
  };
  // n = a, or n = a + 1 with the root an octave below.
  auto at = [&](int a) { return n == a || (n == a + 1 && Present(-12)); };
  auto degree = [&](std::int16_t value, std::int16_t alter, const char* type) {
    if (degrees_.size() >= kMaxDegrees) rt::raiseRuntime(rt::err::Subscript, "chord degrees");
    degrees_.push_back({value, alter, type});
  };
  auto d = [&] { return degrees_.size(); };

  bool major = false, minor = false, augmented = false, diminished = false, sus4 = false;
  bool dominant = false, majorSeventh = false, minorSeventh = false;

  // Triads on the lower root.
  struct Triad {
    int a, b;
    bool* flag;
    const char* kind;
  };
  const Triad triads[] = {{-8, -5, &major, "major"},         {-9, -5, &minor, "minor"},
                          {-8, -4, &augmented, "augmented"}, {-9, -6, &diminished, "diminished"},
                          {-10, -5, nullptr, "suspended-second"}, {-7, -5, &sus4, "suspended-fourth"},
                          {-8, -6, &major, "major"}};
  for (const Triad& t : triads) {
    if (!all({t.a, t.b})) continue;
    if (t.flag) *t.flag = true;
    if (at(2)) kind_ = t.kind;
    if (t.a == -8 && t.b == -6) degree(5, -1, "alter");
  }

  // Root-position chords by their exact count.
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
    if (r.n != n || !all(r.keys)) continue;
    kind_ = r.kind;
    if (r.addNinth) degree(9, 0, "add");
    break;
  }

  if (kind_.empty()) {
    if (major) {
      if (Present(-3) && d() == 0) {
        if (at(3)) kind_ = "major-sixth";
        if (Present(2) && at(4)) {
          kind_ = "major-sixth";
          degree(9, 0, "add");
        }
      }
      if (Present(-2)) {
        dominant = true;
        if (at(3)) kind_ = "dominant";
      }
      if (Present(-1)) {
        majorSeventh = true;
        if (at(3)) kind_ = "major-seventh";
      }
      if (at(3) && d() == 0) {
        if (Present(-10)) {
          kind_ = "major";
          degree(2, 0, "add");
        } else if (Present(2)) {
          kind_ = "major";
          degree(9, 0, "add");
        }
      }
    }
    if (minor && d() == 0) {
      if (Present(-3)) {
        if (at(3)) kind_ = "minor-sixth";
        if (Present(2) && at(4)) {
          kind_ = "minor-sixth";
          degree(9, 0, "add");
        }
      }
      if (Present(-2)) {
        minorSeventh = true;
        if (at(3)) kind_ = "minor-seventh";
      }
      if (Present(-1)) {
        if (at(3)) {
          kind_ = "major-minor";
        } else if (at(4) && Present(2)) {
          kind_ = "major-minor";
          degree(9, 0, "add");
        }
      }
      if (at(3)) {
        if (Present(-10)) {
          kind_ = "minor";
          degree(2, 0, "add");
        } else if (Present(2)) {
          kind_ = "minor";
          degree(9, 0, "add");
        }
      }
    }
    if (diminished && d() == 0) {
      if (Present(-3) && at(3)) kind_ = "diminished-seventh";
      if (Present(-2) && at(3)) kind_ = "half-diminished";
    }
    if (sus4 && d() == 0 && Present(-2)) {
      if (at(3) || (at(4) && (Present(2) || Present(9)))) {
        kind_ = "suspended-fourth";
        degree(7, 0, "add");
        if ((n == 4 && !Present(-12)) || (n == 5 && Present(-12))) {
          // Key 9 above a suspended seventh chord is its thirteenth.
          if (Present(2)) {
            degree(9, 0, "add");
          } else if (Present(9)) {
            degree(13, 0, "add");
          }
        }
      }
    }
    if (augmented && d() == 0 && Present(-2)) {
      dominant = true;
      if (at(3)) kind_ = "dominant";
      degree(5, 1, "alter");
    }
  }

  if (kind_.empty()) {
    const char* base = dominant ? "dominant-" : majorSeventh ? "major-" : minorSeventh ? "minor-" : nullptr;
    if (base) {
      const std::string b = base;
      // The seventh chord of the base, by the format's own kind values.
      const std::string seventh = dominant ? "dominant" : b + "seventh";
      const int odd = static_cast<int>(Present(2)) + static_cast<int>(Present(1)) + static_cast<int>(Present(3));
      if (odd % 2 == 1) {
        bool seventhWithNinth = false;
        if (at(4)) {
          if (Present(2)) {
            kind_ = b + "ninth";
          } else {
            kind_ = seventh;
            degree(9, Present(1) ? std::int16_t{-1} : std::int16_t{1}, "add");
            seventhWithNinth = true;
          }
        }
        if (Present(5)) {
          if (at(5)) kind_ = b + "11th";
          if (Present(9) && at(6)) kind_ = b + "13th";
        }
        if (Present(6)) {
          if (at(5)) {
            kind_ = b + "11th";
            degree(11, 1, "alter");
          }
          if (Present(9) && at(6)) {
            kind_ = b + "13th";
            degree(11, 1, "alter");
          }
        }
        // The altered ninth of an extended chord (a seventh chord has had it
        // added above).
        if (!kind_.empty() && !seventhWithNinth) {
          if (Present(1)) {
            degree(9, -1, "alter");
          } else if (Present(3)) {
            degree(9, 1, "alter");
          }
        }
      }
      if (Present(5) && at(4)) {
        // The fourth above a seventh chord: the chord with an added eleventh.
        kind_ = seventh;
        degree(11, 0, "add");
      }
      if (Present(6) && at(4)) {
        kind_ = b + "11th";
        degree(11, 1, "alter");
      }
      if (Present(9)) {
        if (Present(2) && at(5)) {
          kind_ = b + "13th";
          degree(11, 0, "subtract");
        }
        if (at(4)) {
          kind_ = b + "13th";
          degree(9, 0, "subtract");
          degree(11, 0, "subtract");
        }
      }
    }
  }

  if (n == 4 && d() == 0) {
    if (all({-14, -10, -8, -3})) {
      kind_ = "dominant-13th";
      degree(5, 0, "subtract");
      degree(11, 0, "subtract");
    } else if (all({-2, 3, 8, 10})) {
      kind_ = "minor-seventh";
      degree(5, 1, "alter");
    }
  }
}

}  // namespace trelmont
