#pragma once
// kestrin's memory: the heap grown ahead of a conversion, and what happens
// when the system refuses a request for memory (under `ulimit -v` or
// `ulimit -d`): the run says "Out of memory" and exits 1, never ends in a
// crash, never saves what it made.
#include <cstddef>

namespace kestrin {

// Sets up the memory of a command that is likely to reach `ahead` bytes of
// heap: called once, when the options are read and before any work.
void PrepareMemory(std::size_t ahead);

// Whether a request for memory was refused for good during the command
// (after the heap went back to small steps): something the command needed
// is missing, whatever its converter answered.
bool MemoryRanOut();

}  // namespace kestrin
