#include "tavin/util/recycling_allocator.h"

#include <array>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace tavin::util {
namespace {

// Each test has a block size of its own, so no test meets a block another
// left in the thread's cache.
template <std::size_t N>
struct Payload {
    std::array<char, N> bytes{};
};

TEST(RecyclingAllocator, HandsOutTheLastFreedBlockOnly) {
    Recycling_allocator<Payload<301>> allocator;
    auto* a = allocator.allocate(1);
    auto* b = allocator.allocate(1);
    allocator.deallocate(a, 1);  // cached
    allocator.deallocate(b, 1);  // cache full: to the heap
    auto* again = allocator.allocate(1);
    EXPECT_EQ(again, a);
    auto* fresh = allocator.allocate(1);  // cache empty: from the heap
    EXPECT_NE(fresh, a);
    allocator.deallocate(again, 1);
    allocator.deallocate(fresh, 1);

    // Arrays never pass through the cache.
    auto* array = allocator.allocate(2);
    EXPECT_NE(array, a);
    allocator.deallocate(array, 2);
    EXPECT_EQ(allocator.allocate(1), a);
    allocator.deallocate(a, 1);
}

TEST(RecyclingAllocator, NeverHandsOutABlockStillOwned) {
    const Recycling_allocator<Payload<302>> allocator;
    auto kept = std::allocate_shared<const Payload<302>>(allocator, Payload<302>{{'k'}});
    const std::weak_ptr<const Payload<302>> watched = kept;
    const void* kept_block = kept.get();
    for (int i = 0; i < 3; ++i) {
        auto passing = std::allocate_shared<const Payload<302>>(allocator, Payload<302>{{'p'}});
        EXPECT_NE(passing.get(), kept_block);
    }
    EXPECT_EQ(kept->bytes[0], 'k');

    // A weak reference holds the block too, though the object is gone.
    kept.reset();
    auto next = std::allocate_shared<const Payload<302>>(allocator);
    auto after = std::allocate_shared<const Payload<302>>(allocator);
    EXPECT_TRUE(watched.expired());
    EXPECT_NE(static_cast<const void*>(next.get()), kept_block);
    EXPECT_NE(static_cast<const void*>(after.get()), kept_block);
}

TEST(RecyclingAllocator, BlockFreedOnAnotherThreadJoinsThatThreadsCache) {
    Recycling_allocator<Payload<303>> allocator;
    auto* block = allocator.allocate(1);
    Payload<303>* reused = nullptr;
    std::thread([&] {
        allocator.deallocate(block, 1);
        reused = allocator.allocate(1);
        allocator.deallocate(reused, 1);  // left in the cache until the thread ends
    }).join();
    EXPECT_EQ(reused, block);
}

// Run under AddressSanitizer, its leak check shows a block kept past the end
// of its thread.
TEST(RecyclingAllocator, GivesBlocksBackWhenTheThreadEnds) {
    const Recycling_allocator<Payload<304>> allocator;
    std::thread([&] {
        // Made before the cache, so destroyed after it: its block, freed
        // once the cache is closed, goes straight back to the heap.
        static thread_local std::shared_ptr<Payload<304>> late;
        late = std::allocate_shared<Payload<304>>(allocator);
        std::allocate_shared<Payload<304>>(allocator).reset();  // cached, freed at thread exit
    }).join();
}

} // namespace
} // namespace tavin::util
