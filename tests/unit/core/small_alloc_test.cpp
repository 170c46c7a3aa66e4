// The small-block allocator behind operator new/delete.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "core/small_alloc.h"

using namespace velmor;

namespace {

bool aligned16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }
bool aligned8(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 8 == 0; }

}  // namespace

// Every size up to the largest class lands in a class that can hold it,
// 16-byte aligned (8-byte in the classes of 8 and 24 bytes), and larger
// requests bypass the classes; the memory of blocks alive at once never
// overlaps.
TEST(SmallAlloc, SizesClassesAndAlignment) {
    if (!smallalloc::active())
        GTEST_SKIP() << "the system allocator is in use";
    std::vector<std::pair<char*, size_t>> live;
    for (size_t n :
         {size_t(0),   size_t(1),   size_t(8),   size_t(9),   size_t(15),  size_t(16),  size_t(17),
          size_t(24),  size_t(25),  size_t(32),  size_t(33),  size_t(48),  size_t(127), size_t(128),
          size_t(129), size_t(256), size_t(257), size_t(512), size_t(513), size_t(4096)})
        for (int i = 0; i < 50; ++i) {
            char* p = static_cast<char*>(::operator new(n));
            const bool eightByteClass = n <= smallalloc::kMaxSmall &&
                                        smallalloc::classSize(smallalloc::classOf(n)) % 16 != 0;
            ASSERT_TRUE(eightByteClass ? aligned8(p) : aligned16(p)) << n;
            if (n <= smallalloc::kMaxSmall) {
                ASSERT_TRUE(smallalloc::owns(p)) << n;
                // the smallest class that holds n
                const size_t c = smallalloc::classOf(n);
                EXPECT_EQ(smallalloc::blockSize(p), smallalloc::classSize(c));
                EXPECT_GE(smallalloc::classSize(c), n);
                if (c > 0) {
                    EXPECT_LT(smallalloc::classSize(c - 1), n);
                }
            } else {
                EXPECT_FALSE(smallalloc::owns(p)) << n;
            }
            std::memset(p, int(n & 0xFF), n);
            live.emplace_back(p, n);
        }
    for (auto& [p, n] : live)
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(static_cast<unsigned char>(p[i]), n & 0xFF) << n;
    for (auto& [p, n] : live)
        ::operator delete(p, n);
}

// A freed block is the next one handed out of its class; the other classes
// are not touched by it.
TEST(SmallAlloc, FreedBlocksAreReusedWithinTheirClass) {
    if (!smallalloc::active())
        GTEST_SKIP() << "the system allocator is in use";
    void* a = ::operator new(40);
    void* keep = ::operator new(40);
    ::operator delete(a);
    void* other = ::operator new(100);
    EXPECT_NE(other, a);
    void* again = ::operator new(33);
    EXPECT_EQ(again, a);
    ::operator delete(again);
    ::operator delete(other);
    ::operator delete(keep);
}

// Threads allocate and free concurrently, also blocks made by another
// thread; no block is handed out twice while alive.
TEST(SmallAlloc, ThreadsShareNothingButTheRegion) {
    constexpr int kThreads = 4, kBlocks = 20000;
    std::vector<std::vector<int*>> made(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i)
                made[t].push_back(new int(t * kBlocks + i));
        });
    for (std::thread& w : workers)
        w.join();
    std::set<int*> distinct;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kBlocks; ++i) {
            ASSERT_EQ(*made[t][i], t * kBlocks + i);
            distinct.insert(made[t][i]);
        }
    EXPECT_EQ(distinct.size(), size_t(kThreads) * kBlocks);
    workers.clear();
    // each thread frees the blocks of its neighbour
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int* p : made[(t + 1) % kThreads])
                delete p;
        });
    for (std::thread& w : workers)
        w.join();
}
