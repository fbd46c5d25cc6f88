// Note types and tuplets: the type and dots of a duration, and the
// `time-modification` of the notes of a tuplet. The tuplets themselves are
// not built yet: no note gets a `time-modification`.
#include <array>
#include <string>

#include "export/note_stream.hpp"

namespace trelmont::exporting {

namespace {

struct Base {
  std::int32_t value;
  const char* name;
};
constexpr std::array<Base, 11> kBases{{{16384, "long"},
                                       {8192, "breve"},
                                       {4096, "whole"},
                                       {2048, "half"},
                                       {1024, "quarter"},
                                       {512, "eighth"},
                                       {256, "16th"},
                                       {128, "32nd"},
                                       {64, "64th"},
                                       {32, "128th"},
                                       {16, "256th"}}};

}  // namespace

bool ParseDuration(std::int32_t value, std::string& typeName, std::int16_t& dots) {
  for (const Base& base : kBases) {
    // A base with n dots is base x (2 - 2^-n): each dot adds half the last
    // addition.
    std::int32_t total = base.value;
    std::int32_t addition = base.value;
    for (std::int16_t n = 0; n <= 4; ++n) {
      if (total == value) {
        typeName = base.name;
        dots = n;
        return true;
      }
      addition /= 2;
      total += addition;
    }
  }
  return false;
}

void LoadTimeModification(Run&, dom::Node, const Entry&, bool, bool, std::int16_t) {}

}  // namespace trelmont::exporting
