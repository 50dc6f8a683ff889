#pragma once
// Large pixel buffers are first touched page by page; on a 600 dpi page that is thousands of
// page faults, which cost more than decoding. Asking for transparent huge pages on the
// 2 MiB-aligned interior of such a buffer cuts them by a factor of 512. Advice only: where
// the kernel does not offer huge pages nothing changes.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

inline void IEAdviseHugePages(void* buffer, size_t size) {
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    if (!buffer || size < 2 * kHugePage) return;
    const uintptr_t begin = (uintptr_t(buffer) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (uintptr_t(buffer) + size) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
