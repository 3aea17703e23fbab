#pragma once
// Memory for arrays of millions of elements (the nodes and counts of a base, the comparison's
// tables). Each page of memory a program touches for the first time costs the system a fault,
// and on a virtual machine a fault costs several microseconds: a base of ten million folders
// touches hundreds of megabytes. Large blocks are therefore asked for in a way that lets the
// system back them with large pages, where it can, so that one fault serves 2 MiB instead of 4 KiB.

#include <cstddef>
#include <new>
#include <vector>

namespace platform {

// Blocks at least this large take the large-page way; smaller ones come from operator new.
inline constexpr std::size_t kLargeBlock = std::size_t{1} << 20;

// A block of `bytes` (at least kLargeBlock); throws std::bad_alloc when there is no memory.
[[nodiscard]] void* AllocateLarge(std::size_t bytes);
// Gives back a block that AllocateLarge gave, with the same size.
void FreeLarge(void* block, std::size_t bytes) noexcept;

// An allocator for standard containers that sends large blocks to AllocateLarge.
template <class T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(bytes >= kLargeBlock ? AllocateLarge(bytes) : ::operator new(bytes));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kLargeBlock)
            FreeLarge(block, bytes);
        else
            ::operator delete(block);
    }
    template <class U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

// A vector whose large buffers come from AllocateLarge.
template <class T> using LargeVector = std::vector<T, LargeAllocator<T>>;

} // namespace platform
