#include "tavin/util/exec/detail/task_function.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace {

using tavin::util::exec::detail::Task_function;

// Runs a callable of `Padding` extra bytes through moves and checks that
// what it holds is released exactly once, when the last owner goes.
template <std::size_t Padding>
void check_ownership() {
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    {
        Task_function first([held = std::move(held), padding = std::array<char, Padding>{}] { ++*held; });
        Task_function second(std::move(first));
        EXPECT_FALSE(first);
        Task_function third;
        third = std::move(second);
        third();
        third();
        EXPECT_EQ(*watch.lock(), 2);
        EXPECT_EQ(watch.use_count(), 1);
        third.reset();
        EXPECT_TRUE(watch.expired());
        third();  // throws: checked below
    }
}

TEST(TaskFunction, MovesKeepOneOwnerForInPlaceAndHeapCallables) {
    EXPECT_THROW(check_ownership<8>(), std::bad_function_call);     // in place
    EXPECT_THROW(check_ownership<200>(), std::bad_function_call);   // on the heap
}

TEST(TaskFunction, ReleasesWhatAnUnrunCallableHolds) {
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    {
        Task_function small([held] {});
        Task_function large([held, padding = std::array<char, 200>{}] {});
        held.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

} // namespace
