/*
 * Checks that combiners of one branch share a store holding the last system coordinate of each
 * type, and that each message passed through is completed from it. A message first puts its own
 * system coordinates into the store, then receives the stored ones whose types it lacks as system
 * coordinates. The message is changed in place and forwarded, so the cases inspect the same
 * pointer they passed in. Starting any combiner of a branch empties that branch's store, which
 * makes the order of starts and messages matter.
 */
#include "tavin/cmp/msg/coordinate_combiner_component.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/branch_registry.h"
#include "tavin/msg/system_coordinate.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbc = pb::container::v1::coordinates;
constexpr auto GEO = pbc::Coordinate_Type_Geographic;
constexpr auto TIME = pbc::Coordinate_Type_Time;

// One coordinate: its type, whether it is a system coordinate (nullopt:
// the flag absent) and a tag to tell copies apart.
struct Coord {
    pbc::Coordinate_Type type;
    std::optional<bool> system;
    int tag;
    friend bool operator==(const Coord&, const Coord&) = default;
};

Message_ptr with(const std::vector<Coord>& coordinates) {
    auto base_type = std::make_shared<Base_type>();
    for (const auto& c : coordinates) {
        auto* coordinate = base_type->add_coordinates();
        coordinate->set_mytype(c.type);
        if (c.system) coordinate->set_systemcoordinate(*c.system);
        // The tag travels as the id of the first attribute, where coordinates_of() reads it back
        // as a number.
        coordinate->add_attributes()->set_id(std::to_string(c.tag));
    }
    return make_base_type_safe_message(base_type);
}

// The inverse of with(): each coordinate needs at least one attribute with a numeric id, or
// reading the tag fails.
std::vector<Coord> coordinates_of(const Message_ptr& message) {
    std::vector<Coord> result;
    const auto base_type = test::read_base_type(message);
    for (const auto& c : base_type.coordinates())
        result.push_back({c.mytype(), c.has_systemcoordinate() ? std::optional(c.systemcoordinate()) : std::nullopt,
                          std::stoi(c.attributes(0).id())});
    return result;
}

// The own coordinates in order, then the appended ones in any order.
void expect_coordinates(const Message_ptr& message, std::vector<Coord> own, std::vector<Coord> appended) {
    auto got = coordinates_of(message);
    // The size must match before going on, since begin() + own.size() would run past the end of a
    // shorter list.
    ASSERT_EQ(got.size(), own.size() + appended.size());
    EXPECT_EQ(std::vector<Coord>(got.begin(), got.begin() + own.size()), own);
    std::vector<Coord> tail(got.begin() + own.size(), got.end());
    // Tags within one expected list must differ, or the sorted order would not be settled.
    const auto by_tag = [](const Coord& a, const Coord& b) { return a.tag < b.tag; };
    std::sort(tail.begin(), tail.end(), by_tag);
    std::sort(appended.begin(), appended.end(), by_tag);
    EXPECT_EQ(tail, appended);
}

class CoordinateCombinerTest : public ::testing::Test {
protected:
    // A started combiner of the branch.
    std::unique_ptr<Component_runner> combiner(std::uint32_t branch, const std::string& id = "cc") {
        auto runner = std::make_unique<Component_runner>(std::make_shared<Coordinate_combiner_component>(), id);
        runner->set("branch", branch);
        // The branch has to be set before this, because start() empties the store of the
        // configured branch.
        EXPECT_TRUE(runner->initialize() && runner->start());
        return runner;
    }
    // Passes the message and expects it forwarded as it is.
    static void pass(Component_runner& runner, const Message_ptr& message) {
        ASSERT_TRUE(runner.component().process("input", message, "src"));
        ASSERT_FALSE(runner.outputs().empty());
        // Pointer equality: any added coordinates are in the very message the caller holds.
        EXPECT_EQ(runner.outputs().back().message, message);
        EXPECT_EQ(runner.outputs().back().pipe, "output");
    }
};

TEST_F(CoordinateCombinerTest, TagsDataWithTheBranchsLastSystemCoordinates) {
    const std::uint32_t branch = 1001;
    auto location = combiner(branch, "loc");
    auto data = combiner(branch, "data");  // its start empties the store again; nothing stored yet

    // The first message finds an empty store: its own coordinates only.
    const auto first = with({{GEO, true, 1}, {TIME, true, 2}});
    pass(*location, first);
    expect_coordinates(first, {{GEO, true, 1}, {TIME, true, 2}}, {});

    struct Case {
        const char* name;
        std::vector<Coord> own;
        std::vector<Coord> appended;
    };
    // The cases run in order and build on the store left by the one before. It begins with tags 1
    // (GEO) and 2 (TIME); the message with tag 5 replaces GEO, and the one with tags 6 and 7
    // leaves 7 for TIME. The last case therefore receives 5 and 7.
    const Case cases[] = {
        {"data without coordinates gets both", {}, {{GEO, true, 1}, {TIME, true, 2}}},
        {"a non-system coordinate is not stored and gets the system one",
         {{GEO, false, 3}, {GEO, std::nullopt, 4}},
         {{GEO, true, 1}, {TIME, true, 2}}},
        {"own system coordinate replaces the stored one and is not duplicated", {{GEO, true, 5}}, {{TIME, true, 2}}},
        {"the replacement is what others get", {}, {{GEO, true, 5}, {TIME, true, 2}}},
        {"of two of one type the later is stored", {{TIME, true, 6}, {TIME, true, 7}}, {{GEO, true, 5}}},
        {"and handed on", {}, {{GEO, true, 5}, {TIME, true, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = with(c.own);
        pass(*data, message);
        expect_coordinates(message, c.own, c.appended);
    }

    // Another branch shares nothing; a new start of the branch empties it.
    auto other = combiner(branch + 1, "other");
    const auto elsewhere = with({});
    pass(*other, elsewhere);
    expect_coordinates(elsewhere, {}, {});
    // Only the start of this combiner matters. The message below goes through the older one, which
    // must find the store empty and so cannot be keeping coordinates of its own.
    auto restarted = combiner(branch, "again");
    const auto after = with({});
    pass(*data, after);
    expect_coordinates(after, {}, {});
}

TEST_F(CoordinateCombinerTest, BranchPropertyDefaultsToZero) {
    Coordinate_combiner_component combiner;
    EXPECT_TRUE(combiner.get_property_access().find_property("branch"));
    // The value is compared together with its type, so the default must be an unsigned 32-bit
    // zero.
    EXPECT_EQ(combiner.get_property_access().get_property("branch")->get_values(), Property_values{std::uint32_t{0}});
}

// Four threads pass messages through combiners of one branch while another
// pipeline's combiner of the branch starts again and again; run under
// ThreadSanitizer.
TEST_F(CoordinateCombinerTest, ParallelMessagesWhileAnotherCombinerStarts) {
    // A number apart from the 1001 and 1002 used above, as the registry is reached globally and
    // other tests' branches should not mix in.
    const std::uint32_t branch = 1100;
    auto shared = combiner(branch, "shared");
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Odd threads send GEO and even ones TIME, so both types compete for the store.
                // With i below 200 the tags are unique: thread 3 at i = 5 sends 3005.
                const auto message = with({{t % 2 ? GEO : TIME, true, t * 1000 + i}});
                EXPECT_TRUE(shared->component().process("input", message, "src"));
                // Its own coordinate first, then at most the other type.
                const auto got = coordinates_of(message);
                // Whether the other type is there depends on timing, since a restart may have just
                // emptied the store; only the bounds are certain.
                EXPECT_GE(got.size(), 1u);
                EXPECT_LE(got.size(), 2u);
            }
        });
    std::thread starter([&] {
        for (int i = 0; i < 50 && !done; ++i) {
            auto again = combiner(branch, "starter");
            again->stop();
        }
    });
    // The workers are joined before done is set, so the restarts can go on for as long as messages
    // flow, up to 50 of them.
    for (auto& thread : threads) thread.join();
    done = true;
    starter.join();
    const auto store = get_branch_registry().find(branch);
    ASSERT_TRUE(store);
    // One entry per type: 800 messages of two types leave at most two.
    EXPECT_LE(store->snapshot().size(), 2u);
}

} // namespace
} // namespace tavin::cmp::msg
