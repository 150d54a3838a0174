#include "platform/HeapTuning.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__linux__) && defined(__GLIBC__)
#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quillon {

void PreferHugePagesForHeap()
{
#if defined(__linux__) && defined(__GLIBC__)
    // The heap grows in one step by this much address space, which only costs memory once it is
    // touched, and is never given back below it; that whole range is marked for huge pages.
    constexpr size_t kReserve = size_t(256) << 20;
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    mallopt(M_TOP_PAD, static_cast<int>(kReserve));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kReserve));
    const auto before = reinterpret_cast<uintptr_t>(::sbrk(0));
    // Blocks below the size malloc maps on its own come from the heap; the first that does not fit in
    // what is left of it grows the heap by the reserve.
    void* blocks[64] = {};
    int taken = 0;
    while (taken < 64 && reinterpret_cast<uintptr_t>(::sbrk(0)) == before)
        blocks[taken++] = std::malloc(64 * 1024);
    for (int i = 0; i < taken; ++i)
        std::free(blocks[i]);
    const auto after = reinterpret_cast<uintptr_t>(::sbrk(0));
    const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
    if (after > start)
        ::madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
#endif
}

} // namespace quillon
