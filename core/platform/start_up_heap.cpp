#include "core/platform/start_up_heap.h"

#if defined(__GLIBC__) && __has_include(<sys/mman.h>)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#define VERDANE_TUNES_GLIBC_HEAP 1
#endif

namespace verdane {

#ifdef VERDANE_TUNES_GLIBC_HEAP
namespace {

constexpr std::size_t startUpReserve = std::size_t(16) << 20;
constexpr std::uintptr_t hugePageSize = std::uintptr_t(2) << 20;
// glibc's own default for the heap's kept top.
constexpr int usualTopPad = 128 * 1024;

}  // namespace

void reserveStartUpHeap() {
    // Blocks of up to the reserve come from the heap instead of a mapping of
    // their own each (which glibc's sliding threshold also does once such a
    // block has been freed), and the heap keeps the reserve as free top.
    mallopt(M_MMAP_THRESHOLD, int(startUpReserve));
    mallopt(M_TOP_PAD, int(startUpReserve));
    // One block that does not fit the current top makes the heap grow by the
    // reserve; volatile, as a block freed unused may be optimised away.
    void* volatile grown = malloc(startUpReserve / 2);
    free(grown);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // The free top ends where the heap does.
    const std::size_t freeTop = mallinfo2().keepcost;
    const std::uintptr_t start = (end - freeTop + hugePageSize - 1) & ~(hugePageSize - 1);
    if (freeTop >= hugePageSize && start < end) {
        // Only advice: where the kernel has no huge page to give, small pages serve.
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
}

void endStartUpHeapReserve() { mallopt(M_TOP_PAD, usualTopPad); }

#else

void reserveStartUpHeap() {}
void endStartUpHeapReserve() {}

#endif

}  // namespace verdane
