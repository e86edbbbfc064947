#include "tavin/cmp/compound_output_message_cache.h"

#include <gtest/gtest.h>

#include "tavin/cmp/empty_message.h"
#include "tavin/cntr/exception.h"

namespace tavin::cmp {
namespace {

// A new message with a timestamp later than the other's.
std::shared_ptr<Empty_message> later_than(const Message& other) {
    auto message = std::make_shared<Empty_message>();
    while (*message->synchronization_timestamp() <= *other.synchronization_timestamp())
        message->renew_synchronization_timestamp();
    return message;
}

// A message sharing the other's timestamp object.
Message_ptr part_of(const Message& other) {
    auto message = std::make_shared<Empty_message>();
    message->copy_synchronization_timestamp(other);
    return message;
}

TEST(CompoundOutputMessageCache, CompletesGroupsOfOneTimestampObject) {
    Compound_output_message_cache cache(3, 10);
    const Message_ptr a = std::make_shared<Empty_message>();
    const auto b = part_of(*a);
    const auto c = part_of(*a);
    EXPECT_EQ(cache.add("a", a), nullptr);  // a group never completes when it opens
    EXPECT_EQ(cache.add("b", b), nullptr);
    const auto compound = cache.add("c", c);
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->get_message("a"), a);
    EXPECT_EQ(compound->get_message("b"), b);
    EXPECT_EQ(compound->get_message("c"), c);
    EXPECT_EQ(cache.group_count(), 0u);
}

TEST(CompoundOutputMessageCache, EqualValuesInDistinctObjectsNeverMeet) {
    // Two messages made in one microsecond: equal values, distinct objects.
    std::shared_ptr<Empty_message> first, second;
    for (int attempt = 0; attempt < 100000; ++attempt) {
        first = std::make_shared<Empty_message>();
        second = std::make_shared<Empty_message>();
        if (*first->synchronization_timestamp() == *second->synchronization_timestamp()) break;
    }
    if (*first->synchronization_timestamp() != *second->synchronization_timestamp())
        GTEST_SKIP() << "no two messages made within one microsecond";
    Compound_output_message_cache cache(2, 10);
    EXPECT_EQ(cache.add("a", first), nullptr);
    EXPECT_EQ(cache.add("b", second), nullptr);
    EXPECT_EQ(cache.group_count(), 2u);
}

TEST(CompoundOutputMessageCache, EvictsTheOldestGroupBeyondCapacity) {
    Compound_output_message_cache cache(2, 1);
    const auto first = std::make_shared<Empty_message>();
    const auto second = later_than(*first);
    EXPECT_EQ(cache.add("a", first), nullptr);
    EXPECT_EQ(cache.add("a", second), nullptr);  // evicts the first group
    EXPECT_EQ(cache.group_count(), 1u);

    // A late part of the evicted group is older than every group: its new
    // group is the oldest and goes at once.
    EXPECT_EQ(cache.add("b", part_of(*first)), nullptr);
    EXPECT_EQ(cache.group_count(), 1u);

    // The second group is still there and completes.
    EXPECT_NE(cache.add("b", part_of(*second)), nullptr);
    EXPECT_EQ(cache.group_count(), 0u);
}

TEST(CompoundOutputMessageCache, RefusesASecondPartFromOneSender) {
    Compound_output_message_cache cache(2, 10);
    const auto first = std::make_shared<Empty_message>();
    EXPECT_EQ(cache.add("a", first), nullptr);
    EXPECT_THROW(cache.add("a", part_of(*first)), cntr::Map_insertion_failure);
    const auto compound = cache.add("b", part_of(*first));
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->get_message("a"), first);  // the earlier part stayed
}

} // namespace
} // namespace tavin::cmp
