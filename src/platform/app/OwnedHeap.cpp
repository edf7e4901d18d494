#include "OwnedHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace app {

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;
// the largest block glibc lets come from the heap rather than from a mapping of its own
constexpr int kLargestHeapBlock = 32 << 20;
constexpr std::size_t kHugePage = 2 * kMiB;
constexpr std::size_t kReserve = 512 * kMiB;
// the heap's growth beyond the reserve: in large steps, as untouched memory costs nothing
constexpr int kGrowth = 64 << 20;

} // namespace

void ConfigureOwnedHeap(TArenas arenas)
{
    static bool configured = false;
    if (configured)
        return;
    configured = true;
    if (arenas == TArenas::One)
        mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, INT32_MAX);
    // One allocation past the heap's top makes it grow by the reserve at once; the block goes
    // back to the top, which is kept.
    mallopt(M_TOP_PAD, int(kReserve));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void *block = std::malloc(4 * kMiB);
    // the allocation must happen: nothing else reads the block
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, kGrowth);
    // the whole 2 MiB extents of what the heap grew by (none when it could not grow in place)
    const std::uintptr_t first = (before + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    const std::uintptr_t end = after & ~std::uintptr_t(kHugePage - 1);
    if (before != std::uintptr_t(-1) && end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE); // a hint: no huge pages, no harm
}

} // namespace app
