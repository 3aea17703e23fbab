// Large blocks straight from mmap, marked for transparent huge pages: glibc's malloc would give
// the same mapping without the mark, and most systems leave huge pages to those who ask.

#include "platform/LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// A block fills whole huge pages: a page only partly inside the mapping is never a huge one.
std::size_t WholePages(std::size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}
} // namespace

// The block starts on a 2 MiB boundary and ends on one, so that huge pages can cover all of it:
// the mapping is made larger and the parts before and after the block are given back at once.
void* AllocateLarge(std::size_t requested) {
    const std::size_t bytes = WholePages(requested);
    const std::size_t mapped = bytes + kHugePage;
    void* mapping =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        ::munmap(mapping, aligned - start);
    if (const std::uintptr_t tail = start + mapped - (aligned + bytes); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off, the block works with small pages.
    ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

void FreeLarge(void* block, std::size_t bytes) noexcept {
    ::munmap(block, WholePages(bytes));
}

} // namespace platform
