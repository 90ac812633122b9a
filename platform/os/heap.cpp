#include "platform/os/heap.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace os {

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;
// The size of a large page on x86-64 and of most arm64 configurations.
constexpr std::uintptr_t kLargePage = 2 * kMiB;
// Blocks up to this size come from the heap, not from a mapping of their own
// (which the system would back with small pages): a maximised window's image
// on a 1920x1080 screen is 8 MB.
constexpr std::size_t kLargestFromHeap = 16 * kMiB;
// The heap grows by at least this much at a time, and keeps up to twice it
// free at its top.
constexpr std::size_t kGrowth = 32 * kMiB;

} // namespace

std::size_t prepareHeapForStart()
{
    static bool prepared = false;
    if (prepared)
        return 0;
    prepared = true;
    // mallopt answers 0 where it is not the C library's (a sanitizer's
    // allocator): nothing else is tried there.
    if (mallopt(M_MMAP_THRESHOLD, int(kLargestFromHeap)) != 1 || mallopt(M_TOP_PAD, int(kGrowth)) != 1 ||
        mallopt(M_TRIM_THRESHOLD, int(2 * kGrowth)) != 1)
        return 0;

    // A block larger than the free top of the heap, yet one the heap serves,
    // makes it grow now by that and the growth step; freed, it stays at the
    // top, untouched. (Through a volatile pointer: a block that is only
    // freed may be optimised away.)
    auto *const before = static_cast<char *>(sbrk(0));
    void *volatile block = std::malloc(kLargestFromHeap / 2);
    auto *const after = static_cast<char *>(sbrk(0));
    std::free(block);
    if (before == reinterpret_cast<char *>(-1) || after <= before)
        return 0;

    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(before) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(after) & ~(kLargePage - 1);
    if (end <= start || madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE) != 0)
        return 0;
    return end - start;
}

} // namespace os
