#include "memory.hpp"

#include <alloca.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <utility>

namespace kestrin {

namespace {

// A conversion builds a tree and a document of many small blocks, touched
// once each; page by page, faulting them in costs about as much as the
// conversion itself. The heap is grown ahead in one stretch that the kernel
// may back with large pages, and kept: the blocks then fault in hundreds of
// times less often. The stretch is what the command is likely to reach, from
// the size of what it reads (`HeapAhead`), between 96 MB and 1 GB, and then
// the heap grows 96 MB at a time; where the kernel does not take the advice
// nothing changes but the heap's reserve.
//
// The reserve must never make a run fail that succeeds without it. Under a
// limit on the process's address space or data (`ulimit -v`, `ulimit -d`)
// the stretch is at most half of what the limit leaves, and none where that
// is less than the least stretch; a stretch the system refuses is not asked
// for again in smaller pieces (the heap then grows as the allocator's own
// settings have it); and once a request is refused while the heap grows in
// large steps, the unused stretch goes back to the system and the request
// is made again in the allocator's own small steps (`GrowInSmallSteps`,
// through the handler of `new` and libxml2's allocation functions).
constexpr std::size_t kLeastStretch = std::size_t{96} << 20;
// The allocator's own settings (glibc's defaults for the top pad, the trim
// and the mapping thresholds).
constexpr int kSmallStep = 128 * 1024;

// When memory runs out for good, the run still has to say so: the error
// travels up through every handler, each making its message, the log takes
// a line, the message box is printed and the settings are written, while
// what the run holds (the score's tree, the document) may not be freed
// before the end. Room for that is set aside when the command starts, as
// address space that nothing touches, and given back to the system at the
// refusal that ends the run (`kRoom`). And the stack is grown ahead (`kStack`):
// under a limit on the address space the kernel cannot grow it once the
// heap has taken the room, and a function called then ends the process
// with a segmentation fault.
constexpr std::size_t kRoom = std::size_t{1} << 20;
constexpr std::size_t kStack = std::size_t{1} << 20;

// Whether the heap grows in large steps: from a reserve taken until a
// request is refused.
bool largeSteps = false;
// The room kept for the way out, while it is kept.
void* room = nullptr;
bool ranOut = false;

// Back to small steps, the unused stretch given back; false when the heap
// already grows in small steps (nothing more to give back).
bool GrowInSmallSteps() {
  if (!largeSteps) return false;
  largeSteps = false;
  mallopt(M_TOP_PAD, kSmallStep);
  mallopt(M_TRIM_THRESHOLD, kSmallStep);
  mallopt(M_MMAP_THRESHOLD, kSmallStep);
  malloc_trim(0);
  return true;
}

// A request refused: answers whether it is to be made again (once, in
// small steps). Otherwise memory has run out: the room kept for the way
// out goes back to the system, and the request fails.
bool RetryRefused() {
  if (GrowInSmallSteps()) return true;
  ranOut = true;
  if (room) {
    munmap(room, kRoom);
    room = nullptr;
  }
  return false;
}

// `new`, and libxml2's blocks (the score's tree, most of a run's heap).
void RefusedNew() {
  if (!RetryRefused()) throw std::bad_alloc();
}
void* XmlMalloc(std::size_t size) {
  void* block = std::malloc(size);
  if (!block && RetryRefused()) block = std::malloc(size);
  return block;
}
void* XmlRealloc(void* old, std::size_t size) {
  // (A refused realloc leaves the old block as it was.)
  for (bool again = true;; again = false) {
    void* block = std::realloc(old, size);
    if (block || size == 0 || !again || !RetryRefused()) return block;
  }
}
char* XmlStrdup(const char* text) {
  char* copy = strdup(text);
  if (!copy && RetryRefused()) copy = strdup(text);
  return copy;
}

// The current limit on a resource; nothing when there is none.
std::uintmax_t Limit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<std::uintmax_t>::max();
  return limit.rlim_cur;
}

// What the limits on the process's address space and data leave it, in
// bytes; the most a size holds where nothing limits them.
std::uintmax_t RoomLeft() {
  std::uintmax_t left = std::numeric_limits<std::uintmax_t>::max();
  // Pages of address space in use, and of data and stack.
  std::uintmax_t size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
  std::ifstream("/proc/self/statm") >> size >> resident >> shared >> text >> library >> data;
  const auto page = static_cast<std::uintmax_t>(sysconf(_SC_PAGESIZE));
  for (const auto& [resource, pages] : {std::pair{RLIMIT_AS, size}, std::pair{RLIMIT_DATA, data}}) {
    const std::uintmax_t limit = Limit(resource);
    if (limit == std::numeric_limits<std::uintmax_t>::max()) continue;
    const std::uintmax_t used = pages * page;
    left = std::min<std::uintmax_t>(left, limit > used ? limit - used : 0);
  }
  return left;
}

// Touches `bytes` of stack below the caller, a page at a time from the top,
// as calls that deep would: the stack's mapping keeps that size.
[[gnu::noinline]] void GrowStack(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  auto* area = static_cast<volatile char*>(alloca(bytes));
  for (std::size_t at = bytes; at > 0; at -= std::min(at, page)) area[at - 1] = 0;
}

void GrowHeapInLargePages(std::size_t ahead) {
  constexpr std::size_t kMost = std::size_t{1} << 30;
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  ahead = static_cast<std::size_t>(
      std::min<std::uintmax_t>(std::clamp(ahead, kLeastStretch, kMost), RoomLeft() / 2));
  if (ahead < kLeastStretch) return;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLeastStretch));
  // Nothing of the stretch goes back to the system while it is unused.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(ahead + kLeastStretch));
  mallopt(M_TOP_PAD, static_cast<int>(ahead));
  largeSteps = true;
  void* block = std::malloc(kLargePage);
  if (!block) {
    GrowInSmallSteps();
    return;
  }
  // Later growth goes on in steps of the least stretch while the system
  // gives them.
  mallopt(M_TOP_PAD, static_cast<int>(kLeastStretch));
  const auto from = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kLargePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  std::free(block);
}

}  // namespace

void PrepareMemory(std::size_t ahead) {
  // The stack only where a limit on the address space could stop it, and
  // well within the limit on the stack itself.
  if (Limit(RLIMIT_AS) != std::numeric_limits<std::uintmax_t>::max()) {
    const std::size_t stack = static_cast<std::size_t>(std::min<std::uintmax_t>(kStack, Limit(RLIMIT_STACK) / 4));
    if (RoomLeft() / 4 > stack) GrowStack(stack);
  }
  void* kept = mmap(nullptr, kRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  room = kept == MAP_FAILED ? nullptr : kept;
  std::set_new_handler(RefusedNew);
  xmlMemSetup(std::free, XmlMalloc, XmlRealloc, XmlStrdup);
  GrowHeapInLargePages(ahead);
}

bool MemoryRanOut() { return ranOut; }

}  // namespace kestrin
