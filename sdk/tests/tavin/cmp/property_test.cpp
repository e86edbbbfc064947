/*
 * Tests properties and the lists of values they may allow. A property is built either with a
 * range, which adjusts values, or with a list, which refuses values outside it, and it holds one
 * value or a collection. The tests follow values through the setters and back through the getters,
 * and count the change events that accepted writes send. The last two tests cover receivers that
 * read the property during an event, and several threads using one property.
 */
#include "tavin/cmp/property.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tavin/cmp/exception.h"

namespace tavin::cmp {
namespace {

// Gives an empty bound the exact optional type that the range constructor takes.
constexpr std::optional<Property_value> none() { return std::nullopt; }

// Each text serves as value, display name and description. It is turned into std::string first so
// that the entry holds text and not a character pointer.
Property_value_list make_list(std::initializer_list<const char*> values) {
    Property_value_list list;
    for (const char* v : values) list.add(std::string(v), Text(v), Text(v));
    return list;
}

// Counts change events.
struct Event_counter {
    // The receiver captures this, so a counter must stay at the same address while it is
    // connected.
    explicit Event_counter(Property& property)
        : connection(property.connect([this](const Simple_subject_change_event&) { ++count; })) {}
    int count = 0;
    // Declared after count on purpose: count is set to 0 before the connection exists, and the
    // connection is cut before count goes away.
    boost::signals2::scoped_connection connection;
};

TEST(PropertyValueList, RefusesOtherAlternativesAndDuplicates) {
    Property_value_list list;
    list.add(std::string("a"), Text("A"), Text("First."));
    EXPECT_THROW(list.add(std::string("a"), Text("A again"), Text("")), Bad_property_value_list);
    // The first entry fixes the alternative for the whole list, so a number is refused after a
    // text. Refused entries are not kept, hence the size of 2 below.
    EXPECT_THROW(list.add(std::int32_t{1}, Text("One"), Text("")), Bad_property_value_list);
    list.add(std::string("b"), Text("B"), Text("Second."));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.entries()[0].value, Property_value(std::string("a")));
    EXPECT_EQ(list.entries()[1].display_name.text, "B");
    EXPECT_TRUE(list.contains(std::string("b")));
    EXPECT_FALSE(list.contains(std::string("c")));

    Property_value_list doubles;
    doubles.add(std::numeric_limits<double>::quiet_NaN(), Text("NaN"), Text(""));
    // NaN equals nothing, so it is never found and never a duplicate.
    EXPECT_FALSE(doubles.contains(std::numeric_limits<double>::quiet_NaN()));
}

TEST(Property, RangeFormChecksAndClampsInitialValues) {
    const Property clamped(Text("Gain"), Text("Gain."), std::int32_t{42},
                           Property_range(std::int32_t{0}, std::int32_t{10}, std::int32_t{3}), {});
    // 42 is cut to the maximum 10, and 10 / 3 rounds to 3 steps, which gives 9. An initial value
    // outside the range is adjusted, not refused.
    EXPECT_EQ(clamped.get_int_value(), 9);
    EXPECT_EQ(clamped.value_type(), 1);
    EXPECT_FALSE(clamped.allowed_values());
    EXPECT_FALSE(clamped.is_collection());

    // The double 1.0 is not converted to match the integer bound, although it is a whole number.
    EXPECT_THROW(Property(Text("Gain"), Text(""), 1.0, Property_range(std::int32_t{0}, none(), none()), {}),
                 Bad_property_value_type);
    // The 1 after the multiplicity is the index of the value type, here the signed integer. The
    // second initial value is text, so the whole construction fails.
    EXPECT_THROW(Property(Text("Gain"), Text(""), Property_multiplicity::collection, 1, Property_range(),
                          {}, {std::int32_t{1}, std::string("x")}),
                 Bad_property_value);
}

TEST(Property, ListFormAcceptsOnlyAllowedValues) {
    Property choice(Text("Mode"), Text("The mode."), std::string("fast"), make_list({"fast", "slow"}), {"rate"});
    EXPECT_EQ(choice.get_string_value(), "fast");
    EXPECT_EQ(choice.value_type(), 4);
    ASSERT_TRUE(choice.allowed_values());
    EXPECT_EQ(choice.allowed_values()->size(), 2u);
    EXPECT_EQ(choice.depends_on_ids(), Property_id_set{"rate"});
    EXPECT_TRUE(choice.range().empty());

    // A list does not move a value to the nearest allowed one as a range does; it refuses it.
    EXPECT_THROW(choice.set_value(0, std::string("medium")), Bad_property_value);
    choice.set_value(0, std::string("slow"));
    EXPECT_EQ(choice.get_string_value(), "slow");

    EXPECT_THROW(Property(Text("Mode"), Text(""), std::string("medium"), make_list({"fast"}), {}), Bad_property_value);
    EXPECT_THROW(Property(Text("Mode"), Text(""), std::string("fast"), Property_value_list(), {}),
                 Bad_property_value_list);
}

TEST(Property, SetValuesChecksCountAndTypeAndKeepsOldValuesOnFailure) {
    Property single(Text("Count"), Text(""), std::uint32_t{5}, Property_range(), {});
    Event_counter events(single);

    // A single property takes exactly one value, so two or none is a Bad_property_type, as is
    // writing to position 1. One value of the wrong alternative is a Bad_property_value instead.
    EXPECT_THROW(single.set_values({std::uint32_t{1}, std::uint32_t{2}}), Bad_property_type);
    EXPECT_THROW(single.set_values({}), Bad_property_type);
    EXPECT_THROW(single.set_values({std::int32_t{1}}), Bad_property_value);
    EXPECT_THROW(single.set_value(1, std::uint32_t{1}), Bad_property_type);
    EXPECT_THROW(single.set_value(0, std::string("1")), Bad_property_value);
    EXPECT_EQ(single.get_values(), Property_values{std::uint32_t{5}});
    // Refused writes are silent: receivers hear only of writes that were accepted.
    EXPECT_EQ(events.count, 0);

    single.set_values({std::uint32_t{6}});
    EXPECT_EQ(single.get_unsigned_value(), 6u);
    // An equal value still announces a change.
    single.set_value(0, std::uint32_t{6});
    EXPECT_EQ(events.count, 2);
}

TEST(Property, CollectionSetValueBeyondTheEndFillsWithValuesOfItsType) {
    Property numbers(Text("Numbers"), Text(""), Property_multiplicity::collection, 1,
                     Property_range(std::int32_t{5}, none(), none()), {}, {});
    Event_counter events(numbers);
    EXPECT_THROW(numbers.get_value(), std::out_of_range);

    // The collection is empty, so writing position 2 must create positions 0 and 1 as well. Their
    // default 0 lies below the minimum and becomes 5.
    numbers.set_value(2, std::int32_t{7});
    // Skipped positions hold the type's default, clamped into the range.
    EXPECT_EQ(numbers.get_values(), (Property_values{std::int32_t{5}, std::int32_t{5}, std::int32_t{7}}));
    numbers.set_value(0, std::int32_t{1});
    EXPECT_EQ(numbers.get_int_value(), 5);
    // One event for each call, although the first call created three values.
    EXPECT_EQ(events.count, 2);

    Property choices(Text("Modes"), Text(""), Property_multiplicity::collection, make_list({"fast", "slow"}), {}, {});
    // With a list, a skipped position takes the first allowed value, here "fast", since an empty
    // text would break the list's rule.
    choices.set_value(1, std::string("slow"));
    EXPECT_EQ(choices.get_values(), (Property_values{std::string("fast"), std::string("slow")}));

    // Every element is clamped on its own: only 1 lies below the minimum 5, and without a maximum
    // 100 stays.
    numbers.set_values({std::int32_t{9}, std::int32_t{1}, std::int32_t{100}});
    EXPECT_EQ(numbers.get_values(), (Property_values{std::int32_t{9}, std::int32_t{5}, std::int32_t{100}}));
    // Unlike a single property, a collection may be emptied.
    numbers.set_values({});
    EXPECT_TRUE(numbers.get_values().empty());
}

TEST(Property, TypedReadsOfAnotherAlternativeFail) {
    const Property text(Text("Name"), Text(""), std::string("x"), Property_range(), {});
    EXPECT_THROW(text.get_bool_value(), std::bad_variant_access);
    EXPECT_THROW(text.get_double_value(), std::bad_variant_access);
    std::string into;
    text.get_string_value(into);
    EXPECT_EQ(into, "x");
}

TEST(Property, ReceiversRunAfterTheLockIsReleased) {
    Property property(Text("Level"), Text(""), 1.0, Property_range(), {});
    std::vector<double> seen;
    // Connected first, so the test also shows that an exception from one receiver neither reaches
    // the caller of the setter nor keeps the next receiver from running.
    const boost::signals2::scoped_connection failing =
        property.connect([](const Simple_subject_change_event&) { throw std::runtime_error("receiver failed"); });
    // Reads the property from inside the event. It must see the new value already, and it could
    // block if the setter still held its lock.
    const boost::signals2::scoped_connection reading = property.connect(
        [&](const Simple_subject_change_event&) { seen.push_back(property.get_double_value()); });
    property.set_value(0, 2.0);
    property.set_values({3.0});
    EXPECT_EQ(seen, (std::vector<double>{2.0, 3.0}));
}

TEST(Property, ConcurrentReadersAndWriters) {
    Property property(Text("Counter"), Text(""), Property_multiplicity::collection, 2, Property_range(), {},
                      {std::uint32_t{0}});
    // Atomic because either writer thread may trigger the receiver.
    std::atomic<int> events{0};
    const boost::signals2::scoped_connection counting =
        property.connect([&](const Simple_subject_change_event&) { ++events; });
    constexpr int rounds = 500;
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < rounds; ++i) {
                // The writers use different setters on purpose: one changes the first element in
                // place, the other replaces the whole collection by two values.
                if (w == 0) {
                    property.set_value(0, static_cast<std::uint32_t>(i));
                } else {
                    property.set_values({std::uint32_t{1}, static_cast<std::uint32_t>(i)});
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            // The collection starts with one value and no writer empties it, so a reader must
            // never see it empty and reading its first value is valid.
            const auto values = property.get_values();
            ASSERT_FALSE(values.empty());
            (void)property.get_unsigned_value();
        }
    });
    for (auto& t : threads) t.join();
    // Each accepted write sends one event, so two writers with 500 rounds must give 1000, with
    // none lost or merged.
    EXPECT_EQ(events.load(), 2 * rounds);
}

} // namespace
} // namespace tavin::cmp
