#pragma once
// A key signature of the host's own definition (numbers from 16384 up) as a
// score `key` element of key-step / key-alter pairs.
#include <cstdint>

#include "dom/dom.hpp"

namespace trelmont {

// A new `key` element of `score`, not yet in the tree, with the key's pairs
// up to its last alteration (an empty `key` for a key that alters no step);
// no node when the key does not divide the octave into 12 steps and 7
// degrees. A key without a format record counts as a 12-step one; a missing
// accidental table reaches the caller as the record's own error.
dom::Node CreateKeyNonLinear(std::int16_t key, dom::Document& score);

}  // namespace trelmont
