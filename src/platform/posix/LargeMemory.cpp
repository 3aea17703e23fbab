// Large blocks straight from mmap, marked for transparent huge pages: glibc's malloc would give
// the same mapping without the mark, and most systems leave huge pages to those who ask.

#include <sys/mman.h>

#include "platform/LargeMemory.h"

namespace platform {

void* AllocateLarge(std::size_t bytes) {
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off, the block works with small pages.
    ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

void FreeLarge(void* block, std::size_t bytes) noexcept {
    ::munmap(block, bytes);
}

} // namespace platform
