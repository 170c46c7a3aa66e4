#include "core/small_alloc.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace velmor {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMOR_SMALL_ALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define VELMOR_SMALL_ALLOC 0
#endif
#endif
#ifndef VELMOR_SMALL_ALLOC
#define VELMOR_SMALL_ALLOC 1
#endif

namespace smallalloc {
namespace {

constexpr std::uintptr_t kStretchBits = 32;  // 4 GiB of address space per class
constexpr std::uintptr_t kStretch = std::uintptr_t(1) << kStretchBits;
constexpr std::uintptr_t kChunk = std::uintptr_t(1) << 18;  // claimed by a thread at a time
constexpr std::size_t kLargePage = std::size_t(1) << 21;

struct Region {
    std::uintptr_t base = 0;  // 0: not reserved
    std::atomic<std::uintptr_t> next[kClasses];

    Region() {
#if VELMOR_SMALL_ALLOC
        void* p = mmap(nullptr, kStretch * kClasses, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) {
            base = reinterpret_cast<std::uintptr_t>(p);
            // large pages past the first 2 MiB of each class: one fault per
            // 2 MiB instead of one per 4 KiB where a class grows, while a
            // small run (a class or two of a few KiB) is not made to zero a
            // whole large page for every class it touches
            for (std::size_t c = 0; c < kClasses; ++c)
                madvise(static_cast<char*>(p) + c * kStretch + kLargePage, kStretch - kLargePage,
                        MADV_HUGEPAGE);
        }
        // a fixed threshold: malloc would otherwise raise it to the size of
        // every mapped block freed, up to 32 MiB, and keep freed blocks of a
        // growing vector in its heap
        mallopt(M_MMAP_THRESHOLD, int(kMallocMapped));
#endif
        for (std::size_t c = 0; c < kClasses; ++c)
            next[c].store(base + c * kStretch, std::memory_order_relaxed);
    }
};

Region& region() {
    static Region r;
    return r;
}

struct FreeBlock {
    FreeBlock* next;
};

// Per thread: trivially constructed, so reaching it costs no initialiser call.
struct Cache {
    FreeBlock* free[kClasses];
    std::uintptr_t cur[kClasses];
    std::uintptr_t end[kClasses];
};
thread_local Cache cache;

inline bool inRegion(const Region& r, const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) - r.base < kStretch * kClasses && r.base != 0;
}

// A new block of class c from the thread's chunk, claiming a new chunk when
// the current one is used up; null when the class's stretch is exhausted.
void* carve(Region& r, Cache& k, std::size_t c) {
    const std::uintptr_t size = classSize(c);
    if (k.cur[c] + size > k.end[c]) {
        const std::uintptr_t start = r.next[c].fetch_add(kChunk, std::memory_order_relaxed);
        const std::uintptr_t limit = r.base + (c + 1) * kStretch;
        if (start + kChunk > limit)
            return nullptr;
        k.cur[c] = start;
        k.end[c] = start + kChunk;
    }
    void* p = reinterpret_cast<void*>(k.cur[c]);
    k.cur[c] += size;
    return p;
}

// A block of several MiB (a hash table, a sort buffer) is filled soon after
// it is made: large pages for the aligned part of it save most of its faults.
constexpr std::size_t kHugeBlock = 4 * kLargePage;

void adviseLargePages(void* p, std::size_t n) {
#if VELMOR_SMALL_ALLOC
    const std::uintptr_t from =
        (reinterpret_cast<std::uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kLargePage - 1);
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

void* largeAllocation(std::size_t n) {
    for (;;) {
        if (void* p = std::malloc(n ? n : 1)) {
            if (n >= kHugeBlock)
                adviseLargePages(p, n);
            return p;
        }
        std::new_handler h = std::get_new_handler();
        if (!h)
            throw std::bad_alloc();
        h();
    }
}

// allocate and release go unused where the sanitizers keep the standard
// allocator.
[[maybe_unused]] inline void* allocate(std::size_t n) {
    if (n <= kMaxSmall) {
        Region& r = region();
        if (r.base != 0) {
            const std::size_t c = classOf(n);
            Cache& k = cache;
            if (FreeBlock* b = k.free[c]) {
                k.free[c] = b->next;
                return b;
            }
            if (void* p = carve(r, k, c))
                return p;
        }
    }
    return largeAllocation(n);
}

[[maybe_unused]] inline void release(void* p) {
    if (!p)
        return;
    Region& r = region();
    if (inRegion(r, p)) {
        const std::size_t c = (reinterpret_cast<std::uintptr_t>(p) - r.base) >> kStretchBits;
        FreeBlock* b = static_cast<FreeBlock*>(p);
        Cache& k = cache;
        b->next = k.free[c];
        k.free[c] = b;
        return;
    }
    std::free(p);
}

}  // namespace

std::size_t trim() {
    Region& r = region();
    if (r.base == 0)
        return 0;
    Cache& k = cache;
    std::size_t given = 0;
    std::vector<uint32_t> freeInChunk;
    for (std::size_t c = 0; c < kClasses; ++c) {
        const std::uintptr_t stretch = r.base + c * kStretch;
        std::uintptr_t claimed = r.next[c].load(std::memory_order_relaxed) - stretch;
        if (claimed > kStretch)
            claimed = kStretch;
        const std::size_t chunks = claimed / kChunk, perChunk = kChunk / classSize(c);
        if (chunks == 0 || k.free[c] == nullptr)
            continue;
        // a chunk is carved from its start: it is all free when its count
        // of free blocks is the number of blocks it holds
        freeInChunk.assign(chunks, 0);
        for (FreeBlock* b = k.free[c]; b; b = b->next)
            ++freeInChunk[(reinterpret_cast<std::uintptr_t>(b) - stretch) / kChunk];
        bool any = false;
        for (std::size_t i = 0; i < chunks; ++i) {
            if (freeInChunk[i] != perChunk)
                continue;
            madvise(reinterpret_cast<void*>(stretch + i * kChunk), kChunk, MADV_DONTNEED);
            given += kChunk;
            any = true;
        }
        if (!any)
            continue;
        FreeBlock** link = &k.free[c];
        while (FreeBlock* b = *link) {
            if (freeInChunk[(reinterpret_cast<std::uintptr_t>(b) - stretch) / kChunk] == perChunk)
                *link = b->next;
            else
                link = &b->next;
        }
    }
    return given;
}

bool active() { return region().base != 0; }

bool owns(const void* p) { return inRegion(region(), p); }

std::size_t blockSize(const void* p) {
    const Region& r = region();
    if (!inRegion(r, p))
        return 0;
    return classSize((reinterpret_cast<std::uintptr_t>(p) - r.base) >> kStretchBits);
}

}  // namespace smallalloc

}  // namespace velmor

// The replacement allocation functions are global by the language's rule.
#if VELMOR_SMALL_ALLOC

void* operator new(std::size_t n) { return velmor::smallalloc::allocate(n); }
void* operator new[](std::size_t n) { return velmor::smallalloc::allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return velmor::smallalloc::allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return velmor::smallalloc::allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { velmor::smallalloc::release(p); }
void operator delete[](void* p) noexcept { velmor::smallalloc::release(p); }
void operator delete(void* p, std::size_t) noexcept { velmor::smallalloc::release(p); }
void operator delete[](void* p, std::size_t) noexcept { velmor::smallalloc::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { velmor::smallalloc::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { velmor::smallalloc::release(p); }

#endif
