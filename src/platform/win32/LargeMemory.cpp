// Large blocks on Windows: plain memory from the heap. Large pages there need a privilege that
// users do not have, so there is nothing to ask for.

#include "platform/LargeMemory.h"

namespace platform {

void* AllocateLarge(std::size_t bytes) {
    return ::operator new(bytes);
}

void FreeLarge(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

} // namespace platform
